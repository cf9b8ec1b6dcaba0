#include "core/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "platform/safefile/safefile.h"

namespace {

constexpr std::string_view kSection = "CONFIG";

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x < 0x80 && y < 0x80) {
      if (std::tolower(x) != std::tolower(y)) return false;
    } else if (x != y) {
      return false;
    }
  }
  return true;
}

std::runtime_error IniError(const std::string& path, const char* what) {
  return std::runtime_error(path + " 파일 " + what + " 실패: " + safefile::ReasonText(errno));
}

// The raw bytes of the file; nullopt when it does not exist.
std::optional<std::string> Slurp(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw IniError(path, "열기");
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      throw IniError(path, "읽기");
    }
    if (n == 0) break;
    data.append(buf, n);
    if (data.size() > kMaxIniBytes) {
      ::close(fd);
      throw IniTooLarge(path);
    }
  }
  ::close(fd);
  return data;
}

// One line of the file without its line end; end is the line end itself.
struct Line {
  std::string_view text;
  std::string_view end;
};

// A line ends at CR LF, LF or a lone CR.
std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t textEnd = data.find_first_of("\r\n", pos);
    if (textEnd == std::string_view::npos) textEnd = data.size();
    size_t next = textEnd;
    if (next < data.size()) next += data.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({data.substr(pos, textEnd - pos), data.substr(textEnd, next - textEnd)});
    pos = next;
  }
  return lines;
}

// Section name when the line is a section header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Key of an entry line ("key=value"), or nullopt for blanks, comments and headers.
std::optional<std::string_view> KeyOf(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

// The first CONFIG section of the file: its header line and its entry lines
// (npos and none when the section is missing), and the line after its last
// entry, where a new key goes.
struct Section {
  size_t headerLine = std::string::npos;
  size_t insertAt = std::string::npos;
  std::vector<size_t> entries;
};

Section FindSection(const std::vector<Line>& lines) {
  Section sec;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A byte-order mark left by an editor does not hide the first section.
    std::string_view text = lines[i].text;
    if (i == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (auto s = SectionOf(text)) {
      if (sec.headerLine != std::string::npos) break;  // the first CONFIG section is the one used
      if (SameKey(*s, kSection)) {
        sec.headerLine = i;
        sec.insertAt = i + 1;
      }
      continue;
    }
    if (sec.headerLine == std::string::npos) continue;
    if (!Trim(lines[i].text).empty()) sec.insertAt = i + 1;
    if (KeyOf(lines[i].text)) sec.entries.push_back(i);
  }
  return sec;
}

// Key as the lookups compare it: ASCII letters in lower case, other bytes as they are.
std::string FoldKey(std::string_view key) {
  std::string k(key);
  for (char& c : k)
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A file's lines edited in memory: parsed once, keys set one after another by
// the rules of the one-key write, then written out whole.
class ConfigEdit {
 public:
  explicit ConfigEdit(std::string text) { Parse(std::move(text)); }

  // An existing key line is replaced in place, a new key goes after the
  // section's last entry, a missing section is added at the end.
  void Set(const std::string& key, const std::string& value) {
    std::string cpValue = cp949::FromUtf8Lossy(value);
    for (char& c : cpValue)
      if (c == '\r' || c == '\n') c = ' ';
    const std::string cpKey = cp949::FromUtf8Lossy(key);
    std::string entry = cpKey + "=" + cpValue;
    std::optional<std::string> entryKey;  // folded, as a later lookup reads it back
    if (auto k = KeyOf(entry)) entryKey = FoldKey(*k);
    if (auto it = keys_.find(FoldKey(cpKey)); it != keys_.end()) {
      (it->second.added ? added_ : lines_)[it->second.index].text = std::move(entry);
    } else {
      if (!hasSection_) {
        EndLastLine(lines_.size());
        lines_.push_back({"[CONFIG]", eol_});
        hasSection_ = true;
        insertAt_ = lines_.size();
      } else if (added_.empty()) {
        EndLastLine(insertAt_);
      }
      added_.push_back({std::move(entry), eol_});
      if (entryKey) keys_.try_emplace(*entryKey, Where{true, added_.size() - 1});
    }
    // A key that breaks its line or does not read back as a key changes the
    // file's shape: the later keys see the file as it now reads.
    if (!entryKey || cpKey.find_first_of("\r\n") != std::string::npos) Parse(Text());
  }

  std::string Text() const {
    std::string out;
    auto append = [&out](const std::vector<EditLine>& lines, size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) out.append(lines[i].text).append(lines[i].end);
    };
    append(lines_, 0, insertAt_);
    append(added_, 0, added_.size());
    append(lines_, insertAt_, lines_.size());
    return out;
  }

 private:
  struct EditLine {
    std::string text, end;
  };
  struct Where {
    bool added;  // in added_, else in lines_
    size_t index;
  };

  void Parse(std::string text) {
    const std::vector<Line> lines = SplitLines(text);
    const Section sec = FindSection(lines);
    lines_.clear();
    added_.clear();
    keys_.clear();
    for (const Line& l : lines) lines_.push_back({std::string(l.text), std::string(l.end)});
    for (size_t i : sec.entries) keys_.try_emplace(FoldKey(*KeyOf(lines[i].text)), Where{false, i});
    hasSection_ = sec.headerLine != std::string::npos;
    insertAt_ = hasSection_ ? sec.insertAt : lines_.size();
    // New lines follow the file's own line ends: CR LF, else LF, else a lone CR.
    eol_ = "\n";
    if (text.find("\r\n") != std::string::npos)
      eol_ = "\r\n";
    else if (text.find('\n') == std::string::npos && text.find('\r') != std::string::npos)
      eol_ = "\r";
  }

  // A last line without its end gets one before a line is added after it.
  void EndLastLine(size_t before) {
    if (before > 0 && lines_[before - 1].end.empty()) lines_[before - 1].end = eol_;
  }

  std::vector<EditLine> lines_;
  std::vector<EditLine> added_;  // new keys, in order, going in at insertAt_
  size_t insertAt_ = 0;
  bool hasSection_ = false;
  std::string eol_;
  std::unordered_map<std::string, Where> keys_;  // folded key: its first entry line
};

// Replaces the file's content whole; a failed write leaves the old file.
void Replace(const std::string& path, std::string_view data) {
  int failure = 0;
  safefile::WriteWholeFile(path, data, safefile::Mode::kReplace, &failure);
  if (failure) throw std::runtime_error(path + " 파일 쓰기 실패: " + safefile::ReasonText(failure));
}

}  // namespace

IniTooLarge::IniTooLarge(const std::string& path)
    : std::runtime_error(path + " 파일이 1 MB보다 커서 설정 파일로 읽지 않았습니다.\n\n"
                                "파일은 그대로 두었습니다. 잘못된 파일이면 지우거나 바꾸어 주세요.") {}

IniSnapshot::IniSnapshot(const std::string& path) {
  std::optional<std::string> data = Slurp(path);
  if (!data) return;
  std::vector<Line> lines = SplitLines(*data);
  for (size_t i : FindSection(lines).entries) {
    std::string_view t = lines[i].text;
    std::string_view value = Unquote(Trim(t.substr(t.find('=') + 1)));
    values_.try_emplace(FoldKey(*KeyOf(t)), value);  // the first of two keys counts
  }
}

std::string IniSnapshot::Read(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(FoldKey(cp949::FromUtf8Lossy(key)));
  return it == values_.end() ? defaultValue : cp949::ToUtf8(it->second);
}

std::string ReadConfigString(const std::string& path, const std::string& key, const std::string& defaultValue) {
  return IniSnapshot(path).Read(key, defaultValue);
}

void WriteConfigString(const std::string& path, const std::string& key, const std::string& value) {
  WriteConfigStrings(path, {{key, value}});
}

void WriteConfigStrings(const std::string& path, const ConfigEntries& entries) {
  if (entries.empty()) return;
  ConfigEdit edit(Slurp(path).value_or(std::string()));
  for (const auto& [key, value] : entries) edit.Set(key, value);
  Replace(path, edit.Text());
}
