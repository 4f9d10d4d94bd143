/*
 * Gives form fields their account and document look-ups. K_PRZEC lists an account's opposite
 * accounts from KONTAP, POB_NAG fills a document header form from DOWOD, WEZ_KONTO picks the
 * account that belongs to the selected area, and SZUKFAK, TAB_KONT and TAB_DOW pick records from
 * ROZLICZ, KSO and DOWOD into a field. The POD_* handlers choose between the full program's search
 * and the entry window by the last key. Each look-up keeps the selected area and the table's
 * record through KeepSelected and KeepPlace, and writes its answer through put, which refreshes
 * the field. register_account_lookups exposes them all as routines.
 */
#include "fk/accounts/account_lookups.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "fk/accounts/account_entry.h"
#include "fk/accounts/account_structure.h"
#include "fk/accounts/analytic_segments.h"
#include "fk/data/balances.h"
#include "fk/accounts/dictionary_lists.h"
#include "fk/accounts/record_pick.h"
#include "fk/internal/fields.h"
#include "ui/get_ext.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "fk/data/area_keep.h"
#include "fk/accounts/chart_check.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

}  // namespace

// Always returns true. Without MEMKONTP the field is left untouched; otherwise it is blanked to
// DL_K spaces first, so it stays blank when KONTAP cannot be opened, no pair exists or the list is
// left with Esc.
bool K_PRZEC(std::string& field, std::string_view account) {
  if (!var_true("MEMKONTP")) return true;
  field = xb::space(var_int("DL_K", 13));
  KeepSelected keep;
  dbf::WorkArea* pairs = open_area("KONTAP", [] { return OPENKONTAP(); });
  if (!pairs) return true;
  KeepPlace place(*pairs);
  const std::string acc(xb::alltrim(account));
  std::vector<std::string> lines, answers;
  if (pairs->order_count() > 0 && pairs->set_order(1) && !acc.empty() && pairs->seek(Value(acc), false) &&
      pairs->found()) {
    // After the exact seek on order 1, walks the consecutive records of the same trimmed account
    // and stops at another account, at end of table, or when skip_checked reports false.
    for (bool at = true; at && !pairs->eof() && trimmed_field(*pairs, "KONTO") == acc; at = skip_checked(*pairs)) {
      lines.push_back(raw_field(*pairs, "KONTO") + " " + raw_field(*pairs, "KONTO1"));
      answers.push_back(raw_field(*pairs, "KONTO1"));
    }
  }
  if (lines.empty()) {
    message_box(xb::pl("Brak kont przeciwstawnych."));
    return true;
  }
  // The list is centred on column 40. With DL_K 13 it runs from column 25 to column 55, wide
  // enough for an account, a space and the opposite account.
  const int w = var_int("DL_K", 13);
  const std::string heading = xb::padr("Konto", w) + " " + "K. przec.";
  if (std::optional<size_t> chosen =
          pick_line(6, 40 - w - 2, 40 + w + 2, heading, lines, 0, "KONTA i KONTA PRZECIWSTAWNE"))
    field = answers[*chosen];
  return true;
}

// Always returns true. The form is 1-based by row, so row 7 is form[6]; a header field that cannot
// be read leaves its row as it was.
bool POB_NAG(std::vector<Value>& form, std::string_view number) {
  if (form.size() < 10) form.resize(10);
  KeepSelected keep;
  dbf::WorkArea* headers = area_of("DOWOD");
  if (!headers) headers = open_area("DOWOD", [] { return OPENDOW_PK(); });
  bool found = false;
  if (headers && headers->order_count() > 0) {
    KeepPlace place(*headers);
    if (headers->set_order(1) && headers->seek(Value(std::string(number)), false) && headers->found() &&
        !headers->eof()) {
      found = true;
      const std::pair<size_t, const char*> rows[] = {{7, "DATA_K"}, {9, "DATA_DOW"}, {8, "NR_UZYTK"}, {10, "DZIENNIK"}};
      for (const auto& [row, name] : rows) {
        Value v;
        if (headers->get(name, v)) form[row - 1] = v;
      }
    }
  }
  // With no header for the number, the rows of DATA_K and DATA_DOW both get the last day of the
  // posting month. MEMMM may hold text such as "03", which gives 3, or a number.
  if (!found) {
    const Value mm = var_value("MEMMM");
    const int month = mm.is_str() ? std::atoi(mm.str().c_str()) : int(mm.num_or(0));
    const xb::Date end = posting_month_end(var_text("MEMMC"), month);
    form[6] = Value(end);
    form[8] = Value(end);
  }
  return true;
}

// In add mode (fk_fun "D" or "A") a non-blank value with an active field answers with the active
// field's value. Otherwise the answer depends on the selected area's alias, and "" comes back when
// no area is selected.
std::string WEZ_KONTO(const Value& value) {
  const EntryForm& f = entry_form();
  const bool adding = f.fk_fun == "D" || f.fk_fun == "A";
  if (value.is_str() && !xb::blank_text(value.str()) && adding && !f.active_name.empty()) return f.active_value;
  dbf::WorkArea* cur = selected_area();
  if (!cur) return {};
  const std::string alias = xb::pl_upper(std::string(cur->alias()));
  const bool up = con::has_active_console() && con::active_console().last_key() == con::K_UP;
  if (alias == "ROZLICZ" || alias == "OBRMC" || alias == "OBRROCZ")
    return f.akt_konto ? *f.akt_konto : raw_field(*cur, "KONTO");
  // In KOSZTY the answer is empty without an active field and the active value after Up. Otherwise
  // it is KONTO4, or r_konto5 once the area is at end of table.
  if (alias == "KOSZTY") {
    if (f.active_name.empty()) return {};
    if (up) return f.active_value;
    return cur->eof() ? f.r_konto5 : raw_field(*cur, "KONTO4");
  }
  if (alias == "PACZKA") return up ? f.active_value : raw_field(*cur, "KONTO");
  return raw_field(*cur, "KONTO");
}

namespace {

// The field's text (its buffer while it has the focus).
std::string entry_text(con::GetField& g) { return g.value().str_or(); }

// reset follows var_put so that a focused field's edit buffer takes the new value instead of
// keeping the old text.
void put(con::GetField& g, const Value& v) {
  g.var_put(v);
  if (g.has_focus()) g.reset();
  if (con::has_active_console()) g.display(con::active_console());
}

// The full program's account search with the typed text; it leaves the
// account it finds in the field.
void account_search(con::GetField& g, std::string_view text) {
  call_if("SZUKKONTO", {Value(g.shared_from_this()), Value(std::string(text))});
}

// The entry window on the field's account: checked by F_KONO in `mode`,
// shown with its chart picture; the account entered goes into the field.
void window_on_field(con::GetField& g, int mode, int column) {
  std::string account = entry_text(g);
  std::string shown = account;
  const std::string picture = PIS_PICT(shown);
  std::string name;
  const int width = var_int("DL_K", 13);
  AccountCheck check = [width, mode](std::string& acc) { return F_KONO(acc, width, mode); };
  WPISZ_KON(account, column, check, picture, mode, name, false, false);
  // Padding to the longer of the two lengths keeps the field's width. For example, account "201"
  // in a 13-character field is stored as "201" followed by ten spaces. Esc leaves the field
  // unchanged.
  if (last_key() != con::K_ESC) put(g, Value(xb::padr(account, std::max(int(entry_text(g).size()), int(account.size())))));
}

// Commas are dropped from MEMWAR. An empty picture, or the bare "@E ", falls back to eleven
// integer digits and two decimals.
std::string amount_text(const xb::Amount& a) {
  std::string picture = xb::strtran(var_text("MEMWAR"), ",", "");
  if (picture.empty() || picture == "@E ") picture = "99999999999.99";
  return xb::transform(amount_value(a), picture);
}

}  // namespace

bool POD_KWN(con::GetField& g, int mode, int column) {
  if (last_key() == con::K_TAB) account_search(g, entry_text(g));
  else window_on_field(g, mode, column);
  return true;
}

// Tab offers the opposite accounts of the typed text. Alt+F1 opens the entry window, and any other
// key does nothing.
bool POD_KMA(con::GetField& g, int mode, int column) {
  if (last_key() == con::K_TAB) POP_KONT(g, entry_text(g), entry_text(g));
  else if (last_key() == con::K_ALT_F1) window_on_field(g, mode, column);
  return true;
}

// Outside a form the search runs whatever key was pressed.
bool POD_K4(con::GetField& g, int mode, int column, bool in_form) {
  if (!in_form) account_search(g, entry_text(g));
  else if (last_key() == con::K_ALT_F1) window_on_field(g, mode, column);
  return true;
}

// Tab runs the search. Otherwise the field always receives K_PRZEC's result, which is blank when
// no opposite account was picked.
bool POP_KONT(con::GetField& g, std::string_view text, std::string_view account) {
  if (last_key() == con::K_TAB) {
    account_search(g, text);
    return true;
  }
  std::string field = entry_text(g);
  const bool ok = K_PRZEC(field, account);
  put(g, Value(field));
  return ok;
}

// Nothing is listed unless SPR_KR(1, …) accepts the debit or the credit account. When it accepts
// both, the debit account names the list.
bool SZUKFAK(con::GetField& g, std::string_view debit, std::string_view credit) {
  const bool wn = SPR_KR(1, debit), ma = SPR_KR(1, credit);
  if (!wn && !ma) return true;
  const std::string account(xb::alltrim(wn ? debit : credit));
  KeepSelected keep;
  dbf::WorkArea* rozl = open_area("ROZLICZ", [] { return OPENROZL(); });
  if (!rozl || rozl->order_count() == 0) return true;
  KeepPlace place(*rozl);
  if (!rozl->set_order(1)) return true;
  // The amount columns are as wide as a formatted zero amount, so every row lines up with the
  // heading.
  const int width = int(amount_text(xb::Amount()).size());
  RecordPick p;
  p.top = 7;
  p.left = 1;
  p.bottom = 21;
  p.right = 78;
  p.title = xb::pl("Podpowiedź z rozrachunków dla konta ") + account + ".";
  const int faktura = rozl->field_pos("FAKTURA");
  const int dl_f = std::max(faktura >= 0 && rozl->field(faktura) ? int(rozl->field(faktura)->def.len) : 0, 14);
  p.heading = xb::padr(xb::pl("Ident.rozrach."), dl_f) + " " + xb::padl("Kwota WN", width) + " " +
              xb::padr("Kw. MA", std::max(width, 8)) + " " + xb::pl("Treść");
  // The list is narrowed to records starting with the account only when just one side qualifies.
  // The prefix is padded with '0' to DL_K: with DL_K 5, "201" becomes "20100". When both sides
  // qualify, every record is offered.
  if (!(wn && ma)) p.prefix = xb::padr(account, var_int("DL_K", 13), '0');
  p.line = [rozl, width, dl_f] {
    const std::string amount = amount_text(amount_field(*rozl, "WARTOSC"));
    // A row whose STR is "M" shows its amount in the credit column and blanks in the debit column;
    // any other row is the reverse.
    const bool credit_row = xb::pl_upper(std::string(xb::alltrim(raw_field(*rozl, "STR")))) == "M";
    const std::string none = xb::space(8);
    return xb::padr(raw_field(*rozl, "FAKTURA"), dl_f) + " " + (credit_row ? xb::padl(none, width) : amount) + " " +
           (credit_row ? amount : xb::padr(none, std::max(width, 8))) + " " + raw_field(*rozl, "TRESC");
  };
  if (pick_record(*rozl, p)) put(g, Value(raw_field(*rozl, "FAKTURA")));
  return true;
}

// Returns false when KSO cannot be opened or ordered, or when nothing is picked; the field then
// keeps its text.
bool TAB_KONT(con::GetField& g) {
  const EntryForm& f = entry_form();
  std::string typed = entry_text(g);
  const std::string name = xb::pl_upper(g.name());
  const int k5 = var_int("DL_K5", 0), k4 = var_int("DL_K4", 0);
  bool cost_part = false;
  // typed[k5] is 0-based, so the test is on character k5+1, which xb::substr takes as its 1-based
  // start. With k5 3 and k4 5, typed "5014xxxx" with the cursor past column 3 searches for
  // "4xxxx". The chosen account's first k4 characters later replace exactly those characters.
  if (f.fl_wzor && var_true("MEMAUTO") && k5 > 0 && k4 > 0 && (name.rfind("SK", 0) == 0 || name == "R_KONTOW") &&
      int(typed.size()) > k5 && typed[size_t(k5)] == '4' && g.pos() > k5) {
    typed = xb::substr(typed, k5 + 1, k4);
    cost_part = true;
  }
  const std::string prefix(xb::rtrim(typed));
  KeepSelected keep;
  dbf::WorkArea* kso = open_area("KSO", [] { return OPENKSO(); });
  if (!kso || kso->order_count() == 0) return false;
  KeepPlace place(*kso);
  if (!kso->set_order(1)) return false;
  const int dl_k = var_int("DL_K", 13);
  // The name column is at most 30 characters wide, so a name, its account and its balance fit
  // between column 7 and column 78.
  const int dl_n = std::min(var_int("DL_N", 40), 30);
  RecordPick p;
  p.top = 7;
  p.bottom = 20;
  p.left = std::max(20 - dl_k, 1);
  p.right = 78;
  p.heading = " Konto" + xb::space(std::max(dl_k - 5, 1)) + "Nazwa" + xb::space(std::max(dl_n - 4, 1)) + "         Saldo";
  if (!prefix.empty()) p.prefix = prefix;
  // Under the FKP_KO4 help name, accounts starting with "490" are left out of the list.
  if (xb::pl_upper(ui::ext_slot(g, ui::kHelpName).str_or()) == "FKP_KO4")
    p.accept = [kso] { return xb::left(raw_field(*kso, "KONTO"), 3) != "490"; };
  p.line = [kso, dl_k, dl_n] {
    return xb::padr(raw_field(*kso, "KONTO"), dl_k) + " " + xb::padr(xb::left(raw_field(*kso, "NAZWA"), dl_n), dl_n) +
           " " + amount_text(balance_amount(*kso, 13));
  };
  p.search = true;
  p.name = "TB";
  if (!pick_record(*kso, p)) return false;
  const std::string chosen = raw_field(*kso, "KONTO");
  if (cost_part) {
    put(g, Value(xb::stuff(entry_text(g), k5 + 1, k4, xb::left(chosen, k4))));
  } else {
    put(g, Value(chosen));
  }
  return true;
}

namespace {

// Whether DOW_PK holds document `number`.
bool document_exists(const std::string& number) {
  KeepSelected keep;
  dbf::WorkArea* headers = area_of("DOWOD");
  if (!headers) headers = open_area("DOWOD", [] { return OPENDOW_PK(); });
  if (!headers || headers->order_count() == 0) return false;
  KeepPlace place(*headers);
  // The trimmed NRDOW must equal the number, so a seek that lands on a longer number counts as
  // absent.
  return headers->set_order(1) && headers->seek(Value(number), false) && headers->found() && !headers->eof() &&
         std::string(xb::alltrim(raw_field(*headers, "NRDOW"))) == number;
}

}  // namespace

bool TAB_DOW(con::GetField& g, const std::function<bool()>& accept) {
  KeepSelected keep;
  dbf::WorkArea* headers = area_of("DOWOD");
  if (!headers) headers = open_area("DOWOD", [] { return OPENDOW_PK(); });
  if (!headers) return false;
  KeepPlace place(*headers);
  RecordPick p;
  p.top = 7;
  p.bottom = 20;
  p.left = 25;
  p.right = 55;
  // The number column is at least six characters wide, the width of the "DOWÓD" heading plus a
  // space.
  const int wn = std::max(int(raw_field(*headers, "NRDOW").size()), 6);
  p.heading = xb::padr(xb::pl("DOWÓD"), wn) + " DATA D.";
  p.accept = accept;
  p.line = [headers, wn] {
    Value d;  // a header without the date (or whose date cannot be read) shows none
    (void)headers->get("DATA_DOW", d);
    return xb::padr(raw_field(*headers, "NRDOW"), wn) + " " + xb::transform(d, "");
  };
  if (!pick_record(*headers, p)) return false;
  const std::string number = raw_field(*headers, "NRDOW");
  Value v = g.var_get();
  // A field holding an array gets the number only in its first item, and only when that item is
  // blank; otherwise the array is put back unchanged.
  if (v.is_array()) {
    if (!v.items().empty() && xb::blank_text(v.items()[0].str_or())) v.items()[0] = Value(number);
    put(g, v);
  } else {
    put(g, Value(number));
  }
  return true;
}

void register_account_lookups() {
  namespace r = xb::routines;
  using xb::Args;
  // The first argument is passed by reference and receives the field's new text.
  r::define("K_PRZEC", [](Args a) {
    std::string f = xb::str_arg(a, 0);
    const bool ok = K_PRZEC(f, xb::str_arg(a, 1));
    xb::set_ref(a, 0, Value(f));
    return Value(ok);
  });
  r::define("WEZ_KONTO", [](Args a) { return Value(WEZ_KONTO(xb::arg(a, 0))); });
  // A routine called without a field object as its first argument does nothing. It returns true,
  // except TAB_KONT, which returns false.
  auto field = [](Args a) -> con::GetField* {
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) return g.get();
    return nullptr;
  };
  // Mode and column are arguments 4 and 5 here, defaulting to 1 and 19; POD_KMA and POD_K4 take
  // them as arguments 3 and 4.
  r::define("POD_KWN", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? POD_KWN(*g, xb::int_arg(a, 3, 1), xb::int_arg(a, 4, 19)) : true);
  });
  r::define("POD_KMA", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? POD_KMA(*g, xb::int_arg(a, 2, 1), xb::int_arg(a, 3, 19)) : true);
  });
  r::define("POD_K4", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? POD_K4(*g, xb::int_arg(a, 2, 1), xb::int_arg(a, 3, 19), xb::bool_arg(a, 5)) : true);
  });
  r::define("POP_KONT", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? POP_KONT(*g, xb::str_arg(a, 1), xb::str_arg(a, 2)) : true);
  });
  r::define("SZUKFAK", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? SZUKFAK(*g, xb::str_arg(a, 1), xb::str_arg(a, 2)) : true);
  });
  r::define("TAB_KONT", [field](Args a) {
    con::GetField* g = field(a);
    return Value(g ? TAB_KONT(*g) : false);
  });
  r::define("TAB_DOW", [field](Args a) {
    con::GetField* g = field(a);
    std::function<bool()> accept;
    // An optional block in the second argument becomes the list's record filter; a record is kept
    // when the block's result is true.
    if (xb::arg(a, 1).is_block()) {
      xb::BlockPtr b = xb::arg(a, 1).block();
      accept = [b] { return xb::truth(b->call({})); };
    }
    if (!g) return Value(true);
    // Called as a field's check (the range dialog's document bounds): a
    // number of the package passes without the list, and the list never
    // refuses the field: Esc leaves it as it was.
    const std::string typed(xb::alltrim(g->value().str_or()));
    if (!typed.empty() && document_exists(typed)) return Value(true);
    TAB_DOW(*g, accept);
    return Value(true);
  });
  // The entry window, the dictionary lists and the record picker register their routines through
  // this one call.
  register_account_entry();
  register_dictionary_lists();
  register_record_pick();
}

}  // namespace fk
