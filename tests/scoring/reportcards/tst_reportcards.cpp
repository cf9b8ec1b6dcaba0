// Report cards: the cells one card gets, and the run of report mode 2 on a
// generated exam with every card read back by openpyxl and the archive by
// Python's zipfile.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <variant>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/xl/xl.h"
#include "reading/readersettings.h"
#include "scoring/ns_prt1.h"
#include "scoring/reportcardbook.h"
#include "scoring/reportcards.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/partorder.h"
#include "tests/support/responder.h"

namespace {

namespace fs = std::filesystem;
using scoring::kQuestions;
using scoring::kSlots;

// Resolves the report-card template's path in the source tree. That string is also the key under
// which Dump files the template, so lookups must use exactly this string.
std::string TemplateSource() { return reporttest::TemplateSource(scoring::kReportCardTemplate); }

// Workbooks and archives as openpyxl and zipfile read them, by path.
QJsonObject Dump(const std::vector<std::string>& paths) {
  // Runs the dump script with one argument per path. Its output is a single JSON object keyed by
  // each path as it was passed, so callers look up entries with the very string they handed in.
  QStringList args{reporttest::SourceDir() + "/tests/scoring/reportcards/dump_cards.py"};
  for (const std::string& p : paths) args << QString::fromStdString(p);
  QProcess p;
  // The interpreter comes from OMR_PYTHON and falls back to /usr/bin/python3 when that variable is
  // unset.
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"), args);
  // A timeout (300000 ms) or a nonzero exit prints the script's standard error and yields an empty
  // object. Callers then see a missing key, which fails their comparisons instead of crashing.
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

using Value = std::variant<std::string, double>;
using CellMap = std::map<std::pair<int, int>, Value>;

// The cells a card gets, by position.
struct MapSink : scoring::CardSink {
  // Later writes to the same position replace earlier ones. Texts are copied into std::string so
  // the map owns them after the view is gone.
  void str(int row, int col, std::string_view text) override { cells[{row, col}] = std::string(text); }
  void num(int row, int col, double value) override { cells[{row, col}] = value; }
  CellMap cells;
};

// Fills one student's card with the fixed title "제목". The absent-slot test expects that title at
// (2,2).
CellMap Fill(const scoring::ScoreData& d, const scoring::StudentResult& st) {
  MapSink sink;
  scoring::FillReportCard(d, st, "제목", sink);
  return sink.cells;
}

// Index 0 is the text alternative; anything else is printed as a number. Used only in failure
// messages.
QString Show(const Value& v) {
  return v.index() == 0 ? QString::fromStdString(std::get<0>(v)) : QString::number(std::get<1>(v));
}

// Lists names directly inside folder, without recursing, so a sub-folder shows as its own name.
// The list is sorted so comparisons against a sorted expected list do not depend on directory
// order.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The tests share one temporary directory, and each case works in its own sub-folder ("stamp",
// "other", "g<grade>", "blanks", "fail_<kind>"), so files from one case never meet another.
class TestReportCards : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Set once in initTestCase. Its "cells" map is keyed "row,col" and each entry is [kind, value,
  // style].
  QJsonObject template_;  // the template's sheet as openpyxl reads it

  // A program folder with a generated exam; the template copied unless told not to.
  void MakeExam(const QString& name, int grade, uint seed, bool withTemplate = true, int students = 37) {
    // Ends in a slash because the template name is appended directly at the removal below.
    const std::string program = (dir_.path() + "/" + name + "/").toStdString();
    examgen::ExamSpec spec;
    spec.students = students;
    spec.grade = grade;
    spec.seed = seed;
    // A QCOMPARE failure here returns only from MakeExam. The calling test keeps running, already
    // marked failed. ListExam's date reappears in the card title that writtenCards checks.
    QCOMPARE(reporttest::PrepareExam(program, "3월 모의고사", spec, scoring::kReportCardTemplate), std::string());
    QCOMPARE(examgen::ListExam("3월 모의고사", "2026-03-28"), std::string());
    // Dropping the copied template gives the "missing" failure case its folder.
    if (!withTemplate) fs::remove(program + scoring::kReportCardTemplate);
  }

  // Runs report mode 2 as the menu does.
  void Run(ScriptedResponder&, TFormPrint1& form) {
    // The mode must be set before exec, because it chooses which report the form produces.
    form.ReportMode = 2;
    form.exec();
  }

 private slots:
  void initTestCase() {
    // Started before any book is loaded and paired with TableEngineEnd in cleanupTestCase.
    TableEngineStart();
    QVERIFY(dir_.isValid());
    // An empty object here means the script failed or the key did not match, and the next line
    // stops the whole test case.
    template_ = Dump({TemplateSource()})[QString::fromStdString(TemplateSource())].toObject();
    QVERIFY(!template_.isEmpty());
  }
  void cleanupTestCase() { TableEngineEnd(); }

  // Every cell a card writes has its label and format in the template.
  void templateCarriesEveryCell() {
    // Every position the card writer uses must exist in the template dump. Otherwise a card would
    // write into a cell that has no template label or format.
    const QJsonObject cells = template_["cells"].toObject();
    QCOMPARE(template_["sheets"].toArray().size(), 1);
    for (const auto& [row, col] : scoring::ReportCardCells()) {
      const QString key = QString("%1,%2").arg(row).arg(col);
      QVERIFY2(cells.contains(key), qPrintable(key));
    }
  }

  // A correct rate of 100 % fits its narrow grid cell: every rate cell shows
  // whole percents and shrinks its text to fit.
  void rateCellsShowEveryPercent() {
    const QJsonObject cells = template_["cells"].toObject();
    int rates = 0;
    for (const auto& [row, col] : scoring::ReportCardCells()) {
      // Grid cells start at column 15. A rate cell sits two rows below its answer cell, so a cell
      // with no template entry two rows up cannot be a rate. For example, (11,15) is checked only
      // because "9,15" exists.
      if (col < 15 || !cells[QString("%1,%2").arg(row - 2).arg(col)].isArray()) continue;
      // The rate is the third line of a grid row: answer, mark, rate.
      const QString label = cells[QString("%1,14").arg(row)][1].toString();
      // Column 14 of the row carries the row's label; only rows labelled as rates are counted.
      if (label != "정답률") continue;
      const QString style = cells[QString("%1,%2").arg(row).arg(col)][2].toString();
      // The style field must begin with the whole-percent number format and end with the flag the
      // comment above calls shrink-to-fit.
      QVERIFY2(style.startsWith("0%|") && style.endsWith("|True"), qPrintable(style));
      ++rates;
    }
    // 180 rate cells: Korean 25+20, mathematics 25+5, English 25+20, and three 20-question slots,
    // matching the rows in answerGrid_data.
    QCOMPARE(rates, 45 + 30 + 45 + 20 + 20 + 20);
  }

  // Raw, standard and percentile come in hundredths and are shown truncated. Raw 8750 shows as "87
  // / 100", raw 4999 as "49", standard 13299 as "132" and percentile 9950 as "99%".
  void scoreBlock_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("percentile");
    QTest::addColumn<QStringList>("texts");  // header, raw, standard ("" none), percentile, rank
    QTest::newRow("Korean, 87.5 points, 99.5 %") << 0 << 111 << 8750 << 13299 << 9950
                                                 << QStringList{"[화법과작문 영역]", "87 / 100", "132 / 200", "99%", "3 / 200"};
    QTest::newRow("English has no standard-score line")
        << 2 << 301 << 10000 << 14000 << 10000 << QStringList{"[영어 영역]", "100 / 100", "", "100%", "3 / 200"};
    QTest::newRow("second inquiry subject, rows 44 to 49")
        << 5 << 415 << 4999 << 5001 << 0 << QStringList{"[한국지리 영역]", "49 / 100", "50 / 200", "0%", "3 / 200"};
    // Code 501 has no subject name, so the header keeps only the brackets and the blank.
    QTest::newRow("code without a subject") << 4 << 501 << 0 << 0 << 10000
                                            << QStringList{"[ 영역]", "0 / 100", "0 / 200", "100%", "3 / 200"};
  }
  void scoreBlock() {
    QFETCH(int, slot);
    QFETCH(int, code);
    QFETCH(int, raw);
    QFETCH(int, standard);
    QFETCH(int, percentile);
    QFETCH(QStringList, texts);
    scoring::ScoreData d;
    // 200 takers supply the "/ 200" of the rank line. The mean 6789 is expected as 67 in column
    // 11, truncated the same way as the raw score.
    d.Stats[code].Takers = 200;
    d.Stats[code].Mean = 6789;
    scoring::StudentResult st;
    st.Scored[slot] = 1;
    st.SlotCode[slot] = code;
    st.Absent[slot] = 0;
    st.Raw[slot] = raw;
    st.Standard[slot] = standard;
    st.Percentile[slot] = percentile;
    st.ScoreGrade[slot] = 4;
    st.SubjectRank[slot] = 3;
    const CellMap cells = Fill(d, st);
    // Each slot's block spans 7 rows from L = 7·slot + 10. Slot 5 gives L = 45, so its header at
    // L-1 is row 44, matching "rows 44 to 49".
    const int L = 7 * slot + 10;
    // The score grade (4) is written as a number. The standard-score line at L+1 is added only
    // when the row gives a text for it, which English does not.
    CellMap want{{{L - 1, 2}, texts[0].toStdString()}, {{L, 3}, texts[1].toStdString()},
                 {{L + 2, 3}, 4.0},                     {{L + 3, 3}, texts[3].toStdString()},
                 {{L + 4, 3}, texts[4].toStdString()},  {{L + 2, 11}, double(raw / 100)},
                 {{L + 4, 11}, 67.0}};
    if (!texts[2].isEmpty()) want[{L + 1, 3}] = texts[2].toStdString();
    // Only the block's cells in columns 0 to 14: the grid lies beyond.
    CellMap block;
    // Rows from 9 up exclude the title at row 2 and the student row at row 5. Columns below 15
    // exclude the answer grid.
    for (const auto& [at, v] : cells)
      if (at.first >= 9 && at.second < 15) block[at] = v;
    for (const auto& [at, v] : want)
      QVERIFY2(block.count(at) && block.at(at) == v,
               qPrintable(QString("(%1,%2): %3").arg(at.first).arg(at.second).arg(block.count(at) ? Show(block.at(at)) : "-")));
    // After every expected cell is found, the equal sizes prove the block wrote nothing extra.
    QCOMPARE(block.size(), want.size());
  }

  void answerGrid_data() {
    QTest::addColumn<int>("slot");
    // Triples of (grid row, first question index, question count). A slot may span two grid rows.
    QTest::addColumn<QList<int>>("rows");  // row, first question, count, ...
    QTest::newRow("Korean: 25 and 20, row 17 untouched") << 0 << QList<int>{9, 0, 25, 13, 25, 20};
    QTest::newRow("mathematics: 25 on row 18, 5 on row 22") << 1 << QList<int>{18, 0, 25, 22, 25, 5};
    QTest::newRow("English: row 35 untouched") << 2 << QList<int>{27, 0, 25, 31, 25, 20};
    QTest::newRow("Korean history on row 36") << 3 << QList<int>{36, 0, 20};
    QTest::newRow("first inquiry subject on row 41") << 4 << QList<int>{41, 0, 20};
    QTest::newRow("second inquiry subject on row 46") << 5 << QList<int>{46, 0, 20};
  }
  void answerGrid() {
    QFETCH(int, slot);
    QFETCH(QList<int>, rows);
    scoring::ScoreData d;
    // Answers are the question numbers. Verdict q % 3 maps 1 to "O", 2 to "X" and 0 to a blank.
    // Correct rate q is shown as q/100, so question 3 (q = 2) shows "3", "X" and 0.02.
    const int code = 101 + slot;
    scoring::StudentResult st;
    st.SlotCode[slot] = code;
    st.Scored[slot] = 1;
    for (int q = 0; q < kQuestions; ++q) {
      st.AnswerText[slot][q] = std::to_string(q + 1);
      st.Verdict[slot][q] = int8_t(q % 3);
      d.Questions[code][q].CorrectRate = q;
    }
    CellMap want;
    for (qsizetype i = 0; i < rows.size(); i += 3)
      for (int k = 0; k < rows[i + 2]; ++k) {
        const int q = rows[i + 1] + k, r = rows[i];
        want[{r, 15 + k}] = std::to_string(q + 1);
        want[{r + 1, 15 + k}] = std::string(q % 3 == 1 ? "O" : q % 3 == 2 ? "X" : " ");
        want[{r + 2, 15 + k}] = q / 100.0;
      }
    CellMap grid;
    for (const auto& [at, v] : Fill(d, st))
      if (at.second >= 15) grid[at] = v;
    // Equal sizes prove nothing was written past each row's count, for example on Korean's
    // untouched row 17.
    QCOMPARE(grid.size(), want.size());
    for (const auto& [at, v] : want)
      QVERIFY2(grid.count(at) && grid.at(at) == v, qPrintable(QString("(%1,%2)").arg(at.first).arg(at.second)));
  }

  // A slot without a card: no score block, no grid; title and student row only.
  void absentSlotsLeaveTheTemplate() {
    // No slot is scored, so only the title and the student row are written. Track, class and
    // number land as numbers in columns 3, 4 and 6, and the name lands as text in column 8.
    scoring::ScoreData d;
    scoring::StudentResult st;
    st.Track = 2;
    st.ClassNo = 1;
    st.StudentNo = 7;
    st.StudentName = "홍길동";
    const CellMap want{{{2, 2}, std::string("제목")}, {{5, 3}, 2.0}, {{5, 4}, 1.0}, {{5, 6}, 7.0},
                       {{5, 8}, std::string("홍길동")}};
    QCOMPARE(Fill(d, st), want);
  }

  void fileNames_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("classNo");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // The name is built from the grade digit, two-digit class and two-digit number, then "_", then
    // the name. Grade 3, class 1, number 7 gives "30107", and grade 1, class 12, number 30 gives
    // "11230". An empty name leaves two underscores side by side.
    QTest::newRow("grade 3, class 1, number 7") << 3 << 1 << 7 << "홍길동" << "30107_홍길동_성적표.xlsx";
    QTest::newRow("not in the roster") << 1 << 12 << 30 << "" << "11230__성적표.xlsx";
    QTest::newRow("a separator in the name stays in the folder") << 2 << 3 << 4 << "김/이" << "20304_김_이_성적표.xlsx";
    QTest::newRow("what Windows refuses in a name")
        << 3 << 2 << 5 << "김:이*박?\"최\"<정>|\\" << "30205_김_이_박__최__정____성적표.xlsx";
  }
  void fileNames() {
    QFETCH(int, grade);
    QFETCH(int, classNo);
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, file);
    scoring::StudentResult st;
    st.ClassNo = classNo;
    st.StudentNo = number;
    st.StudentName = name.toStdString();
    // The folder is prefixed as given, so it must already end in a slash.
    QCOMPARE(QString::fromStdString(scoring::ReportCardPath("/f/", grade, st)), "/f/" + file);
  }

  // The stamped book: a cell a card leaves unwritten keeps what the template
  // holds there, and texts reach the cell as they are.
  void stampedBookKeepsTheTemplate() {
    // The template gets a text at (10,3) and a zero at (12,11) that no card writes. The stamped
    // cards must still carry both.
    const std::string base = (dir_.path() + "/stamp/").toStdString();
    fs::create_directories(base);
    auto book = xl::Book::create(xl::Kind::Xlsx);
    QVERIFY(bool(book->load(TemplateSource())));
    QVERIFY(bool(book->getSheet(0)->writeStr(10, 3, "미응시")));
    QVERIFY(bool(book->getSheet(0)->writeNum(12, 11, 0)));
    QVERIFY(bool(book->save(base + "tpl.xlsx")));

    scoring::ReportCardBook stamped;
    // One Prepare serves several Writes. The second write changes only the first value's text, so
    // nothing may carry over from the first card.
    QCOMPARE(stamped.Prepare(base + "tpl.xlsx", scoring::ReportCardCells()), std::string());
    std::vector<scoring::CellValue> values(scoring::ReportCardCells().size());
    // Values follow the order of ReportCardCells. The first lands at (2,2) and the second at
    // (5,3), as the put calls below expect. Leading blanks, markup characters and quotes must
    // arrive unchanged.
    values[0] = {scoring::CellValue::kText, " <제목> & \"따옴표\" ", 0};
    values[1] = {scoring::CellValue::kNumber, "", 2.5};
    QCOMPARE(stamped.Write(base + "card.xlsx", values), std::string());
    values[0].text = "두 번째";
    QCOMPARE(stamped.Write(base + "card2.xlsx", values), std::string());

    const QJsonObject dump = Dump({base + "tpl.xlsx", base + "card.xlsx", base + "card2.xlsx"});
    const QJsonObject tpl = dump[QString::fromStdString(base + "tpl.xlsx")]["cells"].toObject();
    QJsonObject want = tpl;
    // Each dump cell is [kind, value, style]. Only kind and value are replaced, so the expected
    // cell keeps the template's style.
    const auto put = [&want](const char* key, QJsonValue v, const char* kind) {
      QJsonArray c = want[key].toArray();
      c[0] = kind;
      c[1] = v;
      want[key] = c;
    };
    put("2,2", QString(" <제목> & \"따옴표\" "), "s");
    put("5,3", 2.5, "n");
    // Comparing the whole map also covers every untouched cell, including (10,3) and (12,11).
    QCOMPARE(dump[QString::fromStdString(base + "card.xlsx")]["cells"].toObject(), want);
    // Confirms the template really held that text, so the comparison above was not vacuous.
    QCOMPARE(tpl["10,3"][1].toString(), QString("미응시"));
    put("2,2", QString("두 번째"), "s");
    QCOMPARE(dump[QString::fromStdString(base + "card2.xlsx")]["cells"].toObject(), want);

    // Control characters and look-alike escapes travel as the library writes them.
    const std::string odd = "이\x01름_x0041_\r";
    // The odd text must come back equal through the same library, and the dump script must at
    // least open the file, which makes its path key present.
    values[0].text = odd;
    QCOMPARE(stamped.Write(base + "card3.xlsx", values), std::string());
    auto back = xl::Book::create(xl::Kind::Xlsx);
    QVERIFY(bool(back->load(base + "card3.xlsx")));
    QCOMPARE(back->getSheet(0)->readStr(2, 2), odd);
    QVERIFY(Dump({base + "card3.xlsx"}).contains(QString::fromStdString(base + "card3.xlsx")));
  }

  // Templates as other programs save them: the stamped book packs every card
  // whatever the order of the template's parts.
  void cardsFromTemplatesOfOtherPrograms_data() {
    // Paths are relative to the source tree.
    QTest::addColumn<QString>("source");  // below the source tree
    QTest::addColumn<int>("pictureBytes");
    QTest::addColumn<bool>("sheetsLast");
    const QString tpl = QString("templates/") + scoring::kReportCardTemplate;
    const QString resaved = "tests/scoring/reportcards/fixtures/resaved_blank.xlsx";
    QTest::newRow("sheet after a 30 KB picture") << tpl << 30 * 1024 << false;
    QTest::newRow("sheet last") << tpl << 0 << true;
    QTest::newRow("re-saved by LibreOffice") << resaved << 0 << false;
    QTest::newRow("re-saved by LibreOffice, picture first") << resaved << 30 * 1024 << false;
  }
  void cardsFromTemplatesOfOtherPrograms() {
    QFETCH(QString, source);
    QFETCH(int, pictureBytes);
    QFETCH(bool, sheetsLast);
    const std::string base = (dir_.path() + "/other/").toStdString();
    fs::create_directories(base);
    // Rewrites the source package into tpl.xlsx, reordered as the row asks: a picture of
    // pictureBytes and the sheets placed last or not.
    QVERIFY(WriteReorderedPackage((reporttest::SourceDir() + "/" + source).toStdString(), base + "tpl.xlsx",
                                  size_t(pictureBytes), sheetsLast));
    scoring::ReportCardBook stamped;
    QCOMPARE(stamped.Prepare(base + "tpl.xlsx", scoring::ReportCardCells()), std::string());
    std::vector<scoring::CellValue> values(scoring::ReportCardCells().size());
    // Three cards from one Prepare, each read back. A packing that depends on part order would
    // show on any of them.
    for (int k = 0; k < 3; ++k) {
      values[0] = {scoring::CellValue::kText, "제목 " + std::to_string(k), 0};
      const std::string card = base + "card" + std::to_string(k) + ".xlsx";
      QCOMPARE(stamped.Write(card, values), std::string());
      auto back = xl::Book::create(xl::Kind::Xlsx);
      QVERIFY(bool(back->load(card)));
      QCOMPARE(back->getSheet(0)->readStr(2, 2), values[0].text);
    }
  }

  void writtenCards_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<uint>("seed");
    QTest::newRow("grade 3, electives and two inquiry subjects") << 3 << 7u;
    QTest::newRow("grade 1, one inquiry slot of code 501") << 1 << 11u;
  }
  void writtenCards() {
    QFETCH(int, grade);
    QFETCH(uint, seed);
    MakeExam(QString("g%1").arg(grade), grade, seed);
    // Read after MakeExam, which prepares the folders the run uses.
    const std::string folder = Work.ReportCardFolder;
    // What an earlier run left: cards go, sub-folders stay but are emptied.
    WriteBytes(folder + "old_성적표.xlsx", "old");
    fs::create_directories(folder + "sub");
    WriteBytes(folder + "sub/x.xlsx", "old");

    ScriptedResponder responder;
    QVERIFY(ReportModeAvailable(2));  // the menu enables "개인별 성적표" by this
    TFormPrint1 form;
    Run(responder, form);
    const scoring::ScoreData& d = form.Scores;
    // Some roster students have no card, so the folder check also proves that cardless students
    // get no file.
    QVERIFY(d.RankedCount > 0 && d.RankedCount < d.StudentCount());  // cardless roster students exist

    // One notice with the count; nothing else asked or offered.
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, std::string("알림"));
    QCOMPARE(responder.shown[0].text, std::to_string(d.RankedCount) + "명 성적표 작성완료");
    QVERIFY(responder.opened.empty());

    // The folder: this run's cards in class order, the archive, the emptied sub-folder.
    std::vector<std::string> cards, paths;
    // Same order and NoCard filter as the run. Names must already be free of blanks for
    // ReportCardPath to give the run's file names.
    for (int k : d.ClassOrder) {
      const auto& st = d.Students[k];
      if (st.NoCard) continue;
      QVERIFY(st.StudentName.find(' ') == std::string::npos);
      paths.push_back(scoring::ReportCardPath(folder, grade, st));
      cards.push_back(fs::path(paths.back()).filename().string());
    }
    std::vector<std::string> expected = cards;
    expected.push_back(scoring::kReportCardArchive);
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Files(folder), expected);
    QVERIFY(fs::is_empty(folder + "sub"));

    const std::string archive = folder + scoring::kReportCardArchive;
    std::vector<std::string> all = paths;
    all.push_back(archive);
    const QJsonObject dump = Dump(all);

    // The archive: every card by its own name, deflated, byte for byte.
    const QJsonObject zip = dump[QString::fromStdString(archive)].toObject();
    QVERIFY(zip["bad"].isNull());
    const QJsonArray entries = zip["entries"].toArray();
    std::vector<std::string> sorted = cards;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(size_t(entries.size()), sorted.size());
    // The expected size shown starts from 2106 and adds each entry's packed size.
    qint64 packed = 2106;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      const QJsonObject e = entries[i].toObject();
      QCOMPARE(e["name"].toString().toStdString(), sorted[size_t(i)]);
      QVERIFY(e["utf8"].toBool());
      // Method 8 is deflate in the zip format. The utf8 flag marks the Korean names.
      QCOMPARE(e["method"].toInt(), 8);
      const std::string bytes = ReadBytes(folder + sorted[size_t(i)]);
      // The entry's SHA-1 must equal the card file's, so the archive holds each card byte for
      // byte.
      QCOMPARE(e["sha1"].toString(),
               QString(QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toHex()));
      packed += e["packed"].toInteger();
    }
    QCOMPARE(form.ProgressFile()->text(), QString("압축파일 크기 : %1 바이트").arg(packed));
    // The progress bar is back at 0 when the run ends.
    QCOMPARE(form.ProgressBar1()->value(), 0);

    // Every card: the template with this student's cells written, each cell
    // in the template's format.
    const QJsonObject tplCells = template_["cells"].toObject();
    // Built from the exam name and listing date given in MakeExam.
    const std::string title = "3월 모의고사 성적표 [ 시행일자 : 2026-03-28 ]";
    size_t n = 0;
    bool english = false, absent = false;
    for (int k : d.ClassOrder) {
      const auto& st = d.Students[k];
      if (st.NoCard) continue;
      // Paths were collected in the same order with the same filter, so paths[n] belongs to this
      // student.
      const QJsonObject card = dump[QString::fromStdString(paths[n++])].toObject();
      QCOMPARE(card["sheets"], template_["sheets"]);
      QCOMPARE(card["merges"], template_["merges"]);
      MapSink sink;
      // Rebuilds the expected cells with the run's title. Each written cell overrides kind and
      // value, and the template's style stays.
      scoring::FillReportCard(d, st, title, sink);
      QJsonObject want = tplCells;
      for (const auto& [at, v] : sink.cells) {
        const QString key = QString("%1,%2").arg(at.first).arg(at.second);
        QJsonArray cell = want[key].toArray();
        const bool text = v.index() == 0;
        cell[0] = text ? "s" : "n";
        cell[1] = text ? QJsonValue(QString::fromStdString(std::get<0>(v))) : QJsonValue(std::get<1>(v));
        want[key] = cell;
      }
      const QJsonObject got = card["cells"].toObject();
      for (auto it = want.begin(); it != want.end(); ++it) {
        QJsonArray g = got[it.key()].toArray(), w = it.value().toArray();
        // Numbers compare as numbers: openpyxl reads 2.0 as 2.
        const bool same = g.size() == 3 && g[0] == w[0] && g[2] == w[2] &&
                          (w[0] == "n" ? g[1].toDouble() == w[1].toDouble() : g[1] == w[1]);
        QVERIFY2(same, qPrintable(QString("%1 %2: %3 / %4").arg(QString::fromStdString(cards[n - 1]), it.key(),
                                                               QJsonDocument(g).toJson(QJsonDocument::Compact),
                                                               QJsonDocument(w).toJson(QJsonDocument::Compact))));
      }
      // Equal sizes catch cells that the card holds but the template lacks.
      QCOMPARE(got.size(), want.size());
      english |= bool(st.Scored[2]);
      // The generated exam must include an English taker and a student missing Korean or English,
      // so both the filled and the absent paths are compared.
      absent |= !st.Scored[0] || !st.Scored[2];
    }
    QVERIFY(english);
    QVERIFY(absent);
  }

  // A name with a blank loses it, in the file name and for the rest of the run.
  void blanksLeaveNames() {
    // Same grade and seed as writtenCards' grade-3 row.
    MakeExam("blanks", 3, 7);
    ScriptedResponder responder;
    TFormPrint1 form;
    Run(responder, form);
    int withBlank = 0;
    for (const auto& st : form.Scores.Students) {
      if (st.NoCard) continue;
      // Blanks are gone from the run's results, and the files exist under the blank-free names.
      QVERIFY(st.StudentName.find(' ') == std::string::npos);
      QVERIFY(fs::exists(scoring::ReportCardPath(Work.ReportCardFolder, 3, st)));
    }
    // The roster has such names: the score list of the same run would show them with the blank.
    scoring::ScoreData fresh;
    // A fresh scoring without the report run still sees names with blanks. So the run removed them
    // itself, not the roster.
    scoring::ScoreExam(fresh, true, nullptr);
    for (const auto& st : fresh.Students) withBlank += !st.NoCard && st.StudentName.find(' ') != std::string::npos;
    QVERIFY(withBlank > 0);
  }

  void failures_data() {
    QTest::addColumn<QString>("kind");
    // caption|text pattern, %t template, %a archive, %n cards; a pattern
    // ending in '$' is the whole text, any other its start
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("kept");             // the earlier card and archive stay byte for byte
    // An empty caption: this notice is expected with no caption.
    QTest::newRow("template missing: folder untouched, nothing packed")
        << "missing" << QStringList{"|%t 파일이 없습니다"} << true;
    QTest::newRow("template not a workbook: told, folder untouched")
        << "broken" << QStringList{"오류|%t 파일을 열 수 없습니다"} << true;
    QTest::newRow("template cut short: told, folder untouched")
        << "cut" << QStringList{"오류|%t 파일을 열 수 없습니다"} << true;
    QTest::newRow("template empty: told, folder untouched")
        << "emptied" << QStringList{"오류|%t 파일을 열 수 없습니다"} << true;
    // Every card is larger than the 1024-byte limit, so none can be written; the old archive is
    // not replaced.
    QTest::newRow("cards on a full disk: told, the earlier archive kept")
        << "full" << QStringList{"오류|%n명의 성적표를 작성하지 못했습니다", "알림|0명 성적표 작성완료"} << false;
    QTest::newRow("no student: the count, no archive step")
        << "empty" << QStringList{"알림|0명 성적표 작성완료"} << false;
    QTest::newRow("a card that cannot be written: told once, the others written")
        << "blocked" << QStringList{"오류|1명의 성적표를 작성하지 못했습니다", "알림|%n명 성적표 작성완료"} << false;
    // The archive's line once, then only the reason.
    QTest::newRow("archive on a full disk: the cards, the old archive kept")
        << "archive"
        << QStringList{"알림|%n명 성적표 작성완료$", "오류|압축파일(%a)을 만들 수 없습니다\n\n파일 크기 제한을 넘었습니다$"}
        << false;
  }
  // Each row sets up its fault, runs under an optional file-size limit, then checks the messages
  // and what the folder holds.
  void failures() {
    QFETCH(QString, kind);
    QFETCH(QStringList, messages);
    QFETCH(bool, kept);
    // "missing" builds the exam without the template, and "empty" builds it with no students.
    MakeExam("fail_" + kind, 2, 5, kind != "missing", kind == "empty" ? 0 : 37);
    const std::string tpl = Work.ProgramFolder + scoring::kReportCardTemplate;
    const std::string folder = Work.ReportCardFolder;
    const std::string archive = folder + scoring::kReportCardArchive;
    // Placed before the run so the kept cases can prove they survived untouched.
    WriteBytes(folder + "old_성적표.xlsx", "old");
    WriteBytes(archive, "an earlier archive");
    if (kind == "broken") WriteBytes(tpl, "not a workbook");
    // Keeps the first half of the template's bytes.
    if (kind == "cut") WriteBytes(tpl, ReadBytes(tpl).substr(0, fs::file_size(tpl) / 2));
    if (kind == "emptied") WriteBytes(tpl, "");
    // The cards this run writes, in class order; the first one's place is blocked by a folder.
    std::vector<std::string> cards;
    {
      // Computes this run's card names independently, removing blanks from names as the run does.
      // The block keeps d from outliving the listing.
      scoring::ScoreData d;
      scoring::ScoreExam(d, true, nullptr);
      for (int k : d.ClassOrder) {
        auto st = d.Students[k];
        if (st.NoCard) continue;
        RemoveChar(st.StudentName, ' ');
        cards.push_back(fs::path(scoring::ReportCardPath(folder, 2, st)).filename().string());
      }
    }
    // A directory at the first card's path makes that one write fail.
    if (kind == "blocked") fs::create_directories(folder + cards.front());
    // Every card is larger than 1 KB; the archive is the only file larger
    // than four templates.
    const rlim_t room = kind == "full" ? 1024 : kind == "archive" ? 4 * fs::file_size(tpl) : RLIM_INFINITY;
    ScriptedResponder responder;
    TFormPrint1 form;
    {
      // The limit object lives only for the run's block, so the checks below are not limited.
      FileSizeLimit limit(room);
      QVERIFY(limit.ok());
      Run(responder, form);
    }
    QCOMPARE(responder.shown.size(), size_t(messages.size()));
    // %n stands for the cards actually written: all of them but one when blocked.
    const int written = kind == "blocked" ? int(cards.size()) - 1 : int(cards.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
      // Caption before '|' and pattern after. The archive pattern has its reason after a blank
      // line.
      const QStringList parts = messages[i].split('|');
      const QString text = QString(parts[1])
                               .replace("%t", QString::fromStdString(tpl))
                               .replace("%a", QString::fromStdString(archive))
                               .replace("%n", QString::number(written));
      const QString shown = QString::fromStdString(responder.shown[size_t(i)].text);
      QCOMPARE(QString::fromStdString(responder.shown[size_t(i)].caption), parts[0]);
      // A trailing '$' asks for the whole text; otherwise only its start is compared.
      if (text.endsWith('$'))
        QCOMPARE(shown, text.chopped(1));
      else
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
      // A file is named once: the reason under the line does not name it again.
      for (const std::string& path : {tpl, archive})
        QVERIFY2(shown.count(QString::fromStdString(path)) <= 1, qPrintable(shown));
    }
    // The template failed before anything was touched: the stale card and the old archive remain.
    if (kept) {
      // Nothing cleaned, nothing written, the earlier archive kept as it was.
      QCOMPARE(Files(folder), (std::vector<std::string>{"old_성적표.xlsx", scoring::kReportCardArchive}));
      QCOMPARE(ReadBytes(archive), std::string("an earlier archive"));
      return;
    }
    // With no students the folder ends empty: stale card and old archive both removed, and no new
    // archive.
    if (kind == "empty") {
      QCOMPARE(Files(folder), std::vector<std::string>{});
      return;
    }
    // Cards were cleaned away and none were written, but the earlier archive is kept.
    if (kind == "full") {
      // The folder was emptied for this run's cards, none of which could be
      // written; the archive of the earlier ones stays.
      QCOMPARE(Files(folder), std::vector<std::string>{scoring::kReportCardArchive});
      QCOMPARE(ReadBytes(archive), std::string("an earlier archive"));
      return;
    }
    // This run's cards and an archive, no temporary file; the earlier card is gone.
    std::vector<std::string> expected = cards;
    if (kind == "blocked") expected.erase(expected.begin());
    expected.push_back(scoring::kReportCardArchive);
    if (kind == "blocked") expected.push_back(cards.front());  // the folder in its place
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Files(folder), expected);
    // The archive failed, so the earlier bytes stay. Otherwise the new archive holds exactly the
    // written cards.
    if (kind == "archive") {
      QCOMPARE(ReadBytes(archive), std::string("an earlier archive"));
    } else {
      const QJsonObject zip = Dump({archive})[QString::fromStdString(archive)].toObject();
      QCOMPARE(zip["entries"].toArray().size(), written);
    }
  }
};

QTEST_MAIN(TestReportCards)
#include "tst_reportcards.moc"
