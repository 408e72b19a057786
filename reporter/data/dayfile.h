#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ravell {

// A day log file cut into units of whole lines, so that a write-back changes
// one record and keeps every other byte: a unit is one line, or the lines of
// a record that a line end cuts in two. A unit is readable when it holds
// exactly one record and the reporter's loader reads it; only readable units
// are found by TaskId and order the records by start time. The others (a
// damaged record, two records on one line, stray text) are never touched.
class DayFile {
 public:
  explicit DayFile(const QByteArray& bytes = QByteArray());

  // The unit of the readable record with the TaskId (as the loader holds
  // it); -1 when there is none.
  int Find(const QString& task_id) const;
  const QByteArray& Unit(int unit) const { return units_[unit].bytes; }
  bool Readable(int unit) const { return units_[unit].readable; }
  const QString& TaskId(int unit) const { return units_[unit].task_id; }
  void Remove(int unit);
  // Puts a line (ending in CR LF) before the first readable record that
  // starts later, or else after the last readable one (at the end when there
  // is none); the other units keep their order. Returns the line's unit.
  int Insert(const QByteArray& line, qint64 start_ms);
  int unit_count() const { return static_cast<int>(units_.size()); }
  QByteArray Bytes() const;

 private:
  struct Piece {
    QByteArray bytes;
    bool readable = false;
    QString task_id;
    qint64 start_ms = 0;
  };
  QList<Piece> units_;
};

}  // namespace ravell
