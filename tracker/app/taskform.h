#pragma once

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

#include "common/settings.h"

namespace ravell {

// The most bytes of a task or project name the storage target keeps: the
// Notes link's day record cuts longer ones. 0 for no limit.
qsizetype NameBytesKept(StorageTarget target);

// All the task dialog knows of the tracker. The hooks run inside the dialog's
// event handling, so they report their own errors instead of throwing.
struct TaskDialogHooks {
  // The projects to offer, without "Undefined" (the dialog appends it).
  QStringList projects;
  // The project list's rate text for a project.
  std::function<QString(const QString& project)> rate_text;
  // The planned tasks under the project's to-do tree node; may be unset.
  std::function<QStringList(const QString& project)> planned_tasks;
  // Confirming in mode "New": start the task.
  std::function<void(const QString& project, const QString& task)> new_task;
  // Confirming in mode "Insert": insert the record.
  std::function<void(const QString& project, const QString& task, QTime start, QTime end)>
      insert_task;
  // Tells why a confirmation was refused; a warning message box when unset.
  std::function<void(const QString& text)> warn;
  // The most bytes of a name the storage target keeps; 0 for no limit.
  qsizetype max_name_bytes = 0;
};

// The interval of the From, To and Delta pickers: each follows a value the
// user finished entering in another (not each keystroke, which would rewrite
// the time being typed). Whole seconds; times wrap at midnight.
class LinkedInterval {
 public:
  // The delta follows from the two.
  void Set(QTime start, QTime end);
  // End = start + delta, then delta = end - start.
  void StartEntered(QTime start);
  // Delta = end - start.
  void EndEntered(QTime end);
  // End = start + delta.
  void DeltaEntered(QTime delta);

  QTime start() const { return start_; }
  QTime end() const { return end_; }
  QTime delta() const { return delta_; }

 private:
  QTime start_{0, 0};
  QTime end_{0, 0};
  QTime delta_{0, 0};
};

// The task dialog's rules without its widgets: its modes, what each shows,
// what a confirmation checks and what it does. The dialog shows the fields
// and the messages.
class TaskForm {
 public:
  enum class Mode { kNew, kInsert, kPause, kAddToDo, kChange };
  enum class Field { kProject, kTask };

  // The names as they are kept, and why they cannot be, if so.
  struct NameCheck {
    QString project;
    QString task;
    QString problem;                // empty when both can be kept
    Field field = Field::kProject;  // the field the problem is in
  };

  explicit TaskForm(TaskDialogHooks hooks) : hooks_(std::move(hooks)) {}

  const TaskDialogHooks& hooks() const { return hooks_; }

  // False (and the mode unchanged) for an unknown mode text: "New", "Insert",
  // "Pause", "Add ToDo" or "Change".
  bool SetMode(const QString& text);
  Mode mode() const { return mode_; }
  QString ModeText() const;
  QString Caption() const;

  // What the mode shows: the interval pickers in "Insert" and "Change";
  // Skip, Create and Cancel pause in "Pause"; Change and Cancel in "Change".
  bool shows_pickers() const { return mode_ == Mode::kInsert || mode_ == Mode::kChange; }
  bool shows_pause_buttons() const { return mode_ == Mode::kPause; }
  bool shows_change_buttons() const { return mode_ == Mode::kChange; }
  QString ConfirmCaption() const;
  QString CancelCaption() const;
  // The confirm button takes Enter wherever it shows.
  bool confirm_is_default() const { return shows_pause_buttons() || shows_change_buttons(); }

  // In "Change" only the Change button confirms; OK and Enter just close.
  bool ok_confirms() const { return mode_ != Mode::kChange; }
  // The interval is checked where it is confirmed: by OK in "Insert", by the
  // Change button in "Change".
  bool ok_checks_interval() const { return mode_ == Mode::kInsert; }
  bool button_checks_interval() const { return mode_ == Mode::kChange; }

  // Trims the typed names; a project named here may also become a line of
  // projects.lst, so it is held to that file's rules too.
  NameCheck CheckNames(const QString& project, const QString& task) const;
  // Empty when a record may span start to end.
  static QString IntervalProblem(QTime start, QTime end);
  // A confirmation by OK that passed the checks: what the mode does with it.
  void Confirm(const QString& project, const QString& task, QTime start, QTime end) const;

  // The pickers show whole seconds of a day; times wrap at midnight, as the
  // pickers cannot show more.
  static QTime WholeSeconds(QTime time);
  static QTime Plus(QTime start, QTime delta);
  static QTime Between(QTime start, QTime end);

 private:
  TaskDialogHooks hooks_;
  Mode mode_ = Mode::kNew;
};

}  // namespace ravell
