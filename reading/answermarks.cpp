/*
 * Sorts an answer's text into plain, several-mark or no-mark, using the second period's
 * short-answer questions as the one special case.
 */
#include "reading/answermarks.h"

namespace {

bool IsShortAnswer(int question) {
  return (question >= 16 && question <= 22) || question == 29 || question == 30;
}

}  // namespace

AnswerMark ClassifyAnswer(int period, int question, std::string_view text) {
  if (period == 1 && IsShortAnswer(question)) {
    // This test comes first, so "*" anywhere, as in "  *", means several marks.
    if (text.find('*') != std::string_view::npos) return AnswerMark::kSeveral;
    if (text.starts_with("   ")) return AnswerMark::kNone;
    return AnswerMark::kPlain;
  }
  if (text.size() > 1) return AnswerMark::kSeveral;
  if (text.empty()) return AnswerMark::kNone;
  return AnswerMark::kPlain;
}
