/*
 * Turns a source's settings into a small sectioned text and back. SettingsText writes the source's
 * name and model under [source], then one name=value line per saved option under [options].
 * ApplySettingsText reads such a text and refuses it when the name or model differs from the
 * source. Otherwise it sets each saved option in the source's own order. Strings are escaped so
 * that every value stays on one line, and numbers are written separated by commas.
 */
#include "platform/scan/settingsfile.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/numtext/numtext.h"

namespace scan {
namespace {

// The same test decides both what is written and what is applied.
bool Saved(const OptionDesc& d) {
  return d.active && d.settable && d.type != OptionType::Button && d.type != OptionType::Group;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    // The backslash is escaped first, so a real newline becomes \n while a backslash followed by n
    // becomes \\n, and the two can be told apart.
    if (ch == '\\') out += "\\\\";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else out += ch;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      // A backslash before any other character yields that character, and a lone trailing
      // backslash is kept as it is.
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string FormatNumber(double v, OptionType type) {
  char buf[64];
  if (type == OptionType::Fixed) {
    // Six decimals, then trailing zeros and a bare point are removed: 25.400000 becomes 25.4 and
    // 300.000000 becomes 300.
    std::string s = numtext::Fixed(v, 6);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  // The cast truncates toward zero, so 2.9 is written as 2.
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

std::string FormatValue(const OptionDesc& d, const OptionValue& v) {
  if (d.type == OptionType::String) return Escape(v.text);
  std::string out;
  for (size_t i = 0; i < v.numbers.size(); ++i) {
    if (i) out += ',';
    out += FormatNumber(v.numbers[i], d.type);
  }
  return out;
}

bool ParseValue(const OptionDesc& d, const std::string& text, OptionValue& v) {
  if (d.type == OptionType::String) {
    v.text = Unescape(text);
    return true;
  }
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const double x = numtext::Parse(item.c_str(), &end);
    // An empty item or trailing characters fail, as in "1,,2" or "3x".
    if (item.empty() || *end != '\0') return false;
    v.numbers.push_back(x);
  }
  // The count must match the option's word count exactly, or the value is refused.
  return int(v.numbers.size()) == d.count;
}

}  // namespace

std::string SettingsText(Source& source) {
  std::string out = "[source]\nname=" + Escape(source.Name()) + "\nmodel=" + Escape(source.Model()) +
                    "\n[options]\n";
  for (const OptionDesc& d : source.Options())
    if (Saved(d)) out += d.name + "=" + FormatValue(d, source.Value(d.index)) + "\n";
  return out;
}

Status ApplySettingsText(Source& source, const std::string& text) {
  std::map<std::string, std::string> values;
  std::string section, name, model;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Dropping the carriage return lets files with CRLF line endings parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    // Lines without '=' are ignored, and only the first '=' splits the key from the value.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // A key given twice keeps its last value, and keys outside the two sections are ignored.
    if (section == "source" && key == "name") name = Unescape(value);
    else if (section == "source" && key == "model") model = Unescape(value);
    else if (section == "options") values[key] = value;
  }
  // A mismatch in name or model sets nothing at all.
  if (name != source.Name() || model != source.Model())
    return Status::Fail("다른 장치(" + name + ")의 설정이라 적용하지 않았습니다.");

  Status result;
  std::vector<OptionDesc> options = source.Options();
  // Options keep their index when the device reloads them, so one pass in
  // the device's order sets a mode before the options that depend on it.
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionDesc d = options[i];
    const auto it = values.find(d.name);
    if (it == values.end() || !Saved(d)) continue;
    OptionValue v;
    if (!ParseValue(d, it->second, v)) {
      // Only the first error is kept, and the remaining options are still applied.
      if (result.ok()) result = Status::Fail("설정 값이 올바르지 않습니다: " + d.name);
      continue;
    }
    // Values already in place are not sent, so the device is not asked to reload needlessly.
    if (v == source.Value(d.index)) continue;
    SetOutcome outcome = source.SetValue(d.index, v);
    if (!outcome.status.ok() && result.ok()) result = outcome.status;
    // The descriptors are read again but i carries on, since indexes stay the same after a reload.
    if (outcome.reloadOptions) options = source.Options();
  }
  return result;
}

}  // namespace scan
