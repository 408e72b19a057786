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

// A composed line with `rate` as its Rate text, for a rate no integer holds
// or one kept as the file had it. A line that does not end as
// ComposeDayLogRecord ends it is returned as it is.
QByteArray WithDayLogRateText(const QByteArray& line, QByteArrayView rate);

// The tag name of a record ("TaskInstance").
inline constexpr char kDayLogRecordName[] = "TaskInstance";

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

// What each program needs of a record to take it: the tracker the times
// and the task (its date is the file's), the reporter the date and the
// times (a record without name, project or id shows them as undefined).
// Neither takes a damaged record.
enum class DayLogNeeds { kTracker, kReporter };
bool HasNeededElements(const DayLogRecordView& record, DayLogNeeds needs);

// A day log cut into units of whole lines, for a write-back that changes one
// record and keeps every other byte: a unit is one line, or the lines of a
// record that a line end cuts in two. A line joins the unit before it while
// that unit's last "<TaskInstance>" has no "</TaskInstance>" after it, unless
// the line holds a "<TaskInstance>" of its own. The units put together are
// the data.
QList<QByteArrayView> SplitDayLogUnits(QByteArrayView data);

struct DayLogContents {
  QList<DayLogRecord> records;
  int dropped = 0;  // records that lacked a field, such as one cut off by the end
  int stray = 0;    // records read that had text between their fields
  int outside = 0;  // stretches of text outside every record, blanks aside
};

// Reads every record the tracker takes (DayLogNeeds::kTracker); one that
// lacks a field is counted as dropped.
DayLogContents ReadDayLogRecords(const QByteArray& data);

}  // namespace ravell
