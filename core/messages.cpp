#include "core/messages.h"

#include <set>

#include "core/workcontext.h"

namespace {

int noticeScopes = 0;
std::set<std::string> toldInScope;

}  // namespace

FailureNotices::FailureNotices() { ++noticeScopes; }

FailureNotices::~FailureNotices() {
  if (--noticeScopes == 0) toldInScope.clear();
}

void TellFailureOnce(const std::string& text) {
  if (noticeScopes > 0 && !toldInScope.insert(text).second) return;
  ui::MessageBox(text, "오류", ui::kFlagError);
}

void CountFailureAsTold(const std::string& text) {
  if (noticeScopes > 0) toldInScope.insert(text);
}

int ConfirmSaveChanges() {
  if (Work.Modified != 1) return ui::kAnswerNo;
  int answer = ui::MessageBox("수정된 정답 내용을 보관할까요?", "정답 내용이 수정되었습니다", ui::kFlagQuestion);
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
  if (ui::OpenFile(path)) return 1;
  ui::MessageBox(path + " 파일을 열지 못했습니다.\n\n이 파일을 열 수 있는 프로그램이 없습니다.", "알림", ui::kFlagWarning);
  return 0;
}

void ShowException(const std::exception& e) { ui::MessageBox(e.what(), "오류", ui::kFlagError); }
