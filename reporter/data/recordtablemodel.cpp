/*
 * Shows a RecordTable's current view to Qt item views as a flat table, with one row per record of
 * the view and one column per field. The model keeps its own copy of the view's record numbers,
 * taken in the constructor and taken again on each reset. The listener registered with the table
 * triggers that reset whenever the table announces a change. Rows map to record numbers only
 * through the copy, so reads check that the record still exists.
 */
#include "recordtablemodel.h"

namespace ravell {

RecordTableModel::RecordTableModel(RecordTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  rows_ = table_.ViewRecords();
  // The listener captures this, so the destructor must remove it before the model goes away, or
  // the table would call into a destroyed model.
  listener_ = table_.AddListener([this] { Refresh(); });
}

RecordTableModel::~RecordTableModel() { table_.RemoveListener(listener_); }

void RecordTableModel::Refresh() {
  beginResetModel();
  rows_ = table_.ViewRecords();
  endResetModel();
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.field_count();
}

// Out-of-range rows and rows whose record has gone both give -1, which data turns into an empty
// QVariant.
int RecordTableModel::RecordAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
  const int record = rows_[static_cast<size_t>(row)];
  // Records deleted while updates were suspended are gone until the refresh.
  return record < table_.record_count() ? record : -1;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const int record = RecordAt(index.row());
  if (record < 0) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return table_.DisplayText(record, index.column());
    case Qt::EditRole:
      return table_.RecordValue(record, index.column());
    case Qt::TextAlignmentRole: {
      const FieldType type = table_.fields()[index.column()].type;
      const bool number = type == FieldType::kInt || type == FieldType::kDouble;
      // Int and double fields are right-aligned and every other type is left-aligned, all centred
      // vertically.
      return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return QVariant();
  }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  // Vertical headers number rows from 1, so section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= table_.field_count()) return QVariant();
  return table_.fields()[section].label;
}

}  // namespace ravell
