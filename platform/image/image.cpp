#include "platform/image/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace img {

Status OpenImageFile(const std::string& path, File& out) {
  // Non-blocking, so that opening a pipe with no writer returns at once; a
  // regular file reads the same either way, and the flag is cleared below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Status::Fail(path + " 파일을 열 수 없습니다.");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Fail(path + ": 일반 파일이 아니어서 이미지로 읽지 않습니다.");
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    return Status::Fail(path + ": " + kTooLarge);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ? nullptr : ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return Status::Fail(path + " 파일을 열 수 없습니다.");
  }
  out.reset(f);
  return {};
}

}  // namespace img
