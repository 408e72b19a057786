#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace ravell {

// One line of a day log file, as bytes: names stay the exact bytes they were
// (8-bit text, written unescaped).
struct DayLogRecord {
  int year = 0;
  int month = 0;
  int day = 0;
  QByteArray time_start;  // time texts
  QByteArray time_end;
  QByteArray time_delta;
  QByteArray name;
  QByteArray project;
  QByteArray task_id;
  qint64 rate = 0;  // hundredths per hour
};

// The tracker puts a TAB before Name, Project, TaskId and Rate; the reporter
// writes none. Both end the line with CR LF.
enum class DayLogForm { kTracker, kReporter };

QByteArray ComposeDayLogRecord(const DayLogRecord& record, DayLogForm form);

// The elements of a record in the order both programs write them.
enum DayLogElement {
  kElementProlog,
  kElementYear,
  kElementMonth,
  kElementDay,
  kElementTimeStart,
  kElementTimeEnd,
  kElementTimeDelta,
  kElementName,
  kElementProject,
  kElementTaskId,
  kElementRate,
  kDayLogElementCount
};

// The tag name of an element ("TimeStart").
const char* DayLogElementName(DayLogElement element);

// One record as found in the data: each element's value as a view into it.
struct DayLogRecordView {
  qsizetype begin = 0;   // offset of its "<TaskInstance>"
  qsizetype end = 0;     // just past its "</TaskInstance>", or where the next record starts
  bool damaged = false;  // a value without its closing tag
  // Text between the elements: a name that held its own closing tag, or a
  // hand edit. The record still reads; its line is not what was written.
  bool stray = false;
  bool present[kDayLogElementCount] = {};
  QByteArrayView value[kDayLogElementCount];
};

// Walks the records of a day log, or of many concatenated, the way the
// tracker reads them: elements are looked for by their tags in the written
// order, and a value runs up to its own closing tag, so a name may hold "<",
// ">" and even other tags. An element missing from a record is absent, never
// taken from the next record: a record ends at "</TaskInstance>", and a value
// that would reach past it, or over a line end into another record, marks
// the record damaged.
class DayLogRecordReader {
 public:
  explicit DayLogRecordReader(QByteArrayView data) : data_(data) {}
  // The next record; false at the end of the data.
  bool Next(DayLogRecordView* record);

 private:
  QByteArrayView data_;
  qsizetype pos_ = 0;
};

struct DayLogContents {
  QList<DayLogRecord> records;
  int dropped = 0;  // records that lacked a field, such as one cut off by the end
  int stray = 0;    // records read that had text between their fields
  int outside = 0;  // stretches of text outside every record, blanks aside
};

// Reads every complete record; one that lacks a field is counted as dropped.
DayLogContents ReadDayLogRecords(const QByteArray& data);

}  // namespace ravell
