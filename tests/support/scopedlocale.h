#pragma once
// Puts the process under a named locale for one scope, as the desktop's
// language does to the program (QApplication takes it at start): messages of
// the C library (strerror) follow LC_MESSAGES, and no text the program shows
// may follow them.
#include <clocale>
#include <string>

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // False when the locale is not installed (scripts/install-deps.sh installs them).
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};
