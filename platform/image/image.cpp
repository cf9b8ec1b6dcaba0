#include "platform/image/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace img {
namespace {

// Room is taken in steps: a page of up to the first step (a card page) at
// once; a larger one from at most half of it, four times as much each step,
// and the whole page while less than half of it has come. So a step never
// copies more than half of the page, and the old and the new room together
// never hold more than the page.
constexpr size_t kFirstStep = size_t{16} << 20;

size_t NextCapacity(size_t capacity, size_t needed, size_t whole) {
  size_t next;
  if (capacity == 0)
    next = whole <= kFirstStep ? whole : std::min(kFirstStep, whole / 2);
  else
    next = capacity * 8 > whole ? whole : capacity * 4;
  return std::max(next, needed);
}

}  // namespace

uint8_t* AppendRow(Image& image, int declaredHeight) {
  const size_t rowBytes = size_t(image.width) * 3;
  const size_t needed = (size_t(image.height) + 1) * rowBytes;
  if (needed > image.bgr.capacity()) {
    const size_t whole = size_t(std::max(declaredHeight, image.height + 1)) * rowBytes;
    image.bgr.reserve(NextCapacity(image.bgr.capacity(), needed, whole));
  }
  image.bgr.resize(needed);
  return image.Row(image.height++);
}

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
  if (st.st_size > kMaxFileBytes || st.st_size == 0) {
    ::close(fd);
    return Status::Fail(path + ": " + (st.st_size == 0 ? kEmpty : kTooLarge));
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
