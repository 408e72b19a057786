// The pages "View Totals" and "View Log", the top bar's totals and the
// calendar's bold days, driven through the main window.
#include <QAction>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>

#include "../support/logrecord.h"
#include "common/clock.h"
#include "shell/charts.h"
#include "shell/logpage.h"
#include "shell/mainwindow.h"
#include "shell/recordgrid.h"
#include "shell/reporterviews.h"
#include "shell/totalspage.h"

using namespace ravell;

namespace {

// kToday is a Wednesday in January. The records below fall on it, on the day before it (none), on
// 30 December (drawn on January's calendar page) and on 10 February.
const QDate kToday(2004, 1, 7);

// Every record gets the rate 2000. The tests then expect 20.00 per hour of spent time, so 1:45:00
// gives 35.00 and 2:05:00 gives 41.67.
void AppendRecord(RecordTable& table, const QDate& date, const char* start, const char* end,
                  const char* delta, const char* project, const char* name) {
  ravell::testing::AppendLogRecord(table, date, start, end, delta, project, name, 2000);
}

// kToday holds P/A for 1:00:00 + 0:30:00 + 0:15:00 = 1:45:00 (6300 s) and Q/B for 0:20:00 (1200
// s), 2:05:00 in all. Records are appended out of start order so the log's sorting shows.
void Fill(RecordTable& table) {
  AppendRecord(table, QDate(2003, 12, 30), "9:00:00", "10:00:00", "1:00:00", "P", "A");
  AppendRecord(table, kToday, "9:00:00", "10:00:00", "1:00:00", "P", "A");
  AppendRecord(table, kToday, "10:00:00", "10:30:00", "0:30:00", "P", "A");
  AppendRecord(table, kToday, "11:00:00", "11:15:00", "0:15:00", "P", "A");
  AppendRecord(table, kToday, "8:00:00", "8:20:00", "0:20:00", "Q", "B");
  // The totals add the delta field, not end minus start. This last record's delta of 2:00:00 makes
  // 10 February sum to 25:00:00, more than a day.
  AppendRecord(table, QDate(2004, 2, 10), "0:00:00", "23:00:00", "23:00:00", "P", "A");
  AppendRecord(table, QDate(2004, 2, 10), "23:00:00", "23:59:59", "2:00:00", "P", "A");
}

// Headers of the columns not hidden, in model column order; hidden columns are skipped so the
// lists compare against what the grid shows.
QStringList VisibleHeaders(QTableView* grid) {
  QStringList headers;
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    if (!grid->isColumnHidden(c))
      headers << grid->model()->headerData(c, Qt::Horizontal).toString();
  }
  return headers;
}

// Returns the cell under the first visible column with that header. An unknown header yields a
// marker text, so a QCOMPARE prints which column was missing instead of reading an invalid index.
QString Cell(QTableView* grid, int row, const QString& header) {
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    if (!grid->isColumnHidden(c) && grid->model()->headerData(c, Qt::Horizontal) == header) {
      return grid->model()->index(row, c).data().toString();
    }
  }
  return QStringLiteral("<no column %1>").arg(header);
}

}  // namespace

class ReporterViewsTest : public QObject {
  Q_OBJECT

 private:
  // A window whose views are bound to tables with the records above.
  struct Fixture {
    // The clock is set, the tables filled, the clock handed to the views and the calendar put on
    // kToday, all before Bind. The first view therefore opens on that day with it counted as
    // "Today".
    Fixture() {
      clock.Set(kToday, QTime(12, 0));
      Fill(tables.log_records);
      Fill(tables.display_log);
      views = window.views();
      views->SetClock(&clock);
      window.LogCalendar()->setSelectedDate(kToday);
      views->Bind(tables);
      window.resize(900, 800);
      window.show();
    }
    // Members are destroyed in reverse order, so the window and its views go before the tables and
    // clock they were given.
    ManualClock clock;
    ReporterTables tables;
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    ReporterViews* views = nullptr;
  };

 private slots:
  // With US English, dates print as "2/10/04" and months as "January", as the expected texts
  // require.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void DayViewFillsTopBarGridsAndCharts() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.views->LogCalendarClick();
    QCOMPARE(f.window.Label1()->text(), QStringLiteral("Today"));
    QCOMPARE(f.window.Label2()->text(), QStringLiteral("2:05:00"));
    // 2:05:00 at 20 per hour is 41.67.
    QCOMPARE(f.window.rate_label()->text(), QStringLiteral("41.67"));

    QTableView* totals = f.views->totals()->DBGrid2();
    QCOMPARE(VisibleHeaders(totals), (QStringList{"Project", "Task", "Spent time", "Rate"}));
    QCOMPARE(Cell(totals, 0, "Spent time"), QStringLiteral("1:45:00"));
    QCOMPARE(Cell(totals, 0, "Rate"), QStringLiteral("35.00"));
    // Column 6 is taken by model index, not by header, so this checks the colour of a column the
    // header list does not name.
    QCOMPARE(totals->model()->index(0, 6).data(Qt::ForegroundRole).value<QColor>(),
             QColor(0x00, 0x80, 0x00));
    BarChart* chart = f.views->totals()->DBChart1();
    QCOMPARE(chart->labels(), (QStringList{"A", "B"}));
    // On the first tab the bars are in seconds: 6300 for A's 1:45:00 and 1200 for B's 0:20:00.
    QCOMPARE(chart->values(), (QList<double>{6300, 1200}));
    QVERIFY(chart->time_axis());
    // The second tab charts the rates instead, so bar A becomes 35.0 on a plain axis.
    f.views->totals()->TabControl1()->setCurrentIndex(1);
    QCOMPARE(chart->values().value(0), 35.0);
    QVERIFY(!chart->time_axis());

    // The log by start time in alternating colours; one bar per record.
    QTableView* log = f.views->log()->DBGrid1();
    QCOMPARE(log->model()->rowCount(), 4);
    // 8:00:00 is the record appended last, so row 0 shows the grid is ordered by start time.
    QCOMPARE(Cell(log, 0, "Start time"), QStringLiteral("8:00:00"));
    QCOMPARE(log->model()->index(0, 3).data(Qt::BackgroundRole).value<QColor>(),
             QColor(0xD2, 0xDF, 0xFF));
    QCOMPARE(log->model()->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(f.views->log()->DBChart2()->bars().size(), size_t{4});

    // A click on a totals bar selects its row.
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarRect(1).center());
    QCOMPARE(totals->currentIndex().row(), 1);

    // Yesterday and other days; a day of 25 hours is not wrapped.
    f.window.LogCalendar()->setSelectedDate(kToday.addDays(-1));
    QCOMPARE(f.window.Label1()->text(), QStringLiteral("Yesterday"));
    QCOMPARE(f.window.Label2()->text(), QStringLiteral("0:00:00"));
    QCOMPARE(f.window.rate_label()->text(), QStringLiteral("0.00"));
    QCOMPARE(totals->model()->rowCount(), 0);
    f.window.LogCalendar()->setSelectedDate(QDate(2004, 2, 10));
    // A day other than today or yesterday is labelled with its short US date.
    QCOMPARE(f.window.Label1()->text(), QStringLiteral("2/10/04"));
    QCOMPARE(Cell(totals, 0, "Spent time"), QStringLiteral("25:00:00"));
  }

  void GroupViewListsTheNextLevelAndFindsClickedRecords() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Events are processed so the page switch takes effect before the group view is filled.
    f.window.pages()->setCurrentWidget(f.window.Page(QStringLiteral("LogPage")));
    QCoreApplication::processEvents();
    const QStringList key{"Year", "Month", "Day", "Project", "Name"};
    RecordTable& display = f.tables.display_log;
    display.SetOrder(kCustom);
    // Limiting the range to 2004 leaves out 30 December 2003. The log then has kToday's 4 records
    // and 10 February's 2.
    display.SetRange({2004}, {2004});
    // Level 1 of the key is "Month", so the totals list one row per month.
    f.views->ShowGroupView(1, key);

    QTableView* totals = f.views->totals()->DBGrid2();
    QCOMPARE(VisibleHeaders(totals), (QStringList{"Month", "Spent time", "Rate"}));
    QCOMPARE(Cell(totals, 0, "Month"), QStringLiteral("January"));
    QCOMPARE(Cell(totals, 1, "Spent time"), QStringLiteral("25:00:00"));
    // The top bar sums the range: 2:05:00 + 25:00:00.
    QCOMPARE(f.window.Label2()->text(), QStringLiteral("27:05:00"));
    BarChart* chart = f.views->totals()->DBChart1();
    QCOMPARE(chart->labels(), (QStringList{"January", "February"}));
    // On a plain axis the bars are in hours, so February's 25:00:00 is 25.0.
    QCOMPARE(chart->values().value(1), 25.0);
    QVERIFY(!chart->time_axis());
    // The period runs from the first to the last record inside the range.
    QCOMPARE(f.views->period(), (ShownPeriod{kToday, QDate(2004, 2, 10)}));

    // The log lists DisplayLog; a click on a bar makes its record current.
    QTableView* log = f.views->log()->DBGrid1();
    QCOMPARE(log->model()->rowCount(), 6);
    GanttChart* gantt = f.views->log()->DBChart2();
    QScrollBar* scroll = f.views->log()->ScrollBar1();
    // Scrolling to the start keeps the 11:00 bar inside the drawn days, so its rectangle is not
    // null.
    scroll->setValue(0);
    int bar = -1;
    for (int i = 0; i < static_cast<int>(gantt->bars().size()); ++i) {
      // 11 * 3600000 ms is 11:00, the start of the 11:00 to 11:15 record on kToday.
      if (gantt->bars()[i].start_ms == 11 * 3600000LL) bar = i;
    }
    QVERIFY(bar >= 0);
    QVERIFY(!gantt->BarRect(bar).isNull());
    QTest::mouseClick(gantt, Qt::LeftButton, {}, gantt->BarRect(bar).center());
    QCOMPARE(Cell(log, log->currentIndex().row(), "Start time"), QStringLiteral("11:00:00"));
    QCOMPARE(display.Value("TimeStart").toTime(), QTime(11, 0));
    QVERIFY(log->hasFocus());
  }

  void ScrollBarMovesTheDayAxisToTheEnd() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    RecordTable& display = f.tables.display_log;
    // Steps of 7 over 400 days add 58 weekly records through 2001 and early 2002, a span too long
    // for one screen of the chart.
    for (int d = 0; d < 400; d += 7) {
      AppendRecord(display, QDate(2001, 1, 1).addDays(d), "9:00:00", "10:00:00", "1:00:00", "R",
                   "C");
    }
    display.SetOrder(kCustom);
    // Cancelling the range puts these records and the fixture's records up to 10 February 2004 all
    // in the group.
    display.CancelRange();
    f.views->ShowGroupView(0, {"Year", "Month", "Day", "Project", "Name"});
    QScrollBar* scroll = f.views->log()->ScrollBar1();
    QVERIFY(!scroll->isHidden());
    QCOMPARE(scroll->value(), 0);
    GanttChart* gantt = f.views->log()->DBChart2();
    // The axis starts one day before the first record.
    QCOMPARE(gantt->DayMin(), QDate(2001, 1, 1).toJulianDay() - 1);
    scroll->setValue(scroll->maximum());
    // At the scroll bar's maximum the axis ends one day after the last day of the period.
    QCOMPARE(gantt->DayMax(), f.views->period().last.toJulianDay() + 1);
  }

  void ViewMenuHidesAndRefillsTheCharts() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.views->LogCalendarClick();
    QAction* totals_item = f.views->show_totals_chart();
    QAction* log_item = f.views->show_log_chart();
    QCOMPARE(totals_item->text(), QStringLiteral("Show totals chart"));
    QCOMPARE(log_item->text(), QStringLiteral("Showl log Gannt chart"));
    QVERIFY(totals_item->isChecked() && log_item->isChecked());

    totals_item->trigger();
    QVERIFY(!totals_item->isChecked());
    QVERIFY(f.views->totals()->chart_area()->isHidden());
    // While hidden the chart keeps its old bars; shown again it has the new day's.
    f.window.LogCalendar()->setSelectedDate(QDate(2003, 12, 30));
    // The hidden chart still has kToday's two bars although 30 December is now selected.
    QCOMPARE(f.views->totals()->DBChart1()->values().size(), 2);
    totals_item->trigger();
    QVERIFY(!f.views->totals()->chart_area()->isHidden());
    // Shown again, the chart holds 30 December's single hour (3600 s).
    QCOMPARE(f.views->totals()->DBChart1()->values(), (QList<double>{3600}));

    log_item->trigger();
    QVERIFY(f.views->log()->Panel4()->isHidden());
    log_item->trigger();
    QVERIFY(!f.views->log()->Panel4()->isHidden());
    QCOMPARE(f.views->log()->DBChart2()->bars().size(), size_t{1});
  }

  void CalendarMarksDaysWithRecordsAlsoOfTheNeighbouringMonths() {
    Fixture f;
    QCalendarWidget* calendar = f.window.LogCalendar();
    // The window is never shown here, so only the text formats the views set on the calendar are
    // checked.
    f.views->LogCalendarClick();
    f.views->RefreshCalendarMarks();
    const auto bold = [&](const QDate& date) {
      return calendar->dateTextFormat(date).fontWeight() == QFont::Bold;
    };
    QVERIFY(bold(kToday));
    QVERIFY(bold(QDate(2003, 12, 30)));  // drawn in January's first row
    QVERIFY(!bold(QDate(2004, 1, 8)));
    // After the page moves to March, January's kToday loses its mark while February's 10th keeps
    // it.
    calendar->setCurrentPage(2004, 3);
    QVERIFY(!bold(kToday));
    QVERIFY(bold(QDate(2004, 2, 10)));
    // The day view kept its day.
    QCOMPARE(f.tables.log_records.order(), kByTimeStart);
    QCOMPARE(f.tables.log_records.Count(), 4);
  }
};

QTEST_MAIN(ReporterViewsTest)
#include "reporterviews_test.moc"
