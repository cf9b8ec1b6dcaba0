#pragma once
// Puts the process under a locale whose decimal point is a comma for one scope,
// as a desktop with LANG=de_DE.UTF-8 does to the program (QApplication takes
// the desktop's locale at start). scripts/install-deps.sh installs the locales.
#include <clocale>
#include <string>

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
      if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
        active_ = true;
        return;
      }
    std::setlocale(LC_ALL, previous_.c_str());
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // False when no such locale is installed; tests fail then rather than pass
  // without having tried.
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

#define QVERIFY_COMMA_LOCALE(locale) \
  QVERIFY2((locale).active(), "no de_DE.UTF-8 or fr_FR.UTF-8 locale: run scripts/install-deps.sh")
