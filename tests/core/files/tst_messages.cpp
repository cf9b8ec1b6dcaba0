/*
 * Checks the message helpers through a ScriptedResponder, which each test creates first so that
 * the questions and notices the helpers raise are collected in its shown list, with text, caption
 * and flags, instead of reaching a user. Answers are queued on it with answer() before the call
 * under test. Files the helpers ask to open land in its opened list. Data-driven cases pair a
 * queued reply with the value the helper must return and the state it must leave in Work.
 */
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

#include "core/messages.h"
#include "core/workcontext.h"
#include "tests/support/responder.h"

// Lets std::function<void()> serve as a QTest data column, so a row can carry the code that
// throws.
Q_DECLARE_METATYPE(std::function<void()>)

class TestMessages : public QObject {
  Q_OBJECT
 private slots:
  void confirmSaveChanges_data() {
    QTest::addColumn<int>("modified");
    QTest::addColumn<int>("reply");  // 0: no question expected
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("modifiedAfter");
    QTest::newRow("not modified asks nothing") << 0 << 0 << 7 << 0;
    // A reply of 7 is returned and clears Modified; a reply of 6 is returned and leaves the flag
    // set.
    QTest::newRow("no clears Modified") << 1 << 7 << 7 << 0;
    QTest::newRow("yes keeps Modified") << 1 << 6 << 6 << 1;
  }
  void confirmSaveChanges() {
    QFETCH(int, modified);
    QFETCH(int, reply);
    QFETCH(int, result);
    QFETCH(int, modifiedAfter);
    ScriptedResponder r;
    // No answer is queued when no question is expected, and the empty shown list then proves the
    // helper asked nothing.
    if (reply) r.answer(reply);
    Work.Modified = modified;
    QCOMPARE(ConfirmSaveChanges(), result);
    QCOMPARE(int(Work.Modified), modifiedAfter);
    if (!reply) {
      QVERIFY(r.shown.empty());
      return;
    }
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text, std::string("수정된 정답 내용을 보관할까요?"));
    QCOMPARE(r.shown[0].caption, std::string("정답 내용이 수정되었습니다"));
    QCOMPARE(r.shown[0].flags, 36);
  }

  void noticesAndCaptions() {
    ScriptedResponder r;
    ShowNotice("저장되었습니다.");
    ShowCaptionedMessage("본문", "제목");
    QCOMPARE(r.shown.size(), size_t(2));
    QCOMPARE(r.shown[0].caption, std::string("알림"));
    QCOMPARE(r.shown[0].flags, 0);
    QCOMPARE(r.shown[1].text, std::string("본문"));
    QCOMPARE(r.shown[1].caption, std::string("제목"));
    QCOMPARE(r.shown[1].flags, 0);
  }

  void askOpenSavedFile_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("opened");
    // Reply 6 becomes a result of 1 and hands the saved path to the opener; reply 7 comes back
    // unchanged and opens nothing.
    QTest::newRow("yes opens") << 6 << 1 << true;
    QTest::newRow("no leaves it") << 7 << 7 << false;
  }
  void askOpenSavedFile() {
    QFETCH(int, reply);
    QFETCH(int, result);
    QFETCH(bool, opened);
    ScriptedResponder r;
    r.answer(reply);
    QCOMPARE(AskOpenSavedFile("/p/2021/1학년/X/채점결과.xls", ""), result);
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text,
             std::string("/p/2021/1학년/X/채점결과.xls 저장 완료 \n\n지금 연결 프로그램으로 열까요? (엑셀, 메모장, ...)"));
    QCOMPARE(r.shown[0].caption, std::string("확인"));
    QCOMPARE(r.shown[0].flags, 36);
    QCOMPARE(r.opened.size(), size_t(opened ? 1 : 0));
    if (opened) QCOMPARE(r.opened[0], std::string("/p/2021/1학년/X/채점결과.xls"));
  }

  void guardShowsExceptionsAndGoesOn() {
    ScriptedResponder r;
    int ran = 0;
    // RunGuarded returns true only when the callable finishes; a throw is caught, shown under the
    // error caption, and reported as false.
    QVERIFY(RunGuarded([&] { ++ran; }));
    QVERIFY(!RunGuarded([&] {
      ++ran;
      throw std::runtime_error("omr.ini 파일 쓰기 실패");
    }));
    // A thrown int carries no text yet still produces a message, so the two throws make two
    // messages, and ran counts only the two lambdas that increment it.
    QVERIFY(!RunGuarded([] { throw 42; }));
    QCOMPARE(ran, 2);
    QCOMPARE(r.shown.size(), size_t(2));
    QCOMPARE(r.shown[0].text, std::string("omr.ini 파일 쓰기 실패"));
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QCOMPARE(r.shown[0].flags, 16);
    QCOMPARE(r.shown[1].caption, std::string("오류"));
  }

  // The program's own exceptions say why in Korean and are shown as they
  // are; a library's words come only after a Korean reason.
  void exceptionsAreToldInKorean_data() {
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the program's own") << std::function<void()>([] { throw std::runtime_error("omr.ini 파일 쓰기 실패"); })
                                       << "omr.ini 파일 쓰기 실패";
    // A library's what() is kept in parentheses after a Korean sentence; an empty message leaves
    // only that sentence.
    QTest::newRow("a library's words") << std::function<void()>([] { throw std::out_of_range("vector::_M_range_check"); })
                                       << "알 수 없는 오류가 발생했습니다 (vector::_M_range_check).";
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << "메모리가 부족합니다 (std::bad_alloc).";
    QTest::newRow("no words at all") << std::function<void()>([] { throw std::runtime_error(""); })
                                     << "알 수 없는 오류가 발생했습니다.";
  }
  void exceptionsAreToldInKorean() {
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, shown);
    ScriptedResponder r;
    QVERIFY(!RunGuarded(thrower));
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(r.shown[0].text), shown);
    QCOMPARE(r.shown[0].caption, std::string("오류"));
  }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
