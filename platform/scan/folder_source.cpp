// A source that delivers the image files of a folder as pages, in name order.
#include <algorithm>
#include <filesystem>

#include "platform/scan/decode.h"
#include "platform/scan/source.h"

namespace scan {
namespace {

namespace fs = std::filesystem;

// Lists the folder only when the first page is asked for after the folder is set, then hands out
// one file per NextPage call.
class FolderSource : public Source {
 public:
  std::string Name() const override { return kFolderSourceName; }
  std::string Model() const override { return "image folder"; }

  std::vector<OptionDesc> Options() override {
    OptionDesc d;
    d.index = 0;
    d.name = "folder";
    d.title = "이미지 폴더";
    d.description = "이 폴더의 이미지 파일(PNG, JPEG, PNM)을 이름 순서대로 한 장씩 읽습니다.";
    d.type = OptionType::String;
    d.role = OptionRole::Folder;
    return {d};
  }

  OptionValue Value(int index) override {
    OptionValue v;
    if (index == 0) v.text = folder_;
    return v;
  }

  SetOutcome SetValue(int index, const OptionValue& value) override {
    if (index != 0) return {Status::Fail("없는 설정 항목입니다."), false};
    folder_ = value.text;
    // A new folder forces a fresh listing and restarts at the first file.
    listed_ = false;
    return {};
  }

  // An empty or unreadable folder is a failure, not an empty batch.
  PageOutcome NextPage(Image& page, std::string& error, const IdleFn&) override {
    if (!listed_) {
      if (Status s = List(); !s.ok()) {
        error = s.error;
        return PageOutcome::Failed;
      }
      if (files_.empty()) {
        error = "폴더에 이미지 파일이 없습니다: " + folder_;
        return PageOutcome::Failed;
      }
    }
    if (next_ >= files_.size()) return PageOutcome::NoMorePages;
    // One file that cannot be read is no reason to leave the others unread.
    Status s = DecodeImageFile(files_[next_++], page);
    // next_ has already moved past the file, so a file that fails is not tried again on the next
    // call.
    if (!s.ok()) {
      error = s.error + " 이 파일은 건너뜁니다.";
      return PageOutcome::Skipped;
    }
    return PageOutcome::Page;
  }

  // Stays false until the folder has been listed, then turns true once every file has been handed
  // out.
  bool BatchOver() const override { return listed_ && next_ >= files_.size(); }
  void Close() override {}

 private:
  Status List() {
    if (folder_.empty()) return Status::Fail("이미지 폴더가 지정되지 않았습니다. [설정 + 읽기]에서 폴더를 고르세요.");
    std::error_code ec;
    // u8path reads the option's text as UTF-8 whatever the platform's narrow encoding is.
    fs::directory_iterator it(fs::u8path(folder_), ec);
    if (ec) return Status::Fail("폴더를 열 수 없습니다: " + folder_);
    files_.clear();
    // Any error while stepping ends the listing with a failure, not with a partial list.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return Status::Fail("폴더를 읽을 수 없습니다: " + folder_);
      std::error_code typeError;
      // An entry whose type cannot be determined counts as not a regular file and is passed over.
      if (!it->is_regular_file(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (IsImageFileName(name)) files_.push_back(it->path().string());
    }
    // The sort compares whole path strings byte by byte, so page10.png comes before page2.png and
    // upper case before lower case.
    std::sort(files_.begin(), files_.end());
    next_ = 0;
    listed_ = true;
    return {};
  }

  std::string folder_;
  std::vector<std::string> files_;
  size_t next_ = 0;
  bool listed_ = false;
};

}  // namespace

std::unique_ptr<Source> OpenFolderSource() { return std::make_unique<FolderSource>(); }

}  // namespace scan
