// Report options: the filter text and the compiled filter of the
// conditions, the condition records, the parentheses and relation checks,
// and saved standards (.DEW files).
#include "reports/report_options.h"

#include <gtest/gtest.h>

#include "frame/mem_file.h"
#include "platform/fault_fs.h"
#include "platform/files.h"
#include "report_fixture.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace rpt {
namespace {

using xb::Value;

// Builds one condition: column is a 1-based index into columns(), the joiner links it to the next
// condition (' ' for none), and lpar/rpar hold its parentheses.
FilterCond cond(int col, std::string rel, Value v, char joiner = ' ', std::string l = "", std::string r = "") {
  FilterCond c;
  c.column = col;
  c.relation = std::move(rel);
  c.value = std::move(v);
  c.joiner = joiner;
  c.lpar = std::move(l);
  c.rpar = std::move(r);
  return c;
}

// ZEROTAB clears every slot first, then the given conditions fill the slots from 0 in order, so
// the slots after them stay as ZEROTAB left them.
FilterSet set_of(std::vector<FilterCond> cs, bool case_sensitive = false) {
  FilterSet f;
  ZEROTAB(f);
  for (size_t i = 0; i < cs.size(); ++i) f.slots[i] = cs[i];
  f.case_sensitive = case_sensitive;
  return f;
}

// Column 1 is NAZWA (picture "@!"), 2 is KWOTA and 3 is DATA; every cond() column number in these
// tests refers to this order.
const std::vector<FilterColumn>& columns() {
  static const std::vector<FilterColumn> c = {
      {"NAZWA", "Nazwa", "@!", 'C'}, {"KWOTA", "Kwota", "99999.99", 'N'}, {"DATA", "Data", "", 'D'}};
  return c;
}

// Width 8 with two decimals by default, so num(12.5) appears as 12.50 in filter text and num(-3,
// 0) as -3.
Value num(double v, int dec = 2) { return Value::num(v, 8, dec); }
Value date(int y, int m, int d) { return Value(xb::make_date(y, m, d)); }

struct SynCase {
  std::vector<FilterCond> conds;
  bool case_sensitive;
  std::string text;
};

// Case-insensitive text wraps both sides in upper(); "$ " on the date column becomes a month()
// equality; '&' and 'U' become .and. and .or.; a value holding quotes is written with the other
// quote or as a concatenation, so it stays one string literal.
TEST(Synfiltr, TextOfTheConditions) {
  const std::vector<SynCase> cases = {
      {{cond(1, "= ", Value("AB"))}, false, "upper(NAZWA)= upper(\"AB\")"},
      {{cond(1, "$ ", Value("b"))}, false, "upper(\"b\")$ upper(NAZWA)"},
      {{cond(1, "= ", Value("Ab"))}, true, "NAZWA= \"Ab\""},
      {{cond(3, "$ ", Value(5))}, false, "month(DATA)= 5"},
      {{cond(3, ">=", date(2026, 12, 14))}, false, "DATA>=ctod(\"26.12.14\")"},
      {{cond(2, "> ", num(12.5))}, false, "KWOTA> 12.50"},
      {{cond(2, "# ", num(-3, 0))}, false, "KWOTA# -3"},
      {{cond(1, "= ", Value("A"), '&'), cond(2, "< ", num(3), 'U', "(", ""), cond(2, "> ", num(7), ' ', "", ")")},
       true,
       "NAZWA= \"A\".and.(KWOTA< 3.00.or.KWOTA> 7.00)"},
      // Hostile values stay values.
      {{cond(1, "= ", Value("x\")$upper(NAZWA).or.(\""))}, false,
       "upper(NAZWA)= upper('x\")$upper(NAZWA).or.(\"')"},
      {{cond(1, "= ", Value("a\"b'c"))}, true, "NAZWA= (\"a\"+'\"'+\"b'c\")"},
      {{cond(1, "= ", Value("\"'"))}, true, "NAZWA= (\"\"+'\"'+\"'\")"},
  };
  for (const SynCase& c : cases) {
    FilterSet f = set_of(c.conds, c.case_sensitive);
    EXPECT_EQ(SYNFILTR(f, columns()), c.text);
  }
}

// SPRLUB gives a blank joiner that has a condition after it '&' and blanks the last one's joiner;
// a blank relation makes it fail.
TEST(Synfiltr, JoinersAreCompletedAndTheLastDropped) {
  FilterSet f = set_of({cond(1, "= ", Value("A")), cond(1, "= ", Value("B"), '&')}, true);
  ASSERT_TRUE(SPRLUB(f));
  EXPECT_EQ(f.slots[0].joiner, '&');
  EXPECT_EQ(f.slots[1].joiner, ' ');
  EXPECT_EQ(SYNFILTR(f, columns()), "NAZWA= \"A\".and.NAZWA= \"B\"");
  FilterSet bad = set_of({cond(1, "  ", Value("A"))});
  EXPECT_FALSE(SPRLUB(bad));
}

// The open count, taken row by row with left before right, must never drop below zero and must end
// at zero; e.g. "(" then "))" reaches -1.
TEST(Synfiltr, ParenthesesChecks) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> parens;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{{"", ""}}, true},
      {{{"(", ")"}}, true},
      {{{"((", ""}, {"", ")"}, {"", ")"}}, true},
      {{{"(", ""}, {"", "))"}}, false},
      {{{"", ")"}, {"(", ""}}, false},  // right before any left
      {{{"(", ""}, {"", ""}}, false},   // never closed
      {{{"(", ")"}, {"", ")"}, {"((", ""}}, false},
  };
  for (const Case& c : cases) {
    std::vector<FilterCond> cs;
    // Every case uses the same condition joined by '&', so only the parentheses decide; the
    // failure message is the row count.
    for (auto& [l, r] : c.parens) cs.push_back(cond(1, "= ", Value("A"), '&', l, r));
    EXPECT_EQ(SPRNAW(set_of(cs)), c.ok) << cs.size();
  }
}

// Lines use the column titles and the joiner words "lub" and "i"; "ab" appears as "AB", and the
// number is right-aligned to the eight places of "99999.99".
TEST(Flt2npocz, ReadableLines) {
  FilterSet f = set_of({cond(1, "= ", Value("ab"), 'U', "(", ""), cond(3, "$ ", Value(5), '&', "", ")"),
                        cond(2, ">=", num(12.5))});
  std::vector<std::string> lines = FLT2NPOCZ(f, columns());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "( Nazwa= \"AB\"  lub ");
  EXPECT_EQ(lines[1], " Data$  5 ) i ");
  EXPECT_EQ(lines[2], " Kwota>=   12.50 ");
}

TEST(ConditionRecord, BothWays) {
  struct Case {
    FilterCond c;
    std::string rec;
  };
  // Record layout, as the first case shows: two left-paren places, one right-paren place, three
  // column digits, joiner, two-char relation, type letter, then the value; dates are yy.mm.dd and
  // an empty date is "  .  .  ".
  const std::vector<Case> cases = {
      {cond(1, "= ", Value("AB"), '&', "((", ")"), "(()  1&= CAB"},
      {cond(12, "$ ", Value("x\")$upper(NAZWA).or.(\""), ' '), "    12 $ Cx\")$upper(NAZWA).or.(\""},
      {cond(2, ">=", num(12.5), 'U'), "     2U>=N        12.50"},
      {cond(2, "< ", Value::num(-7, 5, 0)), "     2 < N        -7"},
      {cond(3, "$ ", Value::num(5, 2, 0)), "     3 $ N         5"},
      {cond(3, "<=", date(2026, 2, 3)), "     3 <=D26.02.03"},
      {cond(3, "<=", date(2024, 5, 31)), "     3 <=D24.05.31"},
      {cond(3, "= ", Value(xb::Date{})), "     3 = D  .  .  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_condition(c.c), c.rec);
    // 20 is the highest column decode accepts: "    21&= CA" is refused below, as is column 0.
    std::optional<FilterCond> back = decode_condition(c.rec, 20);
    ASSERT_TRUE(back) << c.rec;
    EXPECT_EQ(encode_condition(*back), c.rec);
    EXPECT_EQ(back->column, c.c.column);
    EXPECT_EQ(back->value.type(), c.c.value.type());
  }
  // Dates as this program wrote them before, and blanks, read too.
  for (const auto& [old, when] : std::vector<std::pair<const char*, xb::Date>>{
           {"     3 <=D20260203", xb::make_date(2026, 2, 3)}, {"     3 = D        ", xb::Date{}}}) {
    // yyyymmdd dates and an all-blank date also decode, to the same Date values.
    std::optional<FilterCond> back = decode_condition(old, 20);
    ASSERT_TRUE(back) << old;
    ASSERT_TRUE(back->value.is_date()) << old;
    EXPECT_EQ(back->value.date(), when) << old;
  }
  // Each record is refused: too short, bad column or joiner, unknown type letter, malformed number
  // or date, "$ " with a date or month 13, a parenthesis in the column field, or other date
  // separators.
  for (const char* bad : {"", "(() 1&= ", "xx   1&= CA", "     0&= CA", "    21&= CA", "     1X= CA",
                          "     1&=~CA", "     1&= Q1", "     1&= N1x", "     1&= D2026020", "     1&= D20261340",
                          "     1&$ D20260203", "     1&$ N13", "   ( 1&= CA", "     1&= D24.13.31",
                          "     1&= D24-05-31"}) {
    EXPECT_FALSE(decode_condition(bad, 20)) << bad;
  }
}

class ReportOptionsTest : public testing::ReportTest {
 protected:
  // DANE.DBF with NAZWA, KWOTA and DATA, one record per name.
  dbf::WorkArea& names(const std::vector<std::string>& values) {
    // NAZWA is 30 wide so the 22-character hostile value fits; record n gets KWOTA n and DATA
    // 10.n.2026, so month and amount cases select by record number.
    const std::vector<dbf::FieldDef> fields = {{"NAZWA", 'C', 30, 0}, {"KWOTA", 'N', 8, 2}, {"DATA", 'D', 8, 0}};
    EXPECT_TRUE(dbf::Table::create(dir_.file("DANE.DBF"), fields).is_ok());
    EXPECT_TRUE(areas_.use(1, dir_.file("DANE.DBF"), "", dbf::OpenMode{false, false}).is_ok());
    dbf::WorkArea& a = *areas_.area(1);
    int n = 0;
    for (const std::string& v : values) {
      ++n;
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("NAZWA", Value(v)).is_ok());
      EXPECT_TRUE(a.put("KWOTA", Value::num(n, 8, 2)).is_ok());
      EXPECT_TRUE(a.put("DATA", Value(xb::make_date(2026, n, 10))).is_ok());
    }
    EXPECT_TRUE(a.go_top().is_ok());
    return a;
  }
  // The records (numbers) the expression selects.
  static std::vector<uint32_t> selected(dbf::WorkArea& a, xb::eval::Expr& e) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      if (e.eval_bool()) out.push_back(a.recno());
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return out;
  }
  // The same walk with no expression, so it shows only what the area's own filter lets through.
  static std::vector<uint32_t> visible(dbf::WorkArea& a) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(a.go_top().is_ok());
    while (!a.eof()) {
      out.push_back(a.recno());
      EXPECT_TRUE(a.skip(1).is_ok());
    }
    return out;
  }
  // The types A and B, two orders and the three columns a loaded standard is checked against; a
  // type or order outside them is refused.
  ReportOffer offer() const { return {{"A", "B"}, {"wg nazwy", "wg kwoty"}, columns()}; }
};

TEST_F(ReportOptionsTest, FilterComparesValuesAndTheTextSaysTheSame) {
  const std::string hostile = "x\")$upper(NAZWA).or.(\"";
  dbf::WorkArea& a = names({"abc", hostile, "a\"b'c", "Abd", "zz"});
  struct Case {
    std::vector<FilterCond> conds;
    bool case_sensitive;
    std::vector<uint32_t> records;
  };
  // "= " matches a leading part, so "ab" picks "abc" and, ignoring case, "Abd"; without
  // parentheses .and. binds before .or., giving records 1 and 5, while the parenthesised case
  // gives only record 1.
  const std::vector<Case> cases = {
      {{cond(1, "= ", Value("ab"))}, false, {1, 4}},
      {{cond(1, "= ", Value("ab"))}, true, {1}},
      {{cond(1, "$ ", Value("B"))}, false, {1, 3, 4}},
      {{cond(1, "= ", Value(hostile))}, true, {2}},
      {{cond(1, "= ", Value(hostile))}, false, {2}},
      {{cond(1, "= ", Value("a\"b'c"))}, true, {3}},
      {{cond(3, "$ ", Value(4))}, false, {4}},
      {{cond(3, ">=", date(2026, 3, 10)), cond(2, "< ", num(5))}, false, {3, 4}},
      {{cond(1, "= ", Value("zz"), 'U'), cond(2, "= ", num(1), '&'), cond(3, "$ ", Value(1))}, false, {1, 5}},
      {{cond(1, "= ", Value("zz"), 'U', "("), cond(2, "= ", num(1), '&', "", ")"), cond(3, "$ ", Value(1))},
       false,
       {1}},
  };
  // Each case is checked three ways: the compiled expression, the block set as the area's filter,
  // and the SYNFILTR text compiled under restricted options; all three must select the same
  // records.
  for (size_t i = 0; i < cases.size(); ++i) {
    FilterSet f = set_of(cases[i].conds, cases[i].case_sensitive);
    ASSERT_TRUE(SPRLUB(f));
    std::string err;
    xb::eval::ExprPtr e = compile_filter(f, columns(), "", &err);
    ASSERT_TRUE(e) << err;
    EXPECT_EQ(selected(a, *e), cases[i].records) << i;
    // The filter the table uses selects the same records.
    xb::BlockPtr b = filter_block(f, columns(), "", &err);
    ASSERT_TRUE(b) << err;
    a.set_filter(b, SYNFILTR(f, columns()));
    EXPECT_EQ(visible(a), cases[i].records) << i;
    a.clear_filter();
    // The text, compiled as a user's text, selects the same records.
    xb::eval::CompileOptions restricted;
    restricted.restricted = true;
    // Restricted compilation of the generated text proves a hostile value stayed a string literal
    // and added no calls.
    xb::eval::CompileResult r = xb::eval::compile(SYNFILTR(f, columns()), restricted);
    ASSERT_TRUE(r.ok()) << SYNFILTR(f, columns()) << " " << r.error.description;
    EXPECT_EQ(selected(a, *r.expr), cases[i].records) << i;
  }
}

// The master filter applies together with the conditions: "$ B" alone would select 1 and 2,
// KWOTA>1 leaves 2; with every slot cleared only the master applies, and with neither there is
// nothing to compile, so the result is null.
TEST_F(ReportOptionsTest, MasterFilterGoesFirst) {
  dbf::WorkArea& a = names({"abc", "abd", "zz"});
  FilterSet f = set_of({cond(1, "$ ", Value("B"))});
  std::string err;
  xb::eval::ExprPtr e = compile_filter(f, columns(), "KWOTA>1", &err);
  ASSERT_TRUE(e) << err;
  EXPECT_EQ(selected(a, *e), (std::vector<uint32_t>{2}));
  ZEROTAB(f);
  e = compile_filter(f, columns(), "KWOTA>1", &err);
  ASSERT_TRUE(e);
  EXPECT_EQ(selected(a, *e), (std::vector<uint32_t>{2, 3}));
  EXPECT_FALSE(compile_filter(f, columns(), "", &err));
}

// Four conditions: a quoted value and a date inside parentheses, then a month and an amount,
// case-sensitive, with the filter text taken from them.
ReportOptions sample_options() {
  ReportOptions o;
  o.type = "B";
  o.order = 2;
  o.summary = true;
  o.conds = set_of({cond(1, "= ", Value("a\"b'c"), '&', "("), cond(3, "<=", date(2026, 2, 3), 'U', "", ")"),
                    cond(3, "$ ", Value::num(4, 2, 0), '&'), cond(2, "> ", num(1.5))},
                   true);
  o.filter = SYNFILTR(o.conds, columns());
  return o;
}

// Standards are written as the family's programs write them (dates in the
// date format in force, ctod() in the filter text) and read back; one of
// theirs loads; one this program wrote before (yyyymmdd, STOD()) still
// loads, under any date format.
TEST_F(ReportOptionsTest, StandardsOfTheFamilysFormAndOfTheOldForm) {
  names({"abc"});
  ReportOptions o = sample_options();
  std::string err;
  ASSERT_TRUE(save_standard("ZBSTD1.DEW", o, {{"DEW_LW", Value(std::string("7"))}}, &err)) << err;
  std::vector<frame::MemRecord> recs = frame::decode_mem(file_bytes("ZBSTD1.DEW"));
  std::vector<std::string> names_saved;
  for (auto& r : recs) names_saved.push_back(r.name);
  // Record names come back sorted; the extra DEW_LW variable is saved beside them.
  EXPECT_EQ(names_saved, (std::vector<std::string>{"DEW_FCASE", "DEW_FIL1", "DEW_FIL2", "DEW_FIL3", "DEW_FIL4",
                                                   "DEW_FIL5", "DEW_FILTR", "DEW_LW", "DEW_SORT", "DEW_SUM",
                                                   "DEW_WERS"}));
  // DEW_FIL2 holds the second condition with its ")" and 'U', and its date in the yy.mm.dd format
  // then in force.
  EXPECT_EQ(recs[2].value.str(), "  )  3U<=D26.02.03");
  // DEW_FIL5 is the slot after the four conditions and holds "!", the mark of an empty slot.
  EXPECT_EQ(recs[5].value.str(), "!");
  EXPECT_NE(recs[6].value.str().find("DATA<=ctod(\"26.02.03\")"), std::string::npos) << recs[6].value.str();
  StandardRefusal why;
  std::optional<ReportOptions> back = load_standard("ZBSTD1.DEW", offer(), &why);
  ASSERT_TRUE(back) << int(why);
  EXPECT_EQ(back->type, "B");
  EXPECT_EQ(back->order, 2);
  EXPECT_TRUE(back->summary);
  EXPECT_TRUE(back->conds.case_sensitive);
  EXPECT_EQ(back->filter, o.filter);
  // Whole slot arrays are compared, so empty slots must also come back as ZEROTAB left them.
  EXPECT_TRUE(back->conds.slots == o.conds.slots);

  // A standard of the family's programs.
  const std::vector<frame::MemRecord> theirs = {
      {"DEW_WERS", Value(std::string("A"))}, {"DEW_SORT", Value(std::string("1"))},
      {"DEW_FCASE", Value(false)},           {"DEW_SUM", Value(std::string("NIE"))},
      {"DEW_FIL1", Value(std::string("     3 <=D24.05.31"))}, {"DEW_FIL2", Value(std::string("!"))},
      {"DEW_FILTR", Value(std::string("DATA<=ctod(\"24.05.31\")"))}};
  ASSERT_TRUE(plat::write_file_atomic("ZBFAM.DEW", frame::encode_mem(theirs)));
  back = load_standard("ZBFAM.DEW", offer(), &why);
  ASSERT_TRUE(back) << int(why);
  ASSERT_TRUE(back->conds.slots[0].value.is_date());
  EXPECT_EQ(back->conds.slots[0].value.date(), xb::make_date(2024, 5, 31));
  EXPECT_EQ(back->filter, "DATA<=ctod(\"24.05.31\")");

  // One this program wrote before, read under another date format too.
  std::vector<frame::MemRecord> old = recs;
  for (auto& r : old) {
    if (r.name == "DEW_FIL2") r.value = Value(std::string("  )  3U<=D20260203"));
    if (r.name == "DEW_FILTR") {
      std::string t = r.value.str();
      const std::string from = "ctod(\"26.02.03\")";
      t.replace(t.find(from), from.size(), "STOD(\"20260203\")");
      r.value = Value(t);
    }
  }
  ASSERT_TRUE(plat::write_file_atomic("ZBOLD.DEW", frame::encode_mem(old)));
  for (bool other_format : {false, true}) {
    SCOPED_TRACE(other_format ? "dd/mm/yyyy" : "yy.mm.dd");
    if (other_format) {
      xb::settings().date_format = "dd/mm/yyyy";
      xb::settings().century = true;
    }
    back = load_standard("ZBOLD.DEW", offer(), &why);
    // Settings go back before the assertions, so these and the next pass run under yy.mm.dd.
    xb::settings().date_format = "yy.mm.dd";
    xb::settings().century = false;
    ASSERT_TRUE(back) << int(why);
    EXPECT_TRUE(back->conds.slots == o.conds.slots);
  }
}

// ZV_TRAP counts its calls; each tampered file must be refused with the expected reason while ran
// stays 0, so loading never evaluated the saved text.
TEST_F(ReportOptionsTest, TamperedStandardIsRefusedWithoutRunningItsText) {
  names({"abc"});
  int ran = 0;
  xb::routines::define("ZV_TRAP", [&ran](xb::Args) {
    ++ran;
    return Value(true);
  });
  ReportOptions o = sample_options();
  std::string err;
  ASSERT_TRUE(save_standard("ZBSTD1.DEW", o, {}, &err)) << err;
  std::vector<frame::MemRecord> good = frame::decode_mem(file_bytes("ZBSTD1.DEW"));
  auto tampered = [&](const std::string& name, Value v) {
    std::vector<frame::MemRecord> recs = good;
    for (auto& r : recs)
      if (r.name == name) r.value = v;
    EXPECT_TRUE(plat::write_file_atomic("ZBBAD.DEW", frame::encode_mem(recs)));
    StandardRefusal why = StandardRefusal::kNone;
    EXPECT_FALSE(load_standard("ZBBAD.DEW", offer(), &why)) << name;
    return why;
  };
  EXPECT_EQ(tampered("DEW_FILTR", Value(o.filter + ".or.ZV_TRAP()")), StandardRefusal::kFilterText);
  EXPECT_EQ(tampered("DEW_FILTR", Value(std::string("ZV_TRAP()"))), StandardRefusal::kFilterText);
  // The record parses, but its value no longer agrees with the saved filter text, so the refusal
  // is kFilterText.
  EXPECT_EQ(tampered("DEW_FIL1", Value(std::string("(    1&= CZV_TRAP()"))), StandardRefusal::kFilterText);
  EXPECT_EQ(tampered("DEW_FIL2", Value(std::string("  )  9U<=D20260203"))), StandardRefusal::kCondition);
  EXPECT_EQ(tampered("DEW_FIL2", Value(std::string("  )  3U<=C20260203"))), StandardRefusal::kCondition);
  // Adds a second left parenthesis that is never closed, so the condition set fails its checks.
  EXPECT_EQ(tampered("DEW_FIL1", Value(std::string("((   1&= Cx"))), StandardRefusal::kCondition);
  EXPECT_EQ(tampered("DEW_WERS", Value(std::string("Z"))), StandardRefusal::kType);
  EXPECT_EQ(tampered("DEW_SORT", Value(std::string("9"))), StandardRefusal::kOrder);
  EXPECT_EQ(ran, 0);
  StandardRefusal why;
  // A missing file is refused as kUnreadable.
  EXPECT_FALSE(load_standard("BRAK.DEW", offer(), &why));
  EXPECT_EQ(why, StandardRefusal::kUnreadable);
}

TEST_F(ReportOptionsTest, FailedSaveKeepsTheOldStandard) {
  names({"abc"});
  ReportOptions o = sample_options();
  std::string err;
  ASSERT_TRUE(save_standard("ZBSTD1.DEW", o, {}, &err));
  const std::string before = file_bytes("ZBSTD1.DEW");
  ReportOptions changed = o;
  changed.type = "A";
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  int failures = 0, old_kept = 0;
  std::string after;
  // Fails the n-th file operation for n = 1, 2, ... until a save runs with no failure fired; that
  // save's bytes are kept in after.
  for (int n = 1;; ++n) {
    faults.fail_nth(n);
    bool ok = save_standard("ZBSTD1.DEW", changed, {}, &err);
    if (!faults.fired()) {
      after = file_bytes("ZBSTD1.DEW");
      break;
    }
    EXPECT_FALSE(ok) << n;
    EXPECT_FALSE(err.empty());
    // Before the rename the old standard stays whole; a failure after it
    // (the folder's flush) leaves the new one whole.
    std::string now = file_bytes("ZBSTD1.DEW");
    if (now == before) ++old_kept;
    ++failures;
    // A failure after the rename leaves the new standard; the original is written back so the next
    // round starts from the same bytes.
    if (now != before) {
      faults.fail_nth(0);
      ASSERT_TRUE(save_standard("ZBSTD1.DEW", o, {}, &err));
    }
  }
  EXPECT_GT(failures, 2);
  // At most one round may end with the new file, from a failure after the rename.
  EXPECT_GE(old_kept, failures - 1);
  EXPECT_NE(after, before);
  faults.fail_nth(0);
  // The completed save wrote the changed type "A", and it loads.
  std::optional<ReportOptions> back = load_standard("ZBSTD1.DEW", offer());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->type, "A");
}

TEST_F(ReportOptionsTest, ModuleFlags) {
  // WYDLIBSUM sets the flag and answers the previous value; called with no argument it only
  // answers the current one.
  EXPECT_FALSE(WYDLIBSUM(true));
  EXPECT_TRUE(WYDLIBSUM());
  EXPECT_TRUE(WYDLIBSUM(false));
  // SETFONT answers the previous font and sets the given one: "N" at first, "N" again when setting
  // "T", then "T" when setting "N".
  EXPECT_EQ(SETFONT().str(), "N");
  EXPECT_EQ(SETFONT(Value("T")).str(), "N");
  EXPECT_EQ(SETFONT(Value("N")).str(), "T");
  Value lines = Value::array({Value("a")});
  // JAKIFILTR stores a copy of the lines and answers the previous value (NIL here); growing the
  // original afterwards leaves the copy at one line, and false clears it.
  EXPECT_TRUE(JAKIFILTR(lines).is_nil());
  lines.items().push_back(Value("b"));
  EXPECT_EQ(JAKIFILTR().items().size(), 1u);  // a copy was kept
  JAKIFILTR(Value(false));
  EXPECT_TRUE(JAKIFILTR().is_nil());
}

}  // namespace
}  // namespace rpt
