/*
 * Wires the totals page, the log page, the view menu's two chart toggles and the calendar to the
 * record tables in ReporterTables. The constructor builds the pages and connects their controls,
 * but most handlers return early until Bind supplies the tables. Two states drive the display. The
 * day view (day_view_ true) shows one calendar day over LogRecords, and the group view shows
 * DisplayLog. LogCalendarClick and ShowGroupResult switch between them, and each refills the
 * totals, the bar chart and the Gantt chart. shown_ and period_ keep the last totals result and
 * period, so chart redraws and scrolling need no new query.
 */
#include "reporterviews.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTextCharFormat>

#include "analysis/recordediting.h"
#include "charts.h"
#include "common/money.h"
#include "logpage.h"
#include "recordgrid.h"
#include "totalspage.h"

namespace ravell {

namespace {

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kLightBlue(0xD2, 0xDF, 0xFF);

// Builds a GridColumn from Latin-1 literals. An empty title leaves the header to the field's
// label, and the default invalid QColor keeps the grid's own text colour.
GridColumn Column(const char* field, const char* title, int width,
                  Qt::Alignment alignment = Qt::AlignLeft, const QColor& color = QColor(),
                  bool duration = false) {
  return {
      QString::fromLatin1(field), QString::fromLatin1(title), width, alignment, color, duration};
}

// Columns of the TasksTotal grid. TotalTime and TotalTimeS share the title "Spent time", and
// ShowTotals hides one of them by result.time_text, so only one is ever visible. TotalTime is
// flagged as a duration so totals past 24 hours still read as hours.
QList<GridColumn> TotalsColumns() {
  const Qt::Alignment right = Qt::AlignRight;
  return {
      Column("Year", "", 40),
      Column("Month", "", 82),
      Column("Day", "", 30),
      Column("Project", "", 119),
      Column("Name", "Task", 228),
      Column("RecordDate", "Date", 80),
      Column("TotalTime", "Spent time", 60, right, kGreen, true),
      Column("TotalTimeS", "Spent time", 60, right, kGreen),
      Column("Rate", "", 64, right, kMaroon),
  };
}

// Shared by both log models, so the log grid keeps the same columns whichever table SetLogTable
// installs.
QList<GridColumn> LogColumns() {
  return {
      Column("RecordDate", "Date", 80),
      Column("TimeStart", "", 50),
      Column("TimeEnd", "", 50),
      Column("TimeDelta", "", 50),
      Column("Name", "Task", 300),
      Column("Project", "", 53),
      Column("dRate", "Rate", 60, Qt::AlignRight),
  };
}

// Adds content to the page's layout only when the page and its layout exist, and returns content
// either way so the caller keeps the pointer.
template <typename T>
T* Into(QWidget* page, T* content) {
  if (page && page->layout()) page->layout()->addWidget(content);
  return content;
}

}  // namespace

// The pages are created here, so their accessors (TabControl1, DBChart1, ScrollBar1 and so on) are
// usable before Bind. The connected handlers check for missing tables themselves.
ReporterViews::ReporterViews(const ReporterViewsWidgets& widgets, QObject* parent)
    : QObject(parent), widgets_(widgets) {
  totals_page_ = Into(widgets_.totals_page, new TotalsPage(widgets_.totals_page));
  log_page_ = Into(widgets_.log_page, new LogPage(widgets_.log_page));

  connect(totals_page_->TabControl1(), &QTabBar::currentChanged, this,
          &ReporterViews::TabControl1Change);
  connect(totals_page_->DBChart1(), &BarChart::BarClicked, this,
          &ReporterViews::DBChart1ClickSeries);
  connect(log_page_->DBChart2(), &GanttChart::BarClicked, this,
          &ReporterViews::DBChart2ClickSeries);
  connect(log_page_->DBChart2(), &GanttChart::Resized, this, &ReporterViews::GantResize);
  connect(log_page_->ScrollBar1(), &QScrollBar::valueChanged, this,
          &ReporterViews::ScrollBar1Scroll);

  // The chart toggles exist only with a view menu. The two Execute handlers check the actions for
  // null before touching them.
  if (widgets_.view_menu) {
    show_totals_chart_ = widgets_.view_menu->addAction(QStringLiteral("Show totals chart"));
    show_totals_chart_->setObjectName(QStringLiteral("ShowTotalsChart"));
    show_log_chart_ = widgets_.view_menu->addAction(QStringLiteral("Showl log Gannt chart"));
    show_log_chart_->setObjectName(QStringLiteral("ShowLogChart"));
    // Both start checked, so the first trigger passes false and hides its chart.
    for (QAction* action : {show_totals_chart_, show_log_chart_}) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    connect(show_totals_chart_, &QAction::triggered, this, &ReporterViews::ShowTotalsChartExecute);
    connect(show_log_chart_, &QAction::triggered, this, &ReporterViews::ShowLogChartExecute);
  }

  if (QCalendarWidget* calendar = widgets_.calendar) {
    // A click on the day already shown in the day view changes nothing.
    const auto chosen = [this] {
      // In the group view any selection goes to the day view, even of the day last shown, because
      // that view must be rebuilt. selectionChanged and clicked can both fire for one click, and
      // shown_day_ turns the second into a no-op.
      if (!day_view_ || CalendarDay() != shown_day_) LogCalendarClick();
    };
    connect(calendar, &QCalendarWidget::selectionChanged, this, chosen);
    connect(calendar, &QCalendarWidget::clicked, this, chosen);
    // Paging to another month needs new marks, because RefreshCalendarMarks bolds only the shown
    // month and its two neighbours.
    connect(calendar, &QCalendarWidget::currentPageChanged, this,
            &ReporterViews::RefreshCalendarMarks);
  }
}

ReporterViews::~ReporterViews() = default;

// The models are rebuilt on each Bind, replacing any earlier ones. log_on_display_ is forced to
// true first so that SetLogTable(false) passes its no-change test and really installs the
// LogRecords model in the log grid.
void ReporterViews::Bind(ReporterTables& tables) {
  tables_ = &tables;
  totals_model_ = std::make_unique<RecordGridModel>(tables.tasks_total, TotalsColumns());
  log_records_model_ = std::make_unique<RecordGridModel>(tables.log_records, LogColumns());
  display_log_model_ = std::make_unique<RecordGridModel>(tables.display_log, LogColumns());
  // Only the two log models get alternating row colours; the totals grid keeps plain rows.
  for (RecordGridModel* model : {log_records_model_.get(), display_log_model_.get()}) {
    model->SetAlternateColor(kLightBlue);
  }
  totals_model_->Install(totals_page_->DBGrid2());
  log_on_display_ = true;
  SetLogTable(false);
  // The month on show gets its marks now; paging asks for the others.
  RefreshCalendarMarks();
}

// A null clock falls back to the internal system clock, so clock_ is never null. A bound editing
// object gets the same clock, so both agree on today.
void ReporterViews::SetClock(const Clock* clock) {
  clock_ = clock ? clock : &system_clock_;
  if (editing_) editing_->SetClock(clock_);
}

// With null, no connections are made, and RunRecordCommand then returns at once because editing_
// is null.
void ReporterViews::BindEditing(RecordEditing* editing) {
  editing_ = editing;
  if (!editing_) return;
  editing_->SetClock(clock_);
  connect(log_page_->Edit1(), &QAction::triggered, this, &ReporterViews::Edit1Click);
  connect(log_page_->Insert1(), &QAction::triggered, this, &ReporterViews::Insert1Click);
  connect(log_page_->Delete1(), &QAction::triggered, this, &ReporterViews::Delete1Click);
  // A double click on empty grid space gives an invalid index and is ignored.
  connect(log_page_->DBGrid1(), &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) {
            if (index.isValid()) Edit1Click();
          });
  connect(log_page_->DBGridPopup(), &QMenu::aboutToShow, this, &ReporterViews::DBGridPopupPopup);
}

// CancelRange acts on LogRecords itself, so after a group-view call the table keeps no day range
// for the command that follows.
bool ReporterViews::LogHasRecordToActOn() {
  if (!tables_) return false;
  RecordTable& log = tables_->log_records;
  if (!day_view_) log.CancelRange();
  return log.Count() > 0;
}

// Runs as the log grid's menu opens. Edit and Delete need a record, while Insert stays enabled
// even on an empty log.
void ReporterViews::DBGridPopupPopup() {
  const bool any = LogHasRecordToActOn();
  log_page_->Edit1()->setEnabled(any);
  log_page_->Delete1()->setEnabled(any);
  log_page_->Insert1()->setEnabled(true);
}

void ReporterViews::Edit1Click() { RunRecordCommand(&RecordEditing::Edit1Click); }
void ReporterViews::Insert1Click() { RunRecordCommand(&RecordEditing::Insert1Click); }
void ReporterViews::Delete1Click() { RunRecordCommand(&RecordEditing::Delete1Click); }

void ReporterViews::RunRecordCommand(void (RecordEditing::*command)()) {
  if (!tables_ || !editing_) return;
  QTableView* grid = log_page_->DBGrid1();
  // The table now behind the grid: DisplayLog in the group view, LogRecords in the day view.
  RecordTable& shown = log_model()->table();
  // The grid's row is the record under the cursor; without one the table's
  // own cursor stands for it, as the grid opens on the first record.
  const int row = grid->currentIndex().row();
  if (row >= 0) shown.SetPosition(row);
  (editing_->*command)();
  // The bold days follow the change: a day may have gained or lost its last record.
  RefreshCalendarMarks();
  // Fetched again rather than reusing shown, so the grid follows whichever table log_model() names
  // after the command.
  RecordTable& now_shown = log_model()->table();
  // At Eof no record is current, for example after deleting the last one, so the grid's cursor is
  // cleared instead of selecting a row past the end.
  if (now_shown.Eof()) {
    grid->setCurrentIndex(QModelIndex());
  } else {
    grid->selectRow(now_shown.Position());
  }
}

// Null until Bind creates the models.
RecordGridModel* ReporterViews::log_model() const {
  return log_on_display_ ? display_log_model_.get() : log_records_model_.get();
}

// Without a calendar widget the day view uses the clock's today.
QDate ReporterViews::CalendarDay() const {
  return widgets_.calendar ? widgets_.calendar->selectedDate() : clock_->TodayDate();
}

// The grid is reinstalled only on a real switch, so repeated views of the same kind leave it as it
// is.
void ReporterViews::SetLogTable(bool display_log) {
  if (!tables_ || display_log == log_on_display_) return;
  log_on_display_ = display_log;
  log_model()->Install(log_page_->DBGrid1());
}

// Order matters here. The LogRecords grid is set before the totals are computed, and period_ is
// taken from the result before FillLogChart, whose GantResize reads period_ for the day axis.
// DayShown comes last, once everything shows the new day.
void ReporterViews::LogCalendarClick() {
  if (!tables_) return;
  day_view_ = true;
  SetLogTable(false);
  const QDate day = CalendarDay();
  shown_day_ = day;
  const TotalsResult result = ShowDayTotals(*tables_, day);
  period_ = result.period;
  if (widgets_.title) widgets_.title->setText(DayTitle(day, clock_->TodayDate()));
  ShowTotals(result);
  FillLogChart();
  emit DayShown(day);
}

TotalsResult ReporterViews::ShowGroupView(int node_level, const QStringList& key_fields) {
  if (!tables_) return {};
  const TotalsResult result = ShowGroupTotals(*tables_, node_level, key_fields);
  ShowGroupResult(result);
  return result;
}

// An empty period in the result keeps the previous period_, so the Gantt axis stays on the last
// period shown.
void ReporterViews::ShowGroupResult(const TotalsResult& result) {
  if (!tables_) return;
  day_view_ = false;
  SetLogTable(true);
  if (!result.period.empty()) period_ = result.period;
  ShowTotals(result);
  FillLogChart();
}

// shown_ is set before FillTotalsChart, which reads label_field and hours from it.
void ReporterViews::ShowTotals(const TotalsResult& result) {
  shown_ = result;
  if (widgets_.total_time) widgets_.total_time->setText(DurationText(result.seconds));
  if (widgets_.total_rate) widgets_.total_rate->setText(MoneyText(result.rate));

  QTableView* grid = totals_page_->DBGrid2();
  const QList<FieldDef>& fields = tables_->tasks_total.fields();
  using namespace total_field;
  // Each key column shows only if the result lists its field. For example, shown_fields {kProject,
  // kName} leaves Project and Task visible and hides Year, Month, Day and Date.
  for (const int field : {kYear, kMonth, kDay, kProject, kName, kRecordDate}) {
    grid->setColumnHidden(totals_model_->ColumnOf(fields[field].name),
                          !result.shown_fields.contains(field));
  }
  // Exactly one spent-time column is visible. time_text true shows the text field TotalTimeS, and
  // false shows the duration column TotalTime.
  grid->setColumnHidden(totals_model_->ColumnOf(fields[kTotalTime].name), result.time_text);
  grid->setColumnHidden(totals_model_->ColumnOf(fields[kTotalTimeS].name), !result.time_text);
  FillTotalsChart();
}

void ReporterViews::FillTotalsChart() {
  // Skipped while the chart area is hidden; ShowTotalsChartExecute fills it again once it is
  // shown.
  if (!tables_ || totals_page_->chart_area()->isHidden()) return;
  const RecordTable& totals = tables_->tasks_total;
  // Tab index 1 charts rates; any other tab charts time.
  const bool rate = totals_page_->TabControl1()->currentIndex() == 1;
  QList<double> values;
  QStringList labels;
  for (const int record : totals.ViewRecords()) {
    labels << totals.DisplayText(record, shown_.label_field);
    int field = total_field::kRate;
    // Time is charted in hours or in seconds as shown_.hours says. Seconds are read as integers
    // and converted, and a null value plots as 0.
    if (!rate) field = shown_.hours ? total_field::kHours : total_field::kSeconds;
    values << (totals.IsNull(record, field)     ? 0.0
               : field == total_field::kSeconds ? static_cast<double>(totals.Int(record, field))
                                                : totals.Double(record, field));
  }
  // The flag is true only for seconds bars, that is on the time tab with hours off.
  totals_page_->DBChart1()->SetBars(values, labels, !rate && !shown_.hours);
}

// Records without a date or start are left out. A record without an end gets a zero-length bar
// that starts and ends at its start.
void ReporterViews::FillLogChart() {
  if (!tables_ || log_page_->Panel4()->isHidden()) return;
  const RecordTable& table = log_model()->table();
  const int date = table.FieldIndex(QStringLiteral("RecordDate"));
  const int start = table.FieldIndex(QStringLiteral("TimeStart"));
  const int end = table.FieldIndex(QStringLiteral("TimeEnd"));
  // Skipped records mean bar i need not be record i, so DBChart2ClickSeries looks records up by
  // day and start instead of by index.
  const std::vector<int>& records = table.ViewRecords();
  std::vector<GanttChart::Bar> bars;
  bars.reserve(records.size());
  for (const int record : records) {
    if (table.IsNull(record, date) || table.IsNull(record, start)) continue;
    const qint64 from = table.Int(record, start);
    bars.push_back(
        {table.Int(record, date), from, table.IsNull(record, end) ? from : table.Int(record, end)});
  }
  log_page_->DBChart2()->SetBars(std::move(bars));
  // Called here so the axis and the scroll bar match the new bars and period_.
  GantResize();
}

// The QSignalBlocker keeps setRange and setValue(0) from reaching ScrollBar1Scroll while the axis
// is reset. The page step is at least 1 even when the chart is too short for a row.
void ReporterViews::GantResize() {
  GanttChart* chart = log_page_->DBChart2();
  const DayAxis axis = ravell::GantResize(period_, chart->height());
  chart->SetDayAxis(axis.min, axis.max);
  QScrollBar* bar = log_page_->ScrollBar1();
  const QSignalBlocker blocker(bar);
  bar->setRange(0, axis.scroll_max);
  bar->setPageStep(std::max(1, GantRows(chart->height())));
  bar->setValue(0);
  bar->setVisible(axis.scroll_visible);
}

// Moves the day axis to the scrolled position without rebuilding the bars.
void ReporterViews::ScrollBar1Scroll(int position) {
  GanttChart* chart = log_page_->DBChart2();
  const DayAxis axis = ravell::ScrollBar1Scroll(period_, chart->height(), position);
  chart->SetDayAxis(axis.min, axis.max);
}

void ReporterViews::TabControl1Change(int) { FillTotalsChart(); }

// The bar index is used as the grid row. This holds because FillTotalsChart adds one bar per view
// record, in view order.
void ReporterViews::DBChart1ClickSeries(int index) {
  QTableView* grid = totals_page_->DBGrid2();
  grid->setFocus();
  grid->selectRow(index);
}

// The bar's day is a Julian day number, and together with its start time it finds the record.
// Focus moves to the grid even when no record matches.
void ReporterViews::DBChart2ClickSeries(int index) {
  const std::vector<GanttChart::Bar>& bars = log_page_->DBChart2()->bars();
  if (!tables_ || index < 0 || index >= static_cast<int>(bars.size())) return;
  const GanttChart::Bar& bar = bars[static_cast<size_t>(index)];
  RecordTable& table = log_model()->table();
  const int position = FindLogBar(table, QDate::fromJulianDay(bar.day), bar.start_ms);
  QTableView* grid = log_page_->DBGrid1();
  grid->setFocus();
  if (position < 0) return;
  table.SetPosition(position);
  grid->selectRow(position);
}

// setChecked keeps the action in step when this is called directly rather than from the menu.
void ReporterViews::ShowTotalsChartExecute(bool checked) {
  totals_page_->chart_area()->setVisible(checked);
  if (show_totals_chart_) show_totals_chart_->setChecked(checked);
  if (!checked) return;
  // TasksTotal stays current while the chart is hidden; the day view is
  // shown again as a whole, the group view's chart is filled from it.
  if (day_view_) {
    LogCalendarClick();
  } else {
    FillTotalsChart();
  }
}

// Mirrors the totals chart: the day view is rebuilt as a whole, and the group view only refills
// the Gantt chart.
void ReporterViews::ShowLogChartExecute(bool checked) {
  log_page_->Panel4()->setVisible(checked);
  if (show_log_chart_) show_log_chart_->setChecked(checked);
  if (!checked) return;
  if (day_view_) {
    LogCalendarClick();
  } else {
    FillLogChart();
  }
}

// The formats set last time are cleared first, so a day that lost its last record loses its bold.
// LogRecords is then asked for record days in the shown month and both neighbours, which the
// calendar also draws in part.
void ReporterViews::RefreshCalendarMarks() {
  QCalendarWidget* calendar = widgets_.calendar;
  if (!tables_ || !calendar) return;
  for (const QDate& date : bold_days_) calendar->setDateTextFormat(date, QTextCharFormat());
  bold_days_.clear();
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  const int year = calendar->yearShown();
  const int month = calendar->monthShown();
  // Wraps at the year's ends: a shown January asks for months 12, 1 and 2, and CalendarMonthYear
  // gives the year each asked month falls in.
  for (const int asked : {month == 1 ? 12 : month - 1, month, month == 12 ? 1 : month + 1}) {
    const int asked_year = CalendarMonthYear(year, month, asked);
    for (const int day : LogCalendarGetMonthInfo(tables_->log_records, year, month, asked)) {
      const QDate date(asked_year, asked, day);
      // A day number that makes no valid date is skipped rather than formatted.
      if (!date.isValid()) continue;
      calendar->setDateTextFormat(date, bold);
      bold_days_ << date;
    }
  }
}

}  // namespace ravell
