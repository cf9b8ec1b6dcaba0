#include "core/recordfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/fileutil.h"
#include "core/uihooks.h"
#include "platform/safefile/safefile.h"

namespace {

void WarnOpenFailed(const std::string& path, int err) {
  std::string text = path +
                     " 파일 열기 실패\n\n1. 해당 파일이 있는지 확인\n\n2. 해당 파일의 등록정보(속성)에 "
                     "'읽기전용' 항목이 체크되어 있다면 해제\n\n";
  if (err) text += safefile::ReasonText(err);
  ui::MessageBox(text, "알림", ui::kFlagWarning);
}

void WarnCannotOpen(const std::string& path) {
  ui::MessageBox(path + " 파일을 열 수 없습니다. 프로그램을 종료하시고 연락바랍니다", "", ui::kFlagOk);
}

void ReportWriteFailed(const std::string& path, int err) {
  std::string text = path +
                     " 파일 쓰기 실패\n\n디스크 여유공간이 충분한지 확인 (드라이브/폴더에 쓰기 가능해야 함)\n\n";
  if (err) text += safefile::ReasonText(err);
  ui::MessageBox(text, "오류", ui::kFlagError);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool Seek(std::FILE* fp, int32_t n, int32_t size) {
  return ::fseeko(fp, static_cast<off_t>(n - 1) * size, SEEK_SET) == 0;
}

// Writes the buffer at the current position and pushes it to the system.
int WriteRecord(RecordFile& f) {
  errno = 0;
  if (std::fwrite(f.buffer, static_cast<size_t>(f.recordSize), 1, f.handle) != 1 ||
      std::fflush(f.handle) != 0) {
    int err = errno;
    std::clearerr(f.handle);
    ReportWriteFailed(f.path, err);
    return 0;
  }
  return 1;
}

}  // namespace

std::FILE* RecordFileOpen(RecordFile& f) {
  if (f.handle) RecordFileClose(f);
  // "x": a file that appears between the test and the open is not emptied.
  const char* mode = Exists(f.path) ? "r+b" : "w+bx";
  errno = 0;
  std::FILE* fp = std::fopen(f.path.c_str(), mode);
  // A pipe holds no records: its first read would hold the program waiting
  // for a writer.
  struct stat st;
  if (fp && (::fstat(::fileno(fp), &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    std::fclose(fp);
    fp = nullptr;
    errno = ESPIPE;
  }
  if (!fp) {
    WarnOpenFailed(f.path, errno);
    return nullptr;
  }
  f.handle = fp;
  return fp;
}

int RecordFileClose(RecordFile& f) {
  if (!f.handle) return 0;
  errno = 0;
  int r = std::fclose(f.handle);
  f.handle = nullptr;
  if (r != 0) ReportWriteFailed(f.path, errno);  // data still buffered may be lost
  return r;
}

int RecordFileRead(RecordFile& f, int32_t n) {
  // Never leave an earlier record in the buffer: a caller that writes it back
  // after a failed read must not store another record's bytes.
  std::memset(f.buffer, 0, static_cast<size_t>(f.recordSize));
  if (!f.handle || n < 1 || !Seek(f.handle, n, f.recordSize)) return 0;
  if (std::fread(f.buffer, static_cast<size_t>(f.recordSize), 1, f.handle) != 1) {
    std::clearerr(f.handle);
    std::memset(f.buffer, 0, static_cast<size_t>(f.recordSize));
    return 0;
  }
  return 1;
}

int RecordFileWrite(RecordFile& f, int32_t n) {
  if (!f.handle || n < 1) return 0;
  if (!Seek(f.handle, n, f.recordSize)) {
    ReportWriteFailed(f.path, errno);
    return 0;
  }
  return WriteRecord(f);
}

int RecordFileAppend(RecordFile& f) {
  if (!f.handle) return 0;
  // A stream switching from reading to writing needs a positioning call.
  if (::fseeko(f.handle, 0, SEEK_CUR) != 0) {
    ReportWriteFailed(f.path, errno);
    return 0;
  }
  return WriteRecord(f);
}

bool OpenRecordFile(RecordFile& f, const std::string& path) {
  f.path = path;
  if (RecordFileOpen(f)) return true;
  WarnCannotOpen(path);
  return false;
}

bool CreateBlankRecordFile(const std::string& path, int32_t recordSize, int32_t count) {
  safefile::ReplacingFile out(path, safefile::Mode::kCreateOnly);
  // An empty path (no exam chosen yet) names no folder; the temporary file must
  // not land in the process's working folder.
  if (path.empty() || !out.open().empty()) {
    WarnOpenFailed(path, path.empty() ? ENOENT : out.errorNumber());
    WarnCannotOpen(path);
    return false;
  }
  const std::vector<char> zeros(static_cast<size_t>(recordSize) * count, 0);
  out.write(zeros.data(), zeros.size());
  if (out.commit().empty()) return true;
  if (out.errorNumber() == EEXIST) return true;  // someone else made it meanwhile; it is not ours to replace
  ReportWriteFailed(path, out.errorNumber());
  return false;
}

bool OpenOrCreateRecordFile(RecordFile& f, const std::string& path, int32_t count) {
  if (!Exists(path)) {
    std::memset(f.buffer, 0, static_cast<size_t>(f.recordSize));
    if (!CreateBlankRecordFile(path, f.recordSize, count)) {
      f.path = path;
      RecordFileClose(f);
      return false;
    }
  }
  return OpenRecordFile(f, path);
}
