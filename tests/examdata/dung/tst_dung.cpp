#include <QtTest>

#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "app/ns_menu.h"
#include "core/cp949.h"
#include "core/inifile.h"
#include "core/shared.h"
#include "core/workcontext.h"
#include "examdata/gradecutfile.h"
#include "examdata/ns_dung.h"
#include "scoring/score.h"
#include "tests/support/filebytes.h"
#include "tests/support/httpserver.h"
#include "tests/support/omrlog.h"
#include "tests/support/responder.h"
#include "tests/support/xlsxfile.h"
#include "tests/examdata/examdatatest.h"

using namespace examdatatest;

namespace {

std::string Cp(const std::string& utf8) { return cp949::FromUtf8(utf8).value(); }

// A subject line of the file: code, name, then the cuts (empty ones as "").
std::string Line(const std::string& code, const std::string& name, const std::vector<std::string>& cuts = {}) {
  std::string line = code + "," + name;
  for (size_t g = 0; g < 9; ++g) line += "," + (g < cuts.size() && !cuts[g].empty() ? cuts[g] : "\"\"");
  return line + "\r\n";
}

const std::string kHeaderLine = "과목코드,과목명,1등급,2등급,3등급,4등급,5등급,6등급,7등급,8등급,9등급\r\n";

}  // namespace

Q_DECLARE_METATYPE(GradeCutRows)

// 127.0.0.141 is this test's update server.
class TestDung : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<TestHttpServer> server_;

  static QTableWidget* Grid(TFormNsDung& f) { return f.findChild<QTableWidget*>("AdvGrid1"); }
  static QString Cell(TFormNsDung& f, int row, int column) {
    const QTableWidgetItem* item = Grid(f)->item(row, column);
    return item ? item->text() : QString();
  }
  void UseServer() { examdatatest::UseServer(*server_); }

 private slots:
  void initTestCase() {
    server_ = std::make_unique<TestHttpServer>(141);
    QVERIFY(server_->ok());
  }
  void cleanupTestCase() { server_.reset(); }

  void init() {
    QVERIFY(dir_.isValid());
    server_->clear();
    FreshSchoolYear(dir_);
    Work.ExamName = "3월 모의고사";
    QCOMPARE(BuildWorkPaths(), 0);
  }

  // ---- The file's text ----

  void fieldsAreWrittenAsTheGridWritesThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("empty") << "" << QByteArray("\"\"");
    QTest::newRow("plain") << "85.5" << QByteArray("85.5");
    QTest::newRow("korean") << "국어" << QByteArray("국어");
    QTest::newRow("quote") << "8\"5" << QByteArray("\"8\"\"5\"");
    QTest::newRow("comma") << "8,5" << QByteArray("\"8,5\"");
    QTest::newRow("comma and quote") << "a,\"b\"" << QByteArray("\"a,\"\"b\"\"\"");
    QTest::newRow("comma and line break") << "a,\r\nb" << QByteArray("\"a,\x0B" "b\"");
    // A line break alone would end the file's line.
    QTest::newRow("line break") << "8\n5" << QByteArray("\"8\x0B" "5\"");
    QTest::newRow("blanks") << " 85 " << QByteArray(" 85 ");
  }
  void fieldsAreWrittenAsTheGridWritesThem() {
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(QByteArray::fromStdString(GradeCutField(text.toStdString())), field);
  }

  void textReadsBackIntoTheSameRows_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<GradeCutRows>("rows");
    QTest::newRow("written here") << QByteArray("a,\"\",\"8,5\",\"x\"\"y\"\r\n1,2\r\n") << 44
                                  << GradeCutRows{{"a", "", "8,5", "x\"y"}, {"1", "2"}};
    QTest::newRow("line break restored") << QByteArray("\"a\x0B" "b\",c\r\n") << 44 << GradeCutRows{{"a\r\nb", "c"}};
    QTest::newRow("no line end at the end") << QByteArray("1,2\n3") << 44 << GradeCutRows{{"1", "2"}, {"3"}};
    QTest::newRow("semicolons") << QByteArray("1;2,5\r\n3;4\r\n") << 44 << GradeCutRows{{"1;2", "5"}, {"3;4"}};
    QTest::newRow("semicolons only") << QByteArray("1;2\r\n3;4\r\n") << 44 << GradeCutRows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("line cap") << QByteArray("1\r\n2\r\n3\r\n") << 2 << GradeCutRows{{"1"}, {"2"}};
    QTest::newRow("empty line kept") << QByteArray("1\r\n\r\n3\r\n") << 44 << GradeCutRows{{"1"}, {""}, {"3"}};
    QTest::newRow("no line at all") << QByteArray("") << 44 << GradeCutRows{};
  }
  void textReadsBackIntoTheSameRows() {
    QFETCH(QByteArray, text);
    QFETCH(int, maxLines);
    QFETCH(GradeCutRows, rows);
    QCOMPARE(ParseGradeCutText(text.toStdString(), maxLines), rows);
  }

  void everyTextSurvivesAWriteAndARead() {
    GradeCutRows rows = BlankGradeCutRows();
    rows[1][2] = "85.5";
    rows[2][3] = "a,\"b\"";
    rows[3][4] = "\"";
    rows[4][5] = "x\r\ny";
    rows[5][10] = " 7 ";
    QCOMPARE(ParseGradeCutText(GradeCutText(rows)), rows);
  }

  // Scoring reads what the screen writes: codes, and the whole part of each cut.
  void scoringReadsTheWrittenFile() {
    GradeCutRows rows = BlankGradeCutRows();
    rows[1][2] = "85.5";  // 101 국어, grade 1
    rows[1][10] = "12";   // grade 9
    rows[28][6] = "40";   // 429 지구과학2, grade 5
    QCOMPARE(WriteGradeCutFile(Work.GradeCutPath, rows), std::string());
    const std::string bytes = ReadBytes(Work.GradeCutPath);
    QVERIFY(bytes.size() < 29 * 254);
    const auto table = scoring::ParseGradeCuts(bytes);
    QCOMPARE(table[101][1], 8500);
    QCOMPARE(table[101][9], 1200);
    QCOMPARE(table[101][2], 0);
    QCOMPARE(table[429][5], 4000);
    QCOMPARE(table[201], (std::array<int, 10>{}));  // a subject without cuts grades nobody
  }

  // ---- The screen ----

  void examWithoutFileShowsTheSubjectsWithoutCuts() {
    ScriptedResponder r;
    {
      TFormNsDung form;
      form.FormShow();
      QTableWidget* grid = Grid(form);
      QCOMPARE(grid->rowCount(), 28);
      QCOMPARE(grid->columnCount(), 11);
      QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("과목코드"));
      QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("과목명"));
      QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("1등급"));
      QCOMPARE(grid->horizontalHeaderItem(10)->text(), QString("9등급"));
      QCOMPARE(grid->columnWidth(0), 80);
      QCOMPARE(grid->columnWidth(1), 200);
      QCOMPARE(grid->columnWidth(10), 80);
      QCOMPARE(grid->rowHeight(0), 30);
      QCOMPARE(Cell(form, 0, 0), QString("101"));
      QCOMPARE(Cell(form, 0, 1), QString("국어"));
      QCOMPARE(Cell(form, 27, 0), QString("429"));
      QCOMPARE(Cell(form, 27, 1), QString("지구과학2"));
      QCOMPARE(Cell(form, 0, 2), QString());
      QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
      QVERIFY(!(grid->item(0, 1)->flags() & Qt::ItemIsEditable));
      QVERIFY(grid->item(0, 2)->flags() & Qt::ItemIsEditable);
      QCOMPARE(grid->currentRow(), 0);
      QCOMPARE(grid->currentColumn(), 2);
      QCOMPARE(DateLabel(form), QString("2020"));  // no server
      QCOMPARE(Work.ContextReady, 1);
      QCOMPARE(int(Work.Modified), 0);
      QVERIFY(form.FormClose());
    }
    QVERIFY(r.shown.empty());
    QVERIFY(!Exists(Work.GradeCutPath));
  }

  void typedCutIsWrittenWhenClosingAnsweredYes() {
    ScriptedResponder r;
    {
      TFormNsDung form;
      form.FormShow();
      Grid(form)->item(0, 2)->setText("85.5");
      QCOMPARE(int(Work.Modified), 1);
      r.answer(ui::kAnswerYes);
      QVERIFY(form.FormClose());
      QCOMPARE(r.shown.size(), size_t(1));
      QCOMPARE(r.shown[0].text, std::string("수정된 정답 내용을 보관할까요?"));
    }
    std::string expected = kHeaderLine + Line("101", "국어", {"85.5"});
    const GradeCutRows blank = BlankGradeCutRows();
    for (size_t k = 2; k < blank.size(); ++k) expected += Line(blank[k][0], blank[k][1]);
    QCOMPARE(ReadBytes(Work.GradeCutPath), Cp(expected));
    QCOMPARE(scoring::ParseGradeCuts(ReadBytes(Work.GradeCutPath))[101][1], 8500);

    TFormNsDung again;
    again.FormShow();
    QCOMPARE(Cell(again, 0, 2), QString("85.5"));
    QCOMPARE(Grid(again)->rowCount(), 28);
    QVERIFY(!(Grid(again)->item(0, 1)->flags() & Qt::ItemIsEditable));
  }

  void closeAnsweredNoDropsTheEdits() {
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + Line("101", "국어", {"90"})));
    const std::string before = ReadBytes(Work.GradeCutPath);
    ScriptedResponder r;
    {
      TFormNsDung form;
      form.FormShow();
      QCOMPARE(Grid(form)->rowCount(), 1);  // the grid takes the file's lines
      QCOMPARE(Cell(form, 0, 2), QString("90"));
      Grid(form)->item(0, 2)->setText("80");
      r.answer(ui::kAnswerNo);
      QVERIFY(form.FormClose());
    }
    QCOMPARE(ReadBytes(Work.GradeCutPath), before);
  }

  void longFileIsReadUpTo44Lines() {
    std::string text = kHeaderLine;
    for (int k = 1; k <= 50; ++k) text += Line(std::to_string(k), "과목" + std::to_string(k), {"7"});
    WriteBytes(Work.GradeCutPath, Cp(text));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(Grid(form)->rowCount(), 43);
    QCOMPARE(Cell(form, 42, 0), QString("43"));
    QVERIFY(form.SaveGradeCuts());
    const QStringList lines = QString::fromStdString(cp949::ToUtf8(ReadBytes(Work.GradeCutPath))).split("\r\n");
    QCOMPARE(lines.size(), 44 + 1);  // the last line ends too
    QCOMPARE(lines[43], QString::fromStdString(Line("43", "과목43", {"7"})).chopped(2));
  }

  void wideLinesWidenTheGrid() {
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + "101,국어,1,2,3,4,5,6,7,8,9,10,11\r\n"));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(Grid(form)->columnCount(), 13);
    QCOMPARE(Cell(form, 0, 12), QString("11"));
  }

  void emptyFileLeavesTheGridAsSetUp() {
    WriteBytes(Work.GradeCutPath, "");
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(Grid(form)->rowCount(), 28);
    QCOMPARE(Cell(form, 27, 1), QString("지구과학2"));
    QVERIFY(r.shown.empty());
  }

  // A file that is there but cannot be read is told and never replaced.
  void unreadableFileIsNotReplaced() {
    QVERIFY(QDir().mkdir(QString::fromStdString(Work.GradeCutPath)));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    Grid(form)->item(0, 2)->setText("1");
    r.answer(ui::kAnswerYes);
    QVERIFY(!form.FormClose());  // the asked-for save did not happen: the screen stays
    QCOMPARE(r.shown.back().caption, std::string("오류"));
    QVERIFY(QFileInfo(QString::fromStdString(Work.GradeCutPath)).isDir());
  }

  void characterWithoutCodePageFormIsRefused() {
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(3, 4)->setText("😀");
    QVERIFY(!form.SaveGradeCuts());
    QCOMPARE(r.shown.back().flags, ui::kFlagWarning);
    QCOMPARE(Grid(form)->currentRow(), 3);
    QCOMPARE(Grid(form)->currentColumn(), 4);
    QVERIFY(!Exists(Work.GradeCutPath));
    QCOMPARE(int(Work.Modified), 1);
  }

  // A typed cut is stored as a number scoring reads whole, without the
  // blanks around it; a text that is no number, or a number no cut can hold,
  // is refused at the cell with what a cut can hold, nothing written.
  void typedCutsAreStoredCleanOrRefused_data() {
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("stored");   // the file's field
    QTest::addColumn<QString>("refusal");  // after "수학 3등급의 등급컷"; empty: stored
    const auto notANumber = [](const QString& cut) {
      return " \"" + cut + "\"은(는) 숫자가 아닙니다.\n\n등급컷은 85 또는 85.5처럼 숫자로 입력하세요.";
    };
    const auto cannotHold = [](const QString& cut) {
      return "에는 0~999 사이의 숫자만 넣을 수 있습니다 (넣은 값: " + cut + ").";
    };
    QTest::newRow("whole") << "85" << "85" << "";
    QTest::newRow("decimal") << "85.5" << "85.5" << "";
    QTest::newRow("blanks around") << " 7 " << "7" << "";
    QTest::newRow("empty") << "" << "\"\"" << "";
    QTest::newRow("leading zeros") << "0085" << "0085" << "";
    QTest::newRow("computed") << "66.66666666666667" << "66.66666666666667" << "";
    QTest::newRow("blank") << " " << "" << notANumber(" ");
    QTest::newRow("decimal comma") << "85,5" << "" << notANumber("85,5");
    QTest::newRow("word") << "85점" << "" << notANumber("85점");
    QTest::newRow("quote") << "8\"5" << "" << notANumber("8\"5");
    QTest::newRow("no whole part") << ".5" << "" << notANumber(".5");
    QTest::newRow("minus") << "-5" << "" << cannotHold("-5");
    QTest::newRow("minus with blanks") << " -85 " << "" << cannotHold(" -85 ");
    QTest::newRow("four digits") << "1000" << "" << cannotHold("1000");
    QTest::newRow("too long") << "66.666666666666666667" << ""
                              << "에는 20자까지의 숫자만 넣을 수 있습니다 (넣은 값: 66.666666666666666667).";
  }
  void typedCutsAreStoredCleanOrRefused() {
    QFETCH(QString, cut);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(3, 4)->setText(cut);  // 201 수학, grade 3
    Grid(form)->item(0, 2)->setText("90");
    Grid(form)->setCurrentCell(0, 2);
    QCOMPARE(form.SaveGradeCuts(), refusal.isEmpty());
    if (!refusal.isEmpty()) {
      QCOMPARE(r.shown.size(), size_t(1));
      QCOMPARE(r.shown[0].flags, ui::kFlagWarning);
      QCOMPARE(r.shown[0].text, "수학 3등급의 등급컷" + refusal.toStdString() + "\n\n보관하지 않았습니다.");
      QCOMPARE(Grid(form)->currentRow(), 3);
      QCOMPARE(Grid(form)->currentColumn(), 4);
      QCOMPARE(Cell(form, 3, 4), cut);
      QVERIFY(!Exists(Work.GradeCutPath));
      QCOMPARE(int(Work.Modified), 1);
      return;
    }
    QVERIFY(r.shown.empty());
    const QStringList lines = QString::fromStdString(cp949::ToUtf8(ReadBytes(Work.GradeCutPath))).split("\r\n");
    QCOMPARE(lines[4].split(',')[4], stored);
    QCOMPARE(Cell(form, 3, 4), stored == "\"\"" ? QString() : stored);  // the grid shows what is stored
    const auto table = scoring::ParseGradeCuts(ReadBytes(Work.GradeCutPath));
    QCOMPARE(table[201][3], int(std::trunc(stored.toDouble())) * 100);
    QCOMPARE(table[101][1], 9000);
  }

  // A cut the file holds and the teacher did not change never stops a save
  // and is written back as it was read, whatever a typed cut may be: blanks
  // around it (an earlier save or a download), or text no one could type now.
  void cutsReadFromTheFileGoBackAsRead_data() {
    QTest::addColumn<QString>("field");  // as the file holds it
    QTest::newRow("blanks around") << " 85 ";
    QTest::newRow("minus") << "-5";
    QTest::newRow("word") << "85점";
    QTest::newRow("four digits") << "1000";
    QTest::newRow("over two lines") << "\"8\x0B" "5\"";
  }
  void cutsReadFromTheFileGoBackAsRead() {
    QFETCH(QString, field);
    const std::string korean = Line("101", "국어", {"90", field.toStdString(), "70"});
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + korean + Line("301", "영어")));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(1, 2)->setText("88");
    QVERIFY(form.SaveGradeCuts());
    QVERIFY(r.shown.empty());
    QCOMPARE(ReadBytes(Work.GradeCutPath), Cp(kHeaderLine + korean + Line("301", "영어", {"88"})));
    QCOMPARE(int(Work.Modified), 0);
    // The cell typed into is judged like any other.
    Grid(form)->item(0, 3)->setText("84점");
    QVERIFY(!form.SaveGradeCuts());
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(Grid(form)->currentColumn(), 3);
  }

  // A name whose bytes the code page gives no character for (0xFF) never stops
  // a save and goes back byte for byte; the same text typed is refused.
  void bytesWithoutACharacterGoBackAsRead() {
    const std::string korean = "101," + Cp("국") + "\xFF,90,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine) + korean + Cp(Line("301", "영어")));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(Cell(form, 0, 1), QString("국\uFFFD"));
    Grid(form)->item(1, 2)->setText("88");
    QVERIFY(form.SaveGradeCuts());
    QVERIFY(r.shown.empty());
    QCOMPARE(ReadBytes(Work.GradeCutPath), Cp(kHeaderLine) + korean + Cp(Line("301", "영어", {"88"})));
    Grid(form)->item(1, 3)->setText("8\uFFFD");
    QVERIFY(!form.SaveGradeCuts());
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].flags, ui::kFlagWarning);
  }

  // A name with a comma (from a file or the server's workbook) would move the
  // cuts after it: it is written without the comma.
  void commaInANameDoesNotMoveTheCuts() {
    WriteBytes(Work.GradeCutPath,
               Cp(kHeaderLine + "101,\"국,어\",90,80,\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    QCOMPARE(Cell(form, 0, 1), QString("국,어"));
    Grid(form)->item(0, 4)->setText("70");
    QVERIFY(form.SaveGradeCuts());
    QVERIFY(r.shown.empty());
    QCOMPARE(ReadBytes(Work.GradeCutPath), Cp(kHeaderLine + Line("101", "국어", {"90", "80", "70"})));
    const auto table = scoring::ParseGradeCuts(ReadBytes(Work.GradeCutPath));
    QCOMPARE(table[101][1], 9000);
    QCOMPARE(table[101][2], 8000);
    QCOMPARE(table[101][3], 7000);
  }

  void noExamCannotSave() {
    Work.GradeCutPath.clear();
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(0, 2)->setText("1");
    r.answer(ui::kAnswerYes);
    QVERIFY(!form.FormClose());
    QCOMPARE(r.shown.back().caption, std::string("오류"));
    r.answer(ui::kAnswerNo);
    QVERIFY(form.FormClose());
  }

  void deleteRemovesTheFileWithoutAQuestion() {
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + Line("101", "국어", {"90"})));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(0, 3)->setText("80");
    form.AdvGlowButton1Click();
    QVERIFY(!Exists(Work.GradeCutPath));
    QCOMPARE(Grid(form)->rowCount(), 28);
    QCOMPARE(Cell(form, 0, 2), QString());
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(form.FormClose());
    QVERIFY(r.shown.empty());
  }

  // ---- The update server ----

  void serverDate_data() { ServerDateRows("dungcut_date", "jungdap_date", "예상등급컷없음", 2); }
  void serverDate() { ServerDate<TFormNsDung>(*server_); }

  // The server's workbook replaces the whole grid and is stored at once, over
  // unsaved typed cuts too.
  void serverLoadStoresTheWorkbookAtOnce() {
    const QString sheet = dir_.path() + "/made.xlsx";
    QVERIFY(WriteXlsx(sheet, {"과목코드\t과목명\t1등급\t2등급\t3등급\t4등급\t5등급\t6등급\t7등급\t8등급\t9등급",
                              "#101\t국어\t#88\t#80\t#70\t#60\t#50\t#40\t#30\t#20\t#10",
                              "#301\t영어\t#90.5"}));
    UseServer();
    server_->serve(kUpdatePrefix + "dungcut3.xlsx", ReadBytes(sheet.toStdString()));
    Work.Grade = 3;
    QCOMPARE(BuildWorkPaths(), 0);
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(5, 5)->setText("typed");
    form.AdvGlowButton2Click();
    QVERIFY(r.shown.empty());
    QCOMPARE(Grid(form)->rowCount(), 2);
    QCOMPARE(Grid(form)->columnCount(), 11);
    QCOMPARE(Cell(form, 1, 2), QString("90.5"));
    QVERIFY(!(Grid(form)->item(1, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(int(Work.Modified), 0);
    QCOMPARE(ReadBytes(Work.GradeCutPath),
             Cp(kHeaderLine + Line("101", "국어", {"88", "80", "70", "60", "50", "40", "30", "20", "10"}) +
                Line("301", "영어", {"90.5"})));
    const auto table = scoring::ParseGradeCuts(ReadBytes(Work.GradeCutPath));
    QCOMPARE(table[101][9], 1000);
    QCOMPARE(table[301][1], 9000);
    QVERIFY(!Exists(Work.ProgramFolder + "dungcut3.xlsx"));
    QCOMPARE(OmrLogLines(), QStringList{"다운로드 완료"});
    QCOMPARE(server_->requests(kUpdatePrefix + "dungcut3.xlsx"), 2);  // the probe and the download
    QVERIFY(form.FormClose());
    QCOMPARE(r.shown.size(), size_t(0));
  }

  // A cut a formula left empty, stored as an empty text result the way
  // LibreOffice saves it in an .xls, is an empty cut: the workbook is taken.
  void serverLoadTakesAnEmptyTextResult() {
    UseServer();
    server_->serve(kUpdatePrefix + "dungcut1.xlsx", ReadBytes(Fixture("empty-formula-cuts.xls").toStdString()));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    form.AdvGlowButton2Click();
    QVERIFY(r.shown.empty());
    QCOMPARE(ReadBytes(Work.GradeCutPath),
             Cp(kHeaderLine + Line("101", "국어", {"88", "80", "70", "60", "50", "40", "30", "20"})));
    QCOMPARE(int(Work.Modified), 0);
  }

  // The server's workbook comes in one line a cell and holds only cuts the
  // file can keep: a cut over two lines, holding a tab or another control
  // character, a cell with a character the file cannot hold, a cut that is no
  // number or one no cut can hold stops the load naming the server file's
  // cell and what it holds, never the copy's path nor a fix of the server's
  // file; grid and stored cuts stay as they were. Codes, names and headings
  // have each line break or tab as one blank; cuts are taken without blanks
  // around them.
  void serverLoadTakesOnlyCutsItCanStore_data() {
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<QString>("refusal");  // the reason told; empty: loaded
    QTest::addColumn<QString>("stored");   // the file's second line when loaded
    const QStringList header = {"과목코드", "과목명", "1등급", "2등급"};
    using Sheet = QList<QStringList>;
    QTest::newRow("cut over two lines") << Sheet{header, {"#101", "국어", "#88", "80\n"}}
                                        << "서버 파일의 D2 칸의 등급컷에 여러 줄이 들어 있습니다." << "";
    QTest::newRow("cut over two lines, CR LF") << Sheet{header, {"#101", "국어", "#88", "8\r\n0"}}
                                               << "서버 파일의 D2 칸의 등급컷에 여러 줄이 들어 있습니다." << "";
    QTest::newRow("cut with a tab") << Sheet{header, {"#101", "국어", "88\t"}}
                                    << "서버 파일의 C2 칸의 등급컷에 탭이 들어 있습니다." << "";
    QTest::newRow("cut with a bell, as Excel writes it")
        << Sheet{header, {"#101", "국어", "_x0007_88"}}
        << "서버 파일의 C2 칸의 등급컷에 눈에 보이지 않는 특수 문자가 들어 있습니다." << "";
    QTest::newRow("cut with a character the file cannot hold")
        << Sheet{header, {"#101", "국어", "88😀"}}
        << "서버 파일의 C2 칸에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자)." << "";
    QTest::newRow("name with a character the file cannot hold")
        << Sheet{header, {"#101", "국어", "#88"}, {"#201", "수학😀", "#90"}}
        << "서버 파일의 B3 칸에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자)." << "";
    QTest::newRow("cut that is no number") << Sheet{header, {"#101", "국어", "#88", "80점"}}
                                           << "서버 파일의 D2 칸의 등급컷 \"80점\"은(는) 숫자가 아닙니다." << "";
    QTest::newRow("cut past 999")
        << Sheet{header, {"#101", "국어", "#1000"}}
        << "서버 파일의 C2 칸의 등급컷에는 0~999 사이의 숫자만 넣을 수 있습니다 (넣은 값: 1000)." << "";
    QTest::newRow("cut too long")
        << Sheet{header, {"#101", "국어", "66.666666666666666667"}}
        << "서버 파일의 C2 칸의 등급컷에는 20자까지의 숫자만 넣을 수 있습니다 (넣은 값: 66.666666666666666667)."
        << "";
    QTest::newRow("name and heading over two lines, cuts with blanks")
        << Sheet{{"과목\n코드", "과목명", "1등급"}, {"#101", "국\n어", " 88 ", "#80"}} << "" << "101,국 어,88,80";
    QTest::newRow("name with a tab and a bell") << Sheet{header, {"#101", "국\t_x0007_어", "#88"}} << ""
                                                << "101,국 어,88,\"\"";
  }
  void serverLoadTakesOnlyCutsItCanStore() {
    QFETCH(QList<QStringList>, sheet);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);
    const QString made = dir_.path() + "/made.xlsx";
    QVERIFY(WriteXlsxCells(made, sheet));
    UseServer();
    server_->serve(kUpdatePrefix + "dungcut1.xlsx", ReadBytes(made.toStdString()));
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + Line("101", "국어", {"90"})));
    const std::string before = ReadBytes(Work.GradeCutPath);
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    const GradeCutRows shown = form.GridRows();
    form.AdvGlowButton2Click();
    QVERIFY(!Exists(Work.ProgramFolder + "dungcut1.xlsx"));
    if (!refusal.isEmpty()) {
      QCOMPARE(r.shown.size(), size_t(1));
      QCOMPARE(r.shown[0].caption, std::string("오류"));
      QCOMPARE(QString::fromStdString(r.shown[0].text),
               "서버의 등급컷을 받지 않았습니다.\n\n" + refusal + "\n\n저장된 등급컷은 그대로입니다.");
      QVERIFY(r.shown[0].text.find(Work.ProgramFolder) == std::string::npos);
      QVERIFY(r.shown[0].text.find("제어 문자") == std::string::npos);
      QCOMPARE(ReadBytes(Work.GradeCutPath), before);
      QCOMPARE(form.GridRows(), shown);
      QCOMPARE(int(Work.Modified), 0);
      return;
    }
    QVERIFY(r.shown.empty());
    const QStringList lines = QString::fromStdString(cp949::ToUtf8(ReadBytes(Work.GradeCutPath))).split("\r\n");
    QCOMPARE(lines[1], stored);
    QVERIFY(!lines[0].contains('\n'));
    QCOMPARE(int(Work.Modified), 0);
  }

  // A load that fails tells why in the server's terms, or nothing when the
  // server did not answer; grid, typed cuts and stored cuts stay.
  void serverLoadThatFailsKeepsGridAndFile_data() {
    QTest::addColumn<std::vector<HttpReply>>("replies");
    QTest::addColumn<QString>("told");  // the reason; empty: nothing shown
    QTest::newRow("missing on the server") << std::vector<HttpReply>{} << "";
    QTest::newRow("download fails after the probe") << std::vector<HttpReply>{{200, "x"}, {500, ""}}
                                                    << "서버에서 파일을 받지 못했습니다.";
    QTest::newRow("not a workbook") << std::vector<HttpReply>{{200, "<html>moved</html>"}}
                                    << "서버 파일을 엑셀 파일로 읽을 수 없습니다.";
    // Cuts computed by formulas the file keeps no value of would read as none.
    const QString formulas = QDir::temp().filePath("dung-formulas.xlsx");
    QVERIFY(WriteXlsx(formulas, {"#101\t국어\t=80+10"}));
    QTest::newRow("formula without its value") << std::vector<HttpReply>{{200, ReadBytes(formulas.toStdString())}}
                                               << "서버 파일의 C1 칸의 수식에 계산된 값이 저장되어 있지 않습니다.";
    QFile::remove(formulas);
  }
  void serverLoadThatFailsKeepsGridAndFile() {
    QFETCH(std::vector<HttpReply>, replies);
    QFETCH(QString, told);
    UseServer();
    if (!replies.empty()) server_->serve(kUpdatePrefix + "dungcut1.xlsx", replies);
    WriteBytes(Work.GradeCutPath, Cp(kHeaderLine + Line("101", "국어", {"90"})));
    const std::string before = ReadBytes(Work.GradeCutPath);
    // A copy left from elsewhere is not taken for the server's.
    QVERIFY(WriteXlsx(QString::fromStdString(Work.ProgramFolder + "dungcut1.xlsx"), {"#101\t국어\t#1"}));
    ScriptedResponder r;
    TFormNsDung form;
    form.FormShow();
    Grid(form)->item(0, 3)->setText("80");
    form.AdvGlowButton2Click();
    QCOMPARE(r.shown.size(), size_t(told.isEmpty() ? 0 : 1));
    if (!told.isEmpty()) {
      QCOMPARE(r.shown[0].caption, std::string("오류"));
      QCOMPARE(QString::fromStdString(r.shown[0].text),
               "서버의 등급컷을 받지 않았습니다.\n\n" + told + "\n\n저장된 등급컷은 그대로입니다.");
    }
    QCOMPARE(ReadBytes(Work.GradeCutPath), before);
    QCOMPARE(Cell(form, 0, 2), QString("90"));
    QCOMPARE(Cell(form, 0, 3), QString("80"));
    QCOMPARE(int(Work.Modified), 1);
    QVERIFY(!Exists(Work.ProgramFolder + "dungcut1.xlsx"));
  }

  // ---- The main window's command ----

  void commandNeedsAnExam() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    QVERIFY(w.findChild<QAction*>("N8")->isEnabled());
    w.N8Click();
    QCOMPARE(r.shown.size(), size_t(1));
    QCOMPARE(r.shown[0].text, std::string("시험을 먼저 선택하세요."));
    QCOMPARE(FormNsDung, nullptr);
  }
};

QTEST_MAIN(TestDung)
#include "tst_dung.moc"
