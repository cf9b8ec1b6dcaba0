#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>

#include <functional>
#include <memory>

#include "core/tables.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "examdata/ns_dung.h"
#include "examdata/ns_gosa.h"
#include "examdata/ns_jungdap.h"
#include "examdata/ns_name.h"
#include "reading/answergrid.h"
#include "reading/currentcard.h"
#include "reading/im_edit1.h"
#include "reading/im_edit5.h"
#include "reading/ns_init.h"
#include "tests/support/responder.h"

// The data screens as a teacher types into them: the grid has the keyboard
// from the start, typing edits the current cell, Esc cancels an edit only.

using ScreenMaker = std::function<std::unique_ptr<QDialog>()>;
Q_DECLARE_METATYPE(ScreenMaker)

namespace {

template <class Form>
ScreenMaker Make() {
  return [] { return std::unique_ptr<QDialog>(new Form); };
}

QTableWidget* Grid(QDialog& screen, const QString& name) { return screen.findChild<QTableWidget*>(name); }

// The cell's text as it stands, an open editor's text included.
QString Text(QTableWidget* grid, int row, int column) {
  const QModelIndex index = grid->model()->index(row, column);
  if (auto* line = qobject_cast<QLineEdit*>(grid->indexWidget(index))) return line->text();
  return index.data().toString();
}

void TypeInto(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, c.unicode(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
}

// Pastes text into the editor as Ctrl+V does.
void PasteInto(QWidget* editor, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

// Closes an open editor of the current cell, dropping what it holds.
void CloseEditor(QTableWidget* grid) {
  if (QWidget* editor = grid->indexWidget(grid->currentIndex())) QTest::keyClick(editor, Qt::Key_Escape);
}

}  // namespace

class TestDataScreens : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

  void screenRows() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");  // the first editable cell
    QTest::newRow("schedule") << Make<TFormNsGosa>() << "AdvGrid1" << 0 << 1;
    QTest::newRow("roster") << Make<TFormNsName>() << "AdvGrid1" << 0 << 1;
    QTest::newRow("answer key") << Make<TFormNsJungdap>() << "OvcTable1" << 0 << 1;
    QTest::newRow("grade cut") << Make<TFormNsDung>() << "AdvGrid1" << 0 << 2;
    QTest::newRow("settings form") << Make<TFormNsInit>() << "AdvGrid1" << 0 << 2;
  }
  void fixedColumnRows() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<QString>("grid");
    QTest::newRow("answer-key question") << Make<TFormNsJungdap>() << "OvcTable1";
    QTest::newRow("grade-cut subject code") << Make<TFormNsDung>() << "AdvGrid1";
    QTest::newRow("settings row number") << Make<TFormNsInit>() << "AdvGrid1";
  }

  // Shows the screen and waits until it has the keyboard.
  std::unique_ptr<QDialog> Open() {
    QFETCH(ScreenMaker, make);
    QFETCH(QString, grid);
    std::unique_ptr<QDialog> screen = make();
    screen->show();
    if (!QTest::qWaitForWindowActive(screen.get())) return nullptr;
    grid_ = Grid(*screen, grid);
    return screen;
  }
  QTableWidget* grid_ = nullptr;

 private slots:
  void initTestCase() { TableEngineStart(); }
  void cleanupTestCase() { TableEngineEnd(); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    Work = WorkContext{};
    Work.ProgramFolder = dir_->path().toStdString() + "/";
    Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
    Work.OmrSetupIniPath = Work.ProgramFolder + "omr_setup.ini";
    Work.SchoolYear = 2021;
    Work.Grade = 1;
    Work.ContextReady = 1;
    Work.ExamName = "3월 모의고사";
    QCOMPARE(BuildWorkPaths(), 0);
  }

  // The design width where the desktop has room, narrower where it has not:
  // the title bar's close button and the grid's scroll bar stay on screen.
  void placedWithinTheDesktop_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::addColumn<int>("designWidth");
    QTest::newRow("schedule") << Make<TFormNsGosa>() << 466;
    QTest::newRow("roster") << Make<TFormNsName>() << 910;
    QTest::newRow("answer key") << Make<TFormNsJungdap>() << 580;
    QTest::newRow("grade cut") << Make<TFormNsDung>() << 1144;
  }
  void placedWithinTheDesktop() {
    QFETCH(ScreenMaker, make);
    QFETCH(int, designWidth);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    std::unique_ptr<QDialog> screen = make();
    const QRect placed = screen->geometry();
    QCOMPARE(placed.topLeft(), QPoint(2, 24));
    QCOMPARE(placed.width(), std::min(designWidth, desktop.width() - kDataScreenMargin));
    QVERIFY2(placed.right() < desktop.right(), qPrintable(QString("%1 px wide").arg(placed.width())));
  }

  void opensWithTheKeyboardOnTheFirstEditableCell_data() { screenRows(); }
  void opensWithTheKeyboardOnTheFirstEditableCell() {
    QFETCH(int, row);
    QFETCH(int, column);
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    QCOMPARE(grid_->currentIndex(), grid_->model()->index(row, column));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus == grid_ || grid_->isAncestorOf(focus), focus->metaObject()->className());
    // The first key typed goes into that cell.
    TypeInto(focus, "7");
    QCOMPARE(grid_->currentIndex(), grid_->model()->index(row, column));
    QCOMPARE(Text(grid_, row, column), QString("7"));
    QVERIFY(screen->isVisible());
    Work.Modified = 0;
  }

  // A screen closed in the middle of an edit goes without running its
  // handlers (or the grid's typing filter) on its half-destroyed self: the
  // edit counts for nothing.
  void closesInTheMiddleOfAnEdit_data() { screenRows(); }
  void closesInTheMiddleOfAnEdit() {
    QFETCH(int, row);
    QFETCH(int, column);
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    TypeInto(QApplication::focusWidget(), "7");
    QVERIFY(grid_->indexWidget(grid_->model()->index(row, column)));
    Work.Modified = 0;
    screen.reset();
    QCOMPARE(int(Work.Modified), 0);
    QVERIFY(r.shown.empty());
  }

  // The faulty-card dialog and the stored-card viewer, closed in the middle
  // of an answer's edit, go without colouring the cell for a grid that is gone.
  void cardDialogsCloseInTheMiddleOfAnEdit_data() {
    QTest::addColumn<ScreenMaker>("make");
    QTest::newRow("faulty card") << ScreenMaker([] {
      auto* dialog = new TFormImEdit1;
      dialog->Questions = 45;
      dialog->FormShow();
      return std::unique_ptr<QDialog>(dialog);
    });
    QTest::newRow("stored card") << ScreenMaker([] {
      QuestionCount = 45;
      auto* viewer = new TFormImEdit5;
      viewer->FormShow();
      return std::unique_ptr<QDialog>(viewer);
    });
  }
  void cardDialogsCloseInTheMiddleOfAnEdit() {
    QFETCH(ScreenMaker, make);
    ScriptedResponder r;
    std::unique_ptr<QDialog> dialog = make();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* grid = Grid(*dialog, "AdvGrid1");
    QVERIFY(grid);
    grid->setCurrentCell(0, 2);
    grid->edit(grid->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    editor->setFocus();
    TypeInto(editor, "12");
    dialog.reset();
    QVERIFY(r.shown.empty());
  }

  // Clicking the current cell and typing at once edits that cell; the first
  // key never searches the rows for another one to jump to.
  void typingAfterAClickOnTheCurrentCellEditsIt_data() { screenRows(); }
  void typingAfterAClickOnTheCurrentCellEditsIt() {
    QFETCH(int, row);
    QFETCH(int, column);
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    CloseEditor(grid_);
    grid_->item(row + 3, column)->setText("85");
    grid_->setCurrentCell(row, column);
    CloseEditor(grid_);
    QVERIFY(!grid_->indexWidget(grid_->currentIndex()));
    const QRect cell = grid_->visualRect(grid_->currentIndex());
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    TypeInto(QApplication::focusWidget(), "87");
    QCOMPARE(grid_->currentIndex(), grid_->model()->index(row, column));
    QCOMPARE(Text(grid_, row, column), QString("87"));
    QCOMPARE(Text(grid_, row + 3, column), QString("85"));
    Work.Modified = 0;
  }

  // A key on a cell that cannot be edited (a fixed column) moves nothing.
  // (The schedule's and the roster's running numbers cannot even be current.)
  void typingOnAFixedCellMovesNothing_data() { fixedColumnRows(); }
  void typingOnAFixedCellMovesNothing() {
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    CloseEditor(grid_);
    grid_->setCurrentCell(0, 0);
    CloseEditor(grid_);
    grid_->setFocus();
    for (const QString key : {"5", "3", "4", "1"}) {
      TypeInto(grid_, key);
      QCOMPARE(grid_->currentIndex(), grid_->model()->index(0, 0));
    }
    Work.Modified = 0;
  }

  // Cells hold one line, as the platform's edit fields do: a paste keeps its
  // first line.
  void pasteKeepsItsFirstLine_data() { screenRows(); }
  void pasteKeepsItsFirstLine() {
    QFETCH(int, row);
    QFETCH(int, column);
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    if (!grid_->indexWidget(grid_->currentIndex())) grid_->edit(grid_->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(grid_->currentIndex()));
    QVERIFY(editor);
    editor->clear();
    PasteInto(editor, "3\n4\n5");
    QCOMPARE(editor->text(), QString("3"));
    grid_->setCurrentCell(row + 1, column);
    QCOMPARE(grid_->model()->index(row, column).data().toString(), QString("3"));
    Work.Modified = 0;
  }

  // The correction dialogs' answer cells too.
  void answerCellPasteKeepsItsFirstLine() {
    QTableWidget table;
    AnswerGrid answers(&table);
    answers.SetUp(0, 45);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QModelIndex first = table.currentIndex();
    table.edit(first);
    auto* editor = qobject_cast<QLineEdit*>(table.indexWidget(first));
    QVERIFY(editor);
    PasteInto(editor, "3\n4\n5");
    table.setCurrentCell(first.row(), first.column() + 1);
    QCOMPARE(answers.CellText(1, 1), QString("3"));
  }

  // What a one-line editor makes of a paste: the text before the paste's first
  // line break stays, and so does the text after the cursor; no control
  // character is taken.
  void oneLineEditor_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("lines") << "" << 0 << "3\n4\n5" << "3";
    QTest::newRow("CR LF") << "" << 0 << "홍길동\r\n김철수\r\n" << "홍길동";
    QTest::newRow("first line empty") << "" << 0 << "\n4" << "";
    QTest::newRow("inside a text") << "15" << 1 << "23\n4" << "1235";
    QTest::newRow("tab") << "" << 0 << "1\t3" << "13";
    QTest::newRow("other breaks") << "" << 0 << QString("7") + QChar(0x2028) + "8" << "7";
    QTest::newRow("one line stays") << "a" << 1 << "bc" << "abc";
  }
  void oneLineEditor() {
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QLineEdit editor;
    KeepOneLine(&editor);
    editor.setText(before);
    editor.setCursorPosition(cursor);
    PasteInto(&editor, pasted);
    QCOMPARE(editor.text(), after);
    editor.setText("x\ny");
    QCOMPARE(editor.text(), QString("x"));
  }

  // Esc drops the edit of the cell and leaves the screen open; a second Esc
  // does not close it either.
  void escapeCancelsTheEditOnly_data() { screenRows(); }
  void escapeCancelsTheEditOnly() {
    QFETCH(int, row);
    QFETCH(int, column);
    ScriptedResponder r;
    auto screen = Open();
    QVERIFY(screen && grid_);
    const QString before = Text(grid_, row, column);
    grid_->edit(grid_->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(grid_->currentIndex()));
    QVERIFY(editor);
    editor->setFocus();
    TypeInto(editor, "9");
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(screen->isVisible());
    QCOMPARE(grid_->model()->index(row, column).data().toString(), before);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.get(), Qt::Key_Escape);
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    QVERIFY(screen->isVisible());
    QVERIFY2(r.shown.empty(), r.shown.empty() ? "" : r.shown[0].text.c_str());
    Work.Modified = 0;
    screen->close();  // the close box still closes it
    QVERIFY(!screen->isVisible());
  }
};

QTEST_MAIN(TestDataScreens)
#include "tst_datascreens.moc"
