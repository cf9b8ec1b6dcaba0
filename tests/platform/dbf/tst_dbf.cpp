/*
 * Tests the table engine on a 5-field, 2-tag fixture of six students created in a temporary
 * folder. The tests check the bytes on disk, agreement with Python's dbfread, seeks and walks in
 * record and key order, packing, torn and damaged files, and each error code. The C library's
 * rename, pwrite, pwrite64 and fdatasync are interposed and passed on through dlsym(RTLD_NEXT), so
 * a test can record the order of writes and syncs, make syncs fail, or kill the process at a
 * rename. Forked children stand in for crashes. The engine is started in init and ended in cleanup
 * around each test.
 */
#include <QtTest>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QJsonArray>

#include "core/cp949.h"
#include "platform/dbf/dbf.h"
#include "platform/safefile/safefile.h"
#include "tests/platform/dbf/dbfread.h"

using Rows = QList<QStringList>;
// Rows must be a registered metatype before it can serve as a data column in QTest.
Q_DECLARE_METATYPE(Rows)

// The engine's writes and syncs, seen in order while a test watches: they
// stand in front of the C library's own, which they call.
namespace {
struct FileCall {
  char kind;  // 'w' a positioned write, 's' a data sync
  off_t at;
  size_t n;
};
// While Watched is set, every positioned write and data sync is appended to it; while null,
// nothing is recorded.
std::vector<FileCall>* Watched = nullptr;
int SyncFailures = 0;  // the next syncs to fail with EIO
bool KilledAtRename = false;  // a rename kills the process first, as a power cut would
}  // namespace

// When KilledAtRename is set, the process dies before the rename happens, so the target file is
// never replaced.
extern "C" int rename(const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  // The real function is looked up once, as the next definition after this one in symbol order.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
  if (KilledAtRename) kill(getpid(), SIGKILL);
  return real(from, to);
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  using Real = ssize_t (*)(int, const void*, size_t, off_t);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pwrite"));
  if (Watched) Watched->push_back({'w', at, n});
  return real(fd, buf, n, at);
}
// Calls that use the 64-bit name are routed through the same recorder.
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

extern "C" int fdatasync(int fd) {
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
  if (Watched) Watched->push_back({'s', 0, 0});
  // Each injected failure uses up one count and returns EIO without syncing.
  if (SyncFailures > 0) {
    --SyncFailures;
    errno = EIO;
    return -1;
  }
  return real(fd);
}

namespace {

// The five character fields add up to 325 bytes. A nullptr name ends the list.
const dbf::FieldInfo kFields[] = {
    {"KYOSI", 'C', 1, 0, 0}, {"BAN", 'C', 2, 0, 0},        {"BUNHO", 'C', 2, 0, 0},
    {"IRUM", 'C', 20, 0, 0}, {"MUNHANG", 'C', 300, 0, 0}, {nullptr, 0, 0, 0, 0},
};
// TAG_HAKBUN keys on period, class and number concatenated. For example, record 2 of kStudents is
// "1" + "01" + "02" = "10102".
const dbf::TagInfo kTags[] = {
    {"TAG_HAKBUN", "KYOSI+BAN+BUNHO", nullptr, 0, 0},
    {"TAG_IRUM", "IRUM", nullptr, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};
// The header is 32 bytes, plus 5 descriptors of 32, plus the 0x0D terminator: 193.
constexpr int kHeaderLength = 32 + 5 * 32 + 1;
// A record is a deletion flag plus the field widths: 1 + 1 + 2 + 2 + 20 + 300 = 326.
constexpr int kRecordLength = 1 + 1 + 2 + 2 + 20 + 300;

std::string Cp(const QString& s) { return cp949::FromUtf8(s.toStdString()).value(); }
QString Utf(const std::string& bytes) { return QString::fromStdString(cp949::ToUtf8(bytes)); }

uint32_t Le32(const QByteArray& b, int at) {
  // The last byte is widened to uint32_t before its shift by 24, since a byte of 0x80 or more
  // shifted as int would overflow.
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Appends one record: the values (UTF-8) go to fields 1, 2, ... in order.
void Append(dbf::Table* t, const QStringList& values) {
  // An append takes this order: prepare, start, blank the buffer, assign the fields, then append.
  QCOMPARE(dbf::TableAppendPrepare(t), 0);
  QCOMPARE(dbf::TableAppendStart(t, 0), 0);
  QCOMPARE(dbf::TableBlank(t), 0);
  for (int j = 0; j < values.size(); ++j) QCOMPARE(dbf::FieldAssign(dbf::TableField(t, j + 1), Cp(values[j])), 0);
  QCOMPARE(dbf::TableAppend(t), 0);
}

// Record numbers from the top in the selected order.
QList<int> Walk(dbf::Table* t) {
  QList<int> seen;
  // TableTop and TableSkip return 0 while on a record and nonzero once past the end.
  for (int rc = dbf::TableTop(t); rc == 0; rc = dbf::TableSkip(t, 1)) seen << int(dbf::TableRecordNumber(t));
  return seen;
}

// Field j of the current record, blanks cut, as UTF-8.
QString Text(dbf::Table* t, int j) { return Utf(dbf::FieldGetText(dbf::TableField(t, j))).trimmed(); }

Rows DbfreadRows(const QString& path) {
  Rows rows;
  for (const QJsonValue& r : Dbfread(path)["records"].toArray()) {
    QStringList row;
    for (const QJsonValue& v : r.toArray()) row << v.toString();
    rows << row;
  }
  return rows;
}

// The class number and number of the students in the fixture, in record order.
const Rows kStudents = {
    {"2", "03", "07", "홍길동"}, {"1", "01", "02", "김철수"}, {"2", "01", "01", "이영희"},
    {"1", "03", "07", "박민수"}, {"2", "03", "07", "최지우"}, {"1", "01", "01", "정하늘"},
};

}  // namespace

class TestDbf : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // engine_ is started in init and ended in cleanup, so no table stays open from one test to the
  // next.
  dbf::Engine engine_;
  QString path_;

  // The records get numbers 1 to 6 in kStudents order. The table stays open, and the caller closes
  // it.
  dbf::Table* CreateFixture(const Rows& rows = kStudents) {
    dbf::Table* t = dbf::TableCreate(&engine_, path_.toStdString(), kFields, kTags);
    if (!t) return nullptr;
    for (const QStringList& r : rows) Append(t, r);
    return t;
  }
  // kMend is the default open mode, so tails left by a torn append are dropped at the open.
  dbf::Table* Open(dbf::OpenMode mode = dbf::OpenMode::kMend) {
    return dbf::TableOpen(&engine_, path_.toStdString(), kTags, nullptr, mode);
  }
  dbf::Table* Reopen(dbf::Table* t) {
    dbf::TableClose(t);
    return Open();
  }

 private slots:
  // The folder is shared by all tests, so files left by the previous test are removed here.
  void init() {
    QVERIFY(dir_.isValid());
    dbf::EngineStart(&engine_);
    path_ = dir_.filePath("t.dbf");
    for (const QString& f : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.filePath(f));
  }
  void cleanup() { dbf::EngineEnd(&engine_); }

  void writesDbaseThreeHeaderWithKoreanCodePage() {
    dbf::Table* t = CreateFixture({});
    QVERIFY(t);
    dbf::TableFlush(t);
    QByteArray b = ReadBytes(path_);
    // An empty table is the header plus one end-of-file byte: 193 + 1 = 194.
    QCOMPARE(b.size(), kHeaderLength + 1);
    QCOMPARE(uint8_t(b[0]), 0x03);
    QCOMPARE(Le32(b, 4), 0u);
    QCOMPARE(uint8_t(b[8]) | uint8_t(b[9]) << 8, kHeaderLength);
    QCOMPARE(uint8_t(b[10]) | uint8_t(b[11]) << 8, kRecordLength);
    QCOMPARE(uint8_t(b[28]), 0);     // no production index
    QCOMPARE(uint8_t(b[29]), 0x79);  // Korean, code page 949
    // MUNHANG is the fifth descriptor, at 32 + 4 × 32 = 160, with its name padded with NULs to 11
    // bytes.
    QCOMPARE(b.mid(32 + 4 * 32, 11), QByteArray("MUNHANG\0\0\0\0", 11));
    QCOMPARE(char(b[32 + 4 * 32 + 11]), 'C');
    // 300 = 1 * 256 + 44: the high byte sits where the decimal count would.
    QCOMPARE(uint8_t(b[32 + 4 * 32 + 16]), 44);
    QCOMPARE(uint8_t(b[32 + 4 * 32 + 17]), 1);
    // The terminator is the header's last byte (192); the end-of-file byte follows right after it.
    QCOMPARE(char(b[kHeaderLength - 1]), '\x0D');
    QCOMPARE(char(b[kHeaderLength]), '\x1A');

    Append(t, {"1", "02", "03", "홍길동"});
    b = ReadBytes(path_);
    QCOMPARE(b.size(), kHeaderLength + kRecordLength + 1);
    QCOMPARE(Le32(b, 4), 1u);
    // The record starts with a blank deletion flag, followed by "1", "02" and "03" with no
    // separators.
    QCOMPARE(b.mid(kHeaderLength, 6), QByteArray(" 10203"));
    QCOMPARE(b.mid(kHeaderLength + 6, 7), QByteArray::fromStdString(Cp("홍길동") + " "));
    QCOMPARE(char(b.back()), '\x1A');
  }

  void roundTripAgreesWithDbfread() {
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    // "1,2,3," is 6 characters; 50 times gives 300, which fills MUNHANG exactly.
    const QString answers = QString("1,2,3,").repeated(50);
    // Record 2 is 김철수; only its MUNHANG gets the answers, and the other records have an empty
    // fifth field.
    QVERIFY(dbf::TableGo(t, 2) == 0);
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, 5), Cp(answers)), 0);
    QCOMPARE(dbf::TableFlush(t), 0);

    QJsonObject seen = Dbfread(path_);
    QCOMPARE(seen["codepage"].toInt(), 0x79);
    QCOMPARE(seen["count"].toInt(), kStudents.size());
    QJsonArray fields = seen["fields"].toArray();
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[4].toArray()[0].toString(), QString("MUNHANG"));
    QCOMPARE(fields[4].toArray()[2].toInt(), 300);

    Rows expected;
    for (const QStringList& s : kStudents) expected << (s + QStringList{""});
    expected[1][4] = answers;
    QCOMPARE(DbfreadRows(path_), expected);

    t = Reopen(t);
    QVERIFY(t);
    Rows ours;
    for (int rc = dbf::TableTop(t); rc == 0; rc = dbf::TableSkip(t, 1))
      ours << QStringList{Text(t, 1), Text(t, 2), Text(t, 3), Text(t, 4), Text(t, 5)};
    QCOMPARE(ours, expected);
    // Read back, the field has its full width of 300, padded with blanks; Text trims them for the
    // comparison above.
    QCOMPARE(dbf::FieldGetText(dbf::TableField(t, 5)).size(), size_t(300));  // full width, blank padded
  }

  void seek_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("record");
    // Key 10102 is record 2 (period 1, class 01, number 02). A found seek returns 0 and makes the
    // record current.
    QTest::newRow("exact key") << "TAG_HAKBUN" << "10102" << QList<int>{} << 0 << 2;
    // Key 20307 belongs to records 1 and 5. Deleting 1 moves the match to 5; deleting both gives 2
    // with no current record.
    QTest::newRow("repeated key finds the first record") << "TAG_HAKBUN" << "20307" << QList<int>{} << 0 << 1;
    QTest::newRow("deleted record is passed over") << "TAG_HAKBUN" << "20307" << QList<int>{1} << 0 << 5;
    QTest::newRow("every record of the key deleted") << "TAG_HAKBUN" << "20307" << QList<int>{1, 5} << 2 << 0;
    QTest::newRow("missing key") << "TAG_HAKBUN" << "30307" << QList<int>{} << 2 << 0;
    // A key shorter than the tag is padded with blanks, so "2" does not match "20307".
    QTest::newRow("prefix is not a match") << "TAG_HAKBUN" << "2" << QList<int>{} << 2 << 0;
    QTest::newRow("shorter key is blank padded") << "TAG_IRUM" << "김철수" << QList<int>{} << 0 << 2;
    QTest::newRow("padded key") << "TAG_IRUM" << "김철수     " << QList<int>{} << 0 << 2;
    QTest::newRow("blanks beyond the width") << "TAG_HAKBUN" << "10102      " << QList<int>{} << 0 << 2;
    // Blanks beyond the key width are ignored, but other text beyond it makes the seek miss.
    QTest::newRow("text beyond the width") << "TAG_HAKBUN" << "101029" << QList<int>{} << 2 << 0;
    QTest::newRow("no tag selected") << "" << "10102" << QList<int>{} << 2 << 0;
  }
  void seek() {
    QFETCH(QString, tag);
    QFETCH(QString, key);
    QFETCH(QList<int>, deleted);
    QFETCH(int, result);
    QFETCH(int, record);
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    for (int r : deleted) {
      dbf::TableGo(t, r);
      QCOMPARE(dbf::TableDelete(t), 0);
    }
    QCOMPARE(dbf::TableSelectTag(t, tag.isEmpty() ? nullptr : dbf::TableTag(t, tag.toStdString())), 0);
    QCOMPARE(dbf::TableSeek(t, Cp(key)), result);
    // After a missed seek the record number is 0.
    QCOMPARE(dbf::TableRecordNumber(t), long(record));
  }

  void walk_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("order");
    // In key order, 10101(6), 10102(2), 10307(4), 20101(3), 20307(1), 20307(5) give the order 6,
    // 2, 4, 3, 1, 5.
    QTest::newRow("record order") << "" << QList<int>{} << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("record order without deleted") << "" << QList<int>{1, 6} << QList<int>{2, 3, 4, 5};
    // Period, class, number ascending; a repeated key in record order.
    QTest::newRow("key order") << "TAG_HAKBUN" << QList<int>{} << QList<int>{6, 2, 4, 3, 1, 5};
    // Tag names are looked up without regard to case.
    QTest::newRow("key order without deleted") << "tag_hakbun" << QList<int>{6, 1} << QList<int>{2, 4, 3, 5};
    QTest::newRow("everything deleted") << "TAG_HAKBUN" << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{};
  }
  void walk() {
    QFETCH(QString, tag);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, order);
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    for (int r : deleted) {
      dbf::TableGo(t, r);
      dbf::TableDelete(t);
    }
    if (!tag.isEmpty()) QCOMPARE(dbf::TableSelectTag(t, dbf::TableTag(t, tag.toStdString())), 0);
    QCOMPARE(Walk(t), order);
    // A further skip past the end keeps returning 1.
    QCOMPARE(dbf::TableSkip(t, 1), 1);  // past the last stays past
  }

  void emptyTableHasNoRecords() {
    dbf::Table* t = CreateFixture({});
    QVERIFY(t);
    // On an empty table, Top returns 1 with record 0. A field then reads as blanks of its width,
    // and an assign fails.
    QCOMPARE(dbf::TableTop(t), 1);
    QCOMPARE(dbf::TableRecordNumber(t), 0L);
    QCOMPARE(dbf::FieldGetText(dbf::TableField(t, 2)), std::string("  "));
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, 2), "01"), -1);  // no record to change
  }

  // Deleting while walking in key order (the reset of one period) visits every record.
  void deleteWhileWalkingInKeyOrder() {
    // Deleting the period-2 records (1, 3 and 5) during the walk must not skip any record.
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    for (int rc = dbf::TableTop(t); rc == 0; rc = dbf::TableSkip(t, 1))
      if (Text(t, 1) == "2") QCOMPARE(dbf::TableDelete(t), 0);
    QCOMPARE(dbf::TablePack(t), 0);
    QCOMPARE(dbf::TableRecordCount(t), 3L);
    // After the pack, the old records 2, 4 and 6 are numbered 1, 2 and 3. Their keys 10102, 10307
    // and 10101 give the key order 3, 1, 2.
    QCOMPARE(Walk(t), (QList<int>{3, 1, 2}));
    QCOMPARE(dbf::TableFlush(t), 0);
    QCOMPARE(DbfreadRows(path_), (Rows{kStudents[1] + QStringList{""}, kStudents[3] + QStringList{""},
                                       kStudents[5] + QStringList{""}}));
  }

  void packRewritesTheFileAndRebuildsTags() {
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    // Records 2 and 5 are deleted, leaving the old 1, 3, 4 and 6, which the pack numbers 1 to 4.
    for (int r : {2, 5}) {
      dbf::TableGo(t, r);
      dbf::TableDelete(t);
    }
    QCOMPARE(dbf::TablePack(t), 0);
    QCOMPARE(dbf::TableRecordNumber(t), 1L);  // first record current
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    // 20307 now finds only the new record 1 (홍길동), and 10102 left with old record 2.
    QCOMPARE(dbf::TableSeek(t, "20307"), 0);
    QCOMPARE(Text(t, 4), QString("홍길동"));
    QCOMPARE(dbf::TableSeek(t, "10102"), 2);
    // The keys 10101(4), 10307(3), 20101(2) and 20307(1) walk as 4, 3, 2, 1.
    QCOMPARE(Walk(t), (QList<int>{4, 3, 2, 1}));
    t = Reopen(t);
    QVERIFY(t);
    QCOMPARE(dbf::TableRecordCount(t), 4L);
    // The file shrinks to the header plus 4 records plus the end-of-file byte: 193 + 1304 + 1.
    QCOMPARE(ReadBytes(path_).size(), kHeaderLength + 4 * kRecordLength + 1);
    QCOMPARE(Le32(ReadBytes(path_), 4), 4u);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{"t.dbf"});  // no temporary left
    // Pack of a table without deleted records changes nothing.
    QCOMPARE(dbf::TablePack(t), 0);
    QCOMPARE(dbf::TableRecordCount(t), 4L);
  }

  // A rewrite killed before its rename leaves the table as it was and a file
  // under the program's temporary mark, which the next clean-up removes.
  void killedRewriteLeavesAMarkedTemporary() {
    dbf::TableClose(CreateFixture());
    const QByteArray before = ReadBytes(path_);
    // The child opens its own engine, since the parent's table is closed. TableDeleteRecords
    // rewrites through a temporary file and a rename, and the process dies at that rename.
    pid_t child = fork();
    if (child == 0) {
      dbf::Engine engine;
      dbf::EngineStart(&engine);
      dbf::Table* t = dbf::TableOpen(&engine, path_.toStdString(), kTags);
      KilledAtRename = true;
      dbf::TableDeleteRecords(t, {2});
      // _exit is reached only if no rename happened; it keeps the child from running the rest of
      // the test.
      _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(ReadBytes(path_), before);
    const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString& f : files)
      if (f != "t.dbf") QVERIFY2(safefile::IsTemporaryName(f.toStdString()), qPrintable(f));
    // Exactly one leftover, the marked temporary, is removed, and the table itself stays.
    QCOMPARE(safefile::RemoveLeftovers(dir_.path().toStdString() + "/"), size_t(1));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{"t.dbf"});
  }

  // Changing a key field of a stored record moves it in the tag (a card's
  // class and number corrected in place).
  void assigningAKeyFieldMovesTheRecordInItsTag() {
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    // 10102 is record 2; 10508 does not exist yet.
    QCOMPARE(dbf::TableSeek(t, "10102"), 0);
    long r = dbf::TableRecordNumber(t);
    QCOMPARE(dbf::TableSeek(t, "10508"), 2);
    QCOMPARE(dbf::TableGo(t, r), 0);
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, 2), "05"), 0);
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, 3), "08"), 0);
    QCOMPARE(dbf::TableFlush(t), 0);
    QCOMPARE(dbf::TableSeek(t, "10102"), 2);
    QCOMPARE(dbf::TableSeek(t, "10508"), 0);
    QCOMPARE(dbf::TableRecordNumber(t), r);
    // Record 2 moves from between 6 and 4 to between 4 and 3, with the key order 10101, 10307,
    // 10508, 20101, 20307, 20307.
    QCOMPARE(Walk(t), (QList<int>{6, 4, 2, 3, 1, 5}));
    t = Reopen(t);
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    QCOMPARE(dbf::TableSeek(t, "10508"), 0);
    QCOMPARE(Text(t, 4), QString("김철수"));
  }

  void assignPadsAndCuts_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("shorter is blank padded") << 4 << "김" << "김                  ";
    QTest::newRow("longer is cut") << 2 << "123" << "12";
    // Eleven syllables are 22 bytes; the 20-byte field keeps ten.
    QTest::newRow("cut never splits a character") << 4 << "가나다라마바사아자차카" << "가나다라마바사아자차";
    // "a" plus 10 syllables is 21 bytes. Cutting at 20 would split the tenth syllable, so 19 bytes
    // are kept and one blank pads the field.
    QTest::newRow("cut before a half character") << 4 << "a가나다라마바사아자차" << "a가나다라마바사아자 ";
    QTest::newRow("exact width") << 3 << "07" << "07";
    QTest::newRow("empty") << 3 << "" << "  ";
  }
  void assignPadsAndCuts() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    dbf::Table* t = CreateFixture({{"1", "01", "01", "x"}});
    QVERIFY(t);
    QCOMPARE(dbf::TableGo(t, 1), 0);
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, field), Cp(text)), 0);
    QCOMPARE(Utf(dbf::FieldGetText(dbf::TableField(t, field))), stored);
  }

  void appendStartsFromABlankRecordAndBecomesCurrent() {
    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    dbf::TableGo(t, 1);
    // The append works on a buffer, not on the current record 1.
    QCOMPARE(dbf::TableAppendStart(t, 0), 0);
    QCOMPARE(dbf::TableBlank(t), 0);
    QCOMPARE(dbf::FieldGetText(dbf::TableField(t, 4)), std::string(20, ' '));
    dbf::FieldAssign(dbf::TableField(t, 1), "3");
    // Nothing reaches the table before the append.
    QCOMPARE(dbf::TableRecordCount(t), 6L);
    QCOMPARE(dbf::TableAppend(t), 0);
    // The appended record becomes current as record 7.
    QCOMPARE(dbf::TableRecordNumber(t), 7L);
    QCOMPARE(dbf::TableAppend(t), -1);  // one append per start
    // A blank without an append under way does not blank a stored record.
    QCOMPARE(dbf::TableBlank(t), -1);
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    // "3" is padded with blanks to the key width, so it finds the new record, whose class and
    // number are blank.
    QCOMPARE(dbf::TableSeek(t, "3"), 0);
  }

  // What an append killed part-way leaves beyond the counted records is no
  // record: the open drops it and the table goes on from its count. An open
  // as is writes nothing; the table's first change, or a mend, drops it.
  void tornAppendTailIsDropped_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("dropped");  // "open", "append" or "mend"
    QTest::newRow("half a record") << "half" << "open";
    QTest::newRow("only its deletion flag") << "flag" << "open";
    QTest::newRow("fields written, flag not") << "fields" << "open";
    QTest::newRow("whole record, count not written") << "record" << "open";
    QTest::newRow("whole record without its end-of-file byte") << "record-no-eof" << "open";
    QTest::newRow("half a record, opened as is, then an append") << "half" << "append";
    QTest::newRow("whole record, opened as is, then an append") << "record" << "append";
    QTest::newRow("half a record, opened as is, then mended") << "half" << "mend";
  }
  void tornAppendTailIsDropped() {
    QFETCH(QString, tail);
    QFETCH(QString, dropped);
    dbf::TableClose(CreateFixture());
    const QByteArray six = ReadBytes(path_);
    // sixth is record 6, the last of the fixture.
    const QByteArray sixth = six.mid(kHeaderLength + 5 * kRecordLength, kRecordLength);
    QByteArray five = six.left(kHeaderLength + 5 * kRecordLength) + '\x1A';
    // The count's low byte is set to 5, so the file lists one record fewer.
    five[4] = 5;
    // torn drops the end-of-file byte, so each tail starts right after record 5.
    QByteArray torn = five.chopped(1);
    if (tail == "half") torn += sixth.left(kRecordLength / 2);
    if (tail == "flag") torn += sixth.left(1);
    // The old end-of-file byte stands where the flag would be, followed by the field bytes and a
    // new end-of-file byte.
    if (tail == "fields") torn += '\x1A' + sixth.mid(1) + '\x1A';
    if (tail == "record") torn += sixth + '\x1A';
    if (tail == "record-no-eof") torn += sixth;
    QVERIFY(WriteBytes(path_, torn));

    // kMend drops the tail at the open. kAsIs leaves the file untouched until the first append or
    // an explicit mend.
    dbf::Table* t = Open(dropped == "open" ? dbf::OpenMode::kMend : dbf::OpenMode::kAsIs);
    QVERIFY2(t, dbf::ErrorText(engine_.lastError));
    QCOMPARE(dbf::TableRecordCount(t), 5L);
    QCOMPARE(ReadBytes(path_), dropped == "open" ? five : torn);
    if (dropped == "mend") {
      QCOMPARE(dbf::TableMend(t), 0);
      QCOMPARE(ReadBytes(path_), five);
    }
    // The append goes after record 5, so the dropped tail never counts. The file ends at 193 + 6 ×
    // 326 + 1 bytes.
    Append(t, {"3", "09", "09", "새학생"});
    QCOMPARE(dbf::TableClose(t), 0);
    Rows expected;
    for (int i = 0; i < 5; ++i) expected << (kStudents[i] + QStringList{""});
    expected << QStringList{"3", "09", "09", "새학생", ""};
    QCOMPARE(DbfreadRows(path_), expected);
    QCOMPARE(Le32(ReadBytes(path_), 4), 6u);
    QCOMPARE(ReadBytes(path_).size(), kHeaderLength + 6 * kRecordLength + 1);
  }

  // A header that contradicts its descriptors or the file's length is
  // refused, and the file is left exactly as it was.
  void damagedHeaderIsRefused_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("extra");  // bytes added after the records
    auto le = [](uint32_t v, int bytes) {
      QByteArray b;
      for (int i = 0; i < bytes; ++i) b += char(v >> (8 * i));
      return b;
    };
    auto le16 = [&le](uint32_t v) { return le(v, 2); };
    auto le32 = [&le](uint32_t v) { return le(v, 4); };
    // These are descriptor offsets: BAN is the second descriptor, at 64, and MUNHANG the fifth, at
    // 160.
    const int kBan = 32 + 32, kMunhang = 32 + 4 * 32;
    QTest::newRow("record length 0xFFFF") << 10 << le16(0xFFFF) << 0;
    QTest::newRow("record longer than its fields") << 10 << le16(kRecordLength + 1) << 0;
    QTest::newRow("record shorter than its fields") << 10 << le16(kRecordLength - 1) << 0;
    // BAN's width becomes 3, so the descriptors add up to 327 against a stated record length of
    // 326.
    QTest::newRow("a width byte changed") << kBan + 16 << QByteArray(1, 3) << 0;
    // MUNHANG's width 300 is 44 + 1 × 256; zeroing the byte that holds the 1 leaves 44.
    QTest::newRow("high byte of a wide field lost") << kMunhang + 17 << QByteArray(1, 0) << 0;
    QTest::newRow("terminator missing") << kHeaderLength - 1 << QByteArray(1, 0) << 0;
    // A header length of 192 ends before the terminator at 192.
    QTest::newRow("terminator outside the header") << 8 << le16(kHeaderLength - 1) << 0;
    QTest::newRow("header length past the end of the file") << 8 << le16(0xFFFF) << 0;
    QTest::newRow("count larger than the data") << 4 << le32(7) << 0;
    QTest::newRow("absurd count") << 4 << le32(0xFFFFFFFF) << 0;
    // A count of 4 leaves two whole records beyond it. One whole record beyond the count is taken
    // as a torn append, but two are refused.
    QTest::newRow("two whole records beyond the count") << 4 << le32(4) << 0;
    // With a count of 5 and half a record added, 1.5 records lie beyond the count, more than one
    // torn append can leave.
    QTest::newRow("more than a record beyond the count") << 4 << le32(5) << kRecordLength / 2;
  }
  void damagedHeaderIsRefused() {
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(int, extra);
    dbf::TableClose(CreateFixture());
    QByteArray damaged = ReadBytes(path_);
    damaged.replace(at, bytes.size(), bytes);
    damaged += QByteArray(extra, ' ');
    QVERIFY(WriteBytes(path_, damaged));
    QVERIFY(!Open());
    QCOMPARE(engine_.lastError, dbf::Error::kDamaged);
    // A refused open must not write anything.
    QCOMPARE(ReadBytes(path_), damaged);
  }

  // The caller's schema: a table whose field types or widths differ is
  // refused even where its header is consistent.
  void fieldsOtherThanAskedForAreRefused_data() {
    QTest::addColumn<int>("changedField");  // 0-based; -1 for none
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("schemaFields");  // fields of kFields the caller asks for
    QTest::addColumn<bool>("opens");
    QTest::newRow("same fields") << -1 << 'C' << 0 << 5 << true;
    QTest::newRow("numeric field") << 1 << 'N' << 2 << 5 << false;
    QTest::newRow("widths traded") << 1 << 'C' << 3 << 5 << false;  // BAN 3, BUNHO 1: same record
    QTest::newRow("a field more than asked for") << -1 << 'C' << 0 << 4 << false;
  }
  void fieldsOtherThanAskedForAreRefused() {
    QFETCH(int, changedField);
    QFETCH(char, type);
    QFETCH(int, width);
    QFETCH(int, schemaFields);
    QFETCH(bool, opens);
    dbf::TableClose(CreateFixture());
    QByteArray b = ReadBytes(path_);
    if (changedField >= 0) {
      const int d = 32 + 32 * changedField;
      b[d + 11] = type;
      // The next descriptor's width is changed by the opposite amount, so the record length stays
      // the same. For example, BAN 2 → 3 makes BUNHO 2 − (3 − 2) = 1.
      b[d + 16 + 32] = char(uint8_t(b[d + 16 + 32]) - (width - uint8_t(b[d + 16])));
      b[d + 16] = char(width);
    }
    QVERIFY(WriteBytes(path_, b));
    // The schema takes the first schemaFields fields of kFields and a terminating entry. Four
    // fields against the table's five are refused.
    std::vector<dbf::FieldInfo> schema(kFields, kFields + schemaFields);
    schema.push_back({nullptr, 0, 0, 0, 0});
    dbf::Table* t = dbf::TableOpen(&engine_, path_.toStdString(), nullptr, schema.data());
    QCOMPARE(t != nullptr, opens);
    if (!opens) QCOMPARE(engine_.lastError, dbf::Error::kWrongFields);
    if (t) dbf::TableClose(t);
    QCOMPARE(ReadBytes(path_), b);
  }

  // An append the disk cannot take leaves the file as it was before it, and
  // the table takes the next append once there is room again.
  void failedAppendLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("room");  // bytes the file may grow by
    QTest::newRow("no byte fits") << 0;
    QTest::newRow("half the record fits") << kRecordLength / 2;
    QTest::newRow("all but the end-of-file byte fits") << kRecordLength - 1;
  }
  void failedAppendLeavesTheFileAsItWas() {
    QFETCH(int, room);
    dbf::Table* t = Reopen(CreateFixture());
    QVERIFY(t);
    const QByteArray before = ReadBytes(path_);
    // RLIMIT_FSIZE caps how large the process may grow the file, here at its size plus room bytes.
    struct rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = rlim_t(before.size() + room);
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing the test.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
    QCOMPARE(dbf::TableAppendStart(t, 0), 0);
    QCOMPARE(dbf::TableBlank(t), 0);
    dbf::FieldAssign(dbf::TableField(t, 4), Cp("새학생"));
    const int result = dbf::TableAppend(t);
    // The limit and the handler are restored before any check, since a failing QCOMPARE returns at
    // once.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    QCOMPARE(result, -1);
    QCOMPARE(ReadBytes(path_), before);
    QCOMPARE(dbf::TableRecordCount(t), 6L);
    QCOMPARE(DbfreadRows(path_).size(), kStudents.size());

    Append(t, {"3", "09", "09", "새학생"});
    QCOMPARE(dbf::TableClose(t), 0);
    QCOMPARE(DbfreadRows(path_).size(), kStudents.size() + 1);
    QCOMPARE(DbfreadRows(path_).last(), (QStringList{"3", "09", "09", "새학생", ""}));
  }

  // An appended record reaches the disk before the count that lists it, so a
  // power cut can lose the count but never leave a count beyond the records:
  // its fields are written, then synced, and only then are its deletion flag
  // and the header's count written. A record that cannot be synced is not
  // counted, and the file is left as it was.
  void appendedRecordIsSyncedBeforeItsCount_data() {
    QTest::addColumn<int>("syncFailures");
    QTest::newRow("synced") << 0;
    QTest::newRow("sync fails") << 1;
  }
  void appendedRecordIsSyncedBeforeItsCount() {
    QFETCH(int, syncFailures);
    dbf::Table* t = Reopen(CreateFixture());
    QVERIFY(t);
    const QByteArray before = ReadBytes(path_);
    std::vector<FileCall> calls;
    // Only the calls made by this one append are recorded; Watched is cleared right after it.
    Watched = &calls;
    SyncFailures = syncFailures;
    QCOMPARE(dbf::TableAppendStart(t, 0), 0);
    QCOMPARE(dbf::TableBlank(t), 0);
    QCOMPARE(dbf::FieldAssign(dbf::TableField(t, 4), Cp("새학생")), 0);
    const int appended = dbf::TableAppend(t);
    Watched = nullptr;
    SyncFailures = 0;

    // Any write that starts inside the header is taken as the write of the count.
    auto isCount = [](const FileCall& c) { return c.kind == 'w' && c.at < kHeaderLength; };
    const auto count = std::find_if(calls.begin(), calls.end(), isCount);
    if (syncFailures) {
      QCOMPARE(appended, -1);
      QVERIFY(count == calls.end());
      QCOMPARE(ReadBytes(path_), before);
      QCOMPARE(dbf::TableRecordCount(t), 6L);
      return;
    }
    QCOMPARE(appended, 0);
    QVERIFY(count != calls.end());
    const auto fields = std::find_if(calls.begin(), count, [](const FileCall& c) {
      // Record 7 begins at 193 + 6 × 326 = 2149 with its flag, so a write starting after that is
      // its fields.
      return c.kind == 'w' && c.at > kHeaderLength + 6 * kRecordLength;
    });
    QVERIFY(fields != count);
    // The field write is 326 bytes: 325 field bytes plus the end-of-file byte. The flag comes
    // later, with the count.
    QCOMPARE(fields->n, size_t(kRecordLength));  // the fields and the end-of-file byte
    // A sync must come between the field write and the count write.
    QVERIFY(std::find_if(fields, count, [](const FileCall& c) { return c.kind == 's'; }) != count);
    QCOMPARE(dbf::TableClose(t), 0);
    QCOMPARE(DbfreadRows(path_).size(), kStudents.size() + 1);
  }

  // A power cut that kept an append's count but not its deletion flag
  // leaves the old end-of-file byte in the flag's place: the record, whose
  // fields were synced before the count, is mended and kept.
  // Opened as is, the file stays as it is until a mend; the record reads
  // live all the same.
  void countedRecordWithoutItsFlagIsMended_data() {
    QTest::addColumn<bool>("asIs");
    QTest::newRow("at the open") << false;
    QTest::newRow("opened as is, then mended") << true;
  }
  void countedRecordWithoutItsFlagIsMended() {
    QFETCH(bool, asIs);
    dbf::TableClose(CreateFixture());
    QByteArray bytes = ReadBytes(path_);
    // Record 6's flag, at 193 + 5 × 326, gets the end-of-file byte that stood there before the
    // append.
    bytes[kHeaderLength + 5 * kRecordLength] = '\x1A';
    QVERIFY(WriteBytes(path_, bytes));
    dbf::Table* t = Open(asIs ? dbf::OpenMode::kAsIs : dbf::OpenMode::kMend);
    QVERIFY2(t, dbf::ErrorText(engine_.lastError));
    QCOMPARE(dbf::TableGo(t, 6), 0);
    // Even before a mend, the record reads as live.
    QVERIFY(!dbf::TableDeleted(t));
    if (asIs) {
      QCOMPARE(ReadBytes(path_), bytes);
      QCOMPARE(dbf::TableMend(t), 0);
    }
    QCOMPARE(dbf::TableClose(t), 0);
    QCOMPARE(DbfreadRows(path_).size(), kStudents.size());
    QCOMPARE(DbfreadRows(path_).last(), kStudents.last() + QStringList{""});
  }

  // A process that dies after its appends, with neither flush nor close,
  // leaves every appended record behind.
  void appendsSurviveAKilledProcess() {
    dbf::TableClose(CreateFixture());
    pid_t child = fork();
    // The child never reaches the test's end: it kills itself after three appends, with neither
    // flush nor close.
    if (child == 0) {
      dbf::Engine engine;
      dbf::EngineStart(&engine);
      dbf::Table* t = dbf::TableOpen(&engine, path_.toStdString(), kTags);
      for (const char* name : {"a", "b", "c"}) {
        dbf::TableAppendStart(t, 0);
        dbf::TableBlank(t);
        dbf::FieldAssign(dbf::TableField(t, 4), name);
        dbf::TableAppend(t);
      }
      kill(getpid(), SIGKILL);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    dbf::Table* t = Open();
    QVERIFY(t);
    // The open finds six fixture records plus three appended, and the last one is "c".
    QCOMPARE(dbf::TableRecordCount(t), 9L);
    dbf::TableGo(t, 9);
    QCOMPARE(Text(t, 4), QString("c"));
    QCOMPARE(Dbfread(path_)["records"].toArray().size(), 9);
  }

  void rejectsWhatIsNotATable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    // This minimal table has a 65-byte header (32 + 32 + terminator) and 3-byte records (a flag
    // plus the two-byte BAN). It holds one record, " 01", followed by the end-of-file byte.
    QByteArray good = [] {
      QByteArray h(32, '\0');
      h[0] = 0x03;
      h[4] = 1;
      h[8] = 65;  // header: one field
      h[10] = 3;  // record: flag and two bytes
      QByteArray d(32, '\0');
      d.replace(0, 3, "BAN");
      d[11] = 'C';
      d[16] = 2;
      return h + d + "\x0D" + " 01\x1A";
    }();
    auto with = [&good](int at, char c) {
      QByteArray b = good;
      b[at] = c;
      return b;
    };
    QTest::newRow("empty file") << QByteArray() << int(dbf::Error::kNotATable);
    QTest::newRow("text file") << QByteArray("BAN,BUNHO,IRUM\r\n01,02,Kim\r\n").repeated(3)
                               << int(dbf::Error::kNotATable);
    QTest::newRow("short header") << good.left(20) << int(dbf::Error::kNotATable);
    QTest::newRow("unknown version") << with(0, 0x02) << int(dbf::Error::kNotATable);
    // Byte 9 set to 0x10 makes the header length 65 + 16 × 256 = 4161, past the end of the file.
    QTest::newRow("header longer than the file") << with(9, 0x10) << int(dbf::Error::kDamaged);
    // A record length of 2 is shorter than the flag plus the 2-byte BAN field.
    QTest::newRow("record shorter than its fields") << with(10, 2) << int(dbf::Error::kDamaged);
    // The terminator at byte 32 leaves no field descriptors.
    QTest::newRow("no fields") << with(32, 0x0D) << int(dbf::Error::kNotATable);
    QTest::newRow("field without a name") << with(32, 0) << int(dbf::Error::kDamaged);
    QTest::newRow("field of width 0") << with(32 + 16, 0) << int(dbf::Error::kDamaged);
    // A header length of 40 is less than the 65 that one field needs.
    QTest::newRow("header too short for a field") << with(8, 40) << int(dbf::Error::kNotATable);
    QTest::newRow("the good one opens") << good << int(dbf::Error::kNone);
  }
  void rejectsWhatIsNotATable() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QVERIFY(WriteBytes(path_, bytes));
    dbf::Table* t = dbf::TableOpen(&engine_, path_.toStdString(), nullptr);
    QCOMPARE(int(engine_.lastError), error);
    QCOMPARE(t != nullptr, error == int(dbf::Error::kNone));
    if (t) dbf::TableClose(t);
    QCOMPARE(ReadBytes(path_), bytes);  // a file that is not opened is left as it was
  }

  void openFailures() {
    QVERIFY(!dbf::TableOpen(&engine_, path_.toStdString(), kTags));
    QCOMPARE(engine_.lastError, dbf::Error::kMissing);

    dbf::Table* t = CreateFixture();
    QVERIFY(t);
    // A table already open in the same engine cannot be opened again, and an existing file cannot
    // be created.
    QVERIFY(!dbf::TableOpen(&engine_, path_.toStdString(), kTags));
    QCOMPARE(engine_.lastError, dbf::Error::kAlreadyOpen);
    QVERIFY(!dbf::TableCreate(&engine_, path_.toStdString(), kFields, kTags));
    QCOMPARE(engine_.lastError, dbf::Error::kExists);
    dbf::TableClose(t);

    const dbf::TagInfo unknownField[] = {{"T", "BAN+GRADE", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    // Ten blank bytes after the end look like the remains of a torn append.
    QByteArray torn = ReadBytes(path_) + QByteArray(10, ' ');  // remains of a torn append
    QVERIFY(WriteBytes(path_, torn));
    QVERIFY(!dbf::TableOpen(&engine_, path_.toStdString(), unknownField));
    QCOMPARE(engine_.lastError, dbf::Error::kBadTag);
    // The open fails on the tag's unknown field, and the tail is left in place.
    QCOMPARE(ReadBytes(path_), torn);  // a failed open mends nothing

    QFile::setPermissions(path_, QFile::ReadOwner);
    // The check is skipped when the process can write regardless of permissions.
    if (::access(path_.toLocal8Bit().constData(), W_OK) != 0) {  // root may write anyway
      QVERIFY(!Open());
      QCOMPARE(engine_.lastError, dbf::Error::kCannotOpen);
    }
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);

    const dbf::FieldInfo longName[] = {{"ELEVENCHARS", 'C', 2, 0, 0}, {nullptr, 0, 0, 0, 0}};
    // The field name has 11 characters, one more than a descriptor holds, so creation fails
    // without leaving a file.
    QVERIFY(!dbf::TableCreate(&engine_, dir_.filePath("x.dbf").toStdString(), longName, nullptr));
    QCOMPARE(engine_.lastError, dbf::Error::kBadField);
    QVERIFY(!QFile::exists(dir_.filePath("x.dbf")));

    dbf::EngineEnd(&engine_);
    QVERIFY(!Open());
    QCOMPARE(engine_.lastError, dbf::Error::kNotStarted);
  }

  void opensTablesOfOtherWriters() {
    // LibreOffice Calc's dBASE export (CP949 text, no code-page byte); a
    // copy, since tables open for writing.
    QVERIFY(QFile::copy(qEnvironmentVariable("OMR_SOURCE_DIR") + "/tests/platform/dbf/data/libreoffice_roster.dbf",
                        path_));
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    // The tag expression is given in lower case with blanks, as the other writer's field names
    // are.
    const dbf::TagInfo roster[] = {{"TAG_HAKBUN", "ban + bunho", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    dbf::Table* t = dbf::TableOpen(&engine_, path_.toStdString(), roster);
    QVERIFY2(t, dbf::ErrorText(engine_.lastError));
    QCOMPARE(dbf::TableRecordCount(t), 2L);
    dbf::TableSelectTag(t, dbf::TableTag(t, "TAG_HAKBUN"));
    QCOMPARE(dbf::TableSeek(t, "0307"), 0);
    QCOMPARE(Text(t, 3), QString("김철수"));
    dbf::TableClose(t);

    // A FoxPro table: version 0x30, lower-case names with rubbish after the
    // NUL, the 263-byte back link after the terminator, no end-of-file byte.
    QByteArray h(32, '\0');
    h[0] = 0x30;
    h[4] = 2;
    // The header length is 32 + 2 × 32 + 1 + 263 = 360, written little-endian into bytes 8 and 9.
    int headerLength = 32 + 2 * 32 + 1 + 263;
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    // A record is the flag plus ban (2) plus irum (4): 7 bytes.
    h[10] = 1 + 2 + 4;
    QByteArray f1(32, '\0'), f2(32, '\0');
    f1.replace(0, 5, QByteArray("ban\0x", 5));
    f1[11] = 'C';
    f1[16] = 2;
    f2.replace(0, 4, "irum");
    f2[11] = 'C';
    f2[12] = 3;  // displacement, as FoxPro stores it
    f2[16] = 4;
    // Record 1 (" 02ab  ") is live, and record 2 ("*01cd  ") carries the deletion mark.
    QByteArray file = h + f1 + f2 + "\x0D" + QByteArray(263, '\0') + " 02ab  " + "*01cd  ";
    QVERIFY(WriteBytes(path_, file));
    const dbf::TagInfo tags[] = {{"IRUM", "IRUM", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    t = dbf::TableOpen(&engine_, path_.toStdString(), tags);
    QVERIFY2(t, dbf::ErrorText(engine_.lastError));
    // The bytes after the NUL in the first name are dropped.
    QCOMPARE(dbf::FieldName(dbf::TableField(t, 1)), std::string("ban"));
    QCOMPARE(Walk(t), QList<int>{1});
    dbf::TableSelectTag(t, dbf::TableTag(t, "irum"));
    QCOMPARE(dbf::TableSeek(t, "ab"), 0);
    // "cd" is only in the deleted record, so the seek misses with 2.
    QCOMPARE(dbf::TableSeek(t, "cd"), 2);  // deleted
    Append(t, {"03", "ef"});
    QCOMPARE(dbf::TablePack(t), 0);
    dbf::TableClose(t);
    QByteArray after = ReadBytes(path_);
    QCOMPARE(after.left(4).at(0), '\x30');  // still a FoxPro table
    // The pack keeps the version byte and the 263 bytes after the terminator. It drops the deleted
    // record, keeps the appended one, and ends the file with 0x1A.
    QCOMPARE(after.mid(headerLength), QByteArray(" 02ab  ") + " 03ef  " + "\x1A");
  }

  void nullHandlesDoNothingAndFail() {
    QCOMPARE(dbf::EngineStart(nullptr), -1);
    QCOMPARE(dbf::EngineCloseAll(nullptr), -1);
    QCOMPARE(dbf::EngineEnd(nullptr), -1);
    QVERIFY(!dbf::TableCreate(nullptr, path_.toStdString(), kFields, kTags));
    QVERIFY(!dbf::TableOpen(nullptr, path_.toStdString(), kTags));
    QCOMPARE(dbf::TableClose(nullptr), -1);
    QCOMPARE(dbf::TableFlush(nullptr), -1);
    QVERIFY(!dbf::TableTag(nullptr, "TAG_HAKBUN"));
    QCOMPARE(dbf::TableSelectTag(nullptr, nullptr), -1);
    QCOMPARE(dbf::TableTop(nullptr), -1);
    QCOMPARE(dbf::TableSkip(nullptr, 1), -1);
    QCOMPARE(dbf::TableSeek(nullptr, "1"), -1);
    QCOMPARE(dbf::TableRecordNumber(nullptr), -1L);
    QCOMPARE(dbf::TableGo(nullptr, 1), -1);
    QCOMPARE(dbf::TableRecordCount(nullptr), -1L);
    QVERIFY(!dbf::TableField(nullptr, 1));
    QCOMPARE(dbf::FieldGetText(nullptr), std::string());
    QCOMPARE(dbf::FieldAssign(nullptr, "x"), -1);
    QCOMPARE(dbf::TableAppendPrepare(nullptr), -1);
    QCOMPARE(dbf::TableAppendStart(nullptr, 0), -1);
    QCOMPARE(dbf::TableBlank(nullptr), -1);
    QCOMPARE(dbf::TableAppend(nullptr), -1);
    QCOMPARE(dbf::TableDelete(nullptr), -1);
    QCOMPARE(dbf::TablePack(nullptr), -1);
    // No call on a null handle created the file.
    QVERIFY(!QFile::exists(path_));

    // A tag of another table is refused too.
    dbf::Table* t = CreateFixture({});
    dbf::Table* other = dbf::TableCreate(&engine_, dir_.filePath("o.dbf").toStdString(), kFields, kTags);
    // A tag taken from another table is refused.
    QCOMPARE(dbf::TableSelectTag(t, dbf::TableTag(other, "TAG_HAKBUN")), -1);
    // Fields are numbered 1 to 5, so 0 and 6 give no field.
    QVERIFY(!dbf::TableField(t, 0));
    QVERIFY(!dbf::TableField(t, 6));
  }

  void closeAllClosesEveryTable() {
    CreateFixture();
    dbf::TableCreate(&engine_, dir_.filePath("o.dbf").toStdString(), kFields, kTags);
    // engine_.tables holds each table the engine has open.
    QCOMPARE(engine_.tables.size(), size_t(2));
    QCOMPARE(dbf::EngineCloseAll(&engine_), 0);
    QVERIFY(engine_.tables.empty());
    // Once closed by EngineCloseAll, the fixture opens again without kAlreadyOpen.
    QVERIFY(Open());  // closed, so it opens again
  }
};

QTEST_APPLESS_MAIN(TestDbf)
#include "tst_dbf.moc"
