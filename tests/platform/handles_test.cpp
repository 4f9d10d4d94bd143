/*
 * Tests the integer handle table: handles opened over host paths carry a current position that
 * read, write and seek move, while read_at and write_at leave it alone. Handles use files from the
 * file system in use, so a FaultyFs installed with ScopedFs sees their writes. Every call on a
 * handle that is not open returns EBADF.
 */
#include "platform/handles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/temp_dir.h"
#include "platform/fault_fs.h"
#include "platform/files.h"

namespace plat {
namespace {

std::string content(const std::string& host) {
  std::string out;
  EXPECT_TRUE(read_file(host, out));
  return out;
}

// Reads up to n bytes at the current position and trims the buffer to the count read, so a short
// read at the end shows as a shorter string.
std::string read_n(int h, size_t n) {
  std::string buf(n, '\0');
  size_t got = 0;
  EXPECT_TRUE(handles().read(h, buf.data(), n, &got));
  buf.resize(got);
  return buf;
}

TEST(Handles, WriteReadBackSeekAndClose) {
  zv_test::TempDir dir;
  const std::string path = dir.file("DANE.TXT");
  int h = -1;
  ASSERT_TRUE(handles().open(path, OpenMode::kTruncate, &h));
  ASSERT_GE(h, 0);
  EXPECT_TRUE(handles().is_open(h));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, plain_create_mode());

  ASSERT_TRUE(handles().write(h, "pierwszy\r\n"));
  ASSERT_TRUE(handles().write(h, "drugi\r\n"));
  int64_t pos = -1, size = -1;
  EXPECT_TRUE(handles().tell(h, &pos));
  EXPECT_EQ(pos, 17);
  EXPECT_TRUE(handles().size(h, &size));
  EXPECT_EQ(size, 17);

  ASSERT_TRUE(handles().seek(h, 0, Whence::kStart));
  EXPECT_EQ(read_n(h, 8), "pierwszy");
  // After 8 of the 17 bytes are read, 9 remain, so asking for 100 returns those 9 without an
  // error.
  EXPECT_EQ(read_n(h, 100), "\r\ndrugi\r\n");  // short at the end
  EXPECT_EQ(read_n(h, 5), "");

  // Positioned reads and writes leave the position alone.
  char two[2];
  size_t got = 0;
  ASSERT_TRUE(handles().read_at(h, 10, two, 2, &got));
  EXPECT_EQ(std::string(two, got), "dr");
  ASSERT_TRUE(handles().write_at(h, 0, "P"));
  EXPECT_TRUE(handles().tell(h, &pos));
  EXPECT_EQ(pos, 17);

  // Seeks from each origin; before the start is refused and changes nothing.
  EXPECT_TRUE(handles().seek(h, -7, Whence::kEnd, &pos));
  // From the end, 17 - 7 = 10; then 2 more from the current position gives 12, and -13 from 12
  // would fall before 0.
  EXPECT_EQ(pos, 10);
  EXPECT_TRUE(handles().seek(h, 2, Whence::kCurrent, &pos));
  EXPECT_EQ(pos, 12);
  Status before_start = handles().seek(h, -13, Whence::kCurrent);
  EXPECT_EQ(before_start.err(), EINVAL);
  // The refused seek left the position at 12, where "ugi" of "drugi" begins.
  EXPECT_EQ(read_n(h, 3), "ugi");
  // A write past the end leaves a gap of zero bytes.
  ASSERT_TRUE(handles().seek(h, 20, Whence::kStart));
  ASSERT_TRUE(handles().write(h, "x"));

  ASSERT_TRUE(handles().close(h));
  EXPECT_FALSE(handles().is_open(h));
  // Byte 0 became 'P', and the write at 20 past the 17-byte end filled offsets 17 to 19 with
  // zeros.
  EXPECT_EQ(content(path), std::string("Pierwszy\r\ndrugi\r\n\0\0\0x", 21));
}

TEST(Handles, AnAppendingHandleWritesAtTheEnd) {
  zv_test::TempDir dir;
  const std::string path = dir.file("WYDRUK.PRN");
  ASSERT_TRUE(write_file_atomic(path, "stare\r\n"));
  int h = -1;
  // The trailing true opens the file for appending: each write goes to the end whatever the
  // position, while reads still follow the seek.
  ASSERT_TRUE(handles().open(path, OpenMode::kCreate, &h, true));
  ASSERT_TRUE(handles().write(h, "nowe\r\n"));
  ASSERT_TRUE(handles().seek(h, 0, Whence::kStart));
  EXPECT_EQ(read_n(h, 5), "stare");
  ASSERT_TRUE(handles().write(h, "dalej\r\n"));  // still at the end
  ASSERT_TRUE(handles().close(h));
  EXPECT_EQ(content(path), "stare\r\nnowe\r\ndalej\r\n");
}

// Every operation on a number that is not open answers EBADF.
TEST(Handles, ABadHandleIsAnErrorNotACrash) {
  zv_test::TempDir dir;
  int closed = -1;
  ASSERT_TRUE(handles().open(dir.file("A.TXT"), OpenMode::kTruncate, &closed));
  ASSERT_TRUE(handles().close(closed));
  // The cases are a negative number, a number just closed and one far beyond any open slot.
  for (int h : {-1, closed, 1 << 30}) {
    SCOPED_TRACE(h);
    char buf[4];
    size_t got = 7;
    int64_t n = 0;
    EXPECT_FALSE(handles().is_open(h));
    EXPECT_EQ(handles().read(h, buf, sizeof buf, &got).err(), EBADF);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(handles().read_at(h, 0, buf, sizeof buf, &got).err(), EBADF);
    EXPECT_EQ(handles().write(h, "x").err(), EBADF);
    EXPECT_EQ(handles().write_at(h, 0, "x").err(), EBADF);
    EXPECT_EQ(handles().seek(h, 0, Whence::kEnd).err(), EBADF);
    EXPECT_EQ(handles().size(h, &n).err(), EBADF);
    EXPECT_EQ(handles().close(h).err(), EBADF);
  }
  int h = 5;
  Status missing = handles().open(dir.file("BRAK/B.TXT"), OpenMode::kCreate, &h);
  EXPECT_EQ(missing.err(), ENOENT);
  // A failed open sets the output handle to -1 instead of leaving the caller's value.
  EXPECT_EQ(h, -1);
}

// The table's files come from the file system in use, so a test's faulty
// file system sees their writes; a failed write keeps the position.
TEST(Handles, WritesGoThroughTheFileSystemInUse) {
  zv_test::TempDir dir;
  FaultyFs faults;
  ScopedFs use(faults);
  int h = -1;
  ASSERT_TRUE(handles().open(dir.file("F.TXT"), OpenMode::kTruncate, &h));
  faults.fail_nth(2, FaultyFs::kWrite);
  ASSERT_TRUE(handles().write(h, "ab"));
  Status failed = handles().write(h, "cd");
  EXPECT_TRUE(faults.fired());
  EXPECT_EQ(failed.err(), EIO);
  int64_t pos = 0;
  EXPECT_TRUE(handles().tell(h, &pos));
  // The failed write did not advance the position, so retrying the same bytes lands at offset 2.
  EXPECT_EQ(pos, 2);
  ASSERT_TRUE(handles().write(h, "cd"));  // tried again
  ASSERT_TRUE(handles().close(h));
  EXPECT_EQ(content(dir.file("F.TXT")), "abcd");
}

}  // namespace
}  // namespace plat
