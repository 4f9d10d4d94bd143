// The functions of the customer, payments and cash tables' keys and fills,
// reached as their expressions reach them: by name through the evaluator;
// the two that read a module's settings file read a real one in the data
// folder.
#include <fstream>

#include "table_fixture.h"
#include "frame/mem_file.h"
#include "tables/dictionaries/hr_payroll.h"
#include "tables/dictionaries/ledger_assets.h"
#include "xbase/eval/expr.h"

namespace tables_test {
namespace {

// Before each test SETDRVRPATH is replaced: the codes "04_BA0" and "00_MAG" resolve to the data
// folder and any other code to an empty string, so a settings file written by settings() is the
// one the key functions find.
class KeyFunctions : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    xb::routines::define("SETDRVRPATH", [](xb::Args a) -> xb::Value {
      const std::string code = xb::arg(a, 0).str_or();
      return code == "04_BA0" || code == "00_MAG" ? xb::Value(kData) : xb::Value("");
    });
  }
  // Writes the variables as one encoded mem file at the file's host path, replacing any earlier
  // file of that name; binary mode keeps the encoded bytes from newline translation.
  void settings(const char* file, const std::vector<frame::MemRecord>& vars) {
    std::ofstream(host(file), std::ios::binary) << frame::encode_mem(vars);
  }
  // Goes through the evaluator by text, so each function is looked up by name exactly as a key or
  // fill expression would reach it.
  xb::Value eval(const std::string& text) { return xb::eval::evaluate(text); }
};

TEST_F(KeyFunctions, KeyTextsByName) {
  struct Case {
    const char* expression;
    std::string expected;
  };
  // Worked example: RK1DOBR gives the date's year "2024", the second argument padded to three ("AB
  // "), then the third, "2024AB KP"; an empty date gives the year as "   0". CYFRY keeps only
  // digits, padded with spaces to the input's length: "12-A 3b4-56" has 11 characters and 6
  // digits, so 5 spaces follow. SETIDENT results hold NUL bytes, so those expectations are built
  // with explicit lengths.
  const Case cases[] = {
      {"RK1DOBR(STOD(\"20240315\"), \"AB\", \"KP\")", "2024AB KP"},
      {"RK1DOBR(STOD(\"20240315\"), \"ABC\", \"KW\")", "2024ABCKW"},
      {"RK1DOBR(STOD(\"\"), \"A\", \"KP\")", "   0A  KP"},
      {"SETIDENT(\"ABCD\")", std::string("ABCD\0\0", 6)},
      {"SETIDENT(\"AB\")", std::string("AB\0\0\0", 5)},
      {"CYFRY(\"12-A 3b4-56\")", "123456     "},
      {"CYFRY(\"brak\")", "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The "?" default makes a non-string result fail instead of passing as some other text.
    EXPECT_EQ(eval(c.expression).str_or("?"), c.expected);
  }
}

TEST_F(KeyFunctions, UnionCountries) {
  // The check is case-sensitive: "PL" is inside, "pl" is not, and an empty code is outside.
  const std::pair<const char*, bool> cases[] = {{"GB", true}, {"PL", true}, {"HR", true}, {"NO", false},
                                                {"CH", false}, {"", false},  {"pl", false}};
  for (const auto& [code, inside] : cases) {
    SCOPED_TRACE(code);
    // The default is the opposite of the expected answer, so a result that is not logical fails.
    EXPECT_EQ(eval(std::string("TOUE(\"") + code + "\")").bool_or(!inside), inside);
  }
}

TEST_F(KeyFunctions, CustomerCurrencyFromItsSettingsFile) {
  EXPECT_TRUE(eval("WALKL()").is_nil());  // no file: no value to give
  // MKLINNA is written beside MKLWAL; only MKLWAL's text is expected back.
  settings("klmem.mem", {{"MKLWAL", "EUR"}, {"MKLINNA", "X"}});
  EXPECT_EQ(eval("WALKL()").str_or(), "EUR");
  // The restored values do not outlive the call.
  EXPECT_EQ(xb::memvar::find("MKLWAL"), nullptr);
  EXPECT_EQ(xb::memvar::find("MKLINNA"), nullptr);
}

TEST_F(KeyFunctions, PriceCodeOfTheCurrentRecord) {
  // RABKL reads the current record, so the table is opened in area 40 and that area selected; its
  // records hold "Z", "U" and "X" in CENA.
  make_table("RABATY.DBF", {{"CENA", 'C', 1, 0}}, {{"Z"}, {"U"}, {"X"}});
  ASSERT_TRUE(areas_->use(40, host("RABATY.DBF"), "RABATY", dbf::OpenMode{false, false}).is_ok());
  areas_->select_number(40);
  struct Case {
    uint32_t record;
    int price;
    bool with_file;
    bool expected;
  };
  // Every case without the file comes first, because once kcmem.mem is written it stays for the
  // later cases. Worked example: with the file, MKCSC1 holds "X", so RABKL(1) on record 3 becomes
  // true while record 1 ("Z") turns false; MKCSC6 holds "U", so price 6 on record 2 is true.
  const Case cases[] = {
      {1, 1, false, true},  {1, 2, false, false}, {2, 4, false, true}, {3, 4, false, false},
      {3, 5, false, false}, {3, 1, true, true},   {1, 1, true, false}, {2, 6, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record << "/" << c.price << "/" << c.with_file);
    if (c.with_file) settings("kcmem.mem", {{"MKCSC1", "X"}, {"MKCSC6", "U"}});
    ASSERT_TRUE(areas_->area(40)->go_to(c.record).is_ok());
    EXPECT_EQ(eval("RABKL(" + std::to_string(c.price) + ")").bool_or(!c.expected), c.expected);
  }
  // MKCSC1 is checked after the loop, so the restored variable does not survive any of the calls.
  EXPECT_EQ(xb::memvar::find("MKCSC1"), nullptr);
}

// The dictionaries of the other modules answer by name what they answer in
// C++: the descriptor of each number they hold, NIL for the others.
TEST_F(KeyFunctions, ModuleDictionariesByName) {
  using Lookup = std::optional<tables::TableDesc> (*)(int);
  const std::pair<const char*, Lookup> dictionaries[] = {{"BO_KADPLA", tables::BO_KADPLA}, {"BO_KPR", tables::BO_KPR},
                                                         {"BO_EPP", tables::BO_EPP},       {"BO_ST", tables::BO_ST},
                                                         {"BO_KSI", tables::BO_KSI}};
  for (const auto& [name, lookup] : dictionaries) {
    SCOPED_TRACE(name);
    int held = 0;
    // Every number from 1 to 501 is asked of both sides; item 0 of the array must be the number
    // and item 4 the descriptor's file.
    for (int number = 1; number <= 501; ++number) {
      std::vector<xb::Value> args{xb::Value(number)};
      const xb::Value by_name = xb::routines::call(xb::RoutineName::held(name), xb::Args(args));
      const std::optional<tables::TableDesc> d = lookup(number);
      if (!d) {
        EXPECT_TRUE(by_name.is_nil()) << number;
        continue;
      }
      ++held;
      ASSERT_TRUE(by_name.is_array()) << number;
      EXPECT_EQ(by_name.items()[4].str_or(), d->file) << number;
      EXPECT_EQ(by_name.items()[0].num_or(0), number);
    }
    // At least one number must be held, so a dictionary that answers NIL everywhere cannot pass.
    EXPECT_GT(held, 0);
  }
}

}  // namespace
}  // namespace tables_test
