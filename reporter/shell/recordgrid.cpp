/*
 * Shows chosen fields of a RecordTable as grid columns, each with its own title, width, alignment
 * and colour, and an optional duration display. The constructor resolves each column's field name
 * to a table field index once, kept in fields_ beside columns_. data and headerData answer
 * column-specific roles themselves. Every other request goes to RecordTableModel, with the column
 * swapped for that field index. Install attaches the model to a QTableView as a read-only,
 * single-row-selection grid and sizes its columns.
 */
#include "recordgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <algorithm>

#include "analysis/totals.h"
#include "charts.h"

namespace ravell {

RecordGridModel::RecordGridModel(RecordTable& table, QList<GridColumn> columns, QObject* parent)
    : RecordTableModel(table, parent), columns_(std::move(columns)) {
  // fields_[i] is the table field of columns_[i]. Install treats a negative index as a column
  // without a field type.
  for (const GridColumn& column : columns_) fields_ << table.FieldIndex(column.field);
}

// The first column that shows the field, or -1 when none does.
int RecordGridModel::ColumnOf(const QString& field) const {
  for (int i = 0; i < columns_.size(); ++i) {
    if (columns_[i].field == field) return i;
  }
  return -1;
}

void RecordGridModel::Install(QTableView* view) {
  // Before the model: set afterwards, the header visits (and signals) each
  // of a long table's rows.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->setModel(this);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // The given widths, widened where this font needs more for a time or the
  // header, so nothing shows cut off.
  const QFontMetrics metrics = view->fontMetrics();
  for (int i = 0; i < columns_.size(); ++i) {
    const bool time = columns_[i].duration ||
                      (fields_[i] >= 0 && table().fields()[fields_[i]].type == FieldType::kTime);
    int needed = metrics.horizontalAdvance(headerData(i, Qt::Horizontal).toString()) + 14;
    if (time) needed = std::max(needed, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12);
    if (fields_[i] >= 0 && table().fields()[fields_[i]].type == FieldType::kDate) {
      // A two-digit day and month give a wide sample of the short date format.
      const QString sample = QLocale().toString(QDate(2000, 12, 28), QLocale::ShortFormat);
      needed = std::max(needed, metrics.horizontalAdvance(sample) + 12);
    }
    // Sums of money run to six digits over a few years of records.
    if (fields_[i] >= 0 && table().fields()[fields_[i]].type == FieldType::kDouble)
      needed = std::max(needed, metrics.horizontalAdvance(QStringLiteral("000000.00")) + 12);
    // The given width is a minimum: a column given 60 whose header needs 80 is set to 80.
    view->setColumnWidth(i, std::max(columns_[i].width, needed));
  }
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columns_.size()) return QVariant();
  const GridColumn& column = columns_[index.column()];
  const int field = fields_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      if (column.duration) {
        const int record = RecordAt(index.row());
        // A row with no record, or a null value, shows as empty. Otherwise the stored integer is
        // divided by 1000, so 5400000 reaches DurationText as 5400.
        if (record < 0 || table().IsNull(record, field)) return QString();
        return DurationText(table().Int(record, field) / 1000);
      }
      break;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter | column.alignment);
    case Qt::ForegroundRole: {
      // The given colours, kept legible on a dark colour scheme's background.
      if (!column.color.isValid() && !alternate_.isValid()) return QVariant();
      // The scheme's colours for item views, which a desktop theme may set apart.
      const QPalette palette = QApplication::palette("QAbstractItemView");
      // With banding on, the background is this model's own row colour, asked for through
      // BackgroundRole.
      const QColor background = alternate_.isValid()
                                    ? data(index, Qt::BackgroundRole).value<QColor>()
                                    : palette.color(QPalette::Base);
      return ReadableOn(column.color.isValid() ? column.color : palette.color(QPalette::Text),
                        background);
    }
    case Qt::BackgroundRole:
      if (!alternate_.isValid()) return QVariant();
      // Even rows take the banding colour and odd rows white, whatever the colour scheme; the
      // foreground above is chosen against these.
      return index.row() % 2 == 0 ? alternate_ : QColor(Qt::white);
    default:
      break;
  }
  // Every other role, and the display of non-duration columns, comes from the base model at the
  // same row and the column's table field.
  return RecordTableModel::data(createIndex(index.row(), field), role);
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // A non-empty column title replaces the field's header text. Other horizontal roles use the
  // field's header, and all other sections pass unchanged.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < columns_.size() && !columns_[section].title.isEmpty()) {
    return columns_[section].title;
  }
  if (orientation == Qt::Horizontal && section >= 0 && section < columns_.size()) {
    return RecordTableModel::headerData(fields_[section], orientation, role);
  }
  return RecordTableModel::headerData(section, orientation, role);
}

}  // namespace ravell
