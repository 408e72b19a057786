// Projects, the to-do tree and their files, driven through the tracker with
// scripted dialogs and a recording Notes link.
#include "planning/planning.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/fakeplanningui.h"
#include "../support/fakes.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/error.h"
#include "common/timetext.h"
#include "planning/todotree.h"

namespace ravell {
namespace {

using testing::FakeNotesLink;
using testing::FakePlanningUi;
using testing::RecordingMessages;

// "Design[Logo,Card] Web": the tree's texts in order.
QString Shape(const ToDoTree& tree) {
  // A node without children shows its text alone. A top-level node with an empty name but with
  // tasks shows as "[Logo]", which is how an empty project line appears in the cases below.
  QStringList parts;
  for (const auto& top : tree.top_level()) {
    QStringList children;
    for (const auto& child : top->children) children << child->text;
    parts << (children.isEmpty() ? top->text : top->text + "[" + children.join(',') + "]");
  }
  return parts.join(' ');
}

// Each Start writes an ini naming the storage target, then builds a new Tracker over the temporary
// folder with the manual clock, the recorded messages and a loader that hands out Notes links
// copied from notes_. Files written by one Start stay for the next, so a test can restart over the
// same folder.
class PlanningTest : public ::testing::Test {
 protected:
  PlanningTest() { clock_.Set(QDate(2004, 3, 7), QTime(9, 0)); }

  QString Path(const char* name) const { return folder_.path() + QLatin1Char('/') + name; }
  void Write(const char* name, const QByteArray& bytes) { WriteFileAtomic(Path(name), bytes); }
  QByteArray Read(const char* name) const {
    return QFile::exists(Path(name)) ? ReadWholeFile(Path(name)) : QByteArray("<none>");
  }

  void Start(const QByteArray& target = "Log", const QByteArray& startup = "") {
    // Lines end in CRLF; the startup text is appended as it is, so a test can add more sections.
    Write("ravell.ini", "[Storage]\r\nTarget=" + target + "\r\n" + startup);
    TrackerEnvironment env;
    env.program_folder = folder_.path();
    env.clock = &clock_;
    env.messages = &messages_;
    // Each link copies the notes_ script, but all links get the same calls_ list, so calls keep
    // being recorded across restarts. link_ lets a test change the held link's script later.
    env.notes_loader = [this](MessageBoxes&) -> std::unique_ptr<NotesLink> {
      auto link = std::make_unique<FakeNotesLink>(notes_);
      link->calls = calls_;
      link_ = link.get();
      return link;
    };
    tracker_ = std::make_unique<Tracker>(std::move(env));
    tracker_->Start(nullptr);
    // The scripted ui is set after Start, so ui_.calls holds only dialogs opened by the test's own
    // commands.
    planning().SetUi(&ui_);
    // Link calls made during startup are dropped here, so only the test's own commands show up in
    // NotesCalls.
    calls_->clear();
  }

  Planning& planning() { return tracker_->planning(); }
  ToDoTree& tree() { return tracker_->todo_tree(); }
  void Select(const QString& text) { tree().Select(tree().FindNode(text)); }
  // Calls to the Notes link other than the session's own.
  QStringList NotesCalls() const { return *calls_; }

  QTemporaryDir folder_;
  ManualClock clock_;
  RecordingMessages messages_;
  FakeNotesLink notes_;            // the script each loaded link copies
  FakeNotesLink* link_ = nullptr;  // the link the tracker holds
  std::shared_ptr<QStringList> calls_ = std::make_shared<QStringList>();
  FakePlanningUi ui_;
  std::unique_ptr<Tracker> tracker_;
};

// The new-project dialog opens empty at 0.00. The answer's line is appended after Web in the list,
// while the tree file is written in sorted order. RateText then finds the project in lower case.
TEST_F(PlanningTest, AddNewAppendsTheLineAndWritesBothFilesSorted) {
  Write("projects.lst", "Web=10.00\r\n");
  Start();
  ui_.project_answer = ProjectFields{"Design", "12.50"};
  planning().Addnew1Click();

  EXPECT_EQ(ui_.calls, QStringList{"AskProject|New project||0.00"});
  EXPECT_EQ(Read("projects.lst"), "Web=10.00\r\nDesign=12.50\r\n");
  EXPECT_EQ(Read("todo.tre"), "Design\r\nWeb\r\n");
  EXPECT_EQ(tree().selected(), tree().FindNode("Design"));
  EXPECT_EQ(tracker_->projects().RateText("design"), "12.50");
  EXPECT_TRUE(messages_.shown.isEmpty());
}

// Web is already listed, so its 10.00 stays despite the 99.00 answer and no second node appears.
// Print, found only in the tree, gets a line with the answered rate.
TEST_F(PlanningTest, AddNewForAKnownProjectKeepsItsRateButGivesATreeOnlyProjectItsLine) {
  Write("projects.lst", "Web=10.00\r\n");
  Write("todo.tre", "Print\r\nWeb\r\n");
  Start();
  ui_.project_answer = ProjectFields{"Web", "99.00"};
  planning().Addnew1Click();
  ui_.project_answer = ProjectFields{"Print", "5.00"};
  planning().Addnew1Click();

  EXPECT_EQ(Shape(tree()), "Print Web");
  EXPECT_EQ(Read("projects.lst"), "Web=10.00\r\nPrint=5.00\r\n");
}

// The properties dialog opens with the current name and rate. The rename replaces the line in its
// own place and renames the tree node, while today's item and row keep the old project name.
TEST_F(PlanningTest, PropertiesRenamesInPlaceAndLeavesTodaysTasksAlone) {
  Write("projects.lst", "Design=12.50\r\nWeb=10.00\r\n");
  Start();
  tracker_->session().NewTask("Design", "Logo");
  Select("Design");
  ui_.project_answer = ProjectFields{"Art", "15.00"};
  planning().Rate2Click();

  EXPECT_EQ(ui_.calls, QStringList{"AskProject|Project rate|Design|12.50"});
  EXPECT_EQ(Read("projects.lst"), "Art=15.00\r\nWeb=10.00\r\n");
  EXPECT_EQ(Read("todo.tre"), "Art\r\nWeb\r\n");
  EXPECT_EQ(Shape(tree()), "Art Web");
  EXPECT_EQ(tracker_->day_log().Item(0).project, "Design");
  EXPECT_EQ(tracker_->day_log().Row(0).project, "Design");
}

// Once its project has no line, a record keeps the rate it was last saved
// with: a rename or delete must not zero today's earnings in the day log,
// nor on screen after the next start. A listed project takes its new rate.
TEST_F(PlanningTest, RecordsOfARenamedOrDeletedProjectKeepTheirSavedRate) {
  // Each record is written as project/task=rate, with the rate held as an integer in hundredths:
  // 12.50 is stored as 1250.
  const QString day_log = DayLogFilePath(folder_.path(), QDate(2004, 3, 7));
  const auto rates = [&] {
    QStringList out;
    for (const DayLogRecord& r : ReadDayLogRecords(ReadWholeFile(day_log)).records) {
      out << QString("%1/%2=%3").arg(r.project, r.name).arg(r.rate);
    }
    return out.join(' ');
  };
  // Logo belongs to P and Mail to Q. The result is the item's rate and total text, so one hour at
  // 12.50 reads "12.50 12.50".
  const auto item = [&](const QString& task) {
    const DayLog& log = tracker_->day_log();
    const TaskItem& i = log.Item(log.FindTask(task == "Logo" ? "P" : "Q", task));
    return i.rate + " " + i.total;
  };
  // Each pass removes the day log and rewrites both files before a fresh start, so the two changes
  // run on equal ground.
  for (const char* change : {"rename", "delete"}) {
    SCOPED_TRACE(change);
    QFile::remove(day_log);
    Write("projects.lst", "P=12.50\r\nQ=10.00\r\n");
    Write("todo.tre", "P\r\nQ\r\n");
    clock_.Set(QDate(2004, 3, 7), QTime(9, 0));
    Start();
    tracker_->session().NewTask("P", "Logo");
    clock_.Set(QDate(2004, 3, 7), QTime(10, 0));
    tracker_->session().NewTask("Q", "Mail");
    // Starting Mail at 10:00 closes the Logo record; the running Mail record is already written
    // with Q's 10.00.
    EXPECT_EQ(rates(), "P/Logo=1250 Q/Mail=1000");

    Select("P");
    if (QString(change) == "rename") {
      ui_.project_answer = ProjectFields{"Art", "15.00"};
      planning().Rate2Click();
    } else {
      messages_.answer = MsgResult::kYes;
      planning().Delete3Click();
    }
    Select("Q");
    ui_.project_answer = ProjectFields{"Q", "20.00"};
    planning().Rate2Click();
    clock_.Set(QDate(2004, 3, 7), QTime(11, 0));
    tracker_->session().StopButtonClick();
    // Q's new 20.00 reaches the Mail record saved at the stop, and 10:00 to 11:00 earns 20.00.
    // Logo keeps 1250 although P has no line after the change.
    EXPECT_EQ(rates(), "P/Logo=1250 Q/Mail=2000");
    EXPECT_EQ(item("Logo"), "12.50 12.50");

    // Read back at the next start, the record keeps its rate and earnings.
    tracker_.reset();
    Start();
    EXPECT_EQ(item("Logo"), "12.50 12.50");
    EXPECT_EQ(item("Mail"), "20.00 20.00");
    tracker_->session().NewTask("Q", "Mail");
    tracker_->session().StopButtonClick();
    // A new start and stop at the same 11:00 appends a third record at Q's listed 2000.
    EXPECT_EQ(rates(), "P/Logo=1250 Q/Mail=2000 Q/Mail=2000");
    // "rror" matches both "Error" and "error".
    EXPECT_TRUE(messages_.Texts().filter("rror").isEmpty());
  }
}

// A task of a project renamed while it runs keeps its rate in both stores.
TEST_F(PlanningTest, ARunningTaskOfARenamedProjectKeepsItsRateForTheNotesLinkToo) {
  // Under Combine the stop is both sent to the link and written to the day log, so both must keep
  // the rate the task started with.
  Start("Combine");
  ui_.project_answer = ProjectFields{"P", "12.50"};
  planning().Addnew1Click();
  tracker_->session().NewTask("P", "Logo");
  Select("P");
  ui_.project_answer = ProjectFields{"Art", "15.00"};
  planning().Rate2Click();
  clock_.Set(QDate(2004, 3, 7), QTime(10, 0));
  calls_->clear();
  tracker_->session().StopButtonClick();
  const QStringList saves = NotesCalls().filter("SaveToNotesDoc");
  ASSERT_EQ(saves.size(), 1);
  EXPECT_TRUE(saves[0].startsWith("SaveToNotesDoc|Logo|P|20040307")) << saves[0].toStdString();
  // Field 4 of the link call is the rate, sent as "12.5"; the record holds 1250, both from P's
  // rate before the rename to Art at 15.00.
  EXPECT_EQ(saves[0].section('|', 4, 4), "12.5");
  const DayLogContents file =
      ReadDayLogRecords(ReadWholeFile(DayLogFilePath(folder_.path(), QDate(2004, 3, 7))));
  ASSERT_EQ(file.records.size(), 1);
  EXPECT_EQ(file.records[0].rate, 1250);
}

// A project that is only in the tree opens the dialog at 0.00. A negative rate is accepted and
// written as given.
TEST_F(PlanningTest, PropertiesOfAProjectWithoutALineAddsIt) {
  Write("todo.tre", "Print\r\n");
  Start();
  Select("Print");
  ui_.project_answer = ProjectFields{"Print", "-3.00"};
  planning().Rate2Click();
  EXPECT_EQ(ui_.calls, QStringList{"AskProject|Project rate|Print|0.00"});
  EXPECT_EQ(Read("projects.lst"), "Print=-3.00\r\n");

  // Commands that need a project node do nothing without one.
  ui_.calls.clear();
  tree().Select(nullptr);
  planning().Rate2Click();
  planning().Delete3Click();
  EXPECT_TRUE(ui_.calls.isEmpty());
  EXPECT_TRUE(messages_.shown.isEmpty());
}

// No leaves the tree and the list as they were. Yes removes the project with its tasks, clears the
// selection and rewrites both files.
TEST_F(PlanningTest, DeleteAsksAndOnlyYesDeletes) {
  Write("projects.lst", "Design=12.50\r\nWeb=10.00\r\n");
  Write("todo.tre", "Design\r\n\tLogo\r\nWeb\r\n");
  Start();
  Select("Design");

  messages_.answer = MsgResult::kNo;
  planning().Delete3Click();
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_EQ(messages_.shown[0].text,
            "Are you shure delete a project\n\"Design\"\nand all its tasks?");
  EXPECT_EQ(messages_.shown[0].icon, MsgIcon::kQuestion);
  EXPECT_EQ(Shape(tree()), "Design[Logo] Web");
  EXPECT_EQ(Read("projects.lst"), "Design=12.50\r\nWeb=10.00\r\n");

  messages_.answer = MsgResult::kYes;
  planning().Delete3Click();
  EXPECT_EQ(Shape(tree()), "Web");
  EXPECT_EQ(tree().selected(), nullptr);
  EXPECT_EQ(Read("projects.lst"), "Web=10.00\r\n");
  EXPECT_EQ(Read("todo.tre"), "Web\r\n");
}

// Both targets must send the same link calls, while only Combine also writes projects.lst.
TEST_F(PlanningTest, NotesTargetsTellTheLinkAndOnlyCombineWritesFiles) {
  struct Case {
    QByteArray target;
    QByteArray files;  // projects.lst after the commands
  };
  for (const Case& c : {Case{"Notes", "<none>"}, Case{"Combine", "Design=12.50\r\n"}}) {
    SCOPED_TRACE(c.target.constData());
    QFile::remove(Path("projects.lst"));
    Start(c.target);
    ui_.project_answer = ProjectFields{"Design", "12.50"};
    planning().Addnew1Click();
    planning().AddTaskToProject("Notes", "Call client");  // never announced as a project
    Select("Design");
    ui_.project_answer = ProjectFields{"Design", "12.50"};
    planning().Rate2Click();
    Select("Call client");
    planning().Delete1Click();
    Select("Notes");
    messages_.answer = MsgResult::kYes;
    planning().Delete3Click();

    // Adding a project sends UpdateProject twice, first with 0 and then with the rate. Adding a
    // task to the unannounced Notes project sends only CreateSelTask. The task is deleted by a
    // "project~~task" key, and rates go out as "12.5".
    EXPECT_EQ(NotesCalls(),
              (QStringList{"UpdateProject|Design|Design|0", "UpdateProject|Design|Design|12.5",
                           "CreateSelTask|Call client|Notes", "UpdateProject|Design|Design|12.5",
                           "DeleteSelTask|Notes~~Call client", "DeleteProject|Notes"}));
    EXPECT_EQ(Read("projects.lst"), c.files);
  }
}

// The rate lookup ignores case, so "design" finds 12.50. The node lookup needs the exact text, so
// a second node "Design" is added beside "design".
TEST_F(PlanningTest, TreeNodesMatchByExactTextWhileRatesIgnoreCase) {
  Write("projects.lst", "Design=12.50\r\n");
  Write("todo.tre", "design\r\n");
  Start();
  EXPECT_EQ(tracker_->projects().RateText("design"), "12.50");
  ToDoNode* node = planning().FindProjectNode("Design");
  EXPECT_EQ(node->text, "Design");
  EXPECT_EQ(Shape(tree()), "design Design");
  // The list already names the project: no second line.
  EXPECT_EQ(Read("projects.lst"), "Design=12.50\r\n");
}

// Compose writes projects plain and tasks after one tab, each line ending in CRLF. Load takes LF,
// CR or CRLF endings, and a tab or a blank as the task level.
TEST_F(PlanningTest, TreeFileWritesFourLinesAndReadsLevelsByTabOrBlank) {
  ToDoTree tree;
  ToDoNode* design = tree.AddTopLevel("Design");
  tree.AddChild(design, "Logo");
  tree.AddChild(design, "Card");
  tree.AddTopLevel("Web");
  EXPECT_EQ(tree.Compose(), "Design\r\n\tLogo\r\n\tCard\r\nWeb\r\n");

  struct Case {
    QByteArray file;
    QString shape;
    QString error;
  };
  const Case cases[] = {
      {"Design\r\n\tLogo\r\n\tCard\r\nWeb\r\n", "Design[Logo,Card] Web", ""},
      {"Design\n Logo\r Card\nWeb", "Design[Logo,Card] Web", ""},
      {"Design\r\n\r\n\tLogo\r\n", "Design [Logo]", ""},  // an empty name keeps its tasks
      // A line too deep is put one level below the line before, not dropped.
      {"Design\r\n\t\tLogo\r\nWeb\r\n", "Design[Logo] Web",
       "Invalid level (2) for item \"Logo\"\nIt was put one level below the line before it."},
      // In a TAB-indented file a leading blank is the name's own.
      {"Lead\r\n\t tk\r\n\tMail\r\n Web\r\n\tSite\r\n", "Lead[ tk,Mail]  Web[Site]", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.constData());
    // Load returns the error text, empty when the file reads cleanly; an empty file gives an empty
    // tree.
    EXPECT_EQ(tree.Load(c.file), c.error);
    EXPECT_EQ(Shape(tree), c.shape);
  }

  // Whatever the tracker writes reads back byte for byte.
  for (const QByteArray& file : {QByteArray("Lead\r\n\t tk\r\n\tMail \r\n Web\r\n\tSite\r\n"),
                                 QByteArray("  Two\r\n\t x\r\n"), QByteArray("\r\n\t\r\n"),
                                 // no task line: the blank is still the project's own
                                 QByteArray("Lead\r\n Web\r\n")}) {
    // Composing right after loading must give the same bytes, trailing blanks and empty names
    // included.
    SCOPED_TRACE(file.constData());
    EXPECT_EQ(tree.Load(file), "");
    EXPECT_EQ(tree.Compose(), file);
  }
}

// Both levels are sorted. For the same letters the lower case comes first ("design" before
// "Design"), while "apple" still sorts before both.
TEST_F(PlanningTest, SortingIsLocaleAwareAndCaseSensitive) {
  ToDoTree tree;
  for (const char* name : {"web", "Design", "apple", "design"}) tree.AddTopLevel(name);
  ToDoNode* web = tree.FindNode("web");
  tree.AddChild(web, "b");
  tree.AddChild(web, "a");
  tree.Sort();
  EXPECT_EQ(Shape(tree), "apple design Design web[a,b]");
}

// Without a tree file, the tree follows projects.lst's order. With one, the file alone decides: it
// is shown sorted, and Web, though listed, is left out in the last case.
TEST_F(PlanningTest, LogStartUpTakesTheTreeFileOverTheProjectList) {
  Write("projects.lst", "Web=10.00\r\nDesign=12.50\r\n");
  Start();
  EXPECT_EQ(Shape(tree()), "Web Design");  // no todo.tre: list order

  Write("todo.tre", "Web\r\nDesign\r\n\tLogo\r\n");
  Start();
  EXPECT_EQ(Shape(tree()), "Design[Logo] Web");
  EXPECT_EQ(tree().FindNode("Design")->image, ToDoTree::kProjectImage);
  EXPECT_EQ(tree().FindNode("Logo")->image, ToDoTree::kTaskImage);

  Write("todo.tre", "Design\r\n\tLogo\r\n");
  Start();
  EXPECT_EQ(Shape(tree()), "Design[Logo]");
}

// Deep, at level 3, goes under Site, and the message names the .bak copy holding the original
// bytes. The next write stores Deep at level 2 but does not touch the .bak.
TEST_F(PlanningTest, ATooDeepTreeFileKeepsEveryLineAndItsOriginal) {
  const QByteArray original = "Web\r\n\tSite\r\n\t\t\tDeep\r\nDesign\r\n\tLogo\r\n";
  Write("todo.tre", original);
  Start();
  EXPECT_EQ(Shape(tree()), "Design[Logo] Web[Site]");
  ASSERT_NE(tree().FindNode("Deep"), nullptr);
  EXPECT_EQ(tree().FindNode("Deep")->parent, tree().FindNode("Site"));
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Invalid level (3) for item \"Deep\"\nIt was put one level below the "
                        "line before it.\nThe original file is kept as " +
                        Path("todo.tre.bak") + "."});
  EXPECT_EQ(Read("todo.tre.bak"), original);

  planning().AddTaskToProject("Web", "Mail");
  EXPECT_EQ(Read("todo.tre"), "Design\r\n\tLogo\r\nWeb\r\n\tSite\r\n\t\tDeep\r\n\tMail\r\n");
  EXPECT_EQ(Read("todo.tre.bak"), original);
}

// A tree file from before names were trimmed: a task " tk" used to stop the
// reading ("Invalid level (2)"), and the next write lost the rest for good.
TEST_F(PlanningTest, LeadingBlankNamesInTheTreeFileLoseNothing) {
  // Nothing here is too deep, so no message and no .bak are expected. " tk" is a task because its
  // tab comes first, and " Lead" is a project with its blank kept.
  const QByteArray file = "Alpha\r\n\t tk\r\n\tzed\r\n Lead\r\n\tSite\r\n";
  Write("todo.tre", file);
  Start();
  EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(tree().Nodes().size(), 5u);
  ASSERT_NE(tree().FindNode(" tk"), nullptr);
  EXPECT_EQ(tree().FindNode(" tk")->parent, tree().FindTopLevel("Alpha"));
  ASSERT_NE(tree().FindTopLevel(" Lead"), nullptr);
  EXPECT_EQ(tree().FindNode("Site")->parent, tree().FindTopLevel(" Lead"));
  EXPECT_FALSE(QFile::exists(Path("todo.tre.bak")));

  planning().WriteToDoFile();
  const QByteArray written = Read("todo.tre");
  // Writing may sort the lines, so each line is checked for presence and the total size must match
  // the file.
  for (const char* line : {"Alpha\r\n", "\t tk\r\n", "\tzed\r\n", " Lead\r\n\tSite\r\n"}) {
    EXPECT_TRUE(written.contains(line)) << line;
  }
  EXPECT_EQ(written.size(), file.size());
}

// Adding the same task again writes nothing, so the removed file stays absent, but the existing
// node is still selected. A task for an unknown project creates the project with a 0.00 line.
TEST_F(PlanningTest, AddingATaskTwiceWritesOnceAndCreatesAMissingProject) {
  Write("projects.lst", "Design=12.50\r\n");
  Start();
  planning().AddTaskToProject("Design", "Logo");
  EXPECT_EQ(Read("todo.tre"), "Design\r\n\tLogo\r\n");
  QFile::remove(Path("todo.tre"));
  planning().AddTaskToProject("Design", "Logo");
  EXPECT_EQ(Read("todo.tre"), "<none>");
  EXPECT_EQ(tree().selected(), tree().FindNode("Logo"));

  planning().AddTaskToProject("Shop", "Milk");
  EXPECT_EQ(Shape(tree()), "Design[Logo] Shop[Milk]");
  EXPECT_EQ(Read("projects.lst"), "Design=12.50\r\nShop=0.00\r\n");
  EXPECT_EQ(Read("todo.tre"), "Design\r\n\tLogo\r\nShop\r\n\tMilk\r\n");
}

// The dialog's project comes from the selection: empty for an empty tree, the first node's project
// with no selection, the parent's for a task node, and the node itself for a project. An empty
// task name becomes "Working on project", and an empty project adds nothing.
TEST_F(PlanningTest, AddToDoPresetsTheProjectAndNamesAnEmptyTask) {
  Start();
  planning().AddToDo1Click();  // empty tree
  planning().AddTaskToProject("Design", "Logo");
  planning().AddTaskToProject("Web", "Site");
  tree().Select(nullptr);
  planning().AddToDo1Click();  // the first node
  Select("Site");
  planning().AddToDo1Click();  // a task node's project
  Select("Web");
  ui_.todo_answer = std::make_pair(QString("Web"), QString());
  planning().AddToDo1Click();
  ui_.todo_answer = std::make_pair(QString(), QString("Lost"));
  planning().AddToDo1Click();  // no project: nothing

  EXPECT_EQ(ui_.calls, (QStringList{"AskToDo|", "AskToDo|Design", "AskToDo|Web", "AskToDo|Web",
                                    "AskToDo|Web"}));
  EXPECT_EQ(Shape(tree()), "Design[Logo] Web[Site,Working on project]");
}

// Only a task started from the dialog is added to the tree, and an empty name is planned as
// "Working on project".
TEST_F(PlanningTest, StartingATaskFromTheDialogPlansIt) {
  Start();
  tracker_->session().NewTask("Design", "", true);
  tracker_->session().NewTask("Design", "Logo", false);  // not from the dialog
  EXPECT_EQ(Shape(tree()), "Design[Working on project]");
  EXPECT_EQ(Read("todo.tre"), "Design\r\n\tWorking on project\r\n");
}

// The Notes list is read in pairs of project and task lines. The pair with an empty project and
// the unpaired last line are dropped, and the Notes project gets its own image. Under the Notes
// target no tree file is written.
TEST_F(PlanningTest, NotesPairsFillTheTree) {
  notes_.rate_list = "Web=10.00\r\n";
  notes_.sel_tasks =
      "Notes\r\nCall client\r\nWeb\r\nSite\r\n\r\nOrphan\r\nDesign\r\nLogo\r\nLeft over\r\n";
  Start("Notes", "[Startup]\r\nLoadNotesToDo=Yes\r\n");
  EXPECT_EQ(Shape(tree()), "Web[Site] Notes[Call client] Design[Logo]");
  EXPECT_EQ(tree().FindNode("Notes")->image, ToDoTree::kNotesProjectImage);
  EXPECT_EQ(tree().FindNode("Design")->image, ToDoTree::kProjectImage);
  EXPECT_EQ(Read("todo.tre"), "<none>");

  // Reload asks again and selects the first node.
  link_->sel_tasks = "Web\nSite\nDesign\n";
  ui_.calls.clear();
  planning().ReloadToDotree1Click();
  EXPECT_EQ(NotesCalls(), (QStringList{"GetRateList", "GetNotesSelTasks|1"}));
  EXPECT_EQ(Shape(tree()), "Web[Site]");
  EXPECT_EQ(tree().selected(), tree().FindNode("Web"));
}

// A task under Notes opens the new-task dialog instead of starting, and a project node starts
// nothing. An ordinary task starts at once with its project in the row.
TEST_F(PlanningTest, StartOpensTheDialogForNotesTasksAndNeverRunsWhilePaused) {
  notes_.sel_tasks = "Notes\nCall client\nWeb\nSite\n";
  Start("Notes");
  Select("Call client");
  planning().RunToDoClick();
  EXPECT_EQ(ui_.calls, QStringList{"AskNewTask|Call client"});
  EXPECT_EQ(tracker_->session().state(), SessionState::kStopped);

  Select("Web");
  planning().RunToDoClick();  // a project node
  EXPECT_EQ(tracker_->session().state(), SessionState::kStopped);

  Select("Site");
  planning().RunToDoClick();
  EXPECT_EQ(tracker_->session().state(), SessionState::kRunning);
  EXPECT_EQ(tracker_->day_log().Row(0).task, "Site");
  EXPECT_EQ(tracker_->day_log().Row(0).project, "Web");

  // While paused, the command neither resumes nor adds a row.
  tracker_->session().PauseButtonClick();
  planning().RunToDoClick();
  EXPECT_EQ(tracker_->session().state(), SessionState::kPaused);
  EXPECT_EQ(tracker_->day_log().row_count(), 1);
}

// Insert needs a task node: a project node returns -1 and opens no dialog. The log editor gets the
// same scripted ui, so its insert dialog is recorded.
TEST_F(PlanningTest, InsertToLogPresetsTheSelectedTask) {
  Write("todo.tre", "Design\r\n\tLogo\r\n");
  Start();
  tracker_->log_edit().SetUi(&ui_);
  Select("Design");
  EXPECT_EQ(planning().Insert2Click(), -1);
  Select("Logo");
  ui_.record_answer = RecordFields{"Design", "Logo", QTime(7, 0), QTime(7, 30)};
  EXPECT_EQ(planning().Insert2Click(), 0);
  // The dialog is preset with the task's project and name and with 8:00:00 to 9:00:00, the hour
  // that ends at the clock's 9:00. The answered times then form the row's text.
  EXPECT_EQ(ui_.calls, QStringList{"AskInsert|Design|Logo|8:00:00|9:00:00"});
  EXPECT_EQ(tracker_->day_log().Row(0).time_frame, "7:00:00-7:30:00 (0:30:00)");
}

TEST_F(PlanningTest, AFailedWriteEndsTheCommandWithItsMessage) {
  Start();
  QFile::remove(Path("todo.tre"));
  QDir(folder_.path()).mkdir("todo.tre");  // a folder where the file belongs
  // From a command, the failure is thrown as FileError and no message is shown.
  EXPECT_THROW(planning().AddTaskToProject("Design", "Logo"), FileError);
  EXPECT_TRUE(messages_.shown.isEmpty());
  // Started from the session, the same failure is reported, not thrown.
  planning().AddStartedTask("Web", "Site");
  ASSERT_EQ(messages_.shown.size(), 1);
  EXPECT_TRUE(messages_.shown[0].text.contains("todo.tre"));
  // Both projects are still in the tree, though neither write reached the file.
  EXPECT_EQ(Shape(tree()), "Design Web");
}

}  // namespace
}  // namespace ravell
