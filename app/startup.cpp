#include "app/startup.h"

#include <filesystem>
#include <system_error>

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::current_path(ec) / "omr";
  return exe.parent_path().string() + "/";
}
