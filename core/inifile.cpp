#include "core/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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
  return std::runtime_error(path + " 파일 " + what + " 실패: " + std::strerror(errno));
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
  }
  ::close(fd);
  return data;
}

// One line of the file without its line end; end is the line end itself.
struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? data.size() : nl;
    size_t textEnd = stop > pos && data[stop - 1] == '\r' ? stop - 1 : stop;
    size_t next = nl == std::string_view::npos ? data.size() : nl + 1;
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

// Where key stands in the file: the line of the key (npos when absent), the
// header line of the section and the line after the section's last entry
// (npos when the section is missing).
struct Place {
  size_t keyLine = std::string::npos;
  size_t sectionLine = std::string::npos;
  size_t insertAt = std::string::npos;
};

Place Find(const std::vector<Line>& lines, std::string_view key) {
  Place p;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A byte-order mark left by an editor does not hide the first section.
    std::string_view text = lines[i].text;
    if (i == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (auto s = SectionOf(text)) {
      if (inSection) break;  // the first CONFIG section is the one used
      if (SameKey(*s, kSection)) {
        inSection = true;
        p.sectionLine = i;
        p.insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines[i].text).empty()) p.insertAt = i + 1;
    if (auto k = KeyOf(lines[i].text); k && SameKey(*k, key)) {
      p.keyLine = i;
      return p;
    }
  }
  return p;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Replaces the file's content whole; a failed write leaves the old file.
void Replace(const std::string& path, std::string_view data) {
  int failure = 0;
  safefile::WriteWholeFile(path, data, safefile::Mode::kReplace, &failure);
  if (failure) throw std::runtime_error(path + " 파일 쓰기 실패: " + safefile::ReasonText(failure));
}

}  // namespace

std::string ReadConfigString(const std::string& path, const std::string& key, const std::string& defaultValue) {
  std::optional<std::string> data = Slurp(path);
  if (!data) return defaultValue;
  std::string cpKey = cp949::FromUtf8Lossy(key);
  std::vector<Line> lines = SplitLines(*data);
  Place p = Find(lines, cpKey);
  if (p.keyLine == std::string::npos) return defaultValue;
  std::string_view t = lines[p.keyLine].text;
  std::string_view value = Unquote(Trim(t.substr(t.find('=') + 1)));
  return cp949::ToUtf8(value);
}

void WriteConfigString(const std::string& path, const std::string& key, const std::string& value) {
  std::optional<std::string> data = Slurp(path);
  std::string text = data.value_or(std::string());
  std::vector<Line> lines = SplitLines(text);

  std::string cpValue = cp949::FromUtf8Lossy(value);
  for (char& c : cpValue)
    if (c == '\r' || c == '\n') c = ' ';
  std::string entry = cp949::FromUtf8Lossy(key) + "=" + cpValue;
  // New lines follow the file's own line ends.
  std::string_view eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";

  Place p = Find(lines, cp949::FromUtf8Lossy(key));
  std::string out;
  out.reserve(text.size() + entry.size() + 16);
  auto append = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out.append(lines[i].text).append(lines[i].end);
  };
  if (p.keyLine != std::string::npos) {
    append(0, p.keyLine);
    out.append(entry);
    out.append(lines[p.keyLine].end);
    append(p.keyLine + 1, lines.size());
  } else if (p.sectionLine != std::string::npos) {
    append(0, p.insertAt);
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append(entry).append(eol);
    append(p.insertAt, lines.size());
  } else {
    append(0, lines.size());
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[CONFIG]").append(eol);
    out.append(entry).append(eol);
  }
  Replace(path, out);
}
