// NTX bytes: header constants, key encodings, and index files laid out by
// hand from the format description (one page, two levels; character,
// numeric with negatives, date keys), read through NtxFile.  Damaged files
// are reported, never crash or loop.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>

#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_verify.h"
#include "ntx/ntx_test_util.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"

namespace ntx {
namespace {

using ntx_test::TempDir;
using ntx_test::w16;
using ntx_test::w32;

using ntx_test::pl852;

// One entry of a hand-laid page: the child page's byte offset (0 on a leaf), the record number and
// the key bytes, already encoded to the key size.
struct HandItem {
  uint32_t child;
  uint32_t recno;
  std::string key;
};

// A file image: header page plus `pages` tree pages (page k at 1024*k).
struct HandIndex {
  // Item size is key_size + 8 (child and record number, four bytes each, then the key), and
  // max_items fixes both the length of each page's offset table and where its slots begin.
  uint16_t key_size, dec, max_items;
  std::vector<uint8_t> bytes;

  // All bytes start at zero, so fields not written here (root, free list, flags, FOR text) read as
  // zero until set.
  HandIndex(uint16_t ks, uint16_t d, uint16_t max, const std::string& expr, int pages)
      : key_size(ks), dec(d), max_items(max), bytes(1024 * (pages + 1), 0) {
    w16(bytes, 0, 0x0006);  // signature: plain index
    w16(bytes, 2, 7);       // update counter
    // Item size at 12: with ks 10 this is 18, the value HeaderFieldsSitAtTheirOffsets expects from
    // NtxHeader::make.
    w16(bytes, 12, uint16_t(ks + 8));
    w16(bytes, 14, ks);
    w16(bytes, 16, d);
    w16(bytes, 18, max);
    // Half the capacity at 20; MinimumFillAboveHalfTheCapacityIsDamage shows a reader refuses any
    // value above max/2, and zero as well.
    w16(bytes, 20, uint16_t(max / 2));
    std::copy(expr.begin(), expr.end(), bytes.begin() + 22);
  }
  // Byte offset of the root page, so page k is given as 1024 * k.
  void root(uint32_t off) { w32(bytes, 4, off); }
  // Slots are placed in reverse physical order, as after many inserts, so a
  // reader that ignores the offset table reads garbage.
  void page(int k, const std::vector<HandItem>& items, uint32_t right) {
    size_t base = size_t(1024) * k;
    uint16_t item_size = uint16_t(key_size + 8);
    // The offset table holds max_items + 1 entries of two bytes after the two-byte count; slots
    // start right after it.
    size_t first = 2 + 2 * (max_items + 1);
    w16(bytes, base, uint16_t(items.size()));
    for (size_t i = 0; i <= items.size(); ++i) {
      // Item i goes into slot max_items - i, so item 0 is physically last. Example with ks 6, max
      // 62: item size 14, first 128, item 0 at 128 + 62 * 14 = 996, ending at 1010 inside the
      // page; the "keys out of order" damage case writes at exactly this offset + 8.
      size_t slot = first + (max_items - i) * item_size;
      w16(bytes, base + 2 + 2 * i, uint16_t(slot));
      // The entry after the last item holds only a child offset, `right`, leading to keys above
      // every key on the page.
      w32(bytes, base + slot, i < items.size() ? items[i].child : right);
      if (i < items.size()) {
        w32(bytes, base + slot + 4, items[i].recno);
        std::copy(items[i].key.begin(), items[i].key.end(), bytes.begin() + long(base + slot + 8));
      }
    }
    // Unused slots still listed in the table.
    for (size_t i = items.size() + 1; i <= max_items; ++i)
      w16(bytes, base + 2 + 2 * i, uint16_t(first + (max_items - i) * item_size));
  }
};

// The guard stops a cursor that cycles on damaged pages; a failed step fails the test but the loop
// goes on while the cursor stays valid.
std::vector<uint32_t> walk(NtxFile& f, bool backward = false) {
  std::vector<uint32_t> out;
  NtxCursor c;
  EXPECT_TRUE((backward ? f.last(c) : f.first(c)).is_ok());
  for (int guard = 0; c.valid && guard < 100000; ++guard) {
    out.push_back(c.recno);
    EXPECT_TRUE((backward ? f.prev(c) : f.next(c)).is_ok());
  }
  return out;
}

// Recno of the seek result, 0 at the end.
uint32_t seek(NtxFile& f, const std::string& key) {
  NtxCursor c;
  // The key length passed is the given string's, so a shorter key matches as a prefix: "M" finds
  // MAREK and "" finds the first key. Past the last key the cursor is invalid, which this helper
  // answers as 0.
  EXPECT_TRUE(f.seek(c, reinterpret_cast<const uint8_t*>(key.data()), key.size(), false).is_ok());
  return c.valid ? c.recno : 0;
}

TEST(NtxFormat, HeaderFieldsSitAtTheirOffsets) {
  // Both unique and descending are true here, which is why bytes 278 and 280 are both expected as
  // 1.
  NtxHeader h = NtxHeader::make(10, 0, "KONTO+MM", "WN<>0", true, true);
  PageBytes b;
  h.encode(b);
  EXPECT_EQ(get16(&b[0]), 0x0007);  // plain + FOR
  EXPECT_EQ(get32(&b[4]), 1024u);
  EXPECT_EQ(get16(&b[12]), 18);
  EXPECT_EQ(get16(&b[14]), 10);
  EXPECT_EQ(get16(&b[18]), 50);
  EXPECT_EQ(get16(&b[20]), 25);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[22])), "KONTO+MM");
  EXPECT_EQ(b[278], 1);
  EXPECT_EQ(b[280], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[282])), "WN<>0");
  auto back = NtxHeader::decode(b, "X.NTX");
  ASSERT_TRUE(back.is_ok()) << back.status().description();
  EXPECT_EQ(back->for_expr, "WN<>0");
  EXPECT_TRUE(back->unique);
  EXPECT_TRUE(back->descending);
}

// Capacities per key size; 50 for 10-byte keys is the page capacity the build tests count around,
// and 62 and 54 are the max_items the hand-laid numeric and date files use.
TEST(NtxFormat, KeysPerPage) {
  struct Case {
    uint16_t ks, max;
  };
  for (Case c : {Case{6, 62}, Case{8, 54}, Case{10, 50}, Case{100, 8}, Case{256, 2}})
    EXPECT_EQ(max_items_for(c.ks), c.max) << "key size " << c.ks;
}

TEST(NtxFormat, NumericKeysOrderAsNumbers) {
  struct Case {
    double v;
    const char* key;
  };
  // The first five cases are listed in ascending value. -0.001 rounds to zero at two decimals, so
  // it encodes and decodes as 0; 1000 does not fit six characters and encodes as stars, which are
  // not decoded.
  const Case cases[] = {{-10, ",+,.,,"},  {-5, ",,'.,,"},     {-0.5, ",,,.',"},   {0, "000.00"},
                        {12.5, "012.50"}, {-0.001, "000.00"}, {999.99, "999.99"}, {1000, "******"}};
  for (const Case& c : cases) {
    EXPECT_EQ(encode_num_key(c.v, 6, 2), c.key) << c.v;
    if (c.key[0] != '*') {
      EXPECT_DOUBLE_EQ(decode_num_key(c.key), c.v == -0.001 ? 0 : c.v);
    }
  }
  // Only the first five keys are compared: as plain byte strings they must ascend exactly as their
  // values do, which is what lets a byte compare order numeric keys. The later cases do not
  // ascend.
  for (size_t i = 0; i + 1 < 5; ++i) EXPECT_LT(std::string(cases[i].key), cases[i + 1].key);
  EXPECT_EQ(encode_num_key(-3, 4, 0), ",,,)");
  EXPECT_EQ(encode_date_key(2024, 2, 29, 8), "20240229");
  EXPECT_EQ(encode_empty_date_key(8), "        ");
  EXPECT_EQ(encode_char_key("AB", 4), "AB  ");
  EXPECT_EQ(encode_char_key("ABCDE", 4), "ABCD");
}

TEST(NtxFormat, OnePageCharacterIndexInPolishOrder) {
  TempDir dir;
  HandIndex h(10, 0, 50, "NAZWISKO", 1);
  // Names are converted from UTF-8 with xb::pl before padding, so the key bytes are those the
  // pl852 weights order.
  auto k = [](const char* utf8) { return encode_char_key(xb::pl(utf8), 10); };
  h.root(1024);
  // Items are laid in collation order with shuffled record numbers, so the expected walk 4, 2, 5,
  // 1, 3 checks that the reader follows the offset table and not physical placement or record
  // numbers.
  h.page(1,
         {{0, 4, k("ADAM")},
          {0, 2, k("LECH")},
          {0, 5, k("ŁUKASZ")},
          {0, 1, k("MAREK")},
          {0, 3, k("ŻANETA")}},
         0);
  ntx_test::write_file(dir.file("A.NTX"), h.bytes);
  auto f = NtxFile::open(dir.file("A.NTX"), {.key_type = KeyType::Char, .weights = pl852()});
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  EXPECT_EQ((*f)->header().key_expr, "NAZWISKO");
  EXPECT_EQ(walk(**f), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  EXPECT_EQ(walk(**f, true), (std::vector<uint32_t>{3, 1, 5, 2, 4}));
  EXPECT_EQ(seek(**f, xb::pl("Ł")), 5u);
  EXPECT_EQ(seek(**f, "M"), 1u);
  // Ł sorts after every L-key and before M, so the first key not below "LZ" is ŁUKASZ; "ŻZ" is
  // above every key and gives 0.
  EXPECT_EQ(seek(**f, "LZ"), 5u);  // next greater: Ł comes after L*
  EXPECT_EQ(seek(**f, xb::pl("Ż")), 3u);
  EXPECT_EQ(seek(**f, xb::pl("ŻZ")), 0u);
  auto rep = verify_ntx(**f, {.strict = false});
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->keys, 5u);
}

// Two levels: root at page 3 with one key, leaves at pages 1 and 2.
HandIndex two_level_numeric() {
  // Page 1 holds keys below the root's single key and page 2 keys above it; the root item points
  // left to 1024 and its right entry to 2048, so an in-order walk gives leaf 1 (records 1, 2), the
  // root key (3), then leaf 2 (4, 5).
  HandIndex h(6, 2, 62, "SALDO", 3);
  h.root(3072);
  h.page(1, {{0, 1, ",+,.,,"}, {0, 2, ",,'.,,"}}, 0);
  h.page(2, {{0, 4, "000.00"}, {0, 5, "012.50"}}, 0);
  h.page(3, {{1024, 3, ",,,.',"}}, 2048);
  return h;
}

TEST(NtxFormat, TwoLevelNumericIndexWithNegativeKeys) {
  TempDir dir;
  ntx_test::write_file(dir.file("N.NTX"), two_level_numeric().bytes);
  auto f = NtxFile::open(dir.file("N.NTX"), {.key_type = KeyType::Num});
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  EXPECT_EQ(walk(**f), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk(**f, true), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
  struct Case {
    double v;
    uint32_t rec;
  };
  // Values between stored keys land on the next greater one: -7 gives 2, -1 stops on the root key
  // itself (3), 5 gives 5, and 13 lies past every key and gives 0.
  for (Case c : {Case{-10, 1}, Case{-5, 2}, Case{-0.5, 3}, Case{0, 4}, Case{12.5, 5}, Case{-7, 2},
                 Case{-1, 3}, Case{5, 5}, Case{13, 0}})
    EXPECT_EQ(seek(**f, encode_num_key(c.v, 6, 2)), c.rec) << c.v;
  auto rep = verify_ntx(**f, {.strict = false});
  ASSERT_TRUE(rep.is_ok()) << rep.status().description();
  EXPECT_EQ(rep->depth, 2);
}

TEST(NtxFormat, TwoLevelDateIndex) {
  TempDir dir;
  // The blank key for an empty date sorts before every digit, so the seek for "" lands on record
  // 7; "2024" lands on the root key 20240101 and "20240301" on 20250615.
  HandIndex h(8, 0, 54, "DTOS(DATA_K)", 3);
  h.root(3072);
  h.page(1, {{0, 7, "        "}, {0, 3, "19991231"}}, 0);
  h.page(2, {{0, 2, "20240229"}, {0, 5, "20250615"}}, 0);
  h.page(3, {{1024, 1, "20240101"}}, 2048);
  ntx_test::write_file(dir.file("D.NTX"), h.bytes);
  auto f = NtxFile::open(dir.file("D.NTX"), {.key_type = KeyType::Char, .weights = pl852()});
  ASSERT_TRUE(f.is_ok()) << f.status().description();
  EXPECT_EQ(walk(**f), (std::vector<uint32_t>{7, 3, 1, 2, 5}));
  EXPECT_EQ(seek(**f, "2024"), 1u);
  EXPECT_EQ(seek(**f, "20240301"), 5u);
  EXPECT_EQ(seek(**f, "2030"), 0u);
  EXPECT_EQ(seek(**f, ""), 7u);
}

TEST(NtxFormat, DamagedFilesAreReportedNotFollowed) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  // Page 3 (3072) is the root, page 1 (1024) the first leaf. An expression such as b[3072 + 2] |
  // b[3072 + 3] << 8 reads the first offset-table entry, so the write lands in that item's child
  // field. "two keys in one slot" copies the first entry's low 16 bits into the second or the
  // fourth entry; "record twice" gives leaf 1's first item record 4, already held by leaf 2; 2500
  // bytes cut page 2 and drop the root.
  const Case cases[] = {
      {"root beyond the file", [](auto& b) { w32(b, 4, 99 * 1024); }},
      {"root not page aligned", [](auto& b) { w32(b, 4, 1030); }},
      {"unknown signature", [](auto& b) { w16(b, 0, 0x1234); }},
      {"key size 0", [](auto& b) { w16(b, 14, 0); }},
      {"item size not key size + 8", [](auto& b) { w16(b, 12, 99); }},
      {"count beyond the page", [](auto& b) { w16(b, 3072, 500); }},
      {"slot outside the page", [](auto& b) { w16(b, 1024 + 2, 1020); }},
      {"two keys in one slot",
       [](auto& b) { w16(b, 1024 + 4, ntx_test::r32(b, 1024 + 2) & 0xFFFF); }},
      {"two keys in one slot, apart",
       [](auto& b) { w16(b, 1024 + 6, ntx_test::r32(b, 1024 + 2) & 0xFFFF); }},
      {"child beyond the file",
       [](auto& b) { w32(b, 3072 + (b[3072 + 2] | b[3072 + 3] << 8), 50 * 1024); }},
      {"child not aligned", [](auto& b) { w32(b, 3072 + (b[3072 + 2] | b[3072 + 3] << 8), 1500); }},
      {"root is its own child",
       [](auto& b) { w32(b, 3072 + (b[3072 + 2] | b[3072 + 3] << 8), 3072); }},
      {"leaf points back to the root",
       [](auto& b) {
         // All three entries of leaf 1 (two items and the right entry) get the root as child,
         // which turns the leaf into a page leading back to the root.
         w32(b, 1024 + (b[1024 + 2] | b[1024 + 3] << 8), 3072);
         w32(b, 1024 + (b[1024 + 4] | b[1024 + 5] << 8), 3072);
         w32(b, 1024 + (b[1024 + 6] | b[1024 + 7] << 8), 3072);
       }},
      {"keys out of order", [](auto& b) { b[2048 + 128 + 62 * 14 + 8] = '9'; }},
      {"record twice", [](auto& b) { w32(b, 1024 + (b[1024 + 2] | b[1024 + 3] << 8) + 4, 4); }},
      {"file cut short", [](auto& b) { b.resize(2500); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    auto bytes = two_level_numeric().bytes;
    c.spoil(bytes);
    std::string path = dir.file("BAD.NTX");
    ntx_test::write_file(path, bytes);
    auto f = NtxFile::open(path, {.key_type = KeyType::Num});
    // An open that refuses the file must do so with a damage status, not another kind of error.
    if (!f.is_ok()) {
      EXPECT_TRUE(f.status().is_damaged()) << c.what << ": " << f.status().description();
      continue;
    }
    NtxCursor cur;
    NtxStatus s = (*f)->first(cur);
    // The walk runs before the verifier, bounded to 1000 steps; it may end normally, but a failure
    // it reports must also be damage, while the verifier must report damage in every case.
    for (int guard = 0; s.is_ok() && cur.valid && guard < 1000; ++guard) s = (*f)->next(cur);
    auto rep = verify_ntx(**f, {.strict = false});
    EXPECT_FALSE(rep.is_ok()) << c.what;
    EXPECT_TRUE(rep.status().is_damaged()) << c.what << ": " << rep.status().description();
    if (!s.is_ok()) {
      EXPECT_TRUE(s.is_damaged()) << c.what;
    }
  }
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// Random damage anywhere in a three-level file: every operation answers (a
// result or a damaged status) and nothing reads outside its buffers.
TEST(NtxFormat, RandomDamageNeverCrashes) {
  TempDir dir;
  const std::string good = dir.file("GOOD.NTX");
  {
    // Keys r * 7919 % 100000 are distinct for r up to 6000, since 7919 shares no factor with
    // 100000, so every insert adds a key.
    auto f = NtxFile::create(good, NtxHeader::make(6, 0, "K", "", false, false), {});
    ASSERT_TRUE(f.is_ok());
    for (uint32_t r = 1; r <= 6000; ++r) {
      std::string k = std::to_string(r * 7919 % 100000);
      ASSERT_TRUE(
          (*f)->insert(reinterpret_cast<const uint8_t*>(encode_char_key(k, 6).data()), r).is_ok());
    }
  }
  const auto bytes = ntx_test::read_file(good);
  uint32_t seed = 12345;
  // Linear congruential generator with a fixed seed, so each round's damage repeats from run to
  // run; the shift drops the low bits.
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 120; ++round) {
    auto b = bytes;
    int flips = 1 + int(rnd() % 8);
    for (int i = 0; i < flips; ++i) {
      size_t page = rnd() % (b.size() / 1024);
      // Half the hits fall in the first 64 bytes of a page (count and start of the offset table,
      // or header fields on page 0), the rest anywhere in it.
      size_t at = page * 1024 + (rnd() % 2 ? rnd() % 64 : rnd() % 1024);
      b[at] = uint8_t(rnd());
    }
    const std::string path = dir.file("HIT.NTX");
    ntx_test::write_file(path, b);
    auto f = NtxFile::open(path, {});
    if (!f.is_ok()) continue;
    NtxCursor c;
    NtxStatus s = (*f)->first(c);
    for (int steps = 0; s.is_ok() && c.valid && steps < 20000; ++steps) s = (*f)->next(c);
    s = (*f)->last(c);
    for (int steps = 0; s.is_ok() && c.valid && steps < 20000; ++steps) s = (*f)->prev(c);
    (void)verify_ntx(**f);
    for (uint32_t r = 1; r <= 40; ++r) {
      std::string k = encode_char_key(std::to_string(r * 7919 % 100000), 6);
      auto e = (*f)->erase(reinterpret_cast<const uint8_t*>(k.data()), r);
      NtxStatus i = (*f)->insert(reinterpret_cast<const uint8_t*>(k.data()), 9000 + r);
      // The results are not checked: the round only needs every call to return, so it stops at the
      // first failed change.
      if (!e.is_ok() || !i.is_ok()) break;
    }
  }
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// A three-level character index of 6000 keys.
std::string three_level(const TempDir& dir) {
  const std::string path = dir.file("DEEP.NTX");
  auto f = NtxFile::create(path, NtxHeader::make(6, 0, "K", "", false, false), {});
  EXPECT_TRUE(f.is_ok());
  for (uint32_t r = 1; r <= 6000; ++r) {
    std::string k = encode_char_key(std::to_string(r * 7919 % 100000), 6);
    EXPECT_TRUE((*f)->insert(reinterpret_cast<const uint8_t*>(k.data()), r).is_ok());
  }
  // The handle closes when f leaves scope at return; the path is handed back for the callers to
  // reopen or read.
  EXPECT_TRUE((*f)->flush(true).is_ok());
  return path;
}

// Files found by fuzzing the reader, each kept as it was found.
// A minimum fill above half the page capacity used to be accepted: an erase
// then merged two pages into one that could not hold them.
TEST(NtxFuzzFindings, MinimumFillAboveHalfTheCapacityIsDamage) {
  TempDir dir;
  const auto good = ntx_test::read_file(three_level(dir));
  // The capacity is read from offset 18 of the written file, so the bad values follow whatever the
  // header holds.
  const uint16_t max = uint16_t(good[18] | good[19] << 8);
  for (uint16_t half : {uint16_t(max / 2 + 1), max, uint16_t(max + 1), uint16_t(0)}) {
    auto b = good;
    w16(b, 20, half);
    const std::string path = dir.file("HALF.NTX");
    ntx_test::write_file(path, b);
    auto f = NtxFile::open(path, {});
    ASSERT_FALSE(f.is_ok()) << half;
    EXPECT_TRUE(f.status().is_damaged()) << half;
  }
  // The value every writer uses still opens, and erasing every key works.
  auto f = NtxFile::open(dir.file("DEEP.NTX"), {});
  ASSERT_TRUE(f.is_ok());
  for (uint32_t r = 1; r <= 6000; ++r) {
    std::string k = encode_char_key(std::to_string(r * 7919 % 100000), 6);
    auto e = (*f)->erase(reinterpret_cast<const uint8_t*>(k.data()), r);
    // The erase returns a found flag besides its status; each of the 6000 keys must be both erased
    // without error and found.
    ASSERT_TRUE(e.is_ok() && *e) << r;
  }
  EXPECT_TRUE(verify_ntx(**f).is_ok());
}

// A seek that fails on a damaged page halfway down the tree used to leave
// the cursor "on an entry" with a half-built path; the next step then read
// past the end of a page.
TEST(NtxFuzzFindings, StepAfterAFailedSeekDoesNotFollowTheHalfPath) {
  TempDir dir;
  const std::string path = three_level(dir);
  uint32_t last_leaf = 0;
  {
    auto f = NtxFile::open(path, {});
    ASSERT_TRUE(f.is_ok());
    NtxCursor c;
    ASSERT_TRUE((*f)->last(c).is_ok());
    // The last leaf's byte offset, used below directly as the place of its key count.
    last_leaf = c.path.back().page;
  }
  auto b = ntx_test::read_file(path);
  w16(b, last_leaf, 0xFFFF);  // key count beyond the page
  ntx_test::write_file(path, b);
  auto f = NtxFile::open(path, {});
  ASSERT_TRUE(f.is_ok());
  for (bool forward : {true, false}) {
    NtxCursor c;
    ASSERT_TRUE((*f)->first(c).is_ok());
    ASSERT_TRUE(c.valid);
    // No key from three_level is above "99999 ", so the seek descends to the last leaf, the one
    // given the bad count.
    const std::string key = "99999 ";
    NtxStatus s = (*f)->seek(c, reinterpret_cast<const uint8_t*>(key.data()), key.size(), false);
    EXPECT_TRUE(s.is_damaged()) << s.description();
    // The cursor was valid before the seek, so this checks that the failure clears it rather than
    // leaving the old or half position.
    EXPECT_FALSE(c.valid);
    s = forward ? (*f)->next(c) : (*f)->prev(c);
    EXPECT_TRUE(s.is_ok());
    EXPECT_FALSE(c.valid);
  }
}

}  // namespace
}  // namespace ntx

namespace ntx {
namespace {

// Pages are read in runs: a damaged page read with the run of the page next
// to it is answered only to the search that goes through it; its neighbour
// is found.
TEST(NtxFormat, DamagedPageIsReportedOnlyWhereItIsRead) {
  TempDir dir;
  const std::string path = dir.file("RUN.NTX");
  auto key = [](uint32_t n) {
    char b[8];
    // Six zero-padded digits plus the terminator fit the buffer for every n up to 30000 used here.
    std::snprintf(b, sizeof b, "%06u", n);
    return std::string(b);
  };
  auto u8 = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  std::map<uint32_t, std::string> leaf_key;  // a key on each leaf
  {
    auto f = NtxFile::create(path, NtxHeader::make(6, 0, "NR", "", false, false), {});
    ASSERT_TRUE(f.is_ok());
    for (uint32_t r = 1; r <= 3000; ++r) ASSERT_TRUE((*f)->insert(u8(key(r * 10)), r).is_ok());
    ASSERT_TRUE((*f)->flush(false).is_ok());
    NtxCursor c;
    // One key per leaf page, mapped by page offset; the map's order by offset lets the loop below
    // find the first two leaves that sit next to each other in the file.
    for (NtxStatus s = (*f)->first(c); s.is_ok() && c.valid; s = (*f)->next(c)) {
      auto p = (*f)->page(c.path.back().page);
      ASSERT_TRUE(p.is_ok());
      if (NtxPage(const_cast<uint8_t*>(*p), (*f)->header()).is_leaf()) leaf_key.emplace(c.path.back().page, c.key);
    }
  }
  // Two leaves next to each other in the file: the second one spoiled.
  uint32_t good = 0, bad = 0;
  for (const auto& entry : leaf_key) {
    if (leaf_key.count(entry.first + kPageSize)) {
      good = entry.first;
      bad = entry.first + kPageSize;
      break;
    }
  }
  ASSERT_NE(bad, 0u);
  auto bytes = ntx_test::read_file(path);
  w16(bytes, bad, 500);  // more keys than a page holds
  ntx_test::write_file(path, bytes);
  auto f = NtxFile::open(path, {});
  ASSERT_TRUE(f.is_ok());
  NtxCursor c;
  // The good leaf is read and found before and after the bad one fails, so the damage is answered
  // only to the search through the spoiled page.
  ASSERT_TRUE((*f)->seek(c, u8(leaf_key[good]), 6, false).is_ok());
  EXPECT_TRUE(c.valid && c.key == leaf_key[good]);
  NtxStatus s = (*f)->seek(c, u8(leaf_key[bad]), 6, false);
  EXPECT_TRUE(s.is_damaged()) << s.description();
  ASSERT_TRUE((*f)->seek(c, u8(leaf_key[good]), 6, false).is_ok());
  EXPECT_TRUE(c.valid && c.key == leaf_key[good]);
}

}  // namespace
}  // namespace ntx
