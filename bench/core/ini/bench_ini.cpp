// Times the ini keys the way the program uses them: the card layout is read one
// key at a time (every read parses the file anew) and the settings form writes
// them back one at a time (every write replaces the file).
// Usage: bench_ini [keys]   (default 560, about the size of omr_setup.ini)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/inifile.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  int keys = argc > 1 ? std::atoi(argv[1]) : 560;
  auto dir = std::filesystem::temp_directory_path() / ("bench_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "omr_setup.ini").string();
  auto key = [](int i) { return "ban_col_" + std::to_string(i / 15) + "_" + std::to_string(i % 15); };

  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  for (int i = 0; i < keys; ++i) WriteConfigString(path, key(i), std::to_string(i));
  auto t1 = Clock::now();
  long sum = 0;
  for (int i = 0; i < keys; ++i) sum += std::atoi(ReadConfigString(path, key(i), "0").c_str());
  auto t2 = Clock::now();

  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("keys %d, file %ju bytes\n", keys, static_cast<uintmax_t>(std::filesystem::file_size(path)));
  std::printf("write all keys one by one: %.1f ms (%.3f ms/key)\n", ms(t1 - t0), ms(t1 - t0) / keys);
  std::printf("read all keys one by one:  %.1f ms (%.3f ms/key)\n", ms(t2 - t1), ms(t2 - t1) / keys);
  std::filesystem::remove_all(dir);
  return sum == static_cast<long>(keys) * (keys - 1) / 2 ? 0 : 1;
}
