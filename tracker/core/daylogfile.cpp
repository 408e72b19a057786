#include "daylogfile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "daylog.h"

namespace ravell {

QByteArray ComposeDayLog(const DayLog& log, const QDate& today) {
  QByteArray out;
  if (log.Row(0).task.isEmpty()) return out;
  for (int i = 0; i < log.row_count(); ++i) {
    const LogRow& row = log.Row(i);
    // The row of an unresolved pause has no task yet; it is not a record.
    if (row.task.isEmpty() || row.project.isEmpty() || row.task_id.isEmpty()) continue;
    DayLogRecord record;
    record.year = today.year();
    record.month = today.month();
    record.day = today.day();
    // The running row holds its start alone; it is written up to the last save.
    const QString frame = ParseTimeString(row.time_frame, QStringLiteral("TimeEnd")).isEmpty()
                              ? TimeFrameText(log.interval_start, log.last_save_time)
                              : row.time_frame;
    const QString start = ParseTimeString(frame, QStringLiteral("TimeStart"));
    const QString end = ParseTimeString(frame, QStringLiteral("TimeEnd"));
    const QString delta = ParseTimeString(frame, QStringLiteral("TimeDelta"));
    record.time_start = ToFileText(start);
    record.time_end = ToFileText(end);
    record.time_delta = ToFileText(delta);
    record.name = ToFileText(row.task);
    record.project = ToFileText(row.project);
    record.task_id = ToFileText(row.task_id);
    record.rate = log.RecordRate(row);
    out += ComposeDayLogRecord(record, DayLogForm::kTracker);
  }
  return out;
}

DayLogLoad LoadDayLog(const QByteArray& data, DayLog& log, const QDate& day) {
  DayLogLoad result;
  const DayLogContents contents = ReadDayLogRecords(data);
  // On the file's day, so a change of the clock that day counts in the durations.
  const DateTime date = EncodeDate(day);
  for (int i = 0; i < contents.dropped; ++i) {
    result.problems << QStringLiteral("a record is incomplete");
  }
  // Loaded, but the next save could not write such a record as it stands.
  for (int i = 0; i < contents.stray; ++i) {
    result.problems << QStringLiteral(
        "a record holds text outside its fields; the rest of it was read");
  }
  // The next save writes records alone; text that is not one would be gone.
  if (contents.outside > 0) {
    result.problems << (contents.records.isEmpty() && contents.dropped == 0
                            ? QStringLiteral("the file holds no record that could be read")
                            : QStringLiteral("the file holds text outside its records"));
  }
  // On a day the clock was changed, or when a record ends before it starts
  // (the clock was set back while it ran), the two times do not tell the
  // duration; the record's own does.
  const bool clock_changed = UtcMsOfLocal(date + 1) - UtcMsOfLocal(date) != 24 * 3600 * 1000;
  QList<DayLog::SavedTask> saved;
  saved.reserve(contents.records.size());
  for (const DayLogRecord& record : contents.records) {
    try {
      DayLog::SavedTask task;
      task.start = date + ParseTime(FromFileText(record.time_start));
      task.end = date + ParseTime(FromFileText(record.time_end));
      if (clock_changed || task.end < task.start) {
        try {
          task.duration = ParseTime(FromFileText(record.time_delta));
        } catch (const ConvertError&) {
        }
      }
      task.project = FromFileText(record.project);
      task.name = FromFileText(record.name);
      task.task_id = FromFileText(record.task_id);
      task.rate = record.rate;
      saved.append(task);
    } catch (const ConvertError& e) {
      result.problems << e.message();
    }
  }
  const QStringList refused = log.InsertSavedTasks(saved);
  result.loaded = static_cast<int>(saved.size() - refused.size());
  result.problems << refused;
  return result;
}

DayLogLoad FillDayLog(const QString& path, DayLog& log, const QDate& day) {
  if (!QFileInfo::exists(path)) return {};
  const QByteArray data = ReadWholeFile(path);
  DayLogLoad result = LoadDayLog(data, log, day);
  if (!result.problems.isEmpty()) {
    // The next save rewrites the file from what could be read; keep the original.
    result.backup_path = path + QStringLiteral(".bak");
    try {
      WriteFileAtomic(result.backup_path, data);
    } catch (const FileError& e) {
      result.backup_path.clear();
      result.problems << e.message();
    }
  }
  return result;
}

}  // namespace ravell
