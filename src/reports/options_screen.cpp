/*
 * Runs the options screen of a report. OBWYDR reads the report's description from memory
 * variables: types, orders and filter columns with their expressions, names and pictures. It
 * builds a Screen, loads the default standard and loops over a menu in which the user edits filter
 * conditions, order, type, currency and either summary or printer parameters, and loads or saves
 * standards as prefix-named .DEW files. After each action the options are written back to memory
 * variables. "Wykonaj" applies order and filter to the selected work area and returns true. While
 * OBWYDR runs, g_screen points to its Screen, so the free routines act on it.
 */
#include "reports/options_screen.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen_keeper.h"
#include "console/widgets/get_field.h"
#include "console/widgets/get_reader.h"
#include "console/widgets/pick_list.h"
#include "dbf/table_routines.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "platform/files.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/report_options.h"
#include "ui/alert.h"
#include "ui/colors.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/status_line.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {

using xb::Value;
namespace mv = xb::memvar;

namespace {

// The filter panel sits on the left, the boxes in columns 44..78 on the right, and the key line on
// row 23, the bottom border of the frame.
constexpr int kPanelTop = 4, kPanelLeft = 2, kPanelBottom = 22, kPanelRight = 43;
constexpr int kFirstCondRow = 6;
constexpr int kBoxLeft = 44, kBoxRight = 78;
constexpr int kKeyRow = 23;

// Reads one entry field whose F1 help is the text under `help`.
void read_with_help(const con::GetPtr& g, const char* help) {
  // The help topic goes into the first cargo slot; the other slots stay empty.
  ui::GETCARGOPREPARE(*g, Value(help), Value(), Value(), Value(), Value());
  ui::READMODAL({g});
}

std::vector<std::string> texts_of(const Value* v) {
  // A missing or non-array variable gives an empty list; non-string elements become empty strings,
  // so positions stay aligned across the parallel arrays.
  std::vector<std::string> out;
  if (!v || !v->is_array()) return out;
  for (const Value& i : v->items()) out.push_back(i.is_str() ? i.str() : std::string());
  return out;
}
std::string text_var(std::string_view name) {
  const Value* v = mv::find(name);
  return v && v->is_str() ? v->str() : std::string();
}

// The type letter of a column: its expression evaluated on the current
// record (a column that cannot be evaluated is a text column).
char column_type(const std::string& expr) {
  // Evaluated on the record current when the screen opens; type letters other than C, M, N, D and
  // L, a failed compile and an error all give 'C'.
  char t = 'C';
  std::optional<xb::Error> failed = xb::guarded([&] {
    xb::eval::CompileResult r = xb::eval::compile(expr);
    if (!r.ok()) return;
    Value v = r.expr->eval();
    char l = v.type_letter();
    if (l == 'C' || l == 'M' || l == 'N' || l == 'D' || l == 'L') t = l;
  });
  return failed ? 'C' : t;
}

// The width of a column's value (text columns), 0 when unknown.
int column_width(const std::string& expr) {
  // The length of a string value including trailing spaces, e.g. a 20-character field gives 20;
  // used in edit_condition to size the entry field.
  int w = 0;
  std::optional<xb::Error> failed = xb::guarded([&] {
    xb::eval::CompileResult r = xb::eval::compile(expr);
    if (!r.ok()) return;
    Value v = r.expr->eval();
    if (v.is_str()) w = int(v.str().size());
  });
  return failed ? 0 : w;
}

// The print currency (WALWYDRUKU of the currencies' module); while that
// module is not in the program the currency is kept here, "PLN" at first.
const xb::routines::Hook& print_currency_hook() {
  // The hook is static, so the fallback's code lasts across screens; a non-blank string argument
  // sets it, and every call answers the current code.
  static const xb::routines::Hook hook(xb::rn::WALWYDRUKU, [](xb::Args a) {
    static std::string code = "PLN";
    if (xb::arg(a, 0).is_str() && !xb::blank_text(xb::arg(a, 0).str())) code = xb::arg(a, 0).str();
    return Value(code);
  });
  return hook;
}

// The keys of a pick list with a key routine: Enter chooses, Esc leaves,
// a letter moves to the item beginning with it.
int list_keys(con::PickList& l, int mode) {
  // Keys outside the exception mode let the list go on; AC_GOTO hands other keys to the list's
  // letter search.
  if (mode != con::AC_EXCEPT) return con::AC_CONT;
  if (l.last_key() == con::K_ENTER) return con::AC_SELECT;
  if (l.last_key() == con::K_ESC) return con::AC_ABORT;
  return con::AC_GOTO;
}

// Holds one OBWYDR session's state: opt is what the menu edits, and file is the standard last
// loaded or saved.
struct Screen {
  std::string prefix, master;
  bool printing = false;  // T = "D"
  std::string default_type;
  std::vector<std::string> type_codes, type_names, type_infos;
  ReportOffer offer;
  ReportOptions opt;
  std::string file;  // ZBIOR
  int default_order = 1;

  con::Console& c() { return con::active_console(); }
  con::Attr attr(std::string_view var) { return ui::color_attr(var); }

  void defaults() {
    // Every filter slot is cleared and summary is off; type and order come from the session
    // defaults.
    opt = ReportOptions{};
    opt.type = default_type;
    opt.order = default_order;
    opt.filter.clear();
    opt.summary = false;
    ZEROTAB(opt.conds);
  }
  std::string type_name() const {
    // Finds the name through the position of the code in the parallel arrays; an unknown code
    // shows itself.
    for (size_t i = 0; i < type_codes.size(); ++i)
      if (type_codes[i] == opt.type && i < type_names.size()) return type_names[i];
    return opt.type;
  }
  std::string order_name() const {
    // opt.order is 1-based; out of range gives an empty name.
    if (opt.order >= 1 && opt.order <= int(offer.orders.size())) return offer.orders[opt.order - 1];
    return {};
  }
  std::string currency() const {
    Value v = print_currency_hook()();
    return v.is_str() ? v.str() : std::string();
  }

  // ---- drawing ----
  void small_box(int row, const std::string& text) {
    con::Console& con = c();
    // Each box is three rows tall with its text padded to 31 columns.
    con.box(row, kBoxLeft, row + 2, kBoxRight, con::kFrameSingle + " ", attr("C_S"));
    con.write_at(row + 1, kBoxLeft + 2, xb::padr(text, 31), attr("C_1"));
  }
  std::string condition_text(const FilterCond& cond) const {
    // cond.column is 1-based and must name an offered column; the text is cut to 34 columns so it
    // ends before the right bracket column.
    const FilterColumn& col = offer.columns[cond.column - 1];
    return xb::left(col.name + cond.relation + show_value(cond, col), 34);
  }
  void draw_panel() {
    con::Console& con = c();
    con.box(kPanelTop, kPanelLeft, kPanelBottom, kPanelRight, con::kFrameSingle + " ", attr("C_S"));
    const std::string title = " F I L T R ";
    con.write_at(kPanelTop, kPanelLeft + (kPanelRight - kPanelLeft + 1 - int(title.size())) / 2, title, attr("C_S"));
    con.write_at(kPanelTop + 1, kPanelLeft + 2,
                 std::string(opt.conds.case_sensitive ? "[X]" : "[ ]") + xb::pl(" rozróżnianie wielkich i małych liter"),
                 attr("C_S"));
    // Each condition row is blanked before drawing, so removed conditions vanish; a slot with
    // column 0 stays blank.
    for (int i = 0; i < kFilterShown; ++i) {
      int row = kFirstCondRow + i;
      con.write_at(row, kPanelLeft + 1, std::string(size_t(kPanelRight - kPanelLeft - 1), ' '), attr("C_S"));
      const FilterCond& cond = opt.conds.slots[i];
      if (cond.column == 0) continue;
      con.write_at(row, 4, cond.lpar, attr("C_S"));
      con.write_at(row, 6, condition_text(cond), attr("C_S"));
      con.write_at(row, 40, cond.rpar, attr("C_S"));
      con.write_at(row, 42, std::string(1, cond.joiner), attr("C_S"));
    }
  }
  void draw_box(int n) {
    switch (n) {
      // The boxes stand three rows apart, rows 4 to 19.
      case 2: small_box(4, "Skierowanie: " + std::string(printing ? "DRUKARKA" : "EKRAN")); break;
      case 3: small_box(7, "Standard: " + file); break;
      case 4: small_box(10, "Typ: " + xb::pl_upper(type_name())); break;
      case 5: small_box(13, xb::pl("Uporządk.wg.: ") + order_name()); break;
      case 6:
        // When printing, box 6 shows the output file instead of the summary setting.
        if (printing)
          small_box(16, xb::pl("Zbiór: ") + PRNCONFGET(1).str_or());
        else
          small_box(16, "Podsumowanie: " + std::string(opt.summary ? "TAK" : "NIE"));
        break;
      case 7: small_box(19, "Waluta: " + currency()); break;
      default: break;
    }
  }
  void pinform(int section) {
    // Section 0 redraws everything, 1 the panel, and 2..7 one box; any other number draws nothing.
    if (section == 0 || section == 1) draw_panel();
    for (int n = 2; n <= 7; ++n)
      if (section == 0 || section == n) draw_box(n);
  }
  void frame() {
    con::Console& con = c();
    // Clears from row 3 down, draws the frame to the key row and redraws panel and boxes.
    con.clear(3, 0, con.max_row(), con.max_col(), attr("C_S"));
    con.box(3, 0, kKeyRow - 0, con.max_col(), con::kFrameSingle + " ", attr("C_S"));
    pinform(0);
  }
  void key_line(const std::string& text) {
    con::Console& con = c();
    con.write_at(kKeyRow, 1, xb::padr(text, con.max_col() - 1), attr("C_R"));
  }
  void clear_key_line() {
    con::Console& con = c();
    // The key line lies on the frame's bottom border, so redrawing the frame removes its text.
    con.box(3, 0, kKeyRow, con.max_col(), con::kFrameSingle, attr("C_S"));
  }
  void comment(std::string_view text) { ui::KOMENT(text); }
  void clear_comment() {
    con::Console& con = c();
    con.clear(con.max_row(), 0, con.max_row(), con.max_col(), attr("C_S"));
  }

  // ---- standards ----
  std::string standard_file(const std::string& name) const { return prefix + name + ".DEW"; }
  void sync_variables() {
    // The DEW_* variables mirror opt, so a standard and the caller see the current choices.
    for (auto& [name, value] : standard_vars(opt)) mv::assign(name, value);
    mv::assign("ZBIOR", Value(file));
  }
  // DEFWYD: loads a standard; an unusable one gives the defaults, and the
  // user is told why unless there was no standard at all.
  void defwyd(const std::string& f) {
    comment(xb::pl("Wczytywanie zbioru ") + f + "...");
    StandardRefusal why = StandardRefusal::kNone;
    std::optional<ReportOptions> o = load_standard(f, offer, &why);
    if (o) {
      // Falls back to the defaults, and alerts unless the refusal was an unreadable file that does
      // not exist.
      opt = *o;
    } else {
      defaults();
      if (why != StandardRefusal::kUnreadable || plat::file_exists(f))
        ui::alert(xb::pl("Nie można wczytać standardu ") + f + ";" + standard_refusal_text(why) +
                  xb::pl(";Przyjęto ustawienia domyślne."));
    }
    // The file name is kept even when loading failed, so a later save writes there.
    file = f;
    sync_variables();
    clear_comment();
  }
  bool save_as(const std::string& f) {
    // Synced first so the saved DEW_* variables hold the current options; every DEW_* variable is
    // saved, also those the caller added.
    sync_variables();
    std::vector<std::pair<std::string, Value>> extra;
    for (const std::string& name : mv::names("DEW_*"))
      if (const Value* v = mv::find(name)) extra.emplace_back(name, *v);
    std::string err;
    if (!save_standard(f, opt, extra, &err)) {
      ui::alert(xb::pl("Nie zapisano zbioru ") + f + ";" + err);
      return false;
    }
    return true;
  }
  void standards() {
    // Each pass lists the standards again, so a deletion shows at once.
    comment(xb::pl("Wczytywanie zdefiniowanych standardów..."));
    for (;;) {
      std::vector<std::string> files;
      for (const plat::DirEntry& e : plat::directory(prefix + "*.dew"))
        if (!e.is_dir) files.push_back(e.name);
      std::sort(files.begin(), files.end());
      // Item 1 resets the conditions; files start at item 2, hence the pick - 2 indexes below.
      std::vector<std::string> items = {xb::pl("Zerowanie warunków")};
      for (const std::string& f : files) items.push_back(xb::padr(f, 22));
      key_line(xb::pl("Strzałki Enter Del Esc"));
      clear_comment();
      // The list has at most six rows, e.g. 3 items take rows 8..10.
      int bottom = std::min(13, 8 + int(items.size()) - 1);
      con::ScreenKeeper under(c(), 8, 56, 13, 77);
      con::PickList list(c(), 8, 56, bottom, 77, items);
      bool deleting = false;
      // Del selects the item but marks it for deletion instead of loading.
      list.set_key_routine([&](con::PickList& l, int mode) {
        if (mode == con::AC_EXCEPT && l.last_key() == con::K_DEL) {
          deleting = true;
          return int(con::AC_SELECT);
        }
        return list_keys(l, mode);
      });
      int pick = list.run(1);
      under.restore();
      under.release();
      clear_key_line();
      if (pick == 0) break;
      if (deleting) {
        // Del on item 1 deletes nothing, and a deletion asks for confirmation first.
        if (pick > 1 && TKASOW()) {
          plat::Status st = plat::erase_file(files[size_t(pick - 2)]);
          if (!st) ui::alert(frame::status_text(st));
        }
        continue;
      }
      if (pick == 1) {
        defaults();
        // Six spaces mark that no standard file is chosen.
        file = std::string(6, ' ');
        sync_variables();
      } else {
        defwyd(files[size_t(pick - 2)]);
      }
      break;
    }
    clear_comment();
    pinform(0);
  }
  void zapis() {
    comment(xb::pl("Wprowadź nową nazwę zbioru"));
    con::Console& con = c();
    con::ScreenKeeper under(con, 7, 44, 9, 78);
    con.box(7, 44, 9, 78, con::kFrameSingle + " ", attr("C_K"));
    con.write_at(8, 56, prefix, attr("C_K"));
    std::string part;
    std::string up = xb::pl_upper(file);
    std::string pre = xb::pl_upper(prefix);
    // Prefills the name with the part between prefix and ".DEW", compared case-blind, e.g. prefix
    // "FAK" and file "FAKMIES.DEW" give "MIES".
    if (up.size() > pre.size() + 4 && up.rfind(pre, 0) == 0 && up.substr(up.size() - 4) == ".DEW")
      part = file.substr(prefix.size(), file.size() - prefix.size() - 4);
    Value name(xb::padr(part, 6));
    // Up to six characters, upper-cased by the picture.
    con::GetPtr g = con::GetField::make(8, 58, con::ref_binding(name), "zbior1", "@! NNNNNN");
    read_with_help(g, "_WO_ZBIOR");
    bool esc = con.last_key() == con::K_ESC;
    under.restore();
    under.release();
    clear_comment();
    if (esc) return;
    // A blank name saves to the default standard, prefix plus ".DEW".
    std::string f = standard_file(std::string(xb::alltrim(name.str_or())));
    comment(xb::pl("Zapisywanie zbioru..."));
    // The file name changes only when the save succeeded.
    if (save_as(f)) file = f;
    clear_comment();
    draw_box(3);
  }
  void choose_type() {
    if (type_names.empty()) return;
    con::Console& con = c();
    con::ScreenKeeper info(con, 10, 18, 22, 43);
    int bottom = std::min(con.max_row() - 2, 11 + int(type_names.size()) - 1);
    int width = 0;
    for (const std::string& n : type_names) width = std::max(width, int(n.size()));
    con::ScreenKeeper under(con, 11, 51, bottom, std::min(con.max_col(), 51 + width - 1));
    // Redraws the info panel with the item's description cut into 23-character rows, at most 11 of
    // them.
    auto describe = [&](int item) {
      con.box(10, 18, 22, 43, con::kFrameSingle + " ", attr("C_K"));
      con.clear(11, 19, 21, 42, attr("C_K"));
      std::string text = item >= 1 && item <= int(type_infos.size()) ? type_infos[size_t(item - 1)] : "";
      int row = 11;
      while (!text.empty() && row <= 21) {
        con.write_at(row++, 19, xb::left(text, 23), attr("C_K"));
        text = text.size() > 23 ? text.substr(23) : std::string();
      }
    };
    int start = 1;
    // The list starts on the current type, or item 1 when it is not found.
    for (size_t i = 0; i < type_codes.size(); ++i)
      if (type_codes[i] == opt.type) start = int(i) + 1;
    con::PickList list(con, 11, 51, bottom, std::min(con.max_col(), 51 + width - 1), type_names);
    // The description follows the highlight, because the key routine redraws it on each call.
    list.set_key_routine([&](con::PickList& l, int mode) {
      describe(l.current());
      return list_keys(l, mode);
    });
    describe(start);
    int pick = list.run(start);
    under.restore();
    under.release();
    info.restore();
    info.release();
    // An abandoned list keeps the type.
    if (pick >= 1 && pick <= int(type_codes.size())) opt.type = type_codes[size_t(pick - 1)];
    pinform(0);
  }
  void choose_order() {
    if (offer.orders.empty()) return;
    con::Console& con = c();
    int width = 0;
    for (const std::string& n : offer.orders) width = std::max(width, int(n.size()));
    int right = std::min(con.max_col(), 60 + width - 1);
    int bottom = std::min(con.max_row() - 2, 14 + int(offer.orders.size()) - 1);
    con::ScreenKeeper under(con, 14, 60, bottom, right);
    con::PickList list(con, 14, 60, bottom, right, offer.orders);
    // The start is clamped into the list; an abandoned list keeps the order.
    int pick = list.run(std::clamp(opt.order, 1, int(offer.orders.size())));
    under.restore();
    under.release();
    if (pick > 0) opt.order = pick;
    pinform(0);
  }
  void choose_currency() {
    std::vector<std::string> codes;
    if (dbf::WorkAreas* areas = dbf::WorkAreas::installed()) {
      // Currencies come from the WALUTA field of every record of the open WKD work area, trailing
      // spaces trimmed.
      if (int n = areas->area_of("WKD"); n > 0) {
        dbf::WorkArea& a = *areas->area(n);
        uint32_t keep = a.recno();
        if (a.go_top().is_ok()) {
          while (!a.eof()) {
            Value v;
            if (a.get("WALUTA", v).is_ok() && v.is_str()) codes.push_back(std::string(xb::rtrim(v.str())));
            if (!a.skip(1).is_ok()) break;
          }
        }
        // If the old record cannot be restored, the gathered list is dropped.
        if (!a.go_to(keep).is_ok()) codes.clear();
      }
    }
    std::string now = currency();
    // The current currency is put first when missing, so the list is never empty, e.g. {EUR, USD}
    // with PLN current gives {PLN, EUR, USD}.
    if (std::find(codes.begin(), codes.end(), now) == codes.end()) codes.insert(codes.begin(), now);
    int start = int(std::find(codes.begin(), codes.end(), now) - codes.begin()) + 1;
    int pick = ui::alert_choice(xb::pl("Wybierz walutę wydruku:"), codes, start);
    // Setting goes through the hook with the picked code as argument.
    if (pick > 0) print_currency_hook()({Value(codes[size_t(pick - 1)])});
    draw_box(7);
  }

  // ---- the filter editor ----
  static const std::vector<std::string>& relation_codes() {
    // Parallel to the relation labels in edit_condition; "$ " serves both "contains" for text and
    // memo columns and "month" for dates, and is offered only for those.
    static const std::vector<std::string> r = {"= ", "# ", "> ", "< ", ">=", "<=", "$ "};
    return r;
  }
  // Edits condition `i` (a new one on the empty line); false when
  // abandoned.
  bool edit_condition(int i) {
    con::Console& con = c();
    // Works on a copy; the slot changes only after the value is confirmed.
    FilterCond cond = opt.conds.slots[i];
    const bool fresh = cond.column == 0;
    std::vector<std::string> names;
    for (const FilterColumn& col : offer.columns) names.push_back(col.name);
    if (names.empty()) return false;
    con::ScreenKeeper under(con, 5, 45, 14, 71);
    con::PickList cols(con, 5, 45, std::min(14, 5 + int(names.size()) - 1), 71, names);
    int col = cols.run(fresh ? 1 : cond.column);
    under.restore();
    under.release();
    // An abandoned column or relation list abandons a new condition but keeps the old choice of an
    // existing one.
    if (col == 0) {
      if (fresh) return false;
      col = cond.column;
    }
    const FilterColumn& column = offer.columns[size_t(col - 1)];
    std::vector<std::string> rels = {xb::pl("=  równe  "),        xb::pl("#  nierówne      "),
                                     xb::pl(">  większe    "),     xb::pl("<  mniejsze   "),
                                     xb::pl(">= większe równe         "), xb::pl("<= mniejsze równe        ")};
    if (column.type == 'C' || column.type == 'M') rels.push_back(xb::pl("$  zawiera "));
    if (column.type == 'D') rels.push_back(xb::pl("$  miesiąc równy"));
    int rel_start = 1;
    for (size_t k = 0; k < rels.size(); ++k)
      if (relation_codes()[k] == cond.relation) rel_start = int(k) + 1;
    con::ScreenKeeper under2(con, 5, 45, 5 + int(rels.size()) - 1, 71);
    con::PickList rl(con, 5, 45, 5 + int(rels.size()) - 1, 71, rels);
    int rel = rl.run(rel_start);
    under2.restore();
    under2.release();
    std::string relation;
    if (rel == 0) {
      if (fresh) return false;
      relation = cond.relation;
    } else {
      relation = relation_codes()[size_t(rel - 1)];
    }
    // The value: a new column starts empty, the same column keeps its value
    // (a date and a month are not interchanged).
    const bool month = column.type == 'D' && relation == "$ ";
    Value value;
    // A value is kept only for the same column; the checks below replace a value of the wrong
    // type.
    if (!fresh && cond.column == col) value = cond.value;
    if (month) {
      if (!value.is_num()) value = Value::num(0, 2, 0);
    } else if (column.type == 'D') {
      if (!value.is_date()) value = Value(xb::Date{});
    } else if (column.type == 'N') {
      if (!value.is_num()) value = Value::num(0, 10, 0);
    } else {
      if (!value.is_str()) value = Value(std::string());
    }
    const int row = kFirstCondRow + i;
    // The field starts after name and relation, at most at column 30, and may reach column 38,
    // e.g. name "NAZWA" gives column 13 and room 26.
    const int field_col = std::min(30, 6 + int(column.name.size()) + 2);
    const int room = 38 - field_col + 1;
    std::string picture;
    if (month) {
      picture = "99";
    } else if (column.type == 'D') {
      picture = "99.99.99";
    } else if (column.type == 'N') {
      picture = column.picture;
      // A numeric picture that is missing or longer than the room becomes nines filling the room.
      if (picture.empty() || int(picture.size()) > room) picture = std::string(size_t(std::max(1, room)), '9');
    } else {
      // Memo fields get 50 columns, text fields the width of their value and at least 1; the value
      // is padded so the field has that width.
      int width = column.type == 'M' ? 50 : std::max(1, column_width(column.expr));
      picture = column.picture.empty() ? std::string(size_t(width), 'X') : column.picture;
      if (!value.is_str() || int(value.str().size()) < width) value = Value(xb::padr(value.str_or(), width));
      if (width > room) {
        // Too wide for the room, the picture becomes a scroll picture of the room's width. Its
        // first template character decides "@!S" or "@S", e.g. a template of 40 "!" gives "@!S26",
        // and "@! XXXXX" gives "@S26".
        std::string body = picture[0] == '@' ? std::string(xb::alltrim(picture.substr(picture.find(' ') == std::string::npos ? picture.size() : picture.find(' ')))) : picture;
        char first = body.empty() ? 'X' : body[0];
        picture = std::string("@") + first + "S" + std::to_string(room);
        if (picture[1] != '!') picture = "@S" + std::to_string(room);
      }
    }
    if (column.type == 'N' && !month) {
      int dec = 0;
      // Decimals are the characters after the point, e.g. "9999.99" gives a number of width 7 with
      // 2 decimals.
      size_t dot = picture.find('.');
      if (dot != std::string::npos) dec = int(picture.size() - dot - 1);
      value = Value::num(value.num_or(0), int(picture.size()), dec);
    }
    con.write_at(row, 6, xb::left(column.name + relation, field_col - 6), attr("C_S"));
    key_line(xb::pl("Strzałki Home End Del Backsp Ins ^Y ^U PgUp PgDn Enter Esc"));
    comment(xb::pl("Wprowadź zawartość pola i zatwierdź klawiszem Enter."));
    con::GetPtr g = con::GetField::make(row, field_col, con::ref_binding(value), "fil", picture);
    read_with_help(g, "_WO_WARUNE");
    bool esc = con.last_key() == con::K_ESC;
    clear_comment();
    // Esc on the value leaves the slot unchanged; true for an existing condition, false for a new
    // one.
    if (esc) {
      draw_panel();
      return !fresh;
    }
    // Text values are trimmed before storing.
    if (value.is_str()) value = Value(std::string(xb::alltrim(value.str())));
    cond.column = col;
    cond.relation = relation;
    cond.value = value;
    opt.conds.slots[i] = cond;
    draw_panel();
    return true;
  }
  void delete_condition(int i) {
    // The slot count stays the same: later conditions move up and an empty slot is appended.
    std::vector<FilterCond>& s = opt.conds.slots;
    s.erase(s.begin() + i);
    FilterCond empty;
    empty.value = Value(std::string());
    s.push_back(empty);
  }
  void filter_editor() {
    con::Console& con = c();
    // Kept so Esc can restore the conditions as they were on entry.
    const FilterSet copy = opt.conds;
    int cur = 0;
    std::string warning;  // a refused End: shown until the next key
    for (;;) {
      draw_panel();
      int n = opt.conds.count();
      // The cursor may rest on the first empty line below the conditions, where the right arrow
      // adds a new one.
      cur = std::clamp(cur, 0, std::min(n, kFilterShown - 1));
      con.write_at(kFirstCondRow + cur, 3, ">", attr("C_1"));
      key_line(xb::pl("Aktywne:     F2 Strzałki ( ) 9 0 & + F6 End  Esc "));
      if (warning.empty())
        comment(xb::pl("Strzałki pionowe-wybór pozycji. Strzałka w prawo-aktualizacja. F2-rozróżnianie"));
      else
        comment(warning);
      con::KeyEvent k = con.read_key();
      // A key with a bound block runs the block and the loop goes on, without clearing the
      // warning.
      if (xb::BlockPtr b = con.bindings().find(k.code)) {
        b->call({});
        continue;
      }
      if (!warning.empty()) {
        warning.clear();
        clear_comment();
      }
      FilterCond* here = cur < n ? &opt.conds.slots[size_t(cur)] : nullptr;
      int key = k.code;
      if (key == con::K_F6) {
        std::vector<std::string> items = {xb::pl("& łączone przez I"),  xb::pl("U łączone przez LUB"),
                                          xb::pl("( Lewy nawias"),      xb::pl("  Kasowanie lewego nawiasu"),
                                          xb::pl(") Prawy nawias"),     xb::pl("  Kasowanie prawego nawiasu")};
        int pick = ui::alert_choice("", items, 1);
        // The F6 menu items map, in order, to the same keys typed directly.
        static const int kKeys[] = {'&', '+', '(', '9', ')', '0'};
        key = pick >= 1 ? kKeys[pick - 1] : 0;
      }
      switch (key) {
        case con::K_F2: opt.conds.case_sensitive = !opt.conds.case_sensitive; break;
        case con::K_UP: cur = std::max(0, cur - 1); break;
        // E.g. with 2 conditions the cursor goes to rows 0, 1 and 2, where 2 is the empty line.
        case con::K_DOWN: cur = std::min({cur + 1, n, kFilterShown - 1}); break;
        case '(': if (here && here->lpar.size() < 2) here->lpar += '('; break;
        case '9': if (here && !here->lpar.empty()) here->lpar.pop_back(); break;
        case ')': if (here && here->rpar.size() < 2) here->rpar += ')'; break;
        case '0': if (here && !here->rpar.empty()) here->rpar.pop_back(); break;
        case '&': if (here) here->joiner = '&'; break;
        case '+': if (here) here->joiner = 'U'; break;
        case con::K_DEL: if (here) delete_condition(cur); break;
        case con::K_RIGHT: edit_condition(cur); break;
        case con::K_END: {
          // With no conditions End leaves with an empty filter text.
          if (n == 0) {
            opt.filter.clear();
            clear_key_line();
            clear_comment();
            return;
          }
          // Parentheses are checked before the joins; a failure rings, stays in the editor and
          // shows the warning until the next key.
          if (!SPRNAW(opt.conds)) {
            warning = xb::pl("Błędne ustawienie nawiasów !!");
            ui::BELL();
            break;
          }
          if (!SPRLUB(opt.conds)) {
            warning = xb::pl("Błędnie zdefiniowane relacje !");
            ui::BELL();
            break;
          }
          // The filter text is built only from conditions that passed both checks.
          opt.filter = SYNFILTR(opt.conds, offer.columns);
          clear_key_line();
          clear_comment();
          return;
        }
        case con::K_ESC:
          opt.conds = copy;
          clear_key_line();
          clear_comment();
          return;
        default: break;
      }
    }
  }

  // ---- executing ----
  void execute() {
    // The options are saved as the default standard, so the next screen with this prefix starts
    // with them.
    save_as(standard_file(""));
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    dbf::WorkArea* a = areas ? &areas->selected_area() : nullptr;
    // The order is set only when it exists on the selected area.
    if (a && a->in_use() && opt.order >= 1 && opt.order <= a->order_count())
      dbf::checked("ORDSETFOCUS", [&] { return a->set_order(opt.order); });
    comment(xb::pl("Zakładanie filtra..."));
    if (a && a->in_use()) {
      std::string err;
      xb::BlockPtr e = filter_block(opt.conds, offer.columns, master, &err);
      if (!e) {
        // Without a filter block the area's filter is cleared.
        a->clear_filter();
      } else {
        std::string text;
        // The master expression and the filter are joined, e.g. master "A=1" and filter "B>2" give
        // "(A=1).and.(B>2)".
        if (!master.empty()) {
          text = "(" + master + ")";
          if (!opt.filter.empty()) text += ".and.(" + opt.filter + ")";
        } else {
          text = opt.filter;
        }
        a->set_filter(e, text);
      }
    }
    // When printing, the conditions are passed on as text lines for the report.
    if (printing) JAKIFILTR(Value::array([&] {
      std::vector<Value> lines;
      for (const std::string& l : FLT2NPOCZ(opt.conds, offer.columns)) lines.push_back(Value(l));
      return lines;
    }()));
    if (a && a->in_use()) dbf::checked("DBGOTOP", [&] { return a->go_top(); });  // an empty table stays at its end
    // The summary runs only for screen output, through the PROGSUMA hook, which answers nothing
    // when that routine is not defined; the area goes back to the top afterwards.
    if (!printing && opt.summary) {
      WYDLIBSUM(true);
      comment("Sumowanie...");
      static const xb::routines::Hook progsuma(xb::rn::PROGSUMA, xb::routines::no_answer);
      progsuma();
      if (a && a->in_use()) dbf::checked("DBGOTOP", [&] { return a->go_top(); });  // as above
    } else {
      WYDLIBSUM(false);
    }
    clear_comment();
    // After screen output the whole frame is redrawn.
    if (!printing) frame();
  }
};

// The Screen of the innermost running OBWYDR; while null, the free routines below do nothing or
// answer false.
Screen* g_screen = nullptr;

}  // namespace

// The second answer is the default choice, so only the first answer gives true.
bool TKASOW() { return ui::alert(xb::pl("Kasować?"), {"TAK", "NIE"}, 2) == 1; }

void PINFORM(int section) {
  if (g_screen) g_screen->pinform(section);
}

void NWYBUZ1() {
  if (g_screen) g_screen->frame();
}

void PROGINFO() {
  // Redraws the right-hand boxes but not the filter panel.
  for (int n = 2; n <= 7; ++n) PINFORM(n);
}

void ZEROTAB() {
  if (!g_screen) return;
  // Clears the conditions and writes the change to the memory variables at once.
  ZEROTAB(g_screen->opt.conds);
  g_screen->sync_variables();
}

bool SPRLUB() {
  if (!g_screen) return false;
  // The check also syncs the memory variables.
  const bool ok = SPRLUB(g_screen->opt.conds);
  g_screen->sync_variables();
  return ok;
}

bool OBWYDR(const std::string& prefix, const std::string& master) {
  // KONIEC and the suffix NZ are the caller's (created in its frame when
  // it has none).
  Value& koniec = mv::assign("KONIEC", Value(true));
  // The references are taken before the private frame opens, so they point to the caller's
  // variables.
  Value& suffix = mv::find("NZ") ? *mv::find("NZ") : mv::assign("NZ", Value(std::string()));
  // Variables made private below are released when the function returns.
  mv::PrivateFrame privates;
  Screen s;
  Screen* outer = g_screen;
  g_screen = &s;
  struct Restore {
    Screen* outer;
    ~Restore() { g_screen = outer; }
  } restore{outer};
  s.prefix = prefix;
  s.master = master;
  // Printing when the trimmed T is "D".
  s.printing = xb::rtrim(text_var("T")) == "D";
  s.type_codes = texts_of(mv::find("TTYP"));
  s.type_names = texts_of(mv::find("TOPTYP"));
  s.type_infos = texts_of(mv::find("TINF"));
  s.offer.types = s.type_codes;
  s.offer.orders = texts_of(mv::find("TSORT"));
  std::vector<std::string> exprs = texts_of(mv::find("TNAZ")), names = texts_of(mv::find("TNAE")),
                           pics = texts_of(mv::find("TPIK"));
  // TNAZ holds the expressions, TNAE the names and TPIK the pictures; a missing name shows the
  // expression, a missing picture is empty.
  for (size_t i = 0; i < exprs.size(); ++i) {
    FilterColumn col;
    col.expr = exprs[i];
    col.name = i < names.size() ? names[i] : exprs[i];
    col.picture = i < pics.size() ? pics[i] : std::string();
    col.type = column_type(col.expr);
    s.offer.columns.push_back(col);
  }
  // Without type codes the default type is the text of ZBS.
  s.default_type = !s.type_codes.empty() ? s.type_codes[0] : text_var("ZBS");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // The current order number of the selected area, at least 1.
  if (areas && areas->selected_area().in_use()) s.default_order = std::max(1, areas->selected_area().order_number());
  s.defaults();
  // The order is stored as text, e.g. "2".
  mv::make_private("PAM_SORT") = Value(std::to_string(s.default_order));
  mv::make_private("PAM_FILTR") = Value(std::string());
  mv::make_private("PAM_WERS") = Value(s.default_type);
  for (const char* n : {"DEW_WERS", "DEW_SORT", "DEW_FILTR", "DEW_FCASE", "DEW_SUM", "ZBIOR"}) mv::make_private(n);
  // One DEW_FIL variable more than there are filter slots.
  for (int i = 1; i <= kFilterSlots + 1; ++i) mv::make_private("DEW_FIL" + std::to_string(i));
  const std::string dflt = s.standard_file("");
  // The default standard is loaded when it exists; otherwise the screen starts with cleared
  // conditions and no standard file.
  if (plat::file_exists(dflt)) {
    s.defwyd(dflt);
  } else {
    ZEROTAB(s.opt.conds);
    s.file = std::string(6, ' ');
    s.sync_variables();
  }
  s.frame();
  Value labels = Value::array();
  Value helps = Value::array();
  const std::vector<std::pair<std::string, std::string>> menu = {
      {"Wykonaj", "_WO_WYKONA"},
      {"Standard", "_WO_STANDA"},
      {"Filtr", "_WO_FILTR"},
      {"Uporządkowanie", "_WO_PORZĄD"},
      {"Typ", "_WO_TYP"},
      {"Zapis", "_WO_ZAPIS"},
      {s.printing ? "Parametry" : "Podsumowanie", s.printing ? "_WO_PARAME" : "_WO_PODSUM"},
      {"Waluta", "_WO_WALUTA"},
      {"Rezygnacja", "_WO_REZYGN"},
  };
  for (auto& [l, h] : menu) {
    labels.items().push_back(Value(xb::pl(l)));
    helps.items().push_back(Value(xb::pl(h)));
  }
  const Value* line = mv::find("MW_LINIA");
  // The menu row comes from MW_LINIA when numeric, otherwise row 2.
  const int menu_row = line && line->is_num() ? int(line->num()) : 2;
  int choice = 1;
  for (;;) {
    // The menu reopens on the last choice; 0 or the last item cancels, leaving KONIEC true.
    int pick = ui::HACHOICE(menu_row, 1, 1, labels, choice, &helps);
    if (pick == 0 || pick == 9) {
      koniec = Value(true);
      return false;
    }
    choice = pick;
    switch (pick) {
      case 1:
        s.execute();
        // NZ receives the chosen type code, and KONIEC false tells the caller to go on.
        suffix = Value(s.opt.type);
        koniec = Value(false);
        return true;
      case 2: s.standards(); break;
      // The panel is redrawn after the filter editor, which may have cleared its marks.
      case 3: s.filter_editor(); s.pinform(1); break;
      case 4: s.choose_order(); break;
      case 5: s.choose_type(); break;
      case 6: s.zapis(); break;
      case 7:
        // When printing, item 7 sets up the printer and redraws the whole screen; otherwise it
        // toggles the summary.
        if (s.printing) {
          PRNSETCONFIG(Value());
          s.frame();
        } else {
          s.opt.summary = !s.opt.summary;
          s.draw_box(6);
        }
        break;
      case 8: s.choose_currency(); break;
      default: break;
    }
    // After every action the memory variables follow the edited options.
    s.sync_variables();
  }
}

void register_options_screen() {
  namespace r = xb::routines;
  r::define("OBWYDR", [](xb::Args a) {
    return Value(OBWYDR(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or()));
  });
  r::define("PINFORM", [](xb::Args a) {
    // A non-numeric argument means section 0, which redraws everything.
    PINFORM(xb::arg(a, 0).is_num() ? int(xb::arg(a, 0).num()) : 0);
    return Value();
  });
  r::define("TKASOW", [](xb::Args) { return Value(TKASOW()); });
  r::define("NWYBUZ1", [](xb::Args) {
    NWYBUZ1();
    return Value();
  });
  r::define("PROGINFO", [](xb::Args) {
    PROGINFO();
    return Value();
  });
  r::define("ZEROTAB", [](xb::Args) {
    ZEROTAB();
    return Value();
  });
  r::define("SPRLUB", [](xb::Args) { return Value(SPRLUB()); });
}

}  // namespace rpt
