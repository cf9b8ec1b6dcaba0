#pragma once
// A source of pages: a SANE device or an image folder. Its settings are a
// list of options described the way SANE describes them, so one settings
// dialog and one settings file serve every kind of source.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scan/image.h"

namespace scan {

enum class OptionType { Bool, Int, Fixed, String, Button, Group };
enum class OptionConstraint { None, Range, NumberList, StringList };
enum class OptionRole { Plain, Folder };  // Folder: a path chosen with a folder dialog

struct OptionDesc {
  int index = 0;
  std::string name;         // key in the settings file
  std::string title;
  std::string description;
  OptionType type = OptionType::Int;
  OptionRole role = OptionRole::Plain;
  std::string unit;         // "mm", "dpi", "%", ... or empty
  int count = 1;            // values of a number option (arrays hold more than one)
  bool active = true;
  bool settable = true;     // the program may change it
  bool advanced = false;
  OptionConstraint constraint = OptionConstraint::None;
  double min = 0, max = 0, step = 0;  // Range; step 0: any value
  std::vector<double> numbers;        // NumberList
  std::vector<std::string> strings;   // StringList
};

struct OptionValue {
  std::vector<double> numbers;  // Bool (0 or 1), Int, Fixed
  std::string text;             // String
  bool operator==(const OptionValue&) const = default;
};

struct SetOutcome {
  Status status;
  bool reloadOptions = false;  // other options changed: descriptors and values must be read again
};

// Called while a page is being read, so that the caller's window keeps painting.
using IdleFn = std::function<void()>;

// Skipped: this page could not be read (a damaged image file) but the batch
// goes on; error says which page and why.
enum class PageOutcome { Page, NoMorePages, Failed, Skipped };

class Source {
 public:
  virtual ~Source() = default;
  virtual std::string Name() const = 0;
  // Identifies the device behind the name (vendor and model); settings saved
  // for another device are not applied.
  virtual std::string Model() const = 0;
  virtual std::vector<OptionDesc> Options() = 0;
  virtual OptionValue Value(int index) = 0;
  virtual SetOutcome SetValue(int index, const OptionValue& value) = 0;
  // Reads the next page. NoMorePages ends a batch quietly; Failed and Skipped
  // set error.
  virtual PageOutcome NextPage(Image& page, std::string& error, const IdleFn& idle) = 0;
  // True when the page just delivered was the last one of the batch.
  virtual bool BatchOver() const = 0;
  virtual void Close() = 0;
};

// The folder source's name in the source list.
inline const std::string kFolderSourceName = "이미지 폴더";

std::unique_ptr<Source> OpenFolderSource();

}  // namespace scan
