#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "periodsetting.h"
#include "tasksession.h"

namespace ravell {

class DayLog;
class MessageBoxes;
class Settings;

// How long the user has not touched keyboard or mouse, from the desktop.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Milliseconds; nullopt when the desktop cannot tell now.
  virtual std::optional<qint64> IdleMs() = 0;
};

// What the question about time away shows.
struct AwayQuestion {
  QString text;          // "You were away from ... was running."
  QString stop_caption;  // "Stop at <start>"
};

struct AwayReply {
  AbsenceAnswer answer = AbsenceAnswer::kKeep;
  QString project;  // the other task's, for kRecordAsOther
  QString task;
};

// What the away watch asks of the windows. Tests script it.
class AwayUi {
 public:
  virtual ~AwayUi() = default;
  // A question waits; the window calls AskPending once it can show a dialog.
  virtual void AbsencePending() = 0;
  // The question, modal; nullopt when it was closed without an answer.
  virtual std::optional<AwayReply> AskAway(const AwayQuestion& question) = 0;
};

// H:MM:SS with as many hours as it takes (no wrap at a day).
QString HoursText(qint64 ms);

// Notices when the user was away while a task ran (idle desktop, or the
// machine asleep) and asks, once the user is back, what the time was. Off
// unless ravell.ini says IdleDetection=Yes with an IdleTime, or
// SleepDetection=Yes. Only absences that end while a task runs are asked
// about; while one is under way or asked, the midnight rollover waits, so
// the answer can still split it at midnight in the log that holds it.
class AwayWatch {
 public:
  // A jump of real time between two ticks longer than this is a sleep: the
  // tick does not run while the machine sleeps.
  static constexpr qint64 kSleepGapMs = 60 * 1000;

  AwayWatch(TaskSession& session, DayLog& log, const Clock& clock, const Settings& settings,
            MessageBoxes& messages);

  void SetIdleSource(IdleSource* source) { idle_source_ = source; }
  void SetUi(AwayUi* ui) { ui_ = ui; }
  // Told at the first tick and whenever SleepDetection changes: whether the
  // system's sleep signal is wanted.
  void SetSleepListener(std::function<void(bool)> listen) {
    listen_sleep_ = std::move(listen);
    sleep_told_.reset();
  }

  // Every tick, before the midnight rollover.
  void Tick();
  // The system is about to sleep (true) or has woken (false).
  void PrepareForSleep(bool going);
  // Asks the oldest waiting question and applies its answer.
  void AskPending();
  // Shutdown: what is not answered keeps its time.
  void Drop();

  bool away() const { return away_since_.has_value(); }
  int pending_count() const { return static_cast<int>(pending_.size()); }
  bool asking() const { return asking_; }
  // The idle reading of the last tick, if any (reminders use it).
  std::optional<qint64> last_idle_ms() const { return last_idle_ms_; }
  // IdleTime while idle detection is on and it is a time, as the last tick
  // read it (reminders use it).
  std::optional<DateTime> idle_time() const { return idle_time_now_; }
  // Whether the idle source is read at all (a feature needs it).
  void SetIdleWanted(bool wanted) { idle_wanted_ = wanted; }

 private:
  struct Pending {
    Moment start;
    Moment end;
    QString task;
    QString project;
  };
  void Returned(const Moment& end, qint64 least_ms);
  void UpdateHold();

  TaskSession& session_;
  DayLog& log_;
  const Clock& clock_;
  const Settings& settings_;
  MessageBoxes& messages_;
  IdleSource* idle_source_ = nullptr;
  AwayUi* ui_ = nullptr;
  std::function<void(bool)> listen_sleep_;
  std::optional<bool> sleep_told_;  // what listen_sleep_ was last told
  PeriodSetting idle_time_{
      QStringLiteral("IdleTime"),
      QStringLiteral("Idle detection is off: IdleTime in ravell.ini is wrong.")};
  std::optional<Moment> last_tick_;
  std::optional<Moment> away_since_;
  std::optional<Moment> woke_at_;      // the end of a sleep within the absence
  std::optional<Moment> sleep_began_;  // told by the system, not yet woken
  std::optional<qint64> last_idle_ms_;
  std::optional<DateTime> idle_time_now_;
  QList<Pending> pending_;
  bool asking_ = false;
  bool idle_wanted_ = false;
  int dropped_ = 0;  // counts Drop calls, so an answer after one is not applied
};

}  // namespace ravell
