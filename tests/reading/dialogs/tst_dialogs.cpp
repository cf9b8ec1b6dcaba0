// The correction dialogs, run offscreen through a scripted modal runner: what
// each shows for a card, what its buttons and its close box give back, and
// what the faulty-card dialog's grid labels and colours are.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/cardstore.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/im_reading.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/cardgen.h"
#include "tests/support/examfolder.h"
#include "tests/support/responder.h"

namespace {

// Looks up a descendant widget by object name and stops the whole test run with qFatal when it is
// absent, so a renamed widget fails at once with its name rather than through a null pointer.
template <class T>
T* Child(QDialog& d, const char* name) {
  T* w = d.findChild<T*>(name);
  if (!w) qFatal("no %s", name);
  return w;
}

// Installs a runner for the test's lifetime; the runner sees the dialog as
// the operator would, after its FormShow.
struct Script {
  // The runner that was installed before this one. The destructor puts it back, so two Scripts
  // alive in one scope unwind in reverse order and each test leaves the runner it found.
  ModalRunner previous;
  // InstallModalRunner hands back the runner it replaces; that value is what the destructor
  // restores.
  explicit Script(std::function<void(QDialog&)> act) : previous(InstallModalRunner(std::move(act))) {}
  ~Script() { InstallModalRunner(previous); }
};

// Clicks a push button found by object name; a missing button ends the run through Child.
void Click(QDialog& d, const char* button) { Child<QPushButton>(d, button)->click(); }

// Resets the shared card before every test row, so the values below are what each dialog opens
// with and what the comparisons expect: class 05, number 17, elective 1, subject 1 03 and subject
// 2 two blanks.
void SetCard() {
  CurrentCard = AnswerCard{};
  CurrentCard.classText = "05";
  CurrentCard.numberText = "17";
  CurrentCard.electiveText = "1";
  CurrentCard.subject1Text = "03";
  CurrentCard.subject2Text = "  ";
  // Answers cycle 1 to 5 by slot: slot 0 is "1", slot 4 is "5", slot 5 is "1" again, and slot 44,
  // the 45th question, is "5".
  for (int q = 0; q < kAnswerSlots; ++q) CurrentCard.answers[q] = std::to_string(q % 5 + 1);
  CurrentCard.errorText = " 반, 3번(24)";
}

}  // namespace

// Every slot and data row runs with a fresh card from SetCard and a page bound from page_. The 60
// by 40 pixmap sizes the tests expect at 100 percent come from page_.
class TestDialogs : public QObject {
  Q_OBJECT
  PageImage page_{60, 40, {10, 20, 30}};
  // Holds the page binding for one test. cleanup releases it before the next init binds a new one.
  std::unique_ptr<ScopedPage> bound_;

 private slots:
  // Qt Test calls init before each slot and before each data row, so edits made by one row never
  // reach the next.
  void init() {
    SetCard();
    bound_ = std::make_unique<ScopedPage>(page_.view(), page_.view());
  }
  void cleanup() { bound_.reset(); }

  // --- faulty-card dialog -------------------------------------------------

  void faultyGridAndFieldsFollowThePeriod_data() {
    // Period is the index passed to ShowFaultyCardDialog; questions is also written to
    // QuestionCount before the show.
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("labels");  // columns 1, 20, 21 and the last
    QTest::addColumn<QString>("shownFields");  // 선택, 과목1, 과목2
    // shownFields has one character for each of RzPanel8, RzPanel9 and RzPanel10, in that order:
    // '1' for shown, '0' for hidden.
    QTest::newRow("1교시") << 0 << 45 << QStringList{"1", "20", "21", "45"} << "100";
    QTest::newRow("2교시") << 1 << 30 << QStringList{"1", "20", "21", "30"} << "100";
    QTest::newRow("3교시") << 2 << 45 << QStringList{"1", "20", "21", "45"} << "000";
    // With only 20 questions, grid row 21 has no label, so the third expected label is empty.
    QTest::newRow("4교시 [한국사]") << 3 << 20 << QStringList{"1", "20", "", "20"} << "000";
    // Two subjects of 20 questions: rows 1 to 20 carry "1선" labels and row 21 starts again at
    // "2선1".
    QTest::newRow("4교시 [탐구]") << 4 << 40 << QStringList{"1선1", "1선20", "2선1", "2선20"} << "011";
  }
  // The runner only records the dialog and its panel visibility without clicking anything, which
  // gives result 1. The grid is then read through the recorded pointer.
  void faultyGridAndFieldsFollowThePeriod() {
    QFETCH(int, period);
    QFETCH(int, questions);
    QFETCH(QStringList, labels);
    QFETCH(QString, shownFields);
    QuestionCount = questions;
    TFormImEdit1* seen = nullptr;
    QString fields;
    Script script([&](QDialog& d) {
      seen = static_cast<TFormImEdit1*>(&d);
      // Builds the visibility string in panel order, for example "011" when RzPanel8 is hidden and
      // the other two are shown.
      for (const char* p : {"RzPanel8", "RzPanel9", "RzPanel10"}) fields += Child<QWidget>(d, p)->isHidden() ? "0" : "1";
    });
    QCOMPARE(ShowFaultyCardDialog(period, 0), 1);
    QCOMPARE(fields, shownFields);
    QCOMPARE(seen->CellText(0, 0), "문항");
    QCOMPARE(seen->CellText(0, 1), "마킹내용");
    QCOMPARE(seen->CellText(1, 0), labels[0]);
    QCOMPARE(seen->CellText(20, 0), labels[1]);
    QCOMPARE(seen->CellText(21, 0), labels[2]);
    QCOMPARE(seen->CellText(questions, 0), labels[3]);
    // The row just past the last question must have an empty label.
    QCOMPARE(seen->CellText(questions + 1, 0), "");
    // The answer column of the last row shows answers[questions - 1]. For the first row that is
    // answers[44], "5" from SetCard.
    QCOMPARE(seen->CellText(questions, 1), QString::fromStdString(CurrentCard.answers[questions - 1]));
  }

  void faultyShowsTheCardAndItsErrors() {
    QuestionCount = 45;
    Script script([&](QDialog& d) {
      // The second argument to ShowFaultyCardDialog is zero-based: 2 is shown as the third card.
      QCOMPARE(Child<QLabel>(d, "RzPanel7")->text(), "3번째 답안지\n오류내용");
      QCOMPARE(Child<QPlainTextEdit>(d, "RzMemo1")->toPlainText(), " 반, 3번(24)");
      QCOMPARE(Child<QLineEdit>(d, "RzEdit2")->text(), "05");
      QCOMPARE(Child<QLineEdit>(d, "RzEdit3")->text(), "17");
      // Period 2 hides all three panels (the "000" row above), yet their edits are still filled
      // from the card.
      QCOMPARE(Child<QLineEdit>(d, "RzEdit5")->text(), "03");  // hidden panels are filled too
      // Zoom starts at 100 percent, so Image2 shows page_ at its own 60 by 40 size.
      QCOMPARE(Child<QLineEdit>(d, "Edit99")->text(), "100");
      QCOMPARE(Child<QLabel>(d, "Image2")->pixmap().size(), QSize(60, 40));
      QCOMPARE(d.windowTitle(), "답안지 오류 수정");
    });
    QCOMPARE(ShowFaultyCardDialog(2, 2), 1);
  }

  // Saving: class and number as "%02d", the other boxes and the answers as
  // the operator left them, hidden ones included.
  void faultySaveCopiesTheEdits_data() {
    QTest::addColumn<QString>("classBox");
    QTest::addColumn<QString>("numberBox");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("numberText");
    QTest::newRow("one digit") << "5" << "7" << "05" << "07";
    // Blanks in front of a digit are dropped: " 5" is saved as "05".
    QTest::newRow("unmarked tens digit") << " 5" << " 3" << "05" << "03";
    QTest::newRow("unchanged") << "05" << "17" << "05" << "17";
  }
  // Grid row r holds question r, so cell (3, 1) saves to answers[2] and cell (45, 1) saves to
  // answers[44]. The save button returns 0.
  void faultySaveCopiesTheEdits() {
    QFETCH(QString, classBox);
    QFETCH(QString, numberBox);
    QFETCH(QString, classText);
    QFETCH(QString, numberText);
    QuestionCount = 45;
    // Slot 50 lies beyond the 45 questions in the grid. The save must leave it as it was.
    CurrentCard.answers[50] = "keep";
    Script script([&](QDialog& d) {
      auto& form = static_cast<TFormImEdit1&>(d);
      Child<QLineEdit>(d, "RzEdit2")->setText(classBox);
      Child<QLineEdit>(d, "RzEdit3")->setText(numberBox);
      form.SetCellText(3, 1, "2");
      form.SetCellText(45, 1, "");
      Click(d, "AdvGlowButton2");
    });
    QCOMPARE(ShowFaultyCardDialog(2, 0), 0);
    QCOMPARE(QString::fromStdString(CurrentCard.classText), classText);
    QCOMPARE(QString::fromStdString(CurrentCard.numberText), numberText);
    QCOMPARE(CurrentCard.electiveText, "1");
    QCOMPARE(CurrentCard.subject1Text, "03");
    QCOMPARE(CurrentCard.subject2Text, "  ");
    QCOMPARE(CurrentCard.answers[2], "2");
    QCOMPARE(CurrentCard.answers[44], "");
    QCOMPARE(CurrentCard.answers[50], "keep");
  }

  // A class or number that is none of 01 to 99 is refused, not saved as 00
  // or cut: the operator is told and the dialog stays open.
  void faultySaveRefusesClassOrNumberOutside01To99_data() {
    QTest::addColumn<QString>("classBox");
    QTest::addColumn<QString>("numberBox");
    QTest::newRow("class emptied") << "" << "17";
    QTest::newRow("number emptied") << "05" << "";
    QTest::newRow("star") << "*" << "17";
    QTest::newRow("digit and star") << "05" << "1*";
    QTest::newRow("zero") << "00" << "17";
    QTest::newRow("letters") << "05" << "ab";
    QTest::newRow("blank between") << "0 5" << "17";
  }
  // The first click is refused, so CorrectionResult is still 1 when read. The second click, with 5
  // and 17, saves: the show returns 0 and the card becomes 05 and 17.
  void faultySaveRefusesClassOrNumberOutside01To99() {
    QFETCH(QString, classBox);
    QFETCH(QString, numberBox);
    // Collects every message box shown while it lives. The test expects exactly one, from the
    // refused click.
    ScriptedResponder responder;
    QuestionCount = 45;
    // The card opens with an unreadable class; only what is typed into the boxes decides whether
    // the save succeeds.
    CurrentCard.classText = "0*";
    std::vector<int> results;
    Script script([&](QDialog& d) {
      auto& form = static_cast<TFormImEdit1&>(d);
      Child<QLineEdit>(d, "RzEdit2")->setText(classBox);
      Child<QLineEdit>(d, "RzEdit3")->setText(numberBox);
      Click(d, "AdvGlowButton2");
      results.push_back(form.CorrectionResult);
      Child<QLineEdit>(d, "RzEdit2")->setText("5");
      Child<QLineEdit>(d, "RzEdit3")->setText("17");
      Click(d, "AdvGlowButton2");
    });
    QCOMPARE(ShowFaultyCardDialog(0, 0), 0);
    // Only the result after the first click is recorded. After the second click the dialog has
    // closed with 0.
    QCOMPARE(results, std::vector<int>{1});
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].text, "반과 번호는 01부터 99까지의 숫자로 입력하세요.");
    QCOMPARE(responder.shown[0].caption, "알림");
    QCOMPARE(CurrentCard.classText + CurrentCard.numberText, "0517");
  }

  // Answers a card cannot mark are refused with the question named, as in the
  // stored-card viewer; the dialog stays open for the correction.
  void faultySaveRefusesAnswersACardCannotMark() {
    // Period 1 gives 30 questions. Three clicks: two refusals, each leaving CorrectionResult at 1
    // with one message naming the question and its text, then a save that returns 0.
    ScriptedResponder responder;
    QuestionCount = 30;
    std::vector<int> results;
    // The short-answer slots start with a star. The final save succeeds anyway, so stars in those
    // slots do not block saving.
    for (int q : kShortAnswerQuestions) CurrentCard.answers[q - 1] = "1 *";
    Script script([&](QDialog& d) {
      auto& form = static_cast<TFormImEdit1&>(d);
      // On question 17, "12" is refused while "12 " on the next click is saved as typed.
      form.SetCellText(17, 1, "12");
      Click(d, "AdvGlowButton2");
      results.push_back(form.CorrectionResult);
      form.SetCellText(17, 1, "12 ");
      // On question 3, "42" is refused and "24" is then saved.
      form.SetCellText(3, 1, "42");
      Click(d, "AdvGlowButton2");
      results.push_back(form.CorrectionResult);
      form.SetCellText(3, 1, "24");
      Click(d, "AdvGlowButton2");
    });
    QCOMPARE(ShowFaultyCardDialog(1, 0), 0);
    QCOMPARE(results, (std::vector<int>{1, 1}));
    QCOMPARE(responder.shown.size(), size_t(2));
    QVERIFY(responder.shown[0].text.starts_with("17번 답안(12)을 보관할 수 없습니다."));
    QVERIFY(responder.shown[1].text.starts_with("3번 답안(42)을 보관할 수 없습니다."));
    QCOMPARE(CurrentCard.answers[16], "12 ");
    QCOMPARE(CurrentCard.answers[2], "24");
  }

  // Answers too long for the card record's field are refused, not cut off
  // when the card is stored; the dialog stays open for the correction.
  void faultySaveRefusesAnswersTooLongToStore() {
    // The first click tries to save 60 five-digit answers and is refused with one notice.
    // Shortening 15 of them brings the record to 300 bytes, and the second click saves, so
    // CorrectionResult reads 0.
    ScriptedResponder responder;
    QuestionCount = 60;  // no period chosen: every slot
    std::vector<int> results;
    Script script([&](QDialog& d) {
      auto& form = static_cast<TFormImEdit1&>(d);
      // 60 answers of 5 characters plus the commas give the 360 bytes named here.
      for (int c = 1; c <= 60; ++c) form.SetCellText(c, 1, "12345");  // 360 bytes with the commas
      Click(d, "AdvGlowButton2");
      results.push_back(form.CorrectionResult);
      // 15 one-character and 45 five-character answers give 240 characters; with the commas that
      // is 300.
      for (int c = 1; c <= 15; ++c) form.SetCellText(c, 1, "1");  // 300 bytes: fits
      Click(d, "AdvGlowButton2");
      results.push_back(form.CorrectionResult);
    });
    QCOMPARE(ShowFaultyCardDialog(0, 0), 0);
    QCOMPARE(results, (std::vector<int>{1, 0}));
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "알림");
    // Question 16 (slot 15) was never shortened, so it keeps its five digits after the save.
    QCOMPARE(CurrentCard.answers[15], "12345");
  }

  // Buttons 3 and the close box give 1, button 1 gives 2. None of them saves what was typed.
  void faultyOtherWaysLeaveTheCard_data() {
    QTest::addColumn<QString>("button");  // empty: the window's close box
    QTest::addColumn<int>("result");
    QTest::newRow("현재자료취소 계속분석") << "AdvGlowButton3" << 1;
    QTest::newRow("현재자료취소분석종료") << "AdvGlowButton1" << 2;
    QTest::newRow("close box") << "" << 1;
  }
  // A "9" typed into the class box must be thrown away on every path, so the class still equals
  // the copy taken before the show.
  void faultyOtherWaysLeaveTheCard() {
    QFETCH(QString, button);
    QFETCH(int, result);
    QuestionCount = 45;
    const AnswerCard before = CurrentCard;
    Script script([&](QDialog& d) {
      Child<QLineEdit>(d, "RzEdit2")->setText("9");
      if (button.isEmpty()) d.close();
      else Click(d, qPrintable(button));
    });
    QCOMPARE(ShowFaultyCardDialog(0, 0), result);
    QCOMPARE(CurrentCard.classText, before.classText);
  }

  // A marked problem is light red (255, 128, 128), an empty answer is yellow, and a good cell has
  // no colour: an invalid QColor.
  void faultyCellColours_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    const QColor red(255, 128, 128), yellow(255, 255, 0), none;
    // In period 1's short-answer questions a star is red, three blanks are yellow, and digits,
    // partly blank text or a single digit get no colour.
    QTest::newRow("2교시 short, a star") << 1 << 16 << " 1*" << red;
    QTest::newRow("2교시 short, three blanks") << 1 << 22 << "   " << yellow;
    QTest::newRow("2교시 short, digits") << 1 << 29 << "012" << none;
    QTest::newRow("2교시 short, partly blank") << 1 << 30 << "1 5" << none;
    QTest::newRow("2교시 short, too short") << 1 << 17 << "1" << none;
    QTest::newRow("2교시 choice, two marks") << 1 << 1 << "13" << red;
    QTest::newRow("2교시 choice, none") << 1 << 23 << "" << yellow;
    QTest::newRow("2교시 choice, one") << 1 << 28 << "4" << none;
    // Question 16 of period 0 takes a single choice, so three blanks count as marks and show red,
    // not yellow.
    QTest::newRow("1교시 q16, two marks") << 0 << 16 << "13" << red;
    QTest::newRow("1교시 q16, blanks are no choice") << 0 << 16 << "   " << red;
    QTest::newRow("1교시 q30, none") << 0 << 30 << "" << yellow;
    QTest::newRow("탐구 q16, one") << 4 << 16 << "2" << none;
  }
  // QuestionCount is 40 for every row. Each row sets one cell, reads its colour, then writes "3"
  // and expects the colour to be cleared, so the colour is worked out again on each edit.
  void faultyCellColours() {
    QFETCH(int, period);
    QFETCH(int, question);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QuestionCount = 40;
    QColor shown, afterEdit;
    Script script([&](QDialog& d) {
      auto& form = static_cast<TFormImEdit1&>(d);
      form.SetCellText(question, 1, text);
      shown = form.CellColor(question);
      form.SetCellText(question, 1, "3");  // the colour follows the edit
      afterEdit = form.CellColor(question);
    });
    ShowFaultyCardDialog(period, 0);
    QCOMPARE(shown, colour);
    QCOMPARE(afterEdit, QColor());
  }

  // Each press moves the zoom by 10 percent.
  void faultyZoomSteps_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("seen");  // after the first press and after the last
    // From 100: the first press gives 110, and twelve presses would reach 220 but stop at 200.
    QTest::newRow("확대 twelve times") << "100" << "RzButton1" << 12 << QStringList{"110", "200"};
    // From 100: ten presses would reach 0 but stop at 10.
    QTest::newRow("축소 ten times") << "100" << "RzButton2" << 10 << QStringList{"90", "10"};
    // From 15 the first 축소 shows 5, and the second press brings the value up to the minimum of 10.
    QTest::newRow("typed 15, 축소 twice") << "15" << "RzButton2" << 2 << QStringList{"5", "10"};
    // From 195 one 확대 would give 205, which is shown as 200.
    QTest::newRow("typed 195, 확대") << "195" << "RzButton1" << 1 << QStringList{"200", "200"};
  }
  void faultyZoomSteps() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, presses);
    QFETCH(QStringList, seen);
    QuestionCount = 45;
    QStringList texts;
    QSize pageSize;
    Script script([&](QDialog& d) {
      auto* edit = Child<QLineEdit>(d, "Edit99");
      edit->setText(typed);
      for (int i = 0; i < presses; ++i) {
        Click(d, qPrintable(button));
        if (i == 0) texts << edit->text();
      }
      texts << edit->text();
      pageSize = Child<QLabel>(d, "Image2")->pixmap().size();
    });
    ShowFaultyCardDialog(0, 0);
    QCOMPARE(texts, seen);
    // The image is scaled by the last zoom value, clamped to 10..200. At 200 percent, 60 by 40
    // becomes 120 by 80; at 10 percent it becomes 6 by 4.
    const int percent = std::clamp(seen[1].toInt(), 10, 200);
    QCOMPARE(pageSize, QSize(60, 40) * percent / 100);
    // The next show starts at 100 again.
    Script again([&](QDialog& d) { texts = {Child<QLineEdit>(d, "Edit99")->text()}; });
    ShowFaultyCardDialog(0, 0);
    QCOMPARE(texts, QStringList{"100"});
  }

  // --- timing-mark dialog -------------------------------------------------

  void timingDialog_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("다른 답안지 계속 분석") << "BitBtn2" << 1;
    QTest::newRow("모든 분석 취소하고 스캔 종료") << "AdvGlowButton1" << 2;
    QTest::newRow("close box") << "" << 1;
  }
  // Buttons: BitBtn2 continues with 1, AdvGlowButton1 stops with 2, and the close box gives 1. The
  // runner checks the texts before pressing.
  void timingDialog() {
    QFETCH(QString, button);
    QFETCH(int, result);
    // Page 3 becomes the " 3번째" title and label. The title starts with a blank.
    PageNumber = 3;
    ClearTimingErrors();
    // The error text is set to one blank before the message is added, and the memo shows the
    // message with that blank in front.
    TimingErrorText.text = " ";
    AddTimingError("타이밍 마크를 찾을 수 없음 (용지 방향 확인)");
    Script script([&](QDialog& d) {
      QCOMPARE(d.windowTitle(), " 3번째 답안지");
      QCOMPARE(Child<QLabel>(d, "Panel4")->text(), "3번째 답안지 오류 내용");
      QCOMPARE(Child<QPlainTextEdit>(d, "Memo1")->toPlainText(), " 타이밍 마크를 찾을 수 없음 (용지 방향 확인)");
      QCOMPARE(Child<QLabel>(d, "Image1")->pixmap().size(), QSize(60, 40));
      if (button.isEmpty()) d.close();
      else Click(d, qPrintable(button));
    });
    QCOMPARE(ShowTimingMarkDialog(), result);
  }

  // --- duplicate-card dialog ----------------------------------------------

  void duplicateSaves_data() {
    QTest::addColumn<QString>("tab");       // "current" or "stored"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("current");   // class/number after the show
    QTest::addColumn<QString>("stored");
    QTest::newRow("current, 7") << "current" << "7" << 4 << "05/07" << "05/17";
    // Unlike the faulty-card dialog, this save keeps three digits as typed and turns letters into
    // "00" instead of refusing.
    QTest::newRow("current, 123") << "current" << "123" << 4 << "05/123" << "05/17";
    QTest::newRow("current, letters") << "current" << "ab" << 4 << "05/00" << "05/17";
    QTest::newRow("stored, 20") << "stored" << "20" << 3 << "05/17" << "05/20";
  }
  // The number box of the chosen tab is edited and that tab's save is pressed: current tab gives
  // 4, stored tab gives 3. Only the number on that side changes.
  void duplicateSaves() {
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    std::string storedClass = "05", storedNumber = "17";
    Script script([&](QDialog& d) {
      const bool cur = tab == "current";
      Child<QLineEdit>(d, cur ? "Edit2" : "Edit22")->setText(typed);
      Click(d, cur ? "AdvGlowButton3" : "AdvGlowButton1");
    });
    // storedClass and storedNumber are updated through the call. The image path does not exist, so
    // the stored tab has no picture.
    QCOMPARE(ShowDuplicateCardDialog(0, storedClass, storedNumber, "/없는/파일.jpg"), result);
    QCOMPARE(QString::fromStdString(CurrentCard.classText + "/" + CurrentCard.numberText), current);
    QCOMPARE(QString::fromStdString(storedClass + "/" + storedNumber), stored);
  }

  void duplicateOtherWays_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("skip, current tab") << "AdvGlowButton4" << 1;
    QTest::newRow("skip, stored tab") << "AdvGlowButton6" << 1;
    QTest::newRow("stop, current tab") << "AdvGlowButton5" << 2;
    QTest::newRow("stop, stored tab") << "AdvGlowButton7" << 2;
    QTest::newRow("close box") << "" << 1;
  }
  // "9" is typed into both number boxes. Skip buttons and the close box give 1 and stop buttons
  // give 2, and neither number changes.
  void duplicateOtherWays() {
    QFETCH(QString, button);
    QFETCH(int, result);
    std::string c = "05", n = "17";
    Script script([&](QDialog& d) {
      Child<QLineEdit>(d, "Edit2")->setText("9");
      Child<QLineEdit>(d, "Edit22")->setText("9");
      if (button.isEmpty()) d.close();
      else Click(d, qPrintable(button));
    });
    QCOMPARE(ShowDuplicateCardDialog(0, c, n, ""), result);
    QCOMPARE(CurrentCard.numberText, "17");
    QCOMPARE(n, "17");
  }

  // The stored card's image: shown when it decodes, an empty tab when it is
  // missing or broken; the dialog opens on the current tab every time.
  void duplicateShowsBothPages_data() {
    QTest::addColumn<QString>("file");  // "good", "broken" or "missing"
    QTest::addColumn<QSize>("storedSize");
    QTest::newRow("stored image") << "good" << QSize(33, 21);
    QTest::newRow("broken image") << "broken" << QSize();
    QTest::newRow("deleted image") << "missing" << QSize();
  }
  // Each row prepares the stored card's image file in a temporary folder: a 33 by 21 JPEG, a few
  // bytes that do not decode, or no file at all.
  void duplicateShowsBothPages() {
    QFETCH(QString, file);
    QFETCH(QSize, storedSize);
    QTemporaryDir dir;
    const std::string path = dir.filePath("310517_0321_1405345.jpg").toStdString();
    if (file == "good") {
      PageImage stored(33, 21);
      // Writes the blank 33 by 21 page at quality 75; the test stops if the write fails.
      QVERIFY(jpeg::WriteFile(path, {stored.view().bits, 33, 21, stored.stride()}, 75).ok());
    } else if (file == "broken") {
      QFile f(QString::fromStdString(path));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("\xFF\xD8\xFF\xE0 not really");
    }
    CurrentCard.errorText = " 이미 리딩 한 답안지입니다(반(05)/번호(17)중복).";
    std::string c = "05", n = "17";
    // Shows the dialog twice. The first runner switches to the stored tab before closing, and the
    // second show must still open on TabSheet1.
    for (int show = 0; show < 2; ++show) {
      Script script([&](QDialog& d) {
        auto& form = static_cast<TFormImEdit3&>(d);
        auto* tabs = Child<QTabWidget>(d, "PageControl1");
        QCOMPARE(tabs->currentWidget()->objectName(), "TabSheet1");
        QCOMPARE(tabs->tabText(1), "저장된 답안지 ");
        QCOMPARE(Child<QLabel>(d, "Panel2")->text(), "8번째 답안지\n오류내용");
        QCOMPARE(Child<QLabel>(d, "Panel5")->text(), " 이미 리딩 한 답안지입니다(반(05)/번호(17)중복).");
        // Each tab shows its class and number joined as "0517": the current card on TabSheet1, the
        // stored one on the second tab.
        QCOMPARE(Child<QLineEdit>(d, "Edit1")->text() + Child<QLineEdit>(d, "Edit2")->text(), "0517");
        QCOMPARE(Child<QLineEdit>(d, "Edit21")->text() + Child<QLineEdit>(d, "Edit22")->text(), "0517");
        // Both class boxes are disabled, so only the number can be changed on either side.
        QVERIFY(!Child<QLineEdit>(d, "Edit1")->isEnabled() && !Child<QLineEdit>(d, "Edit21")->isEnabled());
        QCOMPARE(Child<QLabel>(d, "Image2")->pixmap().size(), QSize(60, 40));
        // When the image is missing or broken, both StoredImage and the Image21 pixmap are 0 by 0.
        QCOMPARE(form.StoredImage().size(), storedSize.isValid() ? storedSize : QSize(0, 0));
        QCOMPARE(Child<QLabel>(d, "Image21")->pixmap().size(), storedSize.isValid() ? storedSize : QSize(0, 0));
        tabs->setCurrentIndex(1);
        d.close();
      });
      // Card index 7 is shown as "8번째", and closing gives 1.
      QCOMPARE(ShowDuplicateCardDialog(7, c, n, path), 1);
    }
  }

  // The reading screen's host shows the dialogs with its own period and counts.
  void storeHostShowsTheDialogs() {
    // Period index 4 hides the elective panel, as in the "4교시 [탐구]" row. The other overrides
    // return fixed values or do nothing.
    struct ScreenHost : CardStoreHost {
      int PeriodIndex() const override { return 4; }
      int SelectedClass() const override { return 5; }
      bool SpaceChecked() const override { return false; }
      bool DoubleChecked() const override { return false; }
      void AddCardRow(const std::string&, const AnswerCard&) override {}
      void CountClassCard(int) override {}
      void RenumberCardRow(const std::string&, const std::string&, const std::string&) override {}
    } host;
    // With a run count of 9, both dialogs name the tenth card.
    host.RunCardCount = 9;
    host.StoredClassText = "05";
    host.StoredNumberText = "17";
    QuestionCount = 40;
    QStringList seen;
    Script script([&](QDialog& d) {
      // Each dialog is told apart by a widget only it has: RzPanel7 for the faulty-card dialog,
      // Edit22 for the duplicate dialog. The faulty-card dialog is left without a click and
      // returns 1.
      if (auto* p = d.findChild<QLabel*>("RzPanel7")) seen << p->text() + "|" + (Child<QWidget>(d, "RzPanel8")->isHidden() ? "no elective" : "elective");
      if (auto* p = d.findChild<QLineEdit*>("Edit22")) {
        seen << Child<QLabel>(d, "Panel2")->text();
        p->setText("21");
        Click(d, "AdvGlowButton1");
      }
    });
    QCOMPARE(host.ShowFaultyCardDialog(), 1);
    QCOMPARE(host.ShowDuplicateCardDialog(), 3);
    QCOMPARE(seen, (QStringList{"10번째 답안지\n오류내용|no elective", "10번째 답안지\n오류내용"}));
    // Saving from the stored tab writes the new number back into the host.
    QCOMPARE(host.StoredNumberText, "21");
  }

  // Through a scan on the reading screen: the timing-mark dialog numbers every
  // page, the faulty-card dialog the cards stored, so after a dropped card the
  // two differ.
  void scanNumbersPagesAndStoredCards() {
    // Sets up a whole temporary exam: settings files, reader settings and a roster with one
    // student, class 02 number 11. The table engine runs until the end of the test.
    TableEngineStart();
    QTemporaryDir dir;
    QCOMPARE(UseTemporaryExam(dir.path().toStdString() + "/"), 0);
    QVERIFY(QFile::copy(QString::fromStdString(cardgen::FixtureSetupIni()),
                        QString::fromStdString(Work.OmrSetupIniPath)));
    LoadReaderSettingsFrom(cardgen::FixtureOmrIni());
    ReaderSettings.dpi = 0;
    CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
    QCOMPARE(OpenRosterTable(Work.RosterDbfPath), 0);
    dbf::TableAppendPrepare(RosterTableHandle);
    dbf::TableAppendStart(RosterTableHandle, 0);
    dbf::TableBlank(RosterTableHandle);
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), "02");
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), "11");
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), "김철수");
    dbf::TableAppend(RosterTableHandle);
    CloseRosterTable();
    {
      ScriptedResponder responder;
      TFormImReading screen;
      // The screen is published through FormImReading while it lives, and the global is cleared
      // before the screen is destroyed at the end of this block.
      FormImReading = &screen;
      screen.FormShow();
      // Period combo index 0 and class combo index 1 are chosen, then KyosiComboChange is called
      // as the screen's own change handler would be.
      screen.findChild<QComboBox*>("KyosiCombo")->setCurrentIndex(0);
      screen.findChild<QComboBox*>("BanCombo")->setCurrentIndex(1);
      screen.KyosiComboChange();
      // Pages: 11 in the roster, 12 and 13 not, and a page without timing marks.
      const QString folder = dir.filePath("cards");
      QDir().mkpath(folder);
      int page = 0;
      // Page 1 (number 11) is in the roster. Pages 2 and 4 (numbers 12 and 13) are not and raise
      // the faulty-card dialog. 0 marks page 3, a plain white sheet of card size with no timing
      // marks.
      for (int n : {11, 12, 0, 13}) {
        const QString file = QString("%1/page%2.png").arg(folder).arg(++page);
        if (n == 0) {
          QImage blank(cardgen::SheetGeometry{}.width, cardgen::SheetGeometry{}.height, QImage::Format_RGB888);
          blank.fill(Qt::white);
          QVERIFY(blank.save(file));
          continue;
        }
        // The random content is overridden with class 02 and the page's number, so only those
        // fields decide which dialog appears.
        cardgen::CardContent c = cardgen::RandomContent(1, 1, uint32_t(n));
        c.classText = "02";
        c.numberText = std::to_string(n);
        QVERIFY(cardgen::WriteCard(cardgen::DrawCard(CardLayout, ReaderSettings, c), file.toStdString()));
      }
      // Selects the folder source, points it at the page folder and saves its settings under
      // "omr1". This acquisition is ended before the screen's scan button is pressed.
      WriteScanSetting("cur_twain_source", scan::kFolderSourceName);
      QVERIFY(ScanKit().OpenSource(scan::kFolderSourceName));
      QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", {{}, folder.toStdString()}));
      QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", scan::kFolderSourceName)));
      ScanKit().EndAcquisition();

      QStringList seen;
      Script script([&](QDialog& d) {
        // The dialog type is told by qobject_cast. Any other dialog fails the test with its object
        // name.
        if (auto* faulty = qobject_cast<TFormImEdit1*>(&d)) {
          seen << Child<QLabel>(d, "RzPanel7")->text() + " " + QString::fromStdString(faulty->Card.numberText);
          // Page 2 is dropped, page 4 kept.
          Click(d, faulty->Card.numberText == "12" ? "AdvGlowButton3" : "AdvGlowButton2");
        } else if (qobject_cast<TFormImEdit2*>(&d)) {
          seen << d.windowTitle() + "|" + Child<QLabel>(d, "Panel4")->text();
          Click(d, "BitBtn2");
        } else {
          QFAIL(qPrintable("unexpected dialog " + d.objectName()));
        }
      });
      // Runs the scan. Card 12 is dropped, so card 13 is also numbered the second stored card,
      // while the timing dialog counts the blank sheet as page 3.
      screen.AdvGlowButton2Click();
      FormImReading = nullptr;
      QCOMPARE(seen, (QStringList{"2번째 답안지\n오류내용 12", " 3번째 답안지|3번째 답안지 오류 내용",
                                  "2번째 답안지\n오류내용 13"}));
      // Only card 13 reaches the second grid row, and the third row stays empty.
      QCOMPARE(screen.CardGridText(2, 3), std::string("13"));
      QCOMPARE(screen.CardGridText(3, 3), std::string(""));
    }
    TableEngineEnd();
  }
};

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
