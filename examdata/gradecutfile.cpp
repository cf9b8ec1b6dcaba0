/*
 * Loads, checks and stores the grade-cut file as rows of cell texts. ReadGradeCutFile parses the
 * file twice: once converted from CP949 to UTF-8 and once as raw bytes. WriteGradeCutFile can then
 * put back a cell still holding what was read with its original bytes, while every other cell must
 * convert to CP949. Cut cells are columns 2 to 10 of rows whose first field is a code from 1 to
 * 999. FirstRefusedCut and TrimTypedCuts judge and trim only those, passing over cells equal to
 * asRead's. Writing encloses and escapes each field through GradeCutField, after RowsForScoring
 * has taken commas out of subject names.
 */
#include "examdata/gradecutfile.h"

#include <QString>
#include <algorithm>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/subjects.h"
#include "core/textutil.h"
#include "platform/safefile/safefile.h"

namespace {

// A line break inside a field is stored as this one byte so a row stays on one file line.
// SplitLine turns it back into CR LF, so a lone LF or CR comes back as CR LF.
constexpr char kLineBreakMark = '\x0B';

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The first of comma, semicolon and tab found anywhere wins, so "a;b,c" gives a comma; with none
// of them a comma is used.
char SeparatorOf(std::string_view firstLines) {
  for (char c : {',', ';', '\t'})
    if (Holds(firstLines, c)) return c;
  return ',';
}

// Splits one line into fields at sep, quotes taken off.
std::vector<std::string> SplitLine(std::string_view line, char sep) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (true) {
    std::string field;
    // A doubled quote gives one quote and the closing quote ends quoting. Text after it up to the
    // separator is kept, so "ab"c gives abc. An unclosed quote takes the rest of the line.
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && line[i] != sep) field += line[i++];  // text after the closing quote
    } else {
      while (i < line.size() && line[i] != sep) field += line[i++];
    }
    std::string restored;
    for (char c : field) {
      if (c == kLineBreakMark)
        restored += "\r\n";
      else
        restored += c;
    }
    fields.push_back(std::move(restored));
    // The loop ends only at a line end with no separator after the field, so "a," gives a second,
    // empty field and an empty line gives one empty field.
    if (i >= line.size()) break;
    ++i;  // the separator
  }
  return fields;
}

}  // namespace

GradeCutRows BlankGradeCutRows() {
  GradeCutRows rows;
  std::vector<std::string> header = {"과목코드", "과목명"};
  for (int g = 1; g <= 9; ++g) header.push_back(std::to_string(g) + "등급");
  rows.push_back(std::move(header));
  for (const SubjectEntry& s : SubjectTable()) {
    const std::string entry = SubjectEntryText(s);
    std::vector<std::string> row(11);
    row[0] = CopyTrimmed(entry, 3);
    // An entry text of four characters or fewer gives an empty name.
    row[1] = CopyTrimmed(entry.size() > 4 ? entry.substr(4) : std::string(), 50);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string GradeCutField(std::string_view text) {
  // Read back, the two quotes give an empty field: the second quote closes quoting because no
  // quote follows it.
  if (text.empty()) return "\"\"";
  std::string out;
  // Only a comma or a line break encloses the field; a text holding a quote is enclosed at the
  // end, so a"b becomes "a""b".
  const bool enclose = Holds(text, ',') || Holds(text, '\r') || Holds(text, '\n');
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      out += "\"\"";
    } else if (enclose && (c == '\r' || c == '\n')) {
      // A line break would end the file's line: CR LF, CR or LF become one mark.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += kLineBreakMark;
    } else {
      out += c;
    }
  }
  if (enclose || Holds(text, '"')) return '"' + out + '"';
  return out;
}

std::string GradeCutText(const GradeCutRows& rows) {
  std::string text;
  for (const std::vector<std::string>& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += ',';
      text += GradeCutField(row[c]);
    }
    text += "\r\n";
  }
  return text;
}

GradeCutRows ParseGradeCutText(std::string_view text, int maxLines) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  // A final "\n" adds no empty line: pos then equals the text's size.
  while (pos < text.size() && static_cast<int>(lines.size()) < maxLines) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  GradeCutRows rows;
  if (lines.empty()) return rows;
  std::string firstLines(lines[0]);
  // The two lines are joined without a break; only which separator occurs matters.
  if (lines.size() > 1) firstLines += std::string(lines[1]);
  const char sep = SeparatorOf(firstLines);
  for (std::string_view line : lines) rows.push_back(SplitLine(line, sep));
  return rows;
}

namespace {

constexpr size_t kCodeColumn = 0, kNameColumn = 1, kFirstCutColumn = 2, kLastCutColumn = 10;

bool IsSubjectLine(const std::vector<std::string>& row) {
  if (row.empty()) return false;
  const int code = ParseLeadingInt(row[kCodeColumn], 99);
  return code >= 1 && code <= 999;
}

}  // namespace

CutFault CheckCutText(std::string_view text) {
  if (text.empty()) return CutFault::kNone;
  // Empty is accepted before the number checks; length is judged last, on the text without its
  // surrounding blanks.
  if (!IsNumberText(text, NumberForm::kDecimal)) return CutFault::kNotANumber;
  if (!NumberWithin(text, kLowestCut, kHighestCut)) return CutFault::kOutOfRange;
  if (TrimBlanks(text).size() > kCutChars) return CutFault::kTooLong;
  return CutFault::kNone;
}

namespace {

bool IsCutCell(const GradeCutRows& rows, size_t r, size_t c) {
  return c >= kFirstCutColumn && c <= kLastCutColumn && c < rows[r].size() && IsSubjectLine(rows[r]);
}

// The same cell of asRead holds the same text.
bool AsRead(const GradeCutRows* asRead, const GradeCutRows& rows, size_t r, size_t c) {
  // Without asRead this is false, so every cut cell is judged.
  return asRead && r < asRead->size() && c < (*asRead)[r].size() && (*asRead)[r][c] == rows[r][c];
}

}  // namespace

std::optional<CutCell> FirstRefusedCut(const GradeCutRows& rows, const GradeCutRows* asRead) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (!IsCutCell(rows, r, c) || AsRead(asRead, rows, r, c)) continue;
      if (const CutFault fault = CheckCutText(rows[r][c]); fault != CutFault::kNone) return CutCell{r, c, fault};
    }
  return std::nullopt;
}

GradeCutRows TrimTypedCuts(GradeCutRows rows, const GradeCutRows* asRead) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (IsCutCell(rows, r, c) && !AsRead(asRead, rows, r, c)) rows[r][c] = std::string(TrimBlanks(rows[r][c]));
  return rows;
}

std::optional<CutCell> CleanDownloadedCuts(GradeCutRows& rows) {
  // Which cells are cuts is told by the codes as they are stored.
  GradeCutRows cleaned = rows;
  for (std::vector<std::string>& row : cleaned)
    for (std::string& cell : row) cell = OneLineText(cell);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (IsCutCell(cleaned, r, c) && HoldsControlChar(rows[r][c])) return CutCell{r, c, CutFault::kControlChar};
  // No asRead is given, so every cut of the copy loses its blanks.
  rows = TrimTypedCuts(std::move(cleaned));
  return std::nullopt;
}

GradeCutRows RowsForScoring(GradeCutRows rows) {
  for (std::vector<std::string>& row : rows)
    if (IsSubjectLine(row) && row.size() > kNameColumn) std::erase(row[kNameColumn], ',');
  return rows;
}

std::optional<GradeCutRead> ReadGradeCutFile(const std::string& path) {
  if (!CanReadFile(path)) return std::nullopt;
  FileHandle f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  // A read error after some bytes counts as unreadable, not as a shorter file.
  if (std::ferror(f.get())) return std::nullopt;
  // Separators, quotes and line breaks are ASCII, never a trail byte of the
  // code page: the bytes split into the same cells as their text.
  return GradeCutRead{ParseGradeCutText(cp949::ToUtf8(bytes)), ParseGradeCutText(bytes)};
}

namespace {

// The bytes cell (r, c) is written with; nullopt for a text without a CP949
// form.
std::optional<std::string> CellBytes(const GradeCutRows& rows, size_t r, size_t c, const GradeCutRead* read) {
  // The read bytes are used only when the text at (r, c) still equals what was read there and the
  // byte rows reach that cell; otherwise the text is converted.
  if (read && r < read->rows.size() && c < read->rows[r].size() && read->rows[r][c] == rows[r][c] &&
      r < read->bytes.size() && c < read->bytes[r].size())
    return read->bytes[r][c];
  return cp949::FromUtf8(rows[r][c]);
}

}  // namespace

std::optional<std::pair<size_t, size_t>> FirstUnstorableCell(const GradeCutRows& rows, const GradeCutRead* read) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!CellBytes(rows, r, c, read)) return std::pair{r, c};
  return std::nullopt;
}

std::string WriteGradeCutFile(const std::string& path, const GradeCutRows& rows, const GradeCutRead* read) {
  GradeCutRows bytes(rows.size());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      std::optional<std::string> cell = CellBytes(rows, r, c, read);
      // Returns at the first cell without a CP949 form, before anything is written, so the file
      // stays as it was.
      if (!cell) return path + " 파일에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).";
      bytes[r].push_back(std::move(*cell));
    }
  int failure = 0;
  // RowsForScoring runs here on CP949 bytes, where a comma is the same ASCII byte as in the text.
  safefile::WriteWholeFile(path, GradeCutText(RowsForScoring(std::move(bytes))), safefile::Mode::kReplace, &failure);
  if (failure) return path + " 파일을 저장할 수 없습니다.\n\n" + safefile::ReasonText(failure);
  return {};
}
