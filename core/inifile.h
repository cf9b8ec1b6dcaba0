#pragma once
// Keys of section "CONFIG" of the program's ini files (omr.ini, omr_setup.ini,
// downloaded dates). The files are CP949 text; keys and values are UTF-8 here.
// Keys and the section name match without regard to case. A line ends at CR LF,
// LF or a lone CR. Every call reads the file anew, so no state is kept between
// calls; a load of many keys reads the file once through IniSnapshot, a save of
// many keys writes it once through WriteConfigStrings. A file over
// kMaxIniBytes is no settings file: it is neither read nor written.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr size_t kMaxIniBytes = 1024 * 1024;

// Thrown for a file over kMaxIniBytes; what() is the user's message.
class IniTooLarge : public std::runtime_error {
 public:
  explicit IniTooLarge(const std::string& path);
};

// Every key of section CONFIG of one file, read once; Read answers as
// ReadConfigString would. Throws as ReadConfigString does.
class IniSnapshot {
 public:
  IniSnapshot() = default;  // no keys: every read gives its default
  explicit IniSnapshot(const std::string& path);
  std::string Read(const std::string& key, const std::string& defaultValue) const;

 private:
  std::unordered_map<std::string, std::string> values_;  // CP949, keys folded to lower case
};

// The value of key, trimmed of surrounding blanks (and one pair of enclosing
// quotes); defaultValue when the file, the section or the key is missing.
// Throws std::runtime_error when the file exists but cannot be read (IniTooLarge
// when it is too large).
std::string ReadConfigString(const std::string& path, const std::string& key, const std::string& defaultValue);

// Sets key to value: an existing key line is replaced in place, a new key goes
// after the section's last entry, a missing section is added at the end; every
// other line stays as it was. The file (created when missing) is replaced
// through a temporary file beside it. Line breaks in value become blanks.
// Throws std::runtime_error when the file cannot be read or written.
void WriteConfigString(const std::string& path, const std::string& key, const std::string& value);

// Keys and their values, in the order they are set.
using ConfigEntries = std::vector<std::pair<std::string, std::string>>;

// Sets every key as WriteConfigString called for each entry in turn would,
// with the file read once and replaced once: the same bytes, one sync. On a
// failure the file stays as it was. No entries: nothing is written.
void WriteConfigStrings(const std::string& path, const ConfigEntries& entries);
