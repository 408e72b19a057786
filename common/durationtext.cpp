/*
 * Formats a second count as H:MM:SS, clamping negatives to zero.
 */
#include "durationtext.h"

namespace ravell {

QString DurationClockText(qint64 seconds, int least_hour_digits) {
  if (seconds < 0) seconds = 0;
  QString text = QString::number(seconds / 3600);
  if (text.size() < least_hour_digits) text.prepend(QString(least_hour_digits - text.size(), u'0'));
  const auto two = [&text](qint64 value) {
    text += u':';
    text += QChar(u'0' + static_cast<char16_t>(value / 10));
    text += QChar(u'0' + static_cast<char16_t>(value % 10));
  };
  // For 3725 seconds this gives 1:02:05, or 01:02:05 when two hour digits are asked for.
  two(seconds % 3600 / 60);
  two(seconds % 60);
  return text;
}

}  // namespace ravell
