/*
 * Converts record-file text fields between CP949 bytes on disk and UTF-8 in memory, trimming
 * trailing blanks in both directions.
 */
#include "core/recordtext.h"

#include <cstring>

#include "core/cp949.h"

namespace {
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

std::string ReadFieldText(const char* field, size_t fieldSize, size_t maxBytes) {
  std::string_view raw(field, ::strnlen(field, fieldSize));
  const std::string text = cp949::FieldToUtf8(TrimBlanks(cp949::CutBytes(raw, maxBytes)));
  // Trimmed again: a half character cut at the end can convert to a blank.
  return std::string(TrimBlanks(text));
}

void WriteFieldText(char* field, size_t maxBytes, std::string_view utf8) {
  const std::string bytes = cp949::FromUtf8Lossy(utf8);
  std::string_view kept = TrimBlanks(cp949::CutBytes(bytes, maxBytes));
  std::memcpy(field, kept.data(), kept.size());
  // kept is at most maxBytes long, so the NUL lands inside the field's maxBytes + 1 bytes.
  field[kept.size()] = '\0';
}
