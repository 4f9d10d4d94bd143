// What the family's other programs rely on, stated as numbers: the bytes
// they lock in shared tables and indexes, and the header bytes they read.
// A lock taken here is probed from another file description with
// F_OFD_GETLK at the literal offsets (and one byte either side), so moving a
// lock by one byte, or a header field, fails here even where this system
// alone would still agree with itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/ntx/ntx_file.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "ntx/ntx_test_util.h"
#include "xbase/settings.h"
#include "xbase/value.h"

namespace {

// What another program sees when it asks for `len` bytes at `offset`
// exclusively: F_UNLCK when free, else the type of the lock in the way.
int probe(const std::string& path, int64_t offset, int64_t len = 1) {
  // A new descriptor is a separate open file description, so F_OFD_GETLK reports locks held by the
  // table's own descriptors in this same process.
  int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0) << path;
  struct flock fl {};
  // Asking for a write lock makes any read or write lock in the range conflict, so the answer
  // shows which kind is held.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = len;
  // On return, l_type is F_UNLCK when the range is free, otherwise the type of the lock in the
  // way.
  EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
  ::close(fd);
  return fl.l_type;
}

// Exactly the byte `at` is locked with `type`: its neighbours are free.
void expect_only_byte(const std::string& path, int64_t at, int type) {
  // Probing the neighbours catches a lock that is one byte off or longer than one byte.
  EXPECT_EQ(probe(path, at - 1), F_UNLCK) << "byte " << at - 1;
  EXPECT_EQ(probe(path, at), type) << "byte " << at;
  EXPECT_EQ(probe(path, at + 1), F_UNLCK) << "byte " << at + 1;
}

constexpr int64_t kBillion = 1000000000;
// The largest positive 32-bit offset, so it lies beyond any record or file lock byte tested here.
constexpr int64_t kShareByte = 0x7FFFFFFF;

std::unique_ptr<dbf::Table> open_shared(const std::string& path) {
  std::unique_ptr<dbf::Table> t;
  // The first OpenMode field is the shared flag (compare use in the file-names test).
  dbf::Status s = dbf::Table::open(path, dbf::OpenMode{true, false}, &t);
  EXPECT_TRUE(s.is_ok()) << s.to_string();
  return t;
}

class FamilyOffsets : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("KONTA.DBF");
    const std::vector<dbf::FieldDef> fields = {{"NR", 'C', 6, 0}, {"KWOTA", 'N', 12, 2}};
    // An empty two-field table; the lock tests need no records.
    ASSERT_TRUE(dbf::Table::create(path_, fields).is_ok());
    table_ = open_shared(path_);
    ASSERT_TRUE(table_);
  }
  ntx_test::TempDir dir_;
  std::string path_;
  std::unique_ptr<dbf::Table> table_;
};

TEST_F(FamilyOffsets, SharedOpenHoldsByte7FFFFFFFSharedAndExclusiveOpenHoldsItExclusively) {
  expect_only_byte(path_, kShareByte, F_RDLCK);
  // The shared table is closed first so its read lock is gone before the exclusive open.
  table_.reset();
  std::unique_ptr<dbf::Table> excl;
  ASSERT_TRUE(dbf::Table::open(path_, dbf::OpenMode{false, false}, &excl).is_ok());
  expect_only_byte(path_, kShareByte, F_WRLCK);
}

TEST_F(FamilyOffsets, RecordLockOfRecordNIsByteOneBillionPlusN) {
  // 1234567 is far past the records of this empty table, showing that the lock offset is kBillion
  // plus the number, whatever the file's size.
  for (uint32_t recno : {1u, 7u, 1234567u}) {
    ASSERT_TRUE(table_->raw_lock(dbf::LockAction::kRecordLock, recno).is_ok());
    expect_only_byte(path_, kBillion + recno, F_WRLCK);
    ASSERT_TRUE(table_->raw_lock(dbf::LockAction::kRecordUnlock, recno).is_ok());
    EXPECT_EQ(probe(path_, kBillion + recno), F_UNLCK);
  }
}

TEST_F(FamilyOffsets, HeaderAndAppendLockIsByteOneBillion) {
  // The header lock and the append lock use the same byte.
  for (auto [lock, unlock] : {std::pair{dbf::LockAction::kHeaderLock, dbf::LockAction::kHeaderUnlock},
                              std::pair{dbf::LockAction::kAppendLock, dbf::LockAction::kAppendUnlock}}) {
    ASSERT_TRUE(table_->raw_lock(lock, 0).is_ok());
    expect_only_byte(path_, kBillion, F_WRLCK);
    ASSERT_TRUE(table_->raw_lock(unlock, 0).is_ok());
    EXPECT_EQ(probe(path_, kBillion), F_UNLCK);
  }
}

TEST_F(FamilyOffsets, FileLockCoversOneBillionBytesFromOneBillionAndOne) {
  ASSERT_TRUE(table_->raw_lock(dbf::LockAction::kFileLock, 0).is_ok());
  // The file lock starts one byte after kBillion, so it never covers the header and append byte.
  EXPECT_EQ(probe(path_, kBillion), F_UNLCK);  // the header byte stays free
  EXPECT_EQ(probe(path_, kBillion + 1), F_WRLCK);
  EXPECT_EQ(probe(path_, 2 * kBillion), F_WRLCK);
  // The region ends at 2 * kBillion inclusive, a length of kBillion bytes.
  EXPECT_EQ(probe(path_, 2 * kBillion + 1), F_UNLCK);
  ASSERT_TRUE(table_->raw_lock(dbf::LockAction::kFileUnlock, 0).is_ok());
  // One probe across the whole region confirms that unlocking released all of it.
  EXPECT_EQ(probe(path_, kBillion + 1, kBillion), F_UNLCK);
}

TEST_F(FamilyOffsets, IndexLockIsByteOneBillionOfTheIndexFile) {
  const std::string ntx_path = dir_.file("KONTA.NTX");
  ntx::NtxOptions opt{.shared = true, .share_byte = ntx::ShareByte::Shared, .key_type = ntx::KeyType::Char};
  // The first header argument is the key length, 6, the width of NR.
  ASSERT_TRUE(ntx::NtxFile::create(ntx_path, ntx::NtxHeader::make(6, 0, "NR", "", false, false), opt).is_ok());
  auto f = ntx::NtxFile::open(ntx_path, opt);
  ASSERT_TRUE(f.is_ok());
  // A shared index holds its share byte read-locked, as a shared table does.
  expect_only_byte(ntx_path, kShareByte, F_RDLCK);
  for (bool write : {false, true}) {
    ASSERT_TRUE((*f)->lock(write).is_ok());
    // lock(false) takes a read lock and lock(true) a write lock, both on the single byte kBillion.
    expect_only_byte(ntx_path, kBillion, write ? F_WRLCK : F_RDLCK);
    ASSERT_TRUE((*f)->unlock().is_ok());
    EXPECT_EQ(probe(ntx_path, kBillion), F_UNLCK);
  }
}

// Little-endian unsigned integer of 1 to 4 bytes at offset at.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Going from the highest byte down, each shift makes room for the next lower byte.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

TEST(FamilyHeaderBytes, TableHeaderDescriptorsTerminatorRecordsAndEndMark) {
  ntx_test::TempDir dir;
  xb::SettingsScope settings;
  const std::string path = dir.file("DOK.DBF");
  const std::vector<dbf::FieldDef> fields = {
      {"NR", 'C', 6, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"OPIS", 'M', 10, 0}};
  ASSERT_TRUE(dbf::Table::create(path, fields).is_ok());
  {
    dbf::WorkAreas areas;
    areas.install();
    ASSERT_TRUE(areas.use(1, path, "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas.area(1);
    ASSERT_TRUE(a.append_blank().is_ok());
    ASSERT_TRUE(a.put("NR", xb::Value("A1")).is_ok());
    ASSERT_TRUE(a.put("OPIS", xb::Value("memo")).is_ok());
    ASSERT_TRUE(a.commit().is_ok());
    // Closing the areas first ensures that everything written is in the files read below.
    areas.close_all();
  }
  const std::vector<uint8_t> b = ntx_test::read_file(path);
  // For four fields: a 32-byte header, 128 bytes of descriptors, 0x0D and 0x00, which makes 162.
  const size_t header_len = 32 * fields.size() + 34;  // 0x0D and one 0x00
  // A deletion flag, then the field widths: 37.
  const size_t record_len = 1 + 6 + 12 + 8 + 10;
  // One record, then a single 0x1A end mark.
  ASSERT_EQ(b.size(), header_len + record_len + 1);
  EXPECT_EQ(b[0], 0x83);  // with a memo file
  // The record count is at bytes 4 to 7, the header length at 8 to 9 and the record length at 10
  // to 11.
  EXPECT_EQ(le(b, 4, 4), 1u);
  EXPECT_EQ(le(b, 8, 2), header_len);
  EXPECT_EQ(le(b, 10, 2), record_len);
  const struct {
    const char* name;
    char type;
    uint8_t len, dec;
  } want[] = {{"NR", 'C', 6, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"OPIS", 'M', 10, 0}};
  for (size_t i = 0; i < 4; ++i) {
    // Descriptors follow the 32-byte header, each 32 bytes long.
    const size_t d = 32 + 32 * i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[d])), want[i].name);
    // The name is NUL-terminated within eleven bytes, so byte 10 is always zero.
    EXPECT_EQ(b[d + 10], 0);
    EXPECT_EQ(char(b[d + 11]), want[i].type);
    EXPECT_EQ(b[d + 16], want[i].len);
    EXPECT_EQ(b[d + 17], want[i].dec);
  }
  EXPECT_EQ(b[32 + 32 * 4], 0x0D);
  EXPECT_EQ(b[32 + 32 * 4 + 1], 0x00);
  const std::string rec(reinterpret_cast<const char*>(&b[header_len]), record_len);
  // The deletion flag is a space, and NR is padded to 6. The blank number and date are all spaces,
  // and the memo field holds its block number, 1, right-aligned in 10 characters.
  EXPECT_EQ(rec, " A1    " + std::string(12, ' ') + std::string(8, ' ') + "         1");
  EXPECT_EQ(b.back(), 0x1A);

  const std::vector<uint8_t> m = ntx_test::read_file(dir.file("DOK.DBT"));
  ASSERT_GE(m.size(), 512u + 6);
  EXPECT_EQ(le(m, 0, 4), 2u);  // next free block
  // The memo starts at block 1, offset 512, and ends with two 0x1A bytes; the next free block is
  // 2.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[512]), 6), "memo\x1A\x1A");
}

TEST(FamilyHeaderBytes, IndexHeaderPage) {
  ntx_test::TempDir dir;
  ntx::NtxOptions opt{.shared = false, .key_type = ntx::KeyType::Char};
  struct Case {
    const char* expr;
    const char* cond;
    bool unique, descend;
    uint16_t signature;
  } cases[] = {{"NR", "", false, false, 0x0006}, {"NR+DATA", "KWOTA>0", true, true, 0x0007}};
  for (const Case& c : cases) {
    const std::string path = dir.file("I.NTX");
    {
      // The inner scope closes the index before its bytes are read.
      auto f = ntx::NtxFile::create(path, ntx::NtxHeader::make(14, 0, c.expr, c.cond, c.unique, c.descend), opt);
      ASSERT_TRUE(f.is_ok());
    }
    const std::vector<uint8_t> b = ntx_test::read_file(path);
    ASSERT_GE(b.size(), 2048u) << c.expr;
    EXPECT_EQ(le(b, 0, 2), c.signature) << c.expr;
    EXPECT_EQ(le(b, 4, 4), 1024u) << c.expr;  // root: the page after the header
    // The item size is the key length plus 8.
    EXPECT_EQ(le(b, 12, 2), 14u + 8) << c.expr;
    EXPECT_EQ(le(b, 14, 2), 14u) << c.expr;
    EXPECT_EQ(le(b, 16, 2), 0u) << c.expr;
    EXPECT_EQ(le(b, 18, 2), 40u) << c.expr;  // floor(1022 / 24) - 1 = 41, less one as odd
    // Half of the 40 keys a page may hold.
    EXPECT_EQ(le(b, 20, 2), 20u) << c.expr;
    // The key expression starts at byte 22, and the NUL-terminated condition at byte 282; the
    // unique and descend flags are at bytes 278 and 280.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[22])), c.expr);
    EXPECT_EQ(b[278], c.unique ? 1 : 0) << c.expr;
    EXPECT_EQ(b[280], c.descend ? 1 : 0) << c.expr;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[282])), c.cond);
    EXPECT_EQ(le(b, 1024, 2), 0u) << c.expr;  // an empty root page
  }
}

}  // namespace
