// The card-reading screen: the stored-card list and the count per class, the
// grids per period and their colours, the options in omr.ini, the layout
// update, the deletions and resets, the double click and a scan run through
// the image-folder source, with every other command refused while it runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <deque>
#include <functional>

#include <dlfcn.h>
#include <sane/sane.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/im_apis.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/im_reading.h"
#include "reading/readersettings.h"
#include "reading/readingcommands.h"
#include "reading/scanacquire.h"
#include "tests/platform/dbf/dbfread.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/cardgen.h"
#include "tests/support/examfolder.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/httpserver.h"
#include "tests/support/responder.h"
#include "ui_im_reading.h"

Q_DECLARE_METATYPE(std::vector<HttpReply>)

// The cursor shape at every probe of SANE's device list (-1: no busy cursor).
static std::vector<int> ProbeCursors;

// Stands in front of SANE's own to see what the operator sees while the
// device list is probed.
extern "C" SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
  using Real = SANE_Status (*)(const SANE_Device***, SANE_Bool);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sane_get_devices"));
  const QCursor* cursor = QApplication::overrideCursor();
  ProbeCursors.push_back(cursor ? int(cursor->shape()) : -1);
  return real(list, localOnly);
}

namespace {

struct Card {
  QString kyosi, ban, bunho;
  QString answers;  // MUNHANG
  QString image;
  QString elective = "1";
};

void AppendCards(const std::vector<Card>& cards) {
  if (!CanReadFile(Work.CardDbfPath)) CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
  for (const Card& c : cards) {
    dbf::TableAppendPrepare(CardTableHandle);
    dbf::TableAppendStart(CardTableHandle, 0);
    dbf::TableBlank(CardTableHandle);
    const QString values[] = {c.kyosi, c.ban, c.bunho, c.elective, "  ", "  ", c.answers, "", c.image};
    for (int j = 0; j < 9; ++j) FieldAssignUtf8(dbf::TableField(CardTableHandle, j + 1), values[j].toStdString());
    dbf::TableAppend(CardTableHandle);
    if (!c.image.isEmpty()) WriteBytes(Work.CardImageFolder + c.image.toStdString(), "jpeg");
  }
  CloseCardTable();
}

void AppendStudents(const std::vector<std::array<QString, 3>>& students) {
  if (!CanReadFile(Work.RosterDbfPath)) CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
  QCOMPARE(OpenRosterTable(Work.RosterDbfPath), 0);
  for (const auto& [ban, bunho, name] : students) {
    dbf::TableAppendPrepare(RosterTableHandle);
    dbf::TableAppendStart(RosterTableHandle, 0);
    dbf::TableBlank(RosterTableHandle);
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), ban.toStdString());
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), bunho.toStdString());
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), name.toStdString());
    dbf::TableAppend(RosterTableHandle);
  }
  CloseRosterTable();
}

// Every card record as "KYOSI/BAN/BUNHO/IMAGE1", in key order.
QStringList StoredKeys() {
  QStringList keys;
  if (OpenCardTable(Work.CardDbfPath) != 0) return {"(no table)"};
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  for (int rc = dbf::TableTop(CardTableHandle); rc == dbf::kOk; rc = dbf::TableSkip(CardTableHandle, 1))
    keys << QString::fromStdString(CopyTrimmed(CardFieldText(kCardKyosi), 9) + "/" + CardFieldText(kCardBan) + "/" +
                                   CardFieldText(kCardBunho) + "/" + CopyTrimmed(CardFieldText(kCardImage1), 50));
  CloseCardTable();
  return keys;
}

// The image folder as the source last used, reading from folder.
void UseFolderSource(const QString& folder) {
  WriteScanSetting("cur_twain_source", "이미지 폴더");
  QVERIFY(ScanKit().OpenSource("이미지 폴더"));
  QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", {{}, folder.toStdString()}));
  QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", "이미지 폴더")));
  ScanKit().EndAcquisition();
}

// True when something accepts connections on 127.0.0.n:8000.
bool Listening(int n) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8000);
  address.sin_addr.s_addr = htonl((127u << 24) | unsigned(n));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A page of the stack: the card's number.
auto Numbered(const char* number) {
  return [number](cardgen::CardContent& c, cardgen::Degradation&) { c.numberText = number; };
}

bool ImageExists(const QString& name) { return CanReadFile(Work.CardImageFolder + name.toStdString()) != 0; }

// The screen with the dialogs scripted.
class Screen : public TFormImReading {
 public:
  std::function<int()> viewer = [] { return 1; };
  std::function<int()> store;  // empty: the program's storing
  int viewerShown = 0;
  int ShowStoredCardViewer() override {
    ++viewerShown;
    return viewer();
  }
  int StoreCard() override { return store ? store() : TFormImReading::StoreCard(); }
};

}  // namespace

class ReadScreenTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir* dir_ = nullptr;
  ScriptedResponder* responder_ = nullptr;
  Screen* screen_ = nullptr;
  // The server takes an address of 127.0.0.160-249, starting from one chosen
  // by the process id and passing over any where something listens already:
  // the stand-in binds with SO_REUSEPORT, so a second server on one address
  // would silently share its requests. The range stays clear of the fixed
  // addresses of the other tests (111-152). Nothing listens on 127.0.0.253.
  std::unique_ptr<TestHttpServer> server_;

  Ui::TFormImReading& ui() { return *screen_->ui(); }

  QStringList Column(int column) {
    QStringList out;
    for (int r = 1; r < screen_->CardGridRows(); ++r) out << QString::fromStdString(screen_->CardGridText(r, column));
    return out;
  }
  QStringList ClassGrid() {
    QStringList out;
    QTableWidget* g = ui().AdvGrid2;
    for (int c = 0; c < g->columnCount(); ++c)
      out << (g->item(0, c) ? g->item(0, c)->text() : "") + ":" + (g->item(1, c) ? g->item(1, c)->text() : "");
    return out;
  }
  void Choose(int period, int cls) {
    ui().KyosiCombo->setCurrentIndex(period);
    ui().BanCombo->setCurrentIndex(cls - 1);
    screen_->KyosiComboChange();
  }
  // The stack in the image folder, page by page as file names sort; each
  // card of class 02 in 1교시, drawn with its marks.
  QString WriteStack(const std::vector<std::function<void(cardgen::CardContent&, cardgen::Degradation&)>>& pages) {
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    for (size_t i = 0; i < pages.size(); ++i) {
      cardgen::CardContent c = cardgen::RandomContent(1, 1, uint32_t(100 + i));
      c.classText = "02";
      cardgen::Degradation d;
      pages[i](c, d);
      const std::string file = QString::asprintf("%s/p%02zu.png", qPrintable(folder), i + 1).toStdString();
      if (!cardgen::WriteCard(cardgen::DrawCard(CardLayout, ReaderSettings, c, 100, d), file)) return {};
    }
    return folder;
  }
  void UseFixtureLayout() {
    QVERIFY(QFile::copy(QString::fromStdString(cardgen::FixtureSetupIni()), QString::fromStdString(Work.OmrSetupIniPath)));
    LoadReaderSettingsFrom(cardgen::FixtureOmrIni());
    ReaderSettings.dpi = 0;
  }

  // Cards of class 02 with these numbers, drawn with the layout in memory,
  // in the image folder the next plain read scans.
  void ScanFolderOfClass2(std::initializer_list<int> numbers) {
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    for (int n : numbers) {
      cardgen::CardContent c = cardgen::RandomContent(1, 1, uint32_t(n));
      c.classText = "02";
      c.numberText = std::to_string(n);
      QVERIFY(cardgen::WriteCard(cardgen::DrawCard(CardLayout, ReaderSettings, c),
                                 QString("%1/card%2.png").arg(folder).arg(n).toStdString()));
    }
    UseFolderSource(folder);
  }
  void TenCardsOfClass1() {
    std::vector<Card> cards;
    for (int n = 1; n <= 10; ++n)
      cards.push_back({"1", "01", QString::asprintf("%02d", n), "1,", QString("c%1.jpg").arg(n)});
    AppendCards(cards);
    Choose(0, 1);
  }

 private slots:
  void initTestCase() {
    TableEngineStart();
    const int start = int(QCoreApplication::applicationPid() % 90);
    for (int k = 0; k < 90 && !server_; ++k) {
      const int n = 160 + (start + k) % 90;
      if (!Listening(n)) server_ = std::make_unique<TestHttpServer>(n);
    }
    QVERIFY(server_ && server_->ok());
  }
  void cleanupTestCase() { TableEngineEnd(); }

  void init() {
    dir_ = new QTemporaryDir;
    QCOMPARE(UseTemporaryExam(dir_->path().toStdString() + "/"), 0);
    QuestionCount = 60;
    responder_ = new ScriptedResponder;
    screen_ = new Screen;
    FormImReading = screen_;
  }
  void cleanup() {
    FormImReading = nullptr;
    delete screen_;
    delete responder_;
    delete dir_;
  }

  // ---- plain rules ----

  void questionCountAndHeaders_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("1교시") << 0 << 45 << "1" << "45";
    QTest::newRow("2교시") << 1 << 30 << "1" << "30";
    QTest::newRow("3교시") << 2 << 45 << "1" << "45";
    QTest::newRow("한국사") << 3 << 20 << "1" << "20";
    QTest::newRow("탐구") << 4 << 40 << "1선1" << "2선20";
  }
  void questionCountAndHeaders() {
    QFETCH(int, period);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QCOMPARE(QuestionCountOfPeriod(period), count);
    const auto headers = AnswerHeaders(period, count);
    QCOMPARE(int(headers.size()), count);
    QCOMPARE(QString::fromStdString(headers.front()), first);
    QCOMPARE(QString::fromStdString(headers.back()), last);
    if (period == 4) QCOMPARE(QString::fromStdString(headers[20]), QString("2선1"));
    QCOMPARE(QuestionCountOfPeriod(-1), 0);
    QCOMPARE(QuestionCountOfPeriod(5), 0);
  }

  void answerCellColours_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour");
    const int plain = int(CellColour::Plain), red = int(CellColour::LightRed), yellow = int(CellColour::Yellow);
    QTest::newRow("short: digit blank digit") << 1 << 16 << "1 5" << plain;
    QTest::newRow("short: three blanks") << 1 << 16 << "   " << yellow;
    QTest::newRow("short: star") << 1 << 30 << " 1*" << red;
    QTest::newRow("short: three digits") << 1 << 29 << "012" << plain;
    QTest::newRow("2교시 choice: one digit") << 1 << 1 << "3" << plain;
    QTest::newRow("2교시 choice: empty") << 1 << 1 << "" << yellow;
    QTest::newRow("2교시 choice: two digits") << 1 << 1 << "24" << red;
    QTest::newRow("1교시 q16 is a choice") << 0 << 16 << "1 5" << red;
    QTest::newRow("1교시 q16 empty") << 0 << 16 << "" << yellow;
    QTest::newRow("탐구 one digit") << 4 << 40 << "5" << plain;
  }
  void answerCellColours() {
    QFETCH(int, period);
    QFETCH(int, question);
    QFETCH(QString, text);
    QFETCH(int, colour);
    QCOMPARE(int(AnswerCellColour(period, question, text.toStdString())), colour);
  }

  // The fixture's whole layout under another date, with the class column and
  // the timing-mark count of grade 1, period 1 as given.
  static std::string ServerLayout(const std::string& date, const std::string& classColumn = "9",
                                  const std::string& marks = "40") {
    std::string text = ReadBytes(cardgen::FixtureSetupIni());
    auto set = [&text](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    set("time_dap=2026-03-01", "time_dap=" + date);
    set("time_col_1_1=40", "time_col_1_1=" + marks);
    set("ban_col_1_1=40", "ban_col_1_1=" + classColumn);
    return text;
  }

  // The same with the line of key moved to the end, its line end dropped.
  static std::string EndingInValueOf(const std::string& text, const std::string& key) {
    std::string rest = text;
    const size_t at = rest.find("\n" + key + "=") + 1;
    const size_t end = rest.find('\n', at) + 1;
    std::string line = rest.substr(at, end - at);
    rest.erase(at, end - at);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return rest + line;
  }

  void layoutUpdate_data() {
    QTest::addColumn<QString>("host");  // "server", "silent" (nothing listens) or ""
    QTest::addColumn<std::vector<HttpReply>>("replies");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("log");  // the lines added; "*" matches any one
    const std::string same = "[CONFIG]\ntime_dap=2026-03-01\nban_col_1_1=9\n";
    const std::string newer = ServerLayout("2026-04-02");
    const QString refused = "서버의 답안지 설정(2026-04-02)을 적용하지 않았습니다: ";
    QTest::newRow("no server set") << "" << std::vector<HttpReply>{} << false << QStringList{"사이트접속실패"};
    QTest::newRow("server unreachable") << "silent" << std::vector<HttpReply>{} << false
                                        << QStringList{"사이트접속실패"};
    QTest::newRow("file missing there") << "server" << std::vector<HttpReply>{} << false
                                        << QStringList{"사이트접속실패"};
    QTest::newRow("same date") << "server" << std::vector<HttpReply>{{200, same}} << false
                               << QStringList{"다운로드 완료"};
    QTest::newRow("other date") << "server" << std::vector<HttpReply>{{200, newer}} << true
                                << QStringList{"다운로드 완료"};
    QTest::newRow("copy without a date") << "server" << std::vector<HttpReply>{{200, "<html>busy</html>"}} << false
                                         << QStringList{"다운로드 완료"};
    QTest::newRow("probe answers, transfer fails")
        << "server" << std::vector<HttpReply>{{200, newer}, {500, ""}} << false << QStringList{"*", "다운로드 실패"};
    QTest::newRow("date but no layout")
        << "server" << std::vector<HttpReply>{{200, "[CONFIG]\ntime_dap=2026-04-02\n"}} << false
        << QStringList{"다운로드 완료", refused + "설정 값 540개가 없습니다 (time_col_1_1 등)"};
    // What a reply without a length, or with one shorter than its body, hands over.
    QTest::newRow("copy cut short")
        << "server" << std::vector<HttpReply>{{200, newer.substr(0, 1044)}} << false
        << QStringList{"다운로드 완료", refused + "설정 값 485개가 없습니다 (munhang1_lin_1_2 등)"};
    QTest::newRow("copy cut before its announced length")
        << "server" << std::vector<HttpReply>{{200, newer}, {200, newer.substr(0, 1044), 0, true}} << false
        << QStringList{"*", "다운로드 실패"};
    // Without a length only a line end after the last value shows the copy
    // whole: one cut from "=20" to "=2" still holds every key.
    const std::string lastValue = EndingInValueOf(newer, "munhang1_num_1_1");
    QVERIFY(lastValue.ends_with("\nmunhang1_num_1_1=20"));
    QTest::newRow("copy without a length, cut inside its last value")
        << "server" << std::vector<HttpReply>{{200, lastValue.substr(0, lastValue.size() - 1), 0, false, 0, false, true}}
        << false
        << QStringList{"다운로드 완료", refused + "마지막 값 뒤에 줄바꿈이 없어 끝까지 받은 파일인지 알 수 없습니다"};
    QTest::newRow("copy without a length, whole")
        << "server" << std::vector<HttpReply>{{200, lastValue + "\r\n", 0, false, 0, false, true}} << true
        << QStringList{"다운로드 완료"};
    QTest::newRow("announced length met, no line end at the end")
        << "server" << std::vector<HttpReply>{{200, lastValue}} << true << QStringList{"다운로드 완료"};
    QTest::newRow("values no card has")
        << "server" << std::vector<HttpReply>{{200, ServerLayout("2026-04-02", "9", "2147483647")}} << false
        << QStringList{"다운로드 완료", refused + "범위를 벗어난 값 time_col_1_1=2147483647 (0~200)"};
    // The check of the settings form and the import: a period left unset and
    // values the engine never reads are taken.
    QTest::newRow("period left unset") << "server" << std::vector<HttpReply>{{200, ServerLayout("2026-04-02", "9", "0")}}
                                       << true << QStringList{"다운로드 완료"};
    std::string unread = ServerLayout("2026-04-02");
    unread.replace(unread.find("skip_yh_col_1_1=0"), 17, "skip_yh_col_1_1=-1");
    QTest::newRow("value the engine never reads") << "server" << std::vector<HttpReply>{{200, unread}} << true
                                                  << QStringList{"다운로드 완료"};
    QTest::newRow("column past the marks")
        << "server" << std::vector<HttpReply>{{200, ServerLayout("2026-04-02", "201")}} << false
        << QStringList{"다운로드 완료", refused + "범위를 벗어난 값 ban_col_1_1=201 (0~200)"};
  }
  void layoutUpdate() {
    QFETCH(QString, host);
    QFETCH(std::vector<HttpReply>, replies);
    QFETCH(bool, replaced);
    QFETCH(QStringList, log);
    const std::string local = "[CONFIG]\ntime_dap=2026-03-01\nban_col_1_1=4\n";
    WriteBytes(Work.OmrSetupIniPath, local);
    WriteBytes(Work.ProgramFolder + "OMR.log", "earlier\n");
    server_->clear();
    if (!replies.empty()) server_->serve(kUpdatePrefix + "omr_setup.ini", replies);
    // A copy an earlier run left behind, newer than the local file.
    WriteBytes(Work.ProgramFolder + "omr_setup_temp.ini", "[CONFIG]\ntime_dap=2025-12-31\n");
    WriteConfigString(Work.OmrIniPath, "update_host",
                      host == "server" ? server_->host() : host == "silent" ? "127.0.0.253" : "");
    screen_->UpdateCardLayout();
    QCOMPARE(QString::fromStdString(screen_->Download.DownloadUrl),
             host.isEmpty() ? QString() : QString("http://%1:8000/list/VUD1/vellgrade-update/omr_setup.ini")
                                              .arg(host == "server" ? QString::fromStdString(server_->host())
                                                                    : "127.0.0.253"));
    QCOMPARE(ReadBytes(Work.OmrSetupIniPath), replaced ? replies[0].body : local);
    QVERIFY(!CanReadFile(Work.ProgramFolder + "omr_setup_temp.ini"));
    QCOMPARE(CardLayout.grades[0].periods[0].ban_col, replaced ? 9 : 4);
    QCOMPARE(ui().RzLabel6->text(), QString(replaced ? "2026-04-02" : "2026-03-01"));
    // The reading screen adds to the log of the other downloads.
    QStringList lines = QString::fromStdString(cp949::ToUtf8(ReadBytes(Work.ProgramFolder + "OMR.log")))
                            .split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QString("earlier"));
    lines.removeFirst();
    QCOMPARE(lines.size(), log.size());
    for (int i = 0; i < log.size(); ++i)
      if (log[i] != "*") QCOMPARE(lines[i], log[i]);
    QVERIFY(responder_->shown.empty());
  }

  void layoutWithoutDateShowsTheFailure() {
    screen_->UpdateCardLayout();
    QCOMPARE(ui().RzLabel6->text(), QString("업데이트실패"));
  }

  // ---- showing and listing ----

  void emptyPeriodCreatesTablesAndListsNothing() {
    QVERIFY(!CanReadFile(Work.CardDbfPath));
    screen_->FormShow();
    QVERIFY(CanReadFile(Work.CardDbfPath));
    QVERIFY(CanReadFile(Work.RosterDbfPath));
    QCOMPARE(screen_->CardGridRows(), 2);  // header and one empty row
    QCOMPARE(Column(1), QStringList{""});
    QCOMPARE(ui().RzPanel4->text(), QString("총 0매"));
    QCOMPARE(ClassGrid(), QStringList{"입력된반:읽은매수"});
    QCOMPARE(ui().BanCombo->count(), 99);
    QCOMPARE(ui().BanCombo->itemText(0), QString("01 반"));
    QCOMPARE(ui().BanCombo->itemText(98), QString("99 반"));
    QCOMPARE(screen_->SelectedClass(), 1);
    QCOMPARE(Work.ContextReady, 1);
  }

  // An omr.ini that cannot be read is told, and the stored cards are listed
  // all the same, under the default options (1교시, no checks).
  void unreadableIniStillListsTheCards() {
    AppendCards({{"1", "01", "07", "2,", "c7.jpg"}});
    DeleteFileForced(Work.OmrIniPath);
    QVERIFY(QDir().mkdir(QString::fromStdString(Work.OmrIniPath)));
    RunGuarded([this] { screen_->FormShow(); });  // as showing the screen runs it
    QCOMPARE(Column(3), QStringList{"07"});
    QCOMPARE(ui().KyosiCombo->currentIndex(), 0);
    QVERIFY(!ui().SpaceCheck->isChecked() && !ui().DoubleCheck->isChecked());
    QCOMPARE(responder_->shown.size(), size_t(1));
    QVERIFY2(responder_->shown[0].text.find(Work.OmrIniPath) != std::string::npos, responder_->shown[0].text.c_str());
    QCOMPARE(Work.ContextReady, 1);
  }

  void listsTheSelectedClassAndCountsEvery() {
    AppendStudents({{"01", "02", "김철수"}, {"01", "05", "이영희"}});
    // Classes 2, 1 and 3 stored in that order; a card of another period.
    AppendCards({{"1", "02", "01", "1,2,", "a.jpg"},
                 {"1", "01", "05", "3,,24,", "b.jpg"},
                 {"1", "01", "02", "1,2,3,", "c.jpg"},
                 {"1", "01", "09", "5,", "d.jpg"},
                 {"1", "03", "01", "", "e.jpg"},
                 {"2", "01", "01", "", "f.jpg"}});
    screen_->FormShow();
    QCOMPARE(QuestionCount, 45);
    QCOMPARE(Column(1), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(3), (QStringList{"02", "05", "09"}));  // key order: by number
    QCOMPARE(Column(0), (QStringList{"c.jpg", "b.jpg", "d.jpg"}));
    // A card not in the roster has an empty name, also after one that has one.
    QCOMPARE(Column(7), (QStringList{"김철수", "이영희", ""}));
    QCOMPARE(Column(8), (QStringList{"1", "3", "5"}));
    QCOMPARE(Column(9), (QStringList{"2", "", ""}));
    QCOMPARE(Column(10), (QStringList{"3", "24", ""}));
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "1반:3", "2반:1", "3반:1"}));
    QCOMPARE(ui().RzPanel4->text(), QString("총 3매"));
    QCOMPARE(screen_->ListedCardCount, 3);

    // Another class: the class grid stays, the list follows the class.
    Choose(0, 2);
    QCOMPARE(Column(3), QStringList{"01"});
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "1반:3", "2반:1", "3반:1"}));
    QCOMPARE(screen_->AdvGrid1GetCellColor(1, 10), QColor(255, 255, 0));  // question 3 empty

    // A card of a new class stored in a run: appended, every heading bare.
    screen_->CountClassCard(7);
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "1:3", "2:1", "3:1", "7:1"}));
  }

  void gridColumnsFollowThePeriod_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<QList<bool>>("shown");  // elective, subject 1, subject 2
    QTest::addColumn<int>("columns");
    QTest::newRow("1교시") << 0 << QList<bool>{true, false, false} << 53;
    QTest::newRow("2교시") << 1 << QList<bool>{true, false, false} << 38;
    QTest::newRow("3교시") << 2 << QList<bool>{false, false, false} << 53;
    QTest::newRow("한국사") << 3 << QList<bool>{false, false, false} << 28;
    QTest::newRow("탐구") << 4 << QList<bool>{false, true, true} << 48;
  }
  void gridColumnsFollowThePeriod() {
    QFETCH(int, period);
    QFETCH(QList<bool>, shown);
    QFETCH(int, columns);
    screen_->FormShow();
    Choose(period, 1);
    QTableWidget* g = ui().AdvGrid1;
    QCOMPARE(g->columnCount(), columns);
    QVERIFY(g->isColumnHidden(0));
    for (int c = 4; c <= 6; ++c) QCOMPARE(!g->isColumnHidden(c), shown[c - 4]);
    QCOMPARE(g->columnWidth(7), 100);
    QCOMPARE(g->columnWidth(8), 40);
    QCOMPARE(QString::fromStdString(screen_->CardGridText(0, 7)), QString("이름"));
    QCOMPARE(QString::fromStdString(screen_->CardGridText(0, 8)), QString(period == 4 ? "1선1" : "1"));
    if (period == 4) QCOMPARE(QString::fromStdString(screen_->CardGridText(0, 28)), QString("2선1"));
  }

  void optionsSurviveInOmrIni() {
    screen_->FormShow();
    ui().KyosiCombo->setCurrentIndex(4);
    ui().SpaceCheck->setChecked(false);
    ui().DoubleCheck->setChecked(true);
    screen_->FormClose();
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "menu_kyosi", ""), std::string("4"));
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "imcard_space", ""), std::string("0"));
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "imcard_double", ""), std::string("1"));
    Screen again;
    again.FormShow();
    QCOMPARE(again.PeriodIndex(), 4);
    QCOMPARE(QuestionCount, 40);
    QVERIFY(again.DoubleChecked());
    QVERIFY(!again.SpaceChecked());
    QCOMPARE(again.SelectedClass(), 1);  // the class is not kept
  }

  void periodOutsideTheListChoosesNone() {
    WriteConfigString(Work.OmrIniPath, "menu_kyosi", "7");
    WriteConfigString(Work.OmrIniPath, "imcard_space", "x");
    AppendCards({{"1", "01", "01", "1,", "a.jpg"}});
    QuestionCount = 30;
    screen_->FormShow();
    QCOMPARE(screen_->PeriodIndex(), -1);
    QCOMPARE(QuestionCount, 30);
    QCOMPARE(ui().AdvGrid1->columnCount(), 38);
    QCOMPARE(QString::fromStdString(screen_->CardGridText(0, 37)), QString("30"));
    QCOMPARE(screen_->ListedCardCount, 0);
    QVERIFY(!screen_->SpaceChecked());
  }

  void cardRowsFollowTheFirstRowRule() {
    screen_->FormShow();
    AnswerCard card;
    card.classText = "01";
    card.numberText = "07";
    card.electiveText = "2";
    card.studentName = "박민수";
    card.answers[0] = "3";
    card.answers[44] = "15";
    screen_->AddCardRow("x.jpg", card);
    QCOMPARE(screen_->CardGridRows(), 2);  // the empty row 1 is taken
    ++screen_->ListedCardCount;
    screen_->AddCardRow("y.jpg", card);
    QCOMPARE(screen_->CardGridRows(), 3);
    QCOMPARE(Column(1), (QStringList{"1", "2"}));
    QCOMPARE(Column(0), (QStringList{"x.jpg", "y.jpg"}));
    QCOMPARE(Column(7), (QStringList{"박민수", "박민수"}));
    QCOMPARE(Column(52), (QStringList{"15", "15"}));
    QCOMPARE(screen_->AdvGrid1GetCellColor(2, 52), QColor(255, 128, 128));
    QCOMPARE(screen_->AdvGrid1GetCellColor(2, 8), QColor());
    // A renumbered stored card changes its own row only, not every row of its old number.
    screen_->RenumberCardRow("y.jpg", "01", "09");
    QCOMPARE(Column(3), (QStringList{"07", "09"}));
    screen_->RenumberCardRow("", "01", "11");
    QCOMPARE(Column(3), (QStringList{"07", "09"}));
  }

  // ---- deleting ----

  void rangeDeletion_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("left");  // numbers of the cards that stay
    QTest::addColumn<int>("current");
    const QStringList all{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
    QTest::newRow("3 to 5") << "3" << "5" << QStringList{"01", "02", "06", "07", "08", "09", "10"} << 3;
    QTest::newRow("first above last") << "5" << "3" << all << 5;
    QTest::newRow("beyond the list") << "12" << "20" << all << 10;
    QTest::newRow("not numbers") << "x" << "y" << all << 1;
    QTest::newRow("whole list") << "1" << "10" << QStringList{""} << 1;
  }
  void rangeDeletion() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, left);
    QFETCH(int, current);
    screen_->FormShow();
    TenCardsOfClass1();
    ui().RzEdit3->setText(first);
    ui().RzEdit4->setText(last);
    screen_->AdvGlowButton6Click();
    QCOMPARE(Column(3), left);
    if (left != QStringList{""}) {
      QStringList numbers;
      for (int i = 1; i <= left.size(); ++i) numbers << QString::number(i);
      QCOMPARE(Column(1), numbers);
    }
    QCOMPARE(screen_->CardGridCurrentRow(), current);
    for (int n = 1; n <= 10; ++n)
      QCOMPARE(ImageExists(QString("c%1.jpg").arg(n)), left.contains(QString::asprintf("%02d", n)));
    QCOMPARE(StoredKeys().size(), left == QStringList{""} ? 0 : left.size());
    QVERIFY(responder_->shown.empty());  // no question, no notice
  }

  void clickedRowIsDeletedExactly() {
    screen_->FormShow();
    TenCardsOfClass1();
    screen_->SetCardGridCurrentRow(4);
    screen_->AdvGrid1Click();
    QCOMPARE(ui().RzEdit3->text(), QString("4"));
    QCOMPARE(ui().RzEdit4->text(), QString("4"));
    WriteBytes(Work.CardImageFolder + "c5.jpg", "");
    DeleteFileForced(Work.CardImageFolder + "c4.jpg");  // a missing image: the record goes all the same
    screen_->AdvGlowButton6Click();
    QCOMPARE(Column(3).size(), 9);
    QVERIFY(!Column(3).contains("04"));
  }

  void rowWithAnImageNotStoredIsLeft() {
    screen_->FormShow();
    TenCardsOfClass1();
    // A row whose image name no record holds, and one reaching out of the folder.
    ui().AdvGrid1->item(1, 0)->setText("gone.jpg");
    ui().AdvGrid1->item(2, 0)->setText("../c9.jpg");
    ui().RzEdit3->setText("2");
    ui().RzEdit4->setText("4");
    screen_->AdvGlowButton6Click();
    QCOMPARE(Column(3), (QStringList{"01", "02", "03", "05", "06", "07", "08", "09", "10"}));
    QVERIFY(ImageExists("c9.jpg"));
  }

  void resetOfThePeriod() {
    screen_->FormShow();
    AppendCards({{"2", "01", "01", "1,", "p1.jpg"},
                 {"2", "03", "02", "1,", "p2.jpg"},
                 {"1", "01", "01", "1,", "q1.jpg"},
                 {"5", "01", "01", "1,", "r1.jpg"}});
    Choose(1, 1);
    QCOMPARE(screen_->ListedCardCount, 1);
    responder_->answer(ui::kAnswerNo);
    screen_->AdvGlowButton1Click();
    QCOMPARE(StoredKeys().size(), 4);
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("파일 삭제 확인"));
    QCOMPARE(responder_->shown[0].flags, ui::kFlagWarningQuestion);
    QCOMPARE(QString::fromStdString(responder_->shown[0].text),
             QString("3월 모의고사 1학년 2교시 리딩된 자료를 삭제합니다\n\n정말 삭제할까요?"));

    responder_->answer(ui::kAnswerYes);
    screen_->AdvGlowButton1Click();
    QCOMPARE(StoredKeys(), (QStringList{"1/01/01/q1.jpg", "5/01/01/r1.jpg"}));
    QVERIFY(!ImageExists("p1.jpg") && !ImageExists("p2.jpg"));
    QVERIFY(ImageExists("q1.jpg") && ImageExists("r1.jpg"));
    QCOMPARE(screen_->ListedCardCount, 0);
    QCOMPARE(ClassGrid(), QStringList{"입력된반:읽은매수"});
    QCOMPARE(responder_->last()->text, std::string("삭제완료"));
    QCOMPARE(responder_->last()->caption, std::string("알림"));
  }

  void resetOfThePeriodWithAnUnreadableTableSaysNoSuccess() {
    screen_->FormShow();
    WriteBytes(Work.CardDbfPath, "not a table");
    responder_->answer(ui::kAnswerYes);
    screen_->AdvGlowButton1Click();
    for (const ShownMessage& m : responder_->shown) QVERIFY(m.text != "삭제완료");
    QCOMPARE(responder_->shown[1].caption, std::string("오류"));
    QCOMPARE(ReadBytes(Work.CardDbfPath), std::string("not a table"));
  }

  // The card table cannot take the deletion (the disk is full from its
  // fourth card on, and the table without the deleted cards would pass it
  // too, for ten cards of another period stay): the error is told once and says nothing was deleted, no
  // success is claimed, and every card stays stored and listed with its image.
  void refusedDeletionListsWhatIsStored_data() {
    QTest::addColumn<bool>("wholePeriod");
    QTest::newRow("range of the list") << false;
    QTest::newRow("reset of the period") << true;
  }
  void refusedDeletionListsWhatIsStored() {
    QFETCH(bool, wholePeriod);
    screen_->FormShow();
    TenCardsOfClass1();
    std::vector<Card> others;
    for (int n = 1; n <= 10; ++n) others.push_back({"2", "01", QString::asprintf("%02d", n), "1,", ""});
    AppendCards(others);
    const std::string bytes = ReadBytes(Work.CardDbfPath);
    const int headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const int recordLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    ui().RzEdit3->setText("3");
    ui().RzEdit4->setText("5");
    responder_->answer(ui::kAnswerYes);
    {
      FileSizeLimit limit(rlim_t(headerLength + 3 * recordLength));  // the fourth record's flag
      QVERIFY(limit.ok());
      wholePeriod ? screen_->AdvGlowButton1Click() : screen_->AdvGlowButton6Click();
    }
    const QStringList left{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
    QCOMPARE(Column(3), left);
    QCOMPARE(Dbfread(QString::fromStdString(Work.CardDbfPath))["deleted"].toInt(), 0);
    QCOMPARE(StoredKeys().size(), left.size() + 10);
    for (int row = 1; row < screen_->CardGridRows(); ++row)
      QVERIFY(ImageExists(QString::fromStdString(screen_->CardGridText(row, 0))));
    std::vector<std::string> errors;
    for (const ShownMessage& m : responder_->shown) {
      QVERIFY(m.text != "삭제완료");
      if (m.caption == "오류") errors.push_back(m.text);
    }
    QCOMPARE(errors, std::vector<std::string>{Work.CardDbfPath + kCardsNotDeleted});
  }

  void resetOfAllPeriods() {
    screen_->FormShow();
    AppendCards({{"1", "01", "01", "1,", "a.jpg"}, {"3", "01", "02", "1,", "b.jpg"}});
    WriteBytes(Work.AnswerKeyPath, "keys");
    WriteBytes(Work.GradeCutPath, "cuts");
    WriteBytes(Work.ReportCardFolder + "x.xlsx", "report");
    WriteBytes(ExamFolderPath() + "other.txt", "other");
    AppendStudents({{"01", "01", "김철수"}});
    screen_->LoadReadCards();
    QCOMPARE(screen_->ListedCardCount, 1);

    responder_->answer(ui::kAnswerNo);
    screen_->AdvGlowButton4Click();
    QCOMPARE(QString::fromStdString(responder_->shown[0].text),
             QString("3월 모의고사 1학년 리딩된 전체교시 자료를 삭제합니다\n\n정말 삭제할까요?"));
    QCOMPARE(StoredKeys().size(), 2);
    QVERIFY(CanReadFile(Work.AnswerKeyPath));
    QCOMPARE(screen_->ListedCardCount, 1);

    responder_->answer(ui::kAnswerYes);
    screen_->AdvGlowButton4Click();
    // The answer keys and grade cuts the teacher typed stay; the question
    // spoke of the read cards only.
    QCOMPARE(ReadBytes(Work.AnswerKeyPath), std::string("keys"));
    QCOMPARE(ReadBytes(Work.GradeCutPath), std::string("cuts"));
    QVERIFY(!CanReadFile(ExamFolderPath() + "other.txt"));
    QVERIFY(!ImageExists("a.jpg"));
    QVERIFY(FolderExists(Work.CardImageFolder));
    QVERIFY(FolderExists(Work.ReportCardFolder));
    QVERIFY(QDir(QString::fromStdString(Work.ReportCardFolder)).isEmpty());
    QCOMPARE(StoredKeys(), QStringList{});  // a new, empty table
    QVERIFY(CanReadFile(Work.RosterDbfPath));  // the grade's roster stays
    QCOMPARE(screen_->ListedCardCount, 0);
    QCOMPARE(responder_->last()->text, std::string("삭제완료"));
  }

  void resetOfAllPeriodsWithoutAnExam_data() {
    QTest::addColumn<QString>("exam");
    QTest::newRow("no exam") << "";
    QTest::newRow("parent folder") << "..";
    QTest::newRow("separator") << "a/b";
  }
  void resetOfAllPeriodsWithoutAnExam() {
    QFETCH(QString, exam);
    screen_->FormShow();
    AppendCards({{"1", "01", "01", "1,", "a.jpg"}});
    const std::string other = Work.ProgramFolder + "2026/1학년/다른시험/정답.dat";
    QDir().mkpath(QString::fromStdString(Work.ProgramFolder + "2026/1학년/다른시험"));
    WriteBytes(other, "keys");
    Work.ExamName = exam.toStdString();
    screen_->AdvGlowButton4Click();
    QVERIFY(responder_->shown.empty());
    QVERIFY(CanReadFile(other));
    QVERIFY(CanReadFile(Work.RosterDbfPath));
    QCOMPARE(StoredKeys().size(), 1);
    QCOMPARE(screen_->ListedCardCount, 0);
    QCOMPARE(ui().RzPanel4->text(), QString("총 0매"));
  }

  // ---- the stored-card viewer ----

  void doubleClickWritesTheViewersEdits() {
    AppendStudents({{"03", "07", "김철수"}, {"03", "09", "이영희"}});
    AppendCards({{"1", "03", "07", "1,2,", "a.jpg"}, {"1", "03", "08", "1,", "b.jpg"}});
    screen_->FormShow();
    Choose(0, 3);
    screen_->SetCardGridCurrentRow(1);
    std::string seenClass, seenNumber;
    screen_->viewer = [&] {
      seenClass = CurrentCard.classText;
      seenNumber = CurrentCard.numberText;
      CurrentCard.numberText = "09";
      CurrentCard.answers[1] = "5";
      return 0;
    };
    screen_->AdvGrid1DblClick();
    QCOMPARE(seenClass, std::string("03"));
    QCOMPARE(seenNumber, std::string("07"));
    QCOMPARE(StoredKeys(), (QStringList{"1/03/08/b.jpg", "1/03/09/a.jpg"}));  // image name kept
    QCOMPARE(Column(3), (QStringList{"09", "08"}));
    QCOMPARE(Column(7), (QStringList{"이영희", ""}));
    QCOMPARE(Column(9), (QStringList{"5", ""}));
    QCOMPARE(Column(1), (QStringList{"1", "2"}));
    QVERIFY(OpenCardTable(Work.CardDbfPath) == 0);
    dbf::TableSelectTag(CardTableHandle, CardKeyTag);
    QCOMPARE(TableSeekUtf8(CardTableHandle, "10309"), int(dbf::kOk));
    const std::string munhang = CopyTrimmed(CardFieldText(kCardMunhang), 300);
    CloseCardTable();
    QCOMPARE(QString::fromStdString(munhang), "1,5," + QString(",").repeated(43));

    // Closing the viewer writes nothing, whatever was edited.
    screen_->viewer = [] {
      CurrentCard.numberText = "11";
      return 1;
    };
    screen_->AdvGrid1DblClick();
    QCOMPARE(StoredKeys(), (QStringList{"1/03/08/b.jpg", "1/03/09/a.jpg"}));
    QCOMPARE(Column(3), (QStringList{"09", "08"}));
  }

  // What the viewer gives back is checked again before it is written: a
  // number another card of the period holds is refused and nothing changes.
  void doubleClickRefusesANumberAnotherCardHolds() {
    AppendCards({{"1", "03", "07", "1,", "a.jpg"}, {"1", "03", "08", "2,", "b.jpg"}});
    screen_->FormShow();
    Choose(0, 3);
    screen_->SetCardGridCurrentRow(1);
    screen_->viewer = [] {
      CurrentCard.numberText = "08";
      CurrentCard.answers[0] = "5";
      return 0;
    };
    screen_->AdvGrid1DblClick();
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].text, std::string("이미 리딩한 반(03)/번호(08)입니다."));
    QCOMPARE(StoredKeys(), (QStringList{"1/03/07/a.jpg", "1/03/08/b.jpg"}));
    QCOMPARE(Column(3), (QStringList{"07", "08"}));
    QCOMPARE(Column(8), (QStringList{"1", "2"}));
  }

  void doubleClickOnAnEmptyRowShowsNothing() {
    screen_->FormShow();
    screen_->SetCardGridCurrentRow(1);
    screen_->AdvGrid1DblClick();
    QCOMPARE(screen_->viewerShown, 0);
  }

  // ---- scanning ----

  void scanRunThroughTheImageFolder() {
    cardgen::LoadFixture();
    ReaderSettings.dpi = 0;
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    std::vector<std::string> numbers;
    for (uint32_t seed : {21u, 22u, 23u}) {
      cardgen::CardContent c = cardgen::RandomContent(1, 1, seed);
      c.classText = "02";
      c.numberText = QString::asprintf("%02d", int(seed) - 10).toStdString();
      numbers.push_back(c.numberText);
      QVERIFY(cardgen::WriteCard(cardgen::DrawCard(CardLayout, ReaderSettings, c),
                                 QString("%1/card%2.png").arg(folder).arg(seed).toStdString()));
    }
    UseFolderSource(folder);

    screen_->FormShow();
    // FormShow reloads the layout from the program folder: use the fixture's.
    cardgen::LoadFixture();
    ReaderSettings.dpi = 0;
    Choose(0, 2);
    screen_->RunCardCount = 5;
    bool buttonsOffDuringRun = true;
    std::vector<std::string> stored;
    screen_->store = [&] {
      buttonsOffDuringRun &= !ui().AdvGlowButton2->isEnabled() && !ui().AdvGlowButton3->isEnabled();
      // A double click between pages leaves the card being stored alone, and
      // the screen does not close under the scan.
      screen_->SetCardGridCurrentRow(1);
      screen_->AdvGrid1DblClick();
      screen_->reject();
      stored.push_back(CurrentCard.numberText);
      screen_->AddCardRow("img" + CurrentCard.numberText, CurrentCard);
      ++screen_->RunCardCount;
      ++screen_->ListedCardCount;
      screen_->CountClassCard(2);
      return stored.size() == 2 ? -2 : 0;  // the operator stops at the second card
    };
    screen_->AdvGlowButton2Click();
    QCOMPARE(stored, (std::vector<std::string>{numbers[0], numbers[1]}));
    QVERIFY(buttonsOffDuringRun);
    QVERIFY(ui().AdvGlowButton2->isEnabled() && ui().AdvGlowButton3->isEnabled());
    QCOMPARE(screen_->RunCardCount, 2);
    QCOMPARE(Column(3), (QStringList{QString::fromStdString(numbers[0]), QString::fromStdString(numbers[1])}));
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "2:2"}));
    QCOMPARE(ui().RzPanel4->text(), QString("총 2매"));
    QCOMPARE(PageNumber, 3);
    QCOMPARE(screen_->viewerShown, 0);
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "menu_kyosi", "none"), std::string("none"));
  }

  void scanRunStoresEveryCard() {
    // Three cards of class 02 in the folder; the third student is not in the
    // roster and is accepted in the faulty-card dialog.
    QVERIFY(QFile::copy(QString::fromStdString(cardgen::FixtureSetupIni()), QString::fromStdString(Work.OmrSetupIniPath)));
    LoadReaderSettingsFrom(cardgen::FixtureOmrIni());
    ReaderSettings.dpi = 0;
    AppendStudents({{"02", "11", "김철수"}, {"02", "12", "이영희"}});
    screen_->FormShow();
    Choose(0, 2);
    ScanFolderOfClass2({11, 12, 13});
    QStringList faulty;
    const ModalRunner previous = InstallModalRunner([&](QDialog& dialog) {
      auto* edit1 = qobject_cast<TFormImEdit1*>(&dialog);
      QVERIFY(edit1);
      faulty << QString::fromStdString(edit1->Card.errorText);
      edit1->AdvGlowButton2Click();
    });
    screen_->AdvGlowButton2Click();
    InstallModalRunner(previous);
    QCOMPARE(faulty, QStringList{" 명단에 등록이 안된 반(02)/번호(13)."});
    QCOMPARE(screen_->RunCardCount, 3);
    QCOMPARE(Column(3), (QStringList{"11", "12", "13"}));
    QCOMPARE(Column(7), (QStringList{"김철수", "이영희", ""}));
    QCOMPARE(Column(1), (QStringList{"1", "2", "3"}));
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "2:3"}));
    QCOMPARE(ui().RzPanel4->text(), QString("총 3매"));
    const QStringList keys = StoredKeys();
    QCOMPARE(keys.size(), 3);
    for (int i = 0; i < 3; ++i) {
      const QString image = keys[i].section('/', 3);
      QVERIFY2(keys[i].startsWith(QString("1/02/%1/").arg(11 + i)), qPrintable(keys[i]));
      QVERIFY2(image.startsWith(QString("11021%1_").arg(1 + i)) && ImageExists(image), qPrintable(image));
      QCOMPARE(Column(0)[i], image);
    }
    // A refresh lists what was stored the same way.
    screen_->LoadReadCards();
    QCOMPARE(Column(7), (QStringList{"김철수", "이영희", ""}));
    QCOMPARE(ClassGrid(), (QStringList{"입력된반:읽은매수", "2반:3"}));
  }

  // A whole stack through every dialog: a faulty card corrected, a page
  // without its timing marks skipped, a stored card renumbered, a current
  // card renumbered, a student missing from the roster moved onto a stored
  // number (checked again and skipped) or accepted, a faulty card whose
  // emptied class is refused before it is skipped. The card table then holds
  // exactly one record per card kept, each with its own image, and nothing
  // else.
  void stackThroughEveryDialogKeepsOneRecordPerKeptCard() {
    UseFixtureLayout();
    AppendStudents({{"02", "11", "김철수"}, {"02", "12", "이영희"}, {"02", "13", "박민수"},
                    {"02", "14", "최지우"}, {"02", "15", "정하늘"}});
    screen_->FormShow();
    Choose(0, 2);
    const QString folder = WriteStack({
        Numbered("11"),
        [](cardgen::CardContent& c, cardgen::Degradation&) {  // number's second digit marked twice
          c.numberText = "17";
          c.extraMarks.push_back({"number.1", 9});
        },
        [](cardgen::CardContent& c, cardgen::Degradation& d) {  // a timing mark split in two
          c.numberText = "13";
          d.brokenMarkColumn = 12;
          d.broken = cardgen::BrokenMark::Split;
        },
        Numbered("11"),
        Numbered("12"),
        Numbered("20"),
        Numbered("21"),
        [](cardgen::CardContent& c, cardgen::Degradation&) {  // class's first digit unmarked
          c.classText = " 2";
          c.numberText = "15";
        },
        Numbered("15"),
    });
    QVERIFY(!folder.isEmpty());
    UseFolderSource(folder);

    // What the operator does in each dialog, in the order they come.
    QStringList seen;
    std::deque<std::function<void(QDialog&)>> steps = {
        [](QDialog& d) {  // page 2: corrects the number
          d.findChild<QLineEdit*>("RzEdit3")->setText("12");
          static_cast<TFormImEdit1&>(d).AdvGlowButton2Click();
        },
        [](QDialog& d) { static_cast<TFormImEdit2&>(d).BitBtn2Click(); },  // page 3: skipped
        [](QDialog& d) {  // page 4: the stored 11 becomes 13
          d.findChild<QLineEdit*>("Edit22")->setText("13");
          static_cast<TFormImEdit3&>(d).AdvGlowButton1Click();
        },
        [](QDialog& d) {  // page 5: this card becomes 14
          d.findChild<QLineEdit*>("Edit2")->setText("14");
          static_cast<TFormImEdit3&>(d).AdvGlowButton3Click();
        },
        [](QDialog& d) {  // page 6: not in the roster, moved onto 11
          d.findChild<QLineEdit*>("RzEdit3")->setText("11");
          static_cast<TFormImEdit1&>(d).AdvGlowButton2Click();
        },
        [](QDialog& d) { static_cast<TFormImEdit3&>(d).AdvGlowButton4Click(); },  // 11 is stored: skipped
        [](QDialog& d) { static_cast<TFormImEdit1&>(d).AdvGlowButton2Click(); },  // page 7: kept without a name
        [&](QDialog& d) {  // page 8: an emptied class is refused, then the card skipped
          auto& faulty = static_cast<TFormImEdit1&>(d);
          d.findChild<QLineEdit*>("RzEdit2")->setText("");
          faulty.AdvGlowButton2Click();
          seen << QString("result %1").arg(faulty.CorrectionResult);
          faulty.AdvGlowButton3Click();
        },
    };
    const ModalRunner previous = InstallModalRunner([&](QDialog& dialog) {
      if (auto* faulty = qobject_cast<TFormImEdit1*>(&dialog))
        seen << "faulty:" + QString::fromStdString(faulty->Card.errorText);
      else if (qobject_cast<TFormImEdit2*>(&dialog))
        seen << "timing";
      else if (auto* duplicate = qobject_cast<TFormImEdit3*>(&dialog))
        seen << "duplicate:" + QString::fromStdString(duplicate->ErrorText);
      if (steps.empty()) {
        seen << "unexpected";
        return;
      }
      auto step = steps.front();
      steps.pop_front();
      step(dialog);
    });
    screen_->AdvGlowButton2Click();
    InstallModalRunner(previous);

    const QString duplicate = "duplicate: 이미 리딩 한 답안지입니다(반(02)/번호(%1)중복).";
    QCOMPARE(seen, (QStringList{"faulty: 번호", "timing", duplicate.arg(11), duplicate.arg(12),
                                "faulty: 명단에 등록이 안된 반(02)/번호(20).", duplicate.arg(11),
                                "faulty: 명단에 등록이 안된 반(02)/번호(21).", "faulty: 반", "result 1"}));
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].text, std::string("반과 번호는 01부터 99까지의 숫자로 입력하세요."));

    // The table, as another program reads it: the six cards kept, each once.
    const QJsonObject table = Dbfread(QString::fromStdString(Work.CardDbfPath));
    QCOMPARE(table["deleted"].toInt(), 0);
    QStringList records, images;
    for (const QJsonValue& r : table["records"].toArray()) {
      const QJsonArray f = r.toArray();
      records << f[0].toString() + "/" + f[1].toString() + "/" + f[2].toString() + "/" + f[8].toString().left(7);
      images << f[8].toString();
    }
    QCOMPARE(records, (QStringList{"1/02/13/110211_", "1/02/12/110212_", "1/02/11/110211_", "1/02/14/110214_",
                                   "1/02/21/110221_", "1/02/15/110215_"}));
    QCOMPARE(QSet<QString>(images.begin(), images.end()).size(), images.size());
    QStringList files = QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files);
    QStringList sortedImages = images;
    files.sort();
    sortedImages.sort();
    QCOMPARE(files, sortedImages);

    // The list followed the run: the renumbered card's row only changed.
    QCOMPARE(Column(3), (QStringList{"13", "12", "11", "14", "21", "15"}));
    QCOMPARE(Column(0), images);
    QCOMPARE(screen_->RunCardCount, 6);
    QCOMPARE(ui().RzPanel4->text(), QString("총 6매"));
    screen_->LoadReadCards();
    QCOMPARE(Column(3), (QStringList{"11", "12", "13", "14", "15", "21"}));
    QCOMPARE(Column(7), (QStringList{"김철수", "이영희", "박민수", "최지우", "정하늘", ""}));
  }

  // An image that cannot be written is told once and stops the run: the
  // card, whose image is written before its record, is not stored, and the
  // rest of the stack is not read.
  void imageThatCannotBeWrittenStopsTheBatch() {
    UseFixtureLayout();
    AppendStudents({{"02", "11", "김철수"}, {"02", "12", "이영희"}, {"02", "13", "박민수"}});
    screen_->FormShow();
    Choose(0, 2);
    const QString folder = WriteStack({Numbered("11"), Numbered("12"), Numbered("13")});
    QVERIFY(!folder.isEmpty());
    UseFolderSource(folder);
    QVERIFY(QDir(QString::fromStdString(Work.CardImageFolder)).removeRecursively());
    screen_->AdvGlowButton2Click();
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("오류"));
    QCOMPARE(StoredKeys(), QStringList{});
    QCOMPARE(Column(3), QStringList{""});
    QCOMPARE(screen_->RunCardCount, 0);
    QVERIFY(ui().AdvGlowButton2->isEnabled());
  }

  // A period without a card layout (no timing-mark count) would send every
  // card to the timing-mark dialog: both read commands say what is missing
  // and how to get it, and start nothing: no source chosen or opened, no page.
  void readingWithoutACardLayoutStartsNothing_data() {
    QTest::addColumn<bool>("setUp");      // "설정 + 읽기" rather than "카드 읽기"
    QTest::addColumn<bool>("layoutFile");  // omr_setup.ini is there, without this grade and period
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("named");
    QTest::newRow("카드 읽기, fresh program folder") << false << false << 1 << 0 << "1학년 1교시";
    QTest::newRow("설정 + 읽기, fresh program folder") << true << false << 1 << 0 << "1학년 1교시";
    QTest::newRow("카드 읽기, one period left unset") << false << true << 2 << 2 << "2학년 3교시";
    QTest::newRow("설정 + 읽기, one period left unset") << true << true << 2 << 2 << "2학년 3교시";
    // omr.ini's period out of the list: the combo shows none.
    QTest::newRow("카드 읽기, no period chosen") << false << true << 1 << -1 << "";
    QTest::newRow("설정 + 읽기, no period chosen") << true << true << 1 << -1 << "";
  }
  void readingWithoutACardLayoutStartsNothing() {
    QFETCH(bool, setUp);
    QFETCH(bool, layoutFile);
    QFETCH(int, grade);
    QFETCH(int, period);
    QFETCH(QString, named);
    QCOMPARE(UseTemporaryExam(dir_->path().toStdString() + "/", grade), 0);
    if (layoutFile) {
      UseFixtureLayout();
      WriteConfigString(Work.OmrSetupIniPath, "time_col_2_3", "0");
    }
    UseFolderSource(dir_->path());  // a plain read would scan without asking
    const std::string scanIni = ReadBytes(Work.ProgramFolder + "scan.ini");
    ModalScript script;
    bool chooserShown = false;
    CancelChooserWhenShown(script, &chooserShown);
    screen_->FormShow();
    Choose(period, 1);
    PageNumber = 77;

    if (setUp)
      screen_->AdvGlowButton3Click();
    else
      screen_->AdvGlowButton2Click();
    QCOMPARE(PageNumber, 77);
    QVERIFY(!chooserShown);
    QCOMPARE(ReadBytes(Work.ProgramFolder + "scan.ini"), scanIni);
    QVERIFY(ui().AdvGlowButton2->isEnabled() && ui().AdvGlowButton3->isEnabled());
    QCOMPARE(responder_->shown.size(), size_t(1));
    const QString told = QString::fromStdString(responder_->shown[0].text);
    if (named.isEmpty()) {
      QCOMPARE(told, QString(kNoPeriodError));
    } else {
      QVERIFY2(told.startsWith(named + " "), qPrintable(told));
      QVERIFY2(told.contains("[환경설정 불러오기]") && told.contains("업데이트 서버"), qPrintable(told));
    }
    QCOMPARE(responder_->shown[0].caption, std::string("알림"));
  }

  void runWithoutAPage() {
    // No source known and the choice cancelled: nothing read.
    UseFixtureLayout();
    ModalScript script;
    CancelChooserWhenShown(script);
    screen_->FormShow();
    screen_->RunCardCount = 4;
    int stores = 0;
    screen_->store = [&] { return ++stores, 0; };
    screen_->AdvGlowButton3Click();
    QCOMPARE(stores, 0);
    QCOMPARE(screen_->RunCardCount, 0);
    QCOMPARE(screen_->ListedCardCount, 0);
    QVERIFY(ui().AdvGlowButton2->isEnabled() && ui().AdvGlowButton3->isEnabled());
  }

  // A store killed before its image took its name leaves a temporary file
  // with the writer's mark; the next run puts a whole one whose record was
  // stored in place, removes the others, and touches no other file.
  void runSettlesImagesOfAKilledStore() {
    const std::string jpeg = std::string("\xFF\xD8", 2) + "scan" + std::string("\xFF\xD9", 2);
    AppendCards({{"1", "01", "01", "1,", "1101_0312_0930124.jpg"}});
    DeleteFileForced(Work.CardImageFolder + "1101_0312_0930124.jpg");
    const QStringList kept{"1101_0312_0930123.jpg", "notes.txt.Ab3dE9", "학생사진.jpg.backup"};
    for (const QString& name : kept) WriteBytes(Work.CardImageFolder + name.toStdString(), "jpeg");
    WriteBytes(Work.CardImageFolder + "1101_0312_0930124.jpg.omrtmp-Xy12Zq", jpeg);
    WriteBytes(Work.CardImageFolder + "1101_0312_0930125.jpg.omrtmp-000aaa", jpeg);
    UseFixtureLayout();
    ModalScript script;
    script.When([] { return FormImApiSel && FormImApiSel->isVisible(); }, [] { FormImApiSel->AdvGlowButton3Click(); });
    screen_->FormShow();
    screen_->AdvGlowButton2Click();
    QCOMPARE(QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files, QDir::Name),
             (QStringList{"1101_0312_0930123.jpg", "1101_0312_0930124.jpg", "notes.txt.Ab3dE9", "학생사진.jpg.backup"}));
    QCOMPARE(ReadBytes(Work.CardImageFolder + "1101_0312_0930124.jpg"), jpeg);
  }

  void scannerListIsProbedUnderABusyCursor() {
    UseFixtureLayout();
    ModalScript script;
    int cursorWhenListed = 0;
    script.When([] { return FormImApiSel && FormImApiSel->isVisible(); },
                [&] {
                  cursorWhenListed = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
                  FormImApiSel->AdvGlowButton3Click();
                });
    screen_->FormShow();
    ProbeCursors.clear();
    screen_->AdvGlowButton3Click();
    QVERIFY(!ProbeCursors.empty());
    for (int shape : ProbeCursors) QCOMPARE(shape, int(Qt::WaitCursor));
    // The list on screen takes the operator's choice with the usual cursor.
    QCOMPARE(cursorWhenListed, -1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // Three cards of class 02 are scanned; at the first, the operator tries
  // every other command of the screen. None acts: every card is stored under
  // the period and class the run began with, the stored cards and the exam's
  // files stay, nothing is asked and the screen stays open.
  void commandsDuringAScanDoNothing() {
    QVERIFY(QFile::copy(QString::fromStdString(cardgen::FixtureSetupIni()), QString::fromStdString(Work.OmrSetupIniPath)));
    LoadReaderSettingsFrom(cardgen::FixtureOmrIni());
    ReaderSettings.dpi = 0;
    AppendStudents({{"02", "11", "김철수"}, {"02", "12", "이영희"}, {"02", "13", "박민수"}});
    AppendCards({{"1", "02", "01", "1,", "kept1.jpg"}, {"2", "02", "02", "1,", "kept2.jpg"}});
    WriteBytes(Work.AnswerKeyPath, "keys");
    screen_->show();  // the close box and Esc act on a screen on display
    Choose(0, 2);
    QCOMPARE(screen_->ListedCardCount, 1);
    ScanFolderOfClass2({11, 12, 13});
    ui().RzEdit3->setText("1");
    ui().RzEdit4->setText("9");
    responder_->answer(ui::kAnswerYes);  // for the resets, were they to ask
    responder_->answer(ui::kAnswerYes);

    QList<QWidget*> commands{ui().AdvGlowButton2, ui().AdvGlowButton3, ui().AdvGlowButton6, ui().AdvGlowButton1,
                             ui().AdvGlowButton4, ui().KyosiCombo,     ui().BanCombo,       ui().RzEdit3,
                             ui().RzEdit4};
    QStringList enabledDuringRun;
    int stores = 0;
    // A second scan would first ask for its source.
    bool chooserShown = false;
    ModalScript script;
    CancelChooserWhenShown(script, &chooserShown);
    screen_->store = [&] {
      if (stores++ == 0) {
        for (QWidget* w : commands)
          if (w->isEnabled()) enabledDuringRun << w->objectName();
        screen_->AdvGlowButton6Click();
        screen_->AdvGlowButton1Click();
        screen_->AdvGlowButton4Click();
        ui().KyosiCombo->setCurrentIndex(2);
        screen_->KyosiComboChange();
        ui().BanCombo->setCurrentIndex(4);
        screen_->KyosiComboChange();
        screen_->SetCardGridCurrentRow(1);
        screen_->AdvGrid1Click();
        screen_->AdvGrid1DblClick();
        screen_->AdvGlowButton2Click();
        screen_->AdvGlowButton3Click();
        screen_->close();
        QTest::keyClick(screen_, Qt::Key_Escape);
      }
      return screen_->TFormImReading::StoreCard();
    };
    // Every card is in the roster and of the class read: no correction dialog.
    QStringList dialogs;
    const ModalRunner previous = InstallModalRunner([&](QDialog& dialog) {
      dialogs << dialog.metaObject()->className();
      dialog.reject();
    });
    screen_->AdvGlowButton2Click();
    InstallModalRunner(previous);

    QCOMPARE(enabledDuringRun, QStringList{});
    QVERIFY(!chooserShown);
    QCOMPARE(dialogs, QStringList{});
    QCOMPARE(stores, 3);
    QCOMPARE(screen_->RunCardCount, 3);
    QVERIFY(responder_->shown.empty());
    QCOMPARE(screen_->viewerShown, 0);
    QVERIFY(screen_->isVisible());
    QCOMPARE(ReadConfigString(Work.OmrIniPath, "menu_kyosi", "none"), std::string("none"));
    QCOMPARE(screen_->PeriodIndex(), 0);
    QCOMPARE(screen_->SelectedClass(), 2);
    QCOMPARE(ui().RzEdit3->text(), QString("1"));
    QCOMPARE(ui().RzEdit4->text(), QString("9"));
    QVERIFY(CanReadFile(Work.AnswerKeyPath));
    QVERIFY(ImageExists("kept1.jpg") && ImageExists("kept2.jpg"));
    const QStringList keys = StoredKeys();
    QCOMPARE(keys.size(), 5);
    QCOMPARE(keys[0], QString("1/02/01/kept1.jpg"));
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(keys[i + 1].startsWith(QString("1/02/%1/").arg(11 + i)), qPrintable(keys[i + 1]));
      QVERIFY(ImageExists(keys[i + 1].section('/', 3)));
    }
    QCOMPARE(keys[4], QString("2/02/02/kept2.jpg"));
    QCOMPARE(Column(3), (QStringList{"01", "11", "12", "13"}));
    for (QWidget* w : commands) QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    screen_->hide();
  }

  // The styled buttons show when they cannot be pressed: no blue or red text.
  void disabledCommandsLookDisabled_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("blue");
    QTest::newRow("카드 읽기") << "AdvGlowButton2" << true;
    QTest::newRow("설정 + 읽기") << "AdvGlowButton3" << true;
    QTest::newRow("줄삭제") << "AdvGlowButton6" << false;
    QTest::newRow("현재교시 초기화") << "AdvGlowButton1" << false;
    QTest::newRow("전체교시 초기화") << "AdvGlowButton4" << false;
  }
  void disabledCommandsLookDisabled() {
    QFETCH(QString, button);
    QFETCH(bool, blue);
    auto* b = screen_->findChild<QPushButton*>(button);
    QVERIFY(b);
    auto coloured = [&] {
      const QImage image = b->grab().toImage();
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          const int main = blue ? c.blue() : c.red(), others = blue ? c.red() + c.green() : c.green() + c.blue();
          n += main > 180 && others < 120;
        }
      return n;
    };
    screen_->show();
    QVERIFY(coloured() > 0);
    b->setEnabled(false);
    QCOMPARE(coloured(), 0);
    screen_->hide();
  }

  // After another period or class is chosen, the answers start again at the
  // first question, right of the fixed columns.
  void answersScrollBackToTheFirstQuestion_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("cls");
    QTest::newRow("3교시") << 2 << 1;
    QTest::newRow("탐구") << 4 << 1;
    QTest::newRow("another class") << 0 << 3;
  }
  void answersScrollBackToTheFirstQuestion() {
    QFETCH(int, period);
    QFETCH(int, cls);
    AppendCards({{"1", "01", "01", "1,2,3,", "a.jpg"}, {"3", "01", "01", "1,", "b.jpg"}, {"5", "01", "01", "1,", "c.jpg"}});
    screen_->show();
    QTableWidget* g = ui().AdvGrid1;
    auto* fixed = screen_->findChild<QTableView*>("AdvGrid1Fixed");
    QVERIFY(fixed);
    QVERIFY(g->horizontalScrollBar()->maximum() > 0);
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    QVERIFY(g->columnViewportPosition(8) < fixed->width());  // question 1 out of sight
    Choose(period, cls);
    QCOMPARE(g->horizontalScrollBar()->value(), g->horizontalScrollBar()->minimum());
    QCOMPARE(g->columnViewportPosition(8), fixed->width());
    screen_->hide();
  }
};

QTEST_MAIN(ReadScreenTest)
#include "tst_readscreen.moc"
