#include <QtTest>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "app/qtuihooks.h"
#include "app/startup.h"

// Runs under a non-Korean locale (LANG=C, LANG=en_US.UTF-8): Qt's own texts
// must still be Korean.
class TestStartup : public QObject {
  Q_OBJECT

  // A button's text without its keyboard mnemonic: "예(&Y)" reads 예.
  static QString Plain(QString text) {
    static const QRegularExpression mnemonic(R"(\(&.\)$)");
    return text.remove(mnemonic).remove('&');
  }

  // The texts of the buttons of the next modal box, which is then closed.
  static void ReadNextBox(QStringList& texts) {
    QTimer::singleShot(0, [&texts] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (QAbstractButton* b : box->buttons()) texts << Plain(b->text());
      box->buttons().first()->click();
    });
  }

 private slots:
  void initTestCase() {
    QVERIFY(!QLocale::system().name().startsWith("ko"));
    QVERIFY(UseQtKorean());
  }

  void messageBoxButtonsAreKorean_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("notice") << 0 << QStringList{"확인"};
    QTest::newRow("error") << 16 << QStringList{"확인"};
    QTest::newRow("question") << 36 << QStringList{"예", "아니요"};
    QTest::newRow("warning") << 48 << QStringList{"확인"};
    QTest::newRow("warning question") << 52 << QStringList{"예", "아니요"};
  }
  void messageBoxButtonsAreKorean() {
    QFETCH(int, flags);
    QFETCH(QStringList, buttons);
    ui::Install(QtUiHooks());
    QStringList texts;
    ReadNextBox(texts);
    ui::MessageBox("본문", "알림", flags);
    texts.sort();
    buttons.sort();
    QCOMPARE(texts, buttons);
  }

  void fileDialogIsKorean() {
    QFileDialog dialog(nullptr, "열기");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QCOMPARE(Plain(box->button(QDialogButtonBox::Cancel)->text()), QString("취소"));
    QCOMPARE(Plain(dialog.labelText(QFileDialog::FileName)), QString("파일 이름(N):"));
  }

  void textEditMenuIsKorean() {
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << Plain(a->text().section('\t', 0, 0));
    QVERIFY2(texts.contains("실행 취소"), qPrintable(texts.join(',')));
    QVERIFY2(texts.contains("모두 선택"), qPrintable(texts.join(',')));
  }

  // Started without a display, the program explains itself in one line and
  // ends with status 1, not with Qt's abort.
  void withoutDesktopSessionTheProgramSaysSoAndEnds_data() {
    QTest::addColumn<QString>("display");
    QTest::newRow("no display") << QString();
    QTest::newRow("display not running") << ":1999";
  }
  void withoutDesktopSessionTheProgramSaysSoAndEnds() {
    QFETCH(QString, display);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) env.remove(name);
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    QProcess omr;
    omr.setProcessEnvironment(env);
    omr.start(qEnvironmentVariable("OMR_BINARY_DIR") + "/bin/omr", {});
    QVERIFY(omr.waitForFinished(60000));
    QCOMPARE(omr.exitStatus(), QProcess::NormalExit);
    QCOMPARE(omr.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(omr.readAllStandardError()), QString::fromUtf8(kNoDesktopSessionText) + "\n");
    QCOMPARE(omr.readAllStandardOutput(), QByteArray());
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
