#pragma once
// Helpers of the acquisition tests: acting on modal dialogs from inside
// their event loop, and a page callback that records what it was handed.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/scan/kit.h"
#include "reading/engine/pageimage.h"
#include "reading/im_apis.h"
#include "reading/scanacquire.h"

// Once ready() holds (checked every few milliseconds, also inside modal
// loops), runs act() one time.
class ModalScript {
 public:
  void When(std::function<bool()> ready, std::function<void()> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, act] {
      if (!ready()) return;
      timer->stop();
      timer->deleteLater();
      act();
    });
    timer->start();
    timers_.push_back(timer);
  }
  ~ModalScript() {
    for (auto& t : timers_) delete t.data();
  }

 private:
  std::vector<QPointer<QTimer>> timers_;
};

// Cancels the source chooser once it is on screen; shown, when given, tells
// that it was.
inline void CancelChooserWhenShown(ModalScript& script, bool* shown = nullptr) {
  script.When([] { return FormImApiSel && FormImApiSel->isVisible(); },
              [shown] {
                if (shown) *shown = true;
                FormImApiSel->AdvGlowButton3Click();
              });
}

struct PageRecorder {
  struct Page {
    int width, height, number;
    Rgb first;
  };
  std::vector<Page> pages;
  size_t stopAfter = 0;                      // 0: never stop
  std::function<void(size_t page)> onPage;   // after the page is recorded

  PageCallback Callback() {
    return [this](PageImage page, uint8_t& stop) {
      pages.push_back({page.width(), page.height(), PageNumber, page.empty() ? Rgb{} : page.view().pixel(0, 0)});
      if (onPage) onPage(pages.size());
      stop = stopAfter != 0 && pages.size() == stopAfter ? 1 : 0;
      ++PageNumber;
    };
  }
};

inline bool SetOptionByName(scan::Source& source, const std::string& name, const scan::OptionValue& value) {
  for (const auto& d : source.Options())
    if (d.name == name) return source.SetValue(d.index, value).status.ok();
  return false;
}

inline std::string OptionText(scan::Source& source, const std::string& name) {
  for (const auto& d : source.Options())
    if (d.name == name) {
      const auto v = source.Value(d.index);
      return d.type == scan::OptionType::String ? v.text : std::to_string(int(v.numbers.empty() ? -1 : v.numbers[0]));
    }
  return "?";
}
