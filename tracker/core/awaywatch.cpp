#include "awaywatch.h"

#include <algorithm>

#include "common/durationtext.h"
#include "common/messages.h"
#include "common/settings.h"
#include "common/timetext.h"
#include "daylog.h"

namespace ravell {
namespace {

// The moment ms before a reading, with the run time it had.
Moment Before(const Moment& now, qint64 ms) {
  Moment moment;
  moment.utc_ms = now.utc_ms - ms;
  moment.local = LocalOfUtcMs(moment.utc_ms);
  moment.run_ms = now.run_ms == Moment::kNoRunTime ? Moment::kNoRunTime : now.run_ms - ms;
  return moment;
}

qint64 MsBetween(const Moment& from, const Moment& to) { return ToMilliseconds(Elapsed(from, to)); }

}  // namespace

QString HoursText(qint64 ms) { return DurationClockText((ms + 500) / 1000); }

AwayWatch::AwayWatch(TaskSession& session, DayLog& log, const Clock& clock,
                     const Settings& settings, MessageBoxes& messages)
    : session_(session), log_(log), clock_(clock), settings_(settings), messages_(messages) {}

void AwayWatch::Tick() {
  const Moment now = clock_.Read();
  const QString options = QStringLiteral("Options");
  const bool sleep_on = settings_.IsYes(options, QStringLiteral("SleepDetection"));
  if (listen_sleep_ && sleep_told_ != sleep_on) {
    sleep_told_ = sleep_on;
    listen_sleep_(sleep_on);
  }
  idle_time_now_.reset();
  if (settings_.IsYes(options, QStringLiteral("IdleDetection"))) {
    idle_time_now_ = idle_time_.ReadPositive(settings_, messages_);
  }
  const std::optional<DateTime> idle_time = idle_time_now_;

  if (sleep_on && last_tick_ && MsBetween(*last_tick_, now) > kSleepGapMs) {
    const Moment asleep = sleep_began_.value_or(*last_tick_);
    if (!away_since_ || MsBetween(asleep, *away_since_) > 0) away_since_ = asleep;
    woke_at_ = now;
    sleep_began_.reset();
  }
  last_tick_ = now;

  last_idle_ms_.reset();
  if ((idle_time || idle_wanted_) && idle_source_) last_idle_ms_ = idle_source_->IdleMs();
  if (idle_time && last_idle_ms_) {
    const qint64 idle_ms = ToMilliseconds(*idle_time);
    if (*last_idle_ms_ >= idle_ms) {
      if (!away_since_) away_since_ = Before(now, *last_idle_ms_);
    } else if (away_since_) {
      // Back at the first input; the desktop's idle time does not count a
      // sleep, so the return is never placed inside one.
      Moment back = Before(now, *last_idle_ms_);
      if (woke_at_ && MsBetween(back, *woke_at_) > 0) back = *woke_at_;
      Returned(back, std::min(idle_ms, kSleepGapMs));
    }
  } else if (away_since_ && woke_at_) {
    // Nothing tells of input: waking the machine is coming back.
    Returned(*woke_at_, kSleepGapMs);
  } else if (away_since_) {
    // Idle detection switched off, or the desktop stopped telling: nothing
    // says when the user came back, so the time is kept and no day waits.
    away_since_.reset();
  }
  UpdateHold();
}

void AwayWatch::PrepareForSleep(bool going) {
  const Moment now = clock_.Read();
  if (going) {
    // Told late, after waking, the last tick is the last moment known awake.
    sleep_began_ = last_tick_ && MsBetween(*last_tick_, now) > 2000 ? *last_tick_ : now;
    return;
  }
  if (!sleep_began_) return;  // the tick saw the sleep first
  const Moment asleep = *sleep_began_;
  sleep_began_.reset();
  if (!settings_.IsYes(QStringLiteral("Options"), QStringLiteral("SleepDetection"))) return;
  if (MsBetween(asleep, now) <= kSleepGapMs) return;
  if (!away_since_ || MsBetween(asleep, *away_since_) > 0) away_since_ = asleep;
  woke_at_ = now;
  last_tick_ = now;  // the same sleep is not seen again as a jump
  UpdateHold();
}

void AwayWatch::Returned(const Moment& end, qint64 least_ms) {
  Moment start = *away_since_;
  away_since_.reset();
  woke_at_.reset();
  // Stopped or paused: nothing ran, nothing to ask.
  if (!session_.TaskRunning()) return;
  if (MsBetween(log_.interval_start, start) < 0) start = log_.interval_start;
  if (MsBetween(start, end) < least_ms) return;
  const LogRow& row = log_.Row(log_.row_count() - 1);
  pending_.append({start, end, row.task, row.project});
  UpdateHold();
  if (ui_) ui_->AbsencePending();
}

void AwayWatch::UpdateHold() {
  session_.HoldRollover(session_.TaskRunning() && (away_since_ || !pending_.isEmpty() || asking_));
}

void AwayWatch::AskPending() {
  if (asking_ || !ui_) return;
  // The running task must still be the one the question is about, from
  // before the absence ended.
  const auto still_runs = [this](const Pending& p) {
    if (!session_.TaskRunning()) return false;
    const LogRow& row = log_.Row(log_.row_count() - 1);
    return row.task == p.task && row.project == p.project &&
           MsBetween(log_.interval_start, p.end) > 0;
  };
  while (!pending_.isEmpty() && !still_runs(pending_.first())) pending_.removeFirst();
  if (pending_.isEmpty()) {
    UpdateHold();
    session_.RolloverIfNewDay();
    return;
  }
  const Pending p = pending_.first();
  AwayQuestion question;
  question.text = QStringLiteral("You were away from %1 to %2 (%3) while %4 (%5) was running.")
                      .arg(FormatTime(p.start.local), FormatTime(p.end.local),
                           HoursText(MsBetween(p.start, p.end)), p.task, p.project);
  question.stop_caption = QStringLiteral("Stop at ") + FormatTime(p.start.local);

  asking_ = true;
  UpdateHold();
  const int dropped = dropped_;
  const std::optional<AwayReply> reply = ui_->AskAway(question);
  asking_ = false;
  if (dropped != dropped_) return;  // shut down while asking: the time is kept
  pending_.removeFirst();
  if (reply && reply->answer != AbsenceAnswer::kKeep) {
    if (still_runs(p)) {
      session_.ResolveAbsence(reply->answer, p.start, p.end, reply->project, reply->task);
    } else {
      messages_.Show(QStringLiteral("%1 (%2) no longer runs as it did when you were asked, so "
                                    "the answer was not applied. Its records are as they were; "
                                    "change them in the log if needed.")
                         .arg(p.task, p.project),
                     QString(), MsgIcon::kInformation);
    }
  }
  UpdateHold();
  session_.RolloverIfNewDay();
  if (!pending_.isEmpty() && ui_) ui_->AbsencePending();
}

void AwayWatch::Drop() {
  ++dropped_;
  pending_.clear();
  away_since_.reset();
  woke_at_.reset();
  sleep_began_.reset();
  session_.HoldRollover(false);
}

}  // namespace ravell
