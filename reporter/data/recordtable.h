#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ravell {

class RawReader;
class RawWriter;

enum class FieldType {
  kInt,     // 32-bit integer
  kDouble,  // double
  kTime,    // milliseconds; a time of day or a duration
  kDate,    // calendar date
  kText,    // text, held once per distinct value of the column
};

struct FieldDef {
  QString name;
  FieldType type = FieldType::kInt;
  QString label;
  int size = 0;          // texts: most characters kept
  int decimals = -1;     // doubles: shown with this many decimals ("#0.00" is 2)
  bool derived = false;  // computed when a record is stored
};

// Distinct texts of one column. A record holds an id; ranks give the sort
// order of all texts at once, so key orders compare integers.
class TextPool {
 public:
  TextPool() = default;
  // A copy shares the texts but not the block new texts are packed into.
  TextPool(const TextPool& other);
  TextPool& operator=(const TextPool&) = delete;
  int Intern(const QString& text);
  // Adds a text the caller knows is not in the pool yet; the lookup index
  // takes it in only when a later Intern needs it, so copying many distinct
  // texts (record ids) hashes none of them.
  int AddDistinct(const QString& text);
  // The same for a text made here: its units go into a block shared with
  // the texts added before it, not into an allocation of their own (a
  // record id's own would take more than twice its units).
  int AddDistinctPacked(QStringView text);
  int AddDistinctLatin1(QByteArrayView latin1);
  const QString& Text(int id) const { return texts_[static_cast<size_t>(id)]; }
  int size() const { return static_cast<int>(texts_.size()); }
  // Sort position of each id; recomputed when texts were added.
  const std::vector<int>& Ranks() const;
  void Clear();
  // Keeps the first `count` texts.
  void KeepFirst(int count);

 private:
  friend class RecordTable;
  // Room for `length` units and their closing 0 in the block; Packed then
  // adds the text written there.
  char16_t* Room(qsizetype length);
  int Packed(char16_t* units, qsizetype length);
  std::vector<QString> texts_;
  QHash<QString, int> ids_;  // of the first `indexed_` texts
  size_t indexed_ = 0;
  mutable std::vector<int> ranks_;
  QString block_;  // each packed text holds a reference to its block
  char16_t* block_units_ = nullptr;
  qsizetype block_used_ = 0;
};

// The order of texts in keys: without regard to case, then by case, so it is
// total and only equal texts compare equal.
int CompareText(const QString& a, const QString& b);

// One table of records with named key orders, a current view (order, key
// range, filter condition) walked by a cursor, first-of-group tests and group
// sums. Records live column by column; key orders are vectors of record
// numbers, rebuilt when the records changed.
class RecordTable {
 public:
  // Values of one record being appended or changed; derived fields are
  // computed on it before it is stored.
  class Buffer {
   public:
    bool IsNull(int field) const { return null_[static_cast<size_t>(field)] != 0; }
    qint64 Int(int field) const { return cells_[static_cast<size_t>(field)].i; }
    double Double(int field) const { return cells_[static_cast<size_t>(field)].d; }
    QString Text(int field) const;
    void SetNull(int field);
    void SetInt(int field, qint64 value);
    void SetDouble(int field, double value);
    void SetText(int field, const QString& text);
    void SetTextId(int field, int id);  // an id of the table's pool of that field

   private:
    friend class RecordTable;
    union Cell {
      qint64 i;
      double d;
    };
    RecordTable* table_ = nullptr;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> null_;
  };

  using CalcFields = std::function<void(Buffer&)>;
  using Condition = std::function<bool(const RecordTable&, int record)>;
  using Listener = std::function<void()>;

  RecordTable(QString name, QList<FieldDef> fields);
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  const QString& name() const { return name_; }
  const QList<FieldDef>& fields() const { return fields_; }
  int field_count() const { return static_cast<int>(fields_.size()); }
  // -1 when the table has no such field.
  int FieldIndex(const QString& name) const;
  int record_count() const { return records_; }
  // Changes whenever a record is stored, deleted or the records replaced,
  // so a copy taken of them can tell it is still theirs.
  quint64 records_version() const { return records_version_; }

  void SetCalcFields(CalcFields calc) { calc_ = std::move(calc); }

  // --- key orders
  // Defines (or redefines) a named order over fields, all ascending.
  void DefineOrder(const QString& name, const QStringList& field_names);
  QStringList OrderNames() const;
  // Field names of a named order; empty for an unknown one.
  QStringList OrderFields(const QString& name) const;
  // Chooses the active order; another one than the active drops any range.
  // Throws Error for an unknown name. An empty name is the order of storing.
  void SetOrder(const QString& name);
  const QString& order() const { return order_; }
  // Builds every order now, so switching later costs nothing.
  void BuildOrders();

  // --- range and filter condition
  // Keeps the records whose first k key fields lie between low and high
  // (field by field, both ends included). Values may be texts; they are
  // converted to the field's type (ConvertError when they do not convert).
  void SetRange(const QVariantList& low, const QVariantList& high);
  void CancelRange();
  bool has_range() const { return range_active_; }
  void SetCondition(const QString& text, Condition condition);
  const QString& condition_text() const { return condition_text_; }
  void SetFiltered(bool on);
  bool filtered() const { return filtered_; }
  // True when the record meets the condition, or there is none; whether the
  // table is filtered or not.
  bool MeetsCondition(int record) const { return !condition_ || condition_(*this, record); }

  // The active order, its range and the current record, kept while the table
  // is walked in another order and put back afterwards.
  struct ViewState;
  ViewState SaveView() const;
  void RestoreView(const ViewState& state);

  // --- walking the view
  int Count() const;
  void First();
  void Next();
  void Last();
  bool Eof() const;
  int Position() const;  // 0-based; Count() at the end
  void SetPosition(int position);
  // Record number of the current record; -1 at the end of the view.
  int Current() const;
  // Record numbers of the view in view order.
  const std::vector<int>& ViewRecords() const;

  // Field values of the current record (a null QVariant when the field has no
  // value or there is no current record).
  QVariant Value(int field) const;
  QVariant Value(const QString& field) const;
  // Typed access by record number, for walkers that must be quick.
  // Inline: walkers of other layers call them once per record.
  bool IsNull(int record, int field) const {
    const Column& column = columns_[static_cast<size_t>(field)];
    return !column.null.empty() && column.null[static_cast<size_t>(record)] != 0;
  }
  qint64 Int(int record, int field) const {
    return columns_[static_cast<size_t>(field)].IntAt(static_cast<size_t>(record));
  }
  double Double(int record, int field) const {
    return columns_[static_cast<size_t>(field)].cells[static_cast<size_t>(record)].d;
  }
  const QString& Text(int record, int field) const;
  int TextId(int record, int field) const { return static_cast<int>(Int(record, field)); }
  QVariant RecordValue(int record, int field) const;
  // The value as the grids show it.
  QString DisplayText(int record, int field) const;
  const TextPool& Pool(int field) const;
  // The id of a text in a text field's pool, cut to the field's size.
  int InternText(int field, const QString& text);
  // The same for a text known to be new to the pool.
  int AddDistinctText(int field, const QString& text);
  // The same for a text of Latin-1 bytes, kept packed with the pool's
  // other such texts.
  int AddDistinctLatin1(int field, QByteArrayView latin1);
  // Takes the texts of another table's text field as this table's texts of
  // `field`: one pool for both until either adds a text, so a text id means
  // the same text in both and copying records copies plain ids. The field's
  // records must hold no text id yet (an empty table).
  void ShareTexts(int field, const RecordTable& from, int from_field);

  // True when no record before the current one in the view agrees with it on
  // the first `level` key fields.
  bool IsFirstInGroup(int level) const;
  // For each record of the view, the first key field (1 = the first) on
  // which it differs from the record before it; 1 for the first record, one
  // more than the key's fields when it agrees on all. So the record at
  // position p is the first of its group at level L when the value is <= L.
  // Kept until the view changes.
  const std::vector<int>& GroupStartLevels() const;

  // Group sums: the sum of a field over the current record's group at a level
  // of the active order (0: the whole view); records without a value add 0.
  void DefineGroupSum(const QString& name, const QString& field, int level);
  double GroupSum(const QString& name) const;
  // The same sum's field over the view positions [first, end): a group's
  // GroupSum when they are its bounds, for walkers that know them.
  double SumOver(const QString& name, int first, int end) const;

  // Makes current the first record of the view whose first key fields equal
  // the values; false (and the cursor unchanged) when there is none.
  bool FindKey(const QVariantList& values);

  // --- the records as bytes, for a copy kept between runs
  // Every record's values and every text, as they are held.
  // Each column whole; a pool's texts as one block that the loaded texts
  // share, so loading allocates per column, not per text.
  void SaveRecords(RawWriter& out) const;
  // Replaces the records with saved ones, as if they had been appended in
  // turn; false (and the table empty) when the data do not fit this table.
  bool LoadRecords(RawReader& in);
  // The key orders built so far, after the records; those not built are
  // left to be built. Loading is false (and the table empty) when an order's
  // definition changed or a saved order does not fit the records.
  void SaveOrders(RawWriter& out) const;
  bool LoadOrders(RawReader& in);

  // --- changing the records
  void Clear();
  // Keeps the first `count` records, and of each pool the texts up to the
  // highest id they hold: in a table filled by appending, as though only
  // they had been appended.
  void KeepFirstRecords(int count);
  void Reserve(int records);
  // Starts a new record (all fields without value) or a change of the current
  // one; Post stores it, computes its derived fields and makes it current.
  Buffer& Append();
  Buffer& Edit();
  // Appends copies of records of another table at once, column by column:
  // each pair is (field here, field there) of the same type. Text fields
  // take ids as they are when the two share their texts (ShareTexts), else
  // the texts. Fields not named are left without value, derived fields are
  // not computed: name them from a table that derived them alike, or fill
  // them with SetTextIds. The cursor ends on the last record copied.
  void AppendCopies(const RecordTable& from, const std::vector<int>& records,
                    const std::vector<std::pair<int, int>>& fields);
  // Sets a text field of the records from `first` on, one id of the field's
  // pool per record (-1: no value).
  void SetTextIds(int field, int first, const std::vector<int>& ids);
  // Converts like key values; a null QVariant clears the field.
  void SetValue(int field, const QVariant& value);
  void SetValue(const QString& field, const QVariant& value);
  void Post();
  void Cancel();
  void Delete();  // the current record
  void DeleteRecord(int record);

  // --- windows that show the table
  // Nested; while suspended, changes are not announced, and resuming
  // announces them once.
  void DisableControls();
  void EnableControls();
  bool controls_disabled() const { return disabled_ > 0; }
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  enum class State { kBrowse, kAppend, kEdit };
  union Cell {
    qint64 i;
    double d;
  };
  struct Column {
    // Whole numbers are kept in 32 bits while every value of the column
    // fits them (text ids, dates, times, years, seconds all do in
    // practice); the first that does not moves the whole column into
    // `cells`, where doubles always are.
    bool wide = false;
    std::vector<qint32> narrow;
    std::vector<Cell> cells;
    std::vector<std::uint8_t> null;  // empty while no record lacks a value
    // Texts only; shared with another table's column after ShareTexts, and
    // copied before either adds a text.
    std::shared_ptr<TextPool> pool;

    size_t size() const { return wide ? cells.size() : narrow.size(); }
    qint64 IntAt(size_t record) const { return wide ? cells[record].i : narrow[record]; }
    Cell At(size_t record) const {
      if (wide) return cells[record];
      return Cell{narrow[record]};
    }
    void Set(size_t record, Cell cell) {
      if (!wide) {
        if (Fits(cell.i)) {
          narrow[record] = static_cast<qint32>(cell.i);
          return;
        }
        Widen();
      }
      cells[record] = cell;
    }
    void Push(Cell cell) {
      if (!wide && !Fits(cell.i)) Widen();
      if (wide) {
        cells.push_back(cell);
      } else {
        narrow.push_back(static_cast<qint32>(cell.i));
      }
    }
    void Resize(size_t records) {
      if (wide) {
        cells.resize(records, Cell{0});
      } else {
        narrow.resize(records, 0);
      }
    }
    void Widen();
    static bool Fits(qint64 value) {
      return value >= std::numeric_limits<qint32>::min() &&
             value <= std::numeric_limits<qint32>::max();
    }
  };
  struct KeyOrder {
    QString name;
    std::vector<int> fields;
    std::vector<int> records;
    bool built = false;
  };
  // A key value converted to its field's type.
  struct KeyValue {
    bool null = false;
    Cell cell{0};
    QString text;
  };

  TextPool& OwnPool(int field);
  const KeyOrder* Active() const;
  KeyOrder* FindOrder(const QString& name);
  void BuildOrder(KeyOrder& order) const;
  // Each record's rank among the distinct values of a double column (-1 for
  // a column those ranks cannot order); returns how many there are.
  int RankDoubles(const Column& column, std::vector<int>& ranks) const;
  void EnsureView() const;
  void InvalidateView();
  void InvalidateRecords();
  void Changed();
  KeyValue ToKey(int field, const QVariant& value) const;
  std::vector<KeyValue> ToKeys(const QVariantList& values) const;
  // Compares a record's field with a key value.
  int CompareKey(int record, int field, const KeyValue& key) const;
  int CompareRecords(int a, int b, int field) const;
  bool SameGroup(int a, int b, int level) const;
  void StoreBuffer(int record);
  Cell ConvertValue(int field, const QVariant& value, bool* null);
  const std::vector<double>& Prefix(int field) const;

  QString name_;
  QList<FieldDef> fields_;
  QHash<QString, int> field_index_;
  std::vector<Column> columns_;
  int records_ = 0;
  quint64 records_version_ = 0;
  CalcFields calc_;

  std::vector<KeyOrder> orders_;
  QString order_;
  bool range_active_ = false;
  std::vector<KeyValue> range_low_, range_high_;
  QString condition_text_;
  Condition condition_;
  bool filtered_ = false;

  struct GroupSumDef {
    QString name;
    int field;
    int level;
  };
  std::vector<GroupSumDef> sums_;

  // The view, built on first use after a change.
  mutable bool view_valid_ = false;
  mutable std::vector<int> view_;
  mutable std::map<int, std::vector<double>> prefix_;  // running sums per field
  mutable std::optional<std::vector<int>> group_starts_;
  mutable int pos_ = 0;
  // The record to find again when the view is rebuilt; -1: keep the position.
  mutable int follow_record_ = -1;

  State state_ = State::kBrowse;
  int edit_record_ = -1;  // the record Edit started on
  Buffer buffer_;

  int disabled_ = 0;
  bool pending_change_ = false;
  int next_listener_ = 1;
  std::map<int, Listener> listeners_;
};

struct RecordTable::ViewState {
  QString order;
  bool range_active = false;
  std::vector<KeyValue> low, high;
  int current = -1;
};

}  // namespace ravell
