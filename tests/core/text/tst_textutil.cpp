/*
 * Tests the text helpers used for cells and stored fields. They parse and print point values held
 * as integer hundredths, and check that a text is a whole or decimal number within a range. They
 * also fold text onto one line, and extract, cut and trim fields by CP949 byte length. Each test
 * is table-driven: a _data slot lists named rows, and the slot of the same name compares the
 * helper's result for each row. ControlKind is declared a metatype so it can be a data column.
 */
#include <QtTest>

#include "core/cp949.h"
#include "core/textutil.h"
#include "tests/support/commalocale.h"

Q_DECLARE_METATYPE(ControlKind)

class TestTextUtil : public QObject {
  Q_OBJECT
 private slots:
  void textToHundredths_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("one decimal") << QByteArray("2.5") << 250;
    QTest::newRow("two decimals") << QByteArray("1.25") << 125;
    // Digits past the second decimal are cut, not rounded, so 1.256 gives 125.
    QTest::newRow("third decimal ignored") << QByteArray("1.256") << 125;
    QTest::newRow("integer") << QByteArray("3") << 300;
    QTest::newRow("no integer part") << QByteArray(".5") << 50;
    QTest::newRow("point only after") << QByteArray("1.") << 100;
    // Text with no digits, or no text at all, reads as 0.
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("leading blanks") << QByteArray("  4.75") << 475;
    // A non-digit in the first decimal place counts as 0 and reading goes on: the digits 1, 0 and
    // 5 give 105.
    QTest::newRow("non-digit decimal counts 0") << QByteArray("1.x5") << 105;
    // The minus covers the fraction too, so -2.5 is -250, not -150.
    QTest::newRow("negative covers fraction") << QByteArray("-2.5") << -250;
    QTest::newRow("negative below one") << QByteArray("-0.5") << -50;
    // 21474835.99 times 100 is 2147483599, still under the int32 top of 2147483647.
    QTest::newRow("largest that fits") << QByteArray("21474835.99") << 2147483599;
    // 21474837 times 100 is 2147483700, past the int32 top, so the result is 0 rather than a
    // wrapped value.
    QTest::newRow("too large refused") << QByteArray("21474837") << 0;
    QTest::newRow("sixteen digits refused") << QByteArray("1234567890123456.5") << 0;
    // Leading zeros do not count toward the digit limit that refuses the sixteen-digit row.
    QTest::newRow("long zero prefix") << QByteArray("0000000000000000007.1") << 710;
  }
  void textToHundredths() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(TextToHundredths(text.toStdString()), expected);
  }

  // A number cell takes its text when it is a number: blanks around it and a
  // leading minus belong to it, nothing else does.
  void isNumberText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("decimal");
    // The whole form takes only digits with an optional leading minus. The decimal form also takes
    // one point with digits on both sides.
    QTest::newRow("digits") << QByteArray("20") << true << true;
    QTest::newRow("decimal point") << QByteArray("16.5") << false << true;
    QTest::newRow("decimal comma") << QByteArray("16,5") << false << false;
    QTest::newRow("exponent") << QByteArray("1e3") << false << false;
    QTest::newRow("blank") << QByteArray(" ") << false << false;
    // Only blanks around the number are allowed; a tab or a line break makes it not a number.
    QTest::newRow("blank after") << QByteArray("7 ") << true << true;
    QTest::newRow("blanks around a decimal") << QByteArray(" 85 ") << true << true;
    QTest::newRow("blanks around a negative decimal") << QByteArray("  -16.5 ") << false << true;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("minus") << QByteArray("-5") << true << true;
    QTest::newRow("minus then a blank") << QByteArray("- 5") << false << false;
    QTest::newRow("two minus signs") << QByteArray("--5") << false << false;
    QTest::newRow("minus after") << QByteArray("5-") << false << false;
    QTest::newRow("plus") << QByteArray("+5") << false << false;
    QTest::newRow("minus alone") << QByteArray("-") << false << false;
    QTest::newRow("no whole part") << QByteArray(".5") << false << false;
    QTest::newRow("no decimals") << QByteArray("5.") << false << false;
    QTest::newRow("two points") << QByteArray("1.2.3") << false << false;
    QTest::newRow("line break") << QByteArray("3\n4") << false << false;
    QTest::newRow("tab after") << QByteArray("3\t") << false << false;
    QTest::newRow("blank inside") << QByteArray("8 5") << false << false;
    // The form check ignores size; NumberWithin decides the range.
    QTest::newRow("past int32 is still a number") << QByteArray("2147483648") << true << true;
  }
  void isNumberText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QFETCH(bool, decimal);
    QCOMPARE(IsNumberText(text.toStdString(), NumberForm::kWhole), whole);
    QCOMPARE(IsNumberText(text.toStdString(), NumberForm::kDecimal), decimal);
  }

  // Whether a number fits a cell's range, its fraction counted.
  void numberWithin_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    QTest::addColumn<bool>("within");
    QTest::newRow("inside") << QByteArray("85") << qint64(0) << qint64(999) << true;
    QTest::newRow("the highest") << QByteArray("999") << qint64(0) << qint64(999) << true;
    // Zero decimals keep 999.00 at the top, while one hundredth more, 999.01, is out.
    QTest::newRow("the highest with zero decimals") << QByteArray("999.00") << qint64(0) << qint64(999) << true;
    QTest::newRow("a fraction above the highest") << QByteArray("999.01") << qint64(0) << qint64(999) << false;
    QTest::newRow("fraction under the highest") << QByteArray("998.99") << qint64(0) << qint64(999) << true;
    QTest::newRow("above") << QByteArray("1000") << qint64(0) << qint64(999) << false;
    // Minus zero counts as zero, so it meets a lowest of 0.
    QTest::newRow("minus zero") << QByteArray("-0") << qint64(0) << qint64(999) << true;
    QTest::newRow("a fraction below zero") << QByteArray("-0.5") << qint64(0) << qint64(999) << false;
    QTest::newRow("the lowest negative") << QByteArray("-10000") << qint64(-10000) << qint64(10000) << true;
    QTest::newRow("a fraction below the lowest") << QByteArray("-10000.5") << qint64(-10000) << qint64(10000) << false;
    QTest::newRow("a fraction above the highest positive") << QByteArray("10000.5") << qint64(-10000) << qint64(10000)
                                                           << false;
    QTest::newRow("blanks around") << QByteArray(" -3 ") << qint64(-5) << qint64(5) << true;
    QTest::newRow("leading zeros") << QByteArray("000000000000000000012345") << qint64(0) << qint64(99999) << true;
    QTest::newRow("largest int32") << QByteArray("2147483647") << qint64(INT32_MIN) << qint64(INT32_MAX) << true;
    // One past either int32 end is out, and so is a thirty-digit number, rather than wrapping into
    // range.
    QTest::newRow("past int32") << QByteArray("2147483648") << qint64(INT32_MIN) << qint64(INT32_MAX) << false;
    QTest::newRow("smallest int32") << QByteArray("-2147483648") << qint64(INT32_MIN) << qint64(INT32_MAX) << true;
    QTest::newRow("below int32") << QByteArray("-2147483649") << qint64(INT32_MIN) << qint64(INT32_MAX) << false;
    QTest::newRow("thirty digits") << QByteArray("123456789012345678901234567890") << qint64(INT32_MIN)
                                   << qint64(INT32_MAX) << false;
    QTest::newRow("above a positive lowest") << QByteArray("2") << qint64(1) << qint64(99) << true;
    QTest::newRow("a fraction under a positive lowest") << QByteArray("0.9") << qint64(1) << qint64(99) << false;
  }
  void numberWithin() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    QFETCH(bool, within);
    // NumberWithin is only given text that already passes the decimal check.
    QVERIFY(IsNumberText(text.toStdString(), NumberForm::kDecimal));
    QCOMPARE(NumberWithin(text.toStdString(), low, high), within);
  }

  // A text brought onto one line: breaks and tabs become one blank each,
  // other control characters go.
  void oneLineText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<ControlKind>("kind");  // what a refusal names; HoldsControlChar unless none
    QTest::newRow("plain") << "김철수" << "김철수" << ControlKind::kNone;
    QTest::newRow("line break") << "김\n철수" << "김 철수" << ControlKind::kLineBreak;
    QTest::newRow("line break before a remark") << "이영희\n(전학)" << "이영희 (전학)" << ControlKind::kLineBreak;
    QTest::newRow("tab") << "박\t민수" << "박 민수" << ControlKind::kTab;
    // CR LF counts as one break and gives one blank, while two LF give two blanks.
    QTest::newRow("CR LF is one break") << "김\r\n철수" << "김 철수" << ControlKind::kLineBreak;
    QTest::newRow("lone CR") << "김\r철수" << "김 철수" << ControlKind::kLineBreak;
    QTest::newRow("two breaks") << "김\n\n철수" << "김  철수" << ControlKind::kLineBreak;
    // Vertical tab, form feed, U+0085, U+2028 and U+2029 all count as line breaks.
    QTest::newRow("vertical tab and form feed") << "a\vb\fc" << "a b c" << ControlKind::kLineBreak;
    QTest::newRow("next line U+0085") << QString("a") + QChar(0x85) + "b" << "a b" << ControlKind::kLineBreak;
    QTest::newRow("line separator U+2028") << QString("a") + QChar(0x2028) + "b" << "a b" << ControlKind::kLineBreak;
    QTest::newRow("paragraph separator U+2029") << QString("a") + QChar(0x2029) + "b" << "a b" << ControlKind::kLineBreak;
    // Other C0 and C1 controls and DEL are removed without leaving a blank.
    QTest::newRow("bell dropped") << "이\a름" << "이름" << ControlKind::kOther;
    QTest::newRow("NUL dropped") << QString("이") + QChar(0) + "름" << "이름" << ControlKind::kOther;
    QTest::newRow("DEL dropped") << "이\x7f름" << "이름" << ControlKind::kOther;
    QTest::newRow("C1 control dropped") << QString("이") + QChar(0x9B) + "름" << "이름" << ControlKind::kOther;
    // Characters above 0x7F that are not controls stay, including Latin-1 letters and punctuation.
    QTest::newRow("Latin-1 letters stay") << "é ¡" << "é ¡" << ControlKind::kNone;
    QTest::newRow("en dash stays") << QString("a") + QChar(0x2013) + "b" << QString("a") + QChar(0x2013) + "b"
                                   << ControlKind::kNone;
    // When several kinds appear, a line break is reported before a tab, and a tab before other
    // controls.
    QTest::newRow("tab before a line break") << "a\tb\nc" << "a b c" << ControlKind::kLineBreak;
    QTest::newRow("bell before a tab") << "a\ab\tc" << "ab c" << ControlKind::kTab;
  }
  void oneLineText() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(ControlKind, kind);
    const std::string utf8 = text.toStdString();
    QCOMPARE(QString::fromStdString(OneLineText(utf8)), line);
    QCOMPARE(ControlCharKind(utf8), kind);
    QCOMPARE(HoldsControlChar(utf8), kind != ControlKind::kNone);
    // Folded text never holds a control character, whatever the input.
    QVERIFY(!HoldsControlChar(OneLineText(utf8)));
  }

  void hundredthsToText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    // Output is four characters wide and right aligned. Zero prints only blanks, and trailing zero
    // decimals are dropped, so 250 gives " 2.5".
    QTest::newRow("zero is blanks") << 0 << QByteArray("    ");
    QTest::newRow("2.5") << 250 << QByteArray(" 2.5");
    QTest::newRow("3") << 300 << QByteArray("   3");
    QTest::newRow("1.25") << 125 << QByteArray("1.25");
    // 10000 hundredths is 100 and prints with no point.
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
      // No printed value may hold a comma, and each must read back to the same number.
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
    // Bit k gives digit k+1, so 0b10101 sets bits 0, 2 and 4 and gives "135".
    QTest::newRow("bits 0 2 4") << 0b10101 << QByteArray("135");
    QTest::newRow("all five") << 31 << QByteArray("12345");
    QTest::newRow("higher bits ignored") << (0b100000 | 0b10) << QByteArray("2");
    // Only the low five bits count, so -1 gives all five digits.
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
    // Reads within the first n bytes: leading blanks, an optional sign, then digits up to the
    // first non-digit.
    QTest::newRow("stops at letter") << QByteArray("12x") << 3 << 12;
    // An n of 100 gives 0, while 99 still reads.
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
    // A value past int32 gives 0 rather than wrapping.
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
    // Fields count from 1, and field 0 or one past the last gives an empty string.
    QTest::newRow("middle") << "a,b,c" << 2 << "b";
    QTest::newRow("last") << "a,b,c" << 3 << "c";
    QTest::newRow("past the end") << "a,b,c" << 4 << "";
    QTest::newRow("empty field") << "a,,c" << 2 << "";
    QTest::newRow("line ends skipped") << "a\r\n" << 1 << "a";
    // CR and LF bytes are removed even inside a field, so a, CR, b gives "ab".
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
    // A field keeps at most 491 bytes, so 600 x's come back as 491.
    QCOMPARE(ExtractField("a," + longField + ",b", ',', 2), std::string(491, 'x'));
    // An overlong first field still ends at its separator, so field 2 is "b".
    QCOMPARE(ExtractField(longField + ",b", ',', 2), std::string("b"));
    // 245 syllables are 490 bytes; the next one would split at byte 491.
    std::string korean;
    for (int i = 0; i < 300; ++i) korean += "가";
    std::string f = ExtractField(korean, ',', 1);
    // ByteLength measures the UTF-8 result in CP949 bytes.
    QCOMPARE(cp949::ByteLength(f), size_t(490));
  }

  void copyTrimmed_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only blanks") << "    " << 10 << "";
    // The source is cut to n CP949 bytes, then trailing blanks are dropped, while leading blanks
    // stay.
    QTest::newRow("ab and two blanks, n 3") << "ab  " << 3 << "ab";
    QTest::newRow("cut then trim") << "abc def" << 4 << "abc";
    QTest::newRow("leading blanks kept") << "  ab" << 10 << "  ab";
    // Five bytes hold two whole syllables, since the third would need bytes 5 and 6.
    QTest::newRow("cut never splits a syllable") << "가나다" << 5 << "가나";
    QTest::newRow("exact syllables") << "가나다" << 6 << "가나다";
    // Thirty syllables cut at 50 bytes leave 25.
    QTest::newRow("fifty bytes") << QString(30, QChar(u'가')) << 50 << QString(25, QChar(u'가'));
    QTest::newRow("n zero") << "abc" << 0 << "";
  }
  void copyTrimmed() {
    QFETCH(QString, source);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(CopyTrimmed(source.toStdString(), n)), expected);
  }
  // A NUL ends the source even though the string goes on past it.
  void copyTrimmedStopsAtNul() { QCOMPARE(CopyTrimmed(std::string("ab\0cd", 5), 10), std::string("ab")); }

  void findChar_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << QByteArray("abc") << 'x' << 0;
    // Positions count from 1, so 0 means absent.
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
    // RepeatedChar returns n copies up to 254 but only one copy at 255. FillChars still gives n
    // copies at 255, replacing the old content.
    QTest::newRow("255 gives one copy") << 255 << 1 << 255;
    // A negative n gives an empty string from both.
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
    // RemoveChar changes s in place and returns the result, so both are checked.
    QCOMPARE(QString::fromStdString(RemoveChar(s, ' ')), expected);
    QCOMPARE(QString::fromStdString(s), expected);
  }

  void trimTrailingChar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only that char") << "   " << "";
    QTest::newRow("trailing") << "ab  " << "ab";
    // Only trailing copies go; leading and inner ones stay.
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
