/*
 * Stores the day log's plans in plans.lst and maps plan texts to the plan dialog's time and back.
 * ComposePlans writes one line per task item and ApplyPlans matches lines to items by name.
 * PlansFileIsCurrent decides whether a file counts as today's.
 */
#include "plans.h"

#include <QFileInfo>

#include "common/error.h"
#include "common/sametext.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "core/daylog.h"

namespace ravell {

QByteArray ComposePlans(const DayLog& log) {
  QByteArray out;
  for (int i = 0; i < log.item_count(); ++i) {
    // An item without a plan still gives a line, "task=".
    out += ToFileText(log.Item(i).task) + '=' + ToFileText(log.Item(i).plan) + "\r\n";
  }
  return out;
}

void ApplyPlans(const QByteArray& bytes, DayLog& log) {
  QByteArray data = bytes;
  // CR LF and lone CR both become LF, so either line ending splits the same way.
  data.replace("\r\n", "\n");
  data.replace('\r', '\n');
  QList<QString> names, plans;
  for (const QByteArray& raw : data.split('\n')) {
    const QString line = FromFileText(raw);
    // A plan never holds "=", a task name may: the last one ends the name.
    const qsizetype eq = line.lastIndexOf(u'=');
    if (eq < 0) continue;
    names << line.left(eq);
    plans << line.mid(eq + 1);
  }
  for (int i = 0; i < log.item_count(); ++i) {
    QString plan;
    for (qsizetype j = 0; j < names.size(); ++j) {
      if (SameTextIgnoringCase(names[j], log.Item(i).task)) {
        plan = plans[j];
        break;
      }
    }
    // Every item is set, so an item without a matching line loses any plan it had.
    log.SetItemPlan(i, plan);
  }
}

bool PlansFileIsCurrent(const QString& path, const QDate& today) {
  const QFileInfo info(path);
  // Midnight of today is the cut: a file last changed at 23:59 yesterday does not count.
  return info.exists() && info.lastModified() >= QDateTime(today, QTime(0, 0));
}

DateTime PlanPreset(const QString& plan) {
  if (plan.isEmpty() || plan == QLatin1String("-")) return EncodeTime(1, 0, 0);
  try {
    return ParseTime(plan);
  } catch (const ConvertError&) {
    // A damaged plans file must not stop the user from setting a new plan.
    return EncodeTime(1, 0, 0);
  }
}

QString PlanFromTime(DateTime picked) {
  const QString text = FormatTime(picked);
  // Only the first seven characters are compared, so any text beginning "0:00:00" becomes "-".
  return text.left(7) == QLatin1String("0:00:00") ? QStringLiteral("-") : text;
}

}  // namespace ravell
