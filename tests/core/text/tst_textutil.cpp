#include <QtTest>

#include "core/cp949.h"
#include "core/textutil.h"
#include "tests/support/commalocale.h"

class TestTextUtil : public QObject {
  Q_OBJECT
 private slots:
  void textToHundredths_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("one decimal") << QByteArray("2.5") << 250;
    QTest::newRow("two decimals") << QByteArray("1.25") << 125;
    QTest::newRow("third decimal ignored") << QByteArray("1.256") << 125;
    QTest::newRow("integer") << QByteArray("3") << 300;
    QTest::newRow("no integer part") << QByteArray(".5") << 50;
    QTest::newRow("point only after") << QByteArray("1.") << 100;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("leading blanks") << QByteArray("  4.75") << 475;
    QTest::newRow("non-digit decimal counts 0") << QByteArray("1.x5") << 105;
    QTest::newRow("negative covers fraction") << QByteArray("-2.5") << -250;
    QTest::newRow("negative below one") << QByteArray("-0.5") << -50;
    QTest::newRow("largest that fits") << QByteArray("21474835.99") << 2147483599;
    QTest::newRow("too large refused") << QByteArray("21474837") << 0;
    QTest::newRow("sixteen digits refused") << QByteArray("1234567890123456.5") << 0;
    QTest::newRow("long zero prefix") << QByteArray("0000000000000000007.1") << 710;
  }
  void textToHundredths() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(TextToHundredths(text.toStdString()), expected);
  }

  // A number cell takes its text only when the whole of it is the number.
  void isNumberText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("decimal");
    QTest::newRow("digits") << QByteArray("20") << true << true;
    QTest::newRow("decimal point") << QByteArray("16.5") << false << true;
    QTest::newRow("decimal comma") << QByteArray("16,5") << false << false;
    QTest::newRow("exponent") << QByteArray("1e3") << false << false;
    QTest::newRow("blank") << QByteArray(" ") << false << false;
    QTest::newRow("blank after") << QByteArray("7 ") << false << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("minus") << QByteArray("-5") << true << false;
    QTest::newRow("plus") << QByteArray("+5") << false << false;
    QTest::newRow("minus alone") << QByteArray("-") << false << false;
    QTest::newRow("no whole part") << QByteArray(".5") << false << false;
    QTest::newRow("no decimals") << QByteArray("5.") << false << false;
    QTest::newRow("two points") << QByteArray("1.2.3") << false << false;
    QTest::newRow("line break") << QByteArray("3\n4") << false << false;
    QTest::newRow("largest int32") << QByteArray("2147483647") << true << true;
    QTest::newRow("past int32") << QByteArray("2147483648") << false << true;
  }
  void isNumberText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QFETCH(bool, decimal);
    QCOMPARE(IsNumberText(text.toStdString(), NumberForm::kWhole), whole);
    QCOMPARE(IsNumberText(text.toStdString(), NumberForm::kDecimal), decimal);
  }

  void hundredthsToText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero is blanks") << 0 << QByteArray("    ");
    QTest::newRow("2.5") << 250 << QByteArray(" 2.5");
    QTest::newRow("3") << 300 << QByteArray("   3");
    QTest::newRow("1.25") << 125 << QByteArray("1.25");
    QTest::newRow("100") << 10000 << QByteArray(" 100");
    QTest::newRow("negative") << -150 << QByteArray("-1.5");
  }
  void hundredthsToText() {
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(HundredthsToText(value)), expected);
  }

  // Points shown and read back under a desktop locale with a decimal comma
  // keep their value: 2.5 is written "2.5", never "2,5" (which reads as 2).
  void pointsRoundTripUnderACommaLocale() {
    const CommaDecimalLocale comma;
    QVERIFY_COMMA_LOCALE(comma);
    for (int value : {250, 125, 5, 300, -150, 9999, 10000}) {
      const std::string text = HundredthsToText(value);
      QVERIFY2(text.find(',') == std::string::npos, text.c_str());
      QCOMPARE(TextToHundredths(text), value);
    }
    QCOMPARE(HundredthsToText(250), std::string(" 2.5"));
    QCOMPARE(TextToHundredths("2,5"), 200);  // only '.' is a decimal point
  }

  void maskToDigits_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << 0 << QByteArray("");
    QTest::newRow("bits 0 2 4") << 0b10101 << QByteArray("135");
    QTest::newRow("all five") << 31 << QByteArray("12345");
    QTest::newRow("higher bits ignored") << (0b100000 | 0b10) << QByteArray("2");
    QTest::newRow("negative mask") << -1 << QByteArray("12345");
  }
  void maskToDigits() {
    QFETCH(int, mask);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(MaskToDigits(mask)), expected);
  }

  void parseLeadingInt_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("stops at letter") << QByteArray("12x") << 3 << 12;
    QTest::newRow("n 100 gives 0") << QByteArray("12x") << 100 << 0;
    QTest::newRow("n 99 reads") << QByteArray("12x") << 99 << 12;
    QTest::newRow("first n bytes only") << QByteArray("12345") << 2 << 12;
    QTest::newRow("text shorter than n") << QByteArray("7") << 5 << 7;
    QTest::newRow("blanks and sign") << QByteArray("  -42") << 5 << -42;
    QTest::newRow("plus sign") << QByteArray("+8") << 2 << 8;
    QTest::newRow("no digits") << QByteArray("ab") << 2 << 0;
    QTest::newRow("n zero") << QByteArray("5") << 0 << 0;
    QTest::newRow("negative n") << QByteArray("5") << -3 << 0;
    QTest::newRow("int32 max") << QByteArray("2147483647") << 10 << 2147483647;
    QTest::newRow("overflow refused") << QByteArray("2147483648") << 10 << 0;
    QTest::newRow("long overflow refused") << QByteArray("99999999999999999999") << 20 << 0;
  }
  void parseLeadingInt() {
    QFETCH(QByteArray, text);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(ParseLeadingInt(text.toStdString(), n), expected);
  }

  void extractField_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("middle") << "a,b,c" << 2 << "b";
    QTest::newRow("last") << "a,b,c" << 3 << "c";
    QTest::newRow("past the end") << "a,b,c" << 4 << "";
    QTest::newRow("empty field") << "a,,c" << 2 << "";
    QTest::newRow("line ends skipped") << "a\r\n" << 1 << "a";
    QTest::newRow("line end inside field") << "a\rb,c" << 1 << "ab";
    QTest::newRow("korean") << "101,국어,1등급" << 2 << "국어";
    QTest::newRow("trailing separator") << "a," << 2 << "";
    QTest::newRow("field zero") << "a,b" << 0 << "";
  }
  void extractField() {
    QFETCH(QString, line);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(ExtractField(line.toStdString(), ',', n)), expected);
  }
  void extractFieldKeeps491Bytes() {
    std::string longField(600, 'x');
    QCOMPARE(ExtractField("a," + longField + ",b", ',', 2), std::string(491, 'x'));
    QCOMPARE(ExtractField(longField + ",b", ',', 2), std::string("b"));
    // 245 syllables are 490 bytes; the next one would split at byte 491.
    std::string korean;
    for (int i = 0; i < 300; ++i) korean += "가";
    std::string f = ExtractField(korean, ',', 1);
    QCOMPARE(cp949::ByteLength(f), size_t(490));
  }

  void copyTrimmed_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only blanks") << "    " << 10 << "";
    QTest::newRow("ab and two blanks, n 3") << "ab  " << 3 << "ab";
    QTest::newRow("cut then trim") << "abc def" << 4 << "abc";
    QTest::newRow("leading blanks kept") << "  ab" << 10 << "  ab";
    QTest::newRow("cut never splits a syllable") << "가나다" << 5 << "가나";
    QTest::newRow("exact syllables") << "가나다" << 6 << "가나다";
    QTest::newRow("fifty bytes") << QString(30, QChar(u'가')) << 50 << QString(25, QChar(u'가'));
    QTest::newRow("n zero") << "abc" << 0 << "";
  }
  void copyTrimmed() {
    QFETCH(QString, source);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(CopyTrimmed(source.toStdString(), n)), expected);
  }
  void copyTrimmedStopsAtNul() { QCOMPARE(CopyTrimmed(std::string("ab\0cd", 5), 10), std::string("ab")); }

  void findChar_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << QByteArray("abc") << 'x' << 0;
    QTest::newRow("first byte") << QByteArray("abc") << 'a' << 1;
    QTest::newRow("first of two") << QByteArray("a.b.c") << '.' << 2;
    QTest::newRow("empty") << QByteArray("") << 'a' << 0;
  }
  void findChar() {
    QFETCH(QByteArray, text);
    QFETCH(char, c);
    QFETCH(int, expected);
    QCOMPARE(FindChar(text.toStdString(), c), expected);
  }

  void repeatedAndFilled_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("repeatedLength");
    QTest::addColumn<int>("filledLength");
    QTest::newRow("zero") << 0 << 0 << 0;
    QTest::newRow("some") << 5 << 5 << 5;
    QTest::newRow("254 fits") << 254 << 254 << 254;
    QTest::newRow("255 gives one copy") << 255 << 1 << 255;
    QTest::newRow("negative") << -1 << 0 << 0;
  }
  void repeatedAndFilled() {
    QFETCH(int, n);
    QFETCH(int, repeatedLength);
    QFETCH(int, filledLength);
    QCOMPARE(RepeatedChar(n, '-'), std::string(repeatedLength, '-'));
    std::string buf = "old content";
    QCOMPARE(FillChars(buf, n, '*'), std::string(filledLength, '*'));
  }

  void removeChar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks inside") << " 2 .5 " << "2.5";
    QTest::newRow("none") << "abc" << "abc";
    QTest::newRow("all") << "   " << "";
    QTest::newRow("korean kept") << "홍 길동" << "홍길동";
  }
  void removeChar() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::string s = text.toStdString();
    QCOMPARE(QString::fromStdString(RemoveChar(s, ' ')), expected);
    QCOMPARE(QString::fromStdString(s), expected);
  }

  void trimTrailingChar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only that char") << "   " << "";
    QTest::newRow("trailing") << "ab  " << "ab";
    QTest::newRow("leading kept") << "  ab" << "  ab";
    QTest::newRow("inner kept") << "a b " << "a b";
  }
  void trimTrailingChar() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::string s = text.toStdString();
    QCOMPARE(QString::fromStdString(TrimTrailingChar(s, ' ')), expected);
  }
};

QTEST_APPLESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
