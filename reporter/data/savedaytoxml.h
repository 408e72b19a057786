#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "recordtable.h"

namespace ravell {

// A record's line as the reporter writes it, from LogRecords, for the date
// given: no TABs; the rate rounded half to even, 0 for a record without
// one, and a rate too large for an integer written with all its digits.
QByteArray ComposeReporterLine(const RecordTable& log_records, int record, const QDate& date);

// The hourly rate in hundredths as a day log file holds it.
QByteArray RateFileText(double hundredths);

// The one change a command makes to a day's file.
struct DayLogChange {
  QString task_id;
  // The record's new line; none: the record is removed.
  std::optional<QByteArray> line;
  qint64 start_ms = 0;  // of the new line: its place among the others
  // The user left the rate alone: the old line's Rate text stays as it was.
  bool keep_rate = false;
};

enum class DayLogChanged {
  kReplaced,   // the line with the TaskId was replaced
  kInserted,   // the file held no such record: the line was added
  kRemoved,    // the line with the TaskId was removed
  kNotInFile,  // removal of a record the file does not hold: nothing written
};

// Applies the change to the bytes of a day's file, keeping every other line
// byte for byte; kNotInFile leaves them as they were.
DayLogChanged ApplyDayLogChange(QByteArray& bytes, const DayLogChange& change);

// Applies the change to <program folder>/Log/<year>/<month>/<Y>_<M>_<D>.tl
// as it is on disk now and replaces the file atomically (folders created; no
// line left is an empty file). Throws FileError when the file cannot be read
// or written; it then stays as it was. It does not compare the file with
// what the tables were read from: record editing does that first.
DayLogChanged SaveDayToXML(const QString& program_folder, const QDate& date,
                           const DayLogChange& change);

}  // namespace ravell
