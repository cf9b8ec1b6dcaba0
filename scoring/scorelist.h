#pragma once
// The score list (report mode 1): a list sheet with one row per student and
// six data sheets with every student's answers and marks, one per answer
// slot, filled into a copy of "채점결과_blank.xls". No widgets here.
#include <string>

#include "platform/xl/xl.h"
#include "scoring/score.h"

class TFormPrint1;

namespace scoring {

// Names of the data sheets appended as copies of the template's sheet 1 (the
// data sheet of slot 0), for slots 1 to 5.
inline constexpr const char* kScoreListDataSheets[] = {"2교시데이타", "3교시데이타", "4교시_한국사", "4교시_선택1",
                                                       "4교시_선택2"};

// "%s%s_성적일람표.xls" of the working context's exam folder and exam name.
std::string ScoreListPath();

// Fills a loaded copy of the template: list is its sheet 0. Students appear in
// class order on the same row of every sheet, from row 2; each row first
// carries its format one row down. Returns an error text, empty on success.
std::string FillScoreList(const ScoreData& d, xl::Book& book, xl::Sheet& list);

}  // namespace scoring

// The writer of report mode 1: the writer frame around FillScoreList.
void WriteScoreList(TFormPrint1& form);
