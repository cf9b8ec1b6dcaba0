#include "scoring/writerframe.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/uihooks.h"

namespace scoring {

namespace {

std::string Failure(const std::string& path, const std::string& reason) {
  std::string text = path + " 파일을 작성할 수 없습니다";
  if (!reason.empty()) text += "\n\n" + reason;
  return text;
}

}  // namespace

bool TemplateReady(const std::string& templatePath) {
  if (CanReadFile(templatePath)) return true;
  ui::MessageBox(templatePath + " 파일이 없습니다", "", ui::kFlagOk);
  return false;
}

std::string FillTemplateCopy(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                             const WorkbookFill& fill) {
  namespace fs = std::filesystem;
  // On every way out, a returned error or a thrown one, a copy that was not
  // saved whole is removed.
  struct RemoveUnlessSaved {
    const std::string& path;
    bool keep = false;
    ~RemoveUnlessSaved() {
      if (!keep) DeleteFileForced(path);
    }
  } copy{outputPath};
  std::error_code ec;
  const fs::path out = fs::u8path(outputPath);
  const auto stamp = [&out] {
    std::error_code e;
    return std::make_pair(fs::last_write_time(out, e), fs::is_regular_file(out, e) ? fs::file_size(out, e) : 0);
  };
  const auto before = stamp();
  const bool existed = fs::exists(out, ec);
  fs::copy_file(fs::u8path(templatePath), out, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // A copy cut short goes; an earlier report the copy never opened stays.
    copy.keep = existed && stamp() == before;
    return Failure(outputPath, "서식 파일을 복사하지 못했습니다: " + ec.message());
  }

  std::string error;
  if (std::unique_ptr<xl::Book> book = xl::Book::create(kind); !book) {
    error = Failure(outputPath, "통합 문서를 만들지 못했습니다");
  } else if (xl::Status s = book->load(outputPath); !s) {
    error = Failure(outputPath, s.error);
  } else if (xl::Sheet* sheet = book->getSheet(0); !sheet) {
    error = Failure(outputPath, "첫 번째 시트가 없습니다");
  } else if (std::string e = fill ? fill(*book, *sheet) : std::string(); !e.empty()) {
    error = Failure(outputPath, e);
  } else if (xl::Status saved = book->save(outputPath); !saved) {
    error = Failure(outputPath, saved.error);
  }
  copy.keep = error.empty();
  return error;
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
