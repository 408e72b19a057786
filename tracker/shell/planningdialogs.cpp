/*
 * Shows the dialogs that the tracker's planning and log editing ask for, and turns each outcome
 * into an optional answer. The answer is empty when the user cancels or when the dialog vanished
 * while it was open. Each question gets a fresh task dialog with fresh hooks from
 * MakeTaskDialogHooks, deleted once answered; the project dialog is made once and reused. A
 * PlanningDialogs registers itself with both tracker parts when constructed and unregisters when
 * destroyed, through the tracker reference it holds.
 */
#include "planningdialogs.h"

#include <QPointer>

#include "app/tracker.h"
#include "common/error.h"
#include "common/names.h"
#include "projectdialog.h"
#include "taskdialog.h"

namespace ravell {

// The lambdas capture the tracker by reference, so the hooks work only while that tracker lives;
// the project list is read once, when the hooks are made.
TaskDialogHooks MakeTaskDialogHooks(Tracker& tracker) {
  TaskDialogHooks hooks;
  hooks.projects = tracker.TaskDialogProjects();
  hooks.rate_text = [&tracker](const QString& project) {
    return tracker.projects().RateText(project);
  };
  hooks.planned_tasks = [&tracker](const QString& project) {
    return tracker.todo_tree().ChildTexts(project);
  };
  // An Error from starting the task is shown as an error box and goes no further, so the dialog
  // never sees it as an exception from this hook.
  hooks.new_task = [&tracker](const QString& project, const QString& task) {
    try {
      tracker.session().NewTask(project, task, true);
    } catch (const Error& e) {
      tracker.messages().Show(e.message(), QString(), MsgIcon::kError);
    }
  };
  hooks.warn = [&tracker](const QString& text) {
    tracker.messages().Show(text, QString(), MsgIcon::kWarning);
  };
  // The same byte limit the project dialog gets, so names typed in either dialog are held to the
  // current storage target.
  hooks.max_name_bytes = NameBytesKept(tracker.storage_target());
  return hooks;
}

PlanningDialogs::PlanningDialogs(QWidget* parent, Tracker& tracker)
    : parent_(parent), tracker_(tracker) {
  tracker_.planning().SetUi(this);
  tracker_.log_edit().SetUi(this);
}

PlanningDialogs::~PlanningDialogs() {
  // Unregistering comes before the project dialog is deleted, so neither tracker part can reach
  // this object while it is being torn down.
  tracker_.planning().SetUi(nullptr);
  tracker_.log_edit().SetUi(nullptr);
  // project_dialog_ is a QPointer, so if the parent window already destroyed the dialog this
  // deletes null, which does nothing.
  delete project_dialog_;
}

ProjectDialog* PlanningDialogs::project_dialog() {
  // Created on first use and parented to the window, so a tracker that never asks for a project
  // builds no project dialog.
  if (!project_dialog_) project_dialog_ = new ProjectDialog(&tracker_.messages(), parent_);
  return project_dialog_;
}

std::optional<ProjectFields> PlanningDialogs::AskProject(const QString& caption,
                                                         const ProjectFields& preset) {
  QPointer<ProjectDialog> dialog = project_dialog();
  // The preset fills every field on each call, since the reused dialog still holds the previous
  // answer.
  dialog->SetFields(caption, preset.name, preset.rate);
  dialog->SetMaxNameBytes(NameBytesKept(tracker_.storage_target()));
  const int result = dialog->exec();
  // The owner may have gone while the dialog was open (shutdown).
  if (!dialog || result != QDialog::Accepted) return std::nullopt;
  return ProjectFields{dialog->ProjectText(), dialog->RateText()};
}

std::optional<std::pair<QString, QString>> PlanningDialogs::AskToDo(const QString& project) {
  QPointer<TaskDialog> dialog = new TaskDialog(MakeTaskDialogHooks(tracker_), parent_);
  dialog->SetMode(QStringLiteral("Add ToDo"));
  dialog->SetProjectText(project);
  dialog->SetTaskText(QString());
  const int result = dialog->exec();
  if (!dialog) return std::nullopt;
  std::optional<std::pair<QString, QString>> answer;
  // Only kOk gives an answer; any other result, such as kCancel from Escape, gives none.
  if (result == TaskDialog::kOk) answer.emplace(dialog->ProjectText(), dialog->TaskText());
  delete dialog;
  return answer;
}

void PlanningDialogs::AskNewTask(const QString& task) {
  QPointer<TaskDialog> dialog = new TaskDialog(MakeTaskDialogHooks(tracker_), parent_);
  dialog->SetMode(QStringLiteral("New"));
  dialog->SetTaskText(task);
  dialog->exec();
  // Nothing comes back from here; starting the task goes through the new_task hook. If the dialog
  // vanished during exec the pointer is null and the delete does nothing.
  delete dialog;
}

std::optional<RecordFields> PlanningDialogs::AskInsert(const RecordFields& preset) {
  std::optional<RecordFields> answer;
  TaskDialogHooks hooks = MakeTaskDialogHooks(tracker_);
  // Confirming hands the record over; the insert runs once the dialog is gone.
  hooks.insert_task = [&answer](const QString& project, const QString& task, QTime start,
                                QTime end) {
    // answer is a local of this function; the hook runs during exec, before the function returns,
    // so the captured reference is still valid.
    answer = RecordFields{project, task, start, end};
  };
  QPointer<TaskDialog> dialog = new TaskDialog(std::move(hooks), parent_);
  dialog->SetProjectText(preset.project);
  dialog->SetTaskText(preset.task);
  dialog->SetTimes(preset.start, preset.end);
  dialog->SetMode(QStringLiteral("Insert"));
  const int result = dialog->exec();
  if (!dialog) return std::nullopt;
  delete dialog;
  // An answer the hook set still counts only when the dialog ends with kOk.
  if (result != TaskDialog::kOk) return std::nullopt;
  return answer;
}

std::optional<RecordFields> PlanningDialogs::AskChange(const RecordFields& preset) {
  QPointer<TaskDialog> dialog = new TaskDialog(MakeTaskDialogHooks(tracker_), parent_);
  dialog->SetProjectText(preset.project);
  dialog->SetTaskText(preset.task);
  dialog->SetTimes(preset.start, preset.end);
  dialog->SetMode(QStringLiteral("Change"));
  const int result = dialog->exec();
  if (!dialog) return std::nullopt;
  std::optional<RecordFields> answer;
  if (result == TaskDialog::kOk) {
    // Unlike AskInsert, this reads the fields straight from the dialog after exec, with no hook.
    answer = RecordFields{dialog->ProjectText(), dialog->TaskText(), dialog->StartTime(),
                          dialog->EndTime()};
  }
  delete dialog;
  return answer;
}

}  // namespace ravell
