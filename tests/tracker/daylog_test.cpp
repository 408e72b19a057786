/*
 * Tests the in-memory day log against a project list holding a rate of 20.00, a rate of 10.00 and
 * a rate text that does not parse. The tests cover how task items get a rate and earnings, how
 * closed rows add up to time and money, where saved rows are placed on insert, and how removing
 * rows and recounting keep the running task current. Earnings are whole cents at the rate per
 * second. A damaged duration raises ConvertError.
 */
#include "core/daylog.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/timetext.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

// Every moment used in these tests falls on 7 March 2004.
DateTime At(int h, int m, int s = 0) { return EncodeDate(QDate(2004, 3, 7)) + EncodeTime(h, m, s); }

class DayLogTest : public ::testing::Test {
 protected:
  DayLogTest() {
    projects_.Append("Acme", "20.00");
    projects_.Append("Tens", "10.00");
    projects_.Append("Odd", "abc");
  }
  // InsertSavedTask takes the end before the start; every row gets the same id.
  void Add(const char* project, const char* task, DateTime start, DateTime end) {
    log_.InsertSavedTask(project, task, end, start, "20040307000001");
  }
  ProjectList projects_;
  DayLog log_{projects_};
};

TEST_F(DayLogTest, NewItemsTakeTheRateOfTheirProject) {
  // An unlisted project gets no rate and a blank total; a listed one gets its rate and 0.00.
  log_.RecountTotalTask("Nowhere", "Mail");
  log_.RecountTotalTask("Acme", "Mail");
  ASSERT_EQ(log_.item_count(), 2);
  const TaskItem& unrated = log_.Item(0);
  EXPECT_EQ(unrated.time, "0:00:00");
  EXPECT_EQ(unrated.plan, "-");
  EXPECT_EQ(unrated.rate, "");
  EXPECT_EQ(unrated.total, "");
  EXPECT_EQ(log_.Item(1).rate, "20.00");
  EXPECT_EQ(log_.Item(1).total, "0.00");
  EXPECT_EQ(log_.FindTask("acme", "Mail"), -1);  // names match exactly
  EXPECT_EQ(log_.FindTask("Acme", "Mail"), 1);
}

TEST_F(DayLogTest, TimeAndEarningsFromClosedRows) {
  Add("Acme", "Mail", At(9, 0), At(9, 30));
  Add("Tens", "Mail", At(10, 0), At(11, 30));
  Add("Tens", "mail", At(12, 0), At(22, 0, 59));  // other case: another task
  ASSERT_EQ(log_.item_count(), 3);
  EXPECT_EQ(log_.Item(0).time, "0:30:00");
  EXPECT_EQ(log_.Item(0).total, "10.00");
  EXPECT_EQ(log_.Item(1).time, "1:30:00");
  EXPECT_EQ(log_.Item(1).total, "15.00");
  EXPECT_EQ(log_.Item(2).time, "10:00:59");
  EXPECT_EQ(log_.Item(2).total, "100.16");  // 36059 s at 10.00/h: 10016.38 cents, truncated
  // The day total is 0:30:00 + 1:30:00 + 10:00:59 = 12:00:59.
  EXPECT_EQ(FormatTime(log_.day_total), "12:00:59");
  log_.RecountTotalRate();
  // The rate sum is 10.00 + 15.00 + 100.16 = 125.16.
  EXPECT_DOUBLE_EQ(log_.total_rate_sum, 125.16);
  EXPECT_EQ(log_.status_rate_text(), " Total rate: 125.16");
  EXPECT_EQ(log_.status_time_text(), " Total time: 12:00:59");
}

TEST_F(DayLogTest, EarningsTruncateAndWrapWithTheDay) {
  struct Case {
    DateTime time;
    double rate;
    qint64 cents;
  } cases[] = {
      {EncodeTime(1, 30, 0), 10.0, 1500},
      {EncodeTime(0, 0, 59), 10.0, 16},       // 16.38 cents truncated
      {1 + EncodeTime(1, 0, 0), 10.0, 1000},  // 25 hours count as 1
      {EncodeTime(0, 30, 0), 0.0, 0},
  };
  for (const Case& c : cases) {
    // EarningsCents takes the rate per second: 5400 s at 10/3600 per second gives 1500 cents.
    EXPECT_EQ(DayLog::EarningsCents(c.time, c.rate / 3600), c.cents) << c.time;
  }
}

TEST_F(DayLogTest, UnparsableRateLeavesTotalAndGivesNoRate) {
  Add("Odd", "Mail", At(9, 0), At(10, 0));
  EXPECT_EQ(log_.Item(0).rate, "abc");
  EXPECT_EQ(log_.Item(0).total, "0.00");  // kept as created
  // A rate text that does not parse counts as zero per second.
  EXPECT_EQ(log_.RecountTotalTask("Odd", "Mail").rate_per_second, 0);
}

TEST_F(DayLogTest, ItemLeavesWithItsLastRowAndTheRunningTaskStaysCurrent) {
  Add("Acme", "Old", At(8, 0), At(9, 0));
  Add("Acme", "Mail", At(9, 0), At(9, 30));
  // An open row for Mail from 10:00, together with stop_enabled, makes Mail the running task, so
  // SetTotalTask marks it current.
  log_.AppendRow({OpenTimeFrameText(At(10, 0)), "Mail", "Acme", "20040307000002"});
  log_.stop_enabled = true;
  log_.SetTotalTask("Acme", "Mail");
  ASSERT_EQ(log_.current_task, 1);
  EXPECT_EQ(log_.Item(1).marker, TaskMarker::kRunning);

  log_.RemoveRow(0);  // the last row of "Old"
  EXPECT_EQ(log_.RecountTotalTask("Acme", "Old").index, -1);
  ASSERT_EQ(log_.item_count(), 1);
  // Once the item for Old has left, the current index moves from 1 to 0.
  EXPECT_EQ(log_.current_task, 0);
  EXPECT_EQ(log_.Item(0).task, "Mail");
  EXPECT_TRUE(log_.row_update_allowed);
  // Only Mail's closed 9:00–9:30 row counts toward the day total; the open row adds nothing.
  EXPECT_EQ(FormatTime(log_.day_total), "0:30:00");
}

TEST_F(DayLogTest, RecountOfAnotherTaskKeepsTheCurrentTasksValues) {
  Add("Acme", "Mail", At(9, 0), At(9, 30));
  Add("Odd", "Other", At(10, 0), At(11, 0));
  log_.stop_enabled = true;
  log_.SetTotalTask("Acme", "Mail");
  const double rate = log_.rate_per_second;
  const DateTime before = log_.task_time_before;
  // Recounting a task that is not running must leave the running task's rate and time before
  // untouched.
  log_.RecountTotalTask("Odd", "Other");
  EXPECT_EQ(log_.rate_per_second, rate);
  EXPECT_EQ(log_.task_time_before, before);
  // 20.00 per hour is 20/3600 per second, and the closed time before the running row is 0:30:00.
  EXPECT_DOUBLE_EQ(rate, 20.0 / 3600);
  EXPECT_EQ(FormatTime(before), "0:30:00");
}

TEST_F(DayLogTest, SavedRecordsGoInStartOrder) {
  EXPECT_TRUE(log_.empty());
  Add("Acme", "B", At(10, 0), At(11, 0));
  EXPECT_EQ(log_.row_count(), 1);
  Add("Acme", "C", At(12, 0), At(13, 0));
  Add("Acme", "A", At(8, 0), At(9, 0));
  Add("Acme", "Same", At(10, 0), At(10, 30));   // equal start: before the existing row
  Add("Acme", "Late", At(11, 30), At(11, 45));  // before the last row only
  QStringList order;
  for (int i = 0; i < log_.row_count(); ++i) order << log_.Row(i).task;
  // Same (10:00) goes before B (10:00), and Late (11:30) goes after B but before C (12:00).
  EXPECT_EQ(order, QStringList({"A", "Same", "B", "Late", "C"}));
  EXPECT_EQ(log_.Row(0).time_frame, "8:00:00-9:00:00 (1:00:00)");
}

TEST_F(DayLogTest, DamagedDurationRaisesTheConversionError) {
  Add("Acme", "Mail", At(9, 0), At(9, 30));
  log_.SetRow(0, {"9:00:00-9:30:00 (x)", "Mail", "Acme", "1"});
  EXPECT_THROW(log_.RecountTotalTime(), ConvertError);
  EXPECT_THROW(log_.RecountTotalTask("Acme", "Mail"), ConvertError);
}

}  // namespace
}  // namespace ravell
