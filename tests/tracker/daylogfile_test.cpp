/*
 * Tests the day file layer. ComposeDayLog writes each row of a DayLog as one TaskInstance line,
 * FillDayLog and LoadDayLog read the bytes back into a DayLog, and the record reader below them
 * splits bytes into records and units. Most cases build a log with InsertSavedTask, compose it,
 * write it to a temporary folder and read it into a fresh log, then compare rows or the whole
 * state. Damaged input must cost only its own records, appear in the problems list and leave the
 * original bytes in a .bak copy. Two seeded random tests check that the bulk loaders reach the
 * same state as inserting the records one at a time.
 */
#include "core/daylogfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "core/daylog.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

const QDate kDay(2004, 3, 7);
DateTime At(int h, int m, int s = 0) { return EncodeDate(kDay) + EncodeTime(h, m, s); }

class DayLogFileTest : public ::testing::Test {
 protected:
  DayLogFileTest() {
    // Design earns 12.50 per hour; Tiny's 0.125 is a fraction of a cent.
    projects_.Append("Design", "12.50");
    projects_.Append("Tiny", "0.125");
  }
  QByteArray Compose() { return ComposeDayLog(log_, kDay); }
  // Every call writes to the same file name and returns its path.
  QString Write(const QByteArray& bytes) {
    const QString path = folder_.path() + "/2004_3_7.tl";
    WriteFileAtomic(path, bytes);
    return path;
  }
  QStringList Rows(const DayLog& log) {
    QStringList rows;
    for (int i = 0; i < log.row_count(); ++i) {
      const LogRow& r = log.Row(i);
      rows << r.time_frame + "|" + r.task + "|" + r.project + "|" + r.task_id;
    }
    return rows;
  }

  QTemporaryDir folder_;
  ProjectList projects_;
  DayLog log_{projects_};
};

TEST_F(DayLogFileTest, WritesEveryRowAndTheRunningRowUpToTheLastSave) {
  // The first row runs from 9:05 to 10:35:30, since the arguments give the end first.
  log_.InsertSavedTask("Design", "Logo", At(10, 35, 30), At(9, 5), "20040307000001");
  // The project name is in lower case, yet the expected record below carries Design's rate of
  // 1250.
  log_.InsertSavedTask("design", "Mail", At(11, 0), At(10, 40), "20040307000002");
  // The project is unlisted, so its rate is 0; characters like < and & in the name are written as
  // they are.
  log_.InsertSavedTask("Elsewhere", "A<b>&c", At(11, 30), At(11, 10), "20040307000003");
  log_.AppendRow({OpenTimeFrameText(At(12, 0)), "Tiny job", "Tiny", "20040307000004"});
  // The open row's record ends at the last save, so 12:00:00 to 12:05:15 gives a TimeDelta of
  // 0:05:15.
  log_.interval_start = MomentOfLocal(At(12, 0));
  log_.last_save_time = MomentOfLocal(At(12, 5, 15));
  // Rates are written in cents: 12.50 becomes 1250 and 0.125 becomes 12.
  const QByteArray expected =
      "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>3</Month><Day>7</Day>"
      "<TimeStart>9:05:00</TimeStart><TimeEnd>10:35:30</TimeEnd><TimeDelta>1:30:30</TimeDelta>"
      "\t<Name>Logo</Name>\t<Project>Design</Project>\t<TaskId>20040307000001</TaskId>"
      "\t<Rate>1250</Rate></TaskInstance>\r\n"
      "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>3</Month><Day>7</Day>"
      "<TimeStart>10:40:00</TimeStart><TimeEnd>11:00:00</TimeEnd><TimeDelta>0:20:00</TimeDelta>"
      "\t<Name>Mail</Name>\t<Project>design</Project>\t<TaskId>20040307000002</TaskId>"
      "\t<Rate>1250</Rate></TaskInstance>\r\n"
      "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>3</Month><Day>7</Day>"
      "<TimeStart>11:10:00</TimeStart><TimeEnd>11:30:00</TimeEnd><TimeDelta>0:20:00</TimeDelta>"
      "\t<Name>A<b>&c</Name>\t<Project>Elsewhere</Project>\t<TaskId>20040307000003</TaskId>"
      "\t<Rate>0</Rate></TaskInstance>\r\n"
      "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>3</Month><Day>7</Day>"
      "<TimeStart>12:00:00</TimeStart><TimeEnd>12:05:15</TimeEnd><TimeDelta>0:05:15</TimeDelta>"
      "\t<Name>Tiny job</Name>\t<Project>Tiny</Project>\t<TaskId>20040307000004</TaskId>"
      "\t<Rate>12</Rate></TaskInstance>\r\n";
  EXPECT_EQ(Compose(), expected);

  // A rate changed during the day reaches every record of the project.
  projects_.SetLine(0, "Design", "30.00");
  // Both records of the project, "Design" and "design", take the new rate of 3000.
  EXPECT_EQ(Compose().count("<Rate>3000</Rate>"), 2);
}

TEST_F(DayLogFileTest, EmptyDayIsAnEmptyFile) { EXPECT_EQ(Compose(), QByteArray()); }

TEST_F(DayLogFileTest, ReadsBothFormsInStartOrderAndNamesByteForByte) {
  // The records are inserted out of order, with names holding <, >, & and non-ASCII letters.
  log_.InsertSavedTask("Design", "Late", At(15, 0), At(14, 0), "3");
  log_.InsertSavedTask("Design", "A<b", At(10, 0), At(9, 0), "1");
  log_.InsertSavedTask("P>q", "Ünïcode &", At(12, 0), At(11, 0), "2");
  const QByteArray tracker_form = Compose();
  QByteArray reporter_form = tracker_form;
  // Dropping the tabs gives the other program's form of the same records.
  reporter_form.replace('\t', "");

  DayLog from_tracker(projects_), from_reporter(projects_);
  EXPECT_EQ(FillDayLog(Write(tracker_form), from_tracker, kDay).loaded, 3);
  EXPECT_EQ(FillDayLog(Write(reporter_form), from_reporter, kDay).loaded, 3);
  EXPECT_EQ(Rows(from_tracker), Rows(log_));
  EXPECT_EQ(Rows(from_reporter), Rows(log_));
  EXPECT_EQ(Rows(log_).first(), "9:00:00-10:00:00 (1:00:00)|A<b|Design|1");
  // A log read from the tabless form composes back to the tracker form, with the tabs in place.
  EXPECT_EQ(ComposeDayLog(from_reporter, kDay), tracker_form);
}

TEST_F(DayLogFileTest, NamesHoldingOtherTagsSurviveASaveAndALoad) {
  // A value runs up to its own closing tag only.
  log_.InsertSavedTask("Design", "See <TaskInstance> doc", At(10, 0), At(9, 0), "1");
  log_.InsertSavedTask("<Project>x", "a</Project>b<Name>", At(12, 0), At(11, 0), "2");
  log_.InsertSavedTask("Design", "</TaskId><Rate>7", At(14, 0), At(13, 0), "3");
  const QByteArray bytes = Compose();
  DayLog loaded(projects_);
  const DayLogLoad result = FillDayLog(Write(bytes), loaded, kDay);
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join("; ").toStdString();
  EXPECT_EQ(Rows(loaded), Rows(log_));
  EXPECT_EQ(ComposeDayLog(loaded, kDay), bytes);
}

TEST_F(DayLogFileTest, ANameThatHeldItsClosingTagLoadsAndKeepsTheOriginal) {
  // Written raw by a version that did not refuse such a name.
  log_.InsertSavedTask("Design", "x</Name>y", At(10, 0), At(9, 0), "1");
  log_.InsertSavedTask("Design", "Next", At(12, 0), At(11, 0), "2");
  const QByteArray bytes = Compose();
  const QString path = Write(bytes);
  DayLog loaded(projects_);
  const DayLogLoad result = FillDayLog(path, loaded, kDay);
  // The name ends at its first closing tag, so it loads as "x" and the rest is reported.
  EXPECT_EQ(Rows(loaded), (QStringList{"9:00:00-10:00:00 (1:00:00)|x|Design|1",
                                       "11:00:00-12:00:00 (1:00:00)|Next|Design|2"}));
  EXPECT_EQ(result.problems,
            QStringList{"a record holds text outside its fields; the rest of it was read"});
  // The .bak copy keeps the file exactly as it was before loading.
  EXPECT_EQ(ReadWholeFile(path + ".bak"), bytes);
}

TEST(DayLogRecords, ValueWithoutItsClosingTagSpoilsOnlyItsOwnRecord) {
  const QByteArray good =
      "<TaskInstance><TimeStart>12:00:00</TimeStart><TimeEnd>13:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>C</Name><Project>P</Project><TaskId>3</TaskId>"
      "</TaskInstance>\r\n";
  const QByteArray cases[] = {
      // cut inside the name, the next record follows on the next line
      "<TaskInstance><TimeStart>9:00:00</TimeStart><TimeEnd>10:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>Cut <TaskInstance> here\r\n",
      // closing tag missing, the record's end tag still there
      "<TaskInstance><TimeStart>9:00:00</TimeStart><TimeEnd>10:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>Open</TaskInstance>\r\n",
  };
  for (const QByteArray& damaged : cases) {
    // Damaged, good, damaged, good: both damaged records are dropped and both good ones are kept.
    const DayLogContents contents = ReadDayLogRecords(damaged + good + damaged + good);
    ASSERT_EQ(contents.records.size(), 2) << damaged.constData();
    EXPECT_EQ(contents.dropped, 2);
    EXPECT_EQ(contents.records[0].name, "C");
    EXPECT_EQ(contents.records[1].task_id, "3");
  }
}

TEST_F(DayLogFileTest, MissingFileLoadsNothing) {
  // A missing file is not an error; nothing loads and the log stays empty.
  EXPECT_EQ(FillDayLog(folder_.path() + "/none.tl", log_, kDay).loaded, 0);
  EXPECT_TRUE(log_.empty());
}

TEST_F(DayLogFileTest, DamagedRecordsAreLeftOutAndTheOriginalKept) {
  log_.InsertSavedTask("Design", "Good", At(10, 0), At(9, 0), "1");
  log_.InsertSavedTask("Design", "Bad", At(12, 0), At(11, 0), "2");
  log_.InsertSavedTask("Design", "Cut", At(14, 0), At(13, 0), "3");
  QByteArray bytes = Compose();
  // Spoils the start time of the second record.
  bytes.replace("<TimeStart>11:00:00</TimeStart>", "<TimeStart>11:0x</TimeStart>");
  // Keeps the bytes up to lastIndexOf("<Name>Cut") + 7, which is "<Name>C", so the last record
  // ends inside its name.
  bytes.chop(bytes.size() - bytes.lastIndexOf("<Name>Cut") - 7);  // cut inside the last record
  const QString path = Write(bytes);

  DayLog loaded(projects_);
  const DayLogLoad result = FillDayLog(path, loaded, kDay);
  EXPECT_EQ(result.loaded, 1);
  EXPECT_EQ(Rows(loaded), QStringList{"9:00:00-10:00:00 (1:00:00)|Good|Design|1"});
  EXPECT_EQ(result.problems,
            QStringList({"a record is incomplete", "'11:0x' is not a valid time"}));
  EXPECT_EQ(result.backup_path, path + ".bak");
  EXPECT_EQ(ReadWholeFile(path + ".bak"), bytes);
}

TEST_F(DayLogFileTest, TextOutsideTheRecordsIsReportedAndTheOriginalKept) {
  log_.InsertSavedTask("Design", "Good", At(10, 0), At(9, 0), "1");
  const QByteArray good = Compose();
  // An editor that saved the day as UTF-16 leaves no record a reader knows.
  QByteArray utf16;
  // A zero byte after each byte of the ASCII text makes the same text in little-endian UTF-16.
  for (const char c : good) utf16 += QByteArray(1, c) + '\0';
  struct Case {
    QByteArray bytes;
    int loaded;
    QString problem;
  };
  const Case cases[] = {
      {utf16, 0, "the file holds no record that could be read"},
      {"Notes of the day\r\n" + good, 1, "the file holds text outside its records"},
      {good + "half a line", 1, "the file holds text outside its records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem.toStdString());
    const QString path = Write(c.bytes);
    DayLog loaded(projects_);
    const DayLogLoad result = FillDayLog(path, loaded, kDay);
    EXPECT_EQ(result.loaded, c.loaded);
    EXPECT_EQ(result.problems, QStringList{c.problem});
    EXPECT_EQ(ReadWholeFile(result.backup_path), c.bytes);
  }
  // Blank lines between records are no loss.
  DayLog loaded(projects_);
  // Lines holding only spaces, tabs or nothing raise no problem.
  EXPECT_TRUE(FillDayLog(Write("\r\n" + good + "\r\n \t\r\n"), loaded, kDay).problems.isEmpty());
}

// Everything the views show or the next save writes.
QStringList State(const DayLog& log) {
  // Holds each row with the rate its record would be written with, each item, both status texts,
  // and the day total to 17 significant digits so that any difference in the floating value shows.
  QStringList state;
  for (int i = 0; i < log.row_count(); ++i) {
    const LogRow& r = log.Row(i);
    state << r.time_frame + "|" + r.task + "|" + r.project + "|" + r.task_id + "|" +
                 QString::number(log.RecordRate(r));
  }
  for (int i = 0; i < log.item_count(); ++i) {
    const TaskItem& t = log.Item(i);
    state << t.task + "|" + t.project + "|" + t.time + "|" + t.plan + "|" + t.rate + "|" + t.total;
  }
  state << log.status_time_text() << log.status_rate_text()
        << QString::number(log.day_total, 'g', 17);
  return state;
}

// Today's start-up as it was: each record placed by a search of the rows.
void LoadOneByOne(const QByteArray& data, DayLog& log) {
  const DateTime date = EncodeDate(kDay);
  for (const DayLogRecord& record : ReadDayLogRecords(data).records) {
    try {
      const DateTime start = date + ParseTime(FromFileText(record.time_start));
      const DateTime end = date + ParseTime(FromFileText(record.time_end));
      std::optional<DateTime> duration;
      // The duration is passed only when the end is before the start; otherwise the log works it
      // out from the two times.
      if (end < start) duration = ParseTime(FromFileText(record.time_delta));
      log.InsertSavedTask(FromFileText(record.project), FromFileText(record.name), end, start,
                          FromFileText(record.task_id), duration, record.rate);
    } catch (const ConvertError&) {
    }
  }
}

TEST_F(DayLogFileTest, ADayOfShuffledRecordsLoadsAsRecordByRecord) {
  // Few starts, so many ties; ids repeat; listed and unlisted projects with
  // and without rates; a damaged record; times with milliseconds.
  const char* projects[] = {"Design", "Tiny", "Gone", "Old"};
  const char* names[] = {"Logo", "Mail", "mail"};
  const char* ids[] = {"", "1", "2", "3", "20040307000004"};
  // Fixed seeds make every failing case reproducible through its SCOPED_TRACE.
  for (quint32 seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QByteArray data;
    const int count = 1 + static_cast<int>(random.bounded(40));
    for (int i = 0; i < count; ++i) {
      DayLogRecord r;
      r.year = 2004;
      r.month = 3;
      r.day = 7;
      // Starts fall on 8:00 plus 0 to 5 half hours, giving only six starts and many ties.
      const int start = 8 * 3600 + static_cast<int>(random.bounded(6)) * 1800;
      // End minus start ranges from −600 to 4399 s, so some records end before they start.
      const int end = start + static_cast<int>(random.bounded(5000)) - 600;
      const auto text = [](int s) {
        return QByteArray::number(s / 3600) + ":" +
               QByteArray::number(s / 60 % 60).rightJustified(2, '0') + ":" +
               QByteArray::number(s % 60).rightJustified(2, '0');
      };
      // One start in four carries milliseconds.
      r.time_start = text(start) + (random.bounded(4) == 0 ? ".700" : "");
      r.time_end = text(end);
      r.time_delta = text(std::abs(end - start));
      // About one record in fifteen gets a start time that does not parse.
      if (random.bounded(15) == 0) r.time_start = "9:7x";  // damaged
      r.name = names[random.bounded(3)];
      r.project = projects[random.bounded(4)];
      r.task_id = ids[random.bounded(5)];
      // Half the records have no rate; the rest have a whole-unit rate from 1 to 49, written in
      // cents.
      r.rate = random.bounded(2) == 0 ? 0 : 100 * static_cast<qint64>(random.bounded(1, 50));
      data += ComposeDayLogRecord(r, DayLogForm::kTracker);
    }
    DayLog expected(projects_);
    LoadOneByOne(data, expected);
    DayLog loaded(projects_);
    // The bulk loader must match the one-record-at-a-time load exactly.
    LoadDayLog(data, loaded, kDay);
    EXPECT_EQ(State(loaded), State(expected));
  }
}

TEST_F(DayLogFileTest, RecordsWithoutTheirRateLoadAsRecordByRecord) {
  // The Notes link gives no rate: listed projects keep the list's.
  const char* projects[] = {"Design", "Gone"};
  for (quint32 seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QList<DayLog::SavedTask> tasks;
    for (int i = 0; i < 1 + static_cast<int>(random.bounded(30)); ++i) {
      DayLog::SavedTask t;
      t.project = projects[random.bounded(2)];
      t.name = random.bounded(2) ? "A" : "B";
      // Starts fall between 9:00 and 9:30 in ten-minute steps, with lengths of 0 to 29 minutes.
      t.start = At(9, static_cast<int>(random.bounded(4)) * 10);
      t.end = t.start + EncodeTime(0, static_cast<int>(random.bounded(30)), 0);
      t.task_id = QString::number(random.bounded(4));
      tasks << t;
    }
    DayLog expected(projects_);
    for (const DayLog::SavedTask& t : tasks) {
      expected.InsertSavedTask(t.project, t.name, t.end, t.start, t.task_id);
    }
    DayLog loaded(projects_);
    // An empty list of problems means every task went in.
    EXPECT_TRUE(loaded.InsertSavedTasks(tasks).isEmpty());
    EXPECT_EQ(State(loaded), State(expected));
  }
}

TEST(DayLogRecords, AStrayLessThanNeverHidesTheNextRecord) {
  const QByteArray record =
      "<TaskInstance><TimeStart>12:00:00</TimeStart><TimeEnd>13:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>C</Name><Project>P</Project><TaskId>3</TaskId>"
      "</TaskInstance>\r\n";
  // A stray < in an unfinished record must not stop the reader from finding the record on the next
  // line; the unfinished one counts as dropped.
  const DayLogContents contents = ReadDayLogRecords("<TaskInstance><Prolog<<P/Pr\r\n" + record);
  ASSERT_EQ(contents.records.size(), 1);
  EXPECT_EQ(contents.records[0].task_id, "3");
  EXPECT_EQ(contents.dropped, 1);
}

TEST(DayLogRecords, IncompleteRecordNeverBorrowsFromItsNeighbours) {
  const QByteArray data =
      "<TaskInstance><TimeStart>9:00:00</TimeStart><TimeEnd>10:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>A</Name><Project>P</Project><TaskId>1</TaskId>"
      "<Rate>5</Rate></TaskInstance>\r\n"
      "<TaskInstance><TimeStart>11:00:00</TimeStart><Name>B</Name></TaskInstance>\r\n"
      "<TaskInstance><Year>2004</Year><TimeStart>12:00:00</TimeStart><TimeEnd>13:00:00</TimeEnd>"
      "<TimeDelta>1:00:00</TimeDelta><Name>C</Name><Project>P</Project><TaskId>3</TaskId>"
      "</TaskInstance>\r\n";
  // The middle record lacks its end, delta and ids, and must not take them from its neighbours: A
  // keeps its rate of 5 and C keeps its year.
  const DayLogContents contents = ReadDayLogRecords(data);
  ASSERT_EQ(contents.records.size(), 2);
  EXPECT_EQ(contents.dropped, 1);
  EXPECT_EQ(contents.records[0].name, "A");
  EXPECT_EQ(contents.records[0].rate, 5);
  EXPECT_EQ(contents.records[1].name, "C");
  EXPECT_EQ(contents.records[1].year, 2004);
  EXPECT_EQ(contents.records[1].time_start, "12:00:00");
}

// The two programs take different records; neither takes a damaged one.
TEST(DayLogRecords, EachProgramNeedsItsOwnElements) {
  const QByteArray date = "<Year>2004</Year><Month>3</Month><Day>7</Day>";
  const QByteArray times =
      "<TimeStart>9:00:00</TimeStart><TimeEnd>10:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>";
  const QByteArray task = "<Name>A</Name><Project>P</Project><TaskId>1</TaskId>";
  const struct {
    QByteArray inside;
    bool tracker, reporter;
  } cases[] = {
      {date + times + task, true, true},
      {times + task, true, false},
      {date + times, false, true},
      {date + times + "<Name>A</Name><Project>P</Project>", false, true},
      {date + "<TimeStart>9:00:00</TimeStart><TimeEnd>10:00:00</TimeEnd>" + task, false, false},
      {date + times + "<Name>A\r\n", false, false},
  };
  for (const auto& c : cases) {
    const QByteArray data = "<TaskInstance>" + c.inside + "</TaskInstance>\r\n";
    DayLogRecordReader reader(data);
    DayLogRecordView view;
    // Each case holds exactly one record, so the first Next call must find it.
    ASSERT_TRUE(reader.Next(&view)) << data.toStdString();
    EXPECT_EQ(HasNeededElements(view, DayLogNeeds::kTracker), c.tracker) << data.toStdString();
    EXPECT_EQ(HasNeededElements(view, DayLogNeeds::kReporter), c.reporter) << data.toStdString();
  }
}

// A write-back keeps whole lines; only a record cut by a line end spans two.
TEST(DayLogRecords, UnitsAreLinesExceptWhereARecordIsCut) {
  const struct {
    QByteArray data;
    QList<QByteArray> units;
  } cases[] = {
      {"", {}},
      {"<TaskInstance>a</TaskInstance>\r\n<TaskInstance>b</TaskInstance>",
       {"<TaskInstance>a</TaskInstance>\r\n", "<TaskInstance>b</TaskInstance>"}},
      {"<TaskInstance><Name>a\r\nb</Name></TaskInstance>\r\nnext\r\n",
       {"<TaskInstance><Name>a\r\nb</Name></TaskInstance>\r\n", "next\r\n"}},
      // A record never ended takes the lines up to the next record.
      {"<TaskInstance>a\nb\nc<TaskInstance>d</TaskInstance>\n",
       {"<TaskInstance>a\nb\n", "c<TaskInstance>d</TaskInstance>\n"}},
      {"text\n</TaskInstance>\n", {"text\n", "</TaskInstance>\n"}},
  };
  for (const auto& c : cases) {
    QList<QByteArray> units;
    // The units are views into c.data and are copied into byte arrays for comparison.
    for (const QByteArrayView unit : SplitDayLogUnits(c.data)) units << unit.toByteArray();
    EXPECT_EQ(units, c.units) << c.data.toStdString();
  }
}

}  // namespace
}  // namespace ravell
