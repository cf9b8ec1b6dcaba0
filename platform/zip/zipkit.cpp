#include "platform/zip/zipkit.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/safefile/safefile.h"

namespace zipkit {
namespace {

namespace fs = std::filesystem;

struct Candidate {
  std::string path;   // on disk
  std::string entry;  // name inside the archive
  uint64_t size = 0;
  std::time_t modified = 0;
};

// Shared by the sources of one job: the bytes read so far and the caller's callback.
struct Job {
  const Progress* progress = nullptr;
  uint64_t total = 0;
  uint64_t done = 0;
  int lastJob = -1;
  std::string readError;  // the first file that could not be read
  int readErrno = 0;      // and why

  void failedRead(const std::string& path, int errorNumber) {
    if (!readError.empty()) return;
    readError = path;
    readErrno = errorNumber;
  }
};

int Percent(uint64_t part, uint64_t whole) { return whole == 0 ? 100 : int(part * 100 / whole); }

// A file handed to libzip through a source callback, so the job reports which
// file is packed and how far it has come.
struct FileSource {
  Job* job;
  Candidate file;
  std::FILE* f = nullptr;
  uint64_t read = 0;
  int lastFile = -1;
  zip_error_t error;

  void report(const char* name) {
    const Progress& p = *job->progress;
    if (!p) return;
    const int filePct = Percent(read, file.size), jobPct = Percent(job->done, job->total);
    if (!name && filePct == lastFile && jobPct == job->lastJob) return;
    lastFile = filePct;
    job->lastJob = jobPct;
    p(name, filePct, jobPct);
  }

  zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        f = std::fopen(file.path.c_str(), "rb");
        if (!f) {
          job->failedRead(file.path, errno);
          zip_error_set(&error, ZIP_ER_OPEN, errno);
          return -1;
        }
        read = 0;
        report(file.entry.c_str());
        return 0;
      case ZIP_SOURCE_READ: {
        const size_t got = std::fread(data, 1, size_t(len), f);
        if (got < len && std::ferror(f)) {
          job->failedRead(file.path, errno);
          zip_error_set(&error, ZIP_ER_READ, errno);
          return -1;
        }
        read += got;
        job->done += got;
        report(nullptr);
        return zip_int64_t(got);
      }
      case ZIP_SOURCE_CLOSE:
        if (f) std::fclose(f);
        f = nullptr;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = file.size;
        st->mtime = file.modified;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, len);
      case ZIP_SOURCE_FREE:
        if (f) std::fclose(f);
        zip_error_fini(&error);
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<FileSource*>(state)->run(data, len, cmd);
  }
};

std::string CollapseSeparators(const std::string& path) {
  std::string out;
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

int Fail(std::string* error, int status, std::string text) {
  if (error) *error = std::move(text);
  return status;
}

// Why writing the archive failed: the system's reason when it gave one, else
// a general one with libzip's own words after it.
std::string WriteReason(int systemError, const char* libzipWords) {
  if (systemError) return safefile::ReasonText(systemError);
  std::string text = "압축 파일을 쓰는 중 오류가 났습니다";
  if (libzipWords && *libzipWords) text += std::string(" (") + libzipWords + ")";
  return text;
}

// Why an archive's directory could not be read, libzip's own words after it.
std::string ReadReason(int libzipCode, const char* libzipWords) {
  std::string text = libzipCode == ZIP_ER_NOENT                                ? "파일이 없습니다"
                     : libzipCode == ZIP_ER_NOZIP || libzipCode == ZIP_ER_INCONS ? "압축 파일이 아니거나 손상되었습니다"
                                                                                 : "압축 파일을 읽는 중 오류가 났습니다";
  if (libzipWords && *libzipWords) text += std::string(" (") + libzipWords + ")";
  return text;
}

// The system error behind a libzip error, 0 when there is none.
int SystemError(const zip_error_t* ze) {
  return zip_error_system_type(ze) == ZIP_ET_SYS ? zip_error_code_system(ze) : 0;
}

}  // namespace

int ZipFilesByWildcard(const std::string& archivePath, const std::string& wildcard, bool stripPaths,
                       const Progress& progress, std::string* error) {
  if (error) error->clear();
  const std::string pattern = CollapseSeparators(wildcard);
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);

  std::error_code ec;
  const fs::path archive = fs::u8path(archivePath);
  std::vector<Candidate> files;
  const auto unreadableFolder = [&] {
    return Fail(error, kCannotRead, folder + " 폴더를 읽을 수 없습니다 (" + safefile::ReasonText(ec.value()) + ")");
  };
  fs::directory_iterator it(fs::u8path(folder), ec), end;
  if (ec) return unreadableFolder();
  for (; it != end; it.increment(ec)) {
    if (ec) return unreadableFolder();
    const std::string name = it->path().filename().string();
    // Links are not followed: only the folder's own files go in.
    struct stat st;
    if (fnmatch(namePattern.c_str(), name.c_str(), 0) != 0 || ::lstat(it->path().c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    std::error_code same;
    if (fs::equivalent(it->path(), archive, same)) continue;
    Candidate c;
    c.path = it->path().string();
    c.entry = stripPaths ? name : prefix + name;
    while (!c.entry.empty() && c.entry.front() == '/') c.entry.erase(0, 1);
    c.size = uint64_t(st.st_size);
    c.modified = st.st_mtime;
    files.push_back(std::move(c));
  }
  if (files.empty()) return Fail(error, kNoFiles, folder + " 폴더에 압축할 파일이 없습니다");
  std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) { return a.entry < b.entry; });

  // Packed straight to a temporary file beside the archive, never whole in
  // memory; libzip replaces that file whole when it closes, and it is then
  // synced and renamed over the archive like every replaced file. A failure
  // leaves the old archive as it was and no temporary file.
  // The texts give only the reason: the caller names the archive, and the
  // temporary file is no name the user knows.
  safefile::ReplacingFile out(archivePath);
  if (!out.open().empty()) return Fail(error, kCannotWrite, WriteReason(out.errorNumber(), nullptr));
  int code = 0;
  zip_t* za = zip_open(out.tempPath().c_str(), ZIP_TRUNCATE, &code);
  if (!za) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const std::string why = WriteReason(SystemError(&err), zip_error_strerror(&err));
    zip_error_fini(&err);
    return Fail(error, kCannotWrite, why);
  }

  Job job;
  job.progress = &progress;
  for (const Candidate& c : files) job.total += c.size;
  for (Candidate& c : files) {
    auto* state = new FileSource{&job, std::move(c)};
    zip_error_init(&state->error);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(FileSource::Callback, state, &err);
    if (!src) {
      const std::string why = WriteReason(SystemError(&err), zip_error_strerror(&err));
      zip_error_fini(&err);
      zip_error_fini(&state->error);
      delete state;
      zip_discard(za);
      return Fail(error, kCannotWrite, why);
    }
    zip_error_fini(&err);
    const zip_int64_t idx = zip_file_add(za, state->file.entry.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0 || zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6) != 0) {
      if (idx < 0) zip_source_free(src);
      const std::string why = WriteReason(SystemError(zip_get_error(za)), zip_strerror(za));
      zip_discard(za);
      return Fail(error, kCannotWrite, why);
    }
  }
  if (zip_close(za) != 0) {
    const std::string why = WriteReason(SystemError(zip_get_error(za)), zip_strerror(za));
    zip_discard(za);
    if (!job.readError.empty())
      return Fail(error, kCannotRead,
                  job.readError + " 파일을 읽을 수 없습니다 (" + safefile::ReasonText(job.readErrno) + ")");
    return Fail(error, kCannotWrite, why);
  }
  if (!out.commitReplaced().empty()) return Fail(error, kCannotWrite, WriteReason(out.errorNumber(), nullptr));
  if (progress) progress(nullptr, 100, 100);
  return kOk;
}

Directory ReadZipDirectory(const std::string& archivePath) {
  Directory dir;
  int code = 0;
  zip_t* za = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    dir.error = kNotArchive;
    dir.message = ReadReason(code, zip_error_strerror(&err));
    zip_error_fini(&err);
    return dir;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
      dir.entries.clear();
      dir.error = kNotArchive;
      dir.message = ReadReason(zip_error_code_zip(zip_get_error(za)), zip_strerror(za));
      break;
    }
    Entry e;
    if (st.valid & ZIP_STAT_NAME) e.name = st.name;
    if (st.valid & ZIP_STAT_COMP_SIZE) e.compressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
    if (st.valid & ZIP_STAT_MTIME) e.modified = st.mtime;
    dir.entries.push_back(std::move(e));
  }
  zip_discard(za);
  return dir;
}

}  // namespace zipkit
