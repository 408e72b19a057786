/*
 * Converts between file bytes and Qt strings so that any byte string comes back unchanged.
 * FromFileText decodes valid UTF-8 through ValidSequence and keeps each other byte as a lone
 * surrogate. Encode, behind both ToFileText and ToUtf8Text, writes UTF-8 through AppendUtf8 and
 * turns those surrogates back into their bytes or into U+FFFD. NextRawByte is the one walk the
 * display helpers use to find kept bytes.
 */
#include "textcodec.h"

namespace ravell {

namespace {

// Bytes below 0x80 are always plain ASCII, so only 0xDC80..0xDCFF is ever used: byte 0xE9 becomes
// U+DCE9.
constexpr char16_t kRawByteBase = 0xDC00;  // + the byte, 0x80..0xFF
constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at data[i] and its code point, or 0 when
// the bytes there are not one: overlong forms, encoded surrogates, values
// above U+10FFFF and cut-off sequences all count as invalid.
int ValidSequence(const unsigned char* data, qsizetype size, qsizetype i, char32_t* code) {
  const unsigned char lead = data[i];
  int length = 0;
  // Narrowing the second byte's range for E0, ED, F0 and F4 rejects overlong forms, encoded
  // surrogates (ED A0..BF) and values above U+10FFFF; C0 and C1 fail as leads.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the data is invalid, so its lead byte is kept raw.
  if (size - i < length) return 0;
  if (data[i + 1] < low || data[i + 1] > high) return 0;
  for (int k = 2; k < length; ++k) {
    if (!IsContinuation(data[i + k])) return 0;
  }
  // The lead keeps 7 - length payload bits: for E2 82 AC that is 0x02, then 0x82, then 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) value = (value << 6) | (data[i + k] & 0x3F);
  *code = value;
  return length;
}

void AppendUtf8(QByteArray& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// raw_bytes: what a kept byte becomes, itself or U+FFFD.
QByteArray Encode(QStringView text, bool raw_bytes) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (QChar::isHighSurrogate(unit) && i + 1 < n &&
               QChar::isLowSurrogate(text[i + 1].unicode())) {
      // A valid pair becomes one four-byte sequence and its low half is skipped, so it is never
      // taken for a kept byte.
      AppendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      ++i;
    } else if (IsRawByte(QChar(unit)) && raw_bytes) {
      out += static_cast<char>(unit - kRawByteBase);
    } else if (QChar::isSurrogate(unit)) {
      // Not a byte of ours, nor a pair: UTF-8 cannot hold it.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace

QString FromFileText(QByteArrayView bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  QString text;
  text.reserve(size);
  for (qsizetype i = 0; i < size;) {
    const unsigned char byte = data[i];
    if (byte < 0x80) {
      text += QChar(byte);
      ++i;
      continue;
    }
    char32_t code = 0;
    const int length = ValidSequence(data, size, i, &code);
    if (length == 0) {
      // Only this byte is kept raw: the next one may start a valid sequence.
      text += QChar(static_cast<char16_t>(kRawByteBase + byte));
      ++i;
      continue;
    }
    // Code points above U+FFFF need a surrogate pair; the decoder yields no lone surrogate except
    // a kept byte, since ValidSequence refuses encoded ones.
    if (code < 0x10000) {
      text += QChar(static_cast<char16_t>(code));
    } else {
      text += QChar(QChar::highSurrogate(code));
      text += QChar(QChar::lowSurrogate(code));
    }
    i += length;
  }
  return text;
}

QByteArray ToFileText(QStringView text) { return Encode(text, true); }

qsizetype NextRawByte(QStringView text, qsizetype from) {
  for (qsizetype i = from; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (IsRawByte(text[i])) {
      return i;
    }
  }
  return -1;
}

bool HasRawBytes(QStringView text) { return NextRawByte(text, 0) >= 0; }

QString ShownText(const QString& text) {
  qsizetype at = NextRawByte(text, 0);
  if (at < 0) return text;
  QString shown = text;
  // Replacing one unit keeps the length, so the next search can start at at + 1 in shown.
  for (; at >= 0; at = NextRawByte(shown, at + 1)) shown[at] = QChar(kReplacement);
  return shown;
}

QByteArray ToUtf8Text(QStringView text) { return Encode(text, false); }

QString MenuItemText(const QString& name) {
  QString text = ShownText(name);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

}  // namespace ravell
