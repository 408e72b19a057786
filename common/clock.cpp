#include "clock.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>

namespace ravell {

qint64 UtcMsOfLocal(DateTime local) {
  // Qt moves a skipped wall time forward by the size of the gap.
  return QDateTime(DateOf(local), TimeOf(local), Qt::LocalTime).toMSecsSinceEpoch();
}

DateTime LocalOfUtcMs(qint64 utc_ms) {
  return EncodeDateTime(QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::LocalTime));
}

DateTime Clock::TimeOfDay() const { return EncodeTime(TimeOf(Now())); }

DateTime Clock::Today() const { return EncodeDate(DateOf(Now())); }

Moment MomentNear(const Moment& now, DateTime local) {
  Moment moment = MomentOfLocal(local);
  if (now.run_ms != Moment::kNoRunTime) moment.run_ms = now.run_ms - (now.utc_ms - moment.utc_ms);
  return moment;
}

bool ClockWasSet(const Moment& from, const Moment& to) {
  if (from.run_ms == Moment::kNoRunTime || to.run_ms == Moment::kNoRunTime) return false;
  return std::llabs((to.utc_ms - from.utc_ms) - (to.run_ms - from.run_ms)) > 1000;
}

Moment SystemClock::Read() const {
  const QDateTime now = QDateTime::currentDateTime();
  // CLOCK_BOOTTIME goes on while the machine sleeps, as the wall clock does,
  // but setting the clock leaves it alone.
  timespec run{};
  qint64 run_ms = Moment::kNoRunTime;
  if (clock_gettime(CLOCK_BOOTTIME, &run) == 0) {
    run_ms = static_cast<qint64>(run.tv_sec) * 1000 + run.tv_nsec / 1000000;
  }
  return {EncodeDateTime(now), now.toMSecsSinceEpoch(), run_ms};
}

}  // namespace ravell
