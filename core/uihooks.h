#pragma once
// Everything core/ and the plain functions below the screens ask of the user
// goes through these hooks: the program installs Qt implementations at start
// (app/), tests install a scripted responder (tests/support). core/ itself
// links no Qt Widgets.
#include <functional>
#include <string>

namespace ui {

// Message-box flags and answers, as the program's texts use them.
constexpr int kFlagOk = 0;         // OK, no icon
constexpr int kFlagError = 16;     // OK, stop icon
constexpr int kFlagQuestion = 36;  // Yes and No, question icon
constexpr int kFlagWarning = 48;   // OK, exclamation icon
constexpr int kFlagWarningQuestion = 52;  // Yes and No, exclamation icon
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The low bits of the flags choose the buttons: 4 is Yes and No.
constexpr bool AsksYesNo(int flags) { return (flags & 0x0F) == 4; }

using MessageBoxFn = std::function<int(const std::string& text, const std::string& caption, int flags)>;
// Returns the chosen path (UTF-8), or empty when cancelled.
using FileDialogFn = std::function<std::string(const std::string& title, const std::string& filter,
                                               const std::string& startPath, bool forSave)>;
// Opens a file with the desktop's program for it; returns true when handed over.
using OpenFileFn = std::function<bool(const std::string& path)>;

struct Hooks {
  MessageBoxFn messageBox;
  FileDialogFn fileDialog;
  OpenFileFn openFile;
};

// Replaces the installed hooks; returns the previous ones.
Hooks Install(Hooks hooks);
const Hooks& Installed();

// Without an installed hook a question is answered No, anything else OK,
// and the text goes to stderr.
int MessageBox(const std::string& text, const std::string& caption, int flags);
std::string FileDialog(const std::string& title, const std::string& filter, const std::string& startPath,
                       bool forSave);
bool OpenFile(const std::string& path);

}  // namespace ui
