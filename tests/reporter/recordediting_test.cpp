// Editing past records in the reporter and writing their day log files back,
// on the reporter's objects in a temporary program folder.
#include "analysis/recordediting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../support/recordingmessages.h"
#include "analysis/analysis.h"
#include "analysis/totals.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/recordid.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "core/daylog.h"
#include "core/daylogfile.h"
#include "data/savedaytoxml.h"
#include "data/startup.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

using testing::RecordingMessages;

// A fixed today for the clock, and two past days that hold the history.
const QDate kToday(2004, 5, 10);
const QDate kMay3(2004, 5, 3);
const QDate kMay4(2004, 5, 4);
// Lines in the tracker's own form, TABs included; a line the reporter rewrites loses them.
const DayLogForm kTabs = DayLogForm::kTracker;

// Composes one record line; the form defaults to the reporter's, which is how changed lines are
// written. Rates are in hundredths, so 1250 is shown as 12.50.
QByteArray Line(const QDate& date, const char* start, const char* end, const char* delta,
                const char* name, const char* project, const char* id, qint64 rate,
                DayLogForm form = DayLogForm::kReporter) {
  DayLogRecord record{date.year(), date.month(), date.day(), start, end,
                      delta,       name,         project,    id,    rate};
  return ComposeDayLogRecord(record, form);
}

// The calendar's click handler as the window runs it: the day view of a day.
class DayViewStandIn : public AnalysisView {
 public:
  // Keeps the tables by reference, so it must not outlive them.
  explicit DayViewStandIn(ReporterTables& tables) : tables_(tables) {}
  // Counts the calls and recomputes the totals for day, which the test sets before the analysis
  // asks for the day view.
  void ShowCalendarDay() override {
    ++shown;
    ShowDayTotals(tables_, day);
  }
  // Keeps the last total time text the analysis sent, for the group totals checks.
  void SetTotalTimeText(const QString& text) override { total_time = text; }
  QDate day;
  int shown = 0;
  QString total_time;

 private:
  ReporterTables& tables_;
};

class ScriptedDialog : public RecordDialog {
 public:
  // Copies what the editing code offers before the script can change it, and counts each opening.
  // With no script the dialog behaves as if cancelled.
  bool Execute(RecordDialogValues& values) override {
    ++opened;
    offered = values;
    return script ? script(values) : false;
  }
  // The script may edit the values in place; returning true accepts them, as OK would.
  std::function<bool(RecordDialogValues&)> script;
  RecordDialogValues offered;
  int opened = 0;
};

class RecordEditingTest : public ::testing::Test {
 protected:
  // Every insert offers the clock's 14:25:07 as its start, and today is kToday for the refusals.
  RecordEditingTest() {
    clock_.Set(kToday, QTime(14, 25, 7));
    editing_.SetClock(&clock_);
  }

  QString PathOf(const QDate& date) const {
    return folder_.path() + QStringLiteral("/Log/%1/%2/%1_%2_%3.tl")
                                .arg(date.year())
                                .arg(date.month())
                                .arg(date.day());
  }
  // Writes the bytes as they are, creating folders as needed and not going through the atomic
  // writer. Tests use it to plant any content, including another writer's later changes.
  void Put(const QDate& date, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(PathOf(date)).path());
    QFile file(PathOf(date));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A missing file reads as "(missing)", so it never equals an empty file.
  QByteArray Day(const QDate& date) const {
    QFile file(PathOf(date));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  // Three days of the tracker's own files; today's is the tracker's.
  void PutHistory() {
    // Six records in all: 1:00 + 0:30 + 1:00 on 3 May, 0:30 + 1:00 on 4 May and 0:10 today, 4:10
    // together.
    Put(kMay3, Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250,
                    DayLogForm::kTracker) +
                   Line(kMay3, "11:00:00", "11:30:00", "0:30:00", "Logo", "Acme", "20040503000002",
                        1250, DayLogForm::kTracker) +
                   Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003",
                        0, DayLogForm::kTracker));
    Put(kMay4, Line(kMay4, "8:00:00", "8:30:00", "0:30:00", "Plan", "Zed", "20040504000001", 0,
                    DayLogForm::kTracker) +
                   Line(kMay4, "12:00:00", "13:00:00", "1:00:00", "Logo", "Acme", "20040504000002",
                        1250, DayLogForm::kTracker));
    Put(kToday, Line(kToday, "9:00:00", "9:10:00", "0:10:00", "Mail", "Acme", "20040510000001",
                     1250, DayLogForm::kTracker));
  }
  void Start() {
    // The startup reports into its own silent messages, so loading adds nothing to messages_.
    RecordingMessages quiet;
    ReporterStartup startup(folder_.path(), tables_, quiet);
    startup.SetClock(&clock_);
    ASSERT_TRUE(startup.Run());
  }
  void ShowDay(const QDate& day) {
    // The day is set on the view before the analysis switches to the day view, because
    // ShowCalendarDay reads it.
    view_.day = day;
    analysis_.SetDayView(day);
    ShowDayTotals(tables_, day);
  }
  void ShowGroups() { analysis_.StartQueryButtonClick(FilterSettings(), true); }
  // Puts the grid's cursor on the record with the id in the shown table.
  static void SelectIn(RecordEditing& editing, const QString& task_id) {
    RecordTable& shown = editing.shown();
    for (shown.First(); !shown.Eof(); shown.Next()) {
      if (shown.Value(QStringLiteral("TaskId")).toString() == task_id) return;
    }
    FAIL() << "no record " << task_id.toStdString();
  }
  void Select(const QString& task_id) { SelectIn(editing_, task_id); }
  QDate DateOf(int record) {
    // The record date is held as a Julian day number.
    return QDate::fromJulianDay(tables_.log_records.Int(record, log_field::kRecordDate));
  }
  // Builds the change SaveDayToXML needs for one table record: its id, its line in the reporter's
  // form, and its start in milliseconds, which places the line in start order.
  DayLogChange PutOf(int record) {
    const RecordTable& log = tables_.log_records;
    DayLogChange change;
    change.task_id = log.Text(record, log_field::kTaskId);
    change.line = ComposeReporterLine(log, record, DateOf(record));
    change.start_ms = log.Int(record, log_field::kTimeStart);
    return change;
  }
  QString CursorId() { return editing_.shown().Value(QStringLiteral("TaskId")).toString(); }
  // Lists ids in the order the table currently shows them, so filtered-out records are left out.
  QStringList Ids(RecordTable& table) {
    QStringList ids;
    for (const int record : table.ViewRecords()) {
      ids << table.RecordValue(record, table.FieldIndex(QStringLiteral("TaskId"))).toString();
    }
    return ids;
  }

  // The value of a field of the record with the id, as the table holds it.
  static QVariant ValueOf(const RecordTable& table, const QString& task_id, const char* field) {
    const int id_field = table.FieldIndex(QStringLiteral("TaskId"));
    for (int record = 0; record < table.record_count(); ++record) {
      if (table.RecordValue(record, id_field).toString() == task_id) {
        return table.RecordValue(record, table.FieldIndex(QString::fromLatin1(field)));
      }
    }
    return QStringLiteral("(no record)");
  }

  // Members are built in this order, so the tables exist before the view and the analysis that
  // hold them, and the folder exists before RecordEditing takes its path.
  QTemporaryDir folder_;
  ManualClock clock_;
  ReporterTables tables_;
  DayViewStandIn view_{tables_};
  ReporterAnalysis analysis_{tables_, &view_};
  ScriptedDialog dialog_;
  RecordingMessages messages_;
  RecordEditing editing_{tables_, analysis_, dialog_, messages_, folder_.path()};
};

TEST_F(RecordEditingTest, LinesAreWrittenInStartOrderWithoutTabsAndRoundedRates) {
  RecordTable& log = tables_.log_records;
  // Appends one complete record to the log table directly, with no file behind it.
  const auto add = [&](const QDate& date, const QVariant& start, const char* id,
                       const QVariant& rate) {
    log.Append();
    log.SetValue("Year", date.year());
    log.SetValue("Month", date.month());
    log.SetValue("Day", date.day());
    log.SetValue("TimeStart", start);
    log.SetValue("TimeEnd", "23:00:00");
    log.SetValue("TimeDelta", "1:00:00");
    log.SetValue("Name", "A<b> &c");
    // The project's non-ASCII character is written into the file as UTF-8 bytes.
    log.SetValue("Project", "Caf\u00e9");
    log.SetValue("TaskId", id);
    log.SetValue("Rate", rate);
    log.Post();
  };
  // Added out of start order, one on another day, one with a start carrying 700 ms and one with no
  // rate, to show how each is written.
  add(kMay3, "13:00:00", "3", 1235.5);
  add(kMay4, "10:00:00", "other day", 100);
  add(kMay3, QTime(9, 0, 0, 700).msecsSinceStartOfDay(), "1", 1234.5);
  add(kMay3, "10:00:00", "2", QVariant());

  // Each record goes into its day's file, which has no folder yet.
  for (int record = 0; record < log.record_count(); ++record) {
    // Each save inserts into a file that does not exist yet, creating its folders.
    EXPECT_EQ(SaveDayToXML(folder_.path(), DateOf(record), PutOf(record)),
              DayLogChanged::kInserted);
  }
  const auto line = [](const char* start, const char* id, const char* rate) {
    // Markup characters in the name are written as they are, not escaped.
    return QByteArray(
               "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>5</Month>"
               "<Day>3</Day><TimeStart>") +
           start + "</TimeStart><TimeEnd>23:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>" +
           "<Name>A<b> &c</Name><Project>Caf\xC3\xA9</Project><TaskId>" + id + "</TaskId><Rate>" +
           rate + "</Rate></TaskInstance>\r\n";
  };
  // Halves go to the even neighbour; no rate is 0; fractions of a second drop.
  EXPECT_EQ(Day(kMay3), line("9:00:00", "1", "1234") + line("10:00:00", "2", "0") +
                            line("13:00:00", "3", "1236"));
  // Put again, a record replaces its own line.
  EXPECT_EQ(SaveDayToXML(folder_.path(), kMay3, PutOf(0)), DayLogChanged::kReplaced);
  EXPECT_EQ(Day(kMay3), line("9:00:00", "1", "1234") + line("10:00:00", "2", "0") +
                            line("13:00:00", "3", "1236"));

  // The last record removed leaves an empty file; a day without a file is
  // left without one.
  for (const char* id : {"1", "2", "3"}) {
    DayLogChange remove;
    remove.task_id = id;
    EXPECT_EQ(SaveDayToXML(folder_.path(), kMay3, remove), DayLogChanged::kRemoved);
  }
  EXPECT_EQ(Day(kMay3), QByteArray());
  DayLogChange remove;
  remove.task_id = "1";
  // Removing from a day with no file reports kNotInFile and creates nothing.
  EXPECT_EQ(SaveDayToXML(folder_.path(), QDate(2003, 12, 31), remove), DayLogChanged::kNotInFile);
  EXPECT_FALSE(QFile::exists(PathOf(QDate(2003, 12, 31))));

  // Rates too large for an integer keep their value, all digits written.
  const struct {
    double hundredths;
    const char* text;
  } rates[] = {
      {1234.5, "1234"},
      {-0.5, "0"},
      {9.2e18, "9200000000000000000"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {1e19, "10000000000000000000"},
      {-1e20, "-100000000000000000000"},
  };
  for (const auto& c : rates) EXPECT_EQ(RateFileText(c.hundredths), c.text) << c.hundredths;
}

TEST_F(RecordEditingTest, TrackerReadsAFileWithOneLineRewrittenAsItsOwn) {
  // A name with UTF-8 bytes and markup-like text, and a project with an ampersand, test that the
  // rewritten line reads back the same.
  const QByteArray first = Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Entw\xC3\xBCrfe <1>",
                                "Acme & Co", "20040503000001", 1250, DayLogForm::kTracker);
  const QByteArray second = Line(kMay3, "10:15:00", "11:00:00", "0:45:00", "Mail", "Zed",
                                 "20040503000002", 0, DayLogForm::kTracker);
  Put(kMay3, first + second);
  Start();
  ShowDay(kMay3);
  Select("20040503000001");
  // Accepting the values unchanged still rewrites the selected record in the reporter's form.
  dialog_.script = [](RecordDialogValues&) { return true; };
  editing_.Edit1Click();
  // The changed line loses its TABs; the other keeps them.
  QByteArray without_tabs = first;
  without_tabs.replace('\t', "");
  EXPECT_EQ(Day(kMay3), without_tabs + second);

  // The tracker's own loader reads both the original file and the rewritten one; equal rows show
  // that it reads the reporter's form as its own.
  ProjectList projects;
  DayLog ours(projects), theirs(projects);
  const QString copy = folder_.path() + QStringLiteral("/tracker.tl");
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(first + second);
  file.close();
  EXPECT_EQ(FillDayLog(copy, ours, kMay3).loaded, 2);
  EXPECT_EQ(FillDayLog(PathOf(kMay3), theirs, kMay3).loaded, 2);
  ASSERT_EQ(theirs.row_count(), ours.row_count());
  for (int i = 0; i < ours.row_count(); ++i) EXPECT_EQ(theirs.Row(i), ours.Row(i)) << i;
}

TEST_F(RecordEditingTest, ChangeMovesARecordToAnotherDayAndARestartShowsIt) {
  PutHistory();
  const QByteArray today_before = Day(kToday);
  Start();
  ShowDay(kMay3);
  Select("20040503000002");
  QStringList zed_tasks;
  // Moves the record to 4 May at 7:00 with a new task name and a rate of 12.346, reading Zed's
  // tasks on the way.
  dialog_.script = [&zed_tasks](RecordDialogValues& values) {
    zed_tasks = values.tasks_of("Zed");
    values.date = kMay4;
    values.start = QTime(7, 0);
    values.end = QTime(7, 45);
    values.delta = QTime(0, 45);
    values.task = "Logo v2";
    values.rate = "12.346";
    return true;
  };
  editing_.Edit1Click();

  // The dialog showed the record, the log's projects and the project's tasks.
  const RecordDialogValues& offered = dialog_.offered;
  EXPECT_EQ(offered.caption, "Change record");
  EXPECT_EQ(offered.project, "Acme");
  EXPECT_EQ(offered.task, "Logo");
  // The stored 1250 hundredths are offered as 12.50.
  EXPECT_EQ(offered.rate, "12.50");
  EXPECT_EQ(offered.date, kMay3);
  EXPECT_EQ(offered.start, QTime(11, 0));
  EXPECT_EQ(offered.end, QTime(11, 30));
  EXPECT_EQ(offered.delta, QTime(0, 30));
  // Projects come from the whole log. Acme's tasks, Logo and Mail, come from both days.
  EXPECT_EQ(offered.projects, (QStringList{"Acme", "Zed"}));
  EXPECT_EQ(offered.tasks, (QStringList{"Logo", "Mail"}));
  EXPECT_EQ(zed_tasks, (QStringList{"Call", "Plan"}));

  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();
  // 3 May loses only the moved line; the lines left untouched keep their TABs.
  EXPECT_EQ(Day(kMay3), Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme",
                             "20040503000001", 1250, kTabs) +
                            Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed",
                                 "20040503000003", 0, kTabs));
  // On 4 May the moved line comes first by its 7:00 start, in the reporter's form with its old id.
  // 12.346 is 1234.6 hundredths, written as 1235.
  EXPECT_EQ(
      Day(kMay4),
      Line(kMay4, "7:00:00", "7:45:00", "0:45:00", "Logo v2", "Acme", "20040503000002", 1235) +
          Line(kMay4, "8:00:00", "8:30:00", "0:30:00", "Plan", "Zed", "20040504000001", 0, kTabs) +
          Line(kMay4, "12:00:00", "13:00:00", "1:00:00", "Logo", "Acme", "20040504000002", 1250,
               kTabs));
  EXPECT_EQ(Day(kToday), today_before);
  // The day view shows its day again; the moved record has left it.
  EXPECT_EQ(Ids(tables_.log_records), (QStringList{"20040503000001", "20040503000003"}));
  EXPECT_EQ(editing_.shown().Position(), 0);

  // A fresh start reads only the files, so it shows what was really written.
  ReporterTables restarted;
  RecordingMessages quiet;
  ASSERT_TRUE(ReporterStartup(folder_.path(), restarted, quiet).Run());
  ShowDayTotals(restarted, kMay4);
  RecordTable& log = restarted.log_records;
  ASSERT_EQ(log.Count(), 3);
  EXPECT_EQ(log.Value("TaskId").toString(), "20040503000002");
  EXPECT_EQ(log.Value("Name").toString(), "Logo v2");
  // 1235 hundredths, as written; the delta of 0:45 gives 2700 seconds.
  EXPECT_EQ(log.Value("Rate").toDouble(), 1235);
  EXPECT_EQ(log.Value("Seconds").toInt(), 45 * 60);
}

TEST_F(RecordEditingTest, GroupViewChangeFollowsTheRecordInBothTables) {
  PutHistory();
  Start();
  ShowGroups();
  ASSERT_EQ(analysis_.mode(), ViewMode::kGroup);
  Select("20040504000001");
  dialog_.script = [](RecordDialogValues& values) {
    // A start and end with 700 ms, a change of project and an empty rate.
    values.start = QTime(9, 0, 0, 700);
    values.end = QTime(9, 30, 0, 700);
    values.delta = QTime(0, 30);
    values.project = "Acme";
    values.rate = "";
    return true;
  };
  editing_.Edit1Click();
  // The file drops the milliseconds, takes Acme, and writes the empty rate as 0; the other line
  // keeps its TABs.
  EXPECT_EQ(Day(kMay4),
            Line(kMay4, "9:00:00", "9:30:00", "0:30:00", "Plan", "Acme", "20040504000001", 0) +
                Line(kMay4, "12:00:00", "13:00:00", "1:00:00", "Logo", "Acme", "20040504000002",
                     1250, kTabs));
  RecordTable& display = tables_.display_log;
  // In the group view the cursor stays on the changed record, and the displayed row shows the new
  // values, including the derived dRate.
  EXPECT_EQ(CursorId(), "20040504000001");
  EXPECT_EQ(display.Value("Project").toString(), "Acme");
  EXPECT_EQ(display.Value("TimeStart").toTime(), QTime(9, 0));
  EXPECT_EQ(display.Value("Rate").toDouble(), 0);
  EXPECT_EQ(display.Value("dRate").toDouble(), 0);
}

TEST_F(RecordEditingTest, TodaysRecordsAreRefusedAndTodaysFileIsNeverWritten) {
  PutHistory();
  const QByteArray today_before = Day(kToday);
  Start();
  ShowDay(kToday);
  Select("20040510000001");
  // Both commands are refused before any dialog opens, because the record is on today.
  editing_.Edit1Click();
  editing_.Delete1Click();
  EXPECT_EQ(dialog_.opened, 0);
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"You can not change today records from Rv Reporter.\rPlease use the "
                         "Ravell.",
                         "You can not delete today records from Rv Reporter.\rPlease use the "
                         "Ravell."}));
  EXPECT_EQ(messages_.shown.value(0).icon, MsgIcon::kWarning);
  // The day view still holds today's one record; nothing was removed.
  EXPECT_EQ(tables_.log_records.Count(), 1);

  // A past record moved onto today, past the dialog's own check.
  messages_.shown.clear();
  ShowDay(kMay3);
  Select("20040503000001");
  const QByteArray may3_before = Day(kMay3);
  // The dialog hands back today's date anyway; the editing code checks again after the dialog and
  // refuses.
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kToday;
    return true;
  };
  editing_.Edit1Click();
  EXPECT_EQ(messages_.Texts(), QStringList{"Please use the Ravell for today records"});
  EXPECT_EQ(Day(kToday), today_before);
  EXPECT_EQ(Day(kMay3), may3_before);
  // The table keeps the record on its old date.
  EXPECT_EQ(tables_.log_records.Value("RecordDate").toDate(), kMay3);
}

TEST_F(RecordEditingTest, InsertPresetsTheDialogAndAddsALineWithANewId) {
  PutHistory();
  Start();
  ShowGroups();
  // The selected record gives the insert its date; the checks below show what else is offered.
  Select("20040503000003");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "New";
    return true;
  };
  editing_.Insert1Click();

  const RecordDialogValues& offered = dialog_.offered;
  EXPECT_EQ(offered.caption, "Insert record");
  EXPECT_EQ(offered.date, kMay3);
  EXPECT_EQ(offered.rate, "0.00");
  EXPECT_EQ(offered.start, QTime(14, 25, 7));
  EXPECT_EQ(offered.delta, QTime(1, 0));
  // The end is the clock's start plus the one-hour delta.
  EXPECT_EQ(offered.end, QTime(15, 25, 7));
  EXPECT_EQ(offered.project, "Acme");
  EXPECT_EQ(offered.task, "Logo");

  // 3 May held records at 9:00, 11:00 and 13:00, so the new 14:25:07 line is the fourth, index 3.
  const QList<QByteArray> lines = Day(kMay3).split('\n');
  ASSERT_EQ(lines.size(), 5);  // four lines and the empty rest
  // A new id is the day as yyyyMMdd followed by six digits, 14 characters in all.
  const QRegularExpression id("<TaskId>(20040503\\d{6})</TaskId>");
  const QRegularExpressionMatch match = id.match(QString::fromLatin1(lines[3]));
  ASSERT_TRUE(match.hasMatch()) << lines[3].toStdString();
  EXPECT_EQ(match.captured(1).size(), 14);
  // Only a leading part is compared, since the line built here carries the id x and the written
  // one carries the drawn id.
  EXPECT_TRUE(lines[3].startsWith(
      Line(kMay3, "14:25:07", "15:25:07", "1:00:00", "New", "Acme", "x", 0).left(120)));

  // The group view lists the new record and the grid's cursor is on it.
  EXPECT_EQ(CursorId(), match.captured(1));
  EXPECT_EQ(tables_.display_log.Value("Name").toString(), "New");
  // Six records loaded plus the one inserted.
  EXPECT_EQ(tables_.log_records.record_count(), 7);

  // Cancel changes nothing.
  dialog_.script = nullptr;
  const QByteArray before = Day(kMay3);
  editing_.Insert1Click();
  EXPECT_EQ(Day(kMay3), before);
  EXPECT_EQ(tables_.log_records.record_count(), 7);
}

// The dialog's lists are read without the log's cursor: the day view's grid
// shows LogRecords and must not move behind the dialog.
TEST_F(RecordEditingTest, DialogListsLeaveTheDayViewAlone) {
  PutHistory();
  Start();
  ShowDay(kMay3);
  Select("20040503000002");
  RecordTable& log = tables_.log_records;
  int announced = 0;
  // Counts every change the log table announces, so any move of its cursor or order while the
  // dialog is open would show.
  const int listener = log.AddListener([&announced] { ++announced; });
  // Runs inside the open dialog: asking for Zed's tasks must not announce anything or move the
  // order, rows or cursor. It returns false, so nothing is written.
  const auto check = [&](RecordDialogValues& values) {
    EXPECT_EQ(values.tasks_of("Zed"), (QStringList{"Call", "Plan"}));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(log.order(), kByTimeStart);
    EXPECT_EQ(Ids(log), (QStringList{"20040503000001", "20040503000002", "20040503000003"}));
    EXPECT_EQ(log.Position(), 1);
    return false;
  };
  dialog_.script = check;
  editing_.Edit1Click();
  editing_.Insert1Click();
  log.RemoveListener(listener);
  // Both the change and the insert opened the dialog, with the log's two projects.
  EXPECT_EQ(dialog_.opened, 2);
  EXPECT_EQ(dialog_.offered.projects, (QStringList{"Acme", "Zed"}));
}

// Change, delete and insert in the day view reach DisplayLog, so the group
// view's totals count the records as they are without another Apply.
TEST_F(RecordEditingTest, DayViewCommandsKeepTheGroupViewCurrent) {
  PutHistory();
  Start();
  ShowGroups();
  // The PutHistory total: 1:00 + 0:30 + 1:00 + 0:30 + 1:00 + 0:10.
  EXPECT_EQ(view_.total_time, "4:10:00");
  ShowDay(kMay3);
  Select("20040503000002");  // Logo, half an hour
  // Logo grows from half an hour to two hours.
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "Logo v2";
    values.end = QTime(13, 0);
    values.delta = QTime(2, 0);
    return true;
  };
  editing_.Edit1Click();
  Select("20040503000003");  // Call, an hour
  editing_.Delete1Click();
  ShowDay(kMay4);
  Select("20040504000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "Extra";
    values.start = QTime(15, 0);
    values.end = QTime(15, 15);
    values.delta = QTime(0, 15);
    return true;
  };
  editing_.Insert1Click();
  ASSERT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();

  // Recomputes the group totals from DisplayLog without a new query.
  analysis_.CustomLogTreeChange(0);
  EXPECT_EQ(view_.total_time, "4:55:00");  // + 1:30 - 1:00 + 0:15
  const RecordTable& display = tables_.display_log;
  EXPECT_EQ(ValueOf(display, "20040503000002", "Name").toString(), "Logo v2");
  EXPECT_EQ(ValueOf(display, "20040503000002", "Seconds").toInt(), 2 * 3600);
  EXPECT_EQ(ValueOf(display, "20040503000003", "Name").toString(), "(no record)");
  // Six records: one deleted and one inserted.
  EXPECT_EQ(display.record_count(), 6);

  // From the day view a new record goes where an Apply would put it.
  FilterSettings acme;
  acme.projects = true;
  acme.projects_text = "Acme";
  analysis_.StartQueryButtonClick(acme);
  const int shown_before = tables_.display_log.record_count();
  ShowDay(kMay4);
  Select("20040504000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.project = "Zed";
    return true;
  };
  // A Zed record does not match the Acme query, so DisplayLog does not take it.
  editing_.Insert1Click();
  EXPECT_EQ(tables_.display_log.record_count(), shown_before);
  dialog_.script = [](RecordDialogValues& values) {
    values.project = "Acme";
    return true;
  };
  editing_.Insert1Click();
  EXPECT_EQ(tables_.display_log.record_count(), shown_before + 1);
}

// A forgotten day: Insert on a day without records starts from that day.
TEST_F(RecordEditingTest, InsertOnAnEmptyDayStartsFromTheCalendarsDay) {
  PutHistory();
  Start();
  const QDate may5(2004, 5, 5);
  // 5 May has no file, so the day view is empty.
  ShowDay(may5);
  ASSERT_EQ(editing_.shown().Count(), 0);
  dialog_.script = [](RecordDialogValues& values) {
    values.project = "Acme";
    values.task = "Forgotten";
    values.rate = "12.5";
    return true;
  };
  // With nothing under the cursor, the insert starts from the day view's day, with no names and no
  // tasks.
  editing_.Insert1Click();
  const RecordDialogValues& offered = dialog_.offered;
  EXPECT_EQ(offered.caption, "Insert record");
  EXPECT_EQ(offered.date, may5);
  EXPECT_EQ(offered.project, "");
  EXPECT_EQ(offered.task, "");
  EXPECT_EQ(offered.rate, "0.00");
  EXPECT_EQ(offered.projects, (QStringList{"Acme", "Zed"}));
  EXPECT_TRUE(offered.tasks.isEmpty());
  EXPECT_EQ(offered.start, QTime(14, 25, 7));
  EXPECT_EQ(offered.delta, QTime(1, 0));

  // The typed rate of 12.5 is written as 1250 hundredths.
  const QRegularExpression line(
      "^<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>5</Month><Day>5</Day>"
      "<TimeStart>14:25:07</TimeStart><TimeEnd>15:25:07</TimeEnd><TimeDelta>1:00:00</TimeDelta>"
      "<Name>Forgotten</Name><Project>Acme</Project><TaskId>20040505\\d{6}</TaskId>"
      "<Rate>1250</Rate></TaskInstance>\r\n$");
  EXPECT_TRUE(line.match(QString::fromLatin1(Day(may5))).hasMatch()) << Day(may5).toStdString();
  // The day view now holds the new record, and the cursor is on it.
  EXPECT_EQ(editing_.shown().Count(), 1);
  EXPECT_EQ(CursorId().left(8), "20040505");

  // The group view's empty grid has no day to start from: nothing opens.
  FilterSettings none;
  none.projects = true;
  analysis_.StartQueryButtonClick(none);
  ASSERT_EQ(editing_.shown().Count(), 0);
  // With no record and no day to start from, Insert does nothing, so the dialog count stays at the
  // one opening above.
  editing_.Insert1Click();
  EXPECT_EQ(dialog_.opened, 1);
}

TEST_F(RecordEditingTest, DeleteLeavesTheCursorOnTheNeighbourAndEmptiesTheLastDay) {
  PutHistory();
  Start();
  ShowDay(kMay3);
  // Deleting a record that has a following one moves the cursor to that next record.
  Select("20040503000002");  // the second to last
  editing_.Delete1Click();
  EXPECT_EQ(CursorId(), "20040503000003");
  // Deleting the last record moves the cursor back to the one before it.
  editing_.Delete1Click();  // the last
  EXPECT_EQ(CursorId(), "20040503000001");
  // The line left untouched keeps its TABs.
  EXPECT_EQ(Day(kMay3), Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme",
                             "20040503000001", 1250, kTabs));
  editing_.Delete1Click();
  // Deleting the only record leaves an empty file, not a missing one.
  EXPECT_EQ(Day(kMay3), QByteArray());
  EXPECT_TRUE(editing_.shown().Eof());
  editing_.Delete1Click();  // nothing under the cursor: nothing happens
  EXPECT_TRUE(messages_.shown.isEmpty());
  EXPECT_EQ(dialog_.opened, 0);

  // The group view deletes from both tables.
  ShowGroups();
  Select("20040504000001");
  editing_.Delete1Click();
  EXPECT_EQ(Ids(tables_.display_log), (QStringList{"20040504000002", "20040510000001"}));
  // The cursor moves to the record after the deleted one.
  EXPECT_EQ(CursorId(), "20040504000002");
  EXPECT_EQ(Day(kMay4), Line(kMay4, "12:00:00", "13:00:00", "1:00:00", "Logo", "Acme",
                             "20040504000002", 1250, kTabs));
}

TEST_F(RecordEditingTest, RecordMissingFromTheLogIsReported) {
  PutHistory();
  Start();
  ShowGroups();
  RecordTable& log = tables_.log_records;
  // Lifts the range so the walk sees every record. It removes one from the log table alone, while
  // DisplayLog and the file still hold it.
  log.CancelRange();
  for (log.First(); log.Value("TaskId").toString() != "20040504000002"; log.Next()) {
  }
  log.Delete();
  const QByteArray before = Day(kMay4);
  Select("20040504000002");
  editing_.Edit1Click();
  editing_.Insert1Click();
  editing_.Delete1Click();
  // Each of the three commands refuses with the same message, before any dialog and without
  // touching the file.
  EXPECT_EQ(messages_.Texts(), QStringList(3, "LogDataset do not contain linked record"));
  EXPECT_EQ(dialog_.opened, 0);
  EXPECT_EQ(Day(kMay4), before);
}

TEST_F(RecordEditingTest, FailedWriteKeepsTheRecordOnDiskAndSaysWhy) {
  PutHistory();
  Start();
  ShowDay(kMay3);
  Select("20040503000001");
  // The 4 May file cannot be replaced: a folder stands in its place.
  QFile::remove(PathOf(kMay4));
  QDir().mkpath(PathOf(kMay4));
  const QByteArray may3_before = Day(kMay3);
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kMay4;
    return true;
  };
  editing_.Edit1Click();
  ASSERT_EQ(messages_.shown.size(), 1);
  // The failure is shown as an error that names the file.
  EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kError);
  EXPECT_TRUE(messages_.shown[0].text.contains("2004_5_4.tl"))
      << messages_.shown[0].text.toStdString();
  // The old day was not rewritten, so the record is still on disk.
  EXPECT_EQ(Day(kMay3), may3_before);
}

// A record of the reporter's form with the date and start as given, so a
// fixture can hold dates and times that do not exist.
QByteArray RawLine(const char* year, const char* month, const char* day, const char* start,
                   const char* id) {
  return QByteArray("<TaskInstance><Prolog></Prolog><Year>") + year + "</Year><Month>" + month +
         "</Month><Day>" + day + "</Day><TimeStart>" + start +
         "</TimeStart><TimeEnd>10:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>"
         "<Name>Damaged</Name><Project>Acme</Project><TaskId>" +
         id + "</TaskId><Rate>0</Rate></TaskInstance>\r\n";
}

QByteArray WithRate(QByteArray line, const char* rate) {
  return line.replace("<Rate>0</Rate>", QByteArray("<Rate>") + rate + "</Rate>");
}

TEST_F(RecordEditingTest, RewriteKeepsEveryLineItDidNotChangeByteForByte) {
  const QByteArray cafe = Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Caf\xE9", "Acme",
                               "20040503000001", 1250, kTabs);
  // Unreadable records: an impossible time, 31 February, month 13 and a line without a delta, plus
  // a line that is not a record at all.
  const QByteArray bad_time = RawLine("2004", "5", "3", "25:61:00", "20040503000002");
  const QByteArray logo =
      Line(kMay3, "11:00:00", "11:30:00", "0:30:00", "Logo", "Acme", "20040503000003", 1250);
  const QByteArray feb31 = RawLine("2004", "2", "31", "11:15:00", "20040231000004");
  const QByteArray month13 = RawLine("2004", "13", "3", "11:20:00", "20041303000005");
  const QByteArray no_delta =
      "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>5</Month><Day>3</Day>"
      "<TimeStart>11:40:00</TimeStart><TimeEnd>12:00:00</TimeEnd>\t<Name>No delta</Name>"
      "\t<Project>Acme</Project>\t<TaskId>20040503000006</TaskId>\t<Rate>0</Rate>"
      "</TaskInstance>\r\n";
  const QByteArray stray = "not a record\r\n";
  const QByteArray call =
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000007", 0, kTabs);
  Put(kMay3, cafe + bad_time + logo + feb31 + month13 + no_delta + stray + call);
  // Loads into messages_ itself, so the load report can be checked.
  ASSERT_TRUE(ReporterStartup(folder_.path(), tables_, messages_).Run());
  // Four records are reported; the stray line is not counted as a record.
  EXPECT_EQ(messages_.Texts(),
            QStringList{"4 records could not be read and are left out. They stay as they are in "
                        "their files:\nLog/2004/5/2004_5_3.tl: 4 records"});
  messages_.shown.clear();
  // Only cafe, logo and call are readable.
  ASSERT_EQ(tables_.log_records.record_count(), 3);
  ShowDay(kMay3);

  // Change: the line leaves its place for the one its new start gives it.
  Select("20040503000003");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "Logo v2";
    values.start = QTime(12, 30);
    values.end = QTime(12, 45);
    values.delta = QTime(0, 15);
    return true;
  };
  editing_.Edit1Click();
  const QByteArray logo2 =
      Line(kMay3, "12:30:00", "12:45:00", "0:15:00", "Logo v2", "Acme", "20040503000003", 1250);
  const QByteArray damaged = bad_time + feb31 + month13 + no_delta + stray;
  EXPECT_EQ(Day(kMay3), cafe + damaged + logo2 + call);

  // Insert: one new line at its start time, nothing else moves.
  Select("20040503000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "Inserted";
    values.start = QTime(10, 30);
    values.end = QTime(10, 40);
    values.delta = QTime(0, 10);
    return true;
  };
  editing_.Insert1Click();
  const QByteArray head = cafe + damaged, tail = logo2 + call;
  const QByteArray after_insert = Day(kMay3);
  ASSERT_TRUE(after_insert.startsWith(head) && after_insert.endsWith(tail))
      << after_insert.toStdString();
  const QByteArray inserted =
      after_insert.mid(head.size(), after_insert.size() - head.size() - tail.size());
  // One newline means one line was added and nothing else changed between head and tail.
  EXPECT_EQ(inserted.count('\n'), 1);
  EXPECT_TRUE(inserted.contains("<TimeStart>10:30:00</TimeStart>") &&
              inserted.contains("<Name>Inserted</Name>"))
      << inserted.toStdString();

  // Moved to another day: the old day loses that line only.
  ShowDay(kMay3);
  Select("20040503000007");
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kMay4;
    return true;
  };
  editing_.Edit1Click();
  EXPECT_EQ(Day(kMay3), cafe + damaged + inserted + logo2);
  EXPECT_EQ(Day(kMay4),
            Line(kMay4, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000007", 0));

  // Delete: that line goes, the tracker's line with its invalid byte among them.
  ShowDay(kMay3);
  // Deleting the first line takes it out alone; the lines after it stay byte for byte.
  Select("20040503000001");
  editing_.Delete1Click();
  EXPECT_EQ(Day(kMay3), damaged + inserted + logo2);
  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();
}

// The names of a changed record are written back from the text the reporter
// holds: their bytes survive only with a lossless text codec.
TEST_F(RecordEditingTest, ChangedRecordKeepsTheBytesOfItsNames) {
  // The test needs the text codec to return the raw bytes it was given; otherwise it is skipped.
  if (ToFileText(FromFileText("Caf\xE9")) != "Caf\xE9") {
    GTEST_SKIP() << "the text codec (common/textcodec.h) is still lossy on this branch";
  }
  // Both the name and the project hold raw bytes.
  Put(kMay3, Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Caf\xE9", "Acme \xFF\xC3",
                  "20040503000001", 1250, kTabs));
  Start();
  ShowDay(kMay3);
  Select("20040503000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.start = QTime(9, 30);
    values.end = QTime(10, 0);
    values.delta = QTime(0, 30);
    return true;
  };
  editing_.Edit1Click();
  // Only the times changed, yet the whole line is rewritten, and its name and project keep their
  // bytes.
  EXPECT_EQ(Day(kMay3), Line(kMay3, "9:30:00", "10:00:00", "0:30:00", "Caf\xE9", "Acme \xFF\xC3",
                             "20040503000001", 1250));
}

TEST_F(RecordEditingTest, ACopyOfADayIsLeftAloneAndNamed) {
  const QByteArray a =
      Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250, kTabs);
  const QByteArray b =
      Line(kMay3, "11:00:00", "12:00:00", "1:00:00", "Logo", "Acme", "20040503000002", 1250, kTabs);
  const QByteArray c =
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003", 0, kTabs);
  const QByteArray d =
      Line(kMay3, "15:00:00", "15:30:00", "0:30:00", "Plan", "Zed", "20040503000004", 0, kTabs);
  // The day's own file holds a and b; the copy holds all four records.
  Put(kMay3, a + b);
  const QString copy = folder_.path() + "/Log/2004/5/2004_5_3 (copy).tl";
  WriteFileAtomic(copy, a + b + c + d);
  ASSERT_TRUE(ReporterStartup(folder_.path(), tables_, messages_).Run());
  // The copy comes first in name order.
  EXPECT_EQ(messages_.Texts(),
            QStringList{"2 records of the log repeat an earlier one's TaskId; every copy is shown "
                        "and counted:\nLog/2004/5/2004_5_3.tl: 2 records also in "
                        "Log/2004/5/2004_5_3 (copy).tl"});
  messages_.shown.clear();
  ShowDay(kMay3);
  // Six records: two from the own file and four from the copy.
  EXPECT_EQ(tables_.log_records.Count(), 6);  // each record once per file

  // A record both files hold: the day's own file takes the change.
  Select("20040503000002");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = values.task + " v2";
    return true;
  };
  editing_.Edit1Click();
  const QByteArray b2 =
      Line(kMay3, "11:00:00", "12:00:00", "1:00:00", "Logo v2", "Acme", "20040503000002", 1250);
  EXPECT_EQ(Day(kMay3), a + b2);
  EXPECT_EQ(ReadWholeFile(copy), a + b + c + d);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"The record is written to Log/2004/5/2004_5_3.tl; its copy in "
                        "Log/2004/5/2004_5_3 (copy).tl is left unchanged."});

  // A record only the copy holds: the change goes into the own file.
  messages_.shown.clear();
  // c sits only in the copy; its change is added to the own file in start order, after b2.
  Select("20040503000003");
  editing_.Edit1Click();
  const QByteArray c2 =
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call v2", "Zed", "20040503000003", 0);
  EXPECT_EQ(Day(kMay3), a + b2 + c2);
  EXPECT_EQ(ReadWholeFile(copy), a + b + c + d);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"The record was read from Log/2004/5/2004_5_3 (copy).tl, which is left "
                        "unchanged; the changed record is written to Log/2004/5/2004_5_3.tl."});

  // Deleting a record only the copy holds changes nothing.
  messages_.shown.clear();
  const int records = tables_.log_records.record_count();
  // d sits only in the copy; Delete refuses and the table keeps every record.
  Select("20040503000004");
  editing_.Delete1Click();
  EXPECT_EQ(messages_.Texts(),
            QStringList{"The record lives in Log/2004/5/2004_5_3 (copy).tl, not in "
                        "Log/2004/5/2004_5_3.tl. Nothing is deleted: that file is left "
                        "unchanged."});
  EXPECT_EQ(tables_.log_records.record_count(), records);
  EXPECT_EQ(Day(kMay3), a + b2 + c2);
  EXPECT_EQ(ReadWholeFile(copy), a + b + c + d);
}

TEST_F(RecordEditingTest, RatesBeyondAnIntegerKeepTheirText) {
  const QByteArray mail =
      Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250, kTabs);
  // One rate in exponent form and one with twenty digits, both beyond a 64-bit integer.
  const QByteArray huge = WithRate(
      Line(kMay3, "11:00:00", "12:00:00", "1:00:00", "Logo", "Acme", "20040503000002", 0, kTabs),
      "1e19");
  const QByteArray digits = WithRate(
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003", 0, kTabs),
      "99999999999999999999");
  Put(kMay3, mail + huge + digits);
  Start();
  ShowDay(kMay3);

  // Another record changed: both lines stay as they were.
  Select("20040503000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = values.task + " v2";
    return true;
  };
  editing_.Edit1Click();
  const QByteArray mail2 =
      Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail v2", "Acme", "20040503000001", 1250);
  EXPECT_EQ(Day(kMay3), mail2 + huge + digits);

  // The record itself changed with its rate left alone: the rate's text stays.
  Select("20040503000002");
  editing_.Edit1Click();
  const QByteArray huge2 = WithRate(
      Line(kMay3, "11:00:00", "12:00:00", "1:00:00", "Logo v2", "Acme", "20040503000002", 0),
      "1e19");
  EXPECT_EQ(Day(kMay3), mail2 + huge2 + digits);
  // The table holds the rate as a double, 1e19.
  EXPECT_EQ(tables_.log_records.Value("Rate").toDouble(), 1e19);

  // A typed rate whose hundredths no 64-bit integer holds is refused.
  Select("20040503000003");
  // Typed into the dialog, 1e19 is refused and nothing is written.
  dialog_.script = [](RecordDialogValues& values) {
    values.rate = "1e19";
    return true;
  };
  editing_.Edit1Click();
  EXPECT_EQ(messages_.Texts(), QStringList{"Please type correct rate"});
  EXPECT_EQ(Day(kMay3), mail2 + huge2 + digits);

  // Moved to another day with its rate left alone: the value in full digits.
  messages_.shown.clear();
  // The twenty nines cannot be held exactly as a double, and the nearest one is 1e20, so the moved
  // line carries 100000000000000000000.
  Select("20040503000003");
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kMay4;
    return true;
  };
  editing_.Edit1Click();
  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(Day(kMay3), mail2 + huge2);
  EXPECT_EQ(Day(kMay4), WithRate(Line(kMay4, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed",
                                      "20040503000003", 0),
                                 "100000000000000000000"));
}

// A second reporter on the same program folder, started at its own moment.
struct OtherReporter {
  // Reads the folder at the given clock. started holds whether the start-up run succeeded.
  OtherReporter(const QString& folder, const Clock& clock)
      : editing(tables, analysis, dialog, messages, folder) {
    editing.SetClock(&clock);
    RecordingMessages quiet;
    ReporterStartup startup(folder, tables, quiet);
    startup.SetClock(&clock);
    started = startup.Run();
  }
  void ShowDay(const QDate& day) {
    view.day = day;
    analysis.SetDayView(day);
    ShowDayTotals(tables, day);
  }
  ReporterTables tables;
  DayViewStandIn view{tables};
  ReporterAnalysis analysis{tables, &view};
  ScriptedDialog dialog;
  RecordingMessages messages;
  RecordEditing editing;
  bool started = false;
};

// Appends v2 to the task and accepts.
bool RenameTask(RecordDialogValues& values) {
  values.task = values.task + " v2";
  return true;
}

TEST_F(RecordEditingTest, TwoReportersChangingOneDayKeepBothChanges) {
  PutHistory();
  Start();
  OtherReporter other(folder_.path(), clock_);
  ASSERT_TRUE(other.started);
  ShowDay(kMay3);
  other.ShowDay(kMay3);

  // The other reporter changes one record and adds one; then this one, from
  // its picture of the day taken before, changes another record.
  SelectIn(other.editing, "20040503000001");
  other.dialog.script = RenameTask;
  other.editing.Edit1Click();
  other.dialog.script = [](RecordDialogValues& values) {
    values.task = "Added";
    values.start = QTime(16, 0);
    values.end = QTime(16, 5);
    values.delta = QTime(0, 5);
    return true;
  };
  other.editing.Insert1Click();
  ASSERT_TRUE(other.messages.shown.isEmpty()) << other.messages.Texts().join('|').toStdString();
  // The file as the other reporter left it.
  const QByteArray theirs = Day(kMay3);

  Select("20040503000003");
  dialog_.script = RenameTask;
  editing_.Edit1Click();
  // Dialog values come from the picture taken at start-up: the other's
  // rename is not undone by this change, nor its added record dropped.
  const QByteArray call =
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003", 0, kTabs);
  ASSERT_TRUE(theirs.contains("<Name>Mail v2</Name>") && theirs.contains("<Name>Added</Name>") &&
              theirs.contains(call))
      << theirs.toStdString();
  // Only the call line is replaced, now in the reporter's form; every byte the other reporter
  // wrote stays.
  EXPECT_EQ(Day(kMay3),
            QByteArray(theirs).replace(call, Line(kMay3, "13:00:00", "14:00:00", "1:00:00",
                                                  "Call v2", "Zed", "20040503000003", 0)));
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Log/2004/5/2004_5_3.tl had changed on disk and was read again; the "
                        "change is made to what it holds now."});
  // Reading the file again is reported as information, not as a warning.
  EXPECT_EQ(messages_.shown.value(0).icon, MsgIcon::kInformation);
  // The day view and its totals show the day as it is on disk now.
  RecordTable& log = tables_.log_records;
  // After reading the file again, the day view holds four records: Mail v2, Logo, Call v2 and
  // Added.
  EXPECT_EQ(log.Count(), 4);
  EXPECT_EQ(ValueOf(log, "20040503000001", "Name").toString(), "Mail v2");
  EXPECT_EQ(ValueOf(log, "20040503000003", "Name").toString(), "Call v2");
  EXPECT_EQ(ShowDayTotals(tables_, kMay3).seconds, (60 + 30 + 60 + 5) * 60);

  // Its own writes are its picture now, and a file written again with the
  // same bytes is the same file: neither is read again.
  messages_.shown.clear();
  // The file is written again with the same bytes.
  Put(kMay3, Day(kMay3));
  ShowDay(kMay3);
  Select("20040503000002");
  // The script still renames, so Logo becomes Logo v2 with no message shown.
  editing_.Edit1Click();
  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_TRUE(Day(kMay3).contains("<Name>Logo v2</Name>"));
  EXPECT_TRUE(Day(kMay3).contains("<Name>Mail v2</Name>"));
}

TEST_F(RecordEditingTest, ARecordTakenOutOnDiskIsNeitherChangedNorDeleted) {
  PutHistory();
  Start();
  ShowDay(kMay3);
  const QByteArray mail =
      Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250, kTabs);
  const QByteArray call =
      Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003", 0, kTabs);
  const QByteArray may4 = Day(kMay4);
  const QString gone =
      "Log/2004/5/2004_5_3.tl had changed on disk and was read again. The record is no longer "
      "in it: nothing is changed.";

  // Moved to another day after another writer took it out: neither day is
  // written, and the log no longer shows it.
  Select("20040503000002");
  Put(kMay3, mail + call);
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kMay4;
    return true;
  };
  // The move to 4 May finds the record gone and writes neither day.
  editing_.Edit1Click();
  EXPECT_EQ(messages_.Texts(), QStringList{gone});
  EXPECT_EQ(messages_.shown.value(0).icon, MsgIcon::kWarning);
  EXPECT_EQ(Day(kMay3), mail + call);
  EXPECT_EQ(Day(kMay4), may4);
  // The log drops the record so that it shows what the file holds.
  EXPECT_EQ(Ids(tables_.log_records), (QStringList{"20040503000001", "20040503000003"}));
  EXPECT_EQ(ValueOf(tables_.log_records, "20040503000002", "Name").toString(), "(no record)");

  // The same for a delete, in the group view.
  messages_.shown.clear();
  ShowGroups();
  Select("20040503000003");
  // This time the file loses call as well.
  Put(kMay3, mail);
  editing_.Delete1Click();
  EXPECT_EQ(messages_.Texts(), QStringList{gone});
  EXPECT_EQ(Day(kMay3), mail);
  // The group view drops the record too.
  EXPECT_EQ(Ids(tables_.display_log).count("20040503000003"), 0);
  EXPECT_EQ(ValueOf(tables_.log_records, "20040503000003", "Name").toString(), "(no record)");
}

// Two records with one id (an older file, a repeated random part, or another
// writer since the log was read): commands find a record by its id, so a
// change or delete of one could hit the other. Nothing is written then, and
// the tables go on showing what the files hold.
TEST_F(RecordEditingTest, ARecordWhoseIdRepeatsIsNeitherChangedNorDeleted) {
  // a is the id of both Mail and Call; b belongs to Logo alone until another writer repeats it.
  const QString a = "20040503000001", b = "20040503000002";
  const QByteArray mail = Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme",
                               a.toLatin1().constData(), 1250, kTabs);
  const QByteArray logo = Line(kMay3, "11:00:00", "11:30:00", "0:30:00", "Logo", "Acme",
                               b.toLatin1().constData(), 1250, kTabs);
  const QByteArray call = Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed",
                               a.toLatin1().constData(), 0, kTabs);
  const QByteArray plan =
      Line(kMay4, "8:00:00", "8:30:00", "0:30:00", "Plan", "Zed", "20040504000001", 0, kTabs);
  // Written by another program after the log was read.
  const QByteArray late3 = Line(kMay3, "16:00:00", "16:10:00", "0:10:00", "Late", "Zed",
                                b.toLatin1().constData(), 0, kTabs);
  const QByteArray late4 = Line(kMay4, "16:00:00", "16:10:00", "0:10:00", "Late", "Zed",
                                b.toLatin1().constData(), 0, kTabs);
  struct Case {
    const char* what;
    const char* name;  // the record under the cursor
    bool group_view;
    bool remove;
    QDate to;                   // the date typed into the dialog
    QByteArray later3, later4;  // appended by another writer after the read
    int dialogs;
  };
  // A repeat known from the load is refused before any dialog. A repeat that appears on disk after
  // the read is found only when the change is written, so that change opens one dialog first; a
  // delete has no dialog.
  const Case cases[] = {
      {"change the second", "Call", false, false, kMay3, {}, {}, 0},
      {"change the first", "Mail", false, false, kMay3, {}, {}, 0},
      {"change in the group view", "Call", true, false, kMay3, {}, {}, 0},
      {"delete the second", "Call", false, true, kMay3, {}, {}, 0},
      {"delete the first", "Mail", true, true, kMay3, {}, {}, 0},
      {"change after a repeat on disk", "Logo", false, false, kMay3, late3, {}, 1},
      {"delete after a repeat on disk", "Logo", false, true, kMay3, late3, {}, 0},
      {"move to a day that took the id", "Logo", false, false, kMay4, {}, late4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same files and a fresh start-up.
    Put(kMay3, mail + logo + call);
    Put(kMay4, plan);
    Start();
    ShowDay(kMay3);
    if (c.group_view) ShowGroups();
    RecordTable& shown = editing_.shown();
    // Finds the record by name, because Mail and Call share an id.
    for (shown.First(); !shown.Eof(); shown.Next()) {
      if (shown.Value(QStringLiteral("Name")).toString() == c.name) break;
    }
    ASSERT_FALSE(shown.Eof());
    const QString id = shown.Value(QStringLiteral("TaskId")).toString();
    // Another writer's repeat goes on disk after the read and before the command.
    if (!c.later3.isEmpty()) Put(kMay3, mail + logo + call + c.later3);
    if (!c.later4.isEmpty()) Put(kMay4, plan + c.later4);
    const QByteArray may3 = Day(kMay3), may4 = Day(kMay4);
    messages_.shown.clear();
    dialog_.opened = 0;
    dialog_.script = [&c](RecordDialogValues& values) {
      values.date = c.to;
      values.start = QTime(15, 0);
      values.end = QTime(15, 45);
      values.delta = QTime(0, 45);
      values.task = "Typed";
      return true;
    };
    if (c.remove) {
      editing_.Delete1Click();
    } else {
      editing_.Edit1Click();
    }
    EXPECT_EQ(dialog_.opened, c.dialogs);
    // The message names the repeated id and says whether the refused command was a change or a
    // delete.
    EXPECT_EQ(messages_.Texts(),
              QStringList{QString("Another record has the same id %1, so the two cannot be told "
                                  "apart. Nothing is %2.")
                              .arg(id, c.remove ? "deleted" : "changed")});
    EXPECT_EQ(Day(kMay3), may3);
    EXPECT_EQ(Day(kMay4), may4);
    // The tables hold what a new start reads.
    ReporterTables restarted;
    RecordingMessages quiet;
    ASSERT_TRUE(ReporterStartup(folder_.path(), restarted, quiet).Run());
    const auto records = [](const RecordTable& log) {
      QStringList out;
      for (int record = 0; record < log.record_count(); ++record) {
        out << QString("%1 %2 %3 %4")
                   .arg(log.Int(record, log_field::kRecordDate))
                   .arg(log.Int(record, log_field::kTimeStart))
                   .arg(log.Text(record, log_field::kName), log.Text(record, log_field::kTaskId));
      }
      out.sort();
      return out;
    };
    EXPECT_EQ(records(tables_.log_records), records(restarted.log_records));
  }
}

// The new record's id is none the day holds: not in the tables (a record
// moved from another day keeps its id) and not in the file as it is now.
TEST_F(RecordEditingTest, InsertDrawsAgainForAnIdTheDayOrTheTablesHold) {
  // Both generators share one seed, so same foretells the draws random will make.
  QRandomGenerator random(5), same(5);
  QStringList draws;
  for (int i = 0; i < 4; ++i) draws << FormatTaskId(kMay3, static_cast<int>(same.bounded(1000000)));
  const auto line = [](const QDate& date, const char* start, const char* name, const QString& id) {
    return Line(date, start, "8:10:00", "0:10:00", name, "Zed", id.toLatin1().constData(), 0,
                kTabs);
  };
  // draws[0] is in 3 May's file, draws[1] in a 4 May record, and draws[2] goes into 3 May's file
  // after the read.
  const QByteArray may3 = line(kMay3, "8:00:00", "Mail", draws[0]);
  Put(kMay3, may3);
  Put(kMay4, line(kMay4, "8:00:00", "Moved", draws[1]));
  Start();
  ShowDay(kMay3);
  // From here the editing code draws its ids from random.
  editing_.SetRandom(random);
  const QByteArray later = line(kMay3, "7:00:00", "Late", draws[2]);  // another writer's
  Put(kMay3, later + may3);
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "New";
    values.start = QTime(9, 0);
    values.end = QTime(9, 10);
    values.delta = QTime(0, 10);
    return true;
  };
  editing_.Insert1Click();
  // The first three draws are each held by the tables or the file, so the fourth is used. The 7:00
  // line another writer added stays first, and the 9:00 line goes last.
  EXPECT_EQ(Day(kMay3), later + may3 +
                            Line(kMay3, "9:00:00", "9:10:00", "0:10:00", "New", "Zed",
                                 draws[3].toLatin1().constData(), 0));
  EXPECT_EQ(CursorId(), draws[3]);
}

TEST_F(RecordEditingTest, DeleteAndInsertGoIntoTheFileAsItIsNow) {
  PutHistory();
  Start();
  ShowGroups();
  const QByteArray mail =
      Line(kMay3, "9:00:00", "10:00:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250, kTabs);
  const QByteArray logo =
      Line(kMay3, "11:00:00", "11:30:00", "0:30:00", "Logo", "Acme", "20040503000002", 1250, kTabs);
  const QByteArray late =
      Line(kMay3, "18:00:00", "18:20:00", "0:20:00", "Late", "Zed", "20040503000009", 0, kTabs);
  const QString read_again =
      "Log/2004/5/2004_5_3.tl had changed on disk and was read again; the change is made to what "
      "it holds now.";

  // Another writer added a record and changed one; the delete takes out
  // only its own record.
  const QByteArray mail_later =
      Line(kMay3, "9:10:00", "10:10:00", "1:00:00", "Mail", "Acme", "20040503000001", 1250, kTabs);
  // Another writer moves Mail to 9:10 and adds Late, so the file no longer matches what the tables
  // hold.
  Put(kMay3, mail_later + logo +
                 Line(kMay3, "13:00:00", "14:00:00", "1:00:00", "Call", "Zed", "20040503000003", 0,
                      kTabs) +
                 late);
  Select("20040503000003");
  editing_.Delete1Click();
  // Only the deleted record's line goes; the other writer's lines stay as they are.
  EXPECT_EQ(Day(kMay3), mail_later + logo + late);
  EXPECT_EQ(messages_.Texts(), QStringList{read_again});
  RecordTable& display = tables_.display_log;
  // DisplayLog takes in the other writer's changes: Late appears, and Mail shows its new start.
  EXPECT_EQ(ValueOf(display, "20040503000009", "Name").toString(), "Late");
  EXPECT_EQ(ValueOf(display, "20040503000001", "TimeStart").toTime(), QTime(9, 10));
  EXPECT_EQ(ValueOf(display, "20040503000003", "Name").toString(), "(no record)");
  // Six records: Late added and Call deleted.
  EXPECT_EQ(display.record_count(), 6);

  // It took one out; the insert adds one line to what is there.
  messages_.shown.clear();
  // Another writer removed Mail.
  Put(kMay3, logo + late);
  Select("20040503000002");
  dialog_.script = [](RecordDialogValues& values) {
    values.task = "Inserted";
    values.start = QTime(12, 0);
    values.end = QTime(12, 10);
    values.delta = QTime(0, 10);
    return true;
  };
  editing_.Insert1Click();
  const QList<QByteArray> lines = Day(kMay3).split('\n');
  ASSERT_EQ(lines.size(), 4) << Day(kMay3).toStdString();
  // The 12:00 insert lands between the 11:00 Logo line and the 18:00 Late line.
  EXPECT_EQ(lines[0] + '\n', logo);
  EXPECT_TRUE(lines[1].contains("<Name>Inserted</Name>")) << lines[1].toStdString();
  EXPECT_EQ(lines[2] + '\n', late);
  EXPECT_EQ(messages_.Texts(), QStringList{read_again});
  const QRegularExpressionMatch id =
      QRegularExpression("<TaskId>(\\d+)</TaskId>").match(QString::fromLatin1(lines[1]));
  EXPECT_EQ(CursorId(), id.captured(1));
  EXPECT_EQ(ValueOf(tables_.log_records, "20040503000001", "Name").toString(), "(no record)");
  // Six records: Mail gone and the inserted record added.
  EXPECT_EQ(display.record_count(), 6);
}

TEST_F(RecordEditingTest, TheDayOfTheStartStaysTheTrackersAfterMidnight) {
  PutHistory();
  // The start-up runs at 23:50 on 10 May, so 10 May is the day that was read as today.
  clock_.Set(kToday, QTime(23, 50));
  Start();
  // Midnight: the tracker closes its running interval into the day it began.
  clock_.Set(kToday.addDays(1), QTime(0, 10));
  // After midnight the tracker closes its interval into 10 May.
  Put(kToday, Day(kToday) + Line(kToday, "23:30:00", "0:00:00", "0:30:00", "Night", "Acme",
                                 "20040510000002", 1250, kTabs));
  const QByteArray may10 = Day(kToday);

  ShowDay(kToday);
  Select("20040510000001");
  // 10 May is still refused, because this reporter read it while it was today.
  editing_.Edit1Click();
  editing_.Delete1Click();
  EXPECT_EQ(dialog_.opened, 0);
  EXPECT_EQ(messages_.Texts(), (QStringList{QString::fromLatin1(kNoChangeTodayText),
                                            QString::fromLatin1(kNoDeleteTodayText)}));
  // Nor does a record go onto that day.
  messages_.shown.clear();
  ShowDay(kMay4);
  Select("20040504000001");
  dialog_.script = [](RecordDialogValues& values) {
    values.date = kToday;
    return true;
  };
  // Both the insert and the change onto 10 May are refused, and the dialog was offered 10 May as
  // its load day.
  editing_.Insert1Click();
  editing_.Edit1Click();
  EXPECT_EQ(dialog_.offered.load_day, kToday);
  EXPECT_EQ(messages_.Texts(), QStringList(2, QString::fromLatin1(kTodayDateText)));
  EXPECT_EQ(Day(kToday), may10);

  // A reporter started after midnight may change it: it read the whole day.
  OtherReporter restarted(folder_.path(), clock_);
  ASSERT_TRUE(restarted.started);
  restarted.ShowDay(kToday);
  SelectIn(restarted.editing, "20040510000001");
  restarted.dialog.script = RenameTask;
  restarted.editing.Edit1Click();
  EXPECT_TRUE(restarted.messages.shown.isEmpty())
      << restarted.messages.Texts().join('|').toStdString();
  EXPECT_TRUE(Day(kToday).contains("<Name>Mail v2</Name>"));
  // The rest of the file after its first line, the Night line, is kept at its end unchanged.
  EXPECT_TRUE(Day(kToday).endsWith(may10.mid(may10.indexOf("<TaskInstance>", 1))));
}

TEST(RecordInputTest, OkChecksInOrder) {
  struct Case {
    const char* rate;
    QDate date;
    const char* project;
    const char* task;
    RecordField field;
    const char* message;
    // A load day other than today is refused just as today is.
    QDate load_day = QDate();  // refused like today
  };
  // Each case fails only at the first field that breaks in the order rate, date, project, task,
  // whatever comes after it.
  const Case cases[] = {
      {"12,5", kToday, "", "", RecordField::kRate, "Please type correct rate"},
      {"12.5 h", kMay3, "P", "T", RecordField::kRate, "Please type correct rate"},
      {"", kToday, "P", "T", RecordField::kDate, "Please use the Ravell for today records"},
      {"12.346", kMay3, "", "", RecordField::kProject, "Please define the Project"},
      {"0", kMay3, "P", "", RecordField::kTask, "Please define the Task name"},
      {"12.5", kMay3, "P", "T", RecordField::kNone, ""},
      {"1", kMay4, "P", "T", RecordField::kDate, "Please use the Ravell for today records", kMay4},
      {"1", kMay3, "P", "T", RecordField::kNone, "", kMay4},
  };
  for (const Case& c : cases) {
    RecordDialogValues values;
    values.rate = c.rate;
    values.date = c.date;
    values.project = c.project;
    values.task = c.task;
    values.load_day = c.load_day;
    const RecordCheck check = CheckRecordInput(values, kToday);
    EXPECT_EQ(check.field, c.field) << c.rate;
    EXPECT_EQ(check.message, c.message) << c.rate;
    // An empty rate is written back as 0 even when a later check fails.
    if (QByteArray(c.rate).isEmpty()) {
      EXPECT_EQ(values.rate, "0");
    }
  }
}

// The rate field takes digits with at most one point, nothing else.
TEST(RecordInputTest, RateIsAPlainNumberWithAPoint) {
  const struct {
    const char* rate;
    bool accepted;
  } cases[] = {
      {"1e3", false},  {" 12.5", false},  {"12.5 ", false}, {"-5", false},
      {"+5", false},   {"12,5", false},   {"1.2.3", false}, {".", false},
      {"0x10", false}, {"\u0663", false}, {"", true},       {"12.5", true},
      {"0", true},     {"12.", true},     {".5", true},     {"007.25", true},
  };
  for (const auto& c : cases) {
    RecordDialogValues values;
    values.rate = QString::fromUtf8(c.rate);
    values.date = kMay3;
    values.project = "P";
    values.task = "T";
    const RecordCheck check = CheckRecordInput(values, kToday);
    EXPECT_EQ(check.field, c.accepted ? RecordField::kNone : RecordField::kRate) << c.rate;
    if (!c.accepted) {
      EXPECT_EQ(check.message, "Please type correct rate") << c.rate;
    }
  }
}

TEST(RecordInputTest, TimesStayLinkedAcrossMidnight) {
  const auto text = [](const LinkedTimes& t) {
    return t.start.toString("H:mm:ss") + "-" + t.end.toString("H:mm:ss") + " (" +
           t.delta.toString("H:mm:ss") + ")";
  };
  const QTime h9(9, 0), h10(10, 0), h1(1, 0);
  // A new start keeps the delta: 23:30 plus 1:00 ends at 0:30.
  EXPECT_EQ(text(TimeStartChange({QTime(23, 30), h10, h1})), "23:30:00-0:30:00 (1:00:00)");
  EXPECT_EQ(text(TimeEndChange({h9, QTime(10, 15), h1})), "9:00:00-10:15:00 (1:15:00)");
  // A new end recomputes the delta across midnight: 23:00 to 0:30 is 1:30.
  EXPECT_EQ(text(TimeEndChange({QTime(23, 0), QTime(0, 30), h1})), "23:00:00-0:30:00 (1:30:00)");
  EXPECT_EQ(text(TimeDeltaChange({h9, h10, QTime(2, 5, 9)})), "9:00:00-11:05:09 (2:05:09)");
  // A new delta moves the end past midnight: 22:00 plus 3:00 ends at 1:00.
  EXPECT_EQ(text(TimeDeltaChange({QTime(22, 0), h10, QTime(3, 0)})), "22:00:00-1:00:00 (3:00:00)");
}

}  // namespace
}  // namespace ravell
