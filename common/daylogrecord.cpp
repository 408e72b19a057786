#include "daylogrecord.h"

#include <algorithm>
#include <climits>

namespace ravell {

namespace {

void Element(QByteArray& out, const char* tag, const QByteArray& value) {
  out += '<';
  out += tag;
  out += '>';
  out += value;
  out += "</";
  out += tag;
  out += '>';
}

}  // namespace

QByteArray ComposeDayLogRecord(const DayLogRecord& record, DayLogForm form) {
  const bool tabs = form == DayLogForm::kTracker;
  QByteArray out;
  out.reserve(256);
  out += "<TaskInstance><Prolog></Prolog>";
  Element(out, "Year", QByteArray::number(record.year));
  Element(out, "Month", QByteArray::number(record.month));
  Element(out, "Day", QByteArray::number(record.day));
  Element(out, "TimeStart", record.time_start);
  Element(out, "TimeEnd", record.time_end);
  Element(out, "TimeDelta", record.time_delta);
  if (tabs) out += '\t';
  Element(out, "Name", record.name);
  if (tabs) out += '\t';
  Element(out, "Project", record.project);
  if (tabs) out += '\t';
  Element(out, "TaskId", record.task_id);
  if (tabs) out += '\t';
  Element(out, "Rate", QByteArray::number(record.rate));
  out += "</TaskInstance>\r\n";
  return out;
}

QByteArray WithDayLogRateText(const QByteArray& line, QByteArrayView rate) {
  // The rate is the text between the last "<Rate>" and the line's tail.
  constexpr QByteArrayView kTail = "</Rate></TaskInstance>\r\n";
  const qsizetype open = line.lastIndexOf("<Rate>");
  if (open < 0 || !line.endsWith(kTail)) return line;
  QByteArray out = line.left(open + 6);
  out.append(rate).append(kTail);
  return out;
}

namespace {

constexpr QByteArrayView kRecordStart = "<TaskInstance>";
constexpr QByteArrayView kRecordEnd = "</TaskInstance>";
constexpr QByteArrayView kRecordTag(kDayLogRecordName, sizeof(kDayLogRecordName) - 1);
constexpr QByteArrayView kRecordEndTag = "/TaskInstance";

const char* const kElementNames[kDayLogElementCount] = {"Prolog",    "Year",    "Month",     "Day",
                                                        "TimeStart", "TimeEnd", "TimeDelta", "Name",
                                                        "Project",   "TaskId",  "Rate"};

// The next tag at or after `from`: '<' at *open, '>' at *close. A tag holds
// no '<': in "<<x <TaskInstance>" the tag is the record's start, which a
// stray '<' before it must not hide.
bool FindTag(QByteArrayView data, qsizetype from, qsizetype* open, qsizetype* close) {
  *open = data.indexOf('<', from);
  if (*open < 0) return false;
  *close = data.indexOf('>', *open + 1);
  if (*close < 0) return false;
  *open = data.sliced(0, *close).lastIndexOf('<');
  return true;
}

// Where "</name>" starts, or -1.
qsizetype FindClosingTag(QByteArrayView data, qsizetype from, QByteArrayView name) {
  for (qsizetype at = data.indexOf("</", from); at >= 0; at = data.indexOf("</", at + 1)) {
    const qsizetype end = at + 2 + name.size();
    if (end < data.size() && data[end] == '>' && data.sliced(at + 2, name.size()) == name) {
      return at;
    }
  }
  return -1;
}

// A value never holds the record's own end, and a name never spans lines: a
// value that does has run into the next record.
bool ValueIsSound(QByteArrayView value) {
  if (value.indexOf(kRecordEnd) >= 0) return false;
  return value.indexOf(kRecordStart) < 0 || (value.indexOf('\r') < 0 && value.indexOf('\n') < 0);
}

// What may stand between elements: the tracker's TABs, and the line breaks
// of a file laid out by hand.
bool IsBlank(QByteArrayView gap) {
  for (const char c : gap) {
    if (c != '\t' && c != ' ' && c != '\r' && c != '\n') return false;
  }
  return true;
}

int IntValue(QByteArrayView value) {
  bool ok = false;
  const qint64 number = value.trimmed().toLongLong(&ok);
  return ok && number >= INT_MIN && number <= INT_MAX ? static_cast<int>(number) : 0;
}

}  // namespace

const char* DayLogElementName(DayLogElement element) { return kElementNames[element]; }

bool DayLogRecordReader::Next(DayLogRecordView* record) {
  const qsizetype at = data_.indexOf(kRecordStart, pos_);
  if (at < 0) {
    pos_ = data_.size();
    return false;
  }
  *record = DayLogRecordView();
  record->begin = at;
  qsizetype pos = at + kRecordStart.size();
  qsizetype open = 0, close = 0;
  for (int e = 0; e < kDayLogElementCount; ++e) {
    const QByteArrayView name(kElementNames[e]);
    // The element's opening tag, if it comes before the record ends.
    bool found = false;
    for (qsizetype from = pos; FindTag(data_, from, &open, &close); from = close + 1) {
      const QByteArrayView tag = data_.sliced(open + 1, close - open - 1);
      if (tag == name) {
        found = true;
        break;
      }
      if (tag == kRecordTag || tag == kRecordEndTag) break;
    }
    if (!found) continue;  // absent: the next element may still be there
    if (!IsBlank(data_.sliced(pos, open - pos))) record->stray = true;
    const qsizetype value_at = close + 1;
    const qsizetype closing = FindClosingTag(data_, value_at, name);
    const QByteArrayView value =
        data_.sliced(value_at, (closing < 0 ? data_.size() : closing) - value_at);
    if (closing < 0 || !ValueIsSound(value)) {
      // The record ends where the value leaves it: at a line end or the end tag.
      record->damaged = true;
      qsizetype end = value.size();
      const qsizetype line_end = value.indexOf('\n');
      if (line_end >= 0) end = line_end + 1;
      const qsizetype end_tag = value.indexOf(kRecordEnd);
      if (end_tag >= 0) end = std::min(end, end_tag + kRecordEnd.size());
      record->end = value_at + end;
      pos_ = record->end;
      return true;
    }
    record->present[e] = true;
    record->value[e] = value;
    pos = closing + 2 + name.size() + 1;
  }
  // The record ends with its end tag, or where the next one begins.
  record->end = data_.size();
  for (qsizetype from = pos; FindTag(data_, from, &open, &close); from = close + 1) {
    const QByteArrayView tag = data_.sliced(open + 1, close - open - 1);
    if (tag == kRecordEndTag) {
      if (!IsBlank(data_.sliced(pos, open - pos))) record->stray = true;
      record->end = close + 1;
      break;
    }
    if (tag == kRecordTag) {
      record->end = open;
      break;
    }
  }
  pos_ = record->end;
  return true;
}

bool HasNeededElements(const DayLogRecordView& record, DayLogNeeds needs) {
  const auto& p = record.present;
  if (record.damaged || !p[kElementTimeStart] || !p[kElementTimeEnd] || !p[kElementTimeDelta]) {
    return false;
  }
  if (needs == DayLogNeeds::kTracker) {
    return p[kElementName] && p[kElementProject] && p[kElementTaskId];
  }
  return p[kElementYear] && p[kElementMonth] && p[kElementDay];
}

QList<QByteArrayView> SplitDayLogUnits(QByteArrayView data) {
  // A unit whose last record has begun but not ended takes the next line.
  const auto open = [](QByteArrayView unit) {
    const qsizetype start = unit.lastIndexOf(kRecordStart);
    return start >= 0 && unit.indexOf(kRecordEnd, start) < 0;
  };
  QList<QByteArrayView> units;
  for (qsizetype at = 0; at < data.size();) {
    const qsizetype lf = data.indexOf('\n', at);
    const qsizetype end = lf < 0 ? data.size() : lf + 1;
    const QByteArrayView line = data.sliced(at, end - at);
    if (!units.isEmpty() && open(units.back()) && !line.contains(kRecordStart)) {
      units.back() = QByteArrayView(units.back().data(), units.back().size() + line.size());
    } else {
      units.append(line);
    }
    at = end;
  }
  return units;
}

DayLogContents ReadDayLogRecords(const QByteArray& data) {
  DayLogContents contents;
  DayLogRecordReader reader(data);
  DayLogRecordView view;
  qsizetype after_last = 0;
  while (reader.Next(&view)) {
    if (!IsBlank(QByteArrayView(data).sliced(after_last, view.begin - after_last))) {
      ++contents.outside;
    }
    after_last = view.end;
    if (!HasNeededElements(view, DayLogNeeds::kTracker)) {
      ++contents.dropped;
      continue;
    }
    if (view.stray) ++contents.stray;
    DayLogRecord record;
    record.time_start = view.value[kElementTimeStart].toByteArray();
    record.time_end = view.value[kElementTimeEnd].toByteArray();
    record.time_delta = view.value[kElementTimeDelta].toByteArray();
    record.name = view.value[kElementName].toByteArray();
    record.project = view.value[kElementProject].toByteArray();
    record.task_id = view.value[kElementTaskId].toByteArray();
    // Date and rate are not needed by every reader; taken where present.
    record.year = IntValue(view.value[kElementYear]);
    record.month = IntValue(view.value[kElementMonth]);
    record.day = IntValue(view.value[kElementDay]);
    bool ok = false;
    record.rate = view.value[kElementRate].trimmed().toLongLong(&ok);
    if (!ok) record.rate = 0;
    contents.records.append(record);
  }
  if (!IsBlank(QByteArrayView(data).sliced(after_last))) ++contents.outside;
  return contents;
}

}  // namespace ravell
