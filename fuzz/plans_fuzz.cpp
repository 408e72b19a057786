// plans.lst applied to today's tasks, then each plan used as the dialog would.
#include <QByteArray>
#include <cstdint>

#include "common/timetext.h"
#include "core/daylog.h"
#include "planning/plans.h"
#include "planning/projectlist.h"

using namespace ravell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ProjectList projects;
  DayLog log(projects);
  // Two saved tasks give the plans read from the input items to attach to.
  log.InsertSavedTask("Acme", "Design", EncodeTime(10, 0, 0), EncodeTime(9, 0, 0), "1");
  log.InsertSavedTask("Home", "mail", EncodeTime(11, 0, 0), EncodeTime(10, 0, 0), "2");
  ApplyPlans(bytes, log);
  // Each item's plan, whatever the input made of it, goes through the preset and time conversions
  // the dialog uses.
  for (int i = 0; i < log.item_count(); ++i) PlanFromTime(PlanPreset(log.Item(i).plan));
  // Written back after all uses.
  ComposePlans(log);
  return 0;
}
