// Time away while a task runs, and reminders, driven by a scripted clock and
// a scripted desktop idle time.
#include "core/awaywatch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "../support/scriptedidle.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/timetext.h"

namespace ravell {

using testing::ScriptedIdle;
namespace {

const QDate kDay(2004, 3, 7);
const QDate kNext = kDay.addDays(1);
// Ten minutes of idle time start an absence. The questions below date its start from the last
// input, not from the moment the ten minutes ran out.
const QByteArray kIdleIni =
    "[Storage]\r\nTarget=Log\r\n[Options]\r\nIdleDetection=Yes\r\nIdleTime=0:10:00\r\n";
// Sleep detection alone: in these tests an absence comes from a jump of time between ticks or from
// the sleep signal.
const QByteArray kSleepIni = "[Storage]\r\nTarget=Log\r\n[Options]\r\nSleepDetection=Yes\r\n";

// Counts pending notices and records each question's text and stop caption. while_open runs before
// the reply is returned, and stands for time the user spends with the question open.
class ScriptedAwayUi : public AwayUi {
 public:
  void AbsencePending() override { ++pending_calls; }
  std::optional<AwayReply> AskAway(const AwayQuestion& question) override {
    questions << question.text;
    stop_captions << question.stop_caption;
    if (while_open) while_open();
    return reply;
  }
  int pending_calls = 0;
  QStringList questions, stop_captions;
  std::optional<AwayReply> reply;
  std::function<void()> while_open;
};

class RecordingNotifier : public Notifier {
 public:
  explicit RecordingNotifier(const Clock& clock) : clock_(clock) {}
  // Prefixes each notice with the clock's time, e.g. "8:15:00 No task is running", so tests can
  // check when a reminder fired.
  void Notify(const QString& text) override { shown << FormatTime(clock_.Now()) + " " + text; }
  QStringList shown;

 private:
  const Clock& clock_;
};

class AwayTest : public ::testing::Test {
 protected:
  void Start(const QByteArray& ini, QTime at, QDate day = kDay) {
    // Ends the previous case's tracker before its day logs are removed and the settings are
    // rewritten.
    tracker_.reset();
    // Clears kDay and the three days after it, which covers the most midnights any case crosses.
    for (int d = 0; d < 4; ++d) QFile::remove(DayLogPath(folder_.path(), kDay.addDays(d)));
    WriteFileAtomic(folder_.path() + "/ravell.ini", ini);
    WriteFileAtomic(folder_.path() + "/projects.lst", "Acme=20.00\r\nHome=\r\n");
    clock_.Set(day, at);
    TrackerEnvironment env{folder_.path(), &clock_, &messages_, {}};
    tracker_ = std::make_unique<Tracker>(std::move(env));
    tracker_->Start(nullptr);
    tracker_->session().SetUi(&session_ui_);
    tracker_->session().SetToDo(&todo_);
    // A fresh object clears the counts, questions, reply and while_open left by the previous case.
    ui_ = ScriptedAwayUi();
    tracker_->away().SetUi(&ui_);
    tracker_->away().SetIdleSource(&idle_);
    tracker_->reminders().SetNotifier(&notes_);
    notes_.shown.clear();
    // ScriptedIdle starts with its last input at 0, so without this the first reading would be the
    // whole clock value as idle time.
    idle_.Input();
  }

  TaskSession& session() { return tracker_->session(); }
  AwayWatch& away() { return tracker_->away(); }
  void Tick(qint64 seconds = 1) {
    // The clock moves first, so the timer pass sees the elapsed time as a real tick would.
    clock_.Advance(seconds * kOneSecond);
    tracker_->Timer1Timer();
  }
  // Ticks in steps up to the given time, which may be on the next day.
  void TickUntil(QDate day, int h, int m, int s = 0, int step = 1) {
    const qint64 end = ToMilliseconds(EncodeDate(day) + EncodeTime(h, m, s));
    while (ToMilliseconds(clock_.Now()) < end) {
      // Steps of step seconds, the last one cut to the time left rounded up to whole seconds so
      // the clock lands on the end: 5 s left with step 7 gives a final Tick(5).
      Tick(std::min<qint64>(step, (end - ToMilliseconds(clock_.Now()) + 999) / 1000));
    }
  }
  void TickUntil(int h, int m, int s = 0, int step = 1) {
    // Uses the clock's current date, so the end must lie later that day or no tick runs.
    TickUntil(clock_.TodayDate(), h, m, s, step);
  }
  // Active until then: input every second.
  void WorkUntil(QDate day, int h, int m) {
    const qint64 end = ToMilliseconds(EncodeDate(day) + EncodeTime(h, m, 0));
    while (ToMilliseconds(clock_.Now()) < end) {
      Tick();
      // Input after every tick keeps the idle time at most one second on each tick.
      idle_.Input();
    }
  }
  // Input now, and the tick that sees it.
  void ComeBack() {
    // The return is stamped at the input time; the tick one second later is what notices it.
    idle_.Input();
    Tick();
  }
  QStringList Records(const QDate& day = kDay) {
    const QString path = DayLogPath(folder_.path(), day);
    QStringList out;
    if (!QFile::exists(path)) return {"<none>"};
    for (const DayLogRecord& r : ReadDayLogRecords(ReadWholeFile(path)).records) {
      // Each row as "start-end (delta) name".
      out << QString("%1-%2 (%3) %4").arg(r.time_start, r.time_end, r.time_delta, r.name);
    }
    return out;
  }

  QTemporaryDir folder_;
  ManualClock clock_;
  testing::RecordingMessages messages_;
  testing::FakeSessionUi session_ui_;
  testing::RecordingToDo todo_;
  ScriptedIdle idle_{clock_};
  ScriptedAwayUi ui_;
  RecordingNotifier notes_{clock_};
  std::unique_ptr<Tracker> tracker_;
};

// Every reply names Home/Meeting as the other task; in these tests only kRecordAsOther records it,
// as the to-do check shows.
AwayReply Reply(AbsenceAnswer answer) { return {answer, "Home", "Meeting"}; }

TEST_F(AwayTest, EachAnswerOnARunningTask) {
  struct Case {
    AbsenceAnswer answer;
    QStringList after_answer;  // the day log file right after the answer
    QStringList at_eleven;     // after Stop at 11:00
  } cases[] = {
      {AbsenceAnswer::kKeep, {"<none>"}, {"9:00:00-11:00:00 (2:00:00) Design"}},
      {AbsenceAnswer::kDiscard,
       {"9:00:00-10:00:00 (1:00:00) Design"},
       {"9:00:00-10:00:00 (1:00:00) Design", "10:30:00-11:00:00 (0:30:00) Design"}},
      {AbsenceAnswer::kStopAtStart,
       {"9:00:00-10:00:00 (1:00:00) Design"},
       {"9:00:00-10:00:00 (1:00:00) Design"}},
      {AbsenceAnswer::kRecordAsOther,
       {"9:00:00-10:00:00 (1:00:00) Design", "10:00:00-10:30:00 (0:30:00) Meeting",
        "10:30:00-10:30:00 (0:00:00) Design"},
       {"9:00:00-10:00:00 (1:00:00) Design", "10:00:00-10:30:00 (0:30:00) Meeting",
        "10:30:00-11:00:00 (0:30:00) Design"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Start resets the tracker, files and fakes, so each answer runs on a fresh day.
    Start(kIdleIni, QTime(9, 0));
    session().NewTask("Acme", "Design");
    // Active to 10:00, then idle ticks in 7 s steps to 10:30: the absence is open, but no notice
    // has been sent yet.
    WorkUntil(kDay, 10, 0);
    TickUntil(10, 30, 0, 7);
    EXPECT_TRUE(away().away());
    EXPECT_EQ(ui_.pending_calls, 0);
    ComeBack();  // input at 10:30:00, seen at 10:30:01
    // The return sends one notice; the question itself waits until AskPending.
    ASSERT_EQ(ui_.pending_calls, 1);
    ui_.reply = Reply(c.answer);
    // The user reads the question for two minutes: that is work again.
    ui_.while_open = [this] { WorkUntil(kDay, 10, 32); };
    away().AskPending();
    EXPECT_EQ(ui_.questions, QStringList{"You were away from 10:00:00 to 10:30:00 (0:30:00) "
                                         "while Design (Acme) was running."});
    EXPECT_EQ(ui_.stop_captions, QStringList{"Stop at 10:00:00"});
    // With kKeep the day file is not written yet; every other answer writes the 9:00 to 10:00 part
    // at once.
    EXPECT_EQ(Records(), c.after_answer);
    EXPECT_EQ(session().state(), c.answer == AbsenceAnswer::kStopAtStart ? SessionState::kStopped
                                                                         : SessionState::kRunning);
    WorkUntil(kDay, 11, 0);
    // Stop writes whatever still runs, which shows how the answer cut the task.
    session().StopButtonClick();
    EXPECT_EQ(Records(), c.at_eleven);
    EXPECT_EQ(todo_.added, c.answer == AbsenceAnswer::kRecordAsOther ? QStringList{"Home/Meeting"}
                                                                     : QStringList{});
    todo_.added.clear();
    // No answer leads to a message box here.
    EXPECT_TRUE(messages_.shown.isEmpty());
  }
}

// Away from 23:30 to 0:30 a day or more later, awake (idle, every second
// ticks) or asleep (no tick at all until waking): every day holds its part.
// A whole day is two rows, split at noon: one would read back as no time.
TEST_F(AwayTest, AnAbsenceOverMidnightIsSplitThere) {
  const QStringList whole = {"0:00:00-12:00:00 (12:00:00) Design",
                             "12:00:00-0:00:00 (12:00:00) Design"};
  struct Case {
    AbsenceAnswer answer;
    int midnights;
    bool asleep;
    QList<QStringList> days;  // the records of each day from the first on
  } cases[] = {
      {AbsenceAnswer::kKeep,
       1,
       false,
       {{"23:00:00-0:00:00 (1:00:00) Design"}, {"0:00:00-1:00:00 (1:00:00) Design"}}},
      {AbsenceAnswer::kDiscard,
       1,
       false,
       {{"23:00:00-23:30:00 (0:30:00) Design"}, {"0:30:00-1:00:00 (0:30:00) Design"}}},
      {AbsenceAnswer::kStopAtStart, 1, false, {{"23:00:00-23:30:00 (0:30:00) Design"}, {}}},
      {AbsenceAnswer::kRecordAsOther,
       1,
       false,
       {{"23:00:00-23:30:00 (0:30:00) Design", "23:30:00-0:00:00 (0:30:00) Meeting"},
        {"0:00:00-0:30:00 (0:30:00) Meeting", "0:30:00-1:00:00 (0:30:00) Design"}}},
      {AbsenceAnswer::kKeep,
       2,
       false,
       {{"23:00:00-0:00:00 (1:00:00) Design"}, whole, {"0:00:00-1:00:00 (1:00:00) Design"}}},
      {AbsenceAnswer::kKeep,
       1,
       true,
       {{"23:00:00-0:00:00 (1:00:00) Design"}, {"0:00:00-1:00:00 (1:00:00) Design"}}},
      // Days no tick saw are kept as well as those one did.
      {AbsenceAnswer::kKeep,
       2,
       true,
       {{"23:00:00-0:00:00 (1:00:00) Design"}, whole, {"0:00:00-1:00:00 (1:00:00) Design"}}},
      {AbsenceAnswer::kKeep,
       3,
       true,
       {{"23:00:00-0:00:00 (1:00:00) Design"}, whole, whole, {"0:00:00-1:00:00 (1:00:00) Design"}}},
      {AbsenceAnswer::kDiscard,
       2,
       true,
       {{"23:00:00-23:30:00 (0:30:00) Design"}, {}, {"0:30:00-1:00:00 (0:30:00) Design"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("answer %1, %2 midnights%3")
                     .arg(static_cast<int>(c.answer))
                     .arg(c.midnights)
                     .arg(c.asleep ? ", asleep" : "")
                     .toStdString());
    const QDate last = kDay.addDays(c.midnights);
    // AutoSave every five minutes writes the running task into the first day's file before any
    // answer, which the checks on kDay read.
    Start((c.asleep ? kSleepIni : kIdleIni) + "AutoSave=Yes\r\nAutoSaveInterval=0:05:00\r\n",
          QTime(23, 0));
    session().NewTask("Acme", "Design");
    WorkUntil(kDay, 23, 30);
    if (c.asleep) {
      // Asleep: the clock jumps straight to 0:30 on the last day, and one tick that does not move
      // it sees the jump.
      clock_.Advance(EncodeDate(last) + EncodeTime(0, 30, 0) - clock_.Now());
      Tick(0);
    } else {
      // Awake: idle ticks of 7 s per midnight crossed, so a longer absence takes about the same
      // number of ticks.
      TickUntil(last, 0, 30, 0, 7 * c.midnights);
      ComeBack();
    }
    ASSERT_EQ(ui_.pending_calls, 1);
    // Away at midnight: the day waits, so the answer can still reach it, and
    // its file never holds a row running into the next day.
    EXPECT_EQ(session().log_date(), kDay);
    ASSERT_EQ(Records(kDay).size(), 1);
    EXPECT_TRUE(Records(kDay)[0].startsWith("23:00:00-23:")) << Records(kDay)[0].toStdString();
    ui_.reply = Reply(c.answer);
    away().AskPending();
    EXPECT_EQ(ui_.questions, QStringList{QString("You were away from 23:30:00 to 0:30:00 (%1) "
                                                 "while Design (Acme) was running.")
                                             .arg(HoursText((24 * c.midnights - 23) * 3600000LL))});
    // Once answered, the held log date catches up to the last day.
    EXPECT_EQ(session().log_date(), last);
    WorkUntil(last, 1, 0);
    session().StopButtonClick();
    // Checks the file of each day from kDay to the last one.
    for (int d = 0; d <= c.midnights; ++d) {
      SCOPED_TRACE(d);
      EXPECT_EQ(Records(kDay.addDays(d)), c.days[d]);
    }
  }
}

TEST_F(AwayTest, NoQuestionWhilePausedOrStopped) {
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused);
    Start(kIdleIni, QTime(9, 0));
    session().NewTask("Acme", "Design");
    WorkUntil(kDay, 10, 0);
    if (paused) {
      session().PauseButtonClick();
    } else {
      session().StopButtonClick();
    }
    TickUntil(10, 30, 0, 7);
    ComeBack();
    // While paused or stopped, idle and return open no absence, send no notice and hold no day.
    EXPECT_EQ(ui_.pending_calls, 0);
    EXPECT_FALSE(away().away());
    EXPECT_FALSE(session().rollover_held());
  }
}

TEST_F(AwayTest, WhenTheDesktopStopsTellingTheTimeIsKeptAndNoDayWaits) {
  Start(kIdleIni, QTime(23, 0));
  session().NewTask("Acme", "Design");
  WorkUntil(kDay, 23, 30);
  // Idle since 23:30; by 23:50 the absence holds the day from rolling over.
  TickUntil(23, 50, 0, 7);
  EXPECT_TRUE(session().rollover_held());
  // From here IdleMs reports no value.
  idle_.unknown = true;
  TickUntil(kNext, 0, 10, 0, 7);
  // With no idle reading the absence ends without a question, the day rolls over, and the whole
  // hour stays with Design.
  EXPECT_FALSE(away().away());
  EXPECT_EQ(session().log_date(), kNext);
  EXPECT_EQ(Records(kDay), QStringList{"23:00:00-0:00:00 (1:00:00) Design"});
  EXPECT_EQ(ui_.pending_calls, 0);
}

TEST_F(AwayTest, SleepIsSeenByAJumpOfRealTimeNotByASetClock) {
  Start(kSleepIni, QTime(9, 0));
  session().NewTask("Acme", "Design");
  TickUntil(12, 0);
  clock_.SetWallClock(kOneSecond * 3600);  // the clock set by hand: no time passed
  Tick();
  EXPECT_EQ(ui_.pending_calls, 0);
  // Sets the wall clock back so it matches again; neither change counts as elapsed time.
  clock_.SetWallClock(-kOneSecond * 3600);
  TickUntil(12, 0, 10);
  clock_.Advance(kOneSecond * 3600);  // asleep for an hour: no ticks
  // This tick comes 1:00:01 after the one at 12:00:10, and the absence runs from that tick to this
  // one.
  Tick();
  ASSERT_EQ(ui_.pending_calls, 1);
  ui_.reply = Reply(AbsenceAnswer::kDiscard);
  away().AskPending();
  EXPECT_EQ(ui_.questions, QStringList{"You were away from 12:00:10 to 13:00:11 (1:00:01) "
                                       "while Design (Acme) was running."});
  TickUntil(13, 30);
  session().StopButtonClick();
  // Discard drops 12:00:10 to 13:00:11, and the task resumes at the tick that saw the jump.
  EXPECT_EQ(Records(), QStringList({"9:00:00-12:00:10 (3:00:10) Design",
                                    "13:00:11-13:30:00 (0:29:49) Design"}));
}

TEST_F(AwayTest, TheSystemsSleepSignalIsAskedOnce) {
  Start(kSleepIni, QTime(9, 0));
  session().NewTask("Acme", "Design");
  TickUntil(10, 0);
  away().PrepareForSleep(true);
  clock_.Advance(kOneSecond * 1800);
  away().PrepareForSleep(false);
  Tick();
  // A second tick sends no second notice for the same sleep.
  Tick();
  ASSERT_EQ(ui_.pending_calls, 1);
  ui_.reply = Reply(AbsenceAnswer::kStopAtStart);
  away().AskPending();
  // The span runs from the sleep signal to the wake signal, not to the tick that follows.
  EXPECT_EQ(ui_.questions, QStringList{"You were away from 10:00:00 to 10:30:00 (0:30:00) "
                                       "while Design (Acme) was running."});
  EXPECT_EQ(Records(), QStringList{"9:00:00-10:00:00 (1:00:00) Design"});
}

TEST_F(AwayTest, IdleBeforeASleepStartsTheAbsence) {
  Start(kIdleIni + "SleepDetection=Yes\r\n", QTime(9, 0));
  session().NewTask("Acme", "Design");
  WorkUntil(kDay, 10, 0);
  // Idle since the last input at 10:00; ticks in 7 s steps to 10:20.
  TickUntil(10, 20, 0, 7);
  clock_.Advance(kOneSecond * 3600);  // then the machine slept
  Tick();
  EXPECT_EQ(ui_.pending_calls, 0);  // woke, but no input yet
  TickUntil(11, 25);
  ComeBack();
  ASSERT_EQ(ui_.pending_calls, 1);
  away().AskPending();
  // The absence starts at the last input, not at the sleep, and ends at the input at 11:25, with
  // the slept hour inside it.
  EXPECT_EQ(ui_.questions, QStringList{"You were away from 10:00:00 to 11:25:00 (1:25:00) "
                                       "while Design (Acme) was running."});
}

// The answer comes late: it must neither lose nor invent a moment.
TEST_F(AwayTest, WhileTheQuestionIsOpen) {
  {
    SCOPED_TRACE("the task is stopped another way");
    Start(kIdleIni, QTime(9, 0));
    session().NewTask("Acme", "Design");
    WorkUntil(kDay, 10, 0);
    TickUntil(10, 30, 0, 7);
    ComeBack();
    ui_.reply = Reply(AbsenceAnswer::kDiscard);
    // The task is stopped at 10:35 while the question is open, so the discard that arrives later
    // finds nothing to cut and the record runs unbroken.
    ui_.while_open = [this] {
      TickUntil(10, 35);
      session().StopButtonClick();
    };
    away().AskPending();
    EXPECT_EQ(Records(), QStringList{"9:00:00-10:35:00 (1:35:00) Design"});
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].text.contains("the answer was not applied"));
  }
  {
    SCOPED_TRACE("a midnight passes");
    Start(kIdleIni, QTime(22, 0));
    session().NewTask("Acme", "Design");
    WorkUntil(kDay, 23, 20);
    TickUntil(23, 40, 0, 7);
    ComeBack();
    ui_.reply = Reply(AbsenceAnswer::kDiscard);
    ui_.while_open = [this] {
      WorkUntil(kNext, 0, 10);
      // While the question is open the day stays held, even past midnight.
      EXPECT_EQ(session().log_date(), kDay);
    };
    away().AskPending();
    EXPECT_EQ(session().log_date(), kNext);
    WorkUntil(kNext, 0, 30);
    session().StopButtonClick();
    // Discard removed 23:20 to 23:40, and the rest of Design is split at midnight between the two
    // days.
    EXPECT_EQ(Records(kDay), QStringList({"22:00:00-23:20:00 (1:20:00) Design",
                                          "23:40:00-0:00:00 (0:20:00) Design"}));
    EXPECT_EQ(Records(kNext), QStringList{"0:00:00-0:30:00 (0:30:00) Design"});
  }
  {
    SCOPED_TRACE("the tracker shuts down after midnight");
    Start(kIdleIni, QTime(23, 0));
    session().NewTask("Acme", "Design");
    WorkUntil(kDay, 23, 30);
    TickUntil(kNext, 0, 30, 0, 7);
    ComeBack();
    ui_.reply = Reply(AbsenceAnswer::kDiscard);
    ui_.while_open = [this] {
      WorkUntil(kNext, 0, 40);
      // Shutdown during the question at 0:40 stops the task. The absence stays recorded as work,
      // split at midnight, and the late discard is not applied.
      tracker_->Shutdown();
    };
    away().AskPending();
    EXPECT_EQ(session().state(), SessionState::kStopped);
    EXPECT_EQ(Records(kDay), QStringList{"23:00:00-0:00:00 (1:00:00) Design"});
    EXPECT_EQ(Records(kNext), QStringList{"0:00:00-0:40:00 (0:40:00) Design"});
  }
}

TEST_F(AwayTest, BadTimeTextsAreSaidOnceAndMeanOff) {
  for (const char* key : {"IdleTime", "RemindNoTask", "RemindLongTask"}) {
    SCOPED_TRACE(key);
    messages_.shown.clear();
    // No Storage section, and the one key holds text that is not a time.
    Start("[Options]\r\nIdleDetection=Yes\r\n" + QByteArray(key) + "=soon\r\n", QTime(9, 0));
    session().NewTask("Acme", "Design");
    TickUntil(9, 30, 0, 7);
    ComeBack();
    // One message per bad key, even across the many ticks before the return.
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].text.contains(key));
    EXPECT_TRUE(messages_.shown[0].text.contains("'soon' is not a valid time"));
  }
}

TEST_F(AwayTest, ReminderTiming) {
  Start(
      "[Storage]\r\nTarget=Log\r\n[Options]\r\nRemindNoTask=0:15:00\r\n"
      "RemindLongTask=2:00:00\r\n",
      QTime(8, 0));
  WorkUntil(kDay, 8, 14);
  EXPECT_TRUE(notes_.shown.isEmpty());
  WorkUntil(kDay, 8, 20);
  TickUntil(9, 0, 0, 5);  // away from the desk: that time does not count
  WorkUntil(kDay, 9, 10);
  // 15 minutes active: 8:00 to 8:20, five idle minutes that still count as
  // active, and from 9:00 on (ticks of the idle span count to the second).
  ASSERT_EQ(notes_.shown.size(), 2);
  EXPECT_EQ(notes_.shown[0], "8:15:00 No task is running");
  EXPECT_TRUE(notes_.shown[1].startsWith("9:05:")) << notes_.shown[1].toStdString();
  EXPECT_TRUE(notes_.shown[1].endsWith(" No task is running"));
  notes_.shown.clear();
  session().NewTask("Acme", "Design");
  TickUntil(15, 0, 0, 5);
  // The task starts at 9:10, and with no idle detection a reminder fires after each two hours it
  // has run: 11:10 and 13:10, with none left before 15:00.
  EXPECT_EQ(notes_.shown, QStringList({"11:10:00 Design has been running for 2:00:00",
                                       "13:10:00 Design has been running for 4:00:00"}));
}

}  // namespace
}  // namespace ravell
