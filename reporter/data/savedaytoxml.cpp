/*
 * Writes one record's change into a day log file. ComposeReporterLine builds the record's line
 * from the log table. Its rate is added afterwards as text from RateFileText. ApplyDayLogChange
 * finds the unit holding the task id in the file's bytes, then removes it, replaces it or inserts
 * a new line placed by its start time. SaveDayToXML reads the day's file from disk, applies the
 * change and writes the result back atomically, except when nothing was removed.
 */
#include "savedaytoxml.h"

#include <cmath>

#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "dayfile.h"
#include "loadeddayfiles.h"
#include "logtables.h"

namespace ravell {

namespace {

// A record without a time is written as 0 ms, formatted like any other time.
QByteArray TimeText(const RecordTable& table, int record, int field) {
  const qint64 ms = table.IsNull(record, field) ? 0 : table.Int(record, field);
  return ToFileText(FormatTime(FromMilliseconds(ms)));
}

// A record without a text gives empty bytes.
QByteArray FileText(const RecordTable& table, int record, int field) {
  return table.IsNull(record, field) ? QByteArray() : ToFileText(table.Text(record, field));
}

// The Rate text of a unit as it stands; none when it has no Rate element.
std::optional<QByteArray> OldRateText(const QByteArray& unit) {
  DayLogRecordReader reader(unit);
  DayLogRecordView record;
  if (reader.Next(&record) && record.present[kElementRate]) {
    return record.value[kElementRate].toByteArray();
  }
  return std::nullopt;
}

}  // namespace

QByteArray RateFileText(double hundredths) {
  // nearbyint rounds halves to even in the default rounding mode.
  const double rounded = std::nearbyint(hundredths);
  // 2^63: a qint64 holds every whole number below it.
  constexpr double kLimit = 9223372036854775808.0;
  // Below 2^63 in magnitude, the cast cannot overflow: 1234.5 rounds to 1234 (even) and 1235.5 to
  // 1236. NaN fails both comparisons and falls through to the finite test.
  if (rounded >= -kLimit && rounded < kLimit) {
    return QByteArray::number(static_cast<qint64>(rounded));
  }
  // Infinity and NaN are written as 0; larger finite values are written in fixed notation with
  // every digit and no decimals.
  if (!std::isfinite(rounded)) return "0";
  return QByteArray::number(rounded, 'f', 0);
}

QByteArray ComposeReporterLine(const RecordTable& log, int record, const QDate& date) {
  using namespace log_field;
  DayLogRecord line;
  line.year = date.year();
  line.month = date.month();
  line.day = date.day();
  line.time_start = TimeText(log, record, kTimeStart);
  line.time_end = TimeText(log, record, kTimeEnd);
  line.time_delta = TimeText(log, record, kTimeDelta);
  line.name = FileText(log, record, kName);
  line.project = FileText(log, record, kProject);
  line.task_id = FileText(log, record, kTaskId);
  // The composed line carries rate 0. A record with a rate then has that text replaced by its
  // rounded hundredths.
  line.rate = 0;
  const QByteArray composed = ComposeDayLogRecord(line, DayLogForm::kReporter);
  if (log.IsNull(record, kRate)) return composed;
  return WithDayLogRateText(composed, RateFileText(log.Double(record, kRate)));
}

DayLogChanged ApplyDayLogChange(QByteArray& bytes, const DayLogChange& change) {
  DayFile file(bytes);
  const int unit = file.Find(change.task_id);
  DayLogChanged result;
  if (!change.line) {
    if (unit < 0) return DayLogChanged::kNotInFile;
    file.Remove(unit);
    result = DayLogChanged::kRemoved;
  } else {
    QByteArray line = *change.line;
    if (unit >= 0) {
      // Only an existing unit with its own Rate element lends its text. Otherwise the new line
      // keeps the rate it was composed with.
      if (change.keep_rate) {
        if (const std::optional<QByteArray> rate = OldRateText(file.Unit(unit))) {
          line = WithDayLogRateText(line, *rate);
        }
      }
      file.Remove(unit);
    }
    // Removing the old unit first means the replacement is placed by its new start time rather
    // than the old line's position.
    file.Insert(line, change.start_ms);
    result = unit >= 0 ? DayLogChanged::kReplaced : DayLogChanged::kInserted;
  }
  bytes = file.Bytes();
  return result;
}

DayLogChanged SaveDayToXML(const QString& program_folder, const QDate& date,
                           const DayLogChange& change) {
  // A file that cannot be read whole is never written over: what it holds
  // would be lost.
  QByteArray bytes = ReadDiskFile(DayLogFilePath(program_folder, date)).bytes;
  const DayLogChanged result = ApplyDayLogChange(bytes, change);
  // kNotInFile leaves the bytes as read, so the file is not rewritten.
  if (result != DayLogChanged::kNotInFile) {
    WriteFileAtomic(DayLogPath(program_folder, date), bytes);
  }
  return result;
}

}  // namespace ravell
