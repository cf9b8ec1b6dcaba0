#pragma once
// The one boundary between in-memory UTF-8 text and the CP949 bytes that the
// program's files (ini, record files, tables, logs) hold. Byte limits of those
// files count CP949 bytes, so lengths and cuts are measured here.
#include <optional>
#include <string>
#include <string_view>

namespace cp949 {

// UTF-8 -> CP949 bytes; nullopt when a character has no CP949 form.
std::optional<std::string> FromUtf8(std::string_view utf8);

// UTF-8 -> CP949 bytes; a character without a CP949 form becomes '?'.
std::string FromUtf8Lossy(std::string_view utf8);

// CP949 bytes -> UTF-8; each byte that starts no valid character (a rejected
// pair's lead, a lone lead at the end) becomes U+FFFD and the conversion goes
// on with the next byte. Nothing outside bytes is ever read.
std::string ToUtf8(std::string_view bytes);

// The bytes of a stored text field -> UTF-8, as ToUtf8, except that a half
// character ending the text (a lead byte whose trail a cut at the field's byte
// limit dropped, before any blank padding) becomes a blank, so the field keeps
// its width and the text reads without it.
std::string FieldToUtf8(std::string_view bytes);

// True when every character of the UTF-8 text has a CP949 form.
bool Representable(std::string_view utf8);

// Length in CP949 bytes (a character without a CP949 form counts one byte).
size_t ByteLength(std::string_view utf8);

// Longest prefix of the UTF-8 text whose CP949 form fits in maxBytes; never
// splits a character.
std::string CutUtf8(std::string_view utf8, size_t maxBytes);

// Longest prefix of CP949 bytes of at most maxBytes that does not end inside a
// two-byte character.
std::string_view CutBytes(std::string_view bytes, size_t maxBytes);

}  // namespace cp949
