#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ravell {

// A name is its bytes. Files are decoded as UTF-8, and every byte that is not
// part of a valid UTF-8 sequence becomes the lone low surrogate U+DC80..U+DCFF
// (valid UTF-8 never yields one), so ToFileText gives back the very bytes and
// two different byte strings never decode to the same text.
QString FromFileText(QByteArrayView bytes);
QByteArray ToFileText(QStringView text);

// A byte FromFileText kept as a surrogate, and whether a text holds one.
inline bool IsRawByte(QChar ch) { return ch.unicode() >= 0xDC80 && ch.unicode() <= 0xDCFF; }
bool HasRawBytes(QStringView text);
// Where the next kept byte is at or after `from`, -1 if none. The one walk
// over a name to find its kept bytes: the low half of a character of two
// units may lie in their range too, and is no byte.
qsizetype NextRawByte(QStringView text, qsizetype from);

// What the user sees and what leaves the system as UTF-8 (workbooks, HTML,
// clipboard, JSON): each kept byte becomes U+FFFD. Only for output; the name
// itself keeps its bytes.
QString ShownText(const QString& text);
QByteArray ToUtf8Text(QStringView text);

// A name as the text of a menu item: shown as it is, every "&" doubled so
// that the menu does not take the next letter for its accelerator.
QString MenuItemText(const QString& name);

}  // namespace ravell
