#pragma once
// The scanning kit: lists sources (SANE devices and the image folder), opens
// one by name, answers capability questions, shows its settings dialog, saves
// and loads its settings file, and acquires its pages one at a time. Errors
// are kept as a pending text that the caller fetches; nothing is shown here.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scan/image.h"
#include "platform/scan/sane_source.h"
#include "platform/scan/source.h"

namespace scan {

// Capability codes the program asks about.
constexpr int kCapEnableDsUiOnly = 4116;  // the source can show its settings without scanning
constexpr int kCapCustomDsData = 4117;    // the source's settings can be saved to a file

// Shows the settings of an open source for editing; true when the user
// confirmed them. parent is the caller's window (may be null).
using SettingsDialogFn = std::function<bool(Source& source, void* parent)>;

class Kit {
 public:
  Kit();
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // The three numbered kit options: accepted and without effect here.
  void SetOption(int number, int value);
  // True: acquisitions run without the source's dialog; false: the first
  // acquisition after opening shows it.
  void SetHideSourceDialog(bool hide) { hideDialog_ = hide; }
  // Whether the image folder is listed and can be opened (on by default).
  void SetFolderSourceListed(bool listed) { folderListed_ = listed; }
  void SetSettingsDialog(SettingsDialogFn dialog) { dialog_ = std::move(dialog); }
  void SetIdle(IdleFn idle) { idle_ = std::move(idle); }
  // Told of every page the source skipped (its text names the page and says
  // it is skipped) while the acquisition goes on. Without one, the texts are
  // kept as the pending error.
  void SetSkippedPageNotice(std::function<void(const std::string&)> notice) { skipped_ = std::move(notice); }

  // False when no source is installed; otherwise NextSourceName lists them.
  bool BeginSourceList();
  bool NextSourceName(std::string& name);

  bool OpenSource(const std::string& name);
  Source* OpenedSource() { return source_.get(); }
  bool HasCapability(int capability);
  bool ShowSettingsOnly(void* parent);
  bool SaveSettings(const std::string& path);
  bool LoadSettings(const std::string& path);
  // Acquires the next page; false when there is none (the run ends). Pages the
  // source skips are passed over and told as SetSkippedPageNotice says.
  bool AcquireImage(void* parent, Image& page);
  bool BatchOver() const { return batchOver_; }
  // Closes the source.
  void EndAcquisition();

  bool ErrorPending() const { return !error_.empty(); }
  // The pending error's text; the error is cleared.
  std::string TakeErrorText();

 private:
  bool RunDialog(void* parent);
  bool EnsureSane();

  std::unique_ptr<Source> source_;
  std::vector<std::string> listed_;
  // SANE's device list, asked for at most once per listing: a search for
  // devices can take seconds where network backends are configured.
  std::vector<SaneDevice> devices_;
  bool devicesKnown_ = false;
  size_t listPos_ = 0;
  SettingsDialogFn dialog_;
  IdleFn idle_;
  std::function<void(const std::string&)> skipped_;
  std::string error_;
  bool hideDialog_ = false;
  bool folderListed_ = true;
  bool dialogShown_ = false;
  bool batchOver_ = false;
  bool saneStarted_ = false;
};

}  // namespace scan
