#include "logtables.h"

#include <QSet>

#include <QDate>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "common/datetime.h"
#include "common/daylogrecord.h"
#include "common/error.h"
#include "common/money.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "consolidation.h"

namespace ravell {

namespace {

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

const QString kUndefined = QStringLiteral("Undefined");

FieldDef Field(const char* name, FieldType type, const char* label, int size = 0, int decimals = -1,
               bool derived = false) {
  return {QString::fromLatin1(name), type, QString::fromLatin1(label), size, decimals, derived};
}

QList<FieldDef> LogRecordsFields() {
  return {
      Field("Prolog", FieldType::kText, "Prolog", 32),
      Field("Year", FieldType::kInt, "Year"),
      Field("Month", FieldType::kInt, "Month"),
      Field("Day", FieldType::kInt, "Day"),
      Field("TimeStart", FieldType::kTime, "Start time"),
      Field("TimeEnd", FieldType::kTime, "End time"),
      Field("TimeDelta", FieldType::kTime, "Spent time"),
      Field("Name", FieldType::kText, "Task", 256),
      Field("Project", FieldType::kText, "Project", 256),
      Field("TaskId", FieldType::kText, "TaskId", 20),
      Field("Rate", FieldType::kDouble, "Rate"),
      Field("Seconds", FieldType::kInt, "Seconds", 0, -1, true),
      Field("RecordDate", FieldType::kDate, "Date", 0, -1, true),
      Field("dRate", FieldType::kDouble, "Rate", 0, 2, true),
      Field("Days", FieldType::kInt, "Days", 0, -1, true),
  };
}

QList<FieldDef> DisplayLogFields() {
  return {
      Field("Prolog", FieldType::kText, "Prolog", 32),
      Field("Year", FieldType::kInt, "Year"),
      Field("Month", FieldType::kInt, "Month"),
      Field("TimeEnd", FieldType::kTime, "End time"),
      Field("Day", FieldType::kInt, "Day"),
      Field("TimeStart", FieldType::kTime, "Start time"),
      Field("TimeDelta", FieldType::kTime, "Spent time"),
      Field("Name", FieldType::kText, "Task", 256),
      Field("Project", FieldType::kText, "Project", 256),
      Field("TaskId", FieldType::kText, "TaskId", 20),
      Field("Rate", FieldType::kDouble, "Rate"),
      Field("Seconds", FieldType::kInt, "Seconds", 0, -1, true),
      Field("RecordDate", FieldType::kDate, "Date", 0, -1, true),
      Field("dRate", FieldType::kDouble, "Rate", 0, 2, true),
      Field("sMonth", FieldType::kText, "Month", 20, -1, true),
  };
}

QList<FieldDef> TasksTotalFields() {
  return {
      Field("Name", FieldType::kText, "Task", 256),
      Field("Project", FieldType::kText, "Project", 256),
      Field("TotalTime", FieldType::kTime, "Spent time"),
      Field("Year", FieldType::kInt, "Year"),
      Field("Month", FieldType::kText, "Month", 20),
      Field("Day", FieldType::kInt, "Day"),
      Field("Seconds", FieldType::kInt, "Seconds"),
      Field("TotalTimeS", FieldType::kText, "Spent time", 20),
      Field("Hours", FieldType::kDouble, "Hours"),
      Field("Rate", FieldType::kDouble, "Rate", 0, 2),
      Field("RecordDate", FieldType::kDate, "Date"),
  };
}

void DefineLevelSums(RecordTable& table) {
  for (int level = 1; level <= 5; ++level) {
    table.DefineGroupSum(QStringLiteral("SumTime%1").arg(level), QStringLiteral("Seconds"), level);
    table.DefineGroupSum(QStringLiteral("SumRate%1").arg(level), QStringLiteral("dRate"), level);
  }
}

// The derived fields both record tables share; field numbers differ.
struct CalcLayout {
  int year, month, day, time_delta, rate, seconds, record_date, d_rate;
};

QDate CalcShared(RecordTable::Buffer& record, const CalcLayout& f) {
  if (record.IsNull(f.time_delta)) {
    record.SetNull(f.seconds);
  } else {
    record.SetInt(f.seconds, record.Int(f.time_delta) / 1000);
  }
  if (record.IsNull(f.rate) || record.IsNull(f.time_delta)) {
    record.SetNull(f.d_rate);
  } else {
    const double seconds = static_cast<double>(record.Int(f.time_delta)) / 1000.0;
    record.SetDouble(f.d_rate, seconds * (record.Double(f.rate) / 3600) / 100);
  }
  QDate date;
  if (!record.IsNull(f.year) && !record.IsNull(f.month) && !record.IsNull(f.day)) {
    date = QDate(static_cast<int>(record.Int(f.year)), static_cast<int>(record.Int(f.month)),
                 static_cast<int>(record.Int(f.day)));
  }
  if (date.isValid()) {
    record.SetInt(f.record_date, date.toJulianDay());
  } else {
    record.SetNull(f.record_date);
  }
  return date;
}

}  // namespace

QString MonthToName(int month) {
  // Built once: every record stored in DisplayLog asks for its month's name.
  static const QList<QString> names = [] {
    QList<QString> list;
    for (const char* name : kMonthNames) list << QString::fromLatin1(name);
    return list;
  }();
  return month >= 1 && month <= 12 ? names[month - 1] : kUndefined;
}

QString NameToMonth(const QString& name) {
  for (int month = 1; month <= 12; ++month) {
    if (name == QLatin1String(kMonthNames[month - 1])) return QString::number(month);
  }
  return QStringLiteral("0");
}

void LogRecordsCalcFields(RecordTable::Buffer& record) {
  using namespace log_field;
  const QDate date =
      CalcShared(record, {kYear, kMonth, kDay, kTimeDelta, kRate, kSeconds, kRecordDate, kDRate});
  if (date.isValid()) {
    record.SetInt(kDays, static_cast<qint64>(EncodeDate(date)));
  } else {
    record.SetNull(kDays);
  }
}

void DisplayLogCalcFields(RecordTable::Buffer& record) {
  using namespace display_field;
  CalcShared(record, {kYear, kMonth, kDay, kTimeDelta, kRate, kSeconds, kRecordDate, kDRate});
  record.SetText(kSMonth,
                 MonthToName(record.IsNull(kMonth) ? 0 : static_cast<int>(record.Int(kMonth))));
}

void RecordSources::Clear() {
  files_.clear();
  file_of_id_.clear();
  more_files_.clear();
  repeats_.clear();
}

void RecordSources::Build(QStringList files, const std::vector<int>& source_of_record,
                          const RecordTable& log_records) {
  Clear();
  files_ = std::move(files);
  const int task_id = log_field::kTaskId;
  // Text ids of TaskIds are shared by equal ids, so a repeat is found
  // without hashing the ids again.
  file_of_id_.assign(static_cast<size_t>(log_records.Pool(task_id).size()), -1);
  std::map<std::pair<int, int>, int> repeats;
  const int count = std::min(log_records.record_count(), static_cast<int>(source_of_record.size()));
  for (int record = 0; record < count; ++record) {
    const int file = source_of_record[static_cast<size_t>(record)];
    if (file < 0 || log_records.IsNull(record, task_id) ||
        log_records.Text(record, task_id).isEmpty()) {
      continue;
    }
    const int id = log_records.TextId(record, task_id);
    int& first = file_of_id_[static_cast<size_t>(id)];
    if (first < 0) {
      first = file;
      continue;
    }
    ++repeats[{first, file}];
    more_files_.emplace(id, file);
  }
  for (const auto& [files_pair, repeated] : repeats) {
    repeats_.append({files_pair.first, files_pair.second, repeated});
  }
}

QStringList RecordSources::FilesOf(const RecordTable& log_records, int record) const {
  QStringList found;
  const int task_id = log_field::kTaskId;
  if (record < 0 || log_records.IsNull(record, task_id)) return found;
  const int id = log_records.TextId(record, task_id);
  if (id < 0 || static_cast<size_t>(id) >= file_of_id_.size() ||
      file_of_id_[static_cast<size_t>(id)] < 0) {
    return found;
  }
  found << files_.value(file_of_id_[static_cast<size_t>(id)]);
  const auto [begin, end] = more_files_.equal_range(id);
  for (auto it = begin; it != end; ++it) {
    const QString& file = files_.value(it->second);
    if (!found.contains(file)) found << file;
  }
  return found;
}

ReporterTables::ReporterTables()
    : log_records(QStringLiteral("LogRecords"), LogRecordsFields()),
      display_log(QStringLiteral("DisplayLog"), DisplayLogFields()),
      tasks_total(QStringLiteral("TasksTotal"), TasksTotalFields()) {
  const QStringList by_time_start = {QStringLiteral("Year"), QStringLiteral("Month"),
                                     QStringLiteral("Day"), QStringLiteral("TimeStart")};
  const QStringList by_date_project = {QStringLiteral("Year"), QStringLiteral("Month"),
                                       QStringLiteral("Day"), QStringLiteral("Project"),
                                       QStringLiteral("Name")};
  log_records.DefineOrder(kTasksByProject, by_date_project);
  log_records.DefineOrder(kByTimeStart, by_time_start);
  log_records.DefineOrder(
      kProjectsByDate, {QStringLiteral("Project"), QStringLiteral("Name"), QStringLiteral("Year"),
                        QStringLiteral("Month"), QStringLiteral("Day")});
  log_records.SetOrder(kTasksByProject);
  log_records.SetCalcFields(&LogRecordsCalcFields);
  DefineLevelSums(log_records);

  display_log.DefineOrder(kCustom, by_date_project);
  display_log.DefineOrder(kByTimeStart, by_time_start);
  display_log.SetOrder(kCustom);
  display_log.SetCalcFields(&DisplayLogCalcFields);
  DefineLevelSums(display_log);

  tasks_total.DefineGroupSum(QStringLiteral("SumTime"), QStringLiteral("Seconds"), 0);
  tasks_total.DefineGroupSum(QStringLiteral("SumRate"), QStringLiteral("Rate"), 0);
}

namespace {

constexpr QByteArrayView kRecordStart = "<TaskInstance>";
constexpr QByteArrayView kRecordEnd = "</TaskInstance>";

bool IsBlankByte(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n'; }

// The records of escaped day log bytes. A record as the programs write it
// (every element, in order, nothing but blanks between them, each value
// ending at its own closing tag without holding a record's tags) is read in
// one pass; for it the general reader would find the very same values and
// end. Anything else is left to the general reader from the same place.
class QuickRecordReader {
 public:
  explicit QuickRecordReader(QByteArrayView data) : data_(data) {}
  bool Next(DayLogRecordView* record) {
    const qsizetype at = data_.indexOf(kRecordStart, pos_);
    if (at < 0) {
      pos_ = data_.size();
      return false;
    }
    if (!ReadWritten(at, record)) {
      // The general reader over the rest reads the same as over the whole:
      // its searches only ever look forward.
      DayLogRecordReader general(data_.sliced(at));
      general.Next(record);
      record->begin += at;
      record->end += at;
    }
    pos_ = record->end;
    return true;
  }

  // The records as written, and whether nothing follows the last of them
  // that could begin a record with bytes after the data (no "<"). False as
  // soon as one record is not as written.
  template <typename Take>
  bool ReadAllWritten(Take take) {
    DayLogRecordView record;
    for (qsizetype at; (at = data_.indexOf(kRecordStart, pos_)) >= 0; pos_ = record.end) {
      if (!ReadWritten(at, &record)) return false;
      take(record);
    }
    return data_.indexOf('<', pos_) < 0;
  }

 private:
  bool Has(qsizetype at, QByteArrayView text) const {
    return at + text.size() <= data_.size() &&
           std::memcmp(data_.data() + at, text.data(), static_cast<size_t>(text.size())) == 0;
  }
  qsizetype SkipBlanks(qsizetype at) const {
    while (at < data_.size() && IsBlankByte(data_[at])) ++at;
    return at;
  }
  bool ReadWritten(qsizetype at, DayLogRecordView* record) const {
    *record = DayLogRecordView();
    record->begin = at;
    qsizetype pos = at + kRecordStart.size();
    // Each tag compared whole: one comparison, not one per piece.
    static const auto tags = [] {
      std::array<std::pair<std::string, std::string>, kDayLogElementCount> all;
      for (int e = 0; e < kDayLogElementCount; ++e) {
        const std::string name = DayLogElementName(static_cast<DayLogElement>(e));
        all[static_cast<size_t>(e)] = {'<' + name + '>', "</" + name + '>'};
      }
      return all;
    }();
    for (int e = 0; e < kDayLogElementCount; ++e) {
      const QByteArrayView open(tags[static_cast<size_t>(e)].first);
      const QByteArrayView close(tags[static_cast<size_t>(e)].second);
      pos = SkipBlanks(pos);
      if (!Has(pos, open)) return false;
      const qsizetype value_at = pos + open.size();
      // The first "</" that closes this element, as the general reader finds it.
      bool marked = false;
      qsizetype closing = data_.indexOf('<', value_at);
      while (closing >= 0 && !Has(closing, close)) {
        marked = true;
        closing = data_.indexOf('<', closing + 1);
      }
      if (closing < 0) return false;
      const QByteArrayView value = data_.sliced(value_at, closing - value_at);
      if (marked && (value.indexOf(kRecordEnd) >= 0 ||
                     (value.indexOf(kRecordStart) >= 0 &&
                      (value.indexOf('\r') >= 0 || value.indexOf('\n') >= 0)))) {
        return false;
      }
      record->present[e] = true;
      record->value[e] = value;
      pos = closing + close.size();
    }
    pos = SkipBlanks(pos);
    if (!Has(pos, kRecordEnd)) return false;
    record->end = pos + kRecordEnd.size();
    return true;
  }

  QByteArrayView data_;
  qsizetype pos_ = 0;
};

quint64 HashBytes(QByteArrayView bytes) {
  quint64 h = 0x9E3779B97F4A7C15ULL ^ static_cast<quint64>(bytes.size());
  const char* p = bytes.data();
  qsizetype n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    quint64 w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  quint64 w = 0;
  if (n > 0) std::memcpy(&w, p, static_cast<size_t>(n));  // an empty view may have no data
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
  // The table takes the low bits: the high ones are folded in.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 33);
}

// Bytes below 0x80 without "^": the text is the bytes as they are.
// The text escaped bytes of a day log stand for.
QString FileText(QByteArrayView escaped) {
  return escaped.contains('^') ? FromFileText(UnescapeText(escaped.toByteArray()))
                               : FromFileText(escaped);
}

bool IsPlainText(QByteArrayView escaped) {
  for (const char c : escaped) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '^') return false;
  }
  return true;
}

// The text id of each distinct escaped text of a column, so that a text met
// again is found by its bytes alone. Names repeat on thousands of records
// and are decoded once; record ids are nearly all distinct and go into the
// pool without its own index (no QString is hashed for them). A plain text
// whole in the pool is its own key there; only the others keep their bytes
// here.
class TextCache {
 public:
  TextCache(RecordTable& table, int field, bool mostly_distinct)
      : table_(table),
        field_(field),
        size_(table.fields()[field].size),
        mostly_distinct_(mostly_distinct) {}

  // `hash`: HashBytes(escaped).
  int Id(QByteArrayView escaped, quint64 hash) {
    // Up to three quarters full: the tags keep a longer probe cheap.
    if (4 * (count_ + 1) > 3 * slots_.size()) Grow();
    const quint32 tag = static_cast<quint32>(hash);
    const size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    // A slot's tag tells most other texts apart without reading their entry.
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
      if (static_cast<quint32>(slots_[slot] >> 32) != tag) continue;
      const quint32 value = static_cast<quint32>(slots_[slot]);
      if (value & kKeyed) {
        const Entry& entry = entries_[value & ~kKeyed];
        if (Key(entry) == escaped) return entry.id;
      } else if (table_.Pool(field_).Text(static_cast<int>(value - 1)) ==
                 QLatin1StringView(escaped)) {
        return static_cast<int>(value - 1);
      }
    }
    // Whole: a text cut to the field's size is not its bytes.
    const bool plain = IsPlainText(escaped) && (size_ <= 0 || escaped.size() <= size_);
    // A text cut to the field's size may equal another text, and an empty
    // one a record's missing text; only those need the pool's own lookup.
    const bool distinct = Distinct(escaped);
    int id;
    if (plain && distinct) {
      id = table_.AddDistinctLatin1(field_, escaped);
    } else {
      const QString text = FileText(escaped);
      id = mostly_distinct_ && !text.isEmpty() && (size_ <= 0 || text.size() < size_)
               ? table_.AddDistinctText(field_, text)
               : table_.InternText(field_, text);
    }
    ++count_;
    if (plain) {
      slots_[slot] = (static_cast<quint64>(tag) << 32) | (static_cast<quint32>(id) + 1);
      return id;
    }
    slots_[slot] =
        (static_cast<quint64>(tag) << 32) | kKeyed | static_cast<quint32>(entries_.size());
    entries_.push_back(
        {static_cast<quint32>(keys_.size()), static_cast<quint32>(escaped.size()), id});
    keys_.append(escaped.data(), static_cast<size_t>(escaped.size()));
    return id;
  }
  // Makes a plain text of the pool, whole, found by its bytes (of `hash`)
  // from now on.
  void Seed(quint64 hash, int id) {
    if (4 * (count_ + 1) > 3 * slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] =
        (static_cast<quint64>(static_cast<quint32>(hash)) << 32) | (static_cast<quint32>(id) + 1);
    ++count_;
  }
  // Would go into the pool without its lookup, whatever it holds.
  bool Distinct(QByteArrayView escaped) const {
    return mostly_distinct_ && !escaped.isEmpty() && (size_ <= 0 || escaped.size() < size_);
  }
  // The slot a text of `hash` is looked for first, fetched ahead of its
  // turn: with nearly every record id new, that slot is rarely in cache.
  void Prefetch(quint64 hash) const {
    if (slots_.empty()) return;
    const quint64* slot = &slots_[static_cast<size_t>(hash) & (slots_.size() - 1)];
#if defined(__x86_64__)
    // The compiler drops __builtin_prefetch here as having no effect.
    asm volatile("prefetcht0 %0" : : "m"(*slot));
#else
    __builtin_prefetch(slot);
#endif
  }

 private:
  // A slot: the hash's low half, then either the text id + 1 of a plain
  // text or, with this bit, the entry of one whose bytes are kept; 0: free.
  static constexpr quint32 kKeyed = 0x80000000U;
  struct Entry {
    quint32 offset, size;
    int id;
  };
  QByteArrayView Key(const Entry& entry) const {
    return QByteArrayView(keys_.data() + entry.offset, entry.size);
  }
  void Grow() {
    std::vector<quint64> old(std::max<size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    // The slot comes from the same bits as the tag.
    for (const quint64 entry : old) {
      if (entry == 0) continue;
      size_t slot = (entry >> 32) & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = entry;
    }
  }

  RecordTable& table_;
  int field_;
  int size_;
  bool mostly_distinct_;
  size_t count_ = 0;  // texts in the slots
  std::vector<quint64> slots_;
  std::vector<Entry> entries_;
  std::string keys_;  // the kept escaped texts, one after another
};

bool ReadInt(QByteArrayView text, qint64* value) {
  bool ok = false;
  *value = text.trimmed().toLongLong(&ok);
  return ok;
}

// Year, month and day go into 32-bit fields and dates: a value beyond that
// range must not wrap into a valid date.
bool ReadDateNumber(QByteArrayView text, qint64* value) {
  return ReadInt(text, value) && *value >= std::numeric_limits<int>::min() &&
         *value <= std::numeric_limits<int>::max();
}

bool ReadRate(QByteArrayView text, double* value) {
  qint64 whole = 0;
  if (ReadInt(text, &whole)) {
    *value = static_cast<double>(whole);
    return true;
  }
  return ParseNumber(QString::fromLatin1(text.trimmed()), value);
}

}  // namespace

struct LogRecordsLoader::Caches {
  Caches(RecordTable& table)
      : prolog(table, log_field::kProlog, false),
        names(table, log_field::kName, false),
        projects(table, log_field::kProject, false),
        task_ids(table, log_field::kTaskId, true) {}
  TextCache prolog, names, projects, task_ids;
};

LogRecordsLoader::LogRecordsLoader(RecordTable& log_records, ProgressMeter* meter, int source_count)
    : table_(log_records),
      meter_(meter),
      sources_(source_count),
      caches_(std::make_unique<Caches>(log_records)) {
  table_.DisableControls();
  table_.Clear();
  if (sources_ >= 0) {
    stats_.skipped_in_source.assign(static_cast<size_t>(sources_), 0);
    stats_.decoded_in_source.assign(static_cast<size_t>(sources_), 0);
  }
}

LogRecordsLoader::LogRecordsLoader(RecordTable& log_records, int source_count, LoadStats so_far)
    : table_(log_records),
      meter_(nullptr),
      sources_(source_count),
      stats_(std::move(so_far)),
      caches_(std::make_unique<Caches>(log_records)) {
  table_.DisableControls();
  stats_.skipped_in_source.resize(static_cast<size_t>(sources_), 0);
  stats_.decoded_in_source.resize(static_cast<size_t>(sources_), 0);
}

bool LogRecordsLoader::MeetHeldTaskIds(
    const std::vector<const std::vector<PreparedRecord>*>& files) {
  // Texts that go into the pool through its lookup are found there again
  // by the cache's first miss; only those added without it need their ids.
  // A plain text is only ever read from its own bytes: the pool's text
  // equal to it is the one they gave. Other bytes may give a text that
  // other bytes gave too, each under an id of its own.
  TextCache& cache = caches_->task_ids;
  QHash<QString, int> wanted;
  QSet<QString> unplain;
  for (const std::vector<PreparedRecord>* records : files) {
    for (const PreparedRecord& record : *records) {
      const QByteArrayView bytes = record.text[PreparedRecord::kTaskId];
      if (!record.readable || !record.present[PreparedRecord::kTaskId]) continue;
      if (!IsPlainText(bytes)) {
        // Whether it goes in without the lookup depends on its text.
        unplain.insert(FileText(bytes));
      } else if (cache.Distinct(bytes)) {
        wanted.insert(QString::fromLatin1(bytes), -1);
      }
    }
  }
  if (wanted.isEmpty() && unplain.isEmpty()) return true;
  const TextPool& pool = table_.Pool(log_field::kTaskId);
  qsizetype left = wanted.size();
  for (int id = 0; id < pool.size(); ++id) {
    const QString& text = pool.Text(id);
    // Held already: which bytes it came from is not known here.
    if (!unplain.isEmpty() && unplain.contains(text)) return false;
    if (left == 0) {
      if (unplain.isEmpty()) break;
      continue;
    }
    const auto found = wanted.find(text);
    if (found != wanted.end() && found.value() < 0) {
      found.value() = id;
      --left;
    }
  }
  for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
    if (it.value() < 0) continue;
    const QByteArray bytes = it.key().toLatin1();
    cache.Seed(HashBytes(bytes), it.value());
  }
  return true;
}

LogRecordsLoader::~LogRecordsLoader() = default;

PreparedRecord PrepareRecord(const DayLogRecordView& view) {
  using namespace log_field;
  // The loaded fields come in the order of the record's elements.
  static_assert(kProlog == int{kElementProlog} && kYear == int{kElementYear} &&
                kDay == int{kElementDay} && kTimeStart == int{kElementTimeStart} &&
                kName == int{kElementName} && kTaskId == int{kElementTaskId} &&
                kRate == int{kElementRate});
  const QByteArrayView* const values = view.value;
  const bool* const present = view.present;

  PreparedRecord prepared;
  bool readable = HasNeededElements(view, DayLogNeeds::kReporter);
  qint64 year = 0, month = 0, day = 0;
  readable =
      readable && ReadDateNumber(values[kYear], &year) && ReadDateNumber(values[kMonth], &month) &&
      ReadDateNumber(values[kDay], &day) &&
      QDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)).isValid();
  if (readable) {
    try {
      prepared.start = ParseTimeMilliseconds(values[kTimeStart]);
      prepared.end = ParseTimeMilliseconds(values[kTimeEnd]);
      prepared.delta = ParseTimeMilliseconds(values[kTimeDelta]);
    } catch (const ConvertError&) {
      readable = false;
    }
  }
  if (!readable) return prepared;
  prepared.readable = true;
  prepared.year = year;
  prepared.month = month;
  prepared.day = day;
  const auto text = [&](int slot, bool looked_up, QByteArrayView value) {
    prepared.present[slot] = looked_up;
    if (!looked_up) return;
    prepared.text[slot] = value;
    prepared.hash[slot] = HashBytes(value);
  };
  text(PreparedRecord::kProlog, true, present[kProlog] ? values[kProlog] : QByteArrayView());
  text(PreparedRecord::kTaskId, present[kTaskId], values[kTaskId]);
  text(PreparedRecord::kName, present[kName] && !values[kName].isEmpty(), values[kName]);
  text(PreparedRecord::kProject, present[kProject] && !values[kProject].isEmpty(),
       values[kProject]);
  prepared.has_rate = present[kRate] && ReadRate(values[kRate], &prepared.rate);
  return prepared;
}

bool PrepareWritten(QByteArrayView data, std::vector<PreparedRecord>* records) {
  records->clear();
  return QuickRecordReader(data).ReadAllWritten(
      [records](const DayLogRecordView& record) { records->push_back(PrepareRecord(record)); });
}

void LogRecordsLoader::Add(const DayLogRecordView& view, int source) {
  Store(PrepareRecord(view), source);
}

void LogRecordsLoader::Store(const PreparedRecord& prepared, int source) {
  using namespace log_field;
  if (!prepared.readable) {
    ++stats_.skipped;
    if (source >= 0 && source < sources_) ++stats_.skipped_in_source[static_cast<size_t>(source)];
    return;
  }
  using P = PreparedRecord;
  RecordTable::Buffer& record = table_.Append();
  record.SetInt(kTimeStart, prepared.start);
  record.SetInt(kTimeEnd, prepared.end);
  record.SetInt(kTimeDelta, prepared.delta);
  record.SetInt(kYear, prepared.year);
  record.SetInt(kMonth, prepared.month);
  record.SetInt(kDay, prepared.day);
  record.SetTextId(kProlog,
                   caches_->prolog.Id(prepared.text[P::kProlog], prepared.hash[P::kProlog]));
  if (prepared.present[P::kTaskId]) {
    record.SetTextId(kTaskId,
                     caches_->task_ids.Id(prepared.text[P::kTaskId], prepared.hash[P::kTaskId]));
  } else {
    record.SetText(kTaskId, QString());
  }
  const auto name_or_project = [&](int field, int slot, TextCache& cache) {
    if (!prepared.present[slot]) {
      record.SetText(field, kUndefined);
      return;
    }
    record.SetTextId(field, cache.Id(prepared.text[slot], prepared.hash[slot]));
    ++stats_.decoded;
    if (source >= 0 && source < sources_) ++stats_.decoded_in_source[static_cast<size_t>(source)];
    if (meter_) meter_->Advance();
  };
  name_or_project(kName, P::kName, caches_->names);
  name_or_project(kProject, P::kProject, caches_->projects);
  if (prepared.has_rate) record.SetDouble(kRate, prepared.rate);
  table_.Post();
  ++stats_.records;
  if (sources_ >= 0) stats_.source_of_record.push_back(source);
}

void LogRecordsLoader::AddSources(QByteArrayView data, const std::vector<qsizetype>& starts,
                                  int first_source, RecordScan scan) {
  // Records come in the order of their offsets: the source only moves on.
  const int count = static_cast<int>(starts.size());
  int k = -1;
  DayLogRecordView view;
  const auto add = [&](auto& reader) {
    while (reader.Next(&view)) {
      while (k + 1 < count && starts[static_cast<size_t>(k + 1)] <= view.begin) ++k;
      Add(view, k < 0 ? -1 : first_source + k);
    }
  };
  if (scan == RecordScan::kGeneral) {
    DayLogRecordReader reader(data);
    add(reader);
  } else {
    QuickRecordReader reader(data);
    add(reader);
  }
}

void LogRecordsLoader::AddPrepared(const std::vector<PreparedRecord>& records, int source) {
  constexpr size_t kAhead = 8;
  const size_t count = records.size();
  for (size_t i = 0; i < std::min(kAhead, count); ++i) {
    caches_->task_ids.Prefetch(records[i].hash[PreparedRecord::kTaskId]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      caches_->task_ids.Prefetch(records[i + kAhead].hash[PreparedRecord::kTaskId]);
    }
    Store(records[i], source);
  }
}

LoadStats LogRecordsLoader::Finish() {
  table_.SetOrder(kTasksByProject);
  table_.First();
  table_.EnableControls();
  return std::move(stats_);
}

LoadStats LoadLogRecords(const QByteArray& data, RecordTable& log_records, ProgressMeter* meter,
                         const std::vector<qsizetype>* source_starts, RecordScan scan) {
  const int source_count = source_starts ? static_cast<int>(source_starts->size()) : -1;
  LogRecordsLoader loader(log_records, meter, source_count);
  log_records.Reserve(static_cast<int>(data.size() / 160));  // about one record per line
  loader.AddSources(data, source_starts ? *source_starts : std::vector<qsizetype>(), 0, scan);
  return loader.Finish();
}

}  // namespace ravell
