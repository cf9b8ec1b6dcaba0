#pragma once
// ZIP archives for the report cards: every file a wildcard matches is packed
// into a new standard archive (deflate, level 6), and an archive's directory
// is read back. Entry names are UTF-8 and carry the language-encoding flag, so
// archive programs show Korean names as they are. Errors are values; nothing
// here shows a window.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zipkit {

// Result codes: 0 success, negative failure.
enum Status : int {
  kOk = 0,
  kNoFiles = -1,       // the wildcard matches no file
  kCannotRead = -2,    // a matched file or the folder cannot be read
  kCannotWrite = -3,   // the archive cannot be written
  kNotArchive = -4,    // the archive cannot be opened or its directory read
};

// Called while packing: fileName is the file being packed (null when only
// the percentages changed), filePercent its share done, jobPercent the share
// of all bytes done (0 to 100).
using Progress = std::function<void(const char* fileName, int filePercent, int jobPercent)>;

// Packs every regular file of the wildcard's folder whose name matches its
// last part (shell patterns: * ? [...]) into a new archive at archivePath,
// replacing one that is there; the archive itself is never packed. Files go
// in by name order. stripPaths names the entries without their folder;
// otherwise they keep the path as the wildcard gives it, without a leading '/'.
// Consecutive separators in the wildcard count as one. The archive is packed
// straight into a temporary file beside it (never whole in memory), synced
// and renamed over the old one: a failure leaves no half archive, no
// temporary file and the old archive as it was.
// error (when given) receives the reason of a failure in Korean (libzip's own
// words, when there are any, follow in parentheses); it names a file only when
// the fault is that file's, never the archive (the caller names it) nor the
// temporary file.
int ZipFilesByWildcard(const std::string& archivePath, const std::string& wildcard, bool stripPaths,
                       const Progress& progress = {}, std::string* error = nullptr);

struct Entry {
  std::string name;              // UTF-8
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  std::time_t modified = 0;      // date and time of the entry, local time
};

struct Directory {
  std::vector<Entry> entries;
  int error = kOk;     // kNotArchive when the directory cannot be read
  std::string message;  // why, in Korean, without the archive's name (as ZipFilesByWildcard's error)
  explicit operator bool() const { return error == kOk; }
};

// The archive's entries in directory order.
Directory ReadZipDirectory(const std::string& archivePath);

}  // namespace zipkit
