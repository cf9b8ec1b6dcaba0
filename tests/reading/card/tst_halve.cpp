// Halving of 200-dpi pages, compared with a direct floating-point evaluation
// of the cosine kernel.
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <vector>

#include "reading/engine/halve.h"

namespace {

// A 24-bit page in the layout the halving takes: three bytes per pixel, rows stride bytes apart,
// and stride at least 3 * w.
struct Page {
  int w = 0, h = 0;
  std::ptrdiff_t stride = 0;
  std::vector<uint8_t> bytes;
  // There is no bounds check, so callers keep x below w, y below h and c below 3.
  uint8_t& at(int x, int y, int c) { return bytes[y * stride + 3 * x + c]; }
  uint8_t at(int x, int y, int c) const { return bytes[y * stride + 3 * x + c]; }
};

Page MakePage(int w, int h, int pad) {
  Page p;
  p.w = w;
  p.h = h;
  // pad bytes per row make stride differ from 3 * w, so stepping rows by the wrong one shows up as
  // wrong pixels.
  p.stride = 3 * w + pad;
  p.bytes.assign(p.stride * h, 0xEE);  // padding bytes must never be read into the result
  return p;
}

// Straight from the definition: 4 taps per axis around 2x + 0.5, weights
// (1 + cos(pi t)) / 2 at t = distance / 2, normalised, border repeated.
double Reference(const Page& p, int x, int y, int c) {
  // Along each axis the taps 2x-1 .. 2x+2 lie 1.5, 0.5, 0.5 and 1.5 from the centre, so t is 0.75,
  // 0.25, 0.25, 0.75 and the weights are about 0.146, 0.854, 0.854, 0.146. The product over both
  // axes sums to 4 before the division at the end.
  double sum = 0, wsum = 0;
  for (int j = -1; j <= 2; ++j) {
    for (int i = -1; i <= 2; ++i) {
      const double tx = std::abs(2 * x + i - (2 * x + 0.5)) / 2;
      const double ty = std::abs(2 * y + j - (2 * y + 0.5)) / 2;
      const double w = (1 + std::cos(M_PI * tx)) / 2 * (1 + std::cos(M_PI * ty)) / 2;
      // For a page 2 pixels wide, output column 0 takes source columns 0, 0, 1 and 1.
      const int sx = std::clamp(2 * x + i, 0, p.w - 1);
      const int sy = std::clamp(2 * y + j, 0, p.h - 1);
      sum += w * p.at(sx, sy, c);
      wsum += w;
    }
  }
  // The result is left unrounded, and the comparison allows one level either way.
  return sum / wsum;
}

Page Halve(const Page& src, int pad) {
  // Output padding is chosen apart from the input's, so both strides are exercised.
  Page out = MakePage(HalvedSize(src.w), HalvedSize(src.h), pad);
  HalvePage24(src.bytes.data(), src.w, src.h, src.stride, out.bytes.data(), out.stride);
  return out;
}

}  // namespace

class HalveTest : public QObject {
  Q_OBJECT
 private slots:
  void sizeIsTruncatedHalf_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("letter page at 200 dpi") << 1700 << 2338;
    QTest::newRow("odd width and height") << 1701 << 2339;
    QTest::newRow("smallest page") << 2 << 2;
    QTest::newRow("one column") << 1 << 40;
    QTest::newRow("one row") << 40 << 1;
    QTest::newRow("empty") << 0 << 0;
  }
  void sizeIsTruncatedHalf() {
    QFETCH(int, w);
    QFETCH(int, h);
    // Width 1 and height 1 halve to 0, and the empty row halves to an empty page, so the call must
    // accept pages with nothing to write.
    Page src = MakePage(w, h, 1);
    // The normalised weights sum to one, so a flat 77 must come back as exactly 77, clamped border
    // taps included.
    for (auto& b : src.bytes) b = 77;
    const Page out = Halve(src, 0);
    QCOMPARE(out.w, w / 2);
    QCOMPARE(out.h, h / 2);
    // A flat page stays flat, borders included.
    for (uint8_t b : out.bytes) QCOMPARE(int(b), 77);
  }

  void matchesCosineKernel_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("pattern");
    QTest::newRow("noise, even size") << 64 << 48 << 0;
    QTest::newRow("noise, odd size") << 33 << 27 << 0;
    QTest::newRow("hard edges at odd columns") << 41 << 39 << 1;
    QTest::newRow("one-pixel dark lines") << 40 << 40 << 2;
    QTest::newRow("2x3 page") << 2 << 3 << 0;
  }
  void matchesCosineKernel() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, pattern);
    Page src = MakePage(w, h, 5);
    // A fixed linear congruential sequence gives the same noise on every run. It advances for
    // every byte, though only pattern 0 uses its top byte.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525u + 1013904223u;
          uint8_t v = 0;
          if (pattern == 0) v = uint8_t(seed >> 24);
          // Pattern 1 switches between black and white at x % 7 == 3 and y % 5 == 2, so edges fall
          // on both odd and even columns. Pattern 2 draws one-pixel dark lines on a background
          // that differs by channel, so a swapped channel is caught.
          if (pattern == 1) v = (x % 7 < 3) != (y % 5 < 2) ? 0 : 255;
          if (pattern == 2) v = (x % 6 == 3 || y % 4 == 1) ? 0 : 250 - c;
          src.at(x, y, c) = v;
        }
      }
    }
    // Source rows carry 5 padding bytes and output rows carry 3.
    const Page out = Halve(src, 3);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x)
        for (int c = 0; c < 3; ++c) {
          const double ref = Reference(src, x, y, c);
          if (std::abs(out.at(x, y, c) - ref) > 1.0)
            QFAIL(qPrintable(QString("pixel (%1,%2,%3): %4, expected %5").arg(x).arg(y).arg(c)
                                 .arg(out.at(x, y, c)).arg(ref)));
        }
  }

  // A timing mark of 6 x 20 dark pixels at 200 dpi stays a solid mark of 3 x 10
  // at 100 dpi when it starts on an even pixel: the halving must not smear it.
  void darkBlockKeepsItsCore() {
    // A white 40 x 60 page gets a black block at columns 10..15 and rows 20..39, and output pixels
    // 5..7 by 10..19 take taps from columns 9..16 and rows 19..40. The worst case is a corner: a
    // white weight of 0.146 / 2 = 0.073 per axis gives about 255 * (1 - 0.927^2), near 36, under
    // the bound of 60.
    Page src = MakePage(40, 60, 0);
    for (auto& b : src.bytes) b = 255;
    for (int y = 20; y < 40; ++y)
      for (int x = 10; x < 16; ++x)
        for (int c = 0; c < 3; ++c) src.at(x, y, c) = 0;
    const Page out = Halve(src, 0);
    for (int y = 10; y < 20; ++y)
      for (int x = 5; x < 8; ++x) QVERIFY2(out.at(x, y, 0) < 60, qPrintable(QString("%1,%2").arg(x).arg(y)));
    // Pixel (3, 15) takes columns 5..8 and pixel (5, 8) takes rows 15..18, all white, so both must
    // stay exactly 255.
    QCOMPARE(int(out.at(3, 15, 1)), 255);
    QCOMPARE(int(out.at(5, 8, 2)), 255);
  }
};

QTEST_APPLESS_MAIN(HalveTest)
#include "tst_halve.moc"
