// Intervals across a change of the clock, run with TZ=Europe/Berlin: the
// clock jumps from 2:00 to 3:00 on 31 March 2024 and from 3:00 back to 2:00 on
// 27 October 2024. Durations must be the real time worked.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "core/recovery.h"

namespace ravell {
namespace {

const QDate kSpring(2024, 3, 31);
const QDate kAutumn(2024, 10, 27);
const QByteArray kIni =
    "[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=0:01:00\r\n";

// Keeps every absence it is asked about.
class KeepAway : public AwayUi {
 public:
  void AbsencePending() override {}
  std::optional<AwayReply> AskAway(const AwayQuestion&) override { return AwayReply{}; }
};

class ClockChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the zone every case would pass on plain wall-clock arithmetic.
    ASSERT_EQ(UtcMsOfLocal(EncodeDate(kSpring) + EncodeTime(4, 0, 0)) -
                  UtcMsOfLocal(EncodeDate(kSpring) + EncodeTime(1, 0, 0)),
              2 * 3600 * 1000)
        << "run with TZ=Europe/Berlin";
    WriteFileAtomic(folder_.path() + "/ravell.ini", kIni);
    WriteFileAtomic(folder_.path() + "/projects.lst", "Acme=60.00\r\n");
  }

  void Start() {
    tracker_ =
        std::make_unique<Tracker>(TrackerEnvironment{folder_.path(), &clock_, &messages_, {}});
    tracker_->Start(nullptr);
    tracker_->session().SetUi(&ui_);
  }
  DayLog& log() { return tracker_->day_log(); }
  QStringList Records(const QDate& day) {
    QStringList out;
    const QString path = DayLogPath(folder_.path(), day);
    if (!QFile::exists(path)) return out;
    for (const DayLogRecord& r : ReadDayLogRecords(ReadWholeFile(path)).records) {
      out << QString("%1-%2 (%3)").arg(r.time_start, r.time_end, r.time_delta);
    }
    return out;
  }

  QTemporaryDir folder_;
  ManualClock clock_;
  testing::RecordingMessages messages_;
  testing::FakeSessionUi ui_;
  std::unique_ptr<Tracker> tracker_;
};

TEST_F(ClockChangeTest, RunningTaskRecordsTheRealTimeAndKeepsItAfterARestart) {
  struct Case {
    QDate day;
    QTime start;
    int real_minutes;
    QString frame;
    QString earnings;
  };
  const Case cases[] = {
      // Spring: one real hour, yet the wall clock moves two.
      {kSpring, QTime(1, 30), 60, "1:30:00-3:30:00 (1:00:00)", "60.00"},
      // Autumn: the hour from 2:00 to 3:00 runs twice.
      {kAutumn, QTime(1, 30), 180, "1:30:00-3:30:00 (3:00:00)", "180.00"},
      // Ending in the second showing of 2:40: the two times alone would say 1:10.
      {kAutumn, QTime(1, 30), 130, "1:30:00-2:40:00 (2:10:00)", "130.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.toStdString());
    clock_.Set(c.day, c.start);
    Start();
    tracker_->session().NewTask("Acme", "Design");
    const qint64 began = clock_.Read().utc_ms;
    for (int second = 1; second <= c.real_minutes * 60; ++second) {
      clock_.Advance(kOneSecond);
      tracker_->Timer1Timer();
      if (second % 600 != 0) continue;
      // Saving went on every minute through the change; the file holds the real time so far.
      const QStringList saved = Records(c.day);
      ASSERT_EQ(saved.size(), 1);
      EXPECT_EQ(saved[0].section('(', 1).chopped(1),
                FormatTime(FromMilliseconds(clock_.Read().utc_ms - began)));
    }
    EXPECT_EQ(log().Item(0).time, FormatTime(c.real_minutes * kOneMinute));
    EXPECT_EQ(log().Item(0).total, c.earnings);
    tracker_->session().StopButtonClick();
    EXPECT_EQ(log().Row(0).time_frame, c.frame);
    EXPECT_EQ(Records(c.day), QStringList{c.frame});
    EXPECT_EQ(log().status_time_text(), DayLog::TotalTimeText(c.real_minutes * kOneMinute));

    // A restart reads the day back with the same durations and total.
    Start();
    EXPECT_EQ(log().Row(0).time_frame, c.frame);
    EXPECT_EQ(log().status_time_text(), DayLog::TotalTimeText(c.real_minutes * kOneMinute));
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('\n').toStdString();
    tracker_.reset();
    QFile::remove(DayLogPath(folder_.path(), c.day));
  }
}

TEST_F(ClockChangeTest, SettingTheClockWhileATaskRunsNeitherAddsNorDropsTime) {
  const QDate day(2024, 6, 3);
  for (const DateTime jump : {-kOneHour, kOneHour}) {
    SCOPED_TRACE(jump > 0 ? "forward" : "back");
    clock_.Set(day, QTime(10, 0));
    Start();
    tracker_->session().NewTask("Acme", "Design");
    clock_.Advance(3 * kOneSecond);
    tracker_->Timer1Timer();
    clock_.SetWallClock(jump);
    // Saving goes on a minute after the last save, whatever the clock says.
    for (int second = 4; second <= 63; ++second) {
      clock_.Advance(kOneSecond);
      tracker_->Timer1Timer();
    }
    EXPECT_EQ(Records(day), QStringList{"10:00:00-10:01:00 (0:01:00)"});
    EXPECT_EQ(log().Item(0).time, "0:01:03");
    const QString frame = "10:00:00-10:01:03 (0:01:03)";
    tracker_->session().StopButtonClick();
    EXPECT_EQ(log().Row(0).time_frame, frame);
    EXPECT_EQ(Records(day), QStringList{frame});

    Start();
    EXPECT_EQ(log().Row(0).time_frame, frame);
    EXPECT_EQ(log().status_time_text(), DayLog::TotalTimeText(63 * kOneSecond));
    tracker_.reset();
    QFile::remove(DayLogPath(folder_.path(), day));
  }
}

TEST_F(ClockChangeTest, AClockSetPastMidnightStartsTheNewDayWhereItWasSet) {
  const QDate day(2024, 6, 3);
  clock_.Set(day, QTime(10, 0));
  Start();
  tracker_->session().NewTask("Acme", "Design");
  clock_.Advance(5 * kOneSecond);
  tracker_->Timer1Timer();
  clock_.SetWallClock(1.0);  // a day
  clock_.Advance(kOneSecond);
  tracker_->Timer1Timer();
  EXPECT_EQ(Records(day), QStringList{"10:00:00-10:00:06 (0:00:06)"});
  for (int minute = 1; minute <= 30; ++minute) {
    clock_.Advance(kOneMinute);
    tracker_->Timer1Timer();
  }
  EXPECT_EQ(log().Item(0).time, "0:30:00");
  tracker_->session().StopButtonClick();
  EXPECT_EQ(Records(day.addDays(1)), QStringList{"0:00:00-0:30:00 (0:30:00)"});
}

TEST_F(ClockChangeTest, ARecordEndingBeforeItStartsKeepsItsOwnDuration) {
  // Written by a run whose clock was set back, or closed at midnight.
  const QDate day(2024, 6, 3);
  const QByteArray records =
      "<TaskInstance><TimeStart>10:00:00</TimeStart><TimeEnd>9:00:06</TimeEnd>"
      "<TimeDelta>0:00:06</TimeDelta><Name>A</Name><Project>Acme</Project><TaskId>1</TaskId>"
      "</TaskInstance>\r\n"
      "<TaskInstance><TimeStart>23:00:00</TimeStart><TimeEnd>0:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>B</Name><Project>Acme</Project><TaskId>2</TaskId>"
      "</TaskInstance>\r\n";
  WriteFileAtomic(DayLogPath(folder_.path(), day), records);
  clock_.Set(day, QTime(23, 30));
  Start();
  EXPECT_EQ(log().Row(0).time_frame, "10:00:00-9:00:06 (0:00:06)");
  EXPECT_EQ(log().Row(1).time_frame, "23:00:00-0:00:00 (1:00:00)");
  EXPECT_EQ(log().status_time_text(), DayLog::TotalTimeText(kOneHour + 6 * kOneSecond));
}

TEST_F(ClockChangeTest, TypedIntervalsCountTheRealTimeOfTheirDay) {
  const DateTime spring = EncodeDate(kSpring);
  const DateTime autumn = EncodeDate(kAutumn);
  EXPECT_EQ(TimeFrameText(spring + EncodeTime(1, 0, 0), spring + EncodeTime(4, 0, 0)),
            "1:00:00-4:00:00 (2:00:00)");
  EXPECT_EQ(TimeFrameText(autumn + EncodeTime(0, 0, 0), autumn + EncodeTime(12, 0, 0)),
            "0:00:00-12:00:00 (13:00:00)");
  // Any other day keeps the plain difference.
  EXPECT_EQ(TimeFrameText(spring + 1 + EncodeTime(1, 0, 0), spring + 1 + EncodeTime(4, 0, 0)),
            "1:00:00-4:00:00 (3:00:00)");
}

TEST_F(ClockChangeTest, MidnightRolloverAfterADayWithAChange) {
  // Running from 23:00 the day before the spring change to 1:00 the day after:
  // the change day holds 23 real hours.
  clock_.Set(kSpring.addDays(-1), QTime(23, 0));
  Start();
  tracker_->session().NewTask("Acme", "Design");
  for (int minute = 1; minute <= 25 * 60; ++minute) {
    clock_.Advance(kOneMinute);
    tracker_->Timer1Timer();
  }
  tracker_->session().StopButtonClick();
  EXPECT_EQ(Records(kSpring.addDays(-1)), QStringList{"23:00:00-0:00:00 (1:00:00)"});
  EXPECT_EQ(Records(kSpring), QStringList{"0:00:00-0:00:00 (23:00:00)"});
  EXPECT_EQ(Records(kSpring.addDays(1)), QStringList{"0:00:00-1:00:00 (1:00:00)"});
}

// On the days of 23 and 25 hours, whatever writes a row (stop, pause, a
// switch, an automatic save, the rollover, crash recovery, time away kept):
// no duration reaches 24 hours, whose text would wrap to a short time, and
// each day's records add up to the real time the task ran in that day.
// Without automatic saves nothing splits the row before the user's own act.
TEST_F(ClockChangeTest, EveryWayOfWritingARowKeepsEachDayWhole) {
  const struct {
    const char* way;
    int end_day;  // after the change day
    QTime end;
    bool auto_save = true;
  } cases[] = {{"stop", 0, QTime(23, 30)},
               {"pause", 0, QTime(23, 30)},
               {"switch", 0, QTime(23, 30)},
               {"stop", 0, QTime(23, 30), false},
               {"pause", 0, QTime(23, 30), false},
               {"switch", 0, QTime(23, 30), false},
               {"autosave", 0, QTime(23, 30)},
               {"rollover", 1, QTime(1, 0)},
               {"recover", 0, QTime(23, 30)},
               {"recover", 1, QTime(0, 20)},
               {"keep", 1, QTime(1, 0)}};
  // Ticks far apart: the clock is read at each, and every one saves.
  DateTime step = kOneMinute;
  const auto tick_until = [&](DateTime until) {
    while (clock_.Now() < until) {
      clock_.Advance(step);
      tracker_->Timer1Timer();
    }
  };
  KeepAway keep;
  for (const QDate& day : {kSpring, kAutumn}) {
    for (const auto& c : cases) {
      const QString way = c.way;
      SCOPED_TRACE((day.toString(Qt::ISODate) + ' ' + way + (c.auto_save ? "" : ", no auto save"))
                       .toStdString());
      QDir(folder_.path() + "/Log").removeRecursively();
      const DateTime begin = EncodeDate(day.addDays(-1)) + EncodeTime(23, 0, 0);
      const DateTime end = EncodeDate(day.addDays(c.end_day)) + EncodeTime(c.end);
      WriteFileAtomic(folder_.path() + "/ravell.ini",
                      c.auto_save ? kIni + (way == "keep" ? "SleepDetection=Yes\r\n" : "")
                                  : "[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSave=No\r\n");
      // Where a sleep is told by a gap between ticks, they come every minute.
      step = way == "keep" ? kOneMinute : 30 * kOneMinute;
      if (way == "recover") {
        WriteFileAtomic(folder_.path() + '/' + Recovery::kFileName,
                        ComposeRecoveryFile({"Design", "Acme", "20240101123456",
                                             MomentOfLocal(begin), MomentOfLocal(end)}));
        messages_.answer = MsgResult::kYes;
        clock_.Set(day.addDays(2), QTime(8, 0));
        Start();
        EXPECT_FALSE(QFile::exists(folder_.path() + '/' + Recovery::kFileName));
      } else {
        clock_.Set(begin);
        Start();
        tracker_->away().SetUi(&keep);
        tracker_->session().NewTask("Acme", "Design");
        if (way == "keep") {
          // Asleep from 23:30 before the change day to 0:30 after it.
          tick_until(begin + EncodeTime(0, 30, 0));
          clock_.Advance(
              FromMilliseconds(UtcMsOfLocal(end - EncodeTime(0, 30, 0)) - clock_.Read().utc_ms));
          tracker_->Timer1Timer();
          tracker_->away().AskPending();
        }
        tick_until(end);
        const CommandStates& commands = tracker_->session().commands();
        if (way == "pause") {
          tracker_->session().PauseButtonClick();
          EXPECT_TRUE(!commands.start_new && commands.pause && commands.pause_down &&
                      commands.stop && !commands.insert_task);
        } else if (way == "switch") {
          tracker_->session().NewTask("Acme", "Mail");
        } else if (way != "autosave") {
          tracker_->session().StopButtonClick();
          // As after any stop, however the row was split.
          EXPECT_TRUE(commands.start_new && !commands.pause && !commands.pause_down &&
                      !commands.stop && commands.insert_task);
        }
      }
      for (QDate d = day.addDays(-1); d <= day.addDays(c.end_day); d = d.addDays(1)) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        const qint64 from = std::max(UtcMsOfLocal(begin), UtcMsOfLocal(EncodeDate(d)));
        const qint64 to = std::min(UtcMsOfLocal(end), UtcMsOfLocal(EncodeDate(d.addDays(1))));
        const QString path = DayLogPath(folder_.path(), d);
        qint64 held = 0;
        for (const DayLogRecord& r :
             ReadDayLogRecords(QFile::exists(path) ? ReadWholeFile(path) : "").records) {
          held += ToMilliseconds(ParseTime(FromFileText(r.time_delta)));
        }
        EXPECT_EQ(held, to - from) << Records(d).join(", ").toStdString();
      }
      tracker_.reset();
    }
  }
}

// Crash recovery of an interval that starts or ends in the hour the clock
// shows twice: its two wall times cannot tell its length, the file's real
// times can. Whether an automatic save wrote it first or not, whether its
// day is loaded or on disk.
TEST_F(ClockChangeTest, RecoveryInTheHourShownTwiceKeepsTheRealTime) {
  const struct {
    QTime start;      // as the clock shows it,
    int hours_later;  // then this much real time on: 1:30 and one hour is the first 2:30
    int minutes;
    QString frame;
  } intervals[] = {{QTime(1, 30), 1, 75, "2:30:00-2:45:00 (1:15:00)"},
                   {QTime(1, 30), 2, 45, "2:30:00-3:15:00 (0:45:00)"},
                   // The last automatic save, at the first 2:59, lies past the recovery's
                   // end at the second 2:01 on the clock, not in real time.
                   {QTime(1, 9), 1, 52, "2:09:00-2:01:00 (0:52:00)"},
                   {QTime(1, 59), 0, 62, "1:59:00-2:01:00 (1:02:00)"}};
  const QString recovery = folder_.path() + '/' + Recovery::kFileName;
  const QString path = DayLogPath(folder_.path(), kAutumn);
  for (const auto& interval : intervals) {
    for (const bool auto_save : {true, false}) {
      for (const int restart_after : {0, 1}) {
        SCOPED_TRACE(QString("%1, auto save %2, restart after %3")
                         .arg(interval.frame)
                         .arg(auto_save)
                         .arg(restart_after)
                         .toStdString());
        QFile::remove(path);
        // Saved every ten minutes, the last minutes are the recovery file's alone.
        WriteFileAtomic(folder_.path() + "/ravell.ini",
                        "[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSaveInterval=0:10:00\r\n" +
                            QByteArray(auto_save ? "AutoSave=Yes\r\n" : ""));
        clock_.Set(kAutumn, interval.start);
        clock_.Advance(interval.hours_later * kOneHour);
        Start();
        tracker_->session().NewTask("Acme", "Design");
        for (int minute = 1; minute <= interval.minutes; ++minute) {
          clock_.Advance(kOneMinute);
          tracker_->Timer1Timer();
        }
        // Killed: the files stay as they are.
        const QByteArray day_file = QFile::exists(path) ? ReadWholeFile(path) : QByteArray();
        const QByteArray left = ReadWholeFile(recovery);
        tracker_.reset();
        WriteFileAtomic(path, day_file);
        WriteFileAtomic(recovery, left);

        if (restart_after == 0) {
          clock_.Advance(kOneMinute);
        } else {
          clock_.Set(kAutumn.addDays(1), QTime(8, 0));
        }
        messages_.answer = MsgResult::kYes;
        Start();
        EXPECT_FALSE(QFile::exists(recovery));
        EXPECT_EQ(Records(kAutumn), QStringList{interval.frame});
        if (restart_after == 0) {
          EXPECT_EQ(log().Row(0).time_frame, interval.frame);
        }
        tracker_.reset();
      }
    }
  }
}

}  // namespace
}  // namespace ravell
