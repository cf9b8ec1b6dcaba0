// The report run around the scoring: loading the exam's files, the report
// form's road from showing to its own close, and the writer frame.
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/answerkey.h"
#include "core/examlist.h"
#include "core/fileutil.h"
#include "core/recordfile.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/dbf/dbf.h"
#include "scoring/examload.h"
#include "scoring/ns_prt1.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"
#include "tests/support/responder.h"

namespace {

const std::string kExam = "중간고사";

// Appends card records: period, class, number, answers.
void AddCards(const std::vector<std::array<std::string, 4>>& cards) {
  if (!CanReadFile(Work.CardDbfPath)) CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
  for (const auto& c : cards) {
    dbf::TableAppendStart(CardTableHandle, 0);
    dbf::TableBlank(CardTableHandle);
    const std::string values[] = {c[0], c[1], c[2], "01", "  ", "  ", c[3], "", "card.jpg"};
    for (int j = 0; j < 9; ++j) dbf::FieldAssign(dbf::TableField(CardTableHandle, j + 1), values[j]);
    dbf::TableAppend(CardTableHandle);
  }
  CloseCardTable();
}

long CardRecordCount() {
  if (OpenCardTable(Work.CardDbfPath) != 0) return -1;
  long n = dbf::TableRecordCount(CardTableHandle);
  CloseCardTable();
  return n;
}

}  // namespace

class TestReportRun : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }
  void init() {
    QVERIFY(dir_.isValid());
    std::filesystem::remove_all(dir_.path().toStdString() + "/2026");
    QCOMPARE(examgen::UseExam(dir_.path().toStdString(), 2026, 1, kExam), std::string());
  }

  void missingFilesAndHousekeeping() {
    ScriptedResponder responder;
    AddCards({{"1", "01", "01", "3,"}, {" ", "01", "02", "3,"}, {"0", "01", "03", "3,"}, {"2", "01", "01", "1,"}});
    scoring::ScoreData d;
    scoring::ScoreExam(d, false);
    QVERIFY(responder.shown.empty());
    // No answer-key file is created, and without keys nothing scores.
    QVERIFY(!CanReadFile(Work.AnswerKeyPath));
    QCOMPARE(d.StudentCount(), 1);
    QCOMPARE(d.Students[0].Raw[0], 0);
    QCOMPARE(int(d.Students[0].Scored[0]), 1);
    // Cards without a period are gone from the table; the roster is created empty.
    QCOMPARE(CardRecordCount(), 2L);
    QVERIFY(CanReadFile(Work.RosterDbfPath));
    QCOMPARE(d.GradeCutTable[101][0], 0);
  }

  // An answer-key file that is there but cannot be opened is reported and left alone.
  void answerKeysThatCannotBeOpened() {
    ScriptedResponder responder;
    std::filesystem::create_directory(Work.AnswerKeyPath);
    AddCards({{"1", "01", "01", "3,"}});
    scoring::ScoreData d;
    scoring::ScoreExam(d, false);
    QVERIFY(!responder.shown.empty());
    QVERIFY(responder.shown[0].text.find(Work.AnswerKeyPath) != std::string::npos);
    QVERIFY(std::filesystem::is_directory(Work.AnswerKeyPath));
    QCOMPARE(d.StudentCount(), 1);
    QCOMPARE(d.Keys[101].TotalPoints, 0);
  }

  void keysAndCutsFromFiles() {
    ScriptedResponder responder;
    QVERIFY(OpenAnswerKeyFile());
    std::memset(&AnswerKeyRecord, 0, sizeof AnswerKeyRecord);
    SetKeyAnswer(AnswerKeyRecord, 0, "3");
    SetKeyPoint(AnswerKeyRecord, 0, 250);
    SetKeyAnswer(AnswerKeyRecord, 1, "24");
    SetKeyPoint(AnswerKeyRecord, 1, -100);
    AnswerKeyRecord.Methods[1] = kMethodOr;
    SetKeyPoint(AnswerKeyRecord, 2, 300);  // points without key text
    QCOMPARE(RecordFileWrite(AnswerKeyFile, 101), 1);
    CloseAnswerKeyFile();
    std::ofstream(Work.GradeCutPath, std::ios::binary) << "101,x,88,80,71,60,49,38,27,18,10\r\n";
    AddCards({{"1", "01", "01", "3,4,5,"}});

    scoring::ScoreData d;
    scoring::ScoreExam(d, false);
    QCOMPARE(d.Keys[101].TotalPoints, 150);
    QCOMPARE(d.Keys[101].KeyMethod[1], 1);
    QCOMPARE(d.Students[0].Raw[0], 150);
    QCOMPARE(d.GradeCutTable[101][1], 8800);
  }

  void examDate() {
    QVERIFY(OpenExamListFile());
    RecordFileRead(ExamListFile, 1);
    SetExamSlotName(ExamListRecord, 2, kExam);
    SetExamSlotDate(ExamListRecord, 2, "2026-03-02");
    SetExamSlotName(ExamListRecord, 6, kExam);
    SetExamSlotDate(ExamListRecord, 6, "2026-06-01");
    RecordFileWrite(ExamListFile, 1);
    CloseExamListFile();
    QCOMPARE(scoring::ExamDateOf(kExam), std::string("2026-06-01"));  // the later slot
    QCOMPARE(scoring::ExamDateOf("기말고사"), std::string());
  }

  // The form scores on showing and closes itself, whatever its mode.
  void formClosesItself_data() {
    QTest::addColumn<int>("mode");
    for (int mode = 1; mode <= 4; ++mode) QTest::newRow(qPrintable(QString("mode %1").arg(mode))) << mode;
  }
  void formClosesItself() {
    QFETCH(int, mode);
    ScriptedResponder responder;
    AddCards({{"1", "01", "01", "3,"}, {"3", "02", "05", "1,"}});
    TFormPrint1 form;
    QCOMPARE(form.Scores.StudentCount(), 0);  // a new form starts from nothing
    form.ReportMode = mode;
    QTimer::singleShot(5000, &form, [&] { QFAIL("the report form did not close itself"); });
    form.exec();
    QCOMPARE(form.Scores.StudentCount(), 2);
    QCOMPARE(form.Scores.ClassOrder, (std::vector<int>{0, 1}));
  }

  void commandWithoutExam() {
    ScriptedResponder responder;
    Work.ExamName.clear();
    RunReportCommand(1, nullptr);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, std::string("알림"));
    // In the words of the main window's other commands.
    QCOMPARE(responder.shown[0].text, std::string("시험을 먼저 선택하세요."));
  }

  void frameWithoutTemplate() {
    ScriptedResponder responder;
    const std::string tpl = Work.ProgramFolder + scoring::kScoreListTemplate;
    const std::string out = Work.WorkFolder + kExam + "_성적일람표.xls";
    bool filled = false;
    auto r = scoring::RunWriterFrame(tpl, out, xl::Kind::Xls, [&](xl::Book&, xl::Sheet&) {
      filled = true;
      return std::string();
    });
    QCOMPARE(int(r), int(scoring::FrameResult::kNoTemplate));
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].text, tpl + " 파일이 없습니다");
    QVERIFY(!filled);
    QVERIFY(!CanReadFile(out));
    QVERIFY(responder.opened.empty());
  }

  void frameWithBrokenTemplate() {
    ScriptedResponder responder;
    const std::string tpl = Work.ProgramFolder + "broken_blank.xls";
    std::ofstream(tpl, std::ios::binary) << "this is not a workbook";
    const std::string out = Work.WorkFolder + kExam + "_성적일람표.xls";
    auto r = scoring::RunWriterFrame(tpl, out, xl::Kind::Xls, [](xl::Book&, xl::Sheet&) { return std::string(); });
    QCOMPARE(int(r), int(scoring::FrameResult::kFailed));
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, std::string("오류"));
    QCOMPARE(responder.shown[0].flags, ui::kFlagError);
    QVERIFY(responder.shown[0].text.find(out) != std::string::npos);
    QVERIFY(!CanReadFile(out));  // the unfilled copy is removed
    QVERIFY(responder.opened.empty());
  }

  void frameFillsAndOffers_data() {
    QTest::addColumn<bool>("fillFails");
    QTest::newRow("filled and saved") << false;
    QTest::newRow("fill fails") << true;
  }
  void frameFillsAndOffers() {
    QFETCH(bool, fillFails);
    ScriptedResponder responder;
    responder.answer(ui::kAnswerYes);
    const std::string tpl = Work.ProgramFolder + "made_blank.xlsx";
    std::filesystem::copy_file(reporttest::SourceDir().toStdString() +
                                   "/tests/platform/xl/fixtures/fixture.xlsx",
                               tpl, std::filesystem::copy_options::overwrite_existing);
    const std::string out = Work.WorkFolder + "out.xlsx";
    auto r = scoring::RunWriterFrame(tpl, out, xl::Kind::Xlsx, [&](xl::Book&, xl::Sheet& sheet) {
      sheet.writeNum(1, 1, 85.5);
      return fillFails ? std::string("채울 수 없음") : std::string();
    });
    if (fillFails) {
      QCOMPARE(int(r), int(scoring::FrameResult::kFailed));
      QVERIFY(!CanReadFile(out));
      QVERIFY(responder.opened.empty());
      return;
    }
    QCOMPARE(int(r), int(scoring::FrameResult::kWritten));
    QCOMPARE(responder.opened, std::vector<std::string>{out});
    auto book = xl::Book::create(xl::Kind::Xlsx);
    QVERIFY(bool(book->load(out)));
    QCOMPARE(book->getSheet(0)->readNum(1, 1).value_or(0), 85.5);
  }
};

QTEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"
