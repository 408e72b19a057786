#pragma once

#include <QDate>

#include "datetime.h"

namespace ravell {

// One reading of the clock: the local wall time that is shown and written,
// the same moment as milliseconds since 1970 UTC, and the time the machine
// has run (including sleep), which setting the clock does not move. A
// duration between two readings is measured on the run time, so neither a
// change of the local clock for daylight saving nor the clock set by hand or
// by a time server adds or drops time.
struct Moment {
  static constexpr qint64 kNoRunTime = -1;
  DateTime local = 0;
  qint64 utc_ms = 0;
  qint64 run_ms = kNoRunTime;  // unknown for a moment named by its wall time
};

// The real time between two readings: their run time when both have one,
// else the difference of their UTC times.
inline DateTime Elapsed(const Moment& from, const Moment& to) {
  if (from.run_ms != Moment::kNoRunTime && to.run_ms != Moment::kNoRunTime) {
    return FromMilliseconds(to.run_ms - from.run_ms);
  }
  return FromMilliseconds(to.utc_ms - from.utc_ms);
}

// Local wall time and real time converted in the local time zone. A wall time
// the clock skipped counts as the moment after the change; one it showed twice
// stands for one of its two showings, so only readings of the clock (Moment)
// measure an interval that starts or ends in that hour exactly.
qint64 UtcMsOfLocal(DateTime local);
DateTime LocalOfUtcMs(qint64 utc_ms);
inline Moment MomentOfLocal(DateTime local) { return {local, UtcMsOfLocal(local)}; }
// A wall time shortly before or after the reading `now` (today's midnight,
// say), with the run time it had: the clock is read every second, so no
// setting of it lies between the two.
Moment MomentNear(const Moment& now, DateTime local);
// Whether the wall clock was set between two readings: their UTC times and
// their run times disagree by more than the jitter of one reading.
bool ClockWasSet(const Moment& from, const Moment& to);
// The real time between two local wall times.
inline DateTime LocalElapsed(DateTime from, DateTime to) {
  return FromMilliseconds(UtcMsOfLocal(to) - UtcMsOfLocal(from));
}

// The only way the programs read the time, so tests can set it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Moment Read() const = 0;
  // Local date and time.
  DateTime Now() const { return Read().local; }
  // Time of day alone (date part 0).
  DateTime TimeOfDay() const;
  // Today at 0:00.
  DateTime Today() const;
  QDate TodayDate() const { return DateOf(Now()); }
};

class SystemClock : public Clock {
 public:
  Moment Read() const override;
};

// A clock that says what it is told; for tests and tools. It runs on real
// time and shows it in the local time zone, so advancing it across a change
// of the clock (with TZ set to a zone that has one) shows the jump.
class ManualClock : public Clock {
 public:
  explicit ManualClock(DateTime now = 0) : utc_ms_(UtcMsOfLocal(now)) {}
  Moment Read() const override { return {LocalOfUtcMs(utc_ms_), utc_ms_, run_ms_}; }
  // Real time passes until the wall time `now`.
  void Set(DateTime now) {
    const qint64 utc_ms = UtcMsOfLocal(now);
    run_ms_ += utc_ms - utc_ms_;
    utc_ms_ = utc_ms;
  }
  void Set(const QDate& date, const QTime& time) { Set(EncodeDate(date) + EncodeTime(time)); }
  // Real time passes.
  void Advance(DateTime delta) {
    utc_ms_ += ToMilliseconds(delta);
    run_ms_ += ToMilliseconds(delta);
  }
  // The clock is set, by hand or by a time server: no time passes.
  void SetWallClock(DateTime delta) { utc_ms_ += ToMilliseconds(delta); }

 private:
  qint64 utc_ms_;
  qint64 run_ms_ = 1000;
};

}  // namespace ravell
