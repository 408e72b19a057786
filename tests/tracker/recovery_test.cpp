/*
 * Tests the recovery file. While a task runs, the tracker keeps the running interval (task,
 * project, id, start, last) in a small file, refreshed at most once a minute and removed at stop,
 * pause and shutdown. After a kill, the next Start asks whether to keep the interval and writes it
 * into the day logs. It splits the interval at each midnight, extends an auto-saved record instead
 * of doubling it, and sets damaged or unwritable input aside. The fixture keeps the folder, clock,
 * messages and fake UI across restarts within a test. Start builds a fresh Tracker on them, Kill
 * imitates a crash, and Tick moves the clock and fires the timer.
 */
#include "core/recovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "../support/daylogline.h"
#include "../support/fakesessionui.h"
#include "../support/rawnames.h"
#include "../support/recordingmessages.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/textcodec.h"
#include "common/timetext.h"

namespace ravell {
namespace {

using testing::DayLogLine;

const QDate kDay(2004, 3, 7);
const QByteArray kIni = "[Storage]\r\nTarget=Log\r\n";

class RecoveryTest : public ::testing::Test {
 protected:
  // Rewrites the ini and projects.lst (Acme at 20.00) on every start. A restart's question
  // therefore goes through messages_, because the UI is attached only after Start has run.
  void Start(QDate day, QTime at, const QByteArray& ini = kIni) {
    WriteFileAtomic(Path("ravell.ini"), ini);
    WriteFileAtomic(Path("projects.lst"), "Acme=20.00\r\n");
    clock_.Set(day, at);
    TrackerEnvironment env{folder_.path(), &clock_, &messages_, {}};
    tracker_ = std::make_unique<Tracker>(std::move(env));
    tracker_->Start(nullptr);
    tracker_->session().SetUi(&ui_);
  }
  // The process dies: nothing of the orderly shutdown reaches the disk.
  void Kill() {
    // Snapshots every file, destroys the tracker, then deletes all files and restores the
    // snapshot. Whatever the destructor wrote is lost, and only the disk state before the kill
    // survives.
    QHash<QString, QByteArray> files;
    for (const QString& name : Files()) files.insert(name, ReadWholeFile(Path(name)));
    tracker_.reset();
    for (const QString& name : Files()) QFile::remove(Path(name));
    for (auto it = files.cbegin(); it != files.cend(); ++it) WriteFileAtomic(Path(it.key()), *it);
  }
  // Every file below the program folder, by its relative path.
  QStringList Files() const {
    QStringList names;
    QDirIterator it(folder_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(folder_.path()).relativeFilePath(it.next());
    return names;
  }
  QString Path(const QString& name) const { return folder_.path() + QLatin1Char('/') + name; }
  QString RecoveryPath() const { return Path(Recovery::kFileName); }
  // Absent file gives nullopt; otherwise the result of parsing its bytes.
  std::optional<RunningInterval> RecoveryFile() const {
    if (!QFile::exists(RecoveryPath())) return std::nullopt;
    return ParseRecoveryFile(ReadWholeFile(RecoveryPath()));
  }
  // Keeps the clock's date and sets only the time before firing the timer once.
  void Tick(QTime at) {
    clock_.Set(clock_.TodayDate(), at);
    tracker_->Timer1Timer();
  }
  QByteArray File(const QDate& day) const {
    const QString path = DayLogFilePath(folder_.path(), day);
    return QFile::exists(path) ? ReadWholeFile(path) : QByteArray("<none>");
  }
  // "start-end (delta) name project id" of every record of a day's file.
  QStringList Records(const QDate& day) const {
    QStringList out;
    for (const DayLogRecord& r : ReadDayLogRecords(File(day)).records) {
      out << QString("%1-%2 (%3) %4 %5 %6")
                 .arg(r.time_start, r.time_end, r.time_delta, r.name, r.project, r.task_id);
    }
    return out;
  }
  QStringList Rows() const {
    QStringList rows;
    DayLog& log = tracker_->day_log();
    for (int i = 0; i < log.row_count(); ++i) {
      rows << log.Row(i).time_frame + " " + log.Row(i).task + " " + log.Row(i).task_id;
    }
    return rows;
  }
  TaskSession& session() { return tracker_->session(); }

  QTemporaryDir folder_;
  ManualClock clock_;
  testing::RecordingMessages messages_;
  testing::FakeSessionUi ui_;
  // Replaced on each Start; the folder, clock, messages and UI outlive it within a test.
  std::unique_ptr<Tracker> tracker_;
};

TEST_F(RecoveryTest, FileFollowsTheRunningTaskAndIsRefreshedOnceAMinute) {
  Start(kDay, QTime(9, 0));
  // Ninety ticks take the clock to 9:01:30 while nothing runs.
  for (int s = 1; s <= 90; ++s) Tick(QTime(9, 0).addSecs(s));
  EXPECT_FALSE(QFile::exists(RecoveryPath()));  // stopped: nothing written

  session().NewTask("Acme", "Design");
  const QString first_id = tracker_->day_log().Row(0).task_id;
  auto file = RecoveryFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->task, "Design");
  EXPECT_EQ(file->project, "Acme");
  EXPECT_EQ(file->task_id, first_id);
  // Start and last are both the moment of NewTask, 9:01:30.
  EXPECT_EQ(FormatTime(file->start.local), "9:01:30");
  EXPECT_EQ(FormatTime(file->last.local), "9:01:30");

  const QByteArray written = ReadWholeFile(RecoveryPath());
  // Ticks up to 9:02:29 are under a minute after the write, so the bytes stay the same; 9:02:30 is
  // 60 s after it and refreshes last.
  for (int s = 1; s < 60; ++s) Tick(QTime(9, 1, 30).addSecs(s));
  EXPECT_EQ(ReadWholeFile(RecoveryPath()), written);  // at most once a minute
  Tick(QTime(9, 2, 30));
  EXPECT_EQ(FormatTime(RecoveryFile()->last.local), "9:02:30");
  EXPECT_EQ(FormatTime(RecoveryFile()->start.local), "9:01:30");

  // A switch rewrites it at once for the new row.
  clock_.Set(kDay, QTime(9, 2, 40));
  session().NewTask("Acme", "Mail");
  EXPECT_EQ(RecoveryFile()->task, "Mail");
  EXPECT_EQ(RecoveryFile()->task_id, tracker_->day_log().Row(1).task_id);
  EXPECT_EQ(FormatTime(RecoveryFile()->start.local), "9:02:40");

  // Paused: the interval was saved at the pause, nothing runs.
  session().PauseButtonClick();
  EXPECT_FALSE(QFile::exists(RecoveryPath()));
  Tick(QTime(9, 10));
  EXPECT_FALSE(QFile::exists(RecoveryPath()));
  // Cancelling the pause resumes the task with its old start, 9:02:40.
  ui_.pause_answer.result = kCancelPause;
  session().PauseButtonClick();
  ASSERT_TRUE(RecoveryFile());
  EXPECT_EQ(FormatTime(RecoveryFile()->start.local), "9:02:40");  // the pause counts again

  session().StopButtonClick();
  EXPECT_FALSE(QFile::exists(RecoveryPath()));

  session().NewTask("Acme", "Design");
  EXPECT_TRUE(QFile::exists(RecoveryPath()));
  tracker_->Shutdown();
  EXPECT_FALSE(QFile::exists(RecoveryPath()));
  EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(RecoveryTest, RestartAsksAndKeepsOrDropsTheInterval) {
  // Each pass starts with no day log and no messages, so both answers are checked from the same
  // state.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    QFile::remove(DayLogPath(folder_.path(), kDay));
    messages_.shown.clear();
    Start(kDay, QTime(13, 55));
    session().NewTask("Acme", "Design");
    const QString id = tracker_->day_log().Row(0).task_id;
    // The write at 16:10 is followed by a tick only 20 s later, too early to refresh, so the file
    // says 16:10:00.
    Tick(QTime(16, 10));
    Tick(QTime(16, 10, 20));
    Kill();
    EXPECT_EQ(File(kDay), "<none>");  // no automatic save: only the recovery file knows

    messages_.answer = keep ? MsgResult::kYes : MsgResult::kNo;
    Start(kDay, QTime(17, 0));
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].text,
              "Ravell was not shut down properly. The task Design (Acme) was running from "
              "3/7/04 13:55:00 until at least 3/7/04 16:10:00. Keep this time?");
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kQuestion);
    EXPECT_FALSE(QFile::exists(RecoveryPath()));
    if (keep) {
      // Kept: 13:55 to 16:10 is 2:15:00, and 2.25 hours at Acme's 20.00 give 45.00.
      EXPECT_EQ(Rows(), QStringList{"13:55:00-16:10:00 (2:15:00) Design " + id});
      EXPECT_EQ(Records(kDay), QStringList{"13:55:00-16:10:00 (2:15:00) Design Acme " + id});
      EXPECT_EQ(tracker_->day_log().Item(0).time, "2:15:00");
      EXPECT_EQ(tracker_->day_log().Item(0).total, "45.00");
    } else {
      EXPECT_TRUE(tracker_->day_log().empty());
      EXPECT_EQ(File(kDay), "<none>");
    }
    tracker_.reset();
  }
}

TEST_F(RecoveryTest, AutoSavedRecordIsExtendedNotDoubled) {
  // Auto-save every five minutes, written into the ini before the tracker reads it.
  Start(kDay, QTime(9, 0), kIni + "[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=0:05:00\r\n");
  clock_.Set(kDay, QTime(8, 0));
  // Mail, 8:00 to 8:30, becomes row 0, so Design is row 1.
  tracker_->log_edit().InsertTask("Acme", "Mail", EncodeDate(kDay) + EncodeTime(8, 0, 0),
                                  EncodeDate(kDay) + EncodeTime(8, 30, 0));
  clock_.Set(kDay, QTime(9, 0));
  session().NewTask("Acme", "Design");
  const QString id = tracker_->day_log().Row(1).task_id;
  Tick(QTime(9, 5));  // automatic save, and the recovery file's refresh
  // 9:05:40 is under a minute after the 9:05 refresh; 9:06:10 is 70 s after it and refreshes last.
  Tick(QTime(9, 5, 40));
  Tick(QTime(9, 6, 10));
  ASSERT_EQ(Records(kDay).size(), 2);
  EXPECT_EQ(Records(kDay)[1], "9:00:00-9:05:00 (0:05:00) Design Acme " + id);
  Kill();

  messages_.answer = MsgResult::kYes;
  Start(kDay, QTime(10, 0));
  // The auto-saved record with the same id is extended to the file's last moment, 9:06:10, not
  // added again.
  EXPECT_EQ(Records(kDay)[1], "9:00:00-9:06:10 (0:06:10) Design Acme " + id);
  EXPECT_EQ(Records(kDay).size(), 2);
  EXPECT_EQ(tracker_->day_log().row_count(), 2);
}

// A recovery file as an earlier run left it.
void LeaveRecoveryFile(const QString& path, const QByteArray& task, const QString& id,
                       DateTime start, DateTime last) {
  // MomentOfLocal turns each local time into the moment stored in the file.
  RunningInterval i{FromFileText(task), "Acme", id, MomentOfLocal(start), MomentOfLocal(last)};
  WriteFileAtomic(path, ComposeRecoveryFile(i));
}

TEST_F(RecoveryTest, IntervalAcrossMidnightIsSplitIntoBothDays) {
  const DateTime d1 = EncodeDate(kDay), d2 = EncodeDate(kDay.addDays(1));
  // Restarted the next day (its log in memory), or two days later (both files on disk).
  for (const int restart_after : {1, 2}) {
    SCOPED_TRACE(restart_after);
    QDir(Path("Log")).removeRecursively();
    const QByteArray other = DayLogLine(kDay, "8:00:00", "9:00:00", "1:00:00", "Mail", "Acme",
                                        "20040307000001", "1234", /*tabs=*/false);
    WriteFileAtomic(DayLogPath(folder_.path(), kDay), other);
    LeaveRecoveryFile(RecoveryPath(), "Design", "20040307123456", d1 + EncodeTime(23, 50, 0),
                      d2 + EncodeTime(0, 20, 0));
    messages_.answer = MsgResult::kYes;
    Start(kDay.addDays(restart_after), QTime(8, 0));
    // The other record keeps its every byte, its old rate too.
    EXPECT_TRUE(File(kDay).startsWith(other));
    EXPECT_EQ(Records(kDay),
              QStringList({"8:00:00-9:00:00 (1:00:00) Mail Acme 20040307000001",
                           "23:50:00-0:00:00 (0:10:00) Design Acme 20040307123456"}));
    const QStringList next = Records(kDay.addDays(1));
    ASSERT_EQ(next.size(), 1);
    // The part after midnight gets a new id beginning with the next day's date, so only the prefix
    // is compared.
    EXPECT_TRUE(next[0].startsWith("0:00:00-0:20:00 (0:20:00) Design Acme 20040308"));
    // Design's record is written with the rate 2000 under Acme's 20.00, while the other record
    // keeps its 1234.
    EXPECT_EQ(ReadDayLogRecords(File(kDay)).records[1].rate, 2000);
    EXPECT_FALSE(QFile::exists(RecoveryPath()));
    tracker_.reset();
  }
}

// A question about time away holds the rollover, so a killed run can leave an
// interval over several midnights: every day gets its part, as the rollover
// gives it day by day, and the parts join up to exactly the interval.
TEST_F(RecoveryTest, IntervalOverSeveralMidnightsGivesEveryDayItsPart) {
  const DateTime d1 = EncodeDate(kDay);
  for (const int midnights : {2, 3}) {
    for (const int restart_after : {0, 1}) {  // today's log in memory, or all days on disk
      SCOPED_TRACE(QString("%1 midnights, restart after %2")
                       .arg(midnights)
                       .arg(restart_after)
                       .toStdString());
      QDir(Path("Log")).removeRecursively();
      const QDate last_day = kDay.addDays(midnights);
      const DateTime start = d1 + EncodeTime(23, 50, 0);
      const DateTime last = EncodeDate(last_day) + EncodeTime(0, 20, 0);
      LeaveRecoveryFile(RecoveryPath(), "Design", "20040307123456", start, last);
      messages_.answer = MsgResult::kYes;
      Start(last_day.addDays(restart_after), QTime(8, 0));
      EXPECT_FALSE(QFile::exists(RecoveryPath()));
      EXPECT_EQ(messages_.shown.size(), 1);
      messages_.shown.clear();

      EXPECT_EQ(Records(kDay),
                QStringList{"23:50:00-0:00:00 (0:10:00) Design Acme 20040307123456"});
      // Each record must begin where the one before ended. covered_to holds that end as UTC
      // milliseconds, so a change of clock time within the span cannot hide a gap.
      qint64 covered_to = UtcMsOfLocal(start);
      for (QDate day = kDay; day <= last_day; day = day.addDays(1)) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QList<DayLogRecord> records = ReadDayLogRecords(File(day)).records;
        // A whole day as two records split at noon: one would read as no time.
        const bool whole = day > kDay && day < last_day;
        // For two midnights: kDay 23:50-0:00, the next day 0:00-12:00 and 12:00-0:00, and the last
        // day 0:00-0:20.
        ASSERT_EQ(records.size(), whole ? 2 : 1);
        for (const DayLogRecord& r : records) {
          EXPECT_EQ(r.rate, 2000);
          EXPECT_EQ(r.name, "Design");
          if (day > kDay) {
            // Each following day under its own id, as the rollover names it.
            EXPECT_TRUE(r.task_id.startsWith(day.toString("yyyyMMdd").toLatin1()))
                << r.task_id.data();
          }
          // Starts where the one before ended; its time is the time between.
          const DateTime day_start = EncodeDate(day);
          const DateTime begin = day_start + ParseTime(FromFileText(r.time_start));
          EXPECT_EQ(UtcMsOfLocal(begin), covered_to);
          DateTime end = day_start + ParseTime(FromFileText(r.time_end));
          // An end not after the begin can only be midnight, taken as the start of the following
          // day.
          if (end <= begin) end = EncodeDate(day.addDays(1));
          EXPECT_EQ(ToMilliseconds(ParseTime(FromFileText(r.time_delta))),
                    UtcMsOfLocal(end) - UtcMsOfLocal(begin));
          covered_to = UtcMsOfLocal(end);
        }
        // Each day is covered to its own midnight, and the last day to the interval's last moment.
        EXPECT_EQ(covered_to, UtcMsOfLocal(day < last_day ? EncodeDate(day.addDays(1)) : last));
      }
      EXPECT_EQ(covered_to, UtcMsOfLocal(last));
      // 26 characters reach past "(0:20:00) ", so the id, which varies, is left out.
      EXPECT_EQ(Records(last_day)[0].left(26), "0:00:00-0:20:00 (0:20:00) ");
      tracker_.reset();
    }
  }
}

// Killed while recovering, after some days' parts were written but before
// the file was removed: the next start recovers the same file again, and
// finds the parts already written instead of adding them a second time.
TEST_F(RecoveryTest, RecoveringTheSameFileAgainAddsNoPartTwice) {
  // last_day_failed puts a folder at the last day's file path, so the first run cannot write that
  // day.
  const struct {
    int midnights;
    int restart_after;     // 0: the last day's log is in memory
    bool last_day_failed;  // the first run could not write the last day
  } cases[] = {{1, 0, false}, {1, 1, false}, {2, 0, false}, {2, 1, false}, {3, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 midnights, restart after %2%3")
                     .arg(c.midnights)
                     .arg(c.restart_after)
                     .arg(c.last_day_failed ? ", last day failed" : "")
                     .toStdString());
    QDir(Path("Log")).removeRecursively();
    const QDate last_day = kDay.addDays(c.midnights);
    const auto leave = [&] {
      LeaveRecoveryFile(RecoveryPath(), "Design", "20040307123456",
                        EncodeDate(kDay) + EncodeTime(23, 50, 0),
                        EncodeDate(last_day) + EncodeTime(0, 20, 0));
    };
    leave();
    // The folder stands where the last day's file would go.
    if (c.last_day_failed) QDir().mkpath(DayLogPath(folder_.path(), last_day));
    messages_.answer = MsgResult::kYes;
    Start(last_day.addDays(c.restart_after), QTime(8, 0));
    QList<QByteArray> first;
    // Days the first run wrote, indexed by their distance from kDay.
    for (QDate day = kDay; day < last_day; day = day.addDays(1)) first << File(day);
    if (!c.last_day_failed) first << File(last_day);
    Kill();
    if (c.last_day_failed) {
      // Kill restores only files, so the folder and the .unsaved copy are removed here to let the
      // second run write the last day.
      QDir(DayLogPath(folder_.path(), last_day)).removeRecursively();
      QFile::remove(RecoveryPath() + ".unsaved");
    }
    // The same recovery file again, as if the first run had been killed before removing it.
    leave();
    Start(last_day.addDays(c.restart_after), QTime(8, 0));
    EXPECT_FALSE(QFile::exists(RecoveryPath()));
    for (QDate day = kDay; day <= last_day; day = day.addDays(1)) {
      SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
      const QStringList records = Records(day);
      ASSERT_EQ(records.size(), day > kDay && day < last_day ? 2 : 1);
      // As the first run left it, where it could write the day.
      if (!c.last_day_failed || day < last_day) {
        // Each day the first run wrote must keep its exact bytes, with no part added twice.
        EXPECT_EQ(File(day), first[kDay.daysTo(day)]);
      }
    }
    EXPECT_TRUE(Records(last_day)[0].startsWith("0:00:00-0:20:00 (0:20:00) Design"));
    tracker_.reset();
    messages_.shown.clear();
  }
}

TEST_F(RecoveryTest, YesterdaysFileGrowsItsAutoSavedRecordAndKeepsTheRestByteForByte) {
  // Rate 999 on the earlier record shows it is kept as it was, not recomputed.
  const QByteArray before =
      DayLogLine(kDay, "8:00:00", "9:00:00", "1:00:00", "Mail", "Acme", "20040307000001", "999");
  const QByteArray saved = DayLogLine(kDay, "9:00:00", "9:05:00", "0:05:00", testing::kCafeE9,
                                      "Acme", "20040307123456", "2000");
  // A truncated record after the saved one, left by an older crash.
  const QByteArray cut = "<TaskInstance><Prolog></Prolog><Year>2004";  // an older crash
  WriteFileAtomic(DayLogPath(folder_.path(), kDay), before + saved + cut);
  const DateTime d1 = EncodeDate(kDay);
  LeaveRecoveryFile(RecoveryPath(), testing::kCafeE9, "20040307123456", d1 + EncodeTime(9, 0, 0),
                    d1 + EncodeTime(11, 30, 0));
  messages_.answer = MsgResult::kYes;
  Start(kDay.addDays(1), QTime(8, 0));
  // The record with the same id grows to 11:30 (2:30:00), and the lines before and the truncated
  // tail stay byte for byte.
  EXPECT_EQ(File(kDay), before +
                            DayLogLine(kDay, "9:00:00", "11:30:00", "2:30:00", testing::kCafeE9,
                                       "Acme", "20040307123456", "2000") +
                            cut);
  EXPECT_TRUE(tracker_->day_log().empty());  // today untouched
  ASSERT_EQ(messages_.shown.size(), 1);
  // The byte that is not UTF-8 shows as U+FFFD in the question only.
  EXPECT_TRUE(messages_.shown[0].text.contains("The task Caf\uFFFD (Acme)"));
}

TEST_F(RecoveryTest, NameKeepsItsBytesThroughTheFile) {
  // The third name holds "%0D" and a CRLF inside itself.
  for (const QByteArray& name : {testing::kCafeE9, testing::kMixed, QByteArray("a%0Db\r\nc%")}) {
    RunningInterval i{FromFileText(name),
                      FromFileText(testing::kHighBytes),
                      "20040307123456",
                      {EncodeDate(kDay) + EncodeTime(9, 0, 0, 250), 1078650000250},
                      {EncodeDate(kDay) + EncodeTime(9, 1, 0), 1078650060000}};
    const QByteArray data = ComposeRecoveryFile(i);
    // The file keeps seven lines whatever the name holds, so line breaks in a name cannot add
    // lines.
    EXPECT_EQ(data.count('\n'), 7);
    const auto back = ParseRecoveryFile(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToFileText(back->task), name);
    EXPECT_EQ(ToFileText(back->project), testing::kHighBytes);
    // Start keeps its 250 ms, and the UTC moments come back as given.
    EXPECT_EQ(back->start.local, i.start.local);
    EXPECT_EQ(back->start.utc_ms, i.start.utc_ms);
    EXPECT_EQ(back->last.utc_ms, i.last.utc_ms);
  }
}

TEST_F(RecoveryTest, DamagedFileIsReportedAndKeptAside) {
  RunningInterval i{"Design", "Acme", "20040307123456",
                    MomentOfLocal(EncodeDate(kDay) + EncodeTime(9, 0, 0)),
                    MomentOfLocal(EncodeDate(kDay) + EncodeTime(9, 30, 0))};
  const QByteArray good = ComposeRecoveryFile(i);
  // Cut off, empty name, start and last swapped, a key given twice, binary bytes and an empty file
  // are each to be rejected.
  const QByteArray damaged[] = {
      good.left(good.size() - 5),                        // cut off
      QByteArray(good).replace("Task=Design", "Task="),  // no name
      ComposeRecoveryFile(
          {i.task, i.project, i.task_id, i.last, i.start}),  // ends before it starts
      good + "Task=Other\r\n",                               // twice
      QByteArray("\x00\x01garbage", 9),
      QByteArray(),
  };
  int n = 0;
  for (const QByteArray& data : damaged) {
    SCOPED_TRACE(n);
    messages_.shown.clear();
    QFile::remove(DayLogPath(folder_.path(), kDay));
    WriteFileAtomic(RecoveryPath(), data);
    Start(kDay, QTime(10, 0));
    // Earlier copies stay in the folder across passes. The first is kept as ".damaged", and later
    // ones get ".damaged.1", ".damaged.2" and so on.
    const QString kept = RecoveryPath() + ".damaged" + (n ? "." + QString::number(n) : "");
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kWarning);
    EXPECT_TRUE(messages_.shown[0].text.contains("It is kept as " + kept));
    EXPECT_EQ(ReadWholeFile(kept), data);
    EXPECT_FALSE(QFile::exists(RecoveryPath()));
    EXPECT_EQ(File(kDay), "<none>");
    // After the warning a new task still gets a recovery file.
    session().NewTask("Acme", "Design");  // and the tracker works on
    EXPECT_TRUE(RecoveryFile());
    tracker_.reset();
    ++n;
  }
}

TEST_F(RecoveryTest, UnwritableDayKeepsTheIntervalAside) {
  const DateTime d1 = EncodeDate(kDay);
  LeaveRecoveryFile(RecoveryPath(), "Design", "20040307123456", d1 + EncodeTime(9, 0, 0),
                    d1 + EncodeTime(9, 30, 0));
  const QByteArray left = ReadWholeFile(RecoveryPath());
  // A folder where yesterday's file should be.
  QDir().mkpath(DayLogPath(folder_.path(), kDay));
  messages_.answer = MsgResult::kYes;
  Start(kDay.addDays(1), QTime(8, 0));
  // First the question, then the error naming the .unsaved copy, which holds the file's bytes
  // unchanged.
  ASSERT_EQ(messages_.shown.size(), 2);
  EXPECT_EQ(messages_.shown[1].icon, MsgIcon::kError);
  EXPECT_TRUE(messages_.shown[1].text.contains("kept in " + RecoveryPath() + ".unsaved"));
  EXPECT_EQ(ReadWholeFile(RecoveryPath() + ".unsaved"), left);
}

TEST_F(RecoveryTest, AStopThatCouldNotBeSavedKeepsTheFileUntilASaveWorks) {
  Start(kDay, QTime(9, 0));
  session().NewTask("Acme", "Design");
  Tick(QTime(9, 10));
  // A folder where today's file should be: the closing save fails.
  const QString day_file = DayLogFilePath(folder_.path(), kDay);
  // The closing save of the stop fails, so the recovery file must stay.
  QDir().mkpath(day_file);
  Tick(QTime(9, 20));
  session().StopButtonClick();
  ASSERT_EQ(messages_.shown.size(), 1);
  ASSERT_TRUE(RecoveryFile());
  EXPECT_EQ(RecoveryFile()->task, "Design");

  // Once the folder is gone, the next stop saves both Design and Mail and removes the recovery
  // file.
  QDir().rmdir(day_file);
  session().NewTask("Acme", "Mail");
  Tick(QTime(9, 30));
  session().StopButtonClick();
  EXPECT_FALSE(QFile::exists(RecoveryPath()));
  EXPECT_EQ(Records(kDay).size(), 2);
}

TEST_F(RecoveryTest, AutoSaveSwitchedOnWhileRunningNeedsNoRestart) {
  Start(kDay, QTime(9, 0), kIni + "[Options]\r\nAutoSaveInterval=0:05:00\r\n");
  session().NewTask("Acme", "Design");
  // Six minutes in, with auto-save off, no file is written.
  Tick(QTime(9, 6));
  EXPECT_EQ(File(kDay), "<none>");
  tracker_->settings().Write("Options", "AutoSave", "Yes");  // as the options dialog does
  // The setting is read again on the next tick: 9:00 to 9:06:01 is saved at once.
  Tick(QTime(9, 6, 1));
  ASSERT_EQ(Records(kDay).size(), 1);
  EXPECT_TRUE(Records(kDay)[0].startsWith("9:00:00-9:06:01 (0:06:01) Design"));
}

// A day whose file holds records before the tracker reaches it (one the
// reporter put on it beforehand): going on past midnight, the tracker takes
// them in, and its saves keep them beside the part after midnight.
TEST_F(RecoveryTest, ADayReachedAtMidnightKeepsTheRecordsItsFileHeld) {
  const QDate next = kDay.addDays(1);
  const QByteArray plan = DayLogLine(next, "8:00:00", "9:00:00", "1:00:00", "Plan", "Acme",
                                     "20040308000001", "0", false);
  // The next day's file already holds Plan before the tracker reaches that day.
  WriteFileAtomic(DayLogPath(folder_.path(), next), plan);
  Start(kDay, QTime(23, 0));
  session().NewTask("Acme", "Design");
  Tick(QTime(23, 59, 59));
  // The first tick after midnight moves the running task onto the next day.
  clock_.Set(next, QTime(0, 0, 5));
  tracker_->Timer1Timer();
  clock_.Set(next, QTime(0, 10, 0));
  session().StopButtonClick();
  const QStringList records = Records(next);
  ASSERT_EQ(records.size(), 2) << records.join(" | ").toStdString();
  // Its own record as it was, then the part run since midnight.
  EXPECT_EQ(records[0], "8:00:00-9:00:00 (1:00:00) Plan Acme 20040308000001");
  EXPECT_TRUE(records[1].startsWith("0:00:00-0:10:00 (0:10:00) Design Acme"))
      << records[1].toStdString();
  // The part before midnight stays in kDay's file, starting at 23:00.
  EXPECT_TRUE(Records(kDay)[0].startsWith("23:00:00-")) << Records(kDay)[0].toStdString();
}

}  // namespace
}  // namespace ravell
