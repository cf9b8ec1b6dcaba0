#pragma once
// Acquiring answer-card pages from the chosen scanner source, one page at a
// time, each handed to a page callback; remembering the source in scan.ini
// and each source's own settings in a file of its own.
#include <cstdint>
#include <functional>
#include <string>

#include "reading/engine/pageimage.h"

class QWidget;
namespace scan {
class Kit;
}

// The ordinal of the page being read in the current run: 1 before the first
// page; each page callback adds 1 after its page.
extern int32_t PageNumber;

// The per-page hand-over: the callback takes over the page and sets the stop
// flag on every call: 1 ends the run, 0 asks for the next page. The object
// the handler belongs to is bound into the function.
using PageCallback = std::function<void(PageImage page, uint8_t& stop)>;

// Scans pages from CurrentSourceName (read from scan.ini first) until the
// source has no more, the callback stops or the source reports an error (shown
// under "스캔할 수 없음"). setupFlag 1 lets the user choose the source and set
// it up first. profile goes into the source settings file's name. Returns
// nonzero when the source was opened.
int32_t AcquireImages(uint8_t setupFlag, const std::string& profile, QWidget* window, const PageCallback& callback);

// One key of section CONFIG of scan.ini.
std::string ReadScanSetting(const std::string& key, const std::string& defaultValue);
void WriteScanSetting(const std::string& key, const std::string& value);

// "%sscan_%s_%s.ini" of the program folder, the profile and every digit of
// the source name in order.
std::string SourceSettingsPath(const std::string& profile, const std::string& sourceName);

// A busy cursor over the program for its lifetime: probing the scanner list
// or opening a device can take SANE seconds with nothing else on screen.
class ScanBusyCursor {
 public:
  ScanBusyCursor();
  ~ScanBusyCursor();
  ScanBusyCursor(const ScanBusyCursor&) = delete;
  ScanBusyCursor& operator=(const ScanBusyCursor&) = delete;
  // Normal cursor again before the lifetime ends (a message comes next).
  void Release();

 private:
  bool set_ = true;
};

// The program's one scanning kit, with the settings dialog and the painting
// between reads installed.
scan::Kit& ScanKit();
