// The tracker started under a locale whose decimal separator is a comma:
// rates, earnings, totals and the day log come out as under any other.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "../support/daylogline.h"
#include "../support/decimalcomma.h"
#include "../support/fakes.h"
#include "../support/fakesessionui.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/timetext.h"
#include "core/tasksession.h"
#include "shell/projectdialog.h"

namespace ravell {
namespace {

using testing::DecimalCommaLocale;

// The one day every record and day-log path in this file uses.
const QDate kDay(2004, 3, 7);

// Builds one day-log record of kDay from its text fields. The rate is written as the file stores
// it: the expected file below holds "1250" for a rate of 12.5 and "12" for 0.125.
QByteArray Record(const char* start, const char* end, const char* delta, const char* name,
                  const char* project, const char* id, const char* rate) {
  return testing::DayLogLine(kDay, start, end, delta, name, project, id, rate);
}

TEST(DecimalCommaTrackerTest, RatesEarningsAndTheDayLogIgnoreTheLocale) {
  // Both locales use a comma as the decimal separator, and the whole scenario runs once under
  // each.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(name);
    DecimalCommaLocale locale(name);
    RAVELL_REQUIRE_DECIMAL_COMMA(locale);

    QTemporaryDir folder;
    WriteFileAtomic(folder.path() + "/ravell.ini", "[Storage]\r\nTarget=Log\r\n");
    // The rates are written with a point. They must read as 12.5 and 0.125 however the locale
    // formats numbers.
    WriteFileAtomic(folder.path() + "/projects.lst", "Design=12.5\r\nTiny=0.125\r\n");
    // Written by an earlier run that read no rate at all.
    const QString path = DayLogPath(folder.path(), kDay);
    // This record's stored rate is "0". On start the tracker takes Design's rate from projects.lst
    // instead, so the item shows 12.5 and the rewritten file holds 1250.
    WriteFileAtomic(
        path, Record("9:00:00", "10:30:00", "1:30:00", "Logo", "Design", "20040307000001", "0"));
    ManualClock clock;
    // The new task below starts at 11:00 and is stopped at 11:30: half an hour.
    clock.Set(kDay, QTime(11, 0));
    testing::RecordingMessages messages;
    testing::FakeSessionUi ui;
    testing::RecordingToDo todo;
    Tracker tracker(TrackerEnvironment{folder.path(), &clock, &messages, {}});
    tracker.Start(nullptr);
    tracker.session().SetUi(&ui);
    tracker.session().SetToDo(&todo);

    const DayLog& log = tracker.day_log();
    ASSERT_EQ(log.item_count(), 1);
    EXPECT_EQ(log.Item(0).rate, "12.5");
    EXPECT_EQ(log.Item(0).total, "18.75");  // 1.5 h at 12.5
    EXPECT_EQ(log.status_rate_text(), " Total rate: 18.75");

    tracker.session().NewTask("Tiny", "Job");
    clock.Set(kDay, QTime(11, 29, 59));
    tracker.Timer1Timer();  // shows the running task's earnings
    clock.Set(kDay, QTime(11, 30));
    tracker.session().StopButtonClick();
    EXPECT_EQ(log.Item(1).total, "0.06");  // 0.5 h at 0.125: 6.25 cents, truncated
    // 18.75 for Logo plus 0.06 for Job.
    EXPECT_EQ(log.status_rate_text(), " Total rate: 18.81");
    QByteArray file = ReadWholeFile(path);
    ASSERT_EQ(file.count("<TaskInstance>"), 2) << file.toStdString();
    // The new record's id is random; the rest is fixed.
    const qsizetype id = file.indexOf("<TaskId>2004030", file.indexOf("<Name>Job"));
    // Skipping the 8 characters of "<TaskId>" reaches the id, whose 14 characters are replaced by
    // a fixed value so the whole file can be compared.
    file.replace(id + 8, 14, "20040307000002");
    // The first record is rewritten with Design's rate (1250). The second holds Tiny's 0.125 as
    // 12, the 12.5 hundredths truncated.
    EXPECT_EQ(file,
              Record("9:00:00", "10:30:00", "1:30:00", "Logo", "Design", "20040307000001", "1250") +
                  Record("11:00:00", "11:30:00", "0:30:00", "Job", "Tiny", "20040307000002", "12"));
    // No message box may appear: a rate that failed to parse would show up here.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.Texts().join('\n').toStdString();
  }
}

// The dialog accepts a rate typed with a point under a comma locale and stores it with two
// decimals.
TEST(DecimalCommaTrackerTest, ProjectDialogReadsTheRateWithAPoint) {
  DecimalCommaLocale locale;
  RAVELL_REQUIRE_DECIMAL_COMMA(locale);
  const struct {
    const char* typed;
    const char* stored;  // empty: refused
  } cases[] = {{"12.5", "12.50"}, {"1e1", "10.00"}, {"-3", "-3.00"}, {"12,5", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::RecordingMessages messages;
    ProjectDialog dialog(&messages);
    dialog.SetFields("Project rate", "Design", c.typed);
    dialog.Button1Click();
    // An empty stored text marks a case the dialog must refuse with its message.
    if (*c.stored) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.RateText(), c.stored);
      EXPECT_TRUE(messages.shown.isEmpty());
    } else {
      EXPECT_EQ(messages.Texts(), QStringList{"Please set rate as float number"});
    }
  }
}

}  // namespace
}  // namespace ravell
