// Checks of a package before the ledger changes: documents posted already,
// the new accounts of the package, and the register addition of one row.
#include "console/screen_keeper.h"
#include "console/screen_keeper.h"
#include "fk/posting/package_posting.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/chart_check.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/area_keep.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/internal/fields.h"
#include "fk/posting/document_checks.h"
#include "fk/posting/package_parts.h"
#include "fk/posting/posting_journal.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/error_texts.h"
#include "frame/mem_file.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "ui/status_line.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {

using xb::Amount;
using xb::Value;

// ------------------------------------------------------------------ duplicates

void print_posted_items(const std::vector<PostedItem>& items, const std::string& month) {
  xb::RoutineFrame routine("KONTR_NRDOW");
  // The document column is at least 9 wide and as wide as the longest NRDOW. The last column takes
  // what is left of 66 after 4, the document, 10 and 3; with doc 12 that is 37.
  size_t doc = 9;
  for (const PostedItem& p : items) doc = std::max(doc, p.nrdow.size());
  const long filler = std::max(0L, 66L - 4 - long(doc) - 10 - 3);
  auto line = [doc, filler](std::vector<std::string> texts) {
    Value t = Value::array();
    for (std::string& s : texts) t.items().push_back(Value(std::move(s)));
    return rpt::YOUTLINE(Value::array({Value(4), Value(long(doc)), Value(10), Value(filler)}), t, Value());
  };
  Value rows = Value::array();
  for (const PostedItem& p : items)
    rows.items().push_back(Value::array({Value(p.nrdow), Value(xb::str(double(p.nr_poz), 6, 0))}));
  // The block gets the print object and either a row array, for which it adds a line numbered by
  // COUNT, or no row, when a dashed line is added if BEFORELPAGE holds.
  rpt::NPrintPtr print = rpt::NPRINTNEW(xb::make_block([line](xb::Args a) {
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    if (!o) return Value();
    if (a.size() > 1 && a[1].is_array()) {
      const std::vector<Value>& r = a[1].items();
      o->ADDLINE(line({xb::str(double(o->COUNT()), 4, 0), r[0].str_or(), r[1].str_or(), ""}));
    } else if (o->BEFORELPAGE()) {
      o->ADDLINE(Value(std::string(66, '-')));
    }
    return Value();
  }));
  const std::string name = xb::pl("Wydruk błędnych numerów dokumentów");
  print->set_name(name);
  print->RHEADER(name, 1);
  // The headings in full above the columns (the title box is narrower).
  print->ADDPHEADER(Value(xb::pl("Powtarzające się nr-y dokum. i nr-y pozycji.")));
  print->ADDPHEADER(Value(xb::pl("Miesiąc księgowania: ") + MCPRAWD(Value(posting_month(month)))));
  print->ADDPHEADER(line({"LP", "Nr dowodu", "Nr pozycji", ""}));
  print->ADDPHEADER(Value(std::string(66, '-')));
  // Each element of rows is handed to the block as one document and item pair.
  print->AREXECUTE(rows);
}

bool KONTR_NRDOW(const std::string& month, bool interactive, std::vector<PostedItem>* found_out) {
  dbf::WorkArea* robmc = area_of("ROBMC");
  dbf::WorkArea* obrmc = area_of("OBRMC");
  if (!robmc || !obrmc) return false;
  std::set<PostedItem> found;
  {
    KeepPlace keep_o(*obrmc);
    KeepPlace keep_r(*robmc);
    // OBRMC order 2 is sought with the last two characters of the month, the trimmed NRDOW padded
    // to OBRMC's width, and NR_POZ in six characters; for example 05, FV1 padded to 10, then five
    // blanks and 3.
    if (!obrmc->set_order(2)) return false;
    const std::string mm = xb::right(month, 2);
    const int doc_o = obrmc->field_pos("NRDOW");
    // A width of 10 is used when OBRMC has no NRDOW field.
    const size_t width = doc_o >= 0 ? obrmc->field(doc_o)->len() : 10;
    for (dbf::Status s = robmc->go_top(); s && !robmc->eof(); s = robmc->skip(1)) {
      const std::string doc = raw_field(*robmc, "NRDOW");
      const int item = int(field_number(*robmc, "NR_POZ"));
      const std::string key = mm + xb::padr(xb::rtrim(doc), long(width)) + xb::str(double(item), 6, 0);
      // The set keeps each document and item pair once, however many ROBMC rows repeat it.
      if (found_exact(*obrmc, key)) found.insert({doc, item});
    }
  }
  if (found_out) found_out->assign(found.begin(), found.end());
  // The answer is true only when nothing was posted already; every other path answers false.
  if (found.empty()) return true;
  if (interactive) {
    Value list = Value::array();
    for (const PostedItem& p : found)
      list.items().push_back(Value(p.nrdow + "    " + xb::str(double(p.nr_poz), 6, 0)));
    std::vector<Value> a = {Value(xb::pl("Niestety, w mc-u ") + MCNUMPRAWD(Value(posting_month(month))) +
                                  xb::pl(" już są zaksięgowane dokumenty;o tym samym nr dowodu i nr pozycji.;"
                                         "Należy zmienić :;NR DOWODU  NR POZ.")),
                            list};
    xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
    // The first button prints: WYDRUK gets the print block through the private CZYM_DRUK, with
    // CZYM_PRZEG empty, and PrivateFrame drops both afterwards.
    if (message_box(xb::pl("Czy drukować błędne nr-y dokumentów ?"), {"TAK", "NIE"}) == 1) {
      xb::memvar::PrivateFrame privates;
      const std::vector<PostedItem> items(found.begin(), found.end());
      // The block keeps its own copies of the pairs and the month, so it can run after `found` is
      // gone.
      xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([items, month](xb::Args) {
        print_posted_items(items, month);
        return Value();
      })));
      xb::memvar::make_private("CZYM_PRZEG") = Value();
      rpt::WYDRUK(Value(), Value(), xb::pl("Wydruk błędnych numerów dokumentów"));
    }
  } else {
    // One row per pair of the refusal register, the whole document number
    // kept.
    if (!area_of("BLPOL")) {
      // KeepSelected restores the selected area after BLPOL is created and opened.
      KeepSelected keep;
      if (!plat::file_exists(package_dir() + "BLPOL.DBF")) CREATE_BLPOL();
      OPENBLPOL();
    }
    if (dbf::WorkArea* b = area_of("BLPOL")) {
      // A row that cannot be written is raised (the run's error handler
      // shows and logs it) and ends the register's filling.
      for (const PostedItem& p : found) {
        if (!dbf::checked("DBAPPEND", [&] { return b->append_blank(); }) ||
            !dbf::checked("FIELDPUT", [&] {
              return put_fields(*b, {{"PATH", Value(var_text("DIR_PACZ"))},
                                     {"ID_PACZ", Value(var_text("PACZ_NR"))},
                                     {"NRDOW", Value(p.nrdow)},
                                     {"NR_POZ", Value(p.nr_poz)},
                                     {"POZOS", Value("6")}});
            }))
          break;
      }
      // The rows appended before a break are still committed.
      dbf::checked("DBCOMMIT", [&] { return b->commit(); });
    }
  }
  return false;
}

// ------------------------------------------------------------------ new accounts

void DS_NK(int row) {
  dbf::WorkArea* f = area_of("FROB");
  // FROB's current KONTO is shown at column 62 of the given row.
  if (f && con::has_active_console()) con::active_console().say(row, 62, raw_field(*f, "KONTO"));
}

void EKRNKONT() {
  if (!con::has_active_console()) return;
  con::Console& c = con::active_console();
  dbf::WorkArea* f = area_of("FROB");
  if (!f) return;
  // ScreenKeeper restores the boxed area when EKRNKONT returns.
  const con::ScreenKeeper saved(c, 4, 59, 23, 79);
  c.box(4, 59, 23, 79, con::kFrameDouble);
  c.say(5, 62, "WYKAZ NOWYCH");
  c.say(6, 62, "KONT W SYSTEMIE");
  ui::KOMENT(xb::pl("ENTER lub ESC - kończy przeglądanie"));
  int row = 8;
  // At most 15 accounts are listed, on rows 8 to 22.
  for (dbf::Status s = f->go_top(); s && !f->eof() && row <= 22; s = f->skip(1)) DS_NK(row++);
  con::ModalLoop loop;
  loop.on_key = [](const con::KeyEvent& k) {
    return k.code == con::K_ENTER || k.code == con::K_ESC ? con::Turn::End : con::Turn::Go;
  };
  con::run_modal(c, loop);
}

// The answer is true when there are no new accounts and false when K_KONTSL answers a logical
// false. Otherwise it is the user's choice, true only for the second button. The package is closed
// and its indexes deleted on every path.
bool NOWEK() {
  call_if("ROB_ROB");
  dbf::WorkArea* f = area_of("FROB");
  auto close_package = [] {
    tables::ZEVACLOSE(std::string("PACZKA"));
    delete_package_files({"PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"});
  };
  if (!f || f->reccount() == 0) {
    close_package();
    return true;
  }
  if (call_if("K_KONTSL").is_bool() && !call_if("K_KONTSL").bool_or(true)) {
    close_package();
    return false;
  }
  close_package();
  EKRNKONT();
  return message_box(xb::pl("Wybierz opcję \"Rezygnacja\" jeśli chcesz przerwać dopisywanie paczki."),
                     {"Rezygnacja", "Dopisanie"}) == 2;
}

// The result is ok when FROB or NOWEKONT is not open. Each account is committed as it is added, so
// after a failure the ones before it stay written.
dbf::Status DOPNOWEKONTA() {
  dbf::WorkArea* f = area_of("FROB");
  dbf::WorkArea* n = area_of("NOWEKONT");
  if (!f || !n) return dbf::Status::ok();
  KeepPlace keep(*f);
  dbf::Status s;
  for (s = f->go_top(); s && !f->eof(); s = f->skip(1)) {
    const std::string acc = pad_to(*n, "KONTO", raw_field(*f, "KONTO"));
    // Without an order on NOWEKONT no look-up is made and every account is appended.
    if (n->order_count() > 0 && found_exact(*n, acc)) continue;
    s = n->append_blank();
    if (s) s = n->put("KONTO", Value(acc));
    if (s) s = n->commit();
    if (!s) return s;
  }
  return s;
}

void DOP_DSUM(const std::string& journal, const std::string& side, double amount, const std::string& month) {
  dbf::WorkArea* r = area_of("RDZN");
  if (!r) return;
  KeepPlace keep(*r);
  // A register that cannot take order 1, or a journal it lacks, returns without writing anything.
  if (!r->set_order(1) || !found_exact(*r, pad_to(*r, "DZIENNIK", journal))) return;
  // A field that cannot hold the sum (or a failed write) is raised: the
  // journal's total must not silently stay short.
  dbf::checked("DOP_DSUM", [&] {
    // The column is MIESWN for side W, else MIESMA, followed by the last two characters of month;
    // a month text ending in 07 with side W gives MIESWN07.
    return add_to_field(*r, (side == "W" ? "MIESWN" : "MIESMA") + xb::right(month, 2), Amount::round_from(amount, 2));
  });
}

}  // namespace fk
