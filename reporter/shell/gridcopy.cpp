/*
 * Adds a "Copy" submenu to the log grid's context menu, and builds a totals grid context menu that
 * holds one too. Each submenu copies the current row, or one of its visible columns, to the
 * clipboard. The column items after each submenu's separator are rebuilt every time the menu is
 * about to show, from GridExportColumns, so they follow hidden columns and header titles. Each
 * column item stores its index in the export column list as data. The click handlers read that
 * index back and hand the grid's table, the current record, the column and a CopyGrid kind to
 * EntireRowText or ColumnText. Every text passes through ShownText on its way to the clipboard.
 */
#include "gridcopy.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>

#include "common/textcodec.h"
#include "logpage.h"
#include "recordgrid.h"
#include "reporterviews.h"
#include "totalspage.h"

namespace ravell {

namespace {

// Null when the grid's model is not a RecordGridModel. Every function below checks this before
// using the model.
const RecordGridModel* GridModel(const QTableView* grid) {
  return qobject_cast<const RecordGridModel*>(grid->model());
}

void SetClipboardText(const QString& text) {
  QGuiApplication::clipboard()->setText(ShownText(text));
}

}  // namespace

QList<ExportColumn> GridExportColumns(const QTableView* grid) {
  QList<ExportColumn> columns;
  const RecordGridModel* model = GridModel(grid);
  if (!model) return columns;
  for (int i = 0; i < model->columns().size(); ++i) {
    // One entry per model column, hidden ones included with visible false, so a list index equals
    // the grid's column index. RebuildColumnItems stores that index, and CopyColumn looks it up
    // again.
    columns.append({model->columns()[i].field, model->headerData(i, Qt::Horizontal).toString(),
                    !grid->isColumnHidden(i)});
  }
  return columns;
}

int GridCurrentRecord(const QTableView* grid) {
  const RecordGridModel* model = GridModel(grid);
  // An empty grid gives -1, and that value is passed on to the text builders as the record.
  if (!model || model->rowCount() == 0) return -1;
  // With no current index the first row is used, so a grid that was filled but never clicked
  // copies row 0's record. The view row is turned into a record through the model's RecordAt.
  const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
  return model->RecordAt(row);
}

GridCopy::GridCopy(ReporterViews& views, QObject* parent) : QObject(parent), views_(views) {
  QMenu* log_popup = views_.log()->DBGridPopup();
  // Parented to the log popup, so Qt deletes the submenu together with that menu.
  copy1_ = new QMenu(QStringLiteral("Copy"), log_popup);
  copy1_->setObjectName(QStringLiteral("Copy1"));
  copy1_->menuAction()->setObjectName(QStringLiteral("Copy1Item"));
  QAction* row1 = copy1_->addAction(QStringLiteral("Entire row"), this, &GridCopy::Row1Click);
  row1->setObjectName(QStringLiteral("ColCopy1"));
  // The separator marks the end of the fixed "Entire row" item. RebuildColumnItems deletes
  // everything after it on each opening.
  n1_ = copy1_->addSeparator();
  n1_->setObjectName(QStringLiteral("N1"));
  // "Copy" comes first, whatever the menu holds already.
  const QList<QAction*> present = log_popup->actions();
  // insertMenu with nullptr appends, which on an empty menu is also the first place.
  log_popup->insertMenu(present.isEmpty() ? nullptr : present.first(), copy1_);
  // LogPage pops this menu up; this connection only refreshes the submenu's enabled state and
  // column items just before it shows.
  connect(log_popup, &QMenu::aboutToShow, this, &GridCopy::DBGridPopupPopup);

  QTableView* totals_grid = views_.totals()->DBGrid2();
  totals_popup_ = new QMenu(totals_grid);
  totals_popup_->setObjectName(QStringLiteral("TotalsPopup"));
  copy2_ = totals_popup_->addMenu(QStringLiteral("Copy"));
  copy2_->setObjectName(QStringLiteral("Copy2"));
  QAction* row2 = copy2_->addAction(QStringLiteral("Entire row"), this, &GridCopy::RowTotals1Click);
  row2->setObjectName(QStringLiteral("CopyColTotals1"));
  n2_ = copy2_->addSeparator();
  n2_->setObjectName(QStringLiteral("N2"));
  connect(totals_popup_, &QMenu::aboutToShow, this, &GridCopy::TotalsPopupPopup);
  // With CustomContextMenu the request arrives in viewport coordinates, and the lambda maps that
  // point to the screen to place the menu.
  totals_grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(totals_grid, &QWidget::customContextMenuRequested, totals_popup_,
          [this, totals_grid](const QPoint& at) {
            totals_popup_->popup(totals_grid->viewport()->mapToGlobal(at));
          });
}

// Precondition: separator belongs to menu. If it did not, indexOf would give -1, and the loop
// would start at 0 and remove the fixed items too.
void GridCopy::RebuildColumnItems(QMenu* menu, QAction* separator, const QTableView* grid,
                                  void (GridCopy::*click)(QAction*)) {
  const QList<QAction*> actions = menu->actions();
  // The loop walks a list copied before any removal, so indices stay stable while items are
  // removed and deleted.
  for (qsizetype i = actions.indexOf(separator) + 1; i < actions.size(); ++i) {
    menu->removeAction(actions[i]);
    delete actions[i];
  }
  const QList<ExportColumn> columns = GridExportColumns(grid);
  for (int i = 0; i < columns.size(); ++i) {
    if (!columns[i].visible) continue;
    QString caption = columns[i].title;
    // A single & would be read as a mnemonic marker and vanish from the caption; doubling it shows
    // it literally, e.g. "R&D" becomes "R&&D".
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = menu->addAction(caption);
    // Holds the index in the full column list, hidden columns counted. With columns A (hidden) and
    // B, the item for B holds 1.
    item->setData(i);
    // Deleting an item on the next rebuild also drops this connection, so a removed item never
    // calls the handler.
    connect(item, &QAction::triggered, this, [this, item, click] { (this->*click)(item); });
  }
}

void GridCopy::DBGridPopupPopup() {
  // A log with no record to act on disables the whole submenu, but its column items are still
  // rebuilt.
  copy1_->menuAction()->setEnabled(views_.LogHasRecordToActOn());
  RebuildColumnItems(copy1_, n1_, views_.log()->DBGrid1(), &GridCopy::ColCopy1Click);
}

void GridCopy::TotalsPopupPopup() {
  RebuildColumnItems(copy2_, n2_, views_.totals()->DBGrid2(), &GridCopy::CopyColTotals1Click);
}

void GridCopy::CopyRow(const QTableView* grid, CopyGrid kind) {
  const RecordGridModel* model = GridModel(grid);
  // Without a record model the clipboard is set to empty text, not left as it was.
  if (!model) return SetClipboardText(QString());
  SetClipboardText(
      EntireRowText(model->table(), GridCurrentRecord(grid), GridExportColumns(grid), kind));
}

void GridCopy::CopyColumn(const QTableView* grid, QAction* item, CopyGrid kind) {
  const RecordGridModel* model = GridModel(grid);
  const QList<ExportColumn> columns = GridExportColumns(grid);
  // A null item gives -1, which the range check below turns into empty clipboard text.
  const int column = item ? item->data().toInt() : -1;
  // An index outside the current column list, e.g. after the model's columns changed since the
  // menu opened, also empties the clipboard.
  if (!model || column < 0 || column >= columns.size()) return SetClipboardText(QString());
  SetClipboardText(ColumnText(model->table(), GridCurrentRecord(grid), columns[column], kind));
}

void GridCopy::Row1Click() { CopyRow(views_.log()->DBGrid1(), CopyGrid::kLog); }

void GridCopy::ColCopy1Click(QAction* item) {
  CopyColumn(views_.log()->DBGrid1(), item, CopyGrid::kLog);
}

void GridCopy::RowTotals1Click() { CopyRow(views_.totals()->DBGrid2(), CopyGrid::kTotals); }

void GridCopy::CopyColTotals1Click(QAction* item) {
  CopyColumn(views_.totals()->DBGrid2(), item, CopyGrid::kTotals);
}

}  // namespace ravell
