/*
 * Reads the analytic segments of accounts from three dictionary tables. SLOWSPEC declares, for
 * each synthetic under a four-character key, its segments with start, length, dictionary code and
 * flags. SLOWDEF defines each dictionary's identifier, code length, description fields and
 * headings, and SLOWNIKI holds the entries by identifier and subaccount code. INFO_KONTA turns the
 * declarations into SegmentInfo rows sorted by start, and the other functions build from these the
 * account's info rows, the pick lists, the account picture and the joined name. Most functions
 * keep the selected area and the record place of the tables they move. The registration converts
 * between Value arrays and these structs, and reads screen variables such as R_KONTO, SS and INF.
 */
#include "fk/accounts/analytic_segments.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen_keeper.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/chart_check.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "fk/internal/settings.h"
#include "tables/timed_locks.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

dbf::WorkArea* spec_area() { return open_area("SLOWSPEC", [] { return OPENSSPE(); }); }
dbf::WorkArea* def_area() { return open_area("SLOWDEF", [] { return OPENSDEF(); }); }
dbf::WorkArea* dict_area() { return open_area("SLOWNIKI", [] { return OPENSLOW(); }); }

// Gives 0 when the field is missing, so an absent start or length reads as zero.
int num_field(dbf::WorkArea& a, std::string_view name) {
  Value v;
  return a.get(name, v) ? int(v.num_or(0)) : 0;
}
bool bool_field(dbf::WorkArea& a, std::string_view name) {
  Value v;
  return a.get(name, v) && v.bool_or(false);
}
std::string rtrimmed(dbf::WorkArea& a, std::string_view name) { return std::string(xb::rtrim(raw_field(a, name))); }

// The declarations' key of a synthetic; "" when it cannot have any.
std::string spec_key(std::string_view synthetic) {
  std::string synt(xb::rtrim(synthetic));
  // A synthetic that is blank or longer than four characters has no declarations. For example
  // "201" gives the key "201 ".
  if (synt.empty() || synt.size() > 4) return {};
  return xb::padr(synt, 4);
}

// Seeks the definition of dictionary code `code` (order 2).
bool seek_definition(dbf::WorkArea& def, const std::string& code) {
  // Leaves SLOWDEF in order 2, keyed by the upper-cased code padded to 8.
  if (code.empty() || def.order_count() < 2 || !def.set_order(2)) return false;
  return def.seek(Value(xb::pl_upper(xb::padr(code, 8))), false) && def.found() && !def.eof();
}

std::string entry_key(std::string_view ident, std::string_view code) {
  // For example, ident "kli" and code "0012" give "KLI" padded to 10 followed by "0012" padded to
  // 10. Only the identifier is upper-cased.
  return xb::pl_upper(xb::padr(xb::rtrim(ident), 10)) + xb::padr(code, 10);
}

// Seeks entry ident + code of SLOWNIKI (order 1).
bool seek_entry(dbf::WorkArea& dict, std::string_view ident, std::string_view code) {
  if (dict.order_count() < 1 || !dict.set_order(1)) return false;
  return dict.seek(Value(entry_key(ident, code)), false) && dict.found() && !dict.eof();
}

int width_for(int k) {
  int w = 0;
  // The width of each description field when k fields share the row from column 20.
  UST_SZER(k, 20, &w);
  return w;
}

void say(const std::string& text) { message_box(text); }

}  // namespace

// Reads the current SLOWDEF record, so callers seek the definition first. It counts the filled
// POLE2..POLE5 up to the first blank one. For example, with POLE2 and POLE3 filled and POLE4
// blank, the result is 3. With no record the result is 1.
int fields_in_use() {
  dbf::WorkArea* def = area_of("SLOWDEF");
  if (!def || def->eof()) return 1;
  int k = 1;
  for (int i = 2; i <= 5; ++i) {
    if (xb::blank_text(raw_field(*def, "POLE" + std::to_string(i)))) break;
    k = i;
  }
  return k;
}

std::vector<Segment> ROB_SA(std::string_view account, int length) {
  std::vector<Segment> out;
  for (const SegmentInfo& s : INFO_KONTA(xb::left(account, memsynt()), true, false))
    out.push_back({s.start, s.length, s.dictionary});
  // With no declarations, one plain segment covers the rest after the synthetic. For example,
  // MEMSYNT 3 and length 10 give {4, 7, false}.
  if (out.empty()) out.push_back({memsynt() + 1, length - memsynt(), false});
  return out;
}

std::vector<SegmentInfo> INFO_KONTA(std::string_view synthetic, bool all, bool with_width, int cursor) {
  std::vector<SegmentInfo> out;
  const std::string key = spec_key(synthetic);
  if (key.empty()) return out;
  KeepSelected keep;
  dbf::WorkArea* spec = spec_area();
  dbf::WorkArea* def = def_area();
  if (!spec || !def || spec->order_count() < 1) return out;
  KeepPlace keep_spec(*spec), keep_def(*def);
  if (!spec->set_order(1) || !spec->seek(Value(key), false) || !spec->found()) return out;
  // Walks the declarations while SYNT equals the key. A failed skip ends the walk.
  for (bool at = true; at && !spec->eof() && raw_field(*spec, "SYNT") == key; at = skip_checked(*spec)) {
    SegmentInfo s;
    s.code = rtrimmed(*spec, "SLOWNIK");
    s.start = num_field(*spec, "POZPOCZ");
    s.must_exist = bool_field(*spec, "KONTROLA");
    s.dictionary = bool_field(*spec, "JESTS");
    s.length = num_field(*spec, "DLUG");
    if (seek_definition(*def, s.code)) {
      s.ident = rtrimmed(*def, "IDENT");
      s.fields = fields_in_use();
      // A dictionary segment takes its length from the definition, not from the declaration.
      if (s.dictionary) s.length = num_field(*def, "DLUG");
    }
    if (with_width) s.width = width_for(s.fields);
    // With all false, only the segment starting at the cursor position is kept.
    if (all || s.start == cursor) out.push_back(std::move(s));
  }
  // The stable sort keeps declaration order among segments with the same start.
  std::stable_sort(out.begin(), out.end(), [](const SegmentInfo& a, const SegmentInfo& b) { return a.start < b.start; });
  return out;
}

std::array<std::optional<int>, 5> UST_SZER(int k, int start_column, int* width) {
  k = std::clamp(k, 1, 5);
  const int room = std::max(78 - start_column, 0);
  // For example, k=3 from column 20 gives room 58, width 19 and starts 20, 39 and 58. k=1 gives
  // min(31, 58) = 31. Entries past k stay empty.
  const int w = k == 1 ? std::min(31, room) : room / k;
  if (width) *width = w;
  std::array<std::optional<int>, 5> starts;
  for (int i = 0; i < k; ++i) starts[size_t(i)] = start_column + i * w;
  return starts;
}

std::array<std::optional<int>, 5> UST_SZER(const std::vector<SegmentInfo>& ss, int segment, int start_column,
                                           int* width) {
  // A segment number out of range falls back to one field.
  const int k = segment >= 1 && segment <= int(ss.size()) ? ss[size_t(segment - 1)].fields : 1;
  return UST_SZER(k, start_column, width);
}

// Reads SLOWNIKI's current record. Each OPISn is cut to width-1, and the pieces are joined with
// single spaces.
std::string entry_description(int k, int width) {
  dbf::WorkArea* dict = area_of("SLOWNIKI");
  if (!dict || dict->eof()) return {};
  std::string out;
  for (int i = 1; i <= k; ++i) {
    if (i > 1) out += ' ';
    out += xb::left(raw_field(*dict, "OPIS" + std::to_string(i)), std::max(width - 1, 0));
  }
  return out;
}

namespace {

// The code of segment `s` in the account.
std::string code_of(std::string_view account, const SegmentInfo& s) {
  // The start is 1-based; a start of 0 or less gives an empty code.
  return s.start >= 1 ? xb::substr(account, s.start, s.length) : std::string();
}

// The description of the account's code of a dictionary segment; nullopt
// when the code is not in the dictionary.
std::optional<std::string> found_description(std::string_view account, const SegmentInfo& s, int width,
                                             std::string* subkonto = nullptr) {
  dbf::WorkArea* dict = dict_area();
  if (!dict || s.ident.empty()) return std::nullopt;
  // Restores SLOWNIKI's place, so callers that walk it are not disturbed by the look-up.
  KeepPlace keep(*dict);
  if (!seek_entry(*dict, s.ident, code_of(account, s))) return std::nullopt;
  if (subkonto) *subkonto = rtrimmed(*dict, "SUBKONTO");
  return entry_description(s.fields, width);
}

}  // namespace

std::vector<InfoRow> TWORZ_TKON(std::string_view account, int length, bool with_width, int* szer) {
  const std::string synt = xb::left(account, memsynt());
  std::vector<SegmentInfo> ss = INFO_KONTA(synt, true, with_width);
  std::string head = std::string(xb::rtrim(synt));
  if (dbf::WorkArea* chart = open_area("DEFPLK", [] { return OPENDEFP(); })) {
    KeepPlace keep(*chart);
    if (chart->order_count() > 0 && chart->set_order(1) && chart->seek(Value(head), false) && chart->found() &&
        std::string(xb::alltrim(raw_field(*chart, "KONTO"))) == head)
      head = std::string(xb::alltrim(raw_field(*chart, "KONTO")));
  }
  std::vector<InfoRow> rows;
  size_t longest = 0;
  KeepSelected keep;
  for (const SegmentInfo& s : ss) {
    // At most five rows are built, and empty rows pad the list to five.
    if (rows.size() == 5) break;
    const std::string code = code_of(account, s);
    // For example, account "2010012345", MEMSYNT 3, length 10, and a segment at 4 of length 4 give
    // code "0012", 0 dots before and 10-4-4+1 = 3 dots after, so "2010012...". A segment at 8 of
    // length 3 gives "201....345".
    const int before = std::max(s.start - memsynt() - 1, 0);
    const int after = std::max(length - s.start - int(code.size()) + 1, 0);
    InfoRow r{head + xb::replicate(".", before) + code + xb::replicate(".", after), {}};
    if (s.dictionary)
      r.description = found_description(account, s, width_for(s.fields)).value_or("");
    else
      r.description = s.code;
    longest = std::max(longest, r.description.size());
    rows.push_back(std::move(r));
  }
  while (rows.size() < 5) rows.push_back({});
  // The window width is the longest description plus 19, capped at 78.
  if (szer) *szer = std::min(int(longest) + 19, 78);
  return rows;
}

InfoRow WYM_TKON(std::string_view account, const std::vector<SegmentInfo>& ss, int segment, int fill) {
  // Out of range gives an empty code and "Słownik niepodłączony.", padded to fill.
  if (segment < 1 || segment > int(ss.size())) return {"", xb::padr(xb::pl("Słownik niepodłączony."), fill)};
  const SegmentInfo& s = ss[size_t(segment - 1)];
  KeepSelected keep;
  if (s.dictionary) {
    std::string subkonto;
    if (std::optional<std::string> d = found_description(account, s, width_for(s.fields), &subkonto))
      return {subkonto, xb::padr(*d, fill)};
  }
  // When no entry is found, the row shows the account's own code. A missing entry shows a message,
  // a plain segment with a code shows 25 blanks, and a segment without a code shows "Słownik
  // niepodłączony.".
  std::string text;
  if (s.dictionary)
    text = xb::pl("Brak subkonta w słowniku ") + s.ident + ".";
  else if (!s.code.empty())
    text = xb::space(25);
  else
    text = xb::pl("Słownik niepodłączony.   ");
  // Padding to max(fill, size) never cuts the message.
  return {code_of(account, s), xb::padr(text, std::max(fill, int(text.size())))};
}

std::vector<InfoRow> TWORZ_SUB(const std::vector<SegmentInfo>& ss, int segment, std::string* heading) {
  std::vector<InfoRow> out;
  if (segment < 1 || segment > int(ss.size())) return out;
  const SegmentInfo& s = ss[size_t(segment - 1)];
  const int width = width_for(s.fields);
  KeepSelected keep;
  if (heading) {
    heading->clear();
    if (dbf::WorkArea* def = def_area()) {
      KeepPlace keep_def(*def);
      // The heading joins NAGL1..NAGLk of the definition, each cut to width-1.
      if (seek_definition(*def, s.code))
        for (int i = 1; i <= s.fields; ++i)
          *heading += (i > 1 ? " " : "") + xb::left(raw_field(*def, "NAGL" + std::to_string(i)), width - 1);
    }
  }
  dbf::WorkArea* dict = dict_area();
  if (!dict || s.ident.empty() || dict->order_count() < 1) return out;
  KeepPlace keep_dict(*dict);
  const std::string ident = xb::pl_upper(xb::padr(s.ident, 10));
  if (!dict->set_order(1) || !dict->seek(Value(ident), false) || !dict->found()) return out;
  for (bool at = true; at && !dict->eof() && xb::pl_upper(raw_field(*dict, "IDENT")) == ident;
       at = skip_checked(*dict)) {
    const std::string code = rtrimmed(*dict, "SUBKONTO");
    // Only entries whose trimmed code is exactly the segment's length are listed.
    if (int(code.size()) != s.length) continue;
    out.push_back({code, entry_description(s.fields, width)});
  }
  return out;
}

bool SSUBKONTO(std::string_view ident, std::string_view code, int mode, uint32_t edited) {
  // Codes containing "-" or "+" are rejected before any look-up.
  if (code.find_first_of("-+") != std::string_view::npos) {
    say(xb::pl("Błędny znak !"));
    return false;
  }
  KeepSelected keep;
  dbf::WorkArea* dict = dict_area();
  if (!dict) return false;
  KeepPlace place(*dict);
  // In mode 2 the record being edited (edited) may match itself without counting as a duplicate.
  if (seek_entry(*dict, ident, code) && !(mode == 2 && dict->recno() == edited)) {
    say(xb::pl("To subkonto już istnieje !"));
    return false;
  }
  return true;
}

bool RP_SL(const EntryRows& form, bool append) {
  KeepSelected keep;
  dbf::WorkArea* dict = dict_area();
  if (!dict) return false;
  dbf::WorkAreas::installed()->select_number(dict->number());
  // The whole dictionary file is locked for the check and the write, and it is unlocked at the end
  // on every path past the lock.
  if (!tables::LOCKFILE()) return false;
  bool exists;
  {
    KeepPlace place(*dict);
    exists = seek_entry(*dict, form[0], form[1]);
  }
  bool ok = false;
  if (exists) {
    say(xb::pl("To subkonto już istnieje !"));
  } else if (!append || tables::ADDREC(false, true)) {
    const char* names[] = {"IDENT", "SUBKONTO", "OPIS1", "OPIS2", "OPIS3", "OPIS4", "OPIS5"};
    ok = true;
    // The form fields go in order IDENT, SUBKONTO, OPIS1..OPIS5. Every put is tried even after one
    // fails, and ok records any failure.
    for (size_t i = 0; i < form.size(); ++i) ok = dict->put(names[i], Value(form[i])).is_ok() && ok;
    ok = dict->commit().is_ok() && ok;
  }
  dbf::checked("DBUNLOCK", [&] { return dict->unlock(); });
  return ok;
}

EntryRows US_SL(const SegmentInfo& s, std::string_view code) {
  EntryRows form;
  form[0] = xb::padr(s.ident, 10);
  // The code is cut to the segment length (10 when that is 0 or less) and padded to 10. The
  // descriptions are 30 blanks.
  form[1] = xb::padr(xb::left(code, s.length > 0 ? s.length : 10), 10);
  for (size_t i = 2; i < form.size(); ++i) form[i] = xb::space(30);
  return form;
}

std::string DOP_SUB(int row, int col, const std::vector<SegmentInfo>& ss, int segment, std::string_view code) {
  if (segment < 1 || segment > int(ss.size())) return {};
  const SegmentInfo& s = ss[size_t(segment - 1)];
  if (s.ident.empty()) return {};
  const std::string typed(xb::rtrim(code));
  // A blank code or an existing entry ends here with an empty result.
  if (typed.empty() || !SSUBKONTO(s.ident, typed, 1)) return {};
  EntryRows form = US_SL(s, typed);
  // The full program's entry form fills the descriptions; it ends with
  // Esc when its reading answers false.
  if (con::has_active_console()) {
    con::Console& c = con::active_console();
    // The whole screen is saved and restored around the entry form.
    const con::ScreenKeeper saved(c, 0, 0, 24, 79);
    call_if("SLOW_ASSIGN", {Value("D")});
    call_if("WYS_NAGL", {Value(row), Value(col)});
    const Value read = call_if("SLOW_GET", {Value("D")});
    if (read.is_bool() && !read.boolean()) return {};
  }
  return RP_SL(form) ? typed : std::string();
}

std::string DOD_NAZWA(const std::vector<InfoRow>& inf, const std::vector<SegmentInfo>& ss) {
  // Widths per field count. For k fields, each piece is w-1 characters long and starts at
  // (f-1)*width+1. For example, k=2 with width 29 takes d[1..19] and d[30..48].
  static const int kWidths[] = {31, 20, 13, 10, 8};
  const std::string missing = xb::pl("Brak subkonta w słowniku ");
  const std::string loose = xb::pl("Słownik niepodłączony.");
  std::string out;
  for (size_t i = 0; i < ss.size() && i < inf.size(); ++i) {
    const std::string& d = inf[i].description;
    // Rows with the missing-entry or unconnected message, and segments without a computed width,
    // add nothing.
    if (d.rfind(missing, 0) == 0 || d.rfind(loose, 0) == 0 || !ss[i].width) continue;
    const int k = std::clamp(ss[i].fields, 1, 5);
    const int w = kWidths[k - 1];
    std::vector<std::string> pieces = {xb::left(d, w - 1)};
    for (int f = 2; f <= k; ++f) pieces.push_back(xb::substr(d, (f - 1) * *ss[i].width + 1, w - 1));
    for (const std::string& p : pieces) {
      const std::string t(xb::alltrim(p));
      if (t.empty()) continue;
      out += (out.empty() ? "" : " ") + t;
    }
  }
  const int dl_n = var_int("DL_N", 40);
  // The joined name is cut and padded to DL_N, 40 by default.
  return xb::padr(xb::left(out, dl_n), dl_n);
}

std::string ROB_PICT(bool with_r, const std::vector<SegmentInfo>& ss) {
  std::string p = xb::replicate("#", memsynt());
  int next = memsynt() + 1;
  std::vector<SegmentInfo> sorted = ss;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (const SegmentInfo& s : sorted) {
    // Account characters between segments count as "#" without a separator.
    if (s.start > next) p += xb::replicate("#", s.start - next);
    // An overlap with the previous segment shortens this one, and a fully covered segment is
    // skipped. For example, MEMSYNT 3 with segments {4,2} and {8,3} gives "###-##", then "##" for
    // the gap, then "-###", so "###-####-###".
    const int len = s.length - std::max(next - s.start, 0);
    if (len <= 0) continue;
    p += "-" + xb::replicate("#", len);
    next = std::max(next, s.start) + len;
  }
  return with_r ? "@R " + p : p;
}

bool ROB_STRUKT(std::string& picture) {
  dbf::WorkArea* chart = area_of("DEFPLK");
  std::string synt;
  if (chart) {
    KeepPlace keep(*chart);
    // The synthetic comes from DEFPLK's current record, left blank when the chart is not open.
    // Then INFO_KONTA finds nothing, and the module default is used.
    synt = xb::left(raw_field(*chart, "KONTO"), memsynt());
  }
  std::vector<SegmentInfo> ss = INFO_KONTA(synt, true, false);
  if (ss.empty()) {
    const std::string d = UNI_STRU().picture;
    picture = d.size() > 3 ? d.substr(3) : std::string();
  } else {
    picture = ROB_PICT(false, ss);
  }
  // The result is true on every path.
  return true;
}

std::vector<DictionaryRow> ROBNAS(int mode) {
  std::vector<DictionaryRow> out;
  // Mode 1 puts a "new dictionary" row first. Mode 2 appends the code length, padded to two
  // characters, to each name.
  if (mode == 1) out.push_back({xb::pl(">>NOWY SŁOWNIK<<"), "NOWY$$$$", "NIDEN$$$$$", 0});
  KeepSelected keep;
  dbf::WorkArea* def = def_area();
  if (!def) return out;
  KeepPlace place(*def);
  if (def->order_count() > 0 && !def->set_order(1)) return out;
  for (bool at = top_checked(*def); at && !def->eof(); at = skip_checked(*def)) {
    DictionaryRow r{raw_field(*def, "NAZWAS"), raw_field(*def, "SLOWNIK"), raw_field(*def, "IDENT"),
                    num_field(*def, "DLUG")};
    if (mode == 2) r.name += xb::padl(std::to_string(r.length), 2);
    out.push_back(std::move(r));
  }
  return out;
}

std::optional<size_t> pick_line(int top, int left, int right, const std::string& heading,
                                const std::vector<std::string>& lines, size_t start, const std::string& footer) {
  if (!con::has_active_console() || lines.empty()) return std::nullopt;
  con::Console& c = con::active_console();
  left = std::clamp(left, 0, 77);
  right = std::clamp(right, left + 2, 79);
  const int inner = right - left - 1;
  // At most 14 lines are shown. A box that would pass row 24 is moved up. For example, top 15 with
  // 14 lines gives bottom 30, so top becomes 9 and bottom 24.
  int shown = int(std::min<size_t>(lines.size(), 14));
  int bottom = top + shown + 1;
  if (bottom > 24) top -= bottom - 24;
  if (top < 0) {
    top = 0;
    shown = std::min(shown, 23);
  }
  bottom = top + shown + 1;
  const con::ScreenKeeper saved(c, top, left, bottom, right);
  size_t cur = std::min(start, lines.size() - 1);
  size_t first = 0;
  const con::Attr normal = con::parse_color_pair("W/N").value_or(con::Attr{});
  const con::Attr selected = con::parse_color_pair("N/W").value_or(con::Attr{});
  // Stays empty on Esc; with no console or no lines, the function returns nothing at once.
  std::optional<size_t> answer;
  auto draw = [&] {
    // Scrolls the window so that the current line is always visible before drawing.
    if (cur < first) first = cur;
    if (cur >= first + size_t(shown)) first = cur - size_t(shown) + 1;
    c.box(top, left, bottom, right, con::kFrameDouble);
    c.write_at(top, left + 1, xb::left(heading, inner));
    if (!footer.empty()) c.write_at(bottom, left + 1, xb::left(footer, inner));
    for (int i = 0; i < shown; ++i) {
      const size_t n = first + size_t(i);
      const std::string text = n < lines.size() ? xb::padr(xb::left(lines[n], inner), inner) : xb::space(inner);
      c.write_at(top + 1 + i, left + 1, text, n == cur ? selected : normal);
    }
  };
  auto on_key = [&](const con::KeyEvent& k) {
    const int key = k.code;
    if (key == con::K_ESC) return con::Turn::End;
    if (key == con::K_ENTER) {
      answer = cur;
      return con::Turn::End;
    }
    if (key == con::K_UP && cur > 0) --cur;
    if (key == con::K_DOWN && cur + 1 < lines.size()) ++cur;
    // PgUp and PgDn move by one window height, clamped to the first and last line.
    if (key == con::K_PGUP) cur = cur > size_t(shown) ? cur - size_t(shown) : 0;
    if (key == con::K_PGDN) cur = std::min(cur + size_t(shown), lines.size() - 1);
    if (key == con::K_HOME || key == con::K_CTRL_PGUP) cur = 0;
    if (key == con::K_END || key == con::K_CTRL_PGDN) cur = lines.size() - 1;
    return con::Turn::Go;
  };
  con::ModalLoop loop;
  loop.draw = draw;
  loop.on_key = on_key;
  con::run_modal(c, loop);
  return answer;
}

std::string WYB_SLOWNAS(int mode, int column, std::optional<int> preselect, int top, std::string_view r_slownik) {
  const std::vector<DictionaryRow> rows = ROBNAS(mode);
  const std::string none = xb::space(8);
  if (rows.empty()) {
    say(xb::pl("Brak zdefiniowanych słowników !"));
    // Eight blanks mean no dictionary chosen, both here and on Esc.
    return none;
  }
  size_t start = 0;
  if (preselect) {
    // preselect is 1-based. Without it, the last row whose code matches R_SLOWNIK is highlighted.
    start = size_t(std::max(*preselect - 1, 0));
  } else {
    for (size_t i = 0; i < rows.size(); ++i)
      if (!r_slownik.empty() && xb::rtrim(rows[i].code) == xb::rtrim(r_slownik)) start = i;
  }
  std::vector<std::string> lines;
  for (const DictionaryRow& r : rows) lines.push_back(xb::padr(xb::left(r.name, 34), 36) + xb::padl(std::to_string(r.length), 2));
  std::optional<size_t> chosen =
      pick_line(top - 1, 29, 79, xb::pl("  NAZWA SŁOWNIKA               DŁUGOŚĆ SUBKONTA  "), lines, start,
                xb::pl("Enter-wybór  Esc-rezygnacja"));
  if (!chosen) return none;
  const DictionaryRow& r = rows[*chosen];
  // The column selects what is returned: 1 the name, 3 the identifier, 4 the length, and any other
  // value the code.
  switch (column) {
    case 1: return r.name;
    case 3: return r.ident;
    case 4: return std::to_string(r.length);
    default: return r.code;
  }
}

std::string WYB_SUBKONTO(const std::vector<SegmentInfo>& ss, int segment) {
  std::string heading;
  const std::vector<InfoRow> rows = TWORZ_SUB(ss, segment, &heading);
  // Empty rows also cover a segment out of range, so the index below is valid.
  if (rows.empty()) return {};
  const int length = ss[size_t(segment - 1)].length;
  const int code_width = std::max(length, 8);
  std::vector<std::string> lines;
  for (const InfoRow& r : rows) lines.push_back(xb::padr(r.text, code_width) + " " + r.description);
  // "Subkonto" plus code_width-7 blanks is code_width+1 characters wide, so the heading lines up
  // with the descriptions after the code column and its space.
  std::optional<size_t> chosen = pick_line(4, 1, 79, "Subkonto" + xb::space(code_width - 7) + heading, lines, 0,
                                           xb::pl("Słowniki"));
  return chosen ? rows[*chosen].text : std::string();
}

namespace {

// The lists as the routines reached by name see them: SA rows {start,
// length, is-dictionary}; SS rows {code, start, must-exist, length,
// identifier, width} (width NIL when not computed; left out on request);
// info rows {text, description}; ROBNAS rows {name, code, identifier,
// length}.
Value segments_value(const std::vector<Segment>& sa) {
  Value out = Value::array();
  for (const Segment& s : sa)
    out.items().push_back(Value::array({Value(s.start), Value(s.length), Value(s.dictionary)}));
  return out;
}

Value infos_value(const std::vector<SegmentInfo>& ss, bool width_element) {
  Value out = Value::array();
  for (const SegmentInfo& s : ss) {
    Value row = Value::array({Value(s.code), Value(s.start), Value(s.must_exist), Value(s.length), Value(s.ident)});
    if (width_element) row.items().push_back(s.width ? Value(*s.width) : Value());
    out.items().push_back(std::move(row));
  }
  return out;
}

Value rows_value(const std::vector<InfoRow>& rows) {
  Value out = Value::array();
  for (const InfoRow& r : rows) out.items().push_back(Value::array({Value(r.text), Value(r.description)}));
  return out;
}

// The SS rows of `v`.  What a row does not carry (whether its codes come
// from the dictionary, the description fields in use) is taken from the
// declarations of the account's synthetic, or, for a row they do not
// hold, from the row's dictionary definition.
std::vector<SegmentInfo> infos_of(const Value& v, std::string_view account) {
  // Rows that are not arrays are skipped. Missing elements read as NIL, so they become empty, zero
  // or false.
  std::vector<SegmentInfo> out;
  if (!v.is_array()) return out;
  const std::vector<SegmentInfo> declared = INFO_KONTA(xb::left(account, memsynt()), true, false);
  for (const Value& row : v.items()) {
    if (!row.is_array()) continue;
    auto at = [&](size_t i) { return i < row.items().size() ? row.items()[i] : Value(); };
    SegmentInfo s;
    s.code = std::string(xb::rtrim(at(0).str_or()));
    s.start = int(at(1).num_or(0));
    s.must_exist = at(2).bool_or(false);
    s.length = int(at(3).num_or(0));
    s.ident = std::string(xb::rtrim(at(4).str_or()));
    if (at(5).is_num()) s.width = int(at(5).num());
    // A row is matched to a declaration by start and code. Otherwise a row with an identifier is
    // treated as a dictionary segment, and its field count comes from its definition.
    auto same = std::find_if(declared.begin(), declared.end(),
                             [&](const SegmentInfo& d) { return d.start == s.start && d.code == s.code; });
    if (same != declared.end()) {
      s.dictionary = same->dictionary;
      s.fields = same->fields;
    } else if (!s.ident.empty()) {
      s.dictionary = true;
      KeepSelected keep;
      if (dbf::WorkArea* def = def_area()) {
        KeepPlace place(*def);
        if (seek_definition(*def, s.code)) s.fields = fields_in_use();
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// SS of the entry window: the variable SS, or all declarations of the
// account being built (R_KONTO) with their widths.
std::vector<SegmentInfo> window_infos(std::string_view account) {
  const Value ss = var_value("SS");
  if (ss.is_array()) return infos_of(ss, account);
  return INFO_KONTA(xb::left(account, memsynt()), true, true);
}

void set_if_visible(std::string_view name, Value v) {
  // Sets the variable only when it already exists, so no new variable is created.
  if (xb::memvar::find(name)) set_var(name, std::move(v));
}

// US_SL by name: the entry-form variables of the current dictionary entry
// (mode "A") or of a new entry of the current definition.
void fill_entry_form(std::string_view mode) {
  dbf::WorkArea* def = area_of("SLOWDEF");
  const bool def_here = def && !def->eof();
  if (xb::pl_upper(xb::alltrim(mode)) == "A") {
    dbf::WorkArea* dict = area_of("SLOWNIKI");
    const bool here = dict && !dict->eof();
    const int dlug = def_here ? num_field(*def, "DLUG") : 10;
    set_var("R_IDENT", Value(here ? raw_field(*dict, "IDENT") : xb::space(10)));
    // The code is cut to the definition's length, or to 10 when there is no definition or the
    // length is 0 or less.
    set_var("R_SUBKONTO", Value(here ? xb::left(raw_field(*dict, "SUBKONTO"), dlug > 0 ? dlug : 10) : std::string()));
    for (int i = 1; i <= 5; ++i) {
      const std::string f = "OPIS" + std::to_string(i);
      set_var("R_" + f, Value(here ? raw_field(*dict, f) : xb::space(30)));
    }
    return;
  }
  set_var("R_IDENT", Value(def_here ? raw_field(*def, "IDENT") : xb::space(10)));
  // A new entry's code comes from UST_SUBK when that routine exists.
  set_var("R_SUBKONTO", Value(call_if("UST_SUBK", {}, Value(std::string())).str_or()));
  for (int i = 1; i <= 5; ++i) set_var("R_OPIS" + std::to_string(i), Value(xb::space(30)));
}

}  // namespace

void register_analytic_segments() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("ROB_SA", [](Args a) {
    return segments_value(ROB_SA(xb::str_arg(a, 0), xb::int_arg(a, 1, dl_k())));
  });
  r::define("INFO_KONTA", [](Args a) {
    const bool all = xb::bool_arg(a, 1);
    // With all false, the cursor is the active form position plus one, so only the segment under
    // it is returned.
    const int cursor = all ? 0 : entry_form().active_pos + 1;
    // A boolean fourth argument leaves the width element out of each row.
    return infos_value(INFO_KONTA(xb::str_arg(a, 0), all, xb::bool_arg(a, 2), cursor), !xb::arg(a, 3).is_bool());
  });
  r::define("TWORZ_TKON", [](Args a) {
    int szer = 0;
    const std::vector<InfoRow> rows = TWORZ_TKON(xb::str_arg(a, 0), xb::int_arg(a, 1, dl_k()), xb::bool_arg(a, 2), &szer);
    set_if_visible("SZER", Value(szer));
    return rows_value(rows);
  });
  r::define("WYM_TKON", [](Args a) {
    const std::string account = xb::str_arg(a, 0);
    const InfoRow row = WYM_TKON(account, window_infos(account), xb::int_arg(a, 1, 1));
    return Value::array({Value(row.text), Value(row.description)});
  });
  r::define("TWORZ_SUB", [](Args a) {
    std::string heading;
    const std::vector<InfoRow> rows = TWORZ_SUB(window_infos(var_text("R_KONTO")), xb::int_arg(a, 1, 1), &heading);
    xb::set_ref(a, 2, Value(heading));
    return rows_value(rows);
  });
  r::define("WYB_SUBKONTO", [](Args a) {
    const std::string account = var_text("R_KONTO");
    // A numeric argument picks that segment from the window's list. Otherwise only the segment
    // under the cursor is read, and it is segment 1.
    if (xb::arg(a, 0).is_num()) return Value(WYB_SUBKONTO(window_infos(account), xb::int_arg(a, 0)));
    return Value(WYB_SUBKONTO(INFO_KONTA(xb::left(account, memsynt()), false, true, entry_form().active_pos + 1), 1));
  });
  r::define("US_SL", [](Args a) {
    fill_entry_form(xb::str_arg(a, 0));
    return Value();
  });
  r::define("DOP_SUB", [](Args a) {
    return Value(DOP_SUB(xb::int_arg(a, 0), xb::int_arg(a, 1), window_infos(var_text("R_KONTO")), xb::int_arg(a, 2, 1),
                         xb::str_arg(a, 3)));
  });
  r::define("RP_SL", [](Args a) {
    EntryRows form;
    const Value v = xb::arg(a, 0);
    if (!v.is_array()) return Value(false);
    for (size_t i = 0; i < form.size() && i < v.items().size(); ++i) form[i] = v.items()[i].str_or();
    return Value(RP_SL(form));
  });
  r::define("DOD_NAZWA", [](Args) {
    std::vector<InfoRow> inf;
    const Value v = var_value("INF");
    if (v.is_array())
      for (const Value& row : v.items())
        if (row.is_array() && row.items().size() >= 2 && inf.size() < 5)
          inf.push_back({row.items()[0].str_or(), row.items()[1].str_or()});
    return Value(DOD_NAZWA(inf, window_infos(var_text("R_KONTO"))));
  });
  r::define("ROB_PICT", [](Args a) {
    return Value(ROB_PICT(xb::bool_arg(a, 0), infos_of(xb::arg(a, 1), var_text("R_KONTO"))));
  });
  r::define("ROBNAS", [](Args a) {
    Value out = Value::array();
    for (const DictionaryRow& d : ROBNAS(xb::int_arg(a, 0, 1)))
      out.items().push_back(Value::array({Value(d.name), Value(d.code), Value(d.ident), Value(d.length)}));
    return out;
  });
  r::define("UST_SZER", [](Args a) {
    int width = 0;
    std::array<std::optional<int>, 5> starts;
    if (xb::arg(a, 0).is_num()) {
      std::vector<SegmentInfo> ss = INFO_KONTA(xb::left(var_text("R_KONTO"), memsynt()), true, false);
      starts = UST_SZER(ss, xb::int_arg(a, 0), xb::int_arg(a, 1, 20), &width);
    } else {
      starts = UST_SZER(fields_in_use(), xb::int_arg(a, 1, 20), &width);
    }
    xb::set_ref(a, 2, Value(width));
    Value out = Value::array();
    for (const auto& s : starts) out.items().push_back(s ? Value(*s) : Value());
    return out;
  });
  r::define("ROB_STRUKT", [](Args a) {
    std::string p;
    const bool ok = ROB_STRUKT(p);
    xb::set_ref(a, 0, Value(p));
    return Value(ok);
  });
  r::define("SSUBKONTO", [](Args a) {
    return Value(SSUBKONTO(xb::str_arg(a, 0), xb::str_arg(a, 1), xb::int_arg(a, 2, 1)));
  });
  // Always true.
  r::define("SOPIS", [](Args) { return Value(true); });
  r::define("WYB_SLOWNAS", [](Args a) {
    std::optional<int> pre;
    if (xb::arg(a, 2).is_num()) pre = xb::int_arg(a, 2);
    // The box's top row comes from WIEBR, 5 by default, and the preselected code from R_SLOWNIK.
    return Value(WYB_SLOWNAS(xb::int_arg(a, 0, 1), xb::int_arg(a, 1, 2), pre, var_int("WIEBR", 5),
                             var_text("R_SLOWNIK")));
  });
}

}  // namespace fk
