#pragma once
#include <string>

#include "platform/safefile/filesizesignal.h"

// The first step of main, as of every harness that writes files.
using safefile::IgnoreFileSizeSignal;

// Folder of the running executable, from /proc/self/exe, ending in '/'. The
// command line is not used: argv[0] may be a bare name or a link.
std::string ExecutableFolder();

// Every font the screens name (나눔고딕, 맑은 고딕, 굴림, 굴림체) is drawn with
// Nanum Gothic, which is also the program's default font (13 px).
void SetUpFonts();

// Qt's own texts (message-box buttons, file dialogs, the text-edit menu) in
// Korean whatever the desktop's language, as the screens are: loads Qt's
// Korean translation and makes Korean the default locale. False when the
// translation is not installed (the program then goes on with Qt's English).
bool UseQtKorean();

// Held while the application object is made: when Qt finds no desktop session
// to show windows on, the program says so in one line (Korean and English) and
// ends with status 1 instead of Qt's own abort. Qt's start-up warnings are held
// back meanwhile and passed on once the session is open.
class DesktopSessionCheck {
 public:
  DesktopSessionCheck();
  ~DesktopSessionCheck();
  DesktopSessionCheck(const DesktopSessionCheck&) = delete;
  DesktopSessionCheck& operator=(const DesktopSessionCheck&) = delete;
};

// The line said when there is no desktop session.
extern const char* const kNoDesktopSessionText;

// One program per data folder: held for the program's whole life, an advisory
// lock (flock) on "omr.lock" in the program folder. The system releases it
// when the program ends in any way, so a crash never blocks the next start.
class ProgramFolderLock {
 public:
  explicit ProgramFolderLock(const std::string& folder);
  ~ProgramFolderLock();
  ProgramFolderLock(const ProgramFolderLock&) = delete;
  ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;
  // Another running program holds the folder.
  bool refused() const { return refused_; }

 private:
  int fd_ = -1;
  bool refused_ = false;
};

// What the box says when the program runs on the folder already.
std::string AlreadyRunningText(const std::string& folder);
// The line said on the standard error then: the box's text, and the same in
// English for a console that shows no Korean.
std::string AlreadyRunningLine(const std::string& folder);
