#pragma once
// The grade-cut workbook (report mode 4): per keyed subject the lowest raw
// score of each grade with the standard score and percentile that went with
// it; sheet 0 by the takers' distribution, sheet 1 by the expected grade cuts.
// Filled into a copy of "등급컷_blank.xls". No widgets here.
#include <string>

#include "platform/xl/xl.h"
#include "scoring/score.h"

class TFormPrint1;

namespace scoring {

// "%s%s_등급컷.xls" of the working context's exam folder and exam name.
std::string GradeCutBookPath();

// Fills a loaded copy of the template: one block of three rows per keyed
// subject of SubjectTable() from row 1, on sheet 0 from DistributionFloor and
// on sheet 1 from CutFloor; each block first carries the template block three
// rows down, and the spare block below the last is removed. Returns an error
// text, empty on success.
std::string FillGradeCuts(const ScoreData& d, xl::Book& book);

}  // namespace scoring

// The writer of report mode 4: the writer frame around FillGradeCuts.
void WriteGradeCuts(TFormPrint1& form);
