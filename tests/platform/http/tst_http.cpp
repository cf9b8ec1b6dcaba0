#include <QtTest>

#include <cstdlib>

#include "platform/http/http.h"
#include "tests/support/httpserver.h"

// Lets HttpReply serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(HttpReply)

// Addresses 127.0.0.111 (server), 127.0.0.112 (nothing listens) and 127.0.0.113
// (a server that trickles) are this test's.
class TestHttp : public QObject {
  Q_OBJECT
  std::unique_ptr<TestHttpServer> server_;
  // A second server used only by limitsTheWholeTransfer, so its trickling reply stays apart from
  // server_'s paths.
  std::unique_ptr<TestHttpServer> trickler_;
  std::string base_;

 private slots:
  void initTestCase() {
    server_ = std::make_unique<TestHttpServer>(111);
    QVERIFY(server_->ok());
    // Scheme, host and port 8000; each test appends its own path.
    base_ = "http://" + server_->host() + ":8000";
    trickler_ = std::make_unique<TestHttpServer>(113);
    QVERIFY(trickler_->ok());
  }
  // Runs before each test and each data row; only server_ is cleared here.
  void init() { server_->clear(); }

  void get_data() {
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("inError");  // part of the error text
    // The explicit length 8 keeps the bytes after the NUL. Splitting the literal stops the \xff
    // escape from taking in "cd".
    std::string binary("ab\0\r\n\xff" "cd", 8);
    std::string large(1 << 20, 'x');
    // One MiB of 'x' with every 97th byte set to char(i); for example, byte 97 becomes 'a'.
    for (size_t i = 0; i < large.size(); i += 97) large[i] = char(i);
    QTest::newRow("binary body") << HttpReply{200, binary} << true << QString();
    QTest::newRow("large body") << HttpReply{200, large} << true << QString();
    QTest::newRow("empty body") << HttpReply{200, ""} << true << QString();
    QTest::newRow("missing file") << HttpReply{404, "nope"} << false << "404";
    QTest::newRow("server error") << HttpReply{500, "oops"} << false << "500";
    QTest::newRow("redirect not followed") << HttpReply{302, ""} << false << "302";
    // An empty inError matches any error text, since every QString contains the empty string.
    QTest::newRow("cut-off body") << HttpReply{200, "partial", 0, true} << false << QString();
    HttpReply chunkedCut{200, "partial"};
    chunkedCut.chunkedCut = true;
    QTest::newRow("cut-off chunked body") << chunkedCut << false << QString();
    // Taken as it came: only an announced length shows it whole.
    HttpReply noLength{200, "[CONFIG]\nkey=2"};
    noLength.noLength = true;
    QTest::newRow("body without a length") << noLength << true << QString();
  }
  void get() {
    QFETCH(HttpReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, inError);
    server_->serve("/f", {reply});
    http::Client client;
    // Seeded with "stale": failing rows then show that Get empties the body, and passing rows show
    // that it replaces the body rather than appending to it.
    std::string body = "stale";
    const http::Status st = client.Get(base_ + "/f", body);
    QCOMPARE(bool(st), ok);
    if (ok) {
      QCOMPARE(body, reply.body);
      QCOMPARE(st.code, 200L);
      QCOMPARE(st.lengthConfirmed, !reply.noLength);
    } else {
      QVERIFY(body.empty());
      QVERIFY(!st.error.empty());
      QVERIFY2(QString::fromStdString(st.error).contains(inError), st.error.c_str());
    }
  }

  void sendsThePlainRequestHeaders() {
    server_->serve("/h", "x");
    http::Client client;
    std::string body;
    QVERIFY(client.Get(base_ + "/h", body));
    QCOMPARE(server_->lastHeader("Accept"), std::string("text/html, */*"));
    QCOMPARE(server_->lastHeader("User-Agent"), std::string("Mozilla/3.0 (compatible; Indy Library)"));
  }

  void ignoresProxySettingsOfTheEnvironment() {
    server_->serve("/p", "direct");
    qputenv("http_proxy", "http://127.0.0.112:8000");
    qputenv("HTTP_PROXY", "http://127.0.0.112:8000");
    http::Client client;
    std::string body;
    const http::Status st = client.Get(base_ + "/p", body);
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    QVERIFY2(st, st.error.c_str());
    QCOMPARE(body, std::string("direct"));
  }

  // The reason is Korean; curl's own words may only follow it in parentheses.
  void refusesWhatIsNoHttpAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "" << "서버 주소가 없습니다.";
    QTest::newRow("file") << "file:///etc/hostname" << "서버 통신 오류";
    QTest::newRow("ftp") << "ftp://127.0.0.111:8000/f" << "서버 통신 오류";
    QTest::newRow("nobody listens") << "http://127.0.0.112:8000/f" << "서버에 연결할 수 없습니다";
    QTest::newRow("no such host") << "http://no-such-host.invalid:8000/f" << "서버 이름을 찾을 수 없습니다";
  }
  void refusesWhatIsNoHttpAddress() {
    QFETCH(QString, url);
    QFETCH(QString, reason);
    http::Client client;
    std::string body;
    const http::Status st = client.Get(url.toStdString(), body);
    QVERIFY(!st);
    QVERIFY(body.empty());
    const QString error = QString::fromStdString(st.error);
    // Accepts the exact reason, or the reason followed by " (" and ending in ")".
    QVERIFY2(error == reason || (error.startsWith(reason + " (") && error.endsWith(")")), st.error.c_str());
  }

  // Also on a connection kept alive from the request before (the download
  // after its probe), which reports no connect time.
  void stopsWaitingAfterTheReadTimeOut_data() {
    QTest::addColumn<bool>("reused");
    QTest::newRow("new connection") << false;
    QTest::newRow("kept-alive connection") << true;
  }
  void stopsWaitingAfterTheReadTimeOut() {
    QFETCH(bool, reused);
    server_->serve("/slow", {HttpReply{200, "late", 2500}});
    server_->serve("/quick", "now");
    http::Client client;
    client.ReadTimeout = 300;
    std::string body;
    // Fetching /quick first makes /slow run on the kept-alive connection. body is shared, so the
    // emptiness check also shows the earlier "now" was cleared.
    if (reused) QVERIFY(client.Get(base_ + "/quick", body));
    const http::Status st = client.Get(base_ + "/slow", body);
    QVERIFY(!st);
    QVERIFY2(QString::fromStdString(st.error).contains("시간 초과"), st.error.c_str());
    QVERIFY(body.empty());
  }

  void waitsWithinTheReadTimeOut() {
    server_->serve("/lazy", {HttpReply{200, "on time", 300}});
    http::Client client;
    client.ReadTimeout = 3000;
    std::string body;
    QVERIFY(client.Get(base_ + "/lazy", body));
    QCOMPARE(body, std::string("on time"));
  }

  // Bytes that keep coming within the read time-out end at the limit of the
  // whole transfer; a transfer within the limit is untouched.
  void limitsTheWholeTransfer_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("ok");
    QTest::newRow("trickle past the limit") << 1000 << false;
    QTest::newRow("trickle within the limit") << 20000 << true;
  }
  void limitsTheWholeTransfer() {
    QFETCH(int, limit);
    QFETCH(bool, ok);
    HttpReply trickle{200, ok ? std::string("drip") : std::string(200, 'd')};
    // Each 150 ms gap stays under the 1000 ms ReadTimeout, so only TransferTimeout can end the
    // transfer: 200 bytes dripped one by one outlast 1000 ms, while "drip" finishes well within
    // 20000.
    trickle.trickleMs = 150;
    trickler_->serve("/drip", {trickle});
    http::Client client;
    client.ReadTimeout = 1000;
    client.TransferTimeout = limit;
    std::string body;
    const http::Status st = client.Get("http://" + trickler_->host() + ":8000/drip", body);
    QCOMPARE(bool(st), ok);
    if (ok) {
      QCOMPARE(body, trickle.body);
    } else {
      QVERIFY2(QString::fromStdString(st.error).contains("전송 시간 초과"), st.error.c_str());
      QVERIFY(body.empty());
    }
  }

  void refusesABodyOverTheLimit() {
    server_->serve("/big", std::string(1000, 'b'));
    http::Client client;
    // 999 refuses a 1000-byte body, and 1000 accepts it, so a body exactly at MaxBodyBytes passes.
    client.MaxBodyBytes = 999;
    std::string body;
    QVERIFY(!client.Get(base_ + "/big", body));
    QVERIFY(body.empty());
    client.MaxBodyBytes = 1000;
    QVERIFY(client.Get(base_ + "/big", body));
    QCOMPARE(body.size(), size_t(1000));
  }

  void cleanupTestCase() {
    // Stops both servers once all tests have run.
    server_.reset();
    trickler_.reset();
  }
};


QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
