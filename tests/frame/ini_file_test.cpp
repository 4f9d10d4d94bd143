/*
 * Tests two INI classes. TIniFile (and TExtIniFile for typed values) parses the file into memory,
 * matches names without regard to case and writes back with UpdateFile. The handle-based object
 * from INIFILE opens the file in the program's handle table, matches names exactly and writes its
 * own tab-indented layout on Close, with its second argument choosing how it opens. Both refuse
 * writes that would not read back as written and log the refusal in ZEVAFK.LOG. A failed rewrite
 * leaves either the old content or the whole new one. While an INIFILE writer is open, other
 * writers wait until its Close.
 */
#include "frame/ini_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/handle_ini_file.h"
#include "frame/text_files.h"
#include "platform/fault_fs.h"
#include "platform/handles.h"
#include "settings_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"

namespace frame {
namespace {

using frame_test::slurp;
using frame_test::spit;
using xb::Value;

class Ini : public frame_test::SettingsTest {};

// The reader trims blanks around keys and before values but keeps a value's trailing blanks. The
// rewrite keeps the stored spelling KEY, writes "other=x y " without spacing, and ends the section
// with an empty line.
TEST_F(Ini, KeysMatchInAnyCaseAndKeepTheirStoredSpelling) {
  spit(instal("A.INI"), "[Sekcja]\r\nKEY=Value\r\n  other = x y \r\n");
  auto ini = TIniFile::New(instal("A.INI"));
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->ReadString("sekcja", "key", ""), "Value");
  EXPECT_EQ(ini->ReadString("SEKCJA", "OTHER", ""), "x y ");
  EXPECT_EQ(ini->ReadString("sekcja", "none", "dflt"), "dflt");
  ini->WriteString("SEKCJA", "Key", "New");
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(slurp(instal("A.INI")), "[Sekcja]\r\nKEY=New\r\nother=x y \r\n\r\n");
}

// LF and CRLF lines both read, as does a last line with no end. A leading TAB is dropped, comment
// lines are kept, and the output uses CRLF throughout.
TEST_F(Ini, LfLineEndsAndALastLineWithoutEndAreKept) {
  spit(instal("B.INI"), "; note\n[a]\nx=1\r\n\ty=2");
  auto ini = TIniFile::New(instal("B.INI"));
  EXPECT_EQ(ini->ReadString("a", "y", ""), "2");
  ini->WriteString("a", "z", "3");
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(slurp(instal("B.INI")), "; note\r\n[a]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n");
}

// A key written to the empty section goes before the first section, and each new one goes ahead of
// those already there, so b precedes a.
TEST_F(Ini, RootKeysGoBeforeTheFirstSection) {
  spit(instal("C.INI"), "[s]\r\nk=v\r\n");
  auto ini = TIniFile::New(instal("C.INI"));
  ini->WriteString("", "a", "1");
  ini->WriteString("", "b", "2");
  EXPECT_EQ(ini->ReadSection(""), (std::vector<std::string>{"b", "a"}));
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(slurp(instal("C.INI")), "b=2\r\na=1\r\n[s]\r\nk=v\r\n\r\n");
  ini->EraseSection("");
  EXPECT_TRUE(ini->ReadSection("").empty());
}

// TExtIniFile::New creates a missing file. ReadBool is true only for the form WriteBool writes, so
// the text ".T." reads false. Numbers are stored with their decimals ("12.50") and dates as
// yyyymmdd text. Deleting a missing key or section changes nothing, and a write with an empty key
// is ignored, so no section "x" appears.
TEST_F(Ini, TypedReadsAndWrites) {
  auto ini = TExtIniFile::New(instal("D.INI"));
  ASSERT_TRUE(ini);
  EXPECT_TRUE(std::filesystem::exists(instal("D.INI")));  // created empty
  ini->WriteString("s", "t", ".T.");
  ini->WriteBool("s", "b", true);
  ini->WriteNumber("s", "n", Value(12.5));
  ini->WriteDate("s", "d", xb::make_date(2024, 2, 29));
  ini->WriteArray("s", "a", Value::array({Value(1), Value("x")}));
  EXPECT_FALSE(ini->ReadBool("s", "t", true));
  EXPECT_TRUE(ini->ReadBool("s", "b", false));
  EXPECT_TRUE(ini->ReadBool("s", "missing", true));
  EXPECT_EQ(ini->ReadString("s", "n", ""), "12.50");
  EXPECT_EQ(ini->ReadNumber("s", "n", 0), 12.5);
  EXPECT_EQ(ini->ReadNumber("s", "missing", 7), 7);
  EXPECT_EQ(ini->ReadString("s", "d", ""), "20240229");
  EXPECT_EQ(ini->ReadDate("s", "d", {}), xb::make_date(2024, 2, 29));
  EXPECT_TRUE(ini->ReadArray("s", "a", {}).same(Value::array({Value(1), Value("x")})));
  EXPECT_TRUE(ini->ReadArray("s", "none", Value::array()).same(Value::array()));
  ini->DeleteKey("s", "nothing");
  ini->DeleteKey("other", "t");
  // The five keys are t, b, n, d and a, since both deletions missed.
  EXPECT_EQ(ini->ReadSection("s").size(), 5u);
  ini->DeleteKey("S", "T");
  EXPECT_EQ(ini->ReadSection("s"), (std::vector<std::string>{"b", "n", "d", "a"}));
  ini->WriteString("x", "", "ignored");
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"s"}));
  ini->EraseSection("S");
  EXPECT_TRUE(ini->ReadSections().empty());
}

// Each UpdateFile writes only its own changes over what the file holds now, so the second writer
// keeps the first's key, and erasing a section that does not exist removes nothing.
TEST_F(Ini, TwoObjectsWritingDifferentKeysKeepBoth) {
  auto first = TIniFile::New(instal("E.INI"));
  auto second = TIniFile::New(instal("E.INI"));
  first->WriteString("s", "one", "1");
  second->WriteString("s", "two", "2");
  second->EraseSection("gone");
  ASSERT_TRUE(first->UpdateFile());
  ASSERT_TRUE(second->UpdateFile());
  auto check = TIniFile::New(instal("E.INI"));
  EXPECT_EQ(check->ReadString("s", "one", ""), "1");
  EXPECT_EQ(check->ReadString("s", "two", ""), "2");
}

TEST_F(Ini, FailedWritesAreReported) {
  // An empty name gives no object at all.
  EXPECT_EQ(TIniFile::New(""), nullptr);
  auto ini = TIniFile::New(dir_.file("missing/folder/F.INI"));
  ASSERT_TRUE(ini);
  ini->WriteString("s", "k", "v");
  // The write into a missing folder fails, yet the value stays readable in memory.
  EXPECT_FALSE(ini->UpdateFile());
  EXPECT_EQ(ini->ReadString("s", "k", ""), "v");
}

// A value (or name) holding a line end would end its line in the file and
// start a key nobody wrote ("b=c" below): both writers refuse such a write,
// the file and the key keep what they held, and the run log says why.
TEST_F(Ini, ALineEndInANameOrValueIsRefusedAndKeepsTheFileWhole) {
  const std::string old = "[s]\r\nk=v\r\n";
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {"s", "k", "a\r\nb=c"}, {"s", "k", "a\rb=c"}, {"s", "k", "a\nb=c"},
      {"s", "k\r\nb", "c"},   {"s]\r\n[t", "k", "c"},
  };
  // Every case runs through both writers, and the log is removed first so the check finds the
  // message of this case only.
  for (bool handle : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(handle ? "INI_FILE " : "TIniFile ") + c.section + "|" + c.key + "|" + c.value);
      std::filesystem::remove(instal("ZEVAFK.LOG"));
      spit(instal("R.INI"), old);
      if (handle) {
        auto f = INIFILE(Value(instal("R.INI")), Value(1));
        // SetValue answers NIL when it refuses a write.
        EXPECT_TRUE(f->SetValue(c.section, c.key, Value(c.value)).is_nil());
        EXPECT_EQ(f->GetValue("s", "k", Value()).str_or(), "v");
        ASSERT_TRUE(f->Close());
      } else {
        auto ini = TIniFile::New(instal("R.INI"));
        ini->WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ini->ReadString("s", "k", ""), "v");
        ASSERT_TRUE(ini->UpdateFile());
      }
      auto back = TIniFile::New(instal("R.INI"));
      EXPECT_EQ(back->ReadSections(), std::vector<std::string>{"s"});
      EXPECT_EQ(back->ReadSection("s"), std::vector<std::string>{"k"});
      EXPECT_EQ(back->ReadString("s", "k", ""), "v");
      EXPECT_EQ(slurp(instal("R.INI")).find("b=c"), std::string::npos) << slurp(instal("R.INI"));
      EXPECT_NE(xb::cp852_to_utf8(slurp(instal("ZEVAFK.LOG"))).find("zawiera znak końca wiersza"), std::string::npos);
    }
  }
  // A value of one line is written as before.
  auto ini = TIniFile::New(instal("R.INI"));
  ini->WriteString("s", "k", "a b=c");
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(TIniFile::New(instal("R.INI"))->ReadString("s", "k", ""), "a b=c");
}

// What either INI class writes reads back from the file as written, or the
// write is refused and the run log says so: blanks the reader trims, a TAB
// it drops, "=" in a key, a key read as a section or a comment, a "]"
// ending a section early.
TEST_F(Ini, WhatIsWrittenReadsBackOrIsRefused) {
  struct Case {
    bool handle;  // INI_FILE, else TIniFile
    const char *section, *key, *value;
    bool taken;
  } cases[] = {
      {false, "s", "KEY ", "v", false},   {false, "s", " KEY", "v", false}, {false, "s", "KEY", "  v", false},
      {false, "s", "K=Y", "v", false},    {false, "s", "[K", "v", false},   {false, "s", ";K", "v", false},
      {false, "s]x", "k", "v", false},    {false, "s", "k", "a\tb", false}, {false, "s", "k", "v  ", true},
      {false, "", "k", "a=b", true},      {false, " s ", "k", "v", true},   {false, "s", "\x8a", "", true},
      {true, "s", "k", "v ", false},      {true, "s", "k", " v", false},    {true, "s", "k ", "v", false},
      {true, "s", "\tk", "v", false},     {true, "s", "k=1", "v", false},   {true, "s", "[k", "v]", false},
      {true, "s]x", "k", "v", true},      {true, "s", "k", "a=b", true},    {true, " s ", "k", "v", true},
  };
  for (const Case& c : cases) {
    // TIniFile refuses blanks at either end of a key, blanks leading a value, "=" in a key, a key
    // starting with "[" or ";", "]" in a section name, and a TAB in a value. It takes trailing
    // value blanks, "=" in a value, blanks around a section name and a non-ASCII key with an empty
    // value. INIFILE refuses blanks at either end of a value or key, a TAB, "=" in a key and a
    // leading "[", but takes "]" in a section name.
    SCOPED_TRACE(std::string(c.handle ? "INI_FILE " : "TIniFile ") + "[" + c.section + "] <" + c.key + "> <" +
                 c.value + ">");
    std::filesystem::remove(instal("ZEVAFK.LOG"));
    spit(instal("W.INI"), "");
    Value back;
    if (c.handle) {
      auto f = INIFILE(Value(instal("W.INI")), Value(1));
      EXPECT_EQ(f->SetValue(c.section, c.key, Value(c.value)).is_nil(), !c.taken);
      ASSERT_TRUE(f->Close());
      back = INIFILE(Value(instal("W.INI")), Value(0))->GetValue(c.section, c.key, Value());
    } else {
      auto ini = TIniFile::New(instal("W.INI"));
      ini->WriteString(c.section, c.key, c.value);
      ASSERT_TRUE(ini->UpdateFile());
      // The "\x01" default tells a missing key from an empty value.
      const std::string read = TIniFile::New(instal("W.INI"))->ReadString(c.section, c.key, "\x01");
      if (read != "\x01") back = Value(read);
    }
    if (c.taken) {
      EXPECT_EQ(back.str_or("<none>"), c.value) << slurp(instal("W.INI"));
    } else {
      EXPECT_TRUE(back.is_nil()) << slurp(instal("W.INI"));
      EXPECT_NE(xb::cp852_to_utf8(slurp(instal("ZEVAFK.LOG"))).find("nie zapisano klucza"), std::string::npos);
    }
  }
}

// Any file read and written again reads to the same contents, the input
// the fuzzer found (a key line ending in a blank, without "=") included.
TEST_F(Ini, FileReadAndWrittenAgainReadsTheSame) {
  for (const std::string& in : {std::string("\x00\x20\x0a\x8a", 4), std::string("KEY \r\n[s]\r\n k  \r\nx = y \r\n"),
                               std::string("[a]b]\n[c\n;x\n=v\n")}) {
    // One parse-and-render pass must reach a form that further passes leave unchanged.
    const std::string once = TIniFile::render(TIniFile::parse(in));
    EXPECT_EQ(TIniFile::render(TIniFile::parse(once)), once) << once;
  }
}

TEST_F(Ini, HandleFileWritesItsOwnLayout) {
  spit(instal("G.INI"), "; top\r\n[First]\r\n a = 1 \r\n b=2\n[Second]\nc=3");
  auto f = INIFILE(Value(instal("G.INI")), Value(1));
  ASSERT_TRUE(f->IsOpen());
  // INIFILE counts a comment line at the top as a section of its own, numbers sections and keys
  // from 1, and answers "" or 0 for indexes out of range.
  EXPECT_EQ(f->Sections(), 3);
  EXPECT_EQ(f->SecName(1), "; top");
  EXPECT_EQ(f->SecName(2), "First");
  EXPECT_EQ(f->Params(2), 2);
  EXPECT_EQ(f->ParNam(2, 2), "b");
  EXPECT_EQ(f->ParVal(2, 1), "1");
  EXPECT_EQ(f->ParVal(3, 1), "3");
  EXPECT_EQ(f->ParNam(2, 3), "");
  EXPECT_EQ(f->SecName(4), "");
  EXPECT_EQ(f->Params(9), 0);
  EXPECT_TRUE(f->GetValue("First", "a", Value()).same(Value("1")));
  EXPECT_TRUE(f->GetValue("first", "a", Value("none")).same(Value("none")));  // exact names
  EXPECT_TRUE(f->SetValue("Second", "d", Value("4")).same(Value("4")));
  EXPECT_TRUE(f->SetValue("Third", "e", Value("5")).same(Value("5")));
  // Close writes an empty line before each section, indents each key with a TAB, puts " = "
  // between key and value, and adds new sections at the end.
  ASSERT_TRUE(f->Close());
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(f->Sections(), 0);
  EXPECT_EQ(slurp(instal("G.INI")),
            "; top\r\n\r\n[First]\r\n\ta = 1\r\n\tb = 2\r\n\r\n[Second]\r\n\tc = 3\r\n\td = 4\r\n"
            "\r\n[Third]\r\n\te = 5\r\n");
}

TEST_F(Ini, HandleFileReadOnlyChangesNothing) {
  spit(instal("H.INI"), "[s]\r\nk=v\r\n");
  auto f = INIFILE(Value(instal("H.INI")), Value());
  ASSERT_TRUE(f->IsOpen());
  // With a NIL mode the object is read-only, so SetValue refuses.
  EXPECT_TRUE(f->SetValue("s", "k", Value("x")).is_nil());
  // Its HANDLE is a file handle of the program, which reads the file; Close
  // closes it.
  const int handle = f->Handle();
  Value line;
  // FREADLINE answers 0 on success and gives the line without its line end.
  EXPECT_EQ(FREADLINE(handle, line), 0);
  EXPECT_EQ(line.str_or(), "[s]");
  EXPECT_TRUE(f->Close());
  EXPECT_FALSE(plat::handles().is_open(handle));
  EXPECT_EQ(slurp(instal("H.INI")), "[s]\r\nk=v\r\n");
  auto missing = INIFILE(Value(instal("NONE.INI")), Value(0));
  EXPECT_FALSE(missing->IsOpen());
  // Opening a missing file with mode 0 does not open it and leaves Error at 2, while mode 1
  // creates the file.
  EXPECT_EQ(missing->Error(), 2);
  auto created = INIFILE(Value(instal("NEW.INI")), Value(1));
  EXPECT_TRUE(created->IsOpen());
  EXPECT_TRUE(created->Close());
  EXPECT_TRUE(std::filesystem::exists(instal("NEW.INI")));
  // An object dropped while open closes its handle.
  auto dropped = INIFILE(Value(instal("NEW.INI")), Value(1));
  const int dropped_handle = dropped->Handle();
  ASSERT_TRUE(plat::handles().is_open(dropped_handle));
  dropped.reset();
  EXPECT_FALSE(plat::handles().is_open(dropped_handle));
}

// Whatever length a value has, it reads back whole, and the key after it
// stays the only other key.
TEST_F(Ini, HandleFileReadsBackLongValuesWhole) {
  // The long value is built from pieces containing "=" and ";", beyond 400 characters. Neither
  // those signs nor the 5000-character value may split a line or add a key, and no structure alert
  // may be raised when reading back.
  std::string long_value;
  for (int i = 0; long_value.size() < 400; ++i) long_value += "pole" + std::to_string(i) + "=x;";
  const std::string longer(5000, 'z');
  {
    auto f = INIFILE(Value(instal("L.INI")), Value(2));
    ASSERT_TRUE(f->IsOpen());
    f->SetValue("Przelew", "Tytul", Value(long_value));
    f->SetValue("Przelew", "Kwota", Value("240.00"));
    f->SetValue("Inne", "Opis", Value(longer));
    ASSERT_TRUE(f->Close());
  }
  auto f = INIFILE(Value(instal("L.INI")), Value(0));
  ASSERT_TRUE(f->IsOpen());
  EXPECT_TRUE(alerts_.empty());
  ASSERT_EQ(f->Sections(), 2);
  ASSERT_EQ(f->Params(1), 2);
  EXPECT_EQ(f->ParNam(1, 1), "Tytul");
  EXPECT_EQ(f->ParVal(1, 1), long_value);
  EXPECT_EQ(f->ParNam(1, 2), "Kwota");
  EXPECT_EQ(f->ParVal(1, 2), "240.00");
  EXPECT_EQ(f->Params(2), 1);
  EXPECT_EQ(f->GetValue("Inne", "Opis", Value()).str_or(), longer);
}

TEST_F(Ini, HandleFileRefusesAKeyBeforeAnySection) {
  // A key ahead of any section raises one alert naming the file, the line number and the line's
  // text. The key is dropped and the rest is read.
  spit(instal("I.INI"), "orphan=1\r\n[s]\r\nk=v\r\n");
  auto f = INIFILE(Value(instal("I.INI")), Value(0));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], xb::pl("Błędna struktura pliku ini ") + instal("I.INI") +
                            xb::pl(".;Brak elementu \"sekcja\";linia 1 :orphan=1"));
  EXPECT_EQ(f->Sections(), 1);
  EXPECT_EQ(f->Params(1), 1);
}

TEST_F(Ini, FailedRewritesAreAnsweredAndKeepTheOldFile) {
  const std::string old = "[s]\r\nk=v\r\n";
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  // Each step of each rewrite fails once: the writer answers false and the
  // file holds the old content or, when only the flush of the folder after
  // the rename failed, the whole new one; never a mix.
  const std::string fresh[] = {"\r\n[s]\r\n\tk = new\r\n", "[s]\r\nk=new\r\n\r\n"};
  for (int which = 0; which < 2; ++which) {
    for (int n = 1;; ++n) {
      spit(instal("K.INI"), old);
      faults.fail_nth(n);
      bool ok;
      if (which == 0) {
        auto f = INIFILE(Value(instal("K.INI")), Value(1));
        f->SetValue("s", "k", Value("new"));
        ok = f->Close();
      } else {
        auto ini = TIniFile::New(instal("K.INI"));
        ini->WriteString("s", "k", "new");
        ok = ini->UpdateFile();
      }
      if (!faults.fired()) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(slurp(instal("K.INI")), fresh[which]);
        break;
      }
      EXPECT_FALSE(ok) << which << " " << n;
      std::string now = slurp(instal("K.INI"));
      EXPECT_TRUE(now == old || now == fresh[which]) << which << " " << n << ": " << now;
    }
  }
}

// Closes every descriptor of this process that is open on `path`.
void close_descriptors_of(const std::string& path) {
  std::vector<int> fds;
  // Each entry of /proc/self/fd is a link to an open file. The error code absorbs entries that are
  // not files or no longer exist.
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::equivalent(e.path(), path, ec)) fds.push_back(std::stoi(e.path().filename()));
  }
  for (int fd : fds) ::close(fd);
}

// The parent opens J.INI for writing. The child waits for the pipe, then opens it for writing,
// which must wait until the parent's Close. The final "parent+child" shows that the child read the
// parent's write before adding its own.
TEST_F(Ini, HandleFileWriterExcludesOtherWriters) {
  std::string path = instal("J.INI");
  spit(path, "[s]\r\nn=0\r\n");
  auto f = INIFILE(Value(path), Value(1));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The parent's lock must not live on in the child.
    (void)plat::handles().close(f->Handle());
    close_descriptors_of(path);
    char c;
    (void)::read(ready[0], &c, 1);
    auto g = INIFILE(Value(path), Value(1));  // waits for the parent's Close
    std::string seen = g->GetValue("s", "n", Value("")).str_or();
    g->SetValue("s", "n", Value(seen + "+child"));
    ::_exit(g->Close() ? 0 : 1);
  }
  ASSERT_EQ(::write(ready[1], "x", 1), 1);
  f->SetValue("s", "n", Value("parent"));
  ASSERT_TRUE(f->Close());
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child exits 0 only if its own Close succeeded.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto check = INIFILE(Value(path), Value(0));
  EXPECT_EQ(check->GetValue("s", "n", Value()).str_or(), "parent+child");
}

}  // namespace
}  // namespace frame
