#pragma once

#include <QString>

#include "textcodec.h"

namespace ravell {

// Names the user typed (projects, plan keys) match without regard to case,
// the way the user's locale compares them. The collation sees every byte kept
// raw by the codec as the same U+FFFD, so those bytes must also agree exactly:
// Caf\xE9 and Caf\xE8 are two names.
inline bool SameTextIgnoringCase(const QString& a, const QString& b) {
  if (a == b) return true;
  if ((HasRawBytes(a) || HasRawBytes(b)) && RawBytesOf(a) != RawBytesOf(b)) return false;
  return QString::localeAwareCompare(ShownText(a).toCaseFolded(), ShownText(b).toCaseFolded()) == 0;
}

}  // namespace ravell
