// Storing a read card: duplicate check and the duplicate dialog's answers,
// roster look-up and the faulty-card dialog, the card record (read back by
// dbfread), the listed row, the counts and the JPEG image.
#include <QtTest>

#include <QJsonArray>
#include <deque>
#include <functional>
#include <map>

#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/cardstore.h"
#include "reading/currentcard.h"
#include "reading/engine/state.h"
#include "reading/readingcommands.h"
#include "tests/platform/dbf/dbfread.h"
#include "tests/support/cardgen.h"
#include "tests/support/failingfiles.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/responder.h"

namespace {

// The reading screen, scripted: each dialog runs the next step of its queue
// (skip when empty) and records what it was shown.
class Host : public CardStoreHost {
 public:
  int period = 2;
  std::deque<std::function<int(Host&)>> duplicate, faulty;
  std::vector<std::string> duplicateShown, faultyShown;
  struct Row {
    std::string imageName;
    AnswerCard card;
  };
  std::vector<Row> rows;
  std::map<int, int> classCounts;

  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return 5; }
  bool SpaceChecked() const override { return false; }
  bool DoubleChecked() const override { return false; }
  int ShowDuplicateCardDialog() override {
    duplicateShown.push_back(CurrentCard.errorText + "|" + StoredClassText + "/" + StoredNumberText + "|" +
                             (StoredImagePath.starts_with(Work.CardImageFolder)
                                  ? StoredImagePath.substr(Work.CardImageFolder.size())
                                  : "<" + StoredImagePath + ">"));
    return Next(duplicate);
  }
  int ShowFaultyCardDialog() override {
    faultyShown.push_back(CurrentCard.errorText);
    return Next(faulty);
  }
  void AddCardRow(const std::string& imageName, const AnswerCard& card) override {
    if (ListedCardCount != int(rows.size())) qFatal("row added before the last was counted");
    rows.push_back({imageName, card});
  }
  void CountClassCard(int classNumber) override {
    if (ListedCardCount != int(rows.size())) qFatal("class counted before the row");
    ++classCounts[classNumber];
  }
  void RenumberCardRow(const std::string& imageName, const std::string& newClass,
                       const std::string& newNumber) override {
    for (Row& r : rows)
      if (r.imageName == imageName) r.card.classText = newClass, r.card.numberText = newNumber;
  }

 private:
  int Next(std::deque<std::function<int(Host&)>>& q) {
    if (q.empty()) return 1;
    auto step = q.front();
    q.pop_front();
    return step(*this);
  }
};

std::function<int(Host&)> Answer(int r) {
  return [r](Host&) { return r; };
}
// The stored tab's save after typing the class and number.
std::function<int(Host&)> RenumberStored(std::string c, std::string n) {
  return [c, n](Host& h) {
    h.StoredClassText = c;
    h.StoredNumberText = n;
    return 3;
  };
}
// A save that gives the current card a class and number.
std::function<int(Host&)> RenumberCurrent(std::string c, std::string n, int result) {
  return [c, n, result](Host&) {
    CurrentCard.classText = c;
    CurrentCard.numberText = n;
    return result;
  };
}

void SetCard(const std::string& c, const std::string& n) {
  CurrentCard = AnswerCard{};
  CurrentCard.classText = c;
  CurrentCard.numberText = n;
  CurrentCard.electiveText = " ";
  CurrentCard.subject1Text = CurrentCard.subject2Text = "  ";
  for (int q = 0; q < kAnswerSlots; ++q) CurrentCard.answers[q] = std::to_string(q % 5 + 1);
  CurrentCard.errorText = " ";
}

QJsonArray Records() { return Dbfread(QString::fromStdString(Work.CardDbfPath))["records"].toArray(); }

QStringList Keys() {
  QStringList keys;
  for (const QJsonValue& r : Records()) keys << r[0].toString() + r[1].toString() + r[2].toString();
  return keys;
}

}  // namespace

class TestStore : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  PageImage page_{120, 80, {200, 220, 240}};
  std::unique_ptr<ScopedPage> bound_;

  void AddStudent(const char* c, const char* n, const char* name) {
    OpenRosterTable(Work.RosterDbfPath);
    dbf::TableAppendPrepare(RosterTableHandle);
    dbf::TableAppendStart(RosterTableHandle, 0);
    dbf::TableBlank(RosterTableHandle);
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), c);
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), n);
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), name);
    dbf::TableAppend(RosterTableHandle);
    CloseRosterTable();
  }

  // Appends a card record with the nine field values as they are.
  void AppendRecord(const std::array<const char*, 9>& values) {
    QCOMPARE(OpenCardTable(Work.CardDbfPath), 0);
    dbf::TableAppendPrepare(CardTableHandle);
    dbf::TableAppendStart(CardTableHandle, 0);
    dbf::TableBlank(CardTableHandle);
    for (int j = 1; j <= 9; ++j) FieldAssignUtf8(dbf::TableField(CardTableHandle, j), values[size_t(j - 1)]);
    dbf::TableAppend(CardTableHandle);
    CloseCardTable();
  }

  // Stores a card of class c, number n without any dialog.
  std::string StoreFree(Host& host, const std::string& c, const std::string& n) {
    SetCard(c, n);
    const size_t before = host.rows.size();
    if (StoreCard(host) != 0 || host.rows.size() != before + 1) return {};
    return host.rows.back().imageName;
  }

 private slots:
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }
  void init() {
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.filePath("exam/exam_답안지"));
    Work.Grade = 3;
    Work.RosterDbfPath = dir_.filePath("Name3.dbf").toStdString();
    Work.RosterCdxPath = dir_.filePath("Name3.cdx").toStdString();
    Work.CardDbfPath = dir_.filePath("exam/omr.dbf").toStdString();
    Work.CardCdxPath = dir_.filePath("exam/omr.cdx").toStdString();
    Work.CardImageFolder = dir_.filePath("exam/exam_답안지/").toStdString();
    CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
    CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
    AddStudent("05", "17", "홍길동");
    AddStudent("05", "18", "김철수");
    AddStudent("05", "19", "이영희");
    QuestionCount = 45;
    CardImageClock = [] { return QDateTime(QDate(2026, 3, 21), QTime(14, 5, 12, 345)); };
    bound_ = std::make_unique<ScopedPage>(page_.view(), page_.view());
  }
  void cleanup() { bound_.reset(); }

  // A disk too full for a missing table: its creation tells it, naming the
  // file; nothing is left and no second box comes from the open.
  void tableThatCannotBeCreatedIsTold_data() {
    QTest::addColumn<bool>("card");
    QTest::newRow("card table") << true;
    QTest::newRow("roster table") << false;
  }
  void tableThatCannotBeCreatedIsTold() {
    QFETCH(bool, card);
    const std::string path = card ? Work.CardDbfPath : Work.RosterDbfPath;
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    ScriptedResponder responder;
    bool opened = true;
    {
      FileSizeLimit full(16);
      QVERIFY(full.ok());
      opened = card ? OpenCardTableCreating() : OpenRosterTableCreating();
    }
    QVERIFY(!opened);
    QCOMPARE(responder.shown.size(), size_t(1));
    QVERIFY2(responder.shown[0].text.rfind(path + " 파일 만들기 실패", 0) == 0, responder.shown[0].text.c_str());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
  }

  void imageName_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("numberText");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("name");
    QTest::newRow("afternoon") << 3 << 1 << "05" << "17" << QDateTime(QDate(2026, 3, 21), QTime(14, 5, 12, 345))
                               << "310517_0321_1405345.jpg";
    QTest::newRow("morning, 24-hour clock, no seconds")
        << 1 << 5 << "12" << "03" << QDateTime(QDate(2026, 11, 2), QTime(9, 7, 59, 8)) << "151203_1102_0907008.jpg";
    QTest::newRow("blanks removed") << 2 << 2 << " 5" << "1 " << QDateTime(QDate(2026, 1, 1), QTime(23, 0, 0, 0))
                                    << "2251_0101_2300000.jpg";
  }
  void imageName() {
    QFETCH(int, grade);
    QFETCH(int, period);
    QFETCH(QString, classText);
    QFETCH(QString, numberText);
    QFETCH(QDateTime, time);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(CardImageName(grade, period, classText.toStdString(), numberText.toStdString(), time)),
             name);
  }

  // A free key and a student of the roster: stored without any dialog.
  void freeCardIsStoredWithoutDialog() {
    ScriptedResponder responder;
    Host host;
    host.RunCardCount = 4;
    SetCard("5", "17");  // as typed in a dialog: stored as 05
    CurrentCard.answers[1] = "";
    CurrentCard.answers[2] = "24";
    QCOMPARE(StoreCard(host), 0);
    QVERIFY(host.duplicateShown.empty() && host.faultyShown.empty() && responder.shown.empty());

    const QJsonArray records = Records();
    QCOMPARE(records.size(), 1);
    const QJsonArray r = records[0].toArray();
    QCOMPARE(r[0].toString(), "3");
    QCOMPARE(r[1].toString(), "05");
    QCOMPARE(r[2].toString(), "17");
    QCOMPARE(r[3].toString().trimmed(), "");
    QVERIFY(r[6].toString().startsWith("1,,24,4,5,1,"));
    QCOMPARE(r[6].toString().count(','), 45);
    QCOMPARE(r[7].toString(), "");
    QCOMPARE(r[8].toString(), "330517_0321_1405345.jpg");

    QCOMPARE(host.rows.size(), size_t(1));
    const Host::Row& row = host.rows[0];
    QCOMPARE(row.imageName, "330517_0321_1405345.jpg");
    QCOMPARE(row.card.classText + row.card.numberText, "0517");
    QCOMPARE(row.card.studentName, "홍길동");
    QCOMPARE(row.card.answers[2], "24");
    QCOMPARE(host.RunCardCount, 5);
    QCOMPARE(host.ListedCardCount, 1);
    QCOMPARE(host.classCounts, (std::map<int, int>{{5, 1}}));

    jpeg::Image image;
    QVERIFY(jpeg::ReadFile(Work.CardImageFolder + row.imageName, image).ok());
    QCOMPARE(image.width, 120);
    QCOMPARE(image.height, 80);
  }

  void answersOfShortPeriodEachTakeAComma() {
    Host host;
    host.period = 3;
    QuestionCount = 20;
    SetCard("05", "18");
    CurrentCard.answers[0] = "3";
    CurrentCard.answers[1] = "";
    CurrentCard.answers[19] = "";
    QCOMPARE(StoreCard(host), 0);
    const QString munhang = Records()[0].toArray()[6].toString();
    QVERIFY(munhang.startsWith("3,,"));
    QVERIFY(munhang.endsWith(",,"));
    QCOMPARE(munhang.count(','), 20);
    QCOMPARE(Records()[0].toArray()[0].toString(), "4");
  }

  // The duplicate dialog skipping or stopping: nothing changes.
  void duplicateSkippedOrStopped_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("skip") << 1 << 0;
    QTest::newRow("stop") << 2 << -2;
  }
  void duplicateSkippedOrStopped() {
    QFETCH(int, answer);
    QFETCH(int, result);
    Host host;
    const std::string first = StoreFree(host, "05", "17");
    QVERIFY(!first.empty());
    SetCard("05", "17");
    host.duplicate = {Answer(answer)};
    QCOMPARE(StoreCard(host), result);
    QCOMPARE(host.duplicateShown,
             std::vector<std::string>{" 이미 리딩 한 답안지입니다(반(05)/번호(17)중복).|05/17|" + first});
    QCOMPARE(Keys(), QStringList{"30517"});
    QCOMPARE(host.rows.size(), size_t(1));
    QCOMPARE(host.RunCardCount, 1);
    QCOMPARE(QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files).size(), 1);
  }

  // A stored image name that reaches outside the image folder names no image
  // for the duplicate dialog.
  void storedImageOutsideTheFolderIsNotShown() {
    ScriptedResponder responder;
    AppendRecord({"3", "05", "17", "", "", "", "", "", "../../omr.dbf"});
    Host host;
    SetCard("05", "17");
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(host.duplicateShown,
             std::vector<std::string>{" 이미 리딩 한 답안지입니다(반(05)/번호(17)중복).|05/17|<>"});
  }

  // The stored card renumbered to a free number: its record and row follow,
  // the current card takes the old key, the class is counted once more.
  void storedCardRenumberedToFreeNumber() {
    ScriptedResponder responder;
    Host host;
    const std::string first = StoreFree(host, "05", "17");
    SetCard("05", "17");
    host.duplicate = {RenumberStored("05", "20")};
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(Keys(), (QStringList{"30520", "30517"}));
    QCOMPARE(host.rows.size(), size_t(2));
    QCOMPARE(host.rows[0].card.numberText, "20");
    QCOMPARE(host.rows[1].card.numberText, "17");
    QCOMPARE(host.rows[1].card.studentName, "홍길동");
    QCOMPARE(host.classCounts[5], 2);
    QVERIFY(responder.shown.empty());
    // Both read in the same millisecond: the later image takes the next one.
    QCOMPARE(host.rows[1].imageName, "330517_0321_1405346.jpg");
    QCOMPARE(QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files).size(), 2);
  }

  // Two stored cards share the current key (as earlier versions allowed):
  // after the first is renumbered the key is sought again and the second is
  // shown, and only the renumbered card's row changes.
  void keySoughtAgainAfterStoredCardRenumbered() {
    ScriptedResponder responder;
    Host host;
    for (const char* image : {"a.jpg", "b.jpg"}) {
      AppendRecord({"3", "05", "17", "1", "", "", "1,", "", image});
      AnswerCard listed;
      listed.classText = "05";
      listed.numberText = "17";
      host.rows.push_back({image, listed});
    }
    host.ListedCardCount = 2;
    SetCard("05", "17");
    host.duplicate = {RenumberStored("05", "20"), Answer(1)};
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(host.duplicateShown.size(), size_t(2));
    QVERIFY(host.duplicateShown[0].ends_with("|a.jpg"));
    QVERIFY(host.duplicateShown[1].ends_with("|b.jpg"));
    QCOMPARE(Keys(), (QStringList{"30520", "30517"}));
    QCOMPARE(host.rows.size(), size_t(2));
    QCOMPARE(host.rows[0].card.numberText, "20");
    QCOMPARE(host.rows[1].card.numberText, "17");
  }

  // A new number that is taken (also the card's own) or out of the table's
  // range: a notice, the dialog again, nothing written.
  void storedCardRenumberRefused_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("notice");
    QTest::newRow("taken") << "18" << "이미 리딩한 반(05)/번호(18)입니다.";
    QTest::newRow("unchanged") << "17" << "이미 리딩한 반(05)/번호(17)입니다.";
    QTest::newRow("three digits") << "123" << "반과 번호는 01부터 99까지의 숫자로 입력하세요.";
    QTest::newRow("no number") << "00" << "반과 번호는 01부터 99까지의 숫자로 입력하세요.";
  }
  void storedCardRenumberRefused() {
    QFETCH(QString, number);
    QFETCH(QString, notice);
    ScriptedResponder responder;
    Host host;
    StoreFree(host, "05", "17");
    StoreFree(host, "05", "18");
    SetCard("05", "17");
    host.duplicate = {RenumberStored("05", number.toStdString()), Answer(1)};
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(host.duplicateShown.size(), size_t(2));
    QCOMPARE(host.duplicateShown[1], host.duplicateShown[0]);  // the same stored card again
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(responder.shown[0].text), notice);
    QCOMPARE(responder.shown[0].caption, "알림");
    QCOMPARE(Keys(), (QStringList{"30517", "30518"}));
    QCOMPARE(host.rows.size(), size_t(2));
  }

  // The current card renumbered onto another stored card: the dialog again,
  // now with that card; then to a free number, stored there.
  void currentCardRenumbered() {
    ScriptedResponder responder;
    Host host;
    StoreFree(host, "05", "17");
    const std::string second = StoreFree(host, "05", "18");
    SetCard("05", "17");
    host.duplicate = {RenumberCurrent("05", "123", 4), RenumberCurrent("05", "18", 4), RenumberCurrent("05", "19", 4)};
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(host.duplicateShown.size(), size_t(3));
    QVERIFY(host.duplicateShown[1].starts_with(" 이미 리딩 한 답안지입니다(반(05)/번호(17)중복).|05/17|"));
    QCOMPARE(host.duplicateShown[2], " 이미 리딩 한 답안지입니다(반(05)/번호(18)중복).|05/18|" + second);
    QCOMPARE(responder.shown.size(), size_t(1));  // 123 does not fit the table
    QCOMPARE(Keys(), (QStringList{"30517", "30518", "30519"}));
    QCOMPARE(host.rows.back().card.studentName, "이영희");
  }

  // A student missing from the roster.
  void rosterMiss_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");
    QTest::newRow("accepted") << 0 << 0 << 2;
    QTest::newRow("skipped") << 1 << 0 << 1;
    QTest::newRow("stopped") << 2 << -2 << 1;
  }
  void rosterMiss() {
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(int, stored);
    Host host;
    StoreFree(host, "05", "17");
    SetCard("05", "30");
    host.faulty = {Answer(answer)};
    QCOMPARE(StoreCard(host), result);
    QCOMPARE(host.faultyShown, std::vector<std::string>{" 명단에 등록이 안된 반(05)/번호(30)."});
    QCOMPARE(Records().size(), stored);
    QCOMPARE(host.rows.size(), size_t(stored));
    if (stored == 2) QCOMPARE(host.rows[1].card.studentName, "");  // after a card that had one
    QVERIFY(!RosterTableHandle && !CardTableHandle);
  }

  // A roster that exists but cannot be opened is told once and stops the
  // run before the faulty-card dialog; the card is not stored and the
  // roster is left as it is.
  void rosterThatCannotBeOpenedStopsTheRun_data() {
    QTest::addColumn<QByteArray>("damage");
    QTest::newRow("field width refused") << QByteArray("width");
    QTest::newRow("not a table") << QByteArray("not a table");
  }
  void rosterThatCannotBeOpenedStopsTheRun() {
    QFETCH(QByteArray, damage);
    const QString path = QString::fromStdString(Work.RosterDbfPath);
    QByteArray bytes = damage;
    if (damage == "width") {
      bytes = ReadBytes(path);
      bytes[32 + 32 + 16] = 3;  // BAN: three bytes wide
    }
    QVERIFY(WriteBytes(path, bytes));
    ScriptedResponder responder;
    Host host;
    SetCard("05", "17");
    QCOMPARE(StoreCard(host), -2);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "오류");
    QCOMPARE(responder.shown[0].text, Work.RosterDbfPath + " 파일을 열 수 없습니다");
    QVERIFY(host.faultyShown.empty() && host.rows.empty());
    QCOMPARE(host.RunCardCount, 0);
    QVERIFY(Keys().isEmpty());
    QCOMPARE(ReadBytes(path), bytes);
    QVERIFY(!RosterTableHandle && !CardTableHandle);
  }

  // A missing roster is created empty as the reading screen creates it: the
  // student is then missing from it, without an error.
  void missingRosterIsCreated() {
    QFile::remove(QString::fromStdString(Work.RosterDbfPath));
    ScriptedResponder responder;
    Host host;
    SetCard("05", "17");
    host.faulty = {Answer(0)};
    QCOMPARE(StoreCard(host), 0);
    QVERIFY(responder.shown.empty());
    QCOMPARE(host.faultyShown, std::vector<std::string>{" 명단에 등록이 안된 반(05)/번호(17)."});
    QCOMPARE(Keys(), QStringList{"30517"});
    QVERIFY(QFile::exists(QString::fromStdString(Work.RosterDbfPath)));
  }

  // A class or number corrected after a roster miss is checked again: onto a
  // stored card it meets the duplicate dialog, onto a listed student it takes
  // the name.
  void keyCorrectedAfterRosterMissIsCheckedAgain() {
    Host host;
    const std::string first = StoreFree(host, "05", "17");
    SetCard("05", "30");
    host.faulty = {RenumberCurrent("05", "17", 0)};
    host.duplicate = {RenumberCurrent("05", "18", 4)};
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(host.duplicateShown.size(), size_t(1));
    QCOMPARE(Keys(), (QStringList{"30517", "30518"}));
    QCOMPARE(host.rows.back().card.studentName, "김철수");
  }

  // Storing fails when the card table cannot take the card: the operator is
  // told once, before any dialog, the run stops and nothing is listed or
  // counted.
  void cardTableThatCannotBeOpenedStopsTheRun() {
    ScriptedResponder responder;
    Host host;
    QFile::remove(QString::fromStdString(Work.CardDbfPath));
    QDir().mkpath(QString::fromStdString(Work.CardDbfPath));  // a folder where the table should be
    SetCard("05", "30");  // not in the roster
    QCOMPARE(StoreCard(host), -2);
    QVERIFY(host.rows.empty() && host.faultyShown.empty());
    QCOMPARE(host.RunCardCount, 0);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.last()->caption, "오류");
    QVERIFY(QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files).isEmpty());
  }

  // The table refuses the new record: told once, the run stops, nothing is
  // listed, counted or written as an image.
  void cardTableThatRefusesTheRecordStopsTheRun() {
    ScriptedResponder responder;
    Host host;
    StoreFree(host, "05", "17");
    StoreFree(host, "05", "18");
    const QString image = QString::fromStdString(Work.CardImageFolder + host.rows[0].imageName);
    const qint64 tableSize = QFileInfo(QString::fromStdString(Work.CardDbfPath)).size();
    QVERIFY(QFileInfo(image).size() < tableSize);  // the image, written first, fits under the limit
    SetCard("05", "19");
    {
      // The new record would start over the end-of-file byte, the table's last.
      FileSizeLimit limit(tableSize - 1);
      QCOMPARE(StoreCard(host), -2);
    }
    QCOMPARE(host.rows.size(), size_t(2));
    QCOMPARE(host.RunCardCount, 2);
    QCOMPARE(host.classCounts[5], 2);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "오류");
    QCOMPARE(responder.shown[0].text, Work.CardDbfPath + " 파일에 답안지를 저장할 수 없습니다.\n\n카드 읽기를 멈춥니다.");
    // The image written for the refused record went with it.
    QCOMPARE(QDir(QString::fromStdString(Work.CardImageFolder)).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(Keys(), (QStringList{"30517", "30518"}));
  }

  // The stored card's new number cannot be written: told, the run stops, and
  // neither the current card nor the stored card's row changes.
  void renumberingThatCannotBeWrittenStopsTheRun() {
    ScriptedResponder responder;
    Host host;
    StoreFree(host, "05", "17");
    SetCard("05", "17");
    int madeReadOnly = 0;
    host.duplicate = {[&](Host& h) {
      madeReadOnly = MakeOpenFileReadOnly(Work.CardDbfPath);  // the table is open while the dialog shows
      return RenumberStored("05", "20")(h);
    }};
    QCOMPARE(StoreCard(host), -2);
    QVERIFY(madeReadOnly > 0);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "오류");
    QCOMPARE(host.rows.size(), size_t(1));
    QCOMPARE(host.rows[0].card.numberText, "17");
    QCOMPARE(Keys(), QStringList{"30517"});
  }

  // A card table whose header the open refuses (one width byte changed) is
  // reported once by whatever needs it and never written: storing stops the
  // run, the deletes delete nothing, the list stays empty.
  void refusedCardTableIsNeverWritten_data() {
    QTest::addColumn<QString>("use");
    QTest::newRow("storing a card") << "store";
    QTest::newRow("deleting a period") << "delete period";
    QTest::newRow("deleting listed cards") << "delete images";
    QTest::newRow("listing the stored cards") << "list";
  }
  void refusedCardTableIsNeverWritten() {
    QFETCH(QString, use);
    Host host;
    QCOMPARE(StoreFree(host, "05", "17"), std::string("330517_0321_1405345.jpg"));
    const QString path = QString::fromStdString(Work.CardDbfPath);
    QByteArray bytes = ReadBytes(path);
    bytes[32 + 32 + 16] = 3;  // BAN: three bytes wide
    QVERIFY(WriteBytes(path, bytes));

    ScriptedResponder responder;
    if (use == "store") {
      SetCard("05", "18");
      QCOMPARE(StoreCard(host), -2);
      QCOMPARE(host.rows.size(), size_t(1));
    } else if (use == "delete period") {
      QCOMPARE(DeleteCardsOfPeriod(2), -1);
    } else if (use == "delete images") {
      QCOMPARE(DeleteCardsByImage({"330517_0321_1405345.jpg"}), -1);
    } else {
      QVERIFY(ListStoredCards(2, 5, 45).rows.empty());
    }
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.last()->text, Work.CardDbfPath + " 파일을 열 수 없습니다");
    QCOMPARE(ReadBytes(path), bytes);
    QVERIFY(QFile::exists(QString::fromStdString(Work.CardImageFolder) + "330517_0321_1405345.jpg"));
  }

  // The table cannot take a deletion (a full disk, played by a file-size
  // limit that the rewritten table passes): told once, and the table and its
  // images stay exactly as they were, no record marked deleted (dbfread).
  void refusedDeletionChangesNothing_data() {
    QTest::addColumn<bool>("byImage");
    QTest::addColumn<int>("room");  // bytes beyond the second record's flag the disk takes
    QTest::newRow("period, nothing fits") << false << 0;
    QTest::newRow("listed cards, nothing fits") << true << 0;
    QTest::newRow("period, the marks would fit") << false << 1;
    QTest::newRow("listed cards, the marks would fit") << true << 1;
  }
  void refusedDeletionChangesNothing() {
    QFETCH(bool, byImage);
    QFETCH(int, room);
    // The two cards of the period first, then two of another period.
    const std::array<const char*, 4> images = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    AppendRecord({"3", "05", "17", " ", "  ", "  ", "1,", "", images[0]});
    AppendRecord({"3", "05", "18", " ", "  ", "  ", "1,", "", images[1]});
    AppendRecord({"1", "05", "17", " ", "  ", "  ", "1,", "", images[2]});
    AppendRecord({"1", "05", "18", " ", "  ", "  ", "1,", "", images[3]});
    const QString folder = QString::fromStdString(Work.CardImageFolder);
    for (const char* image : images) QVERIFY(WriteBytes(folder + image, "jpeg"));
    const QByteArray bytes = ReadBytes(QString::fromStdString(Work.CardDbfPath));
    const int headerLength = uchar(bytes[8]) | uchar(bytes[9]) << 8;
    const int recordLength = uchar(bytes[10]) | uchar(bytes[11]) << 8;

    ScriptedResponder responder;
    int result = 0;
    {
      FileSizeLimit limit(headerLength + recordLength + room);
      result = byImage ? DeleteCardsByImage({images[0], images[1]}) : DeleteCardsOfPeriod(2);
    }
    QCOMPARE(result, -2);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "오류");
    QCOMPARE(responder.shown[0].text, Work.CardDbfPath + kCardsNotDeleted);
    QCOMPARE(ReadBytes(QString::fromStdString(Work.CardDbfPath)), bytes);
    const QJsonObject table = Dbfread(QString::fromStdString(Work.CardDbfPath));
    QCOMPARE(table["deleted"].toInt(), 0);
    QCOMPARE(Keys(), (QStringList{"30517", "30518", "10517", "10518"}));
    for (const char* image : images) QVERIFY2(QFile::exists(folder + image), image);
    QVERIFY(!CardTableHandle);
  }

  // The image cannot be written: it is written before the record that names
  // it, so the card is not stored; the operator is told once, and the run
  // stops, for every further image would fail alike.
  void imageThatCannotBeWrittenStopsTheRun() {
    ScriptedResponder responder;
    Host host;
    QDir(QString::fromStdString(Work.CardImageFolder)).removeRecursively();
    SetCard("05", "17");
    QCOMPARE(StoreCard(host), -2);
    QCOMPARE(Keys(), QStringList{});
    QVERIFY(host.rows.empty());
    QCOMPARE(host.RunCardCount, 0);
    QCOMPARE(responder.shown.size(), size_t(1));
    QCOMPARE(responder.shown[0].caption, "오류");
    QVERIFY(responder.shown[0].text.find("330517_0321_1405345.jpg") != std::string::npos);
    QVERIFY(responder.shown[0].text.find("답안지를 저장하지 않았습니다. 카드 읽기를 멈춥니다.") != std::string::npos);
  }

  // What a store killed before its image took its name leaves: a temporary
  // file with the writer's mark. The next run puts a whole JPEG whose record
  // was stored in place and removes every other leftover; a teacher's own
  // file, or a file of the same name there already, is never touched.
  void leftoverImagesOfAKilledStore_data() {
    QTest::addColumn<QString>("leftover");  // the file left in the image folder
    QTest::addColumn<QString>("content");   // "whole", "cut" (no end-of-image marker) or "taken" (name has a file)
    QTest::addColumn<bool>("stored");       // a card record holds the final name
    QTest::addColumn<QStringList>("after");  // the image folder afterwards
    const QString name = "330517_0321_1405345.jpg";
    const QString temp = name + ".omrtmp-Ab3dE9";
    QTest::newRow("whole, its record stored") << temp << "whole" << true << QStringList{name};
    QTest::newRow("whole, no record") << temp << "whole" << false << QStringList{};
    QTest::newRow("cut, its record stored") << temp << "cut" << true << QStringList{};
    QTest::newRow("whole, its name taken") << temp << "taken" << true << QStringList{name};
    QTest::newRow("teacher's backup") << "학생사진.jpg.backup" << "whole" << false
                                      << QStringList{"학생사진.jpg.backup"};
    QTest::newRow("six letters, no mark") << name + ".Ab3dE9" << "whole" << true << QStringList{name + ".Ab3dE9"};
  }
  void leftoverImagesOfAKilledStore() {
    QFETCH(QString, leftover);
    QFETCH(QString, content);
    QFETCH(bool, stored);
    QFETCH(QStringList, after);
    const std::string name = "330517_0321_1405345.jpg";
    const QString folder = QString::fromStdString(Work.CardImageFolder);
    QCOMPARE(SaveCardImage(Work.CardImageFolder + "card.jpg"), std::string());
    QByteArray jpeg = ReadBytes(folder + "card.jpg");
    QVERIFY(QFile::remove(folder + "card.jpg"));
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    if (content == "cut") jpeg.chop(jpeg.size() / 3);
    QVERIFY(WriteBytes(folder + leftover, jpeg));
    if (content == "taken") QVERIFY(WriteBytes(QString::fromStdString(Work.CardImageFolder + name), "other"));
    if (stored) AppendRecord({"3", "05", "17", " ", "  ", "  ", "1,", "", name.c_str()});

    ScriptedResponder responder;
    SettleUnfinishedCardImages();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), after);
    if (after == QStringList{QString::fromStdString(name)})
      QCOMPARE(ReadBytes(folder + after[0]), content == "taken" ? QByteArray("other") : jpeg);
    QVERIFY(responder.shown.empty());
    QVERIFY(!CardTableHandle);
  }

  // The whole road of one page: read, checked, stored with the marked-up
  // page as its image.
  void readPageIsStoredWithItsFramedImage() {
    ScriptedResponder responder;
    cardgen::LoadFixture();
    cardgen::CardContent content = cardgen::RandomContent(3, 2, 11);
    content.classText = "05";
    content.numberText = "17";
    const cardgen::GeneratedCard card = cardgen::DrawCard(CardLayout, ReaderSettings, content);
    Host host;
    host.period = 1;
    QuestionCount = 30;
    bound_.reset();
    QCOMPARE(ReadPage(host, card.page.view()), 0);
    QVERIFY(host.faultyShown.empty());

    const QJsonArray r = Records()[0].toArray();
    QCOMPARE(r[0].toString() + r[1].toString() + r[2].toString(), "20517");
    QCOMPARE(r[3].toString(), QString(content.elective));
    QStringList answers = r[6].toString().split(',');
    QCOMPARE(answers.size(), 31);
    QCOMPARE(answers[15].toStdString(), CurrentCard.answers[15]);  // a short answer
    QCOMPARE(host.rows[0].card.studentName, "홍길동");

    jpeg::Image image;
    QVERIFY(jpeg::ReadFile(Work.CardImageFolder + host.rows[0].imageName, image).ok());
    QCOMPARE(image.width, card.page.width());
    QCOMPARE(image.height, card.page.height());
    int red = 0;  // reading framed the marked bubbles in red
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.Row(y) + 3 * x;
        red += p[2] > p[1] + 60 && p[2] > p[0] + 60;
      }
    QVERIFY(red > 100);
  }

  // A missing card table is created on storing.
  void missingCardTableIsCreated() {
    ScriptedResponder responder;
    Host host;
    QFile::remove(QString::fromStdString(Work.CardDbfPath));
    SetCard("05", "17");
    QCOMPARE(StoreCard(host), 0);
    QCOMPARE(Keys(), QStringList{"30517"});
    QVERIFY(responder.shown.empty());
  }
};

QTEST_MAIN(TestStore)
#include "tst_store.moc"
