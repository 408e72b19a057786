/*
 * Checks plans.lst. ComposePlans writes one CRLF-ended "name=plan" line per DayLog item, in item
 * order. ApplyPlans gives each item the plan of the first line carrying its task name, ignoring
 * case and project, and splits each line at its last "=". PlansFileIsCurrent accepts the file only
 * when it was modified today. PlanPreset and PlanFromTime convert between plan text and the
 * dialog's time.
 */
#include "planning/plans.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "common/atomicfile.h"
#include "common/timetext.h"
#include "core/daylog.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

TEST(Plans, FileKeysByNameAndRestoresBothItemsOfTheSameName) {
  ProjectList projects;
  DayLog log(projects);
  log.RecountTotalTask("Acme", "Mail");
  log.RecountTotalTask("Home", "Mail");
  log.RecountTotalTask("Home", "Read");
  log.SetItemPlan(0, "0:30:00");
  log.SetItemPlan(1, "1:00:00");
  log.SetItemPlan(2, "");
  EXPECT_EQ(ComposePlans(log), QByteArray("Mail=0:30:00\r\nMail=1:00:00\r\nRead=\r\n"));

  DayLog restarted(projects);
  restarted.RecountTotalTask("Acme", "Mail");
  restarted.RecountTotalTask("Home", "MAIL");
  restarted.RecountTotalTask("Home", "Code");
  // The second line ends in "\n" alone and is still read as its own line.
  ApplyPlans("Mail=0:30:00\r\nMail=1:00:00\nRead=\r\n", restarted);
  EXPECT_EQ(restarted.Item(0).plan, "0:30:00");
  EXPECT_EQ(restarted.Item(1).plan, "0:30:00");  // first line wins, case ignored
  EXPECT_EQ(restarted.Item(2).plan, "");         // no line: empty plan

  restarted.RecountTotalTask("Home", "Later");  // created after start-up
  EXPECT_EQ(restarted.Item(3).plan, "-");
}

TEST(Plans, ANameHoldingEqualsComesBackWhole) {
  ProjectList projects;
  DayLog log(projects);
  log.RecountTotalTask("Acme", "a=b");
  log.RecountTotalTask("Acme", " x = y ");
  log.SetItemPlan(0, "0:30:00");
  log.SetItemPlan(1, "1:00:00");
  const QByteArray file = ComposePlans(log);
  // Blanks and inner "=" stay part of the name; only the last "=" starts the plan.
  EXPECT_EQ(file, QByteArray("a=b=0:30:00\r\n x = y =1:00:00\r\n"));

  DayLog restarted(projects);
  restarted.RecountTotalTask("Acme", "a=b");
  restarted.RecountTotalTask("Acme", " x = y ");
  restarted.RecountTotalTask("Acme", "a");
  ApplyPlans(file, restarted);
  EXPECT_EQ(restarted.Item(0).plan, "0:30:00");
  EXPECT_EQ(restarted.Item(1).plan, "1:00:00");
  EXPECT_EQ(restarted.Item(2).plan, "");  // "a" is no line's name
  // The extra item "a" adds its own line after these two, so only the leading bytes must match.
  EXPECT_EQ(ComposePlans(restarted).left(file.size()), file);
}

TEST(Plans, OnlyTodaysFileCounts) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/plans.lst";
  const QDate today = QDate::currentDate();
  EXPECT_FALSE(PlansFileIsCurrent(path, today));
  WriteFileAtomic(path, "Mail=0:30:00\r\n");
  EXPECT_TRUE(PlansFileIsCurrent(path, today));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // One second before today's midnight, so the file's modification date is yesterday.
  ASSERT_TRUE(file.setFileTime(QDateTime(today.addDays(-1), QTime(23, 59, 59)),
                               QFileDevice::FileModificationTime));
  file.close();
  EXPECT_FALSE(PlansFileIsCurrent(path, today));
}

TEST(Plans, DialogPresetAndResult) {
  // "-", empty or unreadable text presets one hour; a zero time gives "-" back.
  EXPECT_EQ(FormatTime(PlanPreset("-")), "1:00:00");
  EXPECT_EQ(FormatTime(PlanPreset("")), "1:00:00");
  EXPECT_EQ(FormatTime(PlanPreset("0:45:00")), "0:45:00");
  EXPECT_EQ(FormatTime(PlanPreset("garbage")), "1:00:00");
  EXPECT_EQ(PlanFromTime(EncodeTime(0, 0, 0)), "-");
  EXPECT_EQ(PlanFromTime(EncodeTime(1, 30, 0)), "1:30:00");
}

}  // namespace
}  // namespace ravell
