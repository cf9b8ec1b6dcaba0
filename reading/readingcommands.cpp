#include "reading/readingcommands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "platform/safefile/safefile.h"
#include "reading/cardreader.h"
#include "reading/currentcard.h"
#include "reading/readersettings.h"

namespace {

constexpr std::array<int, 5> kPeriodQuestions = {45, 30, 45, 20, 40};

// Closes the tables a function opened on every way out.
struct CardTableScope {
  ~CardTableScope() { CloseCardTable(); }
};
struct RosterTableScope {
  ~RosterTableScope() { CloseRosterTable(); }
};

int IntValue(const std::string& text) { return ParseLeadingInt(text, static_cast<int>(std::min<size_t>(text.size(), 99))); }

void DeleteImage(const std::string& name) {
  if (IsPlainImageName(name)) DeleteFileForced(Work.CardImageFolder + name);
}

std::string StoredImageName() { return CopyTrimmed(CardFieldText(kCardImage1), 50); }

// Opens the card table with the tag (CardKeyTag or CardImageTag, set by the
// open) selected and lets choose() gather the records to delete with their
// images. The records go in one step that either completes or changes
// nothing; the images go only once their records are gone for good, so a
// deletion that cannot finish leaves the table and every image as they were.
template <class Choose>
int DeleteCards(dbf::Tag* const& tag, Choose choose) {
  CardTableScope scope;
  if (OpenCardTable(Work.CardDbfPath) != 0) return -1;
  dbf::TableSelectTag(CardTableHandle, tag);
  std::vector<long> records;
  std::vector<std::string> images;
  choose(records, images);
  if (dbf::TableDeleteRecords(CardTableHandle, records) != dbf::kOk || dbf::TableFlush(CardTableHandle) != dbf::kOk) {
    ReportCardTableFailure(kCardsNotDeleted);
    return -2;
  }
  for (const std::string& name : images) DeleteImage(name);
  return int(records.size());
}

// Whether the file is a whole JPEG stream: it begins with the start-of-image
// marker and ends with the end-of-image marker, which only the last write of
// the encoder puts there.
bool IsWholeJpeg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[2] = {}, tail[2] = {};
  if (!in.read(reinterpret_cast<char*>(head), 2) || !in.seekg(-2, std::ios::end) ||
      !in.read(reinterpret_cast<char*>(tail), 2))
    return false;
  return head[0] == 0xFF && head[1] == 0xD8 && tail[0] == 0xFF && tail[1] == 0xD9;
}

}  // namespace

bool OpenCardTableCreating() {
  if (OpenOrCreateCardTable(Work.CardDbfPath, Work.CardCdxPath) != 0) return false;
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  return true;
}

bool OpenRosterTableCreating() {
  if (OpenOrCreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath) != 0) return false;
  dbf::TableSelectTag(RosterTableHandle, RosterTag);
  return true;
}

int QuestionCountOfPeriod(int periodIndex) {
  return periodIndex >= 0 && periodIndex < int(kPeriodQuestions.size()) ? kPeriodQuestions[size_t(periodIndex)] : 0;
}

std::string MissingLayoutText(int grade, int periodIndex) {
  if (periodIndex < 0 || periodIndex >= kPeriods) return kNoPeriodError;
  if (grade < 1 || grade > kGrades) return kNoGradeError;
  if (CardLayout.at(grade, periodIndex + 1).time_col != 0) return {};
  return std::string(GradeNames[size_t(grade)]) + " " + kPeriodNames[size_t(periodIndex)] +
         " 답안지 설정(카드 전체칼럼수)이 없어 카드를 읽을 수 없습니다.\n\n"
         "카드를 읽기 전에 [환경설정] - [스캐너 / 답안지 설정] 화면의 [환경설정 불러오기]로 답안지 설정 파일을 "
         "불러오거나, 업데이트 서버에서 받아 주세요. 업데이트 서버의 답안지 설정은 이 화면을 열 때 받아 옵니다.";
}

std::vector<std::string> AnswerHeaders(int periodIndex, int questionCount) {
  std::vector<std::string> headers;
  for (int q = 1; q <= questionCount; ++q) {
    if (periodIndex == kInquiryPeriod)
      headers.push_back((q <= 20 ? "1선" : "2선") + std::to_string(q <= 20 ? q : q - 20));
    else
      headers.push_back(std::to_string(q));
  }
  return headers;
}

CellColour AnswerCellColour(int periodIndex, int question, const std::string& text) {
  if (periodIndex == kSecondPeriod && IsShortAnswerQuestion(question)) {
    if (text.find('*') != std::string::npos) return CellColour::LightRed;
    if (text.compare(0, 3, "   ") == 0) return CellColour::Yellow;
    return CellColour::Plain;
  }
  if (text.size() > 1) return CellColour::LightRed;
  if (text.empty()) return CellColour::Yellow;
  return CellColour::Plain;
}

void ClassCounts::Count(int32_t classNumber) {
  const auto it = std::find(classes.begin(), classes.end(), classNumber);
  if (it == classes.end()) {
    classes.push_back(classNumber);
    counts.push_back(1);
  } else {
    ++counts[size_t(it - classes.begin())];
  }
}

StoredCardList ListStoredCards(int periodIndex, int selectedClass, int questionCount) {
  StoredCardList list;
  RosterTableScope rosterScope;
  OpenRosterTableCreating();
  CardTableScope cardScope;
  if (!OpenCardTableCreating()) return list;

  for (int rc = dbf::TableTop(CardTableHandle); rc == dbf::kOk; rc = dbf::TableSkip(CardTableHandle, 1)) {
    std::array<std::string, 7> field;
    for (int j = kCardKyosi; j <= kCardGwa2; ++j) field[size_t(j)] = CardFieldText(j);
    if (IntValue(field[kCardKyosi]) != periodIndex + 1) continue;
    const int classNumber = IntValue(field[kCardBan]);
    list.counts.Count(classNumber);
    if (classNumber != selectedClass) continue;

    StoredCardRow row;
    // The blanks after the last comma are the field's padding, no answer.
    const std::string answers = CopyTrimmed(CardFieldText(kCardMunhang), 300);
    for (int q = 1; q <= questionCount; ++q) row.answers.push_back(ExtractField(answers, ',', q));
    row.imageName = StoredImageName();
    if (TableSeekUtf8(RosterTableHandle, field[kCardBan] + field[kCardBunho]) == dbf::kOk)
      row.studentName = CopyTrimmed(FieldUtf8(dbf::TableField(RosterTableHandle, kRosterIrum)), 20);
    row.classText = field[kCardBan];
    row.numberText = field[kCardBunho];
    row.electiveText = field[kCardYhyung];
    row.subject1Text = field[kCardGwa1];
    row.subject2Text = field[kCardGwa2];
    list.rows.push_back(std::move(row));
  }
  return list;
}

int DeleteCardsByImage(const std::vector<std::string>& imageNames) {
  return DeleteCards(CardImageTag, [&imageNames](std::vector<long>& records, std::vector<std::string>& images) {
    for (const std::string& name : imageNames) {
      // A row without an image name is not a stored card; a name listed
      // twice takes the next record of that name.
      if (name.empty()) continue;
      for (int rc = TableSeekUtf8(CardTableHandle, name); rc == dbf::kOk && StoredImageName() == name;
           rc = dbf::TableSkip(CardTableHandle, 1)) {
        const long r = dbf::TableRecordNumber(CardTableHandle);
        if (std::find(records.begin(), records.end(), r) != records.end()) continue;
        records.push_back(r);
        images.push_back(name);
        break;
      }
    }
  });
}

int DeleteCardsOfPeriod(int periodIndex) {
  return DeleteCards(CardKeyTag, [periodIndex](std::vector<long>& records, std::vector<std::string>& images) {
    for (int rc = dbf::TableTop(CardTableHandle); rc == dbf::kOk; rc = dbf::TableSkip(CardTableHandle, 1)) {
      if (IntValue(CardFieldText(kCardKyosi)) != periodIndex + 1) continue;
      records.push_back(dbf::TableRecordNumber(CardTableHandle));
      images.push_back(StoredImageName());
    }
  });
}

bool ClearExamFolder(const std::string& folder) { return CleanFolder(folder, true, {"정답.dat", "등급컷.dat"}); }

void ReportCardTableFailure(const std::string& failure) {
  ui::MessageBox(Work.CardDbfPath + failure, "오류", ui::kFlagError);
}

std::string ExamFolderPath() {
  if (!IsUsableExamName(Work.ExamName) || Work.Grade < 1 || Work.Grade > 3) return {};
  char year[16];
  std::snprintf(year, sizeof year, "%04d", Work.SchoolYear);
  return Work.ProgramFolder + year + "/" + std::string(GradeNames[size_t(Work.Grade)]) + "/" + Work.ExamName + "/";
}

bool IsPlainImageName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

namespace {

// Whether the text ends with a line end after its last value: a copy cut
// inside its last line may still hold every key, its last value shortened.
bool EndsWithLineEnd(const std::string& text) {
  const size_t last = text.find_last_not_of(" \t");
  return last != std::string::npos && (text[last] == '\n' || text[last] == '\r');
}

}  // namespace

LayoutUpdate ApplyDownloadedLayout(const std::string& downloadPath, const std::string& setupPath,
                                   bool lengthConfirmed) {
  struct Remove {
    const std::string& path;
    ~Remove() { DeleteFileForced(path); }
  } remove{downloadPath};
  IniSnapshot keys;
  try {
    keys = IniSnapshot(downloadPath);
  } catch (const std::runtime_error&) {
    return {};  // a copy that cannot be read holds no date
  }
  const std::string serverDate = keys.Read("time_dap", kNoLayoutDate);
  if (serverDate == kNoLayoutDate) return {};
  if (serverDate == ReadConfigString(setupPath, "time_dap", kNoLayoutDate)) return {};
  const std::string refused = "서버의 답안지 설정(" + serverDate + ")을 적용하지 않았습니다: ";
  std::ifstream in(downloadPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {false, refused + downloadPath + " 파일을 읽을 수 없습니다."};
  // A copy cut short or holding values no card has would leave every card
  // unreadable: it must be a whole layout the engine can use.
  CardLayoutRecord copy, inUse;
  std::string firstMissing;
  std::string fault;
  ReadCardLayout(setupPath, inUse);
  if (!lengthConfirmed && !EndsWithLineEnd(bytes))
    fault = "마지막 값 뒤에 줄바꿈이 없어 끝까지 받은 파일인지 알 수 없습니다";
  else if (const int missing = ReadCardLayout(keys, copy, &firstMissing); missing > 0)
    fault = "설정 값 " + std::to_string(missing) + "개가 없습니다 (" + firstMissing + " 등)";
  else if (const auto range = NewCardLayoutFault(copy, inUse))
    fault = "범위를 벗어난 값 " + range->Text();
  if (!fault.empty()) return {false, refused + fault};
  // The server's copy takes the place of the old file in one step, and only
  // once it is wholly on the disk.
  if (const std::string error = safefile::WriteWholeFile(setupPath, bytes); !error.empty())
    return {false, refused + error};
  return {true, {}};
}

LeftoverImages SettleUnfinishedCardImages() {
  LeftoverImages settled;
  if (Work.CardImageFolder.empty()) return settled;
  const std::vector<std::string> leftovers = safefile::FindLeftovers(Work.CardImageFolder, ".jpg");
  if (leftovers.empty()) return settled;
  // Opened quietly: without the table nothing can be told, and every
  // leftover waits for the next run.
  dbf::Table* table = dbf::TableOpen(&EngineContext, Work.CardDbfPath, CardTags, CardFields);
  if (!table) return settled;
  dbf::TableSelectTag(table, dbf::TableTag(table, "TAG_IMAGE"));
  for (const std::string& name : leftovers) {
    const std::string path = Work.CardImageFolder + name;
    const std::string finalName = safefile::LeftoverFinalName(name);
    const std::string finalPath = Work.CardImageFolder + finalName;
    const bool stored = TableSeekUtf8(table, finalName) == dbf::kOk;
    if (stored && !CanReadFile(finalPath) && IsWholeJpeg(path)) {
      if (safefile::PutInPlace(path, finalPath).empty()) ++settled.placed;
    } else if (::unlink(path.c_str()) == 0) {
      ++settled.removed;
    }
  }
  dbf::TableClose(table);
  return settled;
}

std::string JoinAnswers(const AnswerCard& card, int questionCount) {
  std::string joined;
  for (int q = 1; q <= std::min(questionCount, kAnswerSlots); ++q) joined += card.answers[size_t(q - 1)] + ",";
  return joined;
}

std::string RosterKey(const std::string& classText, const std::string& numberText) {
  char key[32];
  std::snprintf(key, sizeof key, "%02d%02d", IntValue(classText), IntValue(numberText));
  return key;
}

std::string RosterNameOf(const std::string& classText, const std::string& numberText) {
  if (TableSeekUtf8(RosterTableHandle, RosterKey(classText, numberText)) != dbf::kOk) return {};
  return CopyTrimmed(FieldUtf8(dbf::TableField(RosterTableHandle, kRosterIrum)), 20);
}

std::string CardKey(int periodIndex, const std::string& classText, const std::string& numberText) {
  char key[48];
  std::snprintf(key, sizeof key, "%d%02d%02d", periodIndex + 1, IntValue(classText), IntValue(numberText));
  return key;
}
