/*
 * Table models over a DayLog that keep their own snapshot of keyed rows. A subclass supplies
 * current_count and CurrentEntry from the log, and Refresh diffs the snapshot against them by key.
 * The diff is announced as a layout change for a pure reorder, otherwise as inserts or removals in
 * the changed run, and every cell is then marked changed. LogRowsModel keys rows by record id and
 * follows RowsChanged. TaskItemsModel keys items by task and project and also follows single-item
 * changes through RefreshRow.
 */
#include "daylogmodels.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace ravell {

// KeyedRowsModel

int KeyedRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size()) return {};
  // A column beyond the entry's texts yields an empty QString from value(), not a crash.
  return rows_[index.row()].texts.value(index.column());
}

void KeyedRowsModel::Refresh() {
  QList<Entry> rows;
  const int new_count = current_count();
  rows.reserve(new_count);
  // The new snapshot is built whole before rows_ is touched, so the old keys stay available for
  // the diff.
  for (int i = 0; i < new_count; ++i) rows.append(CurrentEntry(i));
  const int old_count = static_cast<int>(rows_.size());
  auto same_key = [](const Entry& a, const Entry& b) { return a.key == b.key; };

  bool reordered = false;
  // A reorder needs the same count, a different key order and the same keys. Old A,B,C to new
  // C,A,B is a reorder, while A,B,C to A,D,C takes the in-place path below.
  if (old_count == new_count) {
    reordered = !std::equal(rows.begin(), rows.end(), rows_.begin(), same_key) &&
                std::is_permutation(rows.begin(), rows.end(), rows_.begin(), same_key);
  }
  if (reordered) {
    // Move persistent indexes (selection, current row) with their keys.
    QHash<QString, QList<int>> new_rows;
    for (int i = 0; i < new_count; ++i) new_rows[rows[i].key].append(i);
    QHash<QString, int> used;
    std::vector<int> moved_to(old_count);
    for (int i = 0; i < old_count; ++i) {
      // With duplicate keys, the k-th old occurrence maps to the k-th new one. Old A,A,B and new
      // B,A,A give moved_to = 1,2,0.
      moved_to[i] = new_rows[rows_[i].key][used[rows_[i].key]++];
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read and moved between the two layout signals, as Qt requires for a
    // layout change.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
      to.append(createIndex(moved_to[index.row()], index.column()));
    }
    changePersistentIndexList(from, to);
    rows_ = std::move(rows);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  } else {
    // Rows before and after the changed run keep their place; inside it rows
    // are rewritten in place and the difference is inserted or removed.
    int prefix = 0;
    // The common leading and trailing keys are counted, and the suffix is capped so it never
    // overlaps the prefix.
    while (prefix < old_count && prefix < new_count && rows_[prefix].key == rows[prefix].key) {
      ++prefix;
    }
    int suffix = 0;
    while (suffix < old_count - prefix && suffix < new_count - prefix &&
           rows_[old_count - 1 - suffix].key == rows[new_count - 1 - suffix].key) {
      ++suffix;
    }
    const int old_run = old_count - prefix - suffix;
    const int new_run = new_count - prefix - suffix;
    // Old A,B,C,D and new A,X,Y,Z,D give prefix 1, suffix 1, runs 2 and 3, so one row is inserted
    // at 3. B and C become X and Y in place.
    const int first = prefix + std::min(old_run, new_run);
    if (new_run > old_run) {
      const int count = new_run - old_run;
      beginInsertRows({}, first, first + count - 1);
      // Inserting the new entries keeps rows_ the length the views were told about between begin
      // and end.
      for (int i = 0; i < count; ++i) rows_.insert(first + i, rows[first + i]);
      endInsertRows();
    } else if (new_run < old_run) {
      const int count = old_run - new_run;
      beginRemoveRows({}, first, first + count - 1);
      rows_.remove(first, count);
      endRemoveRows();
    }
    // This also overwrites the rewritten run rows; their new texts reach the views only through
    // the dataChanged below.
    rows_ = std::move(rows);
  }
  if (!rows_.isEmpty()) {
    // The whole table is announced because in-place rewrites and text changes are not tracked per
    // row.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
}

void KeyedRowsModel::RefreshRow(int row) {
  // The row must exist both in the snapshot and in the source; anything else is ignored.
  if (row < 0 || row >= rowCount() || row >= current_count()) return;
  Entry entry = CurrentEntry(row);
  // A different key means rows shifted under this row, so only a full diff keeps the indexes
  // right.
  if (entry.key != rows_[row].key) {
    Refresh();
    return;
  }
  rows_[row] = std::move(entry);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// LogRowsModel

LogRowsModel::LogRowsModel(const DayLog& log, QObject* parent) : KeyedRowsModel(parent), log_(log) {
  connect(&log_, &DayLog::RowsChanged, this, &LogRowsModel::Refresh);
  // Fills the first snapshot; without this call the model stays empty until the log's first
  // signal.
  Refresh();
}

int LogRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant LogRowsModel::headerData(int, Qt::Orientation, int) const { return {}; }

int LogRowsModel::current_count() const { return log_.row_count(); }

KeyedRowsModel::Entry LogRowsModel::CurrentEntry(int row) const {
  const LogRow& log_row = log_.Row(row);
  // Texts follow the Column order, and the tag stays 0.
  return {log_row.task_id, {log_row.time_frame, log_row.task, log_row.project, log_row.task_id}};
}

// TaskItemsModel

TaskItemsModel::TaskItemsModel(const DayLog& log, QObject* parent)
    : KeyedRowsModel(parent), log_(log) {
  connect(&log_, &DayLog::ItemsChanged, this, &TaskItemsModel::Refresh);
  // ItemChanged carries the item's row, which RefreshRow checks against both counts.
  connect(&log_, &DayLog::ItemChanged, this, &TaskItemsModel::RefreshRow);
  Refresh();
}

int TaskItemsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

namespace {

QVariant TaskListAlignment(int column) {
  const Qt::Alignment horizontal =
      column == TaskItemsModel::kTask || column == TaskItemsModel::kProject ? Qt::AlignLeft
                                                                            : Qt::AlignRight;
  // Task and project are left-aligned, and the number columns are right-aligned.
  return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

QVariant TaskItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // Alignment is answered before the base's display-role filter, which would return nothing for
  // this role.
  if (role == Qt::TextAlignmentRole) return TaskListAlignment(index.column());
  return KeyedRowsModel::data(index, role);
}

QVariant TaskItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  static const char* const kCaptions[kColumnCount] = {"Task", "Project", "Time",
                                                      "Plan", "Rate",    "Total"};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kCaptions[section]);
  if (role == Qt::TextAlignmentRole) return TaskListAlignment(section);
  return {};
}

int TaskItemsModel::current_count() const { return log_.item_count(); }

KeyedRowsModel::Entry TaskItemsModel::CurrentEntry(int row) const {
  const TaskItem& item = log_.Item(row);
  // A task is the pair of name and project; NUL cannot occur in either.
  return {item.task + QChar(0) + item.project,
          {item.task, item.project, item.time, item.plan, item.rate, item.total},
          static_cast<int>(item.marker)};
}

}  // namespace ravell
