/*
 * Unit tests of the mark engine on small hand-drawn pages: column bottoms in the timing band, mark
 * collection, mark bottoms and their median smoothing, the bubble-line grid, dark-pixel counts,
 * single and mask reads, the sensitivity table, bounds under hostile settings, the timing error
 * text, frame drawing, page halving and the choice between the built-in and external readers. init
 * resets the engine's global settings and tables before each test. Most tests run Locate on a
 * clean page first, then fill boxes using the grid it found, then open a ScopedPage for the reads,
 * because FillBox and every read depend on MarkGrid from the last search.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "pages.h"
#include "platform/omrapi/omrapi.h"

namespace {

// A page of `width` columns whose listed columns are dark from row top to
// bottom (a timing mark's columns).
PageImage ColumnsPage(const QString& pattern, int top = 22, int bottom = 33, int height = 60) {
  // The page is as wide as the pattern, and each '#' column is dark over rows 22..33, twelve rows
  // by default.
  PageImage page(pattern.size(), height);
  for (int x = 0; x < pattern.size(); ++x)
    if (pattern[x] == '#') Fill(page, x, top, x, bottom);
  return page;
}

// Three marks at columns 44-47, 29-32 and 14-17 of a 60 x 200 page, bottom
// row 33: the grid of the reader tests (mark 1 is the rightmost).
PageImage ThreeMarkPage() {
  // Each mark is 4 columns wide and 12 rows tall, with its bottom in row 33.
  PageImage page(60, 200);
  for (int left : {44, 29, 14}) Fill(page, left, 22, left + 3, 33);
  return page;
}

// Fills the whole box of (mark, line) of the last search, as the engine spans it.
void FillBox(PageImage& page, int mark, int line, Rgb ink = kInk) {
  const int i = mark - 1;
  Fill(page, MarkGrid.markLeft[i], MarkGrid.lineTop[i][line], MarkGrid.markRight[i], MarkGrid.lineBottom[i][line],
       ink);
}

}  // namespace

class TestEngine : public QObject {
  Q_OBJECT
 private slots:
  void init() { ResetEngine(); }

  // Rows of one column inside the timing band and the row its longest run ends on.
  void columnBottom_data() {
    QTest::addColumn<QString>("rows");  // '#' dark, '.' light, from row `top` down
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bandLast");
    QTest::addColumn<int>("bottom");
    // A column needs at least 9 dark rows. Example: "two light rows, upper longer" has dark rows
    // 20-29, light 30-31 and dark 32-40, so the longer upper run ends at 29; in "lower longer" the
    // rows 31-40 win and give 40.
    QTest::newRow("8 rows: no bottom") << "########" << 22 << 34 << 0;
    QTest::newRow("9 rows: bottom") << "#########" << 22 << 34 << 30;
    QTest::newRow("one light row bridged") << "####.####" << 22 << 34 << 30;
    QTest::newRow("two light rows, upper longer") << "##########..#########" << 20 << 49 << 29;
    QTest::newRow("two light rows, lower longer") << "#########..##########" << 20 << 49 << 40;
    QTest::newRow("two light rows, tie: upper") << "#########..#########" << 20 << 49 << 28;
    // Row 19 lies above the default band, so it cannot join the run below the light row 20, and
    // rows 21-28 make only 8 rows.
    QTest::newRow("row above band never bridges") << "#.########" << 19 << 34 << 0;
    // The dark rows run from 26 to 40, but the band ends at 34, so the bottom is 34.
    QTest::newRow("run cut by band bottom") << "###############" << 26 << 34 << 34;
    QTest::newRow("run cut by band top") << "###################" << 10 << 34 << 28;
  }
  void columnBottom() {
    QFETCH(QString, rows);
    QFETCH(int, top);
    QFETCH(int, bandLast);
    QFETCH(int, bottom);
    // time_last sets the last row of the band for this row's case.
    ReaderSettings.time_last = bandLast;
    PageImage page(12, 80);
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i] == '#') Fill(page, 5, top + i, 5, top + i);
    Locate(page);
    QCOMPARE(MarkGrid.columnBottom[5], bottom);
  }

  // The same test in the timing-mark search and in the box counts.
  void darkNeedsEveryByteBelowThreshold_data() {
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<bool>("dark");
    // With threshold 143 a pixel is dark only when red, green and blue are all below 143: 142
    // counts, and 143 in any one channel does not.
    QTest::newRow("all below") << 142 << 142 << 142 << true;
    QTest::newRow("red at threshold") << 143 << 0 << 0 << false;
    QTest::newRow("green at threshold") << 0 << 143 << 0 << false;
    QTest::newRow("blue at threshold") << 0 << 0 << 143 << false;
  }
  void darkNeedsEveryByteBelowThreshold() {
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(bool, dark);
    const Rgb ink{uint8_t(red), uint8_t(green), uint8_t(blue)};
    PageImage page = ThreeMarkPage();
    Fill(page, 5, 22, 5, 33, ink);
    Locate(page, 143);
    QCOMPARE(MarkGrid.columnBottom[5], dark ? 33 : 0);
    QCOMPARE(MarkGrid.markCount, 3);
    FillBox(page, 2, 1, ink);
    // Zero margins make the count exactly the box: mark 2's columns 29..33 (markRight is one past
    // the last dark column) times 12 rows, 60 pixels.
    SetSensitivityLevel(0, 143, 5, 0, 0);
    ScopedPage scope(page.view(), {});
    QCOMPARE(CountDarkPixels(2, 1), dark ? 5 * 12 : 0);
  }

  // Columns of a 40-wide page ('#' a dark 12-row column) and the marks found.
  void collectMarks_data() {
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("leftLimit");
    QTest::addColumn<int>("rightMargin");
    QTest::addColumn<QString>("marks");
    // Marks are listed as first column and one past the last, so dark columns 10-12 give "10-13".
    QTest::newRow("3 columns: a mark") << "..........###..........................." << 1 << 1 << "10-13";
    QTest::newRow("2 columns: none") << "..........##............................" << 1 << 1 << "";
    QTest::newRow("numbered from the right") << ".....###......####......###............." << 1 << 1
                                             << "24-27,14-18,5-8";
    // A one-column gap is bridged into a single mark, columns 10 to 16, while a two-column gap
    // splits the run, and a two-column part is too narrow to be kept.
    QTest::newRow("one hole bridged") << "..........###.###........................" << 1 << 1 << "10-17";
    QTest::newRow("two holes split") << "..........###..###......................." << 1 << 1 << "15-18,10-13";
    QTest::newRow("split part of 2 dropped") << "..........##..###........................" << 1 << 1 << "14-17";
    // A run starting at column leftLimit is dropped and one starting a column later is kept.
    QTest::newRow("run over leftLimit dropped") << ".....###................................" << 5 << 1 << "";
    QTest::newRow("run from leftLimit+1 kept") << "......###..............................." << 5 << 1 << "6-9";
    // With rightMargin 5 on a 40-wide page, columns 35 and on are never examined: a run ending at
    // 34 is kept, and one reaching 35 is cut and dropped.
    QTest::newRow("right margin never examined") << "...................................###.." << 1 << 5 << "";
    QTest::newRow("last examined column") << "................................###....." << 1 << 5 << "32-35";
    QTest::newRow("run cut by right margin") << ".................................####..." << 1 << 5 << "";
    // Margins of 0 and -3 act as 1, which drops the run at column 0 and cuts the run ending at
    // column 39.
    QTest::newRow("margins below 1 count as 1") << "###...................................##" << 0 << -3 << "";
  }
  void collectMarks() {
    QFETCH(QString, columns);
    QFETCH(int, leftLimit);
    QFETCH(int, rightMargin);
    QFETCH(QString, marks);
    PageImage page = ColumnsPage(columns);
    Locate(page, 143, leftLimit, rightMargin);
    QCOMPARE(FoundMarks(), marks);
  }

  // Column bottoms of one mark and the bottom it gets before smoothing.
  void markBottom_data() {
    QTest::addColumn<QList<int>>("bottoms");
    QTest::addColumn<int>("markBottom");
    // The mark's bottom is the most frequent column bottom; when every column differs it is 0, and
    // on a tie the lower row number wins (30 over 32).
    QTest::newRow("all different: bin 0") << QList<int>{30, 31, 32} << 0;
    QTest::newRow("most frequent") << QList<int>{30, 31, 31, 31} << 31;
    QTest::newRow("tie: lowest row") << QList<int>{32, 32, 30, 30} << 30;
  }
  void markBottom() {
    QFETCH(QList<int>, bottoms);
    QFETCH(int, markBottom);
    PageImage page(40, 60);
    // Each column is 11 rows tall, ending at its listed bottom.
    for (int i = 0; i < bottoms.size(); ++i) Fill(page, 10 + i, bottoms[i] - 10, 10 + i, bottoms[i]);
    Locate(page);
    QCOMPARE(MarkGrid.markCount, 1);
    QCOMPARE(MarkGrid.markBottom[0], markBottom);
    QCOMPARE(MarkGrid.lineBottom[0][0], markBottom);  // one mark keeps its own bottom
    QCOMPARE(MarkGrid.lineTop[0][0], markBottom - 8);
  }

  // Bottoms of the marks from the right and their smoothed bottoms.
  void smoothing_data() {
    QTest::addColumn<QList<int>>("bottoms");
    QTest::addColumn<QList<int>>("smoothed");
    QTest::newRow("one mark") << QList<int>{31} << QList<int>{31};
    QTest::newRow("two marks swap") << QList<int>{30, 33} << QList<int>{33, 30};
    // Each mark takes the median of itself and its two neighbours. Example "many marks": mark 2
    // gets median(30, 33, 31) = 31, mark 3 median(33, 31, 40) = 33, and mark 4 median(31, 40, 32)
    // = 32.
    QTest::newRow("three marks") << QList<int>{30, 34, 31} << QList<int>{31, 31, 31};
    QTest::newRow("many marks") << QList<int>{30, 33, 31, 40, 32} << QList<int>{31, 31, 33, 32, 32};
    // The first and last marks take the median of the three at their end, not
    // of themselves and one neighbour.
    QTest::newRow("ends use three marks") << QList<int>{30, 33, 35, 40, 32} << QList<int>{33, 33, 35, 35, 35};
  }
  void smoothing() {
    QFETCH(QList<int>, bottoms);
    QFETCH(QList<int>, smoothed);
    // A later band end keeps bottoms up to 40 inside the band.
    ReaderSettings.time_last = 49;
    PageImage page(200, 100);
    for (int i = 0; i < bottoms.size(); ++i) {
      // Marks are drawn from x 180 leftward in steps of 20, so index i is mark i + 1 counted from
      // the right edge.
      const int left = 180 - 20 * i;
      Fill(page, left, bottoms[i] - 11, left + 4, bottoms[i]);
    }
    Locate(page);
    QCOMPARE(MarkGrid.markCount, int(bottoms.size()));
    for (int i = 0; i < bottoms.size(); ++i) {
      // markBottom keeps the raw bottom, while the line rows use the smoothed one.
      QCOMPARE(MarkGrid.markBottom[i], bottoms[i]);
      QCOMPARE(MarkGrid.lineBottom[i][0], smoothed[i]);
      QCOMPARE(MarkGrid.lineTop[i][0], smoothed[i] - 8);
    }
  }

  void bubbleLinesFollowPitchAndOffset() {
    PageImage page(40, 200);
    Fill(page, 10, 20, 14, 30);  // bottom 30
    Locate(page);
    QCOMPARE(MarkGrid.markCount, 1);
    const int tops[] = {36, 53, 69}, bottoms[] = {47, 64, 80};
    for (int u = 1; u <= 3; ++u) {
      QCOMPARE(MarkGrid.lineTop[0][u], tops[u - 1]);
      QCOMPARE(MarkGrid.lineBottom[0][u], bottoms[u - 1]);
    }
  }

  void timingMarksFramedInBlue() {
    PageImage page = ColumnsPage("..........####..........................");
    PageImage display = PageImage::CopyOf(page.view());
    // Margins 2 and 1 widen the frame around the mark.
    SetSensitivityLevel(0, 143, 10, 2, 1);
    {
      ScopedPage scope(page.view(), display.view());
      LocateTimingMarks(143, 1, 1, 1);
    }
    // Mark columns 10-13 (markRight 14): frame columns 8 to 16 and rows 25 to 33, both exclusive.
    QCOMPARE(display.view().pixel(8, 25), (Rgb{0, 0, 255}));
    QCOMPARE(display.view().pixel(15, 32), (Rgb{0, 0, 255}));
    // Column 16 stays white because FrameRect leaves out the right and bottom edges, and row 33
    // inside the mark keeps its ink.
    QCOMPARE(display.view().pixel(16, 30), kWhite);
    QCOMPARE(display.view().pixel(12, 33), kInk);
  }

  void countSpansWidenedBoxClampedToPage_data() {
    QTest::addColumn<int>("marginX");
    QTest::addColumn<int>("marginY");
    QTest::addColumn<int>("count");
    // Example: margins 3 and 1 widen mark 2's 5 x 12 box to 11 x 14, 154 pixels; larger margins
    // are cut to the 60 x 200 page, and INT_MAX margins must give the same count.
    QTest::newRow("no widening") << 0 << 0 << 5 * 12;
    QTest::newRow("widened") << 3 << 1 << 11 * 14;
    QTest::newRow("clamped to the page") << 1000 << 1000 << 60 * 200;
    QTest::newRow("huge margins") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 60 * 200;
  }
  void countSpansWidenedBoxClampedToPage() {
    QFETCH(int, marginX);
    QFETCH(int, marginY);
    QFETCH(int, count);
    PageImage page = ThreeMarkPage();
    Locate(page);
    QCOMPARE(MarkGrid.markCount, 3);
    // The whole page is made dark after the search, so the count equals the area of the clamped
    // box.
    Fill(page, 0, 0, 59, 199);
    SetSensitivityLevel(0, 143, 10, marginX, marginY);
    ScopedPage scope(page.view(), {});
    QCOMPARE(CountDarkPixels(2, 1), count);
  }

  void countOutsideGridIsZeroAndDrawsNothing_data() {
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("line");
    QTest::newRow("mark 0") << 0 << 1;
    QTest::newRow("mark after the last") << 4 << 1;
    QTest::newRow("line 0") << 1 << 0;
    QTest::newRow("line 101") << 1 << 101;
    QTest::newRow("negative mark") << -5 << 1;
  }
  void countOutsideGridIsZeroAndDrawsNothing() {
    QFETCH(int, mark);
    QFETCH(int, line);
    PageImage page = ThreeMarkPage();
    Locate(page);
    Fill(page, 0, 34, 59, 199);  // every bubble box dark
    PageImage display = PageImage::CopyOf(page.view());
    ScopedPage scope(page.view(), display.view());
    QCOMPARE(CountDarkPixels(mark, line), 0);
    // Comparing the display with the page byte for byte shows nothing was framed.
    QCOMPARE(std::memcmp(display.view().bits, page.view().bits, page.stride() * page.height()), 0);
  }

  void singleChoice_data() {
    QTest::addColumn<QList<int>>("marked");  // lines filled in mark 2
    QTest::addColumn<int>("result");
    QTest::newRow("none") << QList<int>{} << -1;
    QTest::newRow("first") << QList<int>{1} << 0;
    QTest::newRow("third of step 2") << QList<int>{5} << 2;
    QTest::newRow("off the group's lines") << QList<int>{2} << -1;
    QTest::newRow("two") << QList<int>{3, 7} << -2;
  }
  void singleChoice() {
    QFETCH(QList<int>, marked);
    QFETCH(int, result);
    PageImage page = ThreeMarkPage();
    Locate(page);
    for (int line : marked) FillBox(page, 2, line);
    ScopedPage scope(page.view(), {});
    QCOMPARE(ReadSingleMarkInternal(2, 1, 5, 2), result);
  }

  void secondMarkStopsTheSingleRead() {
    PageImage page = ThreeMarkPage();
    Locate(page);
    for (int line : {1, 2, 3}) FillBox(page, 1, line);
    PageImage display = PageImage::CopyOf(page.view());
    ScopedPage scope(page.view(), display.view());
    QCOMPARE(ReadSingleMarkInternal(1, 1, 3, 1), -2);
    const Rgb red{255, 0, 0};
    QCOMPARE(display.view().pixel(MarkGrid.markLeft[0], MarkGrid.lineTop[0][2]), red);
    QCOMPARE(display.view().pixel(MarkGrid.markLeft[0], MarkGrid.lineTop[0][3]), kInk);  // never counted
  }

  void maskAcrossMarks_data() {
    QTest::addColumn<QList<int>>("marked");  // marks filled on line 4
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("mask");
    QTest::newRow("none") << QList<int>{} << 3 << -1 << 0;
    // Choice i reads mark + i * step and sets bit i; from mark 3 with step -1, marks 3 and 1 set
    // bits 0 and 2, 0b101.
    QTest::newRow("toward the right edge") << QList<int>{3, 1} << 3 << -1 << 0b101;
    QTest::newRow("toward the left edge") << QList<int>{2} << 1 << 1 << 0b010;
    // From mark 2 with step 1, choices 3 to 5 fall on marks 4 to 6 past the grid and read as
    // unmarked, leaving 0b011.
    QTest::newRow("past the grid reads unmarked") << QList<int>{1, 2, 3} << 2 << 1 << 0b011;
  }
  void maskAcrossMarks() {
    QFETCH(QList<int>, marked);
    QFETCH(int, mark);
    QFETCH(int, step);
    QFETCH(int, mask);
    PageImage page = ThreeMarkPage();
    Locate(page);
    for (int m : marked) FillBox(page, m, 4);
    ScopedPage scope(page.view(), {});
    QCOMPARE(ReadMarkMaskInternal(mark, 4, 5, step), mask);
  }

  // A layout can ask for a group of any size on one box (step 0): it is read
  // without walking every choice.
  void hugeGroupOnOneBox() {
    PageImage page = ThreeMarkPage();
    Locate(page);
    ScopedPage scope(page.view(), {});
    // With step 0 every choice is the same box: empty, the single read gives -1 and the mask 0.
    QCOMPARE(ReadSingleMarkInternal(2, 1, INT32_MAX, 0), -1);
    QCOMPARE(ReadMarkMaskInternal(2, 1, INT32_MAX, 0), 0);
    FillBox(page, 2, 1);
    // A filled box marks every choice, so more than one choice gives -2, while a single choice
    // reads 0.
    QCOMPARE(ReadSingleMarkInternal(2, 1, INT32_MAX, 0), -2);
    QCOMPARE(ReadSingleMarkInternal(2, 1, 1, 0), 0);
    // The mask of INT32_MAX choices comes back as -1, all 32 bits set, and three choices give
    // 0b111.
    QCOMPARE(ReadMarkMaskInternal(2, 1, INT32_MAX, 0), -1);
    QCOMPARE(ReadMarkMaskInternal(2, 1, 3, 0), 0b111);
  }

  void noMinimumMarksEveryBox() {
    PageImage page = ThreeMarkPage();
    Locate(page);
    // With a minimum of 0 a count of 0 already counts as marked, so even boxes outside the grid
    // read as marked.
    SetSensitivityLevel(0, 143, 0, 0, 0);
    ScopedPage scope(page.view(), {});
    QCOMPARE(ReadSingleMarkInternal(99, 500, 1, 1), 0);
    QCOMPARE(ReadSingleMarkInternal(99, 500, 2, 1), -2);
    QCOMPARE(ReadMarkMaskInternal(0, 0, 3, -1), 0b111);
  }

  void levelAboveFourIgnored() {
    // Levels 5 and -1 are ignored, and every level keeps its reset threshold of 159.
    SetSensitivityLevel(5, 1, 2, 3, 4);
    SetSensitivityLevel(-1, 1, 2, 3, 4);
    for (const auto& level : SensitivityTable) QCOMPARE(level.threshold, 159);
    // Level 4 is accepted, so the valid levels run from 0 to 4.
    SetSensitivityLevel(4, 1, 2, 3, 4);
    QCOMPARE(SensitivityTable[4].marginY, 4);
  }

  // Settings and pages that would take the tables or the page out of bounds.
  void hostileSettingsStayInBounds_data() {
    QTest::addColumn<int>("timeStart");
    QTest::addColumn<int>("timeLast");
    QTest::addColumn<double>("startLine");
    QTest::addColumn<double>("lineHeight");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("marks");
    // A band below the page or upside down finds no marks; a band starting above row 0 or ending
    // past the tables still finds all three.
    QTest::newRow("band below the page") << 500 << 900 << 6.0 << 16.68 << 100 << 0;
    QTest::newRow("band from a negative row") << -50 << 34 << 6.0 << 16.68 << 100 << 3;
    QTest::newRow("band beyond table rows") << 20 << 100000 << 6.0 << 16.68 << 100 << 3;
    QTest::newRow("band upside down") << 34 << 20 << 6.0 << 16.68 << 100 << 0;
    // Huge, negative or NaN pitches still find the three marks, because the marks do not depend on
    // the line pitch.
    QTest::newRow("huge pitch") << 20 << 34 << 1e300 << 1e300 << 100 << 3;
    QTest::newRow("negative pitch") << 20 << 34 << -1e12 << -7.5 << 100 << 3;
    QTest::newRow("not a number") << 20 << 34 << std::nan("") << std::nan("") << 100 << 3;
    QTest::newRow("more lines than the table") << 20 << 34 << 6.0 << 16.68 << 5000 << 3;
  }
  void hostileSettingsStayInBounds() {
    QFETCH(int, timeStart);
    QFETCH(int, timeLast);
    QFETCH(double, startLine);
    QFETCH(double, lineHeight);
    QFETCH(int, lineCount);
    QFETCH(int, marks);
    ReaderSettings.time_start = timeStart;
    ReaderSettings.time_last = timeLast;
    ReaderSettings.start_line = startLine;
    ReaderSettings.line_height = lineHeight;
    LineCount = lineCount;
    PageImage page = ThreeMarkPage();
    PageImage display = PageImage::CopyOf(page.view());
    // Margins of 1000 stretch every box past the page, so each count depends on clamping.
    SetSensitivityLevel(0, 143, 0, 1000, 1000);
    ScopedPage scope(page.view(), display.view());
    LocateTimingMarks(143, 1, 1, 1);
    QCOMPARE(MarkGrid.markCount, marks);
    for (int m = 0; m <= marks + 1; ++m)
      for (int l : {0, 1, 2, 199, 200, 4999}) CountDarkPixels(m, l);
    QVERIFY(CountDarkPixels(1, 199) >= 0);
  }

  void tooWidePageHasNoMarks() {
    // A page one column wider than kMaxColumns finds no marks at all, while kMaxColumns itself is
    // searched normally.
    PageImage page(kMaxColumns + 1, 40);
    Fill(page, 100, 22, 103, 33);
    Locate(page);
    QCOMPARE(MarkGrid.markCount, 0);
    PageImage fits(kMaxColumns, 40);
    Fill(fits, 100, 22, 103, 33);
    Locate(fits);
    QCOMPARE(MarkGrid.markCount, 1);
  }

  void moreMarksThanTheTablesHaveNone_data() {
    QTest::addColumn<int>("marks");
    QTest::addColumn<int>("found");
    // 200 marks fill the tables and are all kept, while 201 gives no marks at all.
    QTest::newRow("200 marks") << 200 << 200;
    QTest::newRow("201 marks") << 201 << 0;
  }
  void moreMarksThanTheTablesHaveNone() {
    QFETCH(int, marks);
    QFETCH(int, found);
    PageImage page(marks * 5 + 20, 40);
    // Each mark is 3 columns wide with a 2-column gap.
    for (int i = 0; i < marks; ++i) Fill(page, 10 + 5 * i, 22, 12 + 5 * i, 33);
    Locate(page);
    QCOMPARE(MarkGrid.markCount, found);
  }

  void timingErrorsJoinAndStopAtTheLimit() {
    AddTimingError("a");
    AddTimingError("b");
    QCOMPARE(TimingErrorText.count, 2);
    // Errors are joined with ", ".
    QCOMPARE(TimingErrorText.text, std::string("a, b"));
    ClearTimingErrors();
    QCOMPARE(TimingErrorText.count, 0);
    QVERIFY(TimingErrorText.text.empty());
    for (int i = 0; i < 3000; ++i) AddTimingError("타이밍");
    QVERIFY(TimingErrorText.text.size() <= kMaxTimingErrorBytes);
    // Each addition is a separator plus a nine-byte UTF-8 word, so the text stops less than one
    // addition short of the cap.
    QVERIFY(TimingErrorText.text.size() > kMaxTimingErrorBytes - 12);
    // Round-tripping through QString leaves the text unchanged only if the cut fell between whole
    // UTF-8 characters.
    QCOMPARE(QString::fromStdString(TimingErrorText.text).toStdString(), TimingErrorText.text);  // whole characters
  }

  void frameConventionExcludesRightAndBottom() {
    PageImage img(10, 10);
    // The outline spans columns 2..5 and rows 3..7, and the inside, such as (3, 5), is left alone.
    FrameRect(img.view(), 2, 3, 6, 8, kInk);
    QCOMPARE(img.view().pixel(2, 3), kInk);
    QCOMPARE(img.view().pixel(5, 7), kInk);
    QCOMPARE(img.view().pixel(6, 7), kWhite);
    QCOMPARE(img.view().pixel(5, 8), kWhite);
    QCOMPARE(img.view().pixel(3, 5), kWhite);
    // Corners far outside the image are clipped to it.
    FrameRect(img.view(), -100, -100, 1000, 1000, kInk);  // clipped, no fault
  }

  void halvingKeepsGeometry() {
    PageImage page(1700, 2338);
    Fill(page, 100, 40, 139, 79, Rgb{10, 20, 30});
    // Halving maps 1700 x 2338 to 850 x 1169 and the square's columns 100-139 to 50-69.
    PageImage half = HalvePage(page.view());
    QCOMPARE(half.width(), 850);
    QCOMPARE(half.height(), 1169);
    QCOMPARE(half.view().pixel(60, 30), (Rgb{10, 20, 30}));
    QCOMPARE(half.view().pixel(10, 10), kWhite);
    const Rgb edge = half.view().pixel(50, 30);  // straddles the square's left edge
    QVERIFY(edge.red > 10 && edge.red < 255);
    // A page one pixel wide halves to an empty page.
    QCOMPARE(HalvePage(PageImage(1, 5).view()).empty(), true);
  }

  void externalReaderAnswers_data() {
    QTest::addColumn<int>("answer");  // what the library returns (the fake echoes the line)
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("mask");
    // The single read passes answers -2 to 4 and turns answers past the 5 choices into -2; the
    // mask passes 0..31, and any answer below 0 or from 32 up becomes all five bits.
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("choice 4") << 4 << 4 << 4;
    QTest::newRow("no mark") << -1 << -1 << 0b11111;
    QTest::newRow("two marks") << -2 << -2 << 0b11111;
    QTest::newRow("past the choices") << 5 << -2 << 5;
    QTest::newRow("past the mask") << 32 << -2 << 0b11111;
    QTest::newRow("nonsense") << -7 << -2 << 0b11111;
  }
  void externalReaderAnswers() {
    QFETCH(int, answer);
    QFETCH(int, single);
    QFETCH(int, mask);
    // The environment variable points the loader at the fake library, and Reset makes omrapi load
    // it afresh; scaner 0 selects the external reader.
    qputenv(omrapi::kLibraryEnv, OMRAPI_FAKE);
    omrapi::Reset();
    ReaderSettings.scaner = 0;
    QCOMPARE(QString::fromStdString(ExternalReaderProblem()), QString());
    QCOMPARE(ReadSingleMark(1, answer, 5, 1), single);
    QCOMPARE(ReadMarkMask(1, answer, 5, -1), mask);
  }

  void missingExternalReaderStopsReading() {
    // The path does not exist, so loading must fail.
    qputenv(omrapi::kLibraryEnv, "/nonexistent/libomrapi.so");
    omrapi::Reset();
    ReaderSettings.scaner = 1;
    QVERIFY(ExternalReaderProblem().empty());  // built-in readers need no library
    ReaderSettings.scaner = 2;
    const QString problem = QString::fromStdString(ExternalReaderProblem());
    QVERIFY(problem.contains("/nonexistent/libomrapi.so"));
    // With the library missing, reads give -2 and all five mask bits instead of a result.
    QCOMPARE(ReadSingleMark(1, 1, 5, 1), -2);
    QCOMPARE(ReadMarkMask(1, 1, 5, -1), 0b11111);
  }

  void builtInReadersWhenScanerIsOne() {
    // The fake library is present, but with scaner at its reset value the built-in readers answer
    // from the page.
    qputenv(omrapi::kLibraryEnv, OMRAPI_FAKE);
    omrapi::Reset();
    PageImage page = ThreeMarkPage();
    Locate(page);
    FillBox(page, 2, 3);
    ScopedPage scope(page.view(), {});
    QCOMPARE(ReadSingleMark(2, 1, 5, 1), 2);
    QCOMPARE(ReadMarkMask(3, 3, 3, -1), 0b010);
  }

  void scanSettingsPathBesideProgram() {
    // The settings file name is appended to the directory given, which already ends in a slash.
    QCOMPARE(ScanSettingsPath("/opt/omr/"), std::string("/opt/omr/scan.ini"));
    QVERIFY(CurrentSourceName.empty());
  }
};

QTEST_APPLESS_MAIN(TestEngine)
#include "tst_engine.moc"
