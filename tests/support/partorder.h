#pragma once
// Workbook packages with their parts in another order, as other programs save
// them: a picture before the sheet, or the sheet last. Made with libzip from
// a workbook the program can load.
#include <zip.h>

#include <random>
#include <string>
#include <vector>

// Copies the package `from` to `to`: first a stored picture part of
// pictureBytes (none when 0), then every part but the worksheets, then the
// worksheets when sheetsLast, otherwise the parts in their order. False on
// any failure.
inline bool WriteReorderedPackage(const std::string& from, const std::string& to, size_t pictureBytes,
                                  bool sheetsLast) {
  int code = 0;
  zip_t* in = zip_open(from.c_str(), ZIP_RDONLY, &code);
  if (!in) return false;
  zip_t* out = zip_open(to.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  bool ok = out != nullptr;
  std::string picture(pictureBytes, '\0');
  std::mt19937 random(7);  // noise does not deflate: the part keeps its size
  for (char& c : picture) c = char(random());
  if (ok && pictureBytes > 0) {
    zip_source_t* s = zip_source_buffer(out, picture.data(), picture.size(), 0);
    const zip_int64_t i = s ? zip_file_add(out, "xl/media/image1.png", s, 0) : -1;
    ok = i >= 0 && zip_set_file_compression(out, zip_uint64_t(i), ZIP_CM_STORE, 0) == 0;
    if (i < 0 && s) zip_source_free(s);
  }
  const zip_int64_t n = zip_get_num_entries(in, 0);
  std::vector<zip_int64_t> order;
  for (int pass = 0; pass < 2; ++pass)
    for (zip_int64_t i = 0; i < n; ++i) {
      const bool sheet = std::string(zip_get_name(in, zip_uint64_t(i), 0)).rfind("xl/worksheets/", 0) == 0;
      if ((pass == 0) == (!sheetsLast || !sheet)) order.push_back(i);
    }
  for (zip_int64_t i : order) {
    if (!ok) break;
    zip_source_t* s = zip_source_zip(out, in, zip_uint64_t(i), 0, 0, -1);
    ok = s && zip_file_add(out, zip_get_name(in, zip_uint64_t(i), 0), s, 0) >= 0;
    if (!ok && s) zip_source_free(s);
  }
  ok = out && (ok ? zip_close(out) == 0 : (zip_discard(out), false));
  zip_discard(in);
  return ok;
}
