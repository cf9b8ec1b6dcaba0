#pragma once
// How an answer cell of a card is coloured, on the reading screen and in the
// faulty-card dialog: several marks light red, no mark yellow.
#include <string_view>

enum class AnswerMark { kPlain, kSeveral, kNone };

// Light red (RGB 255,128,128) and yellow (RGB 255,255,0).
inline constexpr unsigned kSeveralMarksRgb = 0xFF8080;
inline constexpr unsigned kNoMarkRgb = 0xFFFF00;

// The mark state of the answer to question (1-based) in the period index
// (0 to 4). In "2교시" (index 1) questions 16-22, 29 and 30 are short answers
// of three characters: "*" anywhere is several marks, three leading blanks no
// mark, anything else (also a shorter text) plain. Every other answer: longer
// than one character several marks, empty no mark, one character plain.
AnswerMark ClassifyAnswer(int period, int question, std::string_view text);
