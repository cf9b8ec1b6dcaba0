// "장치 설정 구성": edits the scanner's own settings (the SANE device's options) that a set-up scan stores for the source.
#include "reading/scanoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

#include "core/messages.h"

namespace {

using scan::OptionConstraint;
using scan::OptionDesc;
using scan::OptionType;
using scan::OptionValue;

// Fixed options show up to six significant digits (0.5 shows as "0.5"); Int options drop any
// fraction through qlonglong (300.0 shows as "300").
QString NumberText(double v, OptionType type) {
  return type == OptionType::Fixed ? QString::number(v, 'g', 6) : QString::number(qlonglong(v));
}

// The unit follows the title in parentheses: a title "Resolution" with unit "dpi" gives
// "Resolution (dpi)".
QString Caption(const OptionDesc& d) {
  QString text = QString::fromStdString(d.title);
  if (!d.unit.empty()) text += QString(" (%1)").arg(QString::fromStdString(d.unit));
  return text;
}

// Long list entries must not widen the dialog past its scroll area.
QComboBox* NewCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The combo's width follows twelve characters, not its longest entry.
  combo->setMinimumContentsLength(12);
  return combo;
}

}  // namespace

ScanOptionsDialog::ScanOptionsDialog(scan::Source& source, QWidget* parent) : QDialog(parent), source_(source) {
  // This title and the "취소" button are what CancelLeftoverSettingsDialog in scanacquire.cpp looks
  // for to cancel a dialog left on screen.
  setWindowTitle(QStringLiteral("장치 설정 구성"));
  setFont(QFont("NanumGothic", 10));
  resize(480, 560);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QString::fromStdString(source.Name() + "  " + source.Model()), this);
  layout->addWidget(header);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  // With no horizontal scrolling, every editor must fit the scroll area's width, which is why list
  // editors come from NewCombo.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  formHolder_ = new QVBoxLayout(holder);
  formHolder_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(holder);
  layout->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  auto* cancel = new QPushButton(QStringLiteral("취소"), this);
  ok->setObjectName("OkButton");
  cancel->setObjectName("CancelButton");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Reload();
}

// The form is rebuilt from the source's current options and values. The queued flag is cleared
// first, so a change made after this point can queue another rebuild. The old form is only
// scheduled for deletion, because the rebuild may run while that form's widgets are still being
// used.
void ScanOptionsDialog::Reload() {
  reloadQueued_ = false;
  if (form_) form_->deleteLater();
  form_ = new QWidget;
  auto* outer = new QVBoxLayout(form_);
  QFormLayout* rows = nullptr;
  for (const OptionDesc& d : source_.Options()) {
    if (d.type == OptionType::Group) {
      auto* box = new QGroupBox(QString::fromStdString(d.title), form_);
      rows = new QFormLayout(box);
      outer->addWidget(box);
      continue;
    }
    // Options met before any Group option go into a group box with no title.
    if (!rows) {
      auto* box = new QGroupBox(form_);
      rows = new QFormLayout(box);
      outer->addWidget(box);
    }
    QWidget* editor = EditorFor(d, source_.Value(d.index));
    if (!editor) continue;
    editor->setObjectName(QString::fromStdString(d.name));
    editor->setToolTip(QString::fromStdString(d.description));
    // An option that is inactive or not settable is shown but cannot be edited.
    editor->setEnabled(d.active && d.settable);
    // Check boxes and buttons carry their caption in their own text, so their row label stays
    // empty.
    rows->addRow(d.type == OptionType::Button || d.type == OptionType::Bool ? QString() : Caption(d), editor);
  }
  outer->addStretch(1);
  formHolder_->addWidget(form_);
}

void ScanOptionsDialog::Change(int index, const OptionValue& value) {
  // A value equal to the one the source holds goes nowhere and causes no rebuild.
  if (value == source_.Value(index)) return;
  const scan::SetOutcome outcome = source_.SetValue(index, value);
  // A refused value is reported, but the rebuild still follows, so the form shows what the device
  // really holds.
  if (!outcome.status.ok()) ShowNotice(outcome.status.error);
  // The device may have adjusted this value or others: show what it holds.
  QueueReload();
}

void ScanOptionsDialog::QueueReload() {
  // The rebuild waits for the editor's signal to return.
  if (reloadQueued_) return;
  // When several changes arrive before the event loop runs, they cause only one rebuild; Reload
  // clears the flag.
  reloadQueued_ = true;
  QMetaObject::invokeMethod(this, &ScanOptionsDialog::Reload, Qt::QueuedConnection);
}

QWidget* ScanOptionsDialog::EditorFor(const OptionDesc& d, const OptionValue& v) {
  const int index = d.index;
  // Text and button options have no numbers, so they read as 0.
  const double current = v.numbers.empty() ? 0.0 : v.numbers[0];
  switch (d.type) {
    case OptionType::Bool: {
      auto* box = new QCheckBox(Caption(d), form_);
      box->setChecked(current != 0);
      connect(box, &QCheckBox::toggled, this, [this, index](bool on) { Change(index, {{on ? 1.0 : 0.0}, {}}); });
      return box;
    }
    case OptionType::Button: {
      auto* button = new QPushButton(QString::fromStdString(d.title), form_);
      connect(button, &QPushButton::clicked, this, [this, index] {
        // Pressing the button sends an empty value to the source.
        const scan::SetOutcome outcome = source_.SetValue(index, {});
        if (!outcome.status.ok()) ShowNotice(outcome.status.error);
        QueueReload();
      });
      return button;
    }
    case OptionType::String: {
      if (d.constraint == OptionConstraint::StringList) {
        auto* combo = NewCombo(form_);
        for (const std::string& s : d.strings) combo->addItem(QString::fromStdString(s));
        combo->setCurrentText(QString::fromStdString(v.text));
        // activated fires only on a user's choice, so setting the current text above sends
        // nothing.
        connect(combo, &QComboBox::activated, this,
                [this, index, combo](int) { Change(index, {{}, combo->currentText().toStdString()}); });
        return combo;
      }
      auto* edit = new QLineEdit(QString::fromStdString(v.text), form_);
      connect(edit, &QLineEdit::editingFinished, this,
              [this, index, edit] { Change(index, {{}, edit->text().toStdString()}); });
      return edit;
    }
    case OptionType::Int:
    case OptionType::Fixed:
      break;
    case OptionType::Group:
      return nullptr;
  }
  // Tables of numbers (gamma curves and the like) are left to the device.
  if (d.count != 1) return nullptr;
  if (d.constraint == OptionConstraint::NumberList) {
    auto* combo = NewCombo(form_);
    for (double n : d.numbers) combo->addItem(NumberText(n, d.type), n);
    // When the held value is not in the list, findData gives -1 and the combo shows no selection.
    const int at = combo->findData(current);
    combo->setCurrentIndex(at);
    connect(combo, &QComboBox::activated, this,
            [this, index, combo](int i) { Change(index, {{combo->itemData(i).toDouble()}, {}}); });
    return combo;
  }
  const bool ranged = d.constraint == OptionConstraint::Range;
  if (d.type == OptionType::Int) {
    auto* spin = new QSpinBox(form_);
    // Bounds are clamped to int. For example, a range of 50 to 1200 with step 25 gives those
    // bounds and a step of 25. An option with no range gets the whole int range.
    spin->setRange(ranged ? int(std::max<double>(d.min, INT_MIN)) : INT_MIN,
                   ranged ? int(std::min<double>(d.max, INT_MAX)) : INT_MAX);
    if (ranged && d.step > 0) spin->setSingleStep(int(d.step));
    spin->setValue(int(current));
    // With keyboard tracking off, typing does not send each keystroke; the value goes out when
    // editing finishes or an arrow steps it.
    spin->setKeyboardTracking(false);
    connect(spin, &QSpinBox::valueChanged, this, [this, index](int n) { Change(index, {{double(n)}, {}}); });
    return spin;
  }
  auto* spin = new QDoubleSpinBox(form_);
  spin->setDecimals(2);
  // An option with no range is limited to -32768 to 32767, shown with two decimals.
  spin->setRange(ranged ? d.min : -32768.0, ranged ? d.max : 32767.0);
  if (ranged && d.step > 0) spin->setSingleStep(d.step);
  spin->setValue(current);
  spin->setKeyboardTracking(false);
  connect(spin, &QDoubleSpinBox::valueChanged, this, [this, index](double n) { Change(index, {{n}, {}}); });
  return spin;
}

// ScanKit installs this as the kit's settings dialog. A source whose only option has the Folder
// role gets a folder picker instead, opened at the folder it holds now. That case returns true
// only when a folder was chosen and the source accepted it. Any other source gets the full dialog,
// and the result is true when it is closed with 확인.
bool ShowSourceSettingsDialog(scan::Source& source, void* parent) {
  QWidget* window = static_cast<QWidget*>(parent);
  const std::vector<OptionDesc> options = source.Options();
  // The image folder's one setting is its folder.
  if (options.size() == 1 && options[0].role == scan::OptionRole::Folder) {
    QFileDialog dialog(window, QStringLiteral("이미지 폴더 선택"),
                       QString::fromStdString(source.Value(options[0].index).text));
    dialog.setObjectName("FolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The Qt dialog itself is used rather than the platform's, so the dialog object above is what
    // appears.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return source.SetValue(options[0].index, {{}, dialog.selectedFiles()[0].toStdString()}).status.ok();
  }
  ScanOptionsDialog dialog(source, window);
  return dialog.exec() == QDialog::Accepted;
}
