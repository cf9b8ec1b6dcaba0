// Feeds arbitrary bytes to the table reader as a table file, then walks,
// seeks, changes and packs whatever opened.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dbf/dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The path carries the process id, so parallel fuzz workers never share a file. Being static, it
  // is built only once per process.
  static const std::string path = "/tmp/fuzz_dbf_" + std::to_string(getpid()) + ".dbf";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  dbf::Engine engine;
  dbf::EngineStart(&engine);
  dbf::Table* t = dbf::TableOpen(&engine, path, nullptr);
  if (t) {
    // Reopen with a tag over the first two fields.
    std::string expression = dbf::FieldName(dbf::TableField(t, 1));
    if (dbf::TableFieldCount(t) > 1) expression += "+" + dbf::FieldName(dbf::TableField(t, 2));
    dbf::TableClose(t);
    const dbf::TagInfo tags[] = {{"T", expression.c_str(), nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    t = dbf::TableOpen(&engine, path, tags);
  }
  if (t) {
    dbf::TableSelectTag(t, dbf::TableTag(t, "T"));
    std::string first;
    for (int rc = dbf::TableTop(t); rc == 0; rc = dbf::TableSkip(t, 1)) {
      for (int j = 1; j <= dbf::TableFieldCount(t); ++j) first = dbf::FieldGetText(dbf::TableField(t, j));
      // Every third record is deleted during the walk, so the later seeks, appends and pack meet
      // deleted records.
      if (dbf::TableRecordNumber(t) % 3 == 0) dbf::TableDelete(t);
    }
    dbf::TableSeek(t, first);
    // The second seek uses up to the first 8 input bytes as its key.
    dbf::TableSeek(t, std::string(reinterpret_cast<const char*>(data), size < 8 ? size : 8));
    dbf::TableGo(t, 1);
    // A fixed multibyte text goes into field 1, then a new record takes the last field text read.
    dbf::FieldAssign(dbf::TableField(t, 1), "\xB0\xA1\xB0\xA1x");
    dbf::TableAppendStart(t, 0);
    dbf::TableBlank(t);
    dbf::FieldAssign(dbf::TableField(t, 1), first);
    dbf::TableAppend(t);
    dbf::TablePack(t);
    dbf::TableSkip(t, -2);
    dbf::TableClose(t);
  }
  dbf::EngineEnd(&engine);
  unlink(path.c_str());
  return 0;
}
