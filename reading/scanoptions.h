// "장치 설정 구성": edits the scanner's own settings (the SANE device's options) that a set-up scan stores for the source.
#pragma once
// The scanner source's own settings dialog, built from the option
// descriptors the source gives: ranges as spin boxes, lists as combo boxes,
// switches as check boxes, inactive options greyed out. Every change goes to
// the source at once and the form is rebuilt when the source says that other
// options changed with it.
#include <QDialog>

#include "platform/scan/source.h"

class QFormLayout;
class QVBoxLayout;

class ScanOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  ScanOptionsDialog(scan::Source& source, QWidget* parent = nullptr);

  // Reads the descriptors and values again and rebuilds the form.
  void Reload();

 private:
  void Change(int index, const scan::OptionValue& value);
  void QueueReload();
  QWidget* EditorFor(const scan::OptionDesc& d, const scan::OptionValue& v);

  scan::Source& source_;
  QWidget* form_ = nullptr;
  QVBoxLayout* formHolder_ = nullptr;
  bool reloadQueued_ = false;
};

// The kit's settings dialog: true when the user confirmed the settings.
// parent is the calling window (a QWidget*), or null. For the image folder it
// is a folder choice.
bool ShowSourceSettingsDialog(scan::Source& source, void* parent);
