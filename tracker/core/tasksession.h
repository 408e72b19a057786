#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "common/clock.h"
#include "common/datetime.h"
#include "daylog.h"
#include "periodsetting.h"

namespace ravell {

class DayStore;
class MessageBoxes;
class Recovery;
class Settings;

enum class SessionState { kStopped, kRunning, kPaused };
enum class TrayImage { kIdle, kRunning, kPaused, kSaving };

// The commands whose state the session decides; menus mirror them.
struct CommandStates {
  bool start_new = true;
  bool pause = false;
  bool pause_down = false;
  bool stop = false;
  bool insert_task = true;
};

// Results of the task dialog in its "Pause" mode.
enum PauseOutcome { kCreateTask = 1, kCancelPause = 2, kSkipThisTime = 5 };

// Answers to the question about time away while a task ran.
enum class AbsenceAnswer { kKeep, kDiscard, kStopAtStart, kRecordAsOther };

struct PauseAnswer {
  int result = kCancelPause;
  QString project;
  QString task;
};

// What the session asks of the windows. Tests script it.
class SessionUi {
 public:
  virtual ~SessionUi() = default;
  virtual PauseAnswer AskPauseTask() = 0;
  // The plan dialog; nullopt when cancelled.
  virtual std::optional<QString> AskPlan(const QString& current_plan) = 0;
  virtual int ShowAlarm(const QString& message, const QString& task, const QString& project) = 0;
  virtual void ShowMainWindow() = 0;
  virtual void TrayImageChanged(TrayImage image) = 0;
  virtual void CommandsChanged() = 0;
  virtual void FocusLogRow(int row) = 0;
};

// The started task joins the to-do tree (filled in by the tree).
class ToDoLink {
 public:
  virtual ~ToDoLink() = default;
  virtual void AddStartedTask(const QString& project, const QString& task) = 0;
};

// A row's duration text wraps at 24 hours, so a row as long as that is kept
// as two, split at `noon` of its day: true when the row from `start` to `end`
// must be. The rollover, crash recovery and every close or save of a running
// row (a day the clock goes back on has 25 hours) keep whole days so.
bool SplitsAtNoon(const Moment& start, const Moment& end, const Moment& noon);

// Start, pause, switch and stop of tasks on today's log, and the one-second
// tick. Every closed interval is saved at once; a failed save is reported and
// the command still completes, so the log in memory stays consistent and the
// next save writes it whole.
class TaskSession {
 public:
  TaskSession(DayLog& log, DayStore& store, Recovery& recovery, const Clock& clock,
              MessageBoxes& messages, const Settings& settings);

  void SetUi(SessionUi* ui) { ui_ = ui; }
  void SetToDo(ToDoLink* todo) { todo_ = todo; }

  SessionState state() const;
  const CommandStates& commands() const { return commands_; }
  TrayImage tray_image() const { return tray_image_; }
  bool plan_alarm_armed() const { return plan_alarm_armed_; }
  void ArmPlanAlarm() { plan_alarm_armed_ = true; }
  // The day today's log holds; a tick on a later date rolls over.
  QDate log_date() const { return log_date_; }
  void SetLogDate(const QDate& date) { log_date_ = date; }
  bool pause_dialog_open() const { return pause_dialog_open_; }
  // A task runs and no pause dialog waits for an answer.
  bool TaskRunning() const;
  // The session's own row: the running row, or while paused the row the
  // pause closed (records inserted later may follow it); -1 when stopped.
  int SessionRow() const;
  // The last save of a closed interval failed: it lives in memory alone.
  bool day_log_unsaved() const { return day_log_unsaved_; }

  // from_dialog: started from the task dialog, so the task joins the to-do tree.
  void NewTask(const QString& project, const QString& name, bool from_dialog = false);
  void SaveTask(const QString& name, const QString& project, DateTime end, DateTime start,
                const QString& task_id);
  void PauseButtonClick();
  // Ends the pause with an answer given beforehand, as the pause dialog's
  // buttons would; does nothing unless paused with no dialog open.
  void ResolvePause(const PauseAnswer& answer);
  void StopButtonClick();
  void TotalListDblClick(int selected);
  void SwithToTask1Click(int index);
  // The tick after setup mode was handled; see Tracker::Timer1Timer.
  void Tick();
  void RolloverIfNewDay();
  void ExtendPlan();
  void AskPlanTime();
  // resume_at: where the task noted at midnight goes on, if not at midnight;
  // to_day: the day the log then holds, today when invalid.
  void RolloverDay(const Moment* resume_at = nullptr, QDate to_day = QDate());
  // While held, a new day waits (the user is away, or asked about it).
  void HoldRollover(bool hold) { rollover_held_ = hold; }
  bool rollover_held() const { return rollover_held_; }
  // A command acts now, in today's log: a new day that waited comes first.
  // What is then asked about the time away reaches back to today's start.
  void CatchUpDay();

  // Applies an answer about time away from start to end while the running
  // row ran: Discard closes the row at start and starts the task again at
  // end; Stop closes it at start; Record as another task makes start to end
  // a record of that task and then goes on with the one before. start is
  // taken no earlier than the running row's start. Each step runs on the
  // day its moment belongs to, so an absence over midnight is split there.
  // Does nothing unless a task runs.
  void ResolveAbsence(AbsenceAnswer answer, Moment start, const Moment& end,
                      const QString& project = QString(), const QString& task = QString());

 private:
  void StartTask(const QString& project, const QString& name, bool from_dialog, const Moment& now);
  // given: the answer to the pause dialog, which is then not shown.
  void PauseOrResume(const PauseAnswer* given);
  void StopAt(const Moment& end);
  // Rolls the log over day by day until it holds the given day.
  void ReachDay(const QDate& day);
  void ResolvePauseOnNewDay(const PauseAnswer& answer, const LogRow& before,
                            const Moment& answered);
  void CloseLastRow(const Moment& end);
  // A running row that would reach a whole day by `end` (a day the clock
  // goes back on has 25 hours) is closed at `noon` of its day, its task going
  // on from there; by default the noon of the day the row began.
  void SplitAtNoonBefore(const Moment& end, const Moment* noon = nullptr);
  void SetTray(TrayImage image);
  void Changed();
  void PlanAlarm();
  void AutoSave(const Moment& now);

  DayLog& log_;
  DayStore& store_;
  Recovery& recovery_;
  const Clock& clock_;
  MessageBoxes& messages_;
  const Settings& settings_;
  SessionUi* ui_ = nullptr;
  ToDoLink* todo_ = nullptr;
  CommandStates commands_;
  TrayImage tray_image_ = TrayImage::kIdle;
  bool plan_alarm_armed_ = false;
  bool pause_dialog_open_ = false;
  bool rollover_busy_ = false;
  bool rollover_held_ = false;
  bool held_over_midnight_ = false;  // a new day came while the rollover was held
  bool day_log_unsaved_ = false;
  QDate log_date_;
  // The row the pause closed, whose task goes on when the pause ends.
  LogRow paused_row_;
  Moment last_reading_;  // of the last tick, to tell a set clock from passing time
  PeriodSetting auto_save_interval_{
      QStringLiteral("AutoSaveInterval"),
      QStringLiteral("Automatic saving is off: the interval in ravell.ini is wrong.")};
};

}  // namespace ravell
