#include "scoring/score.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/answerkey.h"
#include "core/textutil.h"
#include "scoring/stats.h"

namespace scoring {

namespace {

// Questions of the mathematics slot that are short answers (16-22, 29, 30).
bool IsShortAnswer(int slot, int q) { return slot == 1 && ((q >= 15 && q <= 21) || q == 28 || q == 29); }

std::string_view TrimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// The digits of the number at the start of the text, as a set of choices (bit d for digit d).
unsigned ChoiceSet(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  unsigned set = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) set |= 1u << (t[i] - '0');
  return set;
}

// Splits a comma-separated answer list into its first `count` fields in one
// pass; line-end bytes belong to no field; a missing field is empty. Each
// field is kept to 10 bytes.
void SplitAnswers(std::string_view line, int count, std::array<ShortText, kQuestions + 20>& out) {
  int field = 0;
  // One byte past the cut, so that ShortText sees a character split there.
  char buf[kAnswerBytes + 1];
  int len = 0;
  for (char ch : line) {
    if (ch == '\r' || ch == '\n') continue;
    if (ch == ',') {
      out[field].assign({buf, static_cast<size_t>(len)});
      if (++field == count) return;
      len = 0;
      continue;
    }
    if (len < kAnswerBytes + 1) buf[len++] = ch;
  }
  out[field].assign({buf, static_cast<size_t>(len)});
  for (++field; field < count; ++field) out[field].assign({});
}

std::string StudentKey(int classNo, int studentNo) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d", classNo, studentNo);
  return buf;
}

void ResetSlots(StudentResult& s) {
  for (int k = 0; k < kSlots; ++k) {
    s.SlotCode[k] = 0;
    s.Scored[k] = 0;
    s.Raw[k] = 0;
    s.Absent[k] = 1;
    s.SubjectRank[k] = 0;
    s.SubjectTies[k] = 0;
    s.Standard[k] = 0;
    s.Percentile[k] = 0;
    s.ScoreGrade[k] = 0;
  }
}

void ClearSlotAnswers(StudentResult& s, int slot) {
  for (auto& a : s.AnswerText[slot]) a.assign({});
  s.Verdict[slot].fill(kNotScored);
}

// Card pass: one pass per period over the cards in key order. Students are
// found by their class-and-number key; a new one takes its name from the roster.
// moreStudents: the roster students the roster pass adds afterwards.
void CardPass(const ExamInputs& in, ScoreData& d, size_t moreStudents) {
  // First which student each card fills, numbered as the periods first name
  // them, so that the student table is allocated once at its full size.
  const size_t cardCount = in.Cards.size();
  std::vector<int8_t> period(cardCount);
  std::vector<int> owner(cardCount, -1);
  int students = 0;
  {
    std::unordered_map<std::string, int> held;
    for (size_t i = 0; i < cardCount; ++i) {
      const int k = ReadNumber(in.Cards[i].KYOSI);
      period[i] = static_cast<int8_t>(k >= 1 && k <= kPeriods ? k : 0);
    }
    for (int p = 1; p <= kPeriods; ++p)
      for (size_t i = 0; i < cardCount; ++i) {
        if (period[i] != p) continue;
        const CardRecord& card = in.Cards[i];
        auto [it, added] = held.try_emplace(StudentKey(ReadNumber(card.BAN), ReadNumber(card.BUNHO)), students);
        if (added) ++students;
        owner[i] = it->second;
      }
  }
  d.Students.reserve(static_cast<size_t>(students) + moreStudents);

  std::unordered_map<std::string, const RosterRecord*> rosterByKey;
  for (const RosterRecord& r : in.Roster) rosterByKey.emplace(r.BAN + r.BUNHO, &r);  // first in order wins
  std::array<ShortText, kQuestions + 20> fields;

  for (int p = 0; p < kPeriods; ++p) {
    for (size_t i = 0; i < cardCount; ++i) {
      if (period[i] != p + 1) continue;
      const CardRecord& card = in.Cards[i];
      const int classNo = ReadNumber(card.BAN), studentNo = ReadNumber(card.BUNHO);
      const int index = owner[i];
      if (index == d.StudentCount()) {
        StudentResult& s = d.Students.emplace_back();
        s.ClassNo = classNo;
        s.StudentNo = studentNo;
        if (auto r = rosterByKey.find(StudentKey(classNo, studentNo)); r != rosterByKey.end()) {
          s.Track = ReadNumber(r->second->KYE);
          s.StudentName = std::string(TrimRight(r->second->IRUM));
        }
        ResetSlots(s);
      }
      StudentResult& s = d.Students[index];
      s.ClassNo = classNo;
      s.StudentNo = studentNo;
      s.CardImage[p] = std::string(TrimRight(card.IMAGE1));
      s.SlotCode[p] = 100 * (p + 1) + 1;
      s.Absent[p] = 0;
      if (in.Grade == 3) {
        if (p == 0 && in.KoreanElective) s.SlotCode[0] = ReadNumber(card.YHYUNG) + 110;
        if (p == 1) s.SlotCode[1] = ReadNumber(card.YHYUNG) + 210;
        if (p == 4) {
          // A later card without a second subject leaves none behind: its
          // emptied slot would otherwise be marked as a taker with no answers.
          s.Absent[4] = 1;
          s.SlotCode[4] = 0;
          s.Absent[5] = 1;
          s.SlotCode[5] = 0;
          if (int g1 = ReadNumber(card.GWA1); g1 != 0) {
            s.SlotCode[4] = g1 + 412;
            s.Absent[4] = 0;
          }
          if (int g2 = ReadNumber(card.GWA2); g2 != 0) {
            s.SlotCode[5] = g2 + 412;
            s.Absent[5] = 0;
          }
        }
      }
      if (p != 4) {
        ClearSlotAnswers(s, p);
        SplitAnswers(card.MUNHANG, kQuestions, fields);
        for (int q = 0; q < kQuestions; ++q) s.AnswerText[p][q] = fields[q];
      } else {
        ClearSlotAnswers(s, 4);
        ClearSlotAnswers(s, 5);
        SplitAnswers(card.MUNHANG, 40, fields);
        for (int q = 0; q < 20; ++q) {
          s.AnswerText[4][q] = fields[q];
          s.AnswerText[5][q] = fields[q + 20];
        }
      }
    }
  }
}

// The roster students without a card of any period: the roster pass adds
// them after the card students, with every slot absent.
std::vector<const RosterRecord*> RosterWithoutCards(const ExamInputs& in) {
  std::unordered_set<std::string> cardKeys;
  cardKeys.reserve(in.Cards.size());
  for (const CardRecord& c : in.Cards) cardKeys.insert(c.KYOSI + c.BAN + c.BUNHO);
  std::vector<const RosterRecord*> without;
  for (const RosterRecord& r : in.Roster) {
    bool found = false;
    for (int t = 1; t <= kPeriods && !found; ++t) found = cardKeys.count(std::to_string(t) + r.BAN + r.BUNHO) > 0;
    if (!found) without.push_back(&r);
  }
  return without;
}

void RosterPass(const std::vector<const RosterRecord*>& without, ScoreData& d) {
  for (const RosterRecord* r : without) {
    StudentResult& s = d.Students.emplace_back();
    s.Track = ReadNumber(r->KYE);
    s.ClassNo = ReadNumber(r->BAN);
    s.StudentNo = ReadNumber(r->BUNHO);
    s.StudentName = std::string(TrimRight(r->IRUM));
    ResetSlots(s);
  }
}

void Mark(ScoreData& d) {
  // Keys parsed once per subject code in use.
  std::vector<std::array<KeyQuestion, kQuestions>> parsed(kCodeCount);
  std::vector<uint8_t> isParsed(kCodeCount, 0);
  static const std::array<KeyQuestion, kQuestions> kNoKey{};
  for (StudentResult& s : d.Students) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const int c = s.SlotCode[slot];
      if (c <= 0) continue;
      s.Scored[slot] = 1;
      const bool inRange = c < kCodeCount;
      if (inRange && !isParsed[c]) {
        for (int q = 0; q < kQuestions; ++q)
          parsed[c][q] = ParseKeyQuestion(d.Keys[c].KeyText[q], d.Keys[c].KeyMethod[q]);
        isParsed[c] = 1;
      }
      const auto& key = inRange ? parsed[c] : kNoKey;
      if (inRange) ++d.Stats[c].Takers;
      for (int q = 0; q < kQuestions; ++q) {
        const int8_t v = MarkAnswer(slot, q, key[q], s.AnswerText[slot][q]);
        s.Verdict[slot][q] = v;
        if (v == kNotScored) continue;
        QuestionStats& qs = d.Questions[c][q];
        ++qs.Responses;
        if (v == kCorrect) {
          s.Raw[slot] += d.Keys[c].KeyPoints[q];
          d.Stats[c].SumRaw += d.Keys[c].KeyPoints[q];
          ++qs.Correct;
        }
      }
    }
  }
  for (int c = 1; c < kCodeCount; ++c)
    for (QuestionStats& qs : d.Questions[c])
      if (qs.Responses > 0) qs.CorrectRate = RoundDiv(int64_t{qs.Correct} * 100, qs.Responses);
}

}  // namespace

void ShortText::assign(std::string_view t) {
  size_t n = std::min<size_t>(t.size(), kAnswerBytes);
  if (n < t.size())
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
  len_ = static_cast<uint8_t>(n);
  std::copy_n(t.data(), len_, data_);
}

std::string StudentResult::Key() const { return StudentKey(ClassNo, StudentNo); }

ScoreData::ScoreData()
    : Keys(kCodeCount),
      Stats(kCodeCount),
      GradeCutTable(kCodeCount),
      Questions(kCodeCount),
      DistributionFloor(kCodeCount),
      CutFloor(kCodeCount) {}

int RoundDiv(int64_t a, int64_t b) {
  if (b == 0) return 0;
  return static_cast<int>((a * 10 / b + 5) / 10);
}

int ReadNumber(std::string_view t) { return ParseLeadingInt(t.substr(0, 99), 99); }

bool IsTableSubject(int code) {
  return std::any_of(SubjectTable().begin(), SubjectTable().end(), [code](const SubjectEntry& e) { return e.code == code; });
}

std::string SubjectName(int code) {
  for (const SubjectEntry& e : SubjectTable())
    if (e.code == code) return e.name;
  return {};
}

std::vector<std::array<int, 10>> ParseGradeCuts(std::string_view content) {
  std::vector<std::array<int, 10>> table(kCodeCount);
  size_t pos = 0;
  while (pos < content.size()) {
    // Lines are read 254 bytes at a time, as the file was always read.
    size_t end = pos;
    while (end < content.size() && end - pos < 254 && content[end] != '\n') ++end;
    if (end < content.size() && content[end] == '\n' && end - pos < 254) ++end;
    std::string_view line = content.substr(pos, end - pos);
    pos = end;

    std::array<std::string_view, 11> field{};
    size_t start = 0;
    int n = 0;
    for (size_t k = 0; k <= line.size() && n < 11; ++k) {
      if (k == line.size() || line[k] == ',') {
        field[n++] = line.substr(start, k - start);
        start = k + 1;
      }
    }
    auto number = [&](int i) {
      std::string clean;
      for (char ch : field[i])
        if (ch != '\r' && ch != '\n') clean += ch;
      return ReadNumber(clean);
    };
    const int code = number(0);
    if (code < 1 || code > 999) continue;
    std::array<int, 10> row{};
    row[0] = 10100;
    bool any = false;
    for (int g = 1; g <= 9; ++g) {
      const int64_t cut = int64_t{number(g + 1)} * 100;
      row[g] = static_cast<int>(std::clamp<int64_t>(cut, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
      any = any || row[g] != 0;
    }
    // A line without any cut grades nobody (rather than everybody grade 1).
    if (any) table[code] = row;
  }
  return table;
}

KeyQuestion ParseKeyQuestion(std::string_view key, int method) {
  return {key.empty(), ReadNumber(key), ChoiceSet(key), method};
}

int8_t MarkAnswer(int slot, int question, const KeyQuestion& key, std::string_view answer) {
  if (IsShortAnswer(slot, question)) {
    if (key.empty) return kNotScored;
    return key.number == ReadNumber(answer) ? kCorrect : kWrong;
  }
  if (key.number == 0) return kNotScored;
  const int b = ReadNumber(answer);
  bool correct;
  if (b > 0) {
    if (key.method == kMethodAll)
      correct = true;
    else if (key.method == kMethodAnd)
      correct = key.number == b;
    else  // the marked choices must all be choices of the key
      correct = (ChoiceSet(answer) & ~key.choices) == 0;
  } else {
    correct = key.method == kMethodAll;
  }
  return correct ? kCorrect : kWrong;
}

int8_t MarkQuestion(int slot, int question, std::string_view key, int method, std::string_view answer) {
  return MarkAnswer(slot, question, ParseKeyQuestion(key, method), answer);
}

void ScoreInputs(ExamInputs in, ScoreData& d) {
  d = ScoreData();
  d.Grade = in.Grade;
  if (!in.Keys.empty()) d.Keys = std::move(in.Keys);
  if (!in.GradeCutTable.empty()) d.GradeCutTable = std::move(in.GradeCutTable);
  const std::vector<const RosterRecord*> rosterOnly = RosterWithoutCards(in);
  CardPass(in, d, rosterOnly.size());
  RosterPass(rosterOnly, d);
  Mark(d);
  ComputeStatistics(d);
}

}  // namespace scoring
