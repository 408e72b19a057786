#include "tasksession.h"

#include <utility>

#include "common/error.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/recordid.h"
#include "common/settings.h"
#include "common/timetext.h"
#include "daylog.h"
#include "daystore.h"
#include "periodsetting.h"
#include "recovery.h"

namespace ravell {

TaskSession::TaskSession(DayLog& log, DayStore& store, Recovery& recovery, const Clock& clock,
                         MessageBoxes& messages, const Settings& settings)
    : log_(log),
      store_(store),
      recovery_(recovery),
      clock_(clock),
      messages_(messages),
      settings_(settings) {}

SessionState TaskSession::state() const {
  if (!commands_.stop) return SessionState::kStopped;
  return commands_.pause_down ? SessionState::kPaused : SessionState::kRunning;
}

bool TaskSession::TaskRunning() const {
  return state() == SessionState::kRunning && !pause_dialog_open_;
}

int TaskSession::SessionRow() const {
  const DayLog& log = log_;
  switch (state()) {
    case SessionState::kStopped:
      return -1;
    case SessionState::kRunning:
      return log.row_count() - 1;
    case SessionState::kPaused:
      for (int i = log.row_count() - 1; i >= 0; --i) {
        if (log.Row(i).task_id == paused_row_.task_id) return i;
      }
      return -1;
  }
  return -1;
}

void TaskSession::SetTray(TrayImage image) {
  tray_image_ = image;
  if (ui_) ui_->TrayImageChanged(image);
}

void TaskSession::Changed() {
  log_.stop_enabled = commands_.stop;
  recovery_.Sync(clock_.Read());
  if (ui_) ui_->CommandsChanged();
}

void TaskSession::CloseLastRow(const Moment& end) {
  DayLog& log = log_;
  const int last = log.row_count() - 1;
  LogRow row = log.Row(last);
  row.time_frame = TimeFrameText(log.interval_start, end);
  log.SetRow(last, row);
}

void TaskSession::SplitAtNoonBefore(const Moment& end, const Moment* noon) {
  DayLog& log = log_;
  if (state() != SessionState::kRunning || pause_dialog_open_ || log.stopped) return;
  const LogRow row = log.Row(log.row_count() - 1);
  if (row.task.isEmpty() || row.project.isEmpty()) return;
  const Moment at =
      noon ? *noon
           : MomentNear(end, EncodeDate(DateOf(log.interval_start.local)) + EncodeTime(12, 0, 0));
  if (SplitsAtNoon(log.interval_start, end, at)) StartTask(row.project, row.task, false, at);
}

void TaskSession::NewTask(const QString& project, const QString& name, bool from_dialog) {
  CatchUpDay();
  StartTask(project, name, from_dialog, clock_.Read());
}

void TaskSession::StartTask(const QString& project_text, const QString& name_text, bool from_dialog,
                            const Moment& now) {
  DayLog& log = log_;
  if (!log.Row(0).task.isEmpty()) SplitAtNoonBefore(now);
  log.RecountTotalTime();
  plan_alarm_armed_ = true;
  commands_.insert_task = false;
  const QString name = name_text.isEmpty() ? QStringLiteral("Working at project") : name_text;
  const QString project =
      project_text.isEmpty() ? QStringLiteral("Undefined project") : project_text;

  log.SetTotalTask(project, name);
  std::optional<LogRow> to_save;
  Moment closed_start;
  if (!log.Row(0).task.isEmpty()) {
    if (!log.stopped) {
      CloseLastRow(now);
      const LogRow closed = log.Row(log.row_count() - 1);
      if (!closed.task.isEmpty() && !closed.project.isEmpty()) {
        log.RecountTotalTask(closed.project, closed.task);
        to_save = closed;
        closed_start = log.interval_start;
      }
    }
    log.AppendRow(LogRow{});
  }
  const int last = log.row_count() - 1;
  log.SetRow(last, {OpenTimeFrameText(now.local), name, project, log.NewRowId(DateOf(now.local))});
  if (ui_) ui_->FocusLogRow(last);
  log.interval_start = now;
  log.last_save_time = now;
  commands_.pause = true;
  commands_.stop = true;
  log.stopped = false;
  SetTray(TrayImage::kRunning);
  Changed();
  log.RecountTotalTime();
  // Saved once the new row is in the log, so the file also holds the new task's start.
  if (to_save) {
    SaveTask(to_save->task, to_save->project, now.local, closed_start.local, to_save->task_id);
  }

  if (from_dialog && !project_text.isEmpty() && todo_) {
    todo_->AddStartedTask(project_text,
                          name_text.isEmpty() ? QStringLiteral("Working on project") : name_text);
  }
}

void TaskSession::SaveTask(const QString& name, const QString& project, DateTime end,
                           DateTime start, const QString& task_id) {
  const TrayImage before = tray_image_;
  SetTray(TrayImage::kSaving);
  const StorageTarget target = store_.storage_target();
  // Each store on its own: with Combine a refused database save must not
  // keep the interval out of the day log as well.
  if (UsesNotes(target)) store_.SaveRecordToNotes(name, project, task_id, start, end);
  try {
    if (store_.WritesDayLog()) store_.SaveToXML(log_date_);
    day_log_unsaved_ = false;
  } catch (const Error& e) {
    day_log_unsaved_ = true;
    messages_.Show(e.message(), QString(), MsgIcon::kError);
  }
  SetTray(before);
}

void TaskSession::PauseButtonClick() { PauseOrResume(nullptr); }

void TaskSession::ResolvePause(const PauseAnswer& answer) {
  if (commands_.stop && commands_.pause_down && !pause_dialog_open_) PauseOrResume(&answer);
}

void TaskSession::PauseOrResume(const PauseAnswer* given) {
  CatchUpDay();
  DayLog& log = log_;
  if (!commands_.stop) return;
  if (!commands_.pause_down) {
    const Moment now = clock_.Read();
    // Split while the task still runs: the split only cuts a running row.
    SplitAtNoonBefore(now);
    commands_.pause_down = true;
    commands_.start_new = false;
    CloseLastRow(now);
    const LogRow closed = log.Row(log.row_count() - 1);
    paused_row_ = closed;
    SaveTask(closed.task, closed.project, now.local, log.interval_start.local, closed.task_id);
    log.interval_start = now;
    SetTray(TrayImage::kPaused);
    if (log.current_task >= 0 && log.current_task < log.item_count()) {
      log.SetItemMarker(log.current_task, TaskMarker::kPaused);
    }
    log.RecountTotalTime();
    Changed();
    return;
  }

  commands_.pause_down = false;
  commands_.start_new = true;
  log.AppendRow(LogRow{});
  pause_dialog_open_ = true;
  const PauseAnswer answer = given ? *given : ui_ ? ui_->AskPauseTask() : PauseAnswer{};
  pause_dialog_open_ = false;
  // Shut down while the dialog was open: the pause was dropped with its row.
  if (!commands_.stop) return;
  const int last = log.row_count() - 1;
  // Records inserted during the pause may lie between it and the new row.
  const LogRow before = paused_row_;
  const Moment answered = clock_.Read();
  if (log_date_.isValid() && DateOf(answered.local) > log_date_) {
    ResolvePauseOnNewDay(answer, before, answered);
    return;
  }
  switch (answer.result) {
    case kCreateTask: {
      // The pause row gets the names the started task gets, so it is a real record.
      const QString task =
          answer.task.isEmpty() ? QStringLiteral("Working at project") : answer.task;
      const QString project =
          answer.project.isEmpty() ? QStringLiteral("Undefined project") : answer.project;
      log.SetRow(last, {QString(), task, project, log.NewRowId(log_date_)});
      const DateTime pause_start = log.interval_start.local;
      StartTask(answer.project, answer.task, true, clock_.Read());
      const int now_last = log.row_count() - 1;
      const LogRow pause_row = log.Row(now_last - 1);
      log.SetRow(now_last, {log.Row(now_last).time_frame, before.task, before.project,
                            log.NewRowId(DateOf(log.interval_start.local))});
      // Records inserted during the pause that start after it stay after it.
      const int place = log.FindPlace(pause_start);
      if (place < now_last - 1) log.MoveRow(now_last - 1, place);
      log.SetTotalTask(pause_row.project, pause_row.task);
      log.SetTotalTask(before.project, before.task);
      if (store_.WritesDayLog()) {
        try {
          store_.SaveToXML(log_date_);
        } catch (const Error& e) {
          messages_.Show(e.message(), QString(), MsgIcon::kError);
        }
      }
      break;
    }
    case kSkipThisTime: {
      log.SetRow(last, {OpenTimeFrameText(answered.local), before.task, before.project,
                        log.NewRowId(DateOf(answered.local))});
      log.interval_start = answered;
      // The running row is saved from its start on, never from before it.
      log.last_save_time = answered;
      log.SetTotalTask(before.project, before.task);
      SetTray(TrayImage::kRunning);
      break;
    }
    default:  // Cancel pause: the pause counts as work on the task before it.
      log.SetRow(last, {OpenTimeFrameText(log.interval_start.local), before.task, before.project,
                        log.NewRowId(DateOf(log.interval_start.local))});
      log.last_save_time = log.interval_start;
      log.SetTotalTask(before.project, before.task);
      SetTray(TrayImage::kRunning);
      break;
  }
  log.RecountTotalTime();
  Changed();
}

void TaskSession::ResolvePauseOnNewDay(const PauseAnswer& answer, const LogRow& before,
                                       const Moment& answered) {
  // The day ended while the dialog was open. The old day keeps what the
  // answer makes of the time before midnight; the new day starts at
  // midnight, or where a skipped pause ended.
  DayLog& log = log_;
  const int last = log.row_count() - 1;
  switch (answer.result) {
    case kSkipThisTime:
      // As if still paused at midnight: the new day begins with the task at
      // the answer.
      log.RemoveRow(last);
      commands_.pause_down = true;
      commands_.start_new = false;
      log.SetTotalTask(before.project, before.task);
      RolloverDay(&answered);
      break;
    case kCreateTask: {
      // The pause was work on the named task: it runs until the answer, split
      // at midnight, then the task before the pause goes on.
      const QString task =
          answer.task.isEmpty() ? QStringLiteral("Working at project") : answer.task;
      const QString project =
          answer.project.isEmpty() ? QStringLiteral("Undefined project") : answer.project;
      log.SetRow(last, {OpenTimeFrameText(log.interval_start.local), task, project,
                        log.NewRowId(DateOf(log.interval_start.local))});
      log.last_save_time = log.interval_start;
      log.SetTotalTask(project, task);
      SetTray(TrayImage::kRunning);
      RolloverDay();
      if (todo_ && !answer.project.isEmpty()) {
        todo_->AddStartedTask(answer.project, answer.task.isEmpty()
                                                  ? QStringLiteral("Working on project")
                                                  : answer.task);
      }
      StartTask(before.project, before.task, false, answered);
      break;
    }
    default:  // Cancel: the pause was work on the task before it.
      log.SetRow(last, {OpenTimeFrameText(log.interval_start.local), before.task, before.project,
                        log.NewRowId(DateOf(log.interval_start.local))});
      log.last_save_time = log.interval_start;
      log.SetTotalTask(before.project, before.task);
      SetTray(TrayImage::kRunning);
      RolloverDay();
      break;
  }
  log.RecountTotalTime();
  Changed();
}

void TaskSession::StopButtonClick() {
  CatchUpDay();
  StopAt(clock_.Read());
}

void TaskSession::StopAt(const Moment& end) {
  DayLog& log = log_;
  if (!commands_.stop) return;
  // First, while the task runs: the split starts its second part as a task,
  // which would undo the states the stop sets.
  SplitAtNoonBefore(end);
  commands_.insert_task = true;
  if (pause_dialog_open_) {
    // Stopped (shut down) while a pause waits for its answer: the pause ends
    // here, and its row, which has no task yet, goes with it.
    log.RemoveRow(log.row_count() - 1);
    commands_.pause_down = true;
  }
  if (commands_.pause_down) {
    // The closed rows were saved when the pause began; the pause is dropped.
    log.stopped = true;
    commands_.pause_down = false;
    commands_.pause = false;
    commands_.start_new = true;
  } else {
    CloseLastRow(end);
    const LogRow closed = log.Row(log.row_count() - 1);
    SaveTask(closed.task, closed.project, end.local, log.interval_start.local, closed.task_id);
    log.RecountTotalTask(closed.project, closed.task);
    log.stopped = true;
    commands_.pause = false;
  }
  commands_.stop = false;
  SetTray(TrayImage::kIdle);
  if (log.current_task >= 0 && log.current_task < log.item_count()) {
    log.SetItemMarker(log.current_task, TaskMarker::kNone);
  }
  log.RecountTotalTime();
  Changed();
}

void TaskSession::TotalListDblClick(int selected) {
  const DayLog& log = log_;
  if (commands_.pause_down || selected < 0 || selected >= log.item_count()) return;
  const TaskItem item = log.Item(selected);
  NewTask(item.project, item.task);
}

void TaskSession::SwithToTask1Click(int index) { TotalListDblClick(index); }

bool SplitsAtNoon(const Moment& start, const Moment& end, const Moment& noon) {
  return ToMilliseconds(Elapsed(start, end)) >= kMsPerDay &&
         ToMilliseconds(Elapsed(start, noon)) > 0;
}

void TaskSession::RolloverIfNewDay() {
  if (rollover_busy_ || pause_dialog_open_) return;
  const bool new_day = log_date_.isValid() && clock_.TodayDate() > log_date_;
  if (rollover_held_) {
    held_over_midnight_ = held_over_midnight_ || new_day;
    return;
  }
  const bool held = std::exchange(held_over_midnight_, false);
  if (!new_day) return;
  rollover_busy_ = true;
  // Time away that was kept reaches every day, also one no tick saw (the
  // machine slept through it), as the other answers and recovery do.
  if (held) {
    ReachDay(clock_.TodayDate());
  } else {
    RolloverDay();
  }
  rollover_busy_ = false;
}

void TaskSession::Tick() {
  if (rollover_busy_) return;
  DayLog& log = log_;
  const Moment now = clock_.Read();
  if (log.stopped || !commands_.stop) {
    if (log.rate_view) {
      log.SetStatusTexts(log.status_time_text(), DayLog::TotalRateText(log.total_rate_sum));
    }
  } else {
    if (!commands_.pause_down) {
      const DateTime t = Elapsed(log.interval_start, now) + log.task_time_before;
      const int current = log.current_task;
      if (log.row_update_allowed && current >= 0 && current < log.item_count()) {
        log.SetItemTime(current, FormatTime(t));
        if (log.rate_per_second > 0) {
          log.SetItemTotal(current,
                           MoneyText(DayLog::EarningsCents(t, log.rate_per_second) / 100.0));
          log.RecountTotalRate();
        }
      }
    }
    log.SetStatusTexts(DayLog::TotalTimeText(Elapsed(log.interval_start, now) + log.day_total),
                       log.status_rate_text());
    PlanAlarm();
  }
  AutoSave(now);
  recovery_.Sync(now);
  last_reading_ = now;
}

void TaskSession::PlanAlarm() {
  DayLog& log = log_;
  const int current = log.current_task;
  if (!plan_alarm_armed_ || current < 0 || current >= log.item_count()) return;
  const TaskItem item = log.Item(current);
  if (item.plan.isEmpty() || item.plan == QLatin1String("-")) return;
  try {
    if (ToMilliseconds(ParseTime(item.plan)) > ToMilliseconds(ParseTime(item.time))) return;
  } catch (const ConvertError&) {
    return;  // a damaged plan never rings
  }
  plan_alarm_armed_ = false;
  const int result =
      ui_ ? ui_->ShowAlarm(QStringLiteral("Planned time ") + item.plan + QStringLiteral(" for"),
                           item.task, item.project)
          : 0;
  switch (result) {
    case 1:
      ExtendPlan();
      break;
    case 2:
      AskPlanTime();
      break;
    case 3:
      StopButtonClick();
      break;
    case 4:
      if (ui_) ui_->ShowMainWindow();
      break;
    default:
      break;
  }
}

void TaskSession::AutoSave(const Moment& now) {
  const std::optional<DateTime> read = auto_save_interval_.Read(settings_, messages_);
  if (!read) return;
  const DateTime period = *read;
  DayLog& log = log_;
  if (!settings_.AutoSave() || !commands_.stop || commands_.pause_down) return;
  // A day that waits for an answer about time away is saved up to its end at
  // the latest, never with a row running into the next day.
  if (log_date_.isValid() && DateOf(now.local) > log_date_) return;
  // Real time: setting the clock back an hour must not hold saving off for that hour.
  if (ToMilliseconds(Elapsed(log.last_save_time, now)) < ToMilliseconds(period)) return;
  if (log.Row(log.row_count() - 1).task.isEmpty()) return;  // a pause still being resolved
  SplitAtNoonBefore(now);
  const LogRow last = log.Row(log.row_count() - 1);
  log.last_save_time = now;
  SaveTask(last.task, last.project, now.local, log.interval_start.local, last.task_id);
}

void TaskSession::ExtendPlan() {
  DayLog& log = log_;
  const int current = log.current_task;
  if (current < 0 || current >= log.item_count()) return;
  DateTime plan = 0;
  try {
    plan = ParseTime(log.Item(current).plan);
  } catch (const ConvertError&) {
  }
  log.SetItemPlan(current, FormatTime(plan + ParseTime(QStringLiteral("0:10:00"))));
  plan_alarm_armed_ = true;
}

void TaskSession::AskPlanTime() {
  DayLog& log = log_;
  const int current = log.current_task;
  if (current < 0 || current >= log.item_count() || !ui_) return;
  const std::optional<QString> plan = ui_->AskPlan(log.Item(current).plan);
  if (!plan) return;
  // The item may have gone while the dialog was open.
  if (current >= log.item_count()) return;
  log.SetItemPlan(current, *plan);
  plan_alarm_armed_ = *plan != QLatin1String("-");
}

void TaskSession::RolloverDay(const Moment* resume_at, QDate to_day) {
  DayLog& log = log_;
  const Moment now = clock_.Read();
  const QDate today = to_day.isValid() ? to_day : DateOf(now.local);
  // A day begun by setting the clock forward began now, not hours ago.
  const bool clock_set = ClockWasSet(last_reading_, now);
  const auto near_now = [&](DateTime local) {
    Moment moment = MomentNear(now, local);
    if (clock_set) moment.run_ms = now.run_ms;
    return moment;
  };
  // The interval running at midnight ends at the end of the day the log holds.
  const Moment midnight = near_now(EncodeDate(log_date_.addDays(1)));
  QString task, project;
  if (commands_.stop) {
    if (log.current_task >= 0 && log.current_task < log.item_count()) {
      task = log.Item(log.current_task).task;
      project = log.Item(log.current_task).project;
    }
    // A row that ran the whole day would read back as no time at all.
    const Moment noon = near_now(EncodeDate(log_date_) + EncodeTime(12, 0, 0));
    SplitAtNoonBefore(midnight, &noon);
    StopAt(midnight);
  }
  log.Clear();
  log_date_ = today;
  if (store_.storage_target() == StorageTarget::kLog) {
    try {
      store_.BeginDayLog(today);
    } catch (const Error& e) {
      messages_.Show(e.message(), QString(), MsgIcon::kError);
    }
  }
  log.RecountTotalTime();
  log.RecountTotalRate();
  if (!task.isEmpty() && !project.isEmpty()) {
    // Goes on from today's start: the midnight just passed, or after a longer
    // sleep the last one (a row cannot span a whole day).
    StartTask(project, task, false, resume_at ? *resume_at : near_now(EncodeDate(today)));
  }
}

void TaskSession::CatchUpDay() {
  if (!rollover_held_) return;
  rollover_held_ = false;
  RolloverIfNewDay();
  rollover_held_ = true;
}

void TaskSession::ReachDay(const QDate& day) {
  // One day at a time, so every day between keeps its part of a running row.
  while (log_date_.isValid() && log_date_ < day) RolloverDay(nullptr, log_date_.addDays(1));
}

void TaskSession::ResolveAbsence(AbsenceAnswer answer, Moment start, const Moment& end,
                                 const QString& project, const QString& task) {
  if (answer == AbsenceAnswer::kKeep || !TaskRunning()) return;
  DayLog& log = log_;
  if (ToMilliseconds(Elapsed(log.interval_start, start)) < 0) start = log.interval_start;
  if (ToMilliseconds(Elapsed(start, end)) <= 0) return;
  // The time already past the plan rang its alarm once; it stays as it was.
  const bool armed = plan_alarm_armed_;
  const LogRow running = log.Row(log.row_count() - 1);
  ReachDay(DateOf(start.local));
  switch (answer) {
    case AbsenceAnswer::kStopAtStart:
      StopAt(start);
      break;
    case AbsenceAnswer::kDiscard:
      StopAt(start);
      ReachDay(DateOf(end.local));
      StartTask(running.project, running.task, false, end);
      break;
    case AbsenceAnswer::kRecordAsOther:
      // Like Create task of the pause dialog: the named task joins the to-do tree.
      StartTask(project, task, true, start);
      ReachDay(DateOf(end.local));
      StartTask(running.project, running.task, false, end);
      break;
    case AbsenceAnswer::kKeep:
      break;
  }
  plan_alarm_armed_ = armed;
}

}  // namespace ravell
