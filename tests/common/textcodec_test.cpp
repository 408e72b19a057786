#include "common/textcodec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QRandomGenerator>
#include <QSet>

#include "common/sametext.h"

namespace ravell {
namespace {

// A byte kept raw: the lone low surrogate U+DC00 + byte.
QString Raw(unsigned char byte) { return QString(QChar(char16_t(0xDC00 + byte))); }

TEST(TextCodecTest, DecodesUtf8AndKeepsEveryOtherByteRaw) {
  const struct {
    const char* what;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII with controls", QByteArray("a<b>&\t\0z", 8), QString::fromUtf16(u"a<b>&\t\0z", 8)},
      {"two-byte form", "Caf\xC3\xA9", u"Caf\u00E9"_qs},
      {"three-byte form", "\xE2\x82\xAC", u"\u20AC"_qs},
      {"four-byte form", "\xF0\x9F\x98\x80", u"\U0001F600"_qs},
      {"8-bit byte", "Caf\xE9", "Caf" + Raw(0xE9)},
      {"lowest and highest byte", "\x80\xFF", Raw(0x80) + Raw(0xFF)},
      {"stray continuation", "\xA9x", Raw(0xA9) + "x"},
      {"cut off at the end", "a\xE2\x82", "a" + Raw(0xE2) + Raw(0x82)},
      {"cut off by ASCII", "\xC3z", Raw(0xC3) + "z"},
      {"cut off by a new lead", "\xE2\xC3\xA9", Raw(0xE2) + u"\u00E9"_qs},
      {"overlong NUL", "\xC0\x80", Raw(0xC0) + Raw(0x80)},
      {"overlong slash", "\xE0\x80\xAF", Raw(0xE0) + Raw(0x80) + Raw(0xAF)},
      {"overlong four bytes", "\xF0\x80\x80\x80", Raw(0xF0) + Raw(0x80) + Raw(0x80) + Raw(0x80)},
      {"encoded surrogate (CESU)", "\xED\xA0\x80", Raw(0xED) + Raw(0xA0) + Raw(0x80)},
      {"encoded raw-byte surrogate", "\xED\xB3\xA9", Raw(0xED) + Raw(0xB3) + Raw(0xA9)},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", Raw(0xF4) + Raw(0x90) + Raw(0x80) + Raw(0x80)},
      {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"_qs},
      {"mixed", "\xE9\xC3\xA9\xE9 ok", Raw(0xE9) + u"\u00E9"_qs + Raw(0xE9) + " ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = FromFileText(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ToFileText(text), c.bytes);
  }
}

TEST(TextCodecTest, EveryByteStringComesBackAndNoTwoShareAText) {
  // All strings of up to two bytes, then random longer ones.
  QSet<QString> texts;
  for (int a = -1; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      QByteArray bytes;
      if (a >= 0) bytes += char(a);
      bytes += char(b);
      const QString text = FromFileText(bytes);
      ASSERT_EQ(ToFileText(text), bytes) << bytes.toHex().toStdString();
      texts.insert(text);
    }
  }
  EXPECT_EQ(texts.size(), 256 + 256 * 256);

  QRandomGenerator random(7);
  for (int i = 0; i < 20000; ++i) {
    QByteArray bytes(1 + random.bounded(12), '\0');
    // Biased to bytes that start or continue sequences, where the mistakes are.
    for (char& byte : bytes)
      byte = char(random.bounded(3) ? 0x80 + random.bounded(0x78) : random.bounded(256));
    ASSERT_EQ(ToFileText(FromFileText(bytes)), bytes) << bytes.toHex().toStdString();
  }
  EXPECT_NE(FromFileText("Caf\xE9"), FromFileText("Caf\xE8"));
}

TEST(TextCodecTest, ScreenAndUtf8OutputShowAReplacementForRawBytes) {
  const QString raw = FromFileText("Caf\xE9 \xC3\xA9");
  EXPECT_TRUE(HasRawBytes(raw));
  EXPECT_EQ(ShownText(raw), u"Caf\uFFFD \u00E9"_qs);
  EXPECT_EQ(ToUtf8Text(raw), QByteArray("Caf\xEF\xBF\xBD \xC3\xA9"));

  // U+1F480's second half lies in the range kept bytes use; it is no byte.
  for (const QString valid : {u"Caf\u00E9 \U0001F600"_qs, u"\U0001F480 \xE9"_qs}) {
    EXPECT_FALSE(HasRawBytes(valid));
    EXPECT_EQ(ShownText(valid), valid);
    EXPECT_EQ(ToUtf8Text(valid), valid.toUtf8());
  }
  EXPECT_EQ(ShownText(FromFileText("\xF0\x9F\x92\x80\xFF")), u"\U0001F480\uFFFD"_qs);
  const QString valid = u"Caf\u00E9 \U0001F600"_qs;
  EXPECT_EQ(ToUtf8Text(valid), valid.toUtf8());
  // A lone surrogate that no file gave (a high one) cannot be a byte.
  EXPECT_EQ(ToFileText(QString(QChar(char16_t(0xD800)))), QByteArray("\xEF\xBF\xBD"));
}

// A menu takes "&x" for an accelerator and hides the "&"; a name keeps it.
TEST(TextCodecTest, MenuItemTextShowsTheNameAsItIs) {
  const struct {
    QString name;
    QString text;
  } cases[] = {
      {u"B\u00FCro & Verwaltung"_qs, u"B\u00FCro && Verwaltung"_qs},
      {"R&&D", "R&&&&D"},
      {"&", "&&"},
      {"Plain", "Plain"},
      {FromFileText("Caf\xE9 & Bar"), u"Caf\uFFFD && Bar"_qs},
  };
  for (const auto& c : cases) {
    const QString text = MenuItemText(c.name);
    EXPECT_EQ(text, c.text) << c.name.toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << c.name.toStdString();
  }
}

// Views show names as they are: Qt draws a lone surrogate as U+FFFD, so a raw
// byte has a visible stand-in without any help from the views.
TEST(TextCodecTest, ScreenDrawsARawByteAsTheReplacementCharacter) {
  const auto drawn = [](const QString& text) {
    QLabel label(text);
    label.resize(200, 30);
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    return image;
  };
  const QImage raw = drawn(FromFileText("Caf\xE9|"));
  EXPECT_EQ(raw, drawn(u"Caf\uFFFD|"_qs));
  EXPECT_NE(raw, drawn(u"Caf|"_qs));
}

TEST(TextCodecTest, NamesMatchIgnoringCaseButRawBytesExactly) {
  const struct {
    QByteArray a, b;
    bool same;
  } cases[] = {
      {"Design", "design", true},
      {"Caf\xC3\xA9", "CAF\xC3\x89", true},
      {"Caf\xE9", "CAF\xE9", true},
      {"Caf\xE9", "Caf\xE8", false},
      {"Caf\xE9", "Caf\xEF\xBF\xBD", false},  // a real U+FFFD is another name
      {"\xE9x", "x\xE9", false},
      {"\xE9\xEF\xBF\xBD", "\xEF\xBF\xBD\xE9", false},
      {"a\xE9Z\xE8y", "A\xE9z\xE8Y", true},  // only the text between raw bytes folds
      {"a\xE9", "a\xE9x", false},
      {"Caf\xC3\xA9", "Cafe", false},
      // Characters of two units whose second half lies in the kept bytes'
      // range (Osage U+104B0 and its small letter U+104D8) are letters.
      {"\xF0\x90\x92\xB0", "\xF0\x90\x93\x98", true},
      {"x\xF0\x90\x92\xB0y", "X\xF0\x90\x93\x98Y", true},
      {"\xF0\x90\x92\xB0\xE9", "\xF0\x90\x93\x98\xE9", true},
      {"\xF0\x90\x92\xB0\xE9", "\xF0\x90\x93\x98\xE8", false},
      {"\xE9\xF0\x90\x92\xB0", "\xE9\xF0\x90\x93\x98", true},
      {"\xF0\x90\x92\xB0", "\xF0\x90\x92\xB1", false},
      // The same character's bytes, one cut short so the rest are kept raw.
      {"\xF0\x90\x92\xB0", "\xF0\x90\x92\xE9", false},
      {"\xF0\x9F\x92\x80"
       "a\xFF",
       "\xF0\x9F\x92\x80"
       "A\xFF",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.toHex().toStdString() + " " + c.b.toHex().toStdString());
    EXPECT_EQ(SameTextIgnoringCase(FromFileText(c.a), FromFileText(c.b)), c.same);
    EXPECT_EQ(SameTextIgnoringCase(FromFileText(c.b), FromFileText(c.a)), c.same);
  }
}

}  // namespace
}  // namespace ravell
