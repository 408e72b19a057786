// The reporter under a locale whose decimal separator is a comma: rates from
// the day logs, earnings and the day file it writes back are the same.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../support/daylogline.h"
#include "../support/decimalcomma.h"
#include "../support/recordingmessages.h"
#include "analysis/totals.h"
#include "common/atomicfile.h"
#include "common/timetext.h"
#include "data/logtables.h"
#include "data/savedaytoxml.h"
#include "data/startup.h"

namespace ravell {
namespace {

const QDate kDay(2024, 1, 2);

QByteArray Record(const char* start, const char* end, const char* delta, const char* name,
                  const char* rate) {
  return testing::DayLogLine(kDay, start, end, delta, name, "Design", QByteArray("20240102") + name,
                             rate, false);
}

TEST(DecimalCommaReporterTest, RatesEarningsAndTheWrittenDayIgnoreTheLocale) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(name);
    testing::DecimalCommaLocale locale(name);
    RAVELL_REQUIRE_DECIMAL_COMMA(locale);

    QTemporaryDir folder;
    // A rate with a fraction, as a hand-edited file may hold, still reads.
    WriteFileAtomic(DayLogPath(folder.path(), kDay),
                    Record("9:00:00", "10:30:00", "1:30:00", "000001", "1250") +
                        Record("11:00:00", "13:00:00", "2:00:00", "000002", "1250.5"));
    ReporterTables tables;
    testing::RecordingMessages messages;
    ReporterStartup startup(folder.path(), tables, messages);
    ASSERT_TRUE(startup.Run());
    ASSERT_EQ(startup.result().load.records, 2);

    RecordTable& log = tables.log_records;
    log.SetOrder(kByTimeStart);
    log.First();
    EXPECT_DOUBLE_EQ(log.Value("dRate").toDouble(), 18.75);  // 1.5 h at 12.50
    EXPECT_EQ(log.DisplayText(log.Current(), log.FieldIndex("dRate")), "18.75");
    log.Next();
    EXPECT_DOUBLE_EQ(log.Value("Rate").toDouble(), 1250.5);
    EXPECT_DOUBLE_EQ(log.Value("dRate").toDouble(), 25.01);

    const TotalsResult totals = ShowDayTotals(tables, kDay);
    EXPECT_NEAR(totals.rate, 43.76, 1e-9);
    // 1250.5 hundredths is written back rounded, halves to even.
    QByteArray lines;
    for (log.First(); !log.Eof(); log.Next())
      lines += ComposeReporterLine(log, log.Current(), kDay);
    EXPECT_EQ(lines, Record("9:00:00", "10:30:00", "1:30:00", "000001", "1250") +
                         Record("11:00:00", "13:00:00", "2:00:00", "000002", "1250"));
  }
}

}  // namespace
}  // namespace ravell
