#include "reminders.h"

#include <algorithm>

#include "awaywatch.h"
#include "common/settings.h"
#include "daylog.h"
#include "tasksession.h"

namespace ravell {

Reminders::Reminders(TaskSession& session, DayLog& log, const Clock& clock,
                     const Settings& settings, MessageBoxes& messages)
    : session_(session),
      log_(log),
      clock_(clock),
      settings_(settings),
      messages_(messages),
      last_tick_(clock.Read()) {}

bool Reminders::ReadOptions() {
  no_task_period_ = no_task_.ReadPositive(settings_, messages_);
  long_task_period_ = long_task_.ReadPositive(settings_, messages_);
  return no_task_period_.has_value();
}

void Reminders::Tick(std::optional<qint64> idle_ms, std::optional<DateTime> idle_time) {
  const Moment now = clock_.Read();
  const qint64 step =
      last_tick_ ? std::clamp<qint64>(ToMilliseconds(Elapsed(*last_tick_, now)), 0, kLongestStepMs)
                 : 0;
  last_tick_ = now;
  const bool running = session_.TaskRunning();

  const std::optional<DateTime>& no_task = no_task_period_;
  if (running || !no_task) {
    idle_without_task_ms_ = 0;
  } else {
    // Active: input within IdleTime when idle detection is on (a bad one was
    // said by the away watch and means the default), else a few minutes.
    const qint64 active_ms = idle_time ? ToMilliseconds(*idle_time) : kActiveMs;
    if (!idle_ms || *idle_ms < active_ms) idle_without_task_ms_ += step;
    if (idle_without_task_ms_ >= ToMilliseconds(*no_task)) {
      idle_without_task_ms_ = 0;
      if (notifier_) notifier_->Notify(QStringLiteral("No task is running"));
    }
  }

  const std::optional<DateTime>& long_task = long_task_period_;
  if (!running || !long_task) {
    run_since_.reset();
    return;
  }
  const LogRow& row = log_.Row(log_.row_count() - 1);
  // The same task going on over midnight, or after an answer about time
  // away, is the same run.
  if (!run_since_ || row.task != run_task_ || row.project != run_project_) {
    run_task_ = row.task;
    run_project_ = row.project;
    run_since_ = log_.interval_start;
    next_long_ms_ = ToMilliseconds(*long_task);
  }
  const qint64 ran = ToMilliseconds(Elapsed(*run_since_, now));
  if (ran >= next_long_ms_) {
    while (next_long_ms_ <= ran) next_long_ms_ += ToMilliseconds(*long_task);
    if (notifier_) {
      notifier_->Notify(QStringLiteral("%1 has been running for %2")
                            .arg(row.task, HoursText(ran / 60000 * 60000)));
    }
  }
}

}  // namespace ravell
