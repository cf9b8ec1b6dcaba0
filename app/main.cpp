#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/ns_menu.h"
#include "app/qtuihooks.h"
#include "app/startup.h"
#include "core/messages.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/im_edit5.h"
#include "scoring/ns_prt1.h"

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  Work.ProgramFolder = ExecutableFolder();
  auto sessionCheck = std::make_unique<DesktopSessionCheck>();
  QApplication app(argc, argv);
  sessionCheck.reset();
  UseQtKorean();
  SetUpFonts();
  ui::Install(QtUiHooks());
  // Two programs storing into one folder overwrite each other's records.
  const ProgramFolderLock folderLock(Work.ProgramFolder);
  if (folderLock.refused()) {
    std::fprintf(stderr, "%s\n", AlreadyRunningLine(Work.ProgramFolder).c_str());
    // Where no screen shows a box (offscreen), the line is all there is.
    if (QGuiApplication::platformName() != "offscreen")
      ui::MessageBox(AlreadyRunningText(Work.ProgramFolder), "알림", ui::kFlagWarning);
    return 1;
  }
  RemoveFolderTreeLeftovers(Work.ProgramFolder);
  try {
    // The main window first; the forms that live for the whole run follow it.
    TFormNsMenu menu;
    TFormImEdit1 edit1;
    FormImEdit1 = &edit1;
    TFormImEdit2 edit2;
    FormImEdit2 = &edit2;
    TFormImEdit3 edit3;
    FormImEdit3 = &edit3;
    TFormImEdit5 edit5;
    FormImEdit5 = &edit5;
    // Each report command makes a fresh report form; this one only stands as
    // the start-up creates it.
    TFormPrint1 print1;
    menu.show();
    app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "오류", QString::fromStdString(ExceptionText(e)));
  }
  return 0;
}
