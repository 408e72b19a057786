/*
 * Checks how LoadLogRecords reads <TaskInstance> records from a <RAVTotal> byte stream into the
 * reporter's log table, and which derived fields the tables compute. Record builds one record with
 * fixed times and project, and Total wraps records in <RAVTotal>. Each test loads the result and
 * reads the table back through First, Next, Eof and Value. One test feeds randomly built, damaged
 * input to both the default quick scan and the general reader, then compares full dumps of the two
 * tables made by Dump. The last tests cover month-name conversion and the display table, whose
 * Post fills derived fields that RecordTableModel then formats.
 */
#include "data/logtables.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <map>
#include <random>
#include <set>

#include "data/recordtablemodel.h"

namespace ravell {
namespace {

// Only the date, delta, name and Rate element vary; the TaskId joins year, month and day unpadded
// ("2024", "3", "7" give "202437"), and an empty rate_element leaves the record with no Rate at
// all.
QByteArray Record(const QByteArray& year, const QByteArray& month, const QByteArray& day,
                  const QByteArray& delta, const QByteArray& name, const QByteArray& rate_element) {
  return "<TaskInstance><Prolog></Prolog><Year>" + year + "</Year><Month>" + month +
         "</Month><Day>" + day + "</Day><TimeStart>9:00:00</TimeStart><TimeEnd>9:00:00</TimeEnd>" +
         "<TimeDelta>" + delta + "</TimeDelta><Name>" + name + "</Name><Project>P</Project>" +
         "<TaskId>" + year + month + day + "</TaskId>" + rate_element + "</TaskInstance>\r\n";
}

QByteArray Total(const QByteArray& records) {
  return "<RAVTotal>\r\n" + records + "</RAVTotal>\r\n";
}

TEST(LoadLogRecordsTest, StoredAndDerivedFields) {
  // The expected earnings fit dRate = Rate / 100 × hours: 1250 / 100 × 1.5 h = 18.75, and 12.5 /
  // 100 × 2 h = 0.25. Seconds is the TimeDelta, so 1:30:00 gives 5400.
  const struct {
    QByteArray delta, rate_element;
    int seconds;
    QVariant d_rate;  // null: no value
  } cases[] = {
      {"1:30:00", "<Rate>1250</Rate>", 5400, 18.75},
      {"0:00:59", "<Rate>0</Rate>", 59, 0.0},
      {"0:00:59", "", 59, QVariant()},               // no Rate: no earnings
      {"2:00:00", "<Rate>12.5</Rate>", 7200, 0.25},  // a rate with a fraction still reads
  };
  for (const auto& c : cases) {
    // A fresh set of tables for each case, so no case sees an earlier case's rows.
    ReporterTables tables;
    RecordTable& log = tables.log_records;
    const LoadStats stats =
        LoadLogRecords(Total(Record("2024", "3", "7", c.delta, "T", c.rate_element)), log);
    SCOPED_TRACE(c.delta.toStdString() + " " + c.rate_element.toStdString());
    ASSERT_EQ(stats.records, 1);
    log.First();
    EXPECT_EQ(log.Value("Seconds").toInt(), c.seconds);
    // With no Rate element, both the stored Rate and the derived dRate stay null rather than zero;
    // a Rate of 0 still gives a dRate of 0.0.
    if (c.d_rate.isNull()) {
      EXPECT_TRUE(log.Value("dRate").isNull());
      EXPECT_TRUE(log.Value("Rate").isNull());
    } else {
      EXPECT_DOUBLE_EQ(log.Value("dRate").toDouble(), c.d_rate.toDouble());
    }
    EXPECT_EQ(log.Value("RecordDate").toDate(), QDate(2024, 3, 7));
    EXPECT_EQ(log.Value("TimeStart").toTime(), QTime(9, 0));
  }
}

TEST(LoadLogRecordsTest, DaysCountAcrossTheYearEnd) {
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  // The January record comes first in the input, yet First finds December: the loaded table is
  // ordered by date. Days must rise by exactly one from 31 December 2023 to 1 January 2024, so it
  // does not restart with the year.
  LoadLogRecords(Total(Record("2024", "1", "1", "0:01:00", "b", "") +
                       Record("2023", "12", "31", "0:01:00", "a", "")),
                 log);
  log.First();
  const int december = log.Value("Days").toInt();
  log.Next();
  EXPECT_EQ(log.Value("Days").toInt(), december + 1);
  EXPECT_EQ(log.Value("Year").toInt(), 2024);
}

TEST(LoadLogRecordsTest, ToleratesMarkupInNamesAndSkipsUnreadableRecords) {
  // Four records load: the two names holding markup, the empty name (read back as Undefined) and
  // the record after the junk. Five are skipped: a 25-hour delta, 30 February, a non-numeric Day,
  // a record with only Year and Month, and a year that would read as 2024 if it wrapped at 2^32.
  const QByteArray records =
      Record("2024", "1", "2", "0:10:00", "a<b>&c", "<Rate>100</Rate>") +
      Record("2024", "1", "2", "0:10:00", "See <TaskInstance> doc", "") +
      Record("2024", "1", "2", "0:10:00", "", "") +                           // empty name
      Record("2024", "1", "3", "25:00:00", "bad time", "") +                  // skipped
      Record("2023", "2", "30", "0:10:00", "no such date", "") +              // skipped
      Record("2024", "1", "x", "0:10:00", "day not a number", "") +           // skipped
      "<TaskInstance><Year>2024</Year><Month>1</Month></TaskInstance>\r\n" +  // skipped
      Record("4294969320", "1", "2", "0:10:00", "year 2^32 + 2024", "") +     // skipped
      "\t junk <x> \t" + Record("2024", "1", "4", "0:20:00", "after junk", "");
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  const QByteArray total = Total(records);
  // Two sources: the first record alone, then the rest.
  const std::vector<qsizetype> starts = {0, total.indexOf("<TaskInstance>", 20)};
  const LoadStats stats = LoadLogRecords(total, log, nullptr, &starts);
  EXPECT_EQ(stats.records, 4);
  EXPECT_EQ(stats.skipped, 5);
  // Each loaded record is tagged with the index of the source its bytes begin in, and all five
  // skips fall in source 1.
  EXPECT_EQ(stats.source_of_record, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(stats.skipped_in_source, (std::vector<int>{0, 5}));
  QStringList names;
  for (log.First(); !log.Eof(); log.Next()) names << log.Value("Name").toString();
  // Order "TasksByProject": date, project, then name.
  EXPECT_EQ(names, (QStringList{"a<b>&c", "See <TaskInstance> doc", "Undefined", "after junk"}));
  EXPECT_EQ(log.order(), QStringLiteral("TasksByProject"));
}

// Every cell of the table (value or "-", text ids with their texts) and the
// counts, so two loads compare as wholes.
QStringList Dump(const RecordTable& log, const LoadStats& stats) {
  // The first two lines hold the counts and the sources: source_of_record as space-separated
  // indexes, then each skipped_in_source after a slash, e.g. {0,1,1,1} and {0,5} give "0 1 1 1
  // /0/5".
  QStringList out;
  out << QStringLiteral("records %1 skipped %2 decoded %3")
             .arg(stats.records)
             .arg(stats.skipped)
             .arg(stats.decoded);
  QString sources;
  for (int source : stats.source_of_record) sources += QString::number(source) + u' ';
  for (int skipped : stats.skipped_in_source) sources += u'/' + QString::number(skipped);
  out << sources;
  for (int record = 0; record < log.record_count(); ++record) {
    QString line;
    for (int f = 0; f < log.field_count(); ++f) {
      if (log.IsNull(record, f)) {
        line += QStringLiteral("|-");
      } else if (log.fields()[f].type == FieldType::kText) {
        // Text cells print their pool id as well as their text, so two loads match only if they
        // gave the same ids in the same order.
        line += QStringLiteral("|%1:%2").arg(log.TextId(record, f)).arg(log.Text(record, f));
      } else {
        line += u'|' + QString::number(log.Int(record, f));  // doubles by their bits
      }
    }
    out << line;
  }
  // One line per text field with its pool size, so a load that stored extra texts differs even
  // when no cell shows them.
  for (int f = 0; f < log.field_count(); ++f) {
    if (log.fields()[f].type == FieldType::kText) out << QString::number(log.Pool(f).size());
  }
  return out;
}

// Records as the programs write them and every way of not being so: values
// holding tags, escaped bytes that read as "<" or "/", line ends, missing or
// repeated elements, stray text, junk between records, records cut short.
// The quick scan must read each exactly as the general reader does.
TEST(LoadLogRecordsTest, TheQuickScanReadsEveryRecordAsTheGeneralReader) {
  const QByteArray names[] = {"Plain",
                              "",
                              "a<b",
                              "a>b",
                              "^_C_^^_<_^ber",  // an escaped byte that reads as "<"
                              "x^_/_^Name>",
                              "x</Nam",
                              "cut</Name>after",
                              "See <TaskInstance> doc",
                              "end</TaskInstance>",
                              "two\r\nlines",
                              "<TaskInstance>\r\n",
                              "0123456789012345678901234567890"};
  // Empty and CR-LF entries are repeated so that pick, which draws uniformly by index, chooses
  // them more often.
  const QByteArray gaps[] = {"", "", "", "\t", " \r\n", "x", "<b>"};
  const QByteArray tails[] = {"\r\n",          "\r\n",  "",           "\t\r\n",
                              " junk <x>\r\n", "<Task", "</RAVTotal>"};
  // A fixed seed makes every run build the same 400 inputs, so any failure reproduces.
  std::mt19937 random(26);
  const auto pick = [&](const auto& list) {
    return list[random() % (sizeof(list) / sizeof(list[0]))];
  };
  for (int round = 0; round < 400; ++round) {
    QByteArray data = "<RAVTotal>\r\n";
    std::vector<qsizetype> starts;
    for (int r = 0; r < 12; ++r) {
      // About one record in four starts a new source at its first byte.
      if (random() % 4 == 0) starts.push_back(data.size());
      // TaskIds that repeat (20240102 followed by 0 to 4), an empty one, a name with tags or
      // escapes, and a 23-byte one.
      const QByteArray ids[] = {"20240102" + QByteArray::number(random() % 5), "", pick(names),
                                "01234567890123456789012"};
      // values[e] is written under element e, so this list follows DayLogElement's order. About
      // one start time and one delta in nine is invalid, and one rate in five has a fraction.
      QByteArray values[] = {"",
                             "2024",
                             QByteArray::number(1 + random() % 12),
                             QByteArray::number(1 + random() % 31),
                             random() % 9 ? "9:00:00" : "9:0x",
                             "9:30:00",
                             random() % 9 ? "0:30:00" : "25:00:00",
                             random() % 3 ? pick(names) : "Plain",
                             random() % 3 ? pick(names) : "Project",
                             pick(ids),
                             random() % 5 ? "1250" : "12.5"};
      QByteArray line = "<TaskInstance>";
      for (int e = 0; e < kDayLogElementCount; ++e) {
        const QByteArray name = DayLogElementName(static_cast<DayLogElement>(e));
        // Each element is left out 1 time in 30, preceded by a gap 1 time in 4, and repeated with
        // the value "again" 1 time in 40.
        if (random() % 30 == 0) continue;  // missing
        line += random() % 4 ? QByteArray() : pick(gaps);
        line += "<" + name + ">" + values[e] + "</" + name + ">";
        if (random() % 40 == 0) line += "<" + name + ">again</" + name + ">";
      }
      line += (random() % 6 ? QByteArray() : pick(gaps)) + "</TaskInstance>" + pick(tails);
      // About one record in 25 is cut at a random byte, so the next record follows a half record;
      // line is never empty here, since it begins with its tag.
      if (random() % 25 == 0) line.truncate(random() % line.size());
      data += line;
    }
    data += "</RAVTotal>\r\n";
    ReporterTables quick_tables, general_tables;
    // Both loads get the same bytes and starts; only the scan differs, and the first uses the
    // default.
    const LoadStats quick = LoadLogRecords(data, quick_tables.log_records, nullptr, &starts);
    const LoadStats general =
        LoadLogRecords(data, general_tables.log_records, nullptr, &starts, RecordScan::kGeneral);
    // On a mismatch the input is printed, so the failing round can be read.
    ASSERT_EQ(Dump(quick_tables.log_records, quick), Dump(general_tables.log_records, general))
        << data.toStdString();
  }
}

// A TaskId met again gets the id of its first: plain, escaped, with "^" or
// longer than the field (cut texts that meet are one text), and no two
// different texts share one.
TEST(LoadLogRecordsTest, EqualTaskIdsShareOneTextIdWhateverTheirBytes) {
  // Equal ids come in pairs, in raw bytes. The 25- and 21-byte ids are all cut to the same 20 z's
  // and must share one id, and the escaped pair must read back as its entry in texts.
  const QByteArray ids[] = {"A1",
                            "A1",
                            "^_C_^^_\x1C_^1",
                            "^_C_^^_\x1C_^1",
                            "x^y",
                            "x^y",
                            QByteArray(25, 'z'),
                            QByteArray(25, 'z'),
                            QByteArray(20, 'z') + "q",
                            "",
                            "",
                            "A2"};
  const QString texts[] = {"A1",
                           "A1",
                           "\u00dc1",
                           "\u00dc1",
                           "x^y",
                           "x^y",
                           QString(20, u'z'),
                           QString(20, u'z'),
                           QString(20, u'z'),
                           "",
                           "",
                           "A2"};
  QByteArray records;
  for (const QByteArray& id : ids) {
    records +=
        "<TaskInstance><Prolog></Prolog><Year>2024</Year><Month>1</Month><Day>2</Day>"
        "<TimeStart>9:00:00</TimeStart><TimeEnd>9:30:00</TimeEnd>"
        "<TimeDelta>0:30:00</TimeDelta><Name>N</Name><Project>P</Project><TaskId>" +
        id + "</TaskId><Rate>1250</Rate></TaskInstance>\r\n";
  }
  ReporterTables tables;
  RecordTable& log = tables.log_records;
  ASSERT_EQ(LoadLogRecords(Total(records), log).records, 12);
  // id_of keeps, for each text, the id of its first row; emplace leaves an existing entry alone,
  // so every later row is checked against that first id.
  std::map<QString, int> id_of;
  for (int r = 0; r < 12; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(log.Text(r, log_field::kTaskId), texts[r]);
    const auto [known, added] = id_of.emplace(texts[r], log.TextId(r, log_field::kTaskId));
    EXPECT_EQ(known->second, log.TextId(r, log_field::kTaskId));
  }
  // The six distinct texts must have six distinct ids; two texts sharing an id would shrink the
  // set.
  std::set<int> distinct;
  for (const auto& [text, id] : id_of) distinct.insert(id);
  EXPECT_EQ(distinct.size(), id_of.size());
}

TEST(MonthNamesTest, BothWays) {
  const struct {
    int number;
    QString name;
  } to_name[] = {{1, "January"}, {5, "May"}, {12, "December"}, {0, "Undefined"}, {13, "Undefined"}};
  // 0 and 13 both fall outside 1 to 12 and give Undefined.
  for (const auto& c : to_name) EXPECT_EQ(MonthToName(c.number), c.name) << c.number;
  const struct {
    QString name, number;
  } to_number[] = {
      {"January", "1"}, {"December", "12"}, {"may", "0"}, {"Undefined", "0"}, {"", "0"}};
  // NameToMonth returns the number as text, "0" for any unknown name; "may" gives "0", so the
  // match is case-sensitive.
  for (const auto& c : to_number) EXPECT_EQ(NameToMonth(c.name), c.number) << c.name.toStdString();
}

TEST(DisplayLogTest, AppendedRecordGetsItsDerivedFields) {
  ReporterTables tables;
  RecordTable& display = tables.display_log;
  // Values are set between Append and Post, and the derived fields are checked after Post.
  display.Append();
  display.SetValue("Year", "2024");
  display.SetValue("Month", 5);
  display.SetValue("Day", 31);
  display.SetValue("TimeDelta", "1:30:00");
  display.SetValue("Rate", 1250);
  display.SetValue("Name", "Task");
  display.SetValue("Project", "Project");
  display.Post();
  EXPECT_EQ(display.Value("sMonth").toString(), QStringLiteral("May"));
  EXPECT_EQ(display.Value("Seconds").toInt(), 5400);
  EXPECT_EQ(display.Value("RecordDate").toDate(), QDate(2024, 5, 31));

  // The grid model shows labels and formatted values.
  RecordTableModel model(display);
  ASSERT_EQ(model.rowCount(), 1);
  // dRate shows under the header Rate, and 1250 over 1:30:00 formats as 18.75, as in the loaded
  // log.
  const int d_rate = display.FieldIndex("dRate");
  EXPECT_EQ(model.headerData(d_rate, Qt::Horizontal).toString(), QStringLiteral("Rate"));
  EXPECT_EQ(model.data(model.index(0, d_rate)).toString(), QStringLiteral("18.75"));
  EXPECT_EQ(model.data(model.index(0, display.FieldIndex("TimeDelta"))).toString(),
            QStringLiteral("1:30:00"));

  // A change recomputes them.
  display.Edit();
  display.SetValue("Month", 13);
  display.SetValue("TimeDelta", "0:00:59");
  display.Post();
  EXPECT_EQ(display.Value("sMonth").toString(), QStringLiteral("Undefined"));
  EXPECT_EQ(display.Value("Seconds").toInt(), 59);
  EXPECT_TRUE(display.Value("RecordDate").isNull());
}

}  // namespace
}  // namespace ravell
