/*
 * Checks the CP949 conversions in both directions. It covers strict and lossy encoding from UTF-8,
 * and decoding that puts U+FFFD in place of each bad byte. It also covers field decoding that
 * drops a trailing half character, and byte-limited cuts that never split a character. The
 * functions are called directly, with no application object, hence the appless main.
 */
#include <QtTest>

#include <cstring>
#include <memory>

#include "core/cp949.h"

class TestCp949 : public QObject {
  Q_OBJECT
 private slots:
  void roundTrip() {
    const std::string s = "2021학년도 3월 모의고사";
    auto b = cp949::FromUtf8(s);
    QVERIFY(b.has_value());
    // 23 bytes: seven ASCII bytes plus eight syllables of two bytes each (7 + 16), with 학 right
    // after "2021" at offset 4.
    QCOMPARE(b->size(), size_t(23));
    QCOMPARE(cp949::ToUtf8(*b), s);
    QCOMPARE(std::string(b->substr(4, 2)), std::string("\xC7\xD0"));  // 학
  }
  void unrepresentable() {
    // The strict form gives no value when any character is missing from CP949. The lossy form puts
    // '?' in its place and keeps the rest.
    QVERIFY(!cp949::FromUtf8("abc\xF0\x9F\x98\x80").has_value());  // emoji
    QCOMPARE(cp949::FromUtf8Lossy("a\xF0\x9F\x98\x80" "b"), std::string("a?b"));
  }
  void invalidBytesDecodeToReplacement() {
    // A lead byte with nothing after it decodes to one replacement character.
    QCOMPARE(cp949::ToUtf8("a\xC7"), std::string("a\xEF\xBF\xBD"));
  }
  // Each input lies in a heap block of its exact size, so the address
  // sanitizer catches any read past it.
  void everyPairDecodesWithinItsInput() {
    const std::string bad = "\xEF\xBF\xBD";
    int valid = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0x00; trail <= 0xFF; ++trail) {
        const std::unique_ptr<char[]> block(new char[2]{char(lead), char(trail)});
        const std::string_view pair(block.get(), 2);
        const std::string out = cp949::ToUtf8(pair);
        const QString text = QString::fromUtf8(out.data(), qsizetype(out.size()));
        // Whatever the input, the output must be valid UTF-8, checked by decoding it with Qt and
        // re-encoding it to the same bytes.
        QVERIFY2(text.toStdString() == out, qPrintable(QString("not UTF-8 for %1 %2").arg(lead, 0, 16).arg(trail, 0, 16)));
        if (!text.contains(QChar::ReplacementCharacter)) {
          // One character that converts back to the same two bytes.
          QCOMPARE(text.size(), 1);
          QCOMPARE(cp949::FromUtf8(out).value_or(""), std::string(pair));
          ++valid;
          continue;
        }
        // One replacement per bad byte; a trail byte of its own still counts.
        const std::string second = trail < 0x80 ? std::string(1, char(trail)) : bad;
        QVERIFY2(out == bad + second, qPrintable(QString("%1 %2").arg(lead, 0, 16).arg(trail, 0, 16)));
      }
    }
    QCOMPARE(valid, 17048);  // every character of the code page
  }
  void loneLeadByteAtTheEnd() {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      const std::unique_ptr<char[]> block(new char[3]{'a', 'b', char(lead)});
      // A lead byte at the very end becomes one replacement, and the bytes before it are kept.
      QCOMPARE(cp949::ToUtf8(std::string_view(block.get(), 3)), std::string("ab\xEF\xBF\xBD"));
    }
  }
  void badBytesInsideATextGoOn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Decoding resumes after a bad byte. An ASCII byte after a lead is not taken as its trail, as
    // "lead before ascii" shows.
    QTest::newRow("rejected pair") << QByteArray("a\xA2\xE8" "b") << QString("a\uFFFD\uFFFD" "b");
    QTest::newRow("rejected pair then digit and syllable") << QByteArray("\xA2\xE8" "1\xC7\xD0") << QString("\uFFFD\uFFFD" "1학");
    QTest::newRow("lead before ascii") << QByteArray("\xC7" "1\xC7\xD0") << QString("\uFFFD" "1학");
    QTest::newRow("stray 0x80 and 0xFF") << QByteArray("\x80\xFF" "z") << QString("\uFFFD\uFFFD" "z");
  }
  void badBytesInsideATextGoOn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(cp949::ToUtf8(bytes.toStdString())), expected);
  }
  // The other direction: each character alone in an exact block, then inside a
  // text; one that CP949 lacks becomes '?' and the rest is kept.
  void everyCharacterEncodesWithinItsInput() {
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
      // Surrogate code points are skipped, since they cannot stand alone as a UTF-8 character.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string utf8 = QString::fromUcs4(&c, 1).toStdString();
      const std::unique_ptr<char[]> block(new char[utf8.size()]);
      std::memcpy(block.get(), utf8.data(), utf8.size());
      const std::string out = cp949::FromUtf8Lossy(std::string_view(block.get(), utf8.size()));
      // Only a character that encoded must decode back to the same UTF-8; '?' marks one CP949
      // lacks.
      if (out != "?") QCOMPARE(cp949::ToUtf8(out), utf8);
      QCOMPARE(cp949::FromUtf8Lossy("a" + utf8 + "b"), "a" + out + "b");
    }
  }
  void brokenUtf8GoesOn_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("cut at the end") << QByteArray("a\xEA\xB0") << QByteArray("a??");
    QTest::newRow("cut before ascii") << QByteArray("\xEA" "bc") << QByteArray("?bc");
    QTest::newRow("stray continuation") << QByteArray("\xB0\xED\x95\x99") << QByteArray("?\xC7\xD0");
  }
  void brokenUtf8GoesOn() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(cp949::FromUtf8Lossy(utf8.toStdString())), expected);
  }
  // A stored field cut inside its last character reads without that half.
  void fieldDropsATrailingHalfCharacter_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");
    // The dropped half becomes one blank, so the four bytes "a", 가 and a lone lead read as "a가 ".
    QTest::newRow("half at the end") << QByteArray("a\xB0\xA1\xB0") << QString("a가 ");
    QTest::newRow("half before padding") << QByteArray("\xB0\xA1\xC7  ") << QString("가   ");
    QTest::newRow("whole pair whose trail is a lead byte") << QByteArray("\xB0\xB0") << QString("\uAC19");
    QTest::newRow("pair then half") << QByteArray("\xB0\xB0\xB0") << QString("\uAC19 ");
    QTest::newRow("lone half") << QByteArray("\xB0") << QString(" ");
    // Only a half at the end, trailing blanks aside, is turned into a blank. A half followed by
    // other text stays a replacement.
    QTest::newRow("half inside stays marked") << QByteArray("\xB0 a") << QString("\uFFFD a");
    QTest::newRow("blanks only") << QByteArray("   ") << QString("   ");
    QTest::newRow("empty") << QByteArray() << QString();
  }
  void fieldDropsATrailingHalfCharacter() {
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(cp949::FieldToUtf8(field.toStdString())), expected);
  }
  void cutNeverSplitsACharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "abcdef" << 3 << "abc";
    // The limit counts CP949 bytes: "a" takes one and 국 two, so a limit of 2 cannot take 국.
    QTest::newRow("before syllable") << "a국어" << 2 << "a";
    QTest::newRow("whole syllable") << "a국어" << 3 << "a국";
    QTest::newRow("all fits") << "국어" << 50 << "국어";
    QTest::newRow("zero") << "국어" << 0 << "";
  }
  void cutNeverSplitsACharacter() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(cp949::CutUtf8(text.toStdString(), limit)), expected);
    // The same cut made on the encoded bytes must give the same text.
    auto bytes = cp949::FromUtf8(text.toStdString()).value();
    QCOMPARE(cp949::ToUtf8(cp949::CutBytes(bytes, limit)), expected.toStdString());
  }
};

QTEST_APPLESS_MAIN(TestCp949)
#include "tst_cp949.moc"
