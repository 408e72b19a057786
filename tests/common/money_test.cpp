/*
 * Checks the number grammar that ParseNumber accepts and the two-decimal text that MoneyText
 * writes. It also checks that both stay the same when the process runs under a decimal-comma
 * locale.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include "../support/decimalcomma.h"

namespace ravell {
namespace {

void ExpectTheGrammar() {
  // Leading blanks pass but trailing ones fail, and a lone point reads as 0. An underflow to 0 is
  // accepted while an overflow is refused, and a comma is never a decimal separator.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12.5", true, 12.5},    {"  7", true, 7},    {"-3", true, -3},       {"+.5", true, 0.5},
      {"5.", true, 5},         {".", true, 0},      {"-.", true, 0},        {"1e1", true, 10},
      {"2.5E-2", true, 0.025}, {"1e-400", true, 0}, {"12,5", false, 0},     {"", false, 0},
      {"abc", false, 0},       {"1e", false, 0},    {"7 ", false, 0},       {"--1", false, 0},
      {"1e400", false, 0},     {"1.2.3", false, 0}, {"\xd9\xa3", false, 0},  // a digit of another
                                                                             // script
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Seeded with -99 so that a parse reporting success without storing a value fails the
    // comparison.
    double value = -99;
    EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text), &value), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
  EXPECT_EQ(MoneyText(12.5), "12.50");
  EXPECT_EQ(MoneyText(1234567.891), "1234567.89");
  EXPECT_EQ(MoneyText(-3), "-3.00");
  // -0.001 rounds to zero and is written without a minus sign, while 0.125 rounds up to 0.13.
  EXPECT_EQ(MoneyText(-0.001), "0.00");
  EXPECT_EQ(MoneyText(0.125), "0.13");
}

TEST(MoneyTest, ReadsAndWritesWithAPointOnly) { ExpectTheGrammar(); }

TEST(MoneyTest, TheSameUnderADecimalCommaLocale) {
  // The whole grammar is run again under each locale named here.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(name);
    testing::DecimalCommaLocale locale(name);
    RAVELL_REQUIRE_DECIMAL_COMMA(locale);
    ExpectTheGrammar();
  }
}

}  // namespace
}  // namespace ravell
