#include "money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace ravell {

namespace {

bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// Decimal position of the first significant digit of an out-of-range number:
// below zero it is too small for a double and reads as 0, else too large.
long long Magnitude(const std::string& number) {
  const size_t e = number.find_first_of("eE");
  const std::string mantissa = number.substr(0, e);
  long long exponent = 0;
  if (e != std::string::npos) {
    const std::string digits = number.substr(e + 1);
    // Clamped: only the sign of the result matters.
    for (char c : digits) {
      if (c >= '0' && c <= '9') exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
    }
    if (digits.find('-') != std::string::npos) exponent = -exponent;
  }
  const size_t point = mantissa.find('.');
  const size_t first = mantissa.find_first_of("123456789");
  const long long whole =
      static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
  const long long at = static_cast<long long>(first);
  return exponent + (at < whole ? whole - at : whole - at + 1);
}

}  // namespace

bool ParseNumber(const QString& text, double* value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const qsizetype start = i;
  qsizetype digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (i == start) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype exponent_digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != n) return false;
  // A lone point, with or without an exponent, reads as 0.
  if (digits == 0) {
    *value = 0;
    return true;
  }
  // from_chars knows nothing of the locale; it takes no sign and no bare point.
  std::string number = text.mid(start, i - start).toStdString();
  if (number.front() == '.') number.insert(0, 1, '0');
  double result = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), result);
  if (error == std::errc::result_out_of_range) {
    if (Magnitude(number) > 0) return false;
    result = 0;
  } else if (error != std::errc() || end != number.data() + number.size()) {
    return false;
  }
  if (!std::isfinite(result)) return false;
  *value = negative ? -result : result;
  return true;
}

QString MoneyText(double value) {
  // QString::number never asks the locale; it rounds exact halves away from
  // zero (0.125 gives 0.13), as rates were always written.
  QString text = QString::number(value, 'f', 2);
  if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
  return text;
}

}  // namespace ravell
