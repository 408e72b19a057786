#pragma once
// The C library and Qt set to a locale that writes 12,5 for twelve and a
// half, for the life of the object, as a desktop session under it does.

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <string>

namespace ravell::testing {

class DecimalCommaLocale {
 public:
  // name: "de_DE.UTF-8" or "fr_FR.UTF-8".
  explicit DecimalCommaLocale(const char* name = "de_DE.UTF-8")
      : saved_c_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, name) != nullptr;
    if (active_) QLocale::setDefault(QLocale(QString::fromLatin1(name).section(u'.', 0, 0)));
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, saved_c_.c_str());
    QLocale::setDefault(saved_qt_);
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // False when the system lacks the locale (setup.sh generates it).
  bool active() const { return active_; }
  // The C library really reads "12.5" as 12 now.
  static bool CLibraryReadsComma() { return std::strtod("12.5", nullptr) == 12.0; }

 private:
  std::string saved_c_;
  QLocale saved_qt_;
  bool active_ = false;
};

}  // namespace ravell::testing

// Skips the test when the locale is missing.
#define RAVELL_REQUIRE_DECIMAL_COMMA(locale)                                       \
  if (!(locale).active()) GTEST_SKIP() << "locale missing; setup.sh generates it"; \
  ASSERT_TRUE(::ravell::testing::DecimalCommaLocale::CLibraryReadsComma())
