#pragma once
// Texts in the fixed fields of the record files: CP949 bytes up to a NUL on
// disk, UTF-8 in memory.
#include <cstddef>
#include <string>
#include <string_view>

// The field's text up to its NUL (or the field's end), cut to maxBytes at a
// character boundary and right-trimmed of blanks, as UTF-8; a half character
// at its end is dropped.
std::string ReadFieldText(const char* field, size_t fieldSize, size_t maxBytes);
// Stores the UTF-8 text as CP949 cut to maxBytes at a character boundary and
// right-trimmed, followed by its NUL; the field holds maxBytes + 1 bytes and
// the bytes after the NUL are left as they are. A character without a CP949
// form is stored as '?'; screens refuse such text before it gets here.
void WriteFieldText(char* field, size_t maxBytes, std::string_view utf8);
