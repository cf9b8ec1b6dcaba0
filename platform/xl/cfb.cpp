/*
 * Reads and writes compound files: a header, sector allocation tables and a directory tree of
 * storages and streams. Reader walks the FAT (listed in the header and DIFAT chain) to gather the
 * directory and mini stream, then builds a tree of Entry with stream data copied out. Writer lays
 * a File out in 512-byte sectors, giving each chain consecutive sectors in the same order it
 * writes them. Both sort siblings with NameLess, so a file read and written again keeps its order.
 */
#include "platform/xl/cfb.h"

#include <algorithm>
#include <functional>

namespace xl::cfb {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint64_t kMiniCutoff = 4096;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const std::string kDamaged = "손상된 파일입니다";

// ASCII a-z and Latin-1 letters from 0xE0 to 0xFE (0xF7 excepted) move down by 32, e.g. 0xE9 to
// 0xC9; everything else is unchanged.
char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  return c;
}

// Order of siblings in a storage: shorter names first, then by upper-cased code units.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

bool NameEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Keeps a pointer to the caller's bytes, which must outlive run; one Reader parses one file.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}

  std::string run(File& out) {
    if (n_ < 512 || !std::equal(kSignature, kSignature + 8, d_)) return "복합 문서 파일이 아닙니다";
    uint16_t shift = Get16(d_ + 30), miniShift = Get16(d_ + 32);
    if ((shift != 9 && shift != 12) || miniShift != 6) return kDamaged + " (섹터 크기)";
    // Sector size is 512 or 4096 bytes; mini sectors are always 64.
    ss_ = size_t(1) << shift;
    if (n_ < ss_) return kDamaged;
    // Counts sectors after the header, rounding a partial last one up: n_ = 1500 with 512-byte
    // sectors gives (988 + 511) / 512 = 2.
    nSec_ = (n_ - ss_ + ss_ - 1) / ss_;
    uint32_t numFat = Get32(d_ + 44), firstDir = Get32(d_ + 48);
    miniCutoff_ = Get32(d_ + 56);
    uint32_t firstMiniFat = Get32(d_ + 60), numMiniFat = Get32(d_ + 64);
    uint32_t firstDifat = Get32(d_ + 68), numDifat = Get32(d_ + 72);
    // No table can have more sectors than the file, which bounds every later allocation.
    if (numFat > nSec_ || numDifat > nSec_ || numMiniFat > nSec_) return kDamaged + " (FAT)";

    // FAT sector list: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSecs;
    for (uint32_t i = 0; i < 109 && fatSecs.size() < numFat; ++i) fatSecs.push_back(Get32(d_ + 76 + 4 * i));
    uint32_t dif = firstDifat;
    // Marks DIFAT sectors already visited, so a looping DIFAT chain fails instead of running
    // forever.
    std::vector<bool> seen(nSec_, false);
    // The last 4 bytes of a DIFAT sector link to the next one; 512-byte sectors hold 127 FAT
    // sector numbers.
    const size_t per = ss_ / 4 - 1;
    while (fatSecs.size() < numFat) {
      if (dif >= nSec_ || seen[dif]) return kDamaged + " (DIFAT)";
      seen[dif] = true;
      Bytes sec;
      gather({dif}, sec);
      const uint8_t* s = sec.data();
      for (size_t i = 0; i < per && fatSecs.size() < numFat; ++i) fatSecs.push_back(Get32(s + 4 * i));
      dif = Get32(s + 4 * per);
    }
    fat_.reserve(fatSecs.size() * (ss_ / 4));
    for (uint32_t fs : fatSecs) {
      if (fs >= nSec_) return kDamaged + " (FAT)";
      Bytes sec;
      gather({fs}, sec);
      const uint8_t* s = sec.data();
      for (size_t i = 0; i < ss_ / 4; ++i) fat_.push_back(Get32(s + 4 * i));
    }

    // Directory.
    std::vector<uint32_t> dirChain;
    if (auto e = chain(fat_, firstDir, nSec_, dirChain); !e.empty()) return e;
    Bytes dir;
    gather(dirChain, dir);
    // Each directory entry is 128 bytes; a partial trailing entry is dropped.
    size_t nEnt = dir.size() / 128;
    if (nEnt == 0) return kDamaged + " (디렉터리)";
    ents_.resize(nEnt);
    for (size_t i = 0; i < nEnt; ++i) {
      const uint8_t* p = dir.data() + 128 * i;
      Raw& r = ents_[i];
      uint16_t nameLen = Get16(p + 64);
      r.type = p[66];
      // A name is at most 32 UTF-16 units in 64 bytes; the trailing zero terminator is trimmed
      // below.
      if (nameLen > 64) nameLen = 64;
      for (size_t k = 0; k + 1 < nameLen; k += 2) r.name.push_back(char16_t(Get16(p + k)));
      while (!r.name.empty() && r.name.back() == 0) r.name.pop_back();
      r.left = Get32(p + 68);
      r.right = Get32(p + 72);
      r.child = Get32(p + 76);
      std::copy(p + 80, p + 96, r.clsid.begin());
      r.state = Get32(p + 96);
      std::copy(p + 100, p + 116, r.times.begin());
      r.start = Get32(p + 116);
      r.size = Get32(p + 120);
      // The high size word is only read in 4096-byte sector files.
      if (ss_ == 4096) r.size |= uint64_t(Get32(p + 124)) << 32;
    }
    // Entry 0 must be the root (type 5); its chain holds the mini stream.
    if (ents_[0].type != 5) return kDamaged + " (루트)";

    // Mini stream and mini FAT.
    std::vector<uint32_t> msChain;
    if (auto e = chain(fat_, ents_[0].start, nSec_, msChain); !e.empty()) return e;
    if (ents_[0].size > uint64_t(msChain.size()) * ss_) return kDamaged + " (미니 스트림)";
    gather(msChain, ministream_);
    ministream_.resize(size_t(ents_[0].size));
    std::vector<uint32_t> mfChain;
    // Without a mini FAT, miniFat_ stays empty, so any small stream with a start sector fails the
    // chain range check.
    if (firstMiniFat != kEnd && firstMiniFat != kFree) {
      if (auto e = chain(fat_, firstMiniFat, nSec_, mfChain); !e.empty()) return e;
    }
    Bytes mf;
    gather(mfChain, mf);
    for (size_t i = 0; i + 4 <= mf.size(); i += 4) miniFat_.push_back(Get32(mf.data() + i));

    // Each directory entry may be claimed once; the root is marked first, so a tree leading back
    // to it fails.
    used_.assign(nEnt, false);
    used_[0] = true;
    out.root = Entry{};
    out.root.storage = true;
    out.root.name = ents_[0].name;
    out.root.clsid = ents_[0].clsid;
    out.root.stateBits = ents_[0].state;
    out.root.times = ents_[0].times;
    return children(0, out.root, 0);
  }

 private:
  struct Raw {
    std::u16string name;
    uint8_t type = 0;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream, start = kEnd, state = 0;
    std::array<uint8_t, 16> clsid{}, times{};
    uint64_t size = 0;
  };

  // The sectors of a chain; a loop, an index out of range or a chain longer
  // than the file is an error.
  std::string chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit, std::vector<uint32_t>& out) {
    out.clear();
    uint32_t s = start;
    while (s != kEnd) {
      // Only as the first link: a start of kFree yields an empty chain.
      if (s == kFree && out.empty()) break;  // an empty stream may say "free"
      // out.size() >= limit also stops a loop that stays within range, since no chain can be
      // longer than the table.
      if (s >= table.size() || s >= limit || out.size() >= limit) return kDamaged + " (섹터 체인)";
      out.push_back(s);
      s = table[s];
    }
    return {};
  }

  // Copies whole sectors; a sector past a truncated end reads as zeros.
  void gather(const std::vector<uint32_t>& secs, Bytes& out) {
    out.assign(secs.size() * ss_, 0);
    for (size_t i = 0; i < secs.size(); ++i) {
      // Sector k starts at (k + 1) * ss_ because the header fills the first sector-sized slot.
      size_t off = ss_ * (size_t(secs[i]) + 1);
      size_t n = off < n_ ? std::min(ss_, n_ - off) : 0;
      if (n) std::memcpy(out.data() + i * ss_, d_ + off, n);
    }
  }

  std::string streamData(const Raw& r, Bytes& out) {
    if (r.size == 0) return {};
    // Streams of a sound file occupy distinct sectors, so their total never
    // exceeds the file; more means sectors are shared by a crafted file.
    if (r.size > n_ - totalRead_) return kDamaged + " (스트림 크기)";
    totalRead_ += r.size;
    std::vector<uint32_t> secs;
    // Streams below the header's cutoff live in the mini stream, addressed by 64-byte mini sectors
    // through the mini FAT.
    if (r.size < miniCutoff_) {
      size_t limit = ministream_.size() / 64;
      if (auto e = chain(miniFat_, r.start, limit, secs); !e.empty()) return e;
      if (r.size > uint64_t(secs.size()) * 64) return kDamaged + " (스트림 크기)";
      out.resize(size_t(r.size));
      for (size_t i = 0; i < secs.size() && i * 64 < out.size(); ++i) {
        size_t n = std::min<size_t>(64, out.size() - i * 64);
        std::memcpy(out.data() + i * 64, ministream_.data() + size_t(secs[i]) * 64, n);
      }
    } else {
      if (auto e = chain(fat_, r.start, nSec_, secs); !e.empty()) return e;
      if (r.size > uint64_t(secs.size()) * ss_) return kDamaged + " (스트림 크기)";
      gather(secs, out);
      out.resize(size_t(r.size));
    }
    return {};
  }

  // Fills a storage with the entries of its sibling tree (walked without
  // recursion on the tree itself, so a degenerate tree cannot exhaust the stack).
  std::string children(uint32_t id, Entry& parent, int depth) {
    // Recursion happens only per nested storage, capped at 64 levels.
    if (depth > 64) return kDamaged + " (디렉터리 깊이)";
    std::vector<uint32_t> stack;
    if (ents_[id].child != kNoStream) stack.push_back(ents_[id].child);
    while (!stack.empty()) {
      uint32_t e = stack.back();
      stack.pop_back();
      // used_ rejects cycles and entries shared between two places in the tree.
      if (e >= ents_.size() || used_[e]) return kDamaged + " (디렉터리 트리)";
      used_[e] = true;
      const Raw& r = ents_[e];
      if (r.left != kNoStream) stack.push_back(r.left);
      if (r.right != kNoStream) stack.push_back(r.right);
      // Entries of other types are not copied, but their siblings were already queued.
      if (r.type != 1 && r.type != 2) continue;
      Entry c;
      c.name = r.name;
      c.storage = r.type == 1;
      c.clsid = r.clsid;
      c.stateBits = r.state;
      c.times = r.times;
      if (c.storage) {
        if (auto err = children(e, c, depth + 1); !err.empty()) return err;
      } else if (auto err = streamData(r, c.data); !err.empty()) {
        return err;
      }
      parent.children.push_back(std::move(c));
    }
    // Sorted so the result does not depend on the file's tree shape; Writer uses the same order.
    std::sort(parent.children.begin(), parent.children.end(),
              [](const Entry& a, const Entry& b) { return NameLess(a.name, b.name); });
    return {};
  }

  const uint8_t* d_;
  size_t n_, ss_ = 512, nSec_ = 0;
  uint64_t miniCutoff_ = kMiniCutoff, totalRead_ = 0;
  std::vector<uint32_t> fat_, miniFat_;
  std::vector<Raw> ents_;
  std::vector<bool> used_;
  Bytes ministream_;
};

// ---- writing ----

struct Node {
  // Null for the empty entries that pad the directory to whole sectors.
  const Entry* e;
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  // 0 marks a red node, set in addChildren.
  uint8_t color = 1;  // black
  uint32_t start = kEnd;
  uint64_t size = 0;
};

class Writer {
 public:
  explicit Writer(const File& f) : f_(f) {}

  // Out takes bytes with write(data, size).
  template <class Out>
  std::string run(Out& out) {
    // Positions in nodes_ become directory entry IDs; the root is 0.
    nodes_.push_back(Node{&f_.root});
    nodes_[0].child = addChildren(f_.root);

    // Small streams go to the mini stream, the rest to their own sectors.
    Bytes mini;
    std::vector<uint32_t> miniFat;
    std::vector<size_t> bigStreams;
    for (size_t i = 1; i < nodes_.size(); ++i) {
      const Entry& e = *nodes_[i].e;
      if (e.storage) continue;
      nodes_[i].size = e.data.size();
      if (e.data.empty()) continue;
      // E.g. a 100-byte stream into an empty mini stream starts at mini sector 0, takes 2 mini
      // sectors with mini FAT entries {1, kEnd}, and is padded to 128 bytes.
      if (e.data.size() < kMiniCutoff) {
        uint32_t first = uint32_t(mini.size() / 64);
        size_t n = (e.data.size() + 63) / 64;
        for (size_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + uint32_t(k) + 1 : kEnd);
        mini.insert(mini.end(), e.data.begin(), e.data.end());
        mini.resize(mini.size() + (64 - mini.size() % 64) % 64, 0);
        nodes_[i].start = first;
      } else {
        bigStreams.push_back(i);
      }
    }
    std::vector<uint32_t> fat;
    // Hands out consecutive sectors in call order. The writes below must follow the same order:
    // big streams, mini stream, mini FAT, directory, FAT, DIFAT.
    auto allocChain = [&fat](size_t count) -> uint32_t {
      if (count == 0) return kEnd;
      uint32_t first = uint32_t(fat.size());
      for (size_t k = 0; k < count; ++k) fat.push_back(k + 1 < count ? first + uint32_t(k) + 1 : kEnd);
      return first;
    };
    // Sectors are always 512 bytes here, matching the shift of 9 written in the header.
    for (size_t i : bigStreams) nodes_[i].start = allocChain((nodes_[i].size + 511) / 512);
    nodes_[0].start = allocChain((mini.size() + 511) / 512);
    nodes_[0].size = mini.size();
    if (mini.empty()) nodes_[0].start = kEnd;
    uint32_t miniFatStart = allocChain((miniFat.size() * 4 + 511) / 512);
    uint32_t miniFatSecs = uint32_t((miniFat.size() * 4 + 511) / 512);
    // Four 128-byte directory entries fit in a sector.
    uint32_t dirStart = allocChain((nodes_.size() + 3) / 4);

    // FAT and DIFAT sectors cover themselves too.
    size_t content = fat.size(), nFat = 0, nDif = 0;
    // FAT sectors must also map themselves and the DIFAT sectors, so the counts are raised until
    // they settle. E.g. 300 content entries: need = (300 + 127) / 128 = 3, then (303 + 127) / 128
    // = 3 again, with no DIFAT since 3 <= 109.
    for (;;) {
      size_t dif = nFat > 109 ? (nFat - 109 + 126) / 127 : 0;
      size_t need = (content + nFat + dif + 127) / 128;
      if (need == nFat && dif == nDif) break;
      nFat = need;
      nDif = dif;
    }
    uint32_t fatStart = uint32_t(fat.size());
    for (size_t k = 0; k < nFat; ++k) fat.push_back(kFatSect);
    uint32_t difStart = uint32_t(fat.size());
    for (size_t k = 0; k < nDif; ++k) fat.push_back(kDifSect);
    // The rest of the last FAT sector is marked free.
    fat.resize(nFat * 128, kFree);

    // Header.
    Bytes h(512, 0);
    std::copy(kSignature, kSignature + 8, h.begin());
    Put16(&h[24], 0x3E);
    Put16(&h[26], 3);
    Put16(&h[28], 0xFFFE);
    Put16(&h[30], 9);
    Put16(&h[32], 6);
    Put32(&h[44], uint32_t(nFat));
    Put32(&h[48], dirStart);
    Put32(&h[56], uint32_t(kMiniCutoff));
    Put32(&h[60], miniFat.empty() ? kEnd : miniFatStart);
    Put32(&h[64], miniFat.empty() ? 0 : miniFatSecs);
    Put32(&h[68], nDif ? difStart : kEnd);
    Put32(&h[72], uint32_t(nDif));
    // The header holds the first 109 FAT sector numbers; the DIFAT sectors list the rest.
    for (size_t k = 0; k < 109; ++k) Put32(&h[76 + 4 * k], k < nFat ? fatStart + uint32_t(k) : kFree);
    out.write(h.data(), h.size());

    Bytes pad(512, 0);
    auto writePadded = [&](const uint8_t* p, size_t n) {
      out.write(p, n);
      if (n % 512) out.write(pad.data(), 512 - n % 512);
    };
    for (size_t i : bigStreams) writePadded(nodes_[i].e->data.data(), nodes_[i].e->data.size());
    writePadded(mini.data(), mini.size());
    {
      Bytes b;
      for (uint32_t v : miniFat) Append32(b, v);
      // Padding with 0xFF bytes makes the unused mini FAT entries read as kFree.
      b.resize((b.size() + 511) / 512 * 512, 0xFF);
      out.write(b.data(), b.size());
    }
    {
      Bytes d;
      for (const Node& n : nodes_) appendDirEntry(d, n);
      while (d.size() % 512) appendDirEntry(d, Node{nullptr});
      out.write(d.data(), d.size());
    }
    {
      Bytes b;
      for (uint32_t v : fat) Append32(b, v);
      out.write(b.data(), b.size());
    }
    for (size_t k = 0; k < nDif; ++k) {
      Bytes b;
      // 127 FAT sector numbers per DIFAT sector, continuing after the header's 109, then the link
      // to the next DIFAT sector.
      for (size_t j = 0; j < 127; ++j) {
        size_t idx = 109 + k * 127 + j;
        Append32(b, idx < nFat ? fatStart + uint32_t(idx) : kFree);
      }
      Append32(b, k + 1 < nDif ? difStart + uint32_t(k) + 1 : kEnd);
      out.write(b.data(), b.size());
    }
    return {};
  }

 private:
  // Children of a storage as a balanced red-black tree: built from the sorted
  // list by halves, with the nodes of the one deepest level red.
  uint32_t addChildren(const Entry& storage) {
    std::vector<const Entry*> kids;
    for (const Entry& c : storage.children) kids.push_back(&c);
    std::sort(kids.begin(), kids.end(), [](const Entry* a, const Entry* b) { return NameLess(a->name, b->name); });
    if (kids.empty()) return kNoStream;
    std::vector<uint32_t> ids;
    for (const Entry* k : kids) {
      ids.push_back(uint32_t(nodes_.size()));
      nodes_.push_back(Node{k});
    }
    int maxDepth = 0;
    std::vector<int> depth(ids.size(), 0);
    std::function<uint32_t(int, int, int)> build = [&](int lo, int hi, int d) -> uint32_t {
      if (lo > hi) return kNoStream;
      int mid = (lo + hi) / 2;
      depth[mid] = d;
      maxDepth = std::max(maxDepth, d);
      uint32_t id = ids[mid];
      uint32_t l = build(lo, mid - 1, d + 1), r = build(mid + 1, hi, d + 1);
      nodes_[id].left = l;
      nodes_[id].right = r;
      return id;
    };
    uint32_t root = build(0, int(ids.size()) - 1, 0);
    size_t full = (size_t(1) << (maxDepth + 1)) - 1;
    if (ids.size() != full)
      for (size_t i = 0; i < ids.size(); ++i)
        if (depth[i] == maxDepth && maxDepth > 0) nodes_[ids[i]].color = 0;
    // Nested storages are added after all siblings, so one storage's children get consecutive IDs.
    for (uint32_t id : ids)
      if (nodes_[id].e->storage) {
        uint32_t c = addChildren(*nodes_[id].e);
        nodes_[id].child = c;
      }
    return root;
  }

  void appendDirEntry(Bytes& d, const Node& n) {
    size_t at = d.size();
    d.resize(at + 128, 0);
    uint8_t* p = d.data() + at;
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, kNoStream);
    if (!n.e) return;
    const Entry& e = *n.e;
    // Names are cut to 31 units; the stored length counts a zero terminator, which resize already
    // left.
    size_t len = std::min<size_t>(e.name.size(), 31);
    for (size_t k = 0; k < len; ++k) Put16(p + 2 * k, e.name[k]);
    Put16(p + 64, uint32_t(2 * len + 2));
    // 5 for the root, 1 for a storage, 2 for a stream.
    p[66] = &e == &f_.root ? 5 : e.storage ? 1 : 2;
    p[67] = n.color;
    Put32(p + 68, n.left);
    Put32(p + 72, n.right);
    Put32(p + 76, n.child);
    std::copy(e.clsid.begin(), e.clsid.end(), p + 80);
    Put32(p + 96, e.stateBits);
    if (p[66] != 5) std::copy(e.times.begin(), e.times.end(), p + 100);
    // The root stores the mini stream's start; other storages store 0.
    Put32(p + 116, e.storage && p[66] != 5 ? 0 : n.start);
    Put32(p + 120, uint32_t(n.size));
  }

  const File& f_;
  std::vector<Node> nodes_;
};

}  // namespace

// Searches only the root's direct children, ignoring case as Upper defines it.
Entry* File::find(std::u16string_view name) {
  for (Entry& e : root.children)
    if (NameEqual(e.name, name)) return &e;
  return nullptr;
}

const Entry* File::find(std::u16string_view name) const {
  // The non-const overload changes nothing, so casting away const here is sound.
  return const_cast<File*>(this)->find(name);
}

std::string Read(const uint8_t* data, size_t size, File& out) {
  return Reader(data, size).run(out);
}

std::string Write(const File& file, ReplacingFile& out) {
  return Writer(file).run(out);
}

// Collects the whole compound file in out, appended to what it already holds.
std::string Write(const File& file, std::string& out) {
  struct Append {
    std::string& bytes;
    void write(const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); }
  } sink{out};
  return Writer(file).run(sink);
}

}  // namespace xl::cfb
