#pragma once
// Test helpers for tables: file bytes, and a table as Python's dbfread reads it
// (decoding by the table's code-page byte), through dump_dbf.py beside this file.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtDebug>

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// {"codepage", "count", "fields": [[name, type, length]], "records": [[values]],
// "deleted"}; empty when dbfread fails.
inline QJsonObject Dbfread(const QString& path) {
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {qEnvironmentVariable("OMR_SOURCE_DIR") + "/tests/platform/dbf/dump_dbf.py", path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
