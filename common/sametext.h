#pragma once

#include <QString>

#include "textcodec.h"

namespace ravell {

// Names the user typed (projects, plan keys) match without regard to case,
// the way the user's locale compares them. Bytes kept raw by the codec are no
// letters: they must agree exactly and in place, and only the text between
// them is compared by the locale, which would see every one as U+FFFD.
// So Caf\xE9 and Caf\xE8 are two names.
inline bool SameTextIgnoringCase(const QString& a, const QString& b) {
  if (a == b) return true;
  const auto next_raw = [](const QString& text, qsizetype from) {
    const qsizetype at = NextRawByte(text, from);
    return at < 0 ? text.size() : at;
  };
  for (qsizetype i = 0, j = 0;;) {
    const qsizetype end_a = next_raw(a, i), end_b = next_raw(b, j);
    if (QString::localeAwareCompare(a.mid(i, end_a - i).toCaseFolded(),
                                    b.mid(j, end_b - j).toCaseFolded()) != 0) {
      return false;
    }
    if (end_a == a.size() || end_b == b.size()) return end_a == a.size() && end_b == b.size();
    if (a[end_a] != b[end_b]) return false;
    i = end_a + 1;
    j = end_b + 1;
  }
}

}  // namespace ravell
