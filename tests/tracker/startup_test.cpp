/*
 * Tests how a Tracker starts up from a temporary program folder: which settings file it reads or
 * creates, which storage target it picks, whether it loads the notes link, and the status texts,
 * caption, timer and tray state that follow. Each test first writes ravell.ini, and sometimes
 * other files, into the fixture's folder, then calls Start. Start builds a TrackerEnvironment with
 * a pinned clock, a message recorder and a loader lambda, constructs the Tracker and runs its own
 * Start. The loader counts its calls in loads_ and hands out a copy of script_ with a fresh call
 * list, so a test sets script_ before Start and reads calls_ after it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/fakes.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "core/password.h"

namespace ravell {
namespace {

using testing::FakeNotesLink;
using testing::RecordingMessages;

// Every test gets its own temporary folder, which QTemporaryDir removes when the fixture is
// destroyed, so files written by one test never reach another.
class StartupTest : public ::testing::Test {
 protected:
  // The clock is pinned to a fixed day and time, so the day log path derived from it is known in
  // advance; EmptyFolder and DamagedDayLog both depend on that path.
  StartupTest() { clock_.Set(QDate(2004, 3, 7), QTime(9, 0)); }

  // Every file a test touches is named relative to the temporary folder, so it stays inside it.
  QString Path(const char* name) const { return folder_.path() + QLatin1Char('/') + name; }
  // Settings are written as raw bytes, so the tests control the exact CRLF line ends and the case
  // of keys and values.
  void WriteIni(const QByteArray& text) { WriteFileAtomic(Path("ravell.ini"), text); }

  // Starts a tracker whose loader hands out the fake link (or none).
  std::unique_ptr<Tracker> Start(bool library_loads = true) {
    TrackerEnvironment env;
    env.program_folder = folder_.path();
    env.clock = &clock_;
    env.messages = &messages_;
    // The lambda captures this, so it reads script_ at load time: changing script_ between two
    // Start calls changes the next link. Returning nullptr models a library that cannot be loaded.
    env.notes_loader = [this, library_loads](MessageBoxes&) -> std::unique_ptr<NotesLink> {
      ++loads_;
      if (!library_loads) return nullptr;
      auto link = std::make_unique<FakeNotesLink>(script_);
      // The chained assignment gives the link and the fixture the same new list, so calls_ only
      // ever holds the calls made on the most recently loaded link.
      link->calls = calls_ = std::make_shared<QStringList>();
      return link;
    };
    auto tracker = std::make_unique<Tracker>(std::move(env));
    // The tracker is started before it is returned, so a test sees the state right after start-up
    // and no more.
    tracker->Start(nullptr);
    return tracker;
  }

  QTemporaryDir folder_;
  ManualClock clock_;
  RecordingMessages messages_;
  FakeNotesLink script_;  // copied into each loaded link
  // This starts non-null, so reading calls_ is valid even in tests where no link is ever loaded.
  std::shared_ptr<QStringList> calls_ = std::make_shared<QStringList>();
  // Tests that start several trackers reset this counter before each Start, so the count covers
  // one start-up.
  int loads_ = 0;
};

// With no settings file at all, start-up writes one with target Log, never calls the loader, and
// leaves status panel 2 hidden.
TEST_F(StartupTest, EmptyFolderCreatesSettingsAndRunsOnTheDayLog) {
  auto tracker = Start();
  EXPECT_EQ(ReadWholeFile(Path("ravell.ini")), QByteArray("[Storage]\r\nTarget=Log\r\n"));
  EXPECT_FALSE(tracker->setup_mode());
  EXPECT_FALSE(tracker->start_hidden());
  EXPECT_EQ(tracker->storage_target(), StorageTarget::kLog);
  EXPECT_EQ(tracker->caption(), QStringLiteral("Ravell 1.0"));
  EXPECT_TRUE(tracker->status_panel_hidden(2));
  // Panel 3 shows the day log path built from the pinned clock, and the folders for that path are
  // created during start-up.
  EXPECT_EQ(tracker->status_text(3), "Log file: " + Path("Log/2004/3/2004_3_7.tl"));
  EXPECT_TRUE(QDir(Path("Log/2004/3")).exists());
  EXPECT_TRUE(tracker->reporter_visible());
  EXPECT_FALSE(tracker->open_notes_db_visible());
  EXPECT_TRUE(tracker->timer_enabled());
  EXPECT_TRUE(tracker->tray_visible());
  // Start-up changes the working directory to the program folder. The comparison uses the
  // canonical path because the temporary path may go through symbolic links.
  EXPECT_EQ(QDir::currentPath(), QDir(folder_.path()).canonicalPath());
  EXPECT_EQ(loads_, 0);
  EXPECT_TRUE(messages_.shown.isEmpty());
}

// An empty file with the link library's name and no settings file put the tracker into setup mode:
// nothing is written, the first tick asks for setup, and the timer and tray stay off.
TEST_F(StartupTest, FirstStartBesideTheNotesLinkIsSetupMode) {
  QFile(Path("libnotesbridge.so")).open(QIODevice::WriteOnly);
  auto tracker = Start();
  EXPECT_TRUE(tracker->setup_mode());
  EXPECT_TRUE(tracker->start_hidden());
  EXPECT_FALSE(QFile::exists(Path("ravell.ini")));
  EXPECT_EQ(tracker->Timer1Timer(), Tracker::TickAction::kRunSetup);
  EXPECT_FALSE(tracker->timer_enabled());
  EXPECT_FALSE(tracker->tray_visible());
}

// The Target value is matched case-sensitively: a missing key means Log, while "notes" or an
// unknown word means kNone, which hides the reporter and loads nothing. The link is loaded only
// for Notes and Combine.
TEST_F(StartupTest, StorageTargetFromSettings) {
  struct Case {
    const char* ini;
    StorageTarget target;
    bool reporter;
    bool notes_loaded;
  } cases[] = {
      {"[Storage]\r\n", StorageTarget::kLog, true, false},
      {"[Storage]\r\nTarget=Log\r\n", StorageTarget::kLog, true, false},
      {"[Storage]\r\nTarget=Notes\r\n", StorageTarget::kNotes, false, true},
      {"[Storage]\r\nTarget=Combine\r\n", StorageTarget::kCombine, true, true},
      {"[Storage]\r\nTarget=notes\r\n", StorageTarget::kNone, false, false},
      {"[Storage]\r\nTarget=Elsewhere\r\n", StorageTarget::kNone, false, false},
  };
  // Every round reuses the same folder. WriteIni overwrites the file, and assigning the next
  // tracker destroys the one before it.
  for (const Case& c : cases) {
    WriteIni(c.ini);
    loads_ = 0;
    auto tracker = Start();
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(tracker->storage_target(), c.target);
    EXPECT_EQ(tracker->reporter_visible(), c.reporter);
    EXPECT_EQ(tracker->open_notes_db_visible(), c.notes_loaded);
    EXPECT_EQ(loads_, c.notes_loaded ? 1 : 0);
    EXPECT_EQ(tracker->notes_session_open(), c.notes_loaded);
    EXPECT_EQ(tracker->caption(), QStringLiteral("Ravell 1.0"));
  }
}

TEST_F(StartupTest, NotesSessionGetsServerDatabaseAndPassword) {
  WriteIni("[Storage]\r\nTarget=Notes\r\n[Notes]\r\nServer=Local\r\nPassword=" +
           ScramblePassword(QStringLiteral("s3cret")).toLatin1() + "\r\n");
  auto tracker = Start();
  const QString database = Path("rvlog.nsf");
  EXPECT_EQ(calls_->value(0), "Init||" + database + "|s3cret");
  EXPECT_EQ(tracker->notes_database(), database);
  EXPECT_FALSE(tracker->status_panel_hidden(2));
  EXPECT_EQ(tracker->status_text(2), QStringLiteral("Jane Doe"));
  EXPECT_EQ(tracker->status_text(3), "Local: " + database);

  WriteIni("[Storage]\r\nTarget=Combine\r\n[Notes]\r\nServer=hq\r\nDataBase=/srv/db.nsf\r\n");
  // The new Start loads a new link, so calls_ now holds only this second session's calls.
  tracker = Start();
  EXPECT_EQ(calls_->value(0), QStringLiteral("Init|hq|/srv/db.nsf|"));
  EXPECT_EQ(tracker->status_text(3), QStringLiteral("hq: /srv/db.nsf"));

  // Calling Shutdown a second time sends no second Terminate, and the link is gone after the first
  // call.
  tracker->Shutdown();
  tracker->Shutdown();
  EXPECT_EQ(calls_->count(QStringLiteral("Terminate")), 1);
  EXPECT_EQ(tracker->notes(), nullptr);
}

// Three init_result values, traced from the expectations: -1 quits with a session error box before
// asking for the user name; 2 drops the link and falls back to setup mode with the Log target; 1
// is followed by the user-name failure.
TEST_F(StartupTest, InitResultsAndNotesErrors) {
  WriteIni("[Storage]\r\nTarget=Notes\r\n");

  script_.init_result = -1;
  auto tracker = Start();
  EXPECT_TRUE(tracker->quit_requested());
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_EQ(messages_.shown[0].text,
            QStringLiteral("Error in Notes session initialization.\nRavell will be terminated."));
  EXPECT_EQ(messages_.shown[0].caption, QStringLiteral("Notes session error"));
  EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kError);
  EXPECT_FALSE(calls_->contains(QStringLiteral("GetUserName")));

  // Messages from the first start are cleared, so the checks below cover only the second start-up.
  messages_.shown.clear();
  script_.init_result = 2;
  tracker = Start();
  EXPECT_TRUE(tracker->setup_mode());
  EXPECT_EQ(tracker->storage_target(), StorageTarget::kLog);
  EXPECT_TRUE(tracker->timer_enabled());
  EXPECT_FALSE(tracker->tray_visible());
  EXPECT_EQ(tracker->notes(), nullptr);
  EXPECT_EQ(calls_->last(), QStringLiteral("Terminate"));
  EXPECT_TRUE(messages_.shown.isEmpty());

  // The user-name failure is reported as a library error, not a session error, and start-up again
  // asks to quit.
  script_.init_result = 1;
  script_.fail_user_name = true;
  tracker = Start();
  EXPECT_TRUE(tracker->quit_requested());
  EXPECT_EQ(messages_.Texts(),
            QStringList{QStringLiteral("Error in libnotesbridge.so.\nRavell will be terminated.")});
}

// A loader that returns nothing does not stop start-up: the target falls back to Log with the
// reporter shown, as if Log had been configured.
TEST_F(StartupTest, UnloadableNotesLinkFallsBackToTheDayLog) {
  WriteIni("[Storage]\r\nTarget=Notes\r\n");
  auto tracker = Start(/*library_loads=*/false);
  EXPECT_EQ(tracker->storage_target(), StorageTarget::kLog);
  EXPECT_FALSE(tracker->quit_requested());
  EXPECT_FALSE(tracker->open_notes_db_visible());
  EXPECT_TRUE(tracker->reporter_visible());
  EXPECT_TRUE(tracker->status_text(3).startsWith(QStringLiteral("Log file: ")));
}

// Only the exact word "Yes" switches these options on; "yes" and "1" both leave them off.
TEST_F(StartupTest, StartupSwitches) {
  WriteIni("[Startup]\r\nHideToTray=Yes\r\n[Options]\r\nAutoSave=Yes\r\n");
  auto tracker = Start();
  EXPECT_TRUE(tracker->start_hidden());
  EXPECT_TRUE(tracker->auto_save());
  WriteIni("[Startup]\r\nHideToTray=yes\r\n[Options]\r\nAutoSave=1\r\n");
  tracker = Start();
  EXPECT_FALSE(tracker->start_hidden());
  EXPECT_FALSE(tracker->auto_save());
}

TEST_F(StartupTest, RestartOnTheSameDayBringsBackRecordsAndPlans) {
  // Because the clock now follows the real date, the day log path varies from run to run, so this
  // test never checks it.
  clock_.Set(QDate::currentDate(), QTime(12, 0));  // plans.lst counts only if written today
  WriteIni("[Storage]\r\nTarget=Log\r\n");
  WriteFileAtomic(Path("projects.lst"), "Acme=20.00\nHome=0.00\r\n");
  {
    // The first tracker lives in its own block, so it is destroyed before the second one starts on
    // the same files.
    auto first = Start();
    DayLog& log = first->day_log();
    log.InsertSavedTask("Acme", "Mail", EncodeTime(9, 30, 0), EncodeTime(9, 0, 0), "1");
    log.InsertSavedTask("Home", "Mail", EncodeTime(11, 0, 0), EncodeTime(10, 0, 0), "2");
    log.SetItemPlan(0, "0:45:00");
    // Plans are written as one line per record, keyed by task name, with "-" for a record that has
    // no plan.
    first->SaveToXML(clock_.TodayDate());
    first->Shutdown();
  }
  EXPECT_EQ(ReadWholeFile(Path("plans.lst")), QByteArray("Mail=0:45:00\r\nMail=-\r\n"));

  auto second = Start();
  DayLog& log = second->day_log();
  ASSERT_EQ(log.row_count(), 2);
  ASSERT_EQ(log.item_count(), 2);
  // The total comes from the rate in projects.lst: Acme's 20.00 times the first record's half hour
  // gives 10.00. The total time 1:30:00 is 0:30 from the first record plus 1:00 from the second.
  EXPECT_EQ(log.Item(0).total, "10.00");
  EXPECT_EQ(log.Item(0).plan, "0:45:00");
  EXPECT_EQ(log.Item(1).plan, "0:45:00");  // keyed by the task name alone
  EXPECT_EQ(log.status_time_text(), " Total time: 1:30:00");
  EXPECT_TRUE(log.stopped);
  EXPECT_TRUE(messages_.shown.isEmpty());
}

// A day log with one invalid time (25:00:00) keeps its valid record, reports the file and the bad
// value in a single message, copies the original bytes to a .bak file, and lets start-up go on.
TEST_F(StartupTest, DamagedDayLogIsReportedOnceAndKept) {
  const QString path = Path("Log/2004/3/2004_3_7.tl");
  QDir().mkpath(Path("Log/2004/3"));
  const QByteArray damaged =
      "<TaskInstance><TimeStart>9:00:00</TimeStart><TimeEnd>9:30:00</TimeEnd>"
      "<TimeDelta>0:30:00</TimeDelta><Name>Ok</Name><Project>P</Project><TaskId>1</TaskId>"
      "</TaskInstance>\r\n<TaskInstance><TimeStart>25:00:00</TimeStart><TimeEnd>9:30:00</TimeEnd>"
      "<TimeDelta>0:30:00</TimeDelta><Name>Bad</Name><Project>P</Project><TaskId>2</TaskId>"
      "</TaskInstance>\r\n";
  WriteFileAtomic(path, damaged);
  auto tracker = Start();
  EXPECT_EQ(tracker->day_log().row_count(), 1);
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_TRUE(messages_.shown[0].text.contains(path));
  EXPECT_TRUE(messages_.shown[0].text.contains("'25:00:00' is not a valid time"));
  EXPECT_EQ(ReadWholeFile(path + ".bak"), damaged);
  EXPECT_TRUE(tracker->timer_enabled());  // start-up went on
}

}  // namespace
}  // namespace ravell
