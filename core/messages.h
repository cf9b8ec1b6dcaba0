#pragma once
// The program's own message boxes, shown through the ui hooks (core/uihooks.h),
// and the guard that keeps an exception from crossing the event loop.
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/uihooks.h"

// Asks "수정된 정답 내용을 보관할까요?" when Work.Modified is 1 and returns the
// answer (6 or 7); any answer but Yes clears Modified. Returns 7 at once when
// nothing is modified.
int ConfirmSaveChanges();

// A notice under "알림", OK only.
void ShowNotice(const std::string& text);

// True when an exam is chosen (Work.ExamName can name its folder); otherwise
// the notice "시험을 먼저 선택하세요." and false. Every command that needs an
// exam says it in these words.
bool ExamChosen();

// A box with the given caption, OK only.
void ShowCaptionedMessage(const std::string& text, const std::string& caption);

// Tells that path was saved and offers to open it with the desktop's program.
// Returns the answer (7) when declined; when accepted, 1 if the desktop took the
// file, else 0 after a warning that names the file and says no program opened it.
int AskOpenSavedFile(const std::string& path, const std::string& second = {});

// The reason of a failure under a line that names the file: without the
// file's name again, which the file writer's "<path> 파일을 저장할 수 없습니다
// (<why>)" and the readers' "<why>: <path>" repeat.
std::string ReasonFor(const std::string& path, const std::string& reason);

// An exception's message as a teacher reads it: the program's own (Korean)
// as it is; a library's words only in parentheses after a Korean reason.
std::string ExceptionText(const std::exception& e);

// Shows ExceptionText under "오류" with the stop icon.
void ShowException(const std::exception& e);

// What one user action tells of the same failure: the start-up, or a menu
// command with the screen it opens, may meet one omr.ini that cannot be
// written several times. While a scope lives, a text told through
// TellFailureOnce is not told again; scopes nest, the outermost counts.
class FailureNotices {
 public:
  FailureNotices();
  ~FailureNotices();
  FailureNotices(const FailureNotices&) = delete;
  FailureNotices& operator=(const FailureNotices&) = delete;
};

// Shows text under "오류" with the stop icon unless the current scope told it
// already; without a scope it is always shown.
void TellFailureOnce(const std::string& text);
// Counts text as told in the current scope: something else showed it.
void CountFailureAsTold(const std::string& text);

// Runs handler; an exception it throws is shown under "오류" and swallowed, so
// the program goes on. Returns true when the handler finished normally.
template <class F>
bool RunGuarded(F&& handler) {
  try {
    std::forward<F>(handler)();
    return true;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("알 수 없는 오류가 발생했습니다."));
  }
  return false;
}

// A slot that runs form's handler through RunGuarded.
template <class T>
auto Guarded(T* form, void (T::*handler)()) {
  return [form, handler] { RunGuarded([&] { (form->*handler)(); }); };
}
