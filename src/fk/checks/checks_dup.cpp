/*
 * Finds duplicate accounts in the balance card KSO and, on request, deletes them, then offers a
 * report of the findings. find_duplicates makes one raw pass over the records, inserting each
 * KONTO into an AccountIndex; every insert that finds the key already present yields a Duplicate.
 * DUPKSO opens the card, lists or removes each duplicate, and asks whether to print. The print and
 * the preview are blocks in the private variables CZYM_DRUK and CZYM_PRZEG for WYDRUK. DR_RAPORT
 * feeds the lines to an NPrint whose line block is RAP_LINE.
 */
#include "fk/checks/checks_dup.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/balances.h"
#include "fk/checks/checks_accounts.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "frame/error_texts.h"
#include "reports/nprint.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace fk {
namespace checks {

ScanOutcome find_duplicates(dbf::WorkArea& kso, std::vector<Duplicate>* out) {
  // `out` is emptied first, so it never mixes results of two runs.
  out->clear();
  const dbf::Table& t = *kso.table();
  const RawField konto = raw_field(t, "KONTO");
  // The accounts in record order: an account met again is a duplicate.
  AccountIndex seen(konto.len);
  const bool hide = deleted_hidden();
  // Each call gets `n` consecutive records starting at record number `first`; recno advances for
  // every record, skipped ones too, so numbers stay aligned.
  auto visit = [&](uint32_t first, uint32_t n, const char* recs) {
    const uint32_t rl = t.record_len();
    uint32_t recno = first;
    for (const char* rec = recs; rec < recs + size_t(n) * rl; rec += rl, ++recno) {
      // A hidden record neither enters `seen` nor can be reported, so a deleted copy never makes a
      // live record a duplicate.
      if (hidden(rec, hide)) continue;
      bool fresh = false;
      seen.insert(konto.in(rec), &fresh);
      if (!fresh) out->push_back({std::string(konto.in(rec)), recno});
    }
  };
  ScanOutcome o = scan_table(kso, visit, {}, 1);
  // Stable, so the duplicates of one account stay in record order, e.g. account X met at records
  // 7, 12 and 30 gives entries 12 then 30.
  std::stable_sort(out->begin(), out->end(),
                   [](const Duplicate& a, const Duplicate& b) { return xb::pl_compare(a.konto, b.konto) < 0; });
  // The scan's status goes back unchanged; a failed scan may leave `out` partly filled.
  return o;
}

std::string duplicate_line(const Duplicate& d) {
  // Record number right-aligned in 8 columns with no decimals; the whole line is padded to 80.
  return xb::padr("Duplikat; konto:" + d.konto + " nr rekordu:" + xb::str(double(d.recno), 8, 0), 80);
}

std::string removed_line(const Duplicate& d) { return xb::padr("Duplikat skasowano; konto:" + d.konto, 80); }

std::string closing_line(bool repair, size_t count) {
  // With no duplicates the line is the same in both modes.
  if (count == 0) return xb::padr(xb::pl("Nie znaleziono duplikatów"), 80);
  return xb::padr(std::string(repair ? "Skasowano " : "Znaleziono ") + xb::str(double(count), 5, 0) +
                      xb::pl(" duplikatów"),
                  80);
}

}  // namespace checks

namespace {

using xb::Value;

// The amounts of the current record that a removal would lose: BOWN, BOMA
// and every month column that is not zero, as stored.
std::vector<std::string> amount_lines(dbf::WorkArea& a) {
  std::vector<std::string> out;
  for (const std::string& name : checks::card_amount_fields()) {
    const int pos = a.field_pos(name);
    if (pos < 0) continue;
    const std::string text(xb::alltrim(a.field_raw(pos)));
    xb::Amount v;
    // A field counts as zero only when it parses as an amount equal to zero; one that fails to
    // parse is listed.
    const bool zero = a.field_amount(pos, &v) && v.is_zero();
    // BOWN and BOMA are always listed, even at zero; month columns only when not zero.
    if (zero && name != "BOWN" && name != "BOMA") continue;
    // An empty stored field is shown as "0".
    out.push_back(xb::padr("   " + name + ": " + (text.empty() ? std::string("0") : text), 80));
  }
  return out;
}

// Blanks and deletes record `recno` of the card; the lines of the removal.
bool remove_duplicate(dbf::WorkArea& a, const checks::Duplicate& d, std::vector<std::string>* lines) {
  // If the record cannot be reached, nothing is changed and no lines are added.
  if (!a.go_to(d.recno)) return false;
  // Amounts are read before the record is blanked, since afterwards they would be gone.
  const std::vector<std::string> amounts = amount_lines(a);
  // CZYSCREK is called without an area, so the card's area is made the selected one first.
  dbf::WorkAreas::installed()->select_number(a.number());
  // Short-circuits: a failure at any step skips the later ones and returns false with no lines
  // added.
  if (!tables::CZYSCREK() || !a.delete_record() || !a.commit()) return false;
  lines->push_back(checks::removed_line(d));
  lines->insert(lines->end(), amounts.begin(), amounts.end());
  return true;
}

Value line_values(const std::vector<std::string>& lines) {
  Value v = Value::array();
  for (const std::string& l : lines) v.items().push_back(Value(l));
  return v;
}

}  // namespace

void DUPKSO() {
  xb::RoutineFrame routine("DUPKSO");
  const int choice = message_box("Funkcja ", {"Kontrola", "Naprawa", "Rezygnacja"});
  // Only 1 (check) and 2 (repair) go on; the third button or Esc leaves before anything is opened.
  if (choice != 1 && choice != 2) return;
  const bool repair = choice == 2;
  if (!tables::ZEVAOPEN(131, "KSO", "IPX", nullptr, year_folder("01_BA1"))) {
    // Tables are closed even when the open failed.
    tables::DBCLOSEANY();
    return;
  }
  dbf::WorkArea* kso = area_of("KSO");
  std::vector<checks::Duplicate> found;
  checks::ScanOutcome o = kso ? checks::find_duplicates(*kso, &found) : checks::ScanOutcome{};
  // With no area there is no message; with an area and a failed read, the status is shown.
  if (!kso || !o.status) {
    if (kso) message_box(xb::pl("Błąd odczytu zbioru KSO: ") + frame::status_text(o.status));
    tables::DBCLOSEANY();
    return;
  }
  std::vector<std::string> lines;
  size_t count = 0;
  // Entries come in account order, so the report is sorted by account.
  for (const checks::Duplicate& d : found) {
    if (!repair) {
      lines.push_back(checks::duplicate_line(d));
      ++count;
    } else if (remove_duplicate(*kso, d, &lines)) {
      ++count;
    } else {
      lines.push_back(xb::padr(xb::pl("Nie udało się skasować duplikatu; konto:") + d.konto, 80));
    }
  }
  // The closing line is always last; its trimmed text heads the print question.
  lines.push_back(checks::closing_line(repair, count));
  // The verdict stands above the print question: Esc there declines the
  // report, never the verdict.
  if (message_box(std::string(xb::rtrim(lines.back())) + ".;" +
                  xb::pl("Czy wydrukować raport z kontroli duplikatów w KSO?")) == 1) {
    // The two private variables live only while WYDRUK runs and go when this frame ends.
    xb::memvar::PrivateFrame privates;
    const std::string name = "Raport z " + std::string(repair ? "naprawy" : "kontroli") + xb::pl(" duplikatów w KSO");
    const Value list = line_values(lines);
    // The block holds copies of the lines and the name, so it stays usable after this scope.
    xb::memvar::make_private("CZYM_DRUK") = Value(xb::BlockPtr(xb::make_block([list, name](xb::Args) {
      DR_RAPORT(list, name, Value::array({Value(name), Value(""), Value("")}), "KONIEC");
      return Value();
    })));
    xb::memvar::make_private("CZYM_PRZEG") = Value(xb::BlockPtr(xb::make_block([list](xb::Args) {
      // Preview arguments: a fixed title, the lines, two nils and 1.
      std::vector<Value> a = {Value(xb::pl("Raport z kontroli duplikatów w KSO")), list, Value(), Value(),
                              Value(1)};
      xb::routines::call(xb::rn::MYALERT, xb::Args(a.data(), a.size()));
      return Value();
    })));
    rpt::WYDRUK(Value(), Value(), name);
  }
  tables::DBCLOSEANY();
}

void RAP_LINE(rpt::NPrint& o, const Value* line, const std::string& name, const Value& titles,
              const std::string& closing) {
  if (line) {
    // On the report's first line, the name and three header rows are set from `titles`; missing or
    // non-array entries give empty headers.
    if (o.COUNT() == 1) {
      o.set_name(name);
      for (int i = 0; i < 3; ++i)
        o.RHEADER(titles.is_array() && size_t(i) < titles.items().size() ? titles.items()[size_t(i)].str_or() : "",
                  i + 1);
    }
    o.ADDLINE(*line);
  } else if (o.BEFORELPAGE()) {
    o.ADDLINE(Value(closing));
  }
}

void DR_RAPORT(const Value& lines, const std::string& name, const Value& titles, const std::string& closing) {
  xb::RoutineFrame routine("DR_RAPORT");
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([name, titles, closing](xb::Args a) {
    // a[0] is the report; a second argument, when present, is the line.
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    if (o) RAP_LINE(*o, a.size() > 1 ? &a[1] : nullptr, name, titles, closing);
    return Value();
  }));
  p->AREXECUTE(lines);
}

void register_checks_dup() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("DUPKSO", [](Args) { DUPKSO(); return Value(); });
  r::define("DR_RAPORT", [](Args a) {
    DR_RAPORT(arg(a, 0), arg(a, 1).str_or(), arg(a, 2), arg(a, 3).str_or());
    return Value();
  });
  // RAP_LINE by name: (report, line, name, titles, closing).
  r::define("RAP_LINE", [](Args a) {
    // A first argument that is not an NPrint object makes the call do nothing.
    auto o = arg(a, 0).is_object() ? std::dynamic_pointer_cast<rpt::NPrint>(arg(a, 0).object()) : nullptr;
    const Value& line = arg(a, 1);
    // A nil line is taken as the closing call.
    if (o) RAP_LINE(*o, line.is_nil() ? nullptr : &line, arg(a, 2).str_or(), arg(a, 3), arg(a, 4).str_or());
    return Value();
  });
}

}  // namespace fk
