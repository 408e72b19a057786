/*
 * Builds the TasksTotal table from the day view's LogRecords or the group view's DisplayLog. It
 * adds one row per group at a chosen level, holding that group's summed time and rate, and returns
 * the period shown and the grand sums. ShowDayTotals and ShowGroupTotals wrap the builders: they
 * set the source's order and range, build, then put the source back in time-start order on the
 * shown days. Each walk is bracketed by DisableControls and EnableControls. The rest are text
 * formats for the charts, the calendar's marked days and the Gantt day axis.
 */
#include "totals.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

#include "common/durationtext.h"

namespace ravell {

namespace {

// Field numbers of a source table (LogRecords or DisplayLog) by name.
struct SourceFields {
  // Looks each field up by name once, so the walks below index fields directly.
  explicit SourceFields(const RecordTable& table)
      : year(table.FieldIndex(QStringLiteral("Year"))),
        month(table.FieldIndex(QStringLiteral("Month"))),
        day(table.FieldIndex(QStringLiteral("Day"))),
        name(table.FieldIndex(QStringLiteral("Name"))),
        project(table.FieldIndex(QStringLiteral("Project"))),
        record_date(table.FieldIndex(QStringLiteral("RecordDate"))),
        time_start(table.FieldIndex(QStringLiteral("TimeStart"))) {}
  int year, month, day, name, project, record_date, time_start;
};

// A null source field stays null in the row rather than becoming 0.
void CopyInt(const RecordTable& from, int record, int field, RecordTable::Buffer& row, int to) {
  if (from.IsNull(record, field)) {
    row.SetNull(to);
  } else {
    row.SetInt(to, from.Int(record, field));
  }
}

// Appends the TasksTotal row of the source's current record and its group
// at `level`, whose sums are given; fields both views fill.
RecordTable::Buffer& AppendGroupRow(RecordTable& source, const SourceFields& f, double time_sum,
                                    double rate, RecordTable& totals, qint64* seconds) {
  // Reads the source's current record, so the caller must first put the cursor on the group's
  // first record; the time sum is rounded to whole seconds (3599.6 gives 3600).
  const int record = source.Current();
  *seconds = std::llround(time_sum);
  RecordTable::Buffer& row = totals.Append();
  CopyInt(source, record, f.year, row, total_field::kYear);
  CopyInt(source, record, f.day, row, total_field::kDay);
  row.SetText(total_field::kName, source.DisplayText(record, f.name));
  row.SetText(total_field::kProject, source.DisplayText(record, f.project));
  row.SetText(
      total_field::kMonth,
      MonthToName(source.IsNull(record, f.month) ? 0
                                                 : static_cast<int>(source.Int(record, f.month))));
  row.SetDouble(total_field::kRate, rate);
  row.SetInt(total_field::kSeconds, *seconds);
  return row;
}

// The grand sums come from TasksTotal's own SumTime and SumRate aggregates over the rows just
// posted.
void ReadTotals(const RecordTable& totals, TotalsResult& result) {
  result.seconds = std::llround(totals.GroupSum(QStringLiteral("SumTime")));
  result.rate = totals.GroupSum(QStringLiteral("SumRate"));
}

// RecordDate holds a Julian day number; a null field gives an invalid QDate.
QDate RecordDate(const RecordTable& table, int record, int field) {
  return table.IsNull(record, field) ? QDate() : QDate::fromJulianDay(table.Int(record, field));
}

// The TasksTotal column that shows a grouping key field.
int TotalsFieldOf(const QString& key_field) {
  // Any key that is not listed, including the empty string that value() gives past the list's end,
  // maps to -1.
  static const struct {
    const char* key;
    int field;
  } kMap[] = {{"Year", total_field::kYear}, {"Month", total_field::kMonth},
              {"Day", total_field::kDay},   {"Project", total_field::kProject},
              {"Name", total_field::kName}, {"RecordDate", total_field::kRecordDate}};
  for (const auto& entry : kMap) {
    if (key_field == QLatin1String(entry.key)) return entry.field;
  }
  return -1;
}

// Range key of year, month and day, matching the leading fields of the orders ranged on below.
QVariantList DayKey(const QDate& day) { return {day.year(), day.month(), day.day()}; }

}  // namespace

QString DurationText(qint64 seconds) { return DurationClockText(seconds); }

// Two decimals with trailing zeros cut, then a bare point: "12.50" becomes "12.5" and "3.00"
// becomes "3".
QString ChartNumberText(double value) {
  QString text = QLocale().toString(value, 'f', 2);
  const QChar point = QLocale().decimalPoint().at(0);
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  return text;
}

// Whole minutes only, with hours unbounded: 3725 s gives "1:02", and -90 s gives "-0:01".
QString ChartTimeText(qint64 seconds) {
  const bool negative = seconds < 0;
  const qint64 minutes = (negative ? -seconds : seconds) / 60;
  return QStringLiteral("%1%2:%3")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(minutes / 60)
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DayTitle(const QDate& day, const QDate& today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
  return QLocale().toString(day, QLocale::ShortFormat);
}

// Walks LogRecords in its current order and range, adding a row at each record that starts a group
// at `level`. The period is the RecordDate of the first and last records in that order, not a
// minimum and maximum.
TotalsResult SetTotals(ReporterTables& tables, int level, const QList<int>& visible_fields) {
  RecordTable& log = tables.log_records;
  RecordTable& totals = tables.tasks_total;
  const SourceFields f(log);
  TotalsResult result;
  result.shown_fields = visible_fields;
  result.label_field = total_field::kName;

  totals.DisableControls();
  totals.Clear();
  // The first date is read here because the loop leaves the cursor past the end.
  log.First();
  if (!log.Eof()) result.period.first = RecordDate(log, log.Current(), f.record_date);
  for (; !log.Eof(); log.Next()) {
    if (!log.IsFirstInGroup(level)) continue;
    qint64 seconds = 0;
    RecordTable::Buffer& row =
        AppendGroupRow(log, f, log.GroupSum(QStringLiteral("SumTime%1").arg(level)),
                       log.GroupSum(QStringLiteral("SumRate%1").arg(level)), totals, &seconds);
    // Milliseconds, like every time field; the grid writes it as a duration.
    row.SetInt(total_field::kTotalTime, seconds * 1000);
    totals.Post();
  }
  log.Last();
  if (!log.Eof()) result.period.last = RecordDate(log, log.Current(), f.record_date);
  ReadTotals(totals, result);
  totals.EnableControls();
  return result;
}

TotalsResult SetTasksTotal(ReporterTables& tables, int node_level, const QStringList& key_fields) {
  RecordTable& display = tables.display_log;
  RecordTable& totals = tables.tasks_total;
  const SourceFields f(display);
  // The tree level becomes a sum level from 1 to 5: node level 0 gives 1, and 7 gives 5.
  const int level = std::clamp(node_level + 1, 1, 5);
  const int field = TotalsFieldOf(key_fields.value(level - 1));
  TotalsResult result;
  if (field >= 0) result.shown_fields = {field};
  result.time_text = true;
  result.hours = true;
  result.label_field = field >= 0 ? field : total_field::kName;

  // Order is set before the view and its group starts are read, so both describe the same records.
  display.SetOrder(kCustom);
  totals.DisableControls();
  totals.Clear();
  const std::vector<int>& view = display.ViewRecords();
  const std::vector<int>& starts = display.GroupStartLevels();
  const QString time_sum = QStringLiteral("SumTime%1").arg(level);
  const QString rate_sum = QStringLiteral("SumRate%1").arg(level);
  qint64 first_day = 0, last_day = 0;
  bool dated = false;
  // A first pass takes the earliest and latest Julian day over the whole view, since the custom
  // order need not sort by date.
  for (size_t i = 0; i < view.size(); ++i) {
    const int record = view[i];
    // Julian days order as the dates do.
    if (!display.IsNull(record, f.record_date)) {
      const qint64 day = display.Int(record, f.record_date);
      first_day = dated ? std::min(first_day, day) : day;
      last_day = dated ? std::max(last_day, day) : day;
      dated = true;
    }
  }
  for (size_t i = 0; i < view.size();) {
    // The group runs to the next record that starts one at this level.
    size_t end = i + 1;
    while (end < view.size() && starts[end] > level) ++end;
    const int record = view[i];
    // Makes this record current, so AppendGroupRow reads its key fields.
    display.SetPosition(static_cast<int>(i));
    qint64 seconds = 0;
    RecordTable::Buffer& row = AppendGroupRow(
        display, f, display.SumOver(time_sum, static_cast<int>(i), static_cast<int>(end)),
        display.SumOver(rate_sum, static_cast<int>(i), static_cast<int>(end)), totals, &seconds);
    CopyInt(display, record, f.record_date, row, total_field::kRecordDate);
    row.SetText(total_field::kTotalTimeS, DurationText(seconds));
    // Fractional hours: 5400 s gives 1.5.
    row.SetDouble(total_field::kHours, static_cast<double>(seconds) / 3600);
    totals.Post();
    i = end;
  }
  // Where walking the view leaves the cursor.
  display.SetPosition(display.Count());
  if (dated) result.period = {QDate::fromJulianDay(first_day), QDate::fromJulianDay(last_day)};
  ReadTotals(totals, result);
  totals.EnableControls();
  return result;
}

// Groups the day by project and task at level 5, then shows the day again in time-start order from
// its first record; an empty day still reports that day as its period.
TotalsResult ShowDayTotals(ReporterTables& tables, const QDate& day) {
  RecordTable& log = tables.log_records;
  log.DisableControls();
  log.SetOrder(kTasksByProject);
  log.SetRange(DayKey(day), DayKey(day));
  TotalsResult result = SetTotals(tables, 5, {total_field::kProject, total_field::kName});
  if (result.period.empty()) result.period = {day, day};
  log.SetOrder(kByTimeStart);
  log.SetRange(DayKey(day), DayKey(day));
  log.First();
  log.EnableControls();
  return result;
}

TotalsResult ShowGroupTotals(ReporterTables& tables, int node_level,
                             const QStringList& key_fields) {
  RecordTable& display = tables.display_log;
  display.DisableControls();
  TotalsResult result = SetTasksTotal(tables, node_level, key_fields);
  display.SetOrder(kByTimeStart);
  // Node level 0 or below is the root, which lists the whole table.
  if (node_level <= 0) {
    display.CancelRange();
  } else if (result.period.empty()) {
    // An empty group lists nothing, not every record.
    display.SetRange({0}, {0});
  } else {
    display.SetRange(DayKey(result.period.first), DayKey(result.period.last));
  }
  display.First();
  display.EnableControls();
  return result;
}

// A month page also shows days of the months beside it. January on a December page belongs to the
// next year, and December on a January page to the year before.
int CalendarMonthYear(int page_year, int page_month, int month) {
  if (month == 1 && page_month == 12) return page_year + 1;
  if (month == 12 && page_month == 1) return page_year - 1;
  return page_year;
}

// Returns the days from 1 to 31, ascending and without repeats, on which LogRecords holds a record
// of that month and year.
QList<int> LogCalendarGetMonthInfo(const RecordTable& log_records, int page_year, int page_month,
                                   int month) {
  const int year = CalendarMonthYear(page_year, page_month, month);
  const int year_field = log_records.FieldIndex(QStringLiteral("Year"));
  const int month_field = log_records.FieldIndex(QStringLiteral("Month"));
  const int day_field = log_records.FieldIndex(QStringLiteral("Day"));
  // Read record by record, not through the view: the day view's grid shows
  // it and stays where the user left it.
  std::array<bool, 32> marked{};
  for (int record = 0; record < log_records.record_count(); ++record) {
    if (log_records.IsNull(record, year_field) || log_records.IsNull(record, month_field) ||
        log_records.IsNull(record, day_field) || log_records.Int(record, year_field) != year ||
        log_records.Int(record, month_field) != month) {
      continue;
    }
    const qint64 day = log_records.Int(record, day_field);
    // Days outside 1 to 31 are skipped; slot 0 of the array is never set.
    if (day >= 1 && day <= 31) marked[static_cast<size_t>(day)] = true;
  }
  QList<int> days;
  for (int day = 1; day <= 31; ++day) {
    if (marked[static_cast<size_t>(day)]) days << day;
  }
  return days;
}

// One row per 30 pixels after a 20-pixel margin, less one row. A height of 350 gives 10, and any
// height of 50 or less gives 0.
int GantRows(int chart_height) {
  const double rows = std::nearbyint((chart_height - 20) / 30.0) - 1;
  return std::max(0, static_cast<int>(rows));
}

// The axis is padded by a day on each side. If the ten days from J to J+9 are shown with 10 rows,
// lo is J-1 and hi is J+10. Since lo + 10 < hi, the axis ends at lo + 10 and the scroll bar gets a
// maximum of 1.
DayAxis GantResize(const ShownPeriod& period, int chart_height) {
  DayAxis axis;
  if (period.empty()) return axis;
  const qint64 lo = period.first.toJulianDay() - 1;
  const qint64 hi = period.last.toJulianDay() + 1;
  const int rows = GantRows(chart_height);
  axis.min = lo;
  if (lo + rows >= hi) {
    axis.max = hi;
    return axis;
  }
  axis.max = lo + rows;
  axis.scroll_visible = true;
  axis.scroll_max = static_cast<int>(hi - lo - rows);
  return axis;
}

DayAxis ScrollBar1Scroll(const ShownPeriod& period, int chart_height, int position) {
  DayAxis axis = GantResize(period, chart_height);
  if (period.empty()) return axis;
  // Moves the window by `position` days from the padded start; position 0 matches the window
  // GantResize gives.
  axis.min = period.first.toJulianDay() + position - 1;
  axis.max = axis.min + GantRows(chart_height);
  return axis;
}

// Returns the view position of the first record on that day starting at exactly start_ms, or -1
// when there is none.
int FindLogBar(const RecordTable& table, const QDate& day, qint64 start_ms) {
  const SourceFields f(table);
  const std::vector<int>& view = table.ViewRecords();
  for (size_t i = 0; i < view.size(); ++i) {
    const int record = view[i];
    if (RecordDate(table, record, f.record_date) == day && !table.IsNull(record, f.time_start) &&
        table.Int(record, f.time_start) == start_ms) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace ravell
