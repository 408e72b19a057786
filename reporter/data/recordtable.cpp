/*
 * Holds a table's records column by column, gives ordered, ranged and filtered views of them with
 * a cursor, and keeps group sums, edits, raw save and load, and change listeners. Each field is a
 * Column: 32-bit values until one needs 64 bits, doubles always 64-bit, null bytes only once a
 * null is stored, and texts as ids into a TextPool that another table may share until one of them
 * changes it. Every change to the records calls InvalidateRecords, which marks all key orders
 * unbuilt and drops the view; EnsureView rebuilds it lazily on the next read: it builds the active
 * order, cuts it to the range by binary search, applies the condition when filtering is on, and
 * puts the cursor back on the followed record. Changes go through Append or Edit, then SetValue on
 * the buffer, then Post, which runs the calc callback before storing; Changed then tells the
 * listeners unless DisableControls is holding them back.
 */
#include "recordtable.h"

#include <QDate>
#include <QIODevice>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "common/datetime.h"
#include "common/error.h"
#include "common/money.h"
#include "common/timetext.h"
#include "rawbytes.h"

namespace ravell {

namespace {

// Sorts records by their packed keys, those of equal keys in record order,
// as sorting the (key, record) pairs would, in a few linear passes of eleven
// bits each; a table already in key order costs one look.
void SortByKey(std::vector<std::pair<quint64, int>>& keyed, int bits) {
  // The empty case returns here too, so keyed.front() below always has an element.
  if (std::is_sorted(keyed.begin(), keyed.end())) return;
  constexpr int kDigit = 11;
  constexpr quint64 kMask = (quint64{1} << kDigit) - 1;
  std::vector<std::pair<quint64, int>> out(keyed.size());
  std::vector<size_t> count(size_t{1} << kDigit);
  // Least significant digit first; each pass is stable, so after the last pass keys are in order
  // and equal keys keep their record order. Example: 20 key bits take the passes at shifts 0 and
  // 11.
  for (int shift = 0; shift < bits; shift += kDigit) {
    std::fill(count.begin(), count.end(), 0);
    for (const auto& k : keyed) ++count[(k.first >> shift) & kMask];
    // When every key has the same digit here, the pass would move nothing and is skipped.
    if (count[keyed.front().first >> shift & kMask] == keyed.size()) continue;  // one digit
    size_t sum = 0;
    // Turns the counts into start offsets: counts {2, 0, 3} become {0, 2, 2}.
    for (size_t& c : count) sum += std::exchange(c, sum);
    for (const auto& k : keyed) out[count[(k.first >> shift) & kMask]++] = k;
    keyed.swap(out);
  }
}

}  // namespace

// Gives each record the rank of its value among the column's distinct values, ascending from 0,
// and returns how many there are; -1 when a value is NaN or there are more than 65536 distinct
// values. Null records keep rank 0; the caller gives nulls their own key part.
int RecordTable::RankDoubles(const Column& column, std::vector<int>& ranks) const {
  // Values that compare equal (0 and -0) share a rank; a NaN compares equal
  // to every value, which no rank can say.
  constexpr size_t kMostDistinct = 1 << 16;
  // Maps -0 to 0 so both fall on one map entry.
  const auto key = [](double value) { return value == 0 ? 0.0 : value; };
  std::unordered_map<double, int> rank_of;
  const bool nulls = !column.null.empty();
  // Neighbouring records often share a value: looked up once for the run.
  double last = 0;
  bool any = false;
  for (int r = 0; r < records_; ++r) {
    if (nulls && column.null[static_cast<size_t>(r)]) continue;
    const double value = column.cells[static_cast<size_t>(r)].d;
    if (std::isnan(value)) return -1;
    if (any && key(value) == last) continue;
    last = key(value);
    any = true;
    // emplace reports a new value through second; only then can the map have grown past the limit.
    if (rank_of.emplace(last, 0).second && rank_of.size() > kMostDistinct) return -1;
  }
  std::vector<double> values;
  values.reserve(rank_of.size());
  for (const auto& [value, rank] : rank_of) values.push_back(value);
  std::sort(values.begin(), values.end());
  // Ranks are the positions in the sorted list of distinct values.
  for (size_t i = 0; i < values.size(); ++i) rank_of[values[i]] = static_cast<int>(i);
  ranks.assign(static_cast<size_t>(records_), 0);
  int last_rank = 0;
  any = false;
  for (int r = 0; r < records_; ++r) {
    if (nulls && column.null[static_cast<size_t>(r)]) continue;
    const double value = key(column.cells[static_cast<size_t>(r)].d);
    // The map is searched again only when the value changes from the record before.
    if (!any || value != last) last_rank = rank_of[value];
    last = value;
    any = true;
    ranks[static_cast<size_t>(r)] = last_rank;
  }
  return static_cast<int>(values.size());
}

// Case is ignored first; identical folding then falls back to the exact comparison, so only
// identical texts compare equal. Example: "abc" against "ABC" folds to 0 and is then decided by
// 'a' against 'A'.
int CompareText(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded : a.compare(b);
}

int TextPool::Intern(const QString& text) {
  // Texts added by AddDistinct are indexed here, at the next lookup, so a run of distinct
  // additions costs no hashing.
  for (; indexed_ < texts_.size(); ++indexed_)
    ids_.insert(texts_[indexed_], static_cast<int>(indexed_));
  const auto found = ids_.constFind(text);
  if (found != ids_.constEnd()) return found.value();
  const int id = AddDistinct(text);
  ids_.insert(text, id);
  // The new text is already in the index, so the lazy step above has nothing more to do.
  indexed_ = texts_.size();
  return id;
}

// Copies the texts, the index and the ranks but not the packing block, so the copy never writes
// into a block the original is still filling.
TextPool::TextPool(const TextPool& other)
    : texts_(other.texts_), ids_(other.ids_), indexed_(other.indexed_), ranks_(other.ranks_) {}

int TextPool::AddDistinct(const QString& text) {
  const int id = static_cast<int>(texts_.size());
  texts_.push_back(text);
  return id;
}

// Returns room for length units plus a closing 0. A text that does not fit starts a new block, and
// one longer than a block gets a block of its own length plus one; the old block lives on through
// the texts that refer to it. Example: 16380 of 16384 units used and a 10-unit text needs 11, so a
// new block begins.
char16_t* TextPool::Room(qsizetype length) {
  // Small enough that a pool of few texts wastes little.
  constexpr qsizetype kBlockUnits = 16 << 10;
  if (!block_units_ || block_used_ + length + 1 > block_.size()) {
    block_ = QString(std::max(kBlockUnits, length + 1), Qt::Uninitialized);
    // Taken now: data() would copy the block once texts share it.
    block_units_ = reinterpret_cast<char16_t*>(block_.data());
    block_used_ = 0;
  }
  return block_units_ + block_used_;
}

// Closes the text with its 0 and commits the room. The reference taken on the block's data belongs
// to the QString built from it, so the block outlives every text placed in it.
int TextPool::Packed(char16_t* units, qsizetype length) {
  units[length] = 0;
  block_used_ += length + 1;
  block_.data_ptr().d_ptr()->ref();
  return AddDistinct(QString(QString::DataPointer(block_.data_ptr().d_ptr(), units, length)));
}

int TextPool::AddDistinctPacked(QStringView text) {
  char16_t* units = Room(text.size());
  std::copy(text.utf16(), text.utf16() + text.size(), units);
  return Packed(units, text.size());
}

// Each Latin-1 byte becomes one UTF-16 unit of the same value.
int TextPool::AddDistinctLatin1(QByteArrayView latin1) {
  char16_t* units = Room(latin1.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(latin1.data());
  std::copy(bytes, bytes + latin1.size(), units);
  return Packed(units, latin1.size());
}

// Ranks give each id its position in CompareText order. They are cached and recomputed whenever
// the pool's size no longer matches.
const std::vector<int>& TextPool::Ranks() const {
  if (ranks_.size() != texts_.size()) {
    std::vector<int> ids(texts_.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::sort(ids.begin(), ids.end(),
              [this](int a, int b) { return CompareText(texts_[a], texts_[b]) < 0; });
    ranks_.assign(texts_.size(), 0);
    for (size_t i = 0; i < ids.size(); ++i)
      ranks_[static_cast<size_t>(ids[i])] = static_cast<int>(i);
  }
  return ranks_;
}

void TextPool::Clear() {
  texts_.clear();
  ids_.clear();
  indexed_ = 0;
  ranks_.clear();
  block_ = QString();
  block_units_ = nullptr;
  block_used_ = 0;
}

// Drops the texts from id count on. The index is thrown away only if it covers dropped texts, and
// the next Intern rebuilds it; the ranks are always cleared, since a pool that is cut and then
// grows back to its old size would still pass the size check in Ranks.
void TextPool::KeepFirst(int count) {
  if (count >= size()) return;
  texts_.resize(static_cast<size_t>(count));
  if (indexed_ > texts_.size()) {
    ids_.clear();
    indexed_ = 0;
  }
  ranks_.clear();
}

// Moves the 32-bit values into 64-bit cells; swapping with an empty vector frees the narrow
// storage instead of just emptying it.
void RecordTable::Column::Widen() {
  cells.resize(narrow.size());
  for (size_t r = 0; r < narrow.size(); ++r) cells[r].i = narrow[r];
  std::vector<qint32>().swap(narrow);
  wide = true;
}

// --- Buffer

QString RecordTable::Buffer::Text(int field) const {
  // A null field reads as a null QString, not as a text of the pool.
  if (IsNull(field)) return QString();
  return table_->columns_[static_cast<size_t>(field)].pool->Text(static_cast<int>(Int(field)));
}

void RecordTable::Buffer::SetNull(int field) {
  null_[static_cast<size_t>(field)] = 1;
  // The cell is zeroed so a null never carries an old value or text id into the column.
  cells_[static_cast<size_t>(field)].i = 0;
}

void RecordTable::Buffer::SetInt(int field, qint64 value) {
  null_[static_cast<size_t>(field)] = 0;
  cells_[static_cast<size_t>(field)].i = value;
}

void RecordTable::Buffer::SetDouble(int field, double value) {
  null_[static_cast<size_t>(field)] = 0;
  cells_[static_cast<size_t>(field)].d = value;
}

void RecordTable::Buffer::SetText(int field, const QString& text) {
  // Goes through the table, so the text is cut to the field's size and a shared pool is copied
  // before it changes.
  SetTextId(field, table_->InternText(field, text));
}

void RecordTable::Buffer::SetTextId(int field, int id) { SetInt(field, id); }

// --- RecordTable

RecordTable::RecordTable(QString name, QList<FieldDef> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {
  // Double fields are 64-bit from the start; every text field gets a pool of its own, and the
  // buffer has one cell and one null flag per field.
  columns_.resize(static_cast<size_t>(fields_.size()));
  for (int f = 0; f < fields_.size(); ++f) {
    field_index_.insert(fields_[f].name, f);
    columns_[static_cast<size_t>(f)].wide = fields_[f].type == FieldType::kDouble;
    if (fields_[f].type == FieldType::kText) {
      columns_[static_cast<size_t>(f)].pool = std::make_shared<TextPool>();
    }
  }
  buffer_.table_ = this;
  buffer_.cells_.resize(columns_.size());
  buffer_.null_.resize(columns_.size());
}

int RecordTable::FieldIndex(const QString& name) const { return field_index_.value(name, -1); }

// Copy on write: a pool another table also holds is copied first, so that table's ids keep meaning
// the same texts.
TextPool& RecordTable::OwnPool(int field) {
  std::shared_ptr<TextPool>& pool = columns_[static_cast<size_t>(field)].pool;
  if (pool.use_count() > 1) pool = std::make_shared<TextPool>(*pool);
  return *pool;
}

int RecordTable::InternText(int field, const QString& text) {
  const int size = fields_[field].size;
  // A positive size cuts the text before it is looked up. Example: size 5 stores "abcdefg" as
  // "abcde", which then shares an id with any other text that starts with those five units.
  return OwnPool(field).Intern(size > 0 && text.size() > size ? text.left(size) : text);
}

int RecordTable::AddDistinctText(int field, const QString& text) {
  const int size = fields_[field].size;
  if (size > 0 && text.size() > size) return InternText(field, text);  // cut texts may meet
  return OwnPool(field).AddDistinct(text);
}

int RecordTable::AddDistinctLatin1(int field, QByteArrayView latin1) {
  const int size = fields_[field].size;
  if (size > 0 && latin1.size() > size) return InternText(field, QString::fromLatin1(latin1));
  return OwnPool(field).AddDistinctLatin1(latin1);
}

// After this, both tables use the same ids for this field, so AppendCopies can copy the ids
// without interning them again.
void RecordTable::ShareTexts(int field, const RecordTable& from, int from_field) {
  if (fields_[field].type != FieldType::kText ||
      from.fields_[from_field].type != FieldType::kText) {
    throw Error(QStringLiteral("%1: Field '%2' holds no texts").arg(name_, fields_[field].name));
  }
  columns_[static_cast<size_t>(field)].pool = from.columns_[static_cast<size_t>(from_field)].pool;
}

const TextPool& RecordTable::Pool(int field) const {
  return *columns_[static_cast<size_t>(field)].pool;
}

// Every named field must exist, or Error is thrown before anything changes. A name already defined
// is replaced in place.
void RecordTable::DefineOrder(const QString& name, const QStringList& field_names) {
  KeyOrder order;
  order.name = name;
  for (const QString& field : field_names) {
    const int f = FieldIndex(field);
    if (f < 0) throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, field));
    order.fields.push_back(f);
  }
  if (KeyOrder* existing = FindOrder(name)) {
    *existing = std::move(order);
  } else {
    orders_.push_back(std::move(order));
  }
  // Redefining the active order drops the range and the view and puts the cursor on the first
  // record.
  if (order_ == name) {
    range_active_ = false;
    InvalidateView();
    follow_record_ = -1;
    pos_ = 0;
    Changed();
  }
}

QStringList RecordTable::OrderNames() const {
  QStringList names;
  for (const KeyOrder& order : orders_) names << order.name;
  return names;
}

QStringList RecordTable::OrderFields(const QString& name) const {
  QStringList names;
  for (const KeyOrder& order : orders_) {
    if (order.name != name) continue;
    for (int field : order.fields) names << fields_[field].name;
  }
  return names;
}

RecordTable::KeyOrder* RecordTable::FindOrder(const QString& name) {
  for (KeyOrder& order : orders_) {
    if (order.name == name) return &order;
  }
  return nullptr;
}

const RecordTable::KeyOrder* RecordTable::Active() const {
  // No order name means the view is in record order.
  if (order_.isEmpty()) return nullptr;
  for (const KeyOrder& order : orders_) {
    if (order.name == order_) return &order;
  }
  return nullptr;
}

void RecordTable::SetOrder(const QString& name) {
  // Setting the order already active changes nothing, not even the range.
  if (name == order_) return;
  if (!name.isEmpty() && !FindOrder(name)) {
    throw Error(QStringLiteral("%1: Index '%2' not found").arg(name_, name));
  }
  // The current record is kept so EnsureView can put the cursor back on it in the new order; the
  // range is dropped because its keys were given in the old order's fields.
  const int current = Current();
  order_ = name;
  range_active_ = false;
  InvalidateView();
  follow_record_ = current;
  Changed();
}

void RecordTable::BuildOrders() {
  for (KeyOrder& order : orders_) BuildOrder(order);
}

// A null sorts before any value and two nulls are equal. Doubles compare with <, so a NaN is equal
// to everything; texts compare by pool rank, which is CompareText order.
int RecordTable::CompareRecords(int a, int b, int field) const {
  const Column& column = columns_[static_cast<size_t>(field)];
  if (!column.null.empty()) {
    const bool na = column.null[static_cast<size_t>(a)] != 0;
    const bool nb = column.null[static_cast<size_t>(b)] != 0;
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  }
  const Cell x = column.At(static_cast<size_t>(a));
  const Cell y = column.At(static_cast<size_t>(b));
  switch (fields_[field].type) {
    case FieldType::kDouble:
      return x.d < y.d ? -1 : (y.d < x.d ? 1 : 0);
    case FieldType::kText: {
      const std::vector<int>& ranks = column.pool->Ranks();
      const int rx = ranks[static_cast<size_t>(x.i)], ry = ranks[static_cast<size_t>(y.i)];
      return rx < ry ? -1 : (ry < rx ? 1 : 0);
    }
    default:
      return x.i < y.i ? -1 : (y.i < x.i ? 1 : 0);
  }
}

void RecordTable::BuildOrder(KeyOrder& order) const {
  if (order.built) return;
  order.records.resize(static_cast<size_t>(records_));
  std::iota(order.records.begin(), order.records.end(), 0);
  // Packs the key of each record into one 64-bit number when the fields'
  // value spans fit; sorting plain numbers is several times quicker than
  // comparing field by field. A double takes the rank of its value among
  // the column's distinct values (a rate has few); wide spans and columns of
  // many distinct doubles take the general path.
  std::vector<std::pair<qint64, int>> spans;                        // minimum, bits
  std::vector<std::vector<int>> double_ranks(order.fields.size());  // by record
  int bits = 0;
  bool packable = true;
  // Each field's part needs enough bits for its values plus 0 for a null. Example: ints spanning
  // 0..5 need 5 + 2 = 7 values and 3 bits; ints spanning 100..102 need 4 values and 2 bits, 5 bits
  // in all.
  for (size_t k = 0; k < order.fields.size(); ++k) {
    const int f = order.fields[k];
    const Column& column = columns_[static_cast<size_t>(f)];
    qint64 low = 0, high = 0;
    if (fields_[f].type == FieldType::kDouble) {
      const int distinct = RankDoubles(column, double_ranks[k]);
      if (distinct < 0) {
        packable = false;
        break;
      }
      // Ranks run from 0 to distinct - 1, so parts run from 1 to distinct.
      high = distinct;
    } else if (fields_[f].type == FieldType::kText) {
      // Text ranks run below the pool's size, which bounds the span from above.
      high = column.pool->size();
    } else if (records_ > 0 && column.wide) {
      const auto [min, max] =
          std::minmax_element(column.cells.begin(), column.cells.end(),
                              [](const Cell& a, const Cell& b) { return a.i < b.i; });
      low = min->i;
      high = max->i;
    } else if (records_ > 0) {
      const auto [min, max] = std::minmax_element(column.narrow.begin(), column.narrow.end());
      low = *min;
      high = *max;
    }
    // One more value below the lowest stands for "no value". Spans near the
    // whole 64 bits (only from damaged values) take the general path.
    const quint64 difference = static_cast<quint64>(high) - static_cast<quint64>(low);
    if (difference > (quint64{1} << 62)) {
      packable = false;
      break;
    }
    const quint64 span = difference + 2;
    int width = 1;
    while (width < 64 && (quint64{1} << width) < span) ++width;
    bits += width;
    // The total stays below 64 bits, so shifting each part in never pushes bits off the top.
    if (bits > 63) {
      packable = false;
      break;
    }
    spans.emplace_back(low, width);
  }
  if (packable) {
    std::vector<const std::vector<int>*> ranks;
    for (int f : order.fields) {
      ranks.push_back(fields_[f].type == FieldType::kText
                          ? &columns_[static_cast<size_t>(f)].pool->Ranks()
                          : nullptr);
    }
    // Field by field over all records: one kind of value per loop.
    std::vector<std::pair<quint64, int>> keyed(static_cast<size_t>(records_));
    for (int r = 0; r < records_; ++r) keyed[static_cast<size_t>(r)] = {0, r};
    for (size_t k = 0; k < order.fields.size(); ++k) {
      const Column& column = columns_[static_cast<size_t>(order.fields[k])];
      const int width = spans[k].second;
      const qint64 low = spans[k].first;
      const std::vector<int>* rank = ranks[k];
      const std::vector<int>& by_record = double_ranks[k];
      const bool nulls = !column.null.empty();
      for (size_t r = 0; r < keyed.size(); ++r) {
        quint64 part = 0;
        if (!nulls || !column.null[r]) {
          const qint64 value = column.IntAt(r);
          // Zero is left for null and every value is moved up by one, so nulls sort first, as
          // CompareRecords puts them.
          part = !by_record.empty() ? static_cast<quint64>(by_record[r]) + 1
                 : rank             ? static_cast<quint64>((*rank)[static_cast<size_t>(value)]) + 1
                                    : static_cast<quint64>(value - low) + 1;
        }
        // Each new field shifts the earlier ones up, so the first key field ends in the highest
        // bits and decides first.
        keyed[r].first = (keyed[r].first << width) | part;
      }
    }
    // Being stable, the sort gives the same order as the field-by-field sort below, with equal
    // keys in record number order.
    SortByKey(keyed, bits);
    for (int r = 0; r < records_; ++r) order.records[static_cast<size_t>(r)] = keyed[r].second;
  } else {
    std::stable_sort(order.records.begin(), order.records.end(), [&](int a, int b) {
      for (int f : order.fields) {
        const int c = CompareRecords(a, b, f);
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
  order.built = true;
}

// --- keys

RecordTable::Cell RecordTable::ConvertValue(int field, const QVariant& value, bool* null) {
  // Converts a value for storing; a text is interned into the field's pool on the way, after it is
  // cut to the field's size.
  const KeyValue key = ToKey(field, value);
  *null = key.null;
  if (key.null || fields_[field].type != FieldType::kText) return key.cell;
  Cell cell;
  cell.i = InternText(field, key.text);
  return cell;
}

// An invalid or null QVariant is a null key. Text input is trimmed before it is parsed as a
// number, time or date, but a text field keeps the value as given.
RecordTable::KeyValue RecordTable::ToKey(int field, const QVariant& value) const {
  KeyValue key;
  if (!value.isValid() || value.isNull()) {
    key.null = true;
    return key;
  }
  const FieldType type = fields_[field].type;
  const bool is_text = value.typeId() == QMetaType::QString;
  const QString text = is_text ? value.toString().trimmed() : QString();
  const auto fail = [&](const char* kind) {
    return ConvertError(QStringLiteral("'%1' is not a valid %2").arg(value.toString(), kind));
  };
  switch (type) {
    case FieldType::kInt: {
      bool ok = false;
      // Text is read as a 32-bit integer and other types as 64-bit.
      key.cell.i = is_text ? text.toInt(&ok) : value.toLongLong(&ok);
      if (!ok) throw fail("integer value");
      break;
    }
    case FieldType::kDouble: {
      bool ok = true;
      if (is_text) {
        ok = ParseNumber(text, &key.cell.d);
      } else {
        key.cell.d = value.toDouble(&ok);
      }
      if (!ok) throw fail("floating point value");
      break;
    }
    case FieldType::kTime:
      if (is_text) {
        key.cell.i = ToMilliseconds(ParseTime(text));
      } else if (value.typeId() == QMetaType::QTime) {
        key.cell.i = value.toTime().msecsSinceStartOfDay();
      } else {
        bool ok = false;
        key.cell.i = value.toLongLong(&ok);
        if (!ok) throw fail("time");
      }
      break;
    case FieldType::kDate: {
      QDate date;
      if (is_text) {
        // ISO form first, then the locale's short date; dates are kept as Julian day numbers.
        date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid()) date = QLocale().toDate(text, QLocale::ShortFormat);
      } else {
        date = value.toDate();
      }
      if (!date.isValid()) throw fail("date");
      key.cell.i = date.toJulianDay();
      break;
    }
    case FieldType::kText:
      key.text = value.toString();
      break;
  }
  return key;
}

// Only the first min(values, key fields) values are converted, so a shorter list is a key prefix;
// Error is thrown when no order is active.
std::vector<RecordTable::KeyValue> RecordTable::ToKeys(const QVariantList& values) const {
  const KeyOrder* order = Active();
  if (!order) throw Error(QStringLiteral("%1: No index currently active").arg(name_));
  const qsizetype count = std::min<qsizetype>(values.size(), order->fields.size());
  std::vector<KeyValue> keys;
  keys.reserve(static_cast<size_t>(count));
  for (qsizetype k = 0; k < count; ++k) keys.push_back(ToKey(order->fields[k], values[k]));
  return keys;
}

// Compares a record's field with a converted key, nulls first as in CompareRecords. A key text
// need not be in the pool, so texts compare by CompareText directly; that agrees with the pool
// ranks.
int RecordTable::CompareKey(int record, int field, const KeyValue& key) const {
  const Column& column = columns_[static_cast<size_t>(field)];
  const bool null = !column.null.empty() && column.null[static_cast<size_t>(record)] != 0;
  if (null || key.null) return null == key.null ? 0 : (null ? -1 : 1);
  const Cell cell = column.At(static_cast<size_t>(record));
  switch (fields_[field].type) {
    case FieldType::kDouble:
      return cell.d < key.cell.d ? -1 : (key.cell.d < cell.d ? 1 : 0);
    case FieldType::kText:
      return CompareText(column.pool->Text(static_cast<int>(cell.i)), key.text);
    default:
      return cell.i < key.cell.i ? -1 : (key.cell.i < cell.i ? 1 : 0);
  }
}

// Both ends are converted before any state changes, so a value that fails to convert throws and
// leaves the old range in place.
void RecordTable::SetRange(const QVariantList& low, const QVariantList& high) {
  std::vector<KeyValue> from = ToKeys(low);
  std::vector<KeyValue> to = ToKeys(high);
  range_low_ = std::move(from);
  range_high_ = std::move(to);
  range_active_ = true;
  InvalidateView();
  follow_record_ = -1;
  pos_ = 0;
  Changed();
}

void RecordTable::CancelRange() {
  // Keeps the cursor on the current record through the change.
  if (!range_active_) return;
  const int current = Current();
  range_active_ = false;
  InvalidateView();
  follow_record_ = current;
  Changed();
}

RecordTable::ViewState RecordTable::SaveView() const {
  return {order_, range_active_, range_low_, range_high_, Current()};
}

void RecordTable::RestoreView(const ViewState& state) {
  // A missing order is refused before any of the state is replaced.
  if (!state.order.isEmpty() && !FindOrder(state.order)) {
    throw Error(QStringLiteral("%1: Index '%2' not found").arg(name_, state.order));
  }
  order_ = state.order;
  range_active_ = state.range_active;
  range_low_ = state.low;
  range_high_ = state.high;
  InvalidateView();
  follow_record_ = state.current;
  Changed();
}

void RecordTable::SetCondition(const QString& text, Condition condition) {
  condition_text_ = text;
  condition_ = std::move(condition);
  // With filtering off, the condition is only kept until SetFiltered turns it on.
  if (filtered_) {
    InvalidateView();
    pos_ = 0;
    Changed();
  }
}

void RecordTable::SetFiltered(bool on) {
  if (filtered_ == on) return;
  filtered_ = on;
  InvalidateView();
  follow_record_ = -1;
  pos_ = 0;
  Changed();
}

// --- view

void RecordTable::InvalidateView() {
  // The cached prefix sums and group levels index view positions, so they go with the view.
  view_valid_ = false;
  prefix_.clear();
  group_starts_.reset();
}

void RecordTable::InvalidateRecords() {
  // The version tells a change to the records apart from a change of view only.
  ++records_version_;
  for (KeyOrder& order : orders_) order.built = false;
  InvalidateView();
}

void RecordTable::EnsureView() const {
  if (view_valid_) return;
  const KeyOrder* order = Active();
  std::vector<int> all;
  const std::vector<int>* source = &all;
  if (order) {
    BuildOrder(const_cast<KeyOrder&>(*order));
    source = &order->records;
  } else {
    all.resize(static_cast<size_t>(records_));
    std::iota(all.begin(), all.end(), 0);
  }
  auto begin = source->begin();
  auto end = source->end();
  // The active order's records are sorted, so those below the low key form a leading run and those
  // up to the high key the next; two binary searches find both. Example: on (Year, Month), low
  // {2024} and high {2024} compare only Year and keep every record of 2024.
  if (range_active_ && order) {
    const auto compare_prefix = [&](int record, const std::vector<KeyValue>& keys) {
      for (size_t k = 0; k < keys.size(); ++k) {
        const int c = CompareKey(record, order->fields[k], keys[k]);
        if (c != 0) return c;
      }
      return 0;
    };
    begin = std::partition_point(
        begin, end, [&](int record) { return compare_prefix(record, range_low_) < 0; });
    end = std::partition_point(
        begin, end, [&](int record) { return compare_prefix(record, range_high_) <= 0; });
  }
  view_.clear();
  // The condition runs after the range cut, over the records that are left, in key order.
  if (filtered_ && condition_) {
    for (auto it = begin; it != end; ++it) {
      if (condition_(*this, *it)) view_.push_back(*it);
    }
  } else {
    view_.assign(begin, end);
  }
  view_valid_ = true;
  // A followed record no longer in the view puts the cursor on the first record.
  if (follow_record_ >= 0) {
    const auto found = std::find(view_.begin(), view_.end(), follow_record_);
    pos_ = found == view_.end() ? 0 : static_cast<int>(found - view_.begin());
    follow_record_ = -1;
  }
  // pos_ may equal the view's size, which is the end-of-file position.
  pos_ = std::clamp(pos_, 0, static_cast<int>(view_.size()));
}

const std::vector<int>& RecordTable::ViewRecords() const {
  EnsureView();
  return view_;
}

int RecordTable::Count() const { return static_cast<int>(ViewRecords().size()); }

void RecordTable::First() {
  EnsureView();
  pos_ = 0;
}
void RecordTable::Next() {
  if (pos_ < Count()) ++pos_;
}
// An empty view gives position 0, which is also Eof.
void RecordTable::Last() { pos_ = std::max(0, Count() - 1); }
bool RecordTable::Eof() const { return pos_ >= Count(); }
void RecordTable::SetPosition(int position) { pos_ = std::clamp(position, 0, Count()); }

int RecordTable::Position() const {
  EnsureView();
  return pos_;
}

int RecordTable::Current() const {
  const std::vector<int>& view = ViewRecords();
  // -1 when the cursor is past the last record.
  return pos_ < static_cast<int>(view.size()) ? view[static_cast<size_t>(pos_)] : -1;
}

const QString& RecordTable::Text(int record, int field) const {
  return columns_[static_cast<size_t>(field)].pool->Text(TextId(record, field));
}

QVariant RecordTable::RecordValue(int record, int field) const {
  // A record or field out of range gives an invalid QVariant, as a null does.
  if (record < 0 || record >= records_ || field < 0 || field >= field_count()) return QVariant();
  if (IsNull(record, field)) return QVariant();
  switch (fields_[field].type) {
    case FieldType::kInt:
      return QVariant(static_cast<int>(Int(record, field)));
    case FieldType::kDouble:
      return QVariant(Double(record, field));
    case FieldType::kTime:
      return QVariant(QTime::fromMSecsSinceStartOfDay(
          static_cast<int>(Int(record, field) % static_cast<qint64>(kMsPerDay))));
    case FieldType::kDate:
      return QVariant(QDate::fromJulianDay(Int(record, field)));
    case FieldType::kText:
      return QVariant(Text(record, field));
  }
  return QVariant();
}

QString RecordTable::DisplayText(int record, int field) const {
  if (record < 0 || record >= records_ || field < 0 || field >= field_count()) return QString();
  if (IsNull(record, field)) return QString();
  const FieldDef& def = fields_[field];
  switch (def.type) {
    case FieldType::kInt:
      return QString::number(Int(record, field));
    case FieldType::kDouble:
      // Two decimals means money and goes through MoneyText; a negative count uses QString's
      // default form.
      return def.decimals == 2   ? MoneyText(Double(record, field))
             : def.decimals >= 0 ? QString::number(Double(record, field), 'f', def.decimals)
                                 : QString::number(Double(record, field));
    case FieldType::kTime:
      return FormatTime(FromMilliseconds(Int(record, field)));
    case FieldType::kDate:
      return QLocale().toString(QDate::fromJulianDay(Int(record, field)), QLocale::ShortFormat);
    case FieldType::kText:
      return Text(record, field);
  }
  return QString();
}

QVariant RecordTable::Value(int field) const { return RecordValue(Current(), field); }

QVariant RecordTable::Value(const QString& field) const { return Value(FieldIndex(field)); }

// Two records are in one group when the first level key fields of the active order are equal;
// level 0 or less puts every record in one group, and with no order only that case holds.
bool RecordTable::SameGroup(int a, int b, int level) const {
  const KeyOrder* order = Active();
  if (!order) return level <= 0;
  const int n = std::min(level, static_cast<int>(order->fields.size()));
  for (int k = 0; k < n; ++k) {
    if (CompareRecords(a, b, order->fields[static_cast<size_t>(k)]) != 0) return false;
  }
  return true;
}

bool RecordTable::IsFirstInGroup(int level) const {
  const std::vector<int>& view = ViewRecords();
  if (pos_ >= static_cast<int>(view.size())) return false;
  if (pos_ == 0) return true;
  return !SameGroup(view[static_cast<size_t>(pos_) - 1], view[static_cast<size_t>(pos_)], level);
}

// For each view position, the 1-based key field at which it first differs from the one before, or
// fields + 1 when all are equal; position 0 gets 1. Example: on (Project, Name), rows A/x, A/y and
// B/y give [1, 2, 1].
const std::vector<int>& RecordTable::GroupStartLevels() const {
  const std::vector<int>& view = ViewRecords();
  // The view is ensured first; building it again would already have dropped an old cache.
  if (group_starts_) return *group_starts_;
  const KeyOrder* order = Active();
  const int fields = order ? static_cast<int>(order->fields.size()) : 0;
  std::vector<int>& levels = group_starts_.emplace(view.size(), fields + 1);
  if (!view.empty()) levels[0] = 1;
  // From the last key field to the first, so the first that differs stays.
  // Equal texts share one id, so ids tell texts apart as their ranks do.
  for (int level = fields; level >= 1; --level) {
    const int field = order->fields[static_cast<size_t>(level) - 1];
    const Column& column = columns_[static_cast<size_t>(field)];
    const bool is_double = fields_[field].type == FieldType::kDouble;
    for (size_t i = 1; i < view.size(); ++i) {
      const size_t a = static_cast<size_t>(view[i - 1]), b = static_cast<size_t>(view[i]);
      bool differ;
      if (!column.null.empty() && (column.null[a] || column.null[b])) {
        differ = column.null[a] != column.null[b];
      } else if (is_double) {
        differ = column.cells[a].d < column.cells[b].d || column.cells[b].d < column.cells[a].d;
      } else {
        differ = column.IntAt(a) != column.IntAt(b);
      }
      if (differ) levels[i] = level;
    }
  }
  return levels;
}

// Level 0 or less sums the whole view.
void RecordTable::DefineGroupSum(const QString& name, const QString& field, int level) {
  const int f = FieldIndex(field);
  if (f < 0) throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, field));
  sums_.push_back({name, f, level});
}

// sums[i] is the total of the field over the first i view records, nulls adding nothing; any run
// of positions then sums with two lookups. It is cached per field until the view changes.
const std::vector<double>& RecordTable::Prefix(int field) const {
  const std::vector<int>& view = ViewRecords();
  auto found = prefix_.find(field);
  if (found != prefix_.end()) return found->second;
  std::vector<double>& sums = prefix_[field];
  sums.resize(view.size() + 1);
  const bool is_double = fields_[field].type == FieldType::kDouble;
  double total = 0;
  sums[0] = 0;
  for (size_t i = 0; i < view.size(); ++i) {
    const int record = view[i];
    if (!IsNull(record, field)) {
      total += is_double ? Double(record, field) : static_cast<double>(Int(record, field));
    }
    sums[i + 1] = total;
  }
  return sums;
}

double RecordTable::GroupSum(const QString& name) const {
  const auto def = std::find_if(sums_.begin(), sums_.end(),
                                [&](const GroupSumDef& sum) { return sum.name == name; });
  if (def == sums_.end()) throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
  const std::vector<int>& view = ViewRecords();
  const std::vector<double>& prefix = Prefix(def->field);
  // The whole view sums regardless of the cursor.
  if (def->level <= 0) return prefix.back();
  // At Eof no group is current, so the sum is 0.
  if (pos_ >= static_cast<int>(view.size())) return 0;
  // The view is in key order, so a group is one run around the current record.
  const int current = view[static_cast<size_t>(pos_)];
  const auto here = view.begin() + pos_;
  const auto first = std::partition_point(
      view.begin(), here, [&](int record) { return !SameGroup(record, current, def->level); });
  const auto last = std::partition_point(
      here, view.end(), [&](int record) { return SameGroup(record, current, def->level); });
  // Example: prefix [0, 3, 5, 9] and a group at positions 1 and 2 give 9 - 3 = 6.
  return prefix[static_cast<size_t>(last - view.begin())] -
         prefix[static_cast<size_t>(first - view.begin())];
}

double RecordTable::SumOver(const QString& name, int first, int end) const {
  const auto def = std::find_if(sums_.begin(), sums_.end(),
                                [&](const GroupSumDef& sum) { return sum.name == name; });
  if (def == sums_.end()) throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
  const std::vector<double>& prefix = Prefix(def->field);
  const int size = static_cast<int>(prefix.size()) - 1;
  // Both ends are clamped to the view, and end is never below first. Example: first 5 and end 2
  // give end 5 and a sum of 0.
  first = std::clamp(first, 0, size);
  end = std::clamp(end, first, size);
  return prefix[static_cast<size_t>(end)] - prefix[static_cast<size_t>(first)];
}

// Needs an active order, since ToKeys throws without one, and relies on the view being in key
// order, which the filter keeps.
bool RecordTable::FindKey(const QVariantList& values) {
  const std::vector<KeyValue> keys = ToKeys(values);
  const KeyOrder* order = Active();
  const std::vector<int>& view = ViewRecords();
  const auto compare_prefix = [&](int record) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const int c = CompareKey(record, order->fields[k], keys[k]);
      if (c != 0) return c;
    }
    return 0;
  };
  // Finds the first view record whose key prefix is not below the keys; on a match the cursor
  // moves to it, otherwise the cursor stays where it was.
  const auto found = std::partition_point(view.begin(), view.end(),
                                          [&](int record) { return compare_prefix(record) < 0; });
  if (found == view.end() || compare_prefix(*found) != 0) return false;
  pos_ = static_cast<int>(found - view.begin());
  return true;
}

// --- changes

void RecordTable::Clear() {
  for (size_t f = 0; f < columns_.size(); ++f) {
    Column& column = columns_[f];
    // Back to 32 bits until a value needs more.
    column.wide = fields_[static_cast<int>(f)].type == FieldType::kDouble;
    if (column.wide) {
      column.cells.clear();
    } else {
      std::vector<Cell>().swap(column.cells);
    }
    column.narrow.clear();
    column.null.clear();
    // A fresh pool replaces the old one rather than emptying it, so a table sharing the old pool
    // keeps its texts.
    if (column.pool) column.pool = std::make_shared<TextPool>();
  }
  records_ = 0;
  state_ = State::kBrowse;
  range_active_ = false;
  InvalidateRecords();
  pos_ = 0;
  follow_record_ = -1;
  Changed();
}

void RecordTable::KeepFirstRecords(int count) {
  // A negative count, or one not below the record count, changes nothing.
  if (count < 0 || count >= records_) return;
  const size_t kept = static_cast<size_t>(count);
  for (Column& column : columns_) {
    if (column.pool) {
      int highest = -1;
      for (size_t r = 0; r < kept; ++r) {
        if (column.null.empty() || column.null[r] == 0) {
          highest = std::max(highest, static_cast<int>(column.IntAt(r)));
        }
      }
      // Texts with ids above the highest id the kept records use are dropped; lower ids stay even
      // when unused. Example: kept records using ids 0 and 2 keep texts 0 to 2.
      if (highest + 1 < column.pool->size()) {
        // A pool shared with another table stays whole for it.
        if (column.pool.use_count() > 1) column.pool = std::make_shared<TextPool>(*column.pool);
        column.pool->KeepFirst(highest + 1);
      }
    }
    column.Resize(kept);
    if (!column.null.empty()) column.null.resize(kept);
  }
  records_ = count;
  state_ = State::kBrowse;
  InvalidateRecords();
  pos_ = 0;
  follow_record_ = -1;
  Changed();
}

// Writes the field and record counts, then each field's name, type, width flag, raw cells, null
// flag and null bytes, then its texts: -1 for a field without a pool, else the lengths, the total
// units and the units. Example: texts "ab", null and "" give lengths [2, -1, 0] and 3 + 1 = 4
// units.
void RecordTable::SaveRecords(RawWriter& out) const {
  out.Value<qint32>(field_count());
  out.Value<qint32>(records_);
  for (int f = 0; f < field_count(); ++f) {
    const Column& column = columns_[static_cast<size_t>(f)];
    out.Text(fields_[f].name);
    out.Value<qint32>(qint32(fields_[f].type));
    out.Value<quint8>(column.wide);
    if (column.wide) {
      out.Bytes(column.cells.data(), static_cast<qint64>(column.cells.size() * sizeof(Cell)));
    } else {
      out.Bytes(column.narrow.data(), static_cast<qint64>(column.narrow.size() * sizeof(qint32)));
    }
    out.Value<quint8>(!column.null.empty());
    if (!column.null.empty())
      out.Bytes(column.null.data(), static_cast<qint64>(column.null.size()));
    if (!column.pool) {
      out.Value<qint64>(-1);
      continue;
    }
    // Lengths (-1: a null text), then every text's units each followed by a 0.
    const std::vector<QString>& texts = column.pool->texts_;
    std::vector<qint32> lengths(texts.size());
    qint64 units = 0;
    for (size_t t = 0; t < texts.size(); ++t) {
      lengths[t] = texts[t].isNull() ? -1 : static_cast<qint32>(texts[t].size());
      if (!texts[t].isNull()) units += texts[t].size() + 1;
    }
    out.Array(lengths.data(), static_cast<qint64>(lengths.size()));
    out.Value<qint64>(units);
    const char16_t end = 0;
    for (const QString& text : texts) {
      if (text.isNull()) continue;
      out.Bytes(text.constData(), text.size() * 2);
      out.Bytes(&end, 2);
    }
  }
}

bool RecordTable::LoadRecords(RawReader& in) {
  // Cleared first, so a failure leaves an empty table; every count is checked against the bytes
  // left before anything is allocated for it, with at most 2^26 records.
  Clear();
  const qint32 fields = in.Value<qint32>();
  const qint32 records = in.Value<qint32>();
  if (!in.ok() || fields != field_count() || !in.Fits(records, 1, 1 << 26)) return false;
  const auto fail = [this, &in] {
    in.Fail();
    Clear();
    return false;
  };
  const size_t n = static_cast<size_t>(records);
  for (int f = 0; f < field_count(); ++f) {
    Column& column = columns_[static_cast<size_t>(f)];
    const QString name = in.Text();
    const qint32 type = in.Value<qint32>();
    const quint8 wide = in.Value<quint8>();
    // Doubles are never narrow.
    if (!in.ok() || name != fields_[f].name || type != qint32(fields_[f].type) || wide > 1 ||
        (!wide && fields_[f].type == FieldType::kDouble) ||
        !in.Fits(records, wide ? sizeof(Cell) : sizeof(qint32), 1 << 26)) {
      return fail();
    }
    column.wide = wide != 0;
    if (column.wide) {
      column.cells.resize(n);
      if (!in.Bytes(column.cells.data(), static_cast<qint64>(n * sizeof(Cell)))) return fail();
    } else {
      column.narrow.resize(n);
      if (!in.Bytes(column.narrow.data(), static_cast<qint64>(n * sizeof(qint32)))) return fail();
    }
    const quint8 has_null = in.Value<quint8>();
    if (has_null > 1) return fail();
    if (has_null) {
      if (!in.Fits(records, 1, 1 << 26)) return fail();
      column.null.resize(n);
      if (!in.Bytes(column.null.data(), records)) return fail();
    }
    std::vector<qint32> lengths;
    if (!column.pool) {
      if (in.Value<qint64>() != -1) return fail();
      continue;
    }
    if (!in.Array(&lengths, 1 << 26)) return fail();
    const qint64 units = in.Value<qint64>();
    if (!in.Fits(units, 2, std::numeric_limits<qint32>::max())) return fail();
    // One block for all the texts of the pool, each a part of it that holds
    // a reference: no allocation per text, and a copy taken of a text keeps
    // the block alive however long it is kept.
    QString block;
    char16_t* base = nullptr;
    if (units > 0) {
      // The texts' units are read straight into the block that the texts will share.
      block = QString(static_cast<qsizetype>(units), Qt::Uninitialized);
      base = reinterpret_cast<char16_t*>(block.data());
      if (!in.Bytes(base, units * 2)) return fail();
    }
    std::vector<QString>& texts = column.pool->texts_;
    texts.reserve(lengths.size());
    qint64 at = 0;
    for (const qint32 length : lengths) {
      if (length == -1) {
        texts.emplace_back();
        continue;
      }
      // Each ends in its 0 within the block, as a text's units must.
      if (length < 0 || length >= units - at || base[at + length] != 0) return fail();
      block.data_ptr().d_ptr()->ref();
      texts.emplace_back(QString::DataPointer(block.data_ptr().d_ptr(), base + at, length));
      at += length + 1;
    }
    // The lengths must account for every unit read.
    if (at != units) return fail();
    // A text id outside the pool would be read past its end.
    const qint64 count = static_cast<qint64>(texts.size());
    for (size_t r = 0; r < n; ++r) {
      if (!column.null.empty() && column.null[r]) continue;
      if (column.IntAt(r) < 0 || column.IntAt(r) >= count) return fail();
    }
  }
  if (!in.ok()) return fail();
  records_ = records;
  InvalidateRecords();
  // Where appending them one by one leaves the cursor: on the last.
  follow_record_ = records_ > 0 ? records_ - 1 : -1;
  Changed();
  return true;
}

void RecordTable::SaveOrders(RawWriter& out) const {
  out.Value<qint32>(static_cast<qint32>(orders_.size()));
  for (const KeyOrder& order : orders_) {
    out.Text(order.name);
    out.Array(order.fields.data(), static_cast<qint64>(order.fields.size()));
    out.Value<quint8>(order.built);
    // Only built orders carry their records, four bytes each; unbuilt ones are built on demand
    // after loading.
    if (order.built) out.Bytes(order.records.data(), static_cast<qint64>(order.records.size() * 4));
  }
}

// Reads after LoadRecords, since the saved orders are checked against records_. Count, names and
// fields must match the orders defined here, or the reader fails and the table is cleared.
bool RecordTable::LoadOrders(RawReader& in) {
  const auto fail = [this, &in] {
    in.Fail();
    Clear();
    return false;
  };
  const qint32 count = in.Value<qint32>();
  if (!in.ok() || count != static_cast<qint32>(orders_.size())) return fail();
  std::vector<std::uint8_t> seen;
  for (KeyOrder& order : orders_) {
    const QString name = in.Text();
    std::vector<int> fields;
    in.Array(&fields, field_count());
    const quint8 built = in.Value<quint8>();
    if (!in.ok() || name != order.name || fields != order.fields || built > 1) return fail();
    if (!built) continue;
    if (!in.Fits(records_, sizeof(int), records_)) return fail();
    std::vector<int> records(static_cast<size_t>(records_));
    if (!in.Bytes(records.data(), static_cast<qint64>(records.size() * sizeof(int)))) return fail();
    // Each record exactly once.
    seen.assign(records.size(), 0);
    for (int r : records) {
      if (r < 0 || r >= records_ || seen[static_cast<size_t>(r)]) return fail();
      seen[static_cast<size_t>(r)] = 1;
    }
    order.records = std::move(records);
    order.built = true;
  }
  return true;
}

void RecordTable::Reserve(int records) {
  for (Column& column : columns_) {
    if (column.wide) {
      column.cells.reserve(static_cast<size_t>(records));
    } else {
      column.narrow.reserve(static_cast<size_t>(records));
    }
  }
}

RecordTable::Buffer& RecordTable::Append() {
  // Every field starts null with a zero cell, so a field left unset is stored as null.
  std::fill(buffer_.null_.begin(), buffer_.null_.end(), std::uint8_t{1});
  for (auto& cell : buffer_.cells_) cell.i = 0;
  state_ = State::kAppend;
  return buffer_;
}

RecordTable::Buffer& RecordTable::Edit() {
  const int record = Current();
  if (record < 0)
    throw Error(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
  for (size_t f = 0; f < columns_.size(); ++f) {
    // Cells are copied through their integer member, as StoreBuffer stores them, whatever the
    // field's type.
    buffer_.cells_[f].i = columns_[f].At(static_cast<size_t>(record)).i;
    buffer_.null_[f] = IsNull(record, static_cast<int>(f)) ? 1 : 0;
  }
  state_ = State::kEdit;
  edit_record_ = record;
  return buffer_;
}

// Appends the given records of another table; fields pairs each field here with a source field of
// the same type.
void RecordTable::AppendCopies(const RecordTable& from, const std::vector<int>& records,
                               const std::vector<std::pair<int, int>>& fields) {
  const size_t first = static_cast<size_t>(records_);
  const size_t total = first + records.size();
  std::vector<std::uint8_t> named(columns_.size(), 0);
  for (const auto& [to, source] : fields) {
    if (fields_[to].type != from.fields_[source].type)
      throw Error(QStringLiteral("%1: Field '%2' differs in type").arg(name_, fields_[to].name));
    named[static_cast<size_t>(to)] = 1;
    Column& column = columns_[static_cast<size_t>(to)];
    const Column& in = from.columns_[static_cast<size_t>(source)];
    const bool same_texts = column.pool == in.pool;
    column.Resize(total);
    if (!in.null.empty() || !column.null.empty()) column.null.resize(total, 0);
    // Without source nulls, and with no texts to intern again, cells copy as they are; narrow to
    // narrow copies plain 32-bit values.
    if (in.null.empty() && (!column.pool || same_texts)) {
      if (!column.wide && !in.wide) {
        for (size_t i = 0; i < records.size(); ++i)
          column.narrow[first + i] = in.narrow[static_cast<size_t>(records[i])];
      } else {
        for (size_t i = 0; i < records.size(); ++i)
          column.Set(first + i, in.At(static_cast<size_t>(records[i])));
      }
      continue;
    }
    for (size_t i = 0; i < records.size(); ++i) {
      const size_t r = static_cast<size_t>(records[i]);
      const bool null = !in.null.empty() && in.null[r] != 0;
      if (!column.null.empty()) column.null[first + i] = null ? 1 : 0;
      if (null) {
        column.Set(first + i, Cell{0});
      } else if (column.pool && !same_texts) {
        // The pools differ, so the text is interned here and gets this pool's id.
        column.Set(first + i, Cell{InternText(to, in.pool->Text(static_cast<int>(in.IntAt(r))))});
      } else {
        column.Set(first + i, in.At(r));
      }
    }
  }
  for (size_t f = 0; f < columns_.size(); ++f) {
    if (named[f]) continue;
    Column& column = columns_[f];
    column.Resize(total);
    // Fields not named are null in the new records; a column that had no null bytes gets them,
    // with its older records marked not null.
    if (column.null.empty()) column.null.assign(first, 0);
    column.null.resize(total, 1);
  }
  records_ = static_cast<int>(total);
  state_ = State::kBrowse;
  InvalidateRecords();
  if (!records.empty()) follow_record_ = records_ - 1;
  Changed();
}

void RecordTable::SetTextIds(int field, int first, const std::vector<int>& ids) {
  Column& column = columns_[static_cast<size_t>(field)];
  for (size_t i = 0; i < ids.size(); ++i) {
    const size_t r = static_cast<size_t>(first) + i;
    if (r >= column.size()) break;
    // A negative id stores a null. Writing stops at the column's end, and null bytes are added on
    // the first null.
    const bool null = ids[i] < 0;
    if (null && column.null.empty()) column.null.assign(column.size(), 0);
    if (!column.null.empty()) column.null[r] = null ? 1 : 0;
    column.Set(r, Cell{null ? 0 : ids[i]});
  }
  InvalidateRecords();
  Changed();
}

void RecordTable::SetValue(int field, const QVariant& value) {
  // Needs Append or Edit first; a value that fails to convert throws and leaves the buffer's field
  // as it was.
  if (state_ == State::kBrowse)
    throw Error(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
  if (field < 0 || field >= field_count())
    throw Error(QStringLiteral("%1: Field not found").arg(name_));
  bool null = false;
  const Cell cell = ConvertValue(field, value, &null);
  buffer_.cells_[static_cast<size_t>(field)].i = cell.i;
  buffer_.null_[static_cast<size_t>(field)] = null ? 1 : 0;
}

void RecordTable::SetValue(const QString& field, const QVariant& value) {
  const int f = FieldIndex(field);
  if (f < 0) throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, field));
  SetValue(f, value);
}

void RecordTable::StoreBuffer(int record) {
  for (size_t f = 0; f < columns_.size(); ++f) {
    Column& column = columns_[f];
    column.Set(static_cast<size_t>(record), Cell{buffer_.cells_[f].i});
    // A column's null bytes appear with its first stored null, marking all earlier records not
    // null.
    if (buffer_.null_[f] && column.null.empty()) column.null.assign(column.size(), 0);
    if (!column.null.empty()) column.null[static_cast<size_t>(record)] = buffer_.null_[f];
  }
}

void RecordTable::Post() {
  if (state_ == State::kBrowse) return;
  // The calc callback runs on the buffer first, so the derived fields are stored with the rest.
  if (calc_) calc_(buffer_);
  int record = 0;
  if (state_ == State::kAppend) {
    record = records_++;
    for (Column& column : columns_) {
      // The new record gets a zero cell in every column; StoreBuffer then overwrites it.
      column.Push(Cell{0});
      if (!column.null.empty()) column.null.push_back(0);
    }
  } else {
    record = edit_record_;
  }
  StoreBuffer(record);
  state_ = State::kBrowse;
  InvalidateRecords();
  follow_record_ = record;
  Changed();
}

// The buffer is dropped; the table itself is unchanged.
void RecordTable::Cancel() { state_ = State::kBrowse; }

void RecordTable::Delete() { DeleteRecord(Current()); }

// Records after the deleted one move down by one number, and every order is rebuilt on next use.
void RecordTable::DeleteRecord(int record) {
  if (record < 0 || record >= records_) return;
  for (Column& column : columns_) {
    if (column.wide) {
      column.cells.erase(column.cells.begin() + record);
    } else {
      column.narrow.erase(column.narrow.begin() + record);
    }
    if (!column.null.empty()) column.null.erase(column.null.begin() + record);
  }
  --records_;
  state_ = State::kBrowse;
  InvalidateRecords();
  follow_record_ = -1;  // the position now holds the record after it
  Changed();
}

// --- listeners

void RecordTable::Changed() {
  // While controls are disabled, changes merge into one notice sent by the last EnableControls.
  if (disabled_ > 0) {
    pending_change_ = true;
    return;
  }
  // A listener may remove itself; walk a copy.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener();
}

void RecordTable::DisableControls() { ++disabled_; }

void RecordTable::EnableControls() {
  // A call without a matching DisableControls is ignored.
  if (disabled_ == 0) return;
  if (--disabled_ == 0 && pending_change_) {
    pending_change_ = false;
    Changed();
  }
}

int RecordTable::AddListener(Listener listener) {
  // Each listener gets the next id; RemoveListener takes it back.
  const int id = next_listener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void RecordTable::RemoveListener(int id) { listeners_.erase(id); }

}  // namespace ravell
