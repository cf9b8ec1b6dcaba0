/*
 * Opens a libzip archive over a private heap copy of a buffer, and pack() closes it (which
 * rewrites that buffer source) and reads the result back from the source. After pack() or a failed
 * open, za_ is null.
 */
#include "platform/zip/memarchive.h"

#include <cstdlib>
#include <cstring>

namespace zipkit {

MemoryArchive::MemoryArchive(const void* data, size_t size, bool readOnly) {
  void* copy = size > 0 ? std::malloc(size) : nullptr;
  if (size > 0 && !copy) return;
  if (copy) std::memcpy(copy, data, size);
  zip_error_t err;
  zip_error_init(&err);
  // freep is 1 only when there is a copy, so an empty input gives a source with no buffer to free.
  src_ = zip_source_buffer_create(copy, size, copy ? 1 : 0, &err);
  if (!src_) {
    std::free(copy);
  } else if (!(za_ = zip_open_from_source(src_, readOnly ? ZIP_RDONLY : 0, &err))) {
    zip_source_free(src_);  // frees the copy
    src_ = nullptr;
  } else {
    // The archive owns one reference; this second one keeps src_ alive after zip_close so packInto
    // can read from it.
    zip_source_keep(src_);  // read back after the archive is closed
  }
  zip_error_fini(&err);
}

MemoryArchive::~MemoryArchive() {
  if (za_) zip_discard(za_);
  if (src_) zip_source_free(src_);
}

bool MemoryArchive::packInto(const std::function<void*(size_t)>& sized) {
  if (!za_) return false;
  const bool closed = zip_close(za_) == 0;
  if (!closed) zip_discard(za_);
  // Nulled on both paths, so a second pack() returns false and the destructor has no archive left
  // to discard.
  za_ = nullptr;
  if (!closed || zip_source_open(src_) != 0) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  bool ok = zip_source_stat(src_, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
  if (ok) {
    void* out = sized(size_t(st.size));
    ok = st.size == 0 || zip_source_read(src_, out, st.size) == zip_int64_t(st.size);
  }
  zip_source_close(src_);
  return ok;
}

bool MemoryArchive::pack(std::string& out) {
  return packInto([&out](size_t n) -> void* {
    out.resize(n);
    return out.data();
  });
}

bool MemoryArchive::pack(std::vector<uint8_t>& out) {
  return packInto([&out](size_t n) -> void* {
    out.resize(n);
    return out.data();
  });
}

}  // namespace zipkit
