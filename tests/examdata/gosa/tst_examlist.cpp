/*
 * Checks how the main menu window fills its exam combo from a year's list file: when the file is
 * created, which stored exam becomes current, and how year, grade and the schedule dialog reload
 * it. Each test starts from an empty program folder in a new temporary dir. StoreList writes a
 * list file as a record padded with NULs to 720000 bytes. ShowOver stores that list for 2021, puts
 * the current exam's name under menu_gosa_text in omr.ini, and then shows the window. The checks
 * read back the combo items, Work's exam fields and the file bytes.
 */
#include <QtTest>

#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>

#include <cstring>

#include "app/ns_menu.h"
#include "core/cp949.h"
#include "core/examlist.h"
#include "core/inifile.h"
#include "core/workcontext.h"
#include "examdata/ns_gosa.h"
#include "tests/support/filebytes.h"
#include "tests/support/responder.h"
#include "ui_ns_menu.h"

namespace {

// Item texts in combo order, so a whole list can be compared in one QCOMPARE.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

}  // namespace

class TestExamList : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

  std::string Folder(const char* rel) { return Work.ProgramFolder + rel; }
  // Stores an exam list for the year with "slot=name" entries (slots from 1).
  void StoreList(int year, const QStringList& named) {
    // Each entry is split at its first '='. The slot number is 1-based and SetExamSlotName takes a
    // 0-based index, so "7=6월" fills index 6.
    ExamListData rec{};
    for (const QString& s : named) {
      const int eq = s.indexOf('=');
      SetExamSlotName(rec, s.left(eq).toInt() - 1, s.mid(eq + 1).toStdString());
    }
    const std::string folder = Work.ProgramFolder + std::to_string(year);
    QDir().mkpath(QString::fromStdString(folder));
    // The record's raw bytes are written first. NULs then pad the file to 720000 bytes, the size
    // firstStartCreatesTheYearsList expects of a newly created list.
    std::string bytes(reinterpret_cast<const char*>(&rec), sizeof rec);
    bytes.resize(720000, '\0');
    WriteBytes(folder + "/고사명.Dat", bytes);
  }
  // The main window shown over a stored list of 2021 and a stored current exam.
  std::unique_ptr<TFormNsMenu> ShowOver(const QStringList& named, const QString& stored) {
    StoreList(2021, named);
    WriteConfigString(Work.ProgramFolder + "omr.ini", "menu_gosa_text", stored.toStdString());
    auto w = std::make_unique<TFormNsMenu>();
    w->FormShow();
    return w;
  }

 private slots:
  // Each test gets a new temporary dir and a default context, so no list or omr.ini carries over
  // from an earlier test.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    Work = WorkContext();
    Work.ProgramFolder = dir_->path().toStdString() + "/";
  }

  // With no list on disk, showing the window creates the 2021 list as 720000 NULs and points
  // ExamListPath and WorkFolder at it. It leaves the combo empty, chooses no exam and shows no
  // message.
  void firstStartCreatesTheYearsList() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    QCOMPARE(ReadBytes(Folder("2021/고사명.Dat")), std::string(720000, '\0'));
    QCOMPARE(Work.ExamListPath, Folder("2021/고사명.Dat"));
    QCOMPARE(Work.WorkFolder, Folder("2021/"));
    QCOMPARE(w.ui()->GosaCombo->count(), 0);
    QCOMPARE(w.ui()->GosaCombo->currentIndex(), -1);
    QCOMPARE(Work.ExamName, std::string());
    QVERIFY(r.shown.empty());
  }

  void currentExamIsChosen_data() {
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QString>("stored");  // menu_gosa_text
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("index");
    // Only filled slots become items, in slot order. The current index is the stored name's
    // position among those items: the later one when the name appears twice (index 2 of three),
    // and 0 when it is not listed. The slot 100 row checks that the last slot is read.
    QTest::newRow("stored exam listed") << QStringList{"1=3월", "2=6월"} << "6월" << QStringList{"3월", "6월"} << 1;
    QTest::newRow("empty slots before it") << QStringList{"3=3월", "7=6월"} << "6월" << QStringList{"3월", "6월"}
                                           << 1;
    QTest::newRow("listed twice: the later") << QStringList{"1=6월", "2=3월", "9=6월"} << "6월"
                                             << QStringList{"6월", "3월", "6월"} << 2;
    QTest::newRow("not listed: the first") << QStringList{"2=3월", "4=6월"} << "9월" << QStringList{"3월", "6월"} << 0;
    QTest::newRow("slot 100") << QStringList{"100=11월"} << "11월" << QStringList{"11월"} << 0;
  }
  void currentExamIsChosen() {
    QFETCH(QStringList, named);
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(int, index);
    ScriptedResponder r;
    auto w = ShowOver(named, stored);
    QCOMPARE(Items(w->ui()->GosaCombo), items);
    QCOMPARE(w->ui()->GosaCombo->currentIndex(), index);
    QCOMPARE(Work.ExamIndex, index);
    QCOMPARE(QString::fromStdString(Work.ExamName), items[index]);
  }

  void yearAndGradeChanges() {
    ScriptedResponder r;
    auto window = ShowOver({"1=3월", "5=6월"}, "6월");
    TFormNsMenu& w = *window;
    QCOMPARE(Work.ExamName, std::string("6월"));

    // Index 2 is grade 3. The year does not change, so the same list and the same exam stay.
    w.ui()->HakCombo->setCurrentIndex(2);  // same year's list, same exam
    QCOMPARE(Work.Grade, 3);
    QCOMPARE(Items(w.ui()->GosaCombo), (QStringList{"3월", "6월"}));
    QCOMPARE(Work.ExamName, std::string("6월"));
    QCOMPARE(Work.ExamIndex, 1);

    w.ui()->YearEdit->setValue(2030);  // a year without a list
    // Moving to a year with no file creates that year's list, empties the combo and clears the
    // exam.
    QCOMPARE(ReadBytes(Folder("2030/고사명.Dat")).size(), size_t(720000));
    QCOMPARE(w.ui()->GosaCombo->count(), 0);
    QCOMPARE(Work.ExamName, std::string());
    QCOMPARE(Work.WorkFolder, Folder("2030/"));

    // A list that cannot be read shows no names of another year.
    w.ui()->YearEdit->setValue(2021);
    QCOMPARE(w.ui()->GosaCombo->count(), 2);
    // A folder in the list's place cannot be read. The combo must empty rather than keep 2021's
    // two names, and the folder must stay as it is. Two messages are shown over the whole test.
    QVERIFY(QDir().mkpath(QString::fromStdString(Folder("2031/고사명.Dat"))));
    w.ui()->YearEdit->setValue(2031);
    QCOMPARE(w.ui()->GosaCombo->count(), 0);
    QCOMPARE(Work.ExamName, std::string());
    QVERIFY(QFileInfo(QString::fromStdString(Folder("2031/고사명.Dat"))).isDir());
    QCOMPARE(r.shown.size(), size_t(2));
  }

  // While ContextReady is 0, LoadExamList returns -1 and leaves the combo untouched. Once it is 1,
  // the list is reloaded from the new file, which has no names, so the planted item is removed.
  void nothingWhileTheContextIsNotReady() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    w.ui()->GosaCombo->addItem("kept");
    Work.ContextReady = 0;
    QCOMPARE(w.LoadExamList(), -1);
    QCOMPARE(Items(w.ui()->GosaCombo), QStringList{"kept"});
    Work.ContextReady = 1;
    QCOMPARE(w.LoadExamList(), 0);
    QCOMPARE(w.ui()->GosaCombo->count(), 0);
  }

  // The schedule command: a renamed current exam is no longer found afterwards.
  void scheduleCommandReloadsTheList() {
    ScriptedResponder r;
    auto window = ShowOver({"1=3월", "2=6월"}, "6월");
    TFormNsMenu& w = *window;
    QVERIFY(w.ui()->N7->isEnabled());
    QCOMPARE(Work.ExamName, std::string("6월"));
    // N7Click runs the schedule dialog modally, so the edits are queued with a zero timer and run
    // inside the dialog's event loop. Row 1, the second slot holding the current exam, is renamed,
    // and row 2 gets a new name. The dialog then saves and closes.
    QTimer::singleShot(0, [] {
      QVERIFY(FormNsGosa);
      QVERIFY(FormNsGosa->isModal());
      auto* grid = FormNsGosa->findChild<QTableWidget*>("AdvGrid1");
      QCOMPARE(grid->item(1, 1)->text(), QString("6월"));
      grid->item(1, 1)->setText("6월 학력평가");
      grid->item(2, 1)->setText("9월");
      FormNsGosa->AdvGlowButton2Click();
      FormNsGosa->reject();
    });
    w.N7Click();
    // After the dialog closes, the global pointer is cleared and the combo is reloaded. "6월" is no
    // longer listed, so the first item becomes current.
    QCOMPARE(FormNsGosa, nullptr);
    QCOMPARE(Items(w.ui()->GosaCombo), (QStringList{"3월", "6월 학력평가", "9월"}));
    QCOMPARE(Work.ExamName, std::string("3월"));
    QCOMPARE(Work.ExamIndex, 0);
    const std::string file = ReadBytes(Folder("2021/고사명.Dat"));
    // The second slot's name field starts at byte 51, one 51-byte field in, and holds the new name
    // in cp949.
    QCOMPARE(std::string(file.c_str() + 51), cp949::FromUtf8("6월 학력평가").value());
  }
};

QTEST_MAIN(TestExamList)
#include "tst_examlist.moc"
