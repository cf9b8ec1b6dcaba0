#include "scoring/writerframe.h"

#include <memory>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/uihooks.h"

namespace scoring {

namespace {

std::string Failure(const std::string& path, const std::string& reason) {
  std::string text = path + " 파일을 작성할 수 없습니다";
  if (!reason.empty()) text += "\n\n" + ReasonFor(path, reason);
  return text;
}

}  // namespace

bool TemplateReady(const std::string& templatePath) {
  if (CanReadFile(templatePath)) return true;
  ui::MessageBox(templatePath + " 파일이 없습니다", "", ui::kFlagOk);
  return false;
}

bool TemplateUsable(const std::string& templatePath, xl::Kind kind) {
  if (!TemplateReady(templatePath)) return false;
  std::unique_ptr<xl::Book> book = xl::Book::create(kind);
  std::string why = book ? book->load(templatePath).error : "통합 문서를 만들지 못했습니다";
  if (why.empty() && !book->getSheet(0)) why = "첫 번째 시트가 없습니다";
  if (why.empty()) return true;
  ui::MessageBox(templatePath + " 파일을 열 수 없습니다\n\n" + ReasonFor(templatePath, why), "오류", ui::kFlagError);
  return false;
}

std::string FillTemplateCopy(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                             const WorkbookFill& fill) {
  // The template is filled in memory and saved through the one writer of
  // replaced files: an earlier report at the output path stays until the new
  // one is wholly written, and a failure leaves neither a copy nor a
  // temporary file.
  std::unique_ptr<xl::Book> book = xl::Book::create(kind);
  if (!book) return Failure(outputPath, "통합 문서를 만들지 못했습니다");
  if (xl::Status s = book->load(templatePath); !s) return Failure(outputPath, s.error);
  xl::Sheet* sheet = book->getSheet(0);
  if (!sheet) return Failure(outputPath, "첫 번째 시트가 없습니다");
  if (std::string e = fill ? fill(*book, *sheet) : std::string(); !e.empty()) return Failure(outputPath, e);
  if (xl::Status saved = book->save(outputPath); !saved) return Failure(outputPath, saved.error);
  return {};
}

FrameResult RunWriterFrame(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                           const WorkbookFill& fill) {
  if (!TemplateReady(templatePath)) return FrameResult::kNoTemplate;
  if (std::string error = FillTemplateCopy(templatePath, outputPath, kind, fill); !error.empty()) {
    ui::MessageBox(error, "오류", ui::kFlagError);
    return FrameResult::kFailed;
  }
  AskOpenSavedFile(outputPath, "");
  return FrameResult::kWritten;
}

}  // namespace scoring
