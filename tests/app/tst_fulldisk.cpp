// A disk that fills while a file is saved (played by a lowered file-size
// limit): each saving screen or function keeps the old file, leaves no
// temporary file, and tells the user in Korean instead of reporting success.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/inifile.h"
#include "core/workcontext.h"
#include "examdata/ns_dung.h"
#include "platform/scan/kit.h"
#include "platform/xl/xl.h"
#include "platform/zip/zipkit.h"
#include "reading/cardstore.h"
#include "reading/engine/state.h"
#include "reading/ns_init.h"
#include "reading/readersettings.h"
#include "scoring/reportcardbook.h"
#include "scoring/reportcards.h"
#include "scoring/writerframe.h"
#include "tests/support/cardgen.h"
#include "tests/support/examfolder.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"

namespace {

constexpr rlim_t kRoomLeft = 16;  // bytes a new file gets before the disk is full
constexpr char kReason[] = "파일 크기 제한을 넘었습니다";

// One save: the file it replaces (its old bytes, empty: none), and the save
// itself under the limit, giving the text the user was shown or handed.
struct Save {
  std::string path;
  std::string old;
  std::function<std::string(ScriptedResponder&)> run;
};

std::string ShownText(const ScriptedResponder& r) {
  std::string all;
  for (const ShownMessage& m : r.shown) all += m.text + "\n";
  return all;
}

QStringList Entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

Save GradeCuts() {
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
            const auto fill = [](xl::Book&, xl::Sheet& sheet) { return sheet.writeNum(1, 1, 85.5).error; };
            const auto result = scoring::RunWriterFrame(kXlsxFixture, path, xl::Kind::Xlsx, fill);
            return result == scoring::FrameResult::kWritten ? std::string("saved") : ShownText(r);
          }};
}

Save CardArchive() {
  const std::string path = Work.ReportCardFolder + scoring::kReportCardArchive;
  WriteBytes(Work.ReportCardFolder + "10101_홍길동_성적표.xlsx", ReadBytes(kXlsxFixture));
  return {path, "old archive", [path](ScriptedResponder&) {
            std::string error;
            const int status = zipkit::ZipFilesByWildcard(path, Work.ReportCardFolder + "*.xlsx", true, {}, &error);
            return status == zipkit::kOk ? std::string("saved") : error;
          }};
}

}  // namespace

class TestFullDisk : public QObject {
  Q_OBJECT
  QTemporaryDir* dir_ = nullptr;

 private slots:
  void init() {
    dir_ = new QTemporaryDir;
    QCOMPARE(UseTemporaryExam(dir_->path().toStdString() + "/"), 0);
    WriteBytes(Work.OmrIniPath, ReadBytes(cardgen::FixtureOmrIni()));
    WriteBytes(Work.OmrSetupIniPath, ReadBytes(cardgen::FixtureSetupIni()));
    LoadReaderSettings();
    LoadCardLayoutFrom(Work.OmrSetupIniPath);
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
    const Save save = saves.at(what)();
    if (!save.old.empty()) WriteBytes(save.path, save.old);
    const std::string folder = std::filesystem::path(save.path).parent_path().string();
    const QStringList before = Entries(folder);

    ScriptedResponder responder;
    std::string told;
    {
      FileSizeLimit full(kRoomLeft);
      QVERIFY(full.ok());
      told = save.run(responder);
    }
    QVERIFY2(told.find(save.path) != std::string::npos, told.c_str());
    QVERIFY2(told.find(kReason) != std::string::npos, told.c_str());
    QCOMPARE(ReadBytes(save.path), save.old);
    QCOMPARE(QFileInfo::exists(QString::fromStdString(save.path)), !save.old.empty());
    QCOMPARE(Entries(folder), before);
  }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
