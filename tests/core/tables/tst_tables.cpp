/*
 * Exercises the roster and card table layer inside a scratch directory. Each test creates tables
 * with CreateRosterTable or CreateCardTable, opens them, and writes records through the dbf engine
 * calls. It then closes them and checks what lies on disk with Dbfread or ReadBytes. The table
 * handles and tags are globals shared by every test, so init empties the directory and cleanup
 * closes both tables before the next test starts. Failure paths are checked through a
 * ScriptedResponder, whose shown list holds the message boxes raised while it lives. The engine is
 * started once for the whole run, and the one test that ends it starts it again before returning.
 */
#include <QtTest>

#include <QJsonArray>

#include "core/tables.h"
#include "tests/platform/dbf/dbfread.h"
#include "tests/support/responder.h"

namespace {

// Renders each field entry as name, a blank, then type and width joined, so ["IRUM","C",20] gives
// "IRUM C20" and a schema compares as a plain string list.
QStringList FieldsOf(const QJsonObject& table) {
  QStringList fields;
  for (const QJsonValue& f : table["fields"].toArray())
    fields << QString("%1 %2%3").arg(f[0].toString(), f[1].toString()).arg(f[2].toInt());
  return fields;
}

// Field numbers are 1-based, so values[0] goes to field 1. Fields past the end of the list keep
// whatever TableBlank left in them, and the table is flushed after each append.
void AppendCard(const QStringList& values) {
  dbf::TableAppendPrepare(CardTableHandle);
  dbf::TableAppendStart(CardTableHandle, 0);
  dbf::TableBlank(CardTableHandle);
  for (int j = 0; j < values.size(); ++j)
    FieldAssignUtf8(dbf::TableField(CardTableHandle, j + 1), values[j].toStdString());
  dbf::TableAppend(CardTableHandle);
  dbf::TableFlush(CardTableHandle);
}

}  // namespace

class TestTables : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Paths of the table and its index file inside dir_, set again by init before every test.
  QString dbf_, cdx_;

 private slots:
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }
  void init() {
    // Removes every file the previous test left, so each test starts with no table or index.
    for (const QString& f : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.filePath(f));
    dbf_ = dir_.filePath("Name1.dbf");
    cdx_ = dir_.filePath("Name1.cdx");
  }
  void cleanup() {
    // Both tables are closed even after a failing check, so an open table does not carry into the
    // next test.
    CloseRosterTable();
    CloseCardTable();
  }

  void missingTablesAreCreatedEmpty_data() {
    QTest::addColumn<bool>("card");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("roster") << false
                            << QStringList{"KYE C2", "BAN C2", "BUNHO C2", "IRUM C20", "BIGO C50"};
    QTest::newRow("cards") << true
                           << QStringList{"KYOSI C1", "BAN C2",      "BUNHO C2",  "YHYUNG C2", "GWA1 C2",
                                          "GWA2 C2",  "MUNHANG C300", "JUGWAN C50", "IMAGE1 C50"};
  }
  void missingTablesAreCreatedEmpty() {
    QFETCH(bool, card);
    QFETCH(QStringList, fields);
    // A leftover index is planted first, so the test shows that creation neither keeps it nor
    // depends on it.
    QVERIFY(WriteBytes(cdx_, "left over from another program"));
    if (card) CreateCardTable(dbf_.toStdString(), cdx_.toStdString());
    else CreateRosterTable(dbf_.toStdString(), cdx_.toStdString());
    QVERIFY(!QFile::exists(cdx_));  // the leftover index is gone; no new one is written
    QVERIFY(!RosterTableHandle && !CardTableHandle);  // closed again at once
    // The new file must hold exactly the schema's fields in order, the expected code page byte,
    // and no records.
    QJsonObject seen = Dbfread(dbf_);
    QCOMPARE(FieldsOf(seen), fields);
    QCOMPARE(seen["codepage"].toInt(), 0x79);
    QCOMPARE(seen["count"].toInt(), 0);

    ScriptedResponder responder;
    // Reopening the fresh table must succeed without any message box and must yield the tags
    // needed for seeking.
    QCOMPARE(card ? OpenCardTable(dbf_.toStdString()) : OpenRosterTable(dbf_.toStdString()), 0);
    QVERIFY(responder.shown.empty());
    if (card) QVERIFY(CardKeyTag && CardImageTag);
    else QVERIFY(RosterTag);
  }

  // A table that exists but cannot be opened is reported and left as it is.
  void unopenableTableIsReportedNeverReplaced_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a table") << QByteArray("KYE,BAN,BUNHO,IRUM\r\n01,03,07,Kim\r\n");
    QTest::newRow("empty file") << QByteArray();
    QByteArray noBan(32, '\0');  // a genuine table without the fields of the tag
    noBan[0] = 0x03;
    noBan[8] = 65;
    noBan[10] = 3;
    QByteArray field(32, '\0');
    field.replace(0, 3, "KYE");
    field[11] = 'C';
    field[16] = 2;
    QTest::newRow("table without BAN") << noBan + field + "\x0D\x1A";
  }
  void unopenableTableIsReportedNeverReplaced() {
    QFETCH(QByteArray, bytes);
    QVERIFY(WriteBytes(dbf_, bytes));
    QVERIFY(WriteBytes(cdx_, "index"));
    ScriptedResponder responder;
    // Creation is tried over the existing file. The byte comparisons below show it neither
    // replaces the table nor removes the index.
    CreateRosterTable(dbf_.toStdString(), cdx_.toStdString());
    // Opening fails with -1 and leaves both handle and tag null. Exactly one error box is raised,
    // naming the file.
    QCOMPARE(OpenRosterTable(dbf_.toStdString()), -1);
    QVERIFY(!RosterTableHandle);
    QVERIFY(!RosterTag);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(responder.last()->text), dbf_ + " 파일을 열 수 없습니다");
    QCOMPARE(QString::fromStdString(responder.last()->caption), QString("오류"));
    QCOMPARE(responder.last()->flags, 16);
    QCOMPARE(ReadBytes(dbf_), bytes);
    QCOMPARE(ReadBytes(cdx_), QByteArray("index"));
    // The engine's operations on the null handle do nothing.
    QCOMPARE(dbf::TableSelectTag(RosterTableHandle, RosterTag), -1);
    QCOMPARE(dbf::TableTop(RosterTableHandle), -1);
    QCOMPARE(FieldUtf8(dbf::TableField(RosterTableHandle, 4)), std::string());
  }

  // A stored table whose header is damaged or whose fields are not the
  // schema's is refused with the box naming it, and never written.
  void damagedOrForeignTableIsRefusedUntouched_data() {
    QTest::addColumn<bool>("card");
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<QByteArray>("bytes");  // one byte for each position
    // These are header offsets. Field descriptors start at byte 32 and are 32 bytes each, with the
    // type at byte 11 and the width at byte 16 of a descriptor. So field + 32 + width is 80, the
    // width byte of the second roster field, BAN.
    const int field = 32, width = 16, type = 11;
    QTest::newRow("roster: record length 0xFFFF") << false << QList<int>{10, 11} << QByteArray("\xFF\xFF");
    QTest::newRow("roster: a width byte changed") << false << QList<int>{field + 32 + width} << QByteArray("\x03");
    // IRUM goes from 20 to 21 and BIGO from 50 to 49. The record length stays the same, so only
    // the check of each field's width can refuse it.
    QTest::newRow("roster: IRUM wider, BIGO narrower")
        << false << QList<int>{field + 3 * 32 + width, field + 4 * 32 + width} << QByteArray("\x15\x31");
    QTest::newRow("roster: numeric BAN") << false << QList<int>{field + 32 + type} << QByteArray("N");
    // The same trade on the cards: JUGWAN becomes 51 while MUNHANG loses one byte.
    QTest::newRow("cards: MUNHANG narrower, JUGWAN wider")
        << true << QList<int>{field + 6 * 32 + width, field + 7 * 32 + width} << QByteArray("\x2B\x33");
    // 32 + 9 * 32 is 320, the byte right after the nine card descriptors, set to zero here.
    QTest::newRow("cards: terminator missing") << true << QList<int>{32 + 9 * 32} << QByteArray("\x00", 1);
    // Byte 4 is set to 3 while only two records were appended.
    QTest::newRow("cards: count larger than the data") << true << QList<int>{4} << QByteArray("\x03");
  }
  void damagedOrForeignTableIsRefusedUntouched() {
    QFETCH(bool, card);
    QFETCH(QList<int>, at);
    QFETCH(QByteArray, bytes);
    if (card) {
      CreateCardTable(dbf_.toStdString(), cdx_.toStdString());
      QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
      // Two records are stored first, so the damage hits a table that holds data.
      AppendCard({"1", "01", "01", "", "", "", "1,2,"});
      AppendCard({"0", "01", "02"});
      CloseCardTable();
    } else {
      CreateRosterTable(dbf_.toStdString(), cdx_.toStdString());
      QCOMPARE(OpenRosterTable(dbf_.toStdString()), 0);
      for (const char* number : {"01", "02"}) {
        dbf::TableAppendStart(RosterTableHandle, 0);
        dbf::TableBlank(RosterTableHandle);
        FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), "01");
        FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), number);
        dbf::TableAppend(RosterTableHandle);
      }
      CloseRosterTable();
    }
    QByteArray damaged = ReadBytes(dbf_);
    // Each listed offset gets the byte at the same index in bytes.
    for (int i = 0; i < at.size(); ++i) damaged[at[i]] = bytes[i];
    QVERIFY(WriteBytes(dbf_, damaged));

    ScriptedResponder responder;
    QCOMPARE(card ? OpenCardTable(dbf_.toStdString()) : OpenRosterTable(dbf_.toStdString()), -1);
    QVERIFY(!CardTableHandle && !RosterTableHandle);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(responder.last()->text), dbf_ + " 파일을 열 수 없습니다");
    QCOMPARE(responder.last()->flags, 16);
    // The closes run before the comparison, which shows they leave the file byte for byte as
    // damaged.
    CloseCardTable();
    CloseRosterTable();
    QCOMPARE(ReadBytes(dbf_), damaged);
  }

  void cardsReadInPeriodClassNumberOrder() {
    CreateCardTable(dbf_.toStdString(), cdx_.toStdString());
    QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
    // The key joins KYOSI, BAN and BUNHO, so {"1","02","30"} gives "10230", which comes first in
    // the order checked below.
    AppendCard({"3", "05", "17", "1", "11", "12", "1,2,3,", "", "0003.jpg"});
    AppendCard({"1", "10", "02", "1", "11", "", "4,", "", "0001.jpg"});
    AppendCard({"1", "02", "30", "2", "", "", "", "", "0002.jpg"});
    AppendCard({"2", "02", "01", "", "", "", "", "", "0004.jpg"});
    CloseCardTable();

    QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
    QCOMPARE(dbf::TableSelectTag(CardTableHandle, CardKeyTag), 0);
    QStringList keys;
    // TableTop and TableSkip return 0 while a record is current, so the loop walks the whole tag
    // order.
    for (int rc = dbf::TableTop(CardTableHandle); rc == 0; rc = dbf::TableSkip(CardTableHandle, 1))
      keys << QString::fromStdString(CardFieldText(1) + CardFieldText(2) + CardFieldText(3));
    QCOMPARE(keys, (QStringList{"10230", "11002", "20201", "30517"}));

    // Seeking the full key finds the first appended card. MUNHANG comes back padded with blanks to
    // 300 bytes, and IMAGE1 to 50.
    QCOMPARE(dbf::TableSeek(CardTableHandle, "30517"), 0);
    std::string answers = CardFieldText(7);
    QCOMPARE(answers.size(), size_t(300));
    QCOMPARE(answers, "1,2,3," + std::string(294, ' '));
    QCOMPARE(CardFieldText(9), "0003.jpg" + std::string(42, ' '));

    // With the image tag selected, a record is found by its file name; 0002.jpg belongs to the
    // card whose BUNHO is 30.
    QCOMPARE(dbf::TableSelectTag(CardTableHandle, CardImageTag), 0);
    QCOMPARE(TableSeekUtf8(CardTableHandle, "0002.jpg"), 0);
    QCOMPARE(CardFieldText(3), std::string("30"));
  }

  void koreanNamesSurviveTheTable() {
    CreateRosterTable(dbf_.toStdString(), cdx_.toStdString());
    QCOMPARE(OpenRosterTable(dbf_.toStdString()), 0);
    // The third name has 11 syllables, which take 22 bytes in CP949, more than IRUM's 20.
    const QStringList names{"홍길동", "남궁민수", "가나다라마바사아자차카"};
    for (int i = 0; i < names.size(); ++i) {
      dbf::TableAppendStart(RosterTableHandle, 0);
      dbf::TableBlank(RosterTableHandle);
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterKye), "01");
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), "03");
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), QString::asprintf("%02d", i + 1).toStdString());
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), names[i].toStdString());
      dbf::TableAppend(RosterTableHandle);
    }
    CloseRosterTable();

    QStringList seen;
    // Column 3 of each record is IRUM, the fourth field.
    for (const QJsonValue& r : Dbfread(dbf_)["records"].toArray()) seen << r[3].toString();
    const QStringList stored{"홍길동", "남궁민수", "가나다라마바사아자차"};  // IRUM holds 20 bytes
    QCOMPARE(seen, stored);

    QCOMPARE(OpenRosterTable(dbf_.toStdString()), 0);
    dbf::TableSelectTag(RosterTableHandle, RosterTag);
    // The seek key "0302" is BAN 03 followed by BUNHO 02, the record holding the second name.
    QCOMPARE(dbf::TableSeek(RosterTableHandle, "0302"), 0);
    QCOMPARE(QString::fromStdString(FieldUtf8(dbf::TableField(RosterTableHandle, kRosterIrum))).trimmed(),
             QString("남궁민수"));
  }

  void reopeningAnOpenTableClosesTheFirstHandle() {
    CreateCardTable(dbf_.toStdString(), cdx_.toStdString());
    QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
    AppendCard({"1", "01", "01"});
    ScriptedResponder responder;
    // Opening the same path a second time succeeds without a box. The record appended through the
    // first handle is still there, and the engine lists one table, not two.
    QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
    QVERIFY(responder.shown.empty());
    QCOMPARE(dbf::TableRecordCount(CardTableHandle), 1L);
    QCOMPARE(EngineContext.tables.size(), size_t(1));
  }

  void engineEndClosesEveryTable() {
    CreateCardTable(dbf_.toStdString(), cdx_.toStdString());
    CreateRosterTable(dir_.filePath("Name2.dbf").toStdString(), dir_.filePath("Name2.cdx").toStdString());
    QCOMPARE(OpenCardTable(dbf_.toStdString()), 0);
    QCOMPARE(OpenRosterTable(dir_.filePath("Name2.dbf").toStdString()), 0);
    AppendCard({"2", "01", "01"});
    // Ending the engine clears the handles and tags, and the card appended before it still counts
    // in the file.
    TableEngineEnd();
    QVERIFY(!CardTableHandle && !RosterTableHandle && !CardKeyTag);
    QVERIFY(EngineContext.tables.empty());
    QCOMPARE(Dbfread(dbf_)["count"].toInt(), 1);
    // Restarted so that cleanup and cleanupTestCase run against a live engine.
    TableEngineStart();
  }
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
