// Card images: encoded at the asked quality, read back by Qt's own JPEG
// reader, decoded again by ours; damaged files come back as errors.
#include <QtTest>

#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>

#include "platform/jpeg/jpeg.h"
#include "platform/scan/decode.h"

namespace {

// A page of w x h pixels with rows padded to a multiple of 4 bytes: a red
// left half, a blue right half, a black bar across the middle.
struct Page {
  int width, height;
  ptrdiff_t stride;
  std::vector<uint8_t> bits;
  Page(int w, int h) : width(w), height(h), stride((w * 3 + 3) / 4 * 4), bits(size_t(stride) * h, 0xEE) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bits.data() + y * stride + 3 * x;
        const bool bar = y >= h * 2 / 5 && y < h * 3 / 5;
        p[0] = bar ? 0 : (x < w / 2 ? 0 : 255);  // blue
        p[1] = 0;
        p[2] = bar ? 0 : (x < w / 2 ? 255 : 0);  // red
      }
  }
  jpeg::PageRef ref() const { return {bits.data(), width, height, stride}; }
};

// The first value of the first quantisation table (the luminance DC step).
int FirstQuantStep(const std::vector<uint8_t>& jpg) {
  for (size_t i = 2; i + 5 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xDB) return jpg[i + 5];
  return -1;
}

// A file of several scans, written by libjpeg: libjpeg's standard
// progression (scans 0), one scan per colour (sequential, scans -1), or the
// first scans of the longest progression libjpeg's encoder takes, each
// coefficient of each component alone with its bits sent one by one from bit
// 10 (a grey page takes 704 such scans, a colour one 2,112).
std::vector<uint8_t> MultiScanJpeg(int width, int height, bool grey, int scans) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  std::vector<jpeg_scan_info> script;
  if (scans == 0) jpeg_simple_progression(&c);
  for (int ci = 0; scans < 0 && ci < c.input_components; ++ci) script.push_back({1, {ci}, 0, 63, 0, 0});
  for (int k = 0; scans > 0 && k < 64; ++k)
    for (int ci = 0; ci < c.input_components; ++ci)
      for (int bit = 10; bit >= 0; --bit) script.push_back({1, {ci}, k, k, bit == 10 ? 0 : bit + 1, bit});
  if (scans > 0) script.resize(size_t(scans));
  if (!script.empty()) {
    c.scan_info = script.data();
    c.num_scans = int(script.size());
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(width) * c.input_components);
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t((i * 7 + c.next_scanline * 3) % 251);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return bytes;
}

int ScanCount(const std::vector<uint8_t>& jpg) {
  int n = 0;
  for (size_t i = 0; i + 1 < jpg.size(); ++i) n += jpg[i] == 0xFF && jpg[i + 1] == 0xDA;
  return n;
}

// The error of each decoder the program reads a JPEG with: from memory, the
// stored-card viewer's (from the file) and the folder source's; the file's
// path is cut off the two latter. Empty when all three decoded the page.
QStringList DecodeErrors(const std::vector<uint8_t>& jpg, int width, int height) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("card.jpg").toStdString();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpg.data()), std::streamsize(jpg.size()));
  jpeg::Image memory, viewer, folder;
  QStringList errors;
  for (const auto& [s, page] : {std::pair{jpeg::Decode(jpg.data(), jpg.size(), memory), &memory},
                                std::pair{jpeg::ReadFile(path, viewer), &viewer},
                                std::pair{scan::DecodeImageFile(path, folder), &folder}}) {
    std::string error = s.error;
    if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
    if (s.ok() && (page->width != width || page->height != height)) error = "wrong size";
    if (!s.ok() && !page->bgr.empty()) error += " (with pixels)";
    if (!error.empty()) errors << QString::fromStdString(error);
  }
  return errors;
}

std::vector<uint8_t> ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class TestJpeg : public QObject {
  Q_OBJECT

 private slots:
  void encodesAtQuality_data() {
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("dcStep");  // libjpeg's table scaled: 16 * (200 - 2q) / 100
    QTest::newRow("card images, 75") << 75 << 8;
    QTest::newRow("50") << 50 << 16;
    QTest::newRow("100") << 100 << 1;
  }
  void encodesAtQuality() {
    QFETCH(int, quality);
    QFETCH(int, dcStep);
    const Page page(64, 48);
    std::vector<uint8_t> jpg;
    QVERIFY(jpeg::Encode(page.ref(), quality, jpg).ok());
    QCOMPARE(FirstQuantStep(jpg), dcStep);
  }

  // Written with padded rows, the file reads back in Qt's reader and ours with
  // the colours where they were.
  void writtenFileReadsBack_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("card size") << 850 << 1169;
    QTest::newRow("odd width, padded rows") << 101 << 33;
    QTest::newRow("one pixel") << 1 << 1;
  }
  void writtenFileReadsBack() {
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    const QString path = dir.filePath("310517_0321_1405345.jpg");
    const Page page(width, height);
    QVERIFY(jpeg::WriteFile(path.toStdString(), page.ref(), 75).ok());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"310517_0321_1405345.jpg"});

    QImage qt(path, "JPEG");
    QVERIFY(!qt.isNull());
    QCOMPARE(qt.size(), QSize(width, height));

    jpeg::Image ours;
    const jpeg::Status s = jpeg::ReadFile(path.toStdString(), ours);
    QVERIFY2(s.ok(), s.error.c_str());
    QCOMPARE(ours.width, width);
    QCOMPARE(ours.height, height);
    QCOMPARE(ours.bgr.size(), size_t(width) * height * 3);
    if (width >= 100) {
      const uint8_t* left = ours.Row(height / 10) + 3 * (width / 8);
      const uint8_t* right = ours.Row(height / 10) + 3 * (width * 7 / 8);
      const uint8_t* bar = ours.Row(height / 2) + 3 * (width / 2);
      QVERIFY(left[2] > 200 && left[0] < 50);    // red
      QVERIFY(right[0] > 200 && right[2] < 50);  // blue
      QVERIFY(bar[0] < 40 && bar[1] < 40 && bar[2] < 40);
      const QColor c = qt.pixelColor(width / 8, height / 10);
      QVERIFY(c.red() > 200 && c.blue() < 50);
    }
  }

  void writeReplacesAnExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.jpg");
    { std::ofstream(path.toStdString()) << "old"; }
    QVERIFY(jpeg::WriteFile(path.toStdString(), Page(10, 10).ref(), 75).ok());
    QCOMPARE(QImage(path).size(), QSize(10, 10));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  }

  void writeIntoAMissingFolderFails() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("없는폴더/a.jpg").toStdString();
    const jpeg::Status s = jpeg::WriteFile(path, Page(10, 10).ref(), 75);
    QVERIFY(!s.ok());
    QVERIFY(s.error.find("a.jpg") != std::string::npos);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  }

  void refusesWhatCannotBeEncoded_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("strideDelta");
    QTest::addColumn<int>("quality");
    QTest::newRow("empty") << 0 << 10 << 0 << 75;
    QTest::newRow("stride shorter than a row") << 10 << 10 << -31 << 75;
    QTest::newRow("quality 0") << 10 << 10 << 0 << 0;
    QTest::newRow("quality 101") << 10 << 10 << 0 << 101;
  }
  void refusesWhatCannotBeEncoded() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, strideDelta);
    QFETCH(int, quality);
    const Page page(std::max(width, 1), height);
    jpeg::PageRef ref = page.ref();
    ref.width = width;
    ref.stride += strideDelta;
    std::vector<uint8_t> out;
    QVERIFY(!jpeg::Encode(ref, quality, out).ok());
  }

  // Damaged input comes back as an error; the process goes on and out stays
  // as it was.
  void damagedInputIsAnError_data() {
    QTest::addColumn<int>("cut");     // bytes kept from a good file (-1: all)
    QTest::addColumn<int>("poke");    // offset overwritten with 0xFF 0xD9 pairs (-1: none)
    QTest::addColumn<bool>("decodes");
    QTest::newRow("whole file") << -1 << -1 << true;
    QTest::newRow("header only") << 100 << -1 << false;
    QTest::newRow("two bytes") << 2 << -1 << false;
    QTest::newRow("empty") << 0 << -1 << false;
    QTest::newRow("frame header smashed") << -1 << 2 << false;
  }
  void damagedInputIsAnError() {
    QFETCH(int, cut);
    QFETCH(int, poke);
    QFETCH(bool, decodes);
    std::vector<uint8_t> jpg;
    QVERIFY(jpeg::Encode(Page(40, 30).ref(), 75, jpg).ok());
    if (cut >= 0) jpg.resize(size_t(cut));
    if (poke >= 0)
      for (size_t i = size_t(poke); i + 1 < 40; i += 2) jpg[i] = 0xFF, jpg[i + 1] = 0xD9;
    jpeg::Image out;
    out.width = 7;
    const jpeg::Status s = jpeg::Decode(jpg.data(), jpg.size(), out);
    QCOMPARE(s.ok(), decodes);
    QCOMPARE(out.width, decodes ? 40 : 7);
  }

  // Each scan of a progressive file passes over the whole page: a file of far
  // more scans than an encoder writes is damaged, not a page to spend minutes
  // on. The files an encoder writes decode.
  void fileOfEndlessScansIsDamaged_data() {
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("scans");  // 0: libjpeg's standard progression
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("standard progression, colour") << false << 0 << 10 << true;
    QTest::newRow("standard progression, grey") << true << 0 << 6 << true;
    QTest::newRow("100 scans") << false << 100 << 100 << true;
    QTest::newRow("101 scans") << false << 101 << 101 << false;
    QTest::newRow("grey, every bit of every coefficient alone") << true << 704 << 704 << false;
    QTest::newRow("colour, every bit of every coefficient alone") << false << 2112 << 2112 << false;
  }
  void fileOfEndlessScansIsDamaged() {
    QFETCH(bool, grey);
    QFETCH(int, scans);
    QFETCH(int, written);
    QFETCH(bool, decodes);
    const std::vector<uint8_t> jpg = MultiScanJpeg(300, 200, grey, scans);
    QCOMPARE(ScanCount(jpg), written);
    const QString damaged = "이미지 파일이 손상되었습니다.";
    QCOMPARE(DecodeErrors(jpg, 300, 200), decodes ? QStringList() : QStringList({damaged, damaged, damaged}));
  }

  // A file of several scans is read through before its coefficients are
  // taken: one that ends before its end marker is damaged, whatever follows
  // the cut; what follows the end marker is not read. The memory this spares
  // is measured by the folder source's tests.
  void fileOfSeveralScansMustReachItsEnd_data() {
    QTest::addColumn<int>("scans");  // 0: progressive, -1: one scan per colour
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("decodes");
    for (const int scans : {0, -1}) {
      const char* kind = scans == 0 ? "progressive" : "one scan per colour";
      QTest::addRow("%s, whole", kind) << scans << "" << true;
      QTest::addRow("%s, bytes after its end", kind) << scans << "trailing" << true;
      QTest::addRow("%s, an end marker in its metadata", kind) << scans << "metadata" << true;
      QTest::addRow("%s, without its end marker", kind) << scans << "no end" << false;
      QTest::addRow("%s, cut at half", kind) << scans << "half" << false;
      QTest::addRow("%s, cut at half, the rest zeros", kind) << scans << "zeros" << false;
      QTest::addRow("%s, cut at half, an end marker in its metadata", kind) << scans << "metadata half" << false;
    }
  }
  void fileOfSeveralScansMustReachItsEnd() {
    QFETCH(int, scans);
    QFETCH(QString, change);
    QFETCH(bool, decodes);
    std::vector<uint8_t> jpg = MultiScanJpeg(300, 200, false, scans);
    const size_t whole = jpg.size();
    if (change.startsWith("metadata")) {
      // An Exif block whose thumbnail ends where the page has not.
      const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD9};
      jpg.insert(jpg.begin() + 2, app1.begin(), app1.end());
    }
    if (change == "trailing") jpg.insert(jpg.end(), {0x00, 0xFF, 0xD8, 0xFF, 0xDA, 0x12, 0x34, 0xFF, 0xFF});
    if (change == "no end") jpg.resize(jpg.size() - 2);
    if (change.endsWith("half") || change == "zeros") jpg.resize(jpg.size() / 2);
    if (change == "zeros") jpg.resize(whole, 0);
    const QString damaged = "이미지 파일이 손상되었습니다.";
    QCOMPARE(DecodeErrors(jpg, 300, 200), decodes ? QStringList() : QStringList({damaged, damaged, damaged}));
  }

  void notAJpegIsAnError() {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    QImage(5, 5, QImage::Format_RGB888).save(png, "PNG");
    jpeg::Image out;
    QVERIFY(!jpeg::ReadFile(png.toStdString(), out).ok());
    QVERIFY(!jpeg::ReadFile(dir.filePath("missing.jpg").toStdString(), out).ok());
  }

  void greyJpegDecodesToGreyPixels() {
    QTemporaryDir dir;
    const QString path = dir.filePath("grey.jpg");
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(100);
    QVERIFY(grey.save(path, "JPEG", 90));
    jpeg::Image out;
    QVERIFY(jpeg::ReadFile(path.toStdString(), out).ok());
    QCOMPARE(out.width, 20);
    const uint8_t* p = out.Row(5) + 30;
    QVERIFY(std::abs(p[0] - 100) < 4 && p[0] == p[1] && p[1] == p[2]);
  }
};

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
