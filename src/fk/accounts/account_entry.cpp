/*
 * Runs the account entry window. XWPISZ_KON opens the dictionary tables, loads an EntryWindow from
 * the account and draws it. It then either reads one get per segment plus the name, or only waits
 * for a key. WPISZ_SYNT loops around it: PgUp returns to editing the synthetic, and a check block
 * may reject the built account and reopen the window. While a window runs, ActiveWindow makes it
 * reachable through current_window(), which the by-name routines (SKOK2, PRZESKOK, SP_SUBK,
 * WEZ_SPIS) rely on when called from field blocks. Segment values are kept in r_sub and merged
 * into the account by built_account.
 */
#include "fk/accounts/account_entry.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "fk/accounts/account_lookups.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/chart_check.h"
#include "fk/accounts/dictionary_lists.h"
#include "fk/accounts/value_edit.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/internal/fields.h"
#include "console/screen_keeper.h"
#include "fk/internal/settings.h"
#include "ui/colors.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// DL_N, the length of the account name, defaults to 40.
int dl_n() { return var_int("DL_N", 40); }

// The window the field blocks act on; nullptr when no window is running.
EntryWindow*& current() {
  static EntryWindow* w = nullptr;
  return w;
}

// Makes a window the current one for its lifetime.
class ActiveWindow {
 public:
  // The previous window is saved, so a nested window hands control back to the outer one when it
  // ends.
  explicit ActiveWindow(EntryWindow& w) : prev_(current()) { current() = &w; }
  ~ActiveWindow() { current() = prev_; }
  ActiveWindow(const ActiveWindow&) = delete;
  ActiveWindow& operator=(const ActiveWindow&) = delete;

 private:
  EntryWindow* prev_;
};

std::string selected_alias() {
  dbf::WorkAreas* w = dbf::WorkAreas::installed();
  const int n = w ? w->selected() : 0;
  dbf::WorkArea* a = n > 0 ? w->area(n) : nullptr;
  // Answers "" when nothing is selected or the selected area has no table in use.
  return a && a->in_use() ? xb::pl_upper(std::string(a->alias())) : std::string();
}

// The SS entry of SA segment `segment` (1-based): the declaration starting
// at the same position.
const SegmentInfo* info_of(const EntryWindow& win, int segment) {
  if (segment < 1 || segment > int(win.sa.size())) return nullptr;
  const int start = win.sa[size_t(segment - 1)].start;
  for (const SegmentInfo& s : win.ss)
    if (s.start == start) return &s;
  return nullptr;
}

int info_index(const EntryWindow& win, const SegmentInfo* s) {
  // The 1-based position in ss that the dictionary routines take; 0 for nullptr.
  return s ? int(s - win.ss.data()) + 1 : 0;
}

void show(int row, int col, const std::string& text, std::optional<con::Attr> a = std::nullopt) {
  if (!con::has_active_console()) return;
  if (a) con::active_console().write_at(row, col, text, *a);
  else con::active_console().write_at(row, col, text);
}

// Cuts and pads to `width`; a negative width gives "".
std::string fit(const std::string& text, int width) { return xb::padr(xb::left(text, std::max(width, 0)), std::max(width, 0)); }

// The template of a picture (what follows its "@..." functions).
std::string picture_template(const std::string& picture) {
  // A picture without a leading '@' is all template. An '@' picture with no blank has none: "@R
  // 999-99" gives "999-99".
  if (picture.empty() || picture[0] != '@') return picture;
  const size_t blank = picture.find(' ');
  return blank == std::string::npos ? std::string() : picture.substr(blank + 1);
}

// The screen offset of account character `pos` (1-based) shown with the
// picture: literals of the template ("-") come before it.
int screen_offset(const std::string& picture, int pos) {
  const std::string t = picture_template(picture);
  int seen = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // The literals '-', '.' and '/' take screen columns but hold no account character.
    if (t[i] == '-' || t[i] == '.' || t[i] == '/') continue;
    // With template "999-99", position 4 is at offset 4, just past the dash.
    if (++seen == pos) return int(i);
  }
  // Past the template's last slot, offsets go on after every literal: "999-99" with pos 7 gives 6
  // + 1 = 7.
  return pos - 1 + std::max(int(t.size()) - seen, 0);
}

std::string shown_account(const std::string& account, const std::string& picture) {
  return picture.empty() ? account : xb::transform(Value(account), picture);
}

// The segment row's text: the info row's text with a "-" before every
// segment, or the synthetic and a "-" when the row has none.
std::string segment_text(const EntryWindow& win, int segment) {
  const size_t i = size_t(segment - 1);
  if (i < win.info.size() && !win.info[i].text.empty()) {
    const std::string pict = ROB_PICT(true, win.ss);
    const std::string& text = win.info[i].text;
    // Only as many characters as the picture has '#' slots go through it; any remainder is
    // appended unformatted.
    const size_t covered = size_t(std::count(pict.begin(), pict.end(), '#'));
    return xb::transform(Value(text.substr(0, std::min(covered, text.size()))), pict) +
           (covered < text.size() ? text.substr(covered) : std::string());
  }
  return win.synthetic() + "-";
}

// Keeps the window on the screen: rows from W - 2 to W + segments + 3,
// columns from column - 2 to column - 2 + SZER.
void place(EntryWindow& win) {
  const int n = int(win.sa.size());
  win.w = 10;
  // The frame must end by row 23: 12 segments with W 10 would reach 25, so W becomes max(2, 8) =
  // 8, which ends at 23.
  if (win.w + n + 3 > 23) win.w = std::max(2, 20 - n);
  // The width is kept within 59..78, and the column keeps the right edge (column - 2 + SZER) at 79
  // or less.
  win.szer = std::clamp(win.szer, 59, 78);
  win.column = std::clamp(win.column, 2, 81 - win.szer);
}

void draw(con::Console& c, EntryWindow& win) {
  const int n = int(win.sa.size());
  const con::Attr a(ui::color_attr("C_I1"));
  const int top = win.w - 2, left = win.column - 2, bottom = std::min(win.w + n + 3, 24),
            right = win.column - 2 + win.szer;
  c.clear(top, left, bottom, right, a);
  c.box(top, left, bottom, right, con::kFrameDouble, a);
  const int inner = right - win.column;
  c.write_at(win.w - 1, win.column, fit("KONTO            NAZWA                                     ", inner), a);
  c.write_at(win.w, win.column, xb::transform(Value(win.synthetic()), xb::replicate("9", memsynt())), a);
  c.write_at(win.w, win.column + 17, fit(win.chart_name, win.text_width()), a);
  // Segment rows that would fall on or below the frame's bottom are not drawn.
  for (int i = 1; i <= n && win.w + i < bottom; ++i) {
    c.write_at(win.w + i, win.column, fit(segment_text(win, i), 17), a);
    c.write_at(win.w + i, win.column + 17, fit(win.opening_description(i), win.text_width()), a);
  }
  const int sum = win.summary_row();
  if (sum < bottom) {
    c.write_at(sum, win.column, fit(shown_account(win.account, win.picture), 17), a);
    // A blank name is shown as the name registered in KSO.
    c.write_at(sum, win.column + 17, fit(xb::blank_text(win.name) ? win.register_name : win.name, win.text_width()),
               a);
  }
}

// The account with every segment field's value at its start.
std::string built_account(const EntryWindow& win) {
  std::string acc = win.account;
  // Only as many segments as r_sub holds are merged in; the rest of the account stays as it was.
  for (size_t i = 0; i < win.sa.size() && i < win.r_sub.size(); ++i) {
    const Segment& s = win.sa[i];
    acc = xb::stuff(acc, s.start, s.length, xb::padr(win.r_sub[i].str_or(), s.length));
  }
  return acc;
}

// The segment number of a field named "R_SUB[n]", 0 for others.
int segment_of(const con::GetField* g) {
  if (!g) return 0;
  const std::string name = xb::pl_upper(g->name());
  if (name.rfind("R_SUB", 0) != 0) return 0;
  const size_t open = name.find('[');
  // "R_SUB[3]" gives 3; a name without '[' gives 0.
  return open == std::string::npos ? 0 : std::atoi(name.c_str() + open + 1);
}

// Runs the window's fields: the segments, then the name (not for KOSZTY).
void read_window(EntryWindow& win) {
  std::vector<con::GetPtr> fields;
  const int n = int(win.sa.size());
  // r_sub is refilled from the account on every run, one value per segment.
  win.r_sub.clear();
  for (const Segment& s : win.sa) win.r_sub.emplace_back(xb::substr(win.account, s.start, s.length));
  const std::string tmpl = picture_template(win.picture);
  for (int i = 1; i <= n; ++i) {
    const Segment& s = win.sa[size_t(i - 1)];
    std::string pict = xb::replicate("9", s.length);
    // One segment over the whole analytic part is entered with the dashes
    // of the account's picture.
    if (n == 1 && int(tmpl.size()) > memsynt() + 1) {
      const std::string rest = tmpl.substr(size_t(memsynt() + 1));
      if (int(std::count_if(rest.begin(), rest.end(), [](char ch) { return ch != '-'; })) == s.length)
        pict = "@R " + rest;
    }
    EntryWindow* w = &win;
    // Each field sits at column - 1 + its start + i, one column further right for each segment
    // number.
    auto g = ui::GETNEW(win.w + i, win.column - 1 + s.start + i, con::ref_binding(win.r_sub[size_t(i - 1)]),
                        "R_SUB[" + std::to_string(i) + "]", pict);
    // The pre block highlights the segment on the summary row. The post block checks the value
    // with SP_SUBK and puts the corrected value back into the field.
    g->set_pre_block(xb::make_block([w, i](xb::Args) { return Value(SKOK2(*w, i)); }));
    g->set_post_block(xb::make_block([w, i](xb::Args a) {
      con::GetField* f = field_arg(a);
      // Without a field argument, the segment's r_sub value is checked instead.
      std::string v = f ? f->var_get().str_or() : w->r_sub[size_t(i - 1)].str_or();
      const bool ok = SP_SUBK(*w, i, v);
      if (f) f->var_put(Value(v));
      return Value(ok);
    }));
    // The fifth cargo slot holds a block that calls WEZ_SPIS in its dictionary mode, not its
    // synthetic search.
    ui::GETCARGOPREPARE(*g, Value(), Value(), Value(), Value(), Value(xb::make_block([w](xb::Args a) {
                          std::string synt = w->synthetic();
                          return Value(WEZ_SPIS(field_arg(a), synt, w->column, false));
                        })));
    fields.push_back(g);
  }
  if (selected_alias() != "KOSZTY") {
    // When the first segment is blank and there is no name yet, the chart's name is filled in,
    // DL_N wide.
    if (!win.r_sub.empty() && xb::blank_text(win.r_sub[0].str_or()) && xb::blank_text(win.name))
      win.name = xb::padr(win.chart_name, dl_n());
    EntryWindow* w = &win;
    // The binding sets the name when given an argument, and answers the name in both cases.
    xb::BlockPtr name_binding = xb::make_block([w](xb::Args a) {
      if (!a.empty()) w->name = a[0].str_or();
      return Value(w->name);
    });
    // The name scrolls within text_width - 1 columns (at least 1) and holds DL_N characters.
    const std::string pict = "@S" + std::to_string(std::max(win.text_width() - 1, 1)) + " " + xb::replicate("X", dl_n());
    auto g = ui::GETNEW(win.summary_row(), win.column + 17, name_binding, "r_nazwa", pict);
    g->set_pre_block(xb::make_block([w](xb::Args a) { return Value(PRZESKOK(*w, field_arg(a), false)); }));
    fields.push_back(g);
  }
  // WEZ_SPIS reads this count: a non-dictionary segment offers PBEZ_SLOW only when the window has
  // exactly 2 fields.
  win.fields = int(fields.size());
  ui::READMODAL(fields);
}

}  // namespace

EntryWindow* current_window() { return current(); }

// When KSO cannot be opened, ok stays false and every other member stays empty.
AccountInfo TWORZ_INF(std::string_view account, int length, bool with_width) {
  AccountInfo out;
  KeepSelected keep;
  dbf::WorkArea* kso = open_area("KSO", [] { return OPENKSO(); });
  if (!kso) return out;
  out.rows = TWORZ_TKON(account, length, with_width, &out.szer);
  const std::string synt(xb::alltrim(xb::left(account, memsynt())));
  if (dbf::WorkArea* chart = open_area("DEFPLK", [] { return OPENDEFP(); })) {
    KeepPlace place(*chart);
    // The chart's name is taken only when the trimmed KONTO found is exactly the synthetic.
    if (chart->order_count() > 0 && chart->set_order(1) && chart->seek(Value(synt), false) && chart->found() &&
        std::string(xb::alltrim(raw_field(*chart, "KONTO"))) == synt)
      out.chart_name = raw_field(*chart, "NAZWA");
  }
  {
    KeepPlace place(*kso);
    // KSO is sought with the account padded with '0' to DL_K.
    const std::string key = xb::padr(xb::alltrim(account), dl_k(), '0');
    if (kso->order_count() > 0 && kso->set_order(1) && kso->seek(Value(key), false) && kso->found() && !kso->eof())
      out.register_name = raw_field(*kso, "NAZWA");
  }
  out.ok = true;
  return out;
}

void EntryWindow::load(const std::string& acc, int len) {
  // The account is padded to at least DL_K even when `len` is shorter: len 8 with DL_K 13 gives 13
  // characters.
  account = xb::padr(xb::alltrim(acc), std::max(len, dl_k()), '0');
  length = len;
  sa = ROB_SA(account, length);
  ss = INFO_KONTA(xb::left(account, memsynt()), true, true);
  const AccountInfo inf = TWORZ_INF(account, length, true);
  // Without KSO, the rows come straight from TWORZ_TKON, which also sets szer.
  info = inf.ok ? inf.rows : TWORZ_TKON(account, length, true, &szer);
  if (inf.ok) szer = inf.szer;
  chart_name = inf.chart_name;
  register_name = inf.register_name;
  szer = std::max(szer, 59);
  // Placement comes last because it depends on the segment count and on szer.
  place(*this);
}

std::string EntryWindow::synthetic() const { return xb::left(account, memsynt()); }

std::string EntryWindow::opening_description(int segment) const {
  // Segments without an info row read as not connected to a dictionary.
  if (segment < 1 || segment > int(info.size())) return xb::pl("Słownik niepodłączony.");
  const SegmentInfo* s = info_of(*this, segment);
  // A declaration that has a code but no dictionary shows 25 blanks.
  if (s && !s->dictionary && !s->code.empty()) return xb::space(25);
  const std::string& d = info[size_t(segment - 1)].description;
  if (!xb::blank_text(d)) return d;
  if (s && s->dictionary) return xb::pl("Brak subkonta w słowniku ") + s->ident + ".";
  return xb::pl("Słownik niepodłączony.   ");
}

bool SP_SUBK(EntryWindow& win, int segment, std::string& value) {
  if (segment < 1 || segment > int(win.sa.size())) return false;
  const Segment& seg = win.sa[size_t(segment - 1)];
  // The value is fitted to the segment, then blanks become zeros: "7" for a 3-character segment
  // gives "700".
  value = xb::padr(xb::left(value, seg.length), seg.length);
  std::replace(value.begin(), value.end(), ' ', '0');
  if (win.sa.size() > 1 || win.sa[0].dictionary) {
    const SegmentInfo* s = info_of(win, segment);
    const std::string candidate = xb::stuff(win.account, seg.start, seg.length, value);
    if (seg.dictionary && s) {
      const InfoRow found = WYM_TKON(candidate, win.ss, info_index(win, s));
      const bool present = found.description.rfind(xb::pl("Brak subkonta w słowniku "), 0) != 0;
      if (!present) {
        std::string text = xb::pl("UWAGA. Brak subkonta w słowniku ") + s->ident + " !";
        std::vector<std::string> buttons = {xb::pl("Dopisać subkonto do słownika"), xb::pl("Wybrać subkonto z listy")};
        if (s->must_exist)
          text += xb::pl(";Wymagane jest subkonto ze słownika !");
        else
          buttons.push_back("Rezygnacja");
        const int choice = message_box(text, buttons);
        if (choice == 1) {
          const std::string added = DOP_SUB(win.w + segment, win.column, win.ss, info_index(win, s), value);
          if (added.empty()) return false;
          value = xb::padr(added, seg.length);
        } else if (choice == 2) {
          std::string heading;
          if (TWORZ_SUB(win.ss, info_index(win, s), &heading).empty()) {
            message_box(xb::pl("Słownik jest pusty !"));
            return false;
          }
          const std::string chosen = WYB_SUBKONTO(win.ss, info_index(win, s));
          if (chosen.empty()) return false;
          value = xb::padr(chosen, seg.length);
        } else if (choice != 3 || s->must_exist) {
          return false;
        }
      }
    }
    win.account = xb::stuff(win.account, seg.start, seg.length, value);
    const InfoRow r = s ? WYM_TKON(win.account, win.ss, info_index(win, s)) : InfoRow{value, ""};
    if (size_t(segment - 1) < win.info.size()) win.info[size_t(segment - 1)].description = r.description;
    show(win.w + segment, win.column + 17, fit(r.description, win.text_width()));
  } else {
    win.account = xb::stuff(win.account, seg.start, seg.length, value);
  }
  // The summary row is redrawn with the updated account, 17 columns wide.
  show(win.summary_row(), win.column, fit(shown_account(win.account, win.picture), 17));
  return true;
}

bool SKOK2(EntryWindow& win, int segment) {
  // After Esc the segment field is not entered.
  if (last_key() == con::K_ESC) return false;
  if (!con::has_active_console()) return true;
  const std::string acc = built_account(win);
  const con::Attr active(ui::color_attr("C_I")), other(ui::color_attr("C_S"));
  for (int i = 1; i <= int(win.sa.size()); ++i) {
    const Segment& s = win.sa[size_t(i - 1)];
    // Every segment is drawn at its picture offset on the summary row, the current one in C_I and
    // the others in C_S.
    show(win.summary_row(), win.column + screen_offset(win.picture, s.start), xb::substr(acc, s.start, s.length),
         i == segment ? active : other);
  }
  return true;
}

bool SKOK1() {
  const int key = last_key();
  if (key == con::K_ESC) return false;
  const EntryForm& f = entry_form();
  // function_key(2, true) on R_KONTOW, with exactly the synthetic typed, pushes Enter. The field
  // is skipped only after Up or Esc.
  if (key == con::function_key(2, true) && xb::pl_lower(f.active_name) == "r_kontow" &&
      int(xb::rtrim(f.active_value).size()) == memsynt() && con::has_active_console())
    con::active_console().push_key(con::K_ENTER);
  return key != con::K_UP;
}

bool PRZESKOK(EntryWindow& win, con::GetField* g, bool skip) {
  // With skip set the field is always entered.
  if (skip) return true;
  const std::string alias = selected_alias();
  // For KOSZTY the name is entered only when the last key was not Esc and pisz_naz is set.
  if (alias == "KOSZTY") return last_key() != con::K_ESC && entry_form().pisz_naz;
  if (xb::blank_text(win.name)) {
    std::string name;
    if (win.mode == 1 && !win.ss.empty()) {
      // In mode 1 with declarations the name becomes "chart name-dictionary names"; otherwise it
      // is the chart name alone.
      name = std::string(xb::alltrim(win.chart_name)) + "-" + std::string(xb::alltrim(DOD_NAZWA(win.info, win.ss)));
    } else {
      name = win.chart_name;
    }
    win.name = xb::padr(xb::left(name, dl_n()), dl_n());
    if (g) g->var_put(Value(win.name));
  }
  EntryForm& f = entry_form();
  const std::string active = xb::pl_upper(f.active_name);
  // For PACZKA or DEKR, when the form's active field is R_NAZWA or an R_KONTO field, the built
  // account goes through SPR_KSO. The answer false keeps the name field from being entered.
  if ((alias == "PACZKA" || alias == "DEKR") && (active == "R_NAZWA" || active.rfind("R_KONTO", 0) == 0)) {
    // The account the window built goes to the form's account field; a
    // missing one is offered for KSO with its name edited in place.
    const std::string acc = built_account(win);
    if (active != "R_NAZWA") f.active_value = acc;
    std::string name = win.name;
    SPR_KSO(acc, win.summary_row(), win.column + 17, &name);
    win.name = name;
    if (g) g->var_put(Value(win.name));
    return false;
  }
  // Otherwise the name is entered only when pisz_naz is set and the last key was not Esc.
  if (last_key() == con::K_ESC || !f.pisz_naz) return false;
  return true;
}

bool WEZ_SPIS(con::GetField* g, std::string& synthetic, int column, bool search_synthetic) {
  con::Console* c = con::has_active_console() ? &con::active_console() : nullptr;
  if (search_synthetic) {
    // Search mode hands the synthetic through X_SZUK. SZUKKSYNT is called except for PACZKA, and
    // the result is cut to MEMSYNT characters; Enter is pushed to accept it.
    set_var("X_SZUK", Value(synthetic));
    if (selected_alias() != "PACZKA") call_if("SZUKKSYNT", {Value(8), Value(20)});
    if (last_key() == con::K_ESC) {
      if (c) c->clear_keys();
      return false;
    }
    if (c) c->push_key(con::K_ENTER);
    synthetic = xb::left(var_text("X_SZUK"), memsynt());
    return true;
  }
  EntryWindow* win = current_window();
  const int segment = segment_of(g);
  // Without a running window or a segment field, the answer is true and nothing changes.
  if (!win || segment < 1 || segment > int(win->sa.size())) return true;
  const Segment& seg = win->sa[size_t(segment - 1)];
  if (seg.dictionary) {
    const SegmentInfo* s = info_of(*win, segment);
    if (!s) return false;
    const std::string code = WYB_SUBKONTO(win->ss, info_index(*win, s));
    if (code.empty()) return false;
    // The picked code is cut to the declaration's length, then padded to the segment's length.
    const std::string value = xb::padr(xb::left(code, s->length), seg.length);
    const InfoRow r = WYM_TKON(xb::stuff(built_account(*win), seg.start, seg.length, value), win->ss,
                               info_index(*win, s), win->text_width());
    // aa keeps the picked code with its description.
    win->aa = {xb::left(code, s->length), r.description};
    win->r_sub[size_t(segment - 1)] = Value(value);
    g->var_put(Value(value));
    show(win->w + segment, column + 17, fit(r.description, win->text_width()));
    if (c) c->push_key(con::K_ENTER);
  } else if (win->fields == 2) {
    PBEZ_SLOW(*g, synthetic);
  }
  return true;
}

bool XWPISZ_KON(int column, const std::string& picture, bool edit, int length, int mode, std::string& account,
                std::string& name) {
  if (!con::has_active_console()) return true;
  KeepSelected keep;
  // If any of the three dictionary tables cannot be opened, the answer is true without showing the
  // window.
  if (!open_area("SLOWSPEC", [] { return OPENSSPE(); }) || !open_area("SLOWDEF", [] { return OPENSDEF(); }) ||
      !open_area("SLOWNIKI", [] { return OPENSLOW(); }))
    return true;
  con::Console& c = con::active_console();
  const con::ScreenKeeper saved(c, 0, 0, 23, 79);
  EntryWindow win;
  win.column = column;
  win.mode = mode;
  win.picture = picture;
  win.name = name;
  // A length of 0 or less falls back to DL_K.
  win.load(xb::padr(xb::alltrim(account), dl_k(), '0'), length > 0 ? length : dl_k());
  // The window becomes current so the field blocks and by-name routines reach it until it returns.
  ActiveWindow active(win);
  draw(c, win);
  if (edit) {
    read_window(win);
  } else {
    c.read_key();
  }
  const int key = c.last_key();
  // The account and name are written back, and R_KONTO set, only after an edit that did not end
  // with Esc.
  if (edit && key != con::K_ESC) {
    account = xb::padr(xb::alltrim(built_account(win)), dl_k(), '0');
    name = win.name;
    set_var("R_KONTO", Value(account));
  }
  // Both Esc and PgUp answer false; WPISZ_SYNT tells them apart by the last key.
  return key != con::K_ESC && key != con::K_PGUP;
}

bool WPISZ_SYNT(std::string& account, int column, const AccountCheck& check, const std::string& picture_in, int mode,
                std::string& name, bool use_structure) {
  const std::string alias = selected_alias();
  // PACZKA and KOSZTY pad the analytic part with blanks; other areas pad it with '0'.
  const bool blanks = alias == "PACZKA" || alias == "KOSZTY";
  for (;;) {
    // The synthetic is padded with '0' to MEMSYNT characters.
    std::string synt = xb::padr(xb::alltrim(xb::left(account, memsynt())), memsynt(), '0');
    std::string picture = picture_in;
    int length = dl_k();
    if (use_structure) {
      int count = 0;
      std::string s = synt;
      // PIS_PICT gives the picture and the account's length; a count of 0 keeps DL_K.
      picture = PIS_PICT(s, &count);
      if (count > 0) length = count;
    }
    // With MEMSYNT 3 and length 8, "20112345" gives "201" + "12345".
    std::string acc = synt + xb::substr(account, memsynt() + 1, length - memsynt());
    acc = xb::padr(xb::left(std::string(xb::rtrim(acc)), length), length, blanks ? ' ' : '0');
    entry_form().active_value = acc;
    for (;;) {
      std::string built = acc;
      const bool ok = XWPISZ_KON(column, picture, true, length, mode, built, name);
      const int key = last_key();
      // Esc ends with false. A refusal after PgUp keeps the built account and goes to the
      // synthetic edit.
      if (!ok && key == con::K_ESC) return false;
      if (!ok) {
        account = built;
        break;  // PgUp: the synthetic again
      }
      built = xb::left(built, length);
      // PACZKA and an empty check accept without checking. The check may change `built`, and the
      // changed value is the one kept.
      if (alias == "PACZKA" || !check || check(built)) {
        account = built;
        entry_form().active_value = account;
        return true;
      }
      // A rejected account reopens the window holding it.
      acc = xb::left(built, length);
    }
    if (!con::has_active_console()) return false;
    // The synthetic is edited at row 10 with an all-'9' picture, then rejoined with the rest of
    // the account.
    const std::string typed = VALEDIT(10, column, synt, xb::replicate("9", memsynt()), "");
    if (last_key() == con::K_ESC) return false;
    account = typed + xb::substr(account, memsynt() + 1);
  }
}

bool WPISZ_KON(std::string& account, int column, const AccountCheck& check, const std::string& picture, int mode,
               std::string& name, bool skip, bool use_structure) {
  if (skip) return true;
  // The answer is false whenever the routine is not skipped, whatever WPISZ_SYNT answered.
  WPISZ_SYNT(account, column, check, picture, mode, name, use_structure);
  return false;
}

bool WYS_KON() {
  std::string account;
  dbf::WorkArea* kso = area_of("KSO");
  // The current KSO record's account is shown; without one, WEZ_KONTO supplies it.
  if (kso && !kso->eof()) account = raw_field(*kso, "KONTO");
  else account = WEZ_KONTO(Value());
  int count = 0;
  const std::string picture = PIS_PICT(account, &count);
  std::string name;
  // View only: the window waits for a key and nothing is written back.
  XWPISZ_KON(19, picture, false, count > 0 ? count : dl_k(), 0, account, name);
  return true;
}

bool POD_SLOW(std::string& account, int& cursor, bool with_width) {
  const std::vector<SegmentInfo> ss = INFO_KONTA(xb::left(account, memsynt()), false, with_width, cursor);
  if (ss.empty()) return false;
  const std::string code = WYB_SUBKONTO(ss, 1);
  if (code.empty()) return false;
  const int n = ss[0].length;
  // With cursor 4, a declaration of length 2 and code "7", "7 " fills positions 4..5 and the
  // cursor moves to 6.
  account = xb::stuff(account, cursor, n, xb::padr(xb::left(code, n), n));
  cursor += n;
  return true;
}

namespace {

AccountCheck check_of(const Value& block) {
  if (!block.is_block()) return {};
  xb::BlockPtr b = block.block();
  return [b](std::string& account) {
    std::vector<Value> args = {Value(account)};
    const Value r = b->call(xb::Args(args.data(), args.size()));
    // A result that is not logical counts as accepted.
    return !r.is_bool() || r.boolean();
  };
}

Value info_value(const AccountInfo& inf) {
  Value out = Value::array();
  if (!inf.ok) return out;
  // One {text, description} pair per row, then the chart name and the register name; an empty
  // array when not ok.
  for (const InfoRow& r : inf.rows) out.items().push_back(Value::array({Value(r.text), Value(r.description)}));
  out.items().emplace_back(inf.chart_name);
  out.items().emplace_back(inf.register_name);
  return out;
}

}  // namespace

void register_account_entry() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("XWPISZ_KON", [](Args a) {
    std::string acc = xb::str_arg(a, 6), name = xb::str_arg(a, 7);
    // Arguments: 0 column, 2 picture, 3 edit, 4 length, 5 mode; 6 account and 7 name are passed by
    // reference.
    const bool ok = XWPISZ_KON(xb::int_arg(a, 0, 19), xb::str_arg(a, 2), xb::bool_arg(a, 3),
                               xb::int_arg(a, 4, dl_k()), xb::int_arg(a, 5, 1), acc, name);
    xb::set_ref(a, 6, Value(acc));
    xb::set_ref(a, 7, Value(name));
    return Value(ok);
  });
  r::define("WPISZ_SYNT", [](Args a) {
    std::string acc = xb::str_arg(a, 0), name = xb::str_arg(a, 5);
    const bool ok = WPISZ_SYNT(acc, xb::int_arg(a, 1, 19), check_of(xb::arg(a, 2)), xb::str_arg(a, 3),
                               xb::int_arg(a, 4, 1), name, xb::bool_arg(a, 6));
    xb::set_ref(a, 0, Value(acc));
    xb::set_ref(a, 5, Value(name));
    return Value(ok);
  });
  r::define("WPISZ_KON", [](Args a) {
    std::string acc = xb::str_arg(a, 0), name = xb::str_arg(a, 6);
    const bool ok = WPISZ_KON(acc, xb::int_arg(a, 1, 19), check_of(xb::arg(a, 3)), xb::str_arg(a, 4),
                              xb::int_arg(a, 5, 1), name, xb::bool_arg(a, 7), xb::bool_arg(a, 8));
    xb::set_ref(a, 0, Value(acc));
    xb::set_ref(a, 6, Value(name));
    return Value(ok);
  });
  r::define("WYS_KON", [](Args) { return Value(WYS_KON()); });
  r::define("SKOK1", [](Args) { return Value(SKOK1()); });
  r::define("SKOK2", [](Args a) {
    EntryWindow* w = current_window();
    // Without a window the field is entered unless the last key was Esc.
    return Value(w ? SKOK2(*w, segment_of(field_arg(a))) : last_key() != con::K_ESC);
  });
  r::define("PRZESKOK", [](Args a) {
    EntryWindow* w = current_window();
    const bool skip = xb::arg(a, 1).is_bool() && xb::arg(a, 1).boolean();
    // Without a window the answer is the skip flag itself.
    return Value(w ? PRZESKOK(*w, field_arg(a), skip) : skip);
  });
  r::define("SP_SUBK", [](Args a) {
    EntryWindow* w = current_window();
    con::GetField* g = field_arg(a);
    // Without a window or a field the value is accepted unchanged.
    if (!w || !g) return Value(true);
    std::string v = g->var_get().str_or();
    const bool ok = SP_SUBK(*w, segment_of(g), v);
    g->var_put(Value(v));
    return Value(ok);
  });
  r::define("WEZ_SPIS", [](Args a) {
    std::string synt = xb::str_arg(a, 1);
    // Search mode is on unless argument 3 is logical false.
    const bool search = !xb::arg(a, 3).is_bool() || xb::arg(a, 3).boolean();
    const bool ok = WEZ_SPIS(field_arg(a), synt, xb::int_arg(a, 2, 19), search);
    xb::set_ref(a, 1, Value(synt));
    return Value(ok);
  });
  r::define("TWORZ_INF", [](Args a) {
    return info_value(TWORZ_INF(xb::str_arg(a, 0), xb::int_arg(a, 1, dl_k()), xb::bool_arg(a, 2)));
  });
  r::define("POD_SLOW", [](Args a) {
    std::string acc = xb::str_arg(a, 0);
    // When argument 1 is true, the account's info array is answered instead.
    if (xb::bool_arg(a, 1)) return info_value(TWORZ_INF(acc, xb::int_arg(a, 2, dl_k()), xb::bool_arg(a, 4)));
    EntryForm& f = entry_form();
    // The form's active_pos is 0-based, while POD_SLOW's cursor is 1-based. R_KONTO is used when
    // set, otherwise argument 0.
    int cursor = f.active_pos + 1;
    std::string account = var_text("R_KONTO").empty() ? acc : var_text("R_KONTO");
    if (POD_SLOW(account, cursor, xb::bool_arg(a, 4))) {
      set_var("R_KONTO", Value(account));
      f.active_pos = cursor - 1;
    }
    return Value(account);
  });
}

}  // namespace fk
