/*
 * Holds the day's log rows, the task list's items built from them, and the project and rate each
 * record id was saved with. Every edit to rows or items emits a signal so views can follow.
 * Recounts rebuild an item's time and total from the rows of its task, and the day's total from
 * all rows. Saved records come in through InsertSavedTask, one at a time, or through
 * InsertSavedTasks, which gives the same result for a whole day in one sorted pass when the log
 * starts empty. The kept rates let records of a project that is no longer listed still show
 * earnings.
 */
#include "daylog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/error.h"
#include "common/money.h"
#include "common/recordid.h"
#include "common/timetext.h"
#include "projectrates.h"

namespace ravell {

// The log starts as one empty row, the form that empty() and AppendRow recognise as an empty log.
DayLog::DayLog(const ProjectRates& projects, QObject* parent)
    : QObject(parent), projects_(projects), rows_{LogRow{}} {}

void DayLog::SetRow(int index, const LogRow& row) {
  rows_[index] = row;
  // Runs after the row is stored; it records a rate only for an id that has none kept for this
  // row's project.
  KeepRateOfNewRow(row);
  emit RowsChanged();
}

int DayLog::AppendRow(const LogRow& row) {
  KeepRateOfNewRow(row);
  // Only the untouched placeholder row is reused; a single row that has only its time_frame
  // emptied is kept, and the new row goes after it.
  if (empty() && rows_[0] == LogRow{}) {
    rows_[0] = row;
  } else {
    rows_.append(row);
  }
  emit RowsChanged();
  return row_count() - 1;
}

void DayLog::InsertRow(int index, const LogRow& row) {
  KeepRateOfNewRow(row);
  rows_.insert(index, row);
  emit RowsChanged();
}

void DayLog::RemoveRow(int index) {
  rows_.removeAt(index);
  // Keeps the rule that the log never has zero rows, so Row(0) and row_count() - 1 stay valid.
  if (rows_.isEmpty()) rows_.append(LogRow{});
  emit RowsChanged();
}

void DayLog::MoveRow(int from, int to) {
  rows_.move(from, to);
  emit RowsChanged();
}

int DayLog::FindPlace(DateTime start) const {
  // The start goes through its text form so it has the same precision as the row starts it is
  // compared with.
  const qint64 start_ms = ToMilliseconds(ParseTime(FormatTime(start)));
  for (int i = 0; i < row_count(); ++i) {
    const QString row_start = ParseTimeString(rows_[i].time_frame, QStringLiteral("TimeStart"));
    // A row with no TimeStart part is the running row or the placeholder, and nothing may be
    // placed after it.
    if (row_start.isEmpty()) return i;
    if (ToMilliseconds(ParseTime(row_start)) > start_ms) return i;
  }
  return row_count();
}

void DayLog::Clear() {
  // Kept rates go too, so a record id from the old day cannot lend its rate to the new one.
  rows_ = {LogRow{}};
  items_.clear();
  kept_rates_.clear();
  current_task = -1;
  emit RowsChanged();
  emit ItemsChanged();
}

void DayLog::SetItemTime(int index, const QString& time) {
  items_[index].time = time;
  emit ItemChanged(index);
}

void DayLog::SetItemTotal(int index, const QString& total) {
  items_[index].total = total;
  emit ItemChanged(index);
}

void DayLog::SetItemPlan(int index, const QString& plan) {
  items_[index].plan = plan;
  emit ItemChanged(index);
}

void DayLog::SetItemMarker(int index, TaskMarker marker) {
  items_[index].marker = marker;
  emit ItemChanged(index);
}

void DayLog::SortItems(const std::function<bool(const TaskItem&, const TaskItem&)>& less) {
  // Equal items stay in their current order, so repeated sorts on one key do not shuffle ties.
  std::stable_sort(items_.begin(), items_.end(), less);
  emit ItemsChanged();
}

int DayLog::FindTask(const QString& project, const QString& name) const {
  for (int i = 0; i < item_count(); ++i) {
    if (items_[i].task == name && items_[i].project == project) return i;
  }
  return -1;
}

qint64 DayLog::EarningsCents(DateTime task_time, double rate_per_second) {
  // Only the time within a day counts. For example, 25 hours are charged as 1 hour, and at 36.00
  // an hour (0.01 a second) 1 hour gives 3600 × 100 × 0.01 = 3600 cents.
  const qint64 ms = std::llabs(ToMilliseconds(task_time)) % static_cast<qint64>(kMsPerDay);
  const double cents = std::trunc(static_cast<double>(ms) / 1000 * 100 * rate_per_second);
  // A rate from a damaged projects.lst may be far beyond any sum of money.
  return std::fabs(cents) < 9e18 ? static_cast<qint64>(cents) : 0;
}

RecountResult DayLog::RecountTotalTask(const QString& project, const QString& name) {
  RecountResult result;
  // A new item keeps time 0 even if rows of its task exist; InsertSavedTask relies on this by
  // calling again after it adds the row.
  DateTime task_time = 0;
  int index = FindTask(project, name);
  if (index < 0) {
    TaskItem item;
    item.task = name;
    item.project = project;
    item.rate = StoredRateText(project, name);
    // A total of "0.00" is shown only when a rate is known; with no rate, the total stays empty.
    item.total = item.rate.isEmpty() ? QString() : QStringLiteral("0.00");
    items_.append(item);
    index = item_count() - 1;
    emit ItemsChanged();
  } else {
    bool belongs = false;
    for (const LogRow& row : rows_) {
      if (row.task != name || row.project != project) continue;
      belongs = true;
      // Only closed rows, which hold "(duration)", add time; the running row holds only its start
      // and still makes the task belong.
      if (!row.time_frame.contains(u'(')) continue;
      task_time += ParseTime(ParseTimeString(row.time_frame, QStringLiteral("TimeDelta")));
      items_[index].time = FormatTime(task_time);
    }
    // A record read before its item got a rate: its project lost its line.
    if (belongs && items_[index].rate.isEmpty()) items_[index].rate = StoredRateText(project, name);
    if (!belongs) {
      // Removing the item shifts the indexes after it, so the running task is looked up again by
      // name and project.
      QString running_task, running_project;
      if (stop_enabled && current_task >= 0 && current_task < item_count()) {
        running_task = items_[current_task].task;
        running_project = items_[current_task].project;
      }
      // Stays false while items_ and current_task disagree, so nothing else updates rows in the
      // meantime.
      row_update_allowed = false;
      items_.removeAt(index);
      if (stop_enabled) current_task = FindTask(running_project, running_task);
      row_update_allowed = true;
      emit ItemsChanged();
      RecountTotalTime();
      result.index = -1;
      return result;
    }
    emit ItemChanged(index);
  }

  double rate = 0;
  // An empty or unparsable rate leaves the total as it was and rate_per_second at 0.
  if (ParseNumber(items_[index].rate, &rate)) {
    result.rate_per_second = rate / 3600;
    items_[index].total = MoneyText(EarningsCents(task_time, result.rate_per_second) / 100.0);
    emit ItemChanged(index);
  }
  // Keeps the running task's base time in step whenever its item is recounted.
  if (index == current_task) task_time_before = task_time;
  result.index = index;
  result.task_time = task_time;
  RecountTotalTime();
  return result;
}

void DayLog::SetTotalTask(const QString& project, const QString& name) {
  // The old running item loses its marker before the recount, which may add or remove items.
  if (!items_.isEmpty() && stop_enabled && current_task >= 0 && current_task < item_count()) {
    SetItemMarker(current_task, TaskMarker::kNone);
  }
  const RecountResult result = RecountTotalTask(project, name);
  current_task = result.index;
  task_time_before = result.task_time;
  rate_per_second = result.rate_per_second;
  if (current_task >= 0) SetItemMarker(current_task, TaskMarker::kRunning);
}

void DayLog::RecountTotalTime() {
  DateTime total = 0;
  for (const LogRow& row : rows_) {
    const QString delta = ParseTimeString(row.time_frame, QStringLiteral("TimeDelta"));
    // Rows without a duration, such as the running row or the placeholder, add nothing.
    if (!delta.isEmpty()) total += ParseTime(delta);
  }
  day_total = total;
  SetStatusTexts(TotalTimeText(day_total), status_rate_text_);
}

void DayLog::RecountTotalRate() {
  // With the rate view off, total_rate_sum and panel 1 are left untouched.
  if (!rate_view) return;
  double sum = 0;
  for (const TaskItem& item : items_) {
    double value = 0;
    if (ParseNumber(item.total, &value)) sum += value;
  }
  total_rate_sum = sum;
  SetStatusTexts(status_time_text_, TotalRateText(total_rate_sum));
}

void DayLog::InsertSavedTask(const QString& project, const QString& name, DateTime end,
                             DateTime start, const QString& task_id,
                             std::optional<DateTime> duration, std::optional<qint64> rate) {
  // Kept before the recounts, so the item's rate can come from earlier rows that share this id.
  if (rate && !task_id.isEmpty()) kept_rates_.insert(task_id, {project, *rate});
  // Makes sure the item exists before its row is added.
  RecountTotalTask(project, name);
  const LogRow row{duration ? TimeFrameText(start, end, *duration) : TimeFrameText(start, end),
                   name, project, task_id};
  // Only the placeholder has an empty time_frame, because the running row still holds its start.
  if (rows_[0].time_frame.isEmpty()) {
    rows_[0] = row;
  } else {
    const qint64 start_ms = ToMilliseconds(ParseTime(FormatTime(start)));
    int place = row_count();
    for (int i = 0; i < row_count(); ++i) {
      QString row_start = ParseTimeString(rows_[i].time_frame, QStringLiteral("TimeStart"));
      // The running row holds its start alone.
      if (row_start.isEmpty()) row_start = rows_[i].time_frame;
      // Uses >= so a record goes before rows with the same start; two records at 9:00 end up as
      // later, then earlier.
      if (ToMilliseconds(ParseTime(row_start)) >= start_ms) {
        place = i;
        break;
      }
    }
    rows_.insert(place, row);
  }
  // A record saved with its own rate has already been kept above, and KeepRateOfNewRow would not
  // replace it.
  if (!rate) KeepRateOfNewRow(row);
  emit RowsChanged();
  // This time the new row is counted, and an item still without a rate may get one from it.
  RecountTotalTask(project, name);
}

QStringList DayLog::InsertSavedTasksOneByOne(const QList<SavedTask>& records,
                                             bool stop_at_refusal) {
  QStringList problems;
  for (const SavedTask& r : records) {
    // ConvertError comes from a time text that does not parse, in the row or in the recounts.
    try {
      InsertSavedTask(r.project, r.name, r.end, r.start, r.task_id, r.duration, r.rate);
    } catch (const ConvertError& e) {
      problems << e.message();
      if (stop_at_refusal) break;
    }
  }
  return problems;
}

QStringList DayLog::InsertSavedTasks(const QList<SavedTask>& records, bool stop_at_refusal) {
  // Only an empty log is filled in one pass; anything else, or any text the
  // one-by-one way would read differently, takes that way.
  if (records.isEmpty() || !(empty() && rows_[0] == LogRow{} && items_.isEmpty())) {
    return InsertSavedTasksOneByOne(records, stop_at_refusal);
  }
  const qsizetype n = records.size();
  struct Placed {
    LogRow row;
    qint64 start_ms = 0;
    DateTime delta = 0;
    int task = 0;
  };
  QList<Placed> placed(n);
  QHash<QPair<QString, QString>, int> task_of;
  QList<QList<qsizetype>> arrivals_of_task;  // each task's records as they come
  // This loop changes no member, so falling back to one by one at any point starts from an
  // unchanged log.
  try {
    for (qsizetype i = 0; i < n; ++i) {
      const SavedTask& r = records[i];
      Placed& p = placed[i];
      p.row = {
          r.duration ? TimeFrameText(r.start, r.end, *r.duration) : TimeFrameText(r.start, r.end),
          r.name, r.project, r.task_id};
      p.start_ms = ToMilliseconds(ParseTime(FormatTime(r.start)));
      const QString row_start = ParseTimeString(p.row.time_frame, QStringLiteral("TimeStart"));
      const QString delta = ParseTimeString(p.row.time_frame, QStringLiteral("TimeDelta"));
      // A row whose start text reads differently from the record's start, or that has no closed
      // duration, might be placed or counted differently one by one.
      if (row_start.isEmpty() || delta.isEmpty() || !p.row.time_frame.contains(u'(') ||
          ToMilliseconds(ParseTime(row_start)) != p.start_ms) {
        return InsertSavedTasksOneByOne(records, stop_at_refusal);
      }
      p.delta = ParseTime(delta);
      const QPair<QString, QString> key{r.project, r.name};
      auto it = task_of.constFind(key);
      // Tasks are numbered 0, 1, 2… as their project and name first appear, so task ==
      // items_.size() marks a task's first record below.
      if (it == task_of.constEnd()) it = task_of.insert(key, static_cast<int>(task_of.size()));
      p.task = it.value();
      if (p.task == arrivals_of_task.size()) arrivals_of_task.append(QList<qsizetype>());
      arrivals_of_task[p.task].append(i);
    }
  } catch (const ConvertError&) {
    return InsertSavedTasksOneByOne(records, stop_at_refusal);
  }

  // Each record goes before the first row that starts at or after it: rows
  // by start, and of equal starts the later record first.
  QList<qsizetype> order(n);
  for (qsizetype i = 0; i < n; ++i) order[i] = i;
  // With starts equal, the higher record index comes first, because one by one the later record
  // goes before the earlier one.
  std::sort(order.begin(), order.end(), [&placed](qsizetype a, qsizetype b) {
    if (placed[a].start_ms != placed[b].start_ms) return placed[a].start_ms < placed[b].start_ms;
    return a > b;
  });
  QList<qsizetype> rank(n);
  // rank is a record's position in the final rows, and it is used to find the first row among
  // those present so far.
  for (qsizetype i = 0; i < n; ++i) rank[order[i]] = i;

  // Items in the order their tasks first come, with the rate text each would
  // have been given: a listed project's, else the first (in row order) of
  // the task's rows present so far whose kept rate is not 0, looked up at
  // each record of the task until one is found. Each task counts its present
  // rows with such a rate, so a task without one answers at once instead of
  // searching its rows again at every record.
  QHash<QString, int> rated_ids;  // per project: ids whose kept rate is not 0
  // Counts nonzero kept rates per project, so a project without any gets no rate at once.
  for (auto it = kept_rates_.cbegin(); it != kept_rates_.cend(); ++it) {
    if (it->rate != 0) ++rated_ids[it->project];
  }
  QList<QList<qsizetype>> present(arrivals_of_task.size());
  QList<int> rated_rows(arrivals_of_task.size(), 0);
  QHash<QString, QList<qsizetype>> present_by_id;  // present rows of each record id
  const auto rated = [](const KeptRate* kept, const QString& project) {
    return kept && kept->rate != 0 && kept->project == project;
  };
  // Replaces an id's kept rate and corrects the counts both per project and per task for the rows
  // already present under that id.
  const auto keep = [&](const QString& id, const KeptRate& kept) {
    const auto old_it = kept_rates_.constFind(id);
    const std::optional<KeptRate> old =
        old_it == kept_rates_.constEnd() ? std::nullopt : std::optional<KeptRate>(*old_it);
    if (old && old->rate != 0) --rated_ids[old->project];
    kept_rates_.insert(id, kept);
    if (kept.rate != 0) ++rated_ids[kept.project];
    // The rows already present under this id now have the new rate.
    const auto rows = present_by_id.constFind(id);
    if (rows == present_by_id.constEnd()) return;
    for (qsizetype i : *rows) {
      const QString& project = placed[i].row.project;
      rated_rows[placed[i].task] +=
          int{rated(&kept, project)} - int{rated(old ? &*old : nullptr, project)};
    }
  };
  // A record becomes present at the point where InsertSavedTask would have inserted its row.
  const auto make_present = [&](int task, qsizetype i) {
    present[task].append(i);
    const LogRow& row = placed[i].row;
    present_by_id[row.task_id].append(i);
    const auto kept = kept_rates_.constFind(row.task_id);
    if (rated(kept == kept_rates_.constEnd() ? nullptr : &*kept, row.project)) ++rated_rows[task];
  };
  const auto stored_rate_text = [&](int task, const QString& project) {
    if (projects_.Lists(project)) return projects_.RateText(project);
    if (rated_ids.value(project) == 0 || rated_rows[task] == 0) return QString();
    // Found at once, so each task searches its rows once at most.
    qsizetype first = -1;
    qint64 first_rate = 0;
    // Among present rows, the lowest rank is the one StoredRateText would meet first in rows_.
    for (qsizetype i : present[task]) {
      const std::optional<qint64> rate = KeptRateOf(placed[i].row);
      if (rate && *rate != 0 && (first < 0 || rank[i] < rank[first])) {
        first = i;
        first_rate = *rate;
      }
    }
    return first < 0 ? QString() : MoneyText(static_cast<double>(first_rate) / 100);
  };
  // Each step repeats InsertSavedTask's order: keep the given rate, create or fill the item, add
  // the row, keep the project's rate, fill the item again.
  for (qsizetype i = 0; i < n; ++i) {
    const SavedTask& r = records[i];
    const int task = placed[i].task;
    if (r.rate && !r.task_id.isEmpty()) keep(r.task_id, {r.project, *r.rate});
    // Matches the first RecountTotalTask, which creates the item.
    if (task == items_.size()) {
      TaskItem item;
      item.task = r.name;
      item.project = r.project;
      item.rate = stored_rate_text(task, r.project);
      item.total = item.rate.isEmpty() ? QString() : QStringLiteral("0.00");
      items_.append(item);
    } else if (items_[task].rate.isEmpty()) {
      items_[task].rate = stored_rate_text(task, r.project);
    }
    make_present(task, i);
    const LogRow& row = placed[i].row;
    // Same conditions as KeepRateOfNewRow, which runs only when no rate was given.
    if (!r.rate && !row.task_id.isEmpty() && projects_.Lists(row.project) && !KeptRateOf(row)) {
      keep(row.task_id, {row.project, projects_.StoredRate(row.project)});
    }
    // Matches the second RecountTotalTask, which refills after the row is in place.
    if (items_[task].rate.isEmpty()) items_[task].rate = stored_rate_text(task, r.project);
  }

  rows_.clear();
  rows_.reserve(n);
  QList<DateTime> task_time(items_.size(), 0);
  // Rows are laid out in their sorted order, and each task's closed durations are summed.
  for (qsizetype i : order) {
    rows_.append(placed[i].row);
    task_time[placed[i].task] += placed[i].delta;
  }
  for (int t = 0; t < items_.size(); ++t) {
    items_[t].time = FormatTime(task_time[t]);
    double rate = 0;
    if (ParseNumber(items_[t].rate, &rate)) {
      items_[t].total = MoneyText(EarningsCents(task_time[t], rate / 3600) / 100.0);
    }
    // Matches RecountTotalTask, which updates the running task's base time.
    if (t == current_task) task_time_before = task_time[t];
  }
  emit ItemsChanged();
  emit RowsChanged();
  RecountTotalTime();
  // No record is refused on this path, so the list of messages is empty.
  return {};
}

QString DayLog::NewRowId(const QDate& date) const {
  QSet<QString> taken;
  // Every id in the log is passed as taken, including the placeholder's.
  for (const LogRow& row : rows_) taken.insert(row.task_id);
  return NewTaskId(date, taken, *random_);
}

void DayLog::KeepRateOfNewRow(const LogRow& row) {
  // A record never saved yet keeps the rate its project had when it was made.
  if (row.task_id.isEmpty() || !projects_.Lists(row.project) || KeptRateOf(row)) return;
  kept_rates_.insert(row.task_id, {row.project, projects_.StoredRate(row.project)});
}

std::optional<qint64> DayLog::KeptRateOf(const LogRow& row) const {
  const auto kept = kept_rates_.constFind(row.task_id);
  // A record moved to another project has no rate of its own there.
  if (kept == kept_rates_.constEnd() || kept->project != row.project) return std::nullopt;
  return kept->rate;
}

qint64 DayLog::RecordRate(const LogRow& row) const {
  if (projects_.Lists(row.project)) return projects_.StoredRate(row.project);
  return KeptRateOf(row).value_or(0);
}

void DayLog::KeepWrittenRates() {
  for (const LogRow& row : rows_) {
    if (row.task_id.isEmpty() || !projects_.Lists(row.project)) continue;
    // Unlike KeepRateOfNewRow, this overwrites, so each kept rate follows the project's rate at
    // the last write.
    kept_rates_.insert(row.task_id, {row.project, projects_.StoredRate(row.project)});
  }
}

QString DayLog::StoredRateText(const QString& project, const QString& name) const {
  if (projects_.Lists(project)) return projects_.RateText(project);
  // The rate the task's records were saved with, so their earnings still show.
  for (const LogRow& row : rows_) {
    if (row.task != name || row.project != project) continue;
    const std::optional<qint64> rate = KeptRateOf(row);
    // A kept rate of 0 is skipped, so the item shows no rate or total instead of 0.00.
    if (rate && *rate != 0) return MoneyText(static_cast<double>(*rate) / 100);
  }
  return QString();
}

void DayLog::SetStatusTexts(const QString& time_text, const QString& rate_text) {
  // StatusChanged is emitted only when a text actually changes.
  if (time_text == status_time_text_ && rate_text == status_rate_text_) return;
  status_time_text_ = time_text;
  status_rate_text_ = rate_text;
  emit StatusChanged();
}

QString DayLog::TotalTimeText(DateTime total) {
  return QStringLiteral(" Total time: ") + FormatTime(total);
}

QString DayLog::TotalRateText(double total_rate) {
  return QStringLiteral(" Total rate: ") + MoneyText(total_rate);
}

}  // namespace ravell
