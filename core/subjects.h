#pragma once
// The 28 subjects of the examination in their fixed order: a three-digit code
// (the record number in "정답.dat", the row of the grade-cut table) and a name.
#include <array>
#include <string>

struct SubjectEntry {
  int code;
  const char* name;
};

const std::array<SubjectEntry, 28>& SubjectTable();

// The entry as the screens list it: code, a point and the name ("101.국어").
std::string SubjectEntryText(const SubjectEntry& entry);
