#pragma once
// What the correction dialogs share: how they run modally, how they show a
// page, and how they read a class or number that the operator typed.
#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "reading/engine/pageimage.h"

class QDialog;
class QLabel;

using ModalRunner = std::function<void(QDialog& dialog)>;

// Runs the dialog modally with the installed runner (QDialog::exec when none).
// The program installs none; tests install one that presses the dialog's
// buttons (or closes it) and returns, so no dialog waits for a user.
void RunModal(QDialog& dialog);
// Runs the dialog modally as above, maximized (the correction dialogs show a
// whole page).
void RunModalMaximized(QDialog& dialog);
// Replaces the runner (an empty one restores QDialog::exec); returns the
// previous one.
ModalRunner InstallModalRunner(ModalRunner runner);

// A deep copy of the page as an image; a null image for an empty view.
QImage PageToImage(const PageView& page);
// The JPEG file as an image; a null image when it is missing, cannot be read
// or is not a JPEG that decodes (the dialogs then show no page).
QImage ReadJpegImage(const std::string& path);
// Shows the image in the label at percent of its size (100: pixel for pixel).
void ShowImage(QLabel& label, const QImage& image, int percent = 100);

// "%02d" of the integer value of the text: its leading digits after optional
// blanks and a sign, 0 when there are none ("3" -> "03", "" and "*" -> "00",
// "123" -> "123").
std::string TwoDigitText(const QString& text);

// A class or number that may become part of a card's key: after blanks at
// either end, one or two digits worth 1 to 99. Returns it as "%02d" (" 3" ->
// "03"); empty for anything else ("", "*", "0", "00", "123", "3*"), which the
// table would store under a key the reading screen never lists.
std::string KeyDigits(const std::string& text);
// Told when a class or number is refused.
inline constexpr const char* kKeyDigitsRule = "반과 번호는 01부터 99까지의 숫자로 입력하세요.";
