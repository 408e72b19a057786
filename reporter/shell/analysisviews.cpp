/*
 * Implements three widgets: a tree that shows the grouping order as one chain, a tree view that
 * prints a notice when it has nothing to show, and a check-list picker dialog. In the chain each
 * node is nested under the one before it, so a node's depth equals its index in the list given to
 * ShowChain. The `selected` argument, SelectedNode and NodeDropped all use that same index. A drop
 * does not move any item: the view only reports which node went where.
 */
#include "analysisviews.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "analysis/datatree.h"

namespace ravell {

namespace {

// Counts ancestors starting from -1, so a top-level item gives 0, its child 1, and a null item -1.
int Depth(const QTreeWidgetItem* item) {
  int depth = -1;
  for (; item; item = item->parent()) ++depth;
  return depth;
}

}  // namespace

SortTreeWidget::SortTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setItemsExpandable(false);
  setRootIsDecorated(false);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  // InternalMove lets Qt start drags with the view's own mime types, which dragMoveEvent and
  // dropEvent then require.
  setDragDropMode(QAbstractItemView::InternalMove);
  // Collapsing is refused.
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { expandItem(item); });
}

// clear() drops the previous chain, and each new item becomes the child of the last one. A
// `selected` outside 0..size-1 leaves no current item.
void SortTreeWidget::ShowChain(const QStringList& nodes, int selected) {
  clear();
  QTreeWidgetItem* parent = nullptr;
  QTreeWidgetItem* current = nullptr;
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    auto* item =
        parent ? new QTreeWidgetItem(parent, {nodes[i]}) : new QTreeWidgetItem(this, {nodes[i]});
    if (i == selected) current = item;
    parent = item;
  }
  expandAll();
  if (current) setCurrentItem(current);
}

// Because each node nests under the previous one, this depth is the node's index in the list
// ShowChain was given.
int SortTreeWidget::SelectedNode() const { return currentItem() ? Depth(currentItem()) : -1; }

namespace {

// Only the chain's own nodes are dragged here.
bool OwnNodes(const QDropEvent* event, const QStringList& types) {
  for (const QString& type : types) {
    if (event->mimeData()->hasFormat(type)) return true;
  }
  return false;
}

}  // namespace

void SortTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  // Drags that carry none of this view's mime types, such as drags from other widgets, are
  // refused.
  if (!OwnNodes(event, mimeTypes())) return event->ignore();
  event->acceptProposedAction();
}

void SortTreeWidget::dropEvent(QDropEvent* event) {
  if (!OwnNodes(event, mimeTypes())) return event->ignore();
  const QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // The view moves nothing itself: the order is rebuilt from the model.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // Reports the current node and the target's index, or -1 when the drop lands on empty space.
  emit NodeDropped(SelectedNode(), target ? Depth(target) : -1);
}

DataTreeView::DataTreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
}

void DataTreeView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  // The notice is drawn only when there is no model or the model has no top-level rows; otherwise
  // the normal painting is all that shows.
  if (model() && model()->rowCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  // Placing the baseline at 10 plus the ascent puts the top of the text 10 px below the viewport's
  // corner.
  painter.drawText(QPoint(10, 10 + fontMetrics().ascent()), QString::fromLatin1(kNoRecordsFound));
}

void DataTreeView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  emit Entered();
}

PickerDialog::PickerDialog(const QStringList& items, const QStringList& checked, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Select projects"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("CheckListBox1"));
  list_->setAccessibleName(QStringLiteral("Names to choose"));
  for (const QString& text : items) {
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // An item starts checked only if `checked` holds exactly the same text; entries of `checked`
    // that are not in `items` are ignored.
    item->setCheckState(checked.contains(text) ? Qt::Checked : Qt::Unchecked);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  setFixedSize(260, 320);
}

// Walks the rows in order, so the result follows the order of `items`, not the order of `checked`.
QStringList PickerDialog::Checked() const {
  QStringList checked;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->checkState() == Qt::Checked) checked << list_->item(i)->text();
  }
  return checked;
}

}  // namespace ravell
