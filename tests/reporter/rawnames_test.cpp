// Names holding bytes that are not UTF-8 pass the reporter's consolidation,
// loading, grouping and write-back byte for byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../support/daylogline.h"
#include "../support/rawnames.h"
#include "../support/recordingmessages.h"
#include "analysis/totals.h"
#include "common/atomicfile.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "data/logtables.h"
#include "data/savedaytoxml.h"
#include "data/startup.h"

namespace ravell {
namespace {

using namespace testing;  // the raw names

// Every record in this test is dated this day, so all of them land in one day log file.
const QDate kDay(2024, 1, 2);

// Builds one tracker day log line for kDay; the name and project go in as raw bytes so they reach
// the file untouched.
QByteArray Record(const char* start, const char* end, const char* delta, const QByteArray& name,
                  const QByteArray& project, const char* id, const char* rate) {
  return DayLogLine(kDay, start, end, delta, name, project, id, rate);
}

TEST(RawNamesReporterTest, ConsolidatedLoadedGroupedAndWrittenBackByteForByte) {
  // Five records in start order whose names and projects are the raw byte constants of the support
  // header. The first two share one project but have different names.
  const QByteArray day_log =
      Record("9:00:00", "10:00:00", "1:00:00", kCafeE9, kCafeE9, "20240102000001", "1000") +
      Record("10:00:00", "10:30:00", "0:30:00", kCafeE8, kCafeE9, "20240102000002", "1000") +
      Record("11:00:00", "11:15:00", "0:15:00", kCutOff, kOverlong, "20240102000003", "0") +
      Record("12:00:00", "12:06:00", "0:06:00", kSurrogate, kHighBytes, "20240102000004", "0") +
      Record("13:00:00", "14:00:00", "1:00:00", kMixed, kMixed, "20240102000005", "300");
  QTemporaryDir folder;
  // The file goes where the startup looks for the day in the program folder.
  WriteFileAtomic(DayLogPath(folder.path(), kDay), day_log);
  ReporterTables tables;
  RecordingMessages messages;
  ReporterStartup startup(folder.path(), tables, messages);
  ASSERT_TRUE(startup.Run());
  // All five must load, so none of the byte sequences may make a record unreadable.
  ASSERT_EQ(startup.result().load.records, 5);

  RecordTable& log = tables.log_records;
  QList<QByteArray> names, projects;
  // Start order matches the order of the lines in the file, so the lists can be compared position
  // by position.
  log.SetOrder(kByTimeStart);
  for (log.First(); !log.Eof(); log.Next()) {
    // ToFileText turns the table's text back into file bytes; matching the constants shows that no
    // byte was lost on the way.
    names << ToFileText(log.Value("Name").toString());
    projects << ToFileText(log.Value("Project").toString());
  }
  EXPECT_EQ(names, (QList<QByteArray>{kCafeE9, kCafeE8, kCutOff, kSurrogate, kMixed}));
  EXPECT_EQ(projects, (QList<QByteArray>{kCafeE9, kCafeE9, kOverlong, kHighBytes, kMixed}));

  // Caf\xE9 and Caf\xE8 of one project are two groups of the day's totals.
  ShowDayTotals(tables, kDay);
  RecordTable& totals = tables.tasks_total;
  QList<QByteArray> grouped;
  for (totals.First(); !totals.Eof(); totals.Next()) {
    grouped << ToFileText(totals.Value("Project").toString()) + '|' +
                   ToFileText(totals.Value("Name").toString());
  }
  // Five groups for five records means no two different names were merged into one.
  EXPECT_EQ(grouped.size(), 5);
  EXPECT_TRUE(grouped.contains(kCafeE9 + '|' + kCafeE9));
  EXPECT_TRUE(grouped.contains(kCafeE9 + '|' + kCafeE8));

  // Each record written back holds the same bytes, in the reporter's form.
  QByteArray reporter_form = day_log;
  // The tracker's lines differ from the reporter's form only by TAB characters, so removing them
  // gives the expected rewrite.
  reporter_form.replace('\t', "");
  QByteArray lines;
  // Each record is composed into a reporter line in start order; joined together, they must equal
  // the file without its TABs.
  for (log.First(); !log.Eof(); log.Next()) lines += ComposeReporterLine(log, log.Current(), kDay);
  EXPECT_EQ(lines, reporter_form);
}

}  // namespace
}  // namespace ravell
