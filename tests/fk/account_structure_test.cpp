// Account pictures, amount texts, group filters and control levels over a
// real chart of accounts and balance card in a temporary folder.
#include "fk/accounts/account_structure.h"

#include <gtest/gtest.h>

#include "dbf/work_area.h"
#include "fk/data/fk_vars.h"
#include "xbase/numfmt.h"
#include "tables/table_fixture.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

class AccountStructureTest : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    register_account_structure();
    forget_chart_patterns();
    set_var("DL_K", Value(13));
    set_var("MEMSYNT", Value(3));
    splits({3, 5, 13, 13, 13});
  }
  void splits(std::array<int, 5> k) {
    for (int i = 0; i < 5; ++i) set_var("MEMK" + std::to_string(i + 1), Value(k[size_t(i)]));
  }
  // DEFPLK in area 10 ordered by KONTO.
  void chart(const std::vector<std::vector<Value>>& rows) {
    // STRUKT is 17 wide, the same width the expected pictures are padded to after their "@R "
    // prefix.
    make_table("DEFPLK.DBF",
               {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 20, 0}, {"STRUKT", 'C', 17, 0}, {"TYP_K", 'C', 1, 0}}, rows);
    open_ordered(10, "DEFPLK");
  }
  // Opens NAME.DBF in area n and builds NAME.NTX on KONTO. A failing ASSERT returns only from this
  // helper, so the calling test carries on and fails on its own checks.
  void open_ordered(int n, const std::string& name) {
    ASSERT_TRUE(areas_->use(n, host(name + ".DBF"), name, dbf::OpenMode{false, false}).is_ok());
    dbf::IndexSpec spec;
    spec.file = host(name + ".NTX");
    spec.key = "KONTO";
    ASSERT_TRUE(areas_->area(n)->create_order(spec).is_ok());
  }
  // Builds the balance card KSO in area 11 with one row per account, each named "Konto <account>"
  // with both opening balances zero. Area 11 is left selected.
  void balance_card(const std::vector<std::string>& accounts) {
    std::vector<std::vector<Value>> rows;
    for (const std::string& a : accounts) rows.push_back({Value(a), Value("Konto " + a), Value(0.0), Value(0.0)});
    make_table("KSO.DBF", {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 20, 0}, {"BOWN", 'N', 17, 2}, {"BOMA", 'N', 17, 2}},
               rows);
    open_ordered(11, "KSO");
    areas_->select_number(11);
  }
  std::string field(int n, const char* f) {
    Value v;
    EXPECT_TRUE(areas_->area(n)->get(f, v).is_ok());
    // Numbers come back as str(v, 10, 2), so 100.25 reads "    100.25". Character fields are
    // trimmed on the right.
    return v.is_num() ? xb::str(v.num(), 10, 2) : std::string(xb::rtrim(v.str()));
  }
};

TEST_F(AccountStructureTest, DefaultStructureFromTheSplitPositions) {
  // The dashes fall after the 3rd and 5th characters. With every split at 13, no dash is placed
  // and the 13 positions show as X.
  EXPECT_EQ(FORMKONTO({3, 5, 13, 13, 13}, 17, "#"), "###-##-########---####");
  EXPECT_EQ(FORMKONTO({13, 13, 13, 13, 13}, 13), std::string(13, 'X'));
  // first is the first split position, here 3.
  EXPECT_EQ(UNI_STRU().picture, "@R ###-##-########");
  EXPECT_EQ(UNI_STRU().first, 3);
  EXPECT_EQ(IL_PODZK(), 2);
  splits({13, 13, 13, 13, 13});
  EXPECT_EQ(UNI_STRU().picture, "@R " + std::string(13, '#'));
  EXPECT_EQ(IL_PODZK(), 0);
}

TEST_F(AccountStructureTest, PictureCutToTheTypedAccount) {
  struct Case {
    const char* pattern;
    const char* account;
    const char* picture;  // without "@R " and the blank padding
    const char* text;     // the account text afterwards, trimmed
  } cases[] = {
      {"###-##-########", "201", "###", "201"},
      {"###-##-########", "2010", "###-##", "2010"},
      {"###-##-########", "20101", "###-##-", "20101"},
      {"###-##-########", "20101123", "###-##-####", "20101123"},
      {"###-##-########", "2010112345678", "###-##-########", "2010112345678"},
      {"###-##    ", "20101000", "###-##", "20101"},        // zeros beyond the structure
      {"###-##", "2010112", "###-##########", "2010112"},    // longer than its structure
      {"000-00", "2010112", "000-00########", "2010112"},
      {"###-##", "201", "###", "201"},
  };
  // The picture is cut to the typed length. A dash stays after a completed piece ("20101" gives
  // "###-##-"). Zeros past a short structure are dropped ("20101000" under "###-##" gives the text
  // "20101"). A pattern shorter than the account grows with '#' up to 13 digits, and '0'
  // placeholders are kept as they are.
  for (const Case& c : cases) {
    std::string text = c.account;
    std::string pic = XRYS_PICT(c.pattern, nullptr, &text);
    EXPECT_EQ(pic, "@R " + xb::padr(c.picture, 17)) << c.pattern << " " << c.account;
    EXPECT_EQ(std::string(xb::rtrim(text)), c.text) << c.pattern << " " << c.account;
  }
  int n = 0;
  // With no text to trim, n receives the digit count of the pattern (3 + 2 + 8 = 13). The trailing
  // blanks do not count.
  EXPECT_EQ(XRYS_PICT("###-##-########  ", &n, nullptr), "@R " + xb::padr("###-##-########", 17));
  EXPECT_EQ(n, 13);
  std::string p = "###-##-########";
  // The pattern is cut or grown to the requested digit count along the full picture, and that
  // count is returned. 5 digits give "###-##", and 8 digits grow "###-##" into "###-##-###".
  EXPECT_EQ(MOD_DLSTRUK(p, "@R ###-##-########", 5), 5);
  EXPECT_EQ(p, xb::padr("###-##", 17));
  p = "###-##";
  EXPECT_EQ(MOD_DLSTRUK(p, "@R ###-##-########", 8), 8);
  EXPECT_EQ(p, xb::padr("###-##-###", 17));
}

TEST_F(AccountStructureTest, AccountPicturesFromTheChart) {
  chart({{Value("201"), Value("Rozrachunki"), Value("###-##-########"), Value("R")},
         {Value("20101"), Value("Krajowe"), Value(""), Value("Z")},
         {Value("202"), Value("Inne"), Value("###-##########"), Value("Z")},
         {Value("4"), Value("Koszty"), Value("#-##-##"), Value("Z")}});
  // The result is padded to 17 and uses the pattern of the record for the account's first three
  // characters. 20101123 under 201's pattern becomes 201-01-123, and 2020012345 becomes
  // 202-0012345. 500 has no record, so the split default gives 500-01-00000001.
  EXPECT_EQ(std::string(xb::rtrim(K2S("201"))), "201");
  EXPECT_EQ(std::string(xb::rtrim(K2S("20101123"))), "201-01-123");
  EXPECT_EQ(std::string(xb::rtrim(K2S("2020012345"))), "202-0012345");
  EXPECT_EQ(std::string(xb::rtrim(K2S("5000100000001"))), "500-01-00000001");  // no chart record: default
  EXPECT_EQ(K2S("201").size(), 17u);
  // Read once: a second look-up does not move the chart.
  dbf::WorkArea& d = *areas_->area(10);
  ASSERT_TRUE(d.go_to(4).is_ok());
  (void)K2S("20101123");
  EXPECT_EQ(d.recno(), 4u);

  // The account is rewritten in its dashed form, padded to 13, and the call answers true. 70001
  // has no chart record for 700, so it is left untouched and the call answers false.
  std::string acc = "20101123";
  EXPECT_TRUE(KZ_KRES(acc));
  EXPECT_EQ(acc, xb::padr("201-01-123", 13));
  acc = "201";
  EXPECT_TRUE(KZ_KRES(acc));
  EXPECT_EQ(acc, xb::padr("201", 13));
  acc = "70001";
  EXPECT_FALSE(KZ_KRES(acc));
  EXPECT_EQ(acc, "70001");

  // The shortest defined prefix decides the settlement type.
  EXPECT_TRUE(SPR_KR(1, "2010100000000"));
  // 201 is type R, so 2010100000000 counts as settlement although its longer prefix 20101 is Z.
  // 202 and 4 are Z and 700 is absent, so these three answer false.
  EXPECT_FALSE(SPR_KR(1, "2020000000000"));
  EXPECT_FALSE(SPR_KR(1, "7000000000000"));
  EXPECT_FALSE(SPR_KR(1, "4010000000000"));

  // Only an exact KONTO match yields NAZWA. 2010 is not a record, so the default "?" comes back.
  EXPECT_EQ(SKOK_NAZ("20101", "?"), "Krajowe");
  EXPECT_EQ(SKOK_NAZ("2010", "?"), "?");
}

// The dashed form keeps every piece of the account, the last one too.
TEST_F(AccountStructureTest, DashedAccountKeepsItsLastPiece) {
  // 203 has an empty STRUKT, so the default picture built from the splits applies to it.
  chart({{Value("201"), Value("Rozrachunki"), Value("###-####-######"), Value("R")},
         {Value("202"), Value("Inne"), Value("#############"), Value("Z")},
         {Value("203"), Value("Bez wzoru"), Value(""), Value("Z")}});
  struct Case {
    const char* account;
    const char* dashed;
  } cases[] = {
      {"2010002000000", "201-0002-000000"},
      {"2010002000001", "201-0002-000001"},
      {"2010002", "201-0002"},
      {"201", "201"},
      {"2020000000017", "2020000000017"},
      {"20301001", "203-01-001"},  // the module's default pattern
  };
  for (const Case& c : cases) {
    std::string acc = c.account;
    EXPECT_TRUE(KZ_KRES(acc)) << c.account;
    // Dashed forms shorter than 13 come back padded to 13. Longer ones, such as the 15-character
    // 201-0002-000000, come back whole.
    EXPECT_EQ(acc, std::string(c.dashed).size() < 13 ? xb::padr(c.dashed, 13) : std::string(c.dashed)) << c.account;
  }
}

TEST_F(AccountStructureTest, AmountsWithAndWithoutGrosze) {
  struct Case {
    const char* archrok;
    const char* memgr;
    const char* memgrden;
    std::string n2str, krot;
  } cases[] = {
      {"199501", "N", "T", "          1,234.50", "         1,234.50"},
      {"199401", "N", "T", "             1,235", "            1,235"},
      {"199401", "t", "N", "          1,234.50", "         1,234.50"},
      {"200601", "T", "N", "             1,235", "            1,235"},
  };
  // These four setting combinations decide whether 1234.5 is shown with grosze (1,234.50) or
  // rounded to 1,235. N2STR is 18 wide and N2STR_KROT is 17 wide in both cases.
  for (const Case& c : cases) {
    set_var("ARCHROK", Value(c.archrok));
    set_var("MEMGR", Value(c.memgr));
    set_var("MEMGRDEN", Value(c.memgrden));
    EXPECT_EQ(N2STR(1234.5), c.n2str) << c.archrok << c.memgr << c.memgrden;
    EXPECT_EQ(N2STR_KROT(1234.5), c.krot) << c.archrok;
    // N2DEN (16 wide) and K2ST (17 wide, minus sign included) keep grosze whatever the settings.
    EXPECT_EQ(N2DEN(1234.5), "        1,234.50");
    EXPECT_EQ(K2ST(-1234.5), "        -1,234.50");
  }
  set_var("ARCHROK", Value("200601"));
  set_var("MEMGRDEN", Value("T"));
  // Width 8 with grosze gives five digits, the point and two decimals. With the third argument
  // true the picture widens and gains thousands separators. Setting MEMGRDEN to N drops the
  // decimals, leaving 8 digits.
  EXPECT_EQ(UST_PICT(8, "9", false), "99999.99");
  EXPECT_EQ(UST_PICT(8, "9", true), "999,999,999,999.99");
  set_var("MEMGRDEN", Value("N"));
  EXPECT_EQ(UST_PICT(8, "9", false), "99999999");
}

TEST_F(AccountStructureTest, GroupKeyRule) {
  struct Case {
    const char* key;
    const char* compact;
    const char* prefix;
    const char* group;
  } cases[] = {
      {"???", ".t.", "", ""},
      {"", ".t.", "", ""},
      {"40", "substr(konto,1,2)=\"40\"", "40", "40"},
      {"4?1", "substr(konto,1,1)=\"4\".and.substr(konto,3,1)=\"1\"", "4", "4?1"},
      {"4??", "substr(konto,1,1)=\"4\"", "4", "4"},
      {"4??01", "substr(konto,1,1)=\"4\".and.substr(konto,4,2)=\"01\"", "4", "4??01"},
      {"?2", "substr(konto,2,1)=\"2\"", "", "?2"},
  };
  for (const Case& c : cases) {
    GroupKey g = group_key_rule(c.key, "konto", true);
    EXPECT_EQ(g.condition, c.compact) << c.key;
    EXPECT_EQ(g.prefix, c.prefix) << c.key;
    EXPECT_EQ(g.group, c.group) << c.key;
  }
  // With the third argument false, the same test is written in the spaced form.
  EXPECT_EQ(group_key_rule("40", "konto", false).condition, "substr (konto,1,2)  = \"40\"");
  std::string group = "x";
  // Where the compact form would be ".t.", P_GRUP answers an empty condition and still writes the
  // group through the pointer.
  EXPECT_EQ(P_GRUP("???", "konto", &group), "");
  EXPECT_EQ(group, "");
  EXPECT_EQ(P_GRUP("4?1", "konto", &group), "substr (konto,1,1)  = \"4\".and.substr (konto,3,1)  = \"1\"");
  EXPECT_EQ(group, "4?1");
  // A typed quote stays data: it is compared, never evaluated.
  EXPECT_TRUE(group_matches("4\")", "4\")x"));
  // In "402" the third character is '2', not the '1' that "4?1" requires.
  EXPECT_FALSE(group_matches("4?1", "402"));
}

TEST_F(AccountStructureTest, PositioningOverABalanceCard) {
  balance_card({"201", "30001", "40001", "40101", "40201", "40202", "50001", "50101"});
  // Each walk fills the S_ variables from a fresh group key and the bounds. TOP_GR_Z lands on the
  // first matching record and SKIP_GR_Z moves to the next one, until eof.
  auto walk = [&](const char* key, const char* from, const char* to) {
    KON_GRUP();
    GroupKey g = group_key_rule(key, "konto", true);
    set_var("S_NAZPOL", Value("konto"));
    set_var("S_WARUN", Value(g.condition));
    set_var("S_POCZ", Value(g.prefix));
    set_var("S_GRUP", Value(g.group));
    set_var("S_ZAK_OD", Value(from));
    set_var("S_ZAK_DO", Value(to));
    std::string seen;
    for (bool ok = TOP_GR_Z(); ok && !areas_->area(11)->eof(); SKIP_GR_Z()) seen += field(11, "KONTO") + " ";
    return seen;
  };
  EXPECT_EQ(walk("4??01", "", ""), "40001 40101 40201 ");
  EXPECT_EQ(walk("???01", "", ""), "30001 40001 40101 40201 50001 50101 ");
  // Both bounds are inclusive: 30001 and 40101 are listed.
  EXPECT_EQ(walk("", "30001", "40101"), "30001 40001 40101 ");
  EXPECT_EQ(walk("", "", "4"), "201 30001 40001 40101 40201 40202 ");  // lone upper bound: first characters
  // A lone lower bound "5" also compares by its first characters, so 50001 onward is listed.
  EXPECT_EQ(walk("", "5", ""), "50001 50101 ");
  // The group and the lower bound combine: inside group 4 the walk starts at 402, which gives
  // 40201.
  EXPECT_EQ(walk("4", "402", ""), "40201 40202 ");
  // "1" is below every account, so nothing is listed and the card is left at eof.
  EXPECT_EQ(walk("", "", "1"), "");
  EXPECT_TRUE(areas_->area(11)->eof());
  EXPECT_EQ(walk("6", "", ""), "");
  // The simple group walk.
  KON_GRUP();
  // Here S_POCZ "40" starts the walk, and the '?' in S_GRUP "40?01" filters it: 40202 fails the
  // last two characters.
  set_var("S_NAZPOL", Value("konto"));
  set_var("S_POCZ", Value("40"));
  set_var("S_GRUP", Value("40?01"));
  std::string seen;
  for (bool ok = TOP_GRUP(); ok && !areas_->area(11)->eof(); SKIP_GRUP()) seen += field(11, "KONTO") + " ";
  EXPECT_EQ(seen, "40001 40101 40201 ");

  // The account must match exactly; "401" is only a prefix, so "-" comes back.
  EXPECT_EQ(SKOK_NKSO("40101", "-"), "Konto 40101");
  EXPECT_EQ(SKOK_NKSO("401", "-"), "-");
}

TEST_F(AccountStructureTest, OpeningBalanceWrite) {
  balance_card({"201", "202"});
  dbf::WorkArea& k = *areas_->area(11);
  ASSERT_TRUE(k.go_top().is_ok());
  // A positive amount with true goes to BOWN. A negative amount with false goes to BOMA as its
  // absolute value (40.00) and leaves BOWN alone. Zero with true clears both fields.
  EXPECT_TRUE(PISZ_BO(100.25, true));
  EXPECT_EQ(field(11, "BOWN"), "    100.25");
  EXPECT_TRUE(PISZ_BO(-40, false));
  EXPECT_EQ(field(11, "BOWN"), "    100.25");
  EXPECT_EQ(field(11, "BOMA"), "     40.00");
  EXPECT_TRUE(PISZ_BO(0, true));
  EXPECT_EQ(field(11, "BOWN"), "      0.00");
  EXPECT_EQ(field(11, "BOMA"), "      0.00");
  // Area 10 is selected on purpose. ROB_BO still writes record 2 of KSO and leaves area 10
  // selected.
  areas_->select_number(10);
  ASSERT_TRUE(k.skip(1).is_ok());
  EXPECT_TRUE(ROB_BO(-7));
  EXPECT_EQ(areas_->selected(), 10);
  EXPECT_EQ(field(11, "BOMA"), "      7.00");
  EXPECT_EQ(field(11, "BOWN"), "      0.00");
}

TEST_F(AccountStructureTest, ControlLevels) {
  std::array<int, 5> l = {8, 0, 3, 0, 5};
  // SORTPROC sorts the levels in place, largest first, with zeros last.
  SORTPROC(l);
  EXPECT_EQ(l, (std::array<int, 5>{8, 5, 3, 0, 0}));
  struct Case {
    std::array<int, 5> levels;
    int index, group;
    const char* error;
  } cases[] = {
      {{3, 5, 0, 0, 0}, 0, 0, ""},
      {{14, 0, 0, 0, 0}, 0, 0, "Błędnie podane stopnie kontroli!"},
      {{-1, 0, 0, 0, 0}, 0, 0, "Błędnie podane stopnie kontroli!"},
      {{2, 0, 0, 0, 0}, 0, 3, "Ilość znaków stopni kontroli;jest mniejsza od ilości znaków grupy kont"},
      {{0, 0, 0, 0, 0}, 0, 3, ""},
      {{5, 3, 5, 0, 0}, 0, 0, "Stopień kontroli pokrywa się ze stopniem 3"},
      {{0, 3, 0, 0, 0}, 0, 0, ""},
  };
  // Levels above 13 or below 0 are refused, as is a level shorter than the group's 3 characters. A
  // repeated level is refused with a message naming that level. Zero levels pass even with a
  // group. The messages are in CP852, so they are converted before comparing.
  for (const Case& c : cases)
    EXPECT_EQ(xb::cp852_to_utf8(level_error(c.levels, c.index, c.group)), c.error) << c.levels[0];
  // A whole set of zero levels is refused by levels_error, although a single zero level passes
  // level_error.
  EXPECT_EQ(xb::cp852_to_utf8(levels_error({0, 0, 0, 0, 0}, 0)), "Błędnie podane stopnie kontroli!");
  EXPECT_EQ(levels_error({3, 0, 0, 0, 0}, 0), "");
}

}  // namespace
}  // namespace fk
