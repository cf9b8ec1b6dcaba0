// The stored-card viewer: fields, panels and answers per period, saving and
// closing, the zoom that rescales the stored image, images that cannot be
// shown, and the reading screen's double click through the real viewer.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fileutil.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/answergrid.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/im_edit5.h"
#include "reading/im_reading.h"
#include "reading/readersettings.h"
#include "reading/readingcommands.h"
#include "tests/support/examfolder.h"
#include "tests/support/failingfiles.h"
#include "tests/support/filebytes.h"
#include "tests/support/responder.h"
#include "ui_im_edit5.h"

namespace {

// The page is 211 by 299 pixels, both odd, so scaling truncates visibly: at 50 percent it becomes
// 105 by 149, and at 33 percent 6963/100 by 9867/100, which is 69 by 98.
constexpr int kPageWidth = 211, kPageHeight = 299;

// A stored card image: a white page with a dark square in its corner.
void WriteCardImage(const std::string& name) {
  // The page is drawn into Work.CardImageFolder, so UseTemporaryExam must already have set that
  // folder.
  PageImage page(kPageWidth, kPageHeight);
  // A 20 by 20 black square in the top-left corner marks the page.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) page.view().setPixel(x, y, {0, 0, 0});
  const PageView v = page.view();
  // The image is saved as a JPEG at quality 75 under the given name, which may contain a relative
  // part such as "../".
  QVERIFY(jpeg::WriteFile(Work.CardImageFolder + name, {v.bits, v.width, v.height, v.stride}, 75).ok());
}

// The answers cycle through 1 to 5, with two exceptions: slot 2 is left blank to show the no-mark
// colour, and slot 3 holds "24" to show the several-marks colour.
AnswerCard SampleCard() {
  AnswerCard c;
  c.classText = "03";
  c.numberText = "07";
  c.electiveText = "1";
  c.subject1Text = "05";
  c.subject2Text = "12";
  for (int q = 0; q < kAnswerSlots; ++q) c.answers[size_t(q)] = std::to_string(q % 5 + 1);
  c.answers[2] = "";
  c.answers[3] = "24";
  return c;
}

// MUNHANG of a card with its first answers given (each followed by ",") and
// the others up to the question count unmarked.
QString Unmarked(const QString& first, int period, int questions) {
  // For example, Unmarked("1,", 0, 45) returns "1," followed by 44 more commas.
  QString out = first;
  // Counting starts after the questions already in first; each comma there stands for one answered
  // question.
  for (int q = int(first.count(',')) + 1; q <= questions; ++q)
    out += (period == 1 && IsShortAnswerQuestion(q) ? QString("   ") : QString()) + ",";
  return out;
}

// One stored card of class 03 in the card table (created when missing).
struct Stored {
  // The period is zero-based here and is written to the first field as period + 1.
  int period;
  const char* number;
  QString munhang;
  // This is the image file name stored in the record; the reading screen matches its rows by it.
  const char* image;
};
// The table is created only when it is missing, so repeated calls append to the same file.
void StoreCards(const std::vector<Stored>& cards) {
  if (!CanReadFile(Work.CardDbfPath)) CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
  for (const Stored& c : cards) {
    dbf::TableAppendPrepare(CardTableHandle);
    dbf::TableAppendStart(CardTableHandle, 0);
    dbf::TableBlank(CardTableHandle);
    // The nine values fill fields 1 to 9 in this order: period, class "03", number, "1", two blank
    // two-character fields, MUNHANG, an empty field and the image name.
    const std::string values[] = {std::to_string(c.period + 1), "03", c.number, "1", "  ", "  ",
                                  c.munhang.toStdString(), "", c.image};
    for (int j = 0; j < 9; ++j) FieldAssignUtf8(dbf::TableField(CardTableHandle, j + 1), values[j]);
    dbf::TableAppend(CardTableHandle);
  }
  // The table is closed again so that the reading screen and the viewer open it themselves.
  CloseCardTable();
}

// Every card record in file order as "IMAGE1:BUNHO:first answer".
QStringList RecordsInFileOrder() {
  QStringList out;
  // A single "(no table)" entry makes any comparison fail with a readable value.
  if (OpenCardTable(Work.CardDbfPath) != 0) return {"(no table)"};
  // With no tag selected, Top and Skip walk the records in file order rather than key order, so
  // twins with the same key stay distinguishable by position.
  dbf::TableSelectTag(CardTableHandle, nullptr);
  for (int rc = dbf::TableTop(CardTableHandle); rc == dbf::kOk; rc = dbf::TableSkip(CardTableHandle, 1))
    out << QString::fromStdString(CopyTrimmed(CardFieldText(kCardImage1), 50) + ":" + CardFieldText(kCardBunho) + ":" +
                                  ExtractField(CardFieldText(kCardMunhang), ',', 1));
  CloseCardTable();
  return out;
}

}  // namespace

// init and cleanup give each test a fresh temporary exam folder, card image, sample CurrentCard,
// responder and viewer, so no state carries over between tests.
class ViewerTest : public QObject {
  Q_OBJECT

  QTemporaryDir* dir_ = nullptr;
  // This object records each message the viewer shows; the tests read its shown list and last().
  ScriptedResponder* responder_ = nullptr;
  TFormImEdit5* viewer_ = nullptr;

  Ui::TFormImEdit5& ui() { return *viewer_->ui(); }
  // The size of the pixmap shown in Image2; it is empty when no image could be loaded.
  QSize Shown() { return ui().Image2->pixmap().size(); }

  // QuestionCount and ViewedImageName are globals that FormShow reads, so they must be set before
  // it runs.
  void Show(int period, int questions, const std::string& image = "card.jpg") {
    QuestionCount = questions;
    ViewedImageName = image;
    viewer_->Period = period;
    viewer_->FormShow();
  }

 private slots:
  // The table engine is started once for the whole test run and stopped at the end.
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }

  void init() {
    dir_ = new QTemporaryDir;
    // UseTemporaryExam must run first: it sets the folders that WriteCardImage and the tables use.
    QCOMPARE(UseTemporaryExam(dir_->path().toStdString() + "/"), 0);
    WriteCardImage("card.jpg");
    CurrentCard = SampleCard();
    responder_ = new ScriptedResponder;
    viewer_ = new TFormImEdit5;
  }
  // The viewer is deleted before the responder and the folder, and the modal runner is reset so
  // that no later test runs a stale action.
  void cleanup() {
    delete viewer_;
    delete responder_;
    delete dir_;
    InstallModalRunner({});
  }

  void showByPeriod_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("questions");
    // Each panel flag is "1" when the panel is shown and "0" when hidden, in the order given.
    QTest::addColumn<QString>("panels");  // elective, subject 1, subject 2 shown
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("1교시") << 0 << 45 << "100" << "45";
    QTest::newRow("2교시") << 1 << 30 << "100" << "30";
    QTest::newRow("3교시") << 2 << 45 << "000" << "45";
    // Periods 0 to 4 select the rows; only period 4 labels its last question differently from its
    // number.
    QTest::newRow("한국사") << 3 << 20 << "000" << "20";
    QTest::newRow("탐구") << 4 << 40 << "011" << "2선20";
  }
  void showByPeriod() {
    QFETCH(int, period);
    QFETCH(int, questions);
    QFETCH(QString, panels);
    QFETCH(QString, lastLabel);
    // The result is preset to 0 so the check below proves that FormShow sets it to 1.
    viewer_->CorrectionResult = 0;
    Show(period, questions);
    QCOMPARE(viewer_->CorrectionResult, 1);
    QCOMPARE(viewer_->windowTitle(), QString("답안지 조회"));
    const QString shown = QString("%1%2%3")
                              .arg(!ui().RzPanel8->isHidden())
                              .arg(!ui().RzPanel9->isHidden())
                              .arg(!ui().RzPanel10->isHidden());
    QCOMPARE(shown, panels);
    QVERIFY(!ui().AdvGlowButton2->isHidden());
    // The class edit is disabled, so the class cannot be changed from the viewer.
    QVERIFY(!ui().RzEdit2->isEnabled());
    QCOMPARE(ui().RzEdit2->text(), QString("03"));
    QCOMPARE(ui().RzEdit3->text(), QString("07"));
    QCOMPARE(ui().RzEdit6->text(), QString("12"));  // hidden panels are filled too
    const AnswerGrid& grid = viewer_->Grid();
    // The widget has one column per question, with the answers in row 0. Grid() is indexed by
    // question number instead, with index 0 as the header, so question 4 (slot 3) is index 4.
    QCOMPARE(ui().AdvGrid1->columnCount(), questions);
    QCOMPARE(grid.CellText(0, 0), QString("문항"));
    QCOMPARE(grid.CellText(0, 1), QString("마킹내용"));
    QCOMPARE(grid.CellText(questions, 0), lastLabel);
    QCOMPARE(grid.CellText(4, 1), QString("24"));
    QCOMPARE(grid.CellColor(4), QColor(255, 128, 128));  // several marks
    QCOMPARE(grid.CellColor(3), QColor(255, 255, 0));    // no mark
    QCOMPARE(grid.CellColor(1), QColor());
    // The zoom percentage starts at 100, and the page is shown at its natural size.
    QCOMPARE(ui().Edit99->text(), QString("100"));
    QCOMPARE(Shown(), QSize(kPageWidth, kPageHeight));  // natural size
  }

  // "저장후 종료" copies the edits into CurrentCard; the class cannot change,
  // the number is read as two digits, and slots past the period's questions
  // stay as they were.
  void saveCopiesTheEdits() {
    // Period 1's short answers must be three blanks to be savable: an empty short answer is
    // refused.
    for (int q : kShortAnswerQuestions) CurrentCard.answers[size_t(q - 1)] = "   ";
    Show(1, 30);
    // A single digit "9" is stored as the two-digit number "09".
    ui().RzEdit3->setText("9");
    ui().RzEdit4->setText("2");
    // Widget column 1 is question 2, so the text lands in answers[1]; column 15 is the short
    // answer at answers[15].
    ui().AdvGrid1->item(0, 1)->setText("35");
    ui().AdvGrid1->item(0, 15)->setText(" 1*");
    viewer_->AdvGlowButton2Click();
    // A result of 0 means saved; 1 means the card was kept or not yet saved.
    QCOMPARE(viewer_->CorrectionResult, 0);
    const AnswerCard expected = SampleCard();
    QCOMPARE(CurrentCard.classText, std::string("03"));
    QCOMPARE(CurrentCard.numberText, std::string("09"));
    QCOMPARE(CurrentCard.electiveText, std::string("2"));
    QCOMPARE(CurrentCard.subject1Text, expected.subject1Text);
    QCOMPARE(CurrentCard.answers[1], std::string("35"));
    QCOMPARE(CurrentCard.answers[15], std::string(" 1*"));
    // Slot indexes 30 and 59 lie past period 1's 30 questions and must be unchanged.
    QCOMPARE(CurrentCard.answers[30], expected.answers[30]);
    QCOMPARE(CurrentCard.answers[59], expected.answers[59]);
  }

  void closingKeepsTheCard_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("종료") << false;
    QTest::newRow("close box") << true;
  }
  void closingKeepsTheCard() {
    QFETCH(bool, closeBox);
    Show(0, 45);
    ui().RzEdit3->setText("11");
    // The grid shows "1" here, so a write-back would be visible as "5".
    ui().AdvGrid1->item(0, 0)->setText("5");
    // reject() stands in for the window's close box.
    if (closeBox)
      viewer_->reject();
    else
      viewer_->AdvGlowButton3Click();
    QCOMPARE(viewer_->CorrectionResult, 1);
    QCOMPARE(CurrentCard.numberText, std::string("07"));
    QCOMPARE(CurrentCard.answers[0], std::string("1"));
  }

  // Answers typed longer than the record's answer field holds are refused,
  // not cut: the viewer stays open and the card is untouched.
  void answersTooLongForTheRecordAreRefused() {
    Show(0, 45);
    // Each of the 45 answers has nine characters, more than the record's answer field can hold
    // together.
    for (int c = 0; c < 45; ++c) ui().AdvGrid1->item(0, c)->setText("123451234");
    viewer_->AdvGlowButton2Click();
    QCOMPARE(viewer_->CorrectionResult, 1);
    QCOMPARE(CurrentCard.answers[0], std::string("1"));
    // The refusal is reported with the caption 알림.
    QCOMPARE(responder_->last()->caption, std::string("알림"));
    // 45 answers of five choices fit.
    for (int c = 0; c < 45; ++c) ui().AdvGrid1->item(0, c)->setText("12345");
    viewer_->AdvGlowButton2Click();
    QCOMPARE(viewer_->CorrectionResult, 0);
  }

  void percentRescalesThePage_data() {
    QTest::addColumn<QString>("text");
    // An invalid QSize in a row means the shown size must stay unchanged.
    QTest::addColumn<QSize>("size");  // invalid: unchanged
    QTest::newRow("50 halves") << "50" << QSize(kPageWidth / 2, kPageHeight / 2);
    QTest::newRow("200 doubles") << "200" << QSize(2 * kPageWidth, 2 * kPageHeight);
    QTest::newRow("33 truncates") << "33" << QSize(kPageWidth * 33 / 100, kPageHeight * 33 / 100);
    // 211/100 and 299/100 both truncate to 2.
    QTest::newRow("1") << "1" << QSize(2, 2);
    QTest::newRow("0 leaves it") << "0" << QSize();
    QTest::newRow("above 200 leaves it") << "210" << QSize();
    QTest::newRow("no number leaves it") << "ab" << QSize();
  }
  void percentRescalesThePage() {
    QFETCH(QString, text);
    QFETCH(QSize, size);
    Show(0, 45);
    // Setting 70 first makes "unchanged" differ from the natural 100 percent size, so a reset
    // would be caught.
    ui().Edit99->setText("70");
    const QSize before = Shown();
    ui().Edit99->setText(text);
    QCOMPARE(Shown(), size.isValid() ? size : before);
  }

  void zoomButtonsStepTheDecimalPercentage() {
    Show(0, 45);
    // Twelve presses upward are enough to pass 200, yet the percentage must stay at 200.
    for (int i = 0; i < 12; ++i) viewer_->RzButton1Click();
    QCOMPARE(ui().Edit99->text(), QString("200"));
    QCOMPARE(Shown(), QSize(2 * kPageWidth, 2 * kPageHeight));
    // Twenty presses downward stop at 10; the page is then 211/10 by 299/10, which is 21 by 29.
    for (int i = 0; i < 20; ++i) viewer_->RzButton2Click();
    QCOMPARE(ui().Edit99->text(), QString("10"));
    QCOMPARE(Shown(), QSize(kPageWidth / 10, kPageHeight / 10));
    ui().Edit99->setText("15");
    // One press down from 15 gives 5, so each press takes off 10.
    viewer_->RzButton2Click();
    QCOMPARE(ui().Edit99->text(), QString("5"));
    // At 5 percent the page is 211*5/100 by 299*5/100, which is 10 by 14.
    QCOMPARE(Shown(), QSize(kPageWidth * 5 / 100, kPageHeight * 5 / 100));
    viewer_->RzButton2Click();
    // One more press down from 5 is expected to show 10.
    QCOMPARE(ui().Edit99->text(), QString("10"));
  }

  // Without a readable image the page stays empty at any percentage, and the
  // card can still be edited and saved.
  void imageThatCannotBeShown_data() {
    QTest::addColumn<QString>("name");
    // An empty content means no file is written under the name.
    QTest::addColumn<QByteArray>("content");  // written under the name; empty: no file
    QTest::newRow("missing") << "gone.jpg" << QByteArray();
    QTest::newRow("not a jpeg") << "bad.jpg" << QByteArray("jpeg");
    // "../card.jpg" points just outside the image folder, where a readable image is written below,
    // so it would load if the name were followed.
    QTest::newRow("outside the folder") << "../card.jpg" << QByteArray();
    QTest::newRow("no name") << "" << QByteArray();
  }
  void imageThatCannotBeShown() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) WriteBytes(Work.CardImageFolder + name.toStdString(), content.toStdString());
    // This valid image sits one level above the image folder for the "outside the folder" row.
    WriteCardImage("../card.jpg");
    Show(0, 45, name.toStdString());
    QVERIFY(viewer_->NaturalPage().isNull());
    QVERIFY(Shown().isEmpty());
    // Changing the zoom with no image must still leave the page empty.
    ui().Edit99->setText("150");
    QVERIFY(Shown().isEmpty());
    ui().RzEdit3->setText("8");
    // Saving must work without an image.
    viewer_->AdvGlowButton2Click();
    QCOMPARE(viewer_->CorrectionResult, 0);
    QCOMPARE(CurrentCard.numberText, std::string("08"));
  }

  // The reading screen on class 03 of the period, its row showing the image
  // current, with the real viewer; act runs inside the viewer.
  void DoubleClick(TFormImReading& screen, int period, const QString& image, std::function<void()> act) {
    screen.FormShow();
    screen.findChild<QComboBox*>("KyosiCombo")->setCurrentIndex(period);
    screen.findChild<QComboBox*>("BanCombo")->setCurrentIndex(2);
    // Both combos are set first, and the handler is then called directly so the card grid is
    // loaded for that period and class.
    screen.KyosiComboChange();
    // Row 0 is the header. When several rows carry the image, the last one becomes current.
    for (int r = 1; r < screen.CardGridRows(); ++r)
      if (screen.CardGridText(r, 0) == image.toStdString()) screen.SetCardGridCurrentRow(r);
    // This check fails when no row carried the image.
    QCOMPARE(QString::fromStdString(screen.CardGridText(screen.CardGridCurrentRow(), 0)), image);
    // FormImEdit5 is the viewer the screen opens; the modal runner replaces the dialog's event
    // loop with act. Both are reset afterwards.
    FormImEdit5 = viewer_;
    InstallModalRunner([&](QDialog&) { act(); });
    screen.AdvGrid1DblClick();
    InstallModalRunner({});
    FormImEdit5 = nullptr;
  }

  // Two cards share a key (earlier versions let the viewer renumber onto a
  // taken number): each row's edits go into that row's own record.
  void rowsOwnRecordIsWrittenWhenCardsShareAKey() {
    // Both records have period 1 (stored as 0), class 03 and number 07, and differ only in image
    // and first answer.
    StoreCards({{0, "07", Unmarked("1,", 0, 45), "a.jpg"}, {0, "07", Unmarked("2,", 0, 45), "b.jpg"}});
    // Editing b before a checks that each row writes its own record and not the first record with
    // that key.
    for (const char* image : {"b.jpg", "a.jpg"}) {
      TFormImReading screen;
      DoubleClick(screen, 0, image, [&] {
        ui().AdvGrid1->item(0, 0)->setText(image[0] == 'a' ? "3" : "5");
        viewer_->AdvGlowButton2Click();
      });
    }
    // In file order, a gets 3 and b gets 5.
    QCOMPARE(RecordsInFileOrder(), (QStringList{"a.jpg:07:3", "b.jpg:07:5"}));
  }

  // A number another card of the period holds, or none of 01 to 99, is
  // refused while the viewer stays open; nothing is written. The card's own
  // number is kept even when a twin shares it, and another period's cards do
  // not count.
  void numberHeldByAnotherCardIsRefused_data() {
    QTest::addColumn<QString>("typed");
    // This is the zero-based period of the card numbered 08; period 1 moves it out of the edited
    // card's period.
    QTest::addColumn<int>("otherPeriod");  // of the card numbered 08
    QTest::addColumn<QString>("notice");   // empty: saved
    QTest::newRow("held in the period") << "8" << 0 << "이미 리딩한 반(03)/번호(08)입니다.";
    QTest::newRow("held in another period") << "8" << 1 << "";
    QTest::newRow("own number, shared by a twin") << "7" << 0 << "";
    QTest::newRow("free") << "9" << 0 << "";
    QTest::newRow("emptied") << "" << 0 << "반과 번호는 01부터 99까지의 숫자로 입력하세요.";
    QTest::newRow("zero") << "0" << 0 << "반과 번호는 01부터 99까지의 숫자로 입력하세요.";
  }
  void numberHeldByAnotherCardIsRefused() {
    QFETCH(QString, typed);
    QFETCH(int, otherPeriod);
    QFETCH(QString, notice);
    const QString answers = Unmarked("1,", 0, 45);
    // a.jpg and c.jpg are twins numbered 07, and b.jpg holds 08 in otherPeriod.
    StoreCards({{0, "07", answers, "a.jpg"}, {otherPeriod, "08", answers, "b.jpg"}, {0, "07", answers, "c.jpg"}});
    TFormImReading screen;
    std::vector<int> results;
    DoubleClick(screen, 0, "a.jpg", [&] {
      ui().RzEdit3->setText(typed);
      ui().AdvGrid1->item(0, 0)->setText("5");
      viewer_->AdvGlowButton2Click();
      results.push_back(viewer_->CorrectionResult);
      // A refused save leaves the viewer open, so 종료 closes it, as an operator would.
      if (viewer_->CorrectionResult != 0) viewer_->AdvGlowButton3Click();
    });
    const bool saved = notice.isEmpty();
    // The save is attempted exactly once.
    QCOMPARE(results, std::vector<int>{saved ? 0 : 1});
    // A refusal shows exactly one notice; a save shows none.
    QCOMPARE(responder_->shown.size(), size_t(saved ? 0 : 1));
    if (!saved) QCOMPARE(QString::fromStdString(responder_->shown[0].text), notice);
    // The record's number must equal KeyDigits of the typed text, for example "7" for the twin row
    // must give "07" to match the stored twin.
    const QString number = saved ? QString::fromStdString(KeyDigits(typed.toStdString())) : "07";
    QCOMPARE(RecordsInFileOrder()[0], QString("a.jpg:%1:%2").arg(number, saved ? "5" : "1"));
    // Column 3 of the current row shows the number that was actually stored.
    QCOMPARE(QString::fromStdString(screen.CardGridText(screen.CardGridCurrentRow(), 3)), number);
  }

  // Answers are saved only as a card marks them; the first bad one is named
  // and the viewer stays open with the card untouched.
  void answersACardCannotMarkAreRefused_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("text");
    // The name is the question's label in the message, for example "2선1" for period 4's question
    // 21.
    QTest::addColumn<QString>("named");  // empty: saved
    QTest::newRow("choice 6") << 0 << 1 << "6" << "1번 답안(6)";
    QTest::newRow("descending") << 0 << 2 << "31" << "2번 답안(31)";
    QTest::newRow("repeated") << 0 << 2 << "11" << "2번 답안(11)";
    QTest::newRow("blank in a choice") << 0 << 3 << " 1" << "3번 답안( 1)";
    QTest::newRow("letter") << 2 << 45 << "a" << "45번 답안(a)";
    QTest::newRow("five ascending") << 0 << 3 << "12345" << "";
    QTest::newRow("no mark") << 0 << 3 << "" << "";
    QTest::newRow("short answer of two characters") << 1 << 16 << "12" << "16번 답안(12)";
    QTest::newRow("short answer with a letter") << 1 << 30 << "1a3" << "30번 답안(1a3)";
    QTest::newRow("short answer emptied") << 1 << 29 << "" << "29번 답안()";
    QTest::newRow("short answer of digit, blank, star") << 1 << 17 << "1 *" << "";
    // In period 2, question 15 is a choice question, so an inner blank is refused, while short
    // answer 17 accepts "1 *".
    QTest::newRow("2교시 question 15 is a choice") << 1 << 15 << "1 5" << "15번 답안(1 5)";
    QTest::newRow("탐구 named by its label") << 4 << 21 << "7" << "2선1번 답안(7)";
  }
  void answersACardCannotMarkAreRefused() {
    QFETCH(int, period);
    QFETCH(int, question);
    QFETCH(QString, text);
    QFETCH(QString, named);
    // These slots are set to three blanks so that a stored empty short answer is not named before
    // the edited one.
    if (period == 1)
      for (int q : kShortAnswerQuestions) CurrentCard.answers[size_t(q - 1)] = "   ";
    const AnswerCard before = CurrentCard;
    Show(period, QuestionCountOfPeriod(period));
    // The widget columns are zero-based, so question q is column q - 1.
    ui().AdvGrid1->item(0, question - 1)->setText(text);
    viewer_->AdvGlowButton2Click();
    QCOMPARE(viewer_->CorrectionResult, named.isEmpty() ? 0 : 1);
    if (named.isEmpty()) {
      QVERIFY(responder_->shown.empty());
      QCOMPARE(QString::fromStdString(CurrentCard.answers[size_t(question - 1)]), text);
      return;
    }
    QCOMPARE(responder_->shown.size(), size_t(1));
    // Only the start of the message is fixed: the name, a fixed phrase and a blank line. The full
    // text is printed on failure.
    QVERIFY2(QString::fromStdString(responder_->shown[0].text).startsWith(named + "을 보관할 수 없습니다.\n\n"),
             responder_->shown[0].text.c_str());
    // A refused save must leave every answer slot unchanged, not just the edited one.
    QCOMPARE(CurrentCard.answers, before.answers);
  }

  // The record cannot be written: the operator is told, the row keeps what
  // the record holds.
  void writeBackThatFailsIsReported() {
    StoreCards({{0, "07", Unmarked("1,", 0, 45), "a.jpg"}});
    TFormImReading screen;
    DoubleClick(screen, 0, "a.jpg", [&] {
      // The card table is made read-only only now, after the screen has opened it, so that only
      // the write-back fails.
      QVERIFY(MakeOpenFileReadOnly(Work.CardDbfPath) > 0);
      ui().RzEdit3->setText("9");
      viewer_->AdvGlowButton2Click();
    });
    QCOMPARE(responder_->shown.size(), size_t(1));
    // The failure is reported with the caption 오류.
    QCOMPARE(responder_->shown[0].caption, std::string("오류"));
    QCOMPARE(RecordsInFileOrder(), QStringList{"a.jpg:07:1"});
    // The row keeps the number the record holds, not the typed 9.
    QCOMPARE(screen.CardGridText(1, 3), std::string("07"));
  }

  // The reading screen's double click shows the row's card and image in the
  // viewer; a save writes the fields and the period's answers (each followed
  // by a comma) into the record and the row, with the roster name of the new
  // number; closing writes nothing.
  void doubleClickOnTheReadingScreen_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("typed");  // number box; empty: "종료"
    // The key is the period digit, then the class and the number: period 0, class 03 and number 9
    // give "10309".
    QTest::addColumn<QString>("key");    // of the record afterwards
    // The name is looked up in the roster for the new number; 08 is not in the roster, so the name
    // stays empty.
    QTest::addColumn<QString>("name");   // name cell of the row
    QTest::addColumn<QString>("munhang");
    const QString saved45 = Unmarked("5,2,", 0, 45);
    QTest::newRow("1교시, 9 in the roster") << 0 << "9" << "10309" << "이영희" << saved45;
    QTest::newRow("1교시, 8 not in the roster") << 0 << "8" << "10308" << "" << saved45;
    QTest::newRow("2교시: 30 answers") << 1 << "9" << "20309" << "이영희" << Unmarked("5,2,", 1, 30);
    // With 종료, the key, the name and the stored "1,2," answers stay as they were.
    QTest::newRow("종료") << 0 << "" << "10307" << "김철수" << Unmarked("1,2,", 0, 45);
  }
  void doubleClickOnTheReadingScreen() {
    QFETCH(int, period);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, munhang);
    CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
    QCOMPARE(OpenRosterTable(Work.RosterDbfPath), 0);
    // The roster holds class 03 with 07 as 김철수 and 09 as 이영희.
    for (const auto& [number, irum] : {std::pair{"07", "김철수"}, std::pair{"09", "이영희"}}) {
      dbf::TableAppendPrepare(RosterTableHandle);
      dbf::TableAppendStart(RosterTableHandle, 0);
      dbf::TableBlank(RosterTableHandle);
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), "03");
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), number);
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), irum);
      dbf::TableAppend(RosterTableHandle);
    }
    CloseRosterTable();
    CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
    QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
    dbf::TableAppendPrepare(CardTableHandle);
    dbf::TableAppendStart(CardTableHandle, 0);
    dbf::TableBlank(CardTableHandle);
    const std::string kyosi = std::to_string(period + 1);
    // The stored card starts with answers 1 and 2 for the period's full question count.
    const std::string stored = Unmarked("1,2,", period, QuestionCountOfPeriod(period)).toStdString();
    const char* values[] = {kyosi.c_str(), "03", "07", "1", "  ", "  ", stored.c_str(), "", "card.jpg"};
    for (int j = 0; j < 9; ++j) FieldAssignUtf8(dbf::TableField(CardTableHandle, j + 1), values[j]);
    dbf::TableAppend(CardTableHandle);
    CloseCardTable();

    TFormImReading screen;
    screen.FormShow();
    screen.findChild<QComboBox*>("KyosiCombo")->setCurrentIndex(period);
    screen.findChild<QComboBox*>("BanCombo")->setCurrentIndex(2);
    screen.KyosiComboChange();
    // Row 1 is the single card's row below the header.
    screen.SetCardGridCurrentRow(1);
    FormImEdit5 = viewer_;
    bool imageShown = false;
    InstallModalRunner([&](QDialog& dialog) {
      // The modal dialog must be this test's viewer, not another instance.
      QCOMPARE(&dialog, static_cast<QDialog*>(viewer_));
      // The image must already be loaded when the viewer is run.
      imageShown = !viewer_->NaturalPage().isNull();
      // The 종료 case also types a number, to show that closing discards it.
      ui().RzEdit3->setText(typed.isEmpty() ? "5" : typed);
      ui().AdvGrid1->item(0, 0)->setText("5");
      if (typed.isEmpty())
        viewer_->AdvGlowButton3Click();
      else
        viewer_->AdvGlowButton2Click();
    });
    screen.AdvGrid1DblClick();
    FormImEdit5 = nullptr;
    QVERIFY(imageShown);
    // Columns 3, 7 and 8 of the row hold the number, the roster name and the first answer.
    QCOMPARE(QString::fromStdString(screen.CardGridText(1, 3)), key.right(2));
    QCOMPARE(QString::fromStdString(screen.CardGridText(1, 7)), name);
    QCOMPARE(QString::fromStdString(screen.CardGridText(1, 8)), typed.isEmpty() ? "1" : "5");
    QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
    // The record is sought by the key tag under the expected key, so a save must have rekeyed it.
    dbf::TableSelectTag(CardTableHandle, CardKeyTag);
    QCOMPARE(TableSeekUtf8(CardTableHandle, key.toStdString()), int(dbf::kOk));
    // MUNHANG is trimmed to 300 characters before comparing, so the expected string must hold
    // exactly the period's answers.
    QCOMPARE(QString::fromStdString(CopyTrimmed(CardFieldText(kCardMunhang), 300)), munhang);
    QCOMPARE(CopyTrimmed(CardFieldText(kCardImage1), 50), std::string("card.jpg"));
    CloseCardTable();
  }
};

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
