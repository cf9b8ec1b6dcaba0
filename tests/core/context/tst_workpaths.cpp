/*
 * Checks how BuildWorkPaths turns the global Work context into year, grade and exam paths, the
 * folders it makes and the keys it saves to omr.ini. The context is the program folder, school
 * year, grade and exam name. Each test resets Work through setContext inside a fresh temporary
 * folder, calls BuildWorkPaths, then compares the ten paths and the sorted folder tree. Other
 * tests cover which exam names are usable, how ContextPause holds ContextReady, and one notice per
 * FailureNotices scope for an unwritable ini. The last test covers the start's removal of leftover
 * temporary files.
 */
#include <QtTest>

#include "core/inifile.h"
#include "core/messages.h"
#include "core/workcontext.h"
#include "tests/support/responder.h"

namespace {
// Every path the build may touch, to compare whole contexts.
QStringList Paths(const WorkContext& w) {
  return {QString::fromStdString(w.WorkFolder),      QString::fromStdString(w.ExamListPath),
          QString::fromStdString(w.RosterDbfPath),   QString::fromStdString(w.RosterCdxPath),
          QString::fromStdString(w.AnswerKeyPath),   QString::fromStdString(w.GradeCutPath),
          QString::fromStdString(w.CardDbfPath),     QString::fromStdString(w.CardCdxPath),
          QString::fromStdString(w.CardImageFolder), QString::fromStdString(w.ReportCardFolder)};
}

// Lists every file and folder under root as a path relative to it, sorted so two trees compare
// equal whatever order the listing gives.
QStringList Tree(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next().mid(root.size() + 1);
  out.sort();
  return out;
}
}  // namespace

class TestWorkPaths : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  QString root_;

  // Work is global, so it is reset to defaults first and no path from an earlier test can leak in.
  // The program folder ends in a slash because each expected path is that folder followed by a
  // relative part.
  void setContext(int year, int grade, const std::string& exam) {
    Work = WorkContext();
    Work.ProgramFolder = root_.toStdString() + "/";
    Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
    Work.SchoolYear = year;
    Work.Grade = grade;
    Work.ExamName = exam;
    Work.ContextReady = 1;
  }
  // The "<missing>" default tells a key absent from omr.ini apart from one saved as empty.
  std::string ini(const char* key) { return ReadConfigString(Work.OmrIniPath, key, "<missing>"); }

 private slots:
  // init runs before every test function, so each test gets an empty folder of its own and Tree
  // sees only what that test made.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path();
  }

  void gradeNames() {
    // Index 0 is empty so that a grade number indexes its name directly.
    QCOMPARE(GradeNames[0], std::string_view(""));
    QCOMPARE(GradeNames[1], std::string_view("1학년"));
    QCOMPARE(GradeNames[3], std::string_view("3학년"));
  }

  void notReadyDoesNothing() {
    setContext(2021, 1, "X");
    Work.ContextReady = 0;
    // Without ContextReady the call fails with -1, creates nothing on disk and leaves every path
    // at its default.
    QCOMPARE(BuildWorkPaths(), -1);
    QVERIFY(Tree(root_).isEmpty());
    QCOMPARE(Paths(Work), Paths(WorkContext()));
  }

  void fullContext() {
    setContext(2021, 2, "X");
    Work.ExamIndex = 3;
    QCOMPARE(BuildWorkPaths(), 0);
    const std::string p = Work.ProgramFolder;
    QCOMPARE(Work.WorkFolder, p + "2021/2학년/X/");
    QCOMPARE(Work.ExamListPath, p + "2021/고사명.Dat");
    QCOMPARE(Work.RosterDbfPath, p + "2021/2학년/Name2.dbf");
    QCOMPARE(Work.RosterCdxPath, p + "2021/2학년/Name2.cdx");
    QCOMPARE(Work.AnswerKeyPath, p + "2021/2학년/X/정답.dat");
    QCOMPARE(Work.GradeCutPath, p + "2021/2학년/X/등급컷.dat");
    QCOMPARE(Work.CardDbfPath, p + "2021/2학년/X/omr.dbf");
    QCOMPARE(Work.CardCdxPath, p + "2021/2학년/X/omr.cdx");
    QCOMPARE(Work.CardImageFolder, p + "2021/2학년/X//X_답안지/");
    QCOMPARE(Work.ReportCardFolder, p + "2021/2학년/X//X_성적표/");
    // The grade is saved one lower than Work.Grade: grade 2 gives menu_hak "1", and in
    // noUsableExam grade 3 gives "2". menu_gosa takes ExamIndex, here 3.
    QCOMPARE(ini("menu_year"), std::string("2021"));
    QCOMPARE(ini("menu_hak"), std::string("1"));
    QCOMPARE(ini("menu_gosa"), std::string("3"));
    QCOMPARE(ini("menu_gosa_text"), std::string("X"));
    // omr.ini appears in the tree because BuildWorkPaths writes it inside the program folder.
    QCOMPARE(Tree(root_), (QStringList{"2021", "2021/2학년", "2021/2학년/X", "2021/2학년/X/X_답안지",
                                       "2021/2학년/X/X_성적표", "omr.ini"}));
  }

  void secondCallChangesNothing() {
    setContext(2021, 2, "X");
    QCOMPARE(BuildWorkPaths(), 0);
    const QStringList paths = Paths(Work);
    const QStringList tree = Tree(root_);
    // A second build on the same context must keep every path and add no folder.
    QCOMPARE(BuildWorkPaths(), 0);
    QCOMPARE(Paths(Work), paths);
    QCOMPARE(Tree(root_), tree);
  }

  void fiftyByteExamName() {
    const std::string name(50, 'n');
    setContext(2022, 3, name);
    QCOMPARE(BuildWorkPaths(), 0);
    QVERIFY(QDir(QString::fromStdString(Work.CardImageFolder)).exists());
    // The folder name is the 50-byte exam name plus the UTF-8 bytes of the suffix, so a long name
    // is neither cut nor refused.
    QCOMPARE(QDir(QString::fromStdString(Work.CardImageFolder)).dirName().toUtf8().size(),
             qsizetype(50 + std::string("_답안지").size()));
  }

  // Without a usable exam the year and grade level is current and the exam level
  // keeps the last built paths.
  void noUsableExam_data() {
    QTest::addColumn<QString>("exam");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    // A name that climbs out of the grade folder must not be used, and no folder may be made for
    // it.
    QTest::newRow("slash") << "../../etc";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("line feed") << "a\nb";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("delete") << "a\x7f";
  }
  void noUsableExam() {
    QFETCH(QString, exam);
    setContext(2021, 1, "Y");
    QCOMPARE(BuildWorkPaths(), 0);
    const QStringList before = Paths(Work);
    const QStringList treeBefore = Tree(root_);

    // setContext clears every path, so the exam-level paths of the first build are put back by
    // hand. Without this, the check that they are kept would pass against defaults.
    setContext(2023, 3, exam.toStdString());
    Work.AnswerKeyPath = before[4].toStdString();
    Work.GradeCutPath = before[5].toStdString();
    Work.CardDbfPath = before[6].toStdString();
    Work.CardCdxPath = before[7].toStdString();
    Work.CardImageFolder = before[8].toStdString();
    Work.ReportCardFolder = before[9].toStdString();
    // The call still fails, yet the year and grade paths below are updated, their folders are
    // made, and menu_year and menu_hak are saved.
    QCOMPARE(BuildWorkPaths(), -1);
    const std::string p = Work.ProgramFolder;
    QCOMPARE(Work.WorkFolder, p + "2023/3학년/");
    QCOMPARE(Work.ExamListPath, p + "2023/고사명.Dat");
    QCOMPARE(Work.RosterDbfPath, p + "2023/3학년/Name3.dbf");
    QCOMPARE(Paths(Work).mid(4), before.mid(4));
    QCOMPARE(ini("menu_year"), std::string("2023"));
    QCOMPARE(ini("menu_hak"), std::string("2"));
    QStringList expected = treeBefore;
    expected << "2023" << "2023/3학년";
    expected.sort();
    // Only the new year and grade folders are added; no exam folder is made for the refused name.
    QCOMPARE(Tree(root_), expected);
  }

  void usableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("korean") << "3월 모의고사" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("leading dot") << ".hidden" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "a/b" << false;
    // QString(QChar(0)) converts to a one-byte string holding NUL, which is refused just as a
    // slash is.
    QTest::newRow("nul") << QString(QChar(0)) << false;
  }
  void usableNames() {
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(IsUsableExamName(name.toStdString()), usable);
  }

  void contextPauseRaisesOnEveryWayOut() {
    Work.ContextReady = 1;
    try {
      // ContextPause clears ContextReady for as long as it lives, so BuildWorkPaths refuses inside
      // it. The throw checks that unwinding puts the flag back to 1.
      ContextPause pause;
      QCOMPARE(Work.ContextReady, 0);
      QCOMPARE(BuildWorkPaths(), -1);
      throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(Work.ContextReady, 1);
  }

  // What is on disk must still be found: the paths are built, and the failed
  // write is told once within one scope of notices.
  void unwritableIniIsToldAndThePathsAreBuilt() {
    setContext(2021, 1, "X");
    Work.OmrIniPath = root_.toStdString() + "/missing-folder/omr.ini";
    // ScriptedResponder records each message box instead of showing it, so the notices can be
    // counted and read.
    ScriptedResponder responder;
    {
      // Within one FailureNotices scope the two failed ini writes give a single notice; the call
      // after the scope ends gives a second one.
      FailureNotices notices;
      QCOMPARE(BuildWorkPaths(), 0);
      QCOMPARE(BuildWorkPaths(), 0);
    }
    // The ini cannot be written because its folder does not exist, yet the paths and exam folders
    // are still built.
    QCOMPARE(Work.CardDbfPath, root_.toStdString() + "/2021/1학년/X/omr.dbf");
    QVERIFY(QFileInfo::exists(root_ + "/2021/1학년/X/X_답안지"));
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, std::string("오류"));
    QVERIFY(responder.shown[0].text.find(Work.OmrIniPath) != std::string::npos);
    QCOMPARE(BuildWorkPaths(), 0);  // the next action tells it again
    QCOMPARE(responder.shown.size(), size_t(2));
  }

  // The start clears what killed writes of ini files, exam lists and rosters
  // left; exam folders, card images, folders and look-alikes stay.
  void leftoversOfTheFolderTreeGo() {
    // These must be removed: omr.ini at the root, the year's 고사명.Dat or a grade's NameN.dbf, each
    // followed by ".omrtmp-" and six characters, in its own place in the tree.
    const QStringList gone = {"omr.ini.omrtmp-Ab3dE9", "2021/고사명.Dat.omrtmp-k3J9aa",
                              "2021/1학년/Name1.dbf.omrtmp-Zz09Qq", "2024/3학년/Name3.dbf.omrtmp-aaaaaa"};
    // These must be kept: another suffix, ".omrtmp-" with nothing after it, files in exam folders
    // and among card images, the grade folder 4학년, a copy in an unrelated folder, and the finished
    // roster.
    const QStringList kept = {"omr.ini.backup",
                              "2021/고사명.Dat.omrtmp-",
                              "2021/1학년/X/omr.dbf.omrtmp-Qw12Er",
                              "2021/1학년/X/X_답안지/10101_1.jpg.omrtmp-Qw12Er",
                              "2021/4학년/Name4.dbf.omrtmp-Qw12Er",
                              "backup/omr.ini.omrtmp-Ab3dE9",
                              "2021/1학년/Name1.dbf"};
    for (const QString& name : gone + kept) {
      QVERIFY(QDir(root_).mkpath(QFileInfo(root_ + "/" + name).path()));
      QFile file(root_ + "/" + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder named like a leftover must survive as well.
    QVERIFY(QDir(root_).mkpath("2021/1학년/old.omrtmp-Ab3dE9"));
    RemoveFolderTreeLeftovers(root_.toStdString() + "/");
    for (const QString& name : gone) QVERIFY2(!QFileInfo::exists(root_ + "/" + name), qPrintable(name));
    for (const QString& name : kept) QVERIFY2(QFileInfo::exists(root_ + "/" + name), qPrintable(name));
    QVERIFY(QFileInfo(root_ + "/2021/1학년/old.omrtmp-Ab3dE9").isDir());
  }
};

QTEST_GUILESS_MAIN(TestWorkPaths)
#include "tst_workpaths.moc"
