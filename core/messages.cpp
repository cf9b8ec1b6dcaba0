/*
 * Shows the program's message boxes through the ui hooks and keeps, across nested FailureNotices
 * scopes, one shared set of failure texts already told, so TellFailureOnce shows each text once
 * per outermost scope. ExceptionText turns an exception into Korean text for ShowException.
 */
#include "core/messages.h"

#include <algorithm>
#include <new>
#include <set>

#include "core/workcontext.h"

namespace {

int noticeScopes = 0;
std::set<std::string> toldInScope;

}  // namespace

FailureNotices::FailureNotices() { ++noticeScopes; }

FailureNotices::~FailureNotices() {
  // Only the end of the outermost scope forgets the texts told.
  if (--noticeScopes == 0) toldInScope.clear();
}

void TellFailureOnce(const std::string& text) {
  // insert's second is false when this scope has told the text already.
  if (noticeScopes > 0 && !toldInScope.insert(text).second) return;
  ui::MessageBox(text, "오류", ui::kFlagError);
}

void CountFailureAsTold(const std::string& text) {
  if (noticeScopes > 0) toldInScope.insert(text);
}

int ConfirmSaveChanges() {
  // Any value but 1 counts as unmodified, and nothing is asked.
  if (Work.Modified != 1) return ui::kAnswerNo;
  int answer = ui::MessageBox("수정된 정답 내용을 보관할까요?", "정답 내용이 수정되었습니다", ui::kFlagQuestion);
  // Any answer but Yes drops the modified mark.
  if (answer != ui::kAnswerYes) Work.Modified = 0;
  return answer;
}

void ShowNotice(const std::string& text) { ui::MessageBox(text, "알림", ui::kFlagOk); }

bool ExamChosen() {
  if (IsUsableExamName(Work.ExamName)) return true;
  ShowNotice("시험을 먼저 선택하세요.");
  return false;
}

void ShowCaptionedMessage(const std::string& text, const std::string& caption) {
  ui::MessageBox(text, caption, ui::kFlagOk);
}

int AskOpenSavedFile(const std::string& path, const std::string& second) {
  std::string text = path + " 저장 완료 " + second + "\n\n지금 연결 프로그램으로 열까요? (엑셀, 메모장, ...)";
  int answer = ui::MessageBox(text, "확인", ui::kFlagQuestion);
  if (answer != ui::kAnswerYes) return answer;
  // 1 only when the ui hook reports that the file was opened.
  if (ui::OpenFile(path)) return 1;
  ui::MessageBox(path + " 파일을 열지 못했습니다.\n\n이 파일을 열 수 있는 프로그램이 없습니다.", "알림", ui::kFlagWarning);
  return 0;
}

std::string ReasonFor(const std::string& path, const std::string& reason) {
  const std::string head = path + " 파일을 저장할 수 없습니다 (", tail = ": " + path;
  // For path a.txt and reason "a.txt 파일을 저장할 수 없습니다 (디스크 부족)", the text between the head and the
  // final ")" is kept: "디스크 부족".
  if (reason.starts_with(head) && reason.ends_with(")"))
    return reason.substr(head.size(), reason.size() - head.size() - 1);
  if (reason.ends_with(tail)) return reason.substr(0, reason.size() - tail.size());
  return reason;
}

std::string ExceptionText(const std::exception& e) {
  const std::string what = e.what();
  // The program's own exceptions say why in Korean; one with nothing but
  // ASCII comes from a library and is its words only.
  const bool korean = std::any_of(what.begin(), what.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (korean) return what;
  // bad_alloc gets a memory reason and any other ASCII-only exception an unknown one, with its own
  // text added in parentheses when not empty.
  const std::string reason = dynamic_cast<const std::bad_alloc*>(&e) ? "메모리가 부족합니다" : "알 수 없는 오류가 발생했습니다";
  return what.empty() ? reason + "." : reason + " (" + what + ").";
}

void ShowException(const std::exception& e) { ui::MessageBox(ExceptionText(e), "오류", ui::kFlagError); }
