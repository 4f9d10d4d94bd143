// Bulk build: the written tree passes the strict verifier, holds the pairs
// in key order with equal keys in record order, keeps one record per key for
// UNIQUE, reverses for DESCENDING, and gives the same file whether the pairs
// fit in memory or are sorted in runs and merged; the record numbers handed
// out instead of a file (finish_to) come in the tree's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "dbf/ntx/ntx_builder.h"
#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_verify.h"
#include "ntx/ntx_test_util.h"
#include "xbase/collate.h"

namespace ntx {
namespace {

using Entry = std::pair<std::string, uint32_t>;
const uint8_t* u8(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

using ntx_test::pl852;

std::vector<Entry> walk(NtxFile& f) {
  std::vector<Entry> out;
  NtxCursor c;
  EXPECT_TRUE(f.first(c).is_ok());
  while (c.valid) {
    out.emplace_back(c.key, c.recno);
    if (!f.next(c).is_ok()) break;
  }
  return out;
}

struct BuildCase {
  const char* name;
  uint64_t count;
  int distinct;   // distinct keys (duplicates when below count)
  size_t memory;  // memory bound of the builder
  bool unique;
  bool descending;
  uint16_t key_size = 10;
  uint64_t announced = 0;  // count given to expect(): segments are sorted while pairs come
  bool in_order = false;  // keys grow with the record number (already sorted)
};

class NtxBuild : public testing::TestWithParam<BuildCase> {};

TEST_P(NtxBuild, TreeHoldsThePairsInOrder) {
  const BuildCase bc = GetParam();
  ntx_test::TempDir dir;
  const uint16_t ks = bc.key_size;
  NtxOptions opt{.key_type = KeyType::Char, .weights = pl852()};
  NtxHeader h = NtxHeader::make(ks, 0, "KONTO+MM", "", bc.unique, bc.descending);
  KeyCompare cmp(ks, pl852(), bc.descending);
  NtxBuilder b(h, cmp, dir.path(), bc.memory);
  if (bc.announced) b.expect(bc.announced);
  std::mt19937 rng(7);
  std::vector<Entry> model;
  for (uint32_t r = 1; r <= bc.count; ++r) {
    std::string k = std::to_string(bc.in_order ? 1000000 + r / 3 : rng() % uint32_t(bc.distinct));
    k = encode_char_key(std::string(k.size() % 2 ? "\xA5" : "a") + k, ks);  // mixes Ą and a
    model.emplace_back(k, r);
    ASSERT_TRUE(b.add(u8(k), r).is_ok());
  }
  const std::vector<Entry> added = model;
  ASSERT_TRUE(b.finish(dir.file("B.NTX")).is_ok());
  if (bc.memory < (size_t(4) << 20) && bc.count > 10000) {
    EXPECT_GT(b.runs(), 1u);
  }
  std::stable_sort(model.begin(), model.end(), [&](const Entry& x, const Entry& y) {
    return cmp.compare(u8(x.first), u8(y.first)) < 0;
  });
  if (bc.unique) {
    model.erase(std::unique(model.begin(), model.end(),
                            [](const Entry& x, const Entry& y) { return x.first == y.first; }),
                model.end());
  }
  auto f = NtxFile::open(dir.file("B.NTX"), opt);
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  auto rep = verify_ntx(**f, {.strict = true, .max_recno = uint32_t(bc.count)});
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->keys, model.size());
  EXPECT_EQ(walk(**f), model);
  NtxBuilder seq(h, cmp, dir.path(), bc.memory);
  for (const Entry& e : added) ASSERT_TRUE(seq.add(u8(e.first), e.second).is_ok());
  std::vector<uint32_t> handed, expected;
  ASSERT_TRUE(seq.finish_to([&](uint32_t r) {
                   handed.push_back(r);
                   return NtxStatus::ok();
                 }).is_ok());
  for (const Entry& e : model) expected.push_back(e.second);
  EXPECT_EQ(handed, expected);
  // The built tree takes further changes.
  for (uint32_t r = 1; r <= 300; ++r) {
    std::string k = encode_char_key(std::to_string(r * 7), ks);
    ASSERT_TRUE((*f)->insert(u8(k), uint32_t(bc.count) + r).is_ok());
  }
  for (size_t i = 0; i < model.size(); i += 3)
    ASSERT_TRUE(*(*f)->erase(u8(model[i].first), model[i].second));
  rep = verify_ntx(**f);
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
}

// Counts around the page capacity (50 keys of 10 bytes) and deep trees.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NtxBuild,
    testing::Values(BuildCase{"empty", 0, 1, 1 << 20, false, false},
                    BuildCase{"one", 1, 1, 1 << 20, false, false},
                    BuildCase{"one_page", 50, 1000, 1 << 20, false, false},
                    BuildCase{"one_more", 51, 1000, 1 << 20, false, false},
                    BuildCase{"two_full_levels", 51 * 51 - 1, 100000, 1 << 20, false, false},
                    BuildCase{"three_levels", 60000, 5000, 64 << 20, false, false},
                    BuildCase{"runs_merged", 60000, 5000, 64 << 10, false, false},
                    BuildCase{"unique", 40000, 700, 1 << 20, true, false},
                    BuildCase{"unique_runs", 30000, 700, 64 << 10, true, false},
                    BuildCase{"descending_runs", 30000, 900, 64 << 10, false, true},
                    // Sorted in segments on several cores, merged as read.
                    BuildCase{"segments", 70000, 20000, 64 << 20, false, false, 10, 70000},
                    BuildCase{"segments_long_keys", 70000, 20000, 64 << 20, false, false, 30, 70000},
                    // More pairs than announced: the buffer grows.
                    BuildCase{"segments_in_order", 140000, 1, 64 << 20, false, false, 10, 70000, true},
                    BuildCase{"segments_unique_descending", 70000, 9000, 64 << 20, true, true, 10, 70000},
                    BuildCase{"segments_in_runs", 150000, 20000, 3 << 20, false, false, 10, 150000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NtxBuildFile, RunsAndMemoryGiveTheSameBytes) {
  ntx_test::TempDir dir;
  NtxHeader h = NtxHeader::make(8, 2, "WARTOSC", "", false, false);
  std::mt19937 rng(3);
  std::vector<std::string> keys;
  for (int i = 0; i < 40000; ++i)
    keys.push_back(encode_num_key(double(int(rng() % 20000) - 10000) / 100, 8, 2));
  for (size_t memory : {size_t(64) << 20, size_t(64) << 10}) {
    NtxBuilder b(h, KeyCompare(8, nullptr, false), dir.path(), memory);
    for (uint32_t r = 0; r < keys.size(); ++r) ASSERT_TRUE(b.add(u8(keys[r]), r + 1).is_ok());
    ASSERT_TRUE(b.finish(dir.file(memory > (1 << 20) ? "M.NTX" : "R.NTX")).is_ok());
  }
  EXPECT_EQ(ntx_test::read_file(dir.file("M.NTX")), ntx_test::read_file(dir.file("R.NTX")));
  auto f = NtxFile::open(dir.file("R.NTX"), {.key_type = KeyType::Num});
  ASSERT_TRUE(f.is_ok());
  auto all = walk(**f);
  ASSERT_EQ(all.size(), keys.size());
  for (size_t i = 1; i < all.size(); ++i)
    ASSERT_LE(decode_num_key(all[i - 1].first), decode_num_key(all[i].first));
}

// Under one memory bound a key of up to 20 bytes (held in its sort ref
// alone) takes 32 bytes a pair, a longer one its record and its ref: 90,000
// pairs fit 3 MiB with the short key and are written in runs with the
// long one (before, a short key took its record's bytes beside its ref and
// was written in runs too).  Either way the file is the one built with
// memory to spare.
TEST(NtxBuildFile, ShortKeysFitTheBoundInTheirRefsAlone) {
  ntx_test::TempDir dir;
  struct Case {
    uint16_t key_size;
    bool runs;
  };
  for (const Case c : {Case{10, false}, Case{20, false}, Case{30, true}}) {
    SCOPED_TRACE(c.key_size);
    NtxHeader h = NtxHeader::make(c.key_size, 0, "KONTO+MM", "", false, false);
    std::mt19937 rng(11);
    std::vector<std::string> keys;
    for (int i = 0; i < 90000; ++i) keys.push_back(encode_char_key(std::to_string(rng() % 30000), c.key_size));
    for (size_t memory : {size_t(64) << 20, size_t(3) << 20}) {
      NtxBuilder b(h, KeyCompare(c.key_size, pl852(), false), dir.path(), memory);
      b.expect(keys.size());
      for (uint32_t r = 0; r < keys.size(); ++r) ASSERT_TRUE(b.add(u8(keys[r]), r + 1).is_ok());
      ASSERT_TRUE(b.finish(dir.file(memory > (8 << 20) ? "M.NTX" : "B.NTX")).is_ok());
      if (memory < (8 << 20)) {
        EXPECT_EQ(b.runs() > 0, c.runs);
      }
    }
    EXPECT_EQ(ntx_test::read_file(dir.file("M.NTX")), ntx_test::read_file(dir.file("B.NTX")));
  }
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// Walks an NTX image with nothing but the format description: header
// fields by offset, every page through its offset table.
void raw_walk(const std::vector<uint8_t>& b, uint32_t page, int ks, std::vector<uint32_t>& out,
              int depth = 0) {
  ASSERT_LT(depth, 10);
  ASSERT_LE(page + 1024u, b.size());
  auto r16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
  const uint32_t n = r16(page);
  for (uint32_t i = 0; i <= n; ++i) {
    const size_t slot = page + r16(page + 2 + 2 * i);
    const uint32_t child = ntx_test::r32(b, slot);
    if (child) raw_walk(b, child, ks, out, depth + 1);
    if (i < n) out.push_back(ntx_test::r32(b, slot + 4));
  }
}

TEST(NtxBuildFile, AnIndependentReaderFindsEveryRecordInOrder) {
  ntx_test::TempDir dir;
  NtxHeader h = NtxHeader::make(8, 0, "DTOS(DATA_K)", "", false, false);
  NtxBuilder b(h, KeyCompare(8, nullptr, false), dir.path());
  std::mt19937 rng(5);
  std::vector<Entry> model;
  for (uint32_t r = 1; r <= 9000; ++r) {
    std::string k =
        encode_date_key(2000 + int(rng() % 30), 1 + int(rng() % 12), 1 + int(rng() % 28), 8);
    model.emplace_back(k, r);
    ASSERT_TRUE(b.add(u8(k), r).is_ok());
  }
  ASSERT_TRUE(b.finish(dir.file("D.NTX")).is_ok());
  std::stable_sort(model.begin(), model.end(),
                   [](const Entry& x, const Entry& y) { return x.first < y.first; });
  const auto bytes = ntx_test::read_file(dir.file("D.NTX"));
  ASSERT_EQ(bytes.size() % 1024, 0u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 6);     // plain index
  EXPECT_EQ(bytes[12] | bytes[13] << 8, 16);  // item size
  EXPECT_EQ(bytes[14] | bytes[15] << 8, 8);   // key size
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[22])), "DTOS(DATA_K)");
  std::vector<uint32_t> got;
  raw_walk(bytes, ntx_test::r32(bytes, 4), 8, got);
  std::vector<uint32_t> want;
  for (const Entry& e : model) want.push_back(e.second);
  EXPECT_EQ(got, want);
}

// A built index leaves its leaves a few free slots: a blank key put first
// and taken out again (a record appended and given its key at the unlock),
// and a key put into the middle, change their leaf in place, with no page
// split off and merged back each time.
TEST(NtxBuildFile, LeavesKeepRoomForKeysPutInLater) {
  ntx_test::TempDir dir;
  const uint16_t ks = 10;
  NtxHeader h = NtxHeader::make(ks, 0, "KONTO", "", false, false);
  NtxBuilder b(h, KeyCompare(ks, nullptr, false), dir.path());
  for (uint32_t r = 1; r <= 5000; ++r) ASSERT_TRUE(b.add(u8(encode_char_key(std::to_string(100000 + r), ks)), r).is_ok());
  ASSERT_TRUE(b.finish(dir.file("B.NTX")).is_ok());
  auto f = NtxFile::open(dir.file("B.NTX"), NtxOptions{.shared = true, .key_type = KeyType::Char});
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  auto pages = [&] {
    EXPECT_TRUE((*f)->lock(false).is_ok());
    auto rep = verify_ntx(**f, {.strict = true});
    EXPECT_TRUE((*f)->unlock().is_ok());
    EXPECT_TRUE(rep.is_ok()) << rep.status().description();
    return rep.is_ok() ? rep->pages : 0u;
  };
  const uint32_t built = pages();
  const std::string blank(ks, ' ');
  for (uint32_t r = 5001; r <= 5020; ++r) {
    ASSERT_TRUE((*f)->lock(true).is_ok());
    ASSERT_TRUE((*f)->insert(u8(blank), r).is_ok());
    ASSERT_TRUE((*f)->unlock().is_ok());
    EXPECT_EQ(pages(), built) << r;
    ASSERT_TRUE((*f)->lock(true).is_ok());
    ASSERT_TRUE(*(*f)->erase(u8(blank), r));
    ASSERT_TRUE((*f)->insert(u8(encode_char_key(std::to_string(100000 + r * 97 % 5000) + "5", ks)), r).is_ok());
    ASSERT_TRUE((*f)->unlock().is_ok());
    EXPECT_EQ(pages(), built) << r;
  }
}

}  // namespace
}  // namespace ntx
