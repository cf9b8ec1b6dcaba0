// Generated cards of the test layout, clean and degraded, read back through
// the engine at the positions of their fields.
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "reading/engine/engine.h"
#include "tests/support/cardgen.h"

using namespace cardgen;

// Lets Degradation values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Degradation)

namespace {

// Questions per period, indexed by period - 1; the fixture test needs both the number of distinct
// question numbers and the highest one to equal this.
const int kQuestions[kPeriods] = {45, 30, 45, 20, 40};

// Linear search by group name; qFatal ends the run when the name is absent, so callers use the
// reference without a check.
const FieldGroup& Group(const GeneratedCard& card, const std::string& name) {
  for (const FieldGroup& g : card.fields)
    if (g.name == name) return g;
  qFatal("no group %s", name.c_str());
}

// Sets level 0 and searches the marks the way card reading does.
void Locate(const PageView& page) {
  // Level 0 takes the mark settings, and the search runs on the time settings; the display is
  // cleared so nothing is drawn, and cleanup clears both pages again after each test.
  const ReaderSettingsRecord& s = ReaderSettings;
  SetSensitivityLevel(0, SensitivityThreshold(s.mark_sen), s.mark_num, s.mark_width, s.mark_height);
  PageBitmap = page;
  DisplayBitmap = {};
  LocateTimingMarks(SensitivityThreshold(s.time_sen), s.time_left, s.time_right, 1);
}

// Single groups give a choice index or a negative code, mask groups a bit mask, so one helper
// serves both kinds for the comparisons.
int32_t Read(const FieldGroup& g) {
  return g.single ? ReadSingleMark(g.column, g.line, g.count, g.step) : ReadMarkMask(g.column, g.line, g.count, g.step);
}

// Names of the groups whose read differs from the truth, with both values.
QStringList Mismatches(const GeneratedCard& card, const std::map<std::string, int>& overrides = {}) {
  QStringList bad;
  for (const FieldGroup& g : card.fields) {
    // A group named in overrides is compared against the given value instead of what ExpectedRead
    // derives from the content.
    const auto it = overrides.find(g.name);
    const int want = it != overrides.end() ? it->second : ExpectedRead(card.content, g);
    const int got = Read(g);
    // Each mismatch becomes "name: got != want", so a comparison with an empty list prints every
    // wrong group at once.
    if (got != want) bad << QStringLiteral("%1: %2 != %3").arg(QString::fromStdString(g.name)).arg(got).arg(want);
  }
  return bad;
}

}  // namespace

// init loads the fixture layout before each test, because some tests change CardLayout in place;
// cleanup drops the page globals so no later test starts with this test's pages.
class TestCards : public QObject {
  Q_OBJECT
 private slots:
  void init() { LoadFixture(); }
  void cleanup() {
    PageBitmap = {};
    DisplayBitmap = {};
  }

  void fixtureFieldsFitAndNeverOverlap() {
    for (int g = 1; g <= kGrades; ++g)
      for (int p = 1; p <= kPeriods; ++p) {
        const PeriodLayout& l = CardLayout.at(g, p);
        std::set<Bubble> seen;
        std::set<int> questions;
        for (const FieldGroup& f : CardFields(CardLayout, g, p)) {
          if (f.name.starts_with("answer.") || f.name.starts_with("short."))
            questions.insert(std::stoi(f.name.substr(f.name.find('.') + 1)));
          for (int i = 0; i < f.count; ++i) {
            const Bubble b = f.bubble(i);
            QVERIFY2(b.column >= 1 && b.column <= l.time_col && b.line >= 1 && b.line <= 60, f.name.c_str());
            QVERIFY2(seen.insert(b).second, qPrintable(QStringLiteral("grade %1 period %2: %3 overlaps")
                                                           .arg(g).arg(p).arg(QString::fromStdString(f.name))));
          }
        }
        QCOMPARE(int(questions.size()), kQuestions[p - 1]);
        QCOMPARE(*questions.rbegin(), kQuestions[p - 1]);
      }
  }

  void cleanCardsReadBack_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("dpi");
    // Two resolutions times every grade and period, each a separate row.
    for (int dpi : {100, 200})
      for (int g = 1; g <= kGrades; ++g)
        for (int p = 1; p <= kPeriods; ++p)
          QTest::addRow("grade %d period %d, %d dpi", g, p, dpi) << g << p << dpi;
  }
  void cleanCardsReadBack() {
    QFETCH(int, grade);
    QFETCH(int, period);
    QFETCH(int, dpi);
    // The seed grade * 10 + period gives each row its own repeatable content, e.g. 23 for grade 2,
    // period 3.
    const GeneratedCard card = DrawCard(CardLayout, ReaderSettings, RandomContent(grade, period, grade * 10 + period), dpi);
    QCOMPARE(card.page.width(), 850 * dpi / 100);
    // A 200 dpi card is halved to the 850 x 1169 page size that the reader's geometry expects; a
    // 100 dpi card is read as drawn.
    PageImage page = dpi == 200 ? HalvePage(card.page.view()) : PageImage::CopyOf(card.page.view());
    QCOMPARE(page.width(), 850);
    QCOMPARE(page.height(), 1169);
    Locate(page.view());
    // Card reading needs exactly the layout's time_col marks before any group is read.
    QCOMPARE(MarkGrid.markCount, CardLayout.at(grade, period).time_col);
    QCOMPARE(Mismatches(card), QStringList());
  }

  // A degraded grade-1 period-1 card: class 03, number 12, answer 1 is "2",
  // answer 2 is "4".
  void degradedCards_data() {
    QTest::addColumn<Degradation>("degradation");
    QTest::addColumn<int>("markSensitivity");
    QTest::addColumn<int>("marks");
    QTest::addColumn<QStringList>("changed");  // "group=read" where the read differs from the content

    // Builds a degradation that changes the stroke of one bubble only.
    auto stroke = [](Bubble b, Stroke s) {
      Degradation d;
      d.strokes[b] = s;
      return d;
    };
    // Bubbles of the fixture, grade 1 period 1: class tens digit 0 at (40, 1),
    // answer 1 at line 1 from column 30 toward the right edge.
    const Bubble classTensZero{40, 1}, answerOneChoiceTwo{29, 1};
    // Each degradation starts from its defaults and changes one thing, so each row tests a single
    // fault.
    Degradation shiftedDown, shiftedUp, noisy, erased, strayBubble, strayBand, split, shortMark, lightRow;
    shiftedDown.shiftY = 3;
    shiftedUp.shiftY = -2;
    noisy.noise = 0.01;
    erased.erased = {{27, 1}};  // answer 1, choice 4 rubbed out
    strayBubble.strays = {{313, 58, 318, 64}};  // over answer 2, choice 5 (mark 26 at x 312, line 2 at y 56)
    strayBand.strays = {{624, 22, 627, 33}};    // between timing marks 11 (x 612-619) and 10 (x 632-639)
    split.brokenMarkColumn = shortMark.brokenMarkColumn = lightRow.brokenMarkColumn = 7;
    split.broken = BrokenMark::Split;
    shortMark.broken = BrokenMark::TooShort;
    lightRow.broken = BrokenMark::LightRow;

    // Grade 1, period 1 has 40 timing marks; rows expecting 41 or 39 only check the count, because
    // the test returns before reading there.
    QTest::newRow("shifted down 3 px") << shiftedDown << 4 << 40 << QStringList{};
    QTest::newRow("shifted up 2 px") << shiftedUp << 4 << 40 << QStringList{};
    QTest::newRow("1% noise") << noisy << 4 << 40 << QStringList{};
    QTest::newRow("light mark read") << stroke(classTensZero, Stroke::Light) << 4 << 40 << QStringList{};
    // At mark sensitivity 1 the light stroke is not enough, so the class tens digit reads as -1,
    // no mark.
    QTest::newRow("light mark missed at sensitivity 1") << stroke(classTensZero, Stroke::Light) << 1 << 40
                                                        << QStringList{"class.0=-1"};
    QTest::newRow("partial mark read") << stroke(answerOneChoiceTwo, Stroke::Partial) << 4 << 40 << QStringList{};
    QTest::newRow("tick below the minimum") << stroke(answerOneChoiceTwo, Stroke::Tick) << 4 << 40
                                            << QStringList{"answer.1=0"};
    QTest::newRow("erasure residue ignored") << erased << 4 << 40 << QStringList{};
    // Answer 1 reads as a bit mask here: choice 2 gives 2 and the residue of choice 4 gives 8, so
    // 10.
    QTest::newRow("erasure residue read at sensitivity 9") << erased << 9 << 40 << QStringList{"answer.1=10"};
    // The stray mark adds choice 5 (16) to the written choice 4 (8), giving 24.
    QTest::newRow("stray mark in a bubble") << strayBubble << 4 << 40 << QStringList{"answer.2=24"};
    // The stray band is taken as one more mark and the split mark counts twice, while the
    // too-short mark is lost.
    QTest::newRow("stray mark between timing marks") << strayBand << 4 << 41 << QStringList{};
    QTest::newRow("timing mark split") << split << 4 << 41 << QStringList{};
    QTest::newRow("timing mark too short") << shortMark << 4 << 39 << QStringList{};
    QTest::newRow("timing mark with a light row") << lightRow << 4 << 40 << QStringList{};
  }
  void degradedCards() {
    QFETCH(Degradation, degradation);
    QFETCH(int, markSensitivity);
    QFETCH(int, marks);
    QFETCH(QStringList, changed);
    // Seed 7 fills the rest of the card, and the four fields the data rows rely on are then set by
    // hand.
    CardContent content = RandomContent(1, 1, 7);
    content.classText = "03";
    content.numberText = "12";
    content.answers[0] = "2";
    content.answers[1] = "4";
    const GeneratedCard card = DrawCard(CardLayout, ReaderSettings, content, 100, degradation);
    // Confirms that the fixture still puts these fields on the bubbles the data rows name, so a
    // layout change fails here and does not silently move the degradation.
    QCOMPARE(Group(card, "class.0").bubble(0), (Bubble{40, 1}));
    QCOMPARE(Group(card, "answer.1").bubble(1), (Bubble{29, 1}));
    // Only the mark sensitivity varies per row; Locate turns it into the level 0 threshold.
    ReaderSettings.mark_sen = markSensitivity;
    Locate(card.page.view());
    QCOMPARE(MarkGrid.markCount, marks);
    if (marks != CardLayout.at(1, 1).time_col) return;  // card reading stops at the count check
    std::map<std::string, int> overrides;
    // Splits each "group=read" entry at the first '=' into the name and the expected value.
    for (const QString& c : changed) overrides[c.section('=', 0, 0).toStdString()] = c.section('=', 1).toInt();
    QCOMPARE(Mismatches(card, overrides), QStringList());
  }

  void doubleMarksAndBlanks() {
    CardContent content = RandomContent(3, 5, 3);
    // A blank second character leaves number.1 unmarked, and the blank subject leaves subject2.0
    // unmarked; both read -1.
    content.numberText = "1 ";
    content.subject2 = "  ";
    // Two more marks on class.1 make three in one single-choice group, so it reads -2; the extra
    // answer.7 choice 4 sets bit 4 of the mask.
    content.extraMarks = {{"class.1", 0}, {"class.1", 9}, {"answer.7", 4}};
    const GeneratedCard card = DrawCard(CardLayout, ReaderSettings, content);
    Locate(card.page.view());
    QCOMPARE(Read(Group(card, "class.1")), -2);
    QCOMPARE(Read(Group(card, "number.1")), -1);
    QCOMPARE(Read(Group(card, "subject2.0")), -1);
    QVERIFY(Read(Group(card, "answer.7")) & 0b10000);
    QCOMPARE(Mismatches(card), QStringList());
  }

  // Layout values at the ends of the int range (a broken omr_setup.ini): the
  // groups lie where card reading looks for them, off the card past the int
  // range, and the card is drawn without them.
  void extremeLayoutValuesLieOffTheCard() {
    // CardLayout is changed in place; init reloads the fixture before the next test.
    PeriodLayout& l = CardLayout.at(1, 1);
    l.skip_ban_col = INT32_MAX;
    l.skip_bun_lin = INT32_MAX;
    l.skip_yh_lin = INT32_MIN;
    l.munhang1_num = INT32_MAX;
    l.skip_munhang_lin = INT32_MAX;
    l.skip_munhang_col = INT32_MAX;
    l.munhang2_col = -5;
    l.munhang2_num = INT32_MAX;
    CardContent content = RandomContent(1, 1, 6);
    content.classText = "12";
    const GeneratedCard card = DrawCard(CardLayout, ReaderSettings, content);
    QVERIFY(Group(card, "class.1").column < 1);
    QCOMPARE(Group(card, "number.0").step, INT32_MAX);
    QCOMPARE(Group(card, "number.0").bubble(1).line, 0);
    QCOMPARE(Group(card, "elective").step, INT32_MIN + 1);
    QCOMPARE(Group(card, "answer.1").step, INT32_MIN);
    QVERIFY(Group(card, "answer.1").bubble(1).column < 1);
    QCOMPARE(Group(card, "answer.1").bubble(2).column, 0);
    QCOMPARE(Group(card, "answer.2").line, 0);
    QCOMPARE(Group(card, "answer.60").line, 0);
    // Two class digits, two number digits, one elective and 60 answers: the groups stay in the
    // list even where they lie off the card.
    QCOMPARE(int(card.fields.size()), 2 + 2 + 1 + 60);
    Locate(card.page.view());
    // The timing marks are drawn as usual, so the grid still has its 40 marks.
    QCOMPARE(MarkGrid.markCount, 40);
    // The tens digit of "12" is read normally, while the units digit's group lies off the card and
    // reads -1.
    QCOMPARE(Read(Group(card, "class.0")), 1);
    QCOMPARE(Read(Group(card, "class.1")), -1);
  }

  void writtenBesideItsTruth() {
    QTemporaryDir dir;
    const GeneratedCard card = DrawCard(CardLayout, ReaderSettings, RandomContent(2, 2, 5));
    const std::string path = (dir.path() + "/card.bmp").toStdString();
    // WriteCard saves the image as BMP and the truth beside it at the same path plus ".txt".
    QVERIFY(WriteCard(card, path));
    QImage back(QString::fromStdString(path));
    QCOMPARE(back.size(), QSize(850, 1169));
    // After conversion to BGR888, rows 0, 30 and 600 must equal the page rows byte for byte, so
    // the page keeps its pixels in blue, green, red order.
    back = back.convertToFormat(QImage::Format_BGR888);
    const PageView v = card.page.view();
    for (int y : {0, 30, 600})
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.constScanLine(y)), v.width * 3),
               QByteArray(reinterpret_cast<const char*>(v.row(y)), v.width * 3));
    QFile truth(QString::fromStdString(path + ".txt"));
    QVERIFY(truth.open(QIODevice::ReadOnly));
    const QByteArray text = truth.readAll();
    // The truth text starts with the grade and period lines and has a "read." key for each group,
    // such as short 29.
    QVERIFY(text.startsWith("grade=2\nperiod=2\n"));
    QVERIFY(text.contains("\nread.short.29.2="));
  }
};

QTEST_APPLESS_MAIN(TestCards)
#include "tst_cards.moc"
