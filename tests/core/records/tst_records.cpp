/*
 * Exercises the fixed-size record files behind the exam list and the answer keys: opening or
 * creating them, reading and writing one numbered record through a shared global buffer, and the
 * text fields packed inside those records. Each test works in a fresh temporary folder that init()
 * sets as Work's two paths, after closing the global RecordFile objects a previous test may have
 * left open. Records are numbered from 1, so record n starts at byte (n - 1) times the record
 * size; a read copies it into ExamListRecord or AnswerKeyRecord and a write stores that buffer
 * back. Field helpers convert between UTF-8 and CP949, cutting at the field's byte limit.
 */
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/examlist.h"
#include "core/recordfile.h"
#include "core/workcontext.h"
#include "tests/support/filebytes.h"
#include "tests/support/responder.h"

namespace {

// A file of n records whose every byte differs from zero and from its neighbours.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // Values run 1..251 and wrap, and neither record size is a multiple of 251 (7200 leaves 172, 724
  // leaves 222), so a record read from the wrong place never matches by chance.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + i % 251);
  return s;
}

// True when any collected message contains text, for checks that ignore the rest of a message.
bool Contains(const ScriptedResponder& r, const char* text) {
  for (const auto& m : r.shown)
    if (m.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

class TestRecords : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const char* name) { return (dir_.path() + "/" + name).toStdString(); }

 private slots:
  void init() {
    // Closing first keeps a handle left by a previous test, including one that failed midway, from
    // pointing into the folder about to be wiped.
    RecordFileClose(ExamListFile);
    RecordFileClose(AnswerKeyFile);
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    Work.ExamListPath = Path("고사명.Dat");
    Work.AnswerKeyPath = Path("정답.dat");
  }

  void missingFilesAreCreatedBlank() {
    ScriptedResponder r;
    // Filled with 'x' so that a blank result can only come from the read, not from earlier
    // contents.
    std::memset(&ExamListRecord, 'x', sizeof ExamListRecord);
    QVERIFY(OpenExamListFile());
    QCOMPARE(RecordFileRead(ExamListFile, 1), 1);
    for (int slot = 0; slot < kExamSlots; ++slot) {
      QCOMPARE(ExamSlotName(ExamListRecord, slot), std::string());
      QCOMPARE(ExamSlotDate(ExamListRecord, slot), std::string());
    }
    QCOMPARE(CloseExamListFile(), 0);
    // The created exam list is 100 zeroed records of 7200 bytes.
    QCOMPARE(ReadBytes(Work.ExamListPath), std::string(720000, '\0'));

    QVERIFY(OpenAnswerKeyFile());
    // Codes up to 2010 read as blank records; 2010 records of 724 bytes make the 1455240-byte
    // file, and code 2011 lies past its end.
    for (int code : {1, 101, 429, 2010}) {
      std::memset(&AnswerKeyRecord, 'x', sizeof AnswerKeyRecord);
      QCOMPARE(RecordFileRead(AnswerKeyFile, code), 1);
      for (int q = 0; q < kKeyQuestions; ++q) {
        QCOMPARE(KeyAnswer(AnswerKeyRecord, q), std::string());
        QCOMPARE(KeyPoint(AnswerKeyRecord, q), 0);
        QCOMPARE(int(AnswerKeyRecord.Methods[q]), 0);
      }
    }
    QCOMPARE(RecordFileRead(AnswerKeyFile, 2011), 0);
    CloseAnswerKeyFile();
    QCOMPARE(ReadBytes(Work.AnswerKeyPath), std::string(1455240, '\0'));
    QVERIFY(r.shown.empty());
    QVERIFY(QDir(dir_.path()).entryList(QDir::Files).size() == 2);  // no temporary left
  }

  void writeChangesOnlyItsRecord() {
    ScriptedResponder r;
    const std::string before = Pattern(1455240);
    WriteBytes(Work.AnswerKeyPath, before);
    QVERIFY(OpenAnswerKeyFile());
    QCOMPARE(RecordFileRead(AnswerKeyFile, 101), 1);
    // Code 101 starts at (101 - 1) * 724 = 72400 and ends before byte 73124.
    QCOMPARE(std::memcmp(&AnswerKeyRecord, before.data() + 72400, 724), 0);
    // 0xEE in every byte shows which bytes the setters replace and that the whole buffer reaches
    // the file.
    std::memset(&AnswerKeyRecord, 0xEE, sizeof AnswerKeyRecord);
    SetKeyAnswer(AnswerKeyRecord, 0, "135");
    SetKeyPoint(AnswerKeyRecord, 0, -250);
    SetKeyPoint(AnswerKeyRecord, 44, 0x01020304);
    AnswerKeyRecord.Methods[44] = kMethodAll;
    QCOMPARE(RecordFileWrite(AnswerKeyFile, 101), 1);
    CloseAnswerKeyFile();

    const std::string after = ReadBytes(Work.AnswerKeyPath);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(0, 72400), before.substr(0, 72400));
    QCOMPARE(after.substr(73124), before.substr(73124));
    const std::string rec = after.substr(72400, 724);
    // The answer is stored with its terminator.
    QCOMPARE(rec.substr(0, 4), std::string("135\0", 4));
    // -250 is 0xFFFFFF06 as a 32-bit int, stored low byte first; points start at byte 496 of the
    // record, four bytes each, so question 44's point sits at 496 + 176.
    QCOMPARE(rec.substr(496, 4), std::string("\x06\xFF\xFF\xFF", 4));
    QCOMPARE(rec.substr(496 + 44 * 4, 4), std::string("\x04\x03\x02\x01", 4));
    // Methods are one byte each from byte 676, and kMethodAll is stored as 2.
    QCOMPARE(int(static_cast<unsigned char>(rec[676 + 44])), 2);
    QVERIFY(r.shown.empty());
  }

  void existingFileIsOpenedForUpdate() {
    ScriptedResponder r;
    const std::string stored = Pattern(7200 * 3);
    WriteBytes(Work.ExamListPath, stored);
    QVERIFY(OpenExamListFile());
    QCOMPARE(RecordFileRead(ExamListFile, 2), 1);
    CloseExamListFile();
    // Reading an existing file must not rewrite or extend it.
    QCOMPARE(ReadBytes(Work.ExamListPath), stored);

    WriteBytes(Work.ExamListPath, "");
    QVERIFY(OpenExamListFile());  // an empty file is the user's, not re-created
    QCOMPARE(RecordFileRead(ExamListFile, 1), 0);
    CloseExamListFile();
    QCOMPARE(ReadBytes(Work.ExamListPath), std::string());
    QVERIFY(r.shown.empty());
  }

  // A file of any length is read record by record: its whole records read as
  // they are, a torn tail shorter than one record reads as past the end, and
  // writing that record stores it whole. Nothing is refused or reported.
  void wholeRecordsOfAnyLength_data() {
    QTest::addColumn<bool>("answerKeys");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("whole");  // records that read
    QTest::newRow("exam list a byte long") << false << 720001 << 100;
    QTest::newRow("exam list a byte short") << false << 719999 << 99;
    QTest::newRow("exam list with a torn first record") << false << 3000 << 0;
    QTest::newRow("answer keys a byte short") << true << 724 * 2010 - 1 << 2009;
    QTest::newRow("answer keys a byte long") << true << 724 * 2010 + 1 << 2010;
    // A 7200-byte file holds nine whole 724-byte records (6516 bytes) and a 684-byte tail; in the
    // row above, 3000 bytes is less than one 7200-byte exam list record, so nothing reads.
    QTest::newRow("answer keys of another record size") << true << 7200 << 9;
  }
  void wholeRecordsOfAnyLength() {
    QFETCH(bool, answerKeys);
    QFETCH(int, size);
    QFETCH(int, whole);
    const std::string& path = answerKeys ? Work.AnswerKeyPath : Work.ExamListPath;
    RecordFile& file = answerKeys ? AnswerKeyFile : ExamListFile;
    const size_t recordSize = size_t(file.recordSize);
    std::string stored = Pattern(size_t(size));
    // Only files with at least one whole record get the named slot, since a torn first record
    // never reads.
    if (!answerKeys && size >= 7200) {
      // The list the main window shows at start-up.
      ExamListData first{};
      SetExamSlotName(first, 3, "3월 모의고사");
      stored.replace(0, sizeof first, reinterpret_cast<const char*>(&first), sizeof first);
    }
    WriteBytes(path, stored);
    ScriptedResponder r;
    QVERIFY(answerKeys ? OpenAnswerKeyFile() : OpenExamListFile());
    if (whole > 0) {
      QCOMPARE(RecordFileRead(file, whole), 1);
      QCOMPARE(std::memcmp(file.buffer, stored.data() + (whole - 1) * recordSize, recordSize), 0);
      // Reading record 1 after the last whole one shows the buffer refills from the start of the
      // file.
      QCOMPARE(RecordFileRead(file, 1), 1);
      if (!answerKeys) QCOMPARE(ListExamNames(ExamListRecord, "").names, std::vector<std::string>{"3월 모의고사"});
    }
    // The record after the last whole one is either a torn tail or past the end, and both read as
    // 0.
    QCOMPARE(RecordFileRead(file, whole + 1), 0);
    QVERIFY(r.shown.empty());
    RecordFileClose(file);
    QCOMPARE(ReadBytes(path), stored);  // reading changes nothing

    // The torn record, written, is whole again; the records before it stay.
    QVERIFY(answerKeys ? OpenAnswerKeyFile() : OpenExamListFile());
    std::memset(file.buffer, 0x5A, recordSize);
    QCOMPARE(RecordFileWrite(file, whole + 1), 1);
    RecordFileClose(file);
    const std::string after = ReadBytes(path);
    // Writing record whole + 1 runs the file to that record's end: 719999 bytes become 720000, and
    // 720001 bytes grow to 101 records, 727200 bytes.
    QCOMPARE(after.size(), std::max(size_t(size), (whole + 1) * recordSize));
    QCOMPARE(after.substr(0, whole * recordSize), stored.substr(0, whole * recordSize));
    QCOMPARE(after.substr(whole * recordSize, recordSize), std::string(recordSize, '\x5A'));
    QVERIFY(r.shown.empty());
  }

  // A failed or short read never leaves an earlier record in the buffer.
  void failedReadLeavesBlankBuffer_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("result");
    QTest::newRow("full record") << 1 << 1;
    QTest::newRow("short last record") << 2 << 0;
    QTest::newRow("past the end") << 3 << 0;
    QTest::newRow("record 0") << 0 << 0;
  }
  void failedReadLeavesBlankBuffer() {
    QFETCH(int, record);
    QFETCH(int, result);
    ExamListData first{};
    SetExamSlotName(first, 0, "3월 모의고사");
    std::string bytes(reinterpret_cast<const char*>(&first), sizeof first);
    bytes += std::string(sizeof first, 'z');
    WriteBytes(Work.ExamListPath, bytes);
    ScriptedResponder r;
    QVERIFY(OpenExamListFile());
    // Leaves record 1 whole and only 3000 bytes of record 2, so records 2 and 3 both fail while
    // record 1 still reads.
    QCOMPARE(::truncate(Work.ExamListPath.c_str(), off_t(sizeof first + 3000)), 0);  // torn while open
    // Record 1 is read first so that a failing read has an earlier record it could leave behind.
    QCOMPARE(RecordFileRead(ExamListFile, 1), 1);
    QCOMPARE(ExamSlotName(ExamListRecord, 0), std::string("3월 모의고사"));
    QCOMPARE(RecordFileRead(ExamListFile, record), result);
    if (result) {
      QCOMPARE(ExamSlotName(ExamListRecord, 0), std::string("3월 모의고사"));
    } else {
      // A failed read, record 0 included, zero-fills the buffer.
      const ExamListData blank{};
      QCOMPARE(std::memcmp(&ExamListRecord, &blank, sizeof blank), 0);
    }
    CloseExamListFile();
  }

  void closedObjectReadsAndWritesNothing() {
    ScriptedResponder r;
    QVERIFY(OpenExamListFile());
    QCOMPARE(RecordFileRead(ExamListFile, 1), 1);
    CloseExamListFile();
    const std::string stored = ReadBytes(Work.ExamListPath);

    QVERIFY(QDir().mkpath(QString::fromStdString(Path("folder"))));
    // Opening fails and leaves the handle null; each later call then returns 0 without touching
    // the file on disk, and a read still blanks the buffer.
    QVERIFY(!OpenRecordFile(ExamListFile, Path("folder")));  // a folder cannot be opened as a file
    QVERIFY(!ExamListFile.handle);
    SetExamSlotName(ExamListRecord, 0, "stale");
    QCOMPARE(RecordFileRead(ExamListFile, 1), 0);
    QCOMPARE(ExamSlotName(ExamListRecord, 0), std::string());
    QCOMPARE(RecordFileWrite(ExamListFile, 1), 0);
    QCOMPARE(RecordFileAppend(ExamListFile), 0);
    QCOMPARE(RecordFileClose(ExamListFile), 0);
    QCOMPARE(ReadBytes(Work.ExamListPath), stored);
  }

  // A file that exists but cannot be opened for update is reported and left as it is.
  void unopenableFileIsReportedNotRecreated() {
    ScriptedResponder r;
    QVERIFY(QDir().mkpath(QString::fromStdString(Work.ExamListPath)));  // a folder in the file's place
    QVERIFY(!OpenExamListFile());
    QVERIFY(QFileInfo(QString::fromStdString(Work.ExamListPath)).isDir());
    // Two messages follow: a notice listing what to check, then one saying the file cannot be
    // opened.
    QCOMPARE(r.shown.size(), size_t(2));
    QCOMPARE(r.shown[0].caption, std::string("알림"));
    QCOMPARE(r.shown[0].flags, 48);
    QVERIFY(r.shown[0].text.starts_with(Work.ExamListPath + " 파일 열기 실패\n\n1. 해당 파일이 있는지 확인"));
    QCOMPARE(r.shown[1].text, Work.ExamListPath + " 파일을 열 수 없습니다. 프로그램을 종료하시고 연락바랍니다");

    if (::geteuid() != 0) {  // permissions do not bind root
      r.shown.clear();
      const std::string stored = Pattern(7200);
      WriteBytes(Work.AnswerKeyPath, stored);
      ::chmod(Work.AnswerKeyPath.c_str(), 0);
      QVERIFY(!OpenAnswerKeyFile());
      ::chmod(Work.AnswerKeyPath.c_str(), 0644);
      QCOMPARE(ReadBytes(Work.AnswerKeyPath), stored);
      QVERIFY(Contains(r, "파일 열기 실패"));
    }
  }

  void missingFolderIsReported_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << "2031/고사명.Dat";
    QTest::newRow("no path yet") << "";
  }
  void missingFolderIsReported() {
    QFETCH(QString, path);
    ScriptedResponder r;
    // An empty path must make the open fail as well.
    Work.ExamListPath = path.isEmpty() ? std::string() : Path(path.toUtf8().constData());
    const QStringList here = QDir::current().entryList(QDir::Files | QDir::Hidden);
    QVERIFY(!OpenExamListFile());
    if (!path.isEmpty()) QVERIFY(!QFileInfo::exists(QString::fromStdString(Work.ExamListPath)));
    // Comparing the working folder's files shows a failed open, empty path included, creates
    // nothing there.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), here);
    QCOMPARE(r.shown.size(), size_t(2));
    QVERIFY(Contains(r, "파일 열기 실패"));
    QVERIFY(Contains(r, "파일을 열 수 없습니다"));
  }

  void failedWriteIsReported() {
    ScriptedResponder r;
    // /dev/full opens for update but every write to it fails, so each of the two failing calls
    // shows one error message.
    QVERIFY(OpenRecordFile(ExamListFile, "/dev/full"));
    QCOMPARE(RecordFileWrite(ExamListFile, 1), 0);
    QCOMPARE(RecordFileAppend(ExamListFile), 0);
    RecordFileClose(ExamListFile);
    QCOMPARE(r.shown.size(), size_t(2));
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QCOMPARE(r.shown[0].flags, 16);
    QVERIFY(r.shown[0].text.starts_with("/dev/full 파일 쓰기 실패"));
  }

  void textFieldsAreCp949CutAndTrimmed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QString syl25 = QString(25, QChar(0xAD6D));  // 국 x 25 = 50 bytes
    QTest::newRow("plain") << "3월 모의고사" << "3월 모의고사";
    // Only trailing blanks are trimmed; the leading one stays.
    QTest::newRow("trailing blanks") << " 3월  " << " 3월";
    QTest::newRow("only blanks") << "   " << "";
    QTest::newRow("exactly 50 bytes") << syl25 << syl25;
    // 'a' plus 25 syllables is 51 bytes; the last syllable would cross the 50-byte limit, so it is
    // dropped whole, leaving 49 bytes.
    QTest::newRow("cut before a syllable") << "a" + syl25 << "a" + syl25.left(24);
    // 49 'b', two blanks and 'x' make 52 bytes; cut at 50 the text ends in a blank, which is then
    // trimmed.
    QTest::newRow("blank before the cut") << QString(49, 'b') + "  x" << QString(49, 'b');
  }
  void textFieldsAreCp949CutAndTrimmed() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ExamListData rec;
    // 'q' everywhere shows that only the cut text and one terminator are written.
    std::memset(&rec, 'q', sizeof rec);
    SetExamSlotName(rec, 99, typed.toStdString());
    const std::string expected = cp949::FromUtf8(stored.toStdString()).value();
    QCOMPARE(std::string(rec.ExamNames[99], expected.size() + 1), expected + '\0');
    QVERIFY(std::all_of(rec.ExamNames[99] + expected.size() + 1, rec.ExamNames[99] + 51,
                        [](char c) { return c == 'q'; }));  // the rest of the slot is kept
    // Writing slot 99's name leaves the first date untouched.
    QCOMPARE(rec.ExamDates[0][0], 'q');
    QCOMPARE(QString::fromStdString(ExamSlotName(rec, 99)), stored);
  }

  void datesHoldTwentyBytes() {
    ExamListData rec{};
    // The 20-byte limit falls inside a two-byte syllable, so the stored date stops at 19 bytes.
    SetExamSlotDate(rec, 0, "2021년 3월 24일 (수요일)");  // 24 bytes
    QCOMPARE(ExamSlotDate(rec, 0), std::string("2021년 3월 24일 (수"));
    QCOMPARE(std::string(rec.ExamDates[0]), cp949::FromUtf8("2021년 3월 24일 (수").value());
  }

  void fieldWithoutTerminatorReadsItsLimit() {
    ExamListData rec;
    std::memset(&rec, 'n', sizeof rec);
    // With no zero byte, names read 50 bytes, dates 20 and answers 10, never beyond.
    QCOMPARE(ExamSlotName(rec, 0), std::string(50, 'n'));
    QCOMPARE(ExamSlotDate(rec, 99), std::string(20, 'n'));
    AnswerKeyData key;
    std::memset(&key, '3', sizeof key);
    QCOMPARE(KeyAnswer(key, 44), std::string(10, '3'));
  }

  // Files written by a cut that split a character hold half of it at the end
  // of a text; the text reads without it.
  void storedHalfCharacterIsDropped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("read");
    // Ten bytes fill the answer with no terminator and end on a whole character, so all of them
    // read.
    QTest::newRow("answer of ten bytes") << QByteArray("12\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1") << "12가가가가";
    // The tenth byte is a lone first half, dropped on reading.
    QTest::newRow("answer cut inside its last syllable") << QByteArray("1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0")
                                                         << "1가가가가";
    // Both the trailing blanks and the lone half before them are dropped.
    QTest::newRow("half before blanks") << QByteArray("1\xB0  ") << "1";
  }
  void storedHalfCharacterIsDropped() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, read);
    AnswerKeyData key{};
    std::memcpy(key.Answers[3], bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QString::fromStdString(KeyAnswer(key, 3)), read);
    ExamListData list{};
    // The same bytes go into a name slot, where zeros follow them, to show names read by the same
    // rule.
    std::memcpy(list.ExamNames[2], bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QString::fromStdString(ExamSlotName(list, 2)), read);
  }

  void examChoices_data() {
    QTest::addColumn<QStringList>("filled");  // "index=name"
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("place");
    // The main window's tests cover the choice of the current exam.
    QTest::newRow("no current") << QStringList{"4=3월"} << "" << QStringList{"3월"} << 0;
    // A slot holding only blanks gives no choice; place is the current exam's index in names, 0 in
    // both rows.
    QTest::newRow("blank-only slot skipped") << QStringList{"0=  ", "1=3월"} << "3월" << QStringList{"3월"} << 0;
  }
  void examChoices() {
    QFETCH(QStringList, filled);
    QFETCH(QString, current);
    QFETCH(QStringList, names);
    QFETCH(int, place);
    ExamListData rec{};
    for (const QString& s : filled) {
      const int eq = s.indexOf('=');
      // Written raw so that blank-only names reach the reader as stored.
      const std::string bytes = cp949::FromUtf8(s.mid(eq + 1).toStdString()).value();
      // bytes.size() + 1 copies the terminator too.
      std::memcpy(rec.ExamNames[s.left(eq).toInt()], bytes.c_str(), bytes.size() + 1);
    }
    const ExamChoices c = ListExamNames(rec, current.toStdString());
    QStringList got;
    for (const auto& n : c.names) got << QString::fromStdString(n);
    QCOMPARE(got, names);
    QCOMPARE(c.place, place);
  }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
