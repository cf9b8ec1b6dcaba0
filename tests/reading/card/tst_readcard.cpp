// Reading whole generated cards: decoding at the layout's positions, the
// checks and their error texts, the dialogs' results and 200-dpi pages.
#include <QtTest>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <functional>

#include "core/workcontext.h"
#include "platform/omrapi/omrapi.h"
#include "reading/cardreader.h"
#include "reading/currentcard.h"
#include "reading/engine/engine.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"
#include "tests/support/cardgen.h"
#include "tests/support/responder.h"

namespace {

// Question count for period index 0..4. Read copies the entry into QuestionCount, and
// extremeSettingValues compares only that many answers.
constexpr int kQuestions[5] = {45, 30, 45, 20, 40};

// The reading screen and the dialogs, scripted: each dialog answers from its
// queue (skip when empty) and records the error text it was shown.
class ScriptedHost : public CardReadingHost {
 public:
  int period = 0;
  int selectedClass = 1;
  bool space = false;
  bool doubled = false;
  // Next answers 1 from an empty queue, which the dialogResults rows treat as skipping the card.
  std::deque<int> faultyAnswers, timingAnswers;
  std::function<void()> edit;  // the operator's edits before "저장후계속분석"
  // Returned by each StoreCard call; dialogResults sets -2 here to see it end the run.
  int storeResult = 0;

  // Filled while reading: the error text each dialog saw, how many times StoreCard ran, and a copy
  // of CurrentCard and the PageBitmap size at the last store.
  std::vector<std::string> faultyShown, timingShown;
  int stored = 0;
  AnswerCard storedCard;
  int pageWidth = 0, pageHeight = 0;
  // Counts of exactly silver and exactly red pixels over DisplayBitmap, summed over every timing
  // dialog shown.
  int silverPixels = 0, redPixels = 0;
  int pageNumberShown = 0;

  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return selectedClass; }
  bool SpaceChecked() const override { return space; }
  bool DoubleChecked() const override { return doubled; }
  int ShowFaultyCardDialog() override {
    // The text is recorded before the answer, so each pass's list is kept. edit runs only for
    // answer 0, the answer the tests give to store after changing CurrentCard, and it runs before
    // that answer goes back to the reader.
    faultyShown.push_back(CurrentCard.errorText);
    const int r = Next(faultyAnswers);
    if (r == 0 && edit) edit();
    return r;
  }
  int ShowTimingMarkDialog() override {
    timingShown.push_back(TimingErrorText.text);
    // Captured while the dialog is open, so pageCallback can check that the page was counted only
    // afterwards.
    pageNumberShown = PageNumber;
    const PageView d = DisplayBitmap;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const Rgb c = d.pixel(x, y);
        silverPixels += c == Rgb{192, 192, 192};
        redPixels += c == Rgb{255, 0, 0};
      }
    return Next(timingAnswers);
  }
  int StoreCard() override {
    ++stored;
    // Copies the card as it is at the store, since CurrentCard is a global that the next read or
    // init overwrites.
    storedCard = CurrentCard;
    pageWidth = PageBitmap.width;
    pageHeight = PageBitmap.height;
    return storeResult;
  }

 private:
  static int Next(std::deque<int>& q) {
    if (q.empty()) return 1;
    const int r = q.front();
    q.pop_front();
    return r;
  }
};

// Applies "key=value;..." to a card's content: class, number, elective,
// subject1, subject2, a<q> (answer of question q, "_" for blanks), x<group>
// (a further mark: x<group>=<choice>).
void Apply(cardgen::CardContent& c, const QString& spec) {
  // Each item is split at its first '='. '_' becomes a space, and an empty value stays empty,
  // meaning no mark. "class=0_;xclass.1=5" gives classText "0 " and an extra mark at choice 5 of
  // group "class.1". An unknown key ends the run through qFatal.
  for (const QString& item : spec.split(';', Qt::SkipEmptyParts)) {
    const QString key = item.section('=', 0, 0);
    const std::string value = item.section('=', 1).replace('_', ' ').toStdString();
    if (key == "class") c.classText = value;
    else if (key == "number") c.numberText = value;
    else if (key == "elective") c.elective = value.empty() ? ' ' : value[0];
    else if (key == "subject1") c.subject1 = value;
    else if (key == "subject2") c.subject2 = value;
    else if (key.startsWith('a')) c.answers[key.mid(1).toInt() - 1] = value;
    else if (key.startsWith('x')) c.extraMarks.push_back({key.mid(1).toStdString(), std::stoi(value)});
    else qFatal("unknown key %s", qPrintable(key));
  }
}

// Draws with CardLayout and ReaderSettings as they are at the call, so tests that change them
// after drawing read a fixture card through the changed values.
cardgen::GeneratedCard Draw(const cardgen::CardContent& content, int dpi = 100, const cardgen::Degradation& d = {}) {
  return cardgen::DrawCard(CardLayout, ReaderSettings, content, dpi, d);
}

// The content's period is 1-based while the host index is 0-based. The grade and question count
// are globals set here before the read.
int Read(ScriptedHost& host, const cardgen::GeneratedCard& card) {
  Work.Grade = card.content.grade;
  host.period = card.content.period - 1;
  QuestionCount = kQuestions[host.period];
  return ReadPage(host, card.page.view());
}

// What decoding must give for slot q of a clean card: the content's answer
// where the layout has a group for the question, else nothing.
std::string ExpectedAnswer(const cardgen::GeneratedCard& card, int q) {
  // The trailing dot keeps question 1 from matching the short.16.* groups. A question with no
  // group in the layout expects an empty slot.
  const std::string name = "answer." + std::to_string(q), shortName = "short." + std::to_string(q) + ".";
  for (const auto& g : card.fields)
    if (g.name == name || g.name.starts_with(shortName)) return card.content.answers[q - 1];
  return {};
}

}  // namespace

class ReadCardTest : public QObject {
  Q_OBJECT
 private slots:
  // The same list rules as the card reader's own test: one leading space, with entries joined by
  // ", ".
  void errorListJoinsEntries() {
    ScriptedHost host;
    ClearCardErrors(host);
    QCOMPARE(CurrentCard.errorText, std::string(" "));
    AddCardError(host, "반");
    QCOMPARE(CurrentCard.errorText, std::string(" 반"));
    AddCardError(host, "번호");
    AddCardError(host, "3번(24)");
    QCOMPARE(CurrentCard.errorText, std::string(" 반, 번호, 3번(24)"));
    QCOMPARE(host.CardErrorCount, 3);
  }

  // A star in any position counts as double and a space as blank; the three-character row is a
  // short answer that has both.
  void markTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blankOrDouble");
    QTest::addColumn<bool>("doubled");
    QTest::newRow("two digits") << "03" << false << false;
    QTest::newRow("blank units digit") << "0 " << true << false;
    QTest::newRow("two blanks") << "  " << true << false;
    QTest::newRow("several marks") << "*3" << true << true;
    QTest::newRow("short answer with blank and star") << " 1*" << true << true;
    QTest::newRow("empty") << "" << false << false;
  }
  void markTexts() {
    QFETCH(QString, text);
    QFETCH(bool, blankOrDouble);
    QFETCH(bool, doubled);
    QCOMPARE(HasBlankOrDoubleMark(text.toStdString()), blankOrDouble);
    QCOMPARE(HasDoubleMark(text.toStdString()), doubled);
  }

  // Choice results past count or below -1 also become '*'; only -1 means no mark.
  void characterRule_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<QChar>("expected");
    QTest::newRow("digit choice 0") << 0 << 10 << 0 << QChar('0');
    QTest::newRow("digit choice 9") << 9 << 10 << 0 << QChar('9');
    QTest::newRow("no mark") << -1 << 10 << 0 << QChar(' ');
    QTest::newRow("several marks") << -2 << 10 << 0 << QChar('*');
    QTest::newRow("elective first choice") << 0 << 2 << 1 << QChar('1');
    QTest::newRow("elective second choice") << 1 << 2 << 1 << QChar('2');
    QTest::newRow("elective several marks") << -2 << 2 << 1 << QChar('*');
    QTest::newRow("result beyond the choices") << 2 << 2 << 1 << QChar('*');
    QTest::newRow("unknown negative result") << -7 << 10 << 0 << QChar('*');
  }
  void characterRule() {
    QFETCH(int, r);
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(QChar, expected);
    QCOMPARE(QChar(MarkCharacter(r, count, first)), expected);
  }

  // Runs before every row of every test here. Several tests change CardLayout or ReaderSettings in
  // place and restore nothing, so each row depends on this reload and on CurrentCard starting
  // empty.
  void init() {
    cardgen::LoadFixture();
    CurrentCard = AnswerCard{};
  }

  void cleanCardsDecodeToTheirContent_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    // Fifteen rows: every grade 1..3 with every period 1..5.
    for (int g = 1; g <= 3; ++g)
      for (int p = 1; p <= 5; ++p) QTest::addRow("grade %d, period %d", g, p) << g << p;
  }
  void cleanCardsDecodeToTheirContent() {
    QFETCH(int, grade);
    QFETCH(int, period);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      // Each row uses three seeds from seed * 7 + grade * 31 + period; grade 2, period 3 uses 72,
      // 79 and 86.
      const auto card = Draw(cardgen::RandomContent(grade, period, seed * 7 + grade * 31 + period));
      const auto& c = card.content;
      ScriptedHost host;
      // Selecting the drawn class keeps the class check quiet, so only a decoding fault can raise
      // the faulty dialog.
      host.selectedClass = std::stoi(c.classText);
      QCOMPARE(Read(host, card), 0);
      QCOMPARE(host.faultyShown, std::vector<std::string>{});
      QCOMPARE(host.timingShown, std::vector<std::string>{});
      QCOMPARE(host.stored, 1);
      const AnswerCard& r = host.storedCard;
      QCOMPARE(r.classText, c.classText);
      QCOMPARE(r.numberText, c.numberText);
      const PeriodLayout& L = CardLayout.at(grade, period);
      // Periods 3..5 read a blank elective, and a layout with yh_col 0 reads "1" whatever is
      // marked. Other layouts read the drawn choice.
      const std::string elective = period > 2 ? " " : L.yh_col == 0 ? "1" : std::string(1, c.elective);
      QCOMPARE(r.electiveText, elective);
      // Only period 5 carries subject codes; elsewhere both read as two spaces.
      QCOMPARE(r.subject1Text, period == 5 ? c.subject1 : "  ");
      QCOMPARE(r.subject2Text, period == 5 ? c.subject2 : "  ");
      QCOMPARE(r.errorText, std::string(" "));
      // All kAnswerSlots slots are compared, so slots without a group in the layout must come back
      // empty.
      for (int q = 1; q <= kAnswerSlots; ++q)
        QVERIFY2(r.answers[q - 1] == ExpectedAnswer(card, q), qPrintable(QString("question %1").arg(q)));
    }
  }

  // The field checks and their texts; the question checks are off.
  void fieldChecks_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("selectedClass");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("texts");  // class|number|elective|subject1|subject2
    QTest::addColumn<QString>("errors");
    // Each row gives the grade, the period, the selected class, the marks applied over class 03
    // and number 07, the five texts read, and the dialog's text (empty when there is none).
    QTest::newRow("class of the selection") << 1 << 3 << 3 << "class=03" << "03|07| |  |  " << "";
    QTest::newRow("units digit of class unmarked") << 1 << 3 << 3 << "class=0_" << "0 |07| |  |  " << " 반";
    QTest::newRow("class other than selected") << 1 << 3 << 3 << "class=04" << "04|07| |  |  "
                                               << " 선택한 (3)반과 마킹한(04)반이 틀립니다.";
    // The extra mark on the units digit makes two marks there, read as '*'.
    QTest::newRow("class digit marked twice") << 1 << 3 << 3 << "class=03;xclass.1=5" << "0*|07| |  |  " << " 반";
    QTest::newRow("number and class blank") << 1 << 4 << 3 << "class=__;number=__" << "  |  | |  |  "
                                            << " 반, 번호";
    QTest::newRow("elective second choice") << 1 << 1 << 3 << "elective=2" << "03|07|2|  |  " << "";
    QTest::newRow("elective blank") << 1 << 2 << 3 << "elective=_" << "03|07| |  |  " << " 선택과목";
    QTest::newRow("elective marked twice") << 1 << 1 << 3 << "elective=1;xelective=1" << "03|07|*|  |  "
                                           << " 선택과목";
    // Grade 1, period 5 codes are one-column groups of choices; "03" and "17" come back as
    // written.
    QTest::newRow("one-column codes, third choice")
        << 1 << 5 << 3 << "subject1=03;subject2=17" << "03|07| |03|17" << "";
    QTest::newRow("first code blank, second blank")
        << 1 << 5 << 3 << "subject1=__;subject2=__" << "03|07| |  |  " << " 과목1";
    // With both the drawn mark and choice 4 marked, the one-column code reads "**" and raises 과목2
    // only.
    QTest::newRow("second code marked twice")
        << 1 << 5 << 3 << "subject1=01;subject2=02;xsubject2=4" << "03|07| |01|**" << " 과목2";
    QTest::newRow("first code marked twice")
        << 1 << 5 << 3 << "subject1=01;xsubject1=4;subject2=__" << "03|07| |**|  " << " 과목1";
    // Grade 3 codes have a column per digit, so choice r reads as the digit r.
    QTest::newRow("two-digit codes: choice r is digit r")
        << 3 << 5 << 3 << "subject1=09;subject2=10" << "03|07| |09|10" << "";
    QTest::newRow("two-digit codes, first code half blank")
        << 3 << 5 << 3 << "subject1=1_;subject2=__" << "03|07| |1 |  " << " 과목1";
    // A second mark in the tens column (group subject2.0) stars only that digit.
    QTest::newRow("two-digit codes, second code digit twice")
        << 3 << 5 << 3 << "subject1=12;subject2=34;xsubject2.0=7" << "03|07| |12|*4" << " 과목2";
    // Errors appear in the order class, number, elective, joined by ", ".
    QTest::newRow("every field wrong, in order")
        << 1 << 1 << 3 << "class=05;number=_1;elective=_" << "05| 1| |  |  "
        << " 선택한 (3)반과 마킹한(05)반이 틀립니다., 번호, 선택과목";
  }
  void fieldChecks() {
    QFETCH(int, grade);
    QFETCH(int, period);
    QFETCH(int, selectedClass);
    QFETCH(QString, marks);
    QFETCH(QString, texts);
    QFETCH(QString, errors);
    // A random card with class 03 and number 07 fixed, so the texts column can spell them.
    // Selected class 3 prints as (3), while the marked class keeps its two digits, as in (04).
    cardgen::CardContent content = cardgen::RandomContent(grade, period, 5);
    content.classText = "03";
    content.numberText = "07";
    Apply(content, marks);
    ScriptedHost host;
    host.selectedClass = selectedClass;
    const int result = Read(host, Draw(content));
    const QStringList t = texts.split('|');
    const AnswerCard& r = CurrentCard;
    QCOMPARE(QString::fromStdString(r.classText), t[0]);
    QCOMPARE(QString::fromStdString(r.numberText), t[1]);
    QCOMPARE(QString::fromStdString(r.electiveText), t[2]);
    QCOMPARE(QString::fromStdString(r.subject1Text), t[3]);
    QCOMPARE(QString::fromStdString(r.subject2Text), t[4]);
    // A failing card shows the faulty dialog once with the whole list. The empty answer queue
    // skips it, so nothing is stored, and ReadPage returns 0 in both cases.
    if (errors.isEmpty()) {
      QCOMPARE(host.faultyShown, std::vector<std::string>{});
      QCOMPARE(host.stored, 1);
    } else {
      QCOMPARE(host.faultyShown, std::vector<std::string>{errors.toStdString()});
      QCOMPARE(host.stored, 0);
    }
    QCOMPARE(result, 0);
  }

  // The question checks with and without the two check boxes.
  void questionChecks_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("space");
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("answers");  // q=text,... of the decoded slots to compare
    QTest::addColumn<QString>("errors");
    // Question 3 has two marks and question 5 has none. Only the check box for each kind adds its
    // entry, written as " <q>번(<text read>)".
    QTest::newRow("two choices, no checks") << 1 << false << false << "a3=24;a5=" << "3=24,5=" << "";
    QTest::newRow("two choices, double check") << 1 << false << true << "a3=24;a5=" << "3=24,5=" << " 3번(24)";
    QTest::newRow("no choice, space check") << 1 << true << false << "a3=24;a5=" << "3=24,5=" << " 5번()";
    QTest::newRow("both checks") << 1 << true << true << "a3=24;a5=;a45=135" << "3=24,5=,45=135"
                                 << " 3번(24), 5번(), 45번(135)";
    // A partly blank short answer raises nothing even with both boxes on. Only a fully blank one
    // counts for the space check (next row), and a starred digit counts only for the double check.
    QTest::newRow("period 2 short answer partly blank") << 2 << true << true << "a16=1_5" << "16=1 5" << "";
    QTest::newRow("period 2 short answer blank, space check") << 2 << true << false << "a17=___" << "17=   "
                                                              << " 17번(   )";
    QTest::newRow("period 2 short answer blank, no check") << 2 << false << true << "a17=___" << "17=   " << "";
    QTest::newRow("period 2 short digit twice, double check")
        << 2 << false << true << "a18=123;xshort.18.1=7" << "18=1*3" << " 18번(1*3)";
    QTest::newRow("period 2 short digit twice, space check")
        << 2 << true << false << "a18=123;xshort.18.1=7" << "18=1*3" << "";
    QTest::newRow("period 2 multiple choice next to short answers")
        << 2 << true << true << "a15=;a23=34" << "15=,23=34" << " 15번(), 23번(34)";
    // Question 20 is the last of period 4 and is still checked.
    QTest::newRow("period 4, questions beyond 20 are not checked")
        << 4 << true << true << "a20=12" << "20=12" << " 20번(12)";
  }
  void questionChecks() {
    QFETCH(int, period);
    QFETCH(bool, space);
    QFETCH(bool, doubled);
    QFETCH(QString, marks);
    QFETCH(QString, answers);
    QFETCH(QString, errors);
    // Grade 1, seed 11, and class 02 matching the selected class 2, so only the question checks
    // can add errors.
    cardgen::CardContent content = cardgen::RandomContent(1, period, 11);
    content.classText = "02";
    Apply(content, marks);
    ScriptedHost host;
    host.selectedClass = 2;
    host.space = space;
    host.doubled = doubled;
    QCOMPARE(Read(host, Draw(content)), 0);
    // Only the slots named in the answers column are compared.
    for (const QString& a : answers.split(',')) {
      const int q = a.section('=', 0, 0).toInt();
      QCOMPARE(QString::fromStdString(CurrentCard.answers[q - 1]), a.section('=', 1));
    }
    if (errors.isEmpty())
      QCOMPARE(host.faultyShown, std::vector<std::string>{});
    else
      QCOMPARE(host.faultyShown, std::vector<std::string>{errors.toStdString()});
  }

  // Period 2 numbers its blocks from questions 1, 11 and 23 whatever their
  // sizes; other periods run on. Short answers replace what a block put there.
  void blockStarts_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("blocks");  // num,col,lin of each block
    QTest::addColumn<QString>("filled");  // questions that get an answer
    // Period 2: 3 questions from 1, 2 from 11 and 2 from 23 give 1-3, 11-12 and 23-24.
    QTest::newRow("period 2, short blocks") << 2 << "3,30,1;2,24,1;2,24,7" << "1-3,11-12,23-24";
    // A 12-question block 1 covers 1-12. Block 2's single question at 11 falls inside it, and
    // block 3 has none.
    QTest::newRow("period 2, block 1 runs into block 2") << 2 << "12,30,1;1,24,1;0,0,0" << "1-12";
    // Column 0 removes block 2 without using its 5 numbers, so block 3's 4 questions take 4-7.
    QTest::newRow("period 3, block 2 absent") << 3 << "3,30,1;5,0,1;4,24,1" << "1-7";
    // A line of 0 removes block 1 the same way, and block 2 then numbers from 1.
    QTest::newRow("period 3, block line below 1") << 3 << "3,30,0;2,24,1;0,0,0" << "1-2";
  }
  void blockStarts() {
    QFETCH(int, period);
    QFETCH(QString, blocks);
    QFETCH(QString, filled);
    PeriodLayout& L = CardLayout.at(1, period);
    const QStringList b = blocks.split(';');
    // Rows hold the blocks and columns hold num, col and lin, the order the blocks string writes
    // them in.
    int* fields[3][3] = {{&L.munhang1_num, &L.munhang1_col, &L.munhang1_lin},
                         {&L.munhang2_num, &L.munhang2_col, &L.munhang2_lin},
                         {&L.munhang3_num, &L.munhang3_col, &L.munhang3_lin}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) *fields[i][j] = b[i].split(',')[j].toInt();
    cardgen::CardContent content = cardgen::RandomContent(1, period, 3);
    // Every one-character answer becomes "5", so any slot a block fills reads "5". Longer texts,
    // such as short answers, keep their content.
    for (auto& a : content.answers)
      if (a.size() == 1) a = "5";
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    // The result and the dialogs are not checked; only the decoded slots matter.
    Read(host, Draw(content));
    std::set<int> expected;
    for (const QString& range : filled.split(',')) {
      const int from = range.section('-', 0, 0).toInt(), to = range.section('-', -1).toInt();
      for (int q = from; q <= to; ++q) expected.insert(q);
    }
    // Period 2's short-answer questions keep the drawn text, whatever the blocks put in those
    // slots.
    const std::set<int> shortQuestions = {16, 17, 18, 19, 20, 21, 22, 29, 30};
    for (int q = 1; q <= kAnswerSlots; ++q) {
      const std::string& a = CurrentCard.answers[q - 1];
      if (period == 2 && shortQuestions.count(q))
        QCOMPARE(a, content.answers[q - 1]);
      else
        QVERIFY2(a == (expected.count(q) ? "5" : ""), qPrintable(QString("question %1: %2").arg(q).arg(a.c_str())));
    }
  }

  // A layout whose blocks ask for more than 60 questions reads up to slot 60
  // and reports the layout as faulty.
  void layoutBeyondSixtySlots() {
    PeriodLayout& L = CardLayout.at(1, 1);
    L.munhang3_num = 30;  // 20 + 20 + 30
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 9);
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    // Answer 0 stores after the faulty dialog, whose list is just the layout error after the
    // leading space.
    host.faultyAnswers = {0};
    QCOMPARE(Read(host, Draw(content)), 0);
    QCOMPARE(host.faultyShown, std::vector<std::string>{std::string(" ") + kLayoutTooLongError});
    QCOMPARE(host.stored, 1);
    // Slot 60, the last one, is still decoded.
    QCOMPARE(CurrentCard.answers[59], content.answers[59]);
  }

  // Layout values at the ends of the int range (a broken or hostile
  // omr_setup.ini) read as bubbles off the grid, without overflow or a walk over
  // every question of a huge block.
  void extremeLayoutValues() {
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 6);
    content.classText = "12";
    content.numberText = "03";
    content.answers[0] = "1";
    // Drawn with the fixture layout; the changes below apply only to reading.
    const auto card = Draw(content);
    PeriodLayout& L = CardLayout.at(1, 1);
    L.skip_ban_col = INT32_MAX;      // the units digit of the class lies off the card
    L.skip_bun_lin = INT32_MAX;      // choices after the first lie off the card
    L.skip_yh_lin = INT32_MIN;
    L.munhang1_num = INT32_MAX;      // runs into the 60 slots
    L.skip_munhang_lin = INT32_MAX;  // every question after the first lies off the card
    L.skip_munhang_col = INT32_MAX;  // choices after the first lie off the card
    L.munhang2_col = -5;
    L.munhang2_num = INT32_MAX;
    ScriptedHost host;
    host.selectedClass = 12;
    QCOMPARE(Read(host, card), 0);
    // Class 12 keeps its tens digit 1 because only the units column is off the card. Number 03
    // keeps choice 0 on the first line and reads choice 3, which lies past it, as blank.
    QCOMPARE(CurrentCard.classText, std::string("1 "));
    QCOMPARE(CurrentCard.numberText, std::string("0 "));
    QCOMPARE(CurrentCard.answers[0], std::string("1"));
    // Huge block counts must stop at the slot limit, and every question after the first lies off
    // the card, so all later slots stay empty.
    for (int q = 2; q <= kAnswerSlots; ++q) QCOMPARE(CurrentCard.answers[q - 1], std::string());
    // Exactly one faulty dialog appears, and its list includes the layout error.
    QCOMPARE(host.faultyShown.size(), size_t(1));
    QVERIFY(host.faultyShown[0].find(kLayoutTooLongError) != std::string::npos);
  }

  // Every reader key and every kind of layout key at the ends of the int
  // range, just below 0 and far past any page, through the reading of a whole
  // card of a period that reads it: nothing overflows (the sanitizer build
  // checks every row) and a sensitivity outside the form's list reads as its
  // nearest end instead of leaving every bubble unread.
  void extremeSettingValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    // Fourteen reader keys come first, then every period field by its key, then four short-answer
    // keys, and each key gets the five values.
    QStringList keys = {"scaner",    "side",       "dpi",        "time_sen",    "mark_sen",
                        "time_start", "time_last", "time_left",  "time_right",  "start_line",
                        "line_height", "mark_width", "mark_height", "mark_num"};
    for (const PeriodField& f : kPeriodFieldTable) keys << f.key;
    keys << "ju_col" << "ju_lin" << "skip_ju_col" << "skip_ju_lin";
    // 200000000 lies far past any page but still fits in int32_t, so every value converts exactly.
    const double values[] = {INT32_MIN, -5, 0, 200000000, INT32_MAX};
    for (const QString& key : keys)
      for (const double v : values) QTest::addRow("%s=%.0f", qPrintable(key), v) << key << v;
    // start_line and line_height also get ±1e300, beyond any integer type.
    for (const char* real : {"start_line", "line_height"})
      for (const double v : {-1e300, 1e300}) QTest::addRow("%s=%g", real, v) << QString(real) << v;
  }
  void extremeSettingValues() {
    QFETCH(QString, key);
    QFETCH(double, value);
    // gwa keys are subject-code fields, which only a period-5 card has; other keys use a grade 2,
    // period 2 card.
    const bool subjectCode = key.startsWith("gwa") || key.startsWith("skip_gwa");
    const cardgen::CardContent content = cardgen::RandomContent(2, subjectCode ? 5 : 2, 17);
    // Drawn before any setting changes, so the page stays a valid card.
    const auto card = Draw(content);

    ReaderSettingsRecord& s = ReaderSettings;
    const std::map<QString, int32_t*> reader = {
        {"scaner", &s.scaner},         {"side", &s.side},           {"dpi", &s.dpi},
        {"time_sen", &s.time_sen},     {"mark_sen", &s.mark_sen},   {"time_start", &s.time_start},
        {"time_last", &s.time_last},   {"time_left", &s.time_left}, {"time_right", &s.time_right},
        {"mark_width", &s.mark_width}, {"mark_height", &s.mark_height}, {"mark_num", &s.mark_num}};
    GradeLayout& grade = CardLayout.grades[1];
    // Only the first entry of ju_col and ju_lin is changed.
    const std::map<QString, int32_t*> shortAnswers = {{"ju_col", &grade.ju_col[0]},
                                                      {"ju_lin", &grade.ju_lin[0]},
                                                      {"skip_ju_col", &grade.skip_ju_col},
                                                      {"skip_ju_lin", &grade.skip_ju_lin}};
    if (key == "start_line") {
      s.start_line = value;
    } else if (key == "line_height") {
      s.line_height = value;
    } else if (reader.count(key)) {
      *reader.at(key) = int32_t(value);
    } else if (shortAnswers.count(key)) {
      *shortAnswers.at(key) = int32_t(value);
    } else {
      const auto f = std::find_if(kPeriodFieldTable.begin(), kPeriodFieldTable.end(),
                                  [&](const PeriodField& f) { return key == f.key; });
      QVERIFY(f != kPeriodFieldTable.end());
      // Writes the period field through the table's member pointer, in the layout of the card's
      // grade and period.
      CardLayout.at(2, content.period).*f->member = int32_t(value);
    }

    ScriptedResponder responder;  // the external reader that cannot be loaded says so
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    const int result = Read(host, card);
    // Only the scaner key may fail, with -2, when it selects the external reader that cannot load.
    QVERIFY(result == 0 || (key == "scaner" && result == -2));
    // The sensitivities must not change what is read: the card stores with its class, its number
    // and every answer of the period.
    if (key == "time_sen" || key == "mark_sen") {
      QCOMPARE(host.stored, 1);
      QCOMPARE(host.storedCard.classText, content.classText);
      QCOMPARE(host.storedCard.numberText, content.numberText);
      for (int q = 1; q <= kQuestions[content.period - 1]; ++q)
        QCOMPARE(host.storedCard.answers[q - 1], ExpectedAnswer(card, q));
    }
  }

  void electiveWithoutColumnReadsOne() {
    cardgen::CardContent content = cardgen::RandomContent(1, 2, 4);
    content.elective = '2';
    const auto card = Draw(content);
    // Set after drawing, so the page has choice 2 marked, yet the reader, having no elective
    // column, gives "1".
    CardLayout.at(1, 2).yh_col = 0;
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    Read(host, card);
    QCOMPARE(host.stored, 1);
    QCOMPARE(CurrentCard.electiveText, std::string("1"));
  }

  // After the faulty-card dialog saved its edits the checks run again on the
  // fields only: blank answers no longer count, a wrong class still does.
  void laterPassesCheckFieldsOnly() {
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 21);
    content.classText = "04";
    content.answers[4] = "";
    ScriptedHost host;
    host.selectedClass = 3;
    host.space = true;
    // Trace: pass 1 lists the wrong class and blank question 5, and answer 0 runs the first edit,
    // which changes nothing. Pass 2 checks fields only and lists the class alone, and answer 0
    // runs the second edit, which sets class 03. Pass 3 finds nothing and stores.
    host.faultyAnswers = {0, 0};
    int edits = 0;
    host.edit = [&] {
      if (++edits == 2) CurrentCard.classText = "03";
    };
    QCOMPARE(Read(host, Draw(content)), 0);
    const std::string wrongClass = " 선택한 (3)반과 마킹한(04)반이 틀립니다.";
    QCOMPARE(host.faultyShown, (std::vector<std::string>{wrongClass + ", 5번()", wrongClass}));
    QCOMPARE(host.stored, 1);
    QCOMPARE(host.storedCard.classText, std::string("03"));
    // The blank answer is stored as it was read.
    QCOMPARE(host.storedCard.answers[4], std::string());
  }

  void dialogResults_data() {
    QTest::addColumn<QString>("page");  // clean, faulty, nomarks, wrongcount
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("storeResult");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");
    // Answer 1 or any unknown value skips. Answer 2 stops with -2 at the faulty dialog and with -1
    // at the timing dialog, and the store's own -2 is passed back after the card is stored.
    QTest::newRow("faulty card skipped") << "faulty" << 1 << 0 << 0 << 0;
    QTest::newRow("faulty card stops") << "faulty" << 2 << 0 << -2 << 0;
    QTest::newRow("faulty card closed otherwise") << "faulty" << 7 << 0 << 0 << 0;
    QTest::newRow("no timing marks, skipped") << "nomarks" << 1 << 0 << 0 << 0;
    QTest::newRow("no timing marks, stops") << "nomarks" << 2 << 0 << -1 << 0;
    QTest::newRow("wrong mark count, stops") << "wrongcount" << 2 << 0 << -1 << 0;
    QTest::newRow("storing stops the run") << "clean" << 1 << -2 << -2 << 1;
  }
  void dialogResults() {
    QFETCH(QString, page);
    QFETCH(int, answer);
    QFETCH(int, storeResult);
    QFETCH(int, result);
    QFETCH(int, stored);
    cardgen::CardContent content = cardgen::RandomContent(2, 3, 8);
    cardgen::Degradation d;
    // A blank number makes the card faulty.
    if (page == "faulty") content.numberText = "  ";
    if (page == "wrongcount") {
      // Splitting one timing mark at column 12 gives a wrong count.
      d.brokenMarkColumn = 12;
      d.broken = cardgen::BrokenMark::Split;
    }
    auto card = Draw(content, 100, d);
    // An empty 850 x 1169 page has no timing marks.
    if (page == "nomarks") card.page = PageImage(850, 1169);
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    // Both queues get the answer, since only one kind of dialog appears per row.
    host.faultyAnswers = {answer};
    host.timingAnswers = {answer};
    host.storeResult = storeResult;
    QCOMPARE(Read(host, card), result);
    QCOMPARE(host.stored, stored);
  }

  void timingMarkFailures_data() {
    QTest::addColumn<int>("broken");  // 0 none drawn at all, else a BrokenMark
    QTest::addColumn<QString>("error");
    QTest::newRow("no timing marks") << -1 << " 타이밍 마크를 찾을 수 없음 (용지 방향 확인)";
    QTest::newRow("a mark split in two")
        << int(cardgen::BrokenMark::Split)
        << " 타이밍 마크 40개가 정상인데 41개로 인식함, 검정색 타이밍 마크 사이에 낙서가 있거나 타이밍 박스 중간이 "
           "흰색으로 잘못 스캔되었는지 확인";
    QTest::newRow("a mark too short")
        << int(cardgen::BrokenMark::TooShort)
        << " 타이밍 마크 40개가 정상인데 39개로 인식함, 검정색 타이밍 마크 사이에 낙서가 있거나 타이밍 박스 중간이 "
           "흰색으로 잘못 스캔되었는지 확인";
  }
  void timingMarkFailures() {
    QFETCH(int, broken);
    QFETCH(QString, error);
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 2);
    cardgen::Degradation d;
    // Column 7 is broken when a kind of break is given; for -1 the blank page is used instead.
    d.brokenMarkColumn = 7;
    if (broken >= 0) d.broken = cardgen::BrokenMark(broken);
    auto card = Draw(content, 100, d);
    if (broken < 0) card.page = PageImage(850, 1169);
    ScriptedHost host;
    host.selectedClass = std::stoi(content.classText);
    QCOMPARE(Read(host, card), 0);
    // A split mark reads as 41 marks and a short one as 39, against the normal 40; neither reaches
    // the faulty dialog or a store.
    QCOMPARE(host.timingShown, std::vector<std::string>{error.toStdString()});
    QCOMPARE(host.faultyShown, std::vector<std::string>{});
    QCOMPARE(host.stored, 0);
    // A wrong count frames the whole grid: unmarked boxes silver, marked red.
    QCOMPARE(host.silverPixels > 0, broken >= 0);
    QCOMPARE(host.redPixels > 0, broken >= 0);
  }

  // A 1,700 x 2,338 page at 200 dpi is read as 850 x 1,169 and decodes as its
  // 100-dpi twin.
  void twoHundredDpiPageReadsAsItsTwin_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    QTest::newRow("period 2 with short answers") << 1 << 2;
    QTest::newRow("period 5 with two-digit codes") << 3 << 5;
    QTest::newRow("period 1") << 2 << 1;
  }
  void twoHundredDpiPageReadsAsItsTwin() {
    QFETCH(int, grade);
    QFETCH(int, period);
    const cardgen::CardContent content = cardgen::RandomContent(grade, period, 77);
    ScriptedHost at100, at200;
    at100.selectedClass = at200.selectedClass = std::stoi(content.classText);
    // dpi 0 reads the 100-dpi page as it is, while dpi 1 reads the 200-dpi page, which is stored
    // at half size.
    ReaderSettings.dpi = 0;
    Read(at100, Draw(content, 100));
    const auto big = Draw(content, 200);
    QCOMPARE(big.page.width(), 1700);
    QCOMPARE(big.page.height(), 2338);
    ReaderSettings.dpi = 1;
    Read(at200, big);
    QCOMPARE(at200.stored, 1);
    // 1700 / 2 = 850 and 2338 / 2 = 1169, so the stored page is the halved one.
    QCOMPARE(at200.pageWidth, 850);
    QCOMPARE(at200.pageHeight, 1169);
    const AnswerCard &a = at100.storedCard, &b = at200.storedCard;
    QCOMPARE(b.classText, a.classText);
    QCOMPARE(b.numberText, a.numberText);
    QCOMPARE(b.electiveText, a.electiveText);
    QCOMPARE(b.subject1Text, a.subject1Text);
    QCOMPARE(b.subject2Text, a.subject2Text);
    // Every decoded field must match the 100-dpi read, not only the content.
    QCOMPARE(b.answers, a.answers);
  }

  // The page callback turns the reading's result into the stop flag and counts
  // the page after its dialogs have shown its number.
  void pageCallback_data() {
    QTest::addColumn<bool>("marks");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("stop");
    QTest::newRow("stored") << true << 1 << 0;
    QTest::newRow("skipped at the timing dialog") << false << 1 << 0;
    QTest::newRow("stopped at the timing dialog") << false << 2 << 1;
  }
  void pageCallback() {
    QFETCH(bool, marks);
    QFETCH(int, answer);
    QFETCH(int, stop);
    cardgen::CardContent content = cardgen::RandomContent(1, 4, 5);
    auto card = Draw(content);
    // Without marks, the timing dialog decides: 1 skips and 2 stops.
    if (!marks) card.page = PageImage(850, 1169);
    ScriptedHost host;
    // Period index 3 is period 4, the period drawn. OnScannedPage is called without Read, so the
    // grade and period are set here.
    host.period = 3;
    host.selectedClass = std::stoi(content.classText);
    host.timingAnswers = {answer};
    Work.Grade = 1;
    PageNumber = 3;
    // 77 is neither 0 nor 1, so the compare shows that the flag was written.
    uint8_t flag = 77;
    OnScannedPage(host, std::move(card.page), flag);
    QCOMPARE(int(flag), stop);
    // The page is counted once, from 3 to 4, after the timing dialog saw 3.
    QCOMPARE(PageNumber, 4);
    QCOMPARE(host.stored, marks ? 1 : 0);
    if (!marks) QCOMPARE(host.pageNumberShown, 3);
  }

  // Pages that cannot be read at all stop the run before anything is read.
  void unreadablePagesStopTheRun_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("message");
    // Period indexes run 0..4, so -1 and 5 both give the no-period message.
    QTest::newRow("no period chosen") << -1 << 1 << false << kNoPeriodError;
    QTest::newRow("period index 5") << 5 << 1 << false << kNoPeriodError;
    QTest::newRow("no grade") << 0 << 0 << false << kNoGradeError;
    QTest::newRow("external reader missing") << 0 << 1 << true << "외부 판독 모듈을 불러올 수 없어";
  }
  void unreadablePagesStopTheRun() {
    QFETCH(int, period);
    QFETCH(int, grade);
    QFETCH(bool, external);
    QFETCH(QString, message);
    ScriptedResponder responder;
    const auto card = Draw(cardgen::RandomContent(1, 1, 1));
    ScriptedHost host;
    host.period = period;
    Work.Grade = grade;
    if (external) {
      // Pointing the library path at a missing file and resetting makes the next load fail; scaner
      // 2 selects that external reader.
      qputenv(omrapi::kLibraryEnv, "/nonexistent/libomrapi.so");
      omrapi::Reset();
      ReaderSettings.scaner = 2;
    }
    // A marker value: the compare below expects ReadPage to leave it untouched.
    MarkGrid.markCount = 123;
    QCOMPARE(ReadPage(host, card.page.view()), -2);
    QCOMPARE(MarkGrid.markCount, 123);  // nothing was read
    // Exactly one message box must appear, captioned 오류 with the error flag, and its text must
    // start with the row's message.
    QCOMPARE(responder.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(responder.shown[0].text).startsWith(message));
    QCOMPARE(responder.shown[0].caption, std::string("오류"));
    QCOMPARE(responder.shown[0].flags, ui::kFlagError);
    QCOMPARE(host.stored + int(host.faultyShown.size() + host.timingShown.size()), 0);
    // Clears the library path and resets, so later tests do not inherit the failing path.
    qunsetenv(omrapi::kLibraryEnv);
    omrapi::Reset();
  }
};

QTEST_MAIN(ReadCardTest)
#include "tst_readcard.moc"
