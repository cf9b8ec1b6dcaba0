/*
 * Drives the exam schedule dialog's 100-row grid of names and dates, and checks what its saves
 * write to the year's list file. Each test rebuilds the same temporary program folder as the 2021
 * grade-1 year, so the list lives at 2021/고사명.Dat. Text goes in either straight into grid items
 * or, through TypeInEditor, into an open cell editor. The file checks read fixed fields: slot n's
 * name is 51 bytes at n*51 and its date is 21 bytes at 5100 + n*21, both cp949 and NUL-ended. A
 * ScriptedResponder records every message and answers the questions asked.
 */
#include <QtTest>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <cstring>

#include "core/cp949.h"
#include "core/examlist.h"
#include "core/workcontext.h"
#include "examdata/ns_gosa.h"
#include "tests/support/filebytes.h"
#include "tests/support/responder.h"
#include "tests/examdata/examdatatest.h"

using namespace examdatatest;

namespace {

// Converts text to the cp949 bytes the list stores. value() assumes the text converts.
std::string Cp(const QString& s) { return cp949::FromUtf8(s.toStdString()).value(); }

// Name field of slot (0-based) in the stored list, up to its NUL.
std::string StoredName(const std::string& file, int slot) {
  // Reads at most the field's 51 bytes, so a field with no NUL stops at its own end and does not
  // run into the next slot.
  return std::string(file.c_str() + slot * 51, ::strnlen(file.c_str() + slot * 51, 51));
}
std::string StoredDate(const std::string& file, int slot) {
  // Dates follow all 100 name fields (100 × 51 = 5100) in 21-byte fields, so slot 2's date starts
  // at 5142.
  const char* p = file.c_str() + 5100 + slot * 21;
  return std::string(p, ::strnlen(p, 21));
}

}  // namespace

// One QTemporaryDir serves every test; init wipes and rebuilds its folder through FreshSchoolYear.
class TestGosa : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string listPath_;

  QTableWidget* Grid(TFormNsGosa& f) { return f.findChild<QTableWidget*>("AdvGrid1"); }
  // Sets an item's text directly, without opening an editor.
  void Type(TFormNsGosa& f, int slot, int column, const QString& text) {
    Grid(f)->item(slot, column)->setText(text);
  }
  // Opens the cell's editor and types into it, leaving the editor open.
  QLineEdit* TypeInEditor(TFormNsGosa& f, int slot, int column, const QString& text) {
    QTableWidget* grid = Grid(f);
    grid->setCurrentCell(slot, column);
    grid->editItem(grid->item(slot, column));
    // The open editor is the cell's index widget. A null result means the cell opened no
    // QLineEdit.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(slot, column)));
    if (!editor) return nullptr;
    // Selecting everything first makes the typed text replace what the cell held.
    editor->selectAll();
    // Key by key, as a keyboard (or an input method's commit) delivers text;
    // QTest's key clicks take Latin-1 only.
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(editor, &press);
    }
    return editor;
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    FreshSchoolYear(dir_);
    listPath_ = Work.ProgramFolder + "2021/고사명.Dat";
  }

  // Showing the dialog with no list creates the year's list as 720000 NULs, along with omr.ini. It
  // builds a grid with a read-only, 1-based number column and editable name and date columns, and
  // puts the cursor on the first name.
  void showingCreatesTheYearsList() {
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    QCOMPARE(Work.ExamListPath, listPath_);
    QCOMPARE(ReadBytes(listPath_), std::string(720000, '\0'));
    QCOMPARE(Work.ContextReady, 1);
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(Exists(Work.OmrIniPath));
    QTableWidget* grid = Grid(form);
    QCOMPARE(grid->rowCount(), 100);
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("순번"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("고사이름"));
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("시험일자"));
    QCOMPARE(grid->columnWidth(0), 80);
    QCOMPARE(grid->columnWidth(1), 200);
    QCOMPARE(grid->columnWidth(2), 100);
    QCOMPARE(grid->rowHeight(0), 25);
    QCOMPARE(grid->horizontalHeader()->height(), 25);
    for (int slot = 0; slot < 100; ++slot) {
      QCOMPARE(grid->item(slot, 0)->text(), QString::number(slot + 1));
      QVERIFY(!(grid->item(slot, 0)->flags() & Qt::ItemIsEditable));
      QVERIFY(grid->item(slot, 1)->flags() & Qt::ItemIsEditable);
      QVERIFY(grid->item(slot, 2)->flags() & Qt::ItemIsEditable);
      QVERIFY(grid->item(slot, 1)->text().isEmpty());
    }
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->currentColumn(), 1);
    QVERIFY(r.shown.empty());
  }

  void savedTextsAreStoredAsTyped_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedDate");
    const QString syl = QString(30, QChar(0xBAA8));  // 모 x 30 = 60 bytes
    QTest::newRow("first slot") << 0 << "3월 모의고사" << "2021.3.24" << "3월 모의고사" << "2021.3.24";
    QTest::newRow("last slot") << 99 << "11월 모의" << "11/17" << "11월 모의" << "11/17";
    // Trailing blanks are cut and leading ones are kept. A text made only of blanks is stored
    // empty.
    QTest::newRow("blanks") << 4 << "  6월  " << " 6.4 " << "  6월" << " 6.4";
    QTest::newRow("only blanks") << 5 << "    " << "   " << "" << "";
    // Each field keeps one byte for its NUL and is cut at a whole character. The name "a" plus 30
    // two-byte syllables is 61 bytes. Only "a" and 24 syllables (49 bytes) are kept, since a 25th
    // syllable would need 51. The date's 20 usable bytes end after "(수" at 19 bytes, because "요"
    // would reach 21.
    QTest::newRow("too long") << 6 << "a" + syl << "2021년 3월 24일 (수요일)" << "a" + syl.left(24)
                              << "2021년 3월 24일 (수";
  }
  void savedTextsAreStoredAsTyped() {
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, storedName);
    QFETCH(QString, storedDate);
    ScriptedResponder r;
    {
      TFormNsGosa form;
      form.FormShow();
      // Typing marks the context as modified. The save clears that mark and reports once, so
      // closing has nothing left to ask.
      Type(form, slot, 1, name);
      Type(form, slot, 2, date);
      QCOMPARE(int(Work.Modified), 1);
      form.AdvGlowButton2Click();
      QCOMPARE(int(Work.Modified), 0);
      QVERIFY(r.last());
      QCOMPARE(r.last()->text, std::string("보관완료"));
      QCOMPARE(r.last()->caption, std::string("알림"));
      QCOMPARE(form.FormClose(), true);  // saved: nothing to ask
      QCOMPARE(r.shown.size(), size_t(1));
    }
    // The file keeps its size, and a new dialog reads back the stored texts, trimmed or cut as
    // they were saved.
    const std::string file = ReadBytes(listPath_);
    QCOMPARE(file.size(), size_t(720000));
    QCOMPARE(StoredName(file, slot), Cp(storedName));
    QCOMPARE(StoredDate(file, slot), Cp(storedDate));
    TFormNsGosa again;
    again.FormShow();
    QCOMPARE(Grid(again)->item(slot, 1)->text(), storedName);
    QCOMPARE(Grid(again)->item(slot, 2)->text(), storedDate);
  }

  // A save replaces each text and its NUL; the rest of the record stays as stored.
  void saveKeepsTheRestOfTheRecord() {
    QDir().mkpath(QString::fromStdString(Work.ProgramFolder + "2021"));
    std::string stored(720000, '\0');
    // Fills the first two 7200-byte records with letters, so most fields hold no NUL and the bytes
    // after a stored NUL are not zero.
    for (int i = 0; i < 7200 * 2; ++i) stored[i] = static_cast<char>('A' + i % 26);
    std::memcpy(&stored[51 * 2], Cp("6월").c_str(), 4);  // slot 3 named 6월, with its NUL
    WriteBytes(listPath_, stored);
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    QCOMPARE(Grid(form)->item(2, 1)->text(), QString("6월"));
    Type(form, 0, 1, "3월");
    QVERIFY(form.SaveExamSchedule());
    const std::string file = ReadBytes(listPath_);
    // cp949 "3월" is 3 bytes, so only bytes 0 to 3 change. Bytes 4 to 50 of that field must still
    // hold the letters, and everything from byte 7200 on must match.
    QCOMPARE(file.substr(0, 4), Cp("3월") + '\0');
    QCOMPARE(file.substr(4, 47), stored.substr(4, 47));
    QCOMPARE(file.substr(7200), stored.substr(7200));  // records 2 to 100 untouched
  }

  // Keys typed into an open editor set Modified at once, while the item itself is still empty. The
  // save must take the editor's text all the same.
  void typingCountsBeforeTheEditorCloses() {
    ScriptedResponder r;
    TFormNsGosa form;
    form.show();  // shows through FormShow
    QCOMPARE(int(Work.Modified), 0);
    QLineEdit* editor = TypeInEditor(form, 9, 1, "9월 모의");
    QVERIFY(editor);
    QCOMPARE(int(Work.Modified), 1);
    QVERIFY(Grid(form)->item(9, 1)->text().isEmpty());  // still only in the editor
    form.AdvGlowButton2Click();
    QCOMPARE(StoredName(ReadBytes(listPath_), 9), Cp("9월 모의"));
    QCOMPARE(r.last()->text, std::string("보관완료"));
    QCOMPARE(int(Work.Modified), 0);
  }

  // A window the system hides and shows again (minimised, another desktop)
  // keeps what was typed.
  void restoredWindowKeepsTheEdits() {
    ScriptedResponder r;
    TFormNsGosa form;
    form.show();
    Type(form, 3, 1, "4월");
    // A spontaneous show event is what the window system sends when it restores a window. The
    // typed name and Modified must survive it, so the grid must not be reloaded from the file.
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    qApp->notify(&form, &restored);  // sendEvent would drop the spontaneous mark
    QCOMPARE(Grid(form)->item(3, 1)->text(), QString("4월"));
    QCOMPARE(int(Work.Modified), 1);
  }

  void closingAsksOnlyAfterEdits_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("stored");
    // Answer 6 is Yes and 7 is No, as the row names say. The question comes only after an edit,
    // and either answer leaves Modified at 0 and the dialog hidden.
    QTest::newRow("nothing typed") << false << 6 << false << false;
    QTest::newRow("typed, yes") << true << 6 << true << true;
    QTest::newRow("typed, no") << true << 7 << true << false;
  }
  void closingAsksOnlyAfterEdits() {
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, stored);
    ScriptedResponder r;
    r.answer(answer);
    TFormNsGosa form;
    form.show();
    if (edit) QVERIFY(TypeInEditor(form, 2, 2, "6.4"));  // the editor is still open at close
    form.reject();
    QVERIFY(!form.isVisible());
    QCOMPARE(int(Work.Modified), 0);
    QCOMPARE(Shown(r, "수정된 정답 내용을 보관할까요?"), asked ? 1 : 0);
    // Yes stores slot 3's date from the still-open editor. A save made while closing never shows
    // "보관완료".
    QCOMPARE(StoredDate(ReadBytes(listPath_), 2), stored ? std::string("6.4") : std::string());
    QCOMPARE(Shown(r, "보관완료"), 0);
  }

  void refusedNamesWriteNothing_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("told");  // after "<slot>번 ", before "\n\n보관하지 않았습니다."
    // Builds the refusal text for a name that cannot be a folder name. It quotes the name without
    // its trailing blanks: "..", not ".. ".
    const auto folderName = [](const QString& name) {
      return "고사이름 \"" + name +
             "\"은(는) 쓸 수 없습니다.\n\n시험 이름은 폴더 이름이 되므로 \".\", \"..\" 와 / \\ 그리고 줄바꿈, 탭 "
             "같은 눈에 보이지 않는 특수 문자는 쓸 수 없습니다.";
    };
    const QString unstorable = "에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).";
    QTest::newRow("dot") << 6 << "." << "" << folderName(".");
    QTest::newRow("dot dot, trailing blank") << 6 << ".. " << "" << folderName("..");
    QTest::newRow("slash") << 6 << "3/24 모의" << "" << folderName("3/24 모의");
    QTest::newRow("backslash") << 6 << "3\\24" << "" << folderName("3\\24");
    QTest::newRow("control character") << 6 << "3월\t모의" << "" << folderName("3월\t모의");
    // Slot 99 is reported as 100번, because messages number slots from 1.
    QTest::newRow("outside cp949 in name") << 99 << "모의\U0001F600" << "" << "고사이름" + unstorable;
    QTest::newRow("outside cp949 in date") << 99 << "모의" << "3\u2764" << "시험일자" + unstorable;
  }
  void refusedNamesWriteNothing() {
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, told);
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    const std::string before = ReadBytes(listPath_);
    // Slot 1 holds a valid name, so the check must refuse the whole save rather than write only
    // the good slots.
    Type(form, 0, 1, "3월");
    Type(form, slot, 1, name);
    Type(form, slot, 2, date);
    form.AdvGlowButton2Click();
    // Nothing is written and Modified stays 1. One warning with flags 48 is shown, and the grid
    // cursor moves to the refused slot's row.
    QCOMPARE(ReadBytes(listPath_), before);
    QCOMPARE(int(Work.Modified), 1);
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(r.shown[0].text),
             QString::number(slot + 1) + "번 " + told + "\n\n보관하지 않았습니다.");
    QCOMPARE(r.shown[0].flags, 48);
    QCOMPARE(Grid(form)->currentRow(), slot);

    // Closing with Yes keeps the screen open so the name can be mended.
    r.answer(6);
    // Yes tries the save again, which is refused the same way, so FormClose returns false.
    QCOMPARE(form.FormClose(), false);
    QCOMPARE(ReadBytes(listPath_), before);
  }

  // A name or date the list holds and the teacher did not change never stops
  // a save, whatever a typed one may not be, and goes back byte for byte.
  void storedTextsGoBackAsRead_data() {
    QTest::addColumn<QByteArray>("name");  // stored bytes of slot 7
    QTest::addColumn<QByteArray>("date");
    QTest::newRow("dot") << QByteArray(".") << QByteArray("3.24");
    QTest::newRow("slash") << QByteArray(Cp("3/24 모의").c_str()) << QByteArray("3.24");
    QTest::newRow("control character") << QByteArray(Cp("3월	모의").c_str()) << QByteArray("");
    // "\xff\xfe" and "3\xff" are bytes that cp949 cannot decode, yet they must come back
    // unchanged.
    QTest::newRow("bytes no code page reads") << QByteArray("\xff\xfe") << QByteArray("3\xff");
  }
  void storedTextsGoBackAsRead() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, date);
    {
      ScriptedResponder r;
      TFormNsGosa made;
      made.FormShow();  // creates the list
    }
    std::string stored = ReadBytes(listPath_);
    // The raw bytes go into slot 7 (index 6) over NULs, so each one keeps a NUL after it.
    std::memcpy(&stored[6 * 51], name.constData(), size_t(name.size()));
    std::memcpy(&stored[5100 + 6 * 21], date.constData(), size_t(date.size()));
    WriteBytes(listPath_, stored);
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    Type(form, 0, 1, "3월");
    QVERIFY(form.SaveExamSchedule());
    QVERIFY(r.shown.empty());
    const std::string file = ReadBytes(listPath_);
    QCOMPARE(StoredName(file, 0), Cp("3월"));
    // Everything after slot 1's name must equal what was planted, including all the dates and the
    // rest of the file.
    QCOMPARE(file.substr(51, 5100 - 51), stored.substr(51, 5100 - 51));
    QCOMPARE(file.substr(5100), stored.substr(5100));
    // A name typed in its place is judged like any other.
    Type(form, 6, 1, "4/1");
    // The typed "4/1" contains a slash, so the save is refused with one message.
    QVERIFY(!form.SaveExamSchedule());
    QCOMPARE(r.shown.size(), size_t(1));
  }

  void failedWriteKeepsTheEdits() {
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    Type(form, 0, 1, "3월");
    Work.ExamListPath = "/dev/full";  // opens, but every write fails
    form.AdvGlowButton2Click();
    // The write fails, so Modified stays 1 and no success is reported. An error with caption "오류"
    // and flags 16 is shown instead.
    QCOMPARE(int(Work.Modified), 1);
    QCOMPARE(Shown(r, "보관완료"), 0);
    QVERIFY(r.last());
    QCOMPARE(r.last()->caption, std::string("오류"));
    QCOMPARE(r.last()->flags, 16);
  }

  void unreadableListIsNeverOverwritten() {
    QVERIFY(QDir().mkpath(QString::fromStdString(listPath_)));  // a folder in the list's place
    ScriptedResponder r;
    TFormNsGosa form;
    form.FormShow();
    QCOMPARE(r.shown.size(), size_t(2));  // the open warning and the "cannot open" message
    QVERIFY(Grid(form)->item(0, 1)->text().isEmpty());
    Type(form, 0, 1, "3월");
    r.shown.clear();
    // Saving over the folder fails with exactly one error. The folder stays in place and Modified
    // stays 1.
    form.AdvGlowButton2Click();
    QVERIFY(QFileInfo(QString::fromStdString(listPath_)).isDir());
    QCOMPARE(int(Work.Modified), 1);
    QCOMPARE(Shown(r, "보관완료"), 0);
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].caption, std::string("오류"));
  }
};

QTEST_MAIN(TestGosa)
#include "tst_gosa.moc"
