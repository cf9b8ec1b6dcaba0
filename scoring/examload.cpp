#include "scoring/examload.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/examlist.h"
#include "core/fileutil.h"
#include "core/recordfile.h"
#include "core/tables.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "platform/dbf/dbf.h"

namespace scoring {

namespace {

std::string Field(dbf::Table* t, int j) { return FieldUtf8(dbf::TableField(t, j)); }

// Drops the trailing blanks beyond the first `keep`.
void KeepBlanks(std::string& text, size_t keep) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (text.size() - end > keep) text.resize(end + keep);
}

// The field without the blanks of its padding beyond `keep`: tens of
// thousands of cards are held at once, and more padding than an answer can
// hold (one byte past its cut) never reaches one. The padding goes before the
// conversion, which then has less to copy, and after it, since a half
// character ending the text converts to a blank.
std::string Padded(dbf::Table* t, int j, size_t keep) {
  std::string bytes = dbf::FieldGetText(dbf::TableField(t, j));
  KeepBlanks(bytes, keep);
  std::string text = cp949::FieldToUtf8(bytes);
  KeepBlanks(text, keep);
  return text;
}

// Sorts by the key text, equal keys keeping their order.
template <class Record, class KeyOf>
void StableSortByKey(std::vector<Record>& records, KeyOf keyOf) {
  std::vector<std::pair<std::string, size_t>> keys(records.size());
  for (size_t i = 0; i < records.size(); ++i) keys[i] = {keyOf(records[i]), i};
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Record> sorted;
  sorted.reserve(records.size());
  for (const auto& k : keys) sorted.push_back(std::move(records[k.second]));
  records = std::move(sorted);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::u8path(path), ec) || ec;
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

std::vector<ScoringKey> LoadAnswerKeys(const std::string& path, bool* opened) {
  std::vector<ScoringKey> keys;
  if (opened) *opened = true;
  // A missing file is left behind blank, as the answer-key screen makes it,
  // and holds no keys. One that is there but cannot be opened, or cannot be
  // made, is reported by the open.
  if (!OpenOrCreateRecordFile(AnswerKeyFile, path, kAnswerKeyRecords)) {
    if (opened) *opened = false;
    return keys;
  }
  keys.resize(kCodeCount);
  std::string refused;
  for (int c = 1; c < kCodeCount; ++c) {
    RecordFileRead(AnswerKeyFile, c);  // a record that cannot be read is left blank
    ScoringKey& k = keys[c];
    int64_t total = 0;
    bool plausible = true;
    for (int q = 0; q < kQuestions; ++q) {
      k.KeyText[q] = KeyAnswer(AnswerKeyRecord, q);
      k.KeyPoints[q] = KeyPoint(AnswerKeyRecord, q);
      k.KeyMethod[q] = static_cast<int8_t>(AnswerKeyRecord.Methods[q]);
      if (k.KeyText[q].empty()) continue;
      total += k.KeyPoints[q];
      plausible = plausible && PlausibleKeyPoints(k.KeyPoints[q]);
    }
    // Points no one can have typed would overflow every score of the subject:
    // its key is left out, as if blank.
    if (!plausible || !PlausibleKeyPoints(total)) {
      k = ScoringKey{};
      refused += (refused.empty() ? "" : ", ") + std::to_string(c);
      continue;
    }
    k.TotalPoints = static_cast<int>(total);
  }
  RecordFileClose(AnswerKeyFile);
  if (!refused.empty())
    ui::MessageBox(path + " 파일의 배점이 올바르지 않아 다음 과목 코드의 정답을 쓰지 않습니다: " + refused +
                       "\n\n정답 입력 화면에서 배점을 다시 입력하십시오.",
                   "오류", ui::kFlagError);
  return keys;
}

std::vector<std::array<int, 10>> LoadGradeCutFile(const std::string& path, bool* opened) {
  if (opened) *opened = true;
  if (!Exists(path)) return std::vector<std::array<int, 10>>(kCodeCount);
  // Only a regular file is read: a pipe would hold the run, and a folder
  // opens too, to fail at its first read.
  FileHandle f(CanReadFile(path) ? std::fopen(path.c_str(), "rb") : nullptr);
  std::string content;
  char buf[1 << 14];
  size_t got = 0;
  while (f && (got = std::fread(buf, 1, sizeof buf, f.get())) > 0) content.append(buf, got);
  if (!f || std::ferror(f.get())) {
    ui::MessageBox(path + " 파일을 열 수 없습니다", "오류", ui::kFlagError);
    if (opened) *opened = false;
    return std::vector<std::array<int, 10>>(kCodeCount);
  }
  return ParseGradeCuts(content);
}

namespace {

// Card-table housekeeping and read of the open table (CardTableHandle), which
// is closed afterwards: see LoadCards.
std::vector<CardRecord> TidyAndReadCards() {
  std::vector<CardRecord> cards;
  dbf::Table* t = CardTableHandle;
  // The remains of an append killed part-way go first; the checks opened
  // the table as it was.
  dbf::TableMend(t);
  // Records without a period (and records already marked deleted) are
  // removed in one rewrite that completes or changes nothing; it runs only
  // when there is something to remove, since it rewrites the whole file.
  std::vector<long> gone;
  bool marked = false;
  for (int r = dbf::TableTop(t); r == dbf::kOk; r = dbf::TableSkip(t, 1)) {
    if (dbf::TableDeleted(t))
      marked = true;
    else if (ReadNumber(dbf::FieldGetText(dbf::TableField(t, kCardKyosi))) == 0)
      gone.push_back(dbf::TableRecordNumber(t));
  }
  if ((marked || !gone.empty()) &&
      (dbf::TableDeleteRecords(t, gone) != dbf::kOk || dbf::TableFlush(t) != dbf::kOk))
    ui::MessageBox(Work.CardDbfPath +
                       " 파일에서 교시가 없는 답안지를 삭제할 수 없습니다.\n\n답안지는 지우기 전 그대로 있습니다.",
                   "오류", ui::kFlagError);
  // Read in record order; the key order is a stable sort on the key text, so
  // equal keys stay in record order.
  cards.reserve(static_cast<size_t>(std::max<long>(0, dbf::TableRecordCount(t))));
  dbf::TableSelectTag(t, nullptr);
  for (int r = dbf::TableTop(t); r == dbf::kOk; r = dbf::TableSkip(t, 1)) {
    if (dbf::TableDeleted(t)) continue;
    CardRecord& c = cards.emplace_back();
    c.KYOSI = Field(t, kCardKyosi);
    if (ReadNumber(c.KYOSI) == 0) {  // left by a removal that could not finish
      cards.pop_back();
      continue;
    }
    c.BAN = Field(t, kCardBan);
    c.BUNHO = Field(t, kCardBunho);
    c.YHYUNG = Field(t, kCardYhyung);
    c.GWA1 = Field(t, kCardGwa1);
    c.GWA2 = Field(t, kCardGwa2);
    c.MUNHANG = Padded(t, kCardMunhang, kAnswerBytes + 1);
    c.IMAGE1 = Padded(t, kCardImage1, 0);
  }
  CloseCardTable();
  StableSortByKey(cards, [](const CardRecord& c) { return c.KYOSI + c.BAN + c.BUNHO; });
  return cards;
}

// The records of the open roster (RosterTableHandle), which is closed
// afterwards: see LoadRoster.
std::vector<RosterRecord> ReadRoster() {
  std::vector<RosterRecord> roster;
  dbf::Table* t = RosterTableHandle;
  dbf::TableSelectTag(t, nullptr);
  for (int r = dbf::TableTop(t); r == dbf::kOk; r = dbf::TableSkip(t, 1)) {
    if (dbf::TableDeleted(t)) continue;
    roster.push_back({Field(t, kRosterKye), Field(t, kRosterBan), Field(t, kRosterBunho), Field(t, kRosterIrum)});
  }
  CloseRosterTable();
  StableSortByKey(roster, [](const RosterRecord& r) { return r.BAN + r.BUNHO; });
  return roster;
}

}  // namespace

std::vector<CardRecord> LoadCards(const std::string& dbfPath, const std::string& cdxPath, bool* opened) {
  // Read in record order and sorted here: the engine's in-memory tags of
  // tens of thousands of cards would cost a quarter of the loading.
  const bool open = OpenOrCreateCardTable(dbfPath, cdxPath, false) == 0;
  if (opened) *opened = open;
  return open ? TidyAndReadCards() : std::vector<CardRecord>{};
}

std::vector<RosterRecord> LoadRoster(const std::string& dbfPath, const std::string& cdxPath, bool* opened) {
  const bool open = OpenOrCreateRosterTable(dbfPath, cdxPath) == 0;
  if (opened) *opened = open;
  return open ? ReadRoster() : std::vector<RosterRecord>{};
}

std::string ExamDateOf(const std::string& examName, bool* opened) {
  std::string date;
  const bool open = OpenExamListFile();
  if (opened) *opened = open;
  if (!open) return date;
  if (RecordFileRead(ExamListFile, 1) == 1)
    for (int slot = 0; slot < kExamSlots; ++slot)
      if (ExamSlotName(ExamListRecord, slot) == examName) date = ExamSlotDate(ExamListRecord, slot);
  CloseExamListFile();
  return date;
}

bool ScoreExam(ScoreData& d, bool koreanElective, RunTimes* times, ReportRun* run) {
  auto start = std::chrono::steady_clock::now();
  ExamInputs in;
  in.Grade = Work.Grade;
  in.KoreanElective = koreanElective;
  // Every input is read, or found missing, before the run writes anything: a
  // run that stops at a later input must not have packed the card table or
  // created a file on the way. The card table stays open, unchanged, until
  // its housekeeping.
  const bool listMissing = run && !Exists(Work.ExamListPath);
  const bool keysMissing = !Exists(Work.AnswerKeyPath);
  const bool cardsMissing = !Exists(Work.CardDbfPath);
  const bool rosterMissing = !Exists(Work.RosterDbfPath);
  bool ok = true;
  if (run && !listMissing) run->examDate = ExamDateOf(run->examName, &ok);
  if (ok && !keysMissing) in.Keys = LoadAnswerKeys(Work.AnswerKeyPath, &ok);
  if (ok) in.GradeCutTable = LoadGradeCutFile(Work.GradeCutPath, &ok);
  if (ok && !cardsMissing) ok = OpenCardTable(Work.CardDbfPath, false, dbf::OpenMode::kAsIs) == 0;
  if (ok && !rosterMissing) {
    ok = OpenRosterTable(Work.RosterDbfPath, dbf::OpenMode::kAsIs) == 0;
    if (ok) in.Roster = ReadRoster();
  }
  if (ok && run && run->check) ok = run->check();
  // All in order: the files the run keeps are created, then the card table
  // is tidied.
  if (ok && listMissing) run->examDate = ExamDateOf(run->examName, &ok);
  if (ok && keysMissing) in.Keys = LoadAnswerKeys(Work.AnswerKeyPath, &ok);
  if (ok && rosterMissing) ok = CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath) == 0;
  if (ok && cardsMissing) ok = OpenOrCreateCardTable(Work.CardDbfPath, Work.CardCdxPath, false) == 0;
  if (!ok) {
    CloseCardTable();  // as it was opened: nothing was changed
    return false;
  }
  in.Cards = TidyAndReadCards();
  if (times) times->loadMs = Ms(start);
  start = std::chrono::steady_clock::now();
  ScoreInputs(std::move(in), d);
  if (times) times->scoreMs = Ms(start);
  return true;
}

}  // namespace scoring
