// B-tree maintenance: random inserts and erases against a model, in
// ascending, descending and collated indexes; equal keys in record-number
// order (a file whose equal keys came in another order is still searched
// right); the verifier passes after every phase; cursors survive changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_verify.h"
#include "ntx/ntx_test_util.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"

namespace ntx {
namespace {

using Entry = std::pair<std::string, uint32_t>;

using ntx_test::pl852;

const uint8_t* u8(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::vector<Entry> walk(NtxFile& f, bool backward = false) {
  std::vector<Entry> out;
  NtxCursor c;
  EXPECT_TRUE((backward ? f.last(c) : f.first(c)).is_ok());
  while (c.valid) {
    out.emplace_back(c.key, c.recno);
    NtxStatus s = backward ? f.prev(c) : f.next(c);
    EXPECT_TRUE(s.is_ok()) << s.description();
    if (!s.is_ok()) break;
  }
  return out;
}

// The model: entries in index order, equal keys by record number.
struct Model {
  KeyCompare cmp;
  std::vector<Entry> v;
  void insert(const std::string& k, uint32_t r) {
    auto it = std::upper_bound(v.begin(), v.end(), Entry{k, r}, [&](const Entry& a, const Entry& e) {
      const int c = cmp.compare(u8(a.first), u8(e.first));
      return c < 0 || (c == 0 && a.second < e.second);
    });
    v.insert(it, {k, r});
  }
  void erase(const Entry& e) { v.erase(std::find(v.begin(), v.end(), e)); }
};

struct TreeCase {
  const char* name;
  bool descending;
  bool collated;
};

class NtxTree : public testing::TestWithParam<TreeCase> {};

TEST_P(NtxTree, RandomChangesMatchTheModel) {
  const TreeCase tc = GetParam();
  ntx_test::TempDir dir;
  const uint16_t ks = 12;
  NtxHeader h = NtxHeader::make(ks, 0, "NAZWA", "", false, tc.descending);
  NtxOptions opt{.key_type = KeyType::Char, .weights = tc.collated ? pl852() : nullptr};
  auto f = NtxFile::create(dir.file("T.NTX"), h, opt);
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  NtxFile& file = **f;
  Model m{file.compare(), {}};
  std::mt19937 rng(42);
  const std::string letters = xb::pl("AĄBCĆLŁMNŃOÓSŚZŹŻaąlłzż ");
  auto random_key = [&] {
    std::string k;
    int len = 1 + int(rng() % 3);  // short keys: many duplicates
    for (int i = 0; i < len; ++i) k += letters[rng() % letters.size()];
    return encode_char_key(k, ks);
  };
  uint32_t next_rec = 1;
  for (int phase = 0; phase < 4; ++phase) {
    for (int i = 0; i < 1500; ++i) {
      std::string k = random_key();
      ASSERT_TRUE(file.insert(u8(k), next_rec).is_ok());
      m.insert(k, next_rec++);
    }
    for (int i = 0; i < 1100 && !m.v.empty(); ++i) {
      Entry e = m.v[rng() % m.v.size()];
      auto r = file.erase(u8(e.first), e.second);
      ASSERT_TRUE(r.is_ok()) << r.status().description();
      ASSERT_TRUE(*r) << "entry not found: " << e.second;
      m.erase(e);
    }
    auto rep = verify_ntx(file);
    ASSERT_TRUE(rep.is_ok()) << "phase " << phase << ": " << rep.status().description();
    ASSERT_EQ(walk(file), m.v) << "phase " << phase;
    auto back = walk(file, true);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back, m.v) << "phase " << phase;
  }
  // Erasing everything leaves one empty root, and the freed pages are reused.
  for (const Entry& e : std::vector<Entry>(m.v)) ASSERT_TRUE(*file.erase(u8(e.first), e.second));
  auto rep = verify_ntx(file);
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->keys, 0u);
  EXPECT_EQ(rep->pages, 1u);
  const uint64_t size = file.file_size();
  for (uint32_t r = 1; r <= 500; ++r) ASSERT_TRUE(file.insert(u8(random_key()), r).is_ok());
  EXPECT_EQ(file.file_size(), size);
  ASSERT_TRUE(verify_ntx(file).is_ok());
  // Reopened from disk, the same content.
  auto before = walk(file);
  ASSERT_TRUE(file.flush(true).is_ok());
  f = NtxFile::open(dir.file("T.NTX"), opt);
  ASSERT_TRUE(f.is_ok());
  EXPECT_EQ(walk(**f), before);
}

INSTANTIATE_TEST_SUITE_P(Orders, NtxTree,
                         testing::Values(TreeCase{"ascending", false, false},
                                         TreeCase{"descending", true, false},
                                         TreeCase{"polish", false, true},
                                         TreeCase{"polish_descending", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NtxTreeSeek, PrefixSoftAndLast) {
  ntx_test::TempDir dir;
  auto f = NtxFile::create(dir.file("S.NTX"), NtxHeader::make(6, 0, "KONTO", "", false, false),
                           {.key_type = KeyType::Char, .weights = pl852()});
  ASSERT_TRUE(f.is_ok());
  NtxFile& file = **f;
  const char* keys[] = {"100", "100", "130", "200", "201", "100", "300"};
  for (uint32_t r = 1; r <= 7; ++r)
    ASSERT_TRUE(file.insert(u8(encode_char_key(keys[r - 1], 6)), r).is_ok());
  struct Case {
    std::string key;
    bool after;
    uint32_t rec;
    bool valid;
  };
  const Case cases[] = {
      {"100", false, 1, true},  // first of the duplicates, in insertion order
      {"100", true, 3, true},   // first after all "100"
      {"1", false, 1, true},    // prefix
      {"1", true, 4, true},    {"150", false, 4, true},  // next greater
      {"20", false, 4, true},  {"300", true, 0, false},  // past the end
      {"9", false, 0, false},
  };
  for (const Case& c : cases) {
    NtxCursor cur;
    ASSERT_TRUE(file.seek(cur, u8(c.key), c.key.size(), c.after).is_ok());
    EXPECT_EQ(cur.valid, c.valid) << c.key;
    if (c.valid) {
      EXPECT_EQ(cur.recno, c.rec) << c.key << (c.after ? " after" : "");
    }
  }
  auto all = walk(file);
  std::vector<uint32_t> recs;
  for (auto& e : all) recs.push_back(e.second);
  EXPECT_EQ(recs, (std::vector<uint32_t>{1, 2, 6, 3, 4, 5, 7}));
}

// Many equal keys (the blank keys of removed records) come and go in any
// record order; each is found where its record number puts it.  A file
// whose equal keys another program kept in the order they came is still
// searched right.
TEST(NtxTreeEqualKeys, KeptInRecordOrderAndFoundInAnyOrder) {
  ntx_test::TempDir dir;
  const uint16_t ks = 4;
  auto f = NtxFile::create(dir.file("E.NTX"), NtxHeader::make(ks, 0, "K", "", false, false), {});
  ASSERT_TRUE(f.is_ok());
  NtxFile& file = **f;
  Model m{file.compare(), {}};
  std::vector<uint32_t> recs(600);
  for (uint32_t i = 0; i < recs.size(); ++i) recs[i] = i + 1;
  std::mt19937 rng(11);
  std::shuffle(recs.begin(), recs.end(), rng);
  for (uint32_t r : recs) {
    const std::string k = r % 5 ? std::string("    ") : encode_char_key(std::to_string(r), ks);
    ASSERT_TRUE(file.insert(u8(k), r).is_ok());
    m.insert(k, r);
  }
  ASSERT_EQ(walk(file), m.v);
  std::shuffle(recs.begin(), recs.end(), rng);
  for (size_t i = 0; i < recs.size() / 2; ++i) {
    const uint32_t r = recs[i];
    const std::string k = r % 5 ? std::string("    ") : encode_char_key(std::to_string(r), ks);
    auto e = file.erase(u8(k), r);
    ASSERT_TRUE(e.is_ok() && *e) << r;
    m.erase({k, r});
  }
  ASSERT_TRUE(verify_ntx(file).is_ok());
  ASSERT_EQ(walk(file), m.v);
  auto missing = file.erase(u8("    "), 5);  // never a blank key
  ASSERT_TRUE(missing.is_ok());
  EXPECT_FALSE(*missing);

  // Three equal keys in one leaf, their record numbers put out of order as
  // another program may leave them: 3, 2, 1.
  const std::string path = dir.file("O.NTX");
  {
    auto o = NtxFile::create(path, NtxHeader::make(ks, 0, "K", "", false, false), {});
    ASSERT_TRUE(o.is_ok());
    for (uint32_t r = 1; r <= 3; ++r) ASSERT_TRUE((*o)->insert(u8("AAAA"), r).is_ok());
    ASSERT_TRUE((*o)->flush(true).is_ok());
  }
  {
    auto o = NtxFile::open(path, {});
    ASSERT_TRUE(o.is_ok());
    NtxHeader h = (*o)->header();
    ASSERT_EQ(h.root, kPageSize);
    std::unique_ptr<plat::File> raw;
    ASSERT_TRUE(plat::fs().open(path, plat::OpenMode::kReadWrite, &raw).is_ok());
    PageBytes page;
    ASSERT_TRUE(raw->read_at(kPageSize, page.data(), kPageSize).is_ok());
    NtxPage v(page.data(), h);
    ASSERT_EQ(v.count(), 3);
    for (int i = 0; i < 3; ++i) v.set_item(i, 0, uint32_t(3 - i), u8("AAAA"));
    ASSERT_TRUE(raw->write_at(kPageSize, page.data(), kPageSize).is_ok());
  }
  auto o = NtxFile::open(path, {});
  ASSERT_TRUE(o.is_ok());
  NtxFile& old = **o;
  auto recs_of = [&] {
    std::vector<uint32_t> out;
    for (const Entry& e : walk(old)) out.push_back(e.second);
    return out;
  };
  ASSERT_EQ(recs_of(), (std::vector<uint32_t>{3, 2, 1}));
  auto e3 = old.erase(u8("AAAA"), 3);
  ASSERT_TRUE(e3.is_ok() && *e3);
  ASSERT_TRUE(old.insert(u8("AAAA"), 4).is_ok());
  auto e1 = old.erase(u8("AAAA"), 1);
  ASSERT_TRUE(e1.is_ok() && *e1);
  EXPECT_EQ(recs_of(), (std::vector<uint32_t>{2, 4}));
  EXPECT_TRUE(verify_ntx(old).is_ok());
}

TEST(NtxTreeSeek, CursorFollowsChangesMadeBehindIt) {
  ntx_test::TempDir dir;
  auto f = NtxFile::create(dir.file("C.NTX"), NtxHeader::make(4, 0, "K", "", false, false), {});
  ASSERT_TRUE(f.is_ok());
  NtxFile& file = **f;
  for (uint32_t r = 1; r <= 400; ++r) {
    char k[8];
    std::snprintf(k, sizeof k, "%04u", r * 2);
    ASSERT_TRUE(file.insert(u8(k), r).is_ok());
  }
  NtxCursor c;
  ASSERT_TRUE(file.seek(c, u8("0200"), 4, false).is_ok());
  ASSERT_EQ(c.recno, 100u);
  // Splits and merges around the cursor: it still steps from its entry.
  for (uint32_t r = 401; r <= 800; ++r) {
    char k[8];
    std::snprintf(k, sizeof k, "%04u", (r - 400) * 2 - 1);
    ASSERT_TRUE(file.insert(u8(k), r).is_ok());
  }
  ASSERT_TRUE(file.next(c).is_ok());
  EXPECT_EQ(c.key, "0201");
  ASSERT_TRUE(*file.erase(u8("0201"), c.recno));
  ASSERT_TRUE(file.next(c).is_ok());  // its entry is gone: the next key after it
  EXPECT_EQ(c.key, "0202");
  ASSERT_TRUE(file.prev(c).is_ok());
  EXPECT_EQ(c.key, "0200");
}

// An index opened exclusively is read in place from a mapping: pages changed
// here (split, merged, freed, reused, written back by a small cache) and
// pages read once must agree with the model, and a damaged mapped page is
// reported each time it is reached, never read on.
TEST(NtxTreeMapped, ExclusiveOpenReadsInPlaceAndFollowsChanges) {
  ntx_test::TempDir dir;
  const std::string path = dir.file("M.NTX");
  const uint16_t ks = 8;
  Model m{KeyCompare(ks, nullptr, false), {}};
  {
    auto f = NtxFile::create(path, NtxHeader::make(ks, 0, "K", "", false, false), {});
    ASSERT_TRUE(f.is_ok());
    for (uint32_t r = 1; r <= 3000; ++r) {
      std::string k = encode_char_key(std::to_string(r * 7919 % 4000), ks);
      ASSERT_TRUE((*f)->insert(u8(k), r).is_ok());
      m.insert(k, r);
    }
  }
  NtxOptions opt{.share_byte = ShareByte::Exclusive, .cache_pages = 8};
  {
    auto f = NtxFile::open(path, opt);
    ASSERT_TRUE(f.is_ok()) << f.status().description();
    NtxFile& file = **f;
    std::mt19937 rng(7);
    uint32_t next_rec = 3001;
    for (int round = 0; round < 6; ++round) {
      for (int i = 0; i < 400; ++i) {
        std::string k = encode_char_key(std::to_string(rng() % 4000), ks);
        ASSERT_TRUE(file.insert(u8(k), next_rec).is_ok());
        m.insert(k, next_rec++);
        Entry e = m.v[rng() % m.v.size()];
        auto r = file.erase(u8(e.first), e.second);
        ASSERT_TRUE(r.is_ok() && *r) << e.second;
        m.erase(e);
      }
      if (round % 2) {
        ASSERT_TRUE(file.flush(false).is_ok());
      }
      for (int i = 0; i < 200; ++i) {  // seeks between the changes
        const Entry& e = m.v[rng() % m.v.size()];
        NtxCursor c;
        ASSERT_TRUE(file.find(c, u8(e.first), e.second).is_ok());
        ASSERT_TRUE(c.valid) << e.second;
      }
      ASSERT_TRUE(verify_ntx(file).is_ok()) << "round " << round;
      ASSERT_EQ(walk(file), m.v) << "round " << round;
    }
    ASSERT_TRUE(file.flush(true).is_ok());
  }
  uint32_t leaf = 0;
  {
    auto f = NtxFile::open(path, opt);
    ASSERT_TRUE(f.is_ok());
    ASSERT_EQ(walk(**f), m.v);
    NtxCursor c;
    ASSERT_TRUE((*f)->first(c).is_ok());
    leaf = c.path.back().page;
  }
  // The first leaf claims more keys than a page holds.
  auto bytes = ntx_test::read_file(path);
  ntx_test::w16(bytes, leaf, 0xFFFF);
  ntx_test::write_file(path, bytes);
  auto f = NtxFile::open(path, opt);
  ASSERT_TRUE(f.is_ok());
  for (int i = 0; i < 2; ++i) {
    NtxCursor d;
    EXPECT_FALSE((*f)->first(d).is_ok());
    EXPECT_FALSE(d.valid);
  }
}

}  // namespace
}  // namespace ntx
