/*
 * Tests values saved to and read from files. WRITEARRAY stores exactly the text A2S gives, and
 * READARRAY parses it back. A write either replaces the file whole or leaves the old one
 * untouched, with no temporary left beside it. A2F and F2A write and read values one after another
 * on an open handle. Cut-short or damaged files read as nil where data is missing, and item counts
 * stay bounded.
 */
#include "frame/typed_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "frame/typed_text.h"
#include "platform/handles.h"
#include "xbase/dates.h"

namespace frame {
namespace {

using zv_test::TempDir;
using xb::Value;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Value sample() {
  // Covers an integer, text with an embedded NUL (the length is given so the NUL is kept), a
  // nested array with a logical and a nil, a date and a number with two decimals.
  return Value::array({Value(1), Value(std::string("a\0b", 3)), Value::array({Value(true), Value()}),
                       Value(xb::make_date(2024, 5, 17)), Value::num(-12.75, 0, 2)});
}

TEST(TypedFile, FileIsByteForByteTheText) {
  TempDir dir;
  std::string path = dir.file("X.CFG");
  ASSERT_TRUE(WRITEARRAY(path, sample()));
  // The file holds the A2S text and nothing else, with no header or trailer.
  EXPECT_EQ(slurp(path), A2S(sample()));
  Value back;
  ASSERT_TRUE(READARRAY(path, back));
  EXPECT_TRUE(back.same(sample()));
}

TEST(TypedFile, WriteReplacesTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  std::string path = dir.file("X.CFG");
  // The old file is far longer than the new text, so the exact comparison below shows that no old
  // tail bytes remain.
  spit(path, std::string(1000, 'z'));
  ASSERT_TRUE(WRITEARRAY(path, Value("new")));
  EXPECT_EQ(slurp(path), "C3 new");
  int entries = 0;
  // Exactly one entry in the folder shows that no temporary file was left beside the target.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

// A write that fails half-way (the file-size limit stops it) leaves the old
// file as it was and no temporary beside it.
TEST(TypedFile, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir.file("X.CFG");
  ASSERT_TRUE(WRITEARRAY(path, Value("old value")));
  // A fork keeps the file-size limit to the child, so the parent can still read the file
  // afterwards.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, going past the limit makes the write call fail with an error instead
    // of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 4096-byte limit is far below the 100000-character text, so the write stops part way.
    struct rlimit lim = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // The result comes back as the exit status, 0 when WRITEARRAY reported failure; _exit skips
    // the forked copy's exit handlers.
    bool written = WRITEARRAY(path, Value(std::string(100000, 'n')));
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(slurp(path), "C9 old value");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(TypedFile, WriteIntoMissingFolderFailsAndReadKeepsTarget) {
  TempDir dir;
  EXPECT_FALSE(WRITEARRAY(dir.file("none/X.CFG"), Value(1)));
  Value target("kept");
  // A missing file makes READARRAY answer false, and the target keeps its previous value.
  EXPECT_FALSE(READARRAY(dir.file("missing.cfg"), target));
  EXPECT_TRUE(target.same(Value("kept")));
}

TEST(TypedFile, HandlesReadValuesOneAfterAnother) {
  TempDir dir;
  std::string path = dir.file("two.bin");
  int fd = -1;
  ASSERT_TRUE(plat::handles().open(path, plat::OpenMode::kTruncate, &fd));
  EXPECT_EQ(A2F(fd, sample()), 0);
  EXPECT_EQ(A2F(fd, Value("second")), 0);
  // The handle is rewound so that the reads start at the first value written.
  ASSERT_TRUE(plat::handles().seek(fd, 0, plat::Whence::kStart));
  Value a, b, c("x");
  EXPECT_EQ(F2A(fd, a), 0);
  EXPECT_EQ(F2A(fd, b), 0);
  // Reading past the last value still answers 0, but it overwrites c with nil.
  EXPECT_EQ(F2A(fd, c), 0);
  EXPECT_TRUE(a.same(sample()));
  EXPECT_TRUE(b.same(Value("second")));
  EXPECT_TRUE(c.is_nil());  // nothing left
  ASSERT_TRUE(plat::handles().close(fd));
}

TEST(TypedFile, WriteToBadHandleAnswersTheDosCode) {
  // -1 is never a valid descriptor, so the write answers a nonzero code.
  EXPECT_NE(A2F(-1, Value(1)), 0);
}

// A file cut short reads without error, with NIL where data is missing.
TEST(TypedFile, FileCutShortReadsNilWhereDataIsMissing) {
  struct Case { std::string bytes; Value want; };
  // A text or element shorter than its declared length reads as nil (for "C5 abc" and the second
  // element of "A2 N1 1C9 ab"). Missing array elements are nil, and an unknown tag or an empty
  // file gives nil. In every case READARRAY still answers true.
  const Case cases[] = {
      {"C5 abc", Value()},
      {"N2", Value()},
      {"N3 12", Value(12)},
      {"A3 N1 1C2 ab", Value::array({Value(1), Value("ab"), Value()})},
      {"A2 N1 1C9 ab", Value::array({Value(1), Value()})},
      {"LT", Value(true)},
      {"X", Value()},
      {"", Value()},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file("cut.cfg");
    spit(path, c.bytes);
    Value v("before");
    EXPECT_TRUE(READARRAY(path, v)) << c.bytes;
    EXPECT_TRUE(v.same(c.want)) << c.bytes;
  }
}

TEST(TypedFile, DamagedCountsStayBounded) {
  size_t used = 0;
  // Both counts are far beyond the data. The array is capped at 5000 items, and its first element,
  // which declares more characters than remain, reads as nil.
  Value v = typed_from_file_bytes("A99999999999999999999 C999999999999 x", {}, &used);
  ASSERT_TRUE(v.is_array());
  EXPECT_LE(v.items().size(), 5000u);
  EXPECT_TRUE(v.items()[0].is_nil());
}

}  // namespace
}  // namespace frame
