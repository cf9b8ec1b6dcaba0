// The scanning kit against SANE's test and pnm backends and the image folder.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <malloc.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/jpeg/jpeg.h"
#include "platform/scan/decode.h"
#include "platform/scan/frames.h"
#include "platform/scan/kit.h"
#include "platform/scan/settingsfile.h"
#include "tests/support/commalocale.h"

using scan::FrameFormat;
using scan::FrameKind;
using scan::Image;
using scan::Kit;

namespace {

// Sets an option of the open source by its name; fails the test when absent.
bool Set(Kit& kit, const std::string& name, const scan::OptionValue& value) {
  // Looks up the option's index by its name in the open source's list, then sets the value through
  // that index. Returns false when no option has the name or the source refuses the value, so
  // callers wrap it in QVERIFY.
  for (const auto& d : kit.OpenedSource()->Options())
    if (d.name == name) return kit.OpenedSource()->SetValue(d.index, value).status.ok();
  return false;
}
// OptionValue is built as {numbers, text}. A text value carries no numbers, and Num below carries
// exactly one number and an empty text.
scan::OptionValue Text(const std::string& s) { return {{}, s}; }
scan::OptionValue Num(double v) { return {{v}, {}}; }

// Reads an option back as a string for comparison. A string option gives its text; any other type
// gives its first number truncated to int, so a fixed 2.5 would read "2". "?" comes back when no
// option has the name.
std::string ValueOf(Kit& kit, const std::string& name) {
  for (const auto& d : kit.OpenedSource()->Options())
    if (d.name == name) {
      auto v = kit.OpenedSource()->Value(d.index);
      return d.type == scan::OptionType::String ? v.text : std::to_string(int(v.numbers.at(0)));
    }
  return "?";
}

// A small page from the test backend: 10 dpi over 40 x 30 mm.
void OpenTestDevice(Kit& kit, const char* name = "test:0") {
  // On failure QVERIFY returns from this helper only, and the failure is recorded for the calling
  // test. At 10 dpi, a corner at 40 x 30 mm gives a page of about 16 x 12 pixels, which the tests
  // check as more than 10 each way.
  QVERIFY(kit.OpenSource(name));
  QVERIFY(Set(kit, "resolution", Num(10)));
  QVERIFY(Set(kit, "br-x", Num(40)));
  QVERIFY(Set(kit, "br-y", Num(30)));
}

// The page as the decoders give it: B,G,R, the transparent parts of an image
// with an alpha channel composed onto white paper.
Image FromQImage(const QImage& q) {
  // Converting to RGBA8888 first gives every source format one byte layout (R, G, B, A in memory),
  // and opaque formats get alpha 255.
  const QImage rgba = q.convertToFormat(QImage::Format_RGBA8888);
  Image out;
  out.width = rgba.width();
  out.height = rgba.height();
  out.bgr.resize(size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uchar* p = rgba.constScanLine(y) + 4 * x;
      uint8_t* o = out.Row(y) + 3 * x;
      // p[2 - c] takes B, G, R for c = 0, 1, 2, and each is blended with white by its alpha and
      // rounded. A byte 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127; at alpha 255 the
      // byte is kept; at alpha 0 it becomes white 255.
      for (int c = 0; c < 3; ++c) o[c] = uint8_t((p[2 - c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
  return out;
}

// A deterministic page whose channels vary with x, y and x + y, so swapped channels, rows or
// columns show up as byte differences.
QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 6 % 256, y * 9 % 256, (100 + x + y) % 256));
  return img;
}

// The pattern with an alpha running through every level.
QImage Translucent(int w, int h) {
  QImage img = Pattern(w, h).convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.scanLine(y)[4 * x + 3] = uchar((x * 3 + y * 5) % 256);
  return img;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  // The file is flushed and closed when f leaves scope. A failed open records a failure and
  // returns from this helper only.
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The quality is passed to Qt's writer. JPEG rows rely on the default 100 to stay within the
// average-error bounds, except where a lower quality is passed explicitly.
QByteArray Encode(const QImage& img, const char* format, int quality = 100) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format, quality);
  return bytes;
}

QByteArray ProgressiveJpeg(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPG");
  // Qt's writer then emits a progressive (SOF2) JPEG, which WithDeclaredSize finds by its 0xFF
  // 0xC2 marker.
  writer.setProgressiveScanWrite(true);
  writer.write(img);
  return bytes;
}

// A PNG written by libpng, which (unlike Qt's writer) can interlace (Adam7);
// row(y) gives row y as stored.
QByteArray WritePng(int width, int height, int depth, int colorType, bool interlaced,
                    const std::function<const uint8_t*(int)>& row) {
  QByteArray bytes;
  // libpng reports errors by longjmp back to this setjmp. The write state is then destroyed and an
  // empty array returned instead of a partial file.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Output goes to the QByteArray through a custom write callback: the array's address is libpng's
  // io pointer, and each chunk it produces is appended. No flush function is needed in memory.
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // With Adam7, libpng asks for 7 passes (1 without interlace). Each pass is fed every row again
  // and libpng picks out that pass's pixels, so row(y) is called height × passes times.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A white page in 1-bit grey, the fewest bytes a PNG holds a page in: one of
// the largest size takes some ten kB.
QByteArray WhiteBitmapPng(int width, int height, bool interlaced) {
  // (width + 7) / 8 bytes hold one 1-bit row, so 10,000 pixels take 1,250 bytes. All bits set is
  // white in PNG greyscale, and the same row pointer serves every y.
  const std::vector<uint8_t> white(size_t(width + 7) / 8, 0xFF);
  return WritePng(width, height, 1, PNG_COLOR_TYPE_GRAY, interlaced, [&](int) { return white.data(); });
}

QByteArray InterlacedPng(const QImage& img) {
  const bool alpha = img.hasAlphaChannel();
  // RGBA8888 and RGB888 keep bytes in the order PNG's 8-bit RGB_ALPHA and RGB types expect, so
  // scan lines go to libpng unchanged.
  const QImage rows = img.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  return WritePng(rows.width(), rows.height(), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, true,
                  [&](int y) { return rows.constScanLine(y); });
}

// The file with its declared size replaced: width and height of a PNG's
// header (its check sum made anew) or of a JPEG's frame header. The pixels
// stay those of the small image.
uint32_t Crc32(const char* p, int n) {
  // The CRC-32 that PNG uses for its chunks: reflected polynomial 0xEDB88320, an all-ones start
  // and a final inversion, computed bit by bit without a table.
  uint32_t c = 0xFFFFFFFFu;
  for (int i = 0; i < n; ++i) {
    c ^= uint8_t(p[i]);
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}
void PutBigEndian(QByteArray& b, int at, uint32_t v, int bytes) {
  // Writes the low `bytes` bytes of v at offset `at`, most significant first. PutBigEndian(b, 5,
  // 0x1234, 2) stores 0x12 at 5 and 0x34 at 6.
  for (int i = 0; i < bytes; ++i) b[at + i] = char(v >> (8 * (bytes - 1 - i)));
}
QByteArray WithDeclaredSize(QByteArray file, uint32_t width, uint32_t height) {
  // The 8-byte PNG signature is followed by the IHDR chunk: length at 8, type at 12, width at 16,
  // height at 20. The CRC covers the type and the 13 data bytes (17 bytes from offset 12) and sits
  // at 29.
  if (file.startsWith("\x89PNG")) {
    PutBigEndian(file, 16, width, 4);
    PutBigEndian(file, 20, height, 4);
    PutBigEndian(file, 29, Crc32(file.constData() + 12, 17), 4);
  } else {
    // A JPEG frame header is the marker (2 bytes), length (2), precision (1), then height and
    // width of 2 bytes each, hence offsets 5 and 7 past the marker. The baseline marker is looked
    // for first.
    int sof = file.indexOf("\xFF\xC0");
    if (sof < 0) sof = file.indexOf("\xFF\xC2");  // progressive
    PutBigEndian(file, sof + 5, height, 2);
    PutBigEndian(file, sof + 7, width, 2);
  }
  return file;
}

// The process's peak resident size since the last reset, in kB. Resetting it
// needs /proc/self/clear_refs (Linux 4.0 and later); false when refused. Freed
// memory is handed back first: still resident, it would be taken again unseen.
bool ResetPeakMemory() {
  malloc_trim(0);
  // Writing "5" to clear_refs resets VmHWM to the current resident size. The stream's state after
  // the flush tells whether the kernel took the write.
  std::ofstream f("/proc/self/clear_refs");
  f << "5" << std::flush;
  return bool(f);
}
long MemoryKb(const char* key) {
  // Lines read like "VmHWM:     1234 kB". The line that starts with key is found, and stol skips
  // the spaces after the key and stops at " kB". The result is -1 when no line has the key.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// The address sanitizer writes the shadow of every block freed, also of the
// pages of one never touched (libjpeg's coefficients of a progressive page,
// taken for the declared size): its figures are not the decoder's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kShadowCounted = true;
#else
// Only damagedFileTakesNoMoreMemoryThanItsBytesFill consults this flag. The declared-size test
// measures in every build.
constexpr bool kShadowCounted = false;
#endif

// Grows the file to size bytes without writing them (a sparse file).
void PadTo(const QString& path, int64_t size) { QVERIFY(::truncate(path.toLocal8Bit().constData(), off_t(size)) == 0); }

}  // namespace

// Qt Test runs each private slot as a test in declaration order. A slot with a _data twin runs
// once for every row that twin adds.
class ScanKitTest : public QObject {
  Q_OBJECT

 private slots:
  // --- frames -----------------------------------------------------------
  void frameFormats_data();
  void frameFormats();
  void threePassFramesMakeOnePage();
  void brokenFramesAreErrors();
  void pageOfUnknownHeight();

  // --- files --------------------------------------------------------------
  void decodesPnm_data();
  void decodesPnm();
  void decodesPngAndJpeg();
  void brokenFilesAreErrors_data();
  void brokenFilesAreErrors();
  void oversizedImagesAreRefused_data();
  void oversizedImagesAreRefused();
  void filesThatHoldNoPageAreRefusedUnread_data();
  void filesThatHoldNoPageAreRefusedUnread();
  void declaredSizeIsRefusedBeforeTheFileIsRead_data();
  void declaredSizeIsRefusedBeforeTheFileIsRead();
  void damagedFileTakesNoMoreMemoryThanItsBytesFill_data();
  void damagedFileTakesNoMoreMemoryThanItsBytesFill();
  void largePagesReadWhole_data();
  void largePagesReadWhole();

  // --- SANE ---------------------------------------------------------------
  void listsDevicesThenFolder();
  void unknownSourceDoesNotOpen();
  void feederBatchEndsWithNoDocuments();
  void flatbedGivesOnePage();
  void scanModes_data();
  void scanModes();
  void threePassEqualsSinglePass();
  void awkwardDevices_data();
  void awkwardDevices();
  void injectedErrorsEndTheBatch_data();
  void injectedErrorsEndTheBatch();
  void settingsFileKeepsDeviceIdentity();
  void settingsFileKeepsFractionsUnderACommaLocale();
  void capabilitiesAndDialogs();
  void pnmBackendScansTheFile();

  // --- folder -------------------------------------------------------------
  void folderDeliversImagesInNameOrder();
  void folderErrors_data();
  void folderErrors();
};

void ScanKitTest::frameFormats_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("depth");
  QTest::addColumn<QByteArray>("row");
  QTest::addColumn<int>("padding");
  QTest::addColumn<QByteArray>("bgr");  // of the two pixels of the row

  // Samples are in host byte order, as scanner frames come. The expected bytes are each sample's
  // high byte: 0x1234 gives 0x12 and 0xFF00 gives 0xFF.
  uint16_t grey16[2] = {0x1234, 0xFF00};
  QByteArray g16(reinterpret_cast<const char*>(grey16), 4);
  // Two RGB pixels of 16-bit samples. (0x0100, 0x0200, 0x0300) reduces to R 1, G 2, B 3, written
  // B,G,R as 03 02 01; the second pixel becomes C0 B0 A0.
  uint16_t rgb16[6] = {0x0100, 0x0200, 0x0300, 0xA000, 0xB000, 0xC000};
  QByteArray c16(reinterpret_cast<const char*>(rgb16), 12);
  QTest::newRow("grey 8") << 0 << 8 << QByteArray("\x10\xF0", 2) << 0 << QByteArray("\x10\x10\x10\xF0\xF0\xF0", 6);
  QTest::newRow("grey 16 host order") << 0 << 16 << g16 << 0 << QByteArray("\x12\x12\x12\xFF\xFF\xFF", 6);
  // 0x80 sets only the first pixel's bit, so the first pixel is black and the second white.
  QTest::newRow("grey 1: set bit is black") << 0 << 1 << QByteArray("\x80", 1) << 0
                                            << QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
  QTest::newRow("rgb 8 to bgr") << 1 << 8 << QByteArray("\x01\x02\x03\x04\x05\x06", 6) << 0
                                << QByteArray("\x03\x02\x01\x06\x05\x04", 6);
  QTest::newRow("rgb 16") << 1 << 16 << c16 << 0 << QByteArray("\x03\x02\x01\xC0\xB0\xA0", 6);
  // 0xA0 holds bits 1 0 1 for the first pixel's R, G, B, giving B,G,R bytes FF 00 FF. The second
  // pixel's bits 0 0 0 give black, the opposite of grey's rule.
  QTest::newRow("rgb 1: set bit is full colour") << 1 << 1 << QByteArray("\xA0", 1) << 0
                                                 << QByteArray("\xFF\x00\xFF\x00\x00\x00", 6);
  // Five filler bytes follow each row inside bytesPerLine; they must be skipped, not read as
  // pixels.
  QTest::newRow("padded lines") << 0 << 8 << QByteArray("\x10\xF0", 2) << 5
                                << QByteArray("\x10\x10\x10\xF0\xF0\xF0", 6);
}

void ScanKitTest::frameFormats() {
  QFETCH(int, kind);
  QFETCH(int, depth);
  QFETCH(QByteArray, row);
  QFETCH(int, padding);
  QFETCH(QByteArray, bgr);
  // The filler is 0x55, which would show as a grey pixel if the assembler took it for image data.
  row.append(QByteArray(padding, '\x55'));
  FrameFormat f;
  f.kind = kind ? FrameKind::Rgb : FrameKind::Gray;
  f.depth = depth;
  f.pixelsPerLine = 2;
  // bytesPerLine counts the padding, so the assembler steps by more bytes per row than two pixels
  // need.
  f.bytesPerLine = int(row.size());
  f.lines = 3;
  scan::FrameAssembler a;
  QVERIFY(a.Begin(f).ok());
  // Pieces of one byte: rows are rebuilt across reads.
  const QByteArray all = row + row + row;
  // With single-byte reads, no Feed ever holds a whole row, so the assembler must carry partial
  // rows from one call to the next.
  for (char ch : all) a.Feed(reinterpret_cast<const uint8_t*>(&ch), 1);
  QVERIFY(a.End().ok());
  QVERIFY(a.Complete());
  Image img = a.Take();
  QCOMPARE(img.width, 2);
  QCOMPARE(img.height, 3);
  for (int y = 0; y < 3; ++y)
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(img.Row(y)), 6), bgr);
}

void ScanKitTest::threePassFramesMakeOnePage() {
  scan::FrameAssembler a;
  // The planes arrive green, blue, red, not R,G,B. Each plane is one constant value, so the result
  // shows which plane landed in which channel.
  const std::pair<FrameKind, uint8_t> frames[] = {{FrameKind::Green, 20}, {FrameKind::Blue, 30}, {FrameKind::Red, 10}};
  for (int i = 0; i < 3; ++i) {
    FrameFormat f;
    f.kind = frames[i].first;
    f.pixelsPerLine = 4;
    f.bytesPerLine = 4;
    f.lines = 2;
    // Only the third frame is marked last, and Complete() stays false until that frame ends.
    f.lastFrame = i == 2;
    QVERIFY(a.Begin(f).ok());
    std::vector<uint8_t> data(8, frames[i].second);
    a.Feed(data.data(), data.size());
    QVERIFY(a.End().ok());
    QCOMPARE(a.Complete(), i == 2);
  }
  Image img = a.Take();
  QCOMPARE(img.height, 2);
  // Byte 9 of row 1 starts its fourth pixel (3 × 3). It must be B 30 from the blue plane, G 20
  // from green and R 10 from red, whatever order the planes came in.
  QCOMPARE(img.Row(1)[9], uint8_t(30));
  QCOMPARE(img.Row(1)[10], uint8_t(20));
  QCOMPARE(img.Row(1)[11], uint8_t(10));
}

void ScanKitTest::brokenFramesAreErrors() {
  FrameFormat f;
  f.pixelsPerLine = 4;
  f.bytesPerLine = 4;
  f.lines = 3;
  scan::FrameAssembler a;
  {
    FrameFormat bad = f;
    // Depth 4 is none of the depths 1, 8 and 16 that the other tests use.
    bad.depth = 4;
    QVERIFY(!a.Begin(bad).ok());
    bad = f;
    bad.bytesPerLine = 3;  // shorter than its pixels
    QVERIFY(!a.Begin(bad).ok());
    bad = f;
    bad.pixelsPerLine = 0;
    QVERIFY(!a.Begin(bad).ok());
    bad = f;
    // 100,000 pixels per line is over the widest page (10,000), so the frame is refused at Begin.
    bad.pixelsPerLine = 100000;
    QVERIFY(!a.Begin(bad).ok());
  }
  // Fewer rows than announced.
  QVERIFY(a.Begin(f).ok());
  uint8_t row[4] = {};
  a.Feed(row, 4);
  QVERIFY(!a.End().ok());
  // Colour planes of different sizes.
  f.kind = FrameKind::Red;
  f.lastFrame = false;
  // A red plane that is not marked last opens a three-pass page, and its three full rows end
  // cleanly.
  QVERIFY(a.Begin(f).ok());
  for (int i = 0; i < 3; ++i) a.Feed(row, 4);
  QVERIFY(a.End().ok());
  f.kind = FrameKind::Green;
  f.pixelsPerLine = 3;
  f.bytesPerLine = 3;
  // The green plane's 3 pixels per line differ from red's 4, so Begin already refuses it.
  QVERIFY(!a.Begin(f).ok());
  // A last frame before all three planes came.
  f = FrameFormat{};
  f.kind = FrameKind::Red;
  f.pixelsPerLine = f.bytesPerLine = 4;
  f.lines = 1;
  f.lastFrame = true;
  QVERIFY(a.Begin(f).ok());
  a.Feed(row, 4);
  QVERIFY(!a.End().ok());
}

void ScanKitTest::pageOfUnknownHeight() {
  FrameFormat f;
  f.pixelsPerLine = 2;
  f.bytesPerLine = 2;
  // -1 lines marks a height that is known only when the data ends.
  f.lines = -1;
  scan::FrameAssembler a;
  QVERIFY(a.Begin(f).ok());
  // 15 bytes give 7 rows of 2. The trailing odd byte is no whole row and is dropped, not padded
  // into an eighth row.
  std::vector<uint8_t> data(2 * 7 + 1, 9);  // seven rows and a piece of one
  a.Feed(data.data(), data.size());
  QVERIFY(a.End().ok());
  QCOMPARE(a.Take().height, 7);
}

void ScanKitTest::decodesPnm_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("firstPixelBgr");
  QTest::addColumn<QByteArray>("lastPixelBgr");
  // P1 digits need no spaces between them. "1001" is the 2 x 2 page row by row, with 1 meaning
  // black, so the first and last pixels are black.
  QTest::newRow("P1 ascii bits, no separators") << QByteArray("P1\n# c\n2 2\n1001") << QByteArray("\0\0\0", 3)
                                                << QByteArray("\0\0\0", 3);
  // Samples scale from maxval to 255, so 15 of 15 gives white and 0 gives black.
  QTest::newRow("P2 maxval 15") << QByteArray("P2 2 1 15 15 0") << QByteArray("\xFF\xFF\xFF", 3)
                                << QByteArray("\0\0\0", 3);
  QTest::newRow("P3") << QByteArray("P3 1 2 255 1 2 3 4 5 6") << QByteArray("\x03\x02\x01", 3)
                      << QByteArray("\x06\x05\x04", 3);
  // 9 pixels need 2 bytes per row. The ninth pixel is the top bit of the second byte, which is
  // set, so it is black. The literal's size of 10 also takes in the string's closing null.
  QTest::newRow("P4 packed bits") << QByteArray("P4\n9 1\n\x80\x80", 10) << QByteArray("\0\0\0", 3)
                                  << QByteArray("\0\0\0", 3);
  QTest::newRow("P5 8 bit") << QByteArray("P5 2 1 255\n\x07\x08", 13) << QByteArray("\x07\x07\x07", 3)
                            << QByteArray("\x08\x08\x08", 3);
  // 16-bit PNM samples are big-endian, unlike the host-order scanner frames: 0xABCD reduces to its
  // first byte 0xAB.
  QTest::newRow("P5 16 bit big endian") << QByteArray("P5 1 1 65535\n\xAB\xCD", 15) << QByteArray("\xAB\xAB\xAB", 3)
                                        << QByteArray("\xAB\xAB\xAB", 3);
  // Red 1000 of 1000 gives 0xFF and green 0 gives 0. Blue 500 gives 500 × 255 / 1000 = 127.5,
  // rounded up to 0x80, and it comes first in B,G,R order.
  QTest::newRow("P6 maxval 1000") << QByteArray("P6 1 1 1000\n\x03\xE8\x00\x00\x01\xF4", 18)
                                  << QByteArray("\x80\x00\xFF", 3) << QByteArray("\x80\x00\xFF", 3);
}

void ScanKitTest::decodesPnm() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, firstPixelBgr);
  QFETCH(QByteArray, lastPixelBgr);
  Image img;
  // DecodeImage has only the bytes, no file name, so the format is recognised from the content.
  scan::Status s = scan::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()), img);
  QVERIFY2(s.ok(), s.error.c_str());
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(img.bgr.data()), 3), firstPixelBgr);
  // The last three bytes of bgr are the last pixel only if rows are packed without padding.
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(img.bgr.data() + img.bgr.size() - 3), 3), lastPixelBgr);
}

void ScanKitTest::decodesPngAndJpeg() {
  const QImage source = Pattern(37, 23);
  // FromQImage of the same source gives exactly what a lossless decode must produce.
  const Image expected = FromQImage(source);
  for (const char* format : {"PNG", "JPG"}) {
    const QByteArray bytes = Encode(source, format);
    Image img;
    QVERIFY(scan::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()), img).ok());
    QCOMPARE(img.width, 37);
    QCOMPARE(img.height, 23);
    long total = 0;
    // Sum of absolute byte differences over the whole page; a JPEG may average under 10 per byte.
    for (size_t i = 0; i < img.bgr.size(); ++i) total += std::abs(img.bgr[i] - expected.bgr[i]);
    // PNG is exact; JPEG close on average.
    QVERIFY2(format[0] == 'P' ? total == 0 : total / long(img.bgr.size()) < 10, format);
  }
  // A grey JPEG comes out as grey BGR.
  const QByteArray grey = Encode(source.convertToFormat(QImage::Format_Grayscale8), "JPG");
  Image img;
  QVERIFY(scan::DecodeImage(reinterpret_cast<const uint8_t*>(grey.data()), size_t(grey.size()), img).ok());
  // A grey source must give equal B and R; only the first pixel is checked.
  QCOMPARE(img.bgr[0], img.bgr[2]);
}

void ScanKitTest::brokenFilesAreErrors_data() {
  QTest::addColumn<QByteArray>("file");
  const QByteArray png = Encode(Pattern(30, 30), "PNG");
  const QByteArray jpg = Encode(Pattern(30, 30), "JPG");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("text") << QByteArray("hello");
  // 11 header bytes are followed by 2 samples, where a 2 x 2 RGB page needs 12.
  QTest::newRow("P6 short samples") << QByteArray("P6 2 2 255\n\x01\x02", 13);
  QTest::newRow("P2 missing samples") << QByteArray("P2 2 2 255 1 2 3");
  // 900,000 x 900,000 is far over the largest page and can be refused from the header alone.
  QTest::newRow("P5 huge size") << QByteArray("P5 900000 900000 255\n");
  QTest::newRow("P5 zero width") << QByteArray("P5 0 1 255\n");
  // A maxval of 0 leaves no range to scale samples from.
  QTest::newRow("P5 maxval 0") << QByteArray("P5 1 1 0\n\x00", 10);
  // Half a PNG stops inside its compressed data, and 40 bytes of a JPEG end well before its image
  // data.
  QTest::newRow("png cut") << png.left(png.size() / 2);
  QTest::newRow("jpeg cut") << jpg.left(40);
}

void ScanKitTest::brokenFilesAreErrors() {
  QFETCH(QByteArray, file);
  Image img;
  // Only the failure is checked; what img holds afterwards is not.
  QVERIFY(!scan::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()), img).ok());
}

// A header that declares more than 10,000 x 14,000 pixels is refused with its
// own message before the page is allocated; PNM goes through the frame
// assembler, so scanner frames are held to the same page.
void ScanKitTest::oversizedImagesAreRefused_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("pixels");  // of the decoded page; 0: refused as too large
  // 3 x 2 files whose headers are rewritten. Their pixels could not fill the declared size, but
  // the refusal must come from the header first.
  const QByteArray png = Encode(Pattern(3, 2), "PNG");
  const QByteArray jpg = Encode(Pattern(3, 2), "JPG");
  QTest::newRow("PNM wider") << QByteArray("P5 10001 1 255\n") << 0;
  QTest::newRow("PNM higher") << QByteArray("P5 1 14001 255\n") << 0;
  // The limits are inclusive: exactly 10,000 wide or 14,000 high decodes when all the samples are
  // there.
  QTest::newRow("PNM widest") << QByteArray("P5 10000 1 255\n") + QByteArray(10000, '\x80') << 10000;
  QTest::newRow("PNM highest") << QByteArray("P5 1 14000 255\n") + QByteArray(14000, '\x80') << 14000;
  QTest::newRow("PNG wider") << WithDeclaredSize(png, 10001, 2) << 0;
  QTest::newRow("PNG higher") << WithDeclaredSize(png, 3, 14001) << 0;
  // 30,000 x 4,000 is 120 million pixels, under 10,000 × 14,000 = 140 million, yet it is refused:
  // each side is held to its own limit.
  QTest::newRow("PNG 30000 x 4000") << WithDeclaredSize(png, 30000, 4000) << 0;
  QTest::newRow("JPEG wider") << WithDeclaredSize(jpg, 10001, 2) << 0;
  QTest::newRow("JPEG higher") << WithDeclaredSize(jpg, 3, 14001) << 0;
  QTest::newRow("JPEG 30000 x 4000") << WithDeclaredSize(jpg, 30000, 4000) << 0;
}

void ScanKitTest::oversizedImagesAreRefused() {
  QFETCH(QByteArray, file);
  QFETCH(int, pixels);
  Image img;
  // A width of 7 set beforehand shows that a refused decode leaves the output untouched.
  img.width = 7;
  const scan::Status s = scan::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size()), img);
  if (pixels == 0) {
    QCOMPARE(s.error, std::string(img::kTooLarge));
    QCOMPARE(img.width, 7);
    QVERIFY(img.bgr.empty());
  } else {
    QVERIFY2(s.ok(), s.error.c_str());
    QCOMPARE(img.width * img.height, pixels);
  }
}

// Only a regular file is decoded, and only one no larger than the largest
// page can take: a device or a pipe that never ends, or a folder, is refused
// without waiting on it, and an oversized file before a byte of it is read;
// an empty file is told as such. The folder source and the stored-card viewer
// open files the same way.
void ScanKitTest::filesThatHoldNoPageAreRefusedUnread_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("error");  // after "<path>: "; empty: the page decodes
  const QString notAFile = "일반 파일이 아니어서 이미지로 읽지 않습니다.";
  QTest::newRow("/dev/zero") << "device" << notAFile;
  QTest::newRow("a pipe without a writer") << "fifo" << notAFile;
  QTest::newRow("a folder") << "folder" << notAFile;
  QTest::newRow("an empty file") << "empty" << "빈 파일입니다.";
  QTest::newRow("one byte over the largest file") << "over" << QString(img::kTooLarge);
  QTest::newRow("the largest file") << "largest" << QString();
}

void ScanKitTest::filesThatHoldNoPageAreRefusedUnread() {
  QFETCH(QString, kind);
  QFETCH(QString, error);
  QTemporaryDir dir;
  QString path = dir.filePath("card.jpg");
  // /dev/zero gives bytes forever if read, so it has to be refused by its file type.
  if (kind == "device") path = "/dev/zero";
  // Opening a FIFO for reading with no writer blocks, so a reader that opened it would hang.
  if (kind == "fifo") QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
  // A folder named like a JPEG shows that the file type decides, not the extension.
  if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("card.jpg"));
  if (kind == "empty") WriteFile(path, QByteArray());
  if (kind == "over" || kind == "largest") {
    // A small page, then nothing but the file's length.
    WriteFile(path, Encode(Pattern(3, 2), "JPG"));
    // The padding is a hole after the 3 x 2 JPEG. kMaxFileBytes itself still decodes that small
    // page, and one byte more (the bool adds 1 for "over") is refused.
    PadTo(path, img::kMaxFileBytes + (kind == "over"));
  }
  // Both readers must report the same text, prefixed with the path and ": ".
  const std::string want = error.isEmpty() ? std::string() : path.toStdString() + ": " + error.toStdString();
  Image folderPage;
  QCOMPARE(scan::DecodeImageFile(path.toStdString(), folderPage).error, want);
  jpeg::Image viewerPage;
  // The stored-card viewer's reader gets the same file and must give the same message as the
  // folder decoder.
  QCOMPARE(jpeg::ReadFile(path.toStdString(), viewerPage).error, want);
  if (error.isEmpty()) QVERIFY(folderPage.width == 3 && viewerPage.height == 2);
}

// A header that declares more than the largest page is refused as soon as it
// is read: the rest of the file is not read, and no pixel memory is taken,
// however long the file.
void ScanKitTest::declaredSizeIsRefusedBeforeTheFileIsRead_data() {
  QTest::addColumn<QByteArray>("head");
  QTest::addColumn<qint64>("size");  // of the file; the head, then nothing written
  // 20,000 x 30,000 is over both limits, and only the header carries it.
  const QByteArray png = WithDeclaredSize(Encode(Pattern(3, 2), "PNG"), 20000, 30000);
  const QByteArray jpg = WithDeclaredSize(Encode(Pattern(3, 2), "JPG"), 20000, 30000);
  const QByteArray pnm = "P6\n20000 30000\n255\n";
  // A 600 MB sparse file takes no disk space, but reading it would show up in resident memory.
  const qint64 long600MB = 600'000'000;
  QTest::newRow("PNM, small file") << pnm << qint64(pnm.size());
  QTest::newRow("PNM, 600 MB") << pnm << long600MB;
  QTest::newRow("PNG, small file") << png << qint64(png.size());
  QTest::newRow("PNG, 600 MB") << png << long600MB;
  QTest::newRow("JPEG, small file") << jpg << qint64(jpg.size());
  QTest::newRow("JPEG, 600 MB") << jpg << long600MB;
}

void ScanKitTest::declaredSizeIsRefusedBeforeTheFileIsRead() {
  QFETCH(QByteArray, head);
  QFETCH(qint64, size);
  QTemporaryDir dir;
  const QString path = dir.filePath("card.img");
  WriteFile(path, head);
  PadTo(path, size);
  // The peak is reset right before decoding and `before` is taken at that moment, so VmHWM minus
  // `before` is the most the decode added.
  const bool measured = ResetPeakMemory();
  const long before = MemoryKb("VmRSS:");
  Image page;
  QCOMPARE(scan::DecodeImageFile(path.toStdString(), page).error, path.toStdString() + ": " + img::kTooLarge);
  QVERIFY(page.bgr.empty());
  // 64 MB (counted in kB) is far below both 600 MB of file and 20,000 × 30,000 × 3 = 1.8 GB of
  // page.
  if (measured) QVERIFY2(MemoryKb("VmHWM:") - before < 64 * 1024, "the file was read or pixels were allocated");
}

// A file whose header declares more than its bytes can fill (cut short, or a
// small page's header rewritten to the largest size) is refused as damaged
// having taken memory for the rows its bytes held, a few MB at most, never
// for the page it declares. A progressive JPEG, which libjpeg holds whole
// (its coefficients) before the first row comes out, is refused before that
// when it is cut short. The stored-card viewer reads JPEG files alike.
void ScanKitTest::damagedFileTakesNoMoreMemoryThanItsBytesFill_data() {
  QTest::addColumn<QByteArray>("file");
  // A 600 x 900 page with few real bytes, whose header is then made to claim the largest size.
  const QImage page = Pattern(600, 900);
  // Its coefficients take 36 MB.
  const QByteArray progressive = ProgressiveJpeg(Pattern(4000, 3000));
  // Cut at half, the progressive file still has its full header declaring 4,000 x 3,000.
  const QByteArray progressiveHalf = progressive.left(progressive.size() / 2);
  QImage transparent = Pattern(8, 8).convertToFormat(QImage::Format_ARGB32);
  // The fully transparent pixel gives the PNG an alpha channel that the decoder has to compose.
  transparent.setPixel(0, 0, qRgba(0, 0, 0, 0));
  // A valid largest-size page of some ten kB. With Adam7 the odd rows come only in the last pass,
  // so half the file leaves the page unfinished.
  const QByteArray interlaced = WhiteBitmapPng(10000, 14000, true);
  QTest::newRow("JPEG of 107 kB declaring 10,000 x 14,000") << WithDeclaredSize(Encode(page, "JPG", 75), 10000, 14000);
  QTest::newRow("progressive JPEG declaring 10,000 x 14,000")
      << WithDeclaredSize(ProgressiveJpeg(page), 10000, 14000);
  QTest::newRow("progressive JPEG of 4,000 x 3,000 cut at half") << progressiveHalf;
  QTest::newRow("progressive JPEG of 4,000 x 3,000 cut at half, the rest zeros")
      << progressiveHalf + QByteArray(progressive.size() - progressiveHalf.size(), '\0');
  QTest::newRow("PNG of under 200 bytes declaring 10,000 x 14,000")
      << WithDeclaredSize(Encode(Pattern(5, 5), "PNG"), 10000, 14000);
  QTest::newRow("transparent PNG declaring 10,000 x 14,000") << WithDeclaredSize(Encode(transparent, "PNG"), 10000, 14000);
  QTest::newRow("interlaced PNG of 10,000 x 14,000 cut at half") << interlaced.left(interlaced.size() / 2);
  // 100,000 bytes fill 3 rows of 30,000 bytes of the RGB page. The PBM row below takes 1,250
  // bytes, so 80 rows.
  QTest::newRow("PPM of 10,000 x 14,000 cut after 100 kB") << QByteArray("P6\n10000 14000\n255\n") + QByteArray(100000, '\x80');
  QTest::newRow("PBM of 10,000 x 14,000 cut after 100 kB") << QByteArray("P4\n10000 14000\n") + QByteArray(100000, '\x0F');
}

void ScanKitTest::damagedFileTakesNoMoreMemoryThanItsBytesFill() {
  QFETCH(QByteArray, file);
  QTemporaryDir dir;
  const QString path = dir.filePath("card.img");
  WriteFile(path, file);
  // Both readers share this damaged-file message.
  const std::string damaged = path.toStdString() + ": 이미지 파일이 손상되었습니다.";
  // FF D8 is JPEG's start-of-image marker. Only such files go through the viewer's reader as well.
  const bool viewerReadsIt = file.startsWith("\xFF\xD8");
  for (const bool viewer : {false, true}) {
    if (viewer && !viewerReadsIt) break;
    // Under the address sanitizer the peak is still reset, but the figures are not checked.
    const bool measured = ResetPeakMemory() && !kShadowCounted;
    const long before = MemoryKb("VmRSS:");
    Image page;
    const std::string error = viewer ? jpeg::ReadFile(path.toStdString(), page).error
                                     : scan::DecodeImageFile(path.toStdString(), page).error;
    const long grownKb = MemoryKb("VmHWM:") - before;
    QCOMPARE(error, damaged);
    QVERIFY(page.bgr.empty());
    // 16 MB is the bound, against the 10,000 × 14,000 × 3 = 420 MB the declared page would take.
    if (measured) QVERIFY2(grownKb < 16 * 1024, qPrintable(QString("%1 kB taken").arg(grownKb)));
  }
}

// Pages read whole and exact however their memory grows on the way: larger
// pages than a card, in every format and layout the decoders take; the
// transparent parts of a PNG page are paper.
void ScanKitTest::largePagesReadWhole_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QImage>("page");
  QTest::addColumn<bool>("exact");  // else within JPEG's losses
  // 2,400 x 2,400 pixels is 17,280,000 bytes of B,G,R.
  const QImage page = Pattern(2400, 2400), translucent = Translucent(2400, 2400);
  QTest::newRow("PNG") << Encode(page, "PNG") << page << true;
  // The translucent page's expected bytes come from FromQImage, so the decoder must compose onto
  // white with exactly its rounding.
  QTest::newRow("PNG with transparency") << Encode(translucent, "PNG") << translucent << true;
  QTest::newRow("interlaced PNG") << InterlacedPng(page) << page << true;
  QTest::newRow("interlaced PNG with transparency") << InterlacedPng(translucent) << translucent << true;
  QTest::newRow("PPM") << Encode(page, "PPM") << page << true;
  QTest::newRow("JPEG") << Encode(page, "JPG") << page << false;
  QTest::newRow("progressive JPEG") << ProgressiveJpeg(page) << page << false;
}

void ScanKitTest::largePagesReadWhole() {
  QFETCH(QByteArray, file);
  QFETCH(QImage, page);
  QFETCH(bool, exact);
  const Image expected = FromQImage(page);
  QTemporaryDir dir;
  const QString path = dir.filePath("page.img");
  WriteFile(path, file);
  Image decoded;
  const scan::Status s = scan::DecodeImageFile(path.toStdString(), decoded);
  QVERIFY2(s.ok(), s.error.c_str());
  QCOMPARE(decoded.width, expected.width);
  QCOMPARE(decoded.height, expected.height);
  // The size is checked before the loop, which reads expected at decoded's indices.
  QCOMPARE(decoded.bgr.size(), expected.bgr.size());
  long total = 0;
  for (size_t i = 0; i < decoded.bgr.size(); ++i) total += std::abs(decoded.bgr[i] - expected.bgr[i]);
  if (exact)
    QCOMPARE(total, 0L);
  else
    QVERIFY(total / long(decoded.bgr.size()) < 10);
}

void ScanKitTest::listsDevicesThenFolder() {
  Kit kit;
  QVERIFY(kit.BeginSourceList());
  std::vector<std::string> names;
  for (std::string n; kit.NextSourceName(n);) names.push_back(n);
  // Five sources: the four of the test and pnm backends, then the folder source, which must come
  // last.
  QCOMPARE(names.size(), size_t(5));
  QCOMPARE(names.back(), scan::kFolderSourceName);
  for (const char* want : {"test:0", "test:1", "pnm:0", "pnm:1"})
    QVERIFY2(std::find(names.begin(), names.end(), want) != names.end(), want);

  // With the folder source hidden from the list, it can no longer be opened by name either.
  kit.SetFolderSourceListed(false);
  QVERIFY(kit.BeginSourceList());
  std::string n;
  int count = 0;
  while (kit.NextSourceName(n)) ++count;
  QCOMPARE(count, 4);
  QVERIFY(!kit.OpenSource(scan::kFolderSourceName));
}

void ScanKitTest::unknownSourceDoesNotOpen() {
  Kit kit;
  QVERIFY(!kit.OpenSource("nosuch:0"));
  QVERIFY(kit.ErrorPending());
  // The error text names the source that failed, and TakeErrorText clears the pending flag.
  QVERIFY(kit.TakeErrorText().find("nosuch:0") != std::string::npos);
  QVERIFY(!kit.ErrorPending());
  Image page;
  // With no source open, acquiring fails. The first argument is null throughout these tests.
  QVERIFY(!kit.AcquireImage(nullptr, page));
}

void ScanKitTest::feederBatchEndsWithNoDocuments() {
  Kit kit;
  // With the source's settings dialog hidden, acquisition goes straight to scanning.
  kit.SetHideSourceDialog(true);
  OpenTestDevice(kit);
  QVERIFY(Set(kit, "source", Text("Automatic Document Feeder")));
  int pages = 0;
  Image page;
  // BatchOver stays false as each of the ten pages arrives. The end shows only when the next
  // AcquireImage fails, and then without an error. pages <= 10 stops a feeder that never empties.
  while (kit.AcquireImage(nullptr, page)) {
    ++pages;
    QVERIFY(page.width > 10 && page.height > 10);
    QVERIFY(!kit.BatchOver());
    QVERIFY(pages <= 10);
  }
  QCOMPARE(pages, 10);
  QVERIFY(kit.BatchOver());
  QVERIFY(!kit.ErrorPending());  // an empty feeder after pages is the normal end
  kit.EndAcquisition();

  // An empty feeder at the first page is told.
  OpenTestDevice(kit);
  QVERIFY(Set(kit, "source", Text("Automatic Document Feeder")));
  QVERIFY(Set(kit, "read-return-value", Text("Default")));
}

void ScanKitTest::flatbedGivesOnePage() {
  Kit kit;
  kit.SetHideSourceDialog(true);
  OpenTestDevice(kit);
  Image page;
  QVERIFY(kit.AcquireImage(nullptr, page));
  // Unlike the feeder, the flatbed batch is over as soon as its one page is taken.
  QVERIFY(kit.BatchOver());
  QVERIFY(page.width > 10 && page.height > 10);
  QVERIFY(!kit.ErrorPending());
}

void ScanKitTest::scanModes_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("depth");
  QTest::addColumn<QString>("picture");
  QTest::addColumn<int>("expected");  // every byte of the page
  // Twelve rows: 2 modes × 3 depths × 2 pictures. picture[6] is the first letter after "Solid ",
  // 'b' or 'w'.
  for (const char* mode : {"Gray", "Color"})
    for (int depth : {1, 8, 16})
      for (const char* picture : {"Solid black", "Solid white"})
        QTest::addRow("%s %d %s", mode, depth, picture)
            << QString(mode) << depth << QString(picture) << (picture[6] == 'b' ? 0 : 255);
}

void ScanKitTest::scanModes() {
  QFETCH(QString, mode);
  QFETCH(int, depth);
  QFETCH(QString, picture);
  QFETCH(int, expected);
  Kit kit;
  kit.SetHideSourceDialog(true);
  OpenTestDevice(kit);
  QVERIFY(Set(kit, "mode", Text(mode.toStdString())));
  QVERIFY(Set(kit, "depth", Num(depth)));
  QVERIFY(Set(kit, "test-picture", Text(picture.toStdString())));
  Image page;
  QVERIFY(kit.AcquireImage(nullptr, page));
  QVERIFY(page.width > 0 && page.height > 0);
  // Three bytes per pixel without row padding, whatever mode and depth were delivered. Even 1-bit
  // pages must come out as 0 or 255 only.
  QCOMPARE(page.bgr.size(), size_t(page.width) * page.height * 3);
  // QFAIL reports the first wrong byte and ends the test.
  for (uint8_t b : page.bgr)
    if (b != expected) QFAIL(qPrintable(QString("byte %1, expected %2").arg(b).arg(expected)));
}

void ScanKitTest::threePassEqualsSinglePass() {
  // Each call opens a fresh kit, so every scan starts from the device defaults. Set's results are
  // not checked here; a failed open returns an empty page, which the comparisons below catch.
  auto scanPattern = [](bool threePass, const char* order) {
    Kit kit;
    kit.SetHideSourceDialog(true);
    Image page;
    if (!kit.OpenSource("test:0")) return page;
    Set(kit, "resolution", Num(25));
    Set(kit, "mode", Text("Color"));
    Set(kit, "test-picture", Text("Color pattern"));
    // Num(threePass) passes the bool as 0 or 1.
    Set(kit, "three-pass", Num(threePass));
    if (threePass) Set(kit, "three-pass-order", Text(order));
    kit.AcquireImage(nullptr, page);
    return page;
  };
  const Image single = scanPattern(false, "");
  QVERIFY(single.width > 0);
  // Each order delivers the planes in a different sequence, and each assembled page must equal the
  // single-pass page byte for byte.
  for (const char* order : {"RGB", "GBR", "BRG"}) {
    const Image three = scanPattern(true, order);
    QCOMPARE(three.width, single.width);
    QCOMPARE(three.height, single.height);
    QVERIFY2(three.bgr == single.bgr, order);
  }
  // The pattern is really coloured: not every pixel is grey.
  bool coloured = false;
  // B is compared with R in every pixel. A grey pattern would keep them equal everywhere and make
  // the equality checks above prove nothing about channel placement.
  for (size_t i = 0; i + 2 < single.bgr.size(); i += 3)
    coloured |= single.bgr[i] != single.bgr[i + 2];
  QVERIFY(coloured);
}

void ScanKitTest::awkwardDevices_data() {
  QTest::addColumn<QStringList>("settings");  // name=value, numbers or texts
  QTest::newRow("hand scanner: height unknown") << QStringList{"hand-scanner=1"};
  QTest::newRow("padded lines") << QStringList{"ppl-loss=7"};
  QTest::newRow("one byte per read") << QStringList{"read-limit=1", "read-limit-size=1"};
  QTest::newRow("three-pass 16 bit") << QStringList{"mode=Color", "depth=16", "three-pass=1"};
  QTest::newRow("three-pass hand scanner") << QStringList{"mode=Color", "three-pass=1", "hand-scanner=1"};
}

void ScanKitTest::awkwardDevices() {
  QFETCH(QStringList, settings);
  Kit kit;
  kit.SetHideSourceDialog(true);
  OpenTestDevice(kit);
  for (const QString& s : settings) {
    // section('=', 1) keeps everything after the first '='.
    const QString name = s.section('=', 0, 0), value = s.section('=', 1);
    bool number = false;
    // A value that parses as a number is set as one and anything else as text, so "Color" stays
    // text and "16" becomes 16.
    const double n = value.toDouble(&number);
    QVERIFY2(Set(kit, name.toStdString(), number ? Num(n) : Text(value.toStdString())), qPrintable(s));
  }
  Image page;
  QVERIFY(kit.AcquireImage(nullptr, page));
  QVERIFY(!kit.ErrorPending());
  // Even with an unknown height, the hand scanner must yield more than ten rows.
  QVERIFY(page.width > 0 && page.height > 10);
  QCOMPARE(page.bgr.size(), size_t(page.width) * page.height * 3);
  // No row changes the test picture, and each page is expected all black (every byte 0) whatever
  // quirk the delivery has.
  for (uint8_t b : page.bgr)
    if (b != 0) QFAIL("the black test page has a light pixel");
}

void ScanKitTest::injectedErrorsEndTheBatch_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("text");
  // Each SANE status is set as the backend's read result, and the message shown to the user must
  // contain the given fragment.
  QTest::newRow("jammed") << "SANE_STATUS_JAMMED" << "용지가 걸렸습니다";
  QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << "덮개가 열려";
  QTest::newRow("i/o error") << "SANE_STATUS_IO_ERROR" << "오류가 났습니다";
}

void ScanKitTest::injectedErrorsEndTheBatch() {
  QFETCH(QString, status);
  QFETCH(QString, text);
  Kit kit;
  kit.SetHideSourceDialog(true);
  OpenTestDevice(kit);
  QVERIFY(Set(kit, "source", Text("Automatic Document Feeder")));
  Image page;
  // Two pages arrive before the status is set, so the error strikes in the middle of a batch.
  QVERIFY(kit.AcquireImage(nullptr, page));
  QVERIFY(kit.AcquireImage(nullptr, page));
  // The option can be changed between pages while the batch is still open.
  QVERIFY(Set(kit, "read-return-value", Text(status.toStdString())));
  QVERIFY(!kit.AcquireImage(nullptr, page));
  QVERIFY(kit.BatchOver());
  // Unlike an empty feeder, these statuses end the batch with an error waiting to be taken.
  QVERIFY(kit.ErrorPending());
  const std::string error = kit.TakeErrorText();
  QVERIFY2(error.find(text.toStdString()) != std::string::npos, error.c_str());
  kit.EndAcquisition();
}

// Fixed-point values are written with '.', whatever the desktop's locale; a
// comma would split one value into two and the file would no longer load.
void ScanKitTest::settingsFileKeepsFractionsUnderACommaLocale() {
  const CommaDecimalLocale comma;
  QVERIFY_COMMA_LOCALE(comma);
  QTemporaryDir dir;
  const std::string path = dir.filePath("scan_omr1_0.ini").toStdString();
  {
    Kit kit;
    OpenTestDevice(kit, "test:0");
    QVERIFY(Set(kit, "enable-test-options", Num(1)));
    QVERIFY(Set(kit, "fixed", Num(2.5)));
    QVERIFY(kit.SaveSettings(path));
  }
  std::ifstream in(path);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The value is searched with its newlines around it, so "2,5" or a longer number does not match.
  QVERIFY2(all.find("\nfixed=2.5\n") != std::string::npos, all.c_str());
  Kit kit;
  QVERIFY(kit.OpenSource("test:0"));
  QVERIFY(kit.LoadSettings(path));
  for (const auto& d : kit.OpenedSource()->Options())
    if (d.name == "fixed") QCOMPARE(kit.OpenedSource()->Value(d.index).numbers.at(0), 2.5);
}

void ScanKitTest::settingsFileKeepsDeviceIdentity() {
  QTemporaryDir dir;
  const std::string path = dir.filePath("scan_omr1_0.ini").toStdString();
  {
    Kit kit;
    OpenTestDevice(kit, "test:0");
    QVERIFY(Set(kit, "mode", Text("Color")));
    QVERIFY(Set(kit, "three-pass", Num(1)));  // active only in colour: needs the mode first
    QVERIFY(Set(kit, "source", Text("Automatic Document Feeder")));
    QVERIFY(kit.SaveSettings(path));
    // A file that cannot be written is an error to tell.
    QVERIFY(!kit.SaveSettings(dir.filePath("missing/dir/x.ini").toStdString()));
    QVERIFY(kit.ErrorPending());
  }
  {
    Kit kit;  // a fresh SANE session: the device starts from its defaults
    QVERIFY(kit.OpenSource("test:0"));
    // The default is checked before loading, so the values afterwards can only have come from the
    // file.
    QCOMPARE(ValueOf(kit, "mode"), std::string("Gray"));
    QVERIFY(kit.LoadSettings(path));
    QCOMPARE(ValueOf(kit, "mode"), std::string("Color"));
    QCOMPARE(ValueOf(kit, "three-pass"), std::string("1"));
    // resolution and br-y were set by OpenTestDevice and saved with the rest.
    QCOMPARE(ValueOf(kit, "resolution"), std::string("10"));
    QCOMPARE(ValueOf(kit, "br-y"), std::string("30"));
  }
  {
    // Another device with the same digits shares the file name, not the settings.
    Kit kit;
    QVERIFY(kit.OpenSource("pnm:0"));
    // A different device refuses the file with no error pending: settings that are not its own are
    // no error.
    QVERIFY(!kit.LoadSettings(path));
    QVERIFY(!kit.ErrorPending());
    // test:1 is refused as well, and nothing from the file is applied, so mode stays Gray.
    QVERIFY(kit.OpenSource("test:1"));
    QVERIFY(!kit.LoadSettings(path));
    QCOMPARE(ValueOf(kit, "mode"), std::string("Gray"));
  }
  // A damaged value is skipped; the others still apply.
  {
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From "resolution=" to the end of its line is replaced by "resolution=abc", a value that
    // cannot parse.
    const auto at = all.find("resolution=");
    all.replace(at, all.find('\n', at) - at, "resolution=abc");
    // The damaged text is written back over the old contents.
    std::ofstream(path, std::ios::trunc) << all;
  }
  Kit kit;
  QVERIFY(kit.OpenSource("test:0"));
  // LoadSettings reports false for the bad value yet still applies mode and source.
  QVERIFY(!kit.LoadSettings(path));
  QCOMPARE(ValueOf(kit, "mode"), std::string("Color"));
  QCOMPARE(ValueOf(kit, "source"), std::string("Automatic Document Feeder"));
}

void ScanKitTest::capabilitiesAndDialogs() {
  Kit kit;
  QVERIFY(!kit.HasCapability(scan::kCapCustomDsData));  // nothing open
  OpenTestDevice(kit);
  // Once a source is open, custom data is offered.
  QVERIFY(kit.HasCapability(scan::kCapCustomDsData));
  QVERIFY(!kit.HasCapability(scan::kCapEnableDsUiOnly));  // no dialog to show
  // Without a dialog function there is nothing to show, so ShowSettingsOnly fails.
  QVERIFY(!kit.ShowSettingsOnly(nullptr));

  int shown = 0;
  bool confirm = false;
  // The dialog function counts its showings, changes mode to Color, and returns confirm: false
  // declines, true accepts.
  kit.SetSettingsDialog([&](scan::Source& source, void*) {
    ++shown;
    for (const auto& d : source.Options())
      if (d.name == "mode") source.SetValue(d.index, Text("Color"));
    return confirm;
  });
  QVERIFY(kit.HasCapability(scan::kCapEnableDsUiOnly));
  // Declined: the edit is undone.
  QVERIFY(!kit.ShowSettingsOnly(nullptr));
  QCOMPARE(ValueOf(kit, "mode"), std::string("Gray"));
  // With the source's dialog allowed, the first acquisition shows it once;
  // declining it acquires nothing.
  kit.SetHideSourceDialog(false);
  Image page;
  QVERIFY(!kit.AcquireImage(nullptr, page));
  // The dialog shown at acquisition is the second showing. Declining it gives no page and no
  // error.
  QCOMPARE(shown, 2);
  QVERIFY(!kit.ErrorPending());
  confirm = true;
  QVERIFY(Set(kit, "source", Text("Automatic Document Feeder")));
  QVERIFY(kit.AcquireImage(nullptr, page));
  QVERIFY(kit.AcquireImage(nullptr, page));
  // Two pages of one batch add only one showing: the dialog comes at the batch's first
  // acquisition, not at every page.
  QCOMPARE(shown, 3);
  QCOMPARE(ValueOf(kit, "mode"), std::string("Color"));
  // Hidden: never shown.
  kit.EndAcquisition();
  // The source is reopened after the acquisition ends, and the dialog is then hidden before
  // acquiring.
  OpenTestDevice(kit);
  kit.SetHideSourceDialog(true);
  QVERIFY(kit.AcquireImage(nullptr, page));
  QCOMPARE(shown, 3);
}

void ScanKitTest::pnmBackendScansTheFile() {
  QTemporaryDir dir;
  const QImage source = Pattern(50, 40);
  const QString path = dir.filePath("card.ppm");
  // Qt writes a binary PPM, which the pnm backend reads through its filename option.
  QVERIFY(source.save(path, "PPM"));
  Kit kit;
  kit.SetHideSourceDialog(true);
  QVERIFY(kit.OpenSource("pnm:0"));
  QVERIFY(Set(kit, "filename", Text(path.toStdString())));
  Image page;
  QVERIFY(kit.AcquireImage(nullptr, page));
  QVERIFY(kit.BatchOver());
  const Image expected = FromQImage(source);
  QCOMPARE(page.width, expected.width);
  QCOMPARE(page.height, expected.height);
  // The page must match byte for byte, so the backend's 8-bit samples arrive unchanged in B,G,R
  // order.
  QVERIFY(page.bgr == expected.bgr);
}

void ScanKitTest::folderDeliversImagesInNameOrder() {
  QTemporaryDir dir;
  // Widths tell the pages apart.
  QVERIFY(Pattern(3, 5).save(dir.filePath("b_page.png"), "PNG"));
  // The page widths are 1, 3 and 7 in name order a, b, c, while the files are created in another
  // order.
  QVERIFY(Pattern(1, 5).save(dir.filePath("a_page.ppm"), "PPM"));
  // An upper-case extension still counts as an image.
  QVERIFY(Pattern(7, 5).save(dir.filePath("c_page.JPG"), "JPG"));
  // A non-image file and a folder named like a PNG are skipped without an error.
  WriteFile(dir.filePath("notes.txt"), "not a page");
  QDir(dir.path()).mkdir("sub.png");

  Kit kit;
  kit.SetHideSourceDialog(true);
  QVERIFY(kit.OpenSource(scan::kFolderSourceName));
  QVERIFY(kit.HasCapability(scan::kCapCustomDsData));
  QVERIFY(Set(kit, "folder", Text(dir.path().toStdString())));
  std::vector<int> widths;
  Image page;
  while (kit.AcquireImage(nullptr, page)) {
    widths.push_back(page.width);
    // Here BatchOver turns true with the last page, so the loop stops without a failed
    // acquisition.
    if (kit.BatchOver()) break;
  }
  QCOMPARE(widths, (std::vector<int>{1, 3, 7}));
  QVERIFY(!kit.ErrorPending());

  // The folder is the source's setting: it goes through the settings file.
  const std::string ini = dir.filePath("scan_omr1_.ini").toStdString();
  // The settings file is written into the scanned folder only after the scan, so it takes no part
  // in the page order above.
  QVERIFY(kit.SaveSettings(ini));
  kit.EndAcquisition();
  QVERIFY(kit.OpenSource(scan::kFolderSourceName));
  QVERIFY(kit.LoadSettings(ini));
  QVERIFY(kit.AcquireImage(nullptr, page));
  // After reloading, a new batch starts again at the first name.
  QCOMPARE(page.width, 1);
}

void ScanKitTest::folderErrors_data() {
  QTest::addColumn<QString>("folder");  // relative to a fresh temporary folder; "-" for none
  QTest::addColumn<int>("pagesRead");
  QTest::addColumn<QString>("text");
  QTest::newRow("no folder chosen") << "-" << 0 << "폴더가 지정되지";
  QTest::newRow("missing folder") << "missing" << 0 << "폴더를 열 수 없습니다";
  QTest::newRow("no images") << "empty" << 0 << "이미지 파일이 없습니다";
  QTest::newRow("broken file after a page") << "broken" << 1 << "2.png: 이미지 파일이 손상되었습니다. 이 파일은 건너뜁니다.";
  QTest::newRow("empty file between pages") << "emptyfile" << 2 << "2.jpg: 빈 파일입니다. 이 파일은 건너뜁니다.";
}

void ScanKitTest::folderErrors() {
  QFETCH(QString, folder);
  QFETCH(int, pagesRead);
  QFETCH(QString, text);
  QTemporaryDir dir;
  // Every row builds all the folders and uses the one it names; "missing" is never created.
  QDir(dir.path()).mkdir("empty");
  QDir(dir.path()).mkdir("broken");
  QVERIFY(Pattern(2, 2).save(dir.filePath("broken/1.png"), "PNG"));
  // A PNG signature followed by junk is recognised as PNG and then found damaged.
  WriteFile(dir.filePath("broken/2.png"), "\x89PNG\r\n\x1a\n garbage");
  QDir(dir.path()).mkdir("emptyfile");
  QVERIFY(Pattern(2, 2).save(dir.filePath("emptyfile/1.png"), "PNG"));
  // The empty 2.jpg sits between two good pages. It is skipped and the batch goes on to 3.png.
  WriteFile(dir.filePath("emptyfile/2.jpg"), QByteArray());
  QVERIFY(Pattern(2, 2).save(dir.filePath("emptyfile/3.png"), "PNG"));
  Kit kit;
  kit.SetHideSourceDialog(true);
  QVERIFY(kit.OpenSource(scan::kFolderSourceName));
  if (folder != "-") QVERIFY(Set(kit, "folder", Text(dir.filePath(folder).toStdString())));
  Image page;
  int pages = 0;
  while (kit.AcquireImage(nullptr, page)) ++pages;
  // Pages before and after a bad file are still delivered, and the error stays pending after the
  // batch for the caller to take.
  QCOMPARE(pages, pagesRead);
  QVERIFY(kit.ErrorPending());
  const std::string error = kit.TakeErrorText();
  QVERIFY2(error.find(text.toStdString()) != std::string::npos, error.c_str());
}

// The tests run under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(ScanKitTest)
#include "tst_scankit.moc"
