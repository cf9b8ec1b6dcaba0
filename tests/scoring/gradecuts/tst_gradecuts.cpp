// The grade-cut workbook: one block of three rows per keyed subject on each of
// its two sheets, read back by xlrd against the template block and the grade
// floors of the run. Also the item-analysis and grade-cut runs without their
// template.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "core/tables.h"
#include "core/workcontext.h"
#include "scoring/gradecutbook.h"
#include "scoring/itemanalysis.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"

using namespace scoring;
using reporttest::Dump;


class TestGradeCuts : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QJsonObject template_;

  // Fills a copy of the template from d and reads it back.
  QJsonObject Filled(const ScoreData& d, const QString& name) {
    const std::string path = (dir_.path() + "/" + name + ".xls").toStdString();
    auto book = xl::Book::create(xl::Kind::Xls);
    if (!book->load(reporttest::TemplateSource(kGradeCutTemplate))) return {};
    if (const std::string e = FillGradeCuts(d, *book); !e.empty()) {
      qWarning() << e.c_str();
      return {};
    }
    if (!book->save(path)) return {};
    return Dump(path);
  }

  // Checks both sheets against the template and the floors of the keyed
  // subjects, in SubjectTable() order.
  void CheckBook(const QJsonObject& book, const ScoreData& d) {
    QVERIFY(reporttest::OnlyValuesAndFormats(book));
    const QJsonArray sheets = book["sheets"].toArray(), tplSheets = template_["sheets"].toArray();
    QCOMPARE(sheets.size(), 2);
    std::vector<int> keyed;
    for (const SubjectEntry& e : SubjectTable())
      if (d.Keys[e.code].TotalPoints > 0) keyed.push_back(e.code);
    for (int n = 0; n < 2; ++n) {
      const QJsonObject sheet = sheets[n].toObject(), tpl = tplSheets[n].toObject();
      const GradeFloorTable& floors = n == 0 ? d.DistributionFloor : d.CutFloor;
      QCOMPARE(sheet["name"], tpl["name"]);
      QCOMPARE(sheet["widths"], tpl["widths"]);
      const QJsonArray rows = sheet["cells"].toArray(), tplRows = tpl["cells"].toArray();
      if (keyed.empty()) {  // the template's block stays as it is
        QCOMPARE(sheet["cells"], tpl["cells"]);
        QCOMPARE(sheet["merges"], tpl["merges"]);
        continue;
      }
      QCOMPARE(rows.size(), qsizetype(1 + 3 * keyed.size()));
      QCOMPARE(rows[0], tplRows[0]);
      QJsonArray merges;
      for (size_t k = 0; k < keyed.size(); ++k) {
        const int c = keyed[k], e = int(1 + 3 * k);
        merges.append(QJsonArray{e, e + 3, 0, 1});
        for (int i = 0; i < 3; ++i) {
          QJsonArray want = tplRows[1 + i].toArray();
          if (i == 0) want[0] = QJsonArray{1, QString::fromStdString(SubjectName(c)), want[0][2]};
          for (int g = 1; g <= 9; ++g) {
            const FloorEntry& f = floors[c][g];
            if (f.Raw == kNoFloor) continue;
            const QJsonValue v = i == 0   ? QJsonValue(double(f.Raw / 100))
                                 : i == 1 ? QJsonValue(double(f.Standard / 100))
                                          : QJsonValue(QString("%1%").arg(f.Percentile / 100));
            want[g + 1] = QJsonArray{v.isString() ? 1 : 2, v, want[g + 1][2]};
          }
          QVERIFY2(rows[e + i] == want, qPrintable(QString("%1 row %2: ").arg(sheet["name"].toString()).arg(e + i) +
                                                   QJsonDocument(rows[e + i].toArray()).toJson()));
        }
      }
      QCOMPARE(sheet["merges"].toArray(), merges);
    }
  }

 private slots:
  void initTestCase() {
    TableEngineStart();
    QVERIFY(dir_.isValid());
    template_ = Dump(reporttest::TemplateSource(kGradeCutTemplate));
  }
  void cleanupTestCase() { TableEngineEnd(); }

  // Two sheets, a header row and a first block whose subject cell is merged
  // over its three rows; only values and formats (no names, formulas or drawings).
  void templateShape() {
    QVERIFY(reporttest::OnlyValuesAndFormats(template_));
    const QJsonArray sheets = template_["sheets"].toArray();
    QCOMPARE(sheets.size(), 2);
    for (const QJsonValue& s : sheets) {
      QCOMPARE(s["cells"].toArray().size(), 4);
      QCOMPARE(s["merges"].toArray(), (QJsonArray{QJsonArray{1, 4, 0, 1}}));
      for (int r = 1; r <= 3; ++r)
        for (int c = 2; c <= 10; ++c) QCOMPARE(s["cells"][r][c][0].toInt(), 6);  // formatted, empty
    }
  }

  // Hand-made floors: whole points truncated, the percentile as a text with a
  // percent sign, table order (경제 before 정치와법), a keyed subject without
  // takers shows its name only, a subject without key no block.
  void blocks_data() {
    QTest::addColumn<bool>("keyed");
    QTest::newRow("no subject has a key") << false;
    QTest::newRow("four keyed subjects") << true;
  }
  void blocks() {
    QFETCH(bool, keyed);
    ScoreData d;
    if (keyed) {
      for (int c : {101, 419, 420, 301}) d.Keys[c].TotalPoints = 100;
      d.DistributionFloor[101][1] = {8850, 13249, 9612};
      d.DistributionFloor[101][9] = {-150, 0, 0};
      d.CutFloor[101][2] = {7999, 12001, 8899};
      d.DistributionFloor[420][5] = {5000, 5000, 5000};
      d.DistributionFloor[201][1] = {9000, 14000, 9900};  // no key: no block
    }
    const QJsonObject book = Filled(d, keyed ? "keyed" : "none");
    CheckBook(book, d);
    if (keyed) {
      const QJsonArray rows = book["sheets"][0]["cells"].toArray();
      QCOMPARE(rows[1][2][1].toDouble(), 88.0);
      QCOMPARE(rows[2][2][1].toDouble(), 132.0);
      QCOMPARE(rows[3][2][1].toString(), QString("96%"));
      QCOMPARE(rows[1][10][1].toDouble(), -1.0);
      QCOMPARE(rows[4][0][1].toString(), QString("영어"));
      QCOMPARE(rows[7][0][1].toString(), QString("경제"));
      QCOMPARE(rows[10][0][1].toString(), QString("정치와법"));
      QCOMPARE(rows[10][2][0].toInt(), 6);  // keyed, no taker: name only
      QCOMPARE(book["sheets"][1]["cells"][1][3][1].toDouble(), 79.0);
    }
  }

  // Modes 3 and 4 without their template: one message naming it, no file,
  // no offer to open.
  void withoutTemplate_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("output");
    QTest::newRow("item analysis") << 3 << kItemAnalysisTemplate << "중간고사_문항분석표.xls";
    QTest::newRow("grade cuts") << 4 << kGradeCutTemplate << "중간고사_등급컷.xls";
  }
  void withoutTemplate() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, output);
    examgen::ExamSpec spec;
    spec.grade = 1;
    const std::string program = (dir_.path() + QString("/bare%1/").arg(mode)).toStdString();
    QCOMPARE(reporttest::PrepareExam(program, "중간고사", spec, kGradeCutTemplate), std::string());
    std::filesystem::remove(program + kGradeCutTemplate);
    TFormPrint1 form;
    const reporttest::Outcome run = reporttest::RunReport(form, mode);
    QCOMPARE(run.shown.size(), size_t(1));
    QCOMPARE(run.shown[0].text, program + name.toStdString() + " 파일이 없습니다");
    QVERIFY(run.opened.empty());
    QVERIFY(!std::filesystem::exists(Work.WorkFolder + output.toStdString()));
  }

  // A generated exam through the report run.
  void writtenWorkbook_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<uint>("seed");
    QTest::newRow("grade 3") << 3 << 4u;
    QTest::newRow("grade 2") << 2 << 6u;
  }
  void writtenWorkbook() {
    QFETCH(int, grade);
    QFETCH(uint, seed);
    examgen::ExamSpec spec;
    spec.students = 150;
    spec.grade = grade;
    spec.seed = seed;
    TFormPrint1 form;
    reporttest::RunOnGeneratedExam(form, dir_.path(), spec, "기말고사", kGradeCutTemplate, 4, "기말고사_등급컷.xls",
                                   GradeCutBookPath);
    if (QTest::currentTestFailed()) return;

    const ScoreData& d = form.Scores;
    int floors = 0;
    for (const SubjectEntry& e : SubjectTable())
      for (int g = 1; g <= 9; ++g) floors += (d.Keys[e.code].TotalPoints > 0 && d.CutFloor[e.code][g].Raw != kNoFloor);
    QVERIFY(floors > 0);  // the exam brings expected cuts
    CheckBook(Dump(GradeCutBookPath()), d);
  }
};

QTEST_MAIN(TestGradeCuts)
#include "tst_gradecuts.moc"
