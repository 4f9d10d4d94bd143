/*
 * Checks the memory-variable file. VARSAVE writes the variables whose names match a mask as
 * records, each a 32-byte header plus value bytes, sorted by name and closed by 0x1A. encode_mem
 * and decode_mem turn record lists into such bytes and back. restore_mem reads a file, creates
 * only the names matching its mask, and reports what it restored and what it ignored. Each test
 * starts with no variables, stubbed MYALERT and ZAPRZ routines, and an install root in a fresh
 * temporary folder, so the run log under QZ/INSTAL and the change register are touched only once a
 * test creates their folders.
 */
#include "frame/mem_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/register_values.h"
#include "platform/paths.h"
#include "common/temp_dir.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace frame {
namespace {

using zv_test::TempDir;
using xb::Value;
namespace mv = xb::memvar;

// Reads the file in binary mode so CR LF pairs and the 0x1A end mark arrive unchanged; a file that
// cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Assembles the eight bytes at `at`, least significant first, into one 64-bit pattern and copies
// it into a double, so the check reads the file's little-endian layout; for example bytes 00 00 00
// 00 00 00 29 40 give 0x4029000000000000, which is 12.5.
double le_double(const std::string& b, size_t at) {
  uint64_t bits = 0;
  // Going through uint8_t stops a byte above 0x7F from sign-extending over the higher bits.
  for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(b[at + i])) << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class MemFile : public ::testing::Test {
 protected:
  // Clearing every variable keeps names from earlier tests out of the masks; the stub alert
  // answers 0 and the register routine does nothing until a test redefines them, and the install
  // root makes QZ/INSTAL paths land inside dir_.
  void SetUp() override {
    mv::clear_all();
    register_frame_values();
    xb::routines::define("MYALERT", [](xb::Args) { return Value(0); });
    xb::routines::define("ZAPRZ", [](xb::Args) { return Value(); });
    plat::set_install_root(dir_.path());
  }
  // Cleared again so these variables do not reach other test suites.
  void TearDown() override { mv::clear_all(); }

  TempDir dir_;
};

TEST_F(MemFile, RecordsHaveTheThirtyTwoByteHeaderLayout) {
  mv::make_public("MEMTEXT") = Value("abc");
  mv::make_public("MEMNUM") = Value::num(12.5, 10, 2);
  mv::make_public("MEMDATE") = Value(xb::make_date(2024, 5, 17));
  mv::make_public("MEMLONGNAME12") = Value(true);
  mv::make_public("MEMARR") = Value::array({Value(1)});  // not written
  mv::make_public("OTHER") = Value("x");                 // outside the mask

  std::string path = dir_.file("fkmem.mem");
  // Only the four MEM names with scalar values are written: the array and OTHER leave no record,
  // as the expected size shows.
  ASSERT_TRUE(VARSAVE(path, "MEM*"));
  std::string b = slurp(path);

  // MEMDATE, MEMLONGNA(ME12), MEMNUM, MEMTEXT in name order, then 0x1A.
  ASSERT_EQ(b.size(), size_t(32 + 8 + 32 + 1 + 32 + 8 + 32 + 4 + 1));
  // Builds the expected header: the name zero-padded from byte 0, the type byte at 11, bytes 16
  // and 17 as given, all else zero; for the number these are width 10 and decimals 2, for the text
  // 4, the length of abc with its closing zero.
  auto header = [&](size_t at, const char* name, uint8_t type, uint8_t b16, uint8_t b17) {
    char want[32] = {};
    std::memcpy(want, name, std::strlen(name));
    want[11] = char(type);
    want[16] = char(b16);
    want[17] = char(b17);
    EXPECT_EQ(b.substr(at, 32), std::string(want, 32)) << name;
  };
  // Offsets follow header plus value: the date at 0 with its 8 bytes at 32, the logical at 40 with
  // its byte at 72, the number at 73 with 8 bytes at 105, the text at 113 with 4 bytes at 145, and
  // the end mark at 149, making 150 bytes.
  header(0, "MEMDATE", 0xC4, 1, 0);
  // A date is stored as the double of its jd field.
  EXPECT_EQ(le_double(b, 32), double(xb::make_date(2024, 5, 17).jd));
  // The thirteen-character name is kept as its first ten characters.
  header(40, "MEMLONGNAM", 0xCC, 1, 0);
  EXPECT_EQ(b[72], '\1');
  header(73, "MEMNUM", 0xCE, 10, 2);
  EXPECT_EQ(le_double(b, 105), 12.5);
  header(113, "MEMTEXT", 0xC3, 4, 0);
  EXPECT_EQ(b.substr(145, 4), std::string("abc\0", 4));
  EXPECT_EQ(uint8_t(b.back()), 0x1A);
}

TEST_F(MemFile, EmptyMaskSavesEveryVisibleVariable) {
  mv::make_public("A1") = Value("x");
  {
    mv::PrivateFrame frame;
    mv::make_private("B1") = Value(2);
    // Saved while the frame is open, so the private B1 is visible and written next to the public
    // A1.
    ASSERT_TRUE(VARSAVE(dir_.file("all.mem"), ""));
  }
  std::vector<MemRecord> r = decode_mem(slurp(dir_.file("all.mem")));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "A1");
  EXPECT_EQ(r[1].name, "B1");
}

TEST_F(MemFile, EveryTypeRoundTripsThroughTheCodec) {
  // Covers a text with an embedded zero, an empty text, a negative number, a date, an empty Date{}
  // and a false logical; the embedded zero comes back only if the decoder takes the text length
  // from the header rather than stopping at the first zero byte.
  std::vector<MemRecord> in = {
      {"T", Value(std::string("a\0b", 3))}, {"E", Value("")},
      {"N", Value::num(-1234.567, 12, 3)}, {"D", Value(xb::make_date(1999, 12, 31))},
      {"Z", Value(xb::Date{})}, {"L", Value(false)},
  };
  std::vector<MemRecord> out = decode_mem(encode_mem(in));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_TRUE(out[i].value.same(in[i].value)) << in[i].name;
  }
  // The decimal count 3 must survive the trip as well.
  EXPECT_EQ(out[2].value.number().dec, 3);
}

TEST_F(MemFile, RestoreTakesOnlyNamesOfTheMask) {
  std::vector<MemRecord> vars = {{"CHK_MC", Value("202401")}, {"DODX", Value(1)},
                                 {"MEMMC", Value("202402")}, {"MEMMM", Value("03")}};
  std::string path = dir_.file("fkmem.mem");
  // The file is built with encode_mem, so it holds CHK_MC and DODX, names that VARSAVE with this
  // mask would not write.
  std::ofstream(path, std::ios::binary) << encode_mem(vars);

  mv::make_public("MEMMM") = Value("01");
  mv::make_public("KEEP") = Value(7);
  // MEMMM already exists as a public and keeps that status while taking the file's value; KEEP,
  // absent from the file, is left alone, and the ignored names are not created.
  MemRestore r = restore_mem(path, "MEM*");
  EXPECT_TRUE(r.read);
  EXPECT_EQ(r.restored, (std::vector<std::string>{"MEMMC", "MEMMM"}));
  EXPECT_EQ(r.ignored, (std::vector<std::string>{"CHK_MC", "DODX"}));
  EXPECT_FALSE(mv::exists("CHK_MC"));
  EXPECT_FALSE(mv::exists("DODX"));
  EXPECT_TRUE(mv::find("MEMMC")->same(Value("202402")));
  EXPECT_TRUE(mv::find("MEMMM")->same(Value("03")));
  EXPECT_TRUE(mv::is_public("MEMMM"));
  EXPECT_TRUE(mv::find("KEEP")->same(Value(7)));
}

TEST_F(MemFile, IgnoredNamesAreNotedInTheRunLog) {
  std::string path = dir_.file("fkmem.mem");
  std::ofstream(path, std::ios::binary) << encode_mem({{"CHK_MC", Value("202401")}, {"MEMMC", Value("202402")},
                                                       {"DODX", Value(1)}});
  std::string log = dir_.file("QZ/INSTAL/ZEVAFK.LOG");
  // Without the installation folder the note is skipped and the restore goes on.
  EXPECT_EQ(restore_mem(path, "MEM*").restored, std::vector<std::string>{"MEMMC"});
  EXPECT_FALSE(std::filesystem::exists(log));

  // With the folder present, each restore that ignores names appends one CRLF-ended line; the *
  // restore ignores nothing, so the second line belongs to the CHK_* restore.
  std::filesystem::create_directories(dir_.file("QZ/INSTAL"));
  restore_mem(path, "MEM*");
  restore_mem(path, "*");  // nothing ignored: nothing noted
  restore_mem(path, "CHK_*");
  std::string text = slurp(log);
  std::string first = text.substr(0, text.find("\r\n") + 2);
  // Each line opens with a 19-character time stamp, skipped here; only its '.' at 4 and ':' at 13
  // are checked.
  EXPECT_EQ(first.substr(19), " Plik " + path + xb::pl(": pominięto zmienne spoza maski MEM*: CHK_MC, DODX\r\n"));
  EXPECT_EQ(first[4], '.');
  EXPECT_EQ(first[13], ':');
  std::string second = text.substr(first.size());
  // MEMMC is listed before DODX, so ignored names come in file order, not name order.
  EXPECT_EQ(second.substr(19), " Plik " + path + xb::pl(": pominięto zmienne spoza maski CHK_*: MEMMC, DODX\r\n"));
}

TEST_F(MemFile, RestoreMakesPrivatesOfTheRestoringFrame) {
  std::string path = dir_.file("p.mem");
  std::ofstream(path, std::ios::binary) << encode_mem({{"PACZ_A", Value(1)}});
  {
    mv::PrivateFrame frame;
    // Inside a private frame the restored name becomes a private of that frame and is gone once
    // the frame closes.
    ASSERT_EQ(restore_mem(path, "PACZ_*").restored.size(), 1u);
    EXPECT_TRUE(mv::exists("PACZ_A"));
  }
  EXPECT_FALSE(mv::exists("PACZ_A"));
}

TEST_F(MemFile, ReadingStopsAtAShortRecord) {
  std::string image = encode_mem({{"MEMA", Value("one")}, {"MEMB", Value("two")}});
  std::string cut = image.substr(0, image.size() - 3);  // MEMB's value cut
  // Removing the last three bytes drops the end mark, MEMB's closing zero and its final 'o', so
  // only MEMA decodes.
  EXPECT_EQ(decode_mem(cut).size(), 1u);
  // Twenty bytes are fewer than one header, so nothing decodes.
  EXPECT_EQ(decode_mem(image.substr(0, 20)).size(), 0u);
  std::string bad = image;
  bad[11] = char(0xC1);  // unknown type
  // An unknown type byte in the first record stops decoding before any record.
  EXPECT_EQ(decode_mem(bad).size(), 0u);
  // A missing file reports read as false.
  EXPECT_FALSE(restore_mem(dir_.file("none.mem"), "*").read);
}

// Where the reading stopped: nowhere for a whole file (with or without its
// end mark, or with bytes after the mark); at the damaged record otherwise.
TEST_F(MemFile, ADamagedRecordIsFoundAndNotedInTheRunLog) {
  const std::string image = encode_mem({{"MEMA", Value("one")}, {"MEMB", Value("two")}});
  const size_t second = 32 + 4;  // MEMA's header and "one\0"
  std::string unknown = image;
  unknown[second + 11] = char(0xC1);
  // Each case gives the record count and the offset expected back through decode_mem's second
  // argument; every damaged case points at 36, where MEMB begins.
  const struct {
    std::string bytes;
    size_t records, damaged_at;
  } cases[] = {
      {image, 2, std::string_view::npos},
      {image.substr(0, image.size() - 1), 2, std::string_view::npos},  // no end mark
      {image + "junk", 2, std::string_view::npos},                      // after the end mark
      {image.substr(0, image.size() - 3), 1, second},                   // MEMB's value cut
      {image.substr(0, second + 20), 1, second},                        // MEMB's header cut
      {unknown, 1, second},
      {"", 0, std::string_view::npos},
  };
  for (const auto& c : cases) {
    // Starting at 0 shows that decode_mem writes npos for whole images rather than leaving the
    // value untouched.
    size_t at = 0;
    EXPECT_EQ(decode_mem(c.bytes, &at).size(), c.records);
    EXPECT_EQ(at, c.damaged_at);
  }

  std::filesystem::create_directories(dir_.file("QZ/INSTAL"));
  const std::string path = dir_.file("fkmem.mem");
  std::ofstream(path, std::ios::binary) << image.substr(0, image.size() - 3);
  EXPECT_EQ(restore_mem(path, "*").restored, std::vector<std::string>{"MEMA"});
  const std::string log = slurp(dir_.file("QZ/INSTAL/ZEVAFK.LOG"));
  // The run log gives the damaged offset 36 and the count of records read before it.
  EXPECT_EQ(log.substr(19), " Plik " + path + xb::pl(": uszkodzony zapis od bajtu 36, odczytano zmiennych: 1\r\n"));
}

TEST_F(MemFile, FailedSaveAsksAndRepeatsWhileUserSaysRetry) {
  std::string folder = dir_.file("later");
  std::string path = folder + "/x.mem";
  mv::make_public("MEMA") = Value(1);
  std::vector<std::string> texts;
  // The stub records each message, checks the two button texts and answers 1, the first button;
  // the folder appears during the second alert, so two failed writes are followed by a successful
  // one.
  xb::routines::define("MYALERT", [&](xb::Args a) {
    texts.push_back(xb::arg(a, 0).str());
    const auto& b = xb::arg(a, 1).items();
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].str(), xb::pl("Powtórz"));
    EXPECT_EQ(b[1].str(), "Zaniechaj");
    if (texts.size() == 2) std::filesystem::create_directory(folder);
    return Value(1);
  });
  EXPECT_TRUE(VARSAVE(path, "MEM*"));
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find(path), std::string::npos);
  // The first message names the path and the system code, here 2.
  EXPECT_NE(texts[0].find("(DOS 2)"), std::string::npos);

  // Answering 2, the second button, ends the retries and the save answers false.
  xb::routines::define("MYALERT", [](xb::Args) { return Value(2); });
  EXPECT_FALSE(VARSAVE(dir_.file("nowhere/x.mem"), "MEM*"));
}

TEST_F(MemFile, SaveIsRecordedInTheChangeRegisterWhenItExists) {
  std::vector<Value> calls;
  xb::routines::define("ZAPRZ", [&](xb::Args a) {
    calls.push_back(Value::array(std::vector<Value>(a.begin(), a.end())));
    return Value();
  });
  mv::make_public("MEMA") = Value(1);
  std::string path = dir_.file("fkmem.mem");
  ASSERT_TRUE(VARSAVE(path, "MEM*"));
  EXPECT_TRUE(calls.empty());

  // Creating REJZMIA.dbf under qz/instal is what makes the next save call ZAPRZ; without it the
  // first save made no call.
  std::filesystem::create_directories(dir_.path() + "/qz/instal");
  std::ofstream(dir_.path() + "/qz/instal/REJZMIA.dbf") << "x";
  ASSERT_TRUE(VARSAVE(path, "MEM*"));
  ASSERT_EQ(calls.size(), 1u);
  // ZAPRZ gets a nested text array, the file's name without folder or .mem extension, the full
  // path, three empty texts and 0.
  Value want = Value::array({
      Value::array({Value::array({Value(xb::pl("Zapisano parametry")), Value(""), Value("")})}),
      Value("fkmem"), Value(path), Value(""), Value(""), Value(""), Value(0)});
  EXPECT_TRUE(calls[0].same(want));
}

}  // namespace
}  // namespace frame
