// Any bytes as an ini file: reads never fail or hang, a write sets its key
// while every key it does not touch reads back as before, and many keys set in
// one write give the bytes that one write per key gives.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/inifile.h"

namespace {
// The run's folder, removed with what is in it when the run ends.
struct Scratch {
  std::string folder;
  Scratch() {
    char dir[] = "/tmp/fuzz_inifileXXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    folder = dir;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};
const std::string& Folder() {
  static const Scratch scratch;
  return scratch.folder;
}
const std::string& Path() {
  static const std::string path = Folder() + "/f.ini";
  return path;
}
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = Path();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  const char* keys[] = {"menu_year", "a", "K", "time_dap"};
  std::string before[4];
  for (int i = 0; i < 4; ++i) before[i] = ReadConfigString(path, keys[i], "<none>");
  WriteConfigString(path, "a", "value 1");
  if (ReadConfigString(path, "a", "") != "value 1") std::abort();
  for (int i = 0; i < 4; ++i)
    if (i != 1 && ReadConfigString(path, keys[i], "<none>") != before[i]) std::abort();

  const ConfigEntries entries = {{"a", "1"}, {"Menu_Year", "2"}, {"new", "3\r4"}, {"A", "5"}, {"new", "6"}};
  const std::string one = Folder() + "/one.ini";
  for (const std::string* p : {&path, &one})
    std::ofstream(*p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : entries) WriteConfigString(one, key, value);
  WriteConfigStrings(path, entries);
  if (Bytes(path) != Bytes(one)) std::abort();
  return 0;
}
