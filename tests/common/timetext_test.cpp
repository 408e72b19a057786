/*
 * Exercises the time-text helpers and the task ids. These cover h:mm:ss formatting of day
 * fractions and the millisecond rounding beneath it. Time texts are parsed in both string and byte
 * form. Start-end-duration frames are built and split, and day-log date texts and folders are
 * made. Fourteen-digit task ids come from a date and a random number, and a manually set clock is
 * read. Date-time values count days, so the time of day is the fraction part and one millisecond
 * is 1/kMsPerDay.
 */
#include "common/timetext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include "common/error.h"
#include "common/recordid.h"

namespace ravell {
namespace {

TEST(FormatTime, RoundsWrapsAndDropsMilliseconds) {
  // FormatTime keeps only the fraction part, so whole days wrap away (1.0 gives 0:00:00). A
  // negative duration shows by its magnitude, and the hour has no leading zero.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},
      {1.0 / 24, "1:00:00"},
      {1 + 1.0 / 24, "1:00:00"},       // 25 hours wrap
      {-30.0 / 1440, "0:30:00"},       // magnitude of a negative duration
      {59999 / kMsPerDay, "0:00:59"},  // milliseconds dropped, not rounded
      {10.5 / 24, "10:30:00"},         // two-digit hour
      {(86399999.0) / kMsPerDay, "23:59:59"},
      {(1000 - 0.5) / kMsPerDay, "0:00:01"},  // 999.5 ms rounds to 1000
      {(2500.5 - 1) / kMsPerDay, "0:00:02"},  // 2499.5 ms rounds to even 2500
      {1.0, "0:00:00"},
      {EncodeDate(QDate(2004, 3, 7)) + EncodeTime(9, 5, 0), "9:05:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.value), QLatin1String(c.text)) << c.value;
}

TEST(FormatTime, HalfMillisecondGoesToEven) {
  // 0.5 ms -> 0 and 1.5 ms -> 2 under half-to-even; exercised through the ms count.
  EXPECT_EQ(ToMilliseconds(0.5 / kMsPerDay), 0);
  EXPECT_EQ(ToMilliseconds(1.5 / kMsPerDay), 2);
  // 2.5 ms also goes to 2, not 3, so the rounding is not simply half up.
  EXPECT_EQ(ToMilliseconds(2.5 / kMsPerDay), 2);
}

// ParseTime takes one to three colon-separated parts with optional blanks and an optional
// millisecond fraction. AM or PM may come before or after the time; 12 AM is hour 0 and 12 PM
// stays 12.
TEST(ParseTime, AcceptsTimeTexts) {
  struct Case {
    const char* text;
    int h, m, s, ms;
  } cases[] = {
      {"0:10", 0, 10, 0, 0},         {"9:05:00", 9, 5, 0, 0},   {"23:59:59", 23, 59, 59, 0},
      {" 1 : 02 : 03 ", 1, 2, 3, 0}, {"7", 7, 0, 0, 0},         {"1:00:00.250", 1, 0, 0, 250},
      {"12:30 AM", 0, 30, 0, 0},     {"1:15 pm", 13, 15, 0, 0}, {"PM 12:00", 12, 0, 0, 0},
      {"10:00:00", 10, 0, 0, 0},     {"09:05:07", 9, 5, 7, 0},
  };
  for (const Case& c : cases) {
    const qint64 expected = ToMilliseconds(EncodeTime(c.h, c.m, c.s, c.ms));
    EXPECT_EQ(ToMilliseconds(ParseTime(QLatin1String(c.text))), expected) << c.text;
    // The byte form with its quick path reads the same.
    EXPECT_EQ(ParseTimeMilliseconds(c.text), expected) << c.text;
  }
}

// Refused here: hours from 24, minutes or seconds from 60, four parts, a PM hour over 12, 0 AM, a
// sign, trailing text and four-digit milliseconds. ParseTime quotes the text in its ConvertError.
TEST(ParseTime, RejectsOtherTextsNamingThem) {
  for (const char* text :
       {"24:00:00", "9:60:00", "9:00:60", "word", "", "1:2:3:4", "13:00 PM", "0:00 AM", "1:00x",
        "-1:00", "1:00:00.1000", "99999999999:00", "1:05:0a", "24:00:00x"}) {
    try {
      ParseTime(QLatin1String(text));
      ADD_FAILURE() << "accepted " << text;
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid time").arg(QLatin1String(text)));
    }
    EXPECT_THROW(ParseTimeMilliseconds(text), ConvertError) << text;
  }
}

// TimeFrameText writes "start-end (duration)", and ParseTimeString picks one part by the names
// TimeStart, TimeEnd and TimeDelta.
TEST(TimeFrame, BuildsAndSplitsTheThreeParts) {
  const DateTime day = EncodeDate(QDate(2004, 3, 7));
  const QString frame = TimeFrameText(day + EncodeTime(9, 5, 0), day + EncodeTime(10, 35, 30));
  EXPECT_EQ(frame, QStringLiteral("9:05:00-10:35:30 (1:30:30)"));
  EXPECT_EQ(ParseTimeString(frame, QStringLiteral("TimeStart")), QStringLiteral("9:05:00"));
  EXPECT_EQ(ParseTimeString(frame, QStringLiteral("TimeEnd")), QStringLiteral("10:35:30"));
  EXPECT_EQ(ParseTimeString(frame, QStringLiteral("TimeDelta")), QStringLiteral("1:30:30"));

  // A duration of ten hours or more: the whole text between the parentheses.
  const QString long_frame = TimeFrameText(day + EncodeTime(8, 0, 0), day + EncodeTime(19, 0, 1));
  EXPECT_EQ(ParseTimeString(long_frame, QStringLiteral("TimeDelta")), QStringLiteral("11:00:01"));

  // The duration comes from full date-time values, across midnight too.
  EXPECT_EQ(TimeFrameText(day + EncodeTime(23, 0, 0), day + 1 + EncodeTime(1, 0, 0)),
            QStringLiteral("23:00:00-1:00:00 (2:00:00)"));

  // An open frame holds only its start time, so none of the three parts can be split out and each
  // comes back empty.
  const QString open = OpenTimeFrameText(day + EncodeTime(10, 35, 30));
  EXPECT_EQ(open, QStringLiteral("10:35:30"));
  for (const char* part : {"TimeStart", "TimeEnd", "TimeDelta"}) {
    EXPECT_TRUE(ParseTimeString(open, QLatin1String(part)).isEmpty()) << part;
  }
}

// DateText joins year, month and day with the separator and no leading zeros. DayLogPath builds
// Log/year/month/year_month_day.tl from the clock's date and creates the folders.
TEST(DayLog, DateTextAndPathWithoutLeadingZeros) {
  EXPECT_EQ(DateText(QDate(2004, 3, 7), QStringLiteral("_")), QStringLiteral("2004_3_7"));
  EXPECT_EQ(DateText(QDate(2010, 12, 31), QStringLiteral(".")), QStringLiteral("2010.12.31"));

  QTemporaryDir folder;
  ManualClock clock;
  clock.Set(QDate(2005, 1, 1), QTime(0, 0, 1));
  const QString path = DayLogPath(folder.path(), clock);
  EXPECT_EQ(path, folder.path() + QStringLiteral("/Log/2005/1/2005_1_1.tl"));
  EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("/Log/2005/1")).isDir());
  EXPECT_FALSE(QFileInfo::exists(path));  // folders only, never the file

  // A new month beside an existing year folder.
  clock.Set(QDate(2005, 2, 1), QTime(12, 0));
  DayLogPath(folder.path(), clock);
  EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("/Log/2005/2")).isDir());
}

// FormatTaskId pads the number to six digits after the yyyyMMdd date: 42 on 2004-03-07 gives
// 20040307000042.
TEST(RecordId, FourteenDigitsFromDateAndRandom) {
  EXPECT_EQ(FormatTaskId(QDate(2004, 3, 7), 42), QStringLiteral("20040307000042"));
  const QString id = NewTaskId(QDate(2026, 12, 9), {});
  EXPECT_EQ(id.size(), 14);
  EXPECT_TRUE(id.startsWith(QStringLiteral("20261209")));
}

// A new id is drawn again while the day holds it; when the draws keep
// hitting taken ids, the free one is searched for in order.
TEST(RecordId, NewIdIsNoneTheDayHolds) {
  const QDate day(2004, 3, 7);
  // Both generators share seed 11, so "same" yields in advance the numbers that "random" will draw
  // inside NewTaskId.
  QRandomGenerator random(11), same(11);
  QStringList draws;
  for (int i = 0; i < 3; ++i) draws << FormatTaskId(day, static_cast<int>(same.bounded(1000000)));
  // Another day's ids do not count.
  EXPECT_EQ(NewTaskId(day, {QString(draws[0]).replace(7, 1, u'8')}, random), draws[0]);
  // "random" used its first number in the previous call, so this call draws draws[1], finds it
  // taken and draws again to get draws[2].
  EXPECT_EQ(NewTaskId(day, {draws[1], draws[0]}, random), draws[2]);

  // Only number 999999 is left free, so the ordered search must end on it.
  QSet<QString> all_but_one;
  for (int n = 0; n < 1000000; ++n) {
    if (n != 999999) all_but_one.insert(FormatTaskId(day, n));
  }
  EXPECT_EQ(NewTaskId(day, all_but_one, random), FormatTaskId(day, 999999));
}

// Today equals the encoded date, and TimeOfDay is the fraction part to the millisecond. TimeOf
// recovers the clock time from Now, 500 ms included.
TEST(ClockReadings, TimeOfDayAndToday) {
  ManualClock clock;
  clock.Set(QDate(2026, 12, 9), QTime(23, 59, 59, 500));
  EXPECT_EQ(clock.TodayDate(), QDate(2026, 12, 9));
  EXPECT_DOUBLE_EQ(clock.Today(), EncodeDate(QDate(2026, 12, 9)));
  EXPECT_EQ(ToMilliseconds(clock.TimeOfDay()), ToMilliseconds(EncodeTime(23, 59, 59, 500)));
  EXPECT_EQ(TimeOf(clock.Now()), QTime(23, 59, 59, 500));
}

}  // namespace
}  // namespace ravell
