// A disk that fills while a file is saved (played by a lowered file-size
// limit): each saving screen or function keeps the old file, leaves no
// temporary file, and tells the user in Korean instead of reporting success.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/ns_menu.h"
#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/examlist.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "examdata/ns_dung.h"
#include "examdata/ns_gosa.h"
#include "examdata/ns_name.h"
#include "examdata/rosterstore.h"
#include "platform/scan/kit.h"
#include "platform/xl/xl.h"
#include "reading/cardstore.h"
#include "reading/engine/state.h"
#include "reading/im_reading.h"
#include "reading/ns_init.h"
#include "reading/readersettings.h"
#include "scoring/reportcardbook.h"
#include "scoring/ns_prt1.h"
#include "scoring/reportcards.h"
#include "scoring/writerframe.h"
#include "tests/support/cardgen.h"
#include "tests/support/examfolder.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"
#include "ui_ns_menu.h"

namespace {

// The file-size limit that stands in for a full disk: a file may grow to 16 bytes, and each save
// in the table below is expected to need more than that, so its write fails partway.
constexpr rlim_t kRoomLeft = 16;  // bytes a new file gets before the disk is full
// Each failure message the user sees or gets back must contain this reason, which is what a write
// past the file-size limit reports.
constexpr char kReason[] = "파일 크기 제한을 넘었습니다";

// One save: the file it replaces (its old bytes, empty: none), and the save
// itself under the limit, giving the text the user was shown or handed.
struct Save {
  std::string path;
  // Empty means no file is written before the save, and the test then expects no file at the path
  // afterwards either.
  std::string old;
  // On success each run returns "saved", which names neither the path nor the reason, so the
  // test's checks fail when a save wrongly succeeds.
  std::function<std::string(ScriptedResponder&)> run;
};

// Joins every shown message, one per line, so a single search finds the path or the reason in any
// of them.
std::string ShownText(const ScriptedResponder& r) {
  std::string all;
  for (const ShownMessage& m : r.shown) all += m.text + "\n";
  return all;
}

// Hidden entries are listed too, so a leftover temporary file still shows up when the listings
// before and after the save are compared.
QStringList Entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

Save GradeCuts() {
  // The old grade cuts are stored as CP949 bytes, the form in which the file is kept.
  const std::string old = cp949::FromUtf8("101,국어,88,80,71,60,49,38,27,18,10\r\n").value();
  return {Work.GradeCutPath, old, [](ScriptedResponder& r) {
            TFormNsDung form;
            form.FormShow();
            return form.SaveGradeCuts() ? std::string("saved") : ShownText(r);
          }};
}

Save LayoutDateIni() {
  return {Work.OmrSetupIniPath, ReadBytes(cardgen::FixtureSetupIni()), [](ScriptedResponder& r) {
            TFormNsInit form;
            form.FormShow();
            // Changing the date and then closing the form is what writes the ini, so only the
            // messages shown during the close can report the failure.
            QLineEdit* date = form.findChild<QLineEdit*>("Edit1");
            date->setText("2026-05-01");
            form.FormClose();
            return ShownText(r);
          }};
}

Save NewAnswerKeyFile() {
  return {Work.AnswerKeyPath, "", [](ScriptedResponder& r) {
            const bool opened = OpenAnswerKeyFile();
            CloseAnswerKeyFile();
            return opened ? std::string("saved") : ShownText(r);
          }};
}

Save CardImage() {
  // The JPEG's old bytes are plain text, since the test only checks that they survive unchanged.
  return {Work.CardImageFolder + "1101_0312_0930123.jpg", "old jpeg", [](ScriptedResponder&) {
            PageImage page(200, 300, {40, 200, 90});
            ScopedPage bound(page.view(), page.view());
            return SaveCardImage(Work.CardImageFolder + "1101_0312_0930123.jpg");
          }};
}

Save Workbook() {
  const std::string path = Work.ReportCardFolder + "성적표.xls";
  return {path, "old workbook", [path](ScriptedResponder&) {
            auto book = xl::Book::create(xl::Kind::Xls);
            // The limit only caps writing, so the fixture still loads under it. Only the save to
            // the path should fail.
            xl::Status loaded = book->load(std::string(OMR_SOURCE_DIR) + "/tests/platform/xl/fixtures/fixture.xls");
            if (!loaded) return "not loaded: " + loaded.error;
            const xl::Status saved = book->save(path);
            return saved ? std::string("saved") : saved.error;
          }};
}

Save ScannerSettings() {
  const std::string path = Work.ProgramFolder + "scan_omr1_.ini";
  return {path, "old settings", [path](ScriptedResponder&) {
            scan::Kit kit;
            if (!kit.OpenSource(scan::kFolderSourceName)) return std::string("not opened");
            return kit.SaveSettings(path) ? std::string("saved") : kit.TakeErrorText();
          }};
}

const std::string kXlsxFixture = std::string(OMR_SOURCE_DIR) + "/tests/platform/xl/fixtures/fixture.xlsx";

Save ReportCard() {
  const std::string path = Work.ReportCardFolder + "10101_홍길동_성적표.xlsx";
  // Prepare runs when the Save is built, before the limit is set. The shared pointer lets copies
  // of the lambda use the same prepared book.
  auto book = std::make_shared<scoring::ReportCardBook>();
  const std::string prepared = book->Prepare(kXlsxFixture, {{1, 1}});
  return {path, "old card", [path, book, prepared](ScriptedResponder&) {
            if (!prepared.empty()) return "not prepared: " + prepared;
            scoring::CellValue name{scoring::CellValue::kText, "홍길동"};
            const std::string error = book->Write(path, {name});
            return error.empty() ? std::string("saved") : error;
          }};
}

Save ReportWorkbook() {
  const std::string path = Work.WorkFolder + "중간고사_성적일람표.xlsx";
  return {path, "old report", [path](ScriptedResponder& r) {
            // Puts one number into the sheet. The returned error text, empty on success, is how
            // the writer frame learns whether the fill worked.
            const auto fill = [](xl::Book&, xl::Sheet& sheet) { return sheet.writeNum(1, 1, 85.5).error; };
            const auto result = scoring::RunWriterFrame(kXlsxFixture, path, xl::Kind::Xlsx, fill);
            return result == scoring::FrameResult::kWritten ? std::string("saved") : ShownText(r);
          }};
}

Save CardArchive() {
  const std::string path = Work.ReportCardFolder + scoring::kReportCardArchive;
  // The card is written when the Save is built, so it is already in the folder's listing taken
  // before the run, and it gives the archive one file to pack.
  WriteBytes(Work.ReportCardFolder + "10101_홍길동_성적표.xlsx", ReadBytes(kXlsxFixture));
  // As the report-card run packs them: the box names the archive.
  return {path, "old archive", [](ScriptedResponder& r) {
            TFormPrint1 form;
            // One card counts as written, so ZipReportCards has the card above to pack into the
            // archive.
            form.CardsWritten = 1;
            ZipReportCards(form);
            return r.shown.empty() ? std::string("saved") : ShownText(r);
          }};
}


// The exam list of 2026 with these names in its first slots, as a whole file.
void StoreExamList(const std::vector<std::string>& names) {
  ExamListData rec{};
  // Each name goes into the next slot of the single record, so two names fill slots 0 and 1.
  for (size_t i = 0; i < names.size(); ++i) SetExamSlotName(rec, int(i), names[i]);
  std::string bytes(reinterpret_cast<const char*>(&rec), sizeof rec);
  // The record's raw bytes become the first record. The rest of the file, up to kExamListRecords
  // records, is padded with zero bytes.
  bytes.resize(sizeof rec * kExamListRecords, '\0');
  WriteBytes(Work.ProgramFolder + "2026/고사명.Dat", bytes);
}

// One card of 1교시, class 01, in the exam's card table.
void StoreOneCard() {
  // On failure, QCOMPARE returns only from this helper, so the calling test goes on without the
  // card.
  QCOMPARE(OpenOrCreateCardTable(Work.CardDbfPath, Work.CardCdxPath), 0);
  dbf::TableAppendPrepare(CardTableHandle);
  dbf::TableAppendStart(CardTableHandle, 0);
  dbf::TableBlank(CardTableHandle);
  const char* values[] = {"1", "01", "05", "1", "  ", "  ", "3,", "", "1101_0312_0930123.jpg"};
  // Fields are numbered from 1, so values[0] goes to field 1. The "05" in the third value is the
  // cell the card-reading row later expects.
  for (int j = 0; j < 9; ++j) FieldAssignUtf8(dbf::TableField(CardTableHandle, j + 1), values[j]);
  dbf::TableAppend(CardTableHandle);
  CloseCardTable();
}

// A menu command on the main window; what its screen shows, read while it is
// open (empty: it never opened).
struct Command {
  void (TFormNsMenu::*run)();
  std::function<QString()> shown;
};

// Runs the command, reads its screen once it is the active modal window and
// closes it.
QString RunCommand(TFormNsMenu& menu, const Command& command) {
  QString seen;
  QTimer poll;
  // The command runs its screen in a modal loop of its own. This 5 ms timer fires inside that
  // loop, reads the screen and closes it, which lets the command return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Until a modal window is up, nothing is read, so seen stays empty if the screen never opens.
    if (!modal) return;
    seen = command.shown();
    modal->close();
  });
  poll.start(5);
  RunGuarded([&] { (menu.*command.run)(); });  // as the menu runs it
  return seen;
}

QString GridCell(QDialog* screen, int row, int column) {
  // A screen that is null gives an empty text, which the test then compares with the expected
  // cell.
  const QTableWidgetItem* item = screen ? screen->findChild<QTableWidget*>("AdvGrid1")->item(row, column) : nullptr;
  return item ? item->text() : QString();
}

}  // namespace

// Registering the type lets Command be used as a column of the data-driven test.
Q_DECLARE_METATYPE(Command)

class TestFullDisk : public QObject {
  Q_OBJECT
  QTemporaryDir* dir_ = nullptr;

 private slots:
  void init() {
    dir_ = new QTemporaryDir;
    // The folder is passed with a trailing slash, since the exam's paths are built by appending
    // names to it.
    QCOMPARE(UseTemporaryExam(dir_->path().toStdString() + "/"), 0);
    WriteBytes(Work.OmrIniPath, ReadBytes(cardgen::FixtureOmrIni()));
    WriteBytes(Work.OmrSetupIniPath, ReadBytes(cardgen::FixtureSetupIni()));
    LoadReaderSettings();
    LoadCardLayoutFrom(Work.OmrSetupIniPath);
    // The report-card folder must exist, so that saves into it fail only because of the limit.
    std::filesystem::create_directories(Work.ReportCardFolder);
  }
  void cleanup() { delete dir_; }

  void oldFileStaysAndTheUserIsTold_data() {
    QTest::addColumn<QString>("what");
    for (const char* what : {"grade cuts", "layout date (ini)", "new answer-key file", "card image", "workbook",
                             "scanner settings", "report card", "report workbook", "card archive"})
      QTest::newRow(what) << QString(what);
  }
  void oldFileStaysAndTheUserIsTold() {
    QFETCH(QString, what);
    const std::map<QString, std::function<Save()>> saves = {
        {"grade cuts", GradeCuts},   {"layout date (ini)", LayoutDateIni}, {"new answer-key file", NewAnswerKeyFile},
        {"card image", CardImage},   {"workbook", Workbook},               {"scanner settings", ScannerSettings},
        {"report card", ReportCard}, {"report workbook", ReportWorkbook},  {"card archive", CardArchive}};
    // The Save is built before the limit is set, so the files some builders write or prepare are
    // stored in full.
    const Save save = saves.at(what)();
    if (!save.old.empty()) WriteBytes(save.path, save.old);
    const std::string folder = std::filesystem::path(save.path).parent_path().string();
    const QStringList before = Entries(folder);

    ScriptedResponder responder;
    std::string told;
    {
      // The limit holds only inside this block, so the checks below, and the cleanup, can write
      // again.
      FileSizeLimit full(kRoomLeft);
      QVERIFY(full.ok());
      told = save.run(responder);
    }
    // A failed save must name the file it could not write as well as the reason.
    QVERIFY2(told.find(save.path) != std::string::npos, told.c_str());
    QVERIFY2(told.find(kReason) != std::string::npos, told.c_str());
    QCOMPARE(ReadBytes(save.path), save.old);
    // A save that had no file to replace must leave no file at the path.
    QCOMPARE(QFileInfo::exists(QString::fromStdString(save.path)), !save.old.empty());
    // The same listing means no temporary file was left behind and no other file was removed.
    QCOMPARE(Entries(folder), before);
  }

  // Started on a full disk, the program cannot store its working context in
  // omr.ini: that is told once, and the exam list on disk is shown all the
  // same, with the paths built for the stored exam.
  void startOnAFullDiskShowsTheExamList() {
    StoreExamList({"3월 모의고사", "중간고사"});
    WriteConfigStrings(Work.OmrIniPath, {{"menu_year", "2026"}, {"menu_hak", "0"}, {"menu_gosa_text", "중간고사"}});
    const std::string ini = ReadBytes(Work.OmrIniPath);
    const QStringList before = Entries(Work.ProgramFolder);
    const std::string folder = Work.ProgramFolder;
    // The context is cleared except for the program folder, so that the menu rebuilds it from
    // omr.ini as it does at start.
    Work = WorkContext();
    Work.ProgramFolder = folder;

    ScriptedResponder responder;
    TFormNsMenu menu;
    {
      FileSizeLimit full(kRoomLeft);
      QVERIFY(full.ok());
      menu.show();
      // Showing the menu tries to store the context in omr.ini. Under the limit that write fails,
      // and the file's old bytes must stay as they were.
      QCOMPARE(ReadBytes(Work.OmrIniPath), ini);
    }
    QComboBox* exams = menu.ui()->GosaCombo;
    QCOMPARE(exams->count(), 2);
    QCOMPARE(exams->itemText(0), QString("3월 모의고사"));
    QCOMPARE(exams->currentText(), QString("중간고사"));
    QCOMPARE(Work.ExamName, std::string("중간고사"));
    QCOMPARE(Work.ContextReady, 1);
    // A stored menu_hak of 0 is the first grade, so the card table lies under 1학년 in the stored
    // exam's folder.
    QCOMPARE(Work.CardDbfPath, folder + "2026/1학년/중간고사/omr.dbf");
    QCOMPARE(responder.shown.size(), size_t(1));
    QVERIFY2(responder.shown[0].text.find(Work.OmrIniPath + " 파일 쓰기 실패") != std::string::npos,
             responder.shown[0].text.c_str());
    QVERIFY(responder.shown[0].text.find(kReason) != std::string::npos);
    QCOMPARE(Entries(Work.ProgramFolder), before);
  }

  // A menu command on a full disk: the context it stores is told once as not
  // written, and its screen still shows what is on disk.
  void commandOnAFullDiskShowsItsScreen_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exam schedule") << Command{&TFormNsMenu::N7Click, [] { return GridCell(FormNsGosa, 1, 1); }}
                                   << "중간고사";
    QTest::newRow("roster") << Command{&TFormNsMenu::N6Click, [] { return GridCell(FormNsName, 0, 4); }} << "홍길동";
    QTest::newRow("card reading") << Command{&TFormNsMenu::NCreadingClick,
                                             [] { return GridCell(FormImReading, 0, 3); }}
                                  << "05";
  }
  void commandOnAFullDiskShowsItsScreen() {
    QFETCH(Command, command);
    QFETCH(QString, shown);
    StoreExamList({"3월 모의고사", "중간고사"});
    WriteConfigStrings(Work.OmrIniPath, {{"menu_year", "2026"}, {"menu_hak", "0"}, {"menu_gosa_text", "중간고사"}});
    ScriptedResponder responder;
    TFormNsMenu menu;
    // The menu is shown before the limit is set, so the context, the roster and the card are all
    // stored normally, and no message is expected yet.
    menu.FormShow();
    QCOMPARE(menu.ui()->GosaCombo->currentText(), QString("중간고사"));
    QVERIFY(StoreRosterEntries({{"01", "01", "01", "홍길동"}}, Work.RosterDbfPath, Work.RosterCdxPath).written == 1);
    StoreOneCard();
    const std::string ini = ReadBytes(Work.OmrIniPath);
    QVERIFY(responder.shown.empty());

    QString seen;
    {
      FileSizeLimit full(kRoomLeft);
      QVERIFY(full.ok());
      seen = RunCommand(menu, command);
      // Running the command stores the context again, which fails under the limit. The ini must
      // keep its bytes, and the screen must still show what was stored before.
      QCOMPARE(ReadBytes(Work.OmrIniPath), ini);
    }
    QCOMPARE(seen, shown);
    QCOMPARE(responder.shown.size(), size_t(1));
    QVERIFY2(responder.shown[0].text.find(Work.OmrIniPath + " 파일 쓰기 실패") != std::string::npos,
             responder.shown[0].text.c_str());
  }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
