// The harnesses start as the program does: under a file-size limit (a quota
// set up as one) a write past it fails and is told, instead of the system
// ending the harness with SIGXFSZ halfway through a file and leaving its
// temporary files behind.
#include <signal.h>
#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const char* const kExam = "모의고사";

// Every name below root that carries the program's temporary mark.
QStringList Leftovers(const QString& root) {
  QStringList found;
  for (const auto& e : fs::recursive_directory_iterator(root.toStdString()))
    if (e.path().filename().string().find(".omrtmp-") != std::string::npos)
      found << QString::fromStdString(e.path().string());
  return found;
}

}  // namespace

class TestHarnessLimit : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  QString Exam() const { return dir_.filePath("exam"); }

  // Runs the harness with the limit and the signal as a fresh process has
  // it; its standard error.
  QString Run(const QString& program, const QStringList& args, qint64 limit, QProcess::ExitStatus* status) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setChildProcessModifier([limit] {
      ::signal(SIGXFSZ, SIG_DFL);
      if (limit <= 0) return;
      rlimit l;
      ::getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = rlim_t(limit);
      ::setrlimit(RLIMIT_FSIZE, &l);
    });
    p.start(program, args);
    if (!p.waitForFinished(300000)) p.kill();
    *status = p.exitStatus();
    return QString::fromUtf8(p.readAllStandardError());
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QProcess::ExitStatus status;
    const QString err = Run(OMR_EXAMGEN, {Exam(), "2026", "3", kExam, "300", "8"}, 0, &status);
    QVERIFY2(status == QProcess::NormalExit && fs::exists(Exam().toStdString() + "/2026"), qPrintable(err));
    // The templates beside the program, as the build places them.
    const fs::path bin = fs::path(OMR_REPORTBENCH).parent_path();
    for (const auto& e : fs::directory_iterator(bin))
      if (e.path().extension() == ".xls" || e.path().extension() == ".xlsx")
        fs::copy_file(e.path(), Exam().toStdString() + "/" + e.path().filename().string());
  }

  void writePastTheLimitDoesNotEndTheHarness_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");  // "%w" stands for the folder the harness works in
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("told");  // the failure is told on the standard error, with its reason
    QTest::newRow("exam generator") << OMR_EXAMGEN << QStringList{"%w", "2026", "3", kExam, "2000", "8"}
                                    << qint64(64 * 1024) << false;
    QTest::newRow("report bench, score list")
        << OMR_REPORTBENCH << QStringList{"%w", "2026", "3", kExam, "1"} << qint64(16 * 1024) << true;
    QTest::newRow("report bench, report cards and their archive")
        << OMR_REPORTBENCH << QStringList{"%w", "2026", "3", kExam, "2"} << qint64(100000) << true;
    QTest::newRow("card generator") << OMR_CARDGEN << QStringList{"%w", "--grade", "3", "--count", "2"}
                                    << qint64(4096) << false;
  }
  void writePastTheLimitDoesNotEndTheHarness() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(qint64, limit);
    QFETCH(bool, told);
    const QString work = dir_.filePath(QTest::currentDataTag());
    fs::remove_all(work.toStdString());
    if (program == OMR_REPORTBENCH) fs::copy(Exam().toStdString(), work.toStdString(), fs::copy_options::recursive);
    args.replaceInStrings("%w", work);

    QProcess::ExitStatus status;
    const QString err = Run(program, args, limit, &status);
    QVERIFY2(status == QProcess::NormalExit, qPrintable("ended by a signal\n" + err));
    if (told) QVERIFY2(err.contains("파일 크기 제한을 넘었습니다"), qPrintable(err));
    if (fs::exists(work.toStdString())) QCOMPARE(Leftovers(work), QStringList());
  }
};

QTEST_MAIN(TestHarnessLimit)
#include "tst_harnesslimit.moc"
