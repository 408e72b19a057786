#include "daylogviews.h"

#include <QBrush>
#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

#include "barimages.h"
#include "core/daylog.h"

namespace ravell {

namespace {

// Widths suit a small 8-point font. Columns of fixed-format texts grow to fit
// their texts in the font in use; the log's project column grows with its
// names while the task column keeps room, and a cut name shows in its tip.
constexpr int kTimeFrameWidth = 140;
constexpr int kProjectWidth = 70;
// The task column gets what is left after the others and a margin.
constexpr int kGridMargin = 10;
constexpr int kMinTaskWidth = 20;
constexpr int kMinRowHeight = 15;
constexpr int kTextPadding = 10;

constexpr QRgb kGridBackground = qRgb(226, 234, 255);
constexpr QRgb kGridEvenRow = qRgb(210, 223, 255);

// A classic width for an 8-point font at 96 dpi (11 pixels high), grown in
// proportion for the font the view has.
int FontScaled(const QWidget* view, int width) {
  const int pixels = QFontInfo(view->font()).pixelSize();
  return pixels > 11 ? width * pixels / 11 : width;
}

int FitWidth(const QFontMetrics& metrics, int width, const char* sample) {
  return std::max(width, metrics.horizontalAdvance(QLatin1String(sample)) + kTextPadding);
}

QIcon BlankIcon() {
  // Unmarked items get an empty picture of the same size, so that every
  // task name starts at the same place.
  static const QIcon blank = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
  }();
  return blank;
}

}  // namespace

// LogGridModel

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::BackgroundRole:
      return QBrush(QColor(index.row() % 2 == 0 ? kGridEvenRow : kGridBackground));
    case Qt::ForegroundRole:
      // The ground is always light, whatever the desktop's colour scheme.
      return QBrush(Qt::black);
    case Qt::ToolTipRole:
      // A name too long for its column still shows whole.
      if (index.column() == kTask || index.column() == kProject)
        return LogRowsModel::data(index, Qt::DisplayRole);
      return {};
  }
  return LogRowsModel::data(index, role);
}

// TaskListModel

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DecorationRole) {
    if (index.column() != kTask) return {};
    switch (MarkerAt(index.row())) {
      case TaskMarker::kRunning:
        return BarImages16(kImageStart);
      case TaskMarker::kPaused:
        return BarImages16(kImagePause);
      case TaskMarker::kNone:
        return BlankIcon();
    }
    return {};
  }
  if (role == Qt::ToolTipRole && (index.column() == kTask || index.column() == kProject)) {
    // A name too long for its column still shows whole.
    return TaskItemsModel::data(index, Qt::DisplayRole);
  }
  return TaskItemsModel::data(index, role);
}

// LogGridView

LogGridView::LogGridView(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("StringGrid1"));
  setAccessibleName(QStringLiteral("Today's log"));
  setFrameShape(QFrame::NoFrame);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setShowGrid(false);
  setWordWrap(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid instead of walking its cells.
  setTabKeyNavigation(false);

  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor(kGridBackground));
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
}

void LogGridView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  if (model == nullptr) return;
  // Compact rows, but never lower than the font needs.
  const int row_height = std::max(kMinRowHeight, fontMetrics().height() + 2);
  verticalHeader()->setMinimumSectionSize(row_height);
  verticalHeader()->setDefaultSectionSize(row_height);
  time_frame_width_ = FitWidth(fontMetrics(), kTimeFrameWidth, "00:00:00-00:00:00 (00:00:00)");
  setColumnWidth(LogGridModel::kTimeFrame, time_frame_width_);
  setColumnHidden(LogGridModel::kRecordId, true);
  // The project column follows the names the log holds.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(model, signal, this, &LogGridView::FitNameColumns);
  }
  connect(model, &QAbstractItemModel::dataChanged, this, &LogGridView::FitNameColumns);
  connect(model, &QAbstractItemModel::modelReset, this, &LogGridView::FitNameColumns);
  connect(model, &QAbstractItemModel::layoutChanged, this, &LogGridView::FitNameColumns);
  FitNameColumns();
}

void LogGridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  FitNameColumns();
}

void LogGridView::mousePressEvent(QMouseEvent* event) {
  const int rows = model() ? model()->rowCount() : 0;
  if (rows > 0 && rowAt(event->position().toPoint().y()) < 0) {
    setCurrentIndex(model()->index(rows - 1, LogGridModel::kTask));
    return;
  }
  QTableView::mousePressEvent(event);
}

void LogGridView::FitNameColumns() {
  if (model() == nullptr) return;
  // The project column is as wide as its longest name, up to half of what
  // the time frames leave; the task column takes the rest.
  const int classic = FontScaled(this, kProjectWidth);
  int project = classic;
  for (int row = 0; row < model()->rowCount(); ++row) {
    const QString name = model()->index(row, LogGridModel::kProject).data().toString();
    project = std::max(project, fontMetrics().horizontalAdvance(name) + kTextPadding);
  }
  const int room = viewport()->width() - time_frame_width_ - kGridMargin;
  project = std::min(project, std::max(classic, room / 2));
  setColumnWidth(LogGridModel::kProject, project);
  setColumnWidth(LogGridModel::kTask, std::max(kMinTaskWidth, room - project));
}

// TaskListView

TaskListView::TaskListView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("TotalList"));
  setAccessibleName(QStringLiteral("Task list"));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The columns keep their widths; the main window sorts on a column click.
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
}

void TaskListView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  if (model == nullptr) return;
  const QFontMetrics metrics = fontMetrics();
  widths_[TaskListModel::kTask] = FontScaled(this, 180);
  widths_[TaskListModel::kProject] = FontScaled(this, 100);
  widths_[TaskListModel::kTime] = FitWidth(metrics, 50, "00:00:00");
  widths_[TaskListModel::kPlan] = widths_[TaskListModel::kTime];
  widths_[TaskListModel::kRate] = FitWidth(metrics, 50, "0000.00");
  widths_[TaskListModel::kTotal] = widths_[TaskListModel::kRate];
  for (int column = 0; column < TaskListModel::kColumnCount; ++column) {
    setColumnWidth(column, widths_[column]);
  }
}

void TaskListView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const QModelIndex current = currentIndex();
  if (enter && plain && current.isValid() && selectionModel()->isSelected(current)) {
    emit ItemEntered();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TaskListView::ApplyRateView(bool rate_view) {
  for (int column : {TaskListModel::kRate, TaskListModel::kTotal}) {
    setColumnHidden(column, !rate_view);
    if (rate_view) setColumnWidth(column, widths_[column]);
  }
}

}  // namespace ravell
