/*
 * Tests the reading settings and card layout code: loading and saving omr.ini and omr_setup.ini,
 * parsing and formatting the text of stored numbers, refusing files over kMaxIniBytes, counting
 * the keys a layout file lacks, judging layout values against their ranges and checking the period
 * field table. The tests share global state (ReaderSettings, CardLayout, Work, LineCount,
 * QuestionCount) and one temporary directory that lasts for the whole test object. init resets the
 * two records and deletes the two standard files before each test. Other files made in the
 * directory stay until the directory is removed.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "core/inifile.h"
#include "core/workcontext.h"
#include "reading/currentcard.h"
#include "reading/readersettings.h"
#include "reading/settingsgrids.h"
#include "tests/support/cardgen.h"
#include "tests/support/commalocale.h"
#include "tests/support/responder.h"

namespace {

// Binary mode writes the text byte for byte, so the \r\n endings and the exact sizes the tests
// compare are not translated. The temporary stream flushes and closes at the end of the statement.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

class TestReaderSettings : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // Every file a test touches is named inside the temporary directory, which QTemporaryDir deletes
  // with its contents when the test object is destroyed.
  std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
  // The layout in memory written whole to path, one key then changed.
  static void ExportLayoutWith(const std::string& path, const std::string& key, int value) {
    for (int g = 1; g <= kGrades; ++g)
      for (int p = 1; p <= kPeriods; ++p) SaveCardLayoutTo(path, g, p);
    WriteConfigString(path, key, std::to_string(value));
  }

 private slots:
  // Qt Test calls init before each test function, so no test sees another's records. Only omr.ini
  // and omr_setup.ini are deleted; copy.ini, import.ini and folder.ini can remain.
  void init() {
    ReaderSettings = ReaderSettingsRecord{};
    CardLayout = CardLayoutRecord{};
    for (const char* f : {"omr.ini", "omr_setup.ini"}) QFile::remove(QString::fromStdString(path(f)));
  }

  // Non-default values are set first, so a passing test shows that loading without a file
  // overwrites them rather than leaving them. LineCount and QuestionCount also come out of the
  // load, as 100 and 60.
  void defaultsWithoutFile() {
    ReaderSettings.scaner = 7;
    ReaderSettings.mark_num = 99;
    LineCount = 3;
    QuestionCount = 45;
    Work.OmrIniPath = path("omr.ini");
    LoadReaderSettings();
    QCOMPARE(ReaderSettings, ReaderSettingsRecord{});
    const ReaderSettingsRecord& s = ReaderSettings;
    QCOMPARE(s.scaner, 1);
    // Sensitivities 0 and 9 map to 79 and 223, as thresholdsSpanTheSensitivities checks; the
    // default sensitivities both give 143.
    QCOMPARE(SensitivityThreshold(s.time_sen), 143);
    QCOMPARE(SensitivityThreshold(s.mark_sen), 143);
    QCOMPARE(s.time_start, 20);
    QCOMPARE(s.time_last, 34);
    QCOMPARE(s.start_line, 6.0);
    QCOMPARE(s.line_height, 16.68);
    QCOMPARE(LineCount, 100);
    QCOMPARE(QuestionCount, 60);
  }

  void thresholdsSpanTheSensitivities() {
    QCOMPARE(SensitivityThreshold(0), 79);
    QCOMPARE(SensitivityThreshold(9), 223);
  }

  // The integer parse skips leading blanks, takes one optional sign and reads digits up to the
  // first other character, so "12abc" gives 12 and "0x1p4" stops at the x, giving 0. It gives 0
  // for no digits, a doubled sign or a value beyond 32 bits. The real parse also reads hexadecimal
  // floats, so 0x1p4 is 1 × 2^4 = 16.
  void storedTextForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("real");
    QTest::newRow("digits then letters") << "12abc" << 12 << 12.0;
    QTest::newRow("letters") << "abc" << 0 << 0.0;
    QTest::newRow("negative") << "-3" << -3 << -3.0;
    QTest::newRow("leading blanks") << "  42" << 42 << 42.0;
    QTest::newRow("stored pitch") << " 16.680" << 16 << 16.68;
    QTest::newRow("stored offset") << "  6.000" << 6 << 6.0;
    QTest::newRow("plus sign") << "+7.5x" << 7 << 7.5;
    QTest::newRow("empty") << "" << 0 << 0.0;
    QTest::newRow("too large for 32 bits") << "99999999999" << 0 << 99999999999.0;
    QTest::newRow("sign twice") << "--5" << 0 << 0.0;
    QTest::newRow("hexadecimal") << "0x1p4" << 0 << 16.0;
  }
  void storedTextForms() {
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, real);
    QCOMPARE(ParseIntText(text.toStdString()), integer);
    QCOMPARE(ParseRealText(text.toStdString()), real);
  }

  // Under a comma decimal locale, the formatter still writes a dot, right-aligned in seven columns
  // with three decimals: 16.68 becomes " 16.680". A value that needs more room, such as 1234.568,
  // takes eight columns and is not cut. Parsing still reads the dot.
  void realsWrittenInSevenColumnsWhateverTheLocale() {
    const CommaDecimalLocale comma;
    QVERIFY_COMMA_LOCALE(comma);
    QCOMPARE(FormatRealText(16.68), std::string(" 16.680"));
    QCOMPARE(FormatRealText(6), std::string("  6.000"));
    QCOMPARE(FormatRealText(1234.5678), std::string("1234.568"));
    QCOMPARE(ParseRealText("16.68"), 16.68);
    QCOMPARE(ParseRealText(" 16.680"), 16.68);
  }

  // scaner is never written, so the read falls back to "none", and loading gives it the default 1.
  // Every other field returns exactly; 16.125 needs only three decimals, so the formatted text
  // loses nothing.
  void saveThenLoadKeepsEverySettingButScaner() {
    ReaderSettingsRecord s;
    s.scaner = 5;
    s.side = 1;
    s.dpi = 1;
    s.time_sen = 9;
    s.mark_sen = 0;
    s.time_start = 11;
    s.time_last = 29;
    s.time_left = 7;
    s.time_right = 8;
    s.start_line = 5.5;
    s.line_height = 16.125;
    s.mark_width = 2;
    s.mark_height = 0;
    s.mark_num = 25;
    ReaderSettings = s;
    SaveReaderSettingsTo(path("omr.ini"));
    QCOMPARE(ReadConfigString(path("omr.ini"), "line_height", ""), std::string("16.125"));  // trimmed on read
    QCOMPARE(ReadConfigString(path("omr.ini"), "scaner", "none"), std::string("none"));
    ReaderSettings = ReaderSettingsRecord{};
    LoadReaderSettingsFrom(path("omr.ini"));
    s.scaner = 1;
    QCOMPARE(ReaderSettings, s);
  }

  // Keys end in _grade_period, both 1-based: ju_lin_3_9 lands in grades[2].ju_lin[8], and
  // skip_ju_col_1 carries only a grade. A value that is not a number, such as x, reads as 0.
  void keysNameGradeThenPeriod() {
    WriteFile(path("omr_setup.ini"), "[CONFIG]\r\nban_col_2_5=17\r\nju_lin_3_9=4\r\nskip_ju_col_1=2\r\ntime_col_1_1=x\r\n");
    CardLayout.at(1, 2).ban_col = 99;  // every field is overwritten, by its key or 0
    LoadCardLayoutFrom(path("omr_setup.ini"));
    QCOMPARE(CardLayout.at(2, 5).ban_col, 17);
    QCOMPARE(CardLayout.at(1, 2).ban_col, 0);
    QCOMPARE(CardLayout.grades[2].ju_lin[8], 4);
    QCOMPARE(CardLayout.grades[0].skip_ju_col, 2);
    QCOMPARE(CardLayout.at(1, 1).time_col, 0);
  }

  // A path that does not exist and a directory under that name both give an all-zero layout,
  // replacing what was set before the load.
  void missingOrUnreadableLayoutIsAllZero() {
    CardLayout.at(3, 3).munhang1_col = 5;
    LoadCardLayoutFrom(path("nothing.ini"));
    QCOMPARE(CardLayout, CardLayoutRecord{});
    QDir(dir.path()).mkdir("folder.ini");  // exists, cannot be read as a file
    CardLayout.at(3, 3).munhang1_col = 5;
    LoadCardLayoutFrom(path("folder.ini"));
    QCOMPARE(CardLayout, CardLayoutRecord{});
  }

  // A settings file of many megabytes is no layout: it is refused with a
  // message, loads as nothing and stays as it was.
  void oversizedFilesAreReportedAndKept() {
    // ScriptedResponder records each message in shown instead of displaying it. Comment lines are
    // added until the file is larger than kMaxIniBytes, so the valid keys at its top are ignored
    // because the file as a whole is refused.
    ScriptedResponder user;
    std::string big = "[CONFIG]\r\nban_col_1_1=7\r\nmark_num=3\r\n";
    while (big.size() <= kMaxIniBytes) big += "; " + std::string(70, '-') + "\r\n";
    WriteFile(path("omr_setup.ini"), big);
    WriteFile(path("omr.ini"), big);
    CardLayout.at(1, 1).ban_col = 5;
    LoadCardLayoutFrom(path("omr_setup.ini"));
    QCOMPARE(CardLayout, CardLayoutRecord{});
    Work.OmrIniPath = path("omr.ini");
    LoadReaderSettings();
    QCOMPARE(ReaderSettings, ReaderSettingsRecord{});
    QCOMPARE(int(user.shown.size()), 2);
    QVERIFY(QString::fromStdString(user.shown[0].text).contains("omr_setup.ini 파일이 1 MB보다 커서"));
    QVERIFY(QString::fromStdString(user.shown[1].text).contains("omr.ini 파일이 1 MB보다 커서"));
    QCOMPARE(user.shown[1].caption, std::string("알림"));
    // Refusing a file leaves it byte for byte as it was; the load does not rewrite or truncate it.
    for (const char* f : {"omr_setup.ini", "omr.ini"}) {
      std::ifstream in(path(f), std::ios::binary);
      QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), big);
    }
  }

  // Padding with ';' to kMaxIniBytes + 1 puts the import one byte over the limit. The import
  // returns false, and the layout in memory and omr_setup.ini keep ban_col_1_1 = 7.
  void oversizedImportIsRefused() {
    ScriptedResponder user;
    Work.OmrIniPath = path("omr.ini");
    Work.OmrSetupIniPath = path("omr_setup.ini");
    const std::string setup = "[CONFIG]\r\nban_col_1_1=7\r\n";
    WriteFile(Work.OmrSetupIniPath, setup);
    std::string big = "[CONFIG]\r\nban_col_1_1=9\r\n";
    big.resize(kMaxIniBytes + 1, ';');
    WriteFile(path("import.ini"), big);
    CardLayout.at(1, 1).ban_col = 7;
    QVERIFY(!ImportCardLayout(path("import.ini")));
    QCOMPARE(CardLayout.at(1, 1).ban_col, 7);
    QCOMPARE(int(user.shown.size()), 1);
    QVERIFY(QString::fromStdString(user.shown[0].text).contains("import.ini 파일이 1 MB보다 커서"));
    QVERIFY(QString::fromStdString(user.shown[0].text).endsWith("불러오지 않았습니다."));
    std::ifstream in(Work.OmrSetupIniPath, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), setup);
  }

  void fixtureHoldsAll540Values() {
    std::ifstream in(cardgen::FixtureSetupIni());
    int keys = 0;
    // Each line holding '=' counts as one key: the 540 layout values plus time_dap give 541.
    for (std::string line; std::getline(in, line);) keys += line.find('=') != std::string::npos;
    QCOMPARE(keys, 541);  // and time_dap
    LoadCardLayoutFrom(cardgen::FixtureSetupIni());
    QCOMPARE(CardLayout.at(3, 5).gwa_pos, 2);
    QCOMPARE(CardLayout.at(1, 4).munhang2_col, 0);
    QCOMPARE(CardLayout.grades[1].ju_col[3], 18);
  }

  // The saves for all grade and period pairs together write every key of the fixture, so a reload
  // rebuilds it exactly. Integers are written without padding, as "8".
  void savedPeriodLoadsBack() {
    cardgen::LoadFixture();
    const CardLayoutRecord fixture = CardLayout;
    for (int g = 1; g <= kGrades; ++g)
      for (int p = 1; p <= kPeriods; ++p) SaveCardLayoutTo(path("omr_setup.ini"), g, p);
    CardLayout = CardLayoutRecord{};
    LoadCardLayoutFrom(path("omr_setup.ini"));
    QCOMPARE(CardLayout, fixture);
    QCOMPARE(ReadConfigString(path("omr_setup.ini"), "munhang3_lin_2_2", ""), std::string("8"));
  }

  // Only a whole layout counts as one: a copy cut short lacks its last keys.
  void readingNamesTheKeysAFileLacks_data() {
    // ReadCardLayout returns how many layout keys the file lacks and can name the first one.
    // Cutting the fixture at 1,044 bytes keeps 540 − 485 = 55 keys; 9,888 bytes loses only the
    // final key, skip_ju_lin_3.
    QTest::addColumn<int>("bytes");  // of the fixture kept; -1 all, 0 only [CONFIG] and time_dap
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("first");
    QTest::newRow("whole layout") << -1 << 0 << "";
    QTest::newRow("date only") << 0 << 540 << "time_col_1_1";
    QTest::newRow("cut after 1,044 bytes") << 1044 << 485 << "munhang1_lin_1_2";
    QTest::newRow("last key cut off") << 9888 << 1 << "skip_ju_lin_3";
  }
  void readingNamesTheKeysAFileLacks() {
    QFETCH(int, bytes);
    QFETCH(int, missing);
    QFETCH(QString, first);
    std::ifstream in(cardgen::FixtureSetupIni(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes == 0) text = "[CONFIG]\ntime_dap=2026-03-01\n";
    if (bytes > 0) text.resize(size_t(bytes));
    WriteFile(path("copy.ini"), text);
    CardLayoutRecord layout;
    std::string firstMissing;
    QCOMPARE(ReadCardLayout(path("copy.ini"), layout, &firstMissing), missing);
    QCOMPARE(QString::fromStdString(firstMissing), first);
    // time_col_1_1 is 40 in the fixture and 0 when the file holds only the date.
    QCOMPARE(layout.at(1, 1).time_col, bytes == 0 ? 0 : 40);
    // Every key a file lacks is 0.
    QCOMPARE(ReadCardLayout(path("nothing.ini"), layout), kCardLayoutKeys);
    QCOMPARE(layout, CardLayoutRecord{});
  }

  // Counts, columns, lines and skips beyond what a page holds, or below 0, of
  // values the engine reads; values it never reads are not judged.
  void layoutCheckJudgesWhatTheEngineReads_data() {
    QTest::addColumn<QString>("changes");  // "key=value;..." on the fixture
    QTest::addColumn<QString>("fault");
    QTest::newRow("fixture") << "" << "";
    QTest::newRow("marks at the most") << "time_col_2_3=200" << "";
    QTest::newRow("column at the most") << "ban_col_1_1=200" << "";
    QTest::newRow("line at the most") << "munhang2_lin_3_5=100" << "";
    QTest::newRow("all answer slots") << "munhang1_num_1_1=60" << "";
    QTest::newRow("period left unset") << "time_col_1_1=0" << "";
    QTest::newRow("unset period's other values") << "time_col_1_3=0;ban_col_1_3=-9;munhang1_lin_1_3=500" << "";
    QTest::newRow("elective column skip") << "skip_yh_col_1_1=-1" << "";
    QTest::newRow("subject codes outside the inquiry period") << "gwa1_col_2_1=500;gwa_pos_2_1=7" << "";
    QTest::newRow("elective of the inquiry period") << "yh_lin_1_5=-3" << "";
    QTest::newRow("elective lines without its column") << "yh_col_1_1=0;yh_lin_1_1=999" << "";
    QTest::newRow("block without a column") << "munhang3_col_1_5=0;munhang3_num_1_5=61;munhang3_lin_1_5=-1" << "";
    QTest::newRow("column skip of one-column codes") << "skip_gwa_col_1_5=-1" << "";
    QTest::newRow("choices of two-digit codes") << "gwa_pos_1_5=2;gwa_mark_num_1_5=100" << "";
    QTest::newRow("any digits value") << "gwa_pos_1_5=3" << "";
    QTest::newRow("short answers of a grade without period 2") << "time_col_3_2=0;skip_ju_lin_3=100" << "";
    QTest::newRow("negative marks") << "time_col_1_1=-1" << "time_col_1_1=-1 (0~200)";
    QTest::newRow("largest integer") << "time_col_3_5=2147483647" << "time_col_3_5=2147483647 (0~200)";
    QTest::newRow("column past the marks") << "bun_col_2_1=201" << "bun_col_2_1=201 (0~200)";
    QTest::newRow("line past the lines") << "yh_lin_1_2=101" << "yh_lin_1_2=101 (0~100)";
    QTest::newRow("negative column") << "gwa1_col_3_5=-1" << "gwa1_col_3_5=-1 (0~200)";
    QTest::newRow("negative skip") << "skip_ban_col_1_1=-2" << "skip_ban_col_1_1=-2 (0~199)";
    QTest::newRow("line skip past the lines") << "skip_munhang_lin_2_2=100" << "skip_munhang_lin_2_2=100 (0~99)";
    QTest::newRow("more questions than slots") << "munhang2_num_1_3=61" << "munhang2_num_1_3=61 (0~60)";
    QTest::newRow("three-digit subject codes") << "gwa_mark_num_1_5=100" << "gwa_mark_num_1_5=100 (0~99)";
    QTest::newRow("column skip of two-digit codes") << "gwa_pos_1_5=2;skip_gwa_col_1_5=-1"
                                                    << "skip_gwa_col_1_5=-1 (0~199)";
    QTest::newRow("short-answer column") << "ju_col_3_9=2147483647" << "ju_col_3_9=2147483647 (0~200)";
    QTest::newRow("short-answer skip") << "skip_ju_lin_2=100" << "skip_ju_lin_2=100 (0~99)";
  }
  void layoutCheckJudgesWhatTheEngineReads() {
    QFETCH(QString, changes);
    QFETCH(QString, fault);
    // LineCount is fixed at 100, the line count the expected line ranges are written for, whatever
    // an earlier test left.
    LineCount = 100;
    cardgen::LoadFixture();
    const CardLayoutRecord fixture = CardLayout;
    // Emptying the file first keeps earlier content from surviving into the rewrite.
    WriteFile(path("omr_setup.ini"), "");
    for (int g = 1; g <= kGrades; ++g)
      for (int p = 1; p <= kPeriods; ++p) SaveCardLayoutTo(path("omr_setup.ini"), g, p);
    ConfigEntries entries;
    for (const QString& c : changes.split(';', Qt::SkipEmptyParts))
      entries.emplace_back(c.section('=', 0, 0).toStdString(), c.section('=', 1).toStdString());
    WriteConfigStrings(path("omr_setup.ini"), entries);
    CardLayoutRecord layout;
    // Each key must still be present, so the check below sees a whole layout.
    QCOMPARE(ReadCardLayout(path("omr_setup.ini"), layout), 0);
    // The fault is judged against the fixture as the layout in use. CardLayoutFaults lists every
    // fault, and each row introduces at most one.
    const auto found = NewCardLayoutFault(layout, fixture);
    QCOMPARE(QString::fromStdString(found ? found->Text() : ""), fault);
    QCOMPARE(CardLayoutFaults(layout).size(), size_t(fault.isEmpty() ? 0 : 1));
    // A fault the layout in use holds already is no new one.
    QVERIFY(!NewCardLayoutFault(layout, layout));
  }

  // Each table entry pairs a key and a label with a pointer to a PeriodLayout member. Writing 1,
  // 2, 3 … through the pointers in table order shows that entries 1, 21 and 32 reach the fields
  // they name.
  void fieldTableFollowsTheGridRows() {
    QCOMPARE(std::string(kPeriodFieldTable[0].key), std::string("time_col"));
    QCOMPARE(std::string(kPeriodFieldTable[19].label), std::string("[과목코드] 자리수"));
    QCOMPARE(std::string(kPeriodFieldTable[31].key), std::string("skip_munhang_lin"));
    PeriodLayout l;
    int i = 0;
    for (const PeriodField& f : kPeriodFieldTable) l.*f.member = ++i;
    QCOMPARE(l.time_col, 1);
    QCOMPARE(l.gwa_mark_num, 21);
    QCOMPARE(l.skip_munhang_lin, 32);
  }
};

// The tests need no application object. The moc output is included because the Q_OBJECT class is
// declared in this source file.
QTEST_APPLESS_MAIN(TestReaderSettings)
#include "tst_readersettings.moc"
