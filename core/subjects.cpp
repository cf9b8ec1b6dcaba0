/*
 * Hands out the fixed subject table by reference and formats one entry for the screens, e.g. {212,
 * "미적분"} as "212.미적분".
 */
#include "core/subjects.h"

namespace {

// With fewer than 28 initializers the rest would be zero-filled with a null name, so this count
// and the header's return type change together.
constexpr std::array<SubjectEntry, 28> kSubjects{{
    {101, "국어"},       {111, "화법과작문"}, {112, "언어와매체"}, {201, "수학"},
    {211, "확률과통계"}, {212, "미적분"},     {213, "기하"},       {301, "영어"},
    {401, "한국사"},     {411, "통합사회"},   {412, "통합과학"},   {413, "생활과윤리"},
    {414, "윤리와사상"}, {415, "한국지리"},   {416, "세계지리"},   {417, "동아시아사"},
    {418, "세계사"},     {420, "경제"},       {419, "정치와법"},   {421, "사회문화"},
    {422, "물리학1"},    {423, "화학1"},      {424, "생명과학1"},  {425, "지구과학1"},
    {426, "물리학2"},    {427, "화학2"},      {428, "생명과학2"},  {429, "지구과학2"},
}};

}  // namespace

const std::array<SubjectEntry, 28>& SubjectTable() { return kSubjects; }

std::string SubjectEntryText(const SubjectEntry& entry) {
  return std::to_string(entry.code) + "." + entry.name;
}
