/*
 * Generates one exam's input files from a seed. Generate draws everything from one mt19937 seeded
 * with spec.seed, so the same spec gives the same files as long as the order of draws is
 * unchanged. It first writes the answer key file, keeping each key text in a KeySet so that card
 * answers can be drawn against them. It then writes the grade-cut CSV and the layout key in the
 * setup ini, recreates the roster and card tables, and fills them student by student.
 */
#include "bench/scoring/examgen.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <random>
#include <vector>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/dbf/dbf.h"

namespace examgen {

namespace {

using Rng = std::mt19937;

// Draws uniformly over the inclusive range. Each draw advances the shared generator, so adding or
// removing a call anywhere shifts every later value.
int Pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(Rng& rng, int percent) { return Pick(rng, 1, 100) <= percent; }

std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Questions per period, indexed by period - 1; period 5's 40 are two electives of 20 each.
const int kQuestionsOfPeriod[5] = {45, 30, 45, 20, 40};

// A multiple-choice key: mostly one choice, sometimes two.
std::string ChoiceKey(Rng& rng) {
  // 90% of keys are one choice. Otherwise a second choice is drawn, and the two are joined in
  // ascending order: a = 4, b = 2 gives "24". Equal draws give a single choice.
  int a = Pick(rng, 1, 5);
  if (!Chance(rng, 10)) return std::to_string(a);
  int b = Pick(rng, 1, 5);
  if (a == b) return std::to_string(a);
  return std::to_string(std::min(a, b)) + std::to_string(std::max(a, b));
}

// A marked answer as reading stores it: digits ascending, blank, or several marks.
std::string ChoiceAnswer(Rng& rng, const std::string& key) {
  // The thresholds are cumulative. With an empty key the first two cases are skipped, so r = 30
  // falls through to the blank answer. A two-choice key gets one of its own digits for r from 56
  // to 60.
  int r = Pick(rng, 1, 100);
  if (r <= 55 && !key.empty()) return key;                        // right (ties come from here)
  if (r <= 60 && key.size() == 2) return key.substr(Pick(rng, 0, 1), 1);  // half of a two-choice key
  if (r <= 66) return "";                                          // no mark
  if (r <= 70) return "24";                                        // two marks
  if (r <= 71) return "*";
  return std::to_string(Pick(rng, 1, 5));
}

std::string ShortAnswer(Rng& rng, const std::string& key) {
  int r = Pick(rng, 1, 100);
  // A right short answer is the key right-aligned in three characters: "7" becomes "  7".
  if (r <= 50 && !key.empty()) {
    std::string k = key;
    while (k.size() < 3) k = " " + k;
    return k;
  }
  if (r <= 60) return "   ";
  if (r <= 65) return "1 5";
  if (r <= 70) return "*12";
  char b[8];
  std::snprintf(b, sizeof b, "%3d", Pick(rng, 0, 999));
  return b;
}

// Zero-based questions 15 to 21, 28 and 29 of period 2 (9 of its 30) take short answers.
bool IsShort(int period, int q) { return period == 2 && ((q >= 15 && q <= 21) || q == 28 || q == 29); }

struct KeySet {
  std::vector<std::vector<std::string>> text = std::vector<std::vector<std::string>>(
      scoring::kCodeCount, std::vector<std::string>(scoring::kQuestions));
};

// Records start zeroed, so skipped subjects stay blank. Code c goes to recs[c - 1]. Codes 411 and
// up count as period 5 with 20 questions. Points are hundredths: 333 is 3.33 points, and -100 is
// drawn 2% of the time.
std::string WriteAnswerKeys(Rng& rng, KeySet& keys) {
  std::vector<AnswerKeyData> recs(kAnswerKeyRecords);
  std::memset(recs.data(), 0, recs.size() * sizeof(AnswerKeyData));
  for (const scoring::SubjectEntry& e : scoring::SubjectTable()) {
    if (Chance(rng, 8)) continue;  // a subject without key
    const int c = e.code;
    int period = c / 100;
    if (c >= 411) period = 5;
    const int count = period == 5 ? 20 : kQuestionsOfPeriod[period - 1];
    AnswerKeyData& r = recs[c - 1];
    for (int q = 0; q < count; ++q) {
      std::string key = IsShort(period, q) ? std::to_string(Pick(rng, 0, 999)) : ChoiceKey(rng);
      // The empty text also goes into the KeySet, so answers to that question only take the
      // non-key branches.
      if (Chance(rng, 3)) key = "";  // points without a key text: never scored
      keys.text[c][q] = key;
      SetKeyAnswer(r, q, key);
      static const int kPoints[] = {200, 300, 250, 333, 400, 150};
      int points = kPoints[Pick(rng, 0, 5)];
      if (Chance(rng, 2)) points = -100;
      SetKeyPoint(r, q, points);
      int m = Pick(rng, 1, 100);
      // About 80% AND, 13% OR and 7% all-correct.
      r.Methods[q] = m <= 80 ? kMethodAnd : m <= 93 ? kMethodOr : kMethodAll;
    }
  }
  std::ofstream f(Work.AnswerKeyPath, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(recs.data()), std::streamsize(recs.size() * sizeof(AnswerKeyData)));
  return f ? "" : Work.AnswerKeyPath + " 파일을 만들 수 없습니다";
}

// Each cut starts at 95 and drops by 3 to 11 per grade, clamped at 0; drops of 5 then 4 give 90
// and 86. The drop is drawn even when the cut is not written, so every row takes the same number
// of draws.
std::string WriteGradeCuts(Rng& rng) {
  std::string text = "과목코드,과목명,1등급,2등급,3등급,4등급,5등급,6등급,7등급,8등급,9등급\r\n";
  for (const scoring::SubjectEntry& e : scoring::SubjectTable()) {
    text += std::to_string(e.code) + "," + e.name;
    // 1 or 2: all cuts blank; 3: blank third cut; 4: all zero; 5: second cut ends in ".5"; 6 to
    // 10: plain integers.
    const int kind = Pick(rng, 1, 10);
    int cut = 95;
    for (int g = 1; g <= 9; ++g) {
      cut -= Pick(rng, 3, 11);
      if (kind <= 2 || (kind == 3 && g == 3))
        text += ",\"\"";  // no cuts at all, or a blank third cut
      else if (kind == 4)
        text += ",0";
      else if (kind == 5 && g == 2)
        text += "," + std::to_string(std::max(cut, 0)) + ".5";
      else
        text += "," + std::to_string(std::max(cut, 0));
    }
    text += "\r\n";
  }
  std::ofstream f(Work.GradeCutPath, std::ios::binary | std::ios::trunc);
  // The text is built in UTF-8 and stored in CP949.
  f << cp949::FromUtf8Lossy(text);
  return f ? "" : Work.GradeCutPath + " 파일을 만들 수 없습니다";
}

// Starts from a blank record and fills fields 1 to n in order; later fields stay blank.
void Append(dbf::Table* t, const std::vector<std::string>& values) {
  dbf::TableAppendStart(t, 0);
  dbf::TableBlank(t);
  for (size_t j = 0; j < values.size(); ++j)
    FieldAssignUtf8(dbf::TableField(t, int(j) + 1), values[j]);
  dbf::TableAppend(t);
}

const char* kFamily[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const char* kGiven[] = {"민준", "서연", "도윤", "지우", "하준", "서윤", "은우", "지민", "예준", "수아"};

}  // namespace

std::string Generate(const ExamSpec& spec) {
  Rng rng(spec.seed);
  KeySet keys;
  if (std::string e = WriteAnswerKeys(rng, keys); !e.empty()) return e;
  if (std::string e = WriteGradeCuts(rng); !e.empty()) return e;
  try {
    // A failed ini write throws, and its message becomes the returned error.
    WriteConfigString(Work.OmrSetupIniPath, "yh_col_3_1", spec.koreanElective ? "40" : "0");
  } catch (const std::exception& e) {
    return e.what();
  }

  // The old tables and indexes are removed so the new tables start empty.
  for (const std::string* path : {&Work.RosterDbfPath, &Work.RosterCdxPath, &Work.CardDbfPath, &Work.CardCdxPath})
    DeleteFileForced(*path);
  CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
  CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  if (OpenRosterTable(Work.RosterDbfPath) != 0) return Work.RosterDbfPath + " 파일을 열 수 없습니다";
  // The roster is already open and is closed before returning.
  if (OpenCardTable(Work.CardDbfPath) != 0) {
    CloseRosterTable();
    return Work.CardDbfPath + " 파일을 열 수 없습니다";
  }
  // Up to 2,970 students fill classes of 30 from class 1 and number 1 (i = 45 gives class 2,
  // number 16). Beyond that, class is i / 100 and number i % 100, both from 0.
  const bool wide = spec.students > 99 * 30;  // 100 classes of 100 numbers hold 10,000 keys
  for (int i = 0; i < spec.students; ++i) {
    const int cls = wide ? i / 100 : 1 + i / 30;
    const int num = wide ? i % 100 : 1 + i % 30;
    std::string name = std::string(kFamily[Pick(rng, 0, 9)]) + (Chance(rng, 10) ? " " : "") + kGiven[Pick(rng, 0, 9)];
    // A student without cards always gets a roster entry; one with cards may have none.
    const bool inRoster = !spec.oddities || !Chance(rng, 3);
    const bool hasCards = !spec.oddities || !Chance(rng, 4);
    if (inRoster || !hasCards) Append(RosterTableHandle, {Two(Pick(rng, 1, 2)), Two(cls), Two(num), name});
    if (!hasCards) continue;
    // Drawn once per student and shared by all of that student's cards; 0 means no elective.
    const int yh = Chance(rng, 5) ? 0 : Pick(rng, 1, 2);
    const int yhMath = Chance(rng, 5) ? 0 : Pick(rng, 1, 3);
    for (int p = 1; p <= 5; ++p) {
      if (Chance(rng, 5)) continue;  // absent
      // Each duplicate copy draws its own electives and answers.
      const int copies = spec.oddities && Chance(rng, 2) ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        std::string g1 = Chance(rng, 6) ? "  " : Two(Pick(rng, 1, 17));
        std::string g2 = Chance(rng, 8) ? "  " : Chance(rng, 5) ? g1 : Two(Pick(rng, 1, 17));
        // The subject the card is scored as, so that answers follow its key.
        int code = p * 100 + 1, code2 = 0;
        // Other grades and periods score as code p * 100 + 1.
        if (spec.grade == 3) {
          if (p == 1 && spec.koreanElective) code = 110 + yh;
          if (p == 2) code = 210 + yhMath;
          if (p == 5) {
            code = 412 + scoring::ReadNumber(g1);
            code2 = 412 + scoring::ReadNumber(g2);
          }
        }
        std::string munhang;
        const int count = kQuestionsOfPeriod[p - 1];
        for (int q = 0; q < count; ++q) {
          // Period 5 splits at question 20: q = 27 takes question 7 of code2's key.
          const int c = (p == 5 && q >= 20) ? code2 : code;
          // A subject without a key has empty texts here, so its cards never match.
          const std::string& key = keys.text[c][p == 5 ? q % 20 : q];
          munhang += (IsShort(p, q) ? ShortAnswer(rng, key) : ChoiceAnswer(rng, key)) + ",";
        }
        // Period, class, number and the student index keep every image name distinct.
        std::string image = std::to_string(p) + Two(cls) + Two(num) + "_" + std::to_string(i) + ".jpg";
        // The period 2 card carries the math elective; the others carry yh.
        std::string yhText = p == 2 ? (yhMath ? Two(yhMath) : "  ") : (yh ? Two(yh) : "  ");
        Append(CardTableHandle, {std::to_string(p), Two(cls), Two(num), yhText, p == 5 ? g1 : "  ",
                                 p == 5 ? g2 : "  ", munhang, "", image});
      }
    }
  }
  if (spec.oddities && spec.students > 0) {
    // A card with a blank period (removed by the run), one whose class is not
    // zero padded (read as class 1 all the same), a roster entry repeated
    // under one key, and roster entries whose unpadded class no card key
    // matches: students of their own whose class-and-number text repeats
    // (with 10,000 card keys these take the run beyond 10,000 students).
    Append(CardTableHandle, {" ", "01", "01", "  ", "  ", "  ", "1,2,3,", "", "blank.jpg"});
    Append(CardTableHandle, {"3", " 1", "01", "  ", "  ", "  ", "3,3,3,", "", "unpadded.jpg"});
    Append(RosterTableHandle, {"01", "01", "01", "같은번호"});
    for (int k = 1; k <= std::min(spec.students, 12); ++k)
      Append(RosterTableHandle, {"02", " 1", Two(k), "반을 띄어 쓴 학생"});
  }
  // Both tables are closed before the empty success text is returned.
  CloseCardTable();
  CloseRosterTable();
  return {};
}

}  // namespace examgen
