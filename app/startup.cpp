#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <filesystem>
#include <system_error>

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
