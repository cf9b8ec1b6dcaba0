/*
 * Support for the correction dialogs: running them modally, turning BGR pages and JPEG files into
 * QImages for labels, and normalizing class and number text. InstallModalRunner swaps a
 * process-wide runner. While one is set, RunModal hands it the dialog instead of calling exec.
 */
#include "reading/dialogsupport.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/textutil.h"
#include "platform/jpeg/jpeg.h"

namespace {
ModalRunner& Runner() {
  // A function-local static; it stays empty until a runner is installed.
  static ModalRunner runner;
  return runner;
}
}  // namespace

void RunModal(QDialog& dialog) {
  if (Runner()) {
    Runner()(dialog);
    // A runner may leave the dialog shown; hiding it leaves the dialog as exec would.
    if (dialog.isVisible()) dialog.hide();
    return;
  }
  dialog.exec();
}

void RunModalMaximized(QDialog& dialog) {
  dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
  RunModal(dialog);
}

// Returns the previous runner so the caller can put it back.
ModalRunner InstallModalRunner(ModalRunner runner) { return std::exchange(Runner(), std::move(runner)); }

QImage PageToImage(const PageView& page) {
  if (page.empty()) return {};
  QImage image(page.width, page.height, QImage::Format_BGR888);
  // Copies width * 3 bytes per row into each scan line, leaving QImage's own row padding alone.
  for (int32_t y = 0; y < page.height; ++y) std::memcpy(image.scanLine(y), page.row(y), size_t(page.width) * 3);
  return image;
}

QImage ReadJpegImage(const std::string& path) {
  // The decoder opens only a regular file, without waiting on a pipe.
  jpeg::Image decoded;
  if (!jpeg::ReadFile(path, decoded).ok()) return {};
  // The decoded pixels are packed, so the stride is width * 3. PageToImage copies them, so the
  // image outlives decoded.
  return PageToImage({decoded.bgr.data(), decoded.width, decoded.height, ptrdiff_t(decoded.width) * 3});
}

void ShowImage(QLabel& label, const QImage& image, int percent) {
  if (image.isNull()) {
    label.clear();
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // A percent of 100, zero or below shows the image unscaled; 50 halves both sides.
  if (percent != 100 && percent > 0)
    pixmap = pixmap.scaled(image.size() * percent / 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  label.setPixmap(pixmap);
}

std::string TwoDigitText(const QString& text) {
  const std::string bytes = text.toStdString();
  // ParseLeadingInt reads at most 99 bytes; a number box holds far less.
  const int value = ParseLeadingInt(bytes, static_cast<int>(std::min<size_t>(bytes.size(), 99)));
  char buf[16];
  // For example, "7" becomes "07", and text without a leading number gives whatever
  // ParseLeadingInt returns for it.
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string KeyDigits(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::string digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
  const int value = std::stoi(digits);
  // After trimming blanks, " 7 " gives "07", while "00", "123" and "7a" give empty text.
  if (value < 1 || value > 99) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}
