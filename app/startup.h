#pragma once
#include <string>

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
