/*
 * Copies the records LogRecords currently views into DisplayLog and drives the report's group
 * tree, totals and status texts through an AnalysisView. StartQueryButtonClick is the entry point:
 * it builds a filter condition from FilterSettings, refilters LogRecords and recopies DisplayLog
 * only when the condition text changed or on the first query, then rebuilds the tree and selects
 * node 0. CustomLogTreeChange narrows DisplayLog to the selected node's key range and shows its
 * totals, and ShowStatusInfo describes what is shown. State shared across calls: selected_ (-1
 * before any selection), mode_, levels_, cur_filter_, first_day_ and last_day_.
 */
#include "analysis.h"

#include <QLocale>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace ravell {

namespace {

// Uses the current default locale's short date format.
QString ShortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

// LF then CR, as the report and the status bar have always received it.
const QString kLineEnd = QStringLiteral("\n\r");

// Maps text ids of one table's column to ids of another's, each text once.
// The target table was emptied, so every text is new to it.
class TextIdMap {
 public:
  // ids_ starts with one -1 slot per text in the source pool; -1 means not yet added to the
  // target.
  TextIdMap(const RecordTable& from, int from_field, RecordTable& to, int to_field)
      : from_(from),
        from_field_(from_field),
        to_(to),
        to_field_(to_field),
        ids_(static_cast<size_t>(from.Pool(from_field).size()), -1) {}
  // For example, records with source ids 5, 2, 5 add two texts, and the second 5 reuses the
  // first's target id. An id beyond the pool's size grows ids_ first.
  int Id(int record) {
    const int id = from_.TextId(record, from_field_);
    if (id >= static_cast<int>(ids_.size())) ids_.resize(static_cast<size_t>(id) + 1, -1);
    int& mapped = ids_[static_cast<size_t>(id)];
    if (mapped < 0) mapped = to_.AddDistinctText(to_field_, from_.Text(record, from_field_));
    return mapped;
  }

 private:
  const RecordTable& from_;
  int from_field_;
  RecordTable& to_;
  int to_field_;
  std::vector<int> ids_;
};

}  // namespace

// Appends each viewed record through a buffer and copies only non-null values: the plain integer
// fields, rate, and the three text fields through TextIdMap.
void CopyToDisplayLogRecordByRecord(RecordTable& log, RecordTable& display) {
  namespace lf = log_field;
  namespace df = display_field;
  const std::vector<int>& records = log.ViewRecords();
  display.Reserve(static_cast<int>(records.size()));
  struct Plain {
    int from, to;
  };
  const Plain plain[] = {{lf::kYear, df::kYear},
                         {lf::kMonth, df::kMonth},
                         {lf::kDay, df::kDay},
                         {lf::kTimeStart, df::kTimeStart},
                         {lf::kTimeEnd, df::kTimeEnd},
                         {lf::kTimeDelta, df::kTimeDelta},
                         {lf::kRecordDate, df::kRecordDate}};
  TextIdMap names(log, lf::kName, display, df::kName);
  TextIdMap projects(log, lf::kProject, display, df::kProject);
  TextIdMap task_ids(log, lf::kTaskId, display, df::kTaskId);
  for (const int record : records) {
    // Every Append is paired with the Post below, which adds the record to the table.
    RecordTable::Buffer& buffer = display.Append();
    for (const Plain& f : plain) {
      if (!log.IsNull(record, f.from)) buffer.SetInt(f.to, log.Int(record, f.from));
    }
    if (!log.IsNull(record, lf::kRate)) buffer.SetDouble(df::kRate, log.Double(record, lf::kRate));
    if (!log.IsNull(record, lf::kName)) buffer.SetTextId(df::kName, names.Id(record));
    if (!log.IsNull(record, lf::kProject)) buffer.SetTextId(df::kProject, projects.Id(record));
    if (!log.IsNull(record, lf::kTaskId)) buffer.SetTextId(df::kTaskId, task_ids.Id(record));
    display.Post();
  }
}

// Copies in bulk: the three text pools are shared first, so the copied text ids stay valid in
// DisplayLog without per-record lookups.
void CopyToDisplayLog(RecordTable& log, RecordTable& display) {
  namespace lf = log_field;
  namespace df = display_field;
  // Texts stay LogRecords' own, so no text is copied or ranked again; the
  // derived fields are LogRecords' too, computed by the same rules from the
  // same values. Only the month's name is DisplayLog's.
  for (const auto& [to, from] :
       {std::pair{df::kName, lf::kName}, {df::kProject, lf::kProject}, {df::kTaskId, lf::kTaskId}})
    display.ShareTexts(to, log, from);
  const std::vector<int>& records = log.ViewRecords();
  // Where the appended rows begin, so that the month names below are set on those rows only.
  const int first = display.record_count();
  display.AppendCopies(log, records,
                       {{df::kYear, lf::kYear},
                        {df::kMonth, lf::kMonth},
                        {df::kDay, lf::kDay},
                        {df::kTimeStart, lf::kTimeStart},
                        {df::kTimeEnd, lf::kTimeEnd},
                        {df::kTimeDelta, lf::kTimeDelta},
                        {df::kRate, lf::kRate},
                        {df::kName, lf::kName},
                        {df::kProject, lf::kProject},
                        {df::kTaskId, lf::kTaskId},
                        {df::kSeconds, lf::kSeconds},
                        {df::kRecordDate, lf::kRecordDate},
                        {df::kDRate, lf::kDRate}});
  // Each month name is interned once, not per record; slot 0 is for a missing month.
  std::array<int, 13> month_ids;  // 0: "Undefined"
  for (int month = 0; month <= 12; ++month)
    month_ids[static_cast<size_t>(month)] = display.InternText(df::kSMonth, MonthToName(month));
  std::vector<int> months(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const int record = records[i];
    // A null or out-of-range month, e.g. 13, falls to slot 0.
    const qint64 month = log.IsNull(record, lf::kMonth) ? 0 : log.Int(record, lf::kMonth);
    months[i] = month_ids[month >= 1 && month <= 12 ? static_cast<size_t>(month) : 0];
  }
  // months follows the order of records, matching the rows appended from first onward.
  display.SetTextIds(df::kSMonth, first, months);
}

// With no view, calls go to no_view_, so the methods never test view_ for null.
ReporterAnalysis::ReporterAnalysis(ReporterTables& tables, AnalysisView* view)
    : tables_(tables), view_(view ? view : &no_view_) {}

// Returns whether DisplayLog was cleared and copied again.
bool ReporterAnalysis::StartQueryButtonClick(const FilterSettings& settings, bool initial) {
  RecordTable& log = tables_.log_records;
  RecordTable& display = tables_.display_log;

  const GroupingKey key = grouping_.Key();
  levels_ = key.levels;
  view_->SetStatusText(0, QStringLiteral("Filtering..."));

  log.DisableControls();
  log.CancelRange();
  log.SetOrder(kTasksByProject);
  log.SetFiltered(false);
  display.DisableControls();
  display.SetOrder(kCustom);

  // The custom order is redefined, and the view's groups rebound, only on the first query or when
  // the grouping fields changed.
  if (initial || display.OrderFields(kCustom) != key.fields) {
    display.DefineOrder(kCustom, key.fields);
    view_->BindReportGroups(key);
  }

  // The parsed lists are kept because GetDataScopeStr names them later.
  cur_filter_.projects =
      settings.projects ? SplitList(settings.projects_text, QStringLiteral(",")) : QStringList();
  cur_filter_.tasks =
      settings.tasks ? SplitList(settings.tasks_text, QStringLiteral(",")) : QStringList();
  FilterCondition condition =
      BuildCondition(settings, cur_filter_.projects, cur_filter_.tasks, log);

  // Identical condition text keeps the old predicate and DisplayLog; the first query copies
  // anyway.
  const bool changed = condition.text != log.condition_text();
  const bool copy = changed || initial;
  if (copy) {
    log.SetCondition(condition.text, std::move(condition.predicate));
    log.SetFiltered(true);
    display.Clear();
    CopyToDisplayLog(log, display);
  }

  log.EnableControls();
  view_->SetStatusText(0, QStringLiteral("Building tree..."));
  tree_.Build(display, levels_,
              QString::fromLatin1(log.condition_text().isEmpty() ? kAllRecords : kFiltered));
  // Reset so that a stale node does not survive the new tree; CustomLogTreeChange(0) then selects
  // the root.
  selected_ = -1;
  if (tree_.empty()) {
    ShowEmptyResult();
  } else {
    CustomLogTreeChange(0);
  }

  view_->SetStatusText(0, QStringLiteral("Rebuild indexes..."));
  // LogRecords is unfiltered again after the copy; orders are rebuilt only when the filter
  // changed.
  log.SetFiltered(false);
  if (changed) {
    display.BuildOrders();
    log.BuildOrders();
    log.SetOrder(kTasksByProject);
    log.CancelRange();
  }
  display.EnableControls();
  view_->SetStatusText(0, QString());
  view_->OpenTreePanel();
  return copy;
}

// Node 0 is the root and shows every record; any other node limits DisplayLog to keys equal to its
// path, low and high bounds alike. A selected_ of -1 is taken as the root.
void ReporterAnalysis::CustomTreeSetRange() {
  if (tree_.empty()) return;
  if (selected_ < 0) selected_ = 0;
  RecordTable& display = tables_.display_log;
  display.SetOrder(kCustom);
  if (selected_ == 0) {
    display.CancelRange();
    return;
  }
  const QVariantList keys = tree_.PathKeys(selected_);
  display.SetRange(keys, keys);
}

// An out-of-range node changes nothing but mode_.
void ReporterAnalysis::CustomLogTreeChange(int node) {
  mode_ = ViewMode::kGroup;
  if (tree_.empty() || node < 0 || node >= tree_.node_count()) return;
  selected_ = node;
  view_->SetTitleText(tree_.PathTexts(node).join(QStringLiteral(": ")));

  RecordTable& display = tables_.display_log;
  display.DisableControls();
  display.SetOrder(kCustom);
  CustomTreeSetRange();

  // The node's totals, then DisplayLog over the shown period as the log
  // grid lists it.
  const TotalsResult totals =
      ShowGroupTotals(tables_, tree_.Level(node), display.OrderFields(kCustom));
  view_->SetTotalTimeText(DurationText(totals.seconds));
  // An empty period leaves the previous first_day_ and last_day_ in place.
  if (!totals.period.empty()) {
    first_day_ = totals.period.first;
    last_day_ = totals.period.last;
  }
  view_->ShowGroupTotals(totals);
  display.First();
  display.EnableControls();
  ShowStatusInfo();
}

// Shows level-0 totals of an empty result under the "no records" title.
void ReporterAnalysis::ShowEmptyResult() {
  mode_ = ViewMode::kGroup;
  view_->SetTitleText(QString::fromLatin1(kNoRecordsFound));
  RecordTable& display = tables_.display_log;
  display.DisableControls();
  const TotalsResult totals = ShowGroupTotals(tables_, 0, display.OrderFields(kCustom));
  view_->SetTotalTimeText(DurationText(totals.seconds));
  view_->ShowGroupTotals(totals);
  display.EnableControls();
  ShowStatusInfo();
}

// Shows the current node again, or the root when none is selected.
void ReporterAnalysis::CustomLogTreeEnter() {
  if (tree_.empty()) return;
  CustomLogTreeChange(selected_ < 0 ? 0 : selected_);
}

// Only sets state; ShowStatusInfo then reports the single day and counts LogRecords.
void ReporterAnalysis::SetDayView(const QDate& day) {
  mode_ = ViewMode::kDay;
  calendar_day_ = day;
  first_day_ = last_day_ = day;
}

// Needs at least one viewed record; GetDataScopeStr checks Count() before calling it. The period
// runs from the first viewed record's RecordDate to the last's.
void ReporterAnalysis::SetShownPeriodFromView(const RecordTable& table) {
  const std::vector<int>& records = table.ViewRecords();
  const int date = table.FieldIndex(QStringLiteral("RecordDate"));
  first_day_ = table.RecordValue(records.front(), date).toDate();
  last_day_ = table.RecordValue(records.back(), date).toDate();
}

// Returns empty text when there is no tree or no records. Otherwise it builds lines for the
// period, the selected node's task and project, the filter lists not already named by the path,
// and the grouping order.
QString ReporterAnalysis::GetDataScopeStr() {
  RecordTable& display = tables_.display_log;
  QString scope;
  if (tree_.empty() || display.Count() == 0) return scope;
  SetShownPeriodFromView(display);
  const QString first = ShortDate(first_day_), last = ShortDate(last_day_);
  scope = first != last ? QStringLiteral("Data for period from %1 to %2").arg(first, last)
                        : QStringLiteral("Data for date %1").arg(first);
  scope += kLineEnd;

  const QStringList key_fields = display.OrderFields(kCustom);
  bool project_line = false, task_line = false;
  // Walks from the selected node up to the root. A node at level L was grouped by key field L-1,
  // so lines appear from the innermost group outward.
  for (int node = selected_ < 0 ? 0 : selected_; node > 0; node = tree_.Parent(node)) {
    const QString& field = key_fields.value(tree_.Level(node) - 1);
    if (field == QLatin1String("Name")) {
      scope += QStringLiteral("and for task: '%1'").arg(tree_.Text(node)) + kLineEnd;
      task_line = true;
    } else if (field == QLatin1String("Project")) {
      scope += QStringLiteral("and for project: '%1'").arg(tree_.Text(node)) + kLineEnd;
      project_line = true;
    }
  }
  // For projects A and B this gives "and for project(s): 'A','B'"; chop drops the last comma.
  const auto names_line = [&](const char* head, const QStringList& names) {
    scope += QLatin1String(head);
    for (const QString& name : names) scope += u'\'' + name + QStringLiteral("',");
    scope.chop(1);
    scope += kLineEnd;
  };
  if (!project_line && !cur_filter_.projects.isEmpty())
    names_line("and for project(s): ", cur_filter_.projects);
  if (!task_line && !cur_filter_.tasks.isEmpty())
    names_line("and for task(s): ", cur_filter_.tasks);

  scope += QStringLiteral("Data grouping order: ");
  // For fields RecordDate, Name, Project this gives "Date, Task, Project"; chop(2) drops the
  // trailing ", ".
  for (int level = 0; level < levels_ && level < key_fields.size(); ++level) {
    const QString& field = key_fields[level];
    scope += field == QLatin1String("RecordDate") ? QStringLiteral("Date")
             : field == QLatin1String("Name")     ? QStringLiteral("Task")
                                                  : field;
    scope += QStringLiteral(", ");
  }
  scope.chop(2);
  return scope;
}

// In group mode the count is DisplayLog's shown records, in day mode LogRecords'. Panel 0 gets the
// count, panel 1 the period or scope.
void ReporterAnalysis::ShowStatusInfo() {
  const RecordTable& shown = mode_ == ViewMode::kGroup ? tables_.display_log : tables_.log_records;
  view_->SetStatusText(0, QStringLiteral(" Number of records: %1").arg(shown.Count()));
  if (mode_ == ViewMode::kDay) {
    view_->SetStatusText(1, QStringLiteral(" Data for period from %1 to %2")
                                .arg(ShortDate(first_day_), ShortDate(last_day_)));
  } else {
    view_->SetStatusText(1, u' ' + GetDataScopeStr());
  }
}

void ReporterAnalysis::FillProjects(QStringList& list) {
  ravell::FillProjects(tables_.log_records, list);
}

void ReporterAnalysis::FillTasks(QStringList& list, const QStringList& projects) {
  ravell::FillTasks(tables_.log_records, list, projects);
}

}  // namespace ravell
