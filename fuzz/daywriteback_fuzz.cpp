// A past day's file as the reporter writes it back after the user changed or
// deleted one record: every other line must keep its bytes and its order.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>

#include "data/dayfile.h"

using namespace ravell;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const QByteArray kNewLine =
    "<TaskInstance><Prolog></Prolog><Year>2004</Year><Month>5</Month><Day>3</Day>"
    "<TimeStart>10:00:00</TimeStart><TimeEnd>11:00:00</TimeEnd><TimeDelta>1:00:00</TimeDelta>"
    "<Name>Changed</Name><Project>Fuzz</Project><TaskId>changed-by-fuzz</TaskId>"
    "<Rate>0</Rate></TaskInstance>\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const DayFile file(bytes);
  Check(file.Bytes() == bytes);

  int target = -1;
  for (int unit = 0; unit < file.unit_count() && target < 0; ++unit) {
    if (file.Readable(unit)) target = unit;
  }
  if (target < 0) return 0;
  Check(file.Find(file.TaskId(target)) == target);
  QList<QByteArray> others;
  for (int unit = 0; unit < file.unit_count(); ++unit) {
    if (unit != target) others << file.Unit(unit);
  }

  // Delete: the others exactly.
  DayFile deleted = file;
  deleted.Remove(target);
  Check(deleted.Bytes() == others.join());

  // Change: the others in their order around the new line; only a last line
  // without its line end may gain one, where the new line follows it.
  DayFile changed = file;
  changed.Remove(target);
  const int placed = changed.Insert(kNewLine, 10 * 3600 * 1000);
  Check(changed.Unit(placed) == kNewLine);
  QList<QByteArray> kept;
  for (int unit = 0; unit < changed.unit_count(); ++unit) {
    if (unit != placed) kept << changed.Unit(unit);
  }
  Check(kept.size() == others.size());
  for (qsizetype i = 0; i < kept.size(); ++i) {
    const bool gained_end =
        i == placed - 1 && !others[i].endsWith('\n') && kept[i] == others[i] + "\r\n";
    Check(kept[i] == others[i] || gained_end);
  }
  // The file read again finds the changed record by its id.
  const DayFile again(changed.Bytes());
  Check(again.Find(QStringLiteral("changed-by-fuzz")) >= 0);
  return 0;
}
