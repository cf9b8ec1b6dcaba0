#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>

#include <csignal>
#include <fstream>

#include "app/ns_menu.h"
#include "app/qtuihooks.h"
#include "app/startup.h"
#include "core/examlist.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/workcontext.h"
#include "examdata/ns_name.h"
#include "reading/ns_init.h"
#include "tests/support/scopedlocale.h"
#include "tests/support/responder.h"
#include "reading/im_reading.h"
#include "ui_ns_menu.h"

class TestMenu : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  std::string ini_;

  // A fresh program folder and a clean context, as at the program's start.
  void freshStart() {
    dir_ = std::make_unique<QTemporaryDir>();
    Work = WorkContext();
    Work.ProgramFolder = dir_->path().toStdString() + "/";
    ini_ = Work.ProgramFolder + "omr.ini";
  }
  bool exists(const QString& rel) { return QFileInfo::exists(dir_->path() + "/" + rel); }
  std::string ini(const char* key) { return ReadConfigString(ini_, key, "<missing>"); }

 private slots:
  void init() { freshStart(); }

  void firstStartWithoutIni() {
    ScriptedResponder r;
    auto w = std::make_unique<TFormNsMenu>();
    QCOMPARE(FormNsMenu, w.get());
    w->FormShow();
    Ui::TFormNsMenu* ui = w->ui();
    QCOMPARE(ui->YearEdit->value(), 2021);
    QCOMPARE(ui->HakCombo->currentIndex(), 0);
    QCOMPARE(ui->GosaCombo->count(), 0);
    QCOMPARE(Work.SchoolYear, 2021);
    QCOMPARE(Work.Grade, 1);
    QCOMPARE(Work.ExamName, std::string());
    QCOMPARE(Work.ContextReady, 1);
    QCOMPARE(Work.OmrIniPath, ini_);
    QCOMPARE(Work.OmrSetupIniPath, Work.ProgramFolder + "omr_setup.ini");
    QVERIFY(exists("2021"));
    QVERIFY(exists("2021/1학년"));
    QCOMPARE(Work.WorkFolder, Work.ProgramFolder + "2021/");  // the exam list's load ends in the year folder
    QVERIFY(r.shown.empty());

    w.reset();  // closing the window stores the context
    QCOMPARE(FormNsMenu, nullptr);
    QCOMPARE(ini("menu_year"), std::string("2021"));
    QCOMPARE(ini("menu_hak"), std::string("0"));
    QCOMPARE(ini("menu_gosa"), std::string("-1"));
    QCOMPARE(ini("menu_gosa_text"), std::string());
  }

  void storedContext_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("hak");
    QTest::addColumn<int>("shownYear");
    QTest::addColumn<int>("shownIndex");
    QTest::newRow("in range") << "2030" << "2" << 2030 << 2;
    QTest::newRow("year below range") << "1999" << "1" << 2019 << 1;
    QTest::newRow("year above range") << "2150" << "0" << 2099 << 0;
    QTest::newRow("year not a number") << "abc" << "0" << 2019 << 0;
    QTest::newRow("grade index too high") << "2021" << "3" << 2021 << 0;
    QTest::newRow("grade index negative") << "2021" << "-1" << 2021 << 0;
  }
  void storedContext() {
    QFETCH(QString, year);
    QFETCH(QString, hak);
    QFETCH(int, shownYear);
    QFETCH(int, shownIndex);
    WriteConfigString(ini_, "menu_year", year.toStdString());
    WriteConfigString(ini_, "menu_hak", hak.toStdString());
    WriteConfigString(ini_, "menu_gosa_text", std::string(60, 'x') + "  ");
    ScriptedResponder r;
    auto w = std::make_unique<TFormNsMenu>();
    w->FormShow();
    QCOMPARE(w->ui()->YearEdit->value(), shownYear);
    QCOMPARE(w->ui()->HakCombo->currentIndex(), shownIndex);
    QCOMPARE(Work.SchoolYear, shownYear);
    QCOMPARE(Work.Grade, shownIndex + 1);
    // Cut as read (written back at start-up); the year's empty list then chooses no exam.
    QCOMPARE(ini("menu_gosa_text"), std::string(50, 'x'));
    // Written back as shown, at start-up already.
    QCOMPARE(ini("menu_year"), std::to_string(shownYear));
    QCOMPARE(ini("menu_hak"), std::to_string(shownIndex));
    QVERIFY(exists(QString::number(shownYear) + "/" + QString::number(shownIndex + 1) + "학년"));
  }

  void controlsAndMenu() {
    ScriptedResponder r;
    TFormNsMenu w;
    for (const char* name : {"RzPanel1", "YearEdit", "RzLabel1", "RzLabel2", "HakCombo", "RzLabel3", "GosaCombo",
                             "Panel6", "AdvMainMenu1"})
      QVERIFY2(w.findChild<QWidget*>(name), name);
    QCOMPARE(w.ui()->YearEdit->minimum(), 2019);
    QCOMPARE(w.ui()->YearEdit->maximum(), 2099);
    QCOMPARE(w.ui()->HakCombo->count(), 3);
    QCOMPARE(w.ui()->HakCombo->itemText(2), QString("3학년"));
    QCOMPARE(w.size(), QSize(950, 369));
    QCOMPARE(w.pos(), QPoint(2, 2));

    // Top-level captions keep their blanks; separators stand where they do.
    QStringList menus;
    QStringList items;
    for (QAction* top : w.ui()->AdvMainMenu1->actions()) {
      menus << top->text();
      for (QAction* a : top->menu()->actions())
        items << (a->isSeparator() ? QString("-") : a->objectName() + "=" + a->text());
    }
    QCOMPARE(menus, (QStringList{" 환경설정 ", " 연명부 ", " 채점작업 ", " 성적결과  "}));
    QCOMPARE(items, (QStringList{"Ninit=스캐너 / 답안지 설정", "-", "N7=시험일정 등록", "N6=명단등록",
                                 "NCreading=학생카드 답안지 리딩", "-", "N12=정답 입력", "N8=예상 등급컷 입력",
                                 "N14=성적 일람표", "N3=문항분석 일람표", "N15=구간별 등급컷", "-",
                                 "N13=개인별 성적표"}));
  }

  void powersOfTwo() {
    PowersOfTwo.fill(0);
    TFormNsMenu w;
    QCOMPARE(PowersOfTwo[0], 1);
    QCOMPARE(PowersOfTwo[1], 2);
    QCOMPARE(PowersOfTwo[4], 16);
    QCOMPARE(PowersOfTwo[19], 524288);
  }

  void changesFollowTheControls() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    w.ui()->YearEdit->setValue(2024);
    QCOMPARE(Work.SchoolYear, 2024);
    w.ui()->HakCombo->setCurrentIndex(2);
    QCOMPARE(Work.Grade, 3);
    QCOMPARE(Work.ExamIndex, 0);  // the place the exam list's load chose
    // A change alone builds no path; the next command does.
    QVERIFY(!exists("2024/3학년"));

    const QString longName = QString(30, QChar(u'가')) + " ";
    w.ui()->GosaCombo->addItem(longName);
    w.ui()->GosaCombo->addItem("3월 모의고사  ");
    w.ui()->GosaCombo->setCurrentIndex(1);
    QCOMPARE(Work.ExamName, std::string());  // only the user's choice counts
    w.GosaComboChange();
    QCOMPARE(Work.ExamName, std::string("3월 모의고사"));
    w.ui()->GosaCombo->setCurrentIndex(0);
    w.GosaComboChange();
    QCOMPARE(Work.ExamName, QString(25, QChar(u'가')).toStdString());
  }

  void commandsTakeTheSelectedExam() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    w.ui()->GosaCombo->addItem("X");
    w.ui()->GosaCombo->setCurrentIndex(0);

    // The settings command builds nothing; its form closes as soon as it runs.
    QTimer::singleShot(0, [] {
      if (FormNsInit) FormNsInit->reject();
    });
    w.NinitClick();
    QVERIFY(!exists("2021/1학년/X"));
    QCOMPARE(Work.ExamName, std::string());

    QTimer::singleShot(0, [] {  // the roster screen opens modally
      if (FormNsName) FormNsName->close();
    });
    w.N6Click();
    QCOMPARE(Work.ExamName, std::string("X"));
    QVERIFY(exists("2021/1학년/X/X_답안지"));
    QVERIFY(exists("2021/1학년/X/X_성적표"));
    QCOMPARE(Work.CardImageFolder, Work.ProgramFolder + "2021/1학년/X//X_답안지/");
    QCOMPARE(ini("menu_gosa_text"), std::string("X"));

    // The card-reading screen opens on the exam and is gone after it closed.
    bool open = false;
    QTimer poll;  // showing lets events run: wait for the screen's own loop
    connect(&poll, &QTimer::timeout, [&open] {
      if (!FormImReading || QApplication::activeModalWidget() != FormImReading) return;
      open = true;
      FormImReading->close();
    });
    poll.start(5);
    w.NCreadingClick();
    poll.stop();
    QVERIFY(open);
    QCOMPARE(FormImReading, nullptr);
    QVERIFY(exists("2021/1학년/X/omr.dbf"));  // listing its cards made the table
    QCOMPARE(ini("menu_kyosi"), std::string("0"));
  }

  // A screen closed through its save question gives the keyboard back: the
  // main window is active again, its control that had the keyboard has it.
  void closedScreenGivesTheKeyboardBack_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("settings") << "Ninit";
    QTest::newRow("roster") << "N6";
    QTest::newRow("answer keys") << "N12";
    QTest::newRow("grade cuts") << "N8";
    // The report run closes itself after telling that its template is missing.
    QTest::newRow("score list") << "N14";
  }
  void closedScreenGivesTheKeyboardBack() {
    QFETCH(QString, command);
    const ui::Hooks previous = ui::Install(QtUiHooks());  // the question is a real box
    TFormNsMenu w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.ui()->GosaCombo->addItem("X");
    w.ui()->GosaCombo->setCurrentIndex(0);
    w.ui()->YearEdit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.ui()->YearEdit);

    QDialog* screen = nullptr;
    bool asked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        asked = true;
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : box->button(QMessageBox::Ok))->click();
      } else if (modal && modal != screen && modal->isActiveWindow()) {
        screen = qobject_cast<QDialog*>(modal);
        Work.Modified = 1;  // an edit waits to be stored
        QTimer::singleShot(0, modal, [modal] { modal->close(); });  // the question's loop lets this poll run
      }
    });
    poll.start(5);
    const std::map<QString, void (TFormNsMenu::*)()> commands = {{"Ninit", &TFormNsMenu::NinitClick},
                                                                  {"N6", &TFormNsMenu::N6Click},
                                                                  {"N12", &TFormNsMenu::N12Click},
                                                                  {"N8", &TFormNsMenu::N8Click},
                                                                  {"N14", &TFormNsMenu::N14Click}};
    (w.*commands.at(command))();
    poll.stop();
    ui::Install(previous);
    QVERIFY(screen || command == "N14");
    QVERIFY(asked);
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    QCOMPARE(QApplication::focusWidget(), w.ui()->YearEdit);
  }

  // The answer-key and card-reading commands open their screens only for a chosen exam.
  void answerKeysNeedAnExam() {
    ScriptedResponder r;
    TFormNsMenu w;
    w.FormShow();
    QVERIFY(w.ui()->N12->isEnabled());
    QVERIFY(w.ui()->NCreading->isEnabled());
    QCOMPARE(Work.ExamName, std::string());
    w.NCreadingClick();
    QCOMPARE(int(r.shown.size()), 1);
    QCOMPARE(r.shown[0].text, std::string("시험을 먼저 선택하세요."));
    r.shown.clear();
    w.N12Click();
    QCOMPARE(int(r.shown.size()), 1);
    QCOMPARE(r.shown[0].text, std::string("시험을 먼저 선택하세요."));
    QCOMPARE(r.shown[0].caption, std::string("알림"));
  }

  // An omr.ini that cannot be read is an error message, and the program goes on.
  void failureIsShownAndTheWindowGoesOn() {
    ScriptedResponder r;
    QVERIFY(QDir(dir_->path()).mkdir("omr.ini"));  // a folder where the file belongs
    {
      TFormNsMenu w;
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(w.isVisible());
    }
    QVERIFY(r.shown.size() >= 1);
    QCOMPARE(r.shown[0].caption, std::string("오류"));
    QCOMPARE(r.shown[0].flags, 16);
    QVERIFY(QString::fromStdString(r.shown[0].text).contains("omr.ini"));
  }

  // An omr.ini too large to be a settings file is named in a message and is
  // neither read nor overwritten, also when the window closes.
  void oversizedIniIsShownAndKept() {
    ScriptedResponder r;
    std::string big = "[CONFIG]\r\nmenu_year=2030\r\n";
    big.resize(kMaxIniBytes + 1, ';');
    {
      std::ofstream(ini_, std::ios::binary) << big;
      TFormNsMenu w;
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(w.isVisible());
    }
    QVERIFY(r.shown.size() >= 1);
    QVERIFY(QString::fromStdString(r.shown[0].text).contains("omr.ini 파일이 1 MB보다 커서"));
    std::ifstream in(ini_, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), big);
  }

  // An omr.ini that cannot be read is told once, and the start goes on with
  // the first-start context: the exam list of 2021 on disk is shown.
  void unreadableIniStillShowsTheExamList_data() {
    QTest::addColumn<bool>("folder");  // a folder where the file belongs; else a file over 1 MB
    QTest::addColumn<QString>("told");
    QTest::newRow("a folder") << true << "omr.ini 파일 읽기 실패: 파일이 아니라 폴더입니다";
    QTest::newRow("over 1 MB") << false << "omr.ini 파일이 1 MB보다 커서";
  }
  void unreadableIniStillShowsTheExamList() {
    QFETCH(bool, folder);
    QFETCH(QString, told);
    // The reason is Korean under a desktop in another language too.
    const ScopedLocale desktop("de_DE.UTF-8");
    QVERIFY(desktop.active());
    ExamListData list{};
    SetExamSlotName(list, 0, "3월 모의고사");
    SetExamSlotName(list, 1, "6월 모의고사");
    QVERIFY(QDir(dir_->path()).mkdir("2021"));
    std::string bytes(reinterpret_cast<const char*>(&list), sizeof list);
    bytes.resize(sizeof list * kExamListRecords, '\0');
    std::ofstream(Work.ProgramFolder + "2021/고사명.Dat", std::ios::binary) << bytes;
    if (folder) {
      QVERIFY(QDir(dir_->path()).mkdir("omr.ini"));
    } else {
      std::string big = "[CONFIG]\r\nmenu_year=2030\r\n";
      big.resize(kMaxIniBytes + 1, ';');
      std::ofstream(ini_, std::ios::binary) << big;
    }
    ScriptedResponder r;
    TFormNsMenu w;
    w.show();
    QCOMPARE(w.ui()->YearEdit->value(), 2021);
    QCOMPARE(w.ui()->GosaCombo->count(), 2);
    QCOMPARE(Work.ExamName, std::string("3월 모의고사"));
    QCOMPARE(Work.ContextReady, 1);
    QCOMPARE(r.shown.size(), size_t(1));
    QVERIFY2(QString::fromStdString(r.shown[0].text).contains(told), r.shown[0].text.c_str());
  }

  void executableFolder() {
    QCOMPARE(QString::fromStdString(ExecutableFolder()), QCoreApplication::applicationDirPath() + "/");
  }

  void fontsNamedByTheScreensAreNanumGothic() {
    SetUpFonts();
    for (const char* name : {"맑은 고딕", "굴림", "굴림체"})
      QCOMPARE(QFontInfo(QFont(QString::fromUtf8(name))).family(), QString("NanumGothic"));
    QCOMPARE(QApplication::font().pixelSize(), 13);
  }

  void messageBoxFlags_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::newRow("notice") << 0 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
    QTest::newRow("error") << 16 << int(QMessageBox::Critical) << int(QMessageBox::Ok);
    QTest::newRow("question") << 36 << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("warning") << 48 << int(QMessageBox::Warning) << int(QMessageBox::Ok);
    QTest::newRow("warning question") << 52 << int(QMessageBox::Warning) << int(QMessageBox::Yes | QMessageBox::No);
  }
  void messageBoxFlags() {
    QFETCH(int, flags);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    MessageBoxStyle s = StyleOfFlags(flags);
    QCOMPARE(int(s.icon), icon);
    QCOMPARE(int(s.buttons), buttons);
  }
  void messageBoxAnswers() {
    QCOMPARE(AnswerOfButton(QMessageBox::Yes), 6);
    QCOMPARE(AnswerOfButton(QMessageBox::No), 7);
    QCOMPARE(AnswerOfButton(QMessageBox::Ok), 1);
  }
  void qtMessageBoxAnswersThroughTheHook() {
    ui::Hooks previous = ui::Install(QtUiHooks());
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      QCOMPARE(box->windowTitle(), QString("확인"));
      box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(ui::MessageBox("열까요?", "확인", 36), 6);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(ui::MessageBox("열까요?", "확인", 36), 7);
    ui::Install(previous);
  }

  void fileFilters_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("pipe pairs") << "엑셀 파일|*.xls;*.xlsx|모든 파일|*.*"
                                << "엑셀 파일 (*.xls *.xlsx);;모든 파일 (*.*)";
    QTest::newRow("qt filter kept") << "Ini (*.ini)" << "Ini (*.ini)";
    QTest::newRow("empty") << "" << "";
  }
  void fileFilters() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(QtFileFilter(in.toStdString()), out);
  }

  // 예 to the offer to open hands the file to xdg-open; an opener that is
  // missing or fails is told, naming the file.
  void openerFailureIsTold_data() {
    QTest::addColumn<QString>("opener");  // xdg-open's script; empty: none on PATH
    QTest::addColumn<bool>("opens");
    QTest::newRow("opener takes the file") << "exit 0" << true;
    QTest::newRow("no program for the file") << "exit 3" << false;
    QTest::newRow("no opener") << "" << false;
  }
  void openerFailureIsTold() {
    QFETCH(QString, opener);
    QFETCH(bool, opens);
    QTemporaryDir bin;
    const QString handed = bin.filePath("handed");
    if (!opener.isEmpty()) {
      QFile script(bin.filePath("xdg-open"));
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n").arg(handed, opener).toUtf8());
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    ScriptedResponder r;
    ui::Hooks hooks = ui::Installed();
    hooks.openFile = QtUiHooks().openFile;
    ui::Install(hooks);
    r.answer(6);
    const std::string saved = "/p/2021/1학년/6월 모의고사/6월 모의고사_성적일람표.xls";
    const int result = AskOpenSavedFile(saved);
    qputenv("PATH", path);
    QCOMPARE(result, opens ? 1 : 0);
    if (!opener.isEmpty()) {
      QFile got(handed);
      QVERIFY(got.open(QIODevice::ReadOnly));
      QCOMPARE(got.readAll().toStdString(), saved);
    }
    QCOMPARE(r.shown.size(), size_t(opens ? 1 : 2));
    if (opens) return;
    QCOMPARE(r.shown[1].text, saved + " 파일을 열지 못했습니다.\n\n이 파일을 열 수 있는 프로그램이 없습니다.");
    QCOMPARE(r.shown[1].caption, std::string("알림"));
    QCOMPARE(r.shown[1].flags, 48);
  }

  // The program ignores the file-size signal to tell a write past the limit
  // like a full disk; the program a file is opened with gets the signal back.
  void openedProgramGetsTheFileSizeSignalBack() {
    QTemporaryDir bin;
    const QString status = bin.filePath("status");
    QFile script(bin.filePath("xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\nPATH=/usr/bin:/bin grep SigIgn /proc/$$/status > '%1'\n").arg(status).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    IgnoreFileSizeSignal();
    const bool opened = QtUiHooks().openFile("/p/성적일람표.xls");
    ::signal(SIGXFSZ, SIG_DFL);
    qputenv("PATH", path);
    QVERIFY(opened);
    QFile got(status);
    QVERIFY(got.open(QIODevice::ReadOnly));
    const QByteArray line = got.readAll().simplified();  // "SigIgn: 0000000000001000"
    bool ok = false;
    const qulonglong ignored = line.mid(line.indexOf(' ') + 1).toULongLong(&ok, 16);
    QVERIFY2(ok, line.constData());
    QCOMPARE(ignored & (1ULL << (SIGXFSZ - 1)), 0ULL);
  }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
