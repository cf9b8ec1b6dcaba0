#pragma once
// Binary files of fixed-size records numbered from 1, read and written one
// record at a time through one record buffer. Record n lies at byte offset
// (n - 1) * recordSize; the files have no header.
#include <cstdint>
#include <cstdio>
#include <string>

struct RecordFile {
  RecordFile(int32_t size, void* recordBuffer)
      : recordSize(size), buffer(static_cast<unsigned char*>(recordBuffer)) {}
  ~RecordFile() {
    if (handle) std::fclose(handle);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  std::string path;
  int32_t recordSize;
  unsigned char* buffer;  // recordSize bytes, owned by the file kind's record global
  std::FILE* handle = nullptr;
};

// Opens `path` for update when the file exists and creates it empty when it is
// missing; an existing file is never emptied. Its whole records are read
// whatever its length: a torn tail shorter than one record (a save cut short)
// reads as past the end, and the next write of that record writes it whole.
// On failure warns the user and returns null (the object then has no handle).
std::FILE* RecordFileOpen(RecordFile& f);
// Closes the file when open; the close's result, 0 when not open. A failed
// close (data may be lost) is reported to the user.
int RecordFileClose(RecordFile& f);
// Blanks the buffer, then reads record n into it. Returns 1, or 0 (buffer left
// blank) when not open, n < 1, past the end or on a short read.
int RecordFileRead(RecordFile& f, int32_t n);
// Writes the buffer as record n and flushes it. Returns 1, or 0 when not open,
// n < 1, or the write failed (the failure is reported to the user).
int RecordFileWrite(RecordFile& f, int32_t n);
// Same at the current position.
int RecordFileAppend(RecordFile& f);
// Copies the path in and opens; a failure adds the "cannot open" message.
// True when the file is open.
bool OpenRecordFile(RecordFile& f, const std::string& path);

// Creates the missing file at path holding count zero-filled records, written
// beside it first and then moved into place, so a failure never leaves a short
// file behind. Reports a failure as the opening does; true when created.
bool CreateBlankRecordFile(const std::string& path, int32_t recordSize, int32_t count);

// Opens a record file of a known kind, creating it with count blank records
// when it is missing. A file that exists is only opened.
bool OpenOrCreateRecordFile(RecordFile& f, const std::string& path, int32_t count);
