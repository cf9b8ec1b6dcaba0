// The report run around the scoring: loading the exam's files, the report
// form's road from showing to its own close, and the writer frame.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>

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
#include "scoring/reportcards.h"
#include "scoring/reportwriters.h"
#include "scoring/writerframe.h"
#include "tests/scoring/reporttest.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"

namespace {

const std::string kExam = "중간고사";
const char* const kTemplates[] = {scoring::kScoreListTemplate, scoring::kReportCardTemplate,
                                  scoring::kItemAnalysisTemplate, scoring::kGradeCutTemplate};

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

// The four templates beside the program, as the build places them.
void PlaceTemplates() {
  for (const char* t : kTemplates)
    std::filesystem::copy_file(reporttest::TemplateSource(t), Work.ProgramFolder + t,
                               std::filesystem::copy_options::overwrite_existing);
}

// An exam of the generator (a card with a blank period among its cards, which
// a run removes) below its own program folder, with the four templates beside
// the program and its date in the exam list.
void MakeGeneratedExam(const std::string& program) {
  std::filesystem::remove_all(program);
  examgen::ExamSpec spec;
  spec.students = 12;
  QCOMPARE(reporttest::PrepareExam(program, kExam, spec, scoring::kScoreListTemplate), std::string());
  PlaceTemplates();
  QCOMPARE(examgen::ListExam(kExam, "2026-04-01"), std::string());
}

// Every file below root with its bytes, every folder and link: what a run
// may change.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = e.path().string();
    all[path] = e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>" : ReadBytes(path);
  }
  return all;
}

// The first entry in which two trees differ; empty when they are the same.
std::string FirstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (const auto& [path, bytes] : a) {
    const auto it = b.find(path);
    if (it == b.end()) return path + " is gone";
    if (it->second != bytes) return path + " changed";
  }
  for (const auto& entry : b)
    if (!a.count(entry.first)) return entry.first + " is new";
  return {};
}

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What an append killed part-way leaves: the table's end-of-file byte
// replaced by the first 200 bytes of a record (half of a shorter one), the
// count in the header as it was.
void LeaveUnfinishedRecord(const std::string& table) {
  const std::string bytes = ReadBytes(table);
  const auto le16 = [&bytes](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
  const size_t header = le16(8), record = le16(10);
  WriteBytes(table, bytes.substr(0, bytes.size() - 1) + bytes.substr(header, std::min<size_t>(200, record / 2)));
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
    for (const char* t : kTemplates) std::filesystem::remove(Work.ProgramFolder + t);
  }

  void missingFilesAndHousekeeping() {
    ScriptedResponder responder;
    AddCards({{"1", "01", "01", "3,"}, {" ", "01", "02", "3,"}, {"0", "01", "03", "3,"}, {"2", "01", "01", "1,"}});
    scoring::ScoreData d;
    scoring::ScoreExam(d, false);
    QVERIFY(responder.shown.empty());
    // The answer-key file is left behind blank, and without keys nothing scores.
    QCOMPARE(QFileInfo(QString::fromStdString(Work.AnswerKeyPath)).size(), qint64(kAnswerKeyRecords) * qint64(sizeof(AnswerKeyData)));
    QCOMPARE(d.StudentCount(), 1);
    QCOMPARE(d.Students[0].Raw[0], 0);
    QCOMPARE(int(d.Students[0].Scored[0]), 1);
    // Cards without a period are gone from the table; the roster is created empty.
    QCOMPARE(CardRecordCount(), 2L);
    QVERIFY(CanReadFile(Work.RosterDbfPath));
    QCOMPARE(d.GradeCutTable[101][0], 0);
  }

  // An input the run needs that is there but cannot be read (a folder in its
  // place) stops the run before anything is written: every message names the
  // file, the earlier reports and the card table stay byte for byte, and
  // nothing is offered to open.
  void unreadableInputStopsTheRun_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("mode");
    QTest::newRow("answer keys, score list") << "answer keys" << 1;
    QTest::newRow("answer keys, report cards") << "answer keys" << 2;
    QTest::newRow("grade cuts, item analysis") << "grade cuts" << 3;
    QTest::newRow("exam list, grade cuts") << "exam list" << 4;
    // A pipe must not hold the run waiting for a writer.
    QTest::newRow("grade cuts a pipe, score list") << "grade cuts pipe" << 1;
    QTest::newRow("answer keys a pipe, item analysis") << "answer keys pipe" << 3;
  }
  void unreadableInputStopsTheRun() {
    QFETCH(QString, input);
    QFETCH(int, mode);
    PlaceTemplates();
    // The second card has no period: the run's housekeeping would remove it.
    AddCards({{"1", "01", "01", "3,"}, {" ", "01", "02", "3,"}});
    const std::string path = input.startsWith("answer keys") ? Work.AnswerKeyPath
                             : input.startsWith("grade cuts") ? Work.GradeCutPath
                                                              : Work.ExamListPath;
    const bool pipe = input.endsWith("pipe");
    std::filesystem::remove(path);
    if (pipe)
      QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    else
      std::filesystem::create_directory(path);
    std::filesystem::create_directories(Work.ReportCardFolder);
    const std::vector<std::string> earlier = {
        Work.WorkFolder + kExam + "_성적일람표.xls", Work.WorkFolder + kExam + "_문항분석표.xls",
        Work.WorkFolder + kExam + "_등급컷.xls", Work.ReportCardFolder + "10101_성적표.xlsx",
        Work.ReportCardFolder + "개인별성적표.zip"};
    for (const std::string& p : earlier) WriteBytes(p, "earlier " + p);
    const std::string table = ReadBytes(Work.CardDbfPath);

    ScriptedResponder responder;
    TFormPrint1 form;
    form.ReportMode = mode;
    QTimer::singleShot(5000, &form, [&] { QFAIL("the report form did not close itself"); });
    form.exec();
    QVERIFY(!responder.shown.empty());
    for (const auto& shown : responder.shown) QVERIFY2(shown.text.find(path) != std::string::npos, shown.text.c_str());
    QVERIFY(responder.opened.empty());
    QCOMPARE(form.Scores.StudentCount(), 0);
    for (const std::string& p : earlier) QCOMPARE(ReadBytes(p), "earlier " + p);
    QCOMPARE(QDir(QString::fromStdString(Work.ReportCardFolder)).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(ReadBytes(Work.CardDbfPath), table);
    QVERIFY(pipe ? std::filesystem::is_fifo(path) : std::filesystem::is_directory(path));
  }

  // A run that stops at an input it cannot use changes nothing at all: not
  // the card table (whose blank-period card it would remove), no file it
  // would create, no earlier report and no leftover of a killed run. The one
  // message names the file.
  void refusedRunChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("mode");
    for (int mode = 1; mode <= 4; ++mode) {
      const char* names[] = {"score list", "report cards", "item analysis", "grade cuts"};
      QTest::addRow("roster cut by 100 bytes, %s", names[mode - 1]) << "roster" << mode;
      QTest::addRow("template cut short, %s", names[mode - 1]) << "template" << mode;
    }
    QTest::newRow("card table cut by 100 bytes, score list") << "card table" << 1;
    QTest::newRow("card table cut by 100 bytes, report cards") << "card table" << 2;
    QTest::newRow("template missing, report cards") << "no template" << 2;
    QTest::newRow("template missing, item analysis") << "no template" << 3;
    QTest::newRow("template cut short, answer keys, roster and exam list to be created")
        << "template, files missing" << 4;
    // Opening a table to check it must not mend what a killed append left.
    QTest::newRow("card table with an unfinished last record, roster cut by 100 bytes, score list")
        << "roster, card table unfinished" << 1;
    QTest::newRow("card table with an unfinished last record, roster cut by 100 bytes, report cards")
        << "roster, card table unfinished" << 2;
    QTest::newRow("card table and roster with an unfinished last record, template cut short")
        << "template, tables unfinished" << 3;
  }
  void refusedRunChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(int, mode);
    const std::string program = dir_.path().toStdString() + "/refused/";
    MakeGeneratedExam(program);
    if (QTest::currentTestFailed()) return;
    const std::vector<std::string> earlier = {
        Work.WorkFolder + kExam + "_성적일람표.xls", Work.WorkFolder + kExam + "_문항분석표.xls",
        Work.WorkFolder + kExam + "_등급컷.xls", Work.ReportCardFolder + "30101_홍길동_성적표.xlsx",
        Work.ReportCardFolder + "개인별성적표.zip", Work.WorkFolder + kExam + "_성적일람표.xls.omrtmp-Ab3dE9"};
    for (const std::string& p : earlier) WriteBytes(p, "earlier " + p);
    const auto cut = [](const std::string& path, size_t keep) { WriteBytes(path, ReadBytes(path).substr(0, keep)); };
    const std::string tpl = Work.ProgramFolder + kTemplates[mode - 1];
    std::string damaged = tpl;
    if (damage.contains("unfinished")) LeaveUnfinishedRecord(Work.CardDbfPath);
    if (damage.contains("tables unfinished")) LeaveUnfinishedRecord(Work.RosterDbfPath);
    if (damage.startsWith("roster") || damage == "card table") {
      damaged = damage.startsWith("roster") ? Work.RosterDbfPath : Work.CardDbfPath;
      cut(damaged, std::filesystem::file_size(damaged) - 100);
    } else if (damage == "no template") {
      std::filesystem::remove(tpl);
    } else {
      cut(tpl, std::filesystem::file_size(tpl) / 2);
    }
    if (damage.endsWith("files missing"))
      for (const std::string& p : {Work.AnswerKeyPath, Work.RosterDbfPath, Work.RosterCdxPath, Work.ExamListPath})
        std::filesystem::remove(p);
    const auto before = Tree(program);

    TFormPrint1 form;
    const reporttest::Outcome run = reporttest::RunReport(form, mode);
    QCOMPARE(run.shown.size(), size_t(1));
    QVERIFY2(run.shown[0].text.rfind(damaged + " 파일", 0) == 0, run.shown[0].text.c_str());
    QVERIFY2(run.shown[0].text.find(damaged, damaged.size()) == std::string::npos, run.shown[0].text.c_str());
    QVERIFY(run.opened.empty());
    QCOMPARE(form.Scores.StudentCount(), 0);
    QCOMPARE(FirstDifference(before, Tree(program)), std::string());
  }

  // The remains of a card append killed part-way go with the housekeeping
  // of a run whose checks all passed, also when it has no record to remove;
  // every counted card stays.
  void unfinishedCardRecordGoesWithTheHousekeeping_data() {
    QTest::addColumn<bool>("blankPeriod");
    QTest::newRow("a card without a period to remove") << true;
    QTest::newRow("nothing to remove") << false;
  }
  void unfinishedCardRecordGoesWithTheHousekeeping() {
    QFETCH(bool, blankPeriod);
    ScriptedResponder responder;
    AddCards({{"1", "01", "01", "3,"}, {"2", "01", "01", "1,"}, {blankPeriod ? " " : "3", "01", "02", "3,"}});
    const std::string whole = ReadBytes(Work.CardDbfPath);
    LeaveUnfinishedRecord(Work.CardDbfPath);
    scoring::ScoreData d;
    QVERIFY(scoring::ScoreExam(d, false));
    QVERIFY(responder.shown.empty());
    QCOMPARE(d.StudentCount(), blankPeriod ? 1 : 2);
    const std::string tidied = ReadBytes(Work.CardDbfPath);
    if (!blankPeriod) QCOMPARE(tidied.size(), whole.size());  // the counted records and the end-of-file byte
    QCOMPARE(tidied.back(), '\x1A');
    QCOMPARE(CardRecordCount(), blankPeriod ? 2L : 3L);
    QCOMPARE(ReadBytes(Work.CardDbfPath), tidied);  // nothing was left for the next open to mend
  }

  // What runs killed before their rename left under the program's mark in
  // the folders report runs write goes with the next run, whatever its mode;
  // a card image's leftover (the reading run puts it in place) and files
  // without the mark stay, also where the report-card folder is the
  // card-image folder under another name.
  void leftoversOfKilledRunsGo_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");
    QTest::newRow("score list") << 1 << false;
    QTest::newRow("report cards") << 2 << false;
    QTest::newRow("item analysis") << 3 << false;
    QTest::newRow("grade cuts") << 4 << false;
    QTest::newRow("report-card folder a link to the card images, score list") << 1 << true;
  }
  void leftoversOfKilledRunsGo() {
    QFETCH(int, mode);
    QFETCH(bool, linked);
    const std::string program = dir_.path().toStdString() + "/leftovers/";
    MakeGeneratedExam(program);
    if (QTest::currentTestFailed()) return;
    const std::string cards = Work.ReportCardFolder;
    if (linked) {
      std::filesystem::remove_all(cards);
      std::filesystem::create_directory_symlink(Work.CardImageFolder, cards.substr(0, cards.size() - 1));
    }
    std::vector<std::string> gone = {Work.WorkFolder + kExam + "_성적일람표.xls.omrtmp-Ab3dE9",
                                     Work.WorkFolder + kExam + "_문항분석표.xls.omrtmp-x1Y2z3",
                                     Work.WorkFolder + "정답.dat.omrtmp-Qw3rTy"};
    std::vector<std::string> kept = {Work.CardImageFolder + "3101_0312_0930123.jpg.omrtmp-Ab3dE9",
                                     Work.WorkFolder + "메모.xls.omrtmp-", Work.WorkFolder + "성적.xls.backup"};
    for (const std::string name : {"30101_홍길동_성적표.xlsx.omrtmp-AbCdEf", "개인별성적표.zip.omrtmp-gZjccA",
                                   "개인별성적표.zip.omrtmp-gZjccA.v6cidt"})
      (linked ? kept : gone).push_back(cards + name);
    for (const auto* list : {&gone, &kept})
      for (const std::string& p : *list) WriteBytes(p, "left " + p);

    TFormPrint1 form;
    reporttest::RunReport(form, mode);
    QVERIFY(form.Scores.StudentCount() > 0);  // the run went through
    for (const std::string& p : gone) QVERIFY2(!std::filesystem::exists(p), p.c_str());
    for (const std::string& p : kept) QCOMPARE(ReadBytes(p), "left " + p);
  }

  // Every file the report run writes, under a file-size limit (a quota set
  // up as one): each failure is told naming the file and why, the earlier
  // file stays as it was, and no temporary file is left.
  void writesPastTheFileSizeLimitAreTold_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("tidied");  // the card table's housekeeping done before
    // caption|start of the text|"r" when it gives the reason; a text ending
    // in '$' is the whole text
    QTest::addColumn<QStringList>("messages");
    // The file named once, then only the reason.
    const QString workbook = "오류|%o 파일을 작성할 수 없습니다\n\n파일 크기 제한을 넘었습니다$";
    QTest::newRow("score list") << 1 << qint64(2048) << true << QStringList{workbook};
    QTest::newRow("item analysis") << 3 << qint64(2048) << true << QStringList{workbook};
    QTest::newRow("grade cuts") << 4 << qint64(2048) << true << QStringList{workbook};
    QTest::newRow("report cards") << 2 << qint64(2048) << true
                                  << QStringList{"오류|%n명의 성적표를 작성하지 못했습니다|r", "알림|0명 성적표 작성완료"};
    QTest::newRow("archive") << 2 << qint64(64 * 1024) << true
                             << QStringList{"알림|%n명 성적표 작성완료$",
                                            "오류|압축파일(%a)을 만들 수 없습니다\n\n파일 크기 제한을 넘었습니다$"};
    QTest::newRow("card-table housekeeping, then the score list")
        << 1 << qint64(2048) << false << QStringList{"오류|%c 파일에서 교시가 없는 답안지를 삭제할 수 없습니다", workbook};
  }
  void writesPastTheFileSizeLimitAreTold() {
    QFETCH(int, mode);
    QFETCH(qint64, limit);
    QFETCH(bool, tidied);
    QFETCH(QStringList, messages);
    const std::string program = dir_.path().toStdString() + "/limit/";
    MakeGeneratedExam(program);
    if (QTest::currentTestFailed()) return;
    scoring::ScoreData d;
    if (tidied) QVERIFY(scoring::ScoreExam(d, true));
    const std::string outputs[] = {Work.WorkFolder + kExam + "_성적일람표.xls", "", Work.WorkFolder + kExam + "_문항분석표.xls",
                                   Work.WorkFolder + kExam + "_등급컷.xls"};
    const std::string archive = Work.ReportCardFolder + scoring::kReportCardArchive;
    const std::string earlier = mode == 2 ? archive : outputs[mode - 1];
    WriteBytes(earlier, "earlier report");
    const auto before = Tree(program);

    ScriptedResponder responder;
    TFormPrint1 form;
    form.ReportMode = mode;
    {
      FileSizeLimit full{rlim_t(limit)};
      QVERIFY(full.ok());
      QTimer::singleShot(5000, &form, [&] { QFAIL("the report form did not close itself"); });
      form.exec();
    }
    const int cards = form.Scores.RankedCount;
    QCOMPARE(responder.shown.size(), size_t(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
      const QStringList parts = messages[i].split('|');
      const QString text = QString(parts[1])
                               .replace("%o", QString::fromStdString(earlier))
                               .replace("%a", QString::fromStdString(archive))
                               .replace("%c", QString::fromStdString(Work.CardDbfPath))
                               .replace("%n", QString::number(cards));
      const QString shown = QString::fromStdString(responder.shown[size_t(i)].text);
      QCOMPARE(QString::fromStdString(responder.shown[size_t(i)].caption), parts[0]);
      if (text.endsWith('$'))
        QCOMPARE(shown, text.chopped(1));
      else
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
      if (parts.size() > 2) QVERIFY2(shown.contains("파일 크기 제한을 넘었습니다"), qPrintable(shown));
    }
    QVERIFY(responder.opened.empty());
    QCOMPARE(ReadBytes(earlier), std::string("earlier report"));
    if (mode != 2) {
      QCOMPARE(FirstDifference(before, Tree(program)), std::string());
      return;
    }
    // The report cards: the folder holds this run's cards, none when they
    // could not be written, and the earlier archive; nothing else.
    std::vector<std::string> expected{scoring::kReportCardArchive};
    if (QTest::currentDataTag() == QByteArray("archive"))
      for (const std::string& name : Files(Work.ReportCardFolder))
        if (name.ends_with("_성적표.xlsx")) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Files(Work.ReportCardFolder), expected);
    QCOMPARE(int(expected.size()) - 1, QTest::currentDataTag() == QByteArray("archive") ? cards : 0);
  }

  // A missing table that cannot be created (a full disk) is told once, by
  // its creation, and the run has no table to go on with.
  void tableThatCannotBeCreatedIsToldOnce_data() {
    QTest::addColumn<bool>("card");
    QTest::newRow("card table") << true;
    QTest::newRow("roster table") << false;
  }
  void tableThatCannotBeCreatedIsToldOnce() {
    QFETCH(bool, card);
    const std::string path = card ? Work.CardDbfPath : Work.RosterDbfPath;
    std::filesystem::remove(path);
    ScriptedResponder responder;
    bool opened = true;
    {
      FileSizeLimit full(16);
      QVERIFY(full.ok());
      if (card)
        scoring::LoadCards(Work.CardDbfPath, Work.CardCdxPath, &opened);
      else
        scoring::LoadRoster(Work.RosterDbfPath, Work.RosterCdxPath, &opened);
    }
    QVERIFY(!opened);
    QCOMPARE(responder.shown.size(), size_t(1));
    QVERIFY2(responder.shown[0].text.rfind(path + " 파일 만들기 실패", 0) == 0, responder.shown[0].text.c_str());
    QVERIFY(!std::filesystem::exists(path));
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

  // Points of a damaged key are summed in 64 bits; a subject whose points
  // no key can hold is left out with one message, the others score as usual.
  void absurdPointsLeaveTheKeyOut_data() {
    QTest::addColumn<int>("first");   // points of questions 1 and 2, hundredths
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("refused");
    QTest::newRow("sum beyond 32 bits") << 2'000'000'000 << 2'000'000'000 << true;
    QTest::newRow("one question beyond 10,000 points") << 1'000'001 << 100 << true;
    QTest::newRow("far below zero") << -2'000'000'000 << 100 << true;
    QTest::newRow("sum back in range") << 2'000'000'000 << -1'999'999'000 << true;
    QTest::newRow("10,000 points in all") << 600'000 << 400'000 << false;
  }
  void absurdPointsLeaveTheKeyOut() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, refused);
    ScriptedResponder responder;
    QVERIFY(OpenAnswerKeyFile());
    for (int code : {101, 102}) {
      std::memset(&AnswerKeyRecord, 0, sizeof AnswerKeyRecord);
      SetKeyAnswer(AnswerKeyRecord, 0, "3");
      SetKeyAnswer(AnswerKeyRecord, 1, "4");
      SetKeyPoint(AnswerKeyRecord, 0, code == 101 ? first : 250);
      SetKeyPoint(AnswerKeyRecord, 1, code == 101 ? second : 250);
      QCOMPARE(RecordFileWrite(AnswerKeyFile, code), 1);
    }
    CloseAnswerKeyFile();
    AddCards({{"1", "01", "01", "3,4,"}});

    scoring::ScoreData d;
    scoring::ScoreExam(d, false);
    QCOMPARE(d.Keys[102].TotalPoints, 500);
    if (refused) {
      QCOMPARE(responder.shown.size(), size_t(1));
      QCOMPARE(responder.shown[0].text, Work.AnswerKeyPath +
                                            " 파일의 배점이 올바르지 않아 다음 과목 코드의 정답을 쓰지 않습니다: 101"
                                            "\n\n정답 입력 화면에서 배점을 다시 입력하십시오.");
      QCOMPARE(d.Keys[101].TotalPoints, 0);
      QCOMPARE(d.Students[0].Raw[0], 0);
    } else {
      QVERIFY(responder.shown.empty());
      QCOMPARE(d.Keys[101].TotalPoints, first + second);
      QCOMPARE(d.Students[0].Raw[0], first + second);
    }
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
    PlaceTemplates();
    AddCards({{"1", "01", "01", "3,"}, {"3", "02", "05", "1,"}});
    TFormPrint1 form;
    QCOMPARE(form.Scores.StudentCount(), 0);  // a new form starts from nothing
    form.ReportMode = mode;
    QTimer::singleShot(5000, &form, [&] { QFAIL("the report form did not close itself"); });
    form.exec();
    QCOMPARE(form.Scores.StudentCount(), 2);
    QCOMPARE(form.Scores.ClassOrder, (std::vector<int>{0, 1}));
  }

  // A card table the open refuses (here one width byte changed, which would
  // shift the period field onto other bytes) is reported once and left as it
  // is; the run writes and deletes nothing, whatever its mode.
  void refusedCardTableStopsTheRun_data() {
    QTest::addColumn<int>("mode");
    for (int mode = 1; mode <= 4; ++mode) QTest::newRow(qPrintable(QString("mode %1").arg(mode))) << mode;
  }
  void refusedCardTableStopsTheRun() {
    QFETCH(int, mode);
    AddCards({{"1", "01", "01", "3,"}, {"1", "01", "02", "4,"}});
    std::string bytes;
    {
      std::ifstream in(Work.CardDbfPath, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[32 + 16] = 2;  // KYOSI: one byte wide
    std::ofstream(Work.CardDbfPath, std::ios::binary | std::ios::trunc) << bytes;
    const std::string kept = Work.ReportCardFolder + "1반01번.xlsx";
    std::ofstream(kept, std::ios::binary) << "an earlier report card";

    ScriptedResponder responder;
    scoring::ScoreData d;
    QVERIFY(!scoring::ScoreExam(d, false));
    TFormPrint1 form;
    form.ReportMode = mode;
    QTimer::singleShot(5000, &form, [&] { QFAIL("the report form did not close itself"); });
    form.exec();
    QCOMPARE(responder.shown.size(), size_t(2));  // the open's box, once for each run
    for (const auto& shown : responder.shown) QCOMPARE(shown.text, Work.CardDbfPath + " 파일을 열 수 없습니다");
    QVERIFY(responder.opened.empty());
    QCOMPARE(form.Scores.StudentCount(), 0);
    std::ifstream in(Work.CardDbfPath, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    QVERIFY(CanReadFile(kept));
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

  // A card table of another program can carry any subject code: every
  // writer reads one beyond the per-subject tables as a subject without
  // statistics instead of reading past them.
  void foreignSubjectCodes_data() {
    QTest::addColumn<int>("mode");
    for (int mode = 1; mode <= 4; ++mode) QTest::newRow(qPrintable(QString("mode %1").arg(mode))) << mode;
  }
  void foreignSubjectCodes() {
    QFETCH(int, mode);
    const std::string program = dir_.path().toStdString() + "/foreign/";
    examgen::ExamSpec spec;
    spec.students = 12;
    const char* templates[] = {scoring::kScoreListTemplate, scoring::kReportCardTemplate,
                               scoring::kItemAnalysisTemplate, scoring::kGradeCutTemplate};
    QCOMPARE(reporttest::PrepareExam(program, kExam, spec, templates[mode - 1]), std::string());
    TFormPrint1 form;
    scoring::ScoreExam(form.Scores, true);
    int changed = 0;
    for (scoring::StudentResult& st : form.Scores.Students) {
      if (!st.Scored[4]) continue;
      // What marking makes of GWA1 "2000000000" and of a code past the tables.
      st.SlotCode[4] = changed % 2 ? 2000000412 : scoring::kCodeCount;
      st.Absent[4] = 0;
      ++changed;
    }
    QVERIFY(changed >= 2);
    ScriptedResponder responder;
    ReportWriterFor(mode)(form);
    if (mode == 2) QCOMPARE(responder.shown.back().text, std::to_string(form.Scores.RankedCount) + "명 성적표 작성완료");
    else QCOMPARE(responder.shown.back().caption, std::string("확인"));  // the offer to open the written file
  }

  // No way out of the frame touches the report already at the output path or
  // leaves a temporary file: the old report stays until the new one is whole.
  void frameKeepsTheEarlierReport_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("fill throws") << "throw";
    QTest::newRow("fill fails") << "fail";
    QTest::newRow("save cut short by a full disk") << "full";
  }
  void frameKeepsTheEarlierReport() {
    QFETCH(QString, failure);
    const std::string tpl = Work.ProgramFolder + "made_blank.xlsx";
    std::filesystem::copy_file(reporttest::SourceDir().toStdString() + "/tests/platform/xl/fixtures/fixture.xlsx",
                               tpl, std::filesystem::copy_options::overwrite_existing);
    const std::string out = Work.WorkFolder + "out.xlsx";
    const std::string earlier = "an earlier report";
    std::ofstream(out, std::ios::binary) << earlier;
    const QStringList before = QDir(QString::fromStdString(Work.WorkFolder)).entryList(QDir::Files | QDir::Hidden);
    bool filled = false;
    const auto fill = [&](xl::Book&, xl::Sheet& sheet) -> std::string {
      filled = true;
      sheet.writeNum(1, 1, 1);
      if (failure == "throw") throw std::runtime_error("채우는 중에 멈춤");
      return failure == "fail" ? "채울 수 없음" : "";
    };
    ScriptedResponder responder;
    if (failure == "throw") {
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, scoring::FillTemplateCopy(tpl, out, xl::Kind::Xlsx, fill));
    } else {
      // Writes beyond 1 KB fail as on a full disk.
      FileSizeLimit full(1024);
      QVERIFY(full.ok());
      QCOMPARE(int(scoring::RunWriterFrame(tpl, out, xl::Kind::Xlsx, fill)), int(scoring::FrameResult::kFailed));
    }
    QVERIFY(filled);
    if (failure != "throw") {
      QCOMPARE(responder.shown.size(), size_t(1));
      QCOMPARE(responder.shown[0].caption, std::string("오류"));
      QVERIFY(responder.shown[0].text.find(out + " 파일을 작성할 수 없습니다") == 0);
      if (failure == "full")
        QVERIFY2(responder.shown[0].text.find("파일 크기 제한을 넘었습니다") != std::string::npos,
                 responder.shown[0].text.c_str());
      QVERIFY(responder.opened.empty());
    }
    std::ifstream in(out, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
    QCOMPARE(QDir(QString::fromStdString(Work.WorkFolder)).entryList(QDir::Files | QDir::Hidden), before);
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
