/*
 * Exercises the task session end to end through a Tracker built over a temporary folder, a manual
 * clock and recording fakes for the UI, to-do list and message boxes. Each test writes the config
 * files, starts a tracker, then drives time by setting the clock and calling Timer1Timer, as a
 * one-second timer would. The checks read both the in-memory day log (rows, items, markers, status
 * text) and the records saved to the day's file. Start must run before any session call, and it
 * replaces the tracker, while the fakes persist across restarts and keep what they recorded.
 */
#include "core/tasksession.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/timetext.h"

namespace ravell {
namespace {

using testing::FakeSessionUi;

// A fixed date keeps day file paths and midnight tests repeatable; Start uses it unless a test
// passes another day.
const QDate kDay(2004, 3, 7);

class SessionTest : public ::testing::Test {
 protected:
  // The default config saves to the day log only, with no database link.
  void SetUp() override { Start("[Storage]\r\nTarget=Log\r\n"); }

  // The ini and project list are written before the Tracker is built so its Start reads them.
  // Acme's rate 20.00 is what makes ten minutes total 3.33 (20 × 10 / 60). Calling Start again
  // destroys the previous tracker through the unique_ptr assignment.
  void Start(const QByteArray& ini, QTime at = QTime(9, 0), QDate day = kDay) {
    WriteFileAtomic(folder_.path() + "/ravell.ini", ini);
    WriteFileAtomic(folder_.path() + "/projects.lst", "Acme=20.00\r\nHome=\r\n");
    clock_.Set(day, at);
    // The empty last member means no notes link factory, unlike the Combine test that supplies
    // one.
    TrackerEnvironment env{folder_.path(), &clock_, &messages_, {}};
    tracker_ = std::make_unique<Tracker>(std::move(env));
    tracker_->Start(nullptr);
    // The UI and to-do fakes are attached only after Start, so nothing the tracker does during
    // Start reaches them.
    tracker_->session().SetUi(&ui_);
    tracker_->session().SetToDo(&todo_);
  }

  TaskSession& session() { return tracker_->session(); }
  DayLog& log() { return tracker_->day_log(); }
  // Jumps the clock with no timer ticks in between, so nothing that runs on a tick happens during
  // the jump.
  void At(int h, int m, int s = 0) { clock_.Set(clock_.TodayDate(), QTime(h, m, s)); }
  // Ticks once a second from now up to the given time.
  void TickUntil(int h, int m, int s = 0) {
    // The end is computed once from today's date, before any tick. Each loop step advances first
    // and ticks after, so the last tick fires exactly at the target time. A target at or before
    // now ticks nothing.
    const qint64 end = ToMilliseconds(EncodeDate(clock_.TodayDate()) + EncodeTime(h, m, s));
    while (ToMilliseconds(clock_.Now()) < end) {
      clock_.Advance(kOneSecond);
      tracker_->Timer1Timer();
    }
  }
  // An open row shows only its start time in time_frame, while a closed one shows "start-end
  // (delta)".
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < log().row_count(); ++i) {
      rows << log().Row(i).time_frame + "|" + log().Row(i).task + "|" + log().Row(i).project;
    }
    return rows;
  }
  QByteArray File(const QDate& day = kDay) {
    const QString path = DayLogPath(folder_.path(), day);
    return QFile::exists(path) ? ReadWholeFile(path) : QByteArray("<none>");
  }
  // "start-end (delta) name" of every record of a day's file.
  QStringList Records(const QDate& day = kDay) {
    QStringList out;
    for (const DayLogRecord& r : ReadDayLogRecords(File(day)).records) {
      out << QString("%1-%2 (%3) %4").arg(r.time_start, r.time_end, r.time_delta, r.name);
    }
    return out;
  }

  QTemporaryDir folder_;
  ManualClock clock_;
  testing::RecordingMessages messages_;
  FakeSessionUi ui_;
  testing::RecordingToDo todo_;
  std::unique_ptr<Tracker> tracker_;
  // Set by the notes link factory when the tracker creates the link; it is only usable while that
  // tracker lives.
  testing::FakeNotesLink* link_ = nullptr;  // owned by the tracker
};

// Ten minutes at Acme's rate of 20.00 gives the 3.33 total. The switch saves the closed row and
// also the new open row as a zero-length record ending at the switch time. The tray shows the
// saving image at some point during the save and returns to running afterwards.
TEST_F(SessionTest, SwitchAfterTenMinutesSavesTheClosedRowAndTheOpenOneUpToTheSwitch) {
  EXPECT_EQ(session().state(), SessionState::kStopped);
  EXPECT_EQ(File(), "<none>");
  session().NewTask("Acme", "Design");
  EXPECT_EQ(session().state(), SessionState::kRunning);
  EXPECT_EQ(session().tray_image(), TrayImage::kRunning);
  const CommandStates& c = session().commands();
  // While a task runs, inserting a task is disabled and the pause button is not shown pressed.
  EXPECT_TRUE(c.start_new && c.pause && !c.pause_down && c.stop && !c.insert_task);
  EXPECT_EQ(File(), "<none>");  // starting saves nothing

  TickUntil(9, 10);
  EXPECT_EQ(log().Item(0).time, "0:10:00");
  EXPECT_EQ(log().Item(0).total, "3.33");
  EXPECT_EQ(log().status_time_text(), " Total time: 0:10:00");
  session().NewTask("Acme", "Mail");
  EXPECT_EQ(Rows(), QStringList({"9:00:00-9:10:00 (0:10:00)|Design|Acme", "9:10:00|Mail|Acme"}));
  EXPECT_EQ(Records(),
            QStringList({"9:00:00-9:10:00 (0:10:00) Design", "9:10:00-9:10:00 (0:00:00) Mail"}));
  EXPECT_EQ(ui_.focused_row, 1);
  EXPECT_EQ(log().Item(log().current_task).marker, TaskMarker::kRunning);
  EXPECT_EQ(log().Item(0).marker, TaskMarker::kNone);
  EXPECT_TRUE(ui_.trays.contains(TrayImage::kSaving));
  EXPECT_EQ(session().tray_image(), TrayImage::kRunning);
}

// Empty names fall back to default task and project names. A to-do child is added only when the
// task comes from the dialog, and it uses a different default text than the row.
TEST_F(SessionTest, EmptyNamesGetDefaultsAndTheToDoChild) {
  session().NewTask("", "");
  EXPECT_EQ(Rows().last(), "9:00:00|Working at project|Undefined project");
  EXPECT_TRUE(todo_.added.isEmpty());
  session().NewTask("Acme", "", /*from_dialog=*/true);
  EXPECT_EQ(Rows().last(), "9:00:00|Working at project|Acme");
  EXPECT_EQ(todo_.added, QStringList{"Acme/Working on project"});
}

// Each case starts Design at 10:00, pauses at 10:30 and resolves the pause at 10:45. With skip,
// the pause is dropped and Design resumes at 10:45 (0:30 + 0:15 = 0:45 at 11:00). With cancel, the
// pause counts as Design, so its row restarts at 10:30 (1:00 at 11:00). With create, the pause
// becomes a Phone row in Home and Design resumes at 10:45.
TEST_F(SessionTest, PauseOutcomes) {
  struct Case {
    int result;
    const char* task;
    QStringList rows;
    QStringList records_after_resume;  // file right after the pause was resolved
    const char* design_time_at_11;
  } cases[] = {
      {kSkipThisTime,
       "",
       {"10:00:00-10:30:00 (0:30:00)|Design|Acme", "10:45:00|Design|Acme"},
       {"10:00:00-10:30:00 (0:30:00) Design"},
       "0:45:00"},
      {kCancelPause,
       "",
       {"10:00:00-10:30:00 (0:30:00)|Design|Acme", "10:30:00|Design|Acme"},
       {"10:00:00-10:30:00 (0:30:00) Design"},
       "1:00:00"},
      {kCreateTask,
       "Phone",
       {"10:00:00-10:30:00 (0:30:00)|Design|Acme", "10:30:00-10:45:00 (0:15:00)|Phone|Home",
        "10:45:00|Design|Acme"},
       {"10:00:00-10:30:00 (0:30:00) Design", "10:30:00-10:45:00 (0:15:00) Phone",
        "10:45:00-10:45:00 (0:00:00) Design"},
       "0:45:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // The old tracker is destroyed before the day file is removed, so each case starts from a day
    // with no records.
    tracker_.reset();
    QFile::remove(DayLogPath(folder_.path(), kDay));
    Start("[Storage]\r\nTarget=Log\r\n", QTime(10, 0));
    session().NewTask("Acme", "Design");
    TickUntil(10, 30);
    session().PauseButtonClick();
    EXPECT_EQ(session().state(), SessionState::kPaused);
    EXPECT_EQ(session().tray_image(), TrayImage::kPaused);
    EXPECT_FALSE(session().commands().start_new);
    EXPECT_EQ(log().Item(0).marker, TaskMarker::kPaused);
    EXPECT_EQ(Records(), QStringList{"10:00:00-10:30:00 (0:30:00) Design"});
    TickUntil(10, 45);
    // The status total already includes the unresolved pause: 30 minutes of work plus 15 paused.
    EXPECT_EQ(log().status_time_text(), " Total time: 0:45:00");  // the pause so far counts here

    // The answer is the pause result, then the project and task used when the result creates a
    // task.
    ui_.pause_answer = {c.result, "Home", c.task};
    session().PauseButtonClick();
    EXPECT_EQ(session().state(), SessionState::kRunning);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Records(), c.records_after_resume);
    EXPECT_EQ(log().Item(log().current_task).task, "Design");
    TickUntil(11, 0);
    EXPECT_EQ(log().Item(0).time, c.design_time_at_11);
  }
}

// The pause at 9:20 saves the interval up to then. Stopping while paused must not change that
// file.
TEST_F(SessionTest, StopWhilePausedSavesNothingAndStopWhileRunningSaves) {
  session().NewTask("Acme", "Design");
  TickUntil(9, 20);
  session().PauseButtonClick();
  const QByteArray saved = File();
  TickUntil(9, 40);
  // Neither call adds a row while paused; the row count check below confirms both were refused.
  session().TotalListDblClick(0);  // refused while paused
  session().SwithToTask1Click(0);
  EXPECT_EQ(log().row_count(), 1);
  session().StopButtonClick();
  EXPECT_EQ(File(), saved);
  EXPECT_EQ(session().state(), SessionState::kStopped);
  EXPECT_EQ(session().tray_image(), TrayImage::kIdle);
  const CommandStates& c = session().commands();
  EXPECT_TRUE(c.start_new && !c.pause && !c.pause_down && !c.stop && c.insert_task);
  EXPECT_EQ(log().Item(0).marker, TaskMarker::kNone);

  // After a stop, double-clicking the total list restarts the task in a new row from 9:40. The
  // item total then sums both rows to 0:40 and leaves out the 20 paused minutes.
  session().TotalListDblClick(0);  // runs the task again
  TickUntil(10, 0);
  session().StopButtonClick();
  EXPECT_EQ(Records(),
            QStringList({"9:00:00-9:20:00 (0:20:00) Design", "9:40:00-10:00:00 (0:20:00) Design"}));
  EXPECT_EQ(log().Item(0).time, "0:40:00");
  EXPECT_EQ(log().status_time_text(), " Total time: 0:40:00");
}

// Shutdown writes the running interval to the day log and the plan list; a task with no plan is
// listed with "-".
TEST_F(SessionTest, ShutdownWhileRunningSavesTheIntervalBeforeThePlans) {
  session().NewTask("Acme", "Design");
  TickUntil(9, 5);
  tracker_->Shutdown();
  EXPECT_EQ(Records(), QStringList{"9:00:00-9:05:00 (0:05:00) Design"});
  EXPECT_EQ(ReadWholeFile(folder_.path() + "/plans.lst"), QByteArray("Design=-\r\n"));
}

// The alarm must not fire before the full 30 minutes. The fake answers 1 for the first alarm,
// which extends the plan by ten minutes to 0:40, and 3 for the second, which stops the session.
TEST_F(SessionTest, PlanAlarmFiresOnceAndAgainAfterExtending) {
  session().NewTask("Acme", "Design");
  log().SetItemPlan(0, "0:30:00");
  ui_.alarm_results = {1, 3};
  TickUntil(9, 29, 59);
  EXPECT_TRUE(ui_.Alarms().isEmpty());
  TickUntil(9, 35);
  EXPECT_EQ(ui_.Alarms(), QStringList{"ShowAlarm|Planned time 0:30:00 for|Design|Acme"});
  EXPECT_EQ(log().Item(0).plan, "0:40:00");
  TickUntil(9, 40);
  EXPECT_EQ(ui_.Alarms().size(), 2);
  EXPECT_EQ(session().state(), SessionState::kStopped);  // result 3 stopped it

  Start("[Storage]\r\nTarget=Log\r\n", QTime(10, 0));
  session().NewTask("Acme", "Long");
  log().SetItemPlan(log().current_task, "10:00:00");
  // The fakes outlive the restart, so old calls are cleared; a ten-hour plan must then stay silent
  // over two hours.
  ui_.calls.clear();
  TickUntil(12, 0);
  EXPECT_TRUE(ui_.Alarms().isEmpty());
}

// Answer 2 asks for a new plan through plan_answer and keeps the alarm armed for it. Answer 4
// brings up the main window and disarms the alarm.
TEST_F(SessionTest, AlarmResultsTwoAndFour) {
  session().NewTask("Acme", "Design");
  log().SetItemPlan(0, "0:00:05");
  ui_.alarm_results = {2};
  ui_.plan_answer = QString("0:00:10");
  TickUntil(9, 0, 6);
  EXPECT_EQ(log().Item(0).plan, "0:00:10");
  EXPECT_TRUE(session().plan_alarm_armed());
  ui_.alarm_results = {4};
  TickUntil(9, 0, 11);
  EXPECT_TRUE(ui_.calls.contains("ShowMainWindow"));
  EXPECT_FALSE(session().plan_alarm_armed());
}

// The five-minute interval counts from the task's start at 9:10, not from the tracker's start.
// Nothing is written at 9:14:59, and the save comes at exactly 9:15.
TEST_F(SessionTest, AutomaticSavingOnlyWhileRunning) {
  Start("[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=0:05:00\r\n");
  TickUntil(9, 10);
  EXPECT_EQ(File(), "<none>");  // stopped: nothing to save
  session().NewTask("Acme", "Design");
  TickUntil(9, 14, 59);
  EXPECT_EQ(File(), "<none>");
  TickUntil(9, 15);
  EXPECT_EQ(Records(), QStringList{"9:10:00-9:15:00 (0:05:00) Design"});
  // Each automatic save rewrites the open row with a later end instead of adding a second record.
  TickUntil(9, 20);
  EXPECT_EQ(Records(), QStringList{"9:10:00-9:20:00 (0:10:00) Design"});
  session().PauseButtonClick();
  const QByteArray paused = File();
  TickUntil(9, 40);
  EXPECT_EQ(File(), paused);
}

// Sixty ticks with an unparsable interval still show exactly one message.
TEST_F(SessionTest, BadAutoSaveIntervalIsReportedOnce) {
  Start("[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=often\r\n");
  session().NewTask("Acme", "Design");
  TickUntil(9, 1);
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_TRUE(messages_.shown[0].text.contains("'often' is not a valid time"));
}

// One tick at 0:00:01 closes Design at midnight in the old day's file, creates the new day's file
// with no records, and continues the row from 0:00:00. The item time is one second because the new
// day counts only from midnight.
TEST_F(SessionTest, MidnightClosesTheIntervalInTheOldDayAndGoesOnFromMidnight) {
  Start("[Storage]\r\nTarget=Log\r\n", QTime(23, 50));
  session().NewTask("Acme", "Design");
  clock_.Set(kDay.addDays(1), QTime(0, 0, 1));
  tracker_->Timer1Timer();
  EXPECT_EQ(Records(kDay), QStringList{"23:50:00-0:00:00 (0:10:00) Design"});
  EXPECT_EQ(File(kDay.addDays(1)), QByteArray());  // the new day starts empty
  EXPECT_EQ(Rows(), QStringList{"0:00:00|Design|Acme"});
  EXPECT_EQ(log().Item(0).time, "0:00:01");
  EXPECT_EQ(session().state(), SessionState::kRunning);
  clock_.Set(kDay.addDays(1), QTime(0, 30));
  // Stopping writes only to the new day's file; the old day keeps its single record.
  session().StopButtonClick();
  EXPECT_EQ(Records(kDay.addDays(1)), QStringList{"0:00:00-0:30:00 (0:30:00) Design"});
  EXPECT_EQ(Records(kDay), QStringList{"23:50:00-0:00:00 (0:10:00) Design"});
}

// A duration text wraps at 24 hours, so a row over a whole day would read
// back as no time at all: the day keeps its hours as two rows.
TEST_F(SessionTest, ATaskRunningThroughAWholeDayKeepsItsHours) {
  Start("[Storage]\r\nTarget=Log\r\n", QTime(23, 50));
  session().NewTask("Acme", "Design");
  // Each tick jumps to one second past the next midnight with no ticks in between, so day 1 passes
  // entirely unticked.
  for (int day = 1; day <= 2; ++day) {
    clock_.Set(kDay.addDays(day), QTime(0, 0, 1));
    tracker_->Timer1Timer();
  }
  EXPECT_EQ(Records(kDay.addDays(1)), (QStringList{"0:00:00-12:00:00 (12:00:00) Design",
                                                   "12:00:00-0:00:00 (12:00:00) Design"}));
  clock_.Set(kDay.addDays(2), QTime(0, 30));
  session().StopButtonClick();
  EXPECT_EQ(Records(kDay.addDays(2)), QStringList{"0:00:00-0:30:00 (0:30:00) Design"});
}

// Midnight during a pause ends the pause: the old day keeps only the interval before the pause,
// and Design runs again from 0:00:00.
TEST_F(SessionTest, PausedAtMidnightRunsOnInTheNewDay) {
  Start("[Storage]\r\nTarget=Log\r\n", QTime(23, 0));
  session().NewTask("Acme", "Design");
  clock_.Set(kDay, QTime(23, 30));
  session().PauseButtonClick();
  clock_.Set(kDay.addDays(1), QTime(0, 0, 5));
  tracker_->Timer1Timer();
  EXPECT_EQ(Records(kDay), QStringList{"23:00:00-23:30:00 (0:30:00) Design"});
  EXPECT_EQ(Rows(), QStringList{"0:00:00|Design|Acme"});
  EXPECT_EQ(session().state(), SessionState::kRunning);
}

TEST_F(SessionTest, RolloverWaitsForThePauseDialog) {
  Start("[Storage]\r\nTarget=Log\r\n", QTime(23, 50));
  session().NewTask("Acme", "Design");
  clock_.Set(kDay, QTime(23, 55));
  session().PauseButtonClick();
  ui_.pause_answer = {kCancelPause, "", ""};
  // Runs inside the pause dialog. A tick past midnight there must not switch the log date; the
  // rollover happens on the first tick after the dialog returns.
  ui_.during_pause = [this] {
    clock_.Set(kDay.addDays(1), QTime(0, 0, 2));
    tracker_->Timer1Timer();  // a tick inside the dialog's loop
    EXPECT_EQ(session().log_date(), kDay);
  };
  session().PauseButtonClick();
  tracker_->Timer1Timer();
  EXPECT_EQ(session().log_date(), kDay.addDays(1));
  // With cancel, the pause from 23:55 counts as Design up to midnight in the old day.
  EXPECT_EQ(Records(kDay), QStringList({"23:50:00-23:55:00 (0:05:00) Design",
                                        "23:55:00-0:00:00 (0:05:00) Design"}));
}

// Design starts at 23:59:00 and pauses at 23:59:48. Six ticks later, plus twelve inside the
// dialog, the pause is answered at 0:00:06 on the next day. Skip drops all 18 paused seconds.
// Cancel gives them to Design, 12 before midnight and 6 after. Create gives them to Phone, split
// the same way, and Design resumes at 0:00:06.
TEST_F(SessionTest, PauseAnsweredAfterMidnightCountsEveryMomentOnceInItsDay) {
  const QDate next = kDay.addDays(1);
  struct Case {
    int result;
    QStringList old_day;
    QStringList new_day;
  } cases[] = {
      {kSkipThisTime, {"23:59:00-23:59:48 (0:00:48) Design"}, {"0:00:06-0:10:00 (0:09:54) Design"}},
      // The pause was work on Design: up to midnight, then in the new day.
      {kCancelPause,
       {"23:59:00-23:59:48 (0:00:48) Design", "23:59:48-0:00:00 (0:00:12) Design"},
       {"0:00:00-0:10:00 (0:10:00) Design"}},
      {kCreateTask,
       {"23:59:00-23:59:48 (0:00:48) Design", "23:59:48-0:00:00 (0:00:12) Phone"},
       {"0:00:00-0:00:06 (0:00:06) Phone", "0:00:06-0:10:00 (0:09:54) Design"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    tracker_.reset();
    QFile::remove(DayLogPath(folder_.path(), kDay));
    QFile::remove(DayLogPath(folder_.path(), next));
    Start("[Storage]\r\nTarget=Log\r\n", QTime(23, 59));
    session().NewTask("Acme", "Design");
    TickUntil(23, 59, 48);
    session().PauseButtonClick();
    TickUntil(23, 59, 54);
    ui_.pause_answer = {c.result, "Home", "Phone"};
    ui_.during_pause = [this, next] {
      for (int i = 0; i < 12; ++i) {
        clock_.Advance(kOneSecond);
        tracker_->Timer1Timer();
      }
      // A failed ASSERT here returns only from the lambda, not from the test.
      ASSERT_EQ(clock_.Now(), EncodeDate(next) + EncodeTime(0, 0, 6));
    };
    session().PauseButtonClick();
    // Cleared so the callback cannot run again in this case's later steps.
    ui_.during_pause = nullptr;
    EXPECT_EQ(session().log_date(), next);
    EXPECT_EQ(session().state(), SessionState::kRunning);
    TickUntil(0, 10);
    session().StopButtonClick();
    EXPECT_EQ(Records(kDay), c.old_day);
    EXPECT_EQ(Records(next), c.new_day);
  }
}

TEST_F(SessionTest, TheRunningRowAfterAResolvedPauseIsSavedFromItsStart) {
  // Any save but an automatic one writes the running row up to the last save.
  for (const int result : {kSkipThisTime, kCancelPause}) {
    SCOPED_TRACE(result);
    tracker_.reset();
    QFile::remove(DayLogPath(folder_.path(), kDay));
    Start("[Storage]\r\nTarget=Log\r\n", QTime(9, 0));
    session().NewTask("Acme", "Design");
    At(12, 0);
    session().PauseButtonClick();
    At(13, 0);
    ui_.pause_answer = {result, "", ""};
    session().PauseButtonClick();
    At(13, 30);
    tracker_->SaveToXML(kDay);
    // At 13:30 the running row is written with its end equal to its start: 13:00 when the pause
    // was skipped, 12:00 when it was cancelled.
    const QString running = result == kSkipThisTime ? "13:00:00-13:00:00 (0:00:00) Design"
                                                    : "12:00:00-12:00:00 (0:00:00) Design";
    EXPECT_EQ(Records(), QStringList({"9:00:00-12:00:00 (3:00:00) Design", running}));
  }
}

TEST_F(SessionTest, ShutdownWhileThePauseDialogIsOpenLeavesNoNamelessTask) {
  session().NewTask("Acme", "Design");
  At(9, 30);
  session().PauseButtonClick();
  At(9, 40);
  ui_.pause_answer = {kSkipThisTime, "", ""};
  // Shuts down from inside the pause dialog, before the skip answer is applied.
  ui_.during_pause = [this] { tracker_->Shutdown(); };
  session().PauseButtonClick();
  EXPECT_EQ(session().state(), SessionState::kStopped);
  EXPECT_EQ(Records(), QStringList{"9:00:00-9:30:00 (0:30:00) Design"});
  EXPECT_EQ(Rows(), QStringList{"9:00:00-9:30:00 (0:30:00)|Design|Acme"});
  // After such a shutdown, the session is stopped, the file and rows hold only the interval before
  // the pause, and no row was added for resuming.
  EXPECT_EQ(ReadWholeFile(folder_.path() + "/plans.lst"), "Design=-\r\n");
}

TEST_F(SessionTest, StartJustAfterMidnightKeepsTheLoadedDay) {
  const QDate next = kDay.addDays(1);
  // A record already saved for the new day, loaded when the tracker starts 30 seconds after
  // midnight.
  const QByteArray record =
      "<TaskInstance><TimeStart>0:00:00</TimeStart><TimeEnd>0:00:20</TimeEnd>"
      "<TimeDelta>0:00:20</TimeDelta><Name>Night</Name><Project>Acme</Project>"
      "<TaskId>1</TaskId></TaskInstance>\r\n";
  WriteFileAtomic(DayLogPath(folder_.path(), next), record);
  Start("[Storage]\r\nTarget=Log\r\n", QTime(0, 0, 30), next);
  // Forty seconds of ticks must neither treat the start as a rollover nor rewrite the file, which
  // stays byte for byte as written.
  TickUntil(0, 1, 10);
  EXPECT_EQ(Rows(), QStringList{"0:00:00-0:00:20 (0:00:20)|Night|Acme"});
  EXPECT_EQ(File(next), record);
}

TEST_F(SessionTest, NotesAndCombineSaveThroughTheLink) {
  // Shared, so the call list outlives the link, which the tracker owns.
  auto calls = std::make_shared<QStringList>();
  WriteFileAtomic(folder_.path() + "/ravell.ini", "[Storage]\r\nTarget=Combine\r\n");
  TrackerEnvironment env{folder_.path(), &clock_, &messages_,
                         [calls, this](MessageBoxes&) -> std::unique_ptr<NotesLink> {
                           auto link = std::make_unique<testing::FakeNotesLink>();
                           link->calls = calls;
                           link->rate_list = "Acme=12.50\r\n";
                           link_ = link.get();
                           return link;
                         }};
  clock_.Set(kDay, QTime(9, 0));
  tracker_ = std::make_unique<Tracker>(std::move(env));
  tracker_->Start(nullptr);
  session().NewTask("Acme", "Design");
  clock_.Set(kDay, QTime(9, 30));
  session().StopButtonClick();
  const QString id = log().Row(0).task_id;
  const DateTime day = EncodeDate(kDay);
  // The link gets the start and end as day-plus-time values formatted with six decimals, along
  // with the row's task id.
  EXPECT_EQ(calls->filter("SaveToNotesDoc").value(0),
            QString("SaveToNotesDoc|Design|Acme|%1|12.5|%2|%3")
                .arg(id)
                .arg(day + EncodeTime(9, 0, 0), 0, 'f', 6)
                .arg(day + EncodeTime(9, 30, 0), 0, 'f', 6));
  EXPECT_EQ(Records(), QStringList{"9:00:00-9:30:00 (0:30:00) Design"});

  // The database refusing a save must not cost the day log its copy.
  link_->fail_save = true;
  session().NewTask("Acme", "Mail");
  clock_.Set(kDay, QTime(9, 45));
  session().StopButtonClick();
  EXPECT_EQ(Records(),
            QStringList({"9:00:00-9:30:00 (0:30:00) Design", "9:30:00-9:45:00 (0:15:00) Mail"}));
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_TRUE(messages_.shown[0].text.contains("SaveToNotesDoc failed"));
}

// A whole accelerated day with saving every minute and a midnight inside it:
// whenever the process might die, the files hold all but the last minute, and
// after Stop they hold exactly the elapsed time, nothing twice.
TEST_F(SessionTest, SoakDayWithMinuteSavesAcrossMidnight) {
  // Saves every minute; the day begins at 8:00, so the 24 hours split into 16 before midnight and
  // 8 after.
  Start("[Storage]\r\nTarget=Log\r\n[Options]\r\nAutoSave=Yes\r\nAutoSaveInterval=0:01:00\r\n",
        QTime(8, 0));
  const QDate next = kDay.addDays(1);
  auto saved_seconds = [this, next] {
    qint64 total = 0;
    for (const QDate& day : {kDay, next}) {
      for (const DayLogRecord& r : ReadDayLogRecords(File(day)).records) {
        // Each record's delta text is parsed back into whole seconds.
        total += ToMilliseconds(ParseTime(r.time_delta)) / 1000;
      }
    }
    return total;
  };
  session().NewTask("Acme", "Design");
  const qint64 start = ToMilliseconds(clock_.Now());
  for (int second = 1; second <= 24 * 3600; ++second) {
    clock_.Advance(kOneSecond);
    tracker_->Timer1Timer();
    if (second % 3600 == 0) {
      // Elapsed time uses full date-times, so the difference stays correct after midnight.
      const qint64 elapsed = (ToMilliseconds(clock_.Now()) - start) / 1000;
      const qint64 saved = saved_seconds();
      ASSERT_LE(saved, elapsed) << "at " << second;
      // With a one-minute save interval, at most the last 60 seconds may be unsaved.
      ASSERT_GE(saved, elapsed - 60) << "at " << second;
    }
  }
  session().StopButtonClick();
  EXPECT_EQ(saved_seconds(), 24 * 3600);
  EXPECT_EQ(Records(kDay), QStringList{"8:00:00-0:00:00 (16:00:00) Design"});
  EXPECT_EQ(Records(next), QStringList{"0:00:00-8:00:00 (8:00:00) Design"});
  // The whole run, midnight included, must show no message.
  EXPECT_TRUE(messages_.shown.isEmpty());
}

}  // namespace
}  // namespace ravell
