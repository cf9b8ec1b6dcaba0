/*
 * Holds one process-wide set of UI callbacks and sends each request through it, falling back to a
 * plain default when a callback is empty. Install swaps the whole set and returns the old one, so
 * a caller can put it back.
 */
#include "core/uihooks.h"

#include <cstdio>
#include <utility>

namespace ui {
namespace {
Hooks& Current() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

Hooks Install(Hooks hooks) { return std::exchange(Current(), std::move(hooks)); }

const Hooks& Installed() { return Current(); }

int MessageBox(const std::string& text, const std::string& caption, int flags) {
  if (Current().messageBox) return Current().messageBox(text, caption, flags);
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  // The low flag bits pick the answer. For example, kFlagQuestion (36) gives 36 & 0x0F = 4, so the
  // answer is kAnswerNo (7), while kFlagWarning (48) gives kAnswerOk (1).
  return AsksYesNo(flags) ? kAnswerNo : kAnswerOk;
}

std::string FileDialog(const std::string& title, const std::string& filter, const std::string& startPath,
                       bool forSave) {
  if (Current().fileDialog) return Current().fileDialog(title, filter, startPath, forSave);
  return {};
}

bool OpenFile(const std::string& path) {
  if (Current().openFile) return Current().openFile(path);
  return false;
}

}  // namespace ui
