#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "common/daylogrecord.h"
#include "loadeddayfiles.h"
#include "recordtable.h"
#include "startupprogress.h"

namespace ravell {

// "January" ... "December"; "Undefined" for any other number.
QString MonthToName(int month);
// "1" ... "12" for the exact month names, "0" for any other text.
QString NameToMonth(const QString& name);

// Fields of LogRecords, in table order.
namespace log_field {
enum : int {
  kProlog,
  kYear,
  kMonth,
  kDay,
  kTimeStart,
  kTimeEnd,
  kTimeDelta,
  kName,
  kProject,
  kTaskId,
  kRate,
  kSeconds,
  kRecordDate,
  kDRate,
  kDays,
};
}  // namespace log_field

// Fields of DisplayLog, in table order.
namespace display_field {
enum : int {
  kProlog,
  kYear,
  kMonth,
  kTimeEnd,
  kDay,
  kTimeStart,
  kTimeDelta,
  kName,
  kProject,
  kTaskId,
  kRate,
  kSeconds,
  kRecordDate,
  kDRate,
  kSMonth,
};
}  // namespace display_field

// Fields of TasksTotal, in table order.
namespace total_field {
enum : int {
  kName,
  kProject,
  kTotalTime,
  kYear,
  kMonth,
  kDay,
  kSeconds,
  kTotalTimeS,
  kHours,
  kRate,
  kRecordDate,
};
}  // namespace total_field

inline constexpr char kTasksByProject[] = "TasksByProject";
inline constexpr char kByTimeStart[] = "ByTimeStart";
inline constexpr char kProjectsByDate[] = "ProjectsByDate";
inline constexpr char kCustom[] = "Custom";

// The day log files the records of LogRecords were read from, found by
// TaskId, so a write-back can tell where a record lives.
class RecordSources {
 public:
  // A TaskId met again: `count` records of `file` repeat ids first met in
  // `first_file` (the same file when it holds an id twice).
  struct Repeat {
    int first_file = 0;
    int file = 0;
    int count = 0;
  };

  void Clear();
  // `files` in the order they were loaded; `source_of_record[r]` the file of
  // record r of LogRecords as loaded (-1: none).
  void Build(QStringList files, const std::vector<int>& source_of_record,
             const RecordTable& log_records);
  // The files that held the record's TaskId at start-up, first met first;
  // empty for a record added since or one without TaskId.
  QStringList FilesOf(const RecordTable& log_records, int record) const;
  const QStringList& files() const { return files_; }
  const QList<Repeat>& repeats() const { return repeats_; }

 private:
  QStringList files_;
  std::vector<int> file_of_id_;         // by the TaskId's text id; -1: none
  std::multimap<int, int> more_files_;  // text id -> further files, in load order
  QList<Repeat> repeats_;
};

// The reporter's three record tables, alive for the whole run.
struct ReporterTables {
  ReporterTables();
  RecordTable log_records;   // LogRecords: every record of the consolidated log
  RecordTable display_log;   // DisplayLog: the records that pass the filter
  RecordTable tasks_total;   // TasksTotal: one row per group of the totals
  RecordSources sources;     // where the records of LogRecords came from
  LoadedDayFiles day_files;  // what each day log file held when last read or written
};

// Derived fields of a record being stored.
void LogRecordsCalcFields(RecordTable::Buffer& record);
void DisplayLogCalcFields(RecordTable::Buffer& record);

struct LoadStats {
  int records = 0;  // loaded
  int skipped = 0;  // TaskInstance elements that could not be read
  int decoded = 0;  // Name and Project elements that held text
  // Only when the sources' offsets were given: the source of each loaded
  // record (by record number; -1 before the first source), and of each
  // source the records that could not be read and its `decoded` count.
  std::vector<int> source_of_record;
  std::vector<int> skipped_in_source;
  std::vector<int> decoded_in_source;
};

// How the records are found: `kQuick` reads a record as the programs write
// it in one pass and leaves any other to the general reader of
// common/daylogrecord; `kGeneral` uses the general reader alone. Both give
// the same records.
enum class RecordScan { kQuick, kGeneral };

// One record's values converted as LogRecordsLoader stores them, all but
// its texts' ids: work that needs neither the table nor the loader, so
// another thread may do it. The texts point into the bytes read.
struct PreparedRecord {
  enum Text : int { kProlog, kName, kProject, kTaskId, kTexts };
  bool readable = false;
  bool has_rate = false;
  bool present[kTexts] = {};  // the text is looked up; else the field's fixed value
  qint64 year = 0, month = 0, day = 0, start = 0, end = 0, delta = 0;
  double rate = 0;
  QByteArrayView text[kTexts];
  quint64 hash[kTexts] = {};
};

PreparedRecord PrepareRecord(const DayLogRecordView& view);

// The records of one source read on their own, prepared, when that reads
// them exactly as the whole consolidated text would: each record as the
// programs write it, and no "<" after the last, so no record can begin
// across the end. False otherwise; `records` is then of no use.
bool PrepareWritten(QByteArrayView data, std::vector<PreparedRecord>* records);

// Fills LogRecords piece by piece, in file order: equal texts share one id
// however the records arrive. Until Finish the table's windows are not told.
class LogRecordsLoader {
 public:
  // `source_count` >= 0: the records' sources are counted (LoadStats).
  LogRecordsLoader(RecordTable& log_records, ProgressMeter* meter = nullptr, int source_count = -1);
  // Goes on loading a table that holds the records `so_far` tells of, all
  // of its first sources, as though this loader had loaded them.
  LogRecordsLoader(RecordTable& log_records, int source_count, LoadStats so_far);
  ~LogRecordsLoader();
  LogRecordsLoader(const LogRecordsLoader&) = delete;
  LogRecordsLoader& operator=(const LogRecordsLoader&) = delete;
  // One TaskInstance element: a record, or one that could not be read.
  void Add(const DayLogRecordView& view, int source = -1);
  // Every TaskInstance element of escaped bytes whose sources begin at
  // `starts` (ascending), numbered from `first_source`; a record belongs to
  // the source its "<TaskInstance>" lies in (-1 before the first).
  void AddSources(QByteArrayView data, const std::vector<qsizetype>& starts, int first_source,
                  RecordScan scan = RecordScan::kQuick);
  // Records PrepareWritten gave, of one source.
  void AddPrepared(const std::vector<PreparedRecord>& records, int source);
  // Before a continued loader adds `files`: makes the record ids the table
  // holds known by their bytes, as they are to a loader that read them.
  // False when one of theirs is not plain text (only the bytes it was read
  // from would tell which of the table's texts it is): load in full then.
  bool MeetHeldTaskIds(const std::vector<const std::vector<PreparedRecord>*>& files);
  // Leaves the order "TasksByProject" active on the first record.
  LoadStats Finish();

 private:
  struct Caches;
  RecordTable& table_;
  ProgressMeter* meter_;
  int sources_;
  LoadStats stats_;
  std::unique_ptr<Caches> caches_;
  void Store(const PreparedRecord& record, int source);
};

// Fills LogRecords from the consolidated log's bytes: every TaskInstance
// element becomes a record, in file order, with its derived fields. The
// element's values end at their own closing tags, so "<", ">" and "&" in
// names do no harm. A record whose date is not a calendar date or whose
// times do not parse is skipped and counted. Leaves the order
// "TasksByProject" active. `source_starts`, ascending, are the offsets in
// `data` where each source (day log file) begins; a record belongs to the
// source its "<TaskInstance>" lies in.
LoadStats LoadLogRecords(const QByteArray& data, RecordTable& log_records,
                         ProgressMeter* meter = nullptr,
                         const std::vector<qsizetype>* source_starts = nullptr,
                         RecordScan scan = RecordScan::kQuick);

}  // namespace ravell
