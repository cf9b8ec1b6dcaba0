#pragma once
// Keys of section "CONFIG" of the program's ini files (omr.ini, omr_setup.ini,
// downloaded dates). The files are CP949 text; keys and values are UTF-8 here.
// Keys and the section name match without regard to case. Every call reads the
// file anew, so no state is kept between calls.
#include <string>

// The value of key, trimmed of surrounding blanks (and one pair of enclosing
// quotes); defaultValue when the file, the section or the key is missing.
// Throws std::runtime_error when the file exists but cannot be read.
std::string ReadConfigString(const std::string& path, const std::string& key, const std::string& defaultValue);

// Sets key to value: an existing key line is replaced in place, a new key goes
// after the section's last entry, a missing section is added at the end; every
// other line stays as it was. The file (created when missing) is replaced
// through a temporary file beside it. Line breaks in value become blanks.
// Throws std::runtime_error when the file cannot be read or written.
void WriteConfigString(const std::string& path, const std::string& key, const std::string& value);
