#pragma once
// Shared steps of the report-workbook tests: an exam generated below a program
// folder with the report's template beside the program, the report form run
// with the offer to open answered Yes, and the written workbook read back by
// xlrd (scorelist/dump_formats.py).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QtDebug>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/workcontext.h"
#include "reading/readersettings.h"
#include "scoring/ns_prt1.h"
#include "tests/support/responder.h"

namespace reporttest {

inline QString SourceDir() { return qEnvironmentVariable("OMR_SOURCE_DIR", OMR_SOURCE_DIR); }

// The template as the source tree holds it.
inline std::string TemplateSource(const char* name) { return (SourceDir() + "/templates/" + name).toStdString(); }

// The workbook as xlrd reads it: sheets with name, cells ([type, value,
// format] per cell), widths and merges; defined names. Empty on failure.
inline QJsonObject Dump(const std::string& path) {
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {SourceDir() + "/tests/scoring/scorelist/dump_formats.py", QString::fromStdString(path)});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// True when a dumped workbook holds no formulas, objects, drawn shapes or
// defined names other than print titles: only values, formats and how the
// sheets print.
inline bool OnlyValuesAndFormats(const QJsonObject& book) {
  if (!book["names"].isArray()) return false;
  for (const QJsonValue& n : book["names"].toArray())
    if (n.toString() != "Print_Titles") return false;
  return book["formulas"].toInt(-1) == 0 && book["objects"].toInt(-1) == 0 && book["shapes"].toInt(-1) == 0;
}

// Points the working context at the exam (year 2026, spec's grade) below the
// program folder, copies the template beside the program, generates the exam
// and loads its card layout. Returns an error text, empty on success.
inline std::string PrepareExam(const std::string& program, const std::string& exam, const examgen::ExamSpec& spec,
                               const char* templateName) {
  std::filesystem::create_directories(program);
  if (std::string e = examgen::UseExam(program, 2026, spec.grade, exam); !e.empty()) return e;
  std::error_code ec;
  std::filesystem::copy_file(TemplateSource(templateName), program + templateName,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return ec.message();
  if (std::string e = examgen::Generate(spec); !e.empty()) return e;
  LoadCardLayoutFrom(Work.OmrSetupIniPath);
  return {};
}

// What the user saw of a report run.
struct Outcome {
  std::vector<ShownMessage> shown;
  std::vector<std::string> opened;  // files handed to the desktop
};

// Runs the report form in the mode, answering Yes to the offer to open.
inline Outcome RunReport(TFormPrint1& form, int mode) {
  ScriptedResponder responder;
  responder.answer(ui::kAnswerYes);
  form.ReportMode = mode;
  form.exec();
  return {responder.shown, responder.opened};
}

// Generates the exam below root/g<grade>/ with the report's template beside
// the program and runs the report in the mode as the menu offers it; checks
// the run used that template, wrote `output` in the work folder where
// `reportPath` names it and offered only to open it. The caller returns on
// QTest::currentTestFailed().
inline void RunOnGeneratedExam(TFormPrint1& form, const QString& root, const examgen::ExamSpec& spec,
                               const std::string& exam, const char* templateName, int mode,
                               const std::string& output, std::string (*reportPath)()) {
  const std::string program = (root + QString("/g%1/").arg(spec.grade)).toStdString();
  QCOMPARE(PrepareExam(program, exam, spec, templateName), std::string());
  QVERIFY(ReportModeAvailable(mode));  // the menu enables the command by this
  const Outcome run = RunReport(form, mode);
  const std::string out = Work.WorkFolder + output;
  QCOMPARE(reportPath(), out);
  QCOMPARE(form.TemplatePath, program + templateName);
  QCOMPARE(run.shown.size(), size_t(1));  // only the offer to open
  QCOMPARE(run.opened, std::vector<std::string>{out});
}

}  // namespace reporttest
