// The writer of replaced files: a failed write (a full disk, played by a
// lowered file-size limit) leaves the old file as it was and no temporary file
// behind, and says why; a good one replaces the file whole.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "platform/safefile/safefile.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/scopedlocale.h"

namespace {

QStringList Entries(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

class TestSafeFile : public QObject {
  Q_OBJECT

 private slots:
  // A reason is Korean and the same under every desktop language; an errno
  // without a text of its own gives the general reason with its number.
  void reasonsAreKoreanUnderEveryLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
      const auto row = [locale](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, locale) << QString(locale); };
      row("a folder") << EISDIR << "파일이 아니라 폴더입니다";
      row("no right") << EACCES << "접근 권한이 없습니다";
      row("not allowed") << EPERM << "접근 권한이 없습니다";
      row("missing") << ENOENT << "파일이나 폴더가 없습니다";
      row("disk full") << ENOSPC << "디스크 여유공간이 부족합니다";
      row("too large") << EFBIG << "파일 크기 제한을 넘었습니다";
      row("read-only disk") << EROFS << "읽기 전용 디스크입니다";
      row("disk fault") << EIO << "디스크 입출력 오류입니다";
      row("name too long") << ENAMETOOLONG << "파일 이름이나 경로가 너무 깁니다";
      row("a file in the path") << ENOTDIR << "경로의 폴더 자리에 파일이 있습니다";
      row("too many open") << EMFILE << "열린 파일이 너무 많습니다";
      row("no text of its own") << ENOLINK << "알 수 없는 오류 (오류 번호 " + QString::number(ENOLINK) + ")";
    }
  }
  void reasonsAreKoreanUnderEveryLanguage() {
    QFETCH(QString, locale);
    QFETCH(int, error);
    QFETCH(QString, reason);
    const ScopedLocale desktop(qPrintable(locale));
    QVERIFY2(desktop.active(), "locale not installed: run scripts/install-deps.sh");
    QCOMPARE(QString::fromStdString(safefile::ReasonText(error)), reason);
    QCOMPARE(QString::fromStdString(safefile::ErrorText("/p/omr.ini", error)),
             "/p/omr.ini 파일을 저장할 수 없습니다 (" + reason + ")");
  }

  // What is written, whole at once or in pieces, against what the disk takes.
  void failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("size");      // bytes of the new content
    QTest::addColumn<int>("piece");     // bytes per write call; 0: all in one call
    QTest::addColumn<int>("limit");     // file-size limit; 0: none
    QTest::addColumn<bool>("existed");  // an old file is there
    QTest::addColumn<int>("error");
    QTest::newRow("disk full, one write") << 200000 << 0 << 4096 << true << EFBIG;
    QTest::newRow("disk full, small writes") << 200000 << 512 << 4096 << true << EFBIG;
    // The buffered part fits; the rest only fails at the end.
    QTest::newRow("disk full at the last flush") << 6000 << 100 << 4096 << true << EFBIG;
    QTest::newRow("disk full, no old file") << 200000 << 0 << 4096 << false << EFBIG;
    QTest::newRow("nothing left at all") << 10 << 0 << 1 << true << EFBIG;
    QTest::newRow("room enough") << 200000 << 512 << 0 << true << 0;
    QTest::newRow("empty content") << 0 << 0 << 0 << true << 0;
  }
  void failedWriteKeepsTheOldFile() {
    QFETCH(int, size);
    QFETCH(int, piece);
    QFETCH(int, limit);
    QFETCH(bool, existed);
    QFETCH(int, error);
    QTemporaryDir dir;
    const std::string path = dir.filePath("등급컷.dat").toStdString();
    const std::string old = "101,국어,88,80\r\n";
    if (existed) WriteBytes(path, old);
    std::string content(size_t(size), 'x');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);

    std::string text;
    int failure = -1;
    {
      FileSizeLimit fsize(limit ? rlim_t(limit) : RLIM_INFINITY);
      QVERIFY(fsize.ok());
      safefile::ReplacingFile out(path);
      text = out.open();
      QCOMPARE(text, std::string());
      for (size_t at = 0; at < content.size(); at += piece ? size_t(piece) : content.size())
        out.write(content.data() + at, std::min(content.size() - at, piece ? size_t(piece) : content.size()));
      text = out.commit();
      failure = out.errorNumber();
    }
    QCOMPARE(failure, error);
    if (error) {
      QCOMPARE(text, safefile::ErrorText(path, error));
      QVERIFY(text.find("파일 크기 제한을 넘었습니다") != std::string::npos);
      QCOMPARE(QFileInfo::exists(QString::fromStdString(path)), existed);
      if (existed) QCOMPARE(ReadBytes(path), old);
    } else {
      QCOMPARE(text, std::string());
      QCOMPARE(ReadBytes(path), content);
    }
    // No temporary file is left either way.
    QCOMPARE(Entries(dir), QStringList(existed || !error ? QStringList{"등급컷.dat"} : QStringList{}));
  }

  // A file that cannot be written at all is refused the same way.
  void unwritablePlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing folder") << "없는폴더/a.ini" << ENOENT;
    QTest::newRow("a folder of that name") << "sub" << EISDIR;
    QTest::newRow("no name") << "" << ENOENT;
  }
  void unwritablePlaces() {
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const std::string path = name.isEmpty() ? std::string() : dir.filePath(name).toStdString();
    int failure = 0;
    const std::string text = safefile::WriteWholeFile(path, "new", safefile::Mode::kReplace, &failure);
    QCOMPARE(failure, error);
    QCOMPARE(text, safefile::ErrorText(path, error));
    QCOMPARE(Entries(dir), QStringList{"sub"});
  }

  void replacedFileKeepsItsPermissions() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("omr.ini").toStdString();
    WriteBytes(path, "old");
    QVERIFY(::chmod(path.c_str(), 0640) == 0);
    QCOMPARE(safefile::WriteWholeFile(path, "new"), std::string());
    struct stat st;
    QVERIFY(::stat(path.c_str(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(ReadBytes(path), std::string("new"));
  }

  // A file that must be new is never put over one that appeared meanwhile.
  void createOnlyLeavesAnExistingFile() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("정답.dat").toStdString();
    QCOMPARE(safefile::WriteWholeFile(path, "first", safefile::Mode::kCreateOnly), std::string());
    int failure = 0;
    safefile::WriteWholeFile(path, "second", safefile::Mode::kCreateOnly, &failure);
    QCOMPARE(failure, EEXIST);
    QCOMPARE(ReadBytes(path), std::string("first"));
    QCOMPARE(Entries(dir), QStringList{"정답.dat"});
  }

  // An object dropped before its commit takes its temporary file with it.
  void abandonedWriteLeavesNothing() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.xls").toStdString();
    {
      safefile::ReplacingFile out(path);
      QCOMPARE(out.open(), std::string());
      QVERIFY(out.write("abc", 3));
      QVERIFY(QFileInfo::exists(QString::fromStdString(out.tempPath())));
    }
    QCOMPARE(Entries(dir), QStringList{});
  }

  // A batch's files wait whole under their temporary names and take their
  // names only when it is committed. One the disk will not take, or whose
  // place is a folder, leaves its target as it was and nothing behind; so does
  // a batch dropped before its commit.
  void batchRenamesAtItsCommit() {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    WriteBytes(path("1.xlsx"), "old 1");
    QVERIFY(QDir(dir.path()).mkdir("3.xlsx"));
    {
      safefile::Batch dropped;
      QCOMPARE(dropped.add(path("1.xlsx"), "dropped"), std::string());
    }
    QCOMPARE(Entries(dir), (QStringList{"1.xlsx", "3.xlsx"}));

    safefile::Batch batch;
    QCOMPARE(batch.add(path("1.xlsx"), "new 1"), std::string());
    QCOMPARE(batch.add(path("2.xlsx"), "new 2"), std::string());
    QCOMPARE(batch.add(path("3.xlsx"), "new 3"), std::string());
    {
      FileSizeLimit full(8);
      QVERIFY(full.ok());
      QCOMPARE(batch.add(path("4.xlsx"), std::string(100, 'x')), safefile::ErrorText(path("4.xlsx"), EFBIG));
    }
    QCOMPARE(batch.pending(), size_t(3));
    QCOMPARE(ReadBytes(path("1.xlsx")), std::string("old 1"));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path("2.xlsx"))));

    size_t renamed = 0;
    QCOMPARE(batch.commit(&renamed), safefile::ErrorText(path("3.xlsx"), EISDIR));
    QCOMPARE(renamed, size_t(2));
    QCOMPARE(batch.pending(), size_t(0));
    QCOMPARE(ReadBytes(path("1.xlsx")), std::string("new 1"));
    QCOMPARE(ReadBytes(path("2.xlsx")), std::string("new 2"));
    QCOMPARE(Entries(dir), (QStringList{"1.xlsx", "2.xlsx", "3.xlsx"}));
    QVERIFY(QFileInfo(dir.filePath("3.xlsx")).isDir());
  }

  void leftoverNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leftover");   // of a card image: the reading run puts it in place
    QTest::addColumn<bool>("temporary");  // of any write: carries the mark
    QTest::newRow("temporary card image") << "1101_0312_0930123.jpg.omrtmp-Ab3dE9" << true << true;
    QTest::newRow("card image") << "1101_0312_0930123.jpg" << false << false;
    // A teacher's own copies look like a random tail but carry no mark.
    QTest::newRow("teacher's backup") << "학생사진.jpg.backup" << false << false;
    QTest::newRow("six letters and digits") << "a.jpg.Ab3dE9" << false << false;
    QTest::newRow("five characters") << "a.jpg.omrtmp-Ab3dE" << false << false;
    QTest::newRow("seven characters") << "a.jpg.omrtmp-Ab3dE9x" << false << false;
    QTest::newRow("not a letter or digit") << "a.jpg.omrtmp-Ab3-E9" << false << false;
    QTest::newRow("other ending") << "a.ini.omrtmp-Ab3dE9" << false << true;
    QTest::newRow("no name before") << ".jpg.omrtmp-Ab3dE9" << false << true;
    QTest::newRow("temporary workbook") << "중간고사_성적일람표.xls.omrtmp-Ab3dE9" << false << true;
    // libzip writes the archive beside the temporary file it was given.
    QTest::newRow("archive's own temporary file") << "개인별성적표.zip.omrtmp-gZjccA.v6cidt" << false << true;
    QTest::newRow("a teacher's copy of it") << "개인별성적표.zip.omrtmp-gZjccA.bak" << false << false;
    QTest::newRow("five after the dot") << "a.zip.omrtmp-gZjccA.v6cid" << false << false;
    QTest::newRow("no dot between") << "a.zip.omrtmp-gZjccAxv6cidt" << false << false;
  }
  void leftoverNames() {
    QFETCH(QString, name);
    QFETCH(bool, leftover);
    QFETCH(bool, temporary);
    QCOMPARE(safefile::IsLeftoverName(name.toStdString(), ".jpg"), leftover);
    QCOMPARE(safefile::IsTemporaryName(name.toStdString()), temporary);
  }

  // What killed writes left in a folder goes, whatever it was written for;
  // nothing without the mark, no folder and nothing in a sub-folder.
  void leftoversOfKilledWritesAreRemoved() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    std::string temp;
    {
      safefile::ReplacingFile out(folder + "중간고사_성적일람표.xls");
      QCOMPARE(out.open(), std::string());
      QVERIFY(out.write("list", 4));
      QCOMPARE(out.prepare(), std::string());
      temp = out.release();  // as if killed here
    }
    WriteBytes(folder + "개인별성적표.zip.omrtmp-gZjccA", "");
    WriteBytes(folder + "개인별성적표.zip.omrtmp-gZjccA.v6cidt", "half an archive");
    WriteBytes(folder + "중간고사_성적일람표.xls", "report");
    WriteBytes(folder + "학생사진.jpg.backup", "photo");
    QVERIFY(QDir(dir.path()).mkpath("sub.xls.omrtmp-Ab3dE9"));
    QVERIFY(QDir(dir.path()).mkpath("답안지"));
    WriteBytes(folder + "답안지/1101_0312_0930123.jpg.omrtmp-Ab3dE9", "card");
    QVERIFY(QFile::link(dir.filePath("중간고사_성적일람표.xls"), dir.filePath("link.xls.omrtmp-Ab3dE9")));

    QCOMPARE(safefile::RemoveLeftovers(folder), size_t(3));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(temp)));
    QCOMPARE(Entries(dir), (QStringList{"link.xls.omrtmp-Ab3dE9", "sub.xls.omrtmp-Ab3dE9", "답안지",
                                        "중간고사_성적일람표.xls", "학생사진.jpg.backup"}));
    QCOMPARE(ReadBytes(folder + "답안지/1101_0312_0930123.jpg.omrtmp-Ab3dE9"), std::string("card"));
    QCOMPARE(safefile::RemoveLeftovers(folder + "missing/"), size_t(0));
  }

  // A write killed after its sync, before its rename, leaves its temporary
  // file whole; it is found by its mark, and nothing else is, and it can
  // still be put in place, never over a file that is there.
  void leftoversOfAKilledWriteAreFoundAndPutInPlace() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("1101_0312_0930123.jpg").toStdString();
    std::string temp;
    {
      safefile::ReplacingFile out(path);
      QCOMPARE(out.open(), std::string());
      QVERIFY(out.write("card", 4));
      QCOMPARE(out.prepare(), std::string());
      temp = out.release();  // as if killed here: nothing removes it
    }
    QVERIFY(QFileInfo::exists(QString::fromStdString(temp)));
    WriteBytes(dir.filePath("1101_0312_0930124.jpg").toStdString(), "other card");
    WriteBytes(dir.filePath("학생사진.jpg.backup").toStdString(), "photo");
    WriteBytes(dir.filePath("notes.txt.omrtmp-Ab3dE9").toStdString(), "other");
    QVERIFY(QDir(dir.path()).mkdir("sub.jpg.omrtmp-Ab3dE9"));
    const std::string name = QFileInfo(QString::fromStdString(temp)).fileName().toStdString();
    QCOMPARE(safefile::FindLeftovers(dir.path().toStdString() + "/", ".jpg"), std::vector<std::string>{name});
    QCOMPARE(safefile::LeftoverFinalName(name), std::string("1101_0312_0930123.jpg"));

    const std::string taken = dir.filePath("1101_0312_0930124.jpg").toStdString();
    QCOMPARE(safefile::PutInPlace(temp, taken), safefile::ErrorText(taken, EEXIST));
    QCOMPARE(ReadBytes(taken), std::string("other card"));
    QCOMPARE(safefile::PutInPlace(temp, path), std::string());
    QCOMPARE(ReadBytes(path), std::string("card"));
    QCOMPARE(Entries(dir), (QStringList{"1101_0312_0930123.jpg", "1101_0312_0930124.jpg", "notes.txt.omrtmp-Ab3dE9",
                                        "sub.jpg.omrtmp-Ab3dE9", "학생사진.jpg.backup"}));
  }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
