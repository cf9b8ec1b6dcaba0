// The score-list workbook of a generated exam, written by the report run and
// read back by xlrd: its sheets, every cell of every sheet, and the template's
// data-row formats on every written row.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "core/tables.h"
#include "core/workcontext.h"
#include "scoring/scorelist.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"

using reporttest::Dump;

namespace {

// A cell as xlrd types it: 1 text, 2 number, 6 blank (formatted, no value).
struct Cell {
  int type = 6;
  QJsonValue value = QString();
};
Cell Text(const std::string& t) { return {1, QString::fromStdString(t)}; }
Cell Num(double v) { return {2, v}; }
using Row = std::vector<Cell>;

// The list row of one student, as the score list lays it out.
Row ListRow(const scoring::ScoreData& d, const scoring::StudentResult& st) {
  Row row(50);
  row[0] = Num(d.Grade);
  row[1] = Num(st.ClassNo);
  row[2] = Num(st.StudentNo);
  row[3] = Text(st.StudentName);
  const int start[] = {4, 12, 20, 27, 34, 42};
  for (int s = 0; s < scoring::kSlots; ++s) {
    if (!st.Scored[s] || st.Absent[s]) continue;
    const int c = st.SlotCode[s];
    int col = start[s];
    if (s != 2 && s != 3) row[col++] = Text(scoring::SubjectName(c));
    for (double v : {st.Raw[s] / 100.0, double(st.SubjectRank[s]), d.Stats[c].Mean / 100.0, st.Standard[s] / 100.0,
                     st.Percentile[s] / 100.0, double(st.ScoreGrade[s]), double(st.CutGrade[s])})
      row[col++] = Num(v);
  }
  return row;
}

Row DataRow(const scoring::StudentResult& st, int slot) {
  Row row(95);
  row[0] = Text(st.CardImage[slot]);
  row[1] = Num(st.ClassNo);
  row[2] = Num(st.StudentNo);
  row[3] = Text(st.StudentName);
  row[4] = Text(scoring::SubjectName(st.SlotCode[slot]));
  if (!st.Scored[slot]) return row;
  for (int q = 0; q < scoring::kQuestions; ++q) {
    row[5 + q] = Text(st.AnswerText[slot][q].str());
    const int8_t v = st.Verdict[slot][q];
    row[50 + q] = Text(v == scoring::kCorrect ? "o" : v == scoring::kWrong ? "x" : " ");
  }
  return row;
}

QJsonArray Rows(const QJsonObject& sheet) { return sheet["cells"].toArray(); }

}  // namespace

class TestScoreList : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QJsonObject template_;

  // Every sheet prints landscape on A4 at a scale a teacher can read, as
  // many pages across and down as it takes rather than fitted to one page,
  // with its two header rows and the class, number and name columns on every
  // page.
  void CheckPrinting(const QJsonObject& book) {
    const QJsonArray sheets = book["sheets"].toArray(), pages = book["pages"].toArray();
    QCOMPARE(pages.size(), sheets.size());
    QCOMPARE(book["titles"].toObject().size(), sheets.size());
    for (qsizetype k = 0; k < sheets.size(); ++k) {
      const QString name = sheets[k]["name"].toString();
      const QJsonObject page = pages[k].toObject();
      QVERIFY2(page["landscape"].toBool() && page["paper"].toInt() == 9 && !page["fit"].toBool(), qPrintable(name));
      QVERIFY2(page["scale"].toInt() >= 60 && page["scale"].toInt() <= 100, qPrintable(name));
      QCOMPARE(book["titles"][name].toString(), QString("$B:$D,$1:$2"));
    }
  }

  // Compares one written sheet with the template sheet it was made from and
  // with the rows expected from the scores.
  void CheckSheet(const QJsonObject& got, const QJsonObject& tpl, const std::vector<Row>& expected) {
    const QJsonArray rows = Rows(got), tplRows = Rows(tpl);
    QCOMPARE(got["widths"], tpl["widths"]);
    QCOMPARE(got["merges"], tpl["merges"]);
    // Every name cell shrinks its text to fit, the row left below included.
    QJsonArray names;
    for (size_t i = 0; i <= expected.size(); ++i) names.append(QJsonArray{qint64(2 + i), 3});
    QCOMPARE(got["shrink"].toArray(), names);
    // The headers stay as the template has them; one formatted row follows the last student.
    QCOMPARE(rows.size(), qsizetype(2 + expected.size() + 1));
    QCOMPARE(rows[0], tplRows[0]);
    QCOMPARE(rows[1], tplRows[1]);
    QCOMPARE(rows.last(), tplRows[2]);
    const QJsonArray format = tplRows[2].toArray();
    for (size_t i = 0; i < expected.size(); ++i) {
      const QJsonArray row = rows[qsizetype(2 + i)].toArray();
      QCOMPARE(row.size(), format.size());
      QCOMPARE(size_t(row.size()), expected[i].size());
      for (qsizetype c = 0; c < row.size(); ++c) {
        const QJsonArray cell = row[c].toArray();
        const Cell& want = expected[i][size_t(c)];
        const QString where = QString("%1 row %2 column %3").arg(got["name"].toString()).arg(2 + i).arg(c);
        QVERIFY2(cell[0].toInt() == want.type && cell[1] == want.value,
                 qPrintable(where + ": " + QJsonDocument(cell).toJson(QJsonDocument::Compact)));
        QVERIFY2(cell[2] == format[c][2], qPrintable(where + ": format " + cell[2].toString()));
      }
    }
  }

 private slots:
  void initTestCase() {
    TableEngineStart();
    QVERIFY(dir_.isValid());
    template_ = Dump(reporttest::TemplateSource(scoring::kScoreListTemplate));
    QCOMPARE(template_["sheets"].toArray().size(), 2);
  }
  void cleanupTestCase() { TableEngineEnd(); }

  // Only values and formats, and how each sheet prints: no formulas, drawings
  // or names beyond the sheets' print titles come with the template.
  void templateShape() {
    QCOMPARE(template_["names"].toArray().size(), 2);
    CheckPrinting(template_);
    QCOMPARE(template_["formulas"].toInt(-1), 0);
    QCOMPARE(template_["objects"].toInt(-1), 0);
    QCOMPARE(template_["shapes"].toInt(-1), 0);
    const QJsonArray sheets = template_["sheets"].toArray();
    const int width[] = {50, 95};
    for (int k = 0; k < 2; ++k) {
      const QJsonArray rows = Rows(sheets[k].toObject());
      QCOMPARE(rows.size(), 3);
      for (const QJsonValue& cell : rows[2].toArray()) QCOMPARE(cell[0].toInt(), 6);  // formatted, empty
      QCOMPARE(rows[2].toArray().size(), width[k]);
      QCOMPARE(rows[1].toArray().size(), width[k]);
      // Only the name cell of the data row shrinks to fit: a ten-syllable name is not cut off.
      QCOMPARE(sheets[k]["shrink"].toArray(), (QJsonArray{QJsonArray{2, 3}}));
    }
  }

  // A template without the answer sheet is told, not filled halfway.
  void templateWithoutDataSheet() {
    const std::string program = (dir_.path() + "/onesheet/").toStdString();
    std::filesystem::create_directories(program);
    QCOMPARE(examgen::UseExam(program, 2026, 2, "기말고사"), std::string());
    auto book = xl::Book::create(xl::Kind::Xls);
    QVERIFY(bool(book->load(reporttest::TemplateSource(scoring::kScoreListTemplate))));
    QVERIFY(bool(book->delSheet(1)));
    QVERIFY(bool(book->save(program + scoring::kScoreListTemplate)));
    examgen::ExamSpec spec;
    spec.grade = 2;
    QCOMPARE(examgen::Generate(spec), std::string());

    ScriptedResponder responder;
    QVERIFY(ReportModeAvailable(1));  // the menu enables the score list by this
    TFormPrint1 form;
    form.ReportMode = 1;
    form.exec();
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, std::string("오류"));
    QVERIFY(responder.shown[0].text.find(scoring::ScoreListPath()) != std::string::npos);
    QVERIFY(!std::filesystem::exists(scoring::ScoreListPath()));
    QVERIFY(responder.opened.empty());
  }

  void writtenWorkbook_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<uint>("seed");
    QTest::newRow("grade 3, electives and inquiry subjects") << 3 << 7u;
    QTest::newRow("grade 1, one inquiry slot of code 501") << 1 << 11u;
  }
  void writtenWorkbook() {
    QFETCH(int, grade);
    QFETCH(uint, seed);
    examgen::ExamSpec spec;
    spec.students = 37;
    spec.grade = grade;
    spec.seed = seed;
    TFormPrint1 form;
    reporttest::RunOnGeneratedExam(form, dir_.path(), spec, "3월 모의고사", scoring::kScoreListTemplate, 1,
                                   "3월 모의고사_성적일람표.xls", scoring::ScoreListPath);
    if (QTest::currentTestFailed()) return;

    const scoring::ScoreData& d = form.Scores;
    QVERIFY(d.StudentCount() >= 37);
    const QJsonObject book = Dump(scoring::ScoreListPath());
    const QJsonArray sheets = book["sheets"].toArray(), tplSheets = template_["sheets"].toArray();
    QStringList names;
    for (const QJsonValue& s : sheets) names << s["name"].toString();
    QCOMPARE(names, (QStringList{tplSheets[0]["name"].toString(), tplSheets[1]["name"].toString(), "2교시데이타",
                                 "3교시데이타", "4교시_한국사", "4교시_선택1", "4교시_선택2"}));
    QCOMPARE(book["names"].toArray().size(), scoring::kSlots + 1);
    CheckPrinting(book);

    std::vector<Row> list;
    for (int k : d.ClassOrder) list.push_back(ListRow(d, d.Students[k]));
    CheckSheet(sheets[0].toObject(), tplSheets[0].toObject(), list);
    for (int slot = 0; slot < scoring::kSlots; ++slot) {
      std::vector<Row> data;
      for (int k : d.ClassOrder) data.push_back(DataRow(d.Students[k], slot));
      CheckSheet(sheets[slot + 1].toObject(), tplSheets[1].toObject(), data);
    }

    // The exam holds the cases the layout must carry: students in class
    // order, a student without any card, absent periods, a mathematics slot
    // with 15 empty answers.
    for (size_t i = 1; i < d.ClassOrder.size(); ++i) {
      const auto& a = d.Students[d.ClassOrder[i - 1]];
      const auto& b = d.Students[d.ClassOrder[i]];
      QVERIFY(a.ClassNo * 100 + a.StudentNo <= b.ClassNo * 100 + b.StudentNo);
    }
    bool cardless = false, absent = false;
    for (const auto& st : d.Students) {
      cardless |= st.NoCard == 1;
      for (int s = 0; s < 4; ++s) absent |= st.Absent[s] == 1 && st.NoCard == 0;
    }
    QVERIFY(cardless);
    QVERIFY(absent);
    const QJsonArray math = Rows(sheets[2].toObject());
    for (size_t i = 0; i < d.ClassOrder.size(); ++i) {
      if (!d.Students[d.ClassOrder[i]].Scored[1]) continue;
      const QJsonArray row = math[qsizetype(2 + i)].toArray();
      QCOMPARE(row[5 + 44][1].toString(), QString());
      QCOMPARE(row[50 + 44][1].toString(), QString(" "));
    }
    if (grade == 1) {
      // Slot 4 carries code 501, no subject of the table: marked, never ranked.
      int seen = 0;
      for (size_t i = 0; i < d.ClassOrder.size(); ++i) {
        const auto& st = d.Students[d.ClassOrder[i]];
        if (!st.Scored[4]) continue;
        ++seen;
        const QJsonArray row = Rows(sheets[0].toObject())[qsizetype(2 + i)].toArray();
        QCOMPARE(row[34][1].toString(), QString());
        QCOMPARE(row[35][1].toDouble(), 0.0);
        QCOMPARE(row[36][1].toDouble(), 0.0);
        QCOMPARE(row[39][1].toDouble(), 100.0);
        QCOMPARE(row[40][1].toDouble(), 0.0);
      }
      QVERIFY(seen > 0);
    }
  }
};

QTEST_MAIN(TestScoreList)
#include "tst_scorelist.moc"
