#pragma once
// The card being read, one at a time for the whole program: reading fills it,
// the correction dialogs show and edit it, storing writes it to the card table.
#include <array>
#include <cstdint>
#include <string>

constexpr int kAnswerSlots = 60;

struct AnswerCard {
  // Per digit a digit, a blank for no mark or "*" for several marks.
  std::string classText;     // 2 characters
  std::string numberText;    // 2 characters
  std::string electiveText;  // 1 character: "1", "2", " " or "*"
  std::string subject1Text;  // 2 characters: "%02d", two blanks or "**"
  std::string subject2Text;
  std::string studentName;  // from the roster, at most 20 bytes
  // answers[q - 1] is question q: the digits 1 to 5 of the marked choices in
  // increasing order (empty when none), or a short answer of three characters.
  std::array<std::string, kAnswerSlots> answers;
  std::string errorText;  // one blank, then the entries joined by ", "
};

extern AnswerCard CurrentCard;

// Answer slots of the period chosen on the reading screen (45, 30, 45, 20, 40);
// 60 until the screen sets it.
extern int32_t QuestionCount;
