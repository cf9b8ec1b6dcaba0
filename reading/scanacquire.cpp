#include "reading/scanacquire.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/workcontext.h"
#include "platform/scan/kit.h"
#include "reading/engine/scanpaths.h"
#include "reading/im_apis.h"
#include "reading/scanoptions.h"

int32_t PageNumber = 0;

namespace {

const char kSettingsDialogTitle[] = "장치 설정 구성";
const char kScanErrorCaption[] = "스캔할 수 없음";

// A settings dialog of an earlier command still on screen: cancel it and scan
// nothing this time.
bool CancelLeftoverSettingsDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowTitle() != QString::fromUtf8(kSettingsDialogTitle)) continue;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
      if (button->text() == QStringLiteral("취소")) {
        button->click();
        return true;
      }
    }
  }
  return false;
}

void ShowPendingScanError(scan::Kit& kit) {
  if (kit.ErrorPending()) ShowCaptionedMessage(kit.TakeErrorText(), kScanErrorCaption);
}

// Closes the source on every way out once it is open, exceptions included.
struct SourceCloser {
  scan::Kit& kit;
  bool open = true;
  void Close() {
    if (open) kit.EndAcquisition();
    open = false;
  }
  ~SourceCloser() { Close(); }
};

}  // namespace

ScanBusyCursor::ScanBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

ScanBusyCursor::~ScanBusyCursor() { Release(); }

void ScanBusyCursor::Release() {
  if (set_) QApplication::restoreOverrideCursor();
  set_ = false;
}

scan::Kit& ScanKit() {
  static scan::Kit* kit = [] {
    auto* k = new scan::Kit;
    k->SetSettingsDialog(ShowSourceSettingsDialog);
    // A page that cannot be read is said at once, and the run goes on.
    k->SetSkippedPageNotice([](const std::string& text) { ShowCaptionedMessage(text, kScanErrorCaption); });
    // Keep the windows painting while a page comes in; user input waits for
    // the page's end.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    k->SetIdle([timer] {
      if (timer->elapsed() < 50) return;
      timer->restart();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    return k;
  }();
  return *kit;
}

std::string ReadScanSetting(const std::string& key, const std::string& defaultValue) {
  return ReadConfigString(ScanSettingsPath(Work.ProgramFolder), key, defaultValue);
}

void WriteScanSetting(const std::string& key, const std::string& value) {
  WriteConfigString(ScanSettingsPath(Work.ProgramFolder), key, value);
}

std::string SourceSettingsPath(const std::string& profile, const std::string& sourceName) {
  std::string digits;
  for (char ch : sourceName)
    if (ch >= '0' && ch <= '9') digits += ch;
  return Work.ProgramFolder + "scan_" + profile + "_" + digits + ".ini";
}

int32_t AcquireImages(uint8_t setupFlag, const std::string& profile, QWidget* window, const PageCallback& callback) {
  if (CancelLeftoverSettingsDialog()) return 0;
  scan::Kit& kit = ScanKit();
  const bool setup = setupFlag == 1;
  kit.TakeErrorText();  // left by a run that an exception ended: not this run's

  CurrentSourceName = ReadScanSetting("cur_twain_source", "");
  kit.SetOption(1, 0);
  kit.SetOption(2, 75);
  if (!setup && !CurrentSourceName.empty()) {
    kit.SetHideSourceDialog(true);
  } else {
    if (ChooseScanSource() != 0) return 0;
    kit.SetHideSourceDialog(false);
  }

  ScanBusyCursor busy;
  if (!kit.OpenSource(CurrentSourceName)) {
    busy.Release();
    ShowPendingScanError(kit);
    return 0;
  }
  busy.Release();
  SourceCloser closer{kit};
  WriteScanSetting("cur_twain_source", CurrentSourceName);

  if (kit.HasCapability(scan::kCapCustomDsData)) {
    const std::string path = SourceSettingsPath(profile, CurrentSourceName);
    if (setup) {
      if (kit.HasCapability(scan::kCapEnableDsUiOnly)) {
        // The dialog starts from the settings saved last: the image folder's
        // choice opens at the folder chosen last, also in a new program run.
        if (CanReadFile(path)) kit.LoadSettings(path);
        // Declined: nothing is scanned, and the source is closed all the same.
        if (!kit.ShowSettingsOnly(window)) return 0;
        // Replaced in one step: a failed save keeps the old file, and says so.
        if (!kit.SaveSettings(path)) ui::MessageBox(kit.TakeErrorText(), "오류", ui::kFlagError);
        kit.SetHideSourceDialog(true);
      } else {
        DeleteFileForced(path);
      }
    } else if (CanReadFile(path)) {
      kit.LoadSettings(path);
    }
  }

  PageNumber = 1;
  kit.SetOption(3, 1);
  int32_t pagesTaken = 0;
  for (;;) {
    scan::Image image;
    if (!kit.AcquireImage(window, image)) break;
    PageImage page = PageImage::CopyOf(PageView{image.bgr.data(), image.width, image.height, image.width * 3});
    image = {};
    uint8_t stop = 0;
    callback(std::move(page), stop);
    if (setup && pagesTaken == 0) kit.SetHideSourceDialog(true);
    if (stop == 1) break;
    ++pagesTaken;
    if (kit.BatchOver()) break;
    QCoreApplication::processEvents();
  }
  closer.Close();
  ShowPendingScanError(kit);
  return 1;
}
