/*
 * Helpers that add one row to a log RecordTable. The full form sets the date parts, times,
 * duration, project, name, rate and an optional TaskId, then posts. The two short forms pass the
 * start as the end and forward to it.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include "data/recordtable.h"

namespace ravell::testing {

// Appends one record of the log tables' shape; the TaskId only when given.
inline void AppendLogRecord(RecordTable& table, const QDate& date, const QString& start,
                            const QString& end, const QString& delta, const QString& project,
                            const QString& name, const QVariant& rate,
                            const QString& task_id = QString()) {
  // The SetValue calls between Append and Post fill the one new row.
  table.Append();
  table.SetValue("Year", date.year());
  table.SetValue("Month", date.month());
  table.SetValue("Day", date.day());
  table.SetValue("TimeStart", start);
  table.SetValue("TimeEnd", end);
  table.SetValue("TimeDelta", delta);
  table.SetValue("Project", project);
  table.SetValue("Name", name);
  // An empty task_id leaves the TaskId field unset rather than setting it to empty text.
  if (!task_id.isEmpty()) table.SetValue("TaskId", task_id);
  table.SetValue("Rate", rate);
  table.Post();
}

// The same with the end equal to the start, where only the duration counts.
inline void AppendLogRecord(RecordTable& table, int year, int month, int day, const QString& start,
                            const QString& delta, const QString& project, const QString& name,
                            const QVariant& rate) {
  // No task_id is passed, so these rows carry no TaskId.
  AppendLogRecord(table, QDate(year, month, day), start, start, delta, project, name, rate);
}

inline void AppendLogRecord(RecordTable& table, const QDate& date, const QString& start,
                            const QString& delta, const QString& project, const QString& name,
                            const QVariant& rate) {
  // Splits the date so that the int overload builds the same QDate again.
  AppendLogRecord(table, date.year(), date.month(), date.day(), start, delta, project, name, rate);
}

}  // namespace ravell::testing
