/*
 * A Qt Test suite for the class roster screen: each test builds a fresh school year in a temporary
 * folder, seeds or types roster rows, and drives the form through its grid, its class-filter and
 * grade combos, and its import and delete buttons. A ScriptedResponder records every message box
 * and supplies the answers and file choices queued on it. The tests then check the stored table
 * through the Python dbfread helper and the global Work context (Modified, Grade, RosterDbfPath).
 * The table engine is started once for the run, and init resets the grade 1 folder before each
 * test.
 */
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/ns_menu.h"
#include "core/cp949.h"
#include "core/inifile.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "examdata/ns_name.h"
#include "examdata/rosterstore.h"
#include "tests/platform/dbf/dbfread.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"
#include "tests/support/xlsxfile.h"
#include "tests/examdata/examdatatest.h"
#include "ui_ns_menu.h"

namespace {

// Records of a roster table as dbfread reads them, "KYE|BAN|BUNHO|IRUM" sorted.
QStringList StoredRoster(const std::string& path) {
  // Dbfread returns an empty object when the script fails, so "records" is missing and the list
  // comes back empty, which reads the same as an empty roster.
  const QJsonObject t = Dbfread(QString::fromStdString(path));
  QStringList out;
  for (const QJsonValue& r : t["records"].toArray()) {
    const QJsonArray f = r.toArray();
    // Only the first four fields are joined. For example, a record ["01", "03", "07", "홍길동", ...]
    // gives "01|03|07|홍길동".
    out << QStringList{f[0].toString(), f[1].toString(), f[2].toString(), f[3].toString()}.join('|');
  }
  // Sorting makes the comparisons check what was stored, not the order in which records were
  // appended.
  out.sort();
  return out;
}

// Runs act once the roster screen that a command opens modally is shown.
void WhenShown(std::function<void()> act) {
  // The command under test blocks in a modal loop, so the action is polled for every 10 ms from
  // that loop's event processing. The timer is made on the heap and deletes itself once the action
  // runs.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // FormNsName is the global pointer to the open screen; polling goes on while it is null or
    // still hidden.
    if (!FormNsName || !FormNsName->isVisible()) return;
    // The timer stops before act runs, so act runs exactly once even if it spins another event
    // loop.
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

}  // namespace

// dir_ lives as long as the test object, so every test shares the one temporary folder that init
// prepares again.
class TestName : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // These are the paths of grade 1's roster table and its index, rebuilt in init from
  // Work.ProgramFolder.
  std::string dbf1_, cdx1_;

  // These helpers look up widgets by the object names the form's UI gives them.
  static QTableWidget* Grid(TFormNsName& f) { return f.findChild<QTableWidget*>("AdvGrid1"); }
  static QComboBox* Combo(TFormNsName& f, const char* name) { return f.findChild<QComboBox*>(name); }
  // A cell without an item reads as an empty string, so rows past the loaded data compare as
  // empty.
  static QString Cell(TFormNsName& f, int row, int column) {
    const QTableWidgetItem* item = Grid(f)->item(row, column);
    return item ? item->text() : QString();
  }
  // Types the texts of a row's columns 1 to 4 (track, class, number, name).
  static void TypeRow(TFormNsName& f, int row, const QStringList& texts) {
    // Column 0 holds the read-only running number, so texts[0] goes to column 1. Changing an
    // existing item's text goes through the grid's change handling, which sets Work.Modified to 1,
    // as savedRowsAreStoredByKey checks.
    for (int c = 0; c < texts.size(); ++c) Grid(f)->item(row, c + 1)->setText(texts[c]);
  }
  void Seed(const std::vector<RosterEntry>& entries) {
    // Seed writes the entries straight through the store layer before any form opens, so the form
    // loads them as existing records.
    QVERIFY(StoreRosterEntries(entries, dbf1_, cdx1_).opened);
  }

 private slots:
  // The table engine is started once for the whole run and ended after the last test.
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }

  // init runs before each test, so every test starts in a fresh school year with grade 1's folder
  // present and no roster file in it.
  void init() {
    QVERIFY(dir_.isValid());
    examdatatest::FreshSchoolYear(dir_);
    // The grade 1 folder of year 2021 must exist before the screen can make that grade's Name1
    // table in it.
    QDir().mkpath(dir_.path() + "/2021/1학년");
    dbf1_ = Work.ProgramFolder + "2021/1학년/Name1.dbf";
    cdx1_ = Work.ProgramFolder + "2021/1학년/Name1.cdx";
  }

  // Opening grade 1 with no roster file creates an empty table, makes the context ready, leaves
  // nothing modified and shows no message.
  void showingAGradeWithoutRosterCreatesAnEmptyTable() {
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    QCOMPARE(Work.RosterDbfPath, dbf1_);
    QVERIFY(examdatatest::Exists(dbf1_));
    QCOMPARE(StoredRoster(dbf1_), QStringList());
    QCOMPARE(Work.ContextReady, 1);
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(r.shown.empty());

    QTableWidget* grid = Grid(form);
    // An empty roster gets max(0, 1) + 98 = 99 rows, by the same rule
    // importStoresTheSheetsStudents checks.
    QCOMPARE(grid->rowCount(), 99);
    QCOMPARE(grid->columnCount(), 5);
    const QStringList headers{"NO", "게열", "반", "번호", "이름"};
    const int widths[] = {80, 80, 80, 80, 200};
    for (int c = 0; c < 5; ++c) {
      QCOMPARE(grid->horizontalHeaderItem(c)->text(), headers[c]);
      QCOMPARE(grid->columnWidth(c), widths[c]);
    }
    // The NO column is numbered by the screen and cannot be edited; the name column can.
    QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(grid->item(0, 4)->flags() & Qt::ItemIsEditable);
    // The cursor starts on column 1, the first editable column.
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->currentColumn(), 1);

    QComboBox* filter = Combo(form, "RzComboBox1");
    // The filter has "전체 반" at index 0 and then classes 1 to 99, each at its own index with a
    // two-digit number, so index 7 reads "07 반".
    QCOMPARE(filter->count(), 100);
    QCOMPARE(filter->currentIndex(), 0);
    QCOMPARE(filter->itemText(0), QString("전체 반"));
    QCOMPARE(filter->itemText(7), QString("07 반"));
    QCOMPARE(filter->itemText(99), QString("99 반"));
    // HakCombo index 0 is grade 1; the grade tests show that the grade is the index plus one.
    QCOMPARE(Combo(form, "HakCombo")->currentIndex(), 0);
  }

  // A disk too full for a new roster table: its creation tells it, naming the
  // file, and leaves nothing behind; no second box comes from the open.
  void rosterThatCannotBeCreatedIsTold_data() {
    // The table is made both when a missing roster is read and when entries are stored, so both
    // paths must report the failure.
    QTest::addColumn<bool>("store");
    QTest::newRow("load") << false;
    QTest::newRow("save") << true;
  }
  void rosterThatCannotBeCreatedIsTold() {
    QFETCH(bool, store);
    ScriptedResponder r;
    bool opened = true;
    {
      // The limit holds only inside this block, so the checks after it run without it.
      FileSizeLimit full(16);
      QVERIFY(full.ok());
      // ReadRosterEntries also creates a missing table and reports through its out flag whether it
      // opened.
      if (store)
        opened = StoreRosterEntries({{"01", "1", "1", "김"}}, dbf1_, cdx1_).opened;
      else
        ReadRosterEntries(dbf1_, cdx1_, 0, &opened);
    }
    QVERIFY(!opened);
    QCOMPARE(r.shown.size(), size_t(1));
    // rfind(x, 0) == 0 is a starts-with test: the text must begin with the table's path followed
    // by the failure phrase.
    QVERIFY2(r.shown[0].text.rfind(dbf1_ + " 파일 만들기 실패", 0) == 0, r.shown[0].text.c_str());
    QCOMPARE(r.shown[0].flags, ui::kFlagWarning);
    // An empty file list proves that neither a partial table nor an index was left behind.
    QCOMPARE(QDir(QString::fromStdString(Work.ProgramFolder + "2021/1학년")).entryList(QDir::Files), QStringList());
  }

  // A name cell holds one line: two pasted names leave the first.
  void pastedNamesKeepTheFirst() {
    ScriptedResponder r;
    TFormNsName form;
    // A real show is needed because the paste goes through key events into a live cell editor.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TypeRow(form, 0, {"", "3", "7"});
    QTableWidget* grid = Grid(form);
    grid->setCurrentCell(0, 4);
    grid->edit(grid->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    // Two names with CRLF line ends are pasted; only the first line reaches the cell. The blank
    // track column is stored as "00".
    QGuiApplication::clipboard()->setText("홍길동\r\n김철수\r\n");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // Return commits the editor's text to the cell before the save.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(form.SaveRoster());
    QCOMPARE(StoredRoster(dbf1_), QStringList{"00|03|07|홍길동"});
    // Modified is cleared so that close finds no unsaved edits to ask about.
    Work.Modified = 0;
    form.close();
  }

  void loadShowsStudentsInKeyOrderWithRunningNumbers() {
    // The entries are seeded out of key order. The grid orders them by class and then number, not
    // by track: 김 (class 1, number 1) comes first although its track is 02. One-digit classes show
    // padded, so "2" reads "02".
    Seed({{"01", "2", "10", "박"}, {"01", "1", "2", "이"}, {"02", "1", "1", "김"}});
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    QTableWidget* grid = Grid(form);
    // The 3 loaded rows are followed by 98 blank rows.
    QCOMPARE(grid->rowCount(), 3 + 98);
    const QStringList rows[] = {{"1", "02", "01", "01", "김"}, {"2", "01", "01", "02", "이"},
                                {"3", "01", "02", "10", "박"}};
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 5; ++c) QCOMPARE(Cell(form, row, c), rows[row][c]);
    QCOMPARE(Cell(form, 3, 0), QString());
    // Row 100 is the last of the 101 rows, and even it can be edited.
    QVERIFY(grid->item(100, 1)->flags() & Qt::ItemIsEditable);
    QCOMPARE(int(Work.Modified), 0);
  }

  // Rows typed into the grid and saved by answering yes at a class-filter change.
  void savedRowsAreStoredByKey_data() {
    QTest::addColumn<QStringList>("rows");    // per row "track|class|number|name"
    QTest::addColumn<QStringList>("stored");  // records afterwards, sorted
    QTest::addColumn<QStringList>("boxes");   // texts of the field boxes, in order
    // The typed track is empty and is stored as "00". Class 3 and number 7 are padded to "03" and
    // "07".
    QTest::newRow("class 3 number 7") << QStringList{"|3|7|홍길동"} << QStringList{"00|03|07|홍길동"}
                                      << QStringList{"00", "03", "07", "홍길동"};
    // "3반" reads as 3 and " 05" as 5. The track "1" becomes "01".
    QTest::newRow("texts read as their leading numbers")
        << QStringList{"1|3반| 05|김"} << QStringList{"01|03|05|김"} << QStringList{"01", "03", "05", "김"};
    // Both rows give the key 01/01, and each shows its boxes in order. Only the later row's name
    // stays stored.
    QTest::newRow("same key twice: the later row wins")
        << QStringList{"|1|1|앞", "|01|01|뒤"} << QStringList{"00|01|01|뒤"}
        << QStringList{"00", "01", "01", "앞", "00", "01", "01", "뒤"};
    // Class 0 and class 100 fall outside 1 to 99, and an empty number and -1 are not in range
    // either. These rows get no boxes, and only 99/99 is stored.
    QTest::newRow("class or number outside 1 to 99 skipped")
        << QStringList{"|0|1|a", "|100|1|b", "|1||c", "|1|-1|d", "|99|99|e"} << QStringList{"00|99|99|e"}
        << QStringList{"00", "99", "99", "e"};
    // Twelve syllables of two bytes each make 24 bytes, more than the 20-byte name field, so 10
    // syllables are stored. The box still shows all twelve typed.
    QTest::newRow("name cut to the field") << QStringList{"|1|1|" + QString(12, QChar(u'가'))}
                                           << QStringList{"00|01|01|" + QString(10, QChar(u'가'))}
                                           << QStringList{"00", "01", "01", QString(12, QChar(u'가'))};
  }
  void savedRowsAreStoredByKey() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, boxes);
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    for (int i = 0; i < rows.size(); ++i) TypeRow(form, i, rows[i].split('|'));
    QCOMPARE(int(Work.Modified), 1);
    r.answer(ui::kAnswerYes);
    // Moving from "전체 반" (index 0) to class 1 asks whether to save first; the queued yes saves.
    Combo(form, "RzComboBox1")->setCurrentIndex(0 + 1);  // a change of the filter asks
    QCOMPARE(r.shown.front().text, std::string("수정된 정답 내용을 보관할까요?"));
    QStringList shown;
    // Box 0 is the save question. Each later box shows one field of a saved row, with no flags and
    // the application's name as caption.
    for (size_t i = 1; i < r.shown.size(); ++i) {
      shown << QString::fromStdString(r.shown[i].text);
      QCOMPARE(r.shown[i].flags, 0);
      QCOMPARE(QString::fromStdString(r.shown[i].caption), QGuiApplication::applicationDisplayName());
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(StoredRoster(dbf1_), stored);
    QCOMPARE(int(Work.Modified), 0);
  }

  // Closing asks too, so typed rows are not lost without a word.
  void closingAsksToSaveTypedRows_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    // Yes stores the typed row; no discards it, and the close still goes ahead.
    QTest::newRow("yes") << int(ui::kAnswerYes) << QStringList{"00|02|03|닫기"};
    QTest::newRow("no") << int(ui::kAnswerNo) << QStringList{};
  }
  void closingAsksToSaveTypedRows() {
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // With nothing typed, the close returns true without asking.
    QVERIFY(form.FormClose());
    QVERIFY(r.shown.empty());  // nothing typed: nothing asked
    TypeRow(form, 0, {"", "2", "3", "닫기"});
    r.answer(answer);
    // FormClose returns true for either answer; only what gets stored differs.
    QVERIFY(form.FormClose());
    QCOMPARE(r.shown.front().text, std::string("수정된 정답 내용을 보관할까요?"));
    QCOMPARE(StoredRoster(dbf1_), stored);
  }

  void classFilterShowsAndSavesOnlyItsClass() {
    Seed({{"01", "5", "2", "오이"}, {"01", "4", "1", "사일"}, {"01", "5", "1", "오일"}, {"01", "6", "1", "육일"}});
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // Index 5 is class 05. Its two students show by number: 오일 (5/1) and then 오이 (5/2).
    Combo(form, "RzComboBox1")->setCurrentIndex(5);
    QCOMPARE(Grid(form)->rowCount(), 2 + 98);
    QCOMPARE(Cell(form, 0, 0), QString("1"));
    QCOMPARE(Cell(form, 0, 4), QString("오일"));
    QCOMPARE(Cell(form, 1, 0), QString("2"));
    QCOMPARE(Cell(form, 1, 4), QString("오이"));
    QCOMPARE(Cell(form, 2, 4), QString());

    // A student moved to class 6 stays under the old key too; class 4 and 6's
    // other records stay as they were.
    Grid(form)->item(1, 2)->setText("6");
    Grid(form)->item(1, 3)->setText("9");
    // Moving 오이 from 05/02 to 06/09 and saving adds the new key, while the record under 05/02
    // stays, as the expected list shows.
    r.answer(ui::kAnswerYes);
    Combo(form, "RzComboBox1")->setCurrentIndex(0);
    QCOMPARE(StoredRoster(dbf1_), (QStringList{"01|04|01|사일", "01|05|01|오일", "01|05|02|오이", "01|06|01|육일",
                                               "01|06|09|오이"}));
    // The five stored records show under "전체 반", followed by 98 blanks.
    QCOMPARE(Grid(form)->rowCount(), 5 + 98);
  }

  void gradeChangeSavesIntoTheGradeShownUntilThen() {
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    TypeRow(form, 0, {"", "1", "1", "일학년"});
    r.answer(ui::kAnswerYes);
    // Index 2 is grade 3. The typed row is saved into grade 1's table, the grade shown until then,
    // before the switch. The ini file keeps the index "2", not the grade.
    Combo(form, "HakCombo")->setCurrentIndex(2);
    QCOMPARE(StoredRoster(dbf1_), QStringList{"00|01|01|일학년"});
    QCOMPARE(Work.Grade, 3);
    QCOMPARE(Work.RosterDbfPath, Work.ProgramFolder + "2021/3학년/Name3.dbf");
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "menu_hak", ""), std::string("2"));
    // The grade 3 table is created empty on the switch.
    QCOMPARE(StoredRoster(Work.RosterDbfPath), QStringList());
    QCOMPARE(Cell(form, 0, 4), QString());

    // Answered no: the edits are dropped and the other grade shown.
    TypeRow(form, 0, {"", "2", "2", "버림"});
    r.answer(ui::kAnswerNo);
    // Answering no drops the "버림" row. Grade 1 then shows its stored 일학년 again, and grade 3's
    // table stays empty.
    Combo(form, "HakCombo")->setCurrentIndex(0);
    QCOMPARE(Work.Grade, 1);
    QCOMPARE(Cell(form, 0, 4), QString("일학년"));
    QCOMPARE(StoredRoster(Work.ProgramFolder + "2021/3학년/Name3.dbf"), QStringList());
    QCOMPARE(int(Work.Modified), 0);
  }

  // A table whose 20-byte name was cut inside its last syllable: the name reads
  // without the half and the grade's roster saves again.
  void nameCutInsideASyllableReadsWithoutItsHalf() {
    // "a" is 1 byte and 9 syllables are 18 bytes, 19 in all; with "b" the name fills the 20-byte
    // field.
    const QString whole = "a" + QString(9, QChar(u'가'));  // 19 bytes
    Seed({{"00", "01", "01", (whole + "b").toStdString()}});
    QFile file(QString::fromStdString(dbf1_));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The name's bytes in the code page are looked up in the raw file to find the field.
    const QByteArray stored = QByteArray::fromStdString(cp949::FromUtf8((whole + "b").toStdString()).value());
    const qsizetype at = bytes.indexOf(stored);
    QVERIFY(at > 0);
    // The 20th byte, "b", is overwritten, so the name ends in a lone lead byte.
    bytes[at + stored.size() - 1] = '\xB0';  // the lead byte of 가 without its trail
    file.seek(0);
    file.write(bytes);
    file.close();

    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // The lone lead byte is dropped on reading, and the 19-byte prefix shows.
    QCOMPARE(Cell(form, 0, 4), whole);
    TypeRow(form, 1, {"", "1", "2", "김"});
    r.answer(ui::kAnswerYes);
    // The grade switch stays at index 1 and no warning appears, which shows that the save of the
    // damaged record went through.
    Combo(form, "HakCombo")->setCurrentIndex(1);
    QCOMPARE(Combo(form, "HakCombo")->currentIndex(), 1);
    for (const ShownMessage& m : r.shown) QVERIFY(m.flags != ui::kFlagWarning);
    // The record is stored again with the name as read, without the lone byte.
    QCOMPARE(StoredRoster(dbf1_), (QStringList{"00|01|01|" + whole, "00|01|02|김"}));
  }

  // A stored name whose bytes the code page gives no character for (0xFF, as
  // another program may have written it) never stops a save: it goes back byte
  // for byte, also when its row moves to another number; typed, it is refused.
  void storedNameWithoutACharacterGoesBackAsRead() {
    Seed({{"00", "01", "01", "김철수"}, {"00", "01", "02", "이영희"}});
    const QByteArray name = QByteArray::fromStdString(cp949::FromUtf8("김철수").value());
    QFile file(QString::fromStdString(dbf1_));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(name);
    QVERIFY(at > 0);
    // The changed name no longer decodes, which stands for bytes written by another program.
    bytes[at + name.size() - 1] = '\xFF';  // 수 loses its trail byte to 0xFF
    file.seek(0);
    file.write(bytes);
    file.close();
    // These are the exact bytes expected on disk: the name without its last byte, followed by
    // 0xFF.
    const QByteArray stored = name.left(name.size() - 1) + '\xFF';

    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // The two bytes that do not decode show as two U+FFFD replacement characters.
    QCOMPARE(Cell(form, 0, 4), QString("김철\uFFFD\uFFFD"));
    // Row 0 is moved to number 5 without touching its name cell. Row 2 adds 박 as a new student.
    TypeRow(form, 0, {"", "1", "5"});
    TypeRow(form, 2, {"", "1", "3", "박"});
    QVERIFY(form.SaveRoster());
    QVERIFY(r.shown.empty() || r.shown.back().flags != ui::kFlagWarning);
    QFile back(QString::fromStdString(dbf1_));
    QVERIFY(back.open(QIODevice::ReadOnly));
    // The raw bytes appear twice: in the record left under number 1 and in its copy under number
    // 5.
    QCOMPARE(back.readAll().count(stored), 2);  // number 1 as it was, number 5 its copy
    QStringList read;
    for (const RosterEntry& e : ReadRosterEntries(dbf1_, cdx1_, 0))
      read << QString::fromStdString(e.ban + "|" + e.bunho + "|" + e.irum);
    // ReadRosterEntries returns records in class and number order, and both copies decode the same
    // way.
    QCOMPARE(read, (QStringList{"01|01|김철\uFFFD\uFFFD", "01|02|이영희", "01|03|박", "01|05|김철\uFFFD\uFFFD"}));

    // A typed U+FFFD has no character in the code page, so this save is refused with a warning.
    TypeRow(form, 1, {"", "1", "2", "이\uFFFD"});
    const size_t shown = r.shown.size();
    QVERIFY(!form.SaveRoster());
    QCOMPARE(r.shown.size(), shown + 1);
    QCOMPARE(r.shown.back().flags, ui::kFlagWarning);
  }

  // A name the table's code page cannot hold is refused; the change does not
  // happen and the edits stay.
  void refusedSaveKeepsTheEditsAndTheChoices() {
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // The emoji cannot be held in the table's code page.
    TypeRow(form, 0, {"", "1", "1", "김😀"});
    r.answer(ui::kAnswerYes);
    Combo(form, "HakCombo")->setCurrentIndex(1);
    // Exactly two boxes appear: the save question and then the refusal.
    QCOMPARE(r.shown.size(), size_t(2));
    QCOMPARE(r.shown[1].flags, ui::kFlagWarning);
    QVERIFY(QString::fromStdString(r.shown[1].text).contains("보관하지 않았습니다"));
    // The grade combo returns to index 0. The grade, the cell, the modified flag and the empty
    // table all stay as before the attempt.
    QCOMPARE(Combo(form, "HakCombo")->currentIndex(), 0);
    QCOMPARE(Work.Grade, 1);
    QCOMPARE(Cell(form, 0, 4), QString("김😀"));
    QCOMPARE(int(Work.Modified), 1);
    QCOMPARE(StoredRoster(dbf1_), QStringList());
  }

  // The import's letters name the sheet columns for class, number and name, in that order. Every
  // imported record gets track "01".
  void importStoresTheSheetsStudents_data() {
    QTest::addColumn<QStringList>("sheet");
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("count");
    // The headings row and the empty row are skipped. "#3 #15" with no name is stored with an
    // empty name, which makes 3 students.
    QTest::newRow("headings row skipped")
        << QStringList{"반\t번호\t이름", "#1\t#2\t김철수", "#1\t#1\t이영희", "", "#3\t#15\t"}
        << QStringList{"A", "B", "C"} << QStringList{"01|01|01|이영희", "01|01|02|김철수", "01|03|15|"} << 3;
    // Class is read from column B, number from A and name from D, while column C is ignored. "4반"
    // reads as class 4.
    QTest::newRow("class in the second column")
        << QStringList{"번호\t반\t비고\t이름", "#7\t#2\tx\t박", "3\t4반\t\t최"} << QStringList{"B", "A", "D"}
        << QStringList{"01|02|07|박", "01|04|03|최"} << 2;
    // Lower-case column letters work the same as upper-case ones.
    QTest::newRow("small letters") << QStringList{"#1\t#1\t정"} << QStringList{"a", "b", "c"}
                                   << QStringList{"01|01|01|정"} << 1;
    // Rows with class or number 0 or 100 are skipped; only 99/99 is imported.
    QTest::newRow("out of range skipped")
        << QStringList{"#0\t#1\ta", "#100\t#1\tb", "#1\t#100\tc", "#99\t#99\td"} << QStringList{"A", "B", "C"}
        << QStringList{"01|99|99|d"} << 1;
  }
  void importStoresTheSheetsStudents() {
    QFETCH(QStringList, sheet);
    QFETCH(QStringList, letters);
    QFETCH(QStringList, stored);
    QFETCH(int, count);
    const QString path = dir_.path() + "/명단.xlsx";
    QVERIFY(WriteXlsx(path, sheet));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    // Edit1, Edit2 and Edit3 take the column letters for class, number and name.
    form.findChild<QLineEdit*>("Edit1")->setText(letters[0]);
    form.findChild<QLineEdit*>("Edit2")->setText(letters[1]);
    form.findChild<QLineEdit*>("Edit3")->setText(letters[2]);
    // The responder answers the file dialog with this path.
    r.choose(path.toStdString());
    form.AdvGlowButton4Click();
    QCOMPARE(StoredRoster(dbf1_), stored);
    QVERIFY(r.last());
    QCOMPARE(r.last()->text, std::to_string(count) + "명을 불러왔습니다.");
    QCOMPARE(r.last()->caption, std::string("알림"));
    // The grid shows max(stored, 1) + 98 rows, for example 3 + 98 = 101 after the first case.
    QCOMPARE(Grid(form)->rowCount(), std::max(stored.size(), qsizetype(1)) + 98);
    // The import button is enabled when the import returns.
    QVERIFY(form.findChild<QPushButton*>("AdvGlowButton4")->isEnabled());
    QCOMPARE(int(Work.Modified), 0);
  }

  // An imported name keeps to one line, as a typed one does: each line break
  // (Alt+Enter) or tab is one blank, other control characters go.
  void importKeepsNamesToOneLine() {
    const QString path = dir_.path() + "/명단.xlsx";
    // The expected names follow these rules. LF, and each tab, becomes one blank. CRLF also
    // becomes one blank, since the CR is dropped as a control character. The cell escape _x0007_
    // is removed. In "한\n\n솔\n" the two breaks give two blanks, and the trailing one does not
    // show.
    QVERIFY(examdatatest::WriteXlsxCells(path, {{"#1", "#1", "김\n철수"},
                                                {"#1", "#2", "이영희\n(전학)"},
                                                {"#1", "#3", "박\t민수"},
                                                {"#1", "#4", "정\r\n하나"},
                                                {"#1", "#5", "최_x0007_지우"},
                                                {"#1", "#6", "한\n\n솔\n"}}));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    r.choose(path.toStdString());
    form.AdvGlowButton4Click();
    QCOMPARE(r.last()->text, std::string("6명을 불러왔습니다."));
    QCOMPARE(StoredRoster(dbf1_), (QStringList{"01|01|01|김 철수", "01|01|02|이영희 (전학)", "01|01|03|박 민수",
                                               "01|01|04|정 하나", "01|01|05|최지우", "01|01|06|한  솔"}));
    // Row 1 of the grid shows the cleaned name, not the raw cell text.
    QCOMPARE(Cell(form, 1, 4), QString("이영희 (전학)"));
  }

  // A name with a character the table's code page lacks would be stored with
  // a '?' in its place: the import stops before anything is written, naming
  // the cell.
  void importRefusesNamesTheTableCannotHold() {
    Seed({{"00", "1", "1", "옛이름"}});
    const QString path = dir_.path() + "/명단.xlsx";
    // C3 is the third row's name column, the cell that holds the emoji.
    QVERIFY(WriteXlsx(path, {"반\t번호\t이름", "#1\t#1\t새이름", "#1\t#2\t김😀"}));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    r.choose(path.toStdString());
    form.AdvGlowButton4Click();
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text, path.toStdString() +
                                  " 파일을 불러오지 않았습니다.\n\nC3 칸의 이름에 저장할 수 없는 글자가 있습니다 (한글 "
                                  "완성형 코드에 없는 글자).");
    // Even the valid 새이름 row is not written, so the old name stays.
    QCOMPARE(StoredRoster(dbf1_), QStringList{"00|01|01|옛이름"});
  }

  // The typed row is saved (yes) before the import. The import replaces the student with the same
  // class and number, 옛이름 under track 00. The student at 01/02 under track 02, with no matching
  // sheet row, stays.
  void importGivesEveryStudentTrackOneAndAsksFirst() {
    Seed({{"00", "1", "1", "옛이름"}, {"02", "1", "2", "그대로"}});
    const QString path = dir_.path() + "/명단.xlsx";
    QVERIFY(WriteXlsx(path, {"#1\t#1\t새이름"}));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    TypeRow(form, 5, {"", "9", "9", "저장됨"});
    r.answer(ui::kAnswerYes);
    r.choose(path.toStdString());
    form.AdvGlowButton4Click();
    QCOMPARE(StoredRoster(dbf1_), (QStringList{"00|09|09|저장됨", "01|01|01|새이름", "02|01|02|그대로"}));
    QCOMPARE(r.last()->text, std::string("1명을 불러왔습니다."));
  }

  // A formula without its value in a column the import reads refuses the
  // workbook: a stored name is never overwritten with nothing. A formula
  // whose stored result is an empty text is an empty cell.
  void importRefusesFormulasWithoutTheirValue_data() {
    QTest::addColumn<QStringList>("sheet");
    QTest::addColumn<QString>("fixture");  // a saved workbook in place of the sheet
    QTest::addColumn<QString>("cell");  // named in the refusal; empty: imported
    // The name is a formula without a stored value in C1, so the workbook is refused and the
    // refusal names C1.
    QTest::newRow("name") << QStringList{"#1\t#1\t=\"새\"&\"이름\""} << "" << "C1";
    // A formula in the class column of the second row is refused and named as A2.
    QTest::newRow("class, second row") << QStringList{"#1\t#1\t새이름", "=1\t#2\t다른"} << "" << "A2";
    // A formula in column D is not read, so the import goes ahead.
    QTest::newRow("a column not read") << QStringList{"#1\t#1\t새이름\t=C1"} << "" << "";
    // This saved .xls workbook has formulas whose results are empty text; these count as empty
    // cells, and the import goes ahead.
    QTest::newRow("empty text results, saved by LibreOffice as .xls")
        << QStringList{} << "empty-formula-roster.xls" << "";
  }
  void importRefusesFormulasWithoutTheirValue() {
    QFETCH(QStringList, sheet);
    QFETCH(QString, fixture);
    QFETCH(QString, cell);
    Seed({{"01", "1", "1", "옛이름"}});
    // The saved fixture is an .xls file, so the path takes that extension.
    const QString path = dir_.path() + (fixture.isEmpty() ? "/명단.xlsx" : "/명단.xls");
    QVERIFY(examdatatest::PlaceSheet(path, fixture, sheet));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    r.choose(path.toStdString());
    form.AdvGlowButton4Click();
    // One box appears either way: the import notice or the refusal.
    QCOMPARE(int(r.shown.size()), 1);
    if (cell.isEmpty()) {
      QCOMPARE(StoredRoster(dbf1_), QStringList{"01|01|01|새이름"});
      return;
    }
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QVERIFY2(QString::fromStdString(r.shown[0].text).contains(cell + " 칸"), r.shown[0].text.c_str());
    QCOMPARE(StoredRoster(dbf1_), QStringList{"01|01|01|옛이름"});
    QVERIFY(form.findChild<QPushButton*>("AdvGlowButton4")->isEnabled());
  }

  void importThatReadsNothingWritesNothing_data() {
    QTest::addColumn<QString>("file");  // "" cancels the dialog
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("told");
    // An empty file name means nothing is chosen, so the dialog counts as cancelled.
    QTest::newRow("dialog cancelled") << "" << QByteArray() << false;
    QTest::newRow("file missing") << "없음.xlsx" << QByteArray() << false;
    // The bytes start like a zip archive but are not a workbook; only this case gets an error box.
    QTest::newRow("not a workbook") << "깨짐.xlsx" << QByteArray("PK\x03\x04 broken") << true;
  }
  void importThatReadsNothingWritesNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, told);
    Seed({{"01", "1", "1", "김"}});
    if (!content.isEmpty()) QVERIFY(WriteBytes(dir_.path() + "/" + file, content));
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    if (!file.isEmpty()) r.choose((dir_.path() + "/" + file).toStdString());
    form.AdvGlowButton4Click();
    QCOMPARE(r.shown.size(), size_t(told ? 1 : 0));
    if (told) {
      QCOMPARE(r.shown[0].caption, std::string("오류"));
      // The file is named once, by the line; the reason does not repeat it.
      const QString text = QString::fromStdString(r.shown[0].text);
      // The file name must appear exactly once in the message.
      QCOMPARE(text.count(file), 1);
      QVERIFY2(text.startsWith(dir_.path() + "/" + file + " 파일에서 명단을 읽을 수 없습니다."), qPrintable(text));
    }
    QVERIFY(form.findChild<QPushButton*>("AdvGlowButton4")->isEnabled());
    QCOMPARE(StoredRoster(dbf1_), QStringList{"01|01|01|김"});
  }

  void deleteAsksThenRemovesTheGradesRoster() {
    Seed({{"01", "1", "1", "김"}});
    ScriptedResponder r;
    TFormNsName form;
    form.FormShow();
    auto* button = form.findChild<QPushButton*>("AdvGlowButton1");

    r.answer(ui::kAnswerNo);
    // AdvGlowButton1 deletes the grade's roster; answering no keeps the table, the grid and the
    // button as they were.
    form.AdvGlowButton1Click();
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text, std::string("1학년 전체 명단을 삭제 합니다.\n\n정말 삭제할까요?"));
    QCOMPARE(r.shown[0].caption, std::string("파일 삭제 확인"));
    QCOMPARE(r.shown[0].flags, ui::kFlagWarningQuestion);
    QVERIFY(button->isEnabled());
    QCOMPARE(StoredRoster(dbf1_), QStringList{"01|01|01|김"});
    QCOMPARE(Cell(form, 0, 4), QString("김"));

    // The typed but unsaved row is discarded by the delete without a save question. The boxes are
    // the two delete questions and "삭제완료", 3 in all.
    TypeRow(form, 3, {"", "3", "3", "버려짐"});
    r.answer(ui::kAnswerYes);
    form.AdvGlowButton1Click();
    QCOMPARE(r.shown.size(), size_t(3));
    QCOMPARE(r.shown[2].text, std::string("삭제완료"));
    // After the delete, an empty table is made in place of the old one.
    QCOMPARE(StoredRoster(dbf1_), QStringList());  // a new empty table
    QCOMPARE(Cell(form, 0, 4), QString());
    QCOMPARE(Cell(form, 3, 4), QString());
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(button->isEnabled());

    // Without a roster file nothing is asked.
    QFile::remove(QString::fromStdString(dbf1_));
    // With the file gone, nothing is asked, yet the table exists again afterwards.
    form.AdvGlowButton1Click();
    QCOMPARE(r.shown.size(), size_t(3));
    QVERIFY(examdatatest::Exists(dbf1_));
  }

  // The main window's command: the grade chosen on the screen stays the working
  // grade, while the main window's own grade combo keeps its choice.
  void gradeChosenHereStaysAfterTheScreenCloses() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    QCOMPARE(w.ui()->HakCombo->currentIndex(), 0);
    // N6Click opens the screen modally and blocks, so the grade change and the close are queued to
    // run once the screen shows.
    WhenShown([] {
      FormNsName->findChild<QComboBox*>("HakCombo")->setCurrentIndex(1);
      FormNsName->close();
    });
    QVERIFY(w.ui()->N6->isEnabled());
    // When the command returns, the screen is closed and FormNsName is null.
    w.N6Click();
    QCOMPARE(FormNsName, nullptr);
    // The main window's combo stays at index 0, while the working grade is 2 (index 1 + 1).
    QCOMPARE(w.ui()->HakCombo->currentIndex(), 0);
    QCOMPARE(Work.Grade, 2);
    WhenShown([] { FormNsName->close(); });
    w.N6Click();  // the next command works on grade 2
    // The next command opens grade 2's table, not the one the main combo names.
    QCOMPARE(Work.RosterDbfPath, Work.ProgramFolder + "2021/2학년/Name2.dbf");
  }
};

// QTEST_MAIN makes a QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestName)
#include "tst_name.moc"
