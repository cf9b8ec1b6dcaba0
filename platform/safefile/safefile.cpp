/*
 * Replaces files without ever leaving a half-written target, by writing beside it under a
 * temporary name and renaming over it. ReplacingFile buffers writes to a temporary file and
 * records only the first errno in error_. It must be used in order: open, write, then commit, or
 * prepare followed by release and PutInPlace. Batch takes over the temporary files that
 * ReplacingFile has finished and renames them together in commit. The leftover helpers find or
 * remove files named with kTempMark that a killed process left, and PutInPlace renames them
 * without overwriting an existing file.
 */
#include "platform/safefile/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace safefile {
namespace {

constexpr size_t kBufferBytes = 1 << 16;
// A temporary file is the target's name, this mark and random characters: no
// file a teacher keeps beside ours ("학생사진.jpg.backup") looks like one.
constexpr std::string_view kTempMark = ".omrtmp-";
constexpr size_t kTempTail = 6;  // random characters after the mark
constexpr char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomTail() {
  // Each thread has its own generator, seeded from random_device mixed with the process id.
  thread_local std::mt19937 random{std::random_device{}() ^ unsigned(getpid())};
  // sizeof counts the terminating NUL, so 63 - 2 = 61 is the index of the last of the 62
  // characters.
  std::uniform_int_distribution<size_t> pick(0, sizeof kTempChars - 2);
  std::string tail(kTempTail, 'x');
  for (char& c : tail) c = kTempChars[pick(random)];
  return tail;
}

// Whether text is a random tail as temporary names end in.
bool IsTail(std::string_view text) {
  if (text.size() != kTempTail) return false;
  // strchr matches the terminator for '\0', so that byte is rejected before the call.
  for (char c : text)
    if (c == '\0' || !std::strchr(kTempChars, c)) return false;
  return true;
}

// Returns 0 or the errno, retrying EINTR and resuming after short writes; a write of zero bytes
// counts as EIO so the loop cannot spin.
int WriteFully(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    n -= size_t(w);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of a path: what a folder holds it by.
const char* NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

std::string InFolder(const std::string& folder, std::string_view name) {
  // An empty folder leaves the bare name, which is taken relative to the working directory.
  return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + std::string(name);
}

// The names of the regular files in folder that pass the test, sorted.
template <class Test>
std::vector<std::string> RegularFilesNamed(const std::string& folder, Test test) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (!test(std::string_view(entry->d_name))) continue;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a regular file is left out.
    if (::lstat(InFolder(folder, entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // Sorting makes the order independent of readdir order.
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the rename itself survive a power cut.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves temp to path without replacing a file that is there. 0 or errno.
int RenameNoReplace(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean the no-replace flag is unsupported; any other failure, EEXIST
  // included, is returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link never replaces.
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  // When link fails for another reason, an existing target is still reported as EEXIST before
  // falling back to a plain rename.
  if (errno == EEXIST) return EEXIST;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return EEXIST;
  return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string ReasonText(int e) {
  // The words never come from the C library: its texts follow the desktop's
  // language, and a teacher reads them in a message box.
  switch (e) {
    case ENOENT:
      return "파일이나 폴더가 없습니다";
    case ENOTDIR:
      return "경로의 폴더 자리에 파일이 있습니다";
    case EACCES:
    case EPERM:
      return "접근 권한이 없습니다";
    case EROFS:
      return "읽기 전용 디스크입니다";
    case ENOSPC:
    case EDQUOT:
      return "디스크 여유공간이 부족합니다";
    case EFBIG:
      return "파일 크기 제한을 넘었습니다";
    case EISDIR:
      return "파일이 아니라 폴더입니다";
    case EEXIST:
      return "같은 이름의 파일이 이미 있습니다";
    case ESPIPE:
      return "파일이 아닌 파이프입니다";
    case EIO:
      return "디스크 입출력 오류입니다";
    case ENAMETOOLONG:
      return "파일 이름이나 경로가 너무 깁니다";
    case ELOOP:
      return "바로 가기(링크)가 서로를 가리킵니다";
    case EMFILE:
    case ENFILE:
      return "열린 파일이 너무 많습니다";
    case ENOMEM:
      return "메모리가 부족합니다";
    case EBUSY:
    case ETXTBSY:
      return "다른 프로그램이 파일을 쓰고 있습니다";
    case EAGAIN:
      return "파일이 잠겨 있습니다";
    case EXDEV:
      return "다른 디스크로는 옮길 수 없습니다";
    case ENXIO:
    case ENODEV:
      return "장치가 연결되어 있지 않습니다";
    case ENOTEMPTY:
      return "폴더가 비어 있지 않습니다";
    case EINVAL:
      return "파일 이름이나 설정이 올바르지 않습니다";
    case EBADF:
      return "파일이 열려 있지 않습니다";
    default:
      // For example, errno 122 without its own text gives "알 수 없는 오류 (오류 번호 122)".
      return "알 수 없는 오류 (오류 번호 " + std::to_string(e) + ")";
  }
}

std::string ErrorText(const std::string& path, int errorNumber) {
  return path + " 파일을 저장할 수 없습니다 (" + ReasonText(errorNumber) + ")";
}

ReplacingFile::ReplacingFile(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::fail(int errorNumber) {
  // Only the first failure is kept, and a zero errno becomes EIO so that a failure is never read
  // as success.
  if (!error_) error_ = errorNumber ? errorNumber : EIO;
}

int CreateTemporaryBeside(const std::string& path, int flags, unsigned mode, std::string* name) {
  // Up to 100 random names are tried when a name is taken; any other open error returns -1 at once
  // with errno intact.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + std::string(kTempMark) + RandomTail();
    const int fd = ::open(candidate.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd >= 0) {
      *name = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

std::string ReplacingFile::open() {
  // A second open, or an open after finishing, returns the EBUSY text without recording an error,
  // so the object's state stays as it was.
  if (fd_ >= 0 || prepared_ || committed_) return ErrorText(path_, EBUSY);
  // A path ending in '/' names no file, so it is refused with ENOENT before anything is created.
  if (path_.empty() || path_.back() == '/') {
    fail(ENOENT);
    return ErrorText(path_, error_);
  }
  // The new file keeps the old one's permissions; a new one gets the usual.
  struct stat st;
  // stat follows links, so the permissions copied are those of the file a link points to.
  const bool existed = ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  fd_ = CreateTemporaryBeside(path_, O_WRONLY, 0666, &temp_);
  if (fd_ < 0) {
    fail(errno);
    return ErrorText(path_, error_);
  }
  // Only the permission and special bits (07777) are copied; 0666 at creation is still reduced by
  // the umask.
  if (existed) ::fchmod(fd_, st.st_mode & 07777);
  buffer_.reserve(kBufferBytes);
  return {};
}

bool ReplacingFile::flushBuffer() {
  if (error_) return false;
  // The buffer is cleared even when the write fails, and the error stops all later writes.
  if (const int e = WriteFully(fd_, buffer_.data(), buffer_.size())) fail(e);
  buffer_.clear();
  return !error_;
}

bool ReplacingFile::write(const void* data, size_t n) {
  if (fd_ < 0) fail(EBADF);
  if (error_) return false;
  const char* p = static_cast<const char*>(data);
  // Up to 65536 bytes are gathered first. With 60000 bytes buffered, a write of 10000 flushes and
  // then buffers the 10000; a write of 100000 flushes and then goes straight to the file. A total
  // of exactly 65536 is still buffered.
  if (buffer_.size() + n > kBufferBytes) {
    if (!flushBuffer()) return false;
    if (n >= kBufferBytes) {
      if (const int e = WriteFully(fd_, p, n)) fail(e);
      return !error_;
    }
  }
  buffer_.insert(buffer_.end(), p, p + n);
  return true;
}

bool ReplacingFile::finish(bool sync) {
  // Repeated calls only report the first outcome, because prepared_ blocks a second flush and
  // close.
  if (prepared_) return !error_;
  prepared_ = true;
  if (fd_ < 0) fail(EBADF);
  if (!error_) flushBuffer();
  if (sync && !error_ && ::fsync(fd_) != 0) fail(errno);
  if (fd_ >= 0 && ::close(fd_) != 0) fail(errno);
  // The descriptor is dropped even when close fails, so the destructor never closes it again.
  fd_ = -1;
  return !error_;
}

std::string ReplacingFile::prepare() {
  if (finish(true)) return {};
  // On failure the temporary file is removed and temp_ is cleared, so neither the destructor nor
  // rename touches the name again.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  return ErrorText(path_, error_);
}

std::string ReplacingFile::release() {
  // Returns empty when there is nothing to hand over; setting committed_ stops the destructor from
  // removing the file.
  if (!prepared_ || error_ || committed_) return {};
  committed_ = true;  // nothing left to do for this object
  return temp_;
}

bool ReplacingFile::rename() {
  if (!error_) {
    // Only kCreateOnly needs the no-replace rename; kReplace uses a plain rename, which replaces
    // the target atomically.
    const int e = mode_ == Mode::kCreateOnly ? RenameNoReplace(temp_, path_)
                                             : (::rename(temp_.c_str(), path_.c_str()) == 0 ? 0 : errno);
    if (e) fail(e);
  }
  if (error_) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  committed_ = true;
  return true;
}

std::string ReplacingFile::commit() {
  if (const std::string error = prepare(); !error.empty()) return error;
  // prepare succeeds after release too, so committed_ here means the file was handed over and must
  // not be renamed.
  if (committed_) return {};  // released: the temporary file is another's now
  if (!rename()) return ErrorText(path_, error_);
  SyncFolder(path_);
  return {};
}

std::string ReplacingFile::commitReplaced() {
  // Buffered bytes are discarded and the file is reopened read-only, so finish's flush writes
  // nothing and its fsync applies to whatever the name now holds. If prepare has already run,
  // finish returns early and nothing is synced.
  if (fd_ >= 0) ::close(fd_);
  buffer_.clear();
  fd_ = -1;
  if (temp_.empty()) fail(EBADF);
  if (!error_ && (fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC)) < 0) fail(errno);
  return commit();
}

Batch::~Batch() {
  // Files are listed here only until commit swaps them out, so this removes just those never
  // committed.
  for (const Waiting& w : pending_) ::unlink(w.temp.c_str());
}

std::string Batch::add(const std::string& path, std::string_view data) {
  ReplacingFile out(path);
  if (std::string error = out.open(); !error.empty()) return error;
  // The result can be ignored because a failed write leaves error_ set, and finish reports it.
  out.write(data.data(), data.size());
  if (!out.finish(false)) return ErrorText(path, out.error_);  // the object removes its file
  pending_.push_back({out.temp_, path});
  // Without this, the destructor of out would remove the file that the batch now owns.
  out.committed_ = true;  // the temporary file is the batch's now
  return {};
}

std::string Batch::commit(size_t* renamed) {
  std::vector<Waiting> waiting;
  // Swapping first empties pending_, so the destructor and a later commit never act on these files
  // again.
  waiting.swap(pending_);
  std::string firstError;
  const auto note = [&firstError](const std::string& path, int e) {
    if (firstError.empty()) firstError = ErrorText(path, e);
  };
  // Each folder is opened once: one sync of its file system puts every file
  // written there on disk before any of them takes its name, the renames go
  // through it, and it is synced itself when they are done.
  struct Folder {
    std::string path;
    int fd;
  };
  std::vector<Folder> folders;
  size_t moved = 0;
  for (const Waiting& w : waiting) {
    const std::string folder = FolderOf(w.path);
    auto at = std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.path == folder; });
    if (at == folders.end()) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // A folder that cannot be opened or synced is stored with fd -1. Its files are then removed
      // without a new note, so one error text covers the whole folder.
      if (fd < 0 || ::syncfs(fd) != 0) {
        note(folder, errno);
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
      at = folders.insert(folders.end(), {folder, fd});
    }
    // The temporary file is always its target's name plus a tail in the same folder, so both names
    // are resolved against that folder's descriptor.
    if (at->fd >= 0 && ::renameat(at->fd, NameOf(w.temp), at->fd, NameOf(w.path)) == 0) {
      ++moved;
      continue;
    }
    if (at->fd >= 0) note(w.path, errno);
    ::unlink(w.temp.c_str());
  }
  for (const Folder& f : folders) {
    if (f.fd < 0) continue;
    ::fsync(f.fd);
    ::close(f.fd);
  }
  // moved counts only successful renames; removed files are not counted.
  if (renamed) *renamed = moved;
  return firstError;
}

std::string WriteWholeFile(const std::string& path, std::string_view data, Mode mode, int* errorNumber) {
  ReplacingFile out(path, mode);
  std::string error = out.open();
  if (error.empty()) {
    out.write(data.data(), data.size());
    error = out.commit();
  }
  // The errno is passed on even when open failed, so a caller gets both the text and the number.
  if (errorNumber) *errorNumber = out.errorNumber();
  return error;
}

bool IsLeftoverName(std::string_view name, std::string_view suffix) {
  const size_t tail = kTempMark.size() + kTempTail;
  // tail is 8 + 6 = 14. "x.jpg.omrtmp-Ab3dE9" has 19 characters, more than 4 + 14, so it can
  // match; ".jpg.omrtmp-Ab3dE9" has exactly 18 and is refused because nothing precedes the suffix.
  if (name.size() <= suffix.size() + tail) return false;
  const std::string_view head = name.substr(0, name.size() - tail);
  if (name.substr(head.size(), kTempMark.size()) != kTempMark || !head.ends_with(suffix)) return false;
  return IsTail(name.substr(name.size() - kTempTail));
}

bool IsTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTempMark);
  // A mark at position 0 has no target name before it, so it is not counted.
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  if (IsTail(rest)) return true;
  // libzip's own temporary file: a dot and six more characters.
  return rest.size() == 2 * kTempTail + 1 && IsTail(rest.substr(0, kTempTail)) && rest[kTempTail] == '.' &&
         IsTail(rest.substr(kTempTail + 1));
}

std::string LeftoverFinalName(std::string_view name) {
  const size_t tail = kTempMark.size() + kTempTail;
  // This removes the 14-character mark and tail; a name of 14 characters or fewer gives an empty
  // string.
  return std::string(name.substr(0, name.size() > tail ? name.size() - tail : 0));
}

std::vector<std::string> FindLeftovers(const std::string& folder, std::string_view suffix) {
  return RegularFilesNamed(folder, [suffix](std::string_view name) { return IsLeftoverName(name, suffix); });
}

size_t RemoveLeftovers(const std::string& folder) {
  // Without this check, RegularFilesNamed would scan the working directory for an empty folder.
  if (folder.empty()) return 0;
  size_t removed = 0;
  for (const std::string& name : RegularFilesNamed(folder, IsTemporaryName))
    if (::unlink(InFolder(folder, name).c_str()) == 0) ++removed;
  return removed;
}

std::string PutInPlace(const std::string& tempPath, const std::string& path) {
  // The folder is synced only after a successful rename, so the new name itself is on disk.
  if (const int e = RenameNoReplace(tempPath, path)) return ErrorText(path, e);
  SyncFolder(path);
  return {};
}

}  // namespace safefile
