// A machine without scanners: the chooser tells the user; the image folder
// can still be chosen, and without it the acquisition ends quietly.
#include <QListWidget>
#include <QtTest>

#include "core/workcontext.h"
#include "reading/engine/scanpaths.h"
#include "reading/im_apis.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/responder.h"

class NoSourceTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test, so the folder source is listed again after chooserClosesWithNotice
  // hides it.
  void init() { ScanKit().SetFolderSourceListed(true); }

  void imageFolderCanBeChosenAfterTheNotice() {
    QTemporaryDir dir;
    // Settings files go to the program folder, here a fresh temporary one, so scan.ini starts
    // absent and nothing is remembered yet.
    Work.ProgramFolder = dir.path().toStdString() + "/";
    ScriptedResponder responder;
    ModalScript script;
    QStringList listed;
    // The chooser runs modally inside AcquireImages; the script's timer acts within that loop,
    // records every entry, picks the first and presses OK.
    script.When([] { return FormImApiSel && FormImApiSel->isVisible(); },
                [&] {
                  auto* list = FormImApiSel->findChild<QListWidget*>("ListBox3");
                  for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
                  list->setCurrentRow(0);
                  FormImApiSel->BitBtn1Click();
                });
    // The folder's settings dialog, shown after a choice, is cancelled.
    ScanKit().SetSettingsDialog([](scan::Source&, void*) { return false; });
    PageRecorder recorder;
    // The result is non-zero although the folder's settings dialog was cancelled, and the only
    // message shown is the no-scanner notice.
    QVERIFY(AcquireImages(0, "omr1", nullptr, recorder.Callback()) != 0);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].text, std::string("설치된 스캐너가 없습니다.\n\n스캐너 케이블 연결 상태 + 전원 확인"));
    QCOMPARE(responder.shown[0].caption, std::string("알림"));
    QCOMPARE(listed, QStringList{QString::fromStdString(scan::kFolderSourceName)});
    QCOMPARE(ReadScanSetting("cur_twain_source", ""), scan::kFolderSourceName);
  }

  void chooserClosesWithNotice() {
    QTemporaryDir dir;
    Work.ProgramFolder = dir.path().toStdString() + "/";
    // With the folder source hidden too, the chooser has nothing to offer, so the run returns 0
    // and writes no scan.ini.
    ScanKit().SetFolderSourceListed(false);
    ScriptedResponder responder;
    PageRecorder recorder;
    QCOMPARE(AcquireImages(0, "omr1", nullptr, recorder.Callback()), 0);
    QVERIFY(recorder.pages.empty());
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].text, std::string("설치된 스캐너가 없습니다.\n\n스캐너 케이블 연결 상태 + 전원 확인"));
    QCOMPARE(responder.shown[0].caption, std::string("알림"));
    QVERIFY(!QFile::exists(dir.filePath("scan.ini")));
    // The chooser's global pointer is null again once the run has ended.
    QCOMPARE(FormImApiSel, nullptr);
  }
};

QTEST_MAIN(NoSourceTest)
#include "tst_nosource.moc"
