#pragma once
// Workbooks for import tests, made by another program: openpyxl of Debian's
// python3 (OMR_PYTHON).
#include <QProcess>
#include <QString>
#include <QStringList>

// Writes an .xlsx whose active sheet holds the rows from cell A1 on: cells
// separated by '\t', a cell "#n" is the number n, a cell "=..." a formula
// (stored without its computed value, as a script writes it), an empty cell
// stays empty.
inline bool WriteXlsx(const QString& path, const QStringList& rows) {
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {"-c",
           "import sys, openpyxl\n"
           "wb = openpyxl.Workbook(); ws = wb.active\n"
           "for r, line in enumerate(sys.stdin.read().split('\\n')):\n"
           "    for c, v in enumerate(line.split('\\t')):\n"
           "        if v.startswith('#'): ws.cell(r + 1, c + 1, float(v[1:]))\n"
           "        elif v: ws.cell(r + 1, c + 1, v)\n"
           "wb.save(sys.argv[1])\n",
           path});
  p.write(rows.join('\n').toUtf8());
  p.closeWriteChannel();
  return p.waitForFinished(60000) && p.exitCode() == 0;
}
