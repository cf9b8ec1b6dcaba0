/*
 * Holds at most one open source and drives it for the caller. SANE is started on first need and
 * stopped when the Kit is destroyed. Listing puts SANE's device names first and then the folder
 * source's name. OpenSource closes any open source before opening the next one. AcquireImage shows
 * the settings dialog once per opened source unless it is hidden, then asks the source for pages
 * and passes over the ones it skips. Errors collect in error_ until TakeErrorText swaps them out.
 */
#include "platform/scan/kit.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/safefile/safefile.h"
#include "platform/scan/sane_source.h"
#include "platform/scan/settingsfile.h"

namespace scan {

Kit::Kit() = default;
// The source is closed before SANE is stopped, because the last stop ends every device's state.
Kit::~Kit() {
  EndAcquisition();
  if (saneStarted_) StopSane();
}

// A failed start leaves saneStarted_ false, so the next call tries again.
bool Kit::EnsureSane() {
  if (!saneStarted_) {
    Status s = StartSane();
    if (!s.ok()) {
      error_ = s.error;
      return false;
    }
    saneStarted_ = true;
  }
  return true;
}

void Kit::SetOption(int, int) {}

bool Kit::BeginSourceList() {
  listed_.clear();
  listPos_ = 0;
  if (EnsureSane()) {
    devices_ = ListSaneDevices();
    devicesKnown_ = true;
    for (const SaneDevice& d : devices_) listed_.push_back(d.name);
  }
  // The folder is listed even when SANE cannot start. The list is then not empty, while error_
  // still holds SANE's text.
  if (folderListed_) listed_.push_back(kFolderSourceName);
  return !listed_.empty();
}

bool Kit::NextSourceName(std::string& name) {
  if (listPos_ >= listed_.size()) return false;
  name = listed_[listPos_++];
  return true;
}

bool Kit::OpenSource(const std::string& name) {
  EndAcquisition();
  if (name == kFolderSourceName && folderListed_) {
    source_ = OpenFolderSource();
  } else if (EnsureSane()) {
    // The model from the list is part of the identity kept with the
    // settings; a device missing from an older list is looked for again.
    auto find = [&](SaneDevice& out) {
      // The last device with that name wins. The result is true only when a model is known, so a
      // device without one counts as not found.
      for (const SaneDevice& d : devices_)
        if (d.name == name) out = d;
      return !out.model.empty();
    };
    // If the device is still not found after listing again, it is opened by name alone with an
    // empty model.
    SaneDevice device{name, ""};
    if (!devicesKnown_ || !find(device)) {
      devices_ = ListSaneDevices();
      devicesKnown_ = true;
      find(device);
    }
    Status status;
    source_ = OpenSaneSource(device, status);
    if (!source_) error_ = status.error;
  }
  // Resetting the flag makes the first acquisition from the new source show the dialog.
  dialogShown_ = false;
  batchOver_ = false;
  return source_ != nullptr;
}

bool Kit::HasCapability(int capability) {
  if (!source_) return false;
  // Only settability counts here, not whether the option is active.
  bool settable = false;
  for (const OptionDesc& d : source_->Options())
    if (d.settable && d.type != OptionType::Button && d.type != OptionType::Group) settable = true;
  if (capability == kCapCustomDsData) return settable;
  if (capability == kCapEnableDsUiOnly) return settable && dialog_ != nullptr;
  return false;
}

bool Kit::RunDialog(void* parent) {
  if (!source_ || !dialog_) return false;
  // The dialog changes the source as the user edits; a cancelled edit puts
  // the values back.
  const std::string before = SettingsText(*source_);
  if (!dialog_(*source_, parent)) {
    // Only values that differ from the snapshot are set back.
    ApplySettingsText(*source_, before);
    return false;
  }
  dialogShown_ = true;
  return true;
}

bool Kit::ShowSettingsOnly(void* parent) { return RunDialog(parent); }

bool Kit::SaveSettings(const std::string& path) {
  if (!source_) return false;
  int failure = 0;
  safefile::WriteWholeFile(path, SettingsText(*source_), safefile::Mode::kReplace, &failure);
  if (failure) error_ = "스캐너 설정 파일을 저장할 수 없습니다: " + path + " (" + safefile::ReasonText(failure) + ")";
  return failure == 0;
}

bool Kit::LoadSettings(const std::string& path) {
  if (!source_) return false;
  std::ifstream in(path, std::ios::binary);
  // A missing file returns false without setting an error text. So does a file of another device
  // or one with refused values.
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file of another device, or values this device refuses, leave the
  // source with its own settings: scanning goes on without them.
  return ApplySettingsText(*source_, text).ok();
}

bool Kit::AcquireImage(void* parent, Image& page) {
  batchOver_ = false;
  if (!source_) {
    error_ = "열린 스캐너가 없습니다.";
    return false;
  }
  // The dialog runs before the first page of the opened source, and cancelling it ends the
  // acquisition with no error.
  if (!hideDialog_ && !dialogShown_ && dialog_ && !RunDialog(parent)) return false;
  for (;;) {
    std::string error;
    switch (source_->NextPage(page, error, idle_)) {
      case PageOutcome::Page:
        batchOver_ = source_->BatchOver();
        return true;
      case PageOutcome::NoMorePages:
        batchOver_ = true;
        return false;
      case PageOutcome::Failed:
        batchOver_ = true;
        error_ = error;
        return false;
      case PageOutcome::Skipped:
        // A skipped page loops on to the next one. Without a notice, the texts are joined line by
        // line into the pending error.
        if (skipped_)
          skipped_(error);
        else
          error_ += (error_.empty() ? "" : "\n") + error;
        break;
    }
  }
}

void Kit::EndAcquisition() {
  if (source_) source_->Close();
  source_.reset();
  dialogShown_ = false;
}

std::string Kit::TakeErrorText() {
  std::string text;
  // Swapping leaves error_ empty, so ErrorPending turns false.
  text.swap(error_);
  return text;
}

}  // namespace scan
