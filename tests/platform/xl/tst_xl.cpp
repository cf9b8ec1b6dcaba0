// The spreadsheet library, checked by independent readers: xlrd and olefile
// for .xls, openpyxl for .xlsx (through dump.py).
#include <QtTest>

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include "platform/xl/bytes.h"
#include "platform/xl/cfb.h"
#include "platform/xl/numfmt.h"
#include "platform/xl/xl.h"
#include "tests/support/commalocale.h"
#include "tests/support/partorder.h"

namespace {

// The source tree comes from the OMR_SOURCE_DIR environment variable when it is set, else from the
// compile-time OMR_SOURCE_DIR, so fixtures and dump.py are found even when the test binary runs
// from another folder.
QString SourceDir() { return qEnvironmentVariable("OMR_SOURCE_DIR", OMR_SOURCE_DIR); }
// Paths are built as std::string because the library's load, save and ReadActiveSheet take
// std::string paths.
std::string Fixture(const char* name) { return (SourceDir() + "/tests/platform/xl/fixtures/" + name).toStdString(); }

// The workbook as another program reads it.
QJsonObject Dump(const char* kind, const std::string& path) {
  // The interpreter comes from OMR_PYTHON, defaulting to /usr/bin/python3; dump.py gets the kind
  // the tests pass ("xls", "ole" or "xlsx") and the path, and its standard output is parsed as one
  // JSON object.
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {SourceDir() + "/tests/platform/xl/dump.py", kind, QString::fromStdString(path)});
  // A run that takes over 120 seconds or exits non-zero yields an empty object after its stderr is
  // logged, so a broken reader shows up as a failed comparison or an isEmpty check rather than a
  // crash here.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  // Output that is not a JSON object also yields an empty object.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A dump holds each sheet's cells as rows of column arrays, each cell itself an array; a row or
// column past the end gives an empty array, so a missing cell fails its comparison instead of
// indexing out of range.
QJsonArray Cell(const QJsonObject& dump, int sheet, int row, int col) {
  QJsonArray rows = dump["sheets"].toArray()[sheet].toObject()["cells"].toArray();
  if (row >= rows.size()) return {};
  QJsonArray cols = rows[row].toArray();
  return col < cols.size() ? cols[col].toArray() : QJsonArray{};
}

// The names come in dump order, which the sheet-order comparisons rely on.
QStringList SheetNames(const QJsonObject& dump) {
  QStringList out;
  for (const auto& s : dump["sheets"].toArray()) out << s.toObject()["name"].toString();
  return out;
}

// Returns null after logging the error text when load fails; a Status converts to true only on
// success.
std::unique_ptr<xl::Book> Load(xl::Kind kind, const std::string& path) {
  auto b = xl::Book::create(kind);
  auto st = b->load(path);
  if (!st) qWarning() << QString::fromStdString(st.error);
  // The move is needed because the conditional expression does not move a local unique_ptr on its
  // own.
  return st ? std::move(b) : nullptr;
}

// Reads at most 1 << 30 bytes; callers parse or compare the bytes themselves, so a short or failed
// read shows up there.
xl::Bytes ReadBytes(const std::string& path) {
  xl::Bytes b;
  xl::ReadWholeFile(path, size_t(1) << 30, b);
  return b;
}

// QVERIFY on failure returns from this helper only and marks the running test failed.
void WriteBytes(const std::string& path, const xl::Bytes& b) {
  QFile f(QString::fromStdString(path));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
}

}  // namespace

// Each private slot is one test, run in declaration order; tmp_ lives as long as the object, so
// all tests share one scratch folder, and files such as damaged.xls are overwritten by the next
// test or row that writes them.
class TestXl : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  // Every output goes into the scratch folder, so nothing outside it is touched.
  std::string out(const char* name) { return (tmp_.path() + "/" + name).toStdString(); }

 private slots:
  // A book that is loaded and saved untouched must read the same cell for cell, and must keep the
  // same set of compound-file streams, not only Workbook.
  void unchangedXlsRoundTripsCellForCell() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(b);
    QVERIFY(b->save(out("same.xls")));
    QJsonObject before = Dump("xls", Fixture("fixture.xls")), after = Dump("xls", out("same.xls"));
    // Checked because two empty dumps from a failed dump.py would otherwise compare equal.
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);
    QJsonObject ole = Dump("ole", out("same.xls"));
    QCOMPARE(ole["streams"].toObject().keys(), Dump("ole", Fixture("fixture.xls"))["streams"].toObject().keys());
  }

  // A workbook written by Excel itself (shipped with Debian's xlrd): index
  // records, many defined names, sheet-level and 3-D references.
  void excelWorkbookKeepsItsNamesWhenASheetGoes() {
    // The workbook is used only when installed; otherwise the test is skipped rather than failed.
    const std::string excel = "/usr/share/doc/python3-xlrd/examples/namesdemo.xls";
    if (!QFile::exists(QString::fromStdString(excel))) QSKIP("xlrd's example workbook is not installed");
    auto b = Load(xl::Kind::Xls, excel);
    QVERIFY(b);
    QVERIFY(b->save(out("excel-same.xls")));
    QJsonObject before = Dump("xls", excel);
    // Four sheets are required so that indexes 0, 2 and 3 used below exist.
    QCOMPARE(SheetNames(before).size(), 4);
    QCOMPARE(Dump("xls", out("excel-same.xls")), before);
    QVERIFY(b->delSheet(1));
    QVERIFY(b->save(out("excel-del.xls")));
    QJsonObject after = Dump("xls", out("excel-del.xls"));
    QStringList names = SheetNames(before), namesAfter = SheetNames(after);
    // Deleting index 1 keeps the other three sheets in their order.
    QCOMPARE(namesAfter, (QStringList{names[0], names[2], names[3]}));
    // Every name whose area lay on a kept sheet still lies on that sheet.
    QMap<QString, QString> areaBefore, areaAfter;
    // Keys are name@scope so that the same name defined for the book and for a sheet stay apart;
    // values are sheet names, not indexes, because indexes shift after the deletion (the sheet at
    // index 2 before is at index 1 after).
    auto collect = [](const QJsonObject& d, const QStringList& sheets, QMap<QString, QString>& into) {
      for (const auto& n : d["names"].toArray()) {
        QJsonArray a = n.toArray();  // name, scope, sheet of its area (-1: the book, or no single area)
        QString scope = a[1].toInt() < 0 ? "book" : sheets[a[1].toInt()];
        into[a[0].toString() + "@" + scope] = a[2].toInt() < 0 ? "" : sheets[a[2].toInt()];
      }
    };
    collect(before, names, areaBefore);
    collect(after, namesAfter, areaAfter);
    // Names without a single area (empty value) are not compared; every other name must still
    // point at the same named sheet.
    for (auto it = areaAfter.begin(); it != areaAfter.end(); ++it)
      if (!it.value().isEmpty()) QCOMPARE(it.value(), areaBefore.value(it.key()));
    // Counts the names scoped to the deleted sheet, index 1 in the dump taken before.
    int local = 0;  // names of the deleted sheet go with it
    for (const auto& n : before["names"].toArray()) local += n.toArray()[1].toInt() == 1;
    QVERIFY(local > 0);
    // The count must drop by exactly those names: none lost beyond them, none left behind.
    QCOMPARE(areaAfter.size(), areaBefore.size() - local);
  }

  void writtenCellsKeepTheTemplateFormat() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(b);
    xl::Sheet* s = b->getSheet(0);
    QVERIFY(s);
    // The format indexes are read before the writes so the dump can show that writing a value
    // keeps the cell's format.
    const int nameXf = s->cellFormat(2, 3), avgXf = s->cellFormat(2, 5);
    QVERIFY(s->writeStr(2, 3, "홍길동"));
    QVERIFY(s->writeNum(2, 5, 76.54));
    QVERIFY(s->writeNum(2, 0, 2));  // a cell that held a number
    QVERIFY(s->writeStr(0, 0, "2026학년도 3월 성적 일람표 ☆"));
    // Type 2 in the dump's first slot is a number, as in the check for column 5 above.
    QVERIFY(s->writeNum(40, 7, 123456789.125));  // a cell the template does not have
    // Column 256 and row 65536 lie outside the BIFF8 grid of 256 columns by 65536 rows, and text
    // of 32768 characters is over the per-cell limit, so all three writes must be refused.
    QVERIFY(!s->writeNum(0, 256, 1));
    QVERIFY(!s->writeStr(65536, 0, "x"));
    QVERIFY(!s->writeStr(1, 1, std::string(32768, 'x')));
    QVERIFY(b->save(out("write.xls")));
    QJsonObject d = Dump("xls", out("write.xls"));
    QCOMPARE(Cell(d, 0, 2, 3), (QJsonArray{1, "홍길동", nameXf}));
    QCOMPARE(Cell(d, 0, 2, 5), (QJsonArray{2, 76.54, avgXf}));
    QCOMPARE(Cell(d, 0, 2, 0)[1].toDouble(), 2.0);
    QCOMPARE(Cell(d, 0, 0, 0)[1].toString(), QString("2026학년도 3월 성적 일람표 ☆"));
    QCOMPARE(Cell(d, 0, 40, 7), (QJsonArray{2, 123456789.125, 15}));
    // The template's single merge comes through the writes unchanged.
    QCOMPARE(d["sheets"].toArray()[0].toObject()["merges"].toArray(), (QJsonArray{QJsonArray{0, 1, 0, 6}}));
  }

  // The score list carries the template's first data row down, one copy per student.
  void copyCellCarriesValueFormatAndRowHeight() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(b);
    xl::Sheet* s = b->getSheet(0);
    // Each pass copies row r onto row r+1 before writing into row r, so every copy carries the
    // untouched template row: row 3 gets row 2, then row 4 gets row 3 before row 3 is written, and
    // so on down to row 7.
    for (int r = 2; r < 7; ++r) {
      for (int c = 0; c < 7; ++c) QVERIFY(s->copyCell(r, c, r + 1, c));
      QVERIFY(s->writeNum(r, 1, r));
      QVERIFY(s->writeStr(r, 3, "학생" + std::to_string(r)));
    }
    // A text cell (the header at row 1) copied far below the template, where no row existed.
    QVERIFY(s->copyCell(1, 0, 30, 0));
    QVERIFY(s->copyCell(2, 6, 31, 6));  // a formula arrives as its last result
    QVERIFY(s->copyCell(50, 0, 1, 5));  // an empty source empties the target
    QVERIFY(b->save(out("copy.xls")));
    QJsonObject d = Dump("xls", out("copy.xls"));
    // The template row's formats, taken from the fixture itself, are the expected formats of rows
    // 3 to 7.
    QJsonArray tmpl = Dump("xls", Fixture("fixture.xls"))["sheets"].toArray()[0].toObject()["cells"].toArray()[2].toArray();
    for (int r = 3; r <= 7; ++r)
      for (int c = 0; c < 7; ++c) QCOMPARE(Cell(d, 0, r, c)[2], tmpl[c].toArray()[2]);
    // Row 7's column 1 was never written, so it still holds the template value 3.
    QCOMPARE(Cell(d, 0, 7, 0)[1].toDouble(), 3.0);  // the template row's value travels along
    QCOMPARE(Cell(d, 0, 6, 3)[1].toString(), QString("학생6"));
    QCOMPARE(Cell(d, 0, 30, 0)[1].toString(), QString("학년"));
    QCOMPARE(Cell(d, 0, 31, 6)[0].toInt(), 2);
    QCOMPARE(Cell(d, 0, 31, 6)[1].toDouble(), 6.0);
    // Type 0 means an empty cell.
    QCOMPARE(Cell(d, 0, 1, 5)[0].toInt(), 0);
    QJsonObject heights = d["sheets"].toArray()[0].toObject()["heights"].toObject();
    // Row 7 got its height through the chain of copies from row 2.
    QCOMPARE(heights["7"], heights["2"]);
  }

  // Each row gives the deletions, the sheet made active before them, the expected names and active
  // sheet after, and the sorted sheet indexes of the names; the fixture's two sheets and the two
  // copies added in the test make four sheets of two print-range names each.
  void addAndDeleteSheets_data() {
    QTest::addColumn<QList<int>>("deletes");
    QTest::addColumn<int>("activeBefore");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("active");
    QTest::addColumn<QList<int>>("nameScopes");  // the sheets the print ranges belong to (two names each)
    QTest::newRow("added only") << QList<int>{} << 0 << QStringList{"명단", "1교시데이타", "2교시데이타", "4교시_선택1"} << 0
                                << QList<int>{0, 0, 1, 1, 2, 2, 3, 3};
    QTest::newRow("first deleted, active was it") << QList<int>{0} << 0 << QStringList{"1교시데이타", "2교시데이타", "4교시_선택1"} << 0
                                                  << QList<int>{0, 0, 1, 1, 2, 2};
    // With sheet 1 deleted, the sheet that was active at index 2 is now at index 1.
    QTest::newRow("active after deleted moves down") << QList<int>{1} << 2 << QStringList{"명단", "2교시데이타", "4교시_선택1"} << 1
                                                     << QList<int>{0, 0, 1, 1, 2, 2};
    // Deleting the active last sheet makes the new last sheet, index 2, active.
    QTest::newRow("last deleted while active") << QList<int>{3} << 3 << QStringList{"명단", "1교시데이타", "2교시데이타"} << 2
                                               << QList<int>{0, 0, 1, 1, 2, 2};
  }
  void addAndDeleteSheets() {
    QFETCH(QList<int>, deletes);
    QFETCH(int, activeBefore);
    QFETCH(QStringList, names);
    QFETCH(int, active);
    QFETCH(QList<int>, nameScopes);
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(b);
    // The second argument is the sheet copied, here 1교시데이타; both copies are placed at the end.
    QVERIFY(b->addSheet("2교시데이타", 1));
    QVERIFY(b->addSheet("4교시_선택1", 1));
    xl::Status st;
    // A taken name is refused with error text written into st.
    QVERIFY(!b->addSheet("2교시데이타", 0, &st));  // the name is taken
    QVERIFY(!st.error.empty());
    QVERIFY(!b->addSheet("a/b", 0));
    // There is no sheet 9 to copy.
    QVERIFY(!b->addSheet("x", 9));
    QVERIFY(b->setActiveSheet(activeBefore));
    // Written into one copy only; if copies shared cells with their model, the copy-and-model
    // comparison below would fail.
    b->getSheet(2)->writeStr(2, 0, "사본");
    for (int i : deletes) QVERIFY(b->delSheet(i));
    QCOMPARE(b->activeSheet(), active);
    QVERIFY(b->save(out("sheets.xls")));
    QJsonObject d = Dump("xls", out("sheets.xls"));
    QCOMPARE(SheetNames(d), names);
    // The workbook's list of sheet ids holds one distinct id per sheet.
    xl::Bytes file = ReadBytes(out("sheets.xls"));
    xl::cfb::File cf;
    QVERIFY(xl::cfb::Read(file.data(), file.size(), cf).empty());
    const xl::Bytes& w = cf.find(u"Workbook")->data;
    QSet<int> ids;
    // Records are walked by their 4-byte header, a 2-byte type then a 2-byte body length, so each
    // step moves 4 + length bytes.
    for (size_t i = 0; i + 4 <= w.size(); i += 4 + xl::Get16(&w[i + 2]))
      if (xl::Get16(&w[i]) == 0x013D) {
        // The sheet-id record holds one 2-byte id per sheet, so four sheets give a 8-byte body.
        QCOMPARE(int(xl::Get16(&w[i + 2])), 2 * int(names.size()));
        for (size_t k = 0; k < names.size(); ++k) ids.insert(xl::Get16(&w[i + 4 + 2 * k]));
      }
    // A repeated id would make the set smaller than the number of sheets.
    QCOMPARE(ids.size(), int(names.size()));
    QList<int> scopes;
    for (const auto& n : d["names"].toArray()) {
      scopes << n.toArray()[1].toInt();
      // A name's scope and the sheet its area lies on must be the same index, also after deletions
      // shift them.
      QCOMPARE(n.toArray()[2], n.toArray()[1]);  // each print range covers its own sheet
    }
    std::sort(scopes.begin(), scopes.end());
    QCOMPARE(scopes, nameScopes);
    QJsonArray sheets = d["sheets"].toArray();
    for (int i = 0; i < sheets.size(); ++i) {
      // Exactly one sheet, the active one, is both selected and shown.
      QCOMPARE(sheets[i].toObject()["selected"].toInt(), i == active ? 1 : 0);
      QCOMPARE(sheets[i].toObject()["shown"].toInt(), i == active ? 1 : 0);
    }
    // A copy holds the model's cells, formats and merges.
    int copy = names.indexOf("4교시_선택1"), model = names.indexOf("1교시데이타");
    // Rows that delete either sheet skip this check: the model goes in one row and the copy in
    // another.
    if (copy >= 0 && model >= 0) {
      QCOMPARE(sheets[copy].toObject()["cells"], sheets[model].toObject()["cells"]);
      QCOMPARE(sheets[copy].toObject()["merges"], sheets[model].toObject()["merges"]);
    }
  }

  // The fixture has two sheets, so after one deletion the remaining sheet cannot go, and index 5
  // does not exist.
  void lastSheetCannotBeDeleted() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(b->delSheet(1));
    QVERIFY(!b->delSheet(0));
    QVERIFY(!b->delSheet(5));
    QCOMPARE(b->sheetCount(), 1);
  }

  // The grade-cut sheets carry a merged block down and remove the spare one.
  void mergesMoveWithRemovedRows() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    xl::Sheet* s = b->getSheet(0);
    QVERIFY(s->setMerge(3, 5, 0, 0));
    QVERIFY(s->setMerge(6, 8, 0, 0));
    QVERIFY(s->setMerge(9, 11, 0, 1));
    // Of the two merges starting at row 9, only rows 9-10 of column 0 are kept.
    QVERIFY(s->setMerge(9, 10, 0, 0));  // replaces the merge it overlaps
    // A first row after the last row is refused.
    QVERIFY(!s->setMerge(5, 4, 0, 0));
    QVERIFY(s->writeStr(9, 0, "아래"));
    // Rows 6-8 go along with the merge that lay on them; the 9-10 merge and its text move up to
    // rows 6-7.
    QVERIFY(s->removeRow(6, 8));
    QCOMPARE(s->readStr(6, 0), std::string("아래"));
    // Then the 3-5 merge shrinks to rows 3-4 and the 6-7 merge moves to rows 5-6; the dump gives a
    // merge's end row and column one past the last, so these read {3,5,0,1} and {5,7,0,1}.
    QVERIFY(s->removeRow(4, 4));  // inside a merge: the merge shrinks
    QVERIFY(b->save(out("merge.xls")));
    QJsonObject d = Dump("xls", out("merge.xls"));
    QJsonArray merges = d["sheets"].toArray()[0].toObject()["merges"].toArray();
    QCOMPARE(merges, (QJsonArray{QJsonArray{0, 1, 0, 6}, QJsonArray{3, 5, 0, 1}, QJsonArray{5, 7, 0, 1}}));
  }

  // With 512-byte sectors a FAT sector maps 128 sectors and the header holds 109 FAT sector
  // locations, so it can map 109 × 128 × 512 = 7,143,424 bytes; a Workbook over 7 × 1024 × 1024 =
  // 7,340,032 bytes needs more FAT sectors, listed in DIFAT sectors.
  void largeWorkbookNeedsDifat() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    xl::Sheet* s = b->getSheet(1);
    for (int r = 0; r < 6000; ++r)
      for (int c = 0; c < 95; ++c) QVERIFY(s->writeNum(r, c, r + c * 1e-7 + 0.3));
    QVERIFY(b->save(out("large.xls")));
    QJsonObject ole = Dump("ole", out("large.xls"));
    QVERIFY(ole["fatSectors"].toInt() > 109);
    QVERIFY(ole["workbookRead"].toInt() > 7 * 1024 * 1024);
    // The whole stream was read, as long as its size in the directory says.
    QCOMPARE(ole["workbookRead"], ole["streams"].toObject()["Workbook"]);
    auto again = Load(xl::Kind::Xls, out("large.xls"));
    QVERIFY(again);
    // Compared exactly: the double must come back bit for bit.
    QCOMPARE(*again->getSheet(1)->readNum(5999, 94), 5999 + 94 * 1e-7 + 0.3);
    QJsonObject d = Dump("xls", out("large.xls"));
    QCOMPARE(Cell(d, 1, 5999, 94)[1].toDouble(), 5999 + 94 * 1e-7 + 0.3);
  }

  // The string table spans many CONTINUE records; strings split across them,
  // in one-byte and two-byte form, must read back whole.
  void stringTableSplitsAcrossRecords() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    xl::Sheet* s = b->getSheet(1);
    // For example text(5) is 학생 with 가 five times then 5, and text(6) is student with x six times
    // then 6, so the table mixes one-byte and two-byte strings of many lengths.
    auto text = [](int i) {
      std::string t = i % 2 ? "학생" : "student";
      for (int k = 0; k < i % 37; ++k) t += i % 3 ? "가" : "x";
      return t + std::to_string(i);
    };
    // 3000 strings fill rows 0 to 299, ten per row.
    for (int i = 0; i < 3000; ++i) QVERIFY(s->writeStr(i / 10, i % 10, text(i)));
    std::string longText;
    // 12,000 characters, half Korean, are far more than one record body can hold, so this one
    // string must be split across CONTINUE records.
    for (int k = 0; k < 12000; ++k) longText += k % 2 ? "한" : "a";
    QVERIFY(s->writeStr(400, 0, longText));
    QVERIFY(b->save(out("strings.xls")));
    QJsonObject d = Dump("xls", out("strings.xls"));
    // Every seventh string is checked with dump.py, and the last one and the long one with the
    // library's own reader below.
    for (int i = 0; i < 3000; i += 7) QCOMPARE(Cell(d, 1, i / 10, i % 10)[1].toString().toStdString(), text(i));
    QCOMPARE(Cell(d, 1, 400, 0)[1].toString().toStdString(), longText);
    auto again = Load(xl::Kind::Xls, out("strings.xls"));
    QVERIFY(again);
    QCOMPARE(again->getSheet(1)->readStr(299, 9), text(2999));
    QCOMPARE(again->getSheet(1)->readStr(400, 0), longText);
  }

  void failedSaveLeavesTheOldFile() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    QVERIFY(QDir(tmp_.path()).mkpath("adir"));
    // Saving onto a folder fails and must leave the folder as it was, with no file matching
    // adir.tmp* behind.
    QVERIFY(!b->save(out("adir")));
    QVERIFY(QFileInfo(QString::fromStdString(out("adir"))).isDir());
    QCOMPARE(QDir(tmp_.path()).entryList({"adir.tmp*"}).size(), 0);
    QVERIFY(!b->save("/nonexistent-folder/x.xls"));
    // A book with nothing loaded has no workbook, so save fails.
    QVERIFY(!xl::Book::create(xl::Kind::Xls)->save(out("never.xls")));
  }

  // A changed book handed over as bytes is the workbook save writes, for
  // both kinds; nothing is written for it, and a book without a workbook has
  // none.
  void savedToBytesAsToAFile_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("xls") << int(xl::Kind::Xls) << "fixture.xls";
    QTest::newRow("xlsx") << int(xl::Kind::Xlsx) << "fixture.xlsx";
  }
  void savedToBytesAsToAFile() {
    QFETCH(int, kind);
    QFETCH(QString, fixture);
    auto b = Load(xl::Kind(kind), Fixture(fixture.toUtf8().constData()));
    QVERIFY(b);
    QVERIFY(bool(b->getSheet(0)->writeStr(3, 2, "홍길동")));
    const QStringList before = QDir(tmp_.path()).entryList(QDir::Files);
    // Starts non-empty so that any leftover of the old content would show up in the comparison or
    // the reload.
    std::string bytes = "stale";
    QVERIFY(bool(b->saveTo(bytes)));
    // The unchanged file listing shows that saveTo wrote no file.
    QCOMPARE(QDir(tmp_.path()).entryList(QDir::Files), before);
    const bool xls = kind == int(xl::Kind::Xls);
    const std::string fromBytes = out(xls ? "bytes.xls" : "bytes.xlsx"), saved = out(xls ? "saved.xls" : "saved.xlsx");
    WriteBytes(fromBytes, xl::Bytes(bytes.begin(), bytes.end()));
    QVERIFY(bool(b->save(saved)));
    // An .xlsx package stamps its parts with the time it is packed.
    if (xls) QVERIFY(ReadBytes(saved) == ReadBytes(fromBytes));
    for (const std::string& path : {fromBytes, saved}) {
      auto again = Load(xl::Kind(kind), path);
      QVERIFY(again);
      QCOMPARE(again->getSheet(0)->readStr(3, 2), std::string("홍길동"));
    }
    // A new, empty book gives no bytes either.
    QVERIFY(!xl::Book::create(xl::Kind(kind))->saveTo(bytes));
  }

  // Damaged files give an error, never a crash or a hang.
  // A workbook chosen for an import that is a pipe or a device is refused at
  // once, by both kinds of book: no wait for a writer, no endless read.
  void filesThatHoldNoWorkbookAreRefusedUnread() {
    const std::string pipe = out("pipe.xls");
    ::unlink(pipe.c_str());
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening the pipe would wait for a writer and reading /dev/zero would never end, so a load
    // that does either hangs this test instead of failing it.
    for (const std::string& path : {pipe, std::string("/dev/zero")})
      for (xl::Kind kind : {xl::Kind::Xls, xl::Kind::Xlsx}) {
        auto b = xl::Book::create(kind);
        QVERIFY(!b->load(path));
      }
  }

  void damagedXlsIsRefused_data() {
    QTest::addColumn<int>("damage");
    QTest::newRow("not a compound file") << 0;
    QTest::newRow("truncated") << 1;
    QTest::newRow("FAT chain loops") << 2;
    QTest::newRow("directory sector out of range") << 3;
    QTest::newRow("record longer than the stream") << 4;
    QTest::newRow("no workbook stream") << 5;
    QTest::newRow("string index beyond the table") << 6;
    QTest::newRow("empty file") << 7;
    QTest::newRow("two sheets at one place") << 8;
    QTest::newRow("streams share their mini sectors") << 9;
  }
  void damagedXlsIsRefused() {
    QFETCH(int, damage);
    xl::Bytes f = ReadBytes(Fixture("fixture.xls"));
    // Reads the fixture as a compound file, changes it, writes it back through ReplacingFile
    // (open, Write, commit) and reloads the bytes into f, so the damage lies inside a file whose
    // container is otherwise sound.
    auto rewriteWorkbook = [&](auto change) {
      xl::cfb::File cf;
      QVERIFY(xl::cfb::Read(f.data(), f.size(), cf).empty());
      change(cf);
      xl::ReplacingFile w(out("damaged.xls"));
      QVERIFY(w.open().empty());
      QVERIFY(xl::cfb::Write(cf, w).empty());
      QVERIFY(w.commit().empty());
      f = ReadBytes(out("damaged.xls"));
    };
    switch (damage) {
      // Dropping the first 512 bytes removes the compound-file header.
      case 0: f.assign(f.begin() + 512, f.end()); break;
      case 1: f.resize(1000); break;
      case 2: {  // the directory's sector is its own successor
        uint32_t fat0 = xl::Get32(&f[76]), dir = xl::Get32(&f[48]);
        // Sector n starts at byte 512 × (n + 1), after the header, and FAT entries are 4 bytes;
        // this address reaches the directory sector's entry within the first FAT sector, where dir
        // is below 128.
        xl::Put32(&f[512 * (fat0 + 1) + 4 * dir], dir);
        break;
      }
      // The directory start is set far past the end of the file.
      case 3: xl::Put32(&f[48], 0x00FFFFF0); break;
      // 0xFFF0 = 65,520 as a record length runs past what is left of the stream.
      case 4: rewriteWorkbook([](xl::cfb::File& cf) { xl::Put16(&cf.find(u"Workbook")->data[22], 0xFFF0); }); break;
      // With the stream renamed the file holds no Workbook.
      case 5: rewriteWorkbook([](xl::cfb::File& cf) { cf.find(u"Workbook")->name = u"Other"; }); break;
      case 6: rewriteWorkbook([](xl::cfb::File& cf) {
        // Every LABELSST points past the end of the string table.
        xl::Bytes& w = cf.find(u"Workbook")->data;
        for (size_t i = 0; i + 4 <= w.size();) {
          uint16_t t = xl::Get16(&w[i]), n = xl::Get16(&w[i + 2]);
          // The 4-byte string index sits at body offset 6, after the row, column and format fields
          // of 2 bytes each.
          if (t == 0x00FD) xl::Put32(&w[i + 4 + 6], 999999);
          i += 4 + n;
        }
      }); break;
      case 7: f.clear(); break;
      case 8: rewriteWorkbook([](xl::cfb::File& cf) {
        xl::Bytes& w = cf.find(u"Workbook")->data;
        uint32_t first = 0;
        for (size_t i = 0; i + 4 <= w.size();) {
          uint16_t t = xl::Get16(&w[i]), n = xl::Get16(&w[i + 2]);
          // Every later sheet record gets the first one's 4-byte stream position, so all sheets
          // point at one place.
          if (t == 0x0085 && first == 0) first = xl::Get32(&w[i + 4]);
          else if (t == 0x0085) xl::Put32(&w[i + 4], first);
          i += 4 + n;
        }
      }); break;
      case 9: {
        // Many small streams, then every one of them made to span the whole
        // mini stream: read as given they would take far more than the file.
        rewriteWorkbook([](xl::cfb::File& cf) {
          // 4000 bytes each, so each of the 200 new streams lives in the mini stream, which then
          // holds at least 200 × 4000 = 800,000 bytes.
          for (int i = 0; i < 200; ++i)
            cf.root.children.push_back(xl::cfb::Entry{u"s" + xl::Utf8To16(std::to_string(i)), false, xl::Bytes(4000, 1)});
        });
        xl::Put32(&f[56], 0xFFFFFFFF);  // every stream counts as small
        // Mini sectors are 64 bytes; their count is the root entry's size, read from the first
        // entry of the directory sector, divided by 64.
        const uint32_t miniFat = xl::Get32(&f[60]), miniSectors = xl::Get32(&f[512 * (xl::Get32(&f[48]) + 1) + 120]) / 64;
        for (uint32_t k = 0; k < miniSectors; ++k)
          xl::Put32(&f[512 * (miniFat + 1) + 4 * k], k + 1 < miniSectors ? k + 1 : 0xFFFFFFFE);
        // Directory entries are 128 bytes; the walk stops at the first entry whose byte 66 is 0.
        for (size_t e = 512 * (xl::Get32(&f[48]) + 1); e + 128 <= f.size() && f[e + 66] != 0; e += 128)
          if (xl::Get32(&f[e + 120]) == 4000) {
            xl::Put32(&f[e + 116], 0);
            // Each of the 200 streams now starts at mini sector 0 and claims the whole mini
            // stream, so reading them as given would take over 200 × 800,000 = 160,000,000 bytes.
            xl::Put32(&f[e + 120], miniSectors * 64);
          }
        break;
      }
    }
    WriteBytes(out("damaged.xls"), f);
    auto b = xl::Book::create(xl::Kind::Xls);
    xl::Status st = b->load(out("damaged.xls"));
    QVERIFY(!st);
    QVERIFY2(!st.error.empty(), st.error.c_str());
    // The import reader must refuse the same file as well.
    QVERIFY(!xl::ReadActiveSheet(out("damaged.xls")));
  }

  // Report cards: sheet 0 of an .xlsx template, text and numbers into styled cells.
  void xlsxCellsKeepTheirStyle() {
    auto b = Load(xl::Kind::Xlsx, Fixture("fixture.xlsx"));
    QVERIFY(b);
    // The template has two sheets; only sheet 0 is written, so sheet 1 must come out equal.
    QCOMPARE(b->sheetCount(), 2);
    xl::Sheet* s = b->getSheet(0);
    QVERIFY(s);
    QCOMPARE(s->name(), std::string("명단"));
    QVERIFY(s->writeStr(2, 3, "김 철수"));
    QVERIFY(s->writeNum(2, 4, 87.5));
    QVERIFY(s->writeNum(2, 5, 0.6));
    QVERIFY(s->writeStr(0, 0, "3월 모의고사 성적표 [ 시행일자 : 2026-03-12 ]"));
    // A one-space text must stay a one-space text, not become an empty cell.
    QVERIFY(s->writeStr(2, 1, " "));  // a single blank stays a blank
    // Characters XML cannot hold, and text that looks like their escape.
    const std::string controls = "줄\x0b바꿈\r\n_x0041_ 끝\x01";
    QVERIFY(s->writeStr(3, 3, controls));
    QVERIFY(s->writeNum(20, 15, 3));  // a cell the template does not have
    QVERIFY(s->copyCell(2, 5, 21, 5));
    QVERIFY(s->setMerge(21, 22, 5, 6));
    // NaN is refused.
    QVERIFY(!s->writeNum(2, 2, std::nan("")));
    // The text follows the cell's number format: 0.6 under "0.00" reads 0.60.
    QCOMPARE(s->readStr(2, 4), std::string("87.5"));
    QCOMPARE(s->readStr(2, 5), std::string("0.60"));
    QVERIFY(b->save(out("card.xlsx")));
    QJsonObject before = Dump("xlsx", Fixture("fixture.xlsx")), d = Dump("xlsx", out("card.xlsx"));
    QVERIFY(!d.isEmpty());
    QCOMPARE(SheetNames(d), SheetNames(before));
    QCOMPARE(d["active"], before["active"]);
    // Drops the first element, the value, leaving the cell's style fields for comparison.
    auto style = [](QJsonArray c) { c.removeFirst(); return c; };
    QCOMPARE(Cell(d, 0, 2, 3)[0].toString(), QString("김 철수"));
    // Writing a value keeps the template cell's style.
    QCOMPARE(style(Cell(d, 0, 2, 3)), style(Cell(before, 0, 2, 3)));
    QCOMPARE(Cell(d, 0, 2, 4)[0].toDouble(), 87.5);
    QCOMPARE(style(Cell(d, 0, 2, 4)), style(Cell(before, 0, 2, 4)));
    QCOMPARE(Cell(d, 0, 2, 5), (QJsonArray{0.6, "0.00", "thin", false}));
    QCOMPARE(Cell(d, 0, 0, 0), (QJsonArray{"3월 모의고사 성적표 [ 시행일자 : 2026-03-12 ]", "General", QJsonValue(), true}));
    QCOMPARE(Cell(d, 0, 2, 1)[0].toString(), QString(" "));
    QCOMPARE(Cell(d, 0, 20, 15)[0].toDouble(), 3.0);
    // The copy carries value and style.
    QCOMPARE(Cell(d, 0, 21, 5), (QJsonArray{0.6, "0.00", "thin", false}));
    const QJsonObject heights = d["sheets"].toArray()[0].toObject()["heights"].toObject();
    QCOMPARE(heights["21"].toDouble(), 19.5);  // the new row is as high as the copied one
    QCOMPARE(heights["21"], before["sheets"].toArray()[0].toObject()["heights"].toObject()["2"]);
    QVERIFY(d["sheets"].toArray()[0].toObject()["merges"].toArray().contains(QJsonArray{21, 22, 5, 6}));
    QCOMPARE(d["sheets"].toArray()[1], before["sheets"].toArray()[1]);
    auto again = Load(xl::Kind::Xlsx, out("card.xlsx"));
    QVERIFY(again);
    QCOMPARE(again->getSheet(0)->readStr(3, 3), controls);
  }

  // Parts in the order other programs save them: a picture before the sheet
  // makes libzip keep the head of the package as it rewrites it.
  void xlsxSavesWhateverOrderItsPartsAreIn_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pictureBytes");
    QTest::addColumn<bool>("sheetsLast");
    QTest::newRow("sheet after a 30 KB picture") << "fixture.xlsx" << 30 * 1024 << false;
    QTest::newRow("sheets last") << "fixture.xlsx" << 0 << true;
    QTest::newRow("picture first, sheets last") << "fixture.xlsx" << 30 * 1024 << true;
    QTest::newRow("re-saved by LibreOffice") << "resaved.xlsx" << 0 << false;
    QTest::newRow("re-saved by LibreOffice, picture first") << "resaved.xlsx" << 30 * 1024 << false;
  }
  void xlsxSavesWhateverOrderItsPartsAreIn() {
    QFETCH(QString, source);
    QFETCH(int, pictureBytes);
    QFETCH(bool, sheetsLast);
    const std::string tpl = out("reordered.xlsx"), card = out("reordered_card.xlsx");
    // WriteReorderedPackage rebuilds the fixture with its parts in the row's order, optionally
    // with a picture of pictureBytes bytes.
    QVERIFY(WriteReorderedPackage(Fixture(source.toUtf8().constData()), tpl, size_t(pictureBytes), sheetsLast));
    auto b = Load(xl::Kind::Xlsx, tpl);
    QVERIFY(b);
    // Two rounds save to the same path, so the second save replaces a package this book wrote, and
    // the book stays usable after its first save.
    for (int round = 0; round < 2; ++round) {
      QVERIFY(b->getSheet(0)->writeStr(2, 3, round == 0 ? "김 철수" : "이 영희"));
      QVERIFY(b->save(card));
      auto back = Load(xl::Kind::Xlsx, card);
      QVERIFY(back);
      QCOMPARE(back->getSheet(0)->readStr(2, 3), std::string(round == 0 ? "김 철수" : "이 영희"));
    }
    QCOMPARE(Cell(Dump("xlsx", card), 0, 2, 3)[0].toString(), QString("이 영희"));
  }

  void damagedXlsxIsRefused_data() {
    QTest::addColumn<int>("damage");
    QTest::newRow("text file") << 0;
    QTest::newRow("zip without a workbook") << 1;
    QTest::newRow("zip bomb") << 2;
    QTest::newRow("truncated") << 3;
    QTest::newRow("sheet that is not XML") << 4;
    QTest::newRow("used range of a whole sheet") << 5;
  }
  void damagedXlsxIsRefused() {
    QFETCH(int, damage);
    const std::string path = out("damaged.xlsx");
    QFile::remove(QString::fromStdString(path));
    // Replaces one part of a fixture copy; zip_source_buffer does not copy content, which stays
    // alive until zip_close inside this lambda.
    auto zipWith = [&](const char* name, const std::string& content) {
      QVERIFY(QFile::copy(QString::fromStdString(Fixture("fixture.xlsx")), QString::fromStdString(path)));
      // QFile::copy keeps the source's permissions, and the fixture may be read-only, so owner
      // write is granted before libzip rewrites it.
      QFile(QString::fromStdString(path)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      zip_t* za = zip_open(path.c_str(), 0, nullptr);
      QVERIFY(za);
      zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
      QVERIFY(zip_file_add(za, name, s, ZIP_FL_OVERWRITE) >= 0);
      QCOMPARE(zip_close(za), 0);
    };
    switch (damage) {
      case 0: WriteBytes(path, xl::Bytes{'h', 'e', 'l', 'l', 'o'}); break;
      case 1: {
        // A new archive at the removed path, holding only a.txt.
        zip_t* za = zip_open(path.c_str(), ZIP_CREATE, nullptr);
        std::string t = "x";
        zip_file_add(za, "a.txt", zip_source_buffer(za, t.data(), 1, 0), 0);
        QCOMPARE(zip_close(za), 0);
        break;
      }
      // 64 << 20 = 67,108,864 spaces compress to a small part that unpacks to 64 MiB.
      case 2: zipWith("xl/worksheets/sheet1.xml", std::string(64 << 20, ' ')); break;
      case 3: {
        xl::Bytes f = ReadBytes(Fixture("fixture.xlsx"));
        f.resize(f.size() / 2);
        WriteBytes(path, f);
        break;
      }
      case 4: zipWith("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"); break;
      case 5:
        // One cell at A1 and one at XFD1048576 make the used range the whole grid, 1,048,576 rows
        // by 16,384 columns.
        zipWith("xl/worksheets/sheet1.xml",
                "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row></sheetData></worksheet>");
        break;
    }
    auto b = xl::Book::create(xl::Kind::Xlsx);
    xl::Status st = b->load(path);
    // A sheet that is not XML can pass load, since the sheet part is parsed on first use;
    // getSheet(0) then gives null.
    if (st && damage == 4) QVERIFY(!b->getSheet(0));  // the sheet's part is read when it is first used
    xl::SheetText t = xl::ReadActiveSheet(path);
    // Every damage must make the import reader fail with error text.
    QVERIFY(!t);
    QVERIFY(!t.error.empty());
  }

  // A formula whose computed value the file does not hold reads as empty and
  // is named, so that an import can refuse the workbook; a stored result,
  // an empty text among them, is an ordinary cell.
  void formulasWithoutTheirValueAreToldApart_data() {
    QTest::addColumn<QString>("file");
    // 0 to 7 are written into the formula records; -1 keeps the fixture, -2 saves a change through
    // the library, -3 also stores G3's result as an empty text.
    QTest::addColumn<int>("result");  // .xls: the kind of result the formula record gives (-1: as stored)
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("xls with its results") << "fixture.xls" << -1 << QStringList{};
    QTest::newRow("xls empty text result, as Excel and LibreOffice store \"\"") << "fixture.xls" << 3 << QStringList{};
    QTest::newRow("xls text result without its text") << "fixture.xls" << 0 << QStringList{"G3"};
    QTest::newRow("xls truth value") << "fixture.xls" << 1 << QStringList{};
    QTest::newRow("xls error") << "fixture.xls" << 2 << QStringList{};
    QTest::newRow("xls result of no known kind") << "fixture.xls" << 7 << QStringList{"G3"};
    QTest::newRow("xlsx with its results") << "fixture.xlsx" << -1 << QStringList{};
    QTest::newRow("xlsx saved after a change") << "fixture.xlsx" << -2 << QStringList{"G3"};
    QTest::newRow("xlsx empty text result") << "fixture.xlsx" << -3 << QStringList{};
  }
  void formulasWithoutTheirValueAreToldApart() {
    QFETCH(QString, file);
    QFETCH(int, result);
    QFETCH(QStringList, cells);
    const std::string path = out(file.endsWith("xls") ? "formulas.xls" : "formulas.xlsx");
    QFile::remove(QString::fromStdString(path));
    QVERIFY(QFile::copy(QString::fromStdString(Fixture(file.toUtf8().constData())), QString::fromStdString(path)));
    if (result >= 0) {
      // Every formula record gets the result kind: bytes 12-13 FFFF mark a
      // result that is not a number, byte 6 says which; no STRING follows.
      xl::Bytes f = ReadBytes(path);
      xl::cfb::File cf;
      QVERIFY(xl::cfb::Read(f.data(), f.size(), cf).empty());
      xl::Bytes& w = cf.find(u"Workbook")->data;
      for (size_t i = 0; i + 4 <= w.size();) {
        const uint16_t type = xl::Get16(&w[i]), n = xl::Get16(&w[i + 2]);
        if (type == 0x0006) {
          // Records of other types pass untouched; the edited stream is written back through
          // ReplacingFile.
          std::fill(&w[i + 4 + 6], &w[i + 4 + 14], 0);
          w[i + 4 + 6] = uint8_t(result);
          xl::Put16(&w[i + 4 + 12], 0xFFFF);
        }
        i += 4 + n;
      }
      xl::ReplacingFile rf(path);
      QVERIFY(rf.open().empty());
      QVERIFY(xl::cfb::Write(cf, rf).empty());
      QVERIFY(rf.commit().empty());
    } else if (result == -2) {
      // A changed .xlsx is saved without the results of its formulas.
      auto b = Load(xl::Kind::Xlsx, path);
      QVERIFY(b && b->getSheet(0)->writeNum(2, 1, 4));
      QVERIFY(b->save(path));
    } else if (result == -3) {
      // The formula's result is stored as an empty text.
      auto b = Load(xl::Kind::Xlsx, path);
      QVERIFY(b && b->getSheet(0)->writeNum(2, 1, 4));
      QVERIFY(b->save(path));
      zip_t* z = zip_open(path.c_str(), 0, nullptr);
      QVERIFY(z);
      zip_stat_t st;
      QVERIFY(zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0);
      std::string xml(st.size, '\0');
      zip_file_t* zf = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
      QVERIFY(zf && zip_fread(zf, xml.data(), st.size) == zip_int64_t(st.size));
      zip_fclose(zf);
      const size_t at = xml.find("<c r=\"G3\"");
      QVERIFY(at != std::string::npos);
      // "<c" is two characters, so the attribute lands right after the element name: <c t="str"
      // r="G3" ....
      xml.insert(at + 2, " t=\"str\"");
      const size_t f = xml.find("</f>", at);
      QVERIFY(f != std::string::npos);
      xml.insert(f + 4, "<v></v>");
      // The buffer is not copied, so xml must stay alive until zip_close.
      zip_source_t* src = zip_source_buffer(z, xml.data(), xml.size(), 0);
      QVERIFY(src && zip_file_add(z, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) >= 0);
      QVERIFY(zip_close(z) == 0);
    }
    const xl::SheetText t = xl::ReadActiveSheet(path);
    QVERIFY2(t, t.error.c_str());
    QStringList named;
    for (const auto& [r, c] : t.formulasWithoutValue) {
      // Positions are relative to the used range, so firstRow and firstColumn are added back
      // before naming the cell.
      named << QString::fromStdString(xl::CellName(t.firstRow + r, t.firstColumn + c));
      QCOMPARE(t.rows[size_t(r)][size_t(c)], std::string());
    }
    QCOMPARE(named, cells);
    // An empty text result is an empty cell.
    if (result == 3) QCOMPARE(t.rows[size_t(2 - t.firstRow)][size_t(6 - t.firstColumn)], std::string());
  }

  void cellNamesAreTheSpreadsheets_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << 0 << 0 << "A1";
    QTest::newRow("C5") << 4 << 2 << "C5";
    // Columns count from zero in base 26 without a zero digit: 25 is Z, 26 is AA, and 16383 is
    // XFD, the last column.
    QTest::newRow("Z") << 9 << 25 << "Z10";
    QTest::newRow("AA") << 0 << 26 << "AA1";
    QTest::newRow("last") << 1048575 << 16383 << "XFD1048576";
  }
  void cellNamesAreTheSpreadsheets() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(xl::CellName(row, col)), name);
  }

  // Imports read the active sheet's used range as texts, whichever format.
  void readerGivesTheSameTextsForXlsAndXlsx() {
    xl::SheetText fromLibreOfficeXls = xl::ReadActiveSheet(Fixture("fixture.xls"));
    QVERIFY(fromLibreOfficeXls);
    // The two fixtures hold the same sheet, so their texts must match.
    QCOMPARE(xl::ReadActiveSheet(Fixture("fixture.xlsx")).rows, fromLibreOfficeXls.rows);

    auto xls = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    auto xlsx = Load(xl::Kind::Xlsx, Fixture("fixture.xlsx"));
    for (xl::Book* b : {xls.get(), xlsx.get()}) {
      xl::Sheet* s = b->getSheet(0);
      QVERIFY(s->writeNum(2, 1, 3.3));
      QVERIFY(s->writeNum(2, 2, 2));
      QVERIFY(s->writeStr(2, 3, "국어"));
      QVERIFY(s->writeNum(2, 4, 87.25));  // "0.0" format
      QVERIFY(s->writeNum(2, 5, 1234567.891));  // "0.00"
      QVERIFY(s->writeNum(4, 7, 0.1 + 0.2));
    }
    // Saved under swapped names: the content decides.
    QVERIFY(xls->save(out("read-xls.xlsx")));
    QVERIFY(xlsx->save(out("read-xlsx.xls")));
    // a holds the .xls content, b the .xlsx content, each read by content despite the swapped
    // extensions.
    xl::SheetText a = xl::ReadActiveSheet(out("read-xls.xlsx")), b = xl::ReadActiveSheet(out("read-xlsx.xls"));
    QVERIFY2(a, a.error.c_str());
    QVERIFY2(b, b.error.c_str());
    // The formula =A3*2: the .xls keeps its last result (marked for computing
    // again), the .xlsx drops it so that whatever opens the file computes it.
    QCOMPARE(a.rows[2][6], std::string("6"));
    // Only G3 differs, so it is copied over before the whole-table comparison.
    QCOMPARE(b.rows[2][6], std::string());
    b.rows[2][6] = a.rows[2][6];
    QCOMPARE(a.rows, b.rows);
    // The write at H5 stretches the used range to five rows and eight columns.
    QCOMPARE(a.rows.size(), size_t(5));
    QCOMPARE(a.rows[0].size(), size_t(8));
    QCOMPARE(a.rows[0][0], std::string("성적 일람표"));
    QCOMPARE(a.rows[1][3], std::string("이름"));
    // 87.25 under "0.0" rounds half up to 87.3, 1234567.891 under "0.00" gives 1234567.89, and G3
    // is A3 × 2 = 6.
    std::vector<std::string> row2{"3", "3.3", "2", "국어", "87.3", "1234567.89", "6", ""};
    QCOMPARE(a.rows[2], row2);
    // Row 4 lies inside the range but holds nothing, so all eight texts are empty.
    QCOMPARE(a.rows[3], std::vector<std::string>(8));
    QCOMPARE(a.rows[4][7], std::string("0.3"));
  }

  void numbersShowAsASpreadsheetShowsThem_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("general decimal") << 3.3 << "" << "3.3";
    QTest::newRow("general whole") << 2.0 << "General" << "2";
    QTest::newRow("general binary noise") << 0.1 + 0.2 << "" << "0.3";
    QTest::newRow("general negative") << -1.5 << "" << "-1.5";
    QTest::newRow("general large") << 12345678901.0 << "" << "12345678901";
    // 1.005 is stored just below 1.005 in binary, yet it must show as 1.01.
    QTest::newRow("two decimals round half up") << 1.005 << "0.00" << "1.01";
    QTest::newRow("one decimal") << 87.25 << "0.0" << "87.3";
    QTest::newRow("carry") << 9.96 << "0.0" << "10.0";
    QTest::newRow("small") << 0.006 << "0.00" << "0.01";
    QTest::newRow("thousands") << 1234567.5 << "#,##0" << "1,234,568";
    QTest::newRow("negative thousands") << -1234.5 << "#,##0.00" << "-1,234.50";
    // 0.125 × 100 = 12.5 rounds half up to 13.
    QTest::newRow("percent") << 0.125 << "0%" << "13%";
    QTest::newRow("leading zeros") << 3.0 << "00" << "03";
    QTest::newRow("leading zeros with decimals") << 7.5 << "000.0" << "007.5";
    // The zeros set a minimum of three digits and 12 is too small to get a separator, so it shows
    // as 012.
    QTest::newRow("leading zeros, thousands") << 12.0 << "#,#000" << "012";
    QTest::newRow("quoted suffix") << 3.0 << "0\"점\"" << "3";
    QTest::newRow("date") << 45000.0 << "yyyy-mm-dd" << "2023-03-15";
    QTest::newRow("text format") << 7.0 << "@" << "7";
  }
  void numbersShowAsASpreadsheetShowsThem() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // Each row is formatted once under the current locale and once under a comma-decimal one, and
    // must give the same text.
    QCOMPARE(QString::fromStdString(xl::FormatNumber(value, format.toStdString())), text);
    const CommaDecimalLocale comma;
    QVERIFY_COMMA_LOCALE(comma);
    QCOMPARE(QString::fromStdString(xl::FormatNumber(value, format.toStdString())), text);
  }

  // Number cells are read and written by the C rules under any desktop locale.
  void numberCellsIgnoreTheDesktopLocale() {
    const CommaDecimalLocale comma;
    QVERIFY_COMMA_LOCALE(comma);
    for (const xl::Kind kind : {xl::Kind::Xls, xl::Kind::Xlsx}) {
      auto b = Load(kind, Fixture(kind == xl::Kind::Xls ? "fixture.xls" : "fixture.xlsx"));
      QVERIFY(b);
      // Written while the comma locale is active, then saved, reloaded and read as text.
      QVERIFY(b->getSheet(0)->writeNum(2, 1, 2.5));
      QVERIFY(b->getSheet(0)->writeNum(2, 4, 87.25));  // "0.0" format
      const std::string path = out(kind == xl::Kind::Xls ? "comma.xls" : "comma.xlsx");
      QVERIFY(b->save(path));
      auto again = Load(kind, path);
      // The number must come back exact, and the texts below must use a point, not a comma.
      QCOMPARE(*again->getSheet(0)->readNum(2, 1), 2.5);
      const xl::SheetText t = xl::ReadActiveSheet(path);
      QVERIFY2(t, t.error.c_str());
      QCOMPARE(t.rows[2][1], std::string("2.5"));
      QCOMPARE(t.rows[2][4], std::string("87.3"));
    }
  }

  void readerFollowsTheActiveSheet() {
    auto b = Load(xl::Kind::Xls, Fixture("fixture.xls"));
    // Sheet 1 is made active and saved, so the import reader must take sheet 1, not sheet 0.
    QVERIFY(b->setActiveSheet(1));
    QVERIFY(b->save(out("active.xls")));
    xl::SheetText t = xl::ReadActiveSheet(out("active.xls"));
    QVERIFY(t);
    QCOMPARE(t.rows[0][0], std::string("1교시 자료"));
    QCOMPARE(t.rows[1][6], std::string("2"));
    // A missing file gives a failed read.
    QVERIFY(!xl::ReadActiveSheet(out("missing.xls")));
  }
};

// Builds main, which runs every private slot and feeds each _data slot's rows to its test; the
// .moc include is needed because the Q_OBJECT class sits in this .cpp file.
QTEST_MAIN(TestXl)
#include "tst_xl.moc"
