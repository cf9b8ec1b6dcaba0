#pragma once
// Points the working context at an exam below a program folder, as the main
// window does when the user has chosen year, grade and exam.
#include <string>

namespace examgen {

// Builds the paths (creating the folders); returns an error text, empty on success.
std::string UseExam(const std::string& programFolder, int year, int grade, const std::string& exam);

// Fills the powers of two as the main window does when it is created; the
// item analysis reads them.
void FillPowersOfTwo();

// Puts the exam into slot 1 of the year's exam list with the date.
std::string ListExam(const std::string& exam, const std::string& date);

}  // namespace examgen
