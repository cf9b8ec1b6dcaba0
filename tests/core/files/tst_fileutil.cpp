/*
 * Tests the file helpers: FolderExists and CanReadFile on paths of each kind, and
 * OpenFileWithMessage with the Korean notice it shows when opening fails. CleanFolder is tested
 * with and without sub-folders, and DeleteFileForced on files, folders and links. A
 * ScriptedResponder catches notices so their caption, flags and text can be compared. All tests
 * share one temporary folder that lives as long as the test object, so each test makes what it
 * needs itself.
 */
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/fileutil.h"
#include "tests/support/responder.h"

namespace {
void Touch(const QString& path) { std::ofstream(path.toStdString()) << "x"; }
// lstat does not follow a symbolic link, so this reports whether the link itself is there rather
// than its target.
bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(path.toUtf8().constData(), &st) == 0;
}
}  // namespace

class TestFileUtil : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // p and s give the same path under the temporary folder, one as a QString and one as a
  // std::string for the helpers.
  QString p(const QString& rel) const { return dir_.path() + "/" + rel; }
  std::string s(const QString& rel) const { return p(rel).toStdString(); }

 private slots:
  void existenceTests() {
    QDir(dir_.path()).mkpath("folder");
    Touch(p("file"));
    QCOMPARE(FolderExists(s("folder")), 1);
    // A trailing slash is accepted: both spellings name the same folder.
    QCOMPARE(FolderExists(s("folder/")), 1);
    QCOMPARE(FolderExists(s("file")), 0);
    QCOMPARE(FolderExists(s("missing")), 0);
    QCOMPARE(FolderExists(""), 0);
    QCOMPARE(CanReadFile(s("file")), 1);
    QCOMPARE(CanReadFile(s("missing")), 0);
    QCOMPARE(CanReadFile(s("folder")), 0);
    QCOMPARE(CanReadFile(""), 0);
    // A pipe with no writer is no file, and asking must not wait for one.
    QCOMPARE(::mkfifo(s("pipe").c_str(), 0600), 0);
    // A FIFO and the character device /dev/zero both answer 0, and the call must return without
    // blocking on the pipe; of the kinds shown, only the regular file answers 1.
    QCOMPARE(CanReadFile(s("pipe")), 0);
    QCOMPARE(CanReadFile("/dev/zero"), 0);
  }

  void openWithMessage_data() {
    QTest::addColumn<QString>("rel");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("verb");
    QTest::newRow("read existing") << "file" << "rb" << true << "";
    QTest::newRow("create") << "new.dat" << "w+b" << true << "";
    QTest::newRow("read missing") << "missing.dat" << "rb" << false << "열기";
    QTest::newRow("update missing") << "missing.dat" << "r+b" << false << "열기";
    // Only creating with w+b in a missing folder is told as 만들기; appending with "at" in the same
    // case, reading and updating are told as 열기.
    QTest::newRow("create in missing folder") << "nofolder/new.dat" << "w+b" << false << "만들기";
    QTest::newRow("append in missing folder") << "nofolder/log" << "at" << false << "열기";
    QTest::newRow("a folder") << "folder" << "rb" << false << "열기";
  }
  void openWithMessage() {
    QFETCH(QString, rel);
    QFETCH(QString, mode);
    QFETCH(bool, opens);
    QFETCH(QString, verb);
    QDir(dir_.path()).mkpath("folder");
    Touch(p("file"));
    ScriptedResponder r;
    FileHandle f = OpenFileWithMessage(s(rel), mode.toLatin1().constData());
    // The handle converts to true only when the file opened; CloseFileIfOpen then closes it and
    // leaves it empty.
    QCOMPARE(bool(f), opens);
    if (opens) {
      QVERIFY(r.shown.empty());
      CloseFileIfOpen(f);
      QVERIFY(!f);
      return;
    }
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].caption, std::string("알림"));
    // Caption 알림 with flags 48, the value the startup test calls "warning".
    QCOMPARE(r.shown[0].flags, 48);
    // The text is the path, the verb and 실패, followed by three numbered hints about read-only
    // files, free disk space and special characters in the name.
    const std::string expected =
        s(rel) + " 파일 " + verb.toStdString() +
        " 실패\n\n1. 해당 파일의 등록정보(속성)에 '읽기전용' 항목이 체크되어 있다면 해제\n\n"
        "2. 디스크 여유공간이 충분한지 확인 (드라이브/폴더에 쓰기 가능해야 함)\n\n"
        "3. 파일 이름에 특수문자가 포함되어 있는지 확인 => / : * ? \" < > |\n\n";
    QCOMPARE(QString::fromStdString(r.shown[0].text), QString::fromStdString(expected));
  }

  void cleanFolder_data() {
    QTest::addColumn<bool>("removeSubfolders");
    QTest::newRow("keep sub-folders") << false;
    QTest::newRow("remove sub-folders") << true;
  }
  void cleanFolder() {
    QFETCH(bool, removeSubfolders);
    QTemporaryDir root;
    QDir d(root.path());
    d.mkpath("work/sub/deeper");
    d.mkpath("outside");
    std::ofstream((root.path() + "/outside/keep.txt").toStdString()) << "k";
    for (const char* f : {"work/a.jpg", "work/.hidden", "work/sub/b.jpg", "work/sub/deeper/c"})
      std::ofstream((root.path() + "/" + f).toStdString()) << "x";
    // Links out of the folder: to a folder and to a file.
    QVERIFY(QFile::link(root.path() + "/outside", root.path() + "/work/linkdir"));
    // Both links point outside the folder: cleaning must remove the links without touching
    // outside/keep.txt.
    QVERIFY(QFile::link(root.path() + "/outside/keep.txt", root.path() + "/work/linkfile"));
    ::chmod((root.path() + "/work/a.jpg").toUtf8().constData(), 0444);

    // The hidden file and the read-only a.jpg must go as well.
    QVERIFY(CleanFolder((root.path() + "/work/").toStdString(), removeSubfolders));

    QVERIFY(d.exists("work"));
    // Without removeSubfolders only the sub-folder chain survives, emptied of files down to
    // deeper; with it, the folder itself stays but nothing is left in it.
    QCOMPARE(QDir(root.path() + "/work").entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot),
             removeSubfolders ? QStringList() : QStringList{"sub"});
    if (!removeSubfolders)
      QCOMPARE(QDir(root.path() + "/work/sub").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
               QStringList{"deeper"});
    // keep.txt outside survives, so neither link was followed.
    QVERIFY(QFile::exists(root.path() + "/outside/keep.txt"));
  }
  void cleanFolderEmptyOrMissing() {
    // An empty path must not name the working folder: run from a folder
    // holding a file and check the file outlives the call.
    QTemporaryDir cwd;
    std::ofstream((cwd.path() + "/keep.txt").toStdString()) << "k";
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    // An empty path returns true and touches nothing in the working folder.
    QVERIFY(CleanFolder("", true));
    QDir::setCurrent(before);
    QVERIFY(QFile::exists(cwd.path() + "/keep.txt"));
    // A missing folder counts as already clean.
    QVERIFY(CleanFolder(s("no-such-folder/"), true));
    // A folder that cannot be listed is not clean: the caller must not say so.
    Touch(p("not-a-folder"));
    // A path that is a file cannot be listed, so the call returns false and leaves the file in
    // place.
    QVERIFY(!CleanFolder(s("not-a-folder"), true));
    QVERIFY(QFile::exists(p("not-a-folder")));
  }

  void deleteFileForced() {
    Touch(p("ro"));
    ::chmod(s("ro").c_str(), 0444);
    // A read-only file is still removed.
    DeleteFileForced(s("ro"));
    QVERIFY(!Exists(p("ro")));

    QDir(dir_.path()).mkpath("keepdir");
    // A folder is left alone.
    DeleteFileForced(s("keepdir"));
    QVERIFY(Exists(p("keepdir")));

    // Missing and empty paths are accepted and change nothing.
    DeleteFileForced(s("missing"));
    DeleteFileForced("");

    // A link is removed; what it points to stays.
    Touch(p("target"));
    QVERIFY(QFile::link(p("target"), p("link")));
    DeleteFileForced(s("link"));
    QVERIFY(!Exists(p("link")));
    QVERIFY(Exists(p("target")));
  }
};

QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
