#pragma once
// Puts the process under a locale whose decimal point is a comma for one scope,
// as a desktop with LANG=de_DE.UTF-8 does to the program (QApplication takes
// the desktop's locale at start). scripts/install-deps.sh installs the locales.
#include <clocale>
#include <optional>

#include "tests/support/scopedlocale.h"

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
      locale_.emplace(name);
      if (locale_->active() && *std::localeconv()->decimal_point == ',') return;
      locale_.reset();
    }
  }

  // False when no such locale is installed; tests fail then rather than pass
  // without having tried.
  bool active() const { return locale_.has_value(); }

 private:
  std::optional<ScopedLocale> locale_;
};

#define QVERIFY_COMMA_LOCALE(locale) \
  QVERIFY2((locale).active(), "no de_DE.UTF-8 or fr_FR.UTF-8 locale: run scripts/install-deps.sh")
