// The item analysis: groups and halves of the raw-score order, counts,
// correct rate, difficulty, discrimination and the choice distribution on
// small hand-made subjects; then the workbook of a generated exam, written by
// the report run and read back by xlrd cell by cell against the template.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "core/tables.h"
#include "core/workcontext.h"
#include "scoring/itemanalysis.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"

using namespace scoring;
using reporttest::Dump;

namespace {

// One subject (code 101) with a taker per letter, in raw-score order (the
// first letter has the highest score), all on question 1 keyed "1":
// c right ("1"), w wrong ("2"), b blank (""), m several marks ("12").
ScoreData Subject(const QString& takers) {
  ScoreData d;
  d.Keys[101].KeyText[0] = "1";
  d.Keys[101].KeyPoints[0] = 100;
  d.Keys[101].TotalPoints = 100;
  const int n = int(takers.size());
  for (int i = 0; i < n; ++i) {
    StudentResult& st = d.Students.emplace_back();
    st.Scored[0] = 1;
    st.Absent[0] = 0;
    st.SlotCode[0] = 101;
    st.Raw[0] = (n - i) * 100;
    const char t = takers[i].toLatin1();
    st.Verdict[0][0] = t == 'c' ? kCorrect : kWrong;
    st.AnswerText[0][0] = t == 'c' ? "1" : t == 'w' ? "2" : t == 'm' ? "12" : "";
  }
  return d;
}

}  // namespace

class TestItemAnalysis : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QJsonObject template_;

 private slots:
  void initTestCase() {
    examgen::FillPowersOfTwo();
    TableEngineStart();
    QVERIFY(dir_.isValid());
    template_ = Dump(reporttest::TemplateSource(kItemAnalysisTemplate));
    QCOMPARE(template_["sheets"].toArray().size(), 1);
  }
  void cleanupTestCase() { TableEngineEnd(); }

  // Values and formats only (no formulas or drawings), the title and header rows printed on every page; the
  // template's question rows stand where the writer fills them: row 3 + 3q for question q + 1, 45 questions.
  void templateShape() {
    QVERIFY(reporttest::OnlyValuesAndFormats(template_));
    QCOMPARE(template_["titles"].toObject(), (QJsonObject{{template_["sheets"][0]["name"].toString(), "$1:$3"}}));
    const QJsonArray rows = template_["sheets"][0]["cells"].toArray();
    QCOMPARE(rows.size(), 3 + 3 * kQuestions);
    for (int q = 0; q < kQuestions; ++q) {
      const int r = 3 + 3 * q;
      QCOMPARE(rows[r][0][1].toDouble(), double(q + 1));
      for (int c : {1, 3, 7, 8, 9, 11, 18}) QCOMPARE(rows[r][c][0].toInt(), 6);  // formatted, empty
    }
  }

  void answerClass_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("cls");
    QTest::newRow("no mark") << "" << int(kClassBlank);
    QTest::newRow("blank short answer") << "   " << int(kClassBlank);
    QTest::newRow("choice 1") << "1" << 1;
    QTest::newRow("choice 3") << "3" << 3;
    QTest::newRow("choice 4") << "4" << 4;
    QTest::newRow("choice 5") << "5" << 5;
    QTest::newRow("choices 1 and 3") << "13" << int(kClassOther);
    QTest::newRow("choices 2 and 4") << "24" << int(kClassOther);
    QTest::newRow("no choice 6") << "6" << int(kClassOther);
    QTest::newRow("digit 0") << "0" << int(kClassOther);
    QTest::newRow("several marks in a digit") << "*" << int(kClassOther);
    QTest::newRow("short answer 125") << "125" << int(kClassOther);
    QTest::newRow("short answer 22, a repeated digit") << " 22" << int(kClassOther);
    QTest::newRow("short answer 111") << "111" << int(kClassOther);
    QTest::newRow("short answer 5 5") << "5 5" << int(kClassOther);
    QTest::newRow("short answer 2, blanks aside") << "  2" << 2;
  }
  void answerClass() {
    QFETCH(QString, answer);
    QFETCH(int, cls);
    QCOMPARE(AnswerClass(answer.toStdString()), cls);
  }

  // Groups of 27 %, 46 % and 27 % and halves of the raw-score order.
  void groups_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("size27");
    QTest::addColumn<int>("size50");
    QTest::addColumn<int>("middle");
    QTest::newRow("10 takers") << 10 << 3 << 5 << 4;
    QTest::newRow("100 takers") << 100 << 27 << 50 << 46;
    QTest::newRow("37 takers") << 37 << 10 << 19 << 17;
    QTest::newRow("one taker: middle group, upper half") << 1 << 0 << 1 << 1;
    QTest::newRow("two takers: no middle") << 2 << 1 << 1 << 0;
  }
  void groups() {
    QFETCH(int, n);
    QFETCH(int, size27);
    QFETCH(int, size50);
    QFETCH(int, middle);
    ItemAnalysisWork w;
    Analyse(Subject(QString(n, 'c')), 101, w);
    QCOMPARE(w.n, n);
    QCOMPARE(w.size27, size27);
    QCOMPARE(w.size50, size50);
    const ItemCounts& c = w.counts[0];
    QCOMPARE(c[kRowCorrect][kGroupUpper], size27);
    QCOMPARE(c[kRowCorrect][kGroupMiddle], middle);
    QCOMPARE(c[kRowCorrect][kGroupLower], n - size27 - middle);
    QCOMPARE(c[kRowTotal][kGroupAll], n);
    QCOMPARE(w.choices[0][kHalfUpper][1], size50);
    QCOMPARE(w.choices[0][kHalfLower][1], n - size50);
    QCOMPARE(w.choices[0][kHalfBoth][kClassTotal], n);
    QCOMPARE(w.discrimination[0], 0);  // every taker right
  }

  // Correct rate, difficulty and discrimination in whole percent.
  void measures_data() {
    QTest::addColumn<QString>("takers");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("difficulty");
    QTest::addColumn<int>("discrimination");
    QTest::newRow("6 right, 4 wrong") << "cccwwccwcw" << 60 << 50 << 67;
    QTest::newRow("5 right, 5 wrong of which 2 blank") << "cccccwwwbb" << 50 << 50 << 100;
    QTest::newRow("upper group wrong, lower right") << "wwwwcccccc" << 60 << 50 << -100;
    QTest::newRow("upper 0, lower 2 of 3: -66.7") << "wwwcccccwc" << 60 << 50 << -67;
    QTest::newRow("blank from every taker") << "bbbb" << 0 << 0 << 0;
    QTest::newRow("all wrong, none blank") << "wwwwwwwwww" << 0 << -30 << 0;
  }
  void measures() {
    QFETCH(QString, takers);
    QFETCH(int, rate);
    QFETCH(int, difficulty);
    QFETCH(int, discrimination);
    ItemAnalysisWork w;
    Analyse(Subject(takers), 101, w);
    QCOMPARE(w.correctRate[0], rate);
    QCOMPARE(w.difficulty[0], difficulty);
    QCOMPARE(w.discrimination[0], discrimination);
  }

  void signedRounding_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("q");
    QTest::newRow("200 / 3") << 200 << 3 << 67;
    QTest::newRow("-300 / 3") << -300 << 3 << -100;
    QTest::newRow("-200 / 3") << -200 << 3 << -67;
    QTest::newRow("-50 / 100") << -50 << 100 << -1;
    QTest::newRow("-49 / 100") << -49 << 100 << 0;
  }
  void signedRounding() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, q);
    QCOMPARE(RoundDivSigned(a, b), q);
  }

  // The choice distribution of the upper and lower half.
  void choices() {
    ItemAnalysisWork w;
    Analyse(Subject("cwbmccwwbm"), 101, w);  // halves cwbmc | cwwbm
    const ChoiceCounts& ch = w.choices[0];
    const std::array<int, 9> upper{0, 2, 1, 0, 0, 0, 1, 1, 5}, lower{0, 1, 2, 0, 0, 0, 1, 1, 5},
        both{0, 3, 3, 0, 0, 0, 2, 2, 10};
    QCOMPARE(ch[kHalfUpper], upper);
    QCOMPARE(ch[kHalfLower], lower);
    QCOMPARE(ch[kHalfBoth], both);
    QCOMPARE(w.counts[0][kRowWrong][kGroupAll], 7);
  }

  // Keyed questions with a key that reads as 0 are not counted; questions
  // without key text get no totals.
  void uncountedQuestions() {
    ScoreData d = Subject("cccc");
    d.Keys[101].KeyText[1] = "0";
    for (auto& st : d.Students) st.Verdict[0][1] = kCorrect;
    ItemAnalysisWork w;
    Analyse(d, 101, w);
    QCOMPARE(w.counts[1][kRowTotal][kGroupAll], 0);
    QCOMPARE(w.choices[1][kHalfBoth][kClassTotal], 0);
    QCOMPARE(w.correctRate[1], 0);
  }

  // Subjects with a key and a name, ascending by code; a student holding the
  // code in both inquiry slots counts twice.
  void subjects() {
    ScoreData d;
    for (int c : {415, 101, 420, 301, 419, 201, 401, 501}) d.Keys[c].TotalPoints = 100;
    QCOMPARE(AnalysedCodes(d), (std::vector<int>{101, 201, 301, 401, 415, 419, 420}));

    StudentResult& st = d.Students.emplace_back();
    for (int s : {4, 5}) {
      st.Scored[s] = 1;
      st.SlotCode[s] = 415;
      st.Raw[s] = 1000 * s;
    }
    ItemAnalysisWork w;
    Analyse(d, 415, w);
    QCOMPARE(w.n, 2);
    QCOMPARE(w.takers, (std::vector<int>{5, 4}));  // slot 5 has the higher score
  }

  // Without a keyed subject the template sheet stays; otherwise it is gone
  // and the subject sheets follow in code order, a subject without takers an
  // untouched copy.
  void sheets() {
    auto book = xl::Book::create(xl::Kind::Xls);
    QVERIFY(bool(book->load(reporttest::TemplateSource(kItemAnalysisTemplate))));
    ScoreData none;
    QCOMPARE(FillItemAnalysis(none, *book), std::string());
    QCOMPARE(book->sheetCount(), 1);
    QCOMPARE(book->getSheet(0)->name(), std::string("문항분석"));

    ScoreData d = Subject("ccw");
    d.Keys[201].KeyText[0] = "3";
    d.Keys[201].TotalPoints = 200;
    QCOMPARE(FillItemAnalysis(d, *book), std::string());
    QCOMPARE(book->sheetCount(), 2);
    QCOMPARE(book->getSheet(0)->name(), std::string("국어"));
    QCOMPARE(book->getSheet(1)->name(), std::string("수학"));
    QCOMPARE(book->getSheet(0)->readStr(0, 0), std::string("국어 문항분석표"));
    QCOMPARE(book->getSheet(1)->readStr(0, 0), std::string("문항분석표"));
    QCOMPARE(book->getSheet(1)->readNum(3, 3), std::nullopt);
  }

  // A generated exam through the report run: every sheet read back by xlrd
  // is the template with exactly the analysis' cells filled, in the template's
  // formats.
  void writtenWorkbook_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<uint>("seed");
    QTest::addColumn<int>("students");
    QTest::newRow("grade 3, electives and inquiry subjects") << 3 << 5u << 120;
    QTest::newRow("grade 1") << 1 << 9u << 37;
  }
  void writtenWorkbook() {
    QFETCH(int, grade);
    QFETCH(uint, seed);
    QFETCH(int, students);
    examgen::ExamSpec spec;
    spec.students = students;
    spec.grade = grade;
    spec.seed = seed;
    TFormPrint1 form;
    reporttest::RunOnGeneratedExam(form, dir_.path(), spec, "3월 모의고사", kItemAnalysisTemplate, 3,
                                   "3월 모의고사_문항분석표.xls", ItemAnalysisPath);
    if (QTest::currentTestFailed()) return;

    const ScoreData& d = form.Scores;
    const std::vector<int> codes = AnalysedCodes(d);
    QVERIFY(codes.size() >= 4);
    const QJsonObject book = Dump(ItemAnalysisPath());
    QVERIFY(reporttest::OnlyValuesAndFormats(book));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), qsizetype(codes.size()));
    // Every subject's printed pages repeat its title and header rows.
    QCOMPARE(book["titles"].toObject().size(), sheets.size());
    for (const QJsonValue& sheet : sheets) QCOMPARE(book["titles"][sheet["name"].toString()].toString(), QString("$1:$3"));
    const QJsonObject tpl = template_["sheets"][0].toObject();
    const QJsonArray tplRows = tpl["cells"].toArray();

    bool shortKeyed = false;
    ItemAnalysisWork w;
    for (size_t k = 0; k < codes.size(); ++k) {
      const int c = codes[k];
      const QJsonObject sheet = sheets[qsizetype(k)].toObject();
      QCOMPARE(sheet["name"].toString(), QString::fromStdString(SubjectName(c)));
      QCOMPARE(sheet["widths"], tpl["widths"]);
      QCOMPARE(sheet["merges"], tpl["merges"]);
      Analyse(d, c, w);

      // The template's rows with the analysis' values put in.
      std::vector<std::vector<QJsonValue>> want(size_t(tplRows.size()));
      for (qsizetype r = 0; r < tplRows.size(); ++r)
        for (const QJsonValue& cell : tplRows[r].toArray()) want[size_t(r)].push_back(cell[1]);
      auto put = [&](int r, int col, const QJsonValue& v) { want[size_t(r)][size_t(col)] = v; };
      auto num = [&](int r, int col, double v) { put(r, col, v); };
      if (w.n > 0) {
        put(0, 0, QString::fromStdString(SubjectName(c) + " 문항분석표"));
        for (int q = 0; q < kQuestions; ++q) {
          const ShortText& key = d.Keys[c].KeyText[q];
          if (key.empty()) continue;
          shortKeyed |= ReadNumber(key) > 5;
          const int r = 3 + 3 * q;
          put(r, 1, QString::fromStdString(key.str()));
          for (int row = 0; row < 3; ++row)
            for (int g = 0; g < 4; ++g) num(r + row, 3 + g, w.counts[q][row][g]);
          num(r, 7, w.correctRate[q] / 100.0);
          num(r, 8, w.difficulty[q] / 100.0);
          num(r, 9, w.discrimination[q] / 100.0);
          for (int h = 0; h < 3; ++h)
            for (int cls = 1; cls <= 8; ++cls) num(r + h, 10 + cls, w.choices[q][h][cls]);
          // Every counted answer lands in one class of its half.
          if (ReadNumber(key) != 0) QCOMPARE(w.choices[q][kHalfBoth][kClassTotal], w.n);
        }
      }
      const QJsonArray rows = sheet["cells"].toArray();
      QCOMPARE(rows.size(), tplRows.size());
      for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray(), tplRow = tplRows[r].toArray();
        QCOMPARE(row.size(), tplRow.size());
        for (qsizetype col = 0; col < row.size(); ++col) {
          const QString where = QString("%1 row %2 column %3: ").arg(sheet["name"].toString()).arg(r).arg(col) +
                                QJsonDocument(row[col].toArray()).toJson(QJsonDocument::Compact);
          const QJsonValue& v = want[size_t(r)][size_t(col)];
          QVERIFY2(row[col][1] == v, qPrintable(where));
          // Written cells are texts or numbers as they should be, in the template's format.
          if (v != tplRow[col][1]) QVERIFY2(row[col][0].toInt() == (v.isString() ? 1 : 2), qPrintable(where));
          QVERIFY2(row[col][2] == tplRow[col][2], qPrintable(where));
        }
      }
    }
    if (grade == 3) QVERIFY(shortKeyed);  // mathematics' short answers land in "other"
  }
};

QTEST_MAIN(TestItemAnalysis)
#include "tst_itemanalysis.moc"
