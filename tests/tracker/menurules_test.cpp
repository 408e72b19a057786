/*
 * Checks the pure rules behind the tracker's menus and lists: which main, tray, switch and tree
 * menu items are enabled, what a copy command puts out for a log row or task item, how task-list
 * texts compare, how the list sorts and what the tray hint says. Each rule is a free function over
 * a small state value, so most tests build CommandStates for a stopped, running or paused session
 * and compare whole result structs. The sort test alone works on a real DayLog over a ProjectList,
 * checking that the running task's index follows its row through each sort.
 */
#include "core/menurules.h"

#include <gtest/gtest.h>

#include "common/timetext.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

// The default value is the stopped session; Running and Paused differ only in their third field,
// which the tray test shows as the one extra item enabled while paused.
CommandStates Stopped() { return {}; }
CommandStates Running() { return {false, true, false, true, false}; }
CommandStates Paused() { return {false, true, true, true, false}; }

TEST(MenuRulesTest, MainMenuFollowsFocusTreeSelectionAndSession) {
  using F = FocusedControl;
  using N = TreeNodeKind;
  // One row per situation: the first five fields build the MenuContext in declaration order, and
  // the whole expected struct is compared, with the case name printed on a failure.
  struct Case {
    const char* what;
    CommandStates commands;
    F focus;
    bool tree_has_nodes;
    N node;
    bool log_row_deletable;  // as log editing decides it
    MainMenuStates
        want;  // properties, delete, del. from project, del. from log, change, start, pause, stop
  };
  // With tree focus, a project node enables properties and delete, and a task node only delete
  // from project. Without focus, with an empty tree or with no selection, only the session fields
  // vary. In the log grid, delete from log follows log_row_deletable, and change is on only while
  // stopped. The last three fields are start alone when stopped, and pause with stop when running
  // or paused.
  const Case cases[] = {
      {"tree, project node",
       Stopped(),
       F::kToDoTree,
       true,
       N::kProject,
       true,
       {true, true, false, false, false, true, false, false}},
      {"tree, task node",
       Running(),
       F::kToDoTree,
       true,
       N::kTask,
       true,
       {false, false, true, false, false, false, true, true}},
      {"tree without focus",
       Stopped(),
       F::kOther,
       true,
       N::kProject,
       true,
       {false, false, false, false, false, true, false, false}},
      {"empty tree",
       Stopped(),
       F::kToDoTree,
       false,
       N::kProject,
       true,
       {false, false, false, false, false, true, false, false}},
      {"tree, nothing selected",
       Stopped(),
       F::kToDoTree,
       true,
       N::kNone,
       true,
       {false, false, false, false, false, true, false, false}},
      {"log, stopped, last row",
       Stopped(),
       F::kLogGrid,
       true,
       N::kProject,
       true,
       {false, false, false, true, true, true, false, false}},
      {"log, running, last row",
       Running(),
       F::kLogGrid,
       false,
       N::kNone,
       false,
       {false, false, false, false, false, false, true, true}},
      {"log, running, earlier row",
       Running(),
       F::kLogGrid,
       false,
       N::kNone,
       true,
       {false, false, false, true, false, false, true, true}},
      // The last row is already closed while paused, yet still the session's.
      {"log, paused, last row",
       Paused(),
       F::kLogGrid,
       false,
       N::kNone,
       false,
       {false, false, false, false, false, false, true, true}},
      {"log, paused, earlier row",
       Paused(),
       F::kLogGrid,
       false,
       N::kNone,
       true,
       {false, false, false, true, false, false, true, true}},
  };
  for (const Case& c : cases) {
    // Aggregate initialisation binds these fields by position, so their order must match
    // MenuContext's members.
    MenuContext context{c.commands, c.focus, c.tree_has_nodes, c.node, c.log_row_deletable};
    EXPECT_EQ(MainMenuEnabling(context), c.want) << c.what;
  }
}

TEST(MenuRulesTest, PopupMenusFollowTheSession) {
  // Stopped enables the first and last tray items, running the second and fourth, and paused adds
  // the third to the running set.
  EXPECT_EQ(TrayMenuEnabling(Stopped()), (TrayMenuStates{true, false, false, false, true}));
  EXPECT_EQ(TrayMenuEnabling(Running()), (TrayMenuStates{false, true, false, true, false}));
  EXPECT_EQ(TrayMenuEnabling(Paused()), (TrayMenuStates{false, true, true, true, false}));

  // Without the second argument, only a running session enables the first field; with it, both
  // fields are on whether running or paused.
  EXPECT_EQ(SwitchItemEnabling(Running(), false), (SwitchItemState{true, false}));
  EXPECT_EQ(SwitchItemEnabling(Paused(), false), (SwitchItemState{false, false}));
  EXPECT_EQ(SwitchItemEnabling(Paused(), true), (SwitchItemState{true, true}));
  EXPECT_EQ(SwitchItemEnabling(Running(), true), (SwitchItemState{true, true}));

  // A project node enables only the first tree item, a task node only the second, and no selection
  // neither.
  EXPECT_EQ(TreeMenuEnabling(TreeNodeKind::kProject), (TreeMenuStates{true, false}));
  EXPECT_EQ(TreeMenuEnabling(TreeNodeKind::kTask), (TreeMenuStates{false, true}));
  EXPECT_EQ(TreeMenuEnabling(TreeNodeKind::kNone), (TreeMenuStates{false, false}));

  EXPECT_TRUE(InsertOrChangeEnabled(Stopped()));
  EXPECT_FALSE(InsertOrChangeEnabled(Paused()));
}

// A closed row's time frame is split at its parts: the start is before the dash, the end runs up
// to the blank, and the delta sits inside the parentheses. The whole row is the first three
// fields, each followed by a tab, without the fourth.
TEST(MenuRulesTest, CopyTexts) {
  const LogRow closed{"9:00:00-9:30:00 (0:30:00)", "Mail", "Office", "20040307123456"};
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kEntireRow),
            "9:00:00-9:30:00 (0:30:00)\tMail\tOffice\t");
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kTimeStart), "9:00:00");
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kTimeEnd), "9:30:00");
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kTimeDelta), "0:30:00");
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kTask), "Mail");
  EXPECT_EQ(LogRowCopyText(closed, LogCopyPart::kProject), "Office");
  // A running row holds only its start time, with no dash or parentheses, so both start and delta
  // copy as empty text.
  const LogRow running{"10:35:30", "Mail", "Office", "20040307123457"};
  EXPECT_EQ(LogRowCopyText(running, LogCopyPart::kTimeStart), "");
  EXPECT_EQ(LogRowCopyText(running, LogCopyPart::kTimeDelta), "");

  TaskItem item{"Mail", "Office", "0:30:00", "1:00:00", "20.00", "10.00", TaskMarker::kRunning};
  // The whole item is all six columns, each followed by a tab; the marker adds no text.
  EXPECT_EQ(TaskItemCopyText(item, kEntireItem), "Mail\tOffice\t0:30:00\t1:00:00\t20.00\t10.00\t");
  const char* columns[] = {"Mail", "Office", "0:30:00", "1:00:00", "20.00", "10.00"};
  // Indices 0 to 5 each copy that one column alone.
  for (int n = 0; n < 6; ++n) EXPECT_EQ(TaskItemCopyText(item, n), columns[n]) << n;
}

TEST(MenuRulesTest, TextOrderFoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // Texts compare by character code, so "10:00:00" is below "9:59:59" because '1' is below '9',
  // and '-' is below '0'. Only a to z fold to capitals: "apple" is below "Banana", and the same
  // word in two cases is less neither way. "Z" and "z" both become 'Z', whose code is below '_'.
  // Letters outside a to z keep their case.
  const Case cases[] = {
      {"10:00:00", "9:59:59", true},  // times sort as text
      {"10.00", "9.00", true},
      {"-", "0:10:00", true},
      {"apple", "Banana", true},
      {"APPLE", "apple", false},
      {"apple", "APPLE", false},
      {"Mail", "Mailbox", true},
      {"Z", "_", true},  // letters fold to capitals before comparing codes
      {"z", "_", true},
      {"\u00e9t\u00e9", "\u00c9T\u00c9", false},  // beyond a to z case counts
  };
  for (const Case& c : cases) {
    // The cases hold escaped non-ASCII text in narrow literals, so they are read as UTF-8 before
    // the comparison.
    EXPECT_EQ(TaskListTextLess(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.less)
        << c.a << " < " << c.b;
  }
}

// Three tasks in one day log, each given a time column; only items 0 and 2 get a plan, so item 1's
// plan column reads "-". Only "Acme" has a list line.
class SortTest : public ::testing::Test {
 protected:
  SortTest() {
    projects_.Append("Acme", "20.00");
    const DateTime day = EncodeDate(QDate(2004, 3, 7));
    log_.InsertSavedTask("Acme", "short", day + EncodeTime(0, 30, 0), day, "1");
    log_.InsertSavedTask("acme", "long", day + EncodeTime(10, 0, 0), day, "2");
    log_.InsertSavedTask("Beta", "mid", day + EncodeTime(9, 59, 59), day, "3");
    log_.SetItemPlan(0, "2:00:00");
    log_.SetItemPlan(2, "10:00:00");
    log_.current_task = 2;  // "mid" runs
  }
  // Task names in item order, so each sort's result reads as one list.
  QStringList Tasks() const {
    QStringList names;
    for (int i = 0; i < log_.item_count(); ++i) names << log_.Item(i).task;
    return names;
  }
  ProjectList projects_;
  // Declared after projects_, so the list is built before the log that is given it.
  DayLog log_{projects_};
};

// Column 2 sorts times as text: "0:30:00" < "10:00:00" < "9:59:59" gives short, long, mid, and mid
// stays at index 2.
TEST_F(SortTest, ColumnsSortAsTextAndTheCurrentTaskFollows) {
  ASSERT_TRUE(SortTaskList(log_, 2));  // Time: 0:30:00, 10:00:00, 9:59:59
  EXPECT_EQ(Tasks(), QStringList({"short", "long", "mid"}));
  EXPECT_EQ(log_.current_task, 2);
  EXPECT_TRUE(log_.row_update_allowed);

  ASSERT_TRUE(SortTaskList(log_, 3));  // Plan: -, 10:00:00, 2:00:00
  EXPECT_EQ(Tasks(), QStringList({"long", "mid", "short"}));
  // Plans sort "-" < "10:00:00" < "2:00:00", so mid moves from index 2 to 1 and current_task moves
  // with it.
  EXPECT_EQ(log_.current_task, 1);

  ASSERT_TRUE(SortTaskList(log_, 1));  // acme and Acme are equal; the sort is stable
  EXPECT_EQ(Tasks(), QStringList({"long", "short", "mid"}));
  // long stays ahead of short because their projects compare equal, and Beta after them puts mid
  // back at index 2.
  EXPECT_EQ(log_.current_task, 2);

  EXPECT_FALSE(SortTaskList(log_, 5));  // Total does not sort
  EXPECT_EQ(Tasks(), QStringList({"long", "short", "mid"}));
}

// When stopped, the hint is only the total from the second argument, and the row is not used.
TEST(MenuRulesTest, TrayHint) {
  const LogRow row{"9:00:00", "Redesign of the corporate website", "Acme", "1"};
  EXPECT_EQ(TrayHint(SessionState::kStopped, EncodeTime(1, 30, 0), row, "0:10:00", 0),
            "Total time: 1:30:00");
  // The running hint adds the last argument to the total: 1:00:00 + 0:15:00 = 1:15:00. The row's
  // "task (project)" text is 40 characters, so it is cut to its first 29, "Redesign of the
  // corporate web", plus three dots, 32 in all.
  EXPECT_EQ(
      TrayHint(SessionState::kRunning, EncodeTime(1, 0, 0), row, "0:45:00", EncodeTime(0, 15, 0)),
      "Redesign of the corporate web...\nTask:0:45:00\nTotal:1:15:00");
  // Exactly 32 characters stay whole.
  const LogRow fits{"9:00:00", "Twenty-five characters ok", "Acme", "1"};
  // Only the first line is compared: 25 characters of task plus " (Acme)" make exactly 32.
  EXPECT_EQ(TrayHint(SessionState::kPaused, 0, fits, "0:00:00", 0).section('\n', 0, 0),
            "Twenty-five characters ok (Acme)");
}

}  // namespace
}  // namespace ravell
