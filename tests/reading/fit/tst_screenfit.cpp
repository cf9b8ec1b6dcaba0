// Every screen and dialog that opens maximised fits a 1024x768 desktop: its
// smallest size leaves room for the window frame and a panel, and in that
// room every command and every scroll bar of it lies inside the window.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/im_edit5.h"
#include "reading/im_reading.h"
#include "reading/ns_init.h"
#include "reading/scanacquire.h"
#include "tests/support/examfolder.h"
#include "tests/support/responder.h"

namespace {

// What a maximised window gets on a 1024x768 desktop with a 4-pixel frame on
// either side, a title bar and a bottom panel of about 30 pixels each.
const QSize kRoom(1016, 700);

// A card page at 100 dpi, as reading shows it.
constexpr int kPageWidth = 850, kPageHeight = 1169;

using Check = std::function<void(QDialog&)>;
// Builds the window as the program does, filled, and hands it to the check.
using Opener = std::function<void(const Check&)>;

// Lets the window system and the layouts catch up with a show, a resize or
// another tab.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

const QAbstractScrollArea* ScrolledBy(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
      return area;
  return nullptr;
}

// What the mouse must reach: commands, choices, edits, tabs and scroll bars.
// Whatever lies inside a scrolled area is reached by scrolling it.
bool MustReach(const QWidget* w) {
  return (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
          qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
          qobject_cast<const QTabBar*>(w) || qobject_cast<const QScrollBar*>(w)) &&
         !ScrolledBy(w);
}

QString NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_"))
      return QString("%1 of %2").arg(w->metaObject()->className(), p->objectName());
  return w->metaObject()->className();
}

// The widgets the mouse must reach that stick out of the room.
QStringList Outside(QDialog& d) {
  QStringList out;
  const QRect room(QPoint(0, 0), kRoom);
  for (const QWidget* w : d.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&d) || !MustReach(w)) continue;
    const QRect at(w->mapTo(&d, QPoint(0, 0)), w->size());
    if (!room.contains(at))
      out << QString("%1 at %2,%3 %4x%5").arg(NameOf(w)).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
  }
  return out;
}

struct Fit {
  QSize hint, minimum;  // the window's minimumSizeHint and minimumSize
  QStringList outside;  // on any page of any tab, the window given the room
};

Fit Measure(QDialog& d) {
  d.show();  // a screen that fills itself when shown does it now
  Settle();
  Fit fit{d.minimumSizeHint(), d.minimumSize(), {}};
  d.setWindowState(Qt::WindowNoState);
  d.resize(kRoom);
  Settle();
  const auto collect = [&] {
    for (const QString& w : Outside(d))
      if (!fit.outside.contains(w)) fit.outside << w;
  };
  collect();
  for (QTabWidget* tabs : d.findChildren<QTabWidget*>()) {
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      Settle();
      collect();
    }
    tabs->setCurrentIndex(shown);
  }
  d.hide();
  return fit;
}

// The correction dialogs run modally from reading: the runner measures in
// place of a user.
struct Runner {
  ModalRunner previous;
  explicit Runner(const Check& check) : previous(InstallModalRunner([check](QDialog& d) { check(d); })) {}
  ~Runner() { InstallModalRunner(previous); }
};

// A card of 4교시 [탐구] (the most field boxes) with every answer marked
// several times and a long list of errors.
void FillCard() {
  CurrentCard = AnswerCard{"05", "17", "1", "03", "12", "김하늘", {}, " 반, 번호, 과목1"};
  for (auto& answer : CurrentCard.answers) answer = "12345";
  for (int q = 1; q <= 40; ++q) CurrentCard.errorText += ", " + std::to_string(q) + "번(12345)";
  QuestionCount = 40;
}
constexpr int kInquiryPeriod = 4;

}  // namespace

Q_DECLARE_METATYPE(Opener)

class ScreenFitTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<ScriptedResponder> responder_;
  PageImage page_{kPageWidth, kPageHeight, {255, 255, 255}};
  const std::string storedImage_ = "15051712_0101_1200000.jpg";

 private slots:
  void initTestCase() {
    TableEngineStart();
    QCOMPARE(UseTemporaryExam(dir_.path().toStdString() + "/"), 0);
    responder_ = std::make_unique<ScriptedResponder>();  // every question answered No
    const PageView v = page_.view();
    QVERIFY(jpeg::WriteFile(Work.CardImageFolder + storedImage_, {v.bits, v.width, v.height, v.stride}, 75).ok());
  }
  void cleanupTestCase() {
    responder_.reset();
    TableEngineEnd();
  }

  void fitsTheDesktop_data() {
    QTest::addColumn<Opener>("open");
    const PageView page = page_.view();
    const std::string stored = storedImage_;
    QTest::newRow("환경설정") << Opener([](const Check& check) {
      TFormNsInit form;
      check(form);
    });
    // With more cards and classes than the grids show at once.
    QTest::newRow("학생 답안지 리딩") << Opener([](const Check& check) {
      TFormImReading screen;
      FormImReading = &screen;
      screen.show();
      FillCard();
      for (int n = 1; n <= 60; ++n) {
        screen.AddCardRow(std::to_string(n) + ".jpg", CurrentCard);
        ++screen.ListedCardCount;
        screen.CountClassCard(n);
      }
      check(screen);
      FormImReading = nullptr;
    });
    QTest::newRow("답안지 오류 수정") << Opener([page](const Check& check) {
      const ScopedPage bound(page, page);
      FillCard();
      const Runner runner(check);
      ShowFaultyCardDialog(kInquiryPeriod, 998);
    });
    QTest::newRow("타이밍 마크 오류") << Opener([page](const Check& check) {
      const ScopedPage bound(page, page);
      TimingErrorText.text = "타이밍 마크를 찾을 수 없음 (용지 방향 확인)";
      PageNumber = 999;
      const Runner runner(check);
      ShowTimingMarkDialog();
    });
    QTest::newRow("중복답안지 수정") << Opener([page, stored](const Check& check) {
      const ScopedPage bound(page, page);
      FillCard();
      CurrentCard.errorText = "이미 리딩 한 답안지입니다(반(05)/번호(17)중복).";
      std::string storedClass = "05", storedNumber = "17";
      const Runner runner(check);
      ShowDuplicateCardDialog(998, storedClass, storedNumber, Work.CardImageFolder + stored);
    });
    QTest::newRow("답안지 조회") << Opener([stored](const Check& check) {
      FillCard();
      ViewedImageName = stored;
      const Runner runner(check);
      ViewStoredCard(kInquiryPeriod);
    });
  }
  void fitsTheDesktop() {
    QFETCH(Opener, open);
    bool measured = false;
    Fit fit;
    open([&](QDialog& d) {
      fit = Measure(d);
      measured = true;
    });
    QVERIFY(measured);
    QStringList faults;
    const auto over = [&](const char* what, QSize s) {
      if (s.width() > kRoom.width() || s.height() > kRoom.height())
        faults << QString("%1 %2x%3").arg(what).arg(s.width()).arg(s.height());
    };
    over("needs", fit.hint);
    over("keeps at least", fit.minimum);
    if (!fit.outside.isEmpty()) faults << "outside the window: " + fit.outside.join("; ");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
  }
};

QTEST_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
