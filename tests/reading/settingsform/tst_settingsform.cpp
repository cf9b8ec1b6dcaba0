// The settings form: grid rows and texts, what saving, closing, switching the
// period, exporting and importing write, and the scanner test on generated
// cards from the image-folder source, during which the form stays open.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>

#include "core/inifile.h"
#include "core/messages.h"
#include "core/workcontext.h"
#include "reading/engine/engine.h"
#include "reading/ns_init.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"
#include "reading/settingsgrids.h"
#include "tests/reading/scan/scanfixture.h"
#include "tests/support/cardgen.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"
#include "ui_ns_init.h"

namespace {

// The key=value lines of section CONFIG.
std::map<std::string, std::string> IniKeys(const std::string& path) {
  std::map<std::string, std::string> keys;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return keys;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const int eq = line.indexOf('=');
    if (eq > 0) keys[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
  }
  return keys;
}

QList<int> HiddenRows(const QTableWidget* grid) {
  QList<int> rows;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->isRowHidden(r)) rows.append(r + 1);
  return rows;
}

QList<int> Range(int from, int to) {
  QList<int> s;
  for (int i = from; i <= to; ++i) s.append(i);
  return s;
}

// Types into column 2 of a grid row (1-based) the way an edit arrives.
void Edit(QTableWidget* grid, int row, const QString& text) { grid->item(row - 1, 2)->setText(text); }

}  // namespace

class SettingsFormTest : public QObject {
  Q_OBJECT

  QTemporaryDir* dir_ = nullptr;
  ScriptedResponder* responder_ = nullptr;

  std::string OmrIni() const { return Work.OmrIniPath; }
  std::string SetupIni() const { return Work.OmrSetupIniPath; }

 private slots:
  void init() {
    dir_ = new QTemporaryDir;
    Work.ProgramFolder = dir_->path().toStdString() + "/";
    Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
    Work.OmrSetupIniPath = Work.ProgramFolder + "omr_setup.ini";
    Work.Grade = 2;
    Work.Modified = 0;
    WriteBytes(OmrIni(), ReadBytes(cardgen::FixtureOmrIni()));
    WriteBytes(SetupIni(), ReadBytes(cardgen::FixtureSetupIni()));
    LoadReaderSettings();
    LoadCardLayoutFrom(SetupIni());
    responder_ = new ScriptedResponder;
  }
  void cleanup() {
    delete responder_;
    delete dir_;
  }

  void readerRowTexts_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // the value read back, shown again
    QTest::newRow("integer") << 1 << "25" << "25";
    QTest::newRow("integer with tail") << 9 << "12abc" << "12";
    QTest::newRow("no number") << 3 << "abc" << "0";
    QTest::newRow("negative") << 4 << "-3" << "-3";
    QTest::newRow("real") << 6 << "16.680" << "16.68";
    QTest::newRow("whole real") << 5 << "  6.000" << "6";
    QTest::newRow("real tail") << 5 << "7.25x" << "7.25";
    QTest::newRow("widening") << 7 << "4" << "4";
  }
  void readerRowTexts() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ReaderSettingsRecord s;
    SetReaderRow(s, row, text.toStdString());
    QCOMPARE(QString::fromStdString(ReaderRowText(s, row)), shown);
  }

  void layoutRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");  // of grade 2, period 3
    QTest::newRow("first") << 1 << "카드 전체칼럼수" << "time_col_2_3";
    QTest::newRow("last period field") << 32 << "[객관식] Skip라인" << "skip_munhang_lin_2_3";
    QTest::newRow("short 1 column") << 33 << "[주관식블럭1] 컬럼" << "ju_col_2_1";
    QTest::newRow("short 1 line") << 34 << "[주관식블럭1] 라인" << "ju_lin_2_1";
    QTest::newRow("short 9 line") << 50 << "[주관식블럭9] 라인" << "ju_lin_2_9";
    QTest::newRow("short skip column") << 51 << "[주관식] Skip칼럼" << "skip_ju_col_2";
    QTest::newRow("short skip line") << 52 << "[주관식] Skip라인" << "skip_ju_lin_2";
  }
  void layoutRows() {
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(LayoutRowLabel(row)), label);
    // The row edits the field that the key stores.
    CardLayoutRecord layout;
    LayoutRowField(layout, 1, 2, row) = 4321;
    const std::string path = Work.ProgramFolder + "one.ini";
    CardLayoutRecord saved = CardLayout;
    CardLayout = layout;
    SaveCardLayoutTo(path, 2, 3);
    CardLayout = saved;
    const auto keys = IniKeys(path);
    QCOMPARE(keys.at(key.toStdString()), std::string("4321"));
    QCOMPARE(std::count_if(keys.begin(), keys.end(), [](const auto& kv) { return kv.second == "4321"; }), 1L);
  }

  void rowsHiddenByPeriod_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<QList<int>>("hidden");
    auto join = [](QList<int> a, const QList<int>& b) {
      return a + b;
    };
    QTest::newRow("1교시") << 0 << join(Range(14, 21), Range(33, 52));
    QTest::newRow("2교시") << 1 << Range(14, 21);
    QTest::newRow("3교시") << 2 << join(Range(10, 21), Range(33, 52));
    QTest::newRow("한국사") << 3 << join(Range(10, 21), Range(33, 52));
    QTest::newRow("탐구") << 4 << join(Range(10, 13), Range(33, 52));
  }
  void rowsHiddenByPeriod() {
    QFETCH(int, period);
    QFETCH(QList<int>, hidden);
    TFormNsInit form;
    form.FormShow();
    form.ui()->RzComboBox2->setCurrentIndex(period);  // runs the change handler
    QCOMPARE(form.LayoutPeriod, period);
    QCOMPARE(HiddenRows(form.ui()->AdvGrid2), hidden);
    // Hidden rows still hold their values and are written back unchanged.
    const CardLayoutRecord before = CardLayout;
    form.SaveSettings();
    QCOMPARE(CardLayout, before);
  }

  void formShowsTheSettingsInMemory() {
    Work.Grade = 3;
    ReaderSettings.line_height = 16.68;
    ReaderSettings.mark_sen = 6;
    TFormNsInit form;
    form.FormShow();
    auto* ui = form.ui();
    QCOMPARE(form.LayoutGrade, 2);
    QCOMPARE(form.LayoutPeriod, 0);
    QCOMPARE(ui->SenCombo->currentIndex(), 6);
    QCOMPARE(ui->AdvGrid1->rowCount(), 9);
    QCOMPARE(ui->AdvGrid1->item(5, 1)->text(), QString("1라인 간격 "));
    QCOMPARE(ui->AdvGrid1->item(5, 2)->text(), QString("16.68"));
    QCOMPARE(ui->AdvGrid1->item(5, 3)->text(), QString(" 마킹간라인간격"));
    QCOMPARE(ui->AdvGrid2->rowCount(), 52);
    QCOMPARE(ui->AdvGrid2->item(0, 2)->text(), QString::number(CardLayout.at(3, 1).time_col));
    QCOMPARE(ui->AdvGrid2->horizontalHeaderItem(2)->text(), QString("설정"));
    QVERIFY(!(ui->AdvGrid2->item(0, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(ui->AdvGrid2->item(0, 2)->flags() & Qt::ItemIsEditable);
    QCOMPARE(ui->Edit1->text(), QString("2026-03-01"));
    QCOMPARE(TFormNsInit::AdvGrid1GetAlignment(3, 1), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(TFormNsInit::AdvGrid1GetAlignment(0, 1), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(TFormNsInit::AdvGrid1GetCellColor(4, 0), QColor(0, 128, 0));
  }

  // Opening and closing at once writes nothing but time_dap; pressing "보관"
  // without an edit writes back exactly what was read.
  void closingAtOnceWritesOnlyTheDate() {
    const std::string omrBefore = ReadBytes(OmrIni());
    auto setupBefore = IniKeys(SetupIni());
    {
      TFormNsInit form;
      form.FormShow();
      form.ui()->Edit1->setText("2026-04-01 v2");
      QVERIFY(form.FormClose());
    }
    QCOMPARE(ReadBytes(OmrIni()), omrBefore);
    setupBefore["time_dap"] = "2026-04-01 v2";
    QCOMPARE(IniKeys(SetupIni()), setupBefore);
    QVERIFY(responder_->shown.empty());
  }

  // Shown on screen, with a cell editor open, and closed by its close box:
  // nothing counts as an edit, so nothing is asked.
  void shownFormClosedAtOnceAsksNothing() {
    const std::string omrBefore = ReadBytes(OmrIni());
    TFormNsInit form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.ui()->AdvGrid1->item(0, 2)->text(), QString("20"));
    QTest::keyClick(form.ui()->AdvGrid1, Qt::Key_Tab);
    form.close();
    QVERIFY(!form.isVisible());
    QVERIFY(responder_->shown.empty());
    QCOMPARE(ReadBytes(OmrIni()), omrBefore);
    QCOMPARE(ReadConfigString(SetupIni(), "time_dap", ""), std::string("2026-03-01"));
  }

  void dateDefaultIsWrittenOnClose() {
    WriteBytes(SetupIni(), "[CONFIG]\ntime_col_1_1=40\n");
    TFormNsInit form;
    form.FormShow();
    QCOMPARE(form.ui()->Edit1->text(), QString("업데이트 실패"));
    QVERIFY(form.FormClose());
    QCOMPARE(ReadConfigString(SetupIni(), "time_dap", "?"), std::string("업데이트 실패"));
    // An edited date is what the next comparison with the server's copy sees.
    TFormNsInit again;
    again.FormShow();
    again.ui()->Edit1->setText("2026년 4월판");
    QVERIFY(again.FormClose());
    QCOMPARE(ReadConfigString(SetupIni(), "time_dap", "?"), std::string("2026년 4월판"));
  }

  void saveWithoutEditWritesBackWhatWasRead() {
    const ReaderSettingsRecord settings = ReaderSettings;
    const CardLayoutRecord layout = CardLayout;
    TFormNsInit form;
    form.FormShow();
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ReaderSettings, settings);
    QCOMPARE(CardLayout, layout);
    LoadReaderSettings();
    LoadCardLayoutFrom(SetupIni());
    QCOMPARE(ReaderSettings, settings);
    QCOMPARE(CardLayout, layout);
    QCOMPARE(ReadConfigString(OmrIni(), "line_height", ""), std::string("16.680"));
  }

  // A list choice is no edit: closing asks nothing and keeps the stored
  // value; "보관" stores it.
  void listChoiceIsStoredOnlyBySave() {
    TFormNsInit form;
    form.FormShow();
    form.ui()->DpiCombo->setCurrentIndex(1);
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(form.FormClose());
    QVERIFY(responder_->shown.empty());
    QCOMPARE(ReadConfigString(OmrIni(), "dpi", ""), std::string("0"));
    QCOMPARE(ReaderSettings.dpi, 0);
    form.AdvGlowButton2Click();
    QCOMPARE(ReadConfigString(OmrIni(), "dpi", ""), std::string("1"));
    QCOMPARE(ReaderSettings.dpi, 1);
  }

  // A stored value outside a list's items shows no selection; saving keeps it.
  void valueOutsideTheListSurvivesASave() {
    ReaderSettings.time_sen = 12;
    TFormNsInit form;
    form.FormShow();
    QCOMPARE(form.ui()->TimingCombo->currentIndex(), -1);
    form.SaveSettings();
    QCOMPARE(ReaderSettings.time_sen, 12);
    QCOMPARE(ReadConfigString(OmrIni(), "time_sen", ""), std::string("12"));
  }

  void switchingPeriodAsksAboutTheEdits_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes stores under the period left") << 6;
    QTest::newRow("no discards") << 7;
  }
  void switchingPeriodAsksAboutTheEdits() {
    QFETCH(int, answer);
    const int before = CardLayout.at(2, 1).munhang1_num;
    const int other = CardLayout.at(2, 2).munhang1_num;
    TFormNsInit form;
    form.FormShow();
    Edit(form.ui()->AdvGrid2, 22, "57");  // munhang1_num of grade 2, period 1
    Edit(form.ui()->AdvGrid1, 9, "33");   // mark_num
    QCOMPARE(int(Work.Modified), 1);
    responder_->answer(answer);
    form.ui()->RzComboBox2->setCurrentIndex(1);
    QCOMPARE(responder_->last()->caption, std::string("정답 내용이 수정되었습니다"));
    const bool yes = answer == 6;
    QCOMPARE(CardLayout.at(2, 1).munhang1_num, yes ? 57 : before);
    QCOMPARE(CardLayout.at(2, 2).munhang1_num, other);
    QCOMPARE(ReadConfigString(SetupIni(), "munhang1_num_2_1", ""), std::to_string(yes ? 57 : before));
    QCOMPARE(ReaderSettings.mark_num, yes ? 33 : 10);
    QCOMPARE(form.ui()->AdvGrid2->item(21, 2)->text(), QString::number(other));
    QCOMPARE(form.ui()->AdvGrid1->item(8, 2)->text(), QString::number(ReaderSettings.mark_num));
    QCOMPARE(int(Work.Modified), 0);
  }

  // A layout value the engine cannot use is refused by every way of saving
  // (보관, the prompt on switching the period, on closing), naming its row, key
  // and range; nothing of that save is written or kept. Usable values, a period
  // without timing marks among them, are stored.
  void layoutValuesOnSave_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");      // of grade 2, period 1
    QTest::addColumn<QString>("refusal");  // empty: stored
    QTest::newRow("largest integer") << 2 << "2147483647" << "ban_col_2_1"
                                     << "[반] 시작칼럼(ban_col_2_1)에는 0~200 사이의 숫자만 넣을 수 있습니다 (넣은 값: 2147483647).";
    QTest::newRow("negative line") << 3 << "-7" << "ban_lin_2_1"
                                   << "[반] 시작라인(ban_lin_2_1)에는 0~100 사이의 숫자만 넣을 수 있습니다 (넣은 값: -7).";
    QTest::newRow("more timing marks than a page holds")
        << 1 << "201" << "time_col_2_1" << "카드 전체칼럼수(time_col_2_1)에는 0~200 사이의 숫자만 넣을 수 있습니다 (넣은 값: 201).";
    QTest::newRow("more questions than answer slots")
        << 22 << "61" << "munhang1_num_2_1"
        << "[객관식블럭1] 문항개수(munhang1_num_2_1)에는 0~60 사이의 숫자만 넣을 수 있습니다 (넣은 값: 61).";
    QTest::newRow("period without timing marks") << 1 << "0" << "time_col_2_1" << "";
    QTest::newRow("last column") << 2 << "200" << "ban_col_2_1" << "";
    QTest::newRow("largest line skip") << 32 << "99" << "skip_munhang_lin_2_1" << "";
  }
  void layoutValuesOnSave() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, refusal);
    const std::string omr = ReadBytes(OmrIni());
    const std::string setup = ReadBytes(SetupIni());
    const CardLayoutRecord layout = CardLayout;
    const ReaderSettingsRecord settings = ReaderSettings;
    TFormNsInit form;
    form.FormShow();
    Edit(form.ui()->AdvGrid2, row, text);
    Edit(form.ui()->AdvGrid1, 9, "33");  // mark_num
    if (!refusal.isEmpty()) {
      const std::string message = refusal.toStdString() + "\n\n보관하지 않았습니다.";
      form.AdvGlowButton2Click();
      responder_->answer(6);
      form.ui()->RzComboBox2->setCurrentIndex(1);
      QCOMPARE(form.LayoutPeriod, 0);
      QCOMPARE(form.ui()->RzComboBox2->currentIndex(), 0);
      responder_->answer(6);
      QVERIFY(!form.FormClose());
      QCOMPARE(responder_->shown.size(), size_t(5));  // three refusals, two questions
      for (size_t i : {0, 2, 4}) {
        QCOMPARE(responder_->shown[i].text, message);
        QCOMPARE(responder_->shown[i].caption, std::string("알림"));
      }
      QCOMPARE(form.ui()->AdvGrid2->item(row - 1, 2)->text(), text);  // the edit stays to be mended
      QCOMPARE(int(Work.Modified), 1);
      QCOMPARE(ReadBytes(OmrIni()), omr);
      QCOMPARE(ReadBytes(SetupIni()), setup);
      QCOMPARE(CardLayout, layout);
      QCOMPARE(ReaderSettings, settings);
    } else {
      form.AdvGlowButton2Click();
      QCOMPARE(responder_->last()->text, std::string("보관완료"));
      QCOMPARE(ReadConfigString(SetupIni(), key.toStdString(), ""), text.toStdString());
      QCOMPARE(ReadConfigString(OmrIni(), "mark_num", ""), std::string("33"));
    }
  }

  // A stored value in a row the period hides cannot be mended there: it does
  // not stop the period's save and is written back as it was.
  void hiddenStoredValueDoesNotBlockTheSave() {
    CardLayout.at(2, 1).gwa1_col = 500;  // row 14, hidden in period 1
    TFormNsInit form;
    form.FormShow();
    Edit(form.ui()->AdvGrid2, 2, "7");
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ReadConfigString(SetupIni(), "gwa1_col_2_1", ""), std::string("500"));
    QCOMPARE(ReadConfigString(SetupIni(), "ban_col_2_1", ""), std::string("7"));
  }

  // Stored layout values the engine cannot use, or never reads, that the
  // teacher did not touch never stop a save: the reader settings are saved
  // and the layout written back as it was.
  void untouchedLayoutValuesNeverStopTheSave_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("never read") << "skip_yh_col_2_1" << -1;
    QTest::newRow("read, past the marks") << "ban_col_2_1" << 500;
    QTest::newRow("read, past the lines") << "skip_munhang_lin_2_1" << 100;
  }
  void untouchedLayoutValuesNeverStopTheSave() {
    QFETCH(QString, key);
    QFETCH(int, value);
    WriteConfigString(SetupIni(), key.toStdString(), std::to_string(value));
    LoadCardLayoutFrom(SetupIni());
    const CardLayoutRecord layout = CardLayout;
    const std::string setup = ReadBytes(SetupIni());
    TFormNsInit form;
    form.FormShow();
    Edit(form.ui()->AdvGrid1, 9, "33");  // mark_num
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ReadConfigString(OmrIni(), "mark_num", ""), std::string("33"));
    QCOMPARE(CardLayout, layout);
    QCOMPARE(ReadBytes(SetupIni()), setup);
    // Nothing edited: saved all the same.
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ReadBytes(SetupIni()), setup);
  }

  // A reader setting omr.ini holds that the teacher did not touch never
  // stops a save, however it reads in its cell, and goes back with the value
  // it was read with; an edit beside it is stored.
  void untouchedReaderSettingsNeverStopTheSave_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");  // as omr.ini holds it
    QTest::addColumn<double>("value");
    QTest::newRow("first line above the marks") << "start_line" << "-1" << -1.0;
    QTest::newRow("further above") << "start_line" << "-5" << -5.0;
    QTest::newRow("pitch shown with an exponent") << "line_height" << "1e20" << 1e20;
    QTest::newRow("pitch below zero, as saved") << "line_height" << " -2.500" << -2.5;
    QTest::newRow("pitch with four decimals") << "line_height" << "16.6812" << 16.6812;
  }
  void untouchedReaderSettingsNeverStopTheSave() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(double, value);
    WriteConfigString(OmrIni(), key.toStdString(), text.toStdString());
    LoadReaderSettings();
    const ReaderSettingsRecord settings = ReaderSettings;
    TFormNsInit form;
    form.FormShow();
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ParseRealText(ReadConfigString(OmrIni(), key.toStdString(), "")), value);
    QCOMPARE(ReaderSettings, settings);
    Edit(form.ui()->AdvGrid1, 9, "33");  // mark_num
    form.AdvGlowButton2Click();
    QCOMPARE(responder_->last()->text, std::string("보관완료"));
    QCOMPARE(ReadConfigString(OmrIni(), "mark_num", ""), std::string("33"));
    QCOMPARE(ParseRealText(ReadConfigString(OmrIni(), key.toStdString(), "")), value);
    LoadReaderSettings();
    QCOMPARE(key == "start_line" ? ReaderSettings.start_line : ReaderSettings.line_height, value);
  }

  // A number cell is stored as typed or refused, naming the cell: nothing of
  // that save is written, and the refused cell is shown. An empty cell is 0.
  void numberCellsAreStoredAsTypedOrRefused_data() {
    QTest::addColumn<bool>("layout");  // the layout grid, else the reader grid
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");  // empty: stored
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    const QString real = "처럼 숫자로 입력하세요.";
    QTest::newRow("decimal comma") << false << 6 << "16,5" << "1라인 간격 \"16,5\"은(는) 숫자가 아닙니다.\n\n16.68" + real
                                   << "" << "";
    QTest::newRow("exponent") << false << 5 << "1e3" << "1라인 시작위치 \"1e3\"은(는) 숫자가 아닙니다.\n\n16.68" + real
                              << "" << "";
    QTest::newRow("fraction in a whole setting")
        << false << 1 << "20.5"
        << "타이밍마크 상단라인 \"20.5\"은(는) 숫자가 아닙니다.\n\n20처럼 소수점 없는 숫자로 입력하세요." << "" << "";
    QTest::newRow("blank") << false << 9 << " "
                           << "마크 인식픽셀 갯수 \" \"은(는) 숫자가 아닙니다.\n\n20처럼 소수점 없는 숫자로 입력하세요." << ""
                           << "";
    QTest::newRow("layout decimal comma")
        << true << 2 << "16,5" << "[반] 시작칼럼 \"16,5\"은(는) 숫자가 아닙니다.\n\n20처럼 소수점 없는 숫자로 입력하세요."
        << "" << "";
    QTest::newRow("plus sign") << false << 1 << "+20"
                               << "타이밍마크 상단라인 \"+20\"은(는) 숫자가 아닙니다.\n\n20처럼 소수점 없는 숫자로 입력하세요."
                               << "" << "";
    const QString int32 = "에는 -2147483648~2147483647 사이의 숫자만 넣을 수 있습니다 (넣은 값: ";
    QTest::newRow("past 32 bits") << false << 9 << "2147483648" << "마크 인식픽셀 갯수" + int32 + "2147483648)."
                                  << "" << "";
    QTest::newRow("real past 32 bits") << false << 6 << " 99999999999.5" << "1라인 간격" + int32 + " 99999999999.5)."
                                       << "" << "";
    QTest::newRow("layout past 32 bits") << true << 2 << "-99999999999" << "[반] 시작칼럼" + int32 + "-99999999999)."
                                         << "" << "";
    QTest::newRow("decimal point") << false << 6 << "16.5" << "" << "line_height" << "16.500";
    QTest::newRow("empty is 0") << false << 6 << "" << "" << "line_height" << "0.000";
    QTest::newRow("layout empty is 0") << true << 2 << "" << "" << "ban_col_2_1" << "0";
    QTest::newRow("negative real") << false << 5 << "-1" << "" << "start_line" << "-1.000";
    QTest::newRow("negative real with a fraction") << false << 5 << "-0.5" << "" << "start_line" << "-0.500";
    QTest::newRow("blanks around") << false << 1 << " 25 " << "" << "time_start" << "25";
    QTest::newRow("blanks around a real") << false << 6 << " 16.5 " << "" << "line_height" << "16.500";
    QTest::newRow("layout blanks around") << true << 2 << " 7 " << "" << "ban_col_2_1" << "7";
    QTest::newRow("largest 32-bit setting") << false << 9 << "2147483647" << "" << "mark_num" << "2147483647";
  }
  void numberCellsAreStoredAsTypedOrRefused() {
    QFETCH(bool, layout);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    const std::string omr = ReadBytes(OmrIni());
    const std::string setup = ReadBytes(SetupIni());
    const CardLayoutRecord before = CardLayout;
    const ReaderSettingsRecord settings = ReaderSettings;
    TFormNsInit form;
    form.FormShow();
    QTableWidget* grid = layout ? form.ui()->AdvGrid2 : form.ui()->AdvGrid1;
    Edit(grid, row, text);
    form.AdvGlowButton2Click();
    if (refusal.isEmpty()) {
      QCOMPARE(responder_->last()->text, std::string("보관완료"));
      QCOMPARE(ReadConfigString(layout ? SetupIni() : OmrIni(), key.toStdString(), ""), stored.toStdString());
      QCOMPARE(grid->item(row - 1, 2)->text(), text.trimmed());  // shown as stored
      QCOMPARE(int(Work.Modified), 0);
      return;
    }
    QCOMPARE(responder_->shown.size(), size_t(1));
    QCOMPARE(responder_->shown[0].text, refusal.toStdString() + "\n\n보관하지 않았습니다.");
    QCOMPARE(responder_->shown[0].caption, std::string("알림"));
    QCOMPARE(form.ui()->RzPageControl1->currentWidget(), layout ? form.ui()->TabSheet2 : form.ui()->TabSheet1);
    QCOMPARE(grid->currentRow(), row - 1);
    QCOMPARE(grid->item(row - 1, 2)->text(), text);
    QCOMPARE(int(Work.Modified), 1);
    QCOMPARE(ReadBytes(OmrIni()), omr);
    QCOMPARE(ReadBytes(SetupIni()), setup);
    QCOMPARE(CardLayout, before);
    QCOMPARE(ReaderSettings, settings);
  }

  // A full disk during the export leaves the chosen file as it was, not half
  // written, and says so.
  void failedExportKeepsTheChosenFile() {
    const std::string chosen = Work.ProgramFolder + "chosen.ini";
    const std::string old = "[CONFIG]\r\ntime_col_1_1=40\r\n";
    WriteBytes(chosen, old);
    const QStringList files = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    TFormNsInit form;
    form.FormShow();
    responder_->choose(chosen);
    {
      FileSizeLimit limit(4096);  // omr.ini fits, the whole layout does not
      QVERIFY(limit.ok());
      RunGuarded([&] { form.AdvGlowButton6Click(); });
    }
    QCOMPARE(responder_->last()->caption, std::string("오류"));
    QCOMPARE(responder_->last()->text, chosen + " 파일 쓰기 실패: 파일 크기 제한을 넘었습니다");
    QCOMPARE(ReadBytes(chosen), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), files);
  }

  // Period 2 shows the grade's short answers; a save there stores them for
  // the grade, which every period of the grade then shows.
  void shortAnswersBelongToTheGrade() {
    TFormNsInit form;
    form.FormShow();
    form.ui()->RzComboBox2->setCurrentIndex(1);
    QVERIFY(!form.ui()->AdvGrid2->isRowHidden(32));
    Edit(form.ui()->AdvGrid2, 33, "31");  // ju_col of item 1
    Edit(form.ui()->AdvGrid2, 52, "2");   // skip_ju_lin
    form.AdvGlowButton2Click();
    QCOMPARE(CardLayout.grades[1].ju_col[0], 31);
    QCOMPARE(CardLayout.grades[1].skip_ju_lin, 2);
    QCOMPARE(ReadConfigString(SetupIni(), "ju_col_2_1", ""), std::string("31"));
    form.ui()->RzComboBox2->setCurrentIndex(4);
    QVERIFY(form.ui()->AdvGrid2->isRowHidden(32));
    QCOMPARE(form.ui()->AdvGrid2->item(32, 2)->text(), QString("31"));
  }

  // Whatever the program exports imports back, values the engine never reads
  // among them.
  void exportThenImportKeepsTheLayoutAndItsDate_data() {
    QTest::addColumn<QString>("stored");  // "key=value;..." on the fixture
    QTest::newRow("fixture") << "";
    QTest::newRow("values the engine never reads")
        << "skip_yh_col_2_1=-1;gwa1_col_1_1=-7;munhang3_num_1_5=99;time_col_3_4=0;ban_col_3_4=500;gwa_pos_2_5=9";
  }
  void exportThenImportKeepsTheLayoutAndItsDate() {
    QFETCH(QString, stored);
    ConfigEntries entries;
    for (const QString& c : stored.split(';', Qt::SkipEmptyParts))
      entries.emplace_back(c.section('=', 0, 0).toStdString(), c.section('=', 1).toStdString());
    WriteConfigStrings(SetupIni(), entries);
    LoadCardLayoutFrom(SetupIni());
    const CardLayoutRecord layout = CardLayout;
    const std::string exported = Work.ProgramFolder + "내보내기";
    TFormNsInit form;
    form.FormShow();
    Edit(form.ui()->AdvGrid2, 1, "99");
    responder_->answer(7);  // the edit is not saved
    responder_->choose(exported);
    form.AdvGlowButton6Click();
    QCOMPARE(responder_->last()->text, std::string("환경설정 내보내기 완료"));
    QCOMPARE(form.ui()->AdvGrid2->item(0, 2)->text(), QString::number(layout.at(2, 1).time_col));
    // The default extension is added; every layout key and no date.
    const auto keys = IniKeys(exported + ".ini");
    QCOMPARE(keys.size(), size_t(540));
    QVERIFY(!keys.count("time_dap"));

    // Another layout in omr_setup.ini, then the export imported again.
    CardLayout = CardLayoutRecord{};
    for (int g = 1; g <= 3; ++g)
      for (int p = 1; p <= 5; ++p) SaveCardLayoutTo(SetupIni(), g, p);
    responder_->choose(exported + ".ini");
    form.AdvGlowButton5Click();
    QCOMPARE(responder_->last()->text, std::string("환경설정 불러오기 완료"));
    QCOMPARE(CardLayout, layout);
    LoadCardLayoutFrom(SetupIni());
    QCOMPARE(CardLayout, layout);
    QCOMPARE(ReadConfigString(SetupIni(), "time_dap", ""), std::string("2026-03-01"));
  }

  void importOfAFileLackingKeysGivesZeros() {
    const std::string partial = Work.ProgramFolder + "partial.ini";
    WriteBytes(partial, "[CONFIG]\ntime_col_1_1=41\nju_lin_3_9=7\n");
    TFormNsInit form;
    form.FormShow();
    responder_->choose(partial);
    form.AdvGlowButton5Click();
    CardLayoutRecord expected;
    expected.at(1, 1).time_col = 41;
    expected.grades[2].ju_lin[8] = 7;
    QCOMPARE(CardLayout, expected);
    LoadCardLayoutFrom(SetupIni());
    QCOMPARE(CardLayout, expected);
    QCOMPARE(ReadConfigString(SetupIni(), "time_dap", ""), std::string("2026-03-01"));
  }

  // A file that is no card layout, or cannot be read, would zero the stored
  // layout, and values no card has would leave every card unread: it is
  // refused with a message.
  void importRefusesWhatIsNoLayout_data() {
    QTest::addColumn<QString>("content");  // empty: a folder in its place
    QTest::addColumn<QString>("told");     // after the file's path
    QTest::newRow("other ini") << "[CONFIG]\nmenu_year=2024\n" << " 파일에 답안지 설정이 없습니다.";
    QTest::newRow("not an ini") << "\x89PNG\r\n" << " 파일에 답안지 설정이 없습니다.";
    QTest::newRow("unreadable") << "" << " 파일을 열 수 없습니다.";
    QTest::newRow("values no card has")
        << "[CONFIG]\ntime_col_1_1=2147483647\nban_col_1_1=40\n"
        << " 파일의 답안지 설정 time_col_1_1에는 0~200 사이의 숫자만 넣을 수 있습니다 (넣은 값: 2147483647).";
    QTest::newRow("negative line")
        << "[CONFIG]\ntime_col_3_2=40\nju_lin_3_9=-7\n"
        << " 파일의 답안지 설정 ju_lin_3_9에는 0~100 사이의 숫자만 넣을 수 있습니다 (넣은 값: -7).";
  }
  void importRefusesWhatIsNoLayout() {
    QFETCH(QString, content);
    QFETCH(QString, told);
    const std::string path = Work.ProgramFolder + "chosen.ini";
    if (content.isEmpty())
      QDir().mkpath(QString::fromStdString(path));
    else
      WriteBytes(path, content.toStdString());
    const CardLayoutRecord layout = CardLayout;
    const std::string setup = ReadBytes(SetupIni());
    TFormNsInit form;
    form.FormShow();
    responder_->choose(path);
    form.AdvGlowButton5Click();
    QCOMPARE(responder_->last()->caption, std::string("알림"));
    QCOMPARE(QString::fromStdString(responder_->last()->text),
             QString::fromStdString(path) + told + "\n\n불러오지 않았습니다.");
    QCOMPARE(CardLayout, layout);
    QCOMPARE(ReadBytes(SetupIni()), setup);
  }

  void cancelledDialogsDoNothing() {
    const std::string setup = ReadBytes(SetupIni());
    TFormNsInit form;
    form.FormShow();
    form.AdvGlowButton5Click();
    form.AdvGlowButton6Click();
    QVERIFY(responder_->shown.empty());
    QCOMPARE(ReadBytes(SetupIni()), setup);
  }

  // Every bubble box under every mark found is framed, whatever the layout;
  // lines below the page's end leave no frame.
  void testFramesEveryBoxUnderEveryMark() {
    cardgen::CardContent content = cardgen::RandomContent(1, 1, 5);
    const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, content);
    CardLayout = CardLayoutRecord{};  // no layout at all
    PageImage display = PageImage::CopyOf(card.page.view());
    ScopedPage scope(card.page.view(), display.view());
    QCOMPARE(DrawTestFrames(), 0);
    QCOMPARE(MarkGrid.markCount, 40);
    const SensitivityLevel& level = SensitivityTable[0];
    int red = 0, silver = 0, onPage = 0;
    for (int m = 1; m <= MarkGrid.markCount; ++m)
      for (int l = 1; l <= LineCount; ++l) {
        if (MarkGrid.lineTop[m - 1][l] >= display.height()) continue;
        ++onPage;
        const Rgb corner = display.view().pixel(MarkGrid.markLeft[m - 1] - level.marginX, MarkGrid.lineTop[m - 1][l]);
        red += corner == Rgb{255, 0, 0};
        silver += corner == Rgb{192, 192, 192};
      }
    QCOMPARE(red + silver, onPage);
    QCOMPARE(onPage, 40 * ((display.height() - 1 - MarkGrid.lineTop[0][1]) * 100 / 1668 + 1));
    QVERIFY(red > 0);
  }

  void scannerTest_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("100 dpi: full size") << 0;
    QTest::newRow("200 dpi: halved") << 1;
  }
  // Two cards from the image folder, scanned at the dpi setting: each page is
  // shown framed, the last one stays; nothing is stored and no dialog opens.
  void scannerTest() {
    QFETCH(int, dpi);
    const int scanned = dpi ? 200 : 100;
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    for (uint32_t seed : {1u, 2u}) {
      const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(2, 1, seed), scanned);
      QVERIFY(cardgen::WriteCard(card, QString("%1/card%2.png").arg(folder).arg(seed).toStdString()));
    }
    WriteScanSetting("cur_twain_source", scan::kFolderSourceName);
    QVERIFY(ScanKit().OpenSource(scan::kFolderSourceName));
    QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", {{}, folder.toStdString()}));
    QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", scan::kFolderSourceName)));
    ScanKit().EndAcquisition();

    ReaderSettings.dpi = dpi;
    const CardLayoutRecord layout = CardLayout;
    const QStringList filesBefore = QDir(dir_->path()).entryList(QDir::Files);
    TFormNsInit form;
    form.FormShow();
    form.AdvGlowButton3Click();
    QCOMPARE(PageNumber, 3);
    const QPixmap shown = form.ui()->Image1->pixmap();
    QCOMPARE(shown.width(), cardgen::SheetGeometry{}.width);
    // Blue timing-mark frames and red or silver box frames on the page shown.
    const QImage image = shown.toImage();
    int framed = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        framed += p == qRgb(192, 192, 192) || p == qRgb(0, 0, 255);
      }
    QVERIFY(framed > 1000);
    QVERIFY(form.ui()->AdvGlowButton3->isEnabled());
    QVERIFY(form.ui()->AdvGlowButton4->isEnabled());
    QCOMPARE(CardLayout, layout);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), filesBefore);
    QVERIFY(responder_->shown.empty());
  }

  // Filled, the form may need more room than its design size; it must have it
  // when it appears, since a resize afterwards takes the window manager's
  // maximised state away.
  void opensMaximised() {
    TFormNsInit form;
    form.show();
    QVERIFY(form.windowState() & Qt::WindowMaximized);
    const QSize needed = form.layout()->minimumSize();
    QVERIFY2(form.width() >= needed.width() && form.height() >= needed.height(),
             qPrintable(QString("%1x%2 < %3x%4").arg(form.width()).arg(form.height()).arg(needed.width()).arg(needed.height())));
    form.hide();
  }

  // Closing the form while its scanner test runs (close box, Esc, a second
  // press of either test button) is refused: the test scans to its end with
  // the form on screen, and only then may the form close.
  void scannerTestKeepsTheFormOpen() {
    const QString folder = dir_->filePath("cards");
    QDir().mkpath(folder);
    for (uint32_t seed : {1u, 2u})
      QVERIFY(cardgen::WriteCard(cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(2, 1, seed)),
                                 QString("%1/card%2.png").arg(folder).arg(seed).toStdString()));
    WriteScanSetting("cur_twain_source", scan::kFolderSourceName);
    QVERIFY(ScanKit().OpenSource(scan::kFolderSourceName));
    QVERIFY(SetOptionByName(*ScanKit().OpenedSource(), "folder", {{}, folder.toStdString()}));
    QVERIFY(ScanKit().SaveSettings(SourceSettingsPath("omr1", scan::kFolderSourceName)));
    ScanKit().EndAcquisition();
    ReaderSettings.dpi = 0;

    TFormNsInit form;
    form.show();
    Edit(form.ui()->AdvGrid1, 1, "77");  // an unsaved edit: closing would ask
    const std::string setup = ReadBytes(SetupIni());
    bool visibleAfterClosing = false;
    bool testRunning = false;
    // A second test would first ask for its source.
    bool chooserShown = false;
    ModalScript script;
    CancelChooserWhenShown(script, &chooserShown);
    // Runs in the first events the test lets through.
    QTimer::singleShot(0, &form, [&] {
      testRunning = !form.ui()->AdvGlowButton3->isEnabled();
      form.close();
      QTest::keyClick(&form, Qt::Key_Escape);
      form.reject();
      form.AdvGlowButton3Click();
      form.AdvGlowButton4Click();
      visibleAfterClosing = form.isVisible();
    });
    form.AdvGlowButton3Click();  // asks about the edit: no
    QVERIFY(testRunning);
    QVERIFY(visibleAfterClosing);
    QVERIFY(!chooserShown);
    QVERIFY(form.isVisible());
    QCOMPARE(PageNumber, 3);
    QCOMPARE(responder_->shown.size(), size_t(1));  // the one question before the test
    QCOMPARE(ReadBytes(SetupIni()), setup);         // no close wrote the date
    // Once the test is over the form closes as usual.
    form.close();
    QVERIFY(!form.isVisible());
  }
};

QTEST_MAIN(SettingsFormTest)
#include "tst_settingsform.moc"
