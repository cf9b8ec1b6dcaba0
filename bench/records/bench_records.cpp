// Times the record-file operations a user waits on: creating a missing
// answer-key file, reading and writing subject records, and loading the exam
// list into the exam combo's choices. Usage: bench_records [folder] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/answerkey.h"
#include "core/examlist.h"
#include "core/workcontext.h"
#include "platform/safefile/filesizesignal.h"

namespace {

// Calls f once for each round with that round's index, then returns the mean time of one call in
// microseconds.
template <class F>
double MeanMicros(int rounds, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f(i);
  const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
  return d.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  namespace fs = std::filesystem;
  // The folder is created when it is missing and is removed with everything in it at the end, even
  // when it came from the arguments.
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_records";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  fs::create_directories(folder);
  // Both paths in Work must be set before any Open call, because the open functions use these
  // paths.
  Work.AnswerKeyPath = (folder / "정답.dat").string();
  Work.ExamListPath = (folder / "고사명.Dat").string();

  // The file is deleted in each round, so OpenAnswerKeyFile has to create it again every time.
  const double create = MeanMicros(rounds, [](int) {
    fs::remove(Work.AnswerKeyPath);
    OpenAnswerKeyFile();
    CloseAnswerKeyFile();
  });
  // Reads the 28 records with codes 101 to 128.
  const double read28 = MeanMicros(rounds, [](int) {
    OpenAnswerKeyFile();
    for (int code = 101; code < 129; ++code) RecordFileRead(AnswerKeyFile, code);
    CloseAnswerKeyFile();
  });
  // Record 201 gets the round index as its first key point, so each write stores a different
  // value.
  const double write1 = MeanMicros(rounds, [](int i) {
    OpenAnswerKeyFile();
    RecordFileRead(AnswerKeyFile, 201);
    SetKeyPoint(AnswerKeyRecord, 0, i);
    RecordFileWrite(AnswerKeyFile, 201);
    CloseAnswerKeyFile();
  });
  // The exam list is filled once before timing, with one name in each of the kExamSlots slots.
  OpenExamListFile();
  RecordFileRead(ExamListFile, 1);
  for (int slot = 0; slot < kExamSlots; ++slot) SetExamSlotName(ExamListRecord, slot, "2021학년도 모의고사 " + std::to_string(slot));
  RecordFileWrite(ExamListFile, 1);
  CloseExamListFile();
  size_t listed = 0;
  // listed adds up the names found in every round, and the print divides it by rounds to show the
  // count for one round.
  const double list = MeanMicros(rounds, [&](int) {
    OpenExamListFile();
    RecordFileRead(ExamListFile, 1);
    CloseExamListFile();
    listed += ListExamNames(ExamListRecord, "2021학년도 모의고사 50").names.size();
  });
  std::printf("create answer-key file (2,010 records, synced): %9.1f us\n", create);
  std::printf("open, read 28 subject records, close:           %9.1f us\n", read28);
  std::printf("open, read and write one record, close:         %9.1f us\n", write1);
  std::printf("exam list of 100 names to combo choices:        %9.1f us (%zu names)\n", list, listed / rounds);
  fs::remove_all(folder);
  return 0;
}
