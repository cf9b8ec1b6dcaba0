#include "scoring/reportcardbook.h"

#include <zip.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <pugixml.hpp>

#include "platform/safefile/safefile.h"
#include "platform/xl/xl.h"
#include "platform/zip/memarchive.h"

namespace scoring {

namespace {

// A stamp: private-use characters around the cell's number, which no template text holds.
const std::string kStampOpen = "\xEE\x80\x80", kStampClose = "\xEE\x80\x81";
// The stamped cell as the spreadsheet library writes an inline text.
const std::string kStampHead = " t=\"inlineStr\"><is><t>", kStampTail = "</t></is></c>";

// Deflate level of a card's sheet: the sheet's XML repeats itself so much that
// level 6 takes three times as long for a card 14 % smaller (0.45 ms a card of
// 10,000); the archive that packs the cards deflates them again at level 6.
constexpr zip_uint32_t kCardLevel = 1;

std::string Stamp(size_t i) { return kStampOpen + std::to_string(i) + kStampClose; }

std::string CellRef(int row, int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

std::string ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) return "파일을 읽을 수 없습니다: " + path;
  out = s.str();
  return {};
}

// An archive held in memory, read entry by entry or packed with one part replaced.
class Archive : public zipkit::MemoryArchive {
 public:
  explicit Archive(const std::string& bytes) : MemoryArchive(bytes.data(), bytes.size(), false) {}
  zip_int64_t count() const { return zip_get_num_entries(get(), 0); }
  std::string name(zip_int64_t i) const {
    const char* n = zip_get_name(get(), zip_uint64_t(i), 0);
    return n ? n : "";
  }
  bool read(const std::string& name, std::string& out) const {
    zip_stat_t st;
    if (zip_stat(get(), name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (64u << 20))
      return false;
    zip_file_t* f = zip_fopen(get(), name.c_str(), 0);
    if (!f) return false;
    out.resize(size_t(st.size));
    const zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    return got == zip_int64_t(out.size());
  }
  // Replaces the part and gives the whole archive back as bytes. The part is
  // added anew: libzip would deflate a replaced part at its highest level.
  // content must live until the archive is packed.
  bool replaceAndPack(const std::string& name, const std::string& content, std::string& out) {
    zip_t* za = get();
    const zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
    if (idx < 0 || zip_delete(za, zip_uint64_t(idx)) != 0) return false;
    zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
    if (!s) return false;
    const zip_int64_t added = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      zip_source_free(s);
      return false;
    }
    zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, kCardLevel);
    return pack(out);
  }
};

struct StringWriter : pugi::xml_writer {
  std::string s;
  void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
};

// The rest of a cell after its attributes r and s, as the template has it:
// its type and content, or an empty cell.
std::string CellRest(pugi::xml_node c) {
  if (!c) return "/>";
  std::string out;
  if (pugi::xml_attribute t = c.attribute("t")) out += std::string(" t=\"") + t.value() + "\"";
  if (!c.first_child()) return out + "/>";
  StringWriter w;
  for (pugi::xml_node n : c.children()) n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
  return out + ">" + w.s + "</c>";
}

// The text as the spreadsheet library writes a cell's text: its escapes for
// characters XML cannot hold, then XML's own.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : xl::EscapeCellText(text)) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += ch;
    }
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string ReportCardBook::Prepare(const std::string& templatePath, const std::vector<std::pair<int, int>>& cells) {
  package_.clear();
  sheetPart_.clear();
  fragments_.clear();
  order_.clear();
  unchanged_.clear();
  std::unique_ptr<xl::Book> book = xl::Book::create(xl::Kind::Xlsx);
  if (!book) return "통합 문서를 만들지 못했습니다";
  if (xl::Status st = book->load(templatePath); !st) return st.error;
  xl::Sheet* sheet = book->getSheet(0);
  if (!sheet) return "첫 번째 시트가 없습니다: " + templatePath;
  for (size_t i = 0; i < cells.size(); ++i)
    if (xl::Status st = sheet->writeStr(cells[i].first, cells[i].second, Stamp(i)); !st) return st.error;
  if (xl::Status saved = book->saveTo(package_); !saved) return saved.error;

  // The part that holds the stamps is the sheet.
  std::string xml;
  {
    Archive stamped(package_);
    if (!stamped) return "서식 파일을 준비하지 못했습니다: " + templatePath;
    for (zip_int64_t i = 0; i < stamped.count() && sheetPart_.empty(); ++i) {
      std::string text;
      if (stamped.read(stamped.name(i), text) && text.find(Stamp(0)) != std::string::npos) {
        sheetPart_ = stamped.name(i);
        xml = std::move(text);
      }
    }
  }
  if (sheetPart_.empty()) return "서식 파일을 준비하지 못했습니다: " + templatePath;

  // What each cell holds in the template, for cards that leave it unwritten.
  std::string original, templateBytes;
  pugi::xml_document doc;
  if (std::string e = ReadFile(templatePath, templateBytes); !e.empty()) return e;
  Archive templ(templateBytes);
  if (!templ || !templ.read(sheetPart_, original) || !doc.load_buffer(original.data(), original.size()))
    return "서식 파일을 준비하지 못했습니다: " + templatePath;
  std::map<std::string, pugi::xml_node> byRef;
  for (pugi::xml_node row : doc.document_element().child("sheetData").children("row"))
    for (pugi::xml_node c : row.children("c")) byRef.emplace(c.attribute("r").value(), c);
  unchanged_.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    auto it = byRef.find(CellRef(cells[i].first, cells[i].second));
    unchanged_[i] = CellRest(it == byRef.end() ? pugi::xml_node() : it->second);
  }

  // Split the stamped sheet at its stamps.
  size_t from = 0;
  std::vector<bool> seen(cells.size());
  for (size_t at = xml.find(kStampOpen); at != std::string::npos; at = xml.find(kStampOpen, from)) {
    const size_t close = xml.find(kStampClose, at);
    size_t index = 0;
    const char* digits = xml.data() + at + kStampOpen.size();
    const auto parsed = std::from_chars(digits, xml.data() + (close == std::string::npos ? at : close), index);
    const size_t head = at - kStampHead.size(), tail = close + kStampClose.size();
    if (close == std::string::npos || parsed.ec != std::errc() || index >= cells.size() || seen[index] ||
        at < kStampHead.size() || xml.compare(head, kStampHead.size(), kStampHead) != 0 ||
        xml.compare(tail, kStampTail.size(), kStampTail) != 0)
      return "서식 파일을 준비하지 못했습니다: " + templatePath;
    seen[index] = true;
    fragments_.push_back(xml.substr(from, head - from));
    order_.push_back(int(index));
    from = tail + kStampTail.size();
  }
  fragments_.push_back(xml.substr(from));
  if (order_.size() != cells.size()) return "서식 파일을 준비하지 못했습니다: " + templatePath;
  return {};
}

std::string ReportCardBook::SheetXml(const std::vector<CellValue>& values) const {
  std::string xml;
  xml.reserve(fragments_.front().size() * 2 + 64 * 1024);
  xml += fragments_[0];
  for (size_t k = 0; k < order_.size(); ++k) {
    const size_t i = size_t(order_[k]);
    const CellValue& v = i < values.size() ? values[i] : CellValue{};
    switch (v.kind) {
      case CellValue::kText:
        xml += " t=\"inlineStr\"><is><t";
        if (!v.text.empty() && (IsBlank(v.text.front()) || IsBlank(v.text.back()))) xml += " xml:space=\"preserve\"";
        xml += '>';
        AppendEscaped(xml, v.text);
        xml += kStampTail;
        break;
      case CellValue::kNumber: {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v.number);
        xml += "><v>";
        xml.append(buf, res.ptr);
        xml += "</v></c>";
        break;
      }
      case CellValue::kNone:
        xml += unchanged_[i];
        break;
    }
    xml += fragments_[k + 1];
  }
  return xml;
}

std::string ReportCardBook::Write(const std::string& path, const std::vector<CellValue>& values,
                                  safefile::Batch* batch) const {
  if (package_.empty()) return "서식 파일이 준비되지 않았습니다";
  const std::string xml = SheetXml(values);
  std::string packed;
  Archive card(package_);
  if (!card || !card.replaceAndPack(sheetPart_, xml, packed)) return "파일을 만들 수 없습니다: " + path;
  // A card already there stays until this one is wholly on disk.
  return batch ? batch->add(path, packed) : safefile::WriteWholeFile(path, packed);
}

}  // namespace scoring
