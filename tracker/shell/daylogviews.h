#pragma once

#include <QTableView>
#include <QTreeView>

#include "app/daylogmodels.h"

namespace ravell {

// The log grid StringGrid1's rows on a light blue ground, every other row darker.
class LogGridModel : public LogRowsModel {
  Q_OBJECT
 public:
  using LogRowsModel::LogRowsModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// The task list TotalList's items, the marker as the task's image.
class TaskListModel : public TaskItemsModel {
  Q_OBJECT
 public:
  using TaskItemsModel::TaskItemsModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// StringGrid1 as the main window shows it: compact rows on a light blue
// ground, the task column taking the width the others leave. Row height and
// column widths follow the font the view has when its model is set.
class LogGridView : public QTableView {
  Q_OBJECT
 public:
  explicit LogGridView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;

 protected:
  // Also runs when the viewport shrinks for a scroll bar.
  void resizeEvent(QResizeEvent* event) override;
  // Any button selects the row under the pointer, the last row below the
  // rows, so the pop-up menu acts on what was clicked.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void FitNameColumns();

  int time_frame_width_ = 0;
};

// TotalList as the main window shows it. Column widths follow the font the
// view has when its model is set.
class TaskListView : public QTreeView {
  Q_OBJECT
 public:
  explicit TaskListView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;
  // Rate and Total are shown only in the rate view (DayLog::rate_view), at
  // their normal width.
  void ApplyRateView(bool rate_view);

 signals:
  // Enter or Return on the selected item.
  void ItemEntered();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int widths_[TaskListModel::kColumnCount] = {};
};

}  // namespace ravell
