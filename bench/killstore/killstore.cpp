// omr_killstore [--kills N] [--max-delay MS] [--seed S] [--keep DIR]
//
// Kills a process that stores cards, N times (default 100), and checks what
// each kill leaves behind. The child (this program with --child) stores card
// after card through StoreCard, the reading screen's storing path (duplicate
// check, roster look-up, append, image), and reports each card on its stdout
// once StoreCard has returned. It is killed with SIGKILL after a random delay
// of 0 to MS milliseconds (default 400). After each kill:
//   - Python's dbfread (strict decoding) reads the table as the kill left it;
//   - every card reported before the kill is there, with its image name, and
//     its image file exists;
//   - the program's own open takes the table (no refusal), with the records
//     dbfread saw;
//   - the next run's clean-up of the image folder (SettleUnfinishedCardImages)
//     puts in place an image whose record was stored before the kill, and
//     afterwards every stored card's image file is there.
// The next child goes on from the table's record count, so keys never repeat.
// Prints one line per failed check and a summary; exit status 0 when every
// kill passed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/store/cardlikepage.h"
#include "core/tables.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "reading/cardstore.h"
#include "reading/currentcard.h"
#include "reading/readingcommands.h"
#include "reading/engine/state.h"
#include "platform/safefile/filesizesignal.h"

namespace {

constexpr int kClasses = 99, kNumbers = 99, kPeriods = 5;

struct CardKey {
  int period, classNumber, number;  // period index 0 to 4
};

CardKey KeyOf(long i) {
  return {int(i / (kClasses * kNumbers) % kPeriods), int(i / kNumbers % kClasses) + 1, int(i % kNumbers) + 1};
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The table key of a card as stored: period 1 to 5, class, number.
std::string StoredKey(const CardKey& k) {
  return std::to_string(k.period + 1) + TwoDigits(k.classNumber) + TwoDigits(k.number);
}

void UseFolder(const std::string& folder) {
  Work.Grade = 1;
  Work.RosterDbfPath = folder + "/Name1.dbf";
  Work.RosterCdxPath = folder + "/Name1.cdx";
  Work.CardDbfPath = folder + "/omr.dbf";
  Work.CardCdxPath = folder + "/omr.cdx";
  Work.CardImageFolder = folder + "/images/";
}

// The reading screen as the child plays it: every student is listed, no
// dialog is ever needed, and a stored card is remembered until reported.
struct Host : CardStoreHost {
  int period = 0;
  std::string storedImage;
  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return 1; }
  bool SpaceChecked() const override { return false; }
  bool DoubleChecked() const override { return false; }
  void AddCardRow(const std::string& imageName, const AnswerCard&) override { storedImage = imageName; }
  void CountClassCard(int) override {}
  void RenumberCardRow(const std::string&, const std::string&, const std::string&) override {}
  int ShowFaultyCardDialog() override { return 2; }    // a student missing from the roster: stop
  int ShowDuplicateCardDialog() override { return 2; }  // a key stored already: stop
};

// Stores cards start, start + 1, ... until killed; reports "<index> <image>"
// for each stored card. Exit status 3 when a card could not be stored.
int RunChild(const std::string& folder, long start) {
  UseFolder(folder);
  TableEngineStart();
  PageImage page = CardLikePage();
  ScopedPage bound(page.view(), page.view());
  QuestionCount = 45;
  Host host;
  for (long i = start; i < long(kPeriods) * kClasses * kNumbers; ++i) {
    const CardKey k = KeyOf(i);
    host.period = k.period;
    CurrentCard = AnswerCard{};
    CurrentCard.classText = TwoDigits(k.classNumber);
    CurrentCard.numberText = TwoDigits(k.number);
    CurrentCard.electiveText = "1";
    for (int q = 0; q < 45; ++q) CurrentCard.answers[size_t(q)] = std::to_string((q + i) % 5 + 1);
    host.storedImage.clear();
    if (StoreCard(host) != 0 || host.storedImage.empty()) return 3;
    const std::string line = std::to_string(i) + " " + host.storedImage + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size())) return 4;
  }
  return 0;
}

// The roster of every key, and an empty card table.
bool Prepare(const std::string& folder) {
  UseFolder(folder);
  QDir().mkpath(QString::fromStdString(Work.CardImageFolder));
  CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
  CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  if (OpenRosterTable(Work.RosterDbfPath) != 0) return false;
  for (int c = 1; c <= kClasses; ++c) {
    for (int n = 1; n <= kNumbers; ++n) {
      dbf::TableAppendStart(RosterTableHandle, 0);
      dbf::TableBlank(RosterTableHandle);
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), TwoDigits(c));
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), TwoDigits(n));
      FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), "학생" + std::to_string(c * 100 + n));
      if (dbf::TableAppend(RosterTableHandle) != dbf::kOk) return false;
    }
  }
  CloseRosterTable();
  return true;
}

struct Killed {
  bool signalled = false;
  int status = 0;
  std::vector<std::pair<long, std::string>> stored;  // as the child reported them
};

// Starts the child, kills it after delayMs, and collects what it reported.
Killed RunAndKill(const std::string& self, const std::string& folder, long start, int delayMs) {
  Killed result;
  int out[2];
  if (pipe(out) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    int log = open((folder + "/child.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) dup2(log, STDERR_FILENO);
    const std::string startText = std::to_string(start);
    execl(self.c_str(), self.c_str(), "--child", folder.c_str(), startText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  auto readSome = [&](int timeoutMs) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, size_t(n));
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    if (!readSome(int(left)) && waitpid(child, &result.status, WNOHANG) == child) {
      child = 0;  // ended by itself
      break;
    }
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, &result.status, 0);
  }
  while (readSome(0)) {
  }
  close(out[0]);
  result.signalled = WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = text.substr(at, nl - at);
    const size_t space = line.find(' ');
    result.stored.emplace_back(std::atol(line.substr(0, space).c_str()), line.substr(space + 1));
  }
  return result;
}

// The table as dbfread reads it: key (KYOSI+BAN+BUNHO) to IMAGE1 of each
// live record, and the record count; count -1 when dbfread fails.
struct DbfreadView {
  long count = -1;
  std::multimap<std::string, std::string> images;
  std::string error;
};

DbfreadView Dbfread(const std::string& path) {
  DbfreadView view;
  QProcess p;
  p.start(qEnvironmentVariable("OMR_PYTHON", "/usr/bin/python3"),
          {QStringLiteral(OMR_SOURCE_DIR "/tests/platform/dbf/dump_dbf.py"), QString::fromStdString(path)});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    view.error = p.readAllStandardError().toStdString();
    return view;
  }
  const QJsonObject table = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  const QJsonArray records = table["records"].toArray();
  view.count = table["count"].toInt();
  for (const QJsonValue& r : records) {
    const QJsonArray f = r.toArray();
    view.images.emplace((f[0].toString() + f[1].toString() + f[2].toString()).toStdString(),
                        f[8].toString().toStdString());
  }
  if (long(records.size()) + table["deleted"].toInt() != view.count) view.error = "records and count disagree";
  return view;
}

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], std::atol(argv[3]));

  int kills = 100, maxDelay = 400;
  unsigned seed = unsigned(std::chrono::system_clock::now().time_since_epoch().count());
  std::string keep;
  for (int a = 1; a + 1 < argc; a += 2) {
    const std::string opt = argv[a];
    if (opt == "--kills") kills = std::atoi(argv[a + 1]);
    else if (opt == "--max-delay") maxDelay = std::atoi(argv[a + 1]);
    else if (opt == "--seed") seed = unsigned(std::strtoul(argv[a + 1], nullptr, 10));
    else if (opt == "--keep") keep = argv[a + 1];
  }
  QTemporaryDir temp;
  const std::string folder = keep.empty() ? temp.path().toStdString() : keep;
  QDir().mkpath(QString::fromStdString(folder));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = '\0';

  std::vector<std::string> messages;
  ui::Install({[&messages](const std::string& text, const std::string&, int) {
                 messages.push_back(text);
                 return ui::kAnswerOk;
               },
               nullptr, nullptr});
  TableEngineStart();
  if (!Prepare(folder)) {
    std::printf("cannot prepare the tables in %s\n", folder.c_str());
    return 2;
  }

  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, maxDelay);
  std::map<long, std::string> acknowledged;  // card index -> image name
  long start = 0, failures = 0, tornTails = 0, unreported = 0, cardsBefore = 0, placed = 0, removed = 0;
  const long header = 32 + 9 * 32 + 1, record = 412;
  for (int k = 1; k <= kills; ++k) {
    const Killed killed = RunAndKill(self, folder, start, delay(random));
    for (const auto& [index, image] : killed.stored) acknowledged[index] = image;
    auto fail = [&](const std::string& what) {
      ++failures;
      std::printf("kill %d: %s\n", k, what.c_str());
    };
    if (!killed.signalled) fail("the child ended by itself, status " + std::to_string(killed.status));

    // As the kill left it: dbfread reads it, with every reported card.
    const DbfreadView seen = Dbfread(Work.CardDbfPath);
    if (seen.count < 0 || !seen.error.empty()) fail("dbfread: " + seen.error);
    for (const auto& [index, image] : acknowledged) {
      const std::string key = StoredKey(KeyOf(index));
      auto [from, to] = seen.images.equal_range(key);
      if (from == to) fail("card " + key + " reported stored is missing");
      else if (std::next(from) != to) fail("card " + key + " is stored twice");
      else if (from->second != image) fail("card " + key + " has image " + from->second + ", not " + image);
    }
    for (const auto& [index, image] : killed.stored)
      if (FileSize(Work.CardImageFolder + image) <= 0) fail("image " + image + " of a reported card is missing");
    if (seen.count >= 0 && FileSize(Work.CardDbfPath) != header + seen.count * record + 1) ++tornTails;

    // The program's own open takes it, with the same records.
    messages.clear();
    if (OpenCardTable(Work.CardDbfPath) != 0) {
      fail("the program refuses the table: " + (messages.empty() ? std::string() : messages.back()));
      break;
    }
    const long count = dbf::TableRecordCount(CardTableHandle);
    CloseCardTable();
    if (count != seen.count) fail("the program sees " + std::to_string(count) + " records, dbfread " +
                                  std::to_string(seen.count));
    // What the next run does first: afterwards no stored card lacks its image.
    const LeftoverImages settled = SettleUnfinishedCardImages();
    placed += settled.placed;
    removed += settled.removed;
    if (OpenCardTable(Work.CardDbfPath) == 0) {
      for (int rc = dbf::TableTop(CardTableHandle); rc == dbf::kOk; rc = dbf::TableSkip(CardTableHandle, 1)) {
        const std::string image = FieldUtf8(dbf::TableField(CardTableHandle, kCardImage1));
        const std::string name = image.substr(0, image.find_last_not_of(' ') + 1);
        if (FileSize(Work.CardImageFolder + name) <= 0)
          fail("a stored card names image " + name + ", neither there nor put in place");
      }
      CloseCardTable();
    }
    unreported += count - cardsBefore - long(killed.stored.size());
    cardsBefore = count;
    start = count;
  }
  TableEngineEnd();
  // Images of a write that was killed: not the table's business, but worth seeing.
  const long leftovers = QDir(QString::fromStdString(Work.CardImageFolder))
                             .entryList(QDir::Files)
                             .filter(QRegularExpression("\\.jpg.+$"))
                             .size();
  std::printf("%d kills (seed %u, delays 0-%d ms): %zu cards reported stored, %ld records in the table, "
              "%ld stored but not yet reported when killed, %ld kills left a torn tail, %ld images of a "
              "stored card put in place and %ld leftovers of an unstored one removed by the next run, %ld "
              "temporary image files left, %ld failed checks\n",
              kills, seed, maxDelay, acknowledged.size(), start, unreported, tornTails, placed, removed, leftovers,
              failures);
  return failures == 0 ? 0 : 1;
}
