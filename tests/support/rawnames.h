#pragma once
// Names as older 8-bit files hold them: bytes that are not UTF-8 beside
// bytes that are. Every file must give them back byte for byte.

#include <QByteArray>

namespace ravell::testing {

inline const QByteArray kCafeE9 = "Caf\xE9";               // Latin-1 é
inline const QByteArray kCafeE8 = "Caf\xE8";               // Latin-1 è: another name
inline const QByteArray kCutOff = "cut \xE2\x82";          // a sequence missing its end
inline const QByteArray kOverlong = "\xC0\x80 old";        // overlong NUL
inline const QByteArray kSurrogate = "cesu \xED\xA0\x80";  // an encoded surrogate
inline const QByteArray kHighBytes = "\xFF\x80";
inline const QByteArray kMixed = "Caf\xC3\xA9 \xE9";  // valid é, then a raw one

}  // namespace ravell::testing
