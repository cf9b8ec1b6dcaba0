#include "platform/dbf/dbf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/dbf/format.h"
#include "platform/safefile/safefile.h"

namespace dbf {

class Field {
 public:
  Table* table = nullptr;
  format::FieldDesc desc;
};

// An index tag held in memory: the key of every record (fields joined, as
// stored) and the record numbers in ascending key order, ties by number.
class Tag {
 public:
  std::string name;
  std::vector<int> fields;  // field indices, 0-based
  size_t width = 0;
  std::vector<char> keys;        // width bytes per record, by record number - 1
  std::vector<uint32_t> order;   // record numbers

  const char* Key(uint32_t recno) const { return keys.data() + size_t(recno - 1) * width; }
  bool Less(uint32_t a, uint32_t b) const {
    int c = memcmp(Key(a), Key(b), width);
    return c < 0 || (c == 0 && a < b);
  }
  // Index in order of the record, which must be in the tag.
  size_t Position(uint32_t recno) const {
    return std::lower_bound(order.begin(), order.end(), recno,
                            [this](uint32_t x, uint32_t r) { return Less(x, r); }) -
           order.begin();
  }
  void Insert(uint32_t recno) {
    auto at = std::upper_bound(order.begin(), order.end(), recno,
                               [this](uint32_t r, uint32_t x) { return Less(r, x); });
    order.insert(at, recno);
  }
  void Remove(uint32_t recno) { order.erase(order.begin() + Position(recno)); }
};

class Table {
 public:
  Engine* engine = nullptr;
  std::string path;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  format::Layout layout;
  std::string header;         // header and descriptors as the file holds them
  std::vector<Field> fields;  // never resized after open: handles stay valid
  std::vector<std::unique_ptr<Tag>> tags;
  Tag* selected = nullptr;
  std::vector<char> data;  // the records, recordLength bytes each
  uint32_t count = 0;
  uint32_t current = 0;  // 0: no record current
  bool appending = false;
  std::vector<char> pending;  // the record being appended
  bool headerStale = false;   // the header's date and count need writing
  bool unsynced = false;      // written, not yet on the disk
  bool tornTail = false;      // bytes past the counted records that are no end-of-file byte
  bool lostFlag = false;      // the last record's deletion flag reads as end of file on disk

  ~Table() {
    if (fd >= 0) close(fd);
  }
  size_t RecordLength() const { return layout.recordLength; }
  char* Record(uint32_t recno) { return data.data() + size_t(recno - 1) * RecordLength(); }
  off_t Offset(uint32_t recno) const { return off_t(layout.headerLength) + off_t(recno - 1) * RecordLength(); }
  bool Deleted(uint32_t recno) { return Record(recno)[0] == format::kDeleted; }
  void MakeKey(const Tag& t, const char* record, char* key) const {
    for (int f : t.fields) {
      const format::FieldDesc& d = layout.fields[f];
      memcpy(key, record + 1 + d.offset, d.width);
      key += d.width;
    }
  }
  void BuildTag(Tag& t) {
    t.keys.resize(size_t(count) * t.width);
    for (uint32_t r = 1; r <= count; ++r) MakeKey(t, Record(r), t.keys.data() + size_t(r - 1) * t.width);
    t.order.resize(count);
    std::iota(t.order.begin(), t.order.end(), 1u);
    std::sort(t.order.begin(), t.order.end(), [&t](uint32_t a, uint32_t b) { return t.Less(a, b); });
  }
};

namespace {

bool WriteAll(int fd, const char* p, size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    at += w;
  }
  return true;
}

bool ReadAll(int fd, std::string* out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  out->clear();
  out->reserve(size_t(st.st_size));
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t r = pread(fd, buf, sizeof buf, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    out->append(buf, size_t(r));
    at += r;
  }
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Parses a tag's expression ("KYOSI+BAN+BUNHO") against the table's fields.
bool MakeTag(const Table& t, const TagInfo& info, Tag* tag) {
  if (info.unique || info.descending || (info.filter && *info.filter) || !info.expression) return false;
  tag->name = Upper(Trim(info.name));
  if (tag->name.empty()) return false;
  std::string_view rest = info.expression;
  for (;;) {
    size_t plus = rest.find('+');
    std::string part = Upper(Trim(rest.substr(0, plus)));
    auto f = std::find_if(t.layout.fields.begin(), t.layout.fields.end(),
                          [&part](const format::FieldDesc& d) { return Upper(d.name) == part; });
    if (f == t.layout.fields.end()) return false;
    tag->fields.push_back(int(f - t.layout.fields.begin()));
    tag->width += f->width;
    if (plus == std::string_view::npos) return true;
    rest.remove_prefix(plus + 1);
  }
}

// A new file beside the target, to be renamed over it or linked to it. It
// carries the program's temporary mark, so what a killed rewrite leaves is
// cleared with the other leftovers.
std::string TempBeside(const std::string& path, mode_t mode, int* fd) {
  std::string name;
  *fd = safefile::CreateTemporaryBeside(path, O_RDWR, mode, &name);
  return *fd >= 0 ? name : std::string();
}

// Makes a rename or link in the file's folder durable.
void SyncFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool WriteFileSynced(int fd, const std::string& header, const char* records, size_t n) {
  std::string eof(1, format::kEndOfFile);
  return WriteAll(fd, header.data(), header.size(), 0) &&
         WriteAll(fd, records, n, off_t(header.size())) &&
         WriteAll(fd, eof.data(), 1, off_t(header.size() + n)) && fsync(fd) == 0;
}

Table* Fail(Engine* e, Error err) {
  if (e) e->lastError = err;
  return nullptr;
}

// True when the table has exactly the fields of the list, in order, with
// their types and widths.
bool HasFields(const format::Layout& layout, const FieldInfo* fields) {
  size_t i = 0;
  for (const FieldInfo* f = fields; f->name; ++f, ++i) {
    if (i >= layout.fields.size()) return false;
    const format::FieldDesc& d = layout.fields[i];
    if (d.type != f->type || d.width != f->width) return false;
  }
  return i == layout.fields.size();
}

// Writes what the open found to set right (see OpenMode); false when a write
// failed, which is tried again with the next change.
bool Mend(Table* t) {
  if (t->tornTail) {
    // The remains of a torn append go; the next append would overwrite them.
    const char eof = format::kEndOfFile;
    const off_t end = t->Offset(t->count + 1);
    if (ftruncate(t->fd, end) != 0 || !WriteAll(t->fd, &eof, 1, end)) return false;
    t->tornTail = false;
    t->unsynced = true;
  }
  if (t->lostFlag) {
    // A power cut kept the last append's count but not its deletion flag; its
    // fields reached the disk before the count did.
    if (!WriteAll(t->fd, t->Record(t->count), 1, t->Offset(t->count))) return false;
    t->lostFlag = false;
    t->unsynced = true;
  }
  return true;
}

// Reads an open file into a table, builds the tags, and hands it to the engine;
// the table owns fd, so a failure closes it. Nothing is written unless every
// check has passed, and with kAsIs nothing at all.
Table* Adopt(Engine* e, const std::string& path, int fd, const TagInfo* tags, const FieldInfo* fields,
             OpenMode mode) {
  auto t = std::make_unique<Table>();
  t->engine = e;
  t->path = path;
  t->fd = fd;
  struct stat st {};
  fstat(fd, &st);
  t->device = st.st_dev;
  t->inode = st.st_ino;
  std::string file;
  if (!ReadAll(fd, &file)) return Fail(e, Error::kCannotOpen);
  if (Error err = format::ParseTable(file, &t->layout); err != Error::kNone) return Fail(e, err);
  if (fields && !HasFields(t->layout, fields)) return Fail(e, Error::kWrongFields);
  t->count = t->layout.headerCount;
  t->header = file.substr(0, t->layout.headerLength);
  size_t end = t->layout.headerLength + size_t(t->count) * t->RecordLength();
  t->data.assign(file.begin() + t->layout.headerLength, file.begin() + end);
  t->fields.resize(t->layout.fields.size());
  for (size_t i = 0; i < t->fields.size(); ++i) t->fields[i] = Field{t.get(), t->layout.fields[i]};
  for (const TagInfo* ti = tags; ti && ti->name; ++ti) {
    auto tag = std::make_unique<Tag>();
    if (!MakeTag(*t, *ti, tag.get())) return Fail(e, Error::kBadTag);
    t->BuildTag(*tag);
    t->tags.push_back(std::move(tag));
  }
  t->tornTail = file.size() > end && file.substr(end) != std::string(1, format::kEndOfFile);
  if (t->count > 0 && t->Record(t->count)[0] == format::kEndOfFile) {
    t->Record(t->count)[0] = format::kLive;
    t->lostFlag = true;
  }
  if (mode == OpenMode::kMend) Mend(t.get());
  e->tables.push_back(std::move(t));
  e->lastError = Error::kNone;
  return e->tables.back().get();
}

// Writes the bytes of the current record from offset `from` for n bytes.
bool WriteThrough(Table* t, uint32_t recno, size_t from, size_t n) {
  Mend(t);
  if (!WriteAll(t->fd, t->Record(recno) + from, n, t->Offset(recno) + off_t(from))) return false;
  t->headerStale = true;
  t->unsynced = true;
  return true;
}

// Steps from the current record (or from before the first when none is
// current and dir > 0) to the next live record in the selected order.
int Step(Table* t, int dir) {
  if (t->count == 0) {
    t->current = 0;
    return kEnd;
  }
  if (Tag* tag = t->selected) {
    long pos;
    if (t->current == 0) pos = dir > 0 ? -1 : long(tag->order.size());
    else pos = long(tag->Position(t->current));
    for (pos += dir; pos >= 0 && pos < long(tag->order.size()); pos += dir) {
      if (!t->Deleted(tag->order[pos])) {
        t->current = tag->order[pos];
        return kOk;
      }
    }
  } else {
    long r = t->current == 0 ? (dir > 0 ? 0 : long(t->count) + 1) : long(t->current);
    for (r += dir; r >= 1 && r <= long(t->count); r += dir) {
      if (!t->Deleted(uint32_t(r))) {
        t->current = uint32_t(r);
        return kOk;
      }
    }
  }
  t->current = 0;
  return kEnd;
}

void EndAppend(Table* t) {
  t->appending = false;
  t->pending.clear();
}

}  // namespace

Engine::Engine() = default;
Engine::~Engine() { EngineEnd(this); }

const char* ErrorText(Error e) {
  switch (e) {
    case Error::kNone: return "no error";
    case Error::kNotStarted: return "the engine is not started";
    case Error::kMissing: return "the file does not exist";
    case Error::kCannotOpen: return "the file cannot be opened for reading and writing";
    case Error::kAlreadyOpen: return "the table is open already";
    case Error::kNotATable: return "the file is not a dBASE table";
    case Error::kDamaged: return "the table's header is damaged";
    case Error::kWrongFields: return "the table's fields are not the ones expected";
    case Error::kBadTag: return "a tag names a field the table does not have";
    case Error::kBadField: return "a field cannot be stored";
    case Error::kExists: return "the file exists already";
    case Error::kWriteFailed: return "the file could not be written";
  }
  return "unknown error";
}

int EngineStart(Engine* e) {
  if (!e) return kFailed;
  e->started = true;
  e->lastError = Error::kNone;
  return kOk;
}

int EngineCloseAll(Engine* e) {
  if (!e) return kFailed;
  int result = kOk;
  while (!e->tables.empty())
    if (TableClose(e->tables.back().get()) != kOk) result = kFailed;
  return result;
}

int EngineEnd(Engine* e) {
  if (!e) return kFailed;
  int result = EngineCloseAll(e);
  e->started = false;
  return result;
}

Table* TableCreate(Engine* e, const std::string& path, const FieldInfo* fields, const TagInfo* tags) {
  if (!e || !e->started) return Fail(e, Error::kNotStarted);
  format::Layout layout;
  if (Error err = format::LayOut(fields, &layout); err != Error::kNone) return Fail(e, err);
  // The tags are checked before anything is written.
  Table probe;
  probe.layout = layout;
  for (const TagInfo* ti = tags; ti && ti->name; ++ti) {
    Tag tag;
    if (!MakeTag(probe, *ti, &tag)) return Fail(e, Error::kBadTag);
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return Fail(e, Error::kExists);

  // Written whole beside the target, then linked to its name, so that a crash
  // never leaves a half-written table and an existing file is never replaced.
  int tmpFd;
  std::string tmp = TempBeside(path, 0666, &tmpFd);
  if (tmp.empty()) return Fail(e, Error::kWriteFailed);
  bool ok = WriteFileSynced(tmpFd, format::HeaderBytes(layout, 0), nullptr, 0);
  close(tmpFd);
  int linkError = 0;
  if (ok && link(tmp.c_str(), path.c_str()) != 0) {
    // File systems without hard links: rename, having looked once more.
    linkError = errno;
    ok = linkError != EEXIST && stat(path.c_str(), &st) != 0 && rename(tmp.c_str(), path.c_str()) == 0;
  }
  unlink(tmp.c_str());
  if (!ok) return Fail(e, linkError == EEXIST ? Error::kExists : Error::kWriteFailed);
  SyncFolder(path);
  return TableOpen(e, path, tags);
}

Table* TableOpen(Engine* e, const std::string& path, const TagInfo* tags, const FieldInfo* fields, OpenMode mode) {
  if (!e || !e->started) return Fail(e, Error::kNotStarted);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Fail(e, errno == ENOENT ? Error::kMissing : Error::kCannotOpen);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(e, Error::kCannotOpen);
  }
  // Two handles on one file would each hold their own copy of the records.
  for (const auto& t : e->tables) {
    if (t->device == st.st_dev && t->inode == st.st_ino) {
      close(fd);
      return Fail(e, Error::kAlreadyOpen);
    }
  }
  return Adopt(e, path, fd, tags, fields, mode);  // owns fd from here, also when it fails
}

int TableMend(Table* t) { return t && Mend(t) ? kOk : kFailed; }

int TableClose(Table* t) {
  if (!t) return kFailed;
  int result = TableFlush(t);
  Engine* e = t->engine;
  auto it = std::find_if(e->tables.begin(), e->tables.end(), [t](const auto& p) { return p.get() == t; });
  if (it != e->tables.end()) e->tables.erase(it);
  return result;
}

int TableFlush(Table* t) {
  if (!t) return kFailed;
  if (t->headerStale) {
    std::string b = format::DateAndCount(t->count);
    if (!WriteAll(t->fd, b.data(), b.size(), 1)) return kFailed;
    t->headerStale = false;
    t->unsynced = true;
  }
  if (t->unsynced) {
    if (fdatasync(t->fd) != 0) return kFailed;
    t->unsynced = false;
  }
  return kOk;
}

Tag* TableTag(Table* t, std::string_view name) {
  if (!t) return nullptr;
  std::string want = Upper(Trim(name));
  for (auto& tag : t->tags)
    if (tag->name == want) return tag.get();
  return nullptr;
}

int TableSelectTag(Table* t, Tag* tag) {
  if (!t) return kFailed;
  if (tag) {
    auto it = std::find_if(t->tags.begin(), t->tags.end(), [tag](const auto& p) { return p.get() == tag; });
    if (it == t->tags.end()) return kFailed;  // a tag of another table
  }
  t->selected = tag;
  return kOk;
}

int TableTop(Table* t) {
  if (!t) return kFailed;
  EndAppend(t);
  t->current = 0;
  return Step(t, +1);
}

int TableSkip(Table* t, long n) {
  if (!t) return kFailed;
  EndAppend(t);
  if (t->current == 0) return kEnd;
  int dir = n < 0 ? -1 : 1;
  for (long i = 0; i < std::labs(n); ++i)
    if (Step(t, dir) != kOk) return kEnd;
  return kOk;
}

int TableSeek(Table* t, std::string_view key) {
  if (!t) return kFailed;
  EndAppend(t);
  t->current = 0;
  Tag* tag = t->selected;
  if (!tag) return kNotFound;
  // The stored keys are blank padded; so is the key sought. A longer key
  // matches only when what lies beyond the tag's width is blank.
  if (key.size() > tag->width) {
    if (key.find_first_not_of(' ', tag->width) != std::string_view::npos) return kNotFound;
    key = key.substr(0, tag->width);
  }
  std::string padded(key);
  padded.resize(tag->width, ' ');
  auto keyLess = [tag](uint32_t r, const std::string& k) { return memcmp(tag->Key(r), k.data(), tag->width) < 0; };
  for (auto it = std::lower_bound(tag->order.begin(), tag->order.end(), padded, keyLess);
       it != tag->order.end() && memcmp(tag->Key(*it), padded.data(), tag->width) == 0; ++it) {
    if (!t->Deleted(*it)) {
      t->current = *it;
      return kOk;
    }
  }
  return kNotFound;
}

long TableRecordNumber(Table* t) { return t ? long(t->current) : -1; }

int TableGo(Table* t, long number) {
  if (!t) return kFailed;
  EndAppend(t);
  if (number < 1 || number > long(t->count)) {
    t->current = 0;
    return kEnd;
  }
  t->current = uint32_t(number);
  return kOk;
}

long TableRecordCount(Table* t) { return t ? long(t->count) : -1; }

bool TableDeleted(Table* t) { return t && !t->appending && t->current && t->Deleted(t->current); }

int TableFieldCount(Table* t) { return t ? int(t->fields.size()) : -1; }

Field* TableField(Table* t, int j) {
  if (!t || j < 1 || j > int(t->fields.size())) return nullptr;
  return &t->fields[size_t(j - 1)];
}

std::string FieldName(Field* f) { return f ? f->desc.name : std::string(); }

int FieldWidth(Field* f) { return f ? f->desc.width : -1; }

std::string FieldGetText(Field* f) {
  if (!f) return std::string();
  Table* t = f->table;
  const char* record = t->appending ? t->pending.data() : t->current ? t->Record(t->current) : nullptr;
  if (!record) return std::string(size_t(f->desc.width), ' ');
  return std::string(record + 1 + f->desc.offset, size_t(f->desc.width));
}

int FieldAssign(Field* f, std::string_view text) {
  if (!f) return kFailed;
  Table* t = f->table;
  const format::FieldDesc& d = f->desc;
  std::string value(text.substr(0, format::CutLength(text, size_t(d.width))));
  value.resize(size_t(d.width), ' ');
  if (t->appending) {
    memcpy(t->pending.data() + 1 + d.offset, value.data(), value.size());
    return kOk;
  }
  uint32_t r = t->current;
  if (r == 0) return kFailed;
  char* at = t->Record(r) + 1 + d.offset;
  if (memcmp(at, value.data(), value.size()) == 0) return kOk;
  int fieldIndex = int(f - t->fields.data());
  std::vector<Tag*> moved;
  for (auto& tag : t->tags)
    if (std::find(tag->fields.begin(), tag->fields.end(), fieldIndex) != tag->fields.end()) moved.push_back(tag.get());
  for (Tag* tag : moved) tag->Remove(r);
  std::string old(at, value.size());
  memcpy(at, value.data(), value.size());
  bool ok = WriteThrough(t, r, size_t(1 + d.offset), value.size());
  if (!ok) memcpy(at, old.data(), old.size());  // the memory keeps what the file holds
  for (Tag* tag : moved) {
    t->MakeKey(*tag, t->Record(r), tag->keys.data() + size_t(r - 1) * tag->width);
    tag->Insert(r);
  }
  return ok ? kOk : kFailed;
}

int TableAppendPrepare(Table* t) { return t ? kOk : kFailed; }

int TableAppendStart(Table* t, int) {
  if (!t) return kFailed;
  if (t->current) t->pending.assign(t->Record(t->current), t->Record(t->current) + t->RecordLength());
  else t->pending.assign(t->RecordLength(), ' ');
  t->pending[0] = format::kLive;
  t->appending = true;
  return kOk;
}

int TableBlank(Table* t) {
  if (!t || !t->appending) return kFailed;
  std::fill(t->pending.begin(), t->pending.end(), ' ');
  return kOk;
}

int TableAppend(Table* t) {
  if (!t || !t->appending) return kFailed;
  if (t->count == UINT32_MAX) return kFailed;
  // The record's fields and the end-of-file byte go first and are synced, its
  // deletion flag over the old end-of-file byte next, the count last: the
  // count never reaches the disk before the fields it lists (after a power
  // cut that kept the count but not the flag, the next open mends the flag),
  // the flag and the count follow each other closely, so that a crash leaves
  // at most one record beyond the count, which the next open drops, and a
  // failed write leaves the file as it was.
  Mend(t);
  uint32_t r = t->count + 1;
  off_t at = t->Offset(r);
  struct stat st {};
  if (fstat(t->fd, &st) != 0) return kFailed;
  char oldEnd = format::kEndOfFile;
  bool hadEnd = st.st_size > at && pread(t->fd, &oldEnd, 1, at) == 1;
  auto undo = [&] {
    if (ftruncate(t->fd, st.st_size) == 0 && hadEnd) WriteAll(t->fd, &oldEnd, 1, at);
    return kFailed;
  };
  std::vector<char> bytes = t->pending;
  bytes.push_back(format::kEndOfFile);
  if (!WriteAll(t->fd, bytes.data() + 1, bytes.size() - 1, at + 1)) return undo();
  if (fdatasync(t->fd) != 0) return undo();
  if (!WriteAll(t->fd, bytes.data(), 1, at)) return undo();
  std::string header = format::DateAndCount(r);
  if (!WriteAll(t->fd, header.data(), header.size(), 1)) {
    header = format::DateAndCount(t->count);
    WriteAll(t->fd, header.data(), header.size(), 1);
    return undo();
  }
  EndAppend(t);
  bytes.pop_back();
  t->data.insert(t->data.end(), bytes.begin(), bytes.end());
  t->count = r;
  t->unsynced = true;
  for (auto& tag : t->tags) {
    tag->keys.resize(size_t(t->count) * tag->width);
    t->MakeKey(*tag, t->Record(r), tag->keys.data() + size_t(r - 1) * tag->width);
    tag->Insert(r);
  }
  t->current = r;
  return kOk;
}

int TableDelete(Table* t) {
  if (!t || t->appending || t->current == 0) return kFailed;
  char* flag = t->Record(t->current);
  if (*flag == format::kDeleted) return kOk;
  *flag = format::kDeleted;
  if (WriteThrough(t, t->current, 0, 1)) return kOk;
  *flag = format::kLive;
  return kFailed;
}

namespace {

// Rewrites the table without the records for which gone(number) holds: the
// new file is written whole beside the old one and renamed over it, so a
// crash leaves either table, never a mix, and a failure changes nothing.
template <class Gone>
int PackWithout(Table* t, Gone gone) {
  EndAppend(t);
  std::vector<char> kept;
  kept.reserve(t->data.size());
  uint32_t n = 0;
  for (uint32_t r = 1; r <= t->count; ++r) {
    if (gone(r)) continue;
    kept.insert(kept.end(), t->Record(r), t->Record(r) + t->RecordLength());
    ++n;
  }
  if (n != t->count) {
    struct stat st {};
    fstat(t->fd, &st);
    int fd;
    std::string tmp = TempBeside(t->path, st.st_mode & 07777, &fd);
    if (tmp.empty()) return kFailed;
    std::string header = t->header;
    header.replace(1, 7, format::DateAndCount(n));
    if (!WriteFileSynced(fd, header, kept.data(), kept.size()) || rename(tmp.c_str(), t->path.c_str()) != 0) {
      close(fd);
      unlink(tmp.c_str());
      return kFailed;
    }
    SyncFolder(t->path);
    close(t->fd);
    t->fd = fd;
    fstat(fd, &st);
    t->device = st.st_dev;
    t->inode = st.st_ino;
    t->layout.headerCount = n;
    t->data = std::move(kept);
    t->count = n;
    t->headerStale = false;
    t->unsynced = false;
    t->tornTail = t->lostFlag = false;  // the new file has neither
  } else {
    Mend(t);
  }
  for (auto& tag : t->tags) t->BuildTag(*tag);
  t->current = 0;
  return Step(t, +1) == kOk || t->count == 0 ? kOk : kFailed;
}

}  // namespace

int TablePack(Table* t) {
  if (!t) return kFailed;
  return PackWithout(t, [t](uint32_t r) { return t->Deleted(r); });
}

int TableDeleteRecords(Table* t, const std::vector<long>& numbers) {
  if (!t) return kFailed;
  std::vector<bool> gone(size_t(t->count) + 1, false);
  for (long r : numbers) {
    if (r < 1 || r > long(t->count)) return kFailed;
    gone[size_t(r)] = true;
  }
  return PackWithout(t, [t, &gone](uint32_t r) { return gone[r] || t->Deleted(r); });
}

}  // namespace dbf
