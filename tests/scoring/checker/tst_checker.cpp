// The scoring run on generated exams, compared number for number with an
// independent checker that reads the raw files (Python, dbfread), and the
// item-analysis, grade-cut and report-card workbooks it writes, cell by cell
// (xlrd, openpyxl).
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "scoring/examload.h"
#include "scoring/gradecutbook.h"
#include "scoring/itemanalysis.h"
#include "scoring/ns_prt1.h"
#include "scoring/reportcards.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"
#include "tests/support/responder.h"

// Each row generates an exam, scores it, writes the three workbooks and runs the Python checker
// over the raw files and the outputs.
class TestScoringChecker : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }

  void agreesWithChecker_data() {
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("koreanElective");
    QTest::addColumn<uint>("seed");
    // Each row has its own seed; the 0-student row checks that an empty exam still runs.
    QTest::newRow("0 students") << 0 << 3 << true << 1u;
    QTest::newRow("1 student") << 1 << 3 << true << 2u;
    QTest::newRow("2 students, grade 1") << 2 << 1 << false << 3u;
    QTest::newRow("3 students, no Korean elective") << 3 << 3 << false << 4u;
    QTest::newRow("37 students, grade 2") << 37 << 2 << true << 5u;
    QTest::newRow("37 students, grade 3") << 37 << 3 << true << 6u;
    QTest::newRow("600 students") << 600 << 3 << true << 7u;
    // At 10,000 students, roster students beyond the card keys must be held too.
    QTest::newRow("10000 students and a few roster students") << 10000 << 3 << true << 8u;
  }
  void agreesWithChecker() {
    QFETCH(int, students);
    QFETCH(int, grade);
    QFETCH(bool, koreanElective);
    QFETCH(uint, seed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedResponder responder;
    const std::string exam = "모의고사 12월";
    // UseExam and Generate return an empty string on success and an error text otherwise.
    QCOMPARE(examgen::UseExam(dir.path().toStdString(), 2026, grade, exam), std::string());
    examgen::ExamSpec spec;
    spec.students = students;
    spec.grade = grade;
    spec.seed = seed;
    spec.koreanElective = koreanElective;
    QCOMPARE(examgen::Generate(spec), std::string());

    scoring::ScoreData d;
    scoring::ScoreExam(d, koreanElective);
    // Scoring must show no message at all.
    QVERIFY(responder.shown.empty());
    if (students > 0) QVERIFY(d.RankedCount > 0);
    // The roster students beyond 10,000 card keys are held too.
    if (students == 10000) QVERIFY(d.StudentCount() > 10000);
    // The scores are dumped to text so the checker can compare them number for number.
    const std::string dump = dir.filePath("scores.txt").toStdString();
    QVERIFY(examgen::DumpScores(d, dump));

    // The writers of this run, from the templates of the source tree.
    for (const char* t : {scoring::kItemAnalysisTemplate, scoring::kGradeCutTemplate, scoring::kReportCardTemplate})
      std::filesystem::copy_file(reporttest::TemplateSource(t), Work.ProgramFolder + t,
                                 std::filesystem::copy_options::overwrite_existing);
    TFormPrint1 form;
    form.Scores = d;
    form.ExamDate = "2026-12-01";
    WriteItemAnalysis(form);
    WriteGradeCuts(form);
    WriteReportCards(form);
    // The expected count is read from the form's scores after the three writers have run.
    const int written = form.Scores.RankedCount;
    QCOMPARE(responder.shown.back().text, std::to_string(written) + "명 성적표 작성완료");
    // The responder answers No to both offers to open a workbook, and the last message reports the
    // count.
    QCOMPARE(responder.shown.size(), size_t(3));  // two offers to open, answered No, and the count

    QProcess checker;
    // Merging the checker's output streams puts all of its output into the failure message.
    checker.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = reporttest::SourceDir() + "/tests/scoring/check_scores.py";
    // The OMR_PYTHON variable can point to another interpreter; the default is /usr/bin/python3.
    checker.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
                  {script, QString::fromStdString(Work.WorkFolder), QString::fromStdString(Work.RosterDbfPath),
                   QString::fromStdString(Work.OmrSetupIniPath), QString::number(grade), QString::fromStdString(dump),
                   "items=" + QString::fromStdString(scoring::ItemAnalysisPath()),
                   "cuts=" + QString::fromStdString(scoring::GradeCutBookPath()),
                   "cards=" + QString::fromStdString(Work.ReportCardFolder),
                   "title=" + QString::fromStdString(scoring::ReportCardTitle(exam, form.ExamDate)),
                   // Every card up to 600 students, a spread of them beyond.
                   QString("step=%1").arg(students > 600 ? 50 : 1)});
    // 300000 milliseconds lets the checker run for up to five minutes.
    QVERIFY(checker.waitForFinished(300000));
    const QByteArray out = checker.readAll();
    // A crash or a nonzero exit fails the test with the checker's output as the message.
    QVERIFY2(checker.exitStatus() == QProcess::NormalExit && checker.exitCode() == 0, out.constData());
    qInfo().noquote() << out.trimmed();
  }
};

QTEST_MAIN(TestScoringChecker)
#include "tst_checker.moc"
