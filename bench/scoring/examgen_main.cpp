// Writes a generated exam below a program folder:
//   omr_examgen PROGRAM_FOLDER YEAR GRADE EXAM STUDENTS [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/tables.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER YEAR GRADE EXAM STUDENTS [SEED]\n", argv[0]);
    return 2;
  }
  examgen::ExamSpec spec;
  spec.grade = std::atoi(argv[3]);
  spec.students = std::atoi(argv[5]);
  if (argc > 6) spec.seed = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
  std::string error = examgen::UseExam(argv[1], std::atoi(argv[2]), spec.grade, argv[4]);
  if (error.empty()) error = examgen::ListExam(argv[4], "2026-12-12");
  TableEngineStart();
  if (error.empty()) error = examgen::Generate(spec);
  TableEngineEnd();
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
