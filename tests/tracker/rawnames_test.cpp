// Names holding bytes that are not UTF-8 survive every file of the tracker
// byte for byte, and two such names stay two tasks.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../support/daylogline.h"
#include "../support/fakes.h"
#include "../support/rawnames.h"
#include "app/tracker.h"
#include "common/atomicfile.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "planning/planning.h"
#include "planning/todotree.h"

namespace ravell {
namespace {

using namespace testing;  // the raw names

const QDate kDay(2004, 3, 7);

// Builds a DayLogLine for the fixed day kDay.
QByteArray Record(const char* start, const char* end, const char* delta, const QByteArray& name,
                  const QByteArray& project, const char* id, const char* rate) {
  return DayLogLine(kDay, start, end, delta, name, project, id, rate);
}

// Splits at "\n", so each line keeps its "\r", then sorts, so two tree files compare by their
// lines whatever their order.
QList<QByteArray> Lines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(RawNamesTrackerTest, EveryFileComesBackByteForByte) {
  const QByteArray projects =
      "Caf\xE9=10.00\r\n" + kCafeE8 + "=20.00\r\n" + kOverlong + "=1.00\r\n" + kMixed + "=3.00\r\n";
  const QByteArray todo = kCafeE9 + "\r\n\t" + kCutOff + "\r\n\t" + kSurrogate + "\r\n" + kCafeE8 +
                          "\r\n\t" + kHighBytes + "\r\n\t" + kMixed + "\r\n";
  // CAF\xE9 finds the rate of Caf\xE9 (case is ignored), Caf\xE8 its own.
  const QByteArray day_log =
      Record("9:00:00", "10:00:00", "1:00:00", kCafeE9, "CAF\xE9", "20040307000001", "1000") +
      Record("10:00:00", "10:30:00", "0:30:00", kCafeE8, "CAF\xE9", "20040307000002", "1000") +
      Record("11:00:00", "11:15:00", "0:15:00", kCutOff, kCafeE8, "20040307000003", "2000") +
      Record("12:00:00", "12:06:00", "0:06:00", kSurrogate, kHighBytes, "20040307000004", "0") +
      Record("13:00:00", "14:00:00", "1:00:00", kMixed, kMixed, "20040307000005", "300");
  const QByteArray plans = kCafeE9 + "=0:30:00\r\n" + kCafeE8 + "=1:00:00\r\n";

  QTemporaryDir folder;
  const auto path = [&](const char* name) { return folder.path() + '/' + name; };
  WriteFileAtomic(path("ravell.ini"), "[Storage]\r\nTarget=Log\r\n");
  WriteFileAtomic(path("projects.lst"), projects);
  WriteFileAtomic(path("todo.tre"), todo);
  WriteFileAtomic(path("plans.lst"), plans);
  WriteFileAtomic(DayLogPath(folder.path(), kDay), day_log);
  ManualClock clock;
  clock.Set(kDay, QTime(15, 0));
  RecordingMessages messages;
  Tracker tracker(TrackerEnvironment{folder.path(), &clock, &messages, {}});
  tracker.Start(nullptr);
  ASSERT_TRUE(messages.shown.isEmpty()) << messages.Texts().join('\n').toStdString();

  // Caf\xE9 and Caf\xE8 of the same project are two tasks with their own plans.
  const DayLog& log = tracker.day_log();
  // Five records give five items, so Caf\xE9 and Caf\xE8 under the same project are not merged
  // into one task.
  ASSERT_EQ(log.item_count(), 5);
  QList<QByteArray> names;
  for (int i = 0; i < log.item_count(); ++i) names << ToFileText(log.Item(i).task);
  EXPECT_EQ(names, (QList<QByteArray>{kCafeE9, kCafeE8, kCutOff, kSurrogate, kMixed}));
  // Totals follow the projects.lst rates. One hour at 10.00 gives 10.00 and half an hour 5.00.
  // kCutOff's project kCafeE8 has 20.00, and kHighBytes has no line, so its rate is empty.
  EXPECT_EQ(log.Item(0).total, "10.00");
  EXPECT_EQ(log.Item(1).total, "5.00");
  EXPECT_EQ(log.Item(2).rate, "20.00");
  EXPECT_EQ(log.Item(3).rate, "");
  EXPECT_EQ(log.Item(0).plan, "0:30:00");
  EXPECT_EQ(log.Item(1).plan, "1:00:00");
  // kCutOff has no line in plans.lst, so its plan stays empty.
  EXPECT_EQ(log.Item(2).plan, "");
  const ToDoTree& tree = tracker.todo_tree();
  ASSERT_NE(tree.FindNode(FromFileText(kCafeE9)), nullptr);
  // Names that differ only in their last raw byte lead to different nodes.
  EXPECT_NE(tree.FindNode(FromFileText(kCafeE9)), tree.FindNode(FromFileText(kCafeE8)));

  // Every file written again holds the very bytes it was read from.
  tracker.SaveToXML(kDay);
  tracker.WritePlans();
  tracker.planning().WriteProjectFiles();
  EXPECT_EQ(ReadWholeFile(DayLogPath(folder.path(), kDay)), day_log);
  // plans.lst gets the two lines it was read from, then a "name=" line for each item without a
  // plan, in item order.
  EXPECT_EQ(ReadWholeFile(path("plans.lst")),
            plans + kCutOff + "=\r\n" + kSurrogate + "=\r\n" + kMixed + "=\r\n");
  EXPECT_EQ(ReadWholeFile(path("projects.lst")), projects);
  // The tree was sorted at start-up; its lines are the same.
  EXPECT_EQ(Lines(ReadWholeFile(path("todo.tre"))), Lines(todo));
}

// kCafeE8 is both a top-level node and a child of itself. Load returns an empty string when it
// reads without complaint, and Compose must give the bytes back in their order.
TEST(RawNamesTrackerTest, TreeFileReadsAndWritesRawNamesInPlace) {
  const QByteArray todo =
      kCafeE8 + "\r\n\t" + kCafeE9 + "\r\n\t" + kCafeE8 + "\r\n" + kHighBytes + "\r\n";
  ToDoTree tree;
  EXPECT_EQ(tree.Load(todo), QString());
  EXPECT_EQ(tree.Compose(), todo);
  const ToDoNode* project = tree.FindNode(FromFileText(kCafeE8));
  ASSERT_NE(project, nullptr);
  // Two children show that FindNode reached the top-level kCafeE8 and that the inner one stayed
  // its child.
  EXPECT_EQ(project->children.size(), 2u);
}

}  // namespace
}  // namespace ravell
