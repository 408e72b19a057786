#pragma once

#include <QString>
#include <optional>

#include "common/clock.h"
#include "periodsetting.h"

namespace ravell {

class DayLog;
class MessageBoxes;
class Settings;
class TaskSession;

// Shows a reminder on the desktop. Tests record them.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Notify(const QString& text) = 0;
};

// Reminders from ravell.ini [Options], each a time text, off when absent:
// RemindNoTask: "No task is running" after that much time of the user being
// active with no task running (stopped or paused), and again after each
// further such period; RemindLongTask: "<task> has been running for
// <duration>" each time the running task has run that much longer.
class Reminders {
 public:
  // Without IdleTime the user counts as active until this long without input.
  static constexpr qint64 kActiveMs = 5 * 60 * 1000;
  // A longer step between ticks is a sleep, not activity.
  static constexpr qint64 kLongestStepMs = 60 * 1000;

  Reminders(TaskSession& session, DayLog& log, const Clock& clock, const Settings& settings,
            MessageBoxes& messages);

  void SetNotifier(Notifier* notifier) { notifier_ = notifier; }
  // Reads the reminders' options, once a tick before the away watch's tick;
  // gives whether RemindNoTask is on, so the desktop's idle time is read.
  bool ReadOptions();
  // Every tick after ReadOptions, with the desktop's idle time if known and
  // IdleTime as the away watch read it when idle detection is on.
  void Tick(std::optional<qint64> idle_ms, std::optional<DateTime> idle_time);

 private:
  TaskSession& session_;
  DayLog& log_;
  const Clock& clock_;
  const Settings& settings_;
  MessageBoxes& messages_;
  Notifier* notifier_ = nullptr;
  PeriodSetting no_task_{QStringLiteral("RemindNoTask"),
                         QStringLiteral("The reminder RemindNoTask in ravell.ini is off: it is "
                                        "wrong.")};
  PeriodSetting long_task_{QStringLiteral("RemindLongTask"),
                           QStringLiteral("The reminder RemindLongTask in ravell.ini is off: it "
                                          "is wrong.")};
  std::optional<DateTime> no_task_period_, long_task_period_;  // as ReadOptions found them
  std::optional<Moment> last_tick_;
  qint64 idle_without_task_ms_ = 0;  // active time with no task running
  // The task whose run is timed, since when, and the next reminder's length.
  QString run_task_, run_project_;
  std::optional<Moment> run_since_;
  qint64 next_long_ms_ = 0;
};

}  // namespace ravell
