#include "app/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::current_path(ec) / "omr";
  return exe.parent_path().string() + "/";
}

void SetUpFonts() {
  for (const char* name : {"나눔고딕", "맑은 고딕", "Malgun Gothic", "굴림", "Gulim", "굴림체", "GulimChe"})
    QFont::insertSubstitution(QString::fromUtf8(name), "NanumGothic");
  QFont font("NanumGothic");
  font.setPixelSize(13);
  QApplication::setFont(font);
}

bool UseQtKorean() {
  QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
  static QTranslator qtKorean;  // lives as long as the application
  if (!qtKorean.load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    std::fprintf(stderr, "Qt 한국어 번역(qtbase_ko.qm)을 찾을 수 없습니다.\n");
    return false;
  }
  return QCoreApplication::installTranslator(&qtKorean);
}

const char* const kNoDesktopSessionText =
    "이 프로그램은 데스크톱 세션(화면)이 있어야 실행됩니다. / This program needs a desktop session (a display) to run.";

namespace {

QtMessageHandler previousHandler = nullptr;
std::vector<std::pair<QtMsgType, std::pair<std::string, std::string>>> heldBack;  // type, category, text

void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt could not open any platform to show windows on.
    std::fprintf(stderr, "%s\n", kNoDesktopSessionText);
    std::fflush(stderr);
    std::_Exit(1);
  }
  heldBack.push_back({type, {context.category ? context.category : "", text.toStdString()}});
}

}  // namespace

DesktopSessionCheck::DesktopSessionCheck() { previousHandler = qInstallMessageHandler(StartupMessage); }

DesktopSessionCheck::~DesktopSessionCheck() {
  qInstallMessageHandler(previousHandler);
  for (const auto& [type, message] : heldBack) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.first.c_str());
    if (previousHandler) previousHandler(type, context, QString::fromStdString(message.second));
  }
  heldBack.clear();
}

ProgramFolderLock::ProgramFolderLock(const std::string& folder) {
  // Not inherited by what the program starts (a spreadsheet opened from a
  // report), which would otherwise hold the folder after the program ended.
  fd_ = ::open((folder + "omr.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  // A folder where not even the lock file can be made holds no data of ours
  // to guard: the program goes on and its own writes report what fails.
  if (fd_ < 0) return;
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  refused_ = rc != 0 && errno == EWOULDBLOCK;
}

ProgramFolderLock::~ProgramFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string AlreadyRunningText(const std::string& folder) {
  return "이 폴더(" + folder + ")에서 프로그램이 이미 실행 중입니다.";
}

std::string AlreadyRunningLine(const std::string& folder) {
  return AlreadyRunningText(folder) + " / The program is already running in this folder.";
}
