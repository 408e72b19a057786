#pragma once

#include <QString>

namespace ravell {

// A duration as H:MM:SS with as many hours as it takes (no wrap at a day),
// the hours padded to at least least_hour_digits; below zero counts as 0.
// Written digit by digit: totals and reports write one per line.
QString DurationClockText(qint64 seconds, int least_hour_digits = 1);

}  // namespace ravell
