/*
 * Tests the reporter's totals: ShowDayTotals, SetTasksTotal and ShowGroupTotals fill
 * tables.tasks_total from log records and return a TotalsResult. Each test checks the result's
 * seconds, rate, shown fields and period, and the grid texts. Each test appends rows through
 * AppendRow, makes a totals call, then walks the tables' cursors to read display texts, so every
 * check sees the state the last call left. Further tests cover the duration and chart text
 * helpers, GantResize's axis and scrolling, the log calendar's bold days and finding a chart bar's
 * record.
 */
#include "analysis/totals.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "../support/logrecord.h"
namespace ravell {
namespace {

// One log record to append; a row gets the rate 2000 unless it gives its own.
struct Row {
  QDate date;
  QString start, delta, project, name;
  QVariant rate = 2000;
};

// Forwards to the shared test helper, so tests can list rows as brace-initialised Row values.
void AppendRow(RecordTable& table, const Row& row) {
  testing::AppendLogRecord(table, row.date, row.start, row.delta, row.project, row.name, row.rate);
}

// TasksTotal's rows as "field|field|..." of the given fields' grid texts.
QStringList TotalsRows(RecordTable& totals, const QList<int>& fields) {
  QStringList rows;
  // Walks the table from its first record and leaves the cursor at Eof, so a caller that needs a
  // position must set it afterwards.
  for (totals.First(); !totals.Eof(); totals.Next()) {
    QStringList cells;
    for (const int field : fields) cells << totals.DisplayText(totals.Current(), field);
    rows << cells.join(u'|');
  }
  return rows;
}

// The day-totals cases sit on this day; rows on kDay.addDays(1) check that other days are left
// out.
const QDate kDay(2004, 5, 12);

TEST(DayTotalsTest, OneRowPerProjectAndTaskOfTheDay) {
  ReporterTables tables;
  for (const Row& row :
       {Row{kDay, "9:00:00", "1:00:00", "P", "A"}, Row{kDay, "11:00:00", "0:30:00", "P", "A"},
        Row{kDay, "8:00:00", "0:20:00", "P", "B", 1000}, Row{kDay, "15:00:00", "0:15:00", "P", "A"},
        Row{kDay.addDays(1), "9:00:00", "5:00:00", "P", "A"}}) {
    AppendRow(tables.log_records, row);
  }
  // Task A has 3600 + 1800 + 900 = 6300 s = 1:45:00, and B has 1200 s. The expected rates equal
  // hours × rate / 100: A is 1.75 × 20 = 35.00 and B is 1/3 × 10 = 3.33. The day totals 7500 s =
  // 2:05:00, and the next day's 5:00:00 row counts nowhere.
  const TotalsResult result = ShowDayTotals(tables, kDay);

  using namespace total_field;
  EXPECT_EQ(TotalsRows(tables.tasks_total, {kProject, kName, kSeconds, kTotalTime, kRate}),
            (QStringList{"P|A|6300|1:45:00|35.00", "P|B|1200|0:20:00|3.33"}));
  EXPECT_EQ(result.shown_fields, (QList<int>{kProject, kName}));
  EXPECT_FALSE(result.time_text);
  EXPECT_EQ(DurationText(result.seconds), "2:05:00");
  EXPECT_NEAR(result.rate, 35 + 10.0 / 3, 1e-9);
  EXPECT_EQ(result.period, (ShownPeriod{kDay, kDay}));

  // The log grid's order: the day by start time.
  RecordTable& log = tables.log_records;
  // Besides the totals, ShowDayTotals narrows the log to the chosen day and orders it by start, so
  // the 8:00:00 row, appended third, comes first.
  EXPECT_EQ(log.order(), kByTimeStart);
  QStringList starts;
  for (log.First(); !log.Eof(); log.Next())
    starts << log.DisplayText(log.Current(), log_field::kTimeStart);
  EXPECT_EQ(starts, (QStringList{"8:00:00", "9:00:00", "11:00:00", "15:00:00"}));

  // A day without records: nothing, but the period is the chosen day.
  const QDate empty_day(2004, 5, 20);
  // A second call for another day replaces the contents of both tables rather than adding to them.
  const TotalsResult none = ShowDayTotals(tables, empty_day);
  EXPECT_EQ(tables.tasks_total.Count(), 0);
  EXPECT_EQ(DurationText(none.seconds), "0:00:00");
  EXPECT_EQ(none.period, (ShownPeriod{empty_day, empty_day}));
  EXPECT_EQ(log.Count(), 0);
}

TEST(DayTotalsTest, TotalsOfADayPastTwentyFourHoursDoNotWrap) {
  ReporterTables tables;
  AppendRow(tables.log_records, {kDay, "0:00:00", "23:00:00", "P", "A"});
  AppendRow(tables.log_records, {kDay, "23:00:00", "2:00:00", "P", "A"});
  // 23:00:00 + 2:00:00 gives 90000 s, which must stay 25:00:00 and not become 1:00:00.
  const TotalsResult result = ShowDayTotals(tables, kDay);
  tables.tasks_total.First();
  EXPECT_EQ(tables.tasks_total.Value("Seconds").toInt(), 90000);
  EXPECT_EQ(DurationText(result.seconds), "25:00:00");
}

// Six records in display_log over three days, in two months of 2004 and one of 2005, all at the
// default rate.
class GroupTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Row rows[] = {
        {QDate(2004, 5, 12), "9:00:00", "1:00:00", "P", "A"},
        {QDate(2004, 5, 12), "10:00:00", "0:30:00", "P", "B"},
        {QDate(2004, 5, 12), "12:00:00", "0:30:00", "Q", "C"},
        {QDate(2004, 6, 1), "0:00:00", "23:00:00", "P", "A"},
        {QDate(2004, 6, 1), "23:00:00", "2:00:00", "P", "A"},
        {QDate(2005, 1, 3), "9:00:00", "2:00:00", "Q", "C"},
    };
    for (const Row& row : rows) AppendRow(tables_.display_log, row);
  }
  // The node's range as the data tree sets it.
  void SelectNode(const QVariantList& path) {
    RecordTable& display = tables_.display_log;
    display.SetOrder(kCustom);
    if (path.isEmpty()) {
      display.CancelRange();
    } else {
      display.SetRange(path, path);
    }
  }
  ReporterTables tables_;
  // The custom order's fields. SetTasksTotal shows key_[level], where the level is the length of
  // the node's path, so {2004, 5, 12} is level 3 and lists projects.
  const QStringList key_{"Year", "Month", "Day", "Project", "Name"};
};

TEST_F(GroupTotalsTest, ANodeListsTheGroupsOfTheNextLevel) {
  using namespace total_field;
  const struct {
    QVariantList path;
    int shown;
    QStringList rows;  // shown field | TotalTimeS | Hours | Rate
    ShownPeriod period;
  } cases[] = {
      {{},
       kYear,
       {"2004|27:00:00|27|540.00", "2005|2:00:00|2|40.00"},
       {QDate(2004, 5, 12), QDate(2005, 1, 3)}},
      {{2004},
       kMonth,
       {"May|2:00:00|2|40.00", "June|25:00:00|25|500.00"},
       {QDate(2004, 5, 12), QDate(2004, 6, 1)}},
      {{2004, 5, 12},
       kProject,
       {"P|1:30:00|1.5|30.00", "Q|0:30:00|0.5|10.00"},
       {QDate(2004, 5, 12), QDate(2004, 5, 12)}},
      {{2004, 5, 12, "P"},
       kName,
       {"A|1:00:00|1|20.00", "B|0:30:00|0.5|10.00"},
       {QDate(2004, 5, 12), QDate(2004, 5, 12)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "node level " << c.path.size());
    SelectNode(c.path);
    // For 2004: 12 May has 1 + 0.5 + 0.5 h and 1 June has 23 + 2 h, so 27 h at 20 per hour =
    // 540.00. The period runs from the first to the last record date under the node.
    const TotalsResult result = SetTasksTotal(tables_, static_cast<int>(c.path.size()), key_);
    EXPECT_EQ(TotalsRows(tables_.tasks_total, {c.shown, kTotalTimeS, kHours, kRate}), c.rows);
    EXPECT_EQ(result.shown_fields, QList<int>{c.shown});
    EXPECT_EQ(result.label_field, c.shown);
    EXPECT_TRUE(result.time_text);
    EXPECT_EQ(result.period, c.period);
  }
}

TEST_F(GroupTotalsTest, TheLogListsEveryRecordOfTheGroupsDays) {
  // Project P under 12 May: totals of P's tasks, and in the log all of 12 May.
  SelectNode({2004, 5, 12, "P"});
  // The totals list only P's tasks A and B, but the log keeps all three records of 12 May, Q's
  // included, sorted by start.
  ShowGroupTotals(tables_, 4, key_);
  RecordTable& display = tables_.display_log;
  EXPECT_EQ(display.order(), kByTimeStart);
  EXPECT_EQ(display.Count(), 3);
  EXPECT_EQ(tables_.tasks_total.Count(), 2);

  // The root node cancels the range, so the log shows all six records again.
  SelectNode({});
  ShowGroupTotals(tables_, 0, key_);
  EXPECT_EQ(display.Count(), 6);
  EXPECT_FALSE(display.has_range());
}

TEST_F(GroupTotalsTest, ShortDateKeyLabelsByDate) {
  const QStringList short_key{"RecordDate", "Project", "Name", "Rate", "Seconds"};
  // With the date as the first key field, the level-0 label is kRecordDate: one row per date, in
  // date order, rather than one per year.
  tables_.display_log.DefineOrder(kCustom, short_key);
  SelectNode({});
  const TotalsResult result = SetTasksTotal(tables_, 0, short_key);
  EXPECT_EQ(result.label_field, total_field::kRecordDate);
  EXPECT_EQ(TotalsRows(tables_.tasks_total, {total_field::kRecordDate}),
            (QStringList{"5/12/04", "6/1/04", "1/3/05"}));
}

TEST(TextsTest, DurationsTitlesAndAxisLabels) {
  const struct {
    qint64 seconds;
    const char* text;
  } durations[] = {{0, "0:00:00"},
                   {59, "0:00:59"},
                   {37230, "10:20:30"},
                   {90000, "25:00:00"},
                   {360000, "100:00:00"}};
  // Hours are neither capped nor padded: 90000 s is 25:00:00 and 360000 s is 100:00:00.
  for (const auto& d : durations) EXPECT_EQ(DurationText(d.seconds), d.text) << d.seconds;

  const QDate today(2004, 3, 1);
  EXPECT_EQ(DayTitle(today, today), "Today");
  // 2004 is a leap year, so the day before 1 March is 29 February. Any other day, later ones
  // included, falls back to M/d/yy.
  EXPECT_EQ(DayTitle(QDate(2004, 2, 29), today), "Yesterday");
  EXPECT_EQ(DayTitle(QDate(2004, 2, 28), today), "2/28/04");
  EXPECT_EQ(DayTitle(QDate(2004, 3, 2), today), "3/2/04");

  // Chart times drop the seconds. ChartNumberText groups thousands, keeps at most two decimals and
  // drops trailing zeros.
  EXPECT_EQ(ChartTimeText(90000), "25:00");
  EXPECT_EQ(ChartTimeText(5400), "1:30");
  EXPECT_EQ(ChartNumberText(1234.5), "1,234.5");
  EXPECT_EQ(ChartNumberText(35), "35");
  EXPECT_EQ(ChartNumberText(0.125), "0.13");
}

TEST(GantResizeTest, AxisAndScrollBar) {
  const QDate first(2004, 1, 1);
  // The axis holds Julian day numbers and starts one day before the period's first day.
  const qint64 lo = first.toJulianDay() - 1;
  const int ten_rows = 350;  // (350 - 20) / 30 = 11, less one
  ASSERT_EQ(GantRows(ten_rows), 10);

  // Three days fit: the day before to the day after, no scroll bar.
  EXPECT_EQ(GantResize({first, first.addDays(2)}, ten_rows), (DayAxis{lo, lo + 4, false, 0}));

  // Forty days: ten rows at a time, 31 positions past the first.
  const ShownPeriod forty{first, first.addDays(39)};
  // The axis spans lo to the day after the last, 41 days. Ten rows show at once, so the scroll bar
  // goes up to 41 - 10 = 31, and scrolling to 31 puts the axis end on the day after the last.
  EXPECT_EQ(GantResize(forty, ten_rows), (DayAxis{lo, lo + 10, true, 31}));
  const DayAxis end = ScrollBar1Scroll(forty, ten_rows, 31);
  EXPECT_EQ(end.max, forty.last.toJulianDay() + 1);
  EXPECT_EQ(end.max - end.min, 10);

  // Four hundred days scroll to their end as well.
  const ShownPeriod long_period{first, first.addDays(399)};
  const DayAxis resized = GantResize(long_period, ten_rows);
  // 401 axis days less ten rows gives 391.
  EXPECT_EQ(resized.scroll_max, 391);
  EXPECT_EQ(ScrollBar1Scroll(long_period, ten_rows, resized.scroll_max).max,
            long_period.last.toJulianDay() + 1);

  // Rows round half to even; a chart too low for a row has none.
  const struct { int height, rows; } heights[] = {{95, 1}, {125, 3}, {80, 1}, {35, 0}, {0, 0}};
  // 95 gives (95 - 20) / 30 = 2.5, which rounds to 2, less one is 1. 125 gives 3.5, which rounds
  // to 4, so 3. 35 gives 0.5, which rounds to 0, and the count does not go below zero.
  for (const auto& h : heights) EXPECT_EQ(GantRows(h.height), h.rows) << h.height;

  // Nothing shown yet: no axis, no scroll bar.
  EXPECT_EQ(GantResize({}, ten_rows), DayAxis{});
}

TEST(LogCalendarTest, BoldDaysOfTheDrawnMonths) {
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  for (const Row& row : {Row{QDate(2003, 12, 5), "9:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2003, 12, 20), "9:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2003, 12, 20), "10:00:00", "1:00:00", "Q", "B"},
                         Row{QDate(2004, 12, 24), "9:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2004, 1, 7), "9:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2004, 1, 7), "11:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2004, 2, 1), "9:00:00", "1:00:00", "P", "A"},
                         Row{QDate(2005, 1, 9), "9:00:00", "1:00:00", "P", "A"}}) {
    AppendRow(log, row);
  }
  const QDate current(2004, 1, 7);
  // This leaves the log on 7 January's two records; the calendar queries below must read every
  // record without disturbing that view.
  ShowDayTotals(tables, current);
  log.SetPosition(1);
  int announced = 0;
  log.AddListener([&announced] { ++announced; });

  const struct {
    int page_year, page_month, month;
    QList<int> days;
  } cases[] = {
      {2004, 1, 12, {5, 20}},  // January draws the previous December
      {2004, 1, 1, {7}},      {2004, 1, 2, {1}},
      {2004, 12, 1, {9}},  // December draws the next January
      {2004, 12, 12, {24}},   {2004, 3, 3, {}},
  };
  for (const auto& c : cases) {
    // A day with two records is listed once, as 20 December and 7 January show. A month outside
    // the page comes from the adjacent year, so a January 2004 page asking for month 12 reads
    // December 2003.
    EXPECT_EQ(LogCalendarGetMonthInfo(log, c.page_year, c.page_month, c.month), c.days)
        << c.page_year << "-" << c.page_month << " asking " << c.month;
  }
  // The day view is as it was, its grid told of nothing.
  EXPECT_EQ(log.order(), kByTimeStart);
  EXPECT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Position(), 1);
  // The listener counts announcements, so zero means no query announced a change of the log.
  EXPECT_EQ(announced, 0);
}

TEST(LogChartTest, ABarFindsItsRecord) {
  ReporterTables tables;
  RecordTable& display = tables.display_log;
  AppendRow(display, {kDay, "9:00:00", "1:00:00", "P", "A"});
  AppendRow(display, {kDay, "8:00:00", "0:30:00", "Q", "B"});
  AppendRow(display, {kDay.addDays(1), "8:00:00", "0:30:00", "P", "A"});
  display.SetOrder(kByTimeStart);
  // Bar times are milliseconds after midnight.
  const qint64 eight = 8 * 3600 * 1000;
  // The result is the record's position in the display order. The 8:00:00 record of kDay, appended
  // second, is 0, and a day with no record gives -1.
  EXPECT_EQ(FindLogBar(display, kDay, eight), 0);
  EXPECT_EQ(FindLogBar(display, kDay, 9 * 3600 * 1000), 1);
  EXPECT_EQ(FindLogBar(display, kDay.addDays(1), eight), 2);
  EXPECT_EQ(FindLogBar(display, kDay.addDays(2), eight), -1);
}

}  // namespace
}  // namespace ravell
