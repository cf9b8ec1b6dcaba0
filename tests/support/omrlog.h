#pragma once
// What the update-server downloads leave in "OMR.log" of the program folder.
#include <QStringList>

#include "core/cp949.h"
#include "core/workcontext.h"
#include "tests/support/filebytes.h"

// The log's lines, back in UTF-8.
inline QStringList OmrLogLines() {
  const std::string bytes = ReadBytes(Work.ProgramFolder + "OMR.log");
  QStringList lines = QString::fromStdString(cp949::ToUtf8(bytes)).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// True when the log holds the expected lines; "*" stands for any one line (an
// error's message).
inline bool OmrLogIs(const QStringList& expected) {
  const QStringList lines = OmrLogLines();
  if (lines.size() != expected.size()) return false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (expected[i] != "*" && expected[i] != lines[i]) return false;
  return true;
}
