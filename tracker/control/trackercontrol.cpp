/*
 * Carries out commands from outside against the Tracker in two stages. First come checks that
 * mirror a window's disabled buttons and name rules; these throw kRefused before anything changes.
 * Then the operation runs inside Run, where any message the tracker would show, and any Error it
 * throws, becomes a kFailed ControlError. Status reads the day log and session directly and shows
 * nothing.
 */
#include "trackercontrol.h"

#include "app/taskform.h"
#include "app/tracker.h"
#include "common/money.h"
#include "common/timetext.h"
#include "core/logedit.h"

namespace ravell {
namespace {

[[noreturn]] void Refuse(const QString& text) {
  throw ControlError(ControlError::Kind::kRefused, text);
}

// The task dialog's checks of the typed names; gives them as kept.
TaskForm::NameCheck CheckedNames(const Tracker& tracker, const QString& task,
                                 const QString& project) {
  TaskDialogHooks hooks;
  // The byte limit on names depends on the storage target, so the same name can pass under one
  // target and be refused under another.
  hooks.max_name_bytes = NameBytesKept(tracker.storage_target());
  // A temporary TaskForm is built only to reuse the dialog's checks. Commands use the names it
  // returns, not the names typed.
  const TaskForm::NameCheck check = TaskForm(std::move(hooks)).CheckNames(project, task);
  if (!check.problem.isEmpty()) Refuse(check.problem);
  return check;
}

QTime TimeArgument(const QString& text) {
  try {
    return TaskForm::WholeSeconds(TimeOf(ParseTime(text)));
  } catch (const ConvertError& e) {
    // Refuse never returns, so no return statement follows it; a parse failure becomes a refusal
    // carrying the converter's text.
    Refuse(e.message());
  }
}

}  // namespace

QString StateText(SessionState state) {
  switch (state) {
    case SessionState::kRunning:
      return QStringLiteral("running");
    case SessionState::kPaused:
      return QStringLiteral("paused");
    case SessionState::kStopped:
      break;
  }
  return QStringLiteral("stopped");
}

TrackerControl::TrackerControl(Tracker& tracker, RoutedMessages& messages,
                               std::function<bool()> busy)
    : tracker_(tracker), messages_(messages), busy_(std::move(busy)) {}

void TrackerControl::CheckNotBusy() const {
  // Either an open pause dialog or the busy callback blocks every command; an empty callback
  // counts as not busy.
  if (tracker_.session().pause_dialog_open() || (busy_ && busy_())) {
    Refuse(QStringLiteral("Ravell waits for an answer in one of its windows; answer it first."));
  }
}

void TrackerControl::CheckStartAllowed() const {
  CheckNotBusy();
  // Start new is disabled while paused, and the task list and "Switch to..."
  // do nothing then.
  if (!tracker_.session().commands().start_new) {
    Refuse(QStringLiteral("No task can be started while a task is paused; resume it first."));
  }
}

void TrackerControl::Run(const std::function<void()>& operation) {
  // The capture lives for the whole operation, so messages shown deep inside it are collected
  // instead of displayed; its destructor restores any outer capture.
  RoutedMessages::Capture capture(messages_);
  try {
    operation();
  } catch (const Error& e) {
    // A thrown Error is added after any messages already captured, so the reply lists them in the
    // order they arose.
    capture.Add(e.message());
  }
  // The operation has already run at this point, so a kFailed reply may follow changes that were
  // partly or fully made. Any captured message, even one from a successful run, turns the result
  // into kFailed.
  if (!capture.texts().isEmpty()) {
    throw ControlError(ControlError::Kind::kFailed, capture.texts().join(QLatin1Char('\n')));
  }
}

void TrackerControl::Start(const QString& task, const QString& project) {
  CheckStartAllowed();
  const TaskForm::NameCheck names = CheckedNames(tracker_, task, project);
  Run([&] { tracker_.session().NewTask(names.project, names.task, true); });
}

void TrackerControl::Pause() {
  CheckNotBusy();
  // Refuse is noreturn, so the stopped and paused cases never fall through to kRunning.
  switch (tracker_.session().state()) {
    case SessionState::kStopped:
      Refuse(QStringLiteral("No task is running."));
    case SessionState::kPaused:
      Refuse(QStringLiteral("The task is paused already."));
    case SessionState::kRunning:
      break;
  }
  Run([&] { tracker_.session().PauseButtonClick(); });
}

void TrackerControl::ResolvePause(PauseOutcome how, const QString& task, const QString& project) {
  CheckNotBusy();
  if (tracker_.session().state() != SessionState::kPaused)
    Refuse(QStringLiteral("No task is paused."));
  PauseAnswer answer;
  answer.result = how;
  // Names are checked only for Create task; for cancel or skip, the task and project passed in are
  // ignored.
  if (how == kCreateTask) {
    // The Create task button checks the names as OK does.
    const TaskForm::NameCheck names = CheckedNames(tracker_, task, project);
    answer.task = names.task;
    answer.project = names.project;
  }
  Run([&] { tracker_.session().ResolvePause(answer); });
}

void TrackerControl::Stop() {
  CheckNotBusy();
  if (!tracker_.session().commands().stop) Refuse(QStringLiteral("No task is running."));
  Run([&] { tracker_.session().StopButtonClick(); });
}

void TrackerControl::Switch(int index) {
  CheckStartAllowed();
  if (index < 0 || index >= tracker_.day_log().item_count()) {
    // The message counts from one: index 4 reports "no task 5".
    Refuse(QStringLiteral("The task list has no task %1.").arg(index + 1));
  }
  Run([&] { tracker_.session().SwithToTask1Click(index); });
}

int TrackerControl::FindTask(const QString& task, const QString& project) const {
  const DayLog& log = tracker_.day_log();
  if (!project.isEmpty()) {
    const int found = log.FindTask(project, task);
    if (found < 0) {
      Refuse(QStringLiteral("The task list has no task \"%1\" of the project \"%2\".")
                 .arg(task, project));
    }
    return found;
  }
  // With no project given, every item is scanned. A second match refuses; for example, "Review"
  // present in projects A and B needs the project named.
  int found = -1;
  for (int i = 0; i < log.item_count(); ++i) {
    if (log.Item(i).task != task) continue;
    if (found >= 0) {
      Refuse(QStringLiteral("The task list has \"%1\" in more than one project; name the project.")
                 .arg(task));
    }
    found = i;
  }
  if (found < 0) Refuse(QStringLiteral("The task list has no task \"%1\".").arg(task));
  return found;
}

void TrackerControl::Insert(const QString& task, const QString& project, const QString& start,
                            const QString& end) {
  CheckNotBusy();
  const TaskForm::NameCheck names = CheckedNames(tracker_, task, project);
  RecordFields fields{names.project, names.task, TimeArgument(start), TimeArgument(end)};
  const QString problem = TaskForm::IntervalProblem(fields.start, fields.end);
  if (!problem.isEmpty()) Refuse(problem);
  Run([&] { tracker_.log_edit().InsertRecord(fields); });
}

ControlStatus TrackerControl::Status() const {
  ControlStatus status;
  const DayLog& log = tracker_.day_log();
  const TaskSession& session = tracker_.session();
  status.state = session.state();
  DateTime day_time = log.day_total;
  if (status.state != SessionState::kStopped && log.current_task >= 0 &&
      log.current_task < log.item_count()) {
    const TaskItem& item = log.Item(log.current_task);
    status.task = item.task;
    status.project = item.project;
    status.time = item.time;
    // An empty total keeps the default "0.00".
    if (!item.total.isEmpty()) status.earnings = item.total;
  }
  // The running interval is work; a pause is not.
  if (status.state == SessionState::kRunning) {
    // Added only while running, so during a pause the open interval stays out of day_time.
    day_time += Elapsed(log.interval_start, tracker_.clock().Read());
  }
  status.day_time = FormatTime(day_time);
  double earnings = 0;
  for (int i = 0; i < log.item_count(); ++i) {
    status.tasks << log.Item(i);
    double value = 0;
    // Totals that do not parse add nothing: items "12.50", "" and "3.00" sum to 15.50.
    if (ParseNumber(log.Item(i).total, &value)) earnings += value;
  }
  status.day_earnings = MoneyText(earnings);
  return status;
}

}  // namespace ravell
