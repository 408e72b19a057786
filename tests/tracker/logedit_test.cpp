// Inserting, changing and deleting records of today's log by hand.
#include "core/logedit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "../support/fakeplanningui.h"
#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/recordid.h"
#include "common/timetext.h"

namespace ravell {
namespace {

using testing::FakeNotesLink;
using testing::FakePlanningUi;

// The day used by every record, time and file in these tests.
const QDate kDay(2004, 3, 7);

// A point in time on kDay, built from the encoded date plus the encoded time of day.
DateTime At(int h, int m, int s = 0) { return EncodeDate(kDay) + EncodeTime(h, m, s); }

// Each test starts a tracker on its own temporary folder with a manual clock, recorded messages, a
// fake notes link and a fake planning dialog. Project P's rate is 10.00, so half an hour earns
// 5.00.
class LogEditTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // Can be called again to begin a new run. Storage goes to the given target, the clock is set to
  // 12:00 on kDay, and the new tracker is started and wired to the fake dialog.
  void Start(const QByteArray& target = "Log") {
    WriteFileAtomic(folder_.path() + "/ravell.ini", "[Storage]\r\nTarget=" + target + "\r\n");
    WriteFileAtomic(folder_.path() + "/projects.lst", "P=10.00\r\n");
    clock_.Set(kDay, QTime(12, 0));
    TrackerEnvironment env{folder_.path(), &clock_, &messages_, {}};
    // Each link the tracker loads records into the fixture's one shared list, so the calls stay
    // visible to the test even after the tracker, and its link, are replaced.
    env.notes_loader = [this](MessageBoxes&) -> std::unique_ptr<NotesLink> {
      auto link = std::make_unique<FakeNotesLink>();
      link->calls = notes_calls_;
      return link;
    };
    tracker_ = std::make_unique<Tracker>(std::move(env));
    tracker_->Start(nullptr);
    edit().SetUi(&ui_);
    // Calls made during start-up are dropped, so tests compare only the calls their own steps
    // cause.
    notes_calls_->clear();
  }

  // A new run on an empty day.
  void StartAfresh() {
    // The old tracker is destroyed before its day logs and recovery file are removed, so the new
    // run starts on an empty day.
    tracker_.reset();
    QDir(folder_.path() + "/Log").removeRecursively();
    QFile::remove(folder_.path() + "/ravell.recovery");
    Start();
  }

  LogEdit& edit() { return tracker_->log_edit(); }
  DayLog& log() { return tracker_->day_log(); }
  // Rows 8:00 A, 9:00 B, 10:00 C and 11:00 D, half an hour each.
  void FourRows() {
    const char* tasks[] = {"A", "B", "C", "D"};
    // Each row starts on the hour, from 8 to 11, and lasts 30 minutes.
    for (int i = 0; i < 4; ++i) edit().InsertTask("P", tasks[i], At(8 + i, 0), At(8 + i, 30));
  }
  // One "time frame|task|project" line per grid row. An empty log shows a single row "||".
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < log().row_count(); ++i) {
      rows << log().Row(i).time_frame + "|" + log().Row(i).task + "|" + log().Row(i).project;
    }
    return rows;
  }
  // One "task|time|total" line per summed item of the log.
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < log().item_count(); ++i) {
      items << log().Item(i).task + "|" + log().Item(i).time + "|" + log().Item(i).total;
    }
    return items;
  }
  QByteArray File() {
    const QString path = DayLogPath(folder_.path(), kDay);
    return QFile::exists(path) ? ReadWholeFile(path) : QByteArray("<none>");
  }
  // "start name id" of every record of today's file.
  QStringList Records() {
    QStringList out;
    // Parsed back from the file itself, so these checks see exactly what was saved.
    for (const DayLogRecord& r : ReadDayLogRecords(File()).records) {
      out << QString("%1 %2 %3").arg(r.time_start, r.name, r.task_id);
    }
    return out;
  }

  QTemporaryDir folder_;
  ManualClock clock_;
  testing::RecordingMessages messages_;
  std::shared_ptr<QStringList> notes_calls_ = std::make_shared<QStringList>();
  FakePlanningUi ui_;
  std::unique_ptr<Tracker> tracker_;
};

TEST_F(LogEditTest, FindPlaceGoesAfterEqualStartsAndStopsAtTheRunningRow) {
  // With an empty log, every start goes at place 0.
  EXPECT_EQ(edit().FindPlace(At(9, 0)), 0);  // empty log
  FourRows();
  struct Case {
    DateTime start;
    int place;
  };
  // Equal starts go after the row already there: 8:00 gives place 1, right after A. Starts are
  // compared in whole seconds, so 9:00 plus 0.4 s counts as 9:00 and lands after B, at place 2.
  // 10:30 goes after C at 3, and anything from 11:00 on goes after D at 4.
  const Case cases[] = {
      {At(7, 59, 59), 0}, {At(8, 0), 1},  {At(9, 0) + 0.4 * kOneSecond, 2},  // whole seconds
      {At(10, 30), 3},    {At(11, 0), 4}, {At(23, 0), 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(edit().FindPlace(c.start), c.place) << FormatTime(c.start).toStdString();

  // E now runs as row 4, and a later start still gets place 4, before the running row, which stays
  // last.
  tracker_->session().NewTask("P", "E");
  EXPECT_EQ(edit().FindPlace(At(23, 0)), 4);
}

TEST_F(LogEditTest, InsertKeepsStartOrderAndSavesAtOnce) {
  edit().InsertTask("P", "A", At(9, 0), At(9, 30));
  EXPECT_EQ(Rows(), QStringList{"9:00:00-9:30:00 (0:30:00)|A|P"});
  // Half an hour at 10.00 earns 5.00.
  EXPECT_EQ(Items(), QStringList{"A|0:30:00|5.00"});
  EXPECT_EQ(log().status_rate_text(), " Total rate: 5.00");

  edit().InsertTask("", "", At(9, 0), At(9, 10));  // same second: after the row there
  edit().InsertTask("P", "C", At(8, 0), At(8, 5));
  // A row with an empty task and project shows placeholder texts. Inserted at A's start second, it
  // stays after A.
  EXPECT_EQ(Rows(),
            (QStringList{"8:00:00-8:05:00 (0:05:00)|C|P", "9:00:00-9:30:00 (0:30:00)|A|P",
                         "9:00:00-9:10:00 (0:10:00)|Working at project|Undefined project"}));
  // The file keeps the grid's order, and every new id begins with the day's date.
  ASSERT_EQ(Records().size(), 3);
  EXPECT_TRUE(Records()[0].startsWith("8:00:00 C 20040307"));
  EXPECT_TRUE(Records()[2].startsWith("9:00:00 Working at project 20040307"));
}

// Rows 8:00 and 10:00; Run started at 12:00, then left running, paused at
// 12:10 or stopped there. Each record typed into the insert dialog lands in
// start order; a running row stays last, so nothing may start after it.
TEST_F(LogEditTest, InsertKeepsStartOrderInEverySessionState) {
  struct Insert {
    QTime start;
    const char* rows_after;  // tasks in grid order; empty when refused
  };
  struct Case {
    const char* state;
    Insert inserts[4];
  };
  // While Run is running, a record at 12:05 would have to follow the running row, so it is
  // refused. One at 12:00 goes before Run, because the running row must stay last. Stopped or
  // paused, both later records land after Run. The start-order check below confirms the order
  // within equal names.
  const Case cases[] = {
      {"stopped",
       {{{11, 0}, "A B x Run"},
        {{7, 0}, "x A B x Run"},
        {{12, 5}, "x A B x Run x"},
        {{12, 0}, "x A B x Run x x"}}},
      {"running",
       {{{11, 0}, "A B x Run"},
        {{7, 0}, "x A B x Run"},
        {{12, 5}, ""},
        {{12, 0}, "x A B x x Run"}}},
      {"paused",
       {{{11, 0}, "A B x Run"},
        {{7, 0}, "x A B x Run"},
        {{12, 5}, "x A B x Run x"},
        {{12, 0}, "x A B x Run x x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    StartAfresh();
    edit().InsertTask("P", "A", At(8, 0), At(8, 30));
    edit().InsertTask("P", "B", At(10, 0), At(10, 30));
    tracker_->session().NewTask("P", "Run");
    // Pausing or stopping happens at 12:10, ten minutes after Run started at 12:00.
    clock_.Set(kDay, QTime(12, 10));
    if (QString(c.state) == "paused") tracker_->session().PauseButtonClick();
    if (QString(c.state) == "stopped") tracker_->session().StopButtonClick();
    QString expected = "A B Run";
    for (const Insert& insert : c.inserts) {
      SCOPED_TRACE(insert.start.toString().toStdString());
      messages_.shown.clear();
      const QByteArray before = File();
      // The dialog answers with a two-minute record at this step's start.
      ui_.record_answer = RecordFields{"P", "x", insert.start, insert.start.addSecs(120)};
      edit().InputInsertTask("P", "x");
      // An empty expected row list marks a refusal. It shows exactly one message, which names
      // Run's start, 12:00:00, and the file must stay as it was.
      if (*insert.rows_after == 0) {
        ASSERT_EQ(messages_.Texts().size(), 1);
        EXPECT_TRUE(messages_.Texts()[0].contains("12:00:00"))
            << messages_.Texts()[0].toStdString();
        EXPECT_EQ(File(), before);
      } else {
        expected = insert.rows_after;
        EXPECT_TRUE(messages_.shown.isEmpty());
      }
      QStringList tasks, starts;
      for (int i = 0; i < log().row_count(); ++i) {
        tasks << log().Row(i).task;
        const QString frame = log().Row(i).time_frame;
        // A closed row's frame reads "start-end (length)", and the running row's frame is its
        // start alone. Either way the start is taken out for the order check.
        starts << (frame.contains('-') ? ParseTimeString(frame, "TimeStart") : frame);
      }
      EXPECT_EQ(tasks.join(' '), expected);
      for (int i = 1; i < starts.size(); ++i) {
        EXPECT_LE(ParseTime(starts[i - 1]), ParseTime(starts[i])) << starts.join(' ').toStdString();
      }
      // The file holds the rows as the grid does.
      QStringList written;
      for (const DayLogRecord& r : ReadDayLogRecords(File()).records) written << r.name;
      EXPECT_EQ(written.join(' '), expected);
    }
    // After a stop the session owns no row (-1). Otherwise it owns Run's row, and that row may be
    // deleted only once Run has stopped.
    const int run = QStringList(QString(expected).split(' ')).indexOf("Run");
    EXPECT_EQ(tracker_->session().SessionRow(), QString(c.state) == "stopped" ? -1 : run);
    EXPECT_EQ(edit().CanDelete(run), QString(c.state) == "stopped");
  }
}

// A pause ends with records inserted after its task's row: the task that ran
// before the pause goes on, and a pause turned into a task keeps start order.
TEST_F(LogEditTest, PauseEndsRightAfterInsertsDuringIt) {
  const struct {
    int answer;
    const char* rows;
    const char* written;  // a skipped pause saves nothing at once
  } cases[] = {
      {kSkipThisTime, "A Run x Run", "A Run x"},
      // The pause row (from 12:10) goes before x (12:20).
      {kCreateTask, "A Run Call x Run", "A Run Call x Run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    StartAfresh();
    testing::FakeSessionUi session_ui;
    session_ui.pause_answer = {c.answer, "P", "Call"};
    tracker_->session().SetUi(&session_ui);
    edit().InsertTask("P", "A", At(8, 0), At(8, 30));
    tracker_->session().NewTask("P", "Run");
    clock_.Set(kDay, QTime(12, 10));
    tracker_->session().PauseButtonClick();
    // x starts at 12:20, during the pause that began at 12:10.
    edit().InsertTask("P", "x", At(12, 20), At(12, 25));
    clock_.Set(kDay, QTime(12, 30));
    tracker_->session().PauseButtonClick();
    QStringList tasks;
    for (int i = 0; i < log().row_count(); ++i) tasks << log().Row(i).task;
    EXPECT_EQ(tasks.join(' '), c.rows);
    // The resumed Run is a new running row from 12:30, shown by its start alone.
    EXPECT_EQ(log().Row(log().row_count() - 1).time_frame, "12:30:00");
    EXPECT_EQ(log().Item(log().current_task).task, "Run");
    QStringList written;
    for (const DayLogRecord& r : ReadDayLogRecords(File()).records) written << r.name;
    EXPECT_EQ(written.join(' '), c.written);
    // Detaches the local fake before it is destroyed at the end of this iteration, so the session
    // keeps no pointer to it.
    tracker_->session().SetUi(nullptr);
  }
}

TEST_F(LogEditTest, InsertDialogPresetsTheHourBeforeNow) {
  struct Case {
    QTime now;
    QString project, task, expected;
  };
  // The preset window is the hour ending now, with milliseconds dropped, so 10:15:30.700 gives
  // 9:15:30 to 10:15:30. Just after midnight the window is held at 0:00 to 1:00 rather than
  // reaching into the day before. An empty project is preset as "Undefined".
  const Case cases[] = {
      {QTime(10, 15, 30, 700), "", "", "Undefined||9:15:30|10:15:30"},
      {QTime(0, 20), "P", "A", "P|A|0:00:00|1:00:00"},
      {QTime(23, 59, 59), "", "A", "Undefined|A|22:59:59|23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FakePlanningUi::Describe(LogEdit::InsertPresets(c.project, c.task, c.now)),
              c.expected);
  }

  clock_.Set(kDay, QTime(10, 15, 30));
  // No answer is set, so the dialog is cancelled. -1 comes back and the log keeps its single empty
  // row.
  EXPECT_EQ(edit().InputInsertTask("", ""), -1);  // cancelled
  EXPECT_EQ(Rows(), QStringList{"||"});
  ui_.record_answer = RecordFields{"P", "A", QTime(9, 0), QTime(9, 45)};
  // The return value is the row the new record took: 0 in a log that was empty.
  EXPECT_EQ(edit().InputInsertTask("P", "A"), 0);
  EXPECT_EQ(ui_.calls, (QStringList{"AskInsert|Undefined||9:15:30|10:15:30",
                                    "AskInsert|P|A|9:15:30|10:15:30"}));
  EXPECT_EQ(Rows(), QStringList{"9:00:00-9:45:00 (0:45:00)|A|P"});
}

TEST_F(LogEditTest, ChangeMovesTheRecordToItsPlace) {
  struct Case {
    int row;
    QTime start;
    QString order;  // tasks by row afterwards
    int selected;
  };
  // C moved to 8:30 goes after A (8:00) and before B, at row 1. A moved to 9:30 goes after B, at
  // row 1. B at 9:10 and D at 11:30 keep their places.
  const Case cases[] = {
      {2, QTime(8, 30), "A C B D", 1},  // earlier
      {0, QTime(9, 30), "B A C D", 1},  // later
      {1, QTime(9, 10), "A B C D", 1},  // stays
      {3, QTime(11, 30), "A B C D", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Removing the day's file and starting again gives every case the same four fresh rows.
    QFile::remove(DayLogPath(folder_.path(), kDay));
    Start();
    FourRows();
    const LogRow before = log().Row(c.row);
    ui_.record_answer = RecordFields{"P", before.task, c.start, c.start.addSecs(1800)};
    EXPECT_EQ(edit().Edit1Click(c.row), c.selected);

    QStringList tasks;
    for (int i = 0; i < log().row_count(); ++i) tasks << log().Row(i).task;
    EXPECT_EQ(tasks.join(' '), c.order);
    const LogRow& moved = log().Row(c.selected);
    // The moved row keeps its id, both in the grid and in the file record at its new place.
    EXPECT_EQ(moved.task_id, before.task_id);
    EXPECT_EQ(ParseTimeString(moved.time_frame, "TimeStart"), FormatTime(EncodeTime(c.start)));
    EXPECT_EQ(Records()[c.selected].split(' ')[2], before.task_id);
  }
}

TEST_F(LogEditTest, ChangingTheOnlyRowsTaskReplacesItsItem) {
  FourRows();
  ui_.record_answer = RecordFields{"P", "New", QTime(9, 0), QTime(10, 0)};
  edit().Edit1Click(1);
  EXPECT_EQ(ui_.calls, QStringList{"AskChange|P|B|9:00:00|9:30:00"});
  // B's only row now belongs to New, so B's item is gone and New's item is added last with an hour
  // at 10.00. The totals become 3 × 0:30 + 1:00 = 2:30 and 3 × 5.00 + 10.00 = 25.00.
  EXPECT_EQ(Items(), (QStringList{"A|0:30:00|5.00", "C|0:30:00|5.00", "D|0:30:00|5.00",
                                  "New|1:00:00|10.00"}));
  EXPECT_EQ(log().status_time_text(), " Total time: 2:30:00");
  EXPECT_EQ(log().status_rate_text(), " Total rate: 25.00");
}

TEST_F(LogEditTest, ChangeLeavesRunningRowsCancelsAndBadTimesAlone) {
  FourRows();
  const QStringList rows = Rows();
  // No answer is set, so the change is cancelled and every row stays as it was.
  edit().Edit1Click(0);  // cancelled
  EXPECT_EQ(Rows(), rows);

  // A damaged time in the frame is reported by name, and the row is left as it is.
  log().SetRow(0, {"8:00:00-8:7x:00 (0:30:00)", "A", "P", "id"});
  edit().Edit1Click(0);
  EXPECT_EQ(messages_.Texts(), QStringList{"'8:7x:00' is not a valid time"});

  ui_.calls.clear();
  tracker_->session().NewTask("P", "E");
  // While E runs, none of row 1, the running row 4 or row 9 (past the end) opens the dialog, and
  // each returns -1.
  for (int row : {1, 4, 9}) EXPECT_EQ(edit().Edit1Click(row), -1);
  EXPECT_TRUE(ui_.calls.isEmpty());
}

TEST_F(LogEditTest, DeletingTheOnlyRowLeavesAnEmptyLogAndFile) {
  edit().InsertTask("P", "A", At(9, 0), At(9, 30));
  ASSERT_NE(File(), QByteArray());
  edit().Delete2Click(0);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(log().item_count(), 0);
  EXPECT_EQ(File(), QByteArray());
  EXPECT_EQ(log().status_time_text(), " Total time: 0:00:00");
  EXPECT_EQ(edit().Delete2Click(0), -1);  // nothing left to delete
}

// The menus enable Delete from these answers.
TEST_F(LogEditTest, DeleteAppliesToEveryClosedRowButTheSessionsOwn) {
  // An empty log still shows one row, and that row cannot be deleted.
  EXPECT_FALSE(edit().CanDelete(0));  // the empty row of an empty log
  edit().InsertTask("P", "A", At(8, 0), At(8, 30));
  edit().InsertTask("P", "B", At(9, 0), At(9, 30));
  EXPECT_TRUE(edit().CanDelete(1));
  // Row 2 is past the last record.
  EXPECT_FALSE(edit().CanDelete(2));
  tracker_->session().NewTask("P", "Run");
  EXPECT_TRUE(edit().CanDelete(1));
  EXPECT_FALSE(edit().CanDelete(2));
  clock_.Set(kDay, QTime(12, 10));
  tracker_->session().PauseButtonClick();
  // Paused, the last row is closed, yet the session still writes it.
  EXPECT_FALSE(edit().CanDelete(2));
  // Paused, row 2 is Run, closed at 12:10 but still the session's row.
  EXPECT_TRUE(edit().CanDelete(0));
}

TEST_F(LogEditTest, DeleteTellsTheNotesLinkAndSparesTheRunningRow) {
  // With the Combine target, a deletion is also passed to the notes link, by the deleted row's id.
  Start("Combine");
  FourRows();
  const QString id = log().Row(1).task_id;
  tracker_->session().NewTask("P", "E");
  notes_calls_->clear();
  // Row 4 is the running E, so deleting it returns -1 and changes nothing.
  EXPECT_EQ(edit().Delete2Click(4), -1);
  edit().Delete2Click(1);
  EXPECT_EQ(*notes_calls_, QStringList{"DeleteTask|" + id});
  EXPECT_EQ(Rows().size(), 4);
  // A, C and D remain, plus the running E, and B's item is gone from the log.
  EXPECT_EQ(Records().size(), 4);  // three closed rows and the running one
  EXPECT_EQ(log().FindTask("P", "B"), -1);
  EXPECT_EQ(log().Item(log().current_task).task, "E");
}

// A day log read at start may hold two rows with one id (an older file, a
// repeated random part). Rows are edited by their place and the file is
// written whole from the rows, so each command hits the row chosen.
TEST_F(LogEditTest, RowsSharingAnIdAreChangedAndDeletedByTheirPlace) {
  // Builds a record with a fixed id, so both rows of the day share it.
  const auto line = [](const char* start, const char* end, const char* name) {
    return ComposeDayLogRecord(
        {2004, 3, 7, start, end, "0:30:00", name, "P", "20040307000001", 1000},
        DayLogForm::kTracker);
  };
  struct Case {
    int row;
    bool remove;
    QStringList records;  // "start name id" afterwards
  };
  // Changing row 1 replaces B with Typed at 10:00, while changing row 0 replaces A. A deletion
  // keeps only the other row.
  const Case cases[] = {
      {1, false, {"8:00:00 A 20040307000001", "10:00:00 Typed 20040307000001"}},
      {0, false, {"9:00:00 B 20040307000001", "10:00:00 Typed 20040307000001"}},
      {1, true, {"8:00:00 A 20040307000001"}},
      {0, true, {"9:00:00 B 20040307000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << (c.remove ? " deleted" : " changed"));
    // The tracker is destroyed before the file is written, so the next start reads the two records
    // with the shared id.
    tracker_.reset();
    WriteFileAtomic(DayLogPath(folder_.path(), kDay),
                    line("8:00:00", "8:30:00", "A") + line("9:00:00", "9:30:00", "B"));
    Start();
    ASSERT_EQ(Records(), (QStringList{"8:00:00 A 20040307000001", "9:00:00 B 20040307000001"}));
    messages_.shown.clear();
    ui_.record_answer = RecordFields{"P", "Typed", QTime(10, 0), QTime(10, 30)};
    if (c.remove) {
      edit().Delete2Click(c.row);
    } else {
      edit().Edit1Click(c.row);
    }
    EXPECT_EQ(Records(), c.records);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  }
}

// A new row never takes an id a row of the day holds: inserted by hand or
// started, it draws again.
TEST_F(LogEditTest, NewRowsDrawAgainForAnIdTheDayHolds) {
  // Both generators share a seed, so same predicts each id that random will hand to the log:
  // draws[i] is the i-th id drawn.
  QRandomGenerator random(7), same(7);
  QStringList draws;
  for (int i = 0; i < 4; ++i) draws << FormatTaskId(kDay, static_cast<int>(same.bounded(1000000)));
  log().SetRandom(random);
  edit().InsertTask("P", "A", At(8, 0), At(8, 30), draws[0]);
  edit().InsertTask("P", "X", At(8, 30), At(8, 40), draws[2]);
  edit().InsertTask("P", "B", At(9, 0), At(9, 30));  // draws 0 (taken), then 1
  tracker_->session().NewTask("P", "C");             // draws 2 (taken), then 3
  QStringList ids;
  for (int i = 0; i < log().row_count(); ++i) ids << log().Row(i).task_id;
  // Rows are in start order: A at 8:00, X at 8:30, B at 9:00 and the running C.
  EXPECT_EQ(ids, (QStringList{draws[0], draws[2], draws[1], draws[3]}));
}

}  // namespace
}  // namespace ravell
