// Reading one card: error list, mark texts and the character rule.
#include <QtTest>

#include "reading/cardreader.h"
#include "reading/currentcard.h"

namespace {

// A host whose screen settings and dialog answers are set by the test.
class ScriptedHost : public CardReadingHost {
 public:
  // The four screen values are plain fields so a test can set them before a call, while the
  // dialogs always answer 1 and storing returns 0.
  int period = 0;
  int selectedClass = 1;
  bool space = false;
  bool doubled = false;
  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return selectedClass; }
  bool SpaceChecked() const override { return space; }
  bool DoubleChecked() const override { return doubled; }
  int ShowFaultyCardDialog() override { return 1; }
  int ShowTimingMarkDialog() override { return 1; }
  int StoreCard() override { return 0; }
};

}  // namespace

class CardReaderTest : public QObject {
  Q_OBJECT
 private slots:
  // ClearCardErrors leaves errorText as one space, and each AddCardError appends its entry with ",
  // " before every entry after the first. So " " becomes " 반" and then " 반, 번호, 3번(24)", and the
  // host's CardErrorCount is expected to count the three entries.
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

  // A space stands for an unmarked digit and a star for several marks. HasBlankOrDoubleMark must
  // see either one, HasDoubleMark only the star, and an empty text holds neither.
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

  // r is the decoded result for one column of count choices whose first choice prints as the digit
  // first. Results 0 to count-1 give first + r, so an elective with first 1 and r 1 gives '2'. -1
  // gives a space, and -2, any other negative and any r >= count give a star.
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
};

// Builds main without creating an application object.
QTEST_APPLESS_MAIN(CardReaderTest)
#include "tst_cardreader.moc"
