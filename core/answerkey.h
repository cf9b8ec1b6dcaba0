#pragma once
// The answer keys of an exam, "정답.dat" in the exam folder: record n holds the
// key of subject code n (2,010 records in a new file). Points are signed 32-bit
// little-endian hundredths; texts are CP949 on disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/recordfile.h"

constexpr int kKeyQuestions = 45;
constexpr int kKeyAnswerBytes = 10;
constexpr int32_t kAnswerKeyRecords = 2010;

// Scoring methods of a question.
constexpr uint8_t kMethodAnd = 0;   // "AND 연산"
constexpr uint8_t kMethodOr = 1;    // "OR 연산"
constexpr uint8_t kMethodAll = 2;   // "모두 맞음"

struct AnswerKeyData {
  char Answers[kKeyQuestions][kKeyAnswerBytes + 1];
  unsigned char Pad1;
  unsigned char Points[kKeyQuestions][4];  // little-endian, read through KeyPoint
  uint8_t Methods[kKeyQuestions];
  unsigned char Pad2[3];
};
static_assert(sizeof(AnswerKeyData) == 724);
static_assert(offsetof(AnswerKeyData, Points) == 496);
static_assert(offsetof(AnswerKeyData, Methods) == 676);

// One question's points, or a subject's full marks, beyond this many
// hundredths (10,000 points) either way come only from a damaged file. Sums of
// points are taken in 64 bits and checked against it.
constexpr int64_t kMaxKeyPoints = 1'000'000;
inline bool PlausibleKeyPoints(int64_t hundredths) {
  return hundredths >= -kMaxKeyPoints && hundredths <= kMaxKeyPoints;
}

extern AnswerKeyData AnswerKeyRecord;
extern RecordFile AnswerKeyFile;

// Questions are numbered 0 to 44 here.
std::string KeyAnswer(const AnswerKeyData& rec, int q);
void SetKeyAnswer(AnswerKeyData& rec, int q, std::string_view utf8);
int32_t KeyPoint(const AnswerKeyData& rec, int q);
void SetKeyPoint(AnswerKeyData& rec, int q, int32_t hundredths);

// Opens AnswerKeyFile at Work.AnswerKeyPath, creating the file with 2,010
// blank records when it is missing. True when open.
bool OpenAnswerKeyFile();
int CloseAnswerKeyFile();
