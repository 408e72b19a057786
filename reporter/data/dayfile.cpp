/*
 * Splits a day log's bytes into units, escapes and joins them, and runs the reporter's loader over
 * them with each unit's starting offset. A unit is marked readable only when exactly one record
 * came from it and none was skipped there. Find, Insert and Remove work on unit indices, which
 * shift after each Insert or Remove. Bytes joins the units again, so units left alone keep every
 * byte.
 */
#include "dayfile.h"

#include <vector>

#include "common/daylogrecord.h"
#include "consolidation.h"
#include "logtables.h"

namespace ravell {

DayFile::DayFile(const QByteArray& bytes) {
  for (const QByteArrayView unit : SplitDayLogUnits(bytes)) {
    Piece piece;
    piece.bytes = unit.toByteArray();
    units_.append(piece);
  }

  // The loader itself decides what is readable, on the units as the
  // consolidation would hand them to it.
  QByteArray escaped;
  // This holds each unit's offset in the escaped bytes, in unit order. The loader gives each
  // record the last unit starting at or before it, which fills source_of_record and
  // skipped_in_source.
  std::vector<qsizetype> starts;
  starts.reserve(static_cast<size_t>(units_.size()));
  for (const Piece& unit : units_) {
    starts.push_back(escaped.size());
    AppendEscaped(escaped, unit.bytes.constData(), unit.bytes.size());
  }
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  const LoadStats stats = LoadLogRecords(escaped, log, nullptr, &starts);
  // Counts the records per unit. A line holding two records counts 2 and stays unreadable, even
  // though its task_id and start_ms come from the later record.
  std::vector<int> records(static_cast<size_t>(units_.size()), 0);
  for (int record = 0; record < static_cast<int>(stats.source_of_record.size()); ++record) {
    const int unit = stats.source_of_record[static_cast<size_t>(record)];
    if (unit < 0) continue;
    Piece& piece = units_[unit];
    ++records[static_cast<size_t>(unit)];
    piece.task_id =
        log.IsNull(record, log_field::kTaskId) ? QString() : log.Text(record, log_field::kTaskId);
    piece.start_ms = log.Int(record, log_field::kTimeStart);
  }
  // A unit with one good record and one damaged record counts 1 record and 1 skip, so it is also
  // unreadable.
  for (qsizetype unit = 0; unit < units_.size(); ++unit) {
    units_[unit].readable = records[static_cast<size_t>(unit)] == 1 &&
                            stats.skipped_in_source[static_cast<size_t>(unit)] == 0;
  }
}

int DayFile::Find(const QString& task_id) const {
  for (qsizetype unit = 0; unit < units_.size(); ++unit) {
    if (units_[unit].readable && units_[unit].task_id == task_id) return static_cast<int>(unit);
  }
  return -1;
}

void DayFile::Remove(int unit) { units_.removeAt(unit); }

// With readable starts of 100 and 300, a start_ms of 200 goes just before the 300 unit. A start_ms
// of 300 goes just after it, since only a strictly later start stops the scan; unreadable units
// after it stay behind the new line.
int DayFile::Insert(const QByteArray& line, qint64 start_ms) {
  qsizetype place = units_.size();
  qsizetype last_readable = -1;
  for (qsizetype unit = 0; unit < units_.size(); ++unit) {
    if (!units_[unit].readable) continue;
    if (units_[unit].start_ms > start_ms) {
      place = unit;
      last_readable = -1;
      break;
    }
    last_readable = unit;
  }
  if (last_readable >= 0) place = last_readable + 1;
  // A last line without its line end would run into the new one.
  if (place > 0 && !units_[place - 1].bytes.endsWith('\n')) units_[place - 1].bytes += "\r\n";
  Piece piece;
  piece.bytes = line;
  piece.readable = true;
  piece.start_ms = start_ms;
  units_.insert(place, piece);
  return static_cast<int>(place);
}

QByteArray DayFile::Bytes() const {
  QByteArray out;
  for (const Piece& unit : units_) out += unit.bytes;
  return out;
}

}  // namespace ravell
