// The ZIP kit, checked by Python's zipfile: which files a wildcard packs, how
// their entries are named, compressed and dated, the failures, the progress
// reports and the directory read back.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "platform/zip/zipkit.h"
#include "tests/support/filesizelimit.h"

namespace {

namespace fs = std::filesystem;

// Takes the source folder from OMR_SOURCE_DIR in the environment when it is set, and otherwise
// from the compile-time OMR_SOURCE_DIR, so that zipinfo.py can be found.
QString SourceDir() { return qEnvironmentVariable("OMR_SOURCE_DIR", OMR_SOURCE_DIR); }

// Runs zipinfo.py on the archive under the Python named by OMR_PYTHON (default /usr/bin/python3)
// and parses its standard output as one JSON object. A 60-second timeout or a non-zero exit logs
// stderr and returns an empty object, so the checks that follow fail instead of crashing.
QJsonObject Describe(const std::string& path) {
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {SourceDir() + "/tests/platform/zip/zipinfo.py", QString::fromStdString(path)});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Fixed seeds give the same bytes on every run. In the loop, odd positions take 'a' + i % 7, so i
// = 1 gives 'b' and i = 3 gives 'd'. Even positions take the low byte of the generator's output.
std::string Bytes(size_t n, unsigned seed) {
  // Half text, half noise: the entry compresses, but not to nothing.
  std::mt19937 rng(seed);
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i % 2 ? char('a' + i % 7) : char(rng());
  return s;
}

void Write(const std::string& path, const std::string& content) {
  // Binary mode writes the bytes unchanged, and u8path hands the UTF-8 Korean names to the file
  // system. The temporary stream flushes and closes at the end of the statement.
  std::ofstream(fs::u8path(path), std::ios::binary) << content;
}

// This hex digest is compared with the SHA-1 that zipinfo.py reports for each entry.
QString Sha1(const std::string& s) {
  return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha1).toHex();
}

// 2026-03-05 10:20:30 local time: even seconds, as a ZIP entry keeps them.
std::time_t FixedTime() {
  // tm_year counts years from 1900 and tm_mon counts months from 0, as std::tm requires. tm_isdst
  // = -1 lets mktime choose daylight saving itself.
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

class TestZipKit : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string folder_;  // ends in '/'
  // Maps each file directly in folder_ to its bytes. Tests look up an entry's expected digest and
  // size by its base name alone.
  std::map<std::string, std::string> content_;

  std::string Root() const { return dir_.path().toStdString() + "/"; }

 private slots:
  // Builds the shared fixture once: a Korean-named folder with four files, one file in a
  // sub-folder and a symbolic link. The four files then get the fixed access and modification
  // time, so entry times are known in advance.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    folder_ = Root() + "3월 모의고사_성적표/";
    fs::create_directories(fs::u8path(folder_ + "sub"));
    content_ = {{"30107_홍길동_성적표.xlsx", Bytes(70000, 1)},
                {"10101_김철수_성적표.xlsx", Bytes(9000, 2)},
                {"empty.xlsx", ""},
                {"notes.txt", Bytes(100, 3)}};
    for (auto& [name, bytes] : content_) Write(folder_ + name, bytes);
    Write(folder_ + "sub/20101_sub.xlsx", "in a sub-folder");
    // The link ends in .xlsx, yet every expected name list below leaves it out, so packing must
    // skip links.
    fs::create_symlink(fs::u8path(folder_ + "notes.txt"), fs::u8path(folder_ + "link.xlsx"));
    const std::time_t when = FixedTime();
    for (auto& [name, bytes] : content_) {
      utimbuf t{when, when};
      QCOMPARE(::utime((folder_ + name).c_str(), &t), 0);
    }
  }

  // Entries are expected in exactly the listed order, which is byte order of the names.
  void packsMatchingFiles_data() {
    QTest::addColumn<QString>("wildcard");  // after the folder
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QStringList>("names");  // "%f" stands for the folder without its leading '/'
    const QStringList cards{"10101_김철수_성적표.xlsx", "30107_홍길동_성적표.xlsx", "empty.xlsx"};
    // folder_ already ends in '/', so this wildcard doubles the separator, and the stripped names
    // must come out the same anyway.
    QTest::newRow("doubled separator, stripped names") << "/*.xlsx" << true << cards;
    QStringList full;
    for (const QString& n : cards) full << "%f" + n;
    QTest::newRow("names keep the folder") << "*.xlsx" << false << full;
    QTest::newRow("one file") << "3*_성적표.xlsx" << true << QStringList{"30107_홍길동_성적표.xlsx"};
    // notes.txt sorts last because 'n' follows the digits and 'e'.
    QTest::newRow("everything but the archive, links and sub-folders")
        << "*" << true << (cards + QStringList{"notes.txt"});
  }
  void packsMatchingFiles() {
    QFETCH(QString, wildcard);
    QFETCH(bool, strip);
    QFETCH(QStringList, names);
    const std::string archive = folder_ + "개인별성적표.zip";
    // A stale file already sits at the target, so success must replace it with a valid archive.
    Write(archive, "an old archive");
    std::string error;
    QCOMPARE(zipkit::ZipFilesByWildcard(archive, folder_ + wildcard.toStdString(), strip, {}, &error), int(zipkit::kOk));
    QCOMPARE(error, std::string());

    const QJsonObject got = Describe(archive);
    QVERIFY(got["bad"].isNull());
    const QJsonArray entries = got["entries"].toArray();
    // mid(1) drops the leading '/' of the absolute path. For example, "/tmp/x/3월 모의고사_성적표/"
    // becomes "tmp/x/3월 모의고사_성적표/", the form the unstripped entry names must take.
    const QString folderName = QString::fromStdString(folder_).mid(1);
    QCOMPARE(entries.size(), names.size());
    const zipkit::Directory dir = zipkit::ReadZipDirectory(archive);
    QVERIFY(bool(dir));
    QCOMPARE(dir.entries.size(), size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
      const QJsonObject e = entries[i].toObject();
      const QString name = QString(names[i]).replace("%f", folderName);
      const std::string file = fs::u8path(name.toStdString()).filename().string();
      QCOMPARE(e["name"].toString(), name);
      // A plain ASCII name reads the same either way; a Korean one needs the flag.
      QCOMPARE(e["utf8"].toBool(), name.toStdString() != name.toLatin1().toStdString());
      QCOMPARE(e["method"].toInt(), 8);  // deflate
      // Entry names are reduced to their base name to find the expected bytes. For empty.xlsx this
      // means size 0 and the digest of no bytes.
      QCOMPARE(e["sha1"].toString(), Sha1(content_[file]));
      QCOMPARE(e["size"].toInt(), int(content_[file].size()));
      // zipfile gives the time as year, month, day, hour, minute and second. It matches exactly
      // only because the fixed time has even seconds.
      QCOMPARE(e["time"].toArray(), (QJsonArray{2026, 3, 5, 10, 20, 30}));
      // The directory read back agrees with zipfile.
      QCOMPARE(QString::fromStdString(dir.entries[size_t(i)].name), name);
      QCOMPARE(qint64(dir.entries[size_t(i)].size), qint64(e["size"].toInt()));
      QCOMPARE(qint64(dir.entries[size_t(i)].compressedSize), qint64(e["packed"].toInt()));
      // The directory's modified value must map back to the same time_t that mktime produced, so
      // both sides read the stored time as local time.
      QCOMPARE(dir.entries[size_t(i)].modified, FixedTime());
    }
  }

  // The error is the reason alone, in Korean: the caller names the archive,
  // and the temporary file beside it is no name the user knows.
  void failures_data() {
    QTest::addColumn<QString>("archive");   // below the temporary folder
    QTest::addColumn<QString>("wildcard");  // below the temporary folder
    QTest::addColumn<qint64>("limit");      // file-size limit while packing; 0 none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");     // "%r" stands for the temporary folder
    QTest::newRow("no file matches") << "none.zip" << "3월 모의고사_성적표/*.pdf" << qint64(0) << int(zipkit::kNoFiles)
                                     << "%r3월 모의고사_성적표/ 폴더에 압축할 파일이 없습니다";
    QTest::newRow("folder missing") << "gone.zip" << "없는 폴더/*.xlsx" << qint64(0) << int(zipkit::kCannotRead)
                                    << "%r없는 폴더/ 폴더를 읽을 수 없습니다 (파일이나 폴더가 없습니다)";
    QTest::newRow("archive folder missing") << "없는 폴더/a.zip" << "3월 모의고사_성적표/*.xlsx" << qint64(0)
                                            << int(zipkit::kCannotWrite) << "파일이나 폴더가 없습니다";
    // The 70000-byte file is about half random bytes, so even compressed it passes 8192 bytes
    // while being written.
    QTest::newRow("archive past the file-size limit") << "big.zip" << "3월 모의고사_성적표/*.xlsx" << qint64(8192)
                                                      << int(zipkit::kCannotWrite) << "파일 크기 제한을 넘었습니다";
  }
  void failures() {
    QFETCH(QString, archive);
    QFETCH(QString, wildcard);
    QFETCH(qint64, limit);
    QFETCH(int, status);
    QFETCH(QString, error);
    const std::string path = Root() + archive.toStdString();
    std::string why;
    {
      std::unique_ptr<FileSizeLimit> full(limit ? new FileSizeLimit(rlim_t(limit)) : nullptr);
      // ok() is checked only when a limit was actually requested.
      QVERIFY(!full || full->ok());
      QCOMPARE(zipkit::ZipFilesByWildcard(path, Root() + wildcard.toStdString(), true, {}, &why), status);
    }
    // For the "no file matches" row, "%r" becomes Root(), so the expected message is the full
    // folder path followed by the Korean reason.
    QCOMPARE(QString::fromStdString(why), QString(error).replace("%r", QString::fromStdString(Root())));
    // Every failure must leave nothing at the archive path and no file containing ".omrtmp-" in
    // the temporary folder, so the partly written temporary file is removed as well.
    QVERIFY(!fs::exists(fs::u8path(path)));
    for (const auto& e : fs::directory_iterator(fs::u8path(Root())))
      QVERIFY2(e.path().filename().string().find(".omrtmp-") == std::string::npos, e.path().c_str());
  }

  // Records every progress call, storing a null name as empty. Only the calls that carry a name
  // count as naming a file.
  void progressNamesEveryFile() {
    const std::string archive = Root() + "progress.zip";
    struct Call {
      std::string name;
      int file, job;
    };
    std::vector<Call> calls;
    QCOMPARE(zipkit::ZipFilesByWildcard(archive, folder_ + "*.xlsx", true,
                                        [&](const char* name, int file, int job) {
                                          calls.push_back({name ? name : "", file, job});
                                        }),
             int(zipkit::kOk));
    std::vector<std::string> named;
    int lastJob = 0;
    for (const Call& c : calls) {
      if (!c.name.empty()) named.push_back(c.name);
      QVERIFY(c.file >= 0 && c.file <= 100);
      // The job percentage may repeat but never falls, and both percentages stay within 0 to 100.
      QVERIFY(c.job >= lastJob && c.job <= 100);
      lastJob = c.job;
    }
    // Because strip is true, the reported names are bare file names, in entry order, and each
    // appears once.
    QCOMPARE(named, (std::vector<std::string>{"10101_김철수_성적표.xlsx", "30107_홍길동_성적표.xlsx", "empty.xlsx"}));
    // The final call reports the whole job as complete.
    QCOMPARE(calls.back().job, 100);
  }

  // The message is the reason, in Korean, libzip's words only after it in
  // parentheses; the caller names the archive.
  void unreadableDirectory_data() {
    // An empty value writes no file, so after the removal below the path does not exist.
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "파일이 없습니다";
    QTest::newRow("not an archive") << QByteArray("PK\x03\x04 but nothing more") << "압축 파일이 아니거나 손상되었습니다";
    QTest::newRow("cut short") << QByteArray("cut") << "압축 파일이 아니거나 손상되었습니다";
  }
  void unreadableDirectory() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const std::string path = Root() + "bad.zip";
    fs::remove(path);
    // "cut" is a marker, not content: this row packs a real archive and halves its size, which
    // cuts off its end.
    if (content == "cut") {
      QCOMPARE(zipkit::ZipFilesByWildcard(path, folder_ + "*.xlsx", true), int(zipkit::kOk));
      fs::resize_file(path, fs::file_size(path) / 2);
    } else if (!content.isEmpty()) {
      Write(path, content.toStdString());
    }
    const zipkit::Directory dir = zipkit::ReadZipDirectory(path);
    QCOMPARE(dir.error, int(zipkit::kNotArchive));
    const QString message = QString::fromStdString(dir.message);
    // Only the Korean reason and the presence of a parenthesised part are checked, because
    // libzip's own wording is not fixed here.
    QVERIFY2(message.startsWith(reason + " (") && message.endsWith(")"), qPrintable(message));
    QVERIFY(dir.entries.empty());
  }
};

// QTEST_MAIN supplies main(), and the moc include builds the slot tables for a QObject class
// declared in a .cpp file.
QTEST_MAIN(TestZipKit)
#include "tst_zipkit.moc"
