/*
 * Tests the ini reader and writer on the [CONFIG] section. ReadConfigString and IniSnapshot must
 * agree on every read, and WriteConfigString must change only its own line while keeping the
 * file's other lines and line ends. WriteConfigStrings must give the very bytes that one write per
 * key gives. Values are stored as CP949 and read back as UTF-8. A size limit, a file over
 * kMaxIniBytes or a folder at the path each raise an exception with a Korean message, and the file
 * is left as it was with no temporary file beside it.
 */
#include <QtTest>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/cp949.h"
#include "core/inifile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/scopedlocale.h"

namespace {
// Reads the whole file as raw bytes with no line-end translation, so differences between CR, LF
// and CRLF show up in comparisons.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
// Writes the bytes exactly as given, replacing any file already there.
void Spit(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}
}  // namespace

class TestIniFile : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string path_;

 private slots:
  // dir_ is shared by all tests, so removing t.ini first gives every test a missing file to start
  // from.
  void init() { path_ = dir_.filePath("t.ini").toStdString(), std::remove(path_.c_str()); }

  void missingFileGivesDefault() {
    QCOMPARE(ReadConfigString(path_, "menu_year", "2021"), std::string("2021"));
    // Reading a missing file must not create it.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path_)));
  }

  void read_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("expected");
    // The base file has CRLF line ends, a key in another case with blanks around its value, an
    // empty value and a quoted value.
    const QByteArray base = "[CONFIG]\r\nmenu_year=2022\r\nMenu_Hak = 2 \r\nempty=\r\nq=\"a b\"\r\n";
    QTest::newRow("plain") << base << QByteArray("menu_year") << "2022";
    QTest::newRow("key without case") << base << QByteArray("MENU_YEAR") << "2022";
    QTest::newRow("blanks trimmed") << base << QByteArray("menu_hak") << "2";
    // A key that is present but empty returns "", not the default.
    QTest::newRow("empty value is not the default") << base << QByteArray("empty") << "";
    QTest::newRow("quotes removed") << base << QByteArray("q") << "a b";
    QTest::newRow("missing key") << base << QByteArray("nope") << "dflt";
    // The section name matches regardless of case: [config] is read and [OTHER] is not.
    QTest::newRow("other section ignored")
        << QByteArray("[OTHER]\nk=1\n[config]\nk=2\n") << QByteArray("k") << "2";
    QTest::newRow("key before any section ignored") << QByteArray("k=1\n[CONFIG]\n") << QByteArray("k") << "dflt";
    QTest::newRow("no section") << QByteArray("k=1\n") << QByteArray("k") << "dflt";
    QTest::newRow("comment ignored") << QByteArray("[CONFIG]\n;k=1\nk=3") << QByteArray("k") << "3";
    // With two equal keys, the first one wins.
    QTest::newRow("first of two")
        << QByteArray("[CONFIG]\nk=1\nk=2\n") << QByteArray("k") << "1";
    // A UTF-8 byte-order mark before the section header is skipped.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[CONFIG]\nk=4\n") << QByteArray("k") << "4";
    QTest::newRow("value with equals") << QByteArray("[CONFIG]\nk=a=b\n") << QByteArray("k") << "a=b";
    // Lines may end with a lone CR, or with any mix of CR, LF and CRLF.
    QTest::newRow("lines ended by lone CRs")
        << QByteArray("[CONFIG]\rk=1\rj=2\r") << QByteArray("j") << "2";
    QTest::newRow("mixed line ends")
        << QByteArray("[X]\r\nj=0\r[CONFIG]\nk=1\rj=2\r\n") << QByteArray("j") << "2";
    // The stored bytes are CP949 and must come back as the UTF-8 title.
    QTest::newRow("cp949 value")
        << QByteArray("[CONFIG]\nmenu_gosa_text=\xB8\xF0\xC0\xC7\xB0\xED\xBB\xE7\n") << QByteArray("menu_gosa_text")
        << "모의고사";
  }
  void read() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);
    Spit(path_, file.toStdString());
    QCOMPARE(QString::fromStdString(ReadConfigString(path_, key.toStdString(), "dflt")), expected);
    // The snapshot reader must give the same answer as the one-shot reader for every row.
    QCOMPARE(QString::fromStdString(IniSnapshot(path_).Read(key.toStdString(), "dflt")), expected);
  }

  void write_data() {
    QTest::addColumn<QByteArray>("before");  // "<none>": no file
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray("<none>") << QByteArray("menu_year") << "2021"
                              << QByteArray("[CONFIG]\nmenu_year=2021\n");
    QTest::newRow("replaced in place, other lines kept")
        << QByteArray("; note\r\n[CONFIG]\r\na=1\r\nMENU_YEAR = 2020\r\nb=2\r\n\r\n[X]\r\nc=3\r\n")
        << QByteArray("menu_year") << "2021"
        << QByteArray("; note\r\n[CONFIG]\r\na=1\r\nmenu_year=2021\r\nb=2\r\n\r\n[X]\r\nc=3\r\n");
    // A new key goes after the last entry of [CONFIG], before the blank line that precedes the
    // next section.
    QTest::newRow("new key after last entry of section")
        << QByteArray("[CONFIG]\na=1\n\n[X]\nc=3\n") << QByteArray("b") << "2"
        << QByteArray("[CONFIG]\na=1\nb=2\n\n[X]\nc=3\n");
    // Without a [CONFIG] section, the last line is ended and the section is added at the end.
    QTest::newRow("section added at end")
        << QByteArray("[X]\nc=3") << QByteArray("b") << "2" << QByteArray("[X]\nc=3\n[CONFIG]\nb=2\n");
    QTest::newRow("last line without end")
        << QByteArray("[CONFIG]\na=1") << QByteArray("b") << "2" << QByteArray("[CONFIG]\na=1\nb=2\n");
    // A new line takes the file's line end: CRLF in a CRLF file, a lone CR in a CR file, and LF
    // otherwise.
    QTest::newRow("crlf file gets crlf")
        << QByteArray("[CONFIG]\r\na=1\r\n") << QByteArray("b") << "2" << QByteArray("[CONFIG]\r\na=1\r\nb=2\r\n");
    QTest::newRow("lone CR file gets lone CR")
        << QByteArray("[CONFIG]\ra=1\r") << QByteArray("b") << "2" << QByteArray("[CONFIG]\ra=1\rb=2\r");
    // The lone CR already in the file stays, and the new line gets CRLF like the rest of the file.
    QTest::newRow("last line ending in a lone CR")
        << QByteArray("[CONFIG]\r\na=1\r") << QByteArray("b") << "2" << QByteArray("[CONFIG]\r\na=1\rb=2\r\n");
    QTest::newRow("value stored as cp949")
        << QByteArray("<none>") << QByteArray("menu_gosa_text") << "모의고사"
        << QByteArray("[CONFIG]\nmenu_gosa_text=\xB8\xF0\xC0\xC7\xB0\xED\xBB\xE7\n");
    // CR and LF in a value each become a space, so "a\r\nx=1" is stored as "a  x=1" and cannot
    // start a key of its own.
    QTest::newRow("line breaks cannot add lines")
        << QByteArray("[CONFIG]\n") << QByteArray("k") << "a\r\nx=1" << QByteArray("[CONFIG]\nk=a  x=1\n");
    QTest::newRow("empty value") << QByteArray("[CONFIG]\nk=1\n") << QByteArray("k") << ""
                                 << QByteArray("[CONFIG]\nk=\n");
  }
  void write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (before != "<none>") Spit(path_, before.toStdString());
    WriteConfigString(path_, key.toStdString(), value.toStdString());
    QCOMPARE(QByteArray::fromStdString(Slurp(path_)), after);
    // The value read back is the written one with CR and LF turned into spaces and outer blanks
    // trimmed.
    QCOMPARE(QString::fromStdString(ReadConfigString(path_, key.toStdString(), "dflt")),
             value.replace('\r', ' ').replace('\n', ' ').trimmed());
  }

  // Writing one key never changes what another reads, whatever ends the lines.
  void otherKeysKeepTheirValues_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray exam = "menu_gosa_text=\xC1\xDF\xB0\xA3\xB0\xED\xBB\xE7";  // 중간고사
    QTest::newRow("last line ends in a lone CR") << "[CONFIG]\r\nmenu_year=2021\r\n" + exam + "\r";
    QTest::newRow("every line ends in a lone CR") << "[CONFIG]\rmenu_year=2021\r" + exam + "\r";
    QTest::newRow("last line without end") << "[CONFIG]\nmenu_year=2021\n" + exam;
    QTest::newRow("lone CR between CR LF lines") << "[CONFIG]\r\n" + exam + "\rmenu_year=2021\r\n";
  }
  void otherKeysKeepTheirValues() {
    QFETCH(QByteArray, file);
    Spit(path_, file.toStdString());
    // menu_hak first adds a new line, menu_year then replaces one, and menu_hak again replaces the
    // line just added. After each write, the exam title on the oddly ended line must read the
    // same.
    for (const char* key : {"menu_hak", "menu_year", "menu_hak"}) {
      WriteConfigString(path_, key, "2022");
      QCOMPARE(ReadConfigString(path_, "menu_gosa_text", ""), std::string("중간고사"));
      QCOMPARE(ReadConfigString(path_, key, ""), std::string("2022"));
    }
  }

  // Many keys set in one write give the very bytes that one write per key gives.
  void manyKeysInOneWrite_data() {
    QTest::addColumn<QByteArray>("before");  // "<none>": no file
    QTest::addColumn<QStringList>("entries");  // key, value, key, value, ...
    QTest::newRow("new file") << QByteArray("<none>") << QStringList{"b", "2", "a", "1", "B", "3"};
    QTest::newRow("nothing to write") << QByteArray("<none>") << QStringList{};
    QTest::newRow("file lacking some keys, other sections")
        << QByteArray("; note\r\n[X]\r\nk=0\r\n[CONFIG]\r\na=1\r\nTIME_COL_1_1 = 40\r\n\r\n[Y]\r\nk=9\r\n")
        << QStringList{"time_col_1_1", "41", "k", "5", "a", "2", "new", "x", "K", "6", "new", "y"};
    QTest::newRow("lone CR line ends")
        << QByteArray("[CONFIG]\ra=1\rb=2\r") << QStringList{"a", "3", "c", "4", "d", "5", "c", "6"};
    QTest::newRow("last line ending in a lone CR")
        << QByteArray("[CONFIG]\r\na=1\r") << QStringList{"b", "2", "a", "0", "c", "3"};
    QTest::newRow("last line without end") << QByteArray("[CONFIG]\na=1") << QStringList{"b", "2", "a", "0"};
    QTest::newRow("no CONFIG section")
        << QByteArray("[X]\nc=3") << QStringList{"b", "2", "c", "4", "b", "5"};
    QTest::newRow("section header without line end") << QByteArray("[CONFIG]") << QStringList{"a", "1", "b", "2"};
    QTest::newRow("byte-order mark, section in lower case")
        << QByteArray("\xEF\xBB\xBF[config]\nK=1\n") << QStringList{"k", "2", "j", "3"};
    QTest::newRow("first of two equal keys")
        << QByteArray("[CONFIG]\nk=1\nk=2\n") << QStringList{"k", "3", "K", "4"};
    QTest::newRow("cp949 values, line breaks in a value")
        << QByteArray("[CONFIG]\n") << QStringList{"menu_gosa_text", "모의고사", "k", "a\r\nx=1", "x", "2"};
    // Keys holding a line break, a bracket or a semicolon could form new lines or sections; the
    // batch and the single writes must still agree byte for byte.
    QTest::newRow("keys that change the file's lines")
        << QByteArray("[CONFIG]\na=1\n")
        << QStringList{"k\nb", "1", "b", "2", "[X]", "3", "c", "4", ";a", "5", "a", "6"};
  }
  void manyKeysInOneWrite() {
    QFETCH(QByteArray, before);
    QFETCH(QStringList, entries);
    QTemporaryDir other;
    // The reference file has the same name in another folder, so the two files differ only in how
    // they were written.
    const std::string one = other.filePath("t.ini").toStdString();
    if (before != "<none>") {
      Spit(path_, before.toStdString());
      Spit(one, before.toStdString());
    }
    ConfigEntries all;
    // Entries come as key and value pairs, and a trailing odd item is ignored. Each pair is also
    // written singly to the reference file, in the same order.
    for (int i = 0; i + 1 < entries.size(); i += 2) {
      all.emplace_back(entries[i].toStdString(), entries[i + 1].toStdString());
      WriteConfigString(one, all.back().first, all.back().second);
    }
    WriteConfigStrings(path_, all);
    // With no entries and no file, the batch write must not create one, because the reference was
    // never written.
    QCOMPARE(QFileInfo::exists(QString::fromStdString(path_)), QFileInfo::exists(QString::fromStdString(one)));
    QCOMPARE(QByteArray::fromStdString(Slurp(path_)), QByteArray::fromStdString(Slurp(one)));
  }

  // A full disk during the write keeps the old file whole: none of the keys is set.
  void failedWriteOfManyKeysKeepsTheFile() {
    const std::string before = "[CONFIG]\r\na=1\r\n";
    Spit(path_, before);
    ConfigEntries all;
    for (int i = 0; i < 300; ++i) all.emplace_back("key_" + std::to_string(i), std::to_string(i));
    all.emplace_back("a", "2");
    std::string message;
    {
      // FileSizeLimit caps file size at 1024 bytes inside this block, less than the 300 new keys
      // need, so the write fails as it would on a full disk.
      FileSizeLimit limit(1024);
      QVERIFY(limit.ok());
      try {
        WriteConfigStrings(path_, all);
      } catch (const std::runtime_error& e) {
        message = e.what();
      }
    }
    // The error names the path and says the size limit was passed.
    QCOMPARE(QString::fromStdString(message), QString::fromStdString(path_) + " 파일 쓰기 실패: 파일 크기 제한을 넘었습니다");
    QCOMPARE(Slurp(path_), before);
    // The old file is kept byte for byte and no temporary file remains beside it.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{"t.ini"});
  }

  void oversizedFileIsRefusedAndKept() {
    std::string big = "[CONFIG]\nk=1\n";
    // Padding with ';' comment bytes makes the file exactly kMaxIniBytes long while k=1 stays
    // readable.
    big.resize(kMaxIniBytes, ';');
    Spit(path_, big);
    QCOMPARE(ReadConfigString(path_, "k", ""), std::string("1"));  // exactly the limit still reads
    big += ";";
    Spit(path_, big);
    // One byte over the limit, reading, taking a snapshot and writing all throw IniTooLarge.
    QVERIFY_THROWS_EXCEPTION(IniTooLarge, ReadConfigString(path_, "k", ""));
    QVERIFY_THROWS_EXCEPTION(IniTooLarge, IniSnapshot{path_});
    try {
      WriteConfigString(path_, "k", "2");
      QFAIL("written");
    } catch (const IniTooLarge& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QString::fromStdString(path_) +
                                                " 파일이 1 MB보다 커서 설정 파일로 읽지 않았습니다.\n\n"
                                                "파일은 그대로 두었습니다. 잘못된 파일이면 지우거나 바꾸어 주세요.");
    }
    // The oversized file is not replaced and nothing is added beside it.
    QCOMPARE(Slurp(path_), big);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
  }

  void manyKeysRoundTrip() {
    for (int i = 0; i < 200; ++i) WriteConfigString(path_, "k_" + std::to_string(i), std::to_string(i * 7));
    // Keys match regardless of case, so "K_i" replaces "k_i" for every third i: k_3 reads "v3"
    // while k_4 keeps 4 * 7 = "28".
    for (int i = 0; i < 200; i += 3) WriteConfigString(path_, "K_" + std::to_string(i), "v" + std::to_string(i));
    for (int i = 0; i < 200; ++i)
      QCOMPARE(ReadConfigString(path_, "k_" + std::to_string(i), ""),
               i % 3 == 0 ? "v" + std::to_string(i) : std::to_string(i * 7));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
  }

  // The reason is told in Korean whatever the desktop's language, never in
  // the C library's words.
  void unreadableFileIsReportedNotReplaced_data() {
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) QTest::newRow(locale) << QString(locale);
  }
  void unreadableFileIsReportedNotReplaced() {
    QFETCH(QString, locale);
    // The message must be the same Korean text under the C, English and German locales.
    const ScopedLocale desktop(qPrintable(locale));
    QVERIFY2(desktop.active(), "locale not installed: run scripts/install-deps.sh");
    // Something at the path that exists but does not read as a file.
    QVERIFY(QDir(dir_.path()).mkdir("t.ini"));
    const std::string told = path_ + " 파일 읽기 실패: 파일이 아니라 폴더입니다";
    // Reading and writing both throw with the same message, and neither replaces the folder.
    for (const auto& call : std::vector<std::function<void()>>{[this] { ReadConfigString(path_, "k", "d"); },
                                                              [this] { WriteConfigString(path_, "k", "2"); }}) {
      std::string message;
      try {
        call();
      } catch (const std::runtime_error& e) {
        message = e.what();
      }
      QCOMPARE(QString::fromStdString(message), QString::fromStdString(told));
    }
    QVERIFY(QFileInfo(QString::fromStdString(path_)).isDir());
    // Removed so that the next test's init finds the path free.
    QDir(dir_.path()).rmdir("t.ini");
  }

  void unwritableFolderThrows() {
    const ScopedLocale desktop("C");
    std::string message;
    try {
      // The folder does not exist, so the write cannot create its file; under the C locale the
      // reason is still given in Korean.
      WriteConfigString("/nonexistent-folder/x.ini", "k", "1");
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    QCOMPARE(QString::fromStdString(message),
             QString("/nonexistent-folder/x.ini 파일 쓰기 실패: 파일이나 폴더가 없습니다"));
  }
};

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
