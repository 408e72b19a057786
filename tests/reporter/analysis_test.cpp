/*
 * Covers the reporter's analysis: settings become a filter condition over the log records,
 * matching records go into a display table, and a grouping tree with totals and status texts is
 * built from them. AnalysisTest appends records to tables_.log_records, builds their orders, runs
 * StartQueryButtonClick through Apply, and then reads the display table, the tree and a
 * RecordingView that stores everything the analysis reports. ApplyAgreesTest runs the same random
 * history through Apply and through a record-by-record copy with a group walk, and requires
 * identical records, tree nodes, totals and period. The helpers for lists, conditions, grouping
 * order and durations are checked on their own.
 */
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <random>

#include "common/datetime.h"

#include "../support/logrecord.h"
namespace ravell {
namespace {

// Aggregate order is date, project, then name, and every record defaults to a 9:00:00 start
// lasting one hour.
struct Rec {
  QDate date;
  QString project, name;
  QString start = QStringLiteral("9:00:00");
  QString delta = QStringLiteral("1:00:00");
};

void AddRecord(RecordTable& log, const Rec& r) {
  testing::AppendLogRecord(log, r.date, r.start, r.delta, r.project, r.name, 1000);
}

// Writes the tree as "text[child child]" from the root down.
QString Dump(const DataTreeModel& tree, int node = 0) {
  // A filter that leaves no records gives an empty tree, which dumps as an empty string.
  if (tree.empty()) return QString();
  QString text = tree.Text(node);
  // Leaves get no brackets. For example, the example data dumps as "All records[2004[May[12[P Q]]
  // June[1[P]]]]".
  if (tree.Children(node).empty()) return text;
  QStringList children;
  for (int child : tree.Children(node)) children << Dump(tree, child);
  return text + u'[' + children.join(u' ') + u']';
}

// Reads the table's current view, so callers set the order, and any range, before calling.
QStringList Column(RecordTable& table, int field) {
  QStringList values;
  for (const int record : table.ViewRecords()) values << table.DisplayText(record, field);
  return values;
}

// Stores what the analysis pushes to its view, so tests can compare texts and count calls.
class RecordingView : public AnalysisView {
 public:
  void SetStatusText(int panel, const QString& text) override {
    status[panel] = text;
    // Panel 0 also keeps every text in order, so the progress messages of one Apply can be
    // compared as a sequence.
    if (panel == 0) panel0_history << text;
  }
  void SetTitleText(const QString& text) override { title = text; }
  void SetTotalTimeText(const QString& text) override { total_time = text; }
  void OpenTreePanel() override { ++tree_panel_opened; }
  void BindReportGroups(const GroupingKey& key) override { bound << key; }
  // Only panels 0 and 1 are written by the shown code.
  QString status[2];
  QStringList panel0_history;
  QString title, total_time;
  int tree_panel_opened = 0;
  QList<GroupingKey> bound;
};

class AnalysisTest : public ::testing::Test {
 protected:
  // BuildOrders runs once, after all records are appended, as every test here does before
  // querying.
  void Load(std::initializer_list<Rec> records) {
    for (const Rec& r : records) AddRecord(tables_.log_records, r);
    tables_.log_records.BuildOrders();
  }
  // The example: 2004-05-12 project P with tasks A and B, 2004-06-01 P with A.
  void LoadExample() {
    Load({{{2004, 5, 12}, "P", "A"}, {{2004, 5, 12}, "P", "B"}, {{2004, 6, 1}, "P", "A"}});
  }
  // Passes the `initial` flag through and returns whether records were copied into the display
  // table.
  bool Apply(const FilterSettings& settings = {}, bool initial = false) {
    return analysis_.StartQueryButtonClick(settings, initial);
  }
  ReporterTables tables_;
  RecordingView view_;
  // Declared after the tables and the view, so both exist when the analysis is built on them.
  ReporterAnalysis analysis_{tables_, &view_};
  RecordTable& display_ = tables_.display_log;
};

TEST(SplitListTest, Cases) {
  const struct {
    QString text;
    QStringList parts;
  } cases[] = {
      {"A, B", {"A", "B"}},
      {"A,,B", {"A", "", "B"}},
      {"A,", {"A"}},
      {"", {}},
      {"  spaced name  ,x", {"spaced name", "x"}},
      {"Smith, Jones & Co", {"Smith", "Jones & Co"}},  // a comma in a name splits it
  };
  // Parts are trimmed and an empty middle part is kept, but a trailing empty part is dropped and
  // an empty text gives no parts.
  for (const auto& c : cases) EXPECT_EQ(SplitList(c.text, ","), c.parts) << c.text.toStdString();
  // A picker confirmed with nothing checked gives an empty text.
  EXPECT_EQ(JoinPicked({}), "");
  EXPECT_EQ(JoinPicked({"A", "B"}), "A, B");
}

TEST(ConditionTest, TextsOfEachPart) {
  ReporterTables tables;
  const QDate from(2004, 1, 1), to(2004, 1, 31);
  // The period appears in the condition as these encoded day numbers, and both ends are inclusive.
  const int first = static_cast<int>(EncodeDate(from)), last = static_cast<int>(EncodeDate(to));
  const struct {
    bool period, projects, tasks;
    QStringList project_names, task_names;
    QString text;
  } cases[] = {
      {false, false, false, {}, {}, ""},
      {true,
       false,
       false,
       {},
       {},
       QStringLiteral(" Days >= %1 AND Days <= %2").arg(first).arg(last)},
      {false, true, false, {"A", "B"}, {}, " (Project= 'A' OR Project= 'B') "},
      {true,
       true,
       true,
       {"A"},
       {"x"},
       QStringLiteral(" Days >= %1 AND Days <= %2 AND (Project= 'A')  AND (Name= 'x') ")
           .arg(first)
           .arg(last)},
      // Inner quotes are doubled, so these two filters never read alike.
      {false, true, false, {"a' OR Project= 'b"}, {}, " (Project= 'a'' OR Project= ''b') "},
      {false, false, true, {}, {}, " ("},
  };
  for (const auto& c : cases) {
    FilterSettings settings;
    settings.period = c.period;
    settings.from = from;
    settings.to = to;
    settings.projects = c.projects;
    settings.tasks = c.tasks;
    EXPECT_EQ(BuildCondition(settings, c.project_names, c.task_names, tables.log_records).text,
              c.text);
  }
}

// A second Apply with the same settings rebuilds the tree without copying. A new grouping order
// binds new groups but still does not copy.
TEST_F(AnalysisTest, ApplyCopiesOnlyWhenTheConditionChanges) {
  LoadExample();
  QSignalSpy resets(&analysis_.tree(), &QAbstractItemModel::modelReset);
  EXPECT_TRUE(Apply({}, true));
  EXPECT_EQ(display_.record_count(), 3);
  EXPECT_EQ(analysis_.tree().Text(0), "All records");
  // One Apply reports filtering, tree building, the count of records and index rebuilding, and
  // then clears panel 0.
  EXPECT_EQ(view_.panel0_history, (QStringList{"Filtering...", "Building tree...",
                                               " Number of records: 3", "Rebuild indexes...", ""}));
  EXPECT_EQ(view_.tree_panel_opened, 1);
  ASSERT_EQ(view_.bound.size(), 1);

  EXPECT_FALSE(Apply());  // the same settings: no copy, the tree is built again
  // Both Applies reset the tree model.
  EXPECT_EQ(resets.count(), 2);
  // The key has not changed, so the report groups are not bound again.
  EXPECT_EQ(view_.bound.size(), 1);

  // Another grouping order only reorders what was copied.
  analysis_.grouping().SortTreeDragDrop(3, 0);
  EXPECT_FALSE(Apply());
  EXPECT_EQ(display_.OrderFields("Custom"),
            (QStringList{"Project", "Year", "Month", "Day", "Name"}));
  EXPECT_EQ(view_.bound.size(), 2);

  FilterSettings tasks;
  tasks.tasks = true;
  tasks.tasks_text = "A";
  // Only a changed condition copies again: the task A keeps 2 of the 3 records, and the root's
  // text becomes "Filtered".
  EXPECT_TRUE(Apply(tasks));
  EXPECT_EQ(display_.record_count(), 2);
  EXPECT_EQ(analysis_.tree().Text(0), "Filtered");
  // Between Applies LogRecords shows every record again.
  EXPECT_FALSE(tables_.log_records.filtered());
  EXPECT_EQ(tables_.log_records.Count(), 3);
}

TEST_F(AnalysisTest, PeriodAcrossTheYearEndKeepsExactlyItsDays) {
  for (const QDate day : {QDate(2003, 12, 27), QDate(2003, 12, 28), QDate(2003, 12, 31),
                          QDate(2004, 1, 1), QDate(2004, 1, 3), QDate(2004, 1, 4)}) {
    AddRecord(tables_.log_records, {day, "P", "A"});
  }
  tables_.log_records.BuildOrders();
  FilterSettings period;
  period.period = true;
  period.from = QDate(2003, 12, 28);
  period.to = QDate(2004, 1, 3);
  // From 28 Dec to 3 Jan keeps 4 of the 6 days; 27 Dec and 4 Jan fall outside on either side.
  Apply(period, true);
  display_.SetOrder("ByTimeStart");
  EXPECT_EQ(Column(display_, display_field::kRecordDate),
            (QStringList{"12/28/03", "12/31/03", "1/1/04", "1/3/04"}));

  // From after To: nothing passes and the tree is empty.
  std::swap(period.from, period.to);
  Apply(period);
  EXPECT_EQ(display_.record_count(), 0);
  EXPECT_TRUE(analysis_.tree().empty());
  // With no records, the scope string is empty as well.
  EXPECT_EQ(analysis_.GetDataScopeStr(), "");
}

// The names "a", "O'Neil" and one that looks like condition text must match only themselves.
TEST_F(AnalysisTest, NamesMatchExactlyAsValues) {
  Load({{{2004, 5, 12}, "A", "t"},
        {{2004, 5, 12}, "B", "t"},
        {{2004, 5, 12}, "C", "t"},
        {{2004, 5, 12}, "a", "t"},
        {{2004, 5, 12}, "O'Neil", "t"},
        {{2004, 5, 12}, "x') OR (Project= 'C", "t"}});
  const struct {
    QString projects_text;
    QStringList kept;
  } cases[] = {
      {"A, B", {"A", "B"}},
      {"O'Neil", {"O'Neil"}},
      {"x') OR (Project= 'C", {"x') OR (Project= 'C"}},
      {"", {}},  // the box on with no name: nothing passes
  };
  for (const auto& c : cases) {
    FilterSettings settings;
    settings.projects = true;
    settings.projects_text = c.projects_text;
    // Each case runs its own Apply, and the display order is set to Custom before its column is
    // read.
    Apply(settings);
    display_.SetOrder("Custom");
    // "A" does not keep "a", so matching is case-sensitive.
    EXPECT_EQ(Column(display_, display_field::kProject), c.kept) << c.projects_text.toStdString();
    EXPECT_EQ(analysis_.tree().empty(), c.kept.isEmpty());
  }
}

TEST_F(AnalysisTest, PickerLists) {
  Load({{{2004, 5, 12}, "B", "y"},
        {{2004, 5, 12}, "A", "z"},
        {{2004, 5, 13}, "A", "x"},
        {{2004, 5, 13}, "B", "x"},
        {{2004, 5, 14}, "A", "x"}});
  // The lists leave the log's view and cursor as they were.
  RecordTable& log = tables_.log_records;
  // This view, cursor and range must come back unchanged after the lists are filled.
  log.SetOrder(kByTimeStart);
  log.SetRange({2004, 5, 13}, {2004, 5, 13});
  log.SetPosition(1);
  QStringList list{"old"};
  // The list is replaced, not extended: "old" is gone.
  analysis_.FillProjects(list);
  EXPECT_EQ(list, (QStringList{"A", "B"}));
  analysis_.FillTasks(list, {"B", "A"});
  // Tasks follow the given project order, each project's tasks sorted, and y and z appear although
  // they lie outside the log's 13 May range.
  EXPECT_EQ(list, (QStringList{"x", "y", "x", "z"}));  // B's tasks, then A's
  analysis_.FillTasks(list, {});
  // With no projects given, every project is taken in project order, and each project and task
  // pair appears once.
  EXPECT_EQ(list, (QStringList{"x", "z", "x", "y"}));  // each pair once
  FillTasksOne(tables_.log_records, list, "A");
  EXPECT_EQ(list, (QStringList{"x", "z"}));
  EXPECT_EQ(log.order(), kByTimeStart);
  // The log still holds the two records of its 13 May range at cursor position 1.
  EXPECT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Position(), 1);
}

TEST_F(AnalysisTest, TreeOfTheExampleAndItsTexts) {
  LoadExample();
  AddRecord(tables_.log_records, {{2004, 5, 12}, "Q", "C", "7:00:00", "0:30:00"});
  tables_.log_records.BuildOrders();
  Apply({}, true);
  const DataTreeModel& tree = analysis_.tree();
  EXPECT_EQ(Dump(tree), "All records[2004[May[12[P Q]] June[1[P]]]]");
  EXPECT_EQ(view_.title, "All records");
  // Three one-hour records plus the half hour of C give 3:30:00.
  EXPECT_EQ(view_.total_time, "3:30:00");
  EXPECT_EQ(view_.status[1],
            " Data for period from 5/12/04 to 6/1/04\n\rData grouping order: Year, Month, Day, "
            "Project, Task");

  // Project P of 12 May: its group in the range, the day's records in the grid.
  const int may = tree.Children(tree.Children(0)[0])[0];
  const int p = tree.Children(tree.Children(may)[0])[0];
  // The title joins the path from the root with ": ". P's total is 2:00:00, for A and B only.
  analysis_.CustomLogTreeChange(p);
  EXPECT_EQ(view_.title, "All records: 2004: May: 12: P");
  EXPECT_EQ(view_.total_time, "2:00:00");
  // The grid first shows the whole day, with C's 7:00 start ahead of A and B, and then narrows to
  // P's group.
  EXPECT_EQ(Column(display_, display_field::kName), (QStringList{"C", "A", "B"}));
  EXPECT_EQ(view_.status[0], " Number of records: 3");
  EXPECT_EQ(analysis_.GetDataScopeStr(),
            "Data for date 5/12/04\n\rand for project: 'P'\n\rData grouping order: Year, Month, "
            "Day, Project, Task");
  analysis_.CustomTreeSetRange();
  EXPECT_EQ(Column(display_, display_field::kName), (QStringList{"A", "B"}));

  // Month at the top: month names at level 1.
  analysis_.grouping().SortTreeDragDrop(1, 0);
  Apply();
  EXPECT_EQ(Dump(tree), "All records[May[2004[12[P Q]]] June[2004[1[P]]]]");
  // LevelKey maps a level's text back to its key value, so the month name "June" gives "6".
  EXPECT_EQ(LevelKey(display_, 1, "June"), QVariant("6"));
  EXPECT_EQ(LevelKey(display_, 2, "2004"), QVariant("2004"));
}

TEST_F(AnalysisTest, ProjectOnTopAndShortFormat) {
  LoadExample();
  AddRecord(tables_.log_records, {{2004, 5, 12}, "Q", "C"});
  tables_.log_records.BuildOrders();
  GroupingOrder& order = analysis_.grouping();
  // Project moves to the top, above the date levels.
  order.SortTreeDragDrop(3, 0);
  FilterSettings tasks;
  tasks.tasks = true;
  tasks.tasks_text = "A, B, C";
  Apply(tasks, true);
  EXPECT_EQ(Dump(analysis_.tree()), "Filtered[P[2004[May[12] June[1]]] Q[2004[May[12]]]]");

  // The short date form collapses Year, Month and Day into one date level, leaving three levels.
  order.RadioDateShortClick();
  Apply(tasks);
  EXPECT_EQ(display_.OrderFields("Custom"),
            (QStringList{"Project", "RecordDate", "Name", "Rate", "Seconds"}));
  EXPECT_EQ(analysis_.levels(), 3);
  const DataTreeModel& tree = analysis_.tree();
  EXPECT_EQ(Dump(tree), "Filtered[P[5/12/04 6/1/04] Q[5/12/04]]");
  // A date node selects its own day, although its text has a two-digit year.
  const int june = tree.Children(tree.Children(0)[0])[1];
  analysis_.CustomLogTreeChange(june);
  analysis_.CustomTreeSetRange();
  EXPECT_EQ(Column(display_, display_field::kName), (QStringList{"A"}));
  // The scope names the date, the project and every filtered task, with the short grouping order.
  EXPECT_EQ(analysis_.GetDataScopeStr(),
            "Data for date 6/1/04\n\rand for project: 'P'\n\rand for task(s): 'A','B','C'\n\r"
            "Data grouping order: Project, Date, Task");
}

// Apply copies column by column, finds groups from the key columns at once
// and sorts packed keys by digits; the same records, tree and totals must
// come out as copying record by record and walking the groups one at a time.
class ApplyAgreesTest : public ::testing::Test {
 protected:
  // The same random history into both tables.
  void LoadRandom(RecordTable& log) {
    // Each call seeds its own engine with the same value, so both tables receive identical records
    // on every run.
    std::mt19937 random(4711);
    const auto pick = [&random](int n) {
      // Gives a value from 0 to n-1.
      return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // The names include case variants, non-ASCII text and an empty project, to test grouping and
    // sorting.
    const QStringList projects = {"alpha", "Alpha", "beta", "\u00e9t\u00e9", "Gone", ""};
    const QStringList names = {"plan", "Plan", "review", "write it", "Zed"};
    for (int i = 0; i < 600; ++i) {
      // 90 days from 20 Nov 2019 cross the year end, which the period case from 28 Dec to 10 Jan
      // relies on.
      const QDate date = QDate(2019, 11, 20).addDays(pick(90));
      const QString start =
          QStringLiteral("%1:%2:00").arg(pick(24)).arg(pick(60), 2, 10, QChar(u'0'));
      const QString delta =
          QStringLiteral("%1:%2:00").arg(pick(3)).arg(pick(60), 2, 10, QChar(u'0'));
      // About one record in six gets a null rate, and one in four an empty final text, so null
      // handling is compared too.
      testing::AppendLogRecord(log, date, start, start, delta, projects[pick(projects.size())],
                               names[pick(names.size())],
                               pick(6) == 0 ? QVariant() : QVariant(125 * pick(20)),
                               pick(4) == 0 ? QString() : QStringLiteral("id%1").arg(pick(500)));
    }
    log.BuildOrders();
  }

  // The tree as it was built: walking DisplayLog and asking each record
  // whether it starts a group at each level.
  static QStringList PlainTree(RecordTable& display, int levels) {
    // For each record in the custom order, every level from 1 to levels-1 at which the record
    // starts a group adds "level:value", taken from the key field of that level.
    QStringList nodes;
    display.SetOrder(kCustom);
    const QStringList key = display.OrderFields(kCustom);
    for (display.First(); !display.Eof(); display.Next()) {
      for (int level = 1; level < levels; ++level) {
        if (!display.IsFirstInGroup(level)) continue;
        const QVariant value = display.Value(key[level - 1]);
        nodes << QStringLiteral("%1:%2").arg(level).arg(value.toString());
      }
    }
    return nodes;
  }

  // Skips node 0, the root. Node numbers must run in the walk's order for the two lists to
  // compare.
  static QStringList Tree(const DataTreeModel& tree) {
    QStringList nodes;
    for (int node = 1; node < tree.node_count(); ++node) {
      const QVariantList keys = tree.PathKeys(node);
      nodes << QStringLiteral("%1:%2").arg(tree.Level(node)).arg(keys.back().toString());
    }
    return nodes;
  }

  // Every value of every record, in the order's view.
  static QStringList Values(RecordTable& table, const QString& order) {
    // The range is cancelled, so every record counts, and a null field stays distinct from an
    // empty text.
    table.SetOrder(order);
    table.CancelRange();
    QStringList rows;
    for (const int record : table.ViewRecords()) {
      QString row;
      for (int f = 0; f < table.field_count(); ++f)
        row += (table.IsNull(record, f) ? QStringLiteral("<null>") : table.DisplayText(record, f)) +
               u'|';
      rows << row;
    }
    return rows;
  }

  // The totals of the root as the group walk gave them.
  static QStringList PlainRootTotals(RecordTable& display) {
    QStringList rows;
    display.SetOrder(kCustom);
    display.CancelRange();
    for (display.First(); !display.Eof(); display.Next()) {
      if (!display.IsFirstInGroup(1)) continue;
      // Seconds are rounded to whole numbers and rates given six decimals, so the two doubles
      // compare as texts.
      rows << QStringLiteral("%1 %2")
                  .arg(std::llround(display.GroupSum("SumTime1")))
                  .arg(display.GroupSum("SumRate1"), 0, 'f', 6);
    }
    return rows;
  }

  // The root's totals as Apply stored them, one row per group at level 1.
  static QStringList Totals(RecordTable& totals) {
    QStringList rows;
    for (int r = 0; r < totals.record_count(); ++r)
      rows << QStringLiteral("%1 %2")
                  .arg(totals.Int(r, total_field::kSeconds))
                  .arg(totals.Double(r, total_field::kRate), 0, 'f', 6);
    return rows;
  }
};

TEST_F(ApplyAgreesTest, WithTheRecordByRecordCopyAndGroupWalk) {
  ReporterTables fast, plain;
  LoadRandom(fast.log_records);
  LoadRandom(plain.log_records);
  // This analysis has no view; only its tables, tree and period are checked.
  ReporterAnalysis analysis(fast);

  FilterSettings all;
  FilterSettings period;
  period.period = true;
  period.from = QDate(2019, 12, 28);
  period.to = QDate(2020, 1, 10);
  FilterSettings names;
  names.projects = true;
  // The trailing ", " gives no empty name, because SplitList drops a trailing empty part.
  names.projects_text = "alpha, Gone, ";
  names.tasks = true;
  names.tasks_text = "plan, write it, Zed";
  const struct {
    const char* what;
    FilterSettings settings;
    int move_to_top;  // a grouping node moved to the top first, -1: none
    bool short_form;
  } cases[] = {
      {"all records", all, -1, false},          {"a period", period, -1, false},
      {"projects and tasks", names, -1, false}, {"project on top", all, 3, false},
      {"task on top, short", period, 4, true},  {"short", names, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GroupingOrder& order = analysis.grouping();
    // Each case starts from a fresh order, so the moves of one case do not carry over to the next.
    order = GroupingOrder();
    if (c.short_form) order.RadioDateShortClick();
    // The index is clamped to the last node: the short form has three nodes, so 4 becomes 2, Task.
    if (c.move_to_top >= 0)
      order.SortTreeDragDrop(std::min(c.move_to_top, static_cast<int>(order.nodes().size()) - 1),
                             0);
    analysis.StartQueryButtonClick(c.settings, true);

    // The plain way over the same settings.
    RecordTable& log = plain.log_records;
    RecordTable& display = plain.display_log;
    const GroupingKey key = order.Key();
    // The plain route repeats Apply by hand: same key, same condition, filter the log, copy record
    // by record, then unfilter.
    display.DefineOrder(kCustom, key.fields);
    const QStringList projects =
        c.settings.projects ? SplitList(c.settings.projects_text, ",") : QStringList();
    const QStringList tasks =
        c.settings.tasks ? SplitList(c.settings.tasks_text, ",") : QStringList();
    FilterCondition condition = BuildCondition(c.settings, projects, tasks, log);
    log.SetOrder(kTasksByProject);
    log.CancelRange();
    log.SetCondition(condition.text, std::move(condition.predicate));
    log.SetFiltered(true);
    display.Clear();
    CopyToDisplayLogRecordByRecord(log, display);
    log.SetFiltered(false);

    // A case with no records would compare only empty lists.
    ASSERT_GT(display.record_count(), 0);
    EXPECT_EQ(Values(fast.display_log, kByTimeStart), Values(display, kByTimeStart));
    EXPECT_EQ(Values(fast.display_log, kCustom), Values(display, kCustom));
    EXPECT_EQ(Tree(analysis.tree()), PlainTree(display, key.levels));
    EXPECT_EQ(Totals(fast.tasks_total), PlainRootTotals(display));
    // The root's shown period: the first and the last day of the records.
    QDate first, last;
    // The period is computed from the copied records themselves, not from the settings.
    for (int r = 0; r < display.record_count(); ++r) {
      const QDate day = display.RecordValue(r, display_field::kRecordDate).toDate();
      if (!first.isValid() || day < first) first = day;
      if (!last.isValid() || day > last) last = day;
    }
    EXPECT_EQ(analysis.first_day(), first);
    EXPECT_EQ(analysis.last_day(), last);
  }
}

TEST(GroupingOrderTest, MovesAndDateFormats) {
  GroupingOrder order;
  // Moving the first node up or the last node down leaves it where it is and returns that index.
  EXPECT_EQ(order.SortUpClick(0), 0);
  EXPECT_EQ(order.SortDownClick(4), 4);
  EXPECT_EQ(order.nodes(), (QStringList{"Year", "Month", "Day", "Project", "Task"}));
  // The Task node groups by the Name field.
  EXPECT_EQ(order.Key().fields, (QStringList{"Year", "Month", "Day", "Project", "Name"}));

  // Moving up 3 gives Year, Month, Project, Day, Task; moving down 0 then gives the list below.
  EXPECT_EQ(order.SortUpClick(3), 2);
  EXPECT_EQ(order.SortDownClick(0), 1);
  EXPECT_EQ(order.nodes(), (QStringList{"Month", "Year", "Project", "Day", "Task"}));
  EXPECT_EQ(order.SortTreeDragDrop(2, 0), 0);
  // A drop at -1 moves nothing and returns the old index.
  EXPECT_EQ(order.SortTreeDragDrop(1, -1), 1);  // beside the nodes
  EXPECT_EQ(order.nodes(), (QStringList{"Project", "Month", "Year", "Day", "Task"}));

  order.RadioDateShortClick();
  EXPECT_EQ(order.nodes(), (QStringList{"Project", "Date", "Task"}));
  // The short key adds Rate and Seconds after the three grouping fields, with three levels.
  EXPECT_EQ(order.Key(), (GroupingKey{{"Project", "RecordDate", "Name", "Rate", "Seconds"}, 3}));
  order.SortUpClick(2);
  // Up 2 first gives Project, Task, Date; the expanded form then replaces Date in place with Year,
  // Month and Day.
  order.RadioDateExpandedClick();
  EXPECT_EQ(order.nodes(), (QStringList{"Project", "Task", "Year", "Month", "Day"}));
}

TEST(DurationTextTest, Cases) {
  // 37230 is 10·3600 + 20·60 + 30. Hours are not wrapped at 24, as the 100:00:59 case shows.
  EXPECT_EQ(DurationText(37230), "10:20:30");
  EXPECT_EQ(DurationText(0), "0:00:00");
  EXPECT_EQ(DurationText(100 * 3600 + 59), "100:00:59");
}

}  // namespace
}  // namespace ravell
