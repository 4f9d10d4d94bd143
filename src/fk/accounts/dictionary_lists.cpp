/*
 * Offers pick lists that fill an account entry field, and lists of dictionary identifiers and
 * definitions, each also defined as a script routine. PBEZ_SLOW and YPBEZ_SLOW hand a table to
 * pick_record with a RecordPick whose line block draws each record, then write the chosen value
 * into the field through put. ROBES and ROBTS walk SLOWNIKI and SLOWDEF in order 1. KeepSelected
 * and KeepPlace are scoped to the whole routine, so they cover the early returns as well.
 */
#include "fk/accounts/dictionary_lists.h"

#include "console/widgets/get_field.h"
#include "fk/accounts/analytic_segments.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/accounts/record_pick.h"
#include "fk/internal/fields.h"
#include "fk/internal/settings.h"
#include "xbase/args.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// After the write, a field that has focus is reset so that what it shows follows the new value
// rather than its old buffer.
void put(con::GetField& g, const std::string& text) {
  g.var_put(Value(text));
  if (g.has_focus()) g.reset();
}

}  // namespace

bool PBEZ_SLOW(con::GetField& g, std::string_view synthetic) {
  KeepSelected keep;
  dbf::WorkArea* kso = open_area("KSO", [] { return OPENKSO(); });
  if (!kso || kso->order_count() == 0) return false;
  KeepPlace place(*kso);
  if (!kso->set_order(1)) return false;
  const std::string synt(xb::rtrim(synthetic));
  const int n = memsynt();
  RecordPick p;
  p.top = 7;
  p.left = 10;
  p.bottom = 20;
  p.right = 75;
  p.title = xb::pl("SUBKONTA ANALITYCZNE Z KSO DLA SYNT:") + synt;
  const int dl_k = var_int("DL_K", 13);
  // n is the length of the synthetic part, and xb::substr counts from 1, so n + 1 starts the
  // analytic part: with n = 3, KONTO "2010001" lists as "0001". The column is max(DL_K - n, 8)
  // wide, so DL_K 13 and n 3 give 10.
  p.heading = xb::padr("SUBKONTO", std::max(dl_k - n, 8)) + " NAZWA";
  p.prefix = synt;
  p.line = [kso, n, dl_k] {
    return xb::padr(xb::substr(raw_field(*kso, "KONTO"), n + 1), std::max(dl_k - n, 8)) + " " + raw_field(*kso, "NAZWA");
  };
  if (!pick_record(*kso, p)) return false;
  std::string analytic = xb::substr(raw_field(*kso, "KONTO"), n + 1);
  const xb::Value now = g.var_get();
  // A field that already holds text keeps its width: with 6 characters in the field, the analytic
  // part is cut or padded to 6.
  if (now.is_str() && !now.str().empty()) analytic = xb::padr(xb::left(analytic, int(now.str().size())), int(now.str().size()));
  put(g, analytic);
  return true;
}

std::string YPBEZ_SLOW(con::GetField& g) {
  dbf::WorkArea* kl = area_of("KL");
  // KL is only looked up, never opened: when it is not open the answer is "" and the field is left
  // untouched.
  if (!kl) return {};
  RecordPick p;
  p.top = 7;
  p.left = 2;
  p.bottom = 20;
  p.right = 77;
  p.title = xb::pl("Klienci z Kartoteki klientów");
  auto width = [kl](const char* f) {
    const int pos = kl->field_pos(f);
    return pos >= 0 && kl->field(pos) ? int(kl->field(pos)->def.len) : 10;
  };
  // Widths come from KL's field lengths (10 for a missing field), raised to fit the headings: at
  // least 6 for KLIENT and 11 for NUMER_K.
  const int wk = std::max(width("KLIENT"), 6), wn = std::max(width("NUMER_K"), 11);
  p.heading = xb::padr("Klient", wk) + " " + xb::padr("Numer konta", wn) + " Nazwa konta";
  p.line = [kl, wk, wn] {
    return xb::padr(raw_field(*kl, "KLIENT"), wk) + " " + xb::padr(raw_field(*kl, "NUMER_K"), wn) + " " +
           raw_field(*kl, "NAZWA1");
  };
  if (pick_record(*kl, p)) {
    put(g, raw_field(*kl, "NUMER_K"));
    const int dl_n = var_int("DL_N", 40);
    set_var("R_NAZWA", Value(xb::padr(xb::left(raw_field(*kl, "NAZWA1"), dl_n), dl_n)));
  }
  // The answer is the field's text after a pick and after Esc alike, with every "-" removed:
  // "12-345" gives "12345".
  return xb::strtran(g.var_get().str_or(), "-", "");
}

std::vector<std::string> ROBES() {
  std::vector<std::string> out = {xb::pl("NOWY SŁOWN")};
  KeepSelected keep;
  dbf::WorkArea* dict = open_area("SLOWNIKI", [] { return OPENSLOW(); });
  if (!dict) return out;
  KeepPlace place(*dict);
  // The first element is there even when SLOWNIKI cannot be opened or order 1 cannot be set; with
  // no orders the walk runs in record order.
  if (dict->order_count() > 0 && !dict->set_order(1)) return out;
  std::string last;
  bool any = false;
  // A failed move is raised and ends the walk: the list holds what was
  // read.
  for (bool at = top_checked(*dict); at && !dict->eof(); at = skip_checked(*dict)) {
    const std::string ident = raw_field(*dict, "IDENT");
    const std::string key = xb::pl_upper(std::string(xb::rtrim(ident)));
    // Blank identifiers are skipped, and only a key equal to the one just before is dropped, so a
    // duplicate is left out only when it lies next to its twin in the walk.
    if (key.empty() || (any && key == last)) continue;
    out.push_back(ident);
    last = key;
    any = true;
  }
  return out;
}

std::string WYB_SLOW(const std::vector<std::string>& es, int top) {
  if (es.empty()) return {};
  std::optional<size_t> chosen =
      pick_line(top, 29, 73, xb::pl("IDENTYF.SŁOWNIKA"), es, 0, xb::pl("Enter-wybór  Esc-rezygnacja"));
  return chosen ? es[*chosen] : std::string();
}

std::vector<DefinitionRow> ROBTS(bool with_new) {
  std::vector<DefinitionRow> out;
  KeepSelected keep;
  if (dbf::WorkArea* def = open_area("SLOWDEF", [] { return OPENSDEF(); })) {
    KeepPlace place(*def);
    // A failed move is raised and ends the walk: the rows read so far are
    // listed.
    if (def->order_count() == 0 || def->set_order(1))
      for (bool at = top_checked(*def); at && !def->eof(); at = skip_checked(*def))
        out.push_back({raw_field(*def, "NAZWAS"), raw_field(*def, "IDENT"), raw_field(*def, "SLOWNIK")});
  }
  if (with_new) out.push_back({xb::pl("<< NOWA DEFINICJA SŁOWNIKA >> "), "NOWY$$$$$$", "S$$$$$$$"});
  return out;
}

void register_dictionary_lists() {
  namespace r = xb::routines;
  using xb::Args;
  r::define("PBEZ_SLOW", [](Args a) {
    con::GetField* g = field_arg(a);
    return Value(g ? PBEZ_SLOW(*g, xb::str_arg(a, 1)) : false);
  });
  r::define("YPBEZ_SLOW", [](Args a) {
    con::GetField* g = field_arg(a);
    return Value(g ? YPBEZ_SLOW(*g) : std::string());
  });
  r::define("ROBES", [](Args) {
    Value out = Value::array();
    for (const std::string& s : ROBES()) out.items().emplace_back(s);
    return out;
  });
  r::define("WYB_SLOW", [](Args) {
    std::vector<std::string> es;
    // The identifiers come from the variable ES when it is an array, otherwise they are read
    // afresh by ROBES; the list starts at row WIEBR, or 5 when that is unset.
    const Value v = var_value("ES");
    if (v.is_array())
      for (const Value& e : v.arr()->items) es.push_back(e.str_or());
    else
      es = ROBES();
    return Value(WYB_SLOW(es, var_int("WIEBR", 5)));
  });
  r::define("ROBTS", [](Args a) {
    Value out = Value::array();
    for (const DefinitionRow& d : ROBTS(xb::bool_arg(a, 0)))
      out.items().push_back(Value::array({Value(d.name), Value(d.ident), Value(d.code)}));
    return out;
  });
}

}  // namespace fk
