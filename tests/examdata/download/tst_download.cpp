/*
 * Tests the update download: building the update server's URL from the "update_host" setting in
 * the OMR ini file, then the probe-then-download sequence of UpdateDownload against local test
 * HTTP servers. Each case checks what file is left behind, its bytes and the lines in OMR.log.
 * Both servers start once for the whole test case. Before each test, init gives a fresh program
 * folder, clears every scripted reply and points update_host back at the regular server. That way
 * a row that sets its own host never affects the next one.
 */
#include <QtTest>

#include <sys/stat.h>

#include "core/cp949.h"
#include "core/inifile.h"
#include "core/workcontext.h"
#include "examdata/download.h"
#include "tests/support/filebytes.h"
#include "tests/support/httpserver.h"
#include "tests/support/scopedlocale.h"
#include "tests/support/omrlog.h"
#include "tests/support/responder.h"
#include "tests/examdata/examdatatest.h"

using namespace examdatatest;

// Addresses 127.0.0.121 (server), 127.0.0.122 (nothing listens) and 127.0.0.123
// (a server that trickles) are this test's.
class TestDownload : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Created with 121 in initTestCase; every row without its own host is answered here.
  std::unique_ptr<TestHttpServer> server_;
  // Created with 123; used only by rows whose host column is "trickler".
  std::unique_ptr<TestHttpServer> trickler_;

  // Every URL UpdateServerUrl builds comes from this ini key, so changing it is how a test picks
  // or removes the server.
  void UseHost(const std::string& host) { WriteConfigString(Work.OmrIniPath, "update_host", host); }

 private slots:
  void initTestCase() {
    server_ = std::make_unique<TestHttpServer>(121);
    QVERIFY(server_->ok());
    trickler_ = std::make_unique<TestHttpServer>(123);
    QVERIFY(trickler_->ok());
  }
  void init() {
    FreshProgramFolder(dir_);
    server_->clear();
    trickler_->clear();
    UseHost(server_->host());
  }

  void serverUrl_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    const QString tail = ":8000/list/VUD1/vellgrade-update/jungdap2.ini";
    QTest::newRow("name") << "update.example.kr" << "http://update.example.kr" + tail;
    QTest::newRow("address") << "10.0.0.7" << "http://10.0.0.7" + tail;
    QTest::newRow("ipv6") << "[::1]" << "http://[::1]" + tail;
    // Hosts that are empty or carry a port, user, path or blank give an empty URL, meaning no
    // server.
    QTest::newRow("empty: no server") << "" << "";
    QTest::newRow("with a port") << "host:81" << "";
    QTest::newRow("with a user") << "me@host" << "";
    QTest::newRow("with a path") << "host/x?" << "";
    QTest::newRow("with a blank") << "ho st" << "";
  }
  void serverUrl() {
    QFETCH(QString, host);
    QFETCH(QString, url);
    UseHost(host.toStdString());
    QCOMPARE(QString::fromStdString(UpdateServerUrl("jungdap2.ini")), url);
  }

  // Without the ini file there is no host at all, which again yields an empty URL.
  void noIniNamesNoServer() {
    QFile::remove(QString::fromStdString(Work.OmrIniPath));
    QCOMPARE(UpdateServerUrl("omr_setup.ini"), std::string());
  }

  // One download as the callers run it: probe, then download when it answered.
  void download_data() {
    QTest::addColumn<QString>("host");  // empty: the test server; "trickler": the one that trickles
    QTest::addColumn<std::vector<HttpReply>>("replies");
    // Expected CheckServer result; fetched is DownloadFile's expected result, with -1 where it is
    // not called because the probe was not 1.
    QTest::addColumn<int>("probe");
    QTest::addColumn<int>("fetched");
    QTest::addColumn<bool>("fileLeft");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("log");  // "*" matches any one line
    // The explicit length of 17 keeps the embedded NUL and the bytes after it, so the content
    // check proves the file is written byte for byte.
    const std::string sheet("\xd0\xcf\x11\xe0 sheet\0bytes", 17);
    QTest::newRow("fetched") << "" << std::vector<HttpReply>{{200, sheet}} << 1 << 1 << true
                             << QByteArray(sheet.data(), int(sheet.size())) << QStringList{"다운로드 완료"};
    QTest::newRow("empty file on the server") << "" << std::vector<HttpReply>{{200, ""}} << 1 << 1 << true
                                              << QByteArray() << QStringList{"다운로드 완료"};
    QTest::newRow("no server set") << "-" << std::vector<HttpReply>{} << 0 << -1 << false << QByteArray()
                                   << QStringList{"사이트접속실패"};
    QTest::newRow("server unreachable") << "127.0.0.122" << std::vector<HttpReply>{} << 0 << -1 << false
                                        << QByteArray() << QStringList{"사이트접속실패"};
    // A 404 on the probe makes CheckServer return 0, so the download is never tried.
    QTest::newRow("file missing on the server") << "" << std::vector<HttpReply>{{404, "no"}} << 0 << -1 << false
                                                << QByteArray() << QStringList{"사이트접속실패"};
    // The first reply answers the probe and the second the download; "*" skips whatever line the
    // failure logs before the failure line.
    QTest::newRow("download answered with an error")
        << "" << std::vector<HttpReply>{{200, "probe"}, {500, "err"}} << 1 << 0 << true << QByteArray()
        << QStringList{"*", "다운로드 실패"};
    QTest::newRow("download cut off")
        << "" << std::vector<HttpReply>{{200, "probe"}, {200, "half", 0, true}} << 1 << 0 << true << QByteArray()
        << QStringList{"*", "다운로드 실패"};
    HttpReply chunkedCut{200, "half"};
    chunkedCut.chunkedCut = true;
    QTest::newRow("chunked download cut off")
        << "" << std::vector<HttpReply>{{200, "probe"}, chunkedCut} << 1 << 0 << true << QByteArray()
        << QStringList{"*", "다운로드 실패"};
    // A byte now and then, within the read time-out: only the limit on the
    // whole transfer ends it.
    HttpReply trickle{200, std::string(100, 't')};
    // 300 ms between bytes stays under the 5000 ms read time-out, and 100 bytes would take about
    // 30 s, so only the 1500 ms whole-transfer limit set below can stop it.
    trickle.trickleMs = 300;
    QTest::newRow("probe that never ends") << "trickler" << std::vector<HttpReply>{trickle} << 0 << -1 << false
                                           << QByteArray() << QStringList{"사이트접속실패"};
    QTest::newRow("download that never ends")
        << "trickler" << std::vector<HttpReply>{{200, "probe"}, trickle} << 1 << 0 << true << QByteArray()
        << QStringList{"서버 전송 시간 초과 (전체 1500 ms)", "다운로드 실패"};
  }
  void download() {
    QFETCH(QString, host);
    QFETCH(std::vector<HttpReply>, replies);
    QFETCH(int, probe);
    QFETCH(int, fetched);
    QFETCH(bool, fileLeft);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, log);
    TestHttpServer& server = host == "trickler" ? *trickler_ : *server_;
    // "-" empties the host, "trickler" points at the trickling server, and any other non-empty
    // text is used as the host itself.
    if (!host.isEmpty()) UseHost(host == "-" ? "" : host == "trickler" ? server.host() : host.toStdString());
    // Probe and download request the same path and take the scripted replies in order.
    server.serve(kUpdatePrefix + "jungdap1.xls", replies);
    // This older line is absent from every expected log, so Prepare with clearing set must drop
    // it.
    WriteBytes(Work.ProgramFolder + "OMR.log", "an older download\n");

    ScriptedResponder r;
    OmrLogState state;
    UpdateDownload d(state);
    d.Prepare("jungdap1.xls", "jungdap1.xls", true);
    QCOMPARE(d.DownloadPath, Work.ProgramFolder + "jungdap1.xls");
    QCOMPARE(d.IdHTTP1.ConnectTimeout, 3000);
    QCOMPARE(d.IdHTTP1.ReadTimeout, 5000);
    QCOMPARE(d.ProbeTimeLimit, 15000);
    QCOMPARE(d.FileTimeLimit, 60000);
    // The defaults are checked first and then shortened, so the trickle rows end in 1500 ms; the
    // logged time-out message quotes that value.
    d.ProbeTimeLimit = 1500;
    d.FileTimeLimit = 1500;
    QCOMPARE(d.CheckServer(), probe);
    // DownloadFile is only called after a probe of 1, as the callers do.
    if (probe == 1) QCOMPARE(d.DownloadFile(), fetched);

    QCOMPARE(Exists(d.DownloadPath), fileLeft);
    if (fileLeft) QCOMPARE(QByteArray::fromStdString(ReadBytes(d.DownloadPath)), content);
    QVERIFY2(OmrLogIs(log), qPrintable(OmrLogLines().join(" | ")));
    // No row may show a message box; failures go only to the log.
    QVERIFY(r.shown.empty());
  }

  // The error's message comes first, then the failure line, and no file is left.
  void localFileThatCannotBeMade() {
    // A German desktop locale shows the OS error text is still logged in Korean.
    const ScopedLocale desktop("de_DE.UTF-8");
    QVERIFY(desktop.active());
    server_->serve(kUpdatePrefix + "dungcut1.xlsx", "cuts");
    OmrLogState state;
    UpdateDownload d(state);
    // The local path lies in a folder that does not exist, so creating the file fails after a
    // successful probe.
    d.Prepare("dungcut1.xlsx", "no-such-folder/dungcut1.xlsx", true);
    QCOMPARE(d.CheckServer(), 1);
    QCOMPARE(d.DownloadFile(), 0);
    QVERIFY(!Exists(d.DownloadPath));
    const QStringList lines = OmrLogLines();
    QCOMPARE(lines.size(), 2);
    // In Korean whatever the desktop's language.
    QCOMPARE(lines[0], QString::fromStdString(d.DownloadPath) + " 파일을 만들 수 없습니다: 파일이나 폴더가 없습니다");
    QCOMPARE(lines[1], QString("다운로드 실패"));
  }

  void logHoldsTheLatestDownloadOnly() {
    server_->serve(kUpdatePrefix + "jungdap1.ini", "[CONFIG]\r\njungdap_date=2021-03-02\r\n");
    OmrLogState state;
    UpdateDownload d(state);
    // Two rounds with clearing leave only the second round's line.
    for (int i = 0; i < 2; ++i) {
      d.Prepare("jungdap1.ini", "jungdap1.ini", true);
      if (d.CheckServer() == 1) d.DownloadFile();
    }
    QCOMPARE(OmrLogLines(), QStringList{"다운로드 완료"});
    // Without clearing (the card-reading screen) the log grows.
    d.Prepare("jungdap1.ini", "jungdap1.ini", false);
    d.CheckServer();
    d.DownloadFile();
    QCOMPARE(OmrLogLines(), (QStringList{"다운로드 완료", "다운로드 완료"}));
  }

  void aModuleThatFailedToOpenTheLogStopsLogging() {
    ScriptedResponder r;
    OmrLogState answerKeys, gradeCuts;
    // A directory at the log path makes opening the log fail.
    QDir().mkpath(QString::fromStdString(Work.ProgramFolder + "OMR.log"));  // a folder: no file opens there
    WriteOmrLog(answerKeys, "first");
    QCOMPARE(answerKeys.OmrLogFailures, 1);
    QCOMPARE(int(r.shown.size()), 1);
    QCOMPARE(r.shown[0].caption, std::string("알림"));
    QCOMPARE(r.shown[0].flags, 48);

    // With the folder gone, gradeCuts can log, but answerKeys stays silenced: "second" never
    // appears and no second box is shown.
    QDir().rmdir(QString::fromStdString(Work.ProgramFolder + "OMR.log"));
    WriteOmrLog(answerKeys, "second");
    WriteOmrLog(gradeCuts, "다른 화면");
    QCOMPARE(answerKeys.OmrLogFailures, 1);
    QCOMPARE(int(r.shown.size()), 1);  // told once
    QCOMPARE(OmrLogLines(), QStringList{"다른 화면"});
    // The log is stored in CP949, not UTF-8.
    QCOMPARE(ReadBytes(Work.ProgramFolder + "OMR.log"), cp949::FromUtf8("다른 화면\n").value());
  }

  // The servers are stopped here, once, after the last test.
  void cleanupTestCase() {
    server_.reset();
    trickler_.reset();
  }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
