/*
 * Wraps POSIX and std::filesystem calls for the screens: existence tests, a fopen that warns
 * through ui::MessageBox on failure, a full write, recursive folder emptying and forced deletion.
 * FolderExists guards the opens because glibc lets a folder open for reading.
 */
#include "core/fileutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/messages.h"

namespace fs = std::filesystem;

int FolderExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder here.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int CanReadFile(const std::string& path) {
  // glibc opens a folder for reading too; a folder is not a file here.
  if (path.empty() || FolderExists(path)) return 0;
  FileHandle f(std::fopen(path.c_str(), "rb"));
  return f ? 1 : 0;
}

FileHandle OpenFileWithMessage(const std::string& path, const char* mode) {
  const char* verb = std::strchr(mode, 'w') ? "만들기" : "열기";
  std::string warning = path + " 파일 " + verb +
                        " 실패"
                        "\n\n1. 해당 파일의 등록정보(속성)에 '읽기전용' 항목이 체크되어 있다면 해제"
                        "\n\n2. 디스크 여유공간이 충분한지 확인 (드라이브/폴더에 쓰기 가능해야 함)"
                        "\n\n3. 파일 이름에 특수문자가 포함되어 있는지 확인 => / : * ? \" < > |\n\n";
  FileHandle f;
  // A folder opens for reading under glibc but is no file to work on.
  if (!FolderExists(path)) f.reset(std::fopen(path.c_str(), mode));
  // A folder path gets the warning too, since f stays null for it.
  if (!f) ui::MessageBox(warning, "알림", ui::kFlagWarning);
  return f;
}

int WriteFully(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      // An interrupted write is retried; after a short write the loop goes on from where it
      // stopped.
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void CloseFileIfOpen(FileHandle& file) { file.reset(); }

bool CleanFolder(const std::string& folder, bool removeSubfolders, const std::string& keep) {
  if (folder.empty()) return true;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // A missing folder is already empty; any other open error reports failure.
  if (ec) return ec == std::errc::no_such_file_or_directory;
  bool clean = true;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code removeError;
    // symlink_status: a link is an entry of its own, never the folder it points to.
    if (fs::is_directory(fs::symlink_status(p, removeError))) {
      // keep is not passed on, and the recursion runs first, so an earlier failure never skips it.
      clean = CleanFolder(p.string() + "/", removeSubfolders) && clean;
      if (removeSubfolders) fs::remove(p, removeError);
    } else if (keep.empty() || p.filename() != fs::path(keep)) {
      fs::remove(p, removeError);
    }
    if (removeError) clean = false;
  }
  // ec also holds a failed increment, which ends the loop early.
  return clean && !ec;
}

void DeleteFileForced(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  // Only a regular file gets the owner write bit; the mask keeps just the permission bits for
  // chmod.
  if (S_ISREG(st.st_mode)) ::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
  ::unlink(path.c_str());
}
