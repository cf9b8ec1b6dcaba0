#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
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
