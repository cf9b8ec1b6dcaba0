// Any bytes as an ini file: reads never fail or hang, and a write sets its key
// while every key it does not touch reads back as before.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/inifile.h"

namespace {
const std::string& Path() {
  static const std::string path = [] {
    char dir[] = "/tmp/fuzz_inifileXXXXXX";
    return std::string(::mkdtemp(dir)) + "/f.ini";
  }();
  return path;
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
  return 0;
}
