#pragma once

// Set-up and checks the data-screen tests share.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>

#include "core/cp949.h"
#include "core/inifile.h"
#include "core/workcontext.h"
#include "tests/support/httpserver.h"
#include "tests/support/omrlog.h"
#include "tests/support/responder.h"
#include "tests/support/xlsxfile.h"

Q_DECLARE_METATYPE(std::vector<HttpReply>)

namespace examdatatest {

inline bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// A workbook of tests/examdata/fixtures, as the source tree holds it.
inline QString Fixture(const QString& name) {
  return qEnvironmentVariable("OMR_SOURCE_DIR", OMR_SOURCE_DIR) + "/tests/examdata/fixtures/" + name;
}

// Writes an .xlsx by openpyxl whose active sheet holds the rows from A1 on,
// each cell as it is given, line breaks and tabs included: a cell "#n" is the
// number n, an empty cell stays empty, and a control character XML cannot
// hold is given the way Excel writes it (_x0007_).
inline bool WriteXlsxCells(const QString& path, const QList<QStringList>& rows) {
  QJsonArray sheet;
  for (const QStringList& row : rows) sheet.append(QJsonArray::fromStringList(row));
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {"-c",
           "import sys, json, openpyxl\n"
           "wb = openpyxl.Workbook(); ws = wb.active\n"
           "for r, row in enumerate(json.load(sys.stdin)):\n"
           "    for c, v in enumerate(row):\n"
           "        if v.startswith('#'): ws.cell(r + 1, c + 1, float(v[1:]))\n"
           "        elif v: ws.cell(r + 1, c + 1, v)\n"
           "wb.save(sys.argv[1])\n",
           path});
  p.write(QJsonDocument(sheet).toJson());
  p.closeWriteChannel();
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Puts the sheet at path: the fixture workbook when one is named, else the
// rows written as an .xlsx (WriteXlsx, or WriteXlsxCells for rows of cells).
inline bool PlaceSheet(const QString& path, const QString& fixture, const QStringList& rows) {
  if (fixture.isEmpty()) return WriteXlsx(path, rows);
  QFile::remove(path);
  return QFile::copy(Fixture(fixture), path);
}
inline bool PlaceSheet(const QString& path, const QString& fixture, const QList<QStringList>& rows) {
  if (fixture.isEmpty()) return WriteXlsxCells(path, rows);
  return PlaceSheet(path, fixture, QStringList());
}

// How many messages with this text were shown.
inline int Shown(const ScriptedResponder& r, const std::string& text) {
  int n = 0;
  for (const auto& m : r.shown) n += m.text == text;
  return n;
}

// An empty program folder in dir and a context pointing at it, nothing else set.
inline void FreshProgramFolder(const QTemporaryDir& dir) {
  QDir(dir.path()).removeRecursively();
  QDir().mkpath(dir.path());
  Work = WorkContext{};
  Work.ProgramFolder = dir.path().toStdString() + "/";
  Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
}

// A 2021 grade-1 year folder in dir, as the data screens open it.
inline void FreshSchoolYear(const QTemporaryDir& dir) {
  FreshProgramFolder(dir);
  Work.SchoolYear = 2021;
  Work.Grade = 1;
  Work.ContextReady = 1;
}

// The update server's date of the grade's key, as the screen shows it.
inline QString DateLabel(const QWidget& form) { return form.findChild<QLabel*>("RzLabel6")->text(); }

inline void UseServer(const TestHttpServer& server) {
  WriteConfigString(Work.OmrIniPath, "update_host", server.host());
}

// Rows for ServerDate: the screen shows the server's date under its own key
// of "jungdap<grade>.ini"; `none` when the key or the download is missing.
inline void ServerDateRows(const std::string& key, const std::string& otherKey, const QString& none, int otherGrade) {
  QTest::addColumn<int>("grade");
  QTest::addColumn<std::vector<HttpReply>>("replies");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QStringList>("log");  // "*" matches any one line
  const std::string dated =
      cp949::FromUtf8("[CONFIG]\r\n" + otherKey + "=x\r\n" + key + "=2021년 3월 4일\r\n").value();
  const std::string undated = "[CONFIG]\r\n" + otherKey + "=x\r\n";
  QTest::newRow("date shown") << 1 << std::vector<HttpReply>{{200, dated}} << "2021년 3월 4일"
                              << QStringList{"다운로드 완료"};
  QTest::newRow(qPrintable(QString("grade %1 asks for its own file").arg(otherGrade)))
      << otherGrade << std::vector<HttpReply>{{200, dated}} << "2021년 3월 4일" << QStringList{"다운로드 완료"};
  QTest::newRow("no key") << 1 << std::vector<HttpReply>{{200, undated}} << none << QStringList{"다운로드 완료"};
  QTest::newRow("download fails after the probe") << 1 << std::vector<HttpReply>{{200, dated}, {500, ""}} << none
                                                  << QStringList{"*", "다운로드 실패"};
  QTest::newRow("missing on the server") << 1 << std::vector<HttpReply>{{404, ""}} << "2020"
                                         << QStringList{"사이트접속실패"};
}

// Shows a fresh Form and checks its date label, the log, and that the probed
// file was not kept and nothing was asked.
template <class Form>
void ServerDate(TestHttpServer& server) {
  QFETCH(int, grade);
  QFETCH(std::vector<HttpReply>, replies);
  QFETCH(QString, label);
  QFETCH(QStringList, log);
  Work.Grade = grade;
  QCOMPARE(BuildWorkPaths(), 0);
  UseServer(server);
  const std::string file = "jungdap" + std::to_string(grade) + ".ini";
  server.serve(kUpdatePrefix + file, replies);
  ScriptedResponder r;
  Form form;
  form.FormShow();
  QCOMPARE(DateLabel(form), label);
  QVERIFY(!Exists(Work.ProgramFolder + file));
  QVERIFY2(OmrLogIs(log), qPrintable(OmrLogLines().join(" | ")));
  QVERIFY(r.shown.empty());
}

}  // namespace examdatatest
