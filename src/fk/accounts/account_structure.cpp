/*
 * Derives account display patterns from the split positions MEMK1..MEMK5 and from the chart table
 * DEFPLK, formats amounts, writes opening balances and walks a group of records in the selected
 * work area. Chart look-ups for PIS_PICT and KZ_KRES go through chart_row_cached, which keeps one
 * row per prefix while the chart file's table, path, size and mtime stay the same;
 * forget_chart_patterns drops it. The group walk shares its state through the variables S_NAZPOL,
 * S_GRUP, S_POCZ, S_ZAK_OD and S_ZAK_DO: TOP_GRUP or TOP_GR_Z finds the first record, SKIP_GRUP or
 * SKIP_GR_Z moves on, and KON_GRUP clears them. register_account_structure exposes each function
 * as a routine by name, passing results back through by-reference arguments.
 */
#include "fk/accounts/account_structure.h"

#include <algorithm>
#include <map>
#include <optional>

#include "console/console.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/internal/settings.h"
#include "platform/file.h"
#include "tables/timed_locks.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/error.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Each position defaults to the account width, and a position at the width counts as no split (see
// IL_PODZK).
std::array<int, 5> split_positions() {
  const int w = account_width();
  return {var_int("MEMK1", w), var_int("MEMK2", w), var_int("MEMK3", w), var_int("MEMK4", w), var_int("MEMK5", w)};
}
// Pattern characters that stand for one account character; any other character, such as '-', is a
// separator.
bool is_account_char(char c) { return c == '#' || c == '0'; }

// Null when no work areas are installed or no open area carries the alias.
dbf::WorkArea* area_by_alias(std::string_view alias) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return nullptr;
  int n = areas->find_alias(alias);
  return n > 0 ? areas->area(n) : nullptr;
}

// Numbers come back as text 10 wide with no decimals; a failed read or any other type gives an
// empty string.
std::string text_of(dbf::WorkArea& a, std::string_view field) {
  Value v;
  if (!a.get(field, v)) return {};
  if (v.is_str()) return v.str();
  if (v.is_num()) return xb::str(v.num(), 10, 0);
  return {};
}

// The first chart record whose account begins with `prefix`: its KONTO,
// STRUKT, TYP_K and NAZWA.
struct ChartRow {
  std::string konto, strukt, typ, nazwa;
};
// KeepPlace restores the record the area was on, so callers keep their position; a failed order
// switch, seek or miss gives nullopt.
std::optional<ChartRow> chart_seek(dbf::WorkArea& a, std::string_view prefix) {
  KeepPlace keep(a);
  if (a.order_count() > 0 && !order_checked(a, 1)) return std::nullopt;
  if (!a.seek(Value(std::string(prefix)), false) || !a.found() || a.eof()) return std::nullopt;
  return ChartRow{text_of(a, "KONTO"), text_of(a, "STRUKT"), text_of(a, "TYP_K"), text_of(a, "NAZWA")};
}

// The chart's patterns by first-level account, kept while the chart's file
// is unchanged.
struct ChartCache {
  // Table pointer, path, size and mtime identify the chart file the rows were read from; any
  // difference empties the rows.
  const dbf::Table* table = nullptr;
  std::string path;
  plat::FileInfo info;
  // Misses (nullopt) are stored too, so an undefined prefix is not sought again.
  std::map<std::string, std::optional<ChartRow>> rows;
};
ChartCache& chart_cache() {
  static ChartCache c;
  return c;
}

// The file is stat'ed on every call; when stat fails the cache is emptied and left unfilled, so
// every such call seeks.
std::optional<ChartRow> chart_row_cached(dbf::WorkArea& a, const std::string& prefix) {
  ChartCache& c = chart_cache();
  plat::FileInfo info;
  const std::string path = a.table()->path();
  bool stat_ok = plat::fs().stat(path, &info).is_ok();
  if (!stat_ok || c.table != a.table() || c.path != path || c.info.size != info.size ||
      c.info.mtime != info.mtime) {
    c.rows.clear();
    c.table = a.table();
    c.path = path;
    c.info = info;
  }
  auto it = c.rows.find(prefix);
  if (it != c.rows.end()) return it->second;
  std::optional<ChartRow> row = chart_seek(a, prefix);
  // Stored only with a good stat, since without size and mtime a later change could not be
  // detected.
  if (stat_ok) c.rows.emplace(prefix, row);
  return row;
}

std::string pad(std::string_view s, int width) { return xb::padr(s, width); }

}  // namespace

// ---------------------------------------------------------------- structure

std::string FORMKONTO(const std::array<int, 5>& k, int width, std::string_view fill) {
  // Fills `width` characters with the first character of `fill` ("X" when empty) and inserts '-'
  // at each split position below the width, largest first so earlier inserts do not shift later
  // ones. Example: positions {3,5,8,8,8}, width 8, fill "#" gives "###-##-###"; the three 8s add
  // nothing. Equal positions below the width each add a dash, and negative positions are skipped.
  if (width < 0) width = 0;
  std::string s = xb::replicate(fill.empty() ? std::string_view("X") : fill.substr(0, 1), width);
  std::array<int, 5> p = k;
  std::sort(p.begin(), p.end());
  // Smallest position at or past the width: no splits, plain fill.
  if (p[0] >= width) return s;
  for (int i = 4; i >= 0; --i)
    if (width > p[size_t(i)] && p[size_t(i)] >= 0) s.insert(size_t(std::min<int>(p[size_t(i)], int(s.size()))), "-");
  return s;
}

// Example with account width 8: positions {3,5,8,8,8} over width 12 give "###-##-###---####"; the
// cut to 12 and dropping trailing dashes leave "###-##-###", so the picture is "@R ###-##-###" and
// first is 3.
DefaultStructure UNI_STRU() {
  const std::array<int, 5> k = split_positions();
  const int w = account_width() + 4;
  std::string pattern(xb::rtrim(FORMKONTO(k, w, "#")));
  pattern = pattern.substr(0, size_t(std::max(w, 0)));
  while (!pattern.empty() && pattern.back() == '-') pattern.pop_back();
  return {*std::min_element(k.begin(), k.end()), "@R " + pattern};
}

// Counts split positions below the account width; {3,5,8,8,8} with width 8 gives 2.
int IL_PODZK() {
  int n = 0;
  for (int k : split_positions()) n += k < account_width() ? 1 : 0;
  return n;
}

int pattern_length(std::string_view pattern) {
  return int(std::count_if(pattern.begin(), pattern.end(), is_account_char));
}

// A pattern with fewer account characters than `length` is replaced by the default picture without
// its "@R " prefix. The pattern is then cut after its length-th account character and padded to
// width plus 4; the count of account characters left is returned. Example: "###-##-###" with
// length 4 becomes "###-#", returning 4; a length of zero or less leaves it blank.
int MOD_DLSTRUK(std::string& pattern, std::string_view default_picture, int length) {
  if (length > pattern_length(pattern)) {
    std::string_view d = default_picture;
    if (d.substr(0, 3) == "@R ") d.remove_prefix(3);
    pattern = std::string(d);
  }
  int seen = 0;
  size_t cut = pattern.size();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (is_account_char(pattern[i]) && ++seen == length) {
      cut = i + 1;
      break;
    }
  }
  if (length <= 0) cut = 0;
  pattern = pad(pattern.substr(0, cut), account_width() + 4);
  return pattern_length(pattern);
}

// With `count` it returns the padded picture and the number of account characters; with neither
// pointer only the picture; with `account_text` the picture is fitted to the typed account and the
// account is cut to that number of characters.
std::string XRYS_PICT(std::string_view pattern_in, int* count, std::string* account_text) {
  const int w = account_width() + 4;
  const std::string pattern = std::string(xb::rtrim(pattern_in));
  const int n = pattern_length(pattern);
  if (count) {
    *count = n;
    return "@R " + pad(pattern, w);
  }
  if (!account_text) return "@R " + pad(pattern, w);
  const std::string typed(xb::rtrim(*account_text));
  bool longer = false;
  // Any non-'0' character typed past the pattern's account characters makes the account longer
  // than the pattern, so the picture is widened with '#' to the account width.
  for (size_t i = size_t(n); i < typed.size(); ++i) longer = longer || typed[i] != '0';
  if (longer) return "@R " + pad(pattern + xb::replicate("#", std::max(account_width() - n, 0)), w);
  const std::string trimmed(xb::alltrim(*account_text));
  const int len = int(trimmed.size());
  int hashes = 0, dashes = 0, stop = len + 1;
  // Finds the pattern position of the len-th account character and counts dashes on the way.
  // Example: "###-##-###" with "3011" stops at position 5 after one dash, so the cut at 6 gives
  // "@R ###-##". When the pattern runs out first, stop stays len + 1.
  for (int p = 1; p <= len && p <= int(pattern.size()); ++p) {
    const char c = pattern[size_t(p - 1)];
    if (c == '-') ++dashes;
    if (is_account_char(c) && ++hashes == len) {
      stop = p;
      break;
    }
  }
  *account_text = pad(typed.substr(0, size_t(n)), w);
  return "@R " + pad(pattern.substr(0, std::min(pattern.size(), size_t(stop + dashes))), w);
}

void forget_chart_patterns() { chart_cache() = ChartCache(); }

// Without an open DEFPLK, OPENDEFP is tried; a failure reported by guarded counts as not opened.
// The area selected before is selected again, and the default picture is returned when the chart
// still cannot be used.
std::string PIS_PICT(std::string& account, int* count) {
  const DefaultStructure d = UNI_STRU();
  dbf::WorkArea* a = area_by_alias("DEFPLK");
  if (!a) {
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    const int selected = areas ? areas->selected() : 0;
    bool opened = false;
    if (xb::guarded([&] { opened = OPENDEFP(); })) opened = false;
    if (areas && selected > 0) areas->select_number(selected);
    a = opened ? area_by_alias("DEFPLK") : nullptr;
    if (!a) return d.picture;
  }
  // The chart row is found by the account's first characters, as many as the smallest split
  // position.
  std::optional<ChartRow> row = chart_row_cached(*a, account.substr(0, size_t(std::max(d.first, 0))));
  if (!row) return d.picture;
  if (count) return XRYS_PICT(row->strukt, count, nullptr);
  return XRYS_PICT(row->strukt, nullptr, &account);
}

// The picture comes from the chart row, or the default picture when there is none; the result is
// padded to width plus 4.
std::string K2S(std::string_view account) {
  std::string acc(xb::alltrim(account));
  const std::string picture = PIS_PICT(acc);
  return pad(xb::transform(Value(acc), picture), account_width() + 4);
}

// Rewrites the account in dashed form, one piece per run of account characters before each '-' of
// the chart pattern (the default picture when STRUKT has none). The row is found by the first
// MEMSYNT characters. Example: "###-##-###" and "30112" give "301-12", padded to the account
// width. False, with the account unchanged, when DEFPLK is not open or has no row.
bool KZ_KRES(std::string& account) {
  dbf::WorkArea* a = area_by_alias("DEFPLK");
  if (!a) return false;
  const int synt = var_int("MEMSYNT", 0);
  std::optional<ChartRow> row = chart_row_cached(*a, account.substr(0, size_t(std::max(synt, 0))));
  if (!row) return false;
  std::string pattern(xb::rtrim(row->strukt));
  if (pattern_length(pattern) == 0) pattern = UNI_STRU().picture.substr(3);
  std::string out;
  size_t from = 0;
  int piece = 0;
  for (char c : pattern) {
    if (is_account_char(c)) {
      ++piece;
      continue;
    }
    if (c != '-') continue;
    // A blank rest of the account ends the pieces, so no empty trailing pieces are added.
    if (from >= account.size() || xb::blank_text(account.substr(from))) break;
    if (!out.empty()) out += '-';
    out += account.substr(from, size_t(piece));
    from += size_t(piece);
    piece = 0;
    if (from >= account.size() || xb::blank_text(account.substr(from))) break;
  }
  // The piece after the pattern's last "-" is the rest of the account: the
  // dashed form keeps every character, so two accounts never read alike.
  if (from < account.size() && !xb::blank_text(account.substr(from))) {
    if (!out.empty()) out += '-';
    out += std::string(xb::rtrim(account.substr(from)));
  }
  // Padded, never cut: the dashes make the text longer than the account.
  account = int(out.size()) < account_width() ? pad(out, account_width()) : out;
  return true;
}

bool SPR_KR(int n, std::string_view account) {
  // The shortest defined prefix decides, not the longest one that the
  // settlement flag of the posting screens reads (ROZRACH): a settlement
  // synthetic keeps its analytic accounts settlements.
  dbf::WorkArea* a = area_by_alias("DEFPLK");
  if (!a) return false;
  const int synt = var_int("MEMSYNT", 0);
  // Seeks growing prefixes starting at n (at least 1), uncached. It stops once the prefix reaches
  // MEMSYNT or the account's length, or when the found chart account is no longer than the prefix.
  // Example: MEMSYNT 3, "20101", chart "201": "2" and "20" find "201" and go on; at 3 TYP_K of
  // "201" decides. A miss at any step gives false.
  for (n = std::max(n, 1);; ++n) {
    std::optional<ChartRow> row = chart_seek(*a, account.substr(0, std::min(account.size(), size_t(n))));
    if (!row) return false;
    if (n >= synt || n >= int(account.size())) return xb::alltrim(row->typ) == "R";
    if (int(xb::alltrim(row->konto).size()) <= n) return xb::alltrim(row->typ) == "R";
  }
}

// ------------------------------------------------------------------ amounts

bool amounts_have_grosze() {
  // A positive year before 1995 in ARCHROK reads MEMGR, any other (blank or non-numeric included)
  // reads MEMGRDEN; true when the flag starts with T or t.
  const std::string year = var_text("ARCHROK").substr(0, 4);
  const double y = xb::val(year).v;
  const std::string flag = var_text(y > 0 && y < 1995 ? "MEMGR" : "MEMGRDEN");
  return !flag.empty() && (flag[0] == 'T' || flag[0] == 't');
}

std::string N2STR(double amount) {
  // Both pictures are 18 wide; the leading space keeps the whole-number one as wide as the one
  // with decimals.
  return xb::transform(Value(amount), amounts_have_grosze() ? "999,999,999,999.99" : " 99999,999,999,999");
}
std::string N2STR_KROT(double amount) {
  // Both pictures are 17 wide.
  return xb::transform(Value(amount), amounts_have_grosze() ? "999999,999,999.99" : "99999,999,999,999");
}
std::string N2DEN(double amount) { return xb::transform(Value(amount), "9,999,999,999.99"); }
std::string K2ST(double amount) { return xb::transform(Value(amount), "999999,999,999.99"); }

std::string UST_PICT(int width, std::string_view fill, bool year_picture) {
  // The year picture ignores width and fill.
  if (year_picture) return amounts_have_grosze() ? "999,999,999,999.99" : " 99999,999,999,999";
  const std::string f = fill.empty() ? std::string("9") : std::string(fill.substr(0, 1));
  // The result is `width` characters; width 10 gives "999999" plus "9.99", or "999999999" plus "9"
  // without decimals.
  return amounts_have_grosze() ? xb::replicate(f, std::max(width - 4, 0)) + "9.99"
                               : xb::replicate(f, std::max(width - 1, 0)) + "9";
}

// ---------------------------------------------------------- opening balance

bool PISZ_BO(double amount, bool clear_other) {
  // Writes to the selected area: a positive amount into BOWN, a negative one as its absolute value
  // into BOMA, zero into BOWN. With clear_other the other field is zeroed, and nothing is written
  // unless LOCKFILE succeeds.
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas || !areas->selected_area().in_use()) return false;
  dbf::WorkArea& a = areas->selected_area();
  if (!tables::LOCKFILE()) return false;
  bool ok = true;
  // put runs before `&& ok`, so each field is still written after an earlier failure; ok keeps the
  // first failure.
  auto put = [&](const char* f, double v) { ok = a.put(f, Value::num(v, 17, 2)).is_ok() && ok; };
  if (amount > 0) {
    put("BOWN", amount);
    if (clear_other) put("BOMA", 0);
  } else if (amount < 0) {
    put("BOMA", -amount);
    if (clear_other) put("BOWN", 0);
  } else {
    put("BOWN", 0);
    if (clear_other) put("BOMA", 0);
  }
  ok = a.commit().is_ok() && ok;
  // Unlocks even after failed puts or commit.
  dbf::checked("DBUNLOCK", [&] { return a.unlock(); });
  return ok;
}

bool ROB_BO(double amount) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return false;
  const int before = areas->selected();
  // Gives up only when selecting answers 0 and no area has the alias KSO.
  if (areas->select_alias("KSO") == 0 && areas->find_alias("KSO") <= 0) return false;
  bool ok = PISZ_BO(amount, true);
  areas->select_number(before);
  return ok;
}

// ------------------------------------------------------------ group filters

GroupKey group_key_rule(std::string_view key_in, std::string_view field, bool compact) {
  // Example: key "20?1?" on KONTO, compact, gives prefix "20", group "20?1" and condition
  // substr(KONTO,1,2)="20".and.substr(KONTO,4,1)="1". Positions are 1-based; an empty or all-'?'
  // key gives group "" and ".t.".
  const std::string key(xb::alltrim(key_in));
  GroupKey g;
  const size_t q = key.find('?');
  g.prefix = key.substr(0, q);
  const size_t last = key.find_last_not_of('?');
  g.group = last == std::string::npos ? std::string() : key.substr(0, last + 1);
  for (size_t i = 0; i < key.size();) {
    if (key[i] == '?') {
      ++i;
      continue;
    }
    size_t j = key.find('?', i);
    if (j == std::string::npos) j = key.size();
    const std::string pos = std::to_string(i + 1), len = std::to_string(j - i);
    if (!g.condition.empty()) g.condition += ".and.";
    const std::string run = "\"" + key.substr(i, j - i) + "\"";
    g.condition += compact ? "substr(" + std::string(field) + "," + pos + "," + len + ")=" + run
                           : "substr (" + std::string(field) + "," + pos + "," + len + ")  = " + run;
    i = j;
  }
  if (g.condition.empty()) g.condition = ".t.";
  return g;
}

std::string P_GRUP(std::string_view key, std::string_view field, std::string* group) {
  GroupKey g = group_key_rule(key, field, false);
  if (group) *group = g.group;
  // An empty group means no constraint, answered with an empty condition.
  return g.group.empty() ? std::string() : g.condition;
}

// '?' matches any character, even past the value's end; a value longer than the group still
// matches, and an empty group matches anything.
bool group_matches(std::string_view group, std::string_view value) {
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] != '?' && (i >= value.size() || value[i] != group[i])) return false;
  return true;
}

// Takes "ALIAS->NAME"; the FIELD alias or an alias with no open area reads the selected area, and
// an area not in use gives "".
std::string field_text(std::string_view field) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return {};
  std::string name(xb::alltrim(field));
  dbf::WorkArea* a = &areas->selected_area();
  if (size_t arrow = name.find("->"); arrow != std::string::npos) {
    std::string alias(xb::alltrim(name.substr(0, arrow)));
    name = std::string(xb::alltrim(name.substr(arrow + 2)));
    if (xb::pl_upper(alias) != "FIELD") {
      dbf::WorkArea* other = area_by_alias(alias);
      if (other) a = other;
    }
  }
  return a->in_use() ? text_of(*a, name) : std::string();
}

namespace {

// The value under test is the field named by S_NAZPOL.
std::string filtered_value() { return field_text(var_text("S_NAZPOL")); }

// Assumes installed work areas; each caller checks that first.
dbf::WorkArea& current_area() { return dbf::WorkAreas::installed()->selected_area(); }

bool condition_holds() { return group_matches(var_text("S_GRUP"), filtered_value()); }

// Compares only as many leading characters as the bound has, so S_ZAK_OD and S_ZAK_DO act as
// prefixes.
int cmp_prefix(const std::string& bound) {
  return xb::pl_compare(filtered_value().substr(0, bound.size()), bound);
}

// The end of the group: past the last record.  A failed move is raised
// (the run's error handler shows and logs it) and ends the group all the
// same: its callers answer "no more records".
void go_end(dbf::WorkArea& a) { end_checked(a); }

// Moves on until a record of the group, the end, or a failed move (raised
// and answered false: the walk stops there).
bool skip_to_group(dbf::WorkArea& a) {
  while (!a.eof() && !condition_holds())
    if (!skip_checked(a)) return false;
  return true;
}

// Sets exact for its lifetime and restores both exact and soft_seek as they were on entry.
struct ExactScope {
  explicit ExactScope(bool on) : saved(xb::settings().exact), soft(xb::settings().soft_seek) {
    xb::settings().exact = on;
  }
  ~ExactScope() {
    xb::settings().exact = saved;
    xb::settings().soft_seek = soft;
  }
  bool saved, soft;
};

// SKIP_GRUP's step; false after a failed move (raised), which ends a walk.
bool skip_group() {
  // Moves at least one record, then on until a group record or the end. Once the value stops
  // beginning with S_POCZ, the walk goes to the end instead of reading on.
  ExactScope exact(false);
  dbf::WorkArea& a = current_area();
  const std::string pocz = var_text("S_POCZ");
  while (!a.eof()) {
    if (!skip_checked(a)) return false;
    if (a.eof() || condition_holds()) break;
    if (!pocz.empty() && filtered_value().substr(0, pocz.size()) != pocz) {
      go_end(a);
      break;
    }
  }
  return true;
}

}  // namespace

bool TOP_GRUP() {
  if (!dbf::WorkAreas::installed()) return false;
  ExactScope exact(true);
  dbf::WorkArea& a = current_area();
  const std::string pocz = var_text("S_POCZ");
  // Seeks S_POCZ when set, otherwise goes to the top, then on to the first group record; false
  // when none is left.
  const bool at = pocz.empty() ? top_checked(a) : dbf::checked("DBSEEK", [&] { return a.seek(Value(pocz), true); });
  return at && skip_to_group(a) && !a.eof();
}

bool TOP_GR_Z() {
  if (!dbf::WorkAreas::installed()) return false;
  ExactScope exact(true);
  dbf::WorkArea& a = current_area();
  // Clears the area's filter before positioning.
  a.clear_filter();
  const std::string pocz = var_text("S_POCZ"), od(xb::rtrim(var_text("S_ZAK_OD"))),
                    doo(xb::rtrim(var_text("S_ZAK_DO")));
  if (pocz.empty() && od.empty()) {
    if (!top_checked(a) || !skip_to_group(a) || a.eof()) return false;
  } else {
    // The start is the larger of S_POCZ and S_ZAK_OD; with "20" and "201" the seek goes to "201".
    const std::string from = xb::pl_compare(pocz, od) >= 0 ? pocz : od;
    if (!dbf::checked("DBSEEK", [&] { return a.seek(Value(from), true); }) || !skip_to_group(a)) return false;
    if (a.eof() || (!doo.empty() && cmp_prefix(doo) > 0)) return false;
  }
  if (!od.empty()) {
    // Steps past records whose prefix sorts below S_ZAK_OD.
    while (!a.eof() && cmp_prefix(od) < 0)
      if (!skip_group()) return false;
    if (a.eof()) return false;
  }
  // A first record past S_ZAK_DO ends the walk at the end of the area.
  if (!doo.empty() && cmp_prefix(doo) > 0) {
    go_end(a);
    return false;
  }
  return true;
}

void SKIP_GRUP() {
  if (dbf::WorkAreas::installed()) skip_group();
}

void SKIP_GR_Z() {
  if (!dbf::WorkAreas::installed()) return;
  // skip_group sets exact off for its own move; this scope governs the bound check afterwards.
  ExactScope exact(true);
  SKIP_GRUP();
  dbf::WorkArea& a = current_area();
  const std::string doo(xb::rtrim(var_text("S_ZAK_DO")));
  // A record past the upper bound ends the walk at the end of the area.
  if (!a.eof() && !doo.empty() && cmp_prefix(doo) > 0) go_end(a);
}

void KON_GRUP() {
  set_var("S_NAZPOL", Value(""));
  // S_WARUN gets ".T.", a condition that always holds.
  set_var("S_WARUN", Value(".T."));
  set_var("S_POCZ", Value(""));
  set_var("S_GRUP", Value(""));
  set_var("S_ZAK_OD", Value(""));
  set_var("S_ZAK_DO", Value(""));
}

void EZAKRES(int row, int col, int right_col) {
  con::Console& c = con::active_console();
  const std::string od(xb::rtrim(var_text("S_ZAK_OD"))), doo(xb::rtrim(var_text("S_ZAK_DO")));
  if (od.empty() && doo.empty()) {
    // Without a range both rows are cleared.
    c.clear(row, col, row + 1, right_col);
    return;
  }
  c.say(row, col, "Zakres ");
  if (!od.empty()) c.say(row, col + 7, "od " + od);
  // col + 7 is just past "Zakres "; "do" takes the row under "od", or the first row when there is
  // no lower bound.
  if (!doo.empty()) c.say(od.empty() ? row : row + 1, col + 7, "do " + doo);
}

std::string SKOK_NKSO(std::string_view account, std::string_view dflt) {
  // Looks the account up in KSO by its first order and answers NAZWA only on an exact match after
  // trimming; the record position is restored, and dflt covers any failure.
  dbf::WorkArea* a = area_by_alias("KSO");
  if (!a) return std::string(dflt);
  KeepPlace keep(*a);
  const std::string acc(xb::rtrim(account));
  if (a->order_count() > 0 && !order_checked(*a, 1)) return std::string(dflt);
  if (a->seek(Value(acc), false) && a->found() && !a->eof() && xb::rtrim(text_of(*a, "KONTO")) == acc)
    return std::string(xb::alltrim(text_of(*a, "NAZWA")));
  return std::string(dflt);
}

std::string SKOK_NAZ(std::string_view account, std::string_view dflt) {
  // Uncached seek; a prefix hit on a longer chart account answers dflt.
  dbf::WorkArea* a = area_by_alias("DEFPLK");
  if (!a) return std::string(dflt);
  const std::string acc(xb::alltrim(account));
  std::optional<ChartRow> row = chart_seek(*a, acc);
  if (row && xb::alltrim(row->konto) == acc) return std::string(xb::alltrim(row->nazwa));
  return std::string(dflt);
}

// ----------------------------------------------------------- control levels

void SORTPROC(std::array<int, 5>& levels) { std::sort(levels.begin(), levels.end(), std::greater<int>()); }

std::string level_error(const std::array<int, 5>& levels, int index, int group_width) {
  // Checks one level: within 0..account width, not below group_width unless zero, and not equal to
  // a later non-zero level. The message names that level 1-based; empty when it passes.
  const int v = levels[size_t(index)];
  if (v < 0 || v > account_width()) return xb::pl("Błędnie podane stopnie kontroli!");
  if (v != 0 && v < group_width)
    return xb::pl("Ilość znaków stopni kontroli;jest mniejsza od ilości znaków grupy kont");
  for (int j = index + 1; j < 5; ++j)
    if (v != 0 && v == levels[size_t(j)])
      return xb::pl("Stopień kontroli pokrywa się ze stopniem ") + std::to_string(j + 1);
  return {};
}

std::string levels_error(const std::array<int, 5>& levels, int group_width) {
  // The first failing level's message wins; all five levels zero is also rejected.
  for (int i = 0; i < 5; ++i)
    if (std::string e = level_error(levels, i, group_width); !e.empty()) return e;
  if (std::all_of(levels.begin(), levels.end(), [](int v) { return v == 0; }))
    return xb::pl("Błędnie podane stopnie kontroli!");
  return {};
}

// ------------------------------------------------------------- registration

void register_account_structure() {
  namespace r = xb::routines;
  using xb::Args;
  // Arguments 0-4 are the positions, 5 the width and 6 the fill, which defaults to "X".
  r::define("FORMKONTO", [](Args a) {
    std::array<int, 5> k{};
    for (size_t i = 0; i < 5; ++i) k[i] = xb::int_arg(a, i);
    return Value(FORMKONTO(k, xb::int_arg(a, 5), xb::str_arg(a, 6, "X")));
  });
  // The first position and the picture come back through arguments 0 and 1.
  r::define("UNI_STRU", [](Args a) {
    DefaultStructure d = UNI_STRU();
    xb::set_ref(a, 0, Value(d.first));
    xb::set_ref(a, 1, Value(d.picture));
    return Value(true);
  });
  r::define("IL_PODZK", [](Args) { return Value(IL_PODZK()); });
  // The cut pattern goes back through argument 0.
  r::define("MOD_DLSTRUK", [](Args a) {
    std::string p = xb::str_arg(a, 0);
    int n = MOD_DLSTRUK(p, xb::str_arg(a, 1), xb::int_arg(a, 2));
    xb::set_ref(a, 0, Value(p));
    return Value(n);
  });
  // The pattern is argument 1; a number in argument 2 selects the count mode, otherwise a string
  // in argument 3 selects the account mode, checked in that order.
  r::define("XRYS_PICT", [](Args a) {
    const std::string pattern = xb::str_arg(a, 1);
    if (xb::arg(a, 2).is_num()) {
      int n = 0;
      std::string p = XRYS_PICT(pattern, &n, nullptr);
      xb::set_ref(a, 2, Value(n));
      return Value(p);
    }
    if (xb::arg(a, 3).is_str()) {
      std::string t = xb::arg(a, 3).str();
      std::string p = XRYS_PICT(pattern, nullptr, &t);
      xb::set_ref(a, 3, Value(t));
      return Value(p);
    }
    return Value(XRYS_PICT(pattern, nullptr, nullptr));
  });
  // With two or more arguments the count goes back through argument 1; otherwise the fitted
  // account goes back through argument 0.
  r::define("PIS_PICT", [](Args a) {
    std::string acc = xb::str_arg(a, 0);
    if (a.size() >= 2) {
      int n = 0;
      std::string p = PIS_PICT(acc, &n);
      xb::set_ref(a, 1, Value(n));
      return Value(p);
    }
    std::string p = PIS_PICT(acc);
    xb::set_ref(a, 0, Value(acc));
    return Value(p);
  });
  r::define("K2S", [](Args a) { return Value(K2S(xb::str_arg(a, 0))); });
  r::define("KZ_KRES", [](Args a) {
    std::string acc = xb::str_arg(a, 0);
    bool ok = KZ_KRES(acc);
    // The account is written back only on success.
    if (ok) xb::set_ref(a, 0, Value(acc));
    return Value(ok);
  });
  r::define("SPR_KR", [](Args a) { return Value(SPR_KR(xb::int_arg(a, 0, 1), xb::str_arg(a, 1))); });
  r::define("N2STR", [](Args a) { return Value(N2STR(xb::num_arg(a, 0))); });
  r::define("N2STR_KROT", [](Args a) { return Value(N2STR_KROT(xb::num_arg(a, 0))); });
  r::define("N2DEN", [](Args a) { return Value(N2DEN(xb::num_arg(a, 0))); });
  r::define("K2ST", [](Args a) { return Value(K2ST(xb::num_arg(a, 0))); });
  r::define("UST_PICT", [](Args a) {
    // Any third argument that is not nil selects the year picture.
    return Value(UST_PICT(xb::int_arg(a, 0), xb::str_arg(a, 1, "9"), a.size() >= 3 && !xb::arg(a, 2).is_nil()));
  });
  r::define("PISZ_BO", [](Args a) { return Value(PISZ_BO(xb::num_arg(a, 0), xb::bool_arg(a, 1))); });
  r::define("ROB_BO", [](Args a) { return Value(ROB_BO(xb::num_arg(a, 0))); });
  // P_GRUP(key, field, @group): the group comes back through the third
  // argument, never through a variable named by the caller.
  r::define("P_GRUP", [](Args a) {
    std::string group;
    std::string cond = P_GRUP(xb::str_arg(a, 0), xb::str_arg(a, 1), &group);
    xb::set_ref(a, 2, Value(group));
    return Value(cond);
  });
  r::define("TOP_GRUP", [](Args) { return Value(TOP_GRUP()); });
  r::define("TOP_GR_Z", [](Args) { return Value(TOP_GR_Z()); });
  r::define("SKIP_GRUP", [](Args) {
    SKIP_GRUP();
    return Value();
  });
  r::define("SKIP_GR_Z", [](Args) {
    SKIP_GR_Z();
    return Value();
  });
  r::define("KON_GRUP", [](Args) {
    KON_GRUP();
    return Value();
  });
  // Clears the same variables as KON_GRUP.
  r::define("KON_GR_Z", [](Args) {
    KON_GRUP();
    return Value();
  });
  r::define("EZAKRES", [](Args a) {
    // The right column defaults to 79.
    EZAKRES(xb::int_arg(a, 0), xb::int_arg(a, 1), xb::int_arg(a, 2, 79));
    return Value();
  });
  r::define("SKOK_NKSO", [](Args a) { return Value(SKOK_NKSO(xb::str_arg(a, 0), xb::str_arg(a, 1))); });
  r::define("SKOK_NAZ", [](Args a) { return Value(SKOK_NAZ(xb::str_arg(a, 0), xb::str_arg(a, 1))); });
  // Arguments 0-4 come back sorted from largest to smallest.
  r::define("SORTPROC", [](Args a) {
    std::array<int, 5> k{};
    for (size_t i = 0; i < 5; ++i) k[i] = xb::int_arg(a, i);
    SORTPROC(k);
    for (size_t i = 0; i < 5; ++i) xb::set_ref(a, i, Value(k[i]));
    return Value();
  });
}

}  // namespace fk
