#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "core/daylog.h"

namespace ravell {

// A table over a snapshot of rows that carry a key (record id, task and
// project). A refresh turns the change into row inserts, removals, in-place
// rewrites or a re-sort, so the current row and the selection stay with their
// record or item; a model reset would drop them on every change. The snapshot
// keeps the texts consistent with the announced rows while views react.
class KeyedRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Entry {
    QString key;
    QStringList texts;  // one per column
    int tag = 0;        // what else a row shows, for the subclass
    bool operator==(const Entry&) const = default;
  };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  virtual int current_count() const = 0;
  virtual Entry CurrentEntry(int row) const = 0;
  const Entry& EntryAt(int row) const { return rows_[row]; }

  // Brings the rows in line with the source and announces every text as changed.
  void Refresh();
  // One row's texts changed, not its key.
  void RefreshRow(int row);

 private:
  QList<Entry> rows_;
};

// The day log's rows as the log grid lists them: time frame, task, project
// and record id; no header texts. The grid's colours are the view's.
class LogRowsModel : public KeyedRowsModel {
  Q_OBJECT
 public:
  enum Column { kTimeFrame, kTask, kProject, kRecordId, kColumnCount };

  explicit LogRowsModel(const DayLog& log, QObject* parent = nullptr);

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // No captions: the grid shows no header.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  int current_count() const override;
  Entry CurrentEntry(int row) const override;

 private:
  const DayLog& log_;
};

// The day log's task list items as the task list shows them, names to the
// left and numbers to the right. The marker's image is the view's.
class TaskItemsModel : public KeyedRowsModel {
  Q_OBJECT
 public:
  enum Column { kTask, kProject, kTime, kPlan, kRate, kTotal, kColumnCount };

  explicit TaskItemsModel(const DayLog& log, QObject* parent = nullptr);

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  // Running, paused or neither, as the row was last announced.
  TaskMarker MarkerAt(int row) const { return static_cast<TaskMarker>(EntryAt(row).tag); }
  int current_count() const override;
  Entry CurrentEntry(int row) const override;

 private:
  const DayLog& log_;
};

}  // namespace ravell
