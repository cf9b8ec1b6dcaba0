/*
 * Exercises the answer-key screen TFormNsJungdap against real files in a fresh temporary
 * school-year folder and a local HTTP test server. Each test builds the form under a
 * ScriptedResponder, which records every message box and supplies scripted replies and file
 * choices; it then drives the table, combo and buttons and checks both the screen and the key
 * records read back from Work.AnswerKeyPath. Helpers in the anonymous namespace write workbooks
 * and read or write one subject's record directly. init() must run before each test, because it
 * rebuilds the work paths that every test and helper reads.
 */
#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/recordfile.h"
#include "core/workcontext.h"
#include "examdata/ns_jungdap.h"
#include "platform/xl/xl.h"
#include "tests/support/commalocale.h"
#include "tests/support/filebytes.h"
#include "tests/support/httpserver.h"
#include "tests/support/omrlog.h"
#include "tests/support/responder.h"
#include "tests/support/xlsxfile.h"
#include "tests/examdata/examdatatest.h"

using namespace examdatatest;

namespace {

using Cells = std::vector<std::vector<QVariant>>;

// A workbook whose active sheet holds the fixture's own rows (a title, a
// heading, a number row: none of them an answer row) and then the rows given.
bool WriteSheet(const std::string& path, const Cells& rows) {
  auto book = xl::Book::create(xl::Kind::Xls);
  if (!book->load(OMR_SOURCE_DIR "/tests/platform/xl/fixtures/fixture.xls")) return false;
  xl::Sheet* s = book->getSheet(book->activeSheet());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const QVariant& v = rows[r][c];
      // Given rows land from sheet row 3 (0-based) on, below the fixture's own three rows; each
      // inner vector fills columns from 0 in the order the callers pass them: subject, question,
      // answer, points.
      const int row = int(r) + 3, col = int(c);
      // Only Double variants become number cells; anything else, including a string such as "16",
      // is written as text, so callers can mix numeric and text cells on purpose.
      if (v.typeId() == QMetaType::Double)
        s->writeNum(row, col, v.toDouble());
      else
        s->writeStr(row, col, v.toString().toStdString());
    }
  // False here or on a failed fixture load lets callers wrap the call in QVERIFY.
  return bool(book->save(path));
}

// The stored key of a subject, read straight from the file.
AnswerKeyData StoredKey(int code) {
  // Zero-initialised, so a file shorter than the record's end yields an all-zero record instead of
  // stale bytes.
  AnswerKeyData rec{};
  const std::string bytes = ReadBytes(Work.AnswerKeyPath);
  // Records are laid out by subject code from 1, e.g. code 101 starts 100 records into the file.
  const size_t at = size_t(code - 1) * sizeof rec;
  if (bytes.size() >= at + sizeof rec) std::memcpy(&rec, bytes.data() + at, sizeof rec);
  return rec;
}

// Read-modify-write of one question (q counted from 1) in subject code's record through the
// production record-file calls, leaving the record's other questions as they were.
void StoreKey(int code, int q, const std::string& answer, int32_t points, uint8_t method) {
  QVERIFY(OpenAnswerKeyFile());
  RecordFileRead(AnswerKeyFile, code);
  SetKeyAnswer(AnswerKeyRecord, q - 1, answer);
  SetKeyPoint(AnswerKeyRecord, q - 1, points);
  AnswerKeyRecord.Methods[q - 1] = method;
  // A write count other than 1 fails the test.
  QCOMPARE(RecordFileWrite(AnswerKeyFile, code), 1);
  CloseAnswerKeyFile();
}

// The size the key file must have after the form creates it and after a delete, checked by
// newExamShowsBlankKeys and deleteKeys.
constexpr qint64 kKeyFileBytes = 1455240;

}  // namespace

// 127.0.0.131 is this test's update server.
class TestJungdap : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Created once in initTestCase and shared by all tests; init() clears what it recorded and
  // served.
  std::unique_ptr<TestHttpServer> server_;

  QTableWidget* Table(TFormNsJungdap& f) { return f.findChild<QTableWidget*>("OvcTable1"); }
  QComboBox* Subjects(TFormNsJungdap& f) { return f.findChild<QComboBox*>("GwamokCombo"); }
  QString Edit(TFormNsJungdap& f, const char* name) { return f.findChild<QLineEdit*>(name)->text(); }
  // q counts from 1 and picks the table row q - 1; the columns used are 0 question number, 1
  // answer, 2 points, 3 method.
  void Type(TFormNsJungdap& f, int q, int column, const QString& text) {
    Table(f)->item(q - 1, column)->setText(text);
  }
  QString Cell(TFormNsJungdap& f, int q, int column) { return Table(f)->item(q - 1, column)->text(); }
  void UseServer() { examdatatest::UseServer(*server_); }
  // Sets the combo index and then calls the form's change handler itself, which is what asks to
  // save, switches Work.SubjectCode and reloads the table.
  void ChooseSubject(TFormNsJungdap& f, int index) {
    Subjects(f)->setCurrentIndex(index);
    f.GwamokComboChange();
  }

 private slots:
  void initTestCase() {
    // The argument 131 picks this test's server address.
    server_ = std::make_unique<TestHttpServer>(131);
    QVERIFY(server_->ok());
  }

  void init() {
    // Every test starts from an empty school year, so no key file exists until a form or StoreKey
    // creates one.
    FreshSchoolYear(dir_);
    Work.ExamName = "3월 모의고사";
    // The key path used by StoredKey, StoreKey and every byte comparison comes from these work
    // paths.
    QCOMPARE(BuildWorkPaths(), 0);
    server_->clear();
  }

  // ---- Plain functions ----

  void pointsText_data() {
    // Points are held in hundredths of a point, e.g. 250 is 2.5; zero shows as an empty string,
    // not "0".
    QTest::addColumn<int>("hundredths");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero is empty") << 0 << "";
    QTest::newRow("half") << 250 << "2.5";
    QTest::newRow("whole") << 300 << "3";
    QTest::newRow("two decimals") << 125 << "1.25";
    QTest::newRow("hundred") << 10000 << "100";
  }
  void pointsText() {
    QFETCH(int, hundredths);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(PointsText(hundredths)), text);
  }

  void fullMarks_data() {
    QTest::addColumn<int>("subject");  // combo index
    QTest::addColumn<QStringList>("points");  // questions 1.. in order
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("shortAnswer");
    QTest::addColumn<QString>("total");
    // Every question gets 2 points; the rows show that subjects 3 and 5 split the same 90 into 72
    // for choices and 18 for short answers, while subject 0 counts all 90 as choices.
    const QStringList all2(45, "2");
    QTest::newRow("korean") << 0 << all2 << "90" << "" << "90";
    QTest::newRow("mathematics") << 3 << all2 << "72" << "18" << "90";
    QTest::newRow("calculus") << 5 << all2 << "72" << "18" << "90";
    QStringList q16(45, "");
    q16[15] = "2.5";
    // Only question 16 gets points: it is a short answer for subject index 4 but a choice for
    // subject index 7.
    QTest::newRow("short answer only") << 4 << q16 << "" << "2.5" << "2.5";
    QTest::newRow("english: q16 is a choice") << 7 << q16 << "2.5" << "" << "2.5";
    QStringList edges(45, "");
    edges[14] = "3";   // 15: a choice
    edges[21] = "4";   // 22: short
    edges[22] = "1";   // 23: a choice
    edges[28] = "4";   // 29: short
    edges[29] = "4";   // 30: short
    // On subject 3, questions 15 and 23 add 3 + 1 = 4 to the choices, questions 22, 29 and 30 add
    // 4 + 4 + 4 = 12 to the short answers, for 16 in all.
    QTest::newRow("around the short answers") << 3 << edges << "4" << "12" << "16";
    // 45 x 20,000,000 points: far beyond 32 bits, shown without wrapping round.
    QTest::newRow("points of a damaged key") << 0 << QStringList(45, "20000000") << "9e+08" << "" << "9e+08";
  }
  void fullMarks() {
    QFETCH(int, subject);
    QFETCH(QStringList, points);
    QFETCH(QString, choice);
    QFETCH(QString, shortAnswer);
    QFETCH(QString, total);
    // Declared before the form so that every message box the form raises is recorded in r.shown.
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    ChooseSubject(form, subject);
    // Empty strings are typed too, clearing any points the subject showed.
    for (int q = 1; q <= 45; ++q) Type(form, q, 2, points[q - 1]);
    // By the data's column order, RzEdit2 shows the choice total, RzEdit3 the short-answer total
    // and RzEdit1 their sum.
    QCOMPARE(Edit(form, "RzEdit2"), choice);
    QCOMPARE(Edit(form, "RzEdit3"), shortAnswer);
    QCOMPARE(Edit(form, "RzEdit1"), total);
  }

  void moveRight_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");
    // Rows and columns here are 0-based table positions; column 0, the question number, is never a
    // target.
    QTest::newRow("answer to points") << 0 << 1 << 0 << 2;
    QTest::newRow("points to method") << 0 << 2 << 0 << 3;
    QTest::newRow("method of 10 to answer of 11") << 9 << 3 << 10 << 1;
    // The last row's method wraps back to its own answer cell, since no row follows it.
    QTest::newRow("method of 45 to answer of 45") << 44 << 3 << 44 << 1;
  }
  void moveRight() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    QCOMPARE(TFormNsJungdap::CellRightOf(row, column), std::make_pair(toRow, toColumn));
  }

  // The keys of the open editors: Enter and the right arrow at the end of the text move on.
  void keysMoveThroughTheTable() {
    ScriptedResponder r;
    TFormNsJungdap form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableWidget* table = Table(form);
    // Row 9, column 3 is question 10's method cell; its editor is a persistent index widget, so it
    // exists as soon as the cell is current.
    table->setCurrentCell(9, 3);
    QWidget* editor = table->indexWidget(table->currentIndex());
    QVERIFY(editor);
    // Right from the method moves to the next question's answer, as CellRightOf(9, 3) gives.
    QTest::keyClick(editor, Qt::Key_Right);
    QCOMPARE(table->currentRow(), 10);
    QCOMPARE(table->currentColumn(), 1);
    editor = table->indexWidget(table->currentIndex());
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    // Typed into question 11's answer editor; Return then moves on to its points column.
    QTest::keyClicks(editor, "24");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table->currentColumn(), 2);
    QCOMPARE(Cell(form, 11, 1), QString("24"));
    // The committed edit marks the work as changed.
    QCOMPARE(Work.Modified, uint8_t(1));
    Work.Modified = 0;  // closing asks nothing
    form.close();
  }

  // An answer cell holds one line: a pasted column of answers keeps its first.
  void pastedAnswersKeepTheirFirstLine() {
    ScriptedResponder r;
    TFormNsJungdap form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableWidget* table = Table(form);
    // Row 4, column 1 is question 5's answer cell.
    table->setCurrentCell(4, 1);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
    QVERIFY(editor);
    // Three lines on the clipboard; only the first, "3", is expected to be kept.
    QGuiApplication::clipboard()->setText("3\n4\n5");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // Saving right away lets the stored record show what the cell committed: question index 4 of
    // subject 101.
    QVERIFY(form.SaveAnswerKey());
    QCOMPARE(KeyAnswer(StoredKey(101), 4), std::string("3"));
    QVERIFY(r.shown.empty());
    form.close();
  }

  // A click on a method cell opens its drop-down, as on any drop-down list;
  // a click on the open editor's list does too.
  void methodDropDownOpensWithAClick_data() {
    QTest::addColumn<bool>("alreadyCurrent");
    QTest::newRow("another cell current") << false;
    QTest::newRow("the method cell current") << true;
  }
  void methodDropDownOpensWithAClick() {
    QFETCH(bool, alreadyCurrent);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTableWidget* table = Table(form);
    // In the second row the method cell of question 3 is made current before the click.
    if (alreadyCurrent) table->setCurrentCell(2, 3);
    const QModelIndex method = table->model()->index(2, 3);
    // The click goes to the cell's own editor when one exists, else to the table's viewport at the
    // cell's centre.
    QWidget* at = table->indexWidget(method) ? table->indexWidget(method) : table->viewport();
    const QPoint point = at == table->viewport() ? table->visualRect(method).center() : at->rect().center();
    QTest::mouseClick(at, Qt::LeftButton, Qt::NoModifier, point);
    auto* combo = qobject_cast<QComboBox*>(table->indexWidget(method));
    QVERIFY(combo);
    QTRY_VERIFY(combo->view()->isVisible());
    // Choosing an item from the open list stores it.
    QTest::keyClick(combo->view(), Qt::Key_End);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(Cell(form, 3, 3), QString("모두 맞음"));
    Work.Modified = 0;
    form.close();
  }

  // ---- The screen ----

  void newExamShowsBlankKeys() {
    ScriptedResponder r;
    // The key file must not exist yet, so FormShow has to create it.
    QVERIFY(!Exists(Work.AnswerKeyPath));
    TFormNsJungdap form;
    form.FormShow();
    // The created file already has its full size, with every subject's record present.
    QCOMPARE(QFileInfo(QString::fromStdString(Work.AnswerKeyPath)).size(), kKeyFileBytes);
    // Twenty-eight subjects, from code 101 first to code 429 last; the first is selected and
    // becomes Work.SubjectCode.
    QCOMPARE(Subjects(form)->count(), 28);
    QCOMPARE(Subjects(form)->currentText(), QString("101.국어"));
    QCOMPARE(Subjects(form)->itemText(27), QString("429.지구과학2"));
    QCOMPARE(Work.SubjectCode, 101);
    for (int q = 1; q <= 45; ++q) {
      QCOMPARE(Cell(form, q, 0), QString::number(q));
      QCOMPARE(Cell(form, q, 1), QString());
      QCOMPARE(Cell(form, q, 2), QString());
      // A stored method of 0 is shown with this text.
      QCOMPARE(Cell(form, q, 3), QString("AND 연산"));
    }
    for (const char* edit : {"RzEdit1", "RzEdit2", "RzEdit3"}) QCOMPARE(Edit(form, edit), QString());
    QCOMPARE(Work.Modified, uint8_t(0));
    QCOMPARE(Work.ContextReady, 1);
    // No update server set: the date keeps its caption, the log tells why.
    QCOMPARE(DateLabel(form), QString("2020"));
    // With no server configured, the log ends up holding only this single line.
    QCOMPARE(OmrLogLines(), QStringList{"사이트접속실패"});
    QVERIFY(!Exists(Work.ProgramFolder + "jungdap1.ini"));
    QVERIFY(r.shown.empty());
  }

  void storedKeyIsShown() {
    // Question 30 of subject 212, 4 points stored as 400 hundredths, before the form opens.
    StoreKey(212, 30, "123", 400, kMethodAll);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // Combo index 5 is subject 212.
    ChooseSubject(form, 5);
    QCOMPARE(Work.SubjectCode, 212);
    QCOMPARE(Cell(form, 30, 1), QString("123"));
    QCOMPARE(Cell(form, 30, 2), QString("4"));
    QCOMPARE(Cell(form, 30, 3), QString("모두 맞음"));
    // Question 30 counts as a short answer of this subject, so the 4 points appear in the
    // short-answer total.
    QCOMPARE(Edit(form, "RzEdit3"), QString("4"));
    QCOMPARE(Work.Modified, uint8_t(0));
  }

  void pointsAreStoredInHundredths_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("2.5") << "2.5" << 250 << "2.5";
    // Digits past the second decimal are cut off, not rounded: 2.555 is stored as 255, not 256.
    QTest::newRow("2.555 keeps two decimals") << "2.555" << 255 << "2.55";
    QTest::newRow("3") << "3" << 300 << "3";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("blanks around") << " 2.5 " << 250 << "2.5";
    QTest::newRow("minus") << "-2" << -200 << "-2";
    QTest::newRow("minus below one") << "-0.5" << -50 << "-0.5";
    // 10000 points is 1000000 hundredths, the top of the accepted range; -10000 is the bottom.
    QTest::newRow("the most a key holds") << "10000" << 1000000 << "10000";
    QTest::newRow("the least a key holds") << "-10000" << -1000000 << "-10000";
  }
  void pointsAreStoredInHundredths() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    Type(form, 7, 2, "9");  // counts as a change even when the typed text is empty
    Type(form, 7, 1, "3");
    Type(form, 7, 2, typed);
    // Sets the method through the item's user role; value 1 is stored as 1 in Methods and shown
    // again with the text checked at the end.
    Table(form)->item(6, 3)->setData(Qt::UserRole, 1);
    QCOMPARE(Work.Modified, uint8_t(1));
    QVERIFY(form.SaveAnswerKey());
    QCOMPARE(Work.Modified, uint8_t(0));
    const AnswerKeyData rec = StoredKey(101);
    QCOMPARE(KeyPoint(rec, 6), stored);
    QCOMPARE(KeyAnswer(rec, 6), std::string("3"));
    QCOMPARE(int(rec.Methods[6]), 1);
    // Reloading from the file shows how the stored hundredths are formatted back into text.
    form.LoadAnswerKey();
    QCOMPARE(Cell(form, 7, 2), shown);
    QCOMPARE(Cell(form, 7, 3), QString("OR 연산"));
  }

  // Typed points are stored or refused, naming the question: a text that is
  // no number is told so, a number a key cannot hold is told what it can
  // hold; the stored key stays.
  void typedPointsAreRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");  // after "7번 문항의 배점"
    // Texts that are no plain decimal are refused as not a number: a decimal comma, an exponent, a
    // blank, a plus sign or a space after the minus.
    const auto notANumber = [](const QString& typed) {
      return " \"" + typed + "\"은(는) 숫자가 아닙니다.\n\n배점은 2 또는 2.5처럼 숫자로 입력하세요.";
    };
    const auto cannotHold = [](const QString& typed) {
      return "에는 -10000~10000 사이의 숫자만 넣을 수 있습니다 (넣은 값: " + typed + ").";
    };
    QTest::newRow("decimal comma") << "2,5" << notANumber("2,5");
    QTest::newRow("exponent") << "1e3" << notANumber("1e3");
    QTest::newRow("blank") << " " << notANumber(" ");
    QTest::newRow("word") << "x" << notANumber("x");
    QTest::newRow("plus sign") << "+2" << notANumber("+2");
    QTest::newRow("blank after the minus") << "- 2" << notANumber("- 2");
    // 30000000 points would be 3000000000 hundredths, past a signed 32-bit value; it gets the
    // range message rather than the not-a-number one.
    QTest::newRow("past 32 bits in hundredths") << "30000000" << cannotHold("30000000");
    QTest::newRow("past a key's points") << "10000.5" << cannotHold("10000.5");
    QTest::newRow("below a key's points") << "-10000.01" << cannotHold("-10000.01");
    QTest::newRow("many digits") << "000000000000000000012345" << cannotHold("000000000000000000012345");
  }
  void typedPointsAreRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    // A stored key to compare against: question 7 with answer "4" and 300 hundredths.
    StoreKey(101, 7, "4", 300, 0);
    const std::string before = ReadBytes(Work.AnswerKeyPath);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // Question 3 gets valid points, so the unchanged bytes checked later show that one bad cell
    // stops the whole save, not just its own question.
    Type(form, 3, 2, "2");
    Type(form, 7, 2, typed);
    Table(form)->setCurrentCell(0, 1);
    QVERIFY(!form.SaveAnswerKey());
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text, "7번 문항의 배점" + refusal.toStdString() + "\n\n보관하지 않았습니다.");
    QCOMPARE(r.shown[0].caption, std::string("알림"));
    // The refused save makes the offending cell current: question 7's points.
    QCOMPARE(Table(form)->currentRow(), 6);
    QCOMPARE(Table(form)->currentColumn(), 2);
    // Not a byte of the key file changed.
    QCOMPARE(ReadBytes(Work.AnswerKeyPath), before);
    QCOMPARE(Work.Modified, uint8_t(1));
    QCOMPARE(Cell(form, 7, 2), typed);
    // Closing asks, and a yes that cannot store keeps the screen open.
    r.answer(6);
    QVERIFY(!form.FormClose());
    QCOMPARE(ReadBytes(Work.AnswerKeyPath), before);
  }

  // What the file held and the teacher did not change never stops a save:
  // points no one could type (a damaged key, an earlier import) and an answer
  // whose bytes are no CP949 go back exactly as read, beside the edit.
  void unchangedCellsGoBackAsRead_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<QByteArray>("answer");  // the stored bytes of question 7's answer
    QTest::addColumn<QString>("shown");      // question 7's points as shown
    // 2000000 hundredths is 20000 points, twice what typing may enter, yet it is shown and must be
    // written back as is.
    QTest::newRow("points past a key's") << 2000000 << QByteArray("4") << "20000";
    QTest::newRow("points shown with an exponent") << 100000000 << QByteArray("4") << "1e+06";
    // The smallest 32-bit value, shown in exponent form.
    QTest::newRow("lowest 32-bit points") << INT32_MIN << QByteArray("4") << "-2.14748e+07";
    QTest::newRow("negative points") << -250 << QByteArray("4") << "-2.5";
    // Two bytes that no code page decodes, written as question 7's stored answer.
    QTest::newRow("answer bytes no code page reads") << 300 << QByteArray("\xff\xfe") << "3";
  }
  void unchangedCellsGoBackAsRead() {
    QFETCH(int, points);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    // An empty answer and the given points under kMethodOr, so the raw bytes below are the only
    // answer question 7 has.
    StoreKey(101, 7, "", points, kMethodOr);
    std::string bytes = ReadBytes(Work.AnswerKeyPath);
    const size_t record = size_t(101 - 1) * sizeof(AnswerKeyData);
    // Answers are slots of kKeyAnswerBytes + 1 bytes each inside the record; question 7's slot
    // starts after six of them.
    std::memcpy(bytes.data() + record + offsetof(AnswerKeyData, Answers) + 6 * (kKeyAnswerBytes + 1),
                answer.constData(), size_t(answer.size()));
    WriteBytes(Work.AnswerKeyPath, bytes);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    QCOMPARE(Cell(form, 7, 2), shown);
    Type(form, 1, 1, "3");
    Type(form, 1, 2, "2");
    QVERIFY(form.SaveAnswerKey());
    QVERIFY(r.shown.empty());
    AnswerKeyData expected;  // as read, with question 1 typed
    std::memcpy(&expected, bytes.data() + record, sizeof expected);
    SetKeyAnswer(expected, 0, "3");
    SetKeyPoint(expected, 0, 200);
    const AnswerKeyData stored = StoredKey(101);
    // The whole record is compared byte for byte, so any re-encoding of question 7's points or
    // answer would show up.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored),
             QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));
    // A second save, of another edit, still keeps them.
    Type(form, 2, 1, "5");
    QVERIFY(form.SaveAnswerKey());
    // After another save, question 7's points are still the raw value that was planted.
    QCOMPARE(KeyPoint(StoredKey(101), 6), points);
  }

  void subjectChangeAsksToSave_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("stored");
    // 6 answers yes and 7 answers no to the question about saving.
    QTest::newRow("yes stores under the previous subject") << 6 << "5";
    QTest::newRow("no drops the edit") << 7 << "";
  }
  void subjectChangeAsksToSave() {
    QFETCH(int, reply);
    QFETCH(QString, stored);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    Type(form, 1, 1, "5");
    r.answer(reply);
    // Combo index 1 is subject 111; the edit was made on subject 101.
    ChooseSubject(form, 1);
    QCOMPARE(Shown(r, "수정된 정답 내용을 보관할까요?"), 1);
    QCOMPARE(r.shown[0].caption, std::string("정답 내용이 수정되었습니다"));
    QCOMPARE(Work.SubjectCode, 111);
    // Yes wrote the edit under 101, the subject shown when it was typed; no left 101's answer
    // empty.
    QCOMPARE(QString::fromStdString(KeyAnswer(StoredKey(101), 0)), stored);
    QCOMPARE(KeyAnswer(StoredKey(111), 0), std::string());
    // The table now shows subject 111's key, which has nothing at question 1.
    QCOMPARE(Cell(form, 1, 1), QString());
    QVERIFY(Subjects(form)->isEnabled());
    // Unchanged keys ask nothing.
    ChooseSubject(form, 2);
    QCOMPARE(int(r.shown.size()), 1);
  }

  void closingAsksToSave() {
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    Type(form, 45, 1, "4");
    r.answer(6);
    // The yes reply saves before closing, so the close goes ahead and question 45, index 44, is
    // stored.
    QVERIFY(form.FormClose());
    QCOMPARE(KeyAnswer(StoredKey(101), 44), std::string("4"));
  }

  void importsASheet() {
    // Question 5 already has answer "3" and 200 hundredths, so an empty answer in the sheet can be
    // seen to clear it while leaving its points.
    StoreKey(101, 5, "3", 200, kMethodAnd);
    // Question 1 gets kMethodOr first, to show that an import leaves stored methods untouched.
    StoreKey(101, 1, "", 0, kMethodOr);
    const std::string sheet = Work.ProgramFolder + "keys.xls";
    // The heading row, question numbers 0 and 46, a subject with a trailing blank, one with a
    // blank inside, and an all-text last row together probe which rows the import accepts.
    QVERIFY(WriteSheet(sheet, {
                                  {"과목", "문항", "정답", "배점"},
                                  {"국어", 1.0, "1, 3", 2.0},
                                  {"국어", 0.0, "5", 2.0},
                                  {"국어", 46.0, "5", 2.0},
                                  {"국어", 5.0, "", 9.0},
                                  {"물리학1", 2.0, "4", 2.5},
                                  {"화학2", 3.0, "2", 3.0},
                                  {"영어 ", 7.0, "1", 2.0},
                                  {"영어", 7.0, "5", 3.0},
                                  {"국 어", 8.0, "1", 2.0},
                                  {"확률과통계", "16", "123", "4"},
                              }));
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // The file dialog is scripted to return this sheet's path.
    r.choose(sheet);
    form.AdvGlowButton4Click();
    QCOMPARE(Shown(r, "정답 불러오기 완료"), 1);
    QCOMPARE(r.last()->caption, std::string("알림"));

    const AnswerKeyData korean = StoredKey(101);
    // "1, 3" is stored as "13", without the comma and the blank.
    QCOMPARE(KeyAnswer(korean, 0), std::string("13"));
    QCOMPARE(KeyPoint(korean, 0), 200);
    QCOMPARE(int(korean.Methods[0]), int(kMethodOr));  // methods are never imported
    QCOMPARE(KeyAnswer(korean, 4), std::string());       // emptied ...
    QCOMPARE(KeyPoint(korean, 4), 200);                  // ... points kept
    // The row naming its subject with a blank inside changed nothing: question 8 stays empty.
    QCOMPARE(KeyAnswer(korean, 7), std::string());
    QCOMPARE(KeyAnswer(StoredKey(422), 1), std::string("4"));
    QCOMPARE(KeyPoint(StoredKey(422), 1), 250);
    QCOMPARE(KeyAnswer(StoredKey(427), 2), std::string("2"));
    QCOMPARE(KeyPoint(StoredKey(427), 2), 300);
    // The row whose subject has a trailing blank and the plain one both reach subject 301; the
    // later row's answer and points are the ones stored.
    QCOMPARE(KeyAnswer(StoredKey(301), 6), std::string("5"));  // the last row wins
    QCOMPARE(KeyPoint(StoredKey(301), 6), 300);
    // The last row's question and points were text cells, yet question 16 of subject 211 got its
    // answer.
    QCOMPARE(KeyAnswer(StoredKey(211), 15), std::string("123"));
    // The table shows the imported key of its subject.
    QCOMPARE(Cell(form, 1, 1), QString("13"));
    // Korean's total is now 2 + 2 = 4, from questions 1 and 5.
    QCOMPARE(Edit(form, "RzEdit1"), QString("4"));
    QCOMPARE(Work.Modified, uint8_t(0));
  }

  // A desktop locale with a decimal comma changes no points: a key opened and
  // saved keeps 2.5, and a sheet's 2.5 is imported as 2.5.
  void pointsKeepTheirValueUnderACommaLocale() {
    const CommaDecimalLocale comma;
    QVERIFY_COMMA_LOCALE(comma);
    // 250 hundredths stored before the form opens, to show it reads back as "2.5" under a comma
    // locale.
    StoreKey(101, 7, "3", 250, kMethodOr);
    const std::string sheet = Work.ProgramFolder + "keys.xls";
    QVERIFY(WriteSheet(sheet, {{"과목", "문항", "정답", "배점"}, {"물리학1", 2.0, "4", 2.5}, {"국어", 8.0, "2", 1.25}}));
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // The stored points are shown with a decimal point, not the locale's comma.
    QCOMPARE(Cell(form, 7, 2), QString("2.5"));
    Type(form, 1, 1, "5");
    QVERIFY(form.SaveAnswerKey());
    QCOMPARE(KeyPoint(StoredKey(101), 6), 250);
    r.choose(sheet);
    form.AdvGlowButton4Click();
    QCOMPARE(Shown(r, "정답 불러오기 완료"), 1);
    QCOMPARE(KeyPoint(StoredKey(422), 1), 250);
    // The sheet's 1.25 for question 8 becomes 125 hundredths, while the 250 saved earlier at
    // question 7 keeps its value.
    QCOMPARE(KeyPoint(StoredKey(101), 7), 125);
    QCOMPARE(KeyPoint(StoredKey(101), 6), 250);
  }

  void importEndsWithoutWriting_data() {
    QTest::addColumn<QString>("file");  // "-": the dialog is cancelled
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");  // of the one box shown, empty for none
    // "-" scripts no file choice, so the dialog acts as cancelled; a cancelled dialog and a
    // missing file show nothing.
    QTest::newRow("dialog cancelled") << "-" << QByteArray() << "";
    QTest::newRow("file missing") << "gone.xls" << QByteArray() << "";
    QTest::newRow("not a workbook") << "text.xls" << QByteArray("국어,1,3,2\n") << "오류";
    QTest::newRow("empty file") << "empty.xlsx" << QByteArray("") << "오류";
  }
  void importEndsWithoutWriting() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, caption);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    const std::string before = ReadBytes(Work.AnswerKeyPath);
    // For gone.xls a path is chosen but no file is written there.
    if (file != "-") {
      const std::string path = Work.ProgramFolder + file.toStdString();
      if (file != "gone.xls") WriteBytes(path, content.toStdString());
      r.choose(path);
    }
    // The click runs inside RunGuarded, so the test can go on to check the key file afterwards.
    RunGuarded([&] { form.AdvGlowButton4Click(); });
    QCOMPARE(int(r.shown.size()), caption.isEmpty() ? 0 : 1);
    if (!caption.isEmpty()) QCOMPARE(QString::fromStdString(r.shown[0].caption), caption);
    // In every case the key file is byte for byte as it was.
    QVERIFY(ReadBytes(Work.AnswerKeyPath) == before);
  }

  // An import takes one line a cell, as typing does, and only what it can
  // store: an answer or points cell holding a line break (Alt+Enter), a tab
  // or another control character, points no key can hold, or a formula whose
  // value the file does not keep (written by a script: read as empty it would
  // erase the stored answer) stop it before anything is written, naming the
  // sheet's cell. Cells the import does not read are no hindrance.
  void importRefusesCellsItCannotTake_data() {
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<QString>("fixture");  // a saved workbook in place of the sheet
    QTest::addColumn<QString>("refusal");  // after the file's path; empty: imported
    const QString lines = "에 여러 줄이 들어 있습니다.\n\n칸의 내용을 한 줄로 고친 뒤 다시 불러오세요.";
    const QString tab = "에 탭이 들어 있습니다.\n\n탭을 지운 뒤 다시 불러오세요.";
    const QString hidden =
        "에 눈에 보이지 않는 특수 문자가 들어 있습니다.\n\n칸의 내용을 지우고 다시 입력한 뒤 불러오세요.";
    const QString formula = " 칸의 수식에 계산된 값이 저장되어 있지 않습니다.\n\n엑셀에서 파일을 열어 저장한 뒤 다시 불러오세요.";
    const QString range = "에는 -10000~10000 사이의 숫자만 넣을 수 있습니다 (넣은 값: ";
    const QStringList good = {"국어", "#1", "3", "#2"};
    using Sheet = QList<QStringList>;
    // The sheet's cells are named with columns A to D for subject, question, answer and points and
    // rows counted from 1, so the second row's answer is C2.
    QTest::newRow("answer over two lines") << Sheet{good, {"국어", "#2", "2\n4", "#2"}} << "" << "C2 칸의 정답" + lines;
    QTest::newRow("answer over two lines, CR LF") << Sheet{{"수학", "#3", "2\r\n4", "#2"}} << ""
                                                  << "C1 칸의 정답" + lines;
    QTest::newRow("points ending in a line break") << Sheet{good, {"국어", "#2", "4", "3\n"}} << ""
                                                   << "D2 칸의 배점" + lines;
    QTest::newRow("answer with a tab") << Sheet{{"영어", "#4", "1\t3", "#2"}} << "" << "C1 칸의 정답" + tab;
    QTest::newRow("answer with a bell, as Excel writes it")
        << Sheet{{"영어", "#4", "1_x0007_", "#2"}} << "" << "C1 칸의 정답" + hidden;
    QTest::newRow("answer with a character the file cannot hold")
        << Sheet{good, {"국어", "#2", "4😀", "#2"}} << ""
        << "C2 칸의 정답에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).";
    QTest::newRow("points past a key's") << Sheet{good, {"국어", "#2", "4", "#20000"}} << ""
                                         << "D2 칸의 배점" + range + "20000).";
    QTest::newRow("points past a key's, after a word") << Sheet{{"국어", "#2", "4", "99999점"}} << ""
                                                       << "D1 칸의 배점" + range + "99999점).";
    QTest::newRow("answer a formula") << Sheet{{"국어", "#1", "=\"3\""}} << "" << "C1" + formula;
    QTest::newRow("points a formula") << Sheet{{"국어", "#1", "3", "=1+1"}} << "" << "D1" + formula;
    QTest::newRow("question a formula, second row") << Sheet{good, {"국어", "=1+1", "4", "#2"}} << "" << "B2" + formula;
    // A formula in column F is never read, so it does not stop the import.
    QTest::newRow("a formula in a column not read") << Sheet{{"국어", "#1", "3", "#2", "", "=A1"}} << "" << "";
    QTest::newRow("points an empty text result, saved by LibreOffice as .xls")
        << Sheet{} << "empty-formula-keys.xls" << "";
    QTest::newRow("a heading over two lines") << Sheet{{"과목\n이름", "문항", "정답\n(숫자)"}, good} << "" << "";
    // An emptied answer's points cell is not read, so its line break does not stop the import.
    QTest::newRow("points of an emptied answer are not read") << Sheet{good, {"국어", "#2", "", "3\n"}} << "" << "";
    // "10,000" is read as 10000, the highest points a key holds, and is accepted.
    QTest::newRow("the most a key holds") << Sheet{good, {"국어", "#2", "4", "10,000"}} << "" << "";
  }
  void importRefusesCellsItCannotTake() {
    QFETCH(QList<QStringList>, sheet);
    QFETCH(QString, fixture);
    QFETCH(QString, refusal);
    StoreKey(101, 1, "5", 300, kMethodAnd);
    // Given rows are written as an .xlsx workbook; a named fixture is copied as .xls.
    const QString path = QString::fromStdString(Work.ProgramFolder) + (fixture.isEmpty() ? "keys.xlsx" : "keys.xls");
    // Question 1 of subject 101 already holds "5", so an accepted import shows as "3" there, while
    // a refused one leaves "5".
    QVERIFY(PlaceSheet(path, fixture, sheet));
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    const std::string before = ReadBytes(Work.AnswerKeyPath);
    r.choose(path.toStdString());
    RunGuarded([&] { form.AdvGlowButton4Click(); });
    QCOMPARE(int(r.shown.size()), 1);
    // Rows with no refusal must import and show the completion box as their only box.
    if (refusal.isEmpty()) {
      QCOMPARE(r.shown[0].text, std::string("정답 불러오기 완료"));
      QCOMPARE(KeyAnswer(StoredKey(101), 0), std::string("3"));
      return;
    }
    QCOMPARE(r.shown[0].text, path.toStdString() + " 파일을 불러오지 않았습니다.\n\n" + refusal.toStdString());
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QVERIFY(ReadBytes(Work.AnswerKeyPath) == before);
    // The table keeps showing the key as it was before the refused import.
    QCOMPARE(Cell(form, 1, 1), QString("5"));
  }

  void deleteKeys_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("deleted");
    // No keeps both the stored answer and the unsaved edit, so the work stays marked changed.
    QTest::newRow("no keeps keys and edits") << true << 7 << false;
    QTest::newRow("yes deletes") << true << 6 << true;
    // With the file removed there is nothing to confirm; reply 0 scripts no answer, since no box
    // is expected.
    QTest::newRow("no file asks nothing") << false << 0 << true;
  }
  void deleteKeys() {
    QFETCH(bool, fileThere);
    QFETCH(int, reply);
    QFETCH(bool, deleted);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // Stored after FormShow, so LoadAnswerKey is called to bring question 2's answer into the
    // table.
    StoreKey(101, 2, "4", 300, kMethodAnd);
    form.LoadAnswerKey();
    Type(form, 3, 1, "1");  // not saved
    if (!fileThere) QFile::remove(QString::fromStdString(Work.AnswerKeyPath));
    if (reply) r.answer(reply);
    // The delete button; the confirmation and completion boxes are then counted by their texts.
    form.AdvGlowButton1Click();
    QCOMPARE(Shown(r, "정답 자료를 삭제합니다\n\n정말 삭제할까요?"), fileThere ? 1 : 0);
    if (fileThere) {
      QCOMPARE(r.shown[0].caption, std::string("파일 삭제 확인"));
      QCOMPARE(r.shown[0].flags & 0x0F, 4);  // yes and no
      QCOMPARE(r.shown[0].flags & 0xF0, 48);  // warning icon
    }
    QCOMPARE(Shown(r, "삭제완료"), fileThere && deleted ? 1 : 0);
    // Whether deleted, kept or absent before, the key file ends up with its full size.
    QCOMPARE(QFileInfo(QString::fromStdString(Work.AnswerKeyPath)).size(), kKeyFileBytes);
    QCOMPARE(KeyAnswer(StoredKey(101), 1), std::string(deleted ? "" : "4"));
    QCOMPARE(Cell(form, 2, 1), QString(deleted ? "" : "4"));
    QCOMPARE(Cell(form, 3, 1), QString(deleted ? "" : "1"));
    QCOMPARE(Work.Modified, uint8_t(deleted ? 0 : 1));
    Work.Modified = 0;
  }

  // The row data come from a shared helper given the names and values this screen uses.
  void serverDate_data() { ServerDateRows("jungdap_date", "dungcut_date", "정답없음", 3); }
  void serverDate() { ServerDate<TFormNsJungdap>(*server_); }

  void serverImport() {
    UseServer();
    const std::string sheet = Work.ProgramFolder + "made.xls";
    QVERIFY(WriteSheet(sheet, {{"영어", 1.0, "2", 2.0}, {"지구과학2", 20.0, "5", 3.0}}));
    // The workbook's bytes are served at the update path, so the form downloads them instead of
    // asking for a file.
    server_->serve(kUpdatePrefix + "jungdap1.xls", ReadBytes(sheet));
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    // A log from before; after the import it holds only the download line, so the earlier line is
    // gone.
    WriteBytes(Work.ProgramFolder + "OMR.log", "older\n");
    form.AdvGlowButton2Click();
    QCOMPARE(Shown(r, "정답 불러오기 완료"), 1);
    QCOMPARE(KeyAnswer(StoredKey(301), 0), std::string("2"));
    QCOMPARE(KeyPoint(StoredKey(429), 19), 300);
    // The downloaded copy in the program folder is deleted after the import.
    QVERIFY(!Exists(Work.ProgramFolder + "jungdap1.xls"));
    QCOMPARE(OmrLogLines(), QStringList{"다운로드 완료"});
    QCOMPARE(server_->requests(kUpdatePrefix + "jungdap1.xls"), 2);  // the probe and the download
  }

  // The server's copy is imported the same way, and what stops it is told in
  // the server's terms: the cell of the server's file and what it holds,
  // never the copy's path nor a fix of a file the teacher does not own. The
  // keys stay byte for byte, and the copy is deleted.
  void serverImportRefusesCellsItCannotTake_data() {
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<QString>("refusal");
    using Sheet = QList<QStringList>;
    // A valid first row, so most refusals name a cell in row 2 of the server's file.
    const QStringList good = {"영어", "#1", "2", "#2"};
    QTest::newRow("answer over two lines") << Sheet{good, {"영어", "#2", "2\n4", "#2"}}
                                           << "서버 파일의 C2 칸의 정답에 여러 줄이 들어 있습니다.";
    QTest::newRow("answer with a tab") << Sheet{good, {"영어", "#2", "2\t4", "#2"}}
                                       << "서버 파일의 C2 칸의 정답에 탭이 들어 있습니다.";
    QTest::newRow("points with a bell") << Sheet{good, {"영어", "#2", "4", "_x0007_2"}}
                                        << "서버 파일의 D2 칸의 배점에 눈에 보이지 않는 특수 문자가 들어 있습니다.";
    QTest::newRow("answer with a character the file cannot hold")
        << Sheet{good, {"영어", "#2", "4😀", "#2"}}
        << "서버 파일의 C2 칸의 정답에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).";
    QTest::newRow("points that are no number a key holds")
        << Sheet{{"영어", "#2", "4", "99999점"}}
        << "서버 파일의 D1 칸의 배점에는 -10000~10000 사이의 숫자만 넣을 수 있습니다 (넣은 값: 99999점).";
    QTest::newRow("a formula without its value") << Sheet{good, {"영어", "#2", "=\"3\""}}
                                                 << "서버 파일의 C2 칸의 수식에 계산된 값이 저장되어 있지 않습니다.";
  }
  void serverImportRefusesCellsItCannotTake() {
    QFETCH(QList<QStringList>, sheet);
    QFETCH(QString, refusal);
    UseServer();
    StoreKey(301, 1, "5", 200, kMethodAnd);
    const QString made = dir_.path() + "/made.xlsx";
    QVERIFY(WriteXlsxCells(made, sheet));
    // The workbook is served from memory and the local file removed, so only the server copy
    // remains.
    server_->serve(kUpdatePrefix + "jungdap1.xls", ReadBytes(made.toStdString()));
    QFile::remove(made);
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    const std::string before = ReadBytes(Work.AnswerKeyPath);
    form.AdvGlowButton2Click();
    QCOMPARE(int(r.shown.size()), 1);
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QCOMPARE(QString::fromStdString(r.shown[0].text),
             "서버의 정답을 받지 않았습니다.\n\n" + refusal + "\n\n저장된 정답은 그대로입니다.");
    // The message must not contain the program folder, where the downloaded copy lived.
    QVERIFY(r.shown[0].text.find(Work.ProgramFolder) == std::string::npos);
    QVERIFY(r.shown[0].text.find("제어 문자") == std::string::npos);
    QVERIFY(ReadBytes(Work.AnswerKeyPath) == before);
    // The downloaded copy is gone even though the import was refused.
    QVERIFY(!Exists(Work.ProgramFolder + "jungdap1.xls"));
  }

  void serverImportWithoutTheServer_data() {
    QTest::addColumn<std::vector<HttpReply>>("replies");
    QTest::addColumn<QString>("told");  // empty: nothing shown
    // No replies are registered, so the download fails and nothing is shown.
    QTest::newRow("unreachable") << std::vector<HttpReply>{} << "";
    // An empty copy is no workbook: told, nothing written.
    QTest::newRow("download fails after the probe")
        << std::vector<HttpReply>{{200, "x"}, {500, ""}}
        << "서버의 정답을 받지 않았습니다.\n\n서버에서 파일을 받지 못했습니다.\n\n저장된 정답은 그대로입니다.";
    QTest::newRow("not a workbook")
        << std::vector<HttpReply>{{200, "<html>moved</html>"}}
        << "서버의 정답을 받지 않았습니다.\n\n서버 파일을 엑셀 파일로 읽을 수 없습니다.\n\n저장된 정답은 그대로입니다.";
  }
  void serverImportWithoutTheServer() {
    QFETCH(std::vector<HttpReply>, replies);
    QFETCH(QString, told);
    UseServer();
    // Replies are served in order: the first answers the probe, the next the download.
    if (!replies.empty()) server_->serve(kUpdatePrefix + "jungdap1.xls", replies);
    // A copy left from elsewhere is not taken for the server's.
    const std::string local = Work.ProgramFolder + "jungdap1.xls";
    // A valid workbook already at the copy's path, which the form must neither import nor leave
    // behind.
    QVERIFY(WriteSheet(local, {{"국어", 1.0, "2", 2.0}}));
    ScriptedResponder r;
    TFormNsJungdap form;
    form.FormShow();
    const std::string before = ReadBytes(Work.AnswerKeyPath);
    RunGuarded([&] { form.AdvGlowButton2Click(); });
    QCOMPARE(int(r.shown.size()), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
      QCOMPARE(r.shown[0].caption, std::string("오류"));
      QCOMPARE(QString::fromStdString(r.shown[0].text), told);
    }
    QVERIFY(ReadBytes(Work.AnswerKeyPath) == before);
    // In every case the copy in the program folder no longer exists afterwards.
    QVERIFY(!Exists(local));
  }

  // Releases the shared server once all tests have run.
  void cleanupTestCase() { server_.reset(); }
};

// Creates the application object that the form widgets, clipboard and key clicks need, then runs
// each slot above with init() before it.
QTEST_MAIN(TestJungdap)
#include "tst_jungdap.moc"
