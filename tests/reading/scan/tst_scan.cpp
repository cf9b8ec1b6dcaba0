// Acquisition against SANE's test and pnm backends and the image folder: the
// source choice, the remembered source and its settings file, page hand-over,
// stop flag, errors, and the settings dialog built from the descriptors.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "core/inifile.h"
#include "core/workcontext.h"
#include "reading/cardreader.h"
#include "reading/currentcard.h"
#include "reading/engine/engine.h"
#include "reading/im_apis.h"
#include "platform/jpeg/jpeg.h"
#include "platform/scan/decode.h"
#include "reading/dialogsupport.h"
#include "reading/scanoptions.h"
#include "tests/reading/scan/imagewriters.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/cardgen.h"
#include "tests/support/filebytes.h"
#include "tests/support/responder.h"

using scan::OptionValue;

// Needed so that PngOptions can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(imagewriters::PngOptions)

namespace {

// OptionValue holds numbers first and text second, as OptionText reads them; Text fills only the
// text and Num only one number.
OptionValue Text(const std::string& s) { return {{}, s}; }
OptionValue Num(double v) { return {{v}, {}}; }

// The value of the test backend's source option that selects its feeder; init puts both test
// devices back on Flatbed before every test.
const char kFeeder[] = "Automatic Document Feeder";

// The page as a binary PPM, the format SANE's pnm backend scans.
std::string Ppm(const PageImage& page) {
  // A maxval of 255 means one byte per sample; the raw R, G, B bytes follow row by row from the
  // top, so a 2x1 page gives the header plus 6 bytes.
  std::string out = "P6\n" + std::to_string(page.width()) + " " + std::to_string(page.height()) + "\n255\n";
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const Rgb c = page.view().pixel(x, y);
      out += char(c.red);
      out += char(c.green);
      out += char(c.blue);
    }
  return out;
}

// The reading screen on 1교시, class 03, both question checks off: every
// card that reads is stored, every dialog skips its card.
struct StoringHost : CardReadingHost {
  // A copy of CurrentCard for each StoreCard call, in reading order.
  std::vector<AnswerCard> stored;
  int PeriodIndex() const override { return 0; }
  int SelectedClass() const override { return 3; }
  bool SpaceChecked() const override { return false; }
  bool DoubleChecked() const override { return false; }
  int ShowFaultyCardDialog() override { return 1; }
  int ShowTimingMarkDialog() override { return 1; }
  int StoreCard() override {
    stored.push_back(CurrentCard);
    return 0;
  }
};

// A card of the fixture layout (class 03, 1교시) as the program stores its
// card images: JPEG at quality 75.
std::string CardJpeg(const QString& path, uint32_t seed, cardgen::CardContent* content = nullptr) {
  // The drawn content is handed back through content so that a test can compare the stored card
  // with what was drawn.
  cardgen::CardContent c = cardgen::RandomContent(1, 1, seed);
  c.classText = "03";
  if (content) *content = c;
  const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, c, 100);
  const PageView v = card.page.view();
  // The file's bytes are returned as written, so that callers can cut or copy them.
  jpeg::WriteFile(path.toStdString(), {v.bits, v.width, v.height, v.stride}, 75);
  return ReadBytes(path.toStdString());
}

// Where the entropy-coded data of a baseline JPEG begins: after the start-of-
// scan header.
size_t ScanDataStart(const std::string& jpg) {
  // The first FF DA pair is taken as the start-of-scan marker.
  const size_t sos = jpg.find("\xFF\xDA");
  // The two bytes after the marker are the big-endian segment length, which counts itself but not
  // the marker: a length of 12 at offset 600 puts the data at 614.
  return sos + 2 + ((uint8_t(jpg[sos + 2]) << 8) | uint8_t(jpg[sos + 3]));
}

}  // namespace

class ScanTest : public QObject {
  Q_OBJECT

 private:
  // Each of these is created in init and deleted in cleanup, so every test gets a new temporary
  // folder, script and responder.
  QTemporaryDir* dir_ = nullptr;
  ModalScript* script_ = nullptr;
  ScriptedResponder* responder_ = nullptr;
  // How often the settings dialog hook ran during the current test.
  int dialogShown_ = 0;
  std::function<bool(scan::Source&)> dialog_;  // the user at the source's settings dialog

  // A file in the program folder, which init points at the test's temporary folder.
  std::string Path(const char* name) const { return Work.ProgramFolder + name; }

  // Chooses the named source in the chooser once it is on screen; an empty
  // name cancels it.
  void ChooseWhenAsked(const QString& name) {
    script_->When([] { return FormImApiSel && FormImApiSel->isVisible(); },
                  [name] {
                    auto* list = FormImApiSel->findChild<QListWidget*>("ListBox3");
                    const auto found = list->findItems(name, Qt::MatchExactly);
                    // A name that is not listed also cancels, so a test cannot go on with a source
                    // it did not ask for.
                    if (name.isEmpty() || found.isEmpty()) {
                      FormImApiSel->AdvGlowButton3Click();
                      return;
                    }
                    list->setCurrentItem(found[0]);
                    FormImApiSel->BitBtn1Click();
                  });
  }

  // test:0 as the source last used, its settings file set for the feeder.
  void RememberFeederSource() {
    // With a remembered source a plain read (first argument 0) skips the chooser and opens this
    // source.
    WriteScanSetting("cur_twain_source", "test:0");
    ScanKit().OpenSource("test:0");
    SetSmallTestPage(*ScanKit().OpenedSource(), kFeeder);
    // The feeder choice reaches later runs only through this settings file: EndAcquisition closes
    // the source, and the next run reopens it and loads the file.
    ScanKit().SaveSettings(SourceSettingsPath("omr1", "test:0"));
    ScanKit().EndAcquisition();
  }

  // The image folder as the source last used, its pages read by the reading
  // screen's page callback; false when the source did not open.
  static bool ReadFolder(const QString& folder, CardReadingHost& host) {
    WriteScanSetting("cur_twain_source", "이미지 폴더");
    // Each step runs only when the one before it succeeded; the first failure returns false.
    if (!ScanKit().OpenSource("이미지 폴더") ||
        !SetOptionByName(*ScanKit().OpenedSource(), "folder", Text(folder.toStdString())) ||
        !ScanKit().SaveSettings(SourceSettingsPath("omr1", "이미지 폴더")))
      return false;
    ScanKit().EndAcquisition();
    // Each page goes through OnScannedPage with the given host, so the reading code decides what
    // the host stores.
    return AcquireImages(0, "omr1", nullptr,
                         [&host](PageImage page, uint8_t& stop) { OnScannedPage(host, std::move(page), stop); }) != 0;
  }

  void SetSmallTestPage(scan::Source& s, const char* source) {
    // A low resolution and a small scan area keep every test page small.
    SetOptionByName(s, "resolution", Num(10));
    SetOptionByName(s, "br-x", Num(40));
    SetOptionByName(s, "br-y", Num(30));
    SetOptionByName(s, "source", Text(source));
  }

 private slots:
  void init() {
    dir_ = new QTemporaryDir;
    Work.ProgramFolder = dir_->path().toStdString() + "/";
    // Cleared so that neither the chooser's preselection nor a failed source name is carried over
    // from an earlier test.
    CurrentSourceName.clear();
    script_ = new ModalScript;
    responder_ = new ScriptedResponder;
    dialogShown_ = 0;
    dialog_ = nullptr;
    // Every call is counted; when dialog_ is empty the dialog counts as declined.
    ScanKit().SetSettingsDialog([this](scan::Source& s, void*) {
      ++dialogShown_;
      return dialog_ ? dialog_(s) : false;
    });
    // The test devices keep their options while SANE runs: start each test
    // from the same small flatbed page.
    for (const char* name : {"test:0", "test:1"}) {
      QVERIFY(ScanKit().OpenSource(name));
      scan::Source& s = *ScanKit().OpenedSource();
      SetOptionByName(s, "mode", Text("Gray"));
      // Reset because deviceErrorsEndTheBatchKeepingPages makes the device return an error status,
      // which would otherwise persist into later tests.
      SetOptionByName(s, "read-return-value", Text("Default"));
      SetOptionByName(s, "test-picture", Text("Solid black"));
      SetSmallTestPage(s, "Flatbed");
      ScanKit().EndAcquisition();
    }
  }
  void cleanup() {
    // Deleted in reverse order of creation, the temporary folder last.
    delete responder_;
    delete script_;
    delete dir_;
  }

  void settingsFileName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("file");
    // The file name keeps only the digits of the source name, in order: test:0 gives 0, a name
    // without digits gives an empty part.
    QTest::newRow("device") << "test:0" << "scan_omr1_0.ini";
    QTest::newRow("no digits") << "이미지 폴더" << "scan_omr1_.ini";
    QTest::newRow("digits in order") << "Canon 9000F Mark II 2" << "scan_omr1_90002.ini";
    // All 300 digits are kept, so long names are not shortened.
    QTest::newRow("long name") << QString("a1").repeated(300) << "scan_omr1_" + QString("1").repeated(300) + ".ini";
  }
  void settingsFileName() {
    QFETCH(QString, source);
    QFETCH(QString, file);
    QCOMPARE(QString::fromStdString(SourceSettingsPath("omr1", source.toStdString())),
             QString::fromStdString(Work.ProgramFolder) + file);
  }

  void scanSettingsRoundTrip() {
    // An unset key gives back the default passed in.
    QCOMPARE(ReadScanSetting("cur_twain_source", "none"), std::string("none"));
    WriteScanSetting("cur_twain_source", "이미지 폴더");
    QCOMPARE(ReadScanSetting("cur_twain_source", ""), std::string("이미지 폴더"));
    // Kept in CP949 like the program's other ini files.
    QVERIFY(ReadBytes(Path("scan.ini")).find("\xC0\xCC\xB9\xCC\xC1\xF6") != std::string::npos);
  }

  void chooserListsAndPreselects_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("preselected");
    QTest::newRow("known source") << "test:1" << true;
    QTest::newRow("folder source") << "이미지 폴더" << true;
    QTest::newRow("unknown name") << "Test:1" << false;  // byte-exact, case-sensitive
    QTest::newRow("none yet") << "" << false;
  }
  void chooserListsAndPreselects() {
    QFETCH(QString, current);
    QFETCH(bool, preselected);
    CurrentSourceName = current.toStdString();
    TFormImApiSel form;
    form.FormShow();
    QCOMPARE(form.windowTitle(), QString(" 사용할 스캐너를 선택하세요"));
    // Five entries, the folder source being the last one (index 4).
    QCOMPARE(form.SourceCount, 5);
    auto* list = form.findChild<QListWidget*>("ListBox3");
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(4)->text(), QString("이미지 폴더"));
    const auto chosen = list->selectedItems();
    // A source is preselected only when its name matches an entry exactly.
    QCOMPARE(chosen.size(), preselected ? 1 : 0);
    if (preselected) QCOMPARE(chosen[0]->text(), current);
    // Result stays 1 while the dialog is open or cancelled, and becomes 0 only after OK with a
    // selection.
    QCOMPARE(form.Result, 1);
    // OK without a selection keeps the dialog open and the name unchanged.
    list->clearSelection();
    form.BitBtn1Click();
    QCOMPARE(form.Result, 1);
    QCOMPARE(CurrentSourceName, current.toStdString());
    // Choosing index 2 and pressing OK sets Result to 0 and takes that entry's text as the source
    // name.
    list->item(2)->setSelected(true);
    form.BitBtn1Click();
    QCOMPARE(form.Result, 0);
    QCOMPARE(CurrentSourceName, list->item(2)->text().toStdString());
    // Cancelling sets Result back to 1.
    form.AdvGlowButton3Click();
    QCOMPARE(form.Result, 1);
  }

  void firstUseAsksForTheSource() {
    // No scan.ini: even a plain read asks; the name is stored once opened.
    ChooseWhenAsked("test:0");
    dialog_ = [](scan::Source&) { return true; };
    PageRecorder rec;
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    // PageNumber starts at 1 for the run and the recorder increments it after each page, so one
    // page leaves it at 2.
    QCOMPARE(rec.pages.size(), size_t(1));  // a flatbed gives one page
    QCOMPARE(rec.pages[0].number, 1);
    QCOMPARE(PageNumber, 2);
    QCOMPARE(ReadScanSetting("cur_twain_source", ""), std::string("test:0"));
    // After a choice the source shows its own dialog before the first page.
    QCOMPARE(dialogShown_, 1);
    QVERIFY(responder_->shown.empty());
    // The source is closed again when the run ends.
    QCOMPARE(ScanKit().OpenedSource(), nullptr);
  }

  void cancelledChoiceScansNothing() {
    ChooseWhenAsked("");
    PageRecorder rec;
    // A cancelled choice returns 0 and writes no scan.ini, so the source is still unknown next
    // time.
    QCOMPARE(AcquireImages(0, "omr1", nullptr, rec.Callback()), 0);
    QVERIFY(rec.pages.empty());
    QVERIFY(responder_->shown.empty());
    QVERIFY(!QFile::exists(QString::fromStdString(Path("scan.ini"))));
  }

  void sourceThatDoesNotOpen() {
    // A remembered source that cannot be opened: the run reports it by name and keeps that name as
    // the current source.
    WriteScanSetting("cur_twain_source", "gone:3");
    PageRecorder rec;
    QCOMPARE(AcquireImages(0, "omr1", nullptr, rec.Callback()), 0);
    QVERIFY(rec.pages.empty());
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("스캔할 수 없음"));
    QVERIFY(responder_->shown[0].text.find("gone:3") != std::string::npos);
    QCOMPARE(CurrentSourceName, std::string("gone:3"));
  }

  void setupRunRecordsSettingsThenScansWithoutDialog() {
    WriteScanSetting("cur_twain_source", "test:1");
    // The old contents must be replaced by the settings chosen in this run.
    WriteBytes(Path("scan_omr1_1.ini"), "old settings");
    ChooseWhenAsked("test:1");
    dialog_ = [this](scan::Source& s) {
      // The user switches the device to its feeder in the dialog, which is why the run yields ten
      // pages.
      SetSmallTestPage(s, kFeeder);
      return true;
    };
    PageRecorder rec;
    // A first argument of 1 asks for set-up: the chooser and the settings dialog appear even
    // though a source is remembered.
    QVERIFY(AcquireImages(1, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(10));  // the test feeder holds ten pages
    for (size_t i = 0; i < rec.pages.size(); ++i) QCOMPARE(rec.pages[i].number, int(i) + 1);
    QCOMPARE(dialogShown_, 1);
    QVERIFY(responder_->shown.empty());  // an emptied feeder is the normal end
    const std::string saved = ReadBytes(Path("scan_omr1_1.ini"));
    QVERIFY(saved.find("source=Automatic Document Feeder") != std::string::npos);
    // The saved file holds the source's name and the option values as key=value lines.
    QVERIFY(saved.find("name=test:1") != std::string::npos);

    // A plain read later: no chooser, no dialog, the saved settings.
    ScanKit().OpenSource("test:1");
    SetOptionByName(*ScanKit().OpenedSource(), "source", Text("Flatbed"));
    ScanKit().EndAcquisition();
    PageRecorder again;
    QVERIFY(AcquireImages(0, "omr1", nullptr, again.Callback()) != 0);
    QCOMPARE(again.pages.size(), size_t(10));
    // Still 1: a plain read shows no settings dialog.
    QCOMPARE(dialogShown_, 1);
  }

  void declinedSettingsDialogClosesTheSource() {
    // The declined dialog must leave this file untouched.
    WriteBytes(Path("scan_omr1_0.ini"), "kept");
    ChooseWhenAsked("test:0");
    dialog_ = [](scan::Source&) { return false; };
    PageRecorder rec;
    // A declined dialog ends the run with 0 before any page arrives.
    QCOMPARE(AcquireImages(1, "omr1", nullptr, rec.Callback()), 0);
    QVERIFY(rec.pages.empty());
    QCOMPARE(ScanKit().OpenedSource(), nullptr);
    QCOMPARE(ReadBytes(Path("scan_omr1_0.ini")), std::string("kept"));
    // The source was opened, so it is remembered.
    QCOMPARE(ReadScanSetting("cur_twain_source", ""), std::string("test:0"));
  }

  void setupWithoutSettingsOnlyDialogDropsOldFile() {
    // With no dialog hook the set-up read scans with the device's current options (one flatbed
    // page) and deletes the old settings file instead of keeping it.
    ScanKit().SetSettingsDialog(nullptr);  // the source cannot show its settings alone
    WriteBytes(Path("scan_omr1_0.ini"), "stale");
    ChooseWhenAsked("test:0");
    PageRecorder rec;
    QVERIFY(AcquireImages(1, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(1));
    QVERIFY(!QFile::exists(QString::fromStdString(Path("scan_omr1_0.ini"))));
  }

  void stopFlagEndsTheRun_data() {
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("first page") << 1;
    QTest::newRow("third page") << 3;
  }
  void stopFlagEndsTheRun() {
    QFETCH(int, stopAfter);
    RememberFeederSource();
    PageRecorder rec;
    rec.stopAfter = size_t(stopAfter);
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(stopAfter));
    // PageNumber starts at 1 and the recorder increments it once per page, so three pages leave it
    // at 4.
    QCOMPARE(PageNumber, stopAfter + 1);
    QVERIFY(responder_->shown.empty());
    QCOMPARE(ScanKit().OpenedSource(), nullptr);
  }

  void exceptionFromTheCallbackClosesTheSource() {
    RememberFeederSource();
    bool thrown = false;
    try {
      // The exception leaves AcquireImages unchanged; the test checks that the source was still
      // closed on the way out.
      AcquireImages(0, "omr1", nullptr, [](PageImage, uint8_t&) { throw std::runtime_error("page"); });
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(ScanKit().OpenedSource(), nullptr);
    // The next run scans normally.
    PageRecorder rec;
    // Two pages are enough to show that the source opens and scans again.
    rec.stopAfter = 2;
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(2));
  }

  void deviceErrorsEndTheBatchKeepingPages_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("jammed") << "SANE_STATUS_JAMMED" << "용지가 걸렸습니다";
    QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << "덮개가 열려";
    QTest::newRow("i/o error") << "SANE_STATUS_IO_ERROR" << "오류가 났습니다";
  }
  void deviceErrorsEndTheBatchKeepingPages() {
    QFETCH(QString, status);
    QFETCH(QString, text);
    RememberFeederSource();
    PageRecorder rec;
    // The device fails while the third page comes in.
    rec.onPage = [status](size_t n) {
      // onPage runs after a page is recorded, so switching the status when n is 2 makes the third
      // read fail.
      if (n == 2) SetOptionByName(*ScanKit().OpenedSource(), "read-return-value", Text(status.toStdString()));
    };
    // A device error still counts as a completed run: the pages already received are kept and one
    // message names the failure.
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(2));
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("스캔할 수 없음"));
    QVERIFY2(responder_->shown[0].text.find(text.toStdString()) != std::string::npos,
             responder_->shown[0].text.c_str());
    QCOMPARE(ScanKit().OpenedSource(), nullptr);
  }

  void imageFolderThroughItsFolderDialog() {
    // The program's own settings dialog, which for the folder source opens a file dialog named
    // FolderDialog.
    ScanKit().SetSettingsDialog(ShowSourceSettingsDialog);
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    // Written out of order; the pages must come back in file-name order: card2 is 20 pixels wide
    // and its red is 20.
    for (int i : {3, 1, 2}) {
      QImage img(10 * i, 20, QImage::Format_RGB888);
      img.fill(QColor(i * 10, 0, 0));
      QVERIFY(img.save(QString("%1/card%2.png").arg(folder).arg(i)));
    }
    ChooseWhenAsked("이미지 폴더");
    script_->When(
        [] {
          // The file dialog runs modally inside AcquireImages, so the script polls for it as the
          // active modal widget.
          auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          return d && d->objectName() == "FolderDialog";
        },
        [folder] {
          auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          d->setDirectory(folder);
          // Selecting the folder inside itself makes the accepted choice that folder, not a file
          // within it.
          d->selectFile(folder);
          QMetaObject::invokeMethod(d, "accept");
        });
    PageRecorder rec;
    QVERIFY(AcquireImages(1, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(3));
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(rec.pages[i].width, 10 * (i + 1));
      QCOMPARE(int(rec.pages[i].first.red), 10 * (i + 1));
    }
    QCOMPARE(ReadScanSetting("cur_twain_source", ""), std::string("이미지 폴더"));

    // The next plain read goes to the same folder without any dialog.
    PageRecorder again;
    // The plain read reuses the remembered source and its saved folder.
    QVERIFY(AcquireImages(0, "omr1", nullptr, again.Callback()) != 0);
    QCOMPARE(again.pages.size(), size_t(3));
    QVERIFY(responder_->shown.empty());
  }

  // The image folder's folder choice opens at the folder chosen last, which
  // its settings file keeps: one saved by an earlier run of the program, then
  // the one chosen in the last set-up read.
  void folderChoiceOpensAtTheFolderChosenLast() {
    ScanKit().SetSettingsDialog(ShowSourceSettingsDialog);
    const QString earlier = dir_->filePath("earlier cards");
    const QString chosen = dir_->filePath("오늘 카드");
    for (const QString& folder : {earlier, chosen}) {
      QDir().mkpath(folder);
      QImage img(10, 20, QImage::Format_RGB888);
      img.fill(Qt::white);
      QVERIFY(img.save(folder + "/card.png"));
    }
    QVERIFY(ScanKit().OpenSource("이미지 폴더"));
    QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", Text(earlier.toStdString())));
    // Stands in for a settings file left by an earlier run of the program: the first folder dialog
    // must open at earlier.
    QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", "이미지 폴더")));
    ScanKit().EndAcquisition();

    QStringList openedAt;
    const auto pickWhenAsked = [&](const QString& folder) {
      ChooseWhenAsked("이미지 폴더");
      script_->When(
          [] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return d && d->objectName() == "FolderDialog";
          },
          [&openedAt, folder] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            openedAt << d->directory().absolutePath();
            d->setDirectory(folder);
            d->selectFile(folder);
            QMetaObject::invokeMethod(d, "accept");
          });
    };
    pickWhenAsked(chosen);
    PageRecorder rec;
    QVERIFY(AcquireImages(1, "omr1", nullptr, rec.Callback()) != 0);
    // The second set-up read must open at the folder chosen in the first, then switches back to
    // earlier.
    pickWhenAsked(earlier);
    QVERIFY(AcquireImages(1, "omr1", nullptr, rec.Callback()) != 0);
    // Each folder holds one card, so one recorder across both runs counts two pages.
    QCOMPARE(openedAt, (QStringList{QDir(earlier).absolutePath(), QDir(chosen).absolutePath()}));
    QCOMPARE(rec.pages.size(), size_t(2));
    // The trailing newline makes the match exact, so a longer path that starts with earlier would
    // not pass.
    QVERIFY(ReadBytes(SourceSettingsPath("omr1", "이미지 폴더")).find("folder=" + earlier.toStdString() + "\n") !=
            std::string::npos);
  }

  void sourceWithoutAFirstPage() {
    const QString empty = dir_->filePath("empty");
    QDir().mkpath(empty);
    WriteScanSetting("cur_twain_source", "이미지 폴더");
    QVERIFY(ScanKit().OpenSource("이미지 폴더"));
    QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", Text(empty.toStdString())));
    QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", "이미지 폴더")));
    ScanKit().EndAcquisition();
    // Set to 9 to show that the run starts the count at 1 again even when no page arrives.
    PageNumber = 9;
    PageRecorder rec;
    // An empty folder still returns non-zero, unlike a cancelled choice or a source that does not
    // open.
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    QVERIFY(rec.pages.empty());
    QCOMPARE(PageNumber, 1);
    // An empty source is told, so the teacher looks at the paper.
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("스캔할 수 없음"));
  }

  void leftoverSettingsDialogIsCancelled() {
    WriteScanSetting("cur_twain_source", "test:0");
    QDialog leftover;
    // The same title as ScanOptionsDialog, with a cancel button wired to reject.
    leftover.setWindowTitle("장치 설정 구성");
    auto* cancel = new QPushButton("취소", &leftover);
    connect(cancel, &QPushButton::clicked, &leftover, &QDialog::reject);
    leftover.show();
    PageRecorder rec;
    // The first run hides the leftover dialog, returns 0 and gives no page; the next run scans as
    // usual.
    QCOMPARE(AcquireImages(0, "omr1", nullptr, rec.Callback()), 0);
    QVERIFY(rec.pages.empty());
    QVERIFY(!leftover.isVisible());
    QVERIFY(AcquireImages(0, "omr1", nullptr, rec.Callback()) != 0);
    QCOMPARE(rec.pages.size(), size_t(1));
  }

  void cardScannedThroughPnmBackendReadsBack_data() {
    QTest::addColumn<QString>("option");  // a pnm backend switch; empty for none
    QTest::newRow("colour") << "";
    QTest::newRow("three-pass") << "three-pass";
    QTest::newRow("grey") << "grayify";
  }
  void cardScannedThroughPnmBackendReadsBack() {
    QFETCH(QString, option);
    cardgen::LoadFixture();
    const cardgen::GeneratedCard card =
        cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(1, 1, 7));
    const std::string file = Path("card.ppm");
    // Written as PPM so that the pnm backend can scan it from the file named in its options.
    WriteBytes(file, Ppm(card.page));
    WriteScanSetting("cur_twain_source", "pnm:1");
    QVERIFY(ScanKit().OpenSource("pnm:1"));
    QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "filename", Text(file)));
    // Num of a bool gives 1 or 0, so each row switches on at most one of the two options.
    SetOptionByName(*ScanKit().OpenedSource(), "three-pass", Num(option == "three-pass"));
    SetOptionByName(*ScanKit().OpenedSource(), "grayify", Num(option == "grayify"));
    QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", "pnm:1")));
    ScanKit().EndAcquisition();

    QStringList mismatches;
    int marks = 0;
    PageRecorder rec;
    PageCallback read = [&](PageImage page, uint8_t& stop) {
      const ReaderSettingsRecord& s = ReaderSettings;
      // Binds the scanned page for the engine calls that follow.
      ScopedPage bound(page.view(), {});
      // The thresholds come from the fixture's settings, as in a normal reading.
      SetSensitivityLevel(0, SensitivityThreshold(s.mark_sen), s.mark_num, s.mark_width, s.mark_height);
      LocateTimingMarks(SensitivityThreshold(s.time_sen), s.time_left, s.time_right, 1);
      // Must equal the layout's timing-mark column count; a page changed by the backend would
      // shift the count.
      marks = MarkGrid.markCount;
      for (const cardgen::FieldGroup& g : card.fields) {
        const int got = g.single ? ReadSingleMark(g.column, g.line, g.count, g.step)
                                 : ReadMarkMask(g.column, g.line, g.count, g.step);
        // Every field group is compared with the drawn content, and the names of those that differ
        // are collected, so a failure lists them all.
        if (got != cardgen::ExpectedRead(card.content, g))
          mismatches << QString::fromStdString(g.name);
      }
      // The recorder runs afterwards so that page count and PageNumber advance as in any other
      // run.
      rec.Callback()(std::move(page), stop);
    };
    QVERIFY(AcquireImages(0, "omr1", nullptr, read) != 0);
    QCOMPARE(rec.pages.size(), size_t(1));
    QCOMPARE(rec.pages[0].width, card.page.width());
    QCOMPARE(marks, CardLayout.at(1, 1).time_col);
    QVERIFY(!card.fields.empty());
    QCOMPARE(mismatches, QStringList());
    QVERIFY(responder_->shown.empty());
  }

  void scannedCardsGoThroughTheReadingCallback() {
    // Two cards in the folder, 200 dpi, read by the reading screen's page
    // callback: the stored texts are the cards' true content.
    cardgen::LoadFixture();
    ReaderSettings.dpi = 1;
    Work.Grade = 1;
    // Every one of the 45 answers is compared below.
    QuestionCount = 45;
    StoringHost host;
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    std::vector<cardgen::CardContent> contents;
    for (uint32_t seed : {11u, 12u}) {
      cardgen::CardContent c = cardgen::RandomContent(1, 1, seed);
      c.classText = "03";
      contents.push_back(c);
      const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, c, 200);
      WriteBytes(QString("%1/card%2.ppm").arg(folder).arg(seed).toStdString(), Ppm(card.page));
    }
    QVERIFY(ReadFolder(folder, host));
    // Two pages counted from 1.
    QCOMPARE(PageNumber, 3);
    QCOMPARE(host.stored.size(), size_t(2));
    for (size_t i = 0; i < 2; ++i) {
      QCOMPARE(host.stored[i].classText, std::string("03"));
      QCOMPARE(host.stored[i].numberText, contents[i].numberText);
      for (int q = 1; q <= QuestionCount; ++q) QCOMPARE(host.stored[i].answers[q - 1], contents[i].answers[q - 1]);
    }
    QVERIFY(responder_->shown.empty());
  }

  // A card of grey pencil marks (71 to 142, dark only as stored) and two
  // double marks, in every kind of file a folder of scans may hold: the page
  // arrives with the grey levels stored, and reads the same.
  void cardReadsTheSameFromEveryImageFile_data() {
    using imagewriters::JpegColours;
    using imagewriters::PngOptions;
    QTest::addColumn<QString>("file");
    QTest::addColumn<PngOptions>("png");  // for a .png file
    // Ignored for .png and .ppm rows, where 0 is only a filler.
    QTest::addColumn<int>("jpeg");        // for a .jpg file: JpegColours
    QTest::newRow("PNM") << "card.ppm" << PngOptions{} << 0;
    QTest::newRow("8-bit PNG") << "card.png" << PngOptions{} << 0;
    // Only grey is set; bits stays 8 and no gAMA chunk is written.
    QTest::newRow("8-bit grey PNG") << "card.png" << PngOptions{true} << 0;
    QTest::newRow("16-bit PNG") << "card.png" << PngOptions{false, 16} << 0;
    QTest::newRow("16-bit grey PNG") << "card.png" << PngOptions{true, 16} << 0;
    QTest::newRow("8-bit PNG, gAMA 1.0") << "card.png" << PngOptions{false, 8, 1.0} << 0;
    // 0.45455 is about 1/2.2.
    QTest::newRow("8-bit PNG, gAMA 1/2.2") << "card.png" << PngOptions{false, 8, 0.45455} << 0;
    QTest::newRow("8-bit grey PNG, gAMA 2.2") << "card.png" << PngOptions{true, 8, 2.2} << 0;
    QTest::newRow("16-bit PNG, gAMA 1.0") << "card.png" << PngOptions{false, 16, 1.0} << 0;
    QTest::newRow("16-bit grey PNG, gAMA 1/2.2") << "card.png" << PngOptions{true, 16, 0.45455} << 0;
    QTest::newRow("JPEG") << "card.jpg" << PngOptions{} << int(JpegColours::YCbCr);
    QTest::newRow("grey JPEG") << "card.jpg" << PngOptions{} << int(JpegColours::Grey);
    QTest::newRow("RGB JPEG") << "card.jpg" << PngOptions{} << int(JpegColours::Rgb);
  }
  void cardReadsTheSameFromEveryImageFile() {
    using imagewriters::GreyOf;
    QFETCH(QString, file);
    QFETCH(imagewriters::PngOptions, png);
    QFETCH(int, jpeg);
    cardgen::LoadFixture();
    Work.Grade = 1;
    QuestionCount = 45;
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 31);
    content.classText = "03";
    content.answers[2] = "25";
    content.answers[9] = "14";
    cardgen::Degradation pencil;
    pencil.marks = cardgen::Stroke::Pencil;
    const cardgen::GeneratedCard card = cardgen::DrawCard(CardLayout, ReaderSettings, content, 100, pencil);

    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    const std::string path = (folder + "/" + file).toStdString();
    const bool isJpeg = file.endsWith(".jpg");
    // A grey JPEG or grey PNG decodes to equal channels, so the expected pixel is GreyOf in all
    // three.
    const bool grey = isJpeg ? jpeg == int(imagewriters::JpegColours::Grey) : png.grey;
    if (file.endsWith(".ppm")) WriteBytes(path, Ppm(card.page));
    if (file.endsWith(".png")) QVERIFY(imagewriters::WritePng(path, card.page, png));
    if (isJpeg) QVERIFY(imagewriters::WriteJpeg(path, card.page, imagewriters::JpegColours(jpeg), 90));

    // The pixels as stored: exactly for the lossless files, B = G = R for a
    // grey one, and within JPEG's loss for the others.
    scan::Image decoded;
    QVERIFY(scan::DecodeImageFile(path, decoded).ok());
    QCOMPARE(decoded.width, card.page.width());
    QCOMPARE(decoded.height, card.page.height());
    int64_t differences = 0, greyMismatches = 0;
    for (int y = 0; y < decoded.height; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        // Decoded rows are BGR, blue first.
        const uint8_t* bgr = decoded.Row(y) + 3 * x;
        const Rgb c = card.page.view().pixel(x, y);
        const Rgb want = grey ? Rgb{GreyOf(c), GreyOf(c), GreyOf(c)} : c;
        differences += std::abs(bgr[0] - want.blue) + std::abs(bgr[1] - want.green) + std::abs(bgr[2] - want.red);
        // Grey files must decode with equal channels exactly, JPEG included.
        greyMismatches += grey && (bgr[0] != bgr[1] || bgr[1] != bgr[2]);
      }
    QCOMPARE(greyMismatches, int64_t(0));
    // The mean is taken over every sample: for 100x100 pixels, a total of 45000 gives 45000 /
    // 30000 = 1.5, which passes for JPEG.
    const double meanDifference = double(differences) / (3.0 * decoded.width * decoded.height);
    if (isJpeg)
      QVERIFY2(meanDifference < 2.0, qPrintable(QString::number(meanDifference)));
    else
      QCOMPARE(differences, int64_t(0));

    // Both checks are on, so the two double marks raise the faulty-card dialog; the first call
    // saves the card as read and any later one skips it.
    struct Host : CardReadingHost {
      std::vector<AnswerCard> stored;
      std::vector<std::string> errors;
      int PeriodIndex() const override { return 0; }
      int SelectedClass() const override { return 3; }
      bool SpaceChecked() const override { return true; }
      bool DoubleChecked() const override { return true; }
      // Saved as read once; a card still faulty then is skipped.
      int ShowFaultyCardDialog() override {
        errors.push_back(CurrentCard.errorText);
        return errors.size() == 1 ? 0 : 1;
      }
      int ShowTimingMarkDialog() override { return 1; }
      int StoreCard() override {
        stored.push_back(CurrentCard);
        return 0;
      }
    } host;
    QVERIFY(ReadFolder(folder, host));
    QCOMPARE(host.stored.size(), size_t(1));
    // Questions are numbered from 1: answers[2] = "25" gives 3번(25), and answers[9] = "14" gives
    // 10번(14).
    QCOMPARE(host.errors, std::vector<std::string>{" 3번(25), 10번(14)"});
    const AnswerCard& read = host.stored[0];
    QCOMPARE(read.classText, std::string("03"));
    QCOMPARE(read.numberText, content.numberText);
    // The elective is one character.
    QCOMPARE(read.electiveText, std::string(1, content.elective));
    for (int q = 1; q <= QuestionCount; ++q) QCOMPARE(read.answers[q - 1], content.answers[q - 1]);
    QVERIFY(responder_->shown.empty());
  }

  // A card JPEG that is not whole (cut where a scanner front end may still be
  // writing it, or with bytes of its scan data spoiled so that libjpeg notices)
  // is a damaged file to the folder source's decoder and to the stored-card
  // viewer alike, never a page whose grey part reads as marked bubbles.
  void cardJpegNotWholeIsDamaged_data() {
    QTest::addColumn<double>("kept");  // share of the file kept
    QTest::addColumn<int>("dropped");  // bytes then dropped from its end
    QTest::addColumn<int>("marker");   // written over the middle of the scan data as 0xFF, marker; 0: none
    QTest::addColumn<bool>("whole");
    QTest::newRow("whole") << 1.0 << 0 << 0 << true;
    QTest::newRow("cut at a tenth") << 0.1 << 0 << 0 << false;
    QTest::newRow("cut at half") << 0.5 << 0 << 0 << false;
    QTest::newRow("cut at nine tenths") << 0.9 << 0 << 0 << false;
    QTest::newRow("end marker missing") << 1.0 << 2 << 0 << false;
    QTest::newRow("scan data spoiled by a restart marker") << 1.0 << 0 << 0xD0 << false;
    QTest::newRow("scan data spoiled by an end marker") << 1.0 << 0 << 0xD9 << false;
  }
  void cardJpegNotWholeIsDamaged() {
    QFETCH(double, kept);
    QFETCH(int, dropped);
    QFETCH(int, marker);
    QFETCH(bool, whole);
    cardgen::LoadFixture();
    const QString path = dir_->filePath("card.jpg");
    // Static, so the card is drawn and encoded once for every row; the file at path is then
    // overwritten with each row's spoiled copy.
    static const std::string card = CardJpeg(path, 41);  // drawn once for the table
    std::string jpg = card;
    // A large file keeps even a one-tenth cut and the midpoint of the scan data well away from the
    // headers.
    QVERIFY(jpg.size() > 10000);
    // 20000 bytes kept at 0.9 leave 18000; the end-marker row keeps everything and drops the last
    // two bytes, where a JPEG ends with FF D9.
    jpg.resize(size_t(double(jpg.size()) * kept) - size_t(dropped));
    if (marker) {
      // Midway between the start of the scan data and the end of the file; an FF followed by D0 or
      // D9 forms a restart or end marker there.
      const size_t at = (ScanDataStart(jpg) + jpg.size()) / 2;
      jpg[at] = char(0xFF);
      jpg[at + 1] = char(marker);
    }
    WriteBytes(path.toStdString(), jpg);

    const std::string damaged = path.toStdString() + ": 이미지 파일이 손상되었습니다.";
    scan::Image folderPage;
    const scan::Status folder = scan::DecodeImageFile(path.toStdString(), folderPage);
    jpeg::Image viewerPage;
    const jpeg::Status viewer = jpeg::ReadFile(path.toStdString(), viewerPage);
    // The folder decoder, the viewer reader and ReadJpegImage must agree; the error text is the
    // path, a colon and the damage message.
    QCOMPARE(folder.error, whole ? std::string() : damaged);
    QCOMPARE(viewer.error, whole ? std::string() : damaged);
    QCOMPARE(ReadJpegImage(path.toStdString()).isNull(), !whole);
  }

  // A damaged or empty file in the middle of the folder is named and skipped
  // once; the cards before and after it are read and stored.
  void damagedFileIsSkippedAndTheRunGoesOn_data() {
    QTest::addColumn<int>("kept");  // per cent of the card's file kept
    QTest::addColumn<QString>("error");
    QTest::newRow("cut at half") << 50 << "이미지 파일이 손상되었습니다.";
    QTest::newRow("empty") << 0 << "빈 파일입니다.";
  }
  void damagedFileIsSkippedAndTheRunGoesOn() {
    QFETCH(int, kept);
    QFETCH(QString, error);
    cardgen::LoadFixture();
    Work.Grade = 1;
    QuestionCount = 45;
    StoringHost host;
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    cardgen::CardContent first, last;
    CardJpeg(folder + "/card1.jpg", 51, &first);
    const std::string cut = CardJpeg(folder + "/card2.jpg", 52);
    // kept is a percentage: 50 keeps half the bytes, and 0 leaves an empty file.
    WriteBytes((folder + "/card2.jpg").toStdString(), cut.substr(0, cut.size() * size_t(kept) / 100));
    CardJpeg(folder + "/card3.jpg", 53, &last);

    QVERIFY(ReadFolder(folder, host));
    QCOMPARE(host.stored.size(), size_t(2));
    QCOMPARE(host.stored[0].numberText, first.numberText);
    QCOMPARE(host.stored[1].numberText, last.numberText);
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].caption, std::string("스캔할 수 없음"));
    // The message names the file and its fault, then says it is skipped; one message only, though
    // two cards around it are read.
    QCOMPARE(responder_->shown[0].text,
             (folder + "/card2.jpg").toStdString() + ": " + error.toStdString() + " 이 파일은 건너뜁니다.");
  }

  void settingsDialogFollowsTheDescriptors() {
    scan::Kit kit;
    QVERIFY(kit.OpenSource("test:0"));
    scan::Source& s = *kit.OpenedSource();
    ScanOptionsDialog dialog(s);
    QCOMPARE(dialog.windowTitle(), QString("장치 설정 구성"));
    // Widgets are named after their options, so each is found by its option name.
    auto* mode = dialog.findChild<QComboBox*>("mode");
    auto* depth = dialog.findChild<QComboBox*>("depth");
    auto* resolution = dialog.findChild<QAbstractSpinBox*>("resolution");
    auto* hand = dialog.findChild<QCheckBox*>("hand-scanner");
    QVERIFY(mode && depth && resolution && hand);
    QCOMPARE(mode->currentText(), QString("Gray"));
    QCOMPARE(depth->count(), 3);
    // three-pass is offered only in colour, so the dialog starts it disabled in Gray.
    QVERIFY(!dialog.findChild<QWidget*>("three-pass")->isEnabled());  // only in colour
    mode->setCurrentText("Color");
    // setCurrentText does not emit activated, so the signal is sent by hand, as a user's choice
    // would send it.
    emit mode->activated(mode->currentIndex());
    QCOMPARE(OptionText(s, "mode"), std::string("Color"));
    // QTRY_VERIFY processes events until the condition holds or it times out; the widget is looked
    // up again because it may be replaced after the mode changes.
    QTRY_VERIFY(dialog.findChild<QWidget*>("three-pass") && dialog.findChild<QWidget*>("three-pass")->isEnabled());
    auto* three = dialog.findChild<QCheckBox*>("three-pass");
    three->setChecked(true);
    // Checking the box writes the option through at once, as 1.
    QCOMPARE(OptionText(s, "three-pass"), std::string("1"));
  }
};

// QTEST_MAIN creates the application object and runs every private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(ScanTest)
#include "tst_scan.moc"
