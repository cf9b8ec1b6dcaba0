#pragma once
// File and folder operations shared by the screens. Paths are UTF-8 with '/'.
#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
// An open C stream that closes itself.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// 1 when path names an existing folder, else 0.
int FolderExists(const std::string& path);

// 1 when path is a file that opens for reading ("rb"), else 0. The program's
// test whether a file exists.
int CanReadFile(const std::string& path);

// fopen with the given mode ("rb", "r+b", "w+b", "at", ...). On failure warns
// under "알림" (why the file may not open and what to check) and returns null.
FileHandle OpenFileWithMessage(const std::string& path, const char* mode);

// Writes size bytes to the descriptor, going on after short and interrupted
// writes. 0 when all are written, else the errno of the failed write.
int WriteFully(int fd, const void* data, size_t size);

// Closes the file when it is open.
void CloseFileIfOpen(FileHandle& file);

// Empties folder: every file and symbolic link in it is deleted, every
// sub-folder emptied the same way and, when removeSubfolders is set, removed.
// Links are deleted, never followed. The folder itself stays, and so does a
// file of its own named keep (not in sub-folders). False when an entry could
// not be removed; an empty path or a missing folder does nothing.
bool CleanFolder(const std::string& folder, bool removeSubfolders, const std::string& keep = {});

// Deletes the file at path when it exists, even when it is write-protected.
// Folders are left alone; nothing is reported.
void DeleteFileForced(const std::string& path);
