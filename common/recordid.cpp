#include "recordid.h"

namespace ravell {

namespace {
constexpr int kIds = 1000000;
// Draws before the free numbers are searched in order, so a day whose ids
// are nearly all taken still ends.
constexpr int kDraws = 100;
}  // namespace

QString FormatTaskId(const QDate& date, int random_below_million) {
  return QStringLiteral("%1%2%3%4")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(random_below_million, 6, 10, QLatin1Char('0'));
}

QString NewTaskId(const QDate& date, const QSet<QString>& taken, QRandomGenerator& random) {
  int number = static_cast<int>(random.bounded(kIds));
  for (int tries = 1; tries < kIds + kDraws && taken.contains(FormatTaskId(date, number));
       ++tries) {
    number = tries < kDraws ? static_cast<int>(random.bounded(kIds)) : (number + 1) % kIds;
  }
  return FormatTaskId(date, number);
}

}  // namespace ravell
