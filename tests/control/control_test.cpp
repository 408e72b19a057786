// Commands from outside the windows run the windows' own operations: the same
// files byte for byte, the same refusals, and never a message on the screen.
#include "control/trackercontrol.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "../support/rawnames.h"
#include "app/taskform.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "shell/planningdialogs.h"

namespace ravell {
namespace {

using testing::FakeSessionUi;
using testing::RecordingMessages;

// The one day every Side logs to; File() and DayLogPath read the log kept for this date.
const QDate kDay(2004, 3, 7);

// One tracker in a folder of its own; the clock is shared, so two of them
// see the same moments.
struct Side {
  // Settings, projects, to-do tree and any given day log are written before the Tracker exists,
  // since Start loads them; the control is built last, over the started tracker and the same
  // routed messages.
  Side(ManualClock& clock, const QByteArray& day_log = QByteArray()) {
    WriteFileAtomic(folder.path() + "/ravell.ini", "[Storage]\r\nTarget=Log\r\n");
    // The second project's name ends in the byte E9, so the tests can check that names travel as
    // their bytes.
    WriteFileAtomic(folder.path() + "/projects.lst", "Alpha=12.00\r\nCaf\xE9=3.00\r\n");
    WriteFileAtomic(folder.path() + "/todo.tre", "Alpha\r\n\tReport\r\n");
    if (!day_log.isEmpty()) WriteFileAtomic(DayLogPath(folder.path(), kDay), day_log);
    tracker = std::make_unique<Tracker>(TrackerEnvironment{folder.path(), &clock, &routed, {}});
    tracker->Start(nullptr);
    tracker->session().SetUi(&ui);
    // The control shares `routed` with the tracker: during a command it keeps messages from
    // `shown`, and afterwards they reach the screen again.
    control = std::make_unique<TrackerControl>(*tracker, routed);
  }
  // The day's file with the random part of each record id masked.
  QByteArray File() const {
    // Latin-1 maps each byte to one character and back, so toLatin1 returns the file's exact
    // bytes; the regex keeps a 14-digit id's first 8 digits and masks the last 6, e.g.
    // <TaskId>12345678901234</TaskId> becomes <TaskId>12345678######</TaskId>, so the two sides'
    // files can be compared.
    QString text = QString::fromLatin1(ReadWholeFile(DayLogPath(folder.path(), kDay)));
    text.replace(QRegularExpression(QStringLiteral("<TaskId>(\\d{8})\\d{6}</TaskId>")),
                 QStringLiteral("<TaskId>\\1######</TaskId>"));
    return text.toLatin1();
  }
  QByteArray ToDo() const { return ReadWholeFile(folder.path() + "/todo.tre"); }
  QStringList Rows() const {
    QStringList rows;
    const DayLog& log = tracker->day_log();
    for (int i = 0; i < log.row_count(); ++i) {
      // One string per row, such as "8:00:00-8:30:00 (0:30:00)|Old|Alpha".
      rows << log.Row(i).time_frame + '|' + log.Row(i).task + '|' + log.Row(i).project;
    }
    return rows;
  }

  QTemporaryDir folder;
  RecordingMessages shown;  // what reached the screen
  // Declared after `shown`, which it takes by reference, so members built in declaration order
  // construct `shown` first.
  RoutedMessages routed{shown};
  FakeSessionUi ui;
  // The control is declared after the tracker, so it is destroyed first; the folder is destroyed
  // last, after both.
  std::unique_ptr<Tracker> tracker;
  std::unique_ptr<TrackerControl> control;
};

class ControlTest : public ::testing::Test {
 protected:
  void At(int h, int m) {
    clock_.Set(kDay, QTime(h, m));
    // Both sides see the same moment and run their timer step, so their files stay comparable.
    for (Side* side : {&window_, &outside_}) side->tracker->Timer1Timer();
  }
  // The task dialog's "New" as the window runs it, without the widgets.
  static void NewInWindow(Side& side, const QString& task, const QString& project) {
    // Runs the dialog's own name check and confirm; Confirm gets the checked names, not the raw
    // ones, as the dialog passes them.
    const TaskForm form(MakeTaskDialogHooks(*side.tracker));
    const TaskForm::NameCheck check = form.CheckNames(project, task);
    ASSERT_TRUE(check.problem.isEmpty()) << check.problem.toStdString();
    form.Confirm(check.project, check.task, QTime(), QTime());
  }

  // Both fixture sides start at 9:00 on kDay.
  ManualClock clock_{EncodeDate(kDay) + EncodeTime(9, 0, 0)};
  // Declared after clock_, which they take by reference.
  Side window_{clock_};
  Side outside_{clock_};
};

TEST_F(ControlTest, StartsLandInTheFilesAsTheTaskDialogsDo) {
  // Blanks are trimmed, empty names get their defaults, a name's bytes stay.
  const QString cafe = FromFileText(testing::kCafeE9);
  const struct {
    QString task, project;
  } starts[] = {{" Report ", "Alpha"}, {"", "Alpha"}, {cafe, cafe}, {"Mail", ""}, {"", ""}};
  // Starts fall at 9:10, 9:20, 9:30, 9:40 and 9:50, and the stop comes at 10:00.
  int minute = 0;
  for (const auto& start : starts) {
    At(9, minute += 10);
    NewInWindow(window_, start.task, start.project);
    outside_.control->Start(start.task, start.project);
  }
  At(10, 0);
  window_.tracker->session().StopButtonClick();
  outside_.control->Stop();

  EXPECT_EQ(outside_.Rows(), window_.Rows());
  EXPECT_EQ(outside_.File(), window_.File());
  // The E9 name is stored as its raw byte in the day's file.
  EXPECT_TRUE(outside_.File().contains("\t<Name>" + testing::kCafeE9 + "</Name>\t"));
  // The to-do tree learnt the same tasks, the default one among them.
  EXPECT_EQ(outside_.ToDo(), window_.ToDo());
  // The empty task names fell back to the default task, which the to-do tree learnt.
  EXPECT_TRUE(outside_.ToDo().contains("\tWorking on project\r\n"));
  EXPECT_TRUE(outside_.shown.shown.isEmpty());
}

TEST_F(ControlTest, EndsAPauseAsThePauseDialogsButtonsDo) {
  const QString cafe = FromFileText(testing::kCafeE9);
  for (const PauseOutcome how : {kCreateTask, kCancelPause, kSkipThisTime}) {
    SCOPED_TRACE(how);
    // Each outcome gets its own clock and pair of sides, so one run's records never meet
    // another's.
    ManualClock clock;
    clock.Set(kDay, QTime(10, 0));
    Side window(clock), outside(clock);
    NewInWindow(window, "Report", "Alpha");
    outside.control->Start("Report", "Alpha");
    clock.Set(kDay, QTime(10, 30));
    window.tracker->session().PauseButtonClick();
    outside.control->Pause();
    clock.Set(kDay, QTime(10, 45));
    // The window's fake dialog answers with this outcome and names; the same ones go to
    // ResolvePause below.
    window.ui.pause_answer = {how, cafe, "Call"};
    // A second PauseButtonClick ends the pause and brings up the pause dialog.
    window.tracker->session().PauseButtonClick();
    outside.control->ResolvePause(how, "Call", cafe);
    EXPECT_TRUE(outside.ui.calls.isEmpty()) << "no dialog asked";
    clock.Set(kDay, QTime(11, 0));
    window.tracker->session().StopButtonClick();
    outside.control->Stop();

    EXPECT_EQ(outside.Rows(), window.Rows());
    EXPECT_EQ(outside.File(), window.File());
    EXPECT_EQ(outside.ToDo(), window.ToDo());
  }
}

TEST_F(ControlTest, RefusesWhatTheWindowDoesNotOfferAndChangesNothing) {
  Side& side = outside_;
  TrackerControl& control = *side.control;
  // Checks that the command throws a kRefused ControlError and leaves the rows as they were, then
  // returns its message; a command that does not throw is recorded as a failure and yields an
  // empty message.
  const auto refused = [&](const std::function<void()>& command) -> QString {
    const QStringList rows = side.Rows();
    try {
      command();
    } catch (const ControlError& e) {
      EXPECT_EQ(e.kind(), ControlError::Kind::kRefused);
      EXPECT_EQ(side.Rows(), rows);
      return e.message();
    }
    ADD_FAILURE() << "not refused";
    return QString();
  };
  EXPECT_EQ(refused([&] { control.Stop(); }), "No task is running.");
  EXPECT_EQ(refused([&] { control.Pause(); }), "No task is running.");
  EXPECT_EQ(refused([&] { control.ResolvePause(kSkipThisTime); }), "No task is paused.");
  // Switch takes a zero-based index, and the refusal counts from one: index 0 is "task 1".
  EXPECT_EQ(refused([&] { control.Switch(0); }), "The task list has no task 1.");
  EXPECT_EQ(refused([&] { control.Start("Tab\there", "Alpha"); }),
            "Task and project names cannot hold tabs or line breaks.");

  // The same task under two projects makes a bare "Report" ambiguous.
  control.Start("Report", "Alpha");
  control.Start("Report", "Beta");
  EXPECT_EQ(refused([&] { control.FindTask("Report", QString()); }),
            "The task list has \"Report\" in more than one project; name the project.");
  // The second task in the list, Report in Beta, is at index 1.
  EXPECT_EQ(control.FindTask("Report", "Beta"), 1);

  control.Pause();
  const QString paused = "No task can be started while a task is paused; resume it first.";
  EXPECT_EQ(refused([&] { control.Start("Other", "Alpha"); }), paused);
  EXPECT_EQ(refused([&] { control.Switch(0); }), paused);
  EXPECT_EQ(refused([&] { control.Pause(); }), "The task is paused already.");

  // While a dialog waits for the user, commands wait as the window's do:
  // any modal dialog, and the pause dialog, whose row is not settled yet.
  TrackerControl busy(*side.tracker, side.routed, [] { return true; });
  // This control's third argument always answers that a modal dialog is open, so even Stop is
  // refused.
  EXPECT_TRUE(refused([&] { busy.Stop(); }).contains("answer it first"));
  QStringList during_pause;
  // Runs from inside the pause dialog, while its row is not settled yet.
  side.ui.during_pause = [&] {
    during_pause << refused([&] { control.Stop(); }) << refused([&] { control.Start("X", ""); });
  };
  side.tracker->session().PauseButtonClick();  // ends the pause: the dialog shows
  // Confirms the hook ran exactly once, so both refusals were seen.
  ASSERT_EQ(during_pause.size(), 2);
  EXPECT_TRUE(during_pause[0].contains("answer it first"));
  EXPECT_TRUE(during_pause[1].contains("answer it first"));

  EXPECT_EQ(refused([&] { control.Insert("Old", "Alpha", "9:00:00", "8:00:00"); }),
            "A record cannot end before it starts.");
  // The refusal quotes the text that failed to parse.
  EXPECT_EQ(refused([&] { control.Insert("Old", "Alpha", "nine", "10:00:00"); }),
            "'nine' is not a valid time");
  EXPECT_TRUE(side.shown.shown.isEmpty());
}

TEST_F(ControlTest, AnErrorOnTheWayIsAnsweredNotShown) {
  Side& side = outside_;
  side.control->Start("Report", "Alpha");
  // The day's file cannot be written: a folder stands in its place.
  const QString path = DayLogPath(side.folder.path(), kDay);
  QFile::remove(path);
  // A folder at the log's path makes the stop's save fail.
  ASSERT_TRUE(QDir().mkpath(path));
  At(9, 30);
  try {
    side.control->Stop();
    ADD_FAILURE() << "no error";
  } catch (const ControlError& e) {
    // kFailed rather than kRefused: the command ran, but its save did not.
    EXPECT_EQ(e.kind(), ControlError::Kind::kFailed);
    EXPECT_FALSE(e.message().isEmpty());
  }
  // The command completed in memory, as it does from the window.
  EXPECT_EQ(side.tracker->session().state(), SessionState::kStopped);
  EXPECT_TRUE(side.shown.shown.isEmpty());
  // Outside a command, messages reach the screen again.
  side.routed.Show("later", QString(), MsgIcon::kError, MsgButtons::kOk);
  EXPECT_EQ(side.shown.Texts(), QStringList{"later"});
}

TEST_F(ControlTest, InsertsAsInsertToLogDoes) {
  Side& side = outside_;
  side.control->Insert(" Old ", "Alpha", "8:00:00", "8:30:00");
  // The blanks around " Old " are trimmed.
  EXPECT_EQ(side.Rows(), QStringList{"8:00:00-8:30:00 (0:30:00)|Old|Alpha"});
  At(9, 0);
  side.control->Start("Report", "Alpha");
  // A record after the running task's start: LogEdit's own refusal.
  try {
    side.control->Insert("Late", "Alpha", "9:10:00", "9:20:00");
    ADD_FAILURE() << "inserted after the running task's start";
  } catch (const ControlError& e) {
    EXPECT_TRUE(e.message().startsWith("While a task runs")) << e.message().toStdString();
  }
  // Only the inserted Old row and the running Report row.
  EXPECT_EQ(side.Rows().size(), 2);
}

TEST_F(ControlTest, StatusGivesTheFiguresOfTheWindow) {
  Side& side = outside_;
  side.control->Insert("Old", "Alpha", "8:00:00", "8:30:00");
  side.control->Start("Report", "Alpha");
  At(9, 30);
  // Report ran 9:00 to 9:30 at Alpha's 12.00, which gives 6.00; adding the 0:30 Old row gives
  // 1:00:00 and 12.00 for the day.
  ControlStatus status = side.control->Status();
  EXPECT_EQ(status.state, SessionState::kRunning);
  EXPECT_EQ(status.task, "Report");
  EXPECT_EQ(status.project, "Alpha");
  EXPECT_EQ(status.time, "0:30:00");
  EXPECT_EQ(status.earnings, "6.00");
  EXPECT_EQ(status.day_time, "1:00:00");
  EXPECT_EQ(status.day_earnings, "12.00");
  ASSERT_EQ(status.tasks.size(), 2);
  // tasks[0] is Old; tasks[1], the running Report, is marked.
  EXPECT_EQ(status.tasks[1].marker, TaskMarker::kRunning);

  // A pause is no work.
  side.control->Pause();
  // Twenty paused minutes leave the day's time at 1:00:00.
  At(9, 50);
  status = side.control->Status();
  EXPECT_EQ(status.state, SessionState::kPaused);
  EXPECT_EQ(status.task, "Report");
  EXPECT_EQ(status.day_time, "1:00:00");

  side.control->Stop();
  status = side.control->Status();
  EXPECT_EQ(status.state, SessionState::kStopped);
  // Once stopped, no task is named, but the day's time stays.
  EXPECT_EQ(status.task, "");
  EXPECT_EQ(status.day_time, "1:00:00");
}

}  // namespace
}  // namespace ravell
