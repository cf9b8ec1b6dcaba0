#pragma once
// Files that fail as on a full or failing disk, for tests of what a program
// does when its writes fail (root ignores permissions, so a read-only file
// cannot stand in).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/filesizelimit.h"

// Every descriptor of this process open on the file is replaced by a
// read-only one of the same file: reads go on, every write through it fails.
// Returns the number of descriptors replaced.
inline int MakeOpenFileReadOnly(const std::string& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return 0;
  int replaced = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), error);
    if (error || link != target) continue;
    const int fd = std::atoi(entry.path().filename().c_str());
    const int readOnly = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (readOnly < 0) continue;
    if (::dup2(readOnly, fd) == fd) ++replaced;
    ::close(readOnly);
  }
  return replaced;
}
