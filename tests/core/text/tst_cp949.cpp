#include <QtTest>

#include "core/cp949.h"

class TestCp949 : public QObject {
  Q_OBJECT
 private slots:
  void roundTrip() {
    const std::string s = "2021학년도 3월 모의고사";
    auto b = cp949::FromUtf8(s);
    QVERIFY(b.has_value());
    QCOMPARE(b->size(), size_t(23));
    QCOMPARE(cp949::ToUtf8(*b), s);
    QCOMPARE(std::string(b->substr(4, 2)), std::string("\xC7\xD0"));  // 학
  }
  void unrepresentable() {
    QVERIFY(!cp949::FromUtf8("abc\xF0\x9F\x98\x80").has_value());  // emoji
    QCOMPARE(cp949::FromUtf8Lossy("a\xF0\x9F\x98\x80" "b"), std::string("a?b"));
  }
  void invalidBytesDecodeToReplacement() {
    QCOMPARE(cp949::ToUtf8("a\xC7"), std::string("a\xEF\xBF\xBD"));
  }
  void cutNeverSplitsACharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "abcdef" << 3 << "abc";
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
    auto bytes = cp949::FromUtf8(text.toStdString()).value();
    QCOMPARE(cp949::ToUtf8(cp949::CutBytes(bytes, limit)), expected.toStdString());
  }
};

QTEST_APPLESS_MAIN(TestCp949)
#include "tst_cp949.moc"
