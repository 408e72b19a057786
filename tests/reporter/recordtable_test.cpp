/*
 * Tests a record table's ordering, key ranges, group starts and group sums, and its editing,
 * deletion and conditions. They also cover deferred model resets, save/load round trips, rejection
 * of damaged saved bytes, 64-bit widening of integer columns, and shared text pools. A fixture of
 * five hand-written rows gives answers that can be checked by eye. A seeded random table of 300
 * rows is checked against a brute-force comparator that sorts, filters and groups the same key
 * fields independently. The helpers move the table's cursor and active order as a side effect, so
 * each check sets the order it needs first.
 */
#include "data/recordtable.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>

#include "../support/logrecord.h"
#include "common/atomicfile.h"
#include "common/error.h"
#include "data/logtables.h"
#include "data/rawbytes.h"
#include "data/recordtablemodel.h"

namespace ravell {
namespace {

// One log record's inputs. A null rate stands for a record without a rate, which the group rate
// sums treat as adding nothing.
struct Row {
  int year, month, day;
  QString start, delta, project, name;
  QVariant rate;
};

void AppendRow(RecordTable& table, const Row& row) {
  testing::AppendLogRecord(table, row.year, row.month, row.day, row.start, row.delta, row.project,
                           row.name, row.rate);
}

QStringList Walk(RecordTable& table, const QString& field) {
  QStringList values;
  // Reads through the active order and range only, and leaves the cursor at Eof, so callers must
  // call First again before reading a current record.
  for (table.First(); !table.Eof(); table.Next()) values << table.Value(field).toString();
  return values;
}

// A small table whose answers are written out by hand.
class SmallTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Appended out of every order, so each order must rearrange them; record indexes are 0 to 4 as
    // listed. Projects differing only in case test the text comparison, and record 3 has no rate.
    const Row rows[] = {
        {2024, 2, 1, "9:00:00", "1:00:00", "beta", "write", 1000},
        {2024, 1, 5, "14:00:00", "0:30:00", "Alpha", "review", 2000},
        {2024, 1, 5, "8:00:00", "0:15:00", "Alpha", "review", 2000},
        {2024, 1, 5, "10:00:00", "2:00:00", "alpha", "plan", QVariant()},
        {2023, 12, 31, "23:00:00", "0:45:00", "Beta", "write", 1000},
    };
    for (const Row& row : rows) AppendRow(log_, row);
  }
  ReporterTables tables_;
  RecordTable& log_ = tables_.log_records;
};

TEST_F(SmallTableTest, OrdersRangesGroupsAndSums) {
  log_.SetOrder(kTasksByProject);
  // Texts order without regard to case first, then by case.
  EXPECT_EQ(Walk(log_, "Project"), (QStringList{"Beta", "Alpha", "Alpha", "alpha", "beta"}));

  log_.SetOrder(kByTimeStart);
  // Under kByTimeStart, 8:00 comes before 10:00, so start times compare as times, not as text.
  // Seconds is derived from the delta: 0:45:00 gives 2700.
  EXPECT_EQ(Walk(log_, "Seconds"), (QStringList{"2700", "900", "7200", "1800", "3600"}));

  log_.SetOrder(kProjectsByDate);
  // kProjectsByDate keys on project, then name, then date: the three Alpha/alpha records come
  // before the two Beta/beta ones.
  EXPECT_EQ(Walk(log_, "Name"), (QStringList{"review", "review", "plan", "write", "write"}));

  // One day: 5 January 2024, given as texts.
  log_.SetOrder(kTasksByProject);
  // Range bounds given as text are converted to the key fields' types; only the three 5 January
  // records remain.
  log_.SetRange({"2024", "1", "5"}, {"2024", "1", "5"});
  ASSERT_EQ(log_.Count(), 3);
  // The current record is record 2. At level 3 (day) it starts the day group; at level 5 it starts
  // the Alpha review name group.
  log_.First();  // Alpha review (8:00, 14:00), then alpha plan
  EXPECT_TRUE(log_.IsFirstInGroup(3));
  EXPECT_TRUE(log_.IsFirstInGroup(5));
  EXPECT_DOUBLE_EQ(log_.GroupSum("SumTime3"), 900 + 1800 + 7200);
  EXPECT_DOUBLE_EQ(log_.GroupSum("SumTime4"), 900 + 1800);
  // The expectations imply dRate = seconds × rate / 360000. For example, 900 × 2000 / 360000 = 5
  // and 1800 × 2000 / 360000 = 10.
  EXPECT_DOUBLE_EQ(log_.GroupSum("SumRate4"), 5.0 + 10.0);
  log_.Next();
  EXPECT_FALSE(log_.IsFirstInGroup(5));
  log_.Next();
  // "alpha" differs from "Alpha" only by case, yet it starts a new project group at level 4, so
  // grouping compares case exactly.
  EXPECT_TRUE(log_.IsFirstInGroup(4));
  EXPECT_FALSE(log_.IsFirstInGroup(3));
  EXPECT_DOUBLE_EQ(log_.GroupSum("SumRate5"), 0);  // no rate: adds nothing

  // Choosing the active order keeps the range; another one drops it.
  log_.SetOrder(kTasksByProject);
  EXPECT_EQ(log_.Count(), 3);
  log_.SetOrder(kByTimeStart);
  EXPECT_EQ(log_.Count(), 5);

  // An unknown order name throws Error, and a range bound that cannot be converted throws
  // ConvertError.
  EXPECT_THROW(log_.SetOrder("NoSuchOrder"), Error);
  EXPECT_THROW(log_.SetRange({"2024", "x"}, {"2024", "1"}), ConvertError);
}

TEST_F(SmallTableTest, ChangesKeepDerivedFieldsAndOrdersCurrent) {
  log_.SetOrder(kByTimeStart);
  // FindKey takes typed key values for the active order, places the cursor on the match and
  // returns whether one was found.
  ASSERT_TRUE(log_.FindKey({2024, 1, 5, "10:00:00"}));
  EXPECT_EQ(log_.Value("Name").toString(), QStringLiteral("plan"));

  // Changing TimeStart changes this record's key, so Post must re-sort the view and keep the
  // cursor on the same record.
  log_.Edit();
  log_.SetValue("TimeStart", "7:00:00");
  log_.SetValue("TimeDelta", "0:00:59");
  log_.SetValue("Rate", 3600);
  log_.Post();
  // Still the changed record, now first of its day.
  EXPECT_EQ(log_.Value("Name").toString(), QStringLiteral("plan"));
  // The derived fields are recomputed at Post: 0:00:59 gives 59 seconds, and 59 × 3600 / 360000
  // gives 0.59.
  EXPECT_EQ(log_.Value("Seconds").toInt(), 59);
  EXPECT_DOUBLE_EQ(log_.Value("dRate").toDouble(), 0.59);
  log_.SetRange({2024, 1, 5}, {2024, 1, 5});
  EXPECT_EQ(Walk(log_, "Name"), (QStringList{"plan", "review", "review"}));

  log_.First();
  // Delete removes the record from both the view (3 to 2) and the stored records (5 to 4), and
  // moves the cursor to the next record of the view.
  log_.Delete();
  EXPECT_EQ(log_.Count(), 2);
  EXPECT_EQ(log_.record_count(), 4);
  EXPECT_EQ(log_.Value("Name").toString(), QStringLiteral("review"));
  EXPECT_FALSE(log_.FindKey({2024, 1, 5, "7:00:00"}));

  // A condition is stored as display text plus a predicate over raw records, and it has no effect
  // until SetFiltered(true).
  log_.SetCondition("Project = 'beta'", [](const RecordTable& table, int record) {
    return table.Text(record, log_field::kProject) == QLatin1String("beta");
  });
  log_.CancelRange();
  EXPECT_EQ(log_.Count(), 4);  // the condition is off
  log_.SetFiltered(true);
  // The predicate compares case exactly, so only the 2024 "beta" record passes; the 2023 "Beta"
  // record does not.
  EXPECT_EQ(Walk(log_, "Year"), QStringList{"2024"});
  EXPECT_EQ(log_.condition_text(), QStringLiteral("Project = 'beta'"));
}

TEST_F(SmallTableTest, SuspendedUpdatesReachTheModelOnceOnResume) {
  // The model's row count follows the table's view and is updated only through model resets.
  RecordTableModel model(log_);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  EXPECT_EQ(model.rowCount(), 5);

  // Between DisableControls and EnableControls, changes to order, range and records send nothing
  // to the model.
  log_.DisableControls();
  log_.SetOrder(kByTimeStart);
  log_.SetRange({2024, 1, 5}, {2024, 1, 5});
  log_.First();
  log_.Delete();
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(model.rowCount(), 5);  // still what the grid showed
  // The model still reports five rows while the table's view holds two, and reading each of those
  // stale rows must not fail.
  for (int row = 0; row < model.rowCount(); ++row) model.data(model.index(row, 0));  // safe
  // EnableControls sends one reset covering every change made while controls were disabled.
  log_.EnableControls();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(model.rowCount(), 2);

  // With controls enabled, one append causes exactly one reset straight away.
  AppendRow(log_, {2024, 1, 5, "6:00:00", "0:01:00", "Alpha", "early", 100});
  EXPECT_EQ(resets.count(), 2);
  EXPECT_EQ(model.rowCount(), 3);
}

// --- Saved and loaded back, as the start-up snapshot keeps them.

QByteArray Saved(const RecordTable& table, const QString& path) {
  // Records are written before orders, the same sequence Load reads them in. Flush comes before
  // Commit so buffered bytes are in the file before it is committed.
  AtomicFileWriter file(path);
  RawWriter out(file);
  table.SaveRecords(out);
  table.SaveOrders(out);
  out.Flush();
  file.Commit();
  return ReadWholeFile(path);
}

bool Load(RecordTable& table, const QByteArray& bytes) {
  RawReader in(bytes);
  // Loading counts as a success only if both parts load and every byte is consumed, so trailing
  // bytes count as failure too.
  return table.LoadRecords(in) && table.LoadOrders(in) && in.left() == 0;
}

// Every value, text id, text (a null one too) and built order, as text.
QStringList Contents(RecordTable& table) {
  // Each record becomes one line: "-" for a null value, "id:text" for a text field with "~" for a
  // null text, and the integer otherwise. Then each order is added as its name and its view's
  // record indexes, which makes every order active in turn.
  QStringList lines;
  for (int r = 0; r < table.record_count(); ++r) {
    QString line;
    for (int f = 0; f < table.field_count(); ++f) {
      if (table.IsNull(r, f)) {
        line += "|-";
      } else if (table.fields()[f].type == FieldType::kText) {
        const QString& text = table.Text(r, f);
        line += QStringLiteral("|%1:%2%3").arg(table.TextId(r, f)).arg(text.isNull() ? "~" : text);
      } else {
        line += u'|' + QString::number(table.Int(r, f));
      }
    }
    lines << line;
  }
  for (const QString& order : table.OrderNames()) {
    table.SetOrder(order);
    lines << order;
    for (int r : table.ViewRecords()) lines.last() += u' ' + QString::number(r);
  }
  return lines;
}

TEST_F(SmallTableTest, SavedRecordsLoadBackAsTheyWere) {
  // Record 5 has a non-ASCII name, an empty project and no rate. Record 6 below sets only a year
  // and a null name.
  testing::AppendLogRecord(log_, QDate(2024, 3, 1), "8:00:00", "9:00:00", "1:00:00", "", "ünï",
                           QVariant(), "id-1");
  log_.Append();
  log_.SetValue("Year", 2024);
  log_.SetValue("Name", QString());  // a null text in the pool
  log_.Post();
  // Orders are built before saving so that their views are part of the saved bytes.
  log_.BuildOrders();
  QTemporaryDir dir;
  const QByteArray bytes = Saved(log_, dir.filePath("table"));
  // Held on the heap so the loaded table can be destroyed while copies of its texts are still
  // held.
  auto loaded = std::make_unique<ReporterTables>();
  ASSERT_TRUE(Load(loaded->log_records, bytes));
  EXPECT_EQ(Contents(loaded->log_records), Contents(log_));

  // The loaded texts share one block: a copy kept outlives the table, and
  // changing a copy changes no other text.
  const int name = log_field::kName;
  QString kept = loaded->log_records.Text(5, name);
  QString changed = loaded->log_records.Text(0, name);
  // Changing a copy taken from the table detaches it, so the table's own texts stay as they were.
  changed += "d";
  changed[0] = u'W';
  EXPECT_EQ(loaded->log_records.Text(0, name), QStringLiteral("write"));
  EXPECT_EQ(loaded->log_records.Text(1, name), QStringLiteral("review"));
  loaded.reset();
  EXPECT_EQ(kept, QStringLiteral("ünï"));
  // Reading the kept copy's UTF-16 data after its table is gone shows the copy does not depend on
  // the table's storage.
  EXPECT_EQ(QString::fromUtf16(kept.utf16()), QStringLiteral("ünï"));
  EXPECT_EQ(changed, QStringLiteral("Writed"));
}

// Cut anywhere, or with any four bytes made a huge count, the saved records
// are refused whole, and no count is believed beyond the bytes that follow.
TEST_F(SmallTableTest, SavedRecordsCutShortOrOvercountedAreRefused) {
  log_.BuildOrders();
  QTemporaryDir dir;
  const QByteArray bytes = Saved(log_, dir.filePath("table"));
  ReporterTables tables;
  RecordTable& table = tables.log_records;
  // Every proper prefix must fail, and it must leave zero records, so no partly loaded table
  // remains.
  for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(Load(table, bytes.left(cut))) << cut;
    EXPECT_EQ(table.record_count(), 0);
  }
  // Each window of four bytes is overwritten in native byte order with a large count. If the
  // patched bytes still load, the window did not hold a count, and all five records must be
  // present.
  for (const qint32 huge : {0x7fffffff, 1 << 26, 0x10000}) {
    for (qsizetype at = 0; at + 4 <= bytes.size(); ++at) {
      QByteArray patched = bytes;
      std::memcpy(patched.data() + at, &huge, 4);
      if (Load(table, patched)) EXPECT_EQ(table.record_count(), 5) << at;
    }
  }
  // After every failed attempt, the same table still loads the intact bytes exactly.
  ASSERT_TRUE(Load(table, bytes));
  EXPECT_EQ(Contents(table), Contents(log_));
}

// Whole numbers are held in 32 bits until one does not fit: then its column
// holds 64, and every value, order, copy and saved table stays exact.
TEST_F(SmallTableTest, ValuesBeyondThirtyTwoBitsKeepEveryValueExact) {
  const int delta = log_field::kTimeDelta, seconds = log_field::kSeconds;
  // huge is 5 × 2^40 and below is −3 × 2^33; both lie outside the 32-bit range.
  const qint64 huge = qint64{5} << 40, below = -(qint64{3} << 33);
  const QStringList before = Contents(log_);
  for (const qint64 value : {huge, below}) {
    log_.Append();
    log_.SetValue("Year", 2024);
    log_.SetValue("TimeDelta", value);
    log_.Post();
  }
  const QStringList after = Contents(log_);
  // Widening the column to 64 bits must leave the first five records' flattened contents
  // unchanged.
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(before[r] == after[r]) << r;
  EXPECT_EQ(log_.Int(5, delta), huge);
  EXPECT_EQ(log_.Int(6, delta), below);
  // Seconds is the delta divided by 1000; the delta is in milliseconds, since 1:00:00 is held as
  // 3'600'000.
  EXPECT_EQ(log_.Int(5, seconds), huge / 1000);
  EXPECT_EQ(log_.Int(6, seconds), below / 1000);
  log_.DefineOrder("ByDelta", {"TimeDelta"});
  log_.SetOrder("ByDelta");
  // Deltas ascending: below (6), then 0:15, 0:30, 0:45, 1:00, 2:00 (records 2, 1, 4, 0, 3), then
  // huge (5).
  EXPECT_EQ(log_.ViewRecords(), (std::vector<int>{6, 2, 1, 4, 0, 3, 5}));

  // Saved and loaded as held.
  QTemporaryDir dir;
  ReporterTables loaded;
  // Defined before loading so both tables list the same orders, which Contents compares.
  loaded.log_records.DefineOrder("ByDelta", {"TimeDelta"});
  ASSERT_TRUE(Load(loaded.log_records, Saved(log_, dir.filePath("table"))));
  EXPECT_EQ(Contents(loaded.log_records), Contents(log_));

  // Copied into a table whose column is still narrow, and changed there.
  RecordTable& display = tables_.display_log;
  // Records 0, 5 and 6 are copied, with the display's TimeDelta filled from the log's delta. The
  // 64-bit values arrive in a column still holding 32-bit values.
  display.AppendCopies(log_, {0, 5, 6}, {{display_field::kTimeDelta, delta}});
  EXPECT_EQ(display.Int(0, display_field::kTimeDelta), 3'600'000);
  EXPECT_EQ(display.Int(1, display_field::kTimeDelta), huge);
  EXPECT_EQ(display.Int(2, display_field::kTimeDelta), below);
  display.SetOrder(QString());
  display.First();
  display.Edit();
  display.SetValue(display_field::kTimeDelta, huge + 1);
  display.Post();
  EXPECT_EQ(display.Int(0, display_field::kTimeDelta), huge + 1);
  // Deleting record 1 shifts the later records down, so below moves from index 2 to index 1.
  display.DeleteRecord(1);
  EXPECT_EQ(display.Int(1, display_field::kTimeDelta), below);

  // Emptied, the table holds narrow values again.
  log_.Clear();
  AppendRow(log_, {2024, 2, 1, "9:00:00", "1:00:00", "beta", "write", 1000});
  EXPECT_EQ(log_.Int(0, delta), 3'600'000);
  EXPECT_EQ(log_.Int(0, log_field::kYear), 2024);
}

// Texts packed into a shared block: a table that shares the pool and then
// adds texts of its own writes none into the other's block.
TEST(TextPoolTest, PackedTextsOfSharedPoolsStayApart) {
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  RecordTable& display = tables.display_log;
  const int id = log_field::kTaskId;
  // A new text gets the next id of its pool, starting at 0.
  EXPECT_EQ(log.AddDistinctLatin1(id, "first"), 0);
  EXPECT_EQ(log.AddDistinctLatin1(id, "second"), 1);
  // After sharing, each table adds its own text and each gets id 2, so the pools diverge and
  // neither text is visible in the other pool.
  display.ShareTexts(display_field::kTaskId, log, id);
  EXPECT_EQ(display.AddDistinctLatin1(display_field::kTaskId, "display"), 2);
  EXPECT_EQ(log.AddDistinctLatin1(id, "log"), 2);
  // Longer than the field: cut to it and found again as the same text.
  const QByteArray long_id(40, 'x');
  // A 40-character text is cut to 20 characters, and adding the same long text again finds that
  // cut text.
  const int cut = log.AddDistinctLatin1(id, long_id);
  EXPECT_EQ(log.AddDistinctLatin1(id, long_id), cut);
  EXPECT_EQ(log.Pool(id).Text(cut), QString(20, u'x'));
  QString kept = log.Pool(id).Text(2);
  const QStringList texts = {"first", "second", "log"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log.Pool(id).Text(i), texts[i]);
  EXPECT_EQ(display.Pool(display_field::kTaskId).Text(2), QStringLiteral("display"));
  // The copy taken before Clear keeps its text after the pool is emptied.
  log.Clear();
  EXPECT_EQ(kept, QStringLiteral("log"));
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(kept.utf16())),
            QStringLiteral("log"));
}

// --- Against brute force on a random table.

struct Brute {
  // A reference comparator that compares two records field by field over the first level key
  // fields.
  const RecordTable& table;
  std::vector<int> fields;

  int Compare(int a, int b, int level) const {
    for (int k = 0; k < level; ++k) {
      const int f = fields[static_cast<size_t>(k)];
      const int c = CompareField(a, b, f);
      if (c != 0) return c;
    }
    return 0;
  }
  int CompareField(int a, int b, int f) const {
    const bool na = table.IsNull(a, f), nb = table.IsNull(b, f);
    // A null sorts before any value, and two nulls compare equal.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (table.fields()[f].type) {
      case FieldType::kText:
        return CompareText(table.Text(a, f), table.Text(b, f));
      case FieldType::kDouble:
        // Doubles compare with <, so −0.0 and 0.0 compare equal.
        return table.Double(a, f) < table.Double(b, f) ? -1
                                                       : table.Double(b, f) < table.Double(a, f);
      default:
        return table.Int(a, f) < table.Int(b, f) ? -1 : table.Int(b, f) < table.Int(a, f);
    }
  }
};

TEST(RecordTableRandomTest, AgreesWithBruteForce) {
  // The fixed seed makes the random table and trials the same on every run.
  std::mt19937 random(20240607);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  // Projects include case variants, an accented text and an empty text. Rates are null about one
  // time in five, sometimes −0.0, and otherwise multiples of 12.5.
  const QStringList projects = {"alpha", "Alpha", "beta", "Gamma", "\u00e9t\u00e9", ""};
  const QStringList names = {"plan", "Plan", "review", "write", "Zed"};
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  for (int i = 0; i < 300; ++i) {
    AppendRow(log, {2022 + pick(3), 1 + pick(3), 1 + pick(4),
                    QStringLiteral("%1:%2:00").arg(pick(24)).arg(pick(60), 2, 10, QChar('0')),
                    QStringLiteral("0:%1:%2")
                        .arg(pick(60), 2, 10, QChar('0'))
                        .arg(pick(60), 2, 10, QChar('0')),
                    projects[pick(projects.size())], names[pick(names.size())],
                    pick(5) == 0   ? QVariant()
                    : pick(9) == 0 ? QVariant(-0.0)
                                   : QVariant(12.5 * pick(30))});
  }
  // A key with a double, whose values order by their ranks.
  log.DefineOrder("ByRate", {"Rate", "Name", "Seconds"});
  const int seconds = log.FieldIndex("Seconds"), d_rate = log.FieldIndex("dRate");

  for (const QString& order : log.OrderNames()) {
    SCOPED_TRACE(order.toStdString());
    log.SetOrder(order);
    // Any order's key fields, found by walking one record's key.
    std::vector<int> key_fields;
    // Key fields for each order are written out by hand. The final branch covers kTasksByProject
    // and any other order.
    if (order == QLatin1String("ByRate")) {
      key_fields = {log_field::kRate, log_field::kName, log_field::kSeconds};
    } else if (order == kByTimeStart) {
      key_fields = {log_field::kYear, log_field::kMonth, log_field::kDay, log_field::kTimeStart};
    } else if (order == kProjectsByDate) {
      key_fields = {log_field::kProject, log_field::kName, log_field::kYear, log_field::kMonth,
                    log_field::kDay};
    } else {
      key_fields = {log_field::kYear, log_field::kMonth, log_field::kDay, log_field::kProject,
                    log_field::kName};
    }
    const int levels = static_cast<int>(key_fields.size());
    const Brute brute{log, key_fields};

    std::vector<int> expected(static_cast<size_t>(log.record_count()));
    std::iota(expected.begin(), expected.end(), 0);
    // A stable sort leaves equal keys in record-index order, so the table's view must break ties
    // the same way.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return brute.Compare(a, b, levels) < 0; });
    ASSERT_EQ(log.ViewRecords(), expected);

    for (int trial = 0; trial < 25; ++trial) {
      // A range over the first k key fields, bounded by two random records' keys.
      const int k = 1 + pick(std::min(3, levels));
      int low = pick(log.record_count()), high = pick(log.record_count());
      // Swapped so that low's key is not above high's at level k.
      if (brute.Compare(low, high, k) > 0) std::swap(low, high);
      QVariantList low_values, high_values;
      for (int i = 0; i < k; ++i) {
        low_values << log.RecordValue(low, key_fields[static_cast<size_t>(i)]);
        high_values << log.RecordValue(high, key_fields[static_cast<size_t>(i)]);
      }
      log.SetRange(low_values, high_values);
      std::vector<int> in_range;
      for (int r : expected) {
        // Filtering the sorted list keeps its order, giving the view the range must produce.
        if (brute.Compare(r, low, k) >= 0 && brute.Compare(r, high, k) <= 0) in_range.push_back(r);
      }
      ASSERT_EQ(log.ViewRecords(), in_range) << "trial " << trial;

      // First-of-group and sums at every level, for every record of the view.
      int p = 0;
      for (log.First(); !log.Eof(); log.Next(), ++p) {
        const int r = in_range[static_cast<size_t>(p)];
        for (int level = 1; level <= levels; ++level) {
          bool first = true;
          double time = 0, rate = 0;
          for (int q = 0; q < static_cast<int>(in_range.size()); ++q) {
            const int other = in_range[static_cast<size_t>(q)];
            // Records equal to r up to this level form its group. r is first if no group member
            // comes earlier in the view, and the sums run over the whole group.
            if (brute.Compare(other, r, level) != 0) continue;
            if (q < p) first = false;
            time += log.Int(other, seconds);
            if (!log.IsNull(other, d_rate)) rate += log.Double(other, d_rate);
          }
          ASSERT_EQ(log.IsFirstInGroup(level), first) << "level " << level;
          // GroupStartLevels holds, for each view position, the lowest level at which that record
          // starts a group, so "≤ level" equals first.
          ASSERT_EQ(log.GroupStartLevels()[static_cast<size_t>(p)] <= level, first)
              << "level " << level;
          // Sum fields exist only for levels 1 to 5.
          if (level <= 5) {
            ASSERT_DOUBLE_EQ(log.GroupSum(QStringLiteral("SumTime%1").arg(level)), time);
            // Checked with a tolerance, since the table may add the rates in a different sequence.
            ASSERT_NEAR(log.GroupSum(QStringLiteral("SumRate%1").arg(level)), rate, 1e-9);
          }
        }
      }

      // Find by key: the first record of the view with those first fields.
      const int target = pick(log.record_count());
      QVariantList key;
      for (int i = 0; i < k; ++i)
        key << log.RecordValue(target, key_fields[static_cast<size_t>(i)]);
      const auto found = std::find_if(in_range.begin(), in_range.end(),
                                      [&](int r) { return brute.Compare(r, target, k) == 0; });
      ASSERT_EQ(log.FindKey(key), found != in_range.end());
      if (found != in_range.end()) {
        // On success the cursor is on the first matching record of the view.
        ASSERT_EQ(log.Current(), *found);
      }
    }
    // The range is dropped before the next order is made active.
    log.CancelRange();
  }
}

}  // namespace
}  // namespace ravell
