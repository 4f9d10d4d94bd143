/*
 * Checks the frame's file handling inside the fixture's QZ/INSTAL folder. This covers the file
 * object made by FILENEW, with its position, count, error and handle fields, and FREADLINE
 * splitting data into lines. It also covers split_fields and READTEXTFILE, which hands each line
 * to a block. The object's HANDLE lives in the program's handle table, so FREADLINE can read
 * through it, and closing the object closes that handle for both.
 */
#include "frame/text_files.h"

#include "platform/handles.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"

namespace frame {
namespace {

using frame_test::slurp;
using frame_test::spit;
using xb::Value;

class TextFiles : public frame_test::SettingsTest {};

TEST_F(TextFiles, BinaryFileTracksPositionCountAndErrors) {
  auto f = FILENEW();
  EXPECT_EQ(f->HANDLE, -1);
  EXPECT_FALSE(f->READ(1));  // closed
  // The path is trimmed and upper-cased into FILENAME.
  ASSERT_TRUE(f->CREATE(" \\qz\\instal\\bin.dat "));
  EXPECT_EQ(f->FILENAME, "\\QZ\\INSTAL\\BIN.DAT");
  EXPECT_FALSE(f->CREATE("\\QZ\\INSTAL\\OTHER.DAT"));  // already open
  ASSERT_TRUE(f->WRITE("abcdef"));
  EXPECT_EQ(f->POSITION, 6);
  EXPECT_EQ(f->COUNT, 6);
  ASSERT_TRUE(f->SEEK(2));
  // COUNT holds the byte count of the last transfer; a short READ answers false but keeps the
  // bytes it got.
  EXPECT_TRUE(f->READ(3));
  EXPECT_EQ(f->BUFFER, "cde");
  EXPECT_FALSE(f->READ(5));  // only one byte left
  EXPECT_EQ(f->BUFFER, "f");
  EXPECT_EQ(f->COUNT, 1);
  // Origin 2 counts from the end, so 6 bytes minus 2 gives position 4.
  ASSERT_TRUE(f->SEEK(-2, 2));
  EXPECT_EQ(f->POSITION, 4);
  ASSERT_TRUE(f->CLOSE());
  EXPECT_EQ(f->HANDLE, -1);
  ASSERT_TRUE(f->APPEND("\\QZ\\INSTAL\\BIN.DAT"));
  ASSERT_TRUE(f->WRITE("gh"));
  // Its HANDLE is a file handle of the program: FREADLINE reads through it.
  const int handle = f->HANDLE;
  Value line;
  // The file holds no separator, so the whole of it comes back as a single line.
  EXPECT_EQ(FREADLINE(handle, line), 0);
  EXPECT_EQ(line.str_or(), "abcdefgh");
  ASSERT_TRUE(f->CLOSE());
  EXPECT_FALSE(plat::handles().is_open(handle));
  EXPECT_NE(FREADLINE(handle, line), 0);  // closed: an error, NIL
  EXPECT_TRUE(line.is_nil());
  EXPECT_EQ(slurp(instal("BIN.DAT")), "abcdefgh");
  EXPECT_FALSE(f->OPEN("\\QZ\\INSTAL\\NONE.DAT"));
  // Opening a missing file answers false and sets ERROR to 2.
  EXPECT_EQ(f->ERROR, 2);
  ASSERT_TRUE(f->OPEN("\\QZ\\INSTAL\\BIN.DAT"));
  EXPECT_FALSE(f->WRITE("x"));  // read only
  EXPECT_NE(f->ERROR, 0);
  // ERASE works on FILENAME, which is set again here; erasing a file that is already gone still
  // answers true.
  f->FILENAME = "\\QZ\\INSTAL\\BIN.DAT";
  EXPECT_TRUE(f->ERASE());
  EXPECT_FALSE(std::filesystem::exists(instal("BIN.DAT")));
  EXPECT_TRUE(f->ERASE());
}

TEST_F(TextFiles, LinesEndAtTheSeparatorOrTheData) {
  struct Case {
    std::string data;
    int max;
    std::vector<std::string> lines;
  };
  // CR LF ends a line, and a final CR LF adds no empty line. With max 3, the 8 characters come as
  // two pieces of four and then an empty line. Ctrl-Z ends the data, so text after it is never
  // read; an empty file gives no line at all.
  const Case cases[] = {
      {"abc\r\ndef", 1024, {"abc", "def"}},
      {"abc\r\ndef\r\n", 1024, {"abc", "def"}},
      {"abcdefgh\r\n", 3, {"abcd", "efgh", ""}},
      {"one\r\n\x1Atail", 1024, {"one"}},
      {"last\x1A", 1024, {"last"}},
      {"", 1024, {}},
  };
  for (const auto& c : cases) {
    spit(instal("L.TXT"), c.data);
    int fd = -1;
    ASSERT_TRUE(plat::handles().open(instal("L.TXT"), plat::OpenMode::kRead, &fd));
    std::vector<std::string> got;
    // Reading stops on a nonzero answer or on a line that is not text.
    Value line;
    while (FREADLINE(fd, line, c.max) == 0 && line.is_str()) got.push_back(line.str());
    ASSERT_TRUE(plat::handles().close(fd));
    EXPECT_EQ(got, c.lines) << c.data;
  }
}

TEST_F(TextFiles, DelimitedReaderPassesFieldsAndComments) {
  // Spaces after a comma are dropped, an empty field inside the text is kept and a trailing empty
  // field is dropped.
  EXPECT_EQ(split_fields("a, b,,c,", ","), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_TRUE(split_fields("", ",").empty());
  spit(instal("T.TXT"), " ; comment \r\nx, y\r\n\r\nz\r\nstop\r\nnever\r\n");
  std::vector<std::string> seen;
  // The block receives the line and its index counted from 0; answering true stops the reading.
  auto block = std::make_shared<xb::FnBlock<std::function<Value(xb::Args)>>>([&](xb::Args a) {
    std::string text = std::to_string(int(a[1].num())) + ":";
    if (a[0].is_str()) text += a[0].str();
    else
      for (const Value& v : a[0].items()) text += "[" + v.str() + "]";
    seen.push_back(text);
    return Value(!a[0].is_str() && !a[0].items().empty() && a[0].items()[0].str() == "stop");
  });
  EXPECT_TRUE(READTEXTFILE(instal("T.TXT"), Value(xb::BlockPtr(block)), false));
  // The comment reaches the block as trimmed text, a blank line still uses up an index, data lines
  // arrive as field arrays, and the block's true on stop means never is not read.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:; comment", "1:[x][y]", "2:", "3:[z]", "4:[stop]"}));
  xb::routines::define("ERRDOSDESC", [](xb::Args) { return Value("Nie ma pliku"); });
  // With true as the third argument, a missing file alerts once; the message joins the path and
  // the ERRDOSDESC text with ";".
  EXPECT_FALSE(READTEXTFILE(instal("NONE.TXT"), Value(), true));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], xb::pl("Brak dostępu do zbioru ") + instal("NONE.TXT") + ";Nie ma pliku");
}

}  // namespace
}  // namespace frame
