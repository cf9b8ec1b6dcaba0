#pragma once
// Every file the program replaces (ini files, record files, grade cuts,
// workbooks, card images, scanner settings) is written here: the new content
// goes to a temporary file beside the target, every write, the flush, the sync
// and the close are checked, and only then is it renamed over the target. On
// any failure the temporary file is removed and the old file stays as it was.
// Errors are values with a Korean text; nothing is shown here.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace safefile {

enum class Mode {
  kReplace,     // the new file takes the target's place, existing or not
  kCreateOnly,  // the target must not exist yet; EEXIST when it does
};

// Creates a new file beside path under a name with the program's temporary
// mark, opened with flags | O_CREAT | O_EXCL | O_CLOEXEC. Returns the open
// descriptor and sets *name, or -1 with errno set. What a killed write leaves
// under such a name is found by IsTemporaryName.
int CreateTemporaryBeside(const std::string& path, int flags, unsigned mode, std::string* name);

// "<path> 파일을 저장할 수 없습니다 (<reason>)" for the errno.
std::string ErrorText(const std::string& path, int errorNumber);
// The system's reason for a failed file call in Korean, the same under every
// desktop language ("디스크 여유공간이 부족합니다", ...); an errno without a
// text of its own gives "알 수 없는 오류 (오류 번호 N)". Every reason the
// program shows for an errno comes from here.
std::string ReasonText(int errorNumber);

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path, Mode mode = Mode::kReplace);
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file; empty on success, else the error text.
  std::string open();
  // Queues bytes; false once anything has failed (the rest is ignored).
  bool write(const void* data, size_t n);
  // Writes out, syncs, closes and renames; empty on success, else the error
  // text of the first failure, and the temporary file is gone.
  std::string commit();
  // The first half of commit: writes out, syncs and closes the temporary file,
  // which stays under its temporary name (tempPath()) until commit() renames
  // it. A process killed in between leaves it whole, a leftover that
  // PutInPlace can still move; dropped uncommitted, it is removed.
  std::string prepare();
  // After prepare: the temporary file is no longer this object's to remove or
  // rename; returns its path for PutInPlace.
  std::string release();
  // The same for a temporary file that another writer has replaced whole
  // through tempPath() (libzip writes its archives so): what the name holds
  // now is synced and renamed; nothing written here is kept.
  std::string commitReplaced();

  int errorNumber() const { return error_; }  // errno of the first failure; 0 when none
  const std::string& tempPath() const { return temp_; }

 private:
  friend class Batch;
  bool flushBuffer();
  void fail(int errorNumber);
  // Writes out and closes, syncing first when asked; false on failure.
  bool finish(bool sync);
  // Renames the finished file over the target; false on failure.
  bool rename();

  std::string path_, temp_;
  Mode mode_;
  int fd_ = -1;
  int error_ = 0;
  bool prepared_ = false;
  bool committed_ = false;
  std::vector<char> buffer_;
};

// Many files rebuilt in one run from data stored elsewhere (the report cards):
// each is written whole under its temporary name without a sync of its own;
// commit() then syncs them all with one call of the system, renames each over
// its target and syncs each folder once. No file shows under its name before
// it is whole and on disk, and the run pays one sync instead of two a file.
class Batch {
 public:
  Batch() = default;
  ~Batch();  // removes the temporary files not yet renamed
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Writes the content beside path under a temporary name. Empty on success,
  // else the error text; a failed file leaves nothing behind.
  std::string add(const std::string& path, std::string_view data);
  // Syncs, renames and syncs the folders. Empty when every file took its
  // place, else the error text of the first failure; a file that did not is
  // removed and its target stays as it was. renamed (when given) receives the
  // number of targets replaced.
  std::string commit(size_t* renamed = nullptr);
  size_t pending() const { return pending_.size(); }

 private:
  struct Waiting {
    std::string temp, path;
  };
  std::vector<Waiting> pending_;
};

// The whole content in one call; empty on success, else the error text.
// errorNumber (when given) receives the errno of the failure, 0 on success.
std::string WriteWholeFile(const std::string& path, std::string_view data, Mode mode = Mode::kReplace,
                           int* errorNumber = nullptr);

// Whether name is the temporary file of a write to a file whose name ends in
// suffix ("x.jpg.omrtmp-Ab3dE9" for ".jpg"): what a write killed before its
// rename leaves behind. Only this writer's temporary names have the mark.
bool IsLeftoverName(std::string_view name, std::string_view suffix);
// The name such a leftover was written for ("x.jpg").
std::string LeftoverFinalName(std::string_view leftoverName);
// The leftovers (regular files only) in folder, by name.
std::vector<std::string> FindLeftovers(const std::string& folder, std::string_view suffix);
// Whether name carries this writer's temporary mark in either form a killed
// write leaves: the temporary file itself ("x.xls.omrtmp-Ab3dE9"), or the one
// a writer that replaces it whole puts beside it first (libzip adds its own
// tail: "x.zip.omrtmp-Ab3dE9.k3j4l2").
bool IsTemporaryName(std::string_view name);
// Removes every regular file of folder (not of its sub-folders) whose name
// carries the mark, whatever it was written for: for a folder whose leftovers
// no one puts in place. Returns the number removed.
size_t RemoveLeftovers(const std::string& folder);
// Moves a leftover to the name it was written for, never over a file that is
// there, and syncs the folder; empty on success, else the error text.
std::string PutInPlace(const std::string& tempPath, const std::string& path);

}  // namespace safefile
