#include <QtTest>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

  // The program, linked into the folder, which is then its program folder.
  static QString PlaceProgram(const QTemporaryDir& dir) {
    const QString built = qEnvironmentVariable("OMR_BINARY_DIR") + "/bin/omr";
    const QString program = dir.filePath("omr");
    if (::link(built.toLocal8Bit().constData(), program.toLocal8Bit().constData()) != 0) QFile::copy(built, program);
    return program;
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

  // One program per data folder: a start while another process holds the
  // folder says so in one line and ends; once that holder has died, the
  // program starts and holds the folder itself, until it dies too.
  void secondStartOnOneFolderIsRefused() {
    QTemporaryDir dir;
    // The program folder is the executable's own: the program, linked into a
    // folder of this test's.
    const QString program = PlaceProgram(dir);
    QVERIFY(QFileInfo(program).isExecutable());
    const std::string lockPath = dir.filePath("omr.lock").toStdString();

    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    // The holder never outlives the test, whatever fails.
    struct Reap {
      pid_t pid;
      ~Reap() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } reap{holder};
    ::close(ready[1]);
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);

    QProcess refused;
    refused.start(program, {});
    QVERIFY(refused.waitForFinished(60000));
    QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
    QCOMPARE(refused.exitCode(), 1);
    // Its last line; Qt may have said something of its own before.
    const QString said = QString::fromUtf8(refused.readAllStandardError());
    QVERIFY2(said.endsWith("\n" + QString::fromStdString(AlreadyRunningLine(dir.path().toStdString() + "/")) + "\n") ||
                 said == QString::fromStdString(AlreadyRunningLine(dir.path().toStdString() + "/")) + "\n",
             qPrintable(said));

    ::kill(holder, SIGKILL);
    QCOMPARE(::waitpid(holder, nullptr, 0), holder);
    reap.pid = 0;
    QProcess started;
    started.start(program, {});
    QVERIFY(started.waitForStarted(60000));
    // Started, it takes the lock and keeps it.
    bool held = false;
    QDeadlineTimer deadline(120000);
    while (!held && started.state() == QProcess::Running && !deadline.hasExpired()) {
      const int fd = ::open(lockPath.c_str(), O_RDONLY);
      held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (fd >= 0) ::close(fd);
      if (!held) started.waitForFinished(50);
    }
    QVERIFY2(held, started.readAllStandardError().constData());
    started.kill();
    QVERIFY(started.waitForFinished(60000));
    // The system released it with the program.
    const int fd = ::open(lockPath.c_str(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }

  // Under a file-size limit (a quota set up as one) lower than the exam list
  // a first start makes, the system does not end the program with SIGXFSZ:
  // the write fails as on a full disk, its temporary file goes, and the
  // program runs on to tell the user, the signal ignored from its start.
  void fileSizeLimitDoesNotEndTheProgram() {
    QTemporaryDir dir;
    const QString program = PlaceProgram(dir);
    QVERIFY(QFileInfo(program).isExecutable());
    // The year folder of a first start, watched for the exam list's writes.
    QVERIFY(QDir(dir.path()).mkdir("2021"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    struct CloseWatch {
      int fd;
      ~CloseWatch() { ::close(fd); }
    } closeWatch{watch};
    QVERIFY(::inotify_add_watch(watch, dir.filePath("2021").toLocal8Bit().constData(), IN_CREATE | IN_DELETE) >= 0);

    QProcess started;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    started.setProcessEnvironment(env);
    started.setChildProcessModifier([] {
      ::signal(SIGXFSZ, SIG_DFL);  // what the program does with it is its own
      rlimit limit;
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    started.start(program, {});
    QVERIFY(started.waitForStarted(60000));
    bool created = false, removed = false;
    QDeadlineTimer deadline(120000);
    while (!removed && started.state() == QProcess::Running && !deadline.hasExpired()) {
      alignas(inotify_event) char events[4096];
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len > 0 && std::strstr(e->name, ".omrtmp-")) {
          created = created || (e->mask & IN_CREATE);
          removed = removed || (created && (e->mask & IN_DELETE));
        }
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
      if (!removed) started.waitForFinished(20);
    }
    QVERIFY2(removed, started.readAllStandardError().constData());
    QCOMPARE(started.state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(dir.filePath("2021/고사명.Dat")));
    QFile status(QString("/proc/%1/status").arg(started.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QString ignored =
        QString::fromLatin1(status.readAll()).section("SigIgn:", 1, 1).section('\n', 0, 0).trimmed();
    QVERIFY2(ignored.toULongLong(nullptr, 16) & (1ull << (SIGXFSZ - 1)), qPrintable(ignored));
    started.kill();
    QVERIFY(started.waitForFinished(60000));
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
