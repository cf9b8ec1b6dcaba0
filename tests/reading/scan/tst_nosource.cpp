// A machine without scanners and without the image folder: the chooser tells
// the user and the acquisition ends quietly.
#include <QtTest>

#include "core/workcontext.h"
#include "reading/engine/scanpaths.h"
#include "reading/im_apis.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/responder.h"

class NoSourceTest : public QObject {
  Q_OBJECT

 private slots:
  void chooserClosesWithNotice() {
    QTemporaryDir dir;
    Work.ProgramFolder = dir.path().toStdString() + "/";
    ScanKit().SetFolderSourceListed(false);
    ScriptedResponder responder;
    PageRecorder recorder;
    QCOMPARE(AcquireImages(0, "omr1", nullptr, recorder.Callback()), 0);
    QVERIFY(recorder.pages.empty());
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].text, std::string("설치된 스캐너가 없습니다.\n\n스캐너 케이블 연결 상태 + 전원 확인"));
    QCOMPARE(responder.shown[0].caption, std::string("알림"));
    QVERIFY(!QFile::exists(dir.filePath("scan.ini")));
    QCOMPARE(FormImApiSel, nullptr);
  }
};

QTEST_MAIN(NoSourceTest)
#include "tst_nosource.moc"
