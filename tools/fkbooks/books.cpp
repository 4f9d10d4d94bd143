// The generator: one financial year at a time, the archived year first (its
// closing balances open the current year).
#include "tools/fkbooks/books.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "dbf/ntx/ntx_order.h"
#include "dbf/table_routines.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/fk_dictionary.h"
#include "tables/structure_merge.h"
#include "tools/fkbooks/model.h"
#include "tools/fkbooks/table_out.h"
#include "tools/fkbooks/texts.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"

namespace fkbooks {

namespace {

using dbf::Status;

// Catalogue numbers of the tables the books write. Each is passed to catalogue_file for the file
// name, to table_structure for the fields and to build_catalogue_indexes for the indexes.
constexpr int kDefplk = 122, kKso = 131, kObrmc = 133, kObrrocz = 134, kRdzienn = 117, kRozlicz = 138, kKoszty = 130,
              kTemplate = 125, kSlowniki = 147, kSlowdef = 148, kSlowspec = 149, kPpk = 136, kPlanb = 231,
              kNowekont = 132;
// Sums arrays hold kMonths + 1 slots so a month number indexes them directly, with slot 0 unused.
// Month 13 is where the archived year's closing postings land (write_turnovers sets p.month = 13).
constexpr int kMonths = 13;     // the balance card's month pairs
// register_totals_ has kRegMonths + 1 slots per journal because write_register writes a debit and
// a credit field for every month 1..kRegMonths.
constexpr int kRegMonths = 14;  // the journal register's
// What each injected fault adds (1.00, in cents). The expected findings quote this difference, so
// a check must report exactly this amount.
constexpr int64_t kFaultCents = 100;

// The demo template's widths (account 13, amounts N17.2, ...): fields of the
// width variables; the catalogue's required fields of the template follow.
std::vector<dbf::FieldDef> template_widths() {
  // The template's widths. write_template and generate both merge this list with the catalogue's
  // template fields, and generate reads the FK widths from the merged result.
  return {{"NRDOW", 'C', 10, 0},  {"FAKTURA", 'C', 14, 0}, {"DOSTAWA", 'C', 14, 0}, {"KONTO", 'C', 13, 0},
          {"KONTO4", 'C', 13, 0}, {"KONTO5", 'C', 13, 0},  {"NRKODU", 'C', 10, 0},  {"NAZWA", 'C', 40, 0},
          {"TRESC", 'C', 30, 0},  {"BOWN", 'N', 17, 2},    {"DANE", 'C', 60, 0},    {"WARTOSC", 'N', 17, 2},
          {"NRPK", 'C', 8, 0},    {"STR", 'C', 1, 0},      {"RRMM", 'C', 6, 0},     {"MM", 'C', 2, 0},
          {"TRANS", 'C', 1, 0},   {"ZBIOR", 'C', 8, 0},    {"ROZ", 'C', 1, 0}};
}

const char* const kSurnames[] = {"Kowalski",  "Nowak",     "Wiśniewski", "Wójcik",    "Kamiński",  "Lewandowski",
                                 "Zieliński", "Szymański", "Woźniak",    "Dąbrowski", "Kozłowski", "Jankowski"};
const char* const kFirms[] = {"Przedsiębiorstwo Handlowe", "Zakład Usługowy",    "Hurtownia", "Spółdzielnia Pracy",
                              "Biuro Rachunkowe",          "Firma Transportowa", "Piekarnia", "Drukarnia"};
const char* const kFirstNames[] = {"Anna",  "Piotr",     "Katarzyna", "Tomasz", "Małgorzata",
                                   "Paweł", "Agnieszka", "Michał",    "Ewa",    "Krzysztof"};
struct City {
  const char* name;
  const char* code;
};
const City kCities[] = {{"Warszawa", "00-950"},  {"Kraków", "31-001"},  {"Łódź", "90-001"},     {"Wrocław", "50-001"},
                        {"Poznań", "60-001"},    {"Gdańsk", "80-001"},  {"Szczecin", "70-001"}, {"Lublin", "20-001"},
                        {"Białystok", "15-001"}, {"Katowice", "40-001"}};
const char* const kStreets[] = {"ul. Długa",     "ul. Krótka",     "ul. Polna",       "ul. Leśna",
                                "ul. Słoneczna", "ul. Kościuszki", "ul. Mickiewicza", "ul. Piłsudskiego"};

// Picks a list entry from a hash by its remainder modulo the list's size, so one seed gives the
// same names on every run. Callers shift one hash (h, h >> 8, h >> 16, ...) to draw several picks
// from it.
template <size_t N>
const char* pick(const char* const (&list)[N], uint64_t h) {
  return list[h % N];
}

// Status texts are CP852; error strings handed back to the caller are UTF-8.
std::string fail_text(const Status& s) { return xb::cp852_to_utf8(s.to_string()); }

// One leaf account's opening debit (bown) and credit (boma) and its debit (wn) and credit (ma)
// turnovers per month, all in cents.
struct Sums {
  int64_t bown = 0, boma = 0;
  std::array<int64_t, kMonths + 1> wn{}, ma{};  // months 1..13
  // Debit positive. With bown 500, boma 0, wn[1] 200 and ma[3] 300, the result is 500 + 200 - 300
  // = 400.
  int64_t balance() const {
    int64_t b = bown - boma;
    for (int m = 1; m <= kMonths; ++m) b += wn[size_t(m)] - ma[size_t(m)];
    return b;
  }
};

// vars is taken by value, so the sort by name leaves the caller's list alone. The file's order
// then does not depend on the order of the literal.
bool write_mem(const std::string& path, std::vector<frame::MemRecord> vars, std::string* error) {
  std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // An existing file of the name in another case is the one replaced.
  if (!plat::write_file_atomic(plat::resolve(path), frame::encode_mem(vars)).is_ok()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Linear search over the requested fault names. Year::faulty adds the rule that only the current
// year gets faults.
bool has_fault(const Options& o, const char* name) {
  for (const std::string& f : o.faults)
    if (f == name) return true;
  return false;
}

// One year's writer.
class Year {
 public:
  // The Year keeps references to the options, chart and widths, so these must outlive it. generate
  // builds each Year in its own block.
  Year(const Options& o, const Chart& chart, const tables::FkWidths& widths, Summary* summary)
      : o_(o), chart_(chart), widths_(widths), summary_(summary) {}

  // `fin` and `ledger` folders; `opening` one balance per leaf (debit
  // positive); `archived`: all twelve months closed and month 13 closing.
  bool write(int year, int open_month, uint64_t postings, const std::string& fin, const std::string& ledger,
             const std::vector<int64_t>& opening, bool archived, std::string* error);
  // One balance per leaf, in leaf order and debit positive. generate passes it as the opening of
  // the next year written.
  std::vector<int64_t> closing() const {
    std::vector<int64_t> out(acc_.size());
    for (size_t k = 0; k < acc_.size(); ++k) out[k] = acc_[k].balance();
    return out;
  }

 private:
  // Adds the table's record count to the summary before closing, so records are counted even when
  // the close fails. Returns true on success.
  bool closed(TableOut& t, const char* what, std::string* error) {
    summary_->records += t.added();
    return !fail(t.close(), what, error);
  }
  // Inverted result: true means s failed and error was filled. Callers can then write "if
  // (fail(...)) return false".
  bool fail(const Status& s, const char* what, std::string* error) {
    if (s) return false;
    *error = std::string(what) + ": " + fail_text(s);
    return true;
  }
  // The archived year is written without faults, whatever the options ask for.
  bool faulty(const char* name) const { return !archived_ && has_fault(o_, name); }
  // Records a finding that check `check` should report because of fault `fault`. generate sorts
  // the list at the end.
  void expect(const char* fault, const char* check, std::string text) {
    summary_->expected.push_back({fault, {check, std::move(text)}});
  }
  // The first posting of month m whose debit account is of synthetic `syn`.
  bool find_posting(int m, const char* syn, uint64_t* out) const;
  bool write_template(const std::string& fin, std::string* error);
  bool write_params(const std::string& fin, std::string* error);
  bool write_chart(const std::string& ledger, std::string* error);
  bool write_turnovers(const std::string& ledger, std::string* error);
  bool write_card(const std::string& ledger, std::string* error);
  bool write_register(const std::string& ledger, std::string* error);
  void leaf_text(uint32_t k, TableOut& t) const;
  void turnover(TableOut& t, const Posting& p, bool debit, int64_t cents);
  void settlement(const Posting& p, bool debit, int64_t cents, bool deleted);
  void cost(const Posting& p, bool deleted);
  Status emit(const Posting& p, bool deleted, bool blank, int64_t debit_extra = 0);

  const Options& o_;
  const Chart& chart_;
  const tables::FkWidths& widths_;
  Summary* summary_;
  // Set and laid out at the start of write. posting(), chunk() and month_start all read it, so
  // nothing may use it before that.
  YearPlan plan_;
  bool archived_ = false;
  // Indexed by leaf number. write seeds it from the opening balances, and emit adds every posting
  // that is not deleted.
  std::vector<Sums> acc_;
  // [journal][month][side]: side 0 is debit, including any fault extra, and side 1 is credit. The
  // journal index comes from Posting::journal.
  std::array<std::array<std::array<int64_t, 2>, kRegMonths + 1>, 7> register_totals_{};
  // Kept open across write_turnovers, since emit writes to the turnover tables and to the
  // settlement and cost tables from several places.
  TableOut obrmc_, obrrocz_, rozlicz_, koszty_;
  // Field positions: turnovers (same names in both tables), settlements, costs.
  struct TurnoverFields {
    // Positions looked up once per table by set_turnover_fields. settlement() and cost() instead
    // call pos() for every record.
    int faktura, konto, mm, nrdow, str, tresc, wartosc, data_k, nr_uzytk, nr_poz, kol_poz, data_dow, dziennik, lp,
        data_op, kontop, dat_zmiana;
  } tf_{}, tfr_{};
  // Faults on postings.
  uint64_t fault_obrmc_ = UINT64_MAX, fault_obrrocz_ = UINT64_MAX, fault_lp_ = UINT64_MAX;
};

// The auto* parameter makes this a function template that fills any struct with these member
// names.
void set_turnover_fields(const TableOut& t, auto* f) {
  f->faktura = t.pos("FAKTURA");
  f->konto = t.pos("KONTO");
  f->mm = t.pos("MM");
  f->nrdow = t.pos("NRDOW");
  f->str = t.pos("STR");
  f->tresc = t.pos("TRESC");
  f->wartosc = t.pos("WARTOSC");
  f->data_k = t.pos("DATA_K");
  f->nr_uzytk = t.pos("NR_UZYTK");
  f->nr_poz = t.pos("NR_POZ");
  f->kol_poz = t.pos("KOL_POZ");
  f->data_dow = t.pos("DATA_DOW");
  f->dziennik = t.pos("DZIENNIK");
  f->lp = t.pos("LP");
  f->data_op = t.pos("DATA_OP");
  f->kontop = t.pos("KONTOP");
  f->dat_zmiana = t.pos("DAT_ZMIANA");
}

bool Year::find_posting(int m, const char* syn, uint64_t* out) const {
  if (m < 1 || m > plan_.last_month) return false;
  for (uint64_t i = plan_.month_start[size_t(m) - 1]; i < plan_.month_start[size_t(m)]; ++i) {
    if (std::strcmp(synthetics()[size_t(chart_.synth_of(posting(plan_, chart_, i).debit))].code, syn) == 0) {
      *out = i;
      return true;
    }
  }
  return false;
}

bool Year::write(int year, int open_month, uint64_t postings, const std::string& fin, const std::string& ledger,
                 const std::vector<int64_t>& opening, bool archived, std::string* error) {
  // The plan fields must be set before layout(), which derives month_start and the chunks from
  // them.
  archived_ = archived;
  plan_.year = year;
  plan_.seed = o_.seed;
  plan_.postings = postings;
  // The archived year plans months 1..12; month 13 is added later from the balances. open_month 0
  // means emit sends its postings to the yearly turnover table, since emit routes by comparing
  // p.month with open_month.
  plan_.last_month = archived ? 12 : open_month;
  plan_.open_month = archived ? 0 : open_month;
  plan_.layout();
  // The opening is split by sign. For example, -2500 gives bown 0 and boma 2500, and 4000 gives
  // bown 4000 and boma 0.
  acc_.assign(chart_.leaves(), Sums{});
  for (uint32_t k = 0; k < chart_.leaves(); ++k) {
    acc_[k].bown = std::max<int64_t>(opening[k], 0);
    acc_[k].boma = std::max<int64_t>(-opening[k], 0);
  }
  // Fault preconditions are checked before any folder or file is written, so a refused fault set
  // leaves nothing half written.
  if (!archived) {
    // Only with month 2 or later open is there a closed month 1 for these faults to work on.
    const bool closed = open_month > 1;
    if ((faulty("OBRROCZ") || faulty("NARASTAJACE") || faulty("BRAKKONTA")) && !closed) {
      *error =
          "the faults OBRROCZ, NARASTAJACE and BRAKKONTA need a closed "
          "month (month 2 or later)";
      return false;
    }
    // The OBRMC target is the first posting of the open month debiting synthetic 130. The OBRROCZ
    // target is the first posting of month 1 debiting synthetic 100.
    if (faulty("OBRMC") && !find_posting(open_month, "130", &fault_obrmc_)) {
      *error = "too few postings for the fault OBRMC";
      return false;
    }
    if (faulty("OBRROCZ") && !find_posting(1, "100", &fault_obrrocz_)) {
      *error = "too few postings for the fault OBRROCZ";
      return false;
    }
    if (faulty("NUMERACJA")) {
      // The second item of the general journal in month 1 repeats the
      // ordinal of the first.
      uint64_t a = 0, b = 0;
      // a..b is the index range of the general journal's month 1 postings. b < a + 2 means fewer
      // than two postings, so there is no second item.
      plan_.chunk(1, journal_index("PK "), &a, &b);
      if (b < a + 2) {
        *error = "too few postings for the fault NUMERACJA";
        return false;
      }
      // The second posting of that range. write_turnovers replaces its lp with 1 when writing it.
      fault_lp_ = a + 1;
      expect("NUMERACJA", "PRZ_DZ", texts::journal_ordinals("PK ", 1));
    }
  }
  // Errors are ignored here; a folder that could not be made shows up as a failed create below.
  std::error_code ec;
  std::filesystem::create_directories(fin, ec);
  std::filesystem::create_directories(ledger, ec);
  // The order matters. write_card and write_register read acc_ and register_totals_, which
  // write_turnovers fills through emit. The && stops at the first failure.
  return write_template(fin, error) && write_params(fin, error) && write_chart(ledger, error) &&
         write_turnovers(ledger, error) && write_card(ledger, error) && write_register(ledger, error);
}

bool Year::write_template(const std::string& fin, std::string* error) {
  // The same merge generate uses for the widths. Here its failure is reported, and the template
  // table is created with no records.
  auto fields = tables::merge_structure(template_widths(), tables::BO_FINANSE(kTemplate)->fields, false);
  if (!fields.ok()) {
    *error = "template structure: " + fields.error;
    return false;
  }
  TableOut t;
  if (fail(t.create(fin + catalogue_file(kTemplate), fields.fields), "template", error)) return false;
  return closed(t, "template", error);
}

bool Year::write_params(const std::string& fin, std::string* error) {
  using xb::Value;
  // For example, year 2024 gives start "202401". The month is "13" for the archived year, else the
  // open month in two digits, as "03".
  char start[16], month[8];
  std::snprintf(start, sizeof start, "%04d01", plan_.year);
  std::snprintf(month, sizeof month, "%02d", archived_ ? 13 : plan_.open_month);
  std::vector<frame::MemRecord> mem = {
      {"MEMMC", Value(start)},  {"MEMMM", Value(month)},    {"MEMSYNT", Value(3)},        {"MEMK1", Value(3)},
      {"MEMK2", Value(5)},      {"MEMK3", Value(8)},        {"MEMK4", Value(13)},         {"MEMK5", Value(13)},
      {"MEMNUMDZ", Value("M")}, {"MEMDZDAT", Value(false)}, {"MEMM14", Value(archived_)}, {"MEMBO", Value(true)}};
  std::vector<frame::MemRecord> chk = {{"CHK_MC", Value(start)}, {"CHK_MM", Value(month)}};
  // The second memory file repeats the start and month under other names.
  return write_mem(fin + "fkmem.mem", mem, error) && write_mem(fin + "fkmem2.mem", chk, error);
}

bool Year::write_chart(const std::string& ledger, std::string* error) {
  // table_structure fills error and returns an empty list on failure.
  auto fields = table_structure("STRUC_DEFP", kDefplk, widths_, error);
  if (fields.empty()) return false;
  TableOut t;
  if (fail(t.create(ledger + catalogue_file(kDefplk), fields), "DEFPLK", error)) return false;
  const int konto = t.pos("KONTO"), nazwa = t.pos("NAZWA"), skrot = t.pos("SKROT"), strukt = t.pos("STRUKT"),
            typ = t.pos("TYP_K"), poza = t.pos("POZABILANS"), koszt = t.pos("KOSZT");
  // Every account of a synthetic is shown in its three levels (synthetic,
  // analytic prefix, number): "#" per character, "-" between the levels.
  const size_t leaf = chart_.leaves() ? chart_.code(0).size() : 8;
  const std::string pattern = "###-##-" + std::string(leaf - 5, '#');
  // Synthetic accounts and their analytic prefixes, in a shuffled order.
  struct Entry {
    int s, sub;
  };
  // Each synthetic comes first as itself (sub 0), then one entry per analytic prefix 1..subs(s).
  std::vector<Entry> entries;
  for (int s = 0; s < int(synthetics().size()); ++s) {
    entries.push_back({s, 0});
    for (int a = 1; a <= chart_.subs(s); ++a) entries.push_back({s, a});
  }
  // The shuffled order is fixed by the seed, so equal seeds write identical DEFPLK files.
  Permutation perm(entries.size(), mix(o_.seed, 122));
  for (uint64_t j = 0; j < entries.size(); ++j) {
    const Entry e = entries[perm(j)];
    const Synthetic& syn = synthetics()[size_t(e.s)];
    std::string code = syn.code, name = xb::pl(syn.name);
    // A prefix entry appends texts::two(sub) to both the code and the name of its synthetic.
    if (e.sub) {
      code += texts::two(e.sub);
      name += " " + texts::two(e.sub);
    }
    t.blank();
    t.text(konto, code);
    t.text(nazwa, name);
    t.text(skrot, std::string(syn.code) + (e.sub ? texts::two(e.sub) : ""));
    t.text(strukt, pattern);
    // TYP_K is "R" for settlement synthetics. Side 'X' sets the off-balance flag and side 'K' the
    // cost flag.
    t.text(typ, syn.settlement ? "R" : " ");
    t.text(poza, syn.side == 'X' ? "T" : "N");
    t.text(koszt, syn.side == 'K' ? "T" : "N");
    if (fail(t.add(), "DEFPLK", error)) return false;
    // About one entry in a hundred (hash mod 100 == 0) is followed by a deleted, blank record.
    if (mix(o_.seed, 1220, j) % 100 == 0) {  // a removed entry
      t.blank();
      t.deleted();
      if (fail(t.add(), "DEFPLK", error)) return false;
    }
  }
  return closed(t, "DEFPLK", error);
}

// The entry texts of the templates in CP852.
const std::string& template_text(int t) {
  // Built on first use and converted to CP852 by xb::pl. It is indexed by Posting::tmpl, that is,
  // by position in templates().
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v;
    for (const Template& tm : templates()) v.push_back(xb::pl(tm.text));
    return v;
  }();
  return texts[size_t(t)];
}

void Year::turnover(TableOut& t, const Posting& p, bool debit, int64_t cents) {
  // The field set is chosen by table identity: obrmc_ uses tf_, any other table tfr_. Both tables
  // use the same field names, but their positions are looked up separately.
  const TurnoverFields& f = &t == &obrmc_ ? tf_ : tfr_;
  const int cal = calendar_month(p.month);
  char lp[8], mm[4];
  // lp is right-aligned in six characters with spaces and mm is two digits. Neither buffer is
  // terminated; they are passed as fixed-length string_views.
  put_digits(lp, p.lp, 6, ' ');
  put_digits(mm, uint64_t(p.month), 2);
  std::string text = template_text(p.tmpl);
  // The entry text is the template's text followed by the invoice number, when there is one.
  if (!p.invoice.empty()) text += " " + p.invoice;
  t.text(f.faktura, p.invoice);
  // KONTO holds this side's account and KONTOP the other side's.
  t.text(f.konto, chart_.code(debit ? p.debit : p.credit));
  t.text(f.kontop, chart_.code(debit ? p.credit : p.debit));
  t.text(f.mm, std::string_view(mm, 2));
  t.text(f.nrdow, document_number(p.journal, p.month, p.doc));
  // "W" marks the debit record and "M" the credit record. KOL_POZ below repeats this as 1 and 2.
  t.text(f.str, debit ? "W" : "M");
  t.text(f.tresc, text);
  t.number(f.wartosc, cents);
  t.date(f.data_k, plan_.year, cal, p.day_k);
  t.date(f.data_dow, plan_.year, cal, p.day_dow);
  t.date(f.data_op, plan_.year, cal, p.day_dow);
  t.date(f.dat_zmiana, plan_.year, cal, p.day_k);
  t.text(f.nr_uzytk, " 1");
  t.number(f.nr_poz, p.item);
  t.number(f.kol_poz, debit ? 1 : 2);
  t.text(f.dziennik, journals()[size_t(p.journal)].code);
  t.text(f.lp, std::string_view(lp, 6));
}

void Year::settlement(const Posting& p, bool debit, int64_t cents, bool deleted) {
  TableOut& t = rozlicz_;
  const int cal = calendar_month(p.month);
  // RRMM is the year and the calendar month, as "202403" for 2024 and March. Neither buffer is
  // terminated.
  char rrmm[6], lp[6];
  put_digits(rrmm, uint64_t(plan_.year), 4);
  put_digits(rrmm + 4, uint64_t(cal), 2);
  put_digits(lp, p.lp, 6, ' ');
  std::string text = template_text(p.tmpl);
  if (!p.invoice.empty()) text += " " + p.invoice;
  t.blank();
  if (deleted) t.deleted();
  t.text(t.pos("FAKTURA"), p.invoice);
  t.text(t.pos("KONTO"), chart_.code(debit ? p.debit : p.credit));
  t.text(t.pos("NRDOW"), document_number(p.journal, p.month, p.doc));
  t.text(t.pos("RRMM"), std::string_view(rrmm, 6));
  t.text(t.pos("STR"), debit ? "W" : "M");
  t.text(t.pos("TRESC"), text);
  t.number(t.pos("WARTOSC"), cents);
  t.date(t.pos("DATA_K"), plan_.year, cal, p.day_k);
  t.date(t.pos("DATA_DOW"), plan_.year, cal, p.day_dow);
  t.date(t.pos("DATA_OP"), plan_.year, cal, p.day_dow);
  t.date(t.pos("DAT_ZMIANA"), plan_.year, cal, p.day_k);
  t.text(t.pos("NR_UZYTK"), " 1");
  t.text(t.pos("DZIENNIK"), journals()[size_t(p.journal)].code);
  t.text(t.pos("LP"), std::string_view(lp, 6));
}

// One cost record per debit on a cost account. KONTO5 is a leaf of synthetic 500 drawn from a hash
// of the debit leaf, so the same debit account maps to the same 500 leaf each time.
void Year::cost(const Posting& p, bool deleted) {
  TableOut& t = koszty_;
  const int cal = calendar_month(p.month);
  char mm[2], lp[6];
  put_digits(mm, uint64_t(p.month), 2);
  put_digits(lp, p.lp, 6, ' ');
  t.blank();
  if (deleted) t.deleted();
  t.text(t.pos("KONTO4"), chart_.code(p.debit));
  t.text(t.pos("KONTO5"), chart_.code(chart_.leaf_of("500", mix(o_.seed, 500, p.debit))));
  t.number(t.pos("WARTOSC"), p.cents);
  t.text(t.pos("MM"), std::string_view(mm, 2));
  t.text(t.pos("DZIENNIK"), journals()[size_t(p.journal)].code);
  t.text(t.pos("LP"), std::string_view(lp, 6));
  t.text(t.pos("NRDOW"), document_number(p.journal, p.month, p.doc));
  t.text(t.pos("TRESC"), template_text(p.tmpl));
  t.text(t.pos("FAKTURA"), p.invoice);
  t.text(t.pos("NR_UZYTK"), " 1");
  t.number(t.pos("NR_POZ"), p.item);
  t.number(t.pos("KOL_POZ"), 1);
  t.date(t.pos("DATA_K"), plan_.year, cal, p.day_k);
  t.date(t.pos("DATA_DOW"), plan_.year, cal, p.day_dow);
  t.date(t.pos("DATA_OP"), plan_.year, cal, p.day_dow);
  t.date(t.pos("DAT_ZMIANA"), plan_.year, cal, p.day_k);
}

// A cost account is a leaf whose synthetic code starts with '4'.
bool cost_account(const Chart& chart, uint32_t k) { return synthetics()[size_t(chart.synth_of(k))].code[0] == '4'; }

// Writes the two records of posting `p` (and its settlement and cost
// records); `deleted` marks them all deleted, `blank` writes removed
// (blanked) records instead.
Status Year::emit(const Posting& p, bool deleted, bool blank, int64_t debit_extra) {
  // Postings of the open month go to obrmc_, all others to obrrocz_.
  TableOut& t = p.month == plan_.open_month ? obrmc_ : obrrocz_;
  // Two records per posting, debit (side 0) then credit. Only the debit one carries debit_extra.
  for (int side = 0; side < 2; ++side) {
    const bool debit = side == 0;
    const int64_t cents = p.cents;
    t.blank();
    if (deleted) t.deleted();
    // A blank record is added with only its deleted mark set. It gets no turnover fields and no
    // settlement or cost record.
    if (!blank) turnover(t, p, debit, debit ? cents + debit_extra : cents);
    DBF_TRY(t.add());
    if (blank) continue;
    const uint32_t k = debit ? p.debit : p.credit;
    // A settlement record goes with each side whose account is a settlement account. A cost record
    // goes only with the debit side of a cost account outside the ZAM journal.
    if (chart_.settlement(k)) {
      settlement(p, debit, cents, deleted);
      DBF_TRY(rozlicz_.add());
    }
    if (debit && cost_account(chart_, k) && std::strcmp(journals()[size_t(p.journal)].code, "ZAM") != 0) {
      cost(p, deleted);
      DBF_TRY(koszty_.add());
    }
  }
  // Deleted postings never reach the sums. With cents 5000 and extra 100, the stored debit is 5100
  // and the register's debit grows by 5100. The card's wn grows by only 5000, and both credits
  // grow by 5000.
  if (!deleted) {
    Sums& d = acc_[p.debit];
    Sums& c = acc_[p.credit];
    d.wn[size_t(p.month)] += p.cents;
    c.ma[size_t(p.month)] += p.cents;
    register_totals_[size_t(p.journal)][size_t(p.month)][0] += p.cents + debit_extra;
    register_totals_[size_t(p.journal)][size_t(p.month)][1] += p.cents;
  }
  return Status::ok();
}

bool Year::write_turnovers(const std::string& ledger, std::string* error) {
  auto om = table_structure("STRUC_OM", kObrmc, widths_, error);
  auto orr = table_structure("STRUC_OR", kObrrocz, widths_, error);
  auto roz = table_structure("STRUC_ROZL", kRozlicz, widths_, error);
  auto kos = table_structure("STRUC_KOSZ", kKoszty, widths_, error);
  if (om.empty() || orr.empty() || roz.empty() || kos.empty()) return false;
  if (fail(obrmc_.create(ledger + catalogue_file(kObrmc), om), "OBRMC", error) ||
      fail(obrrocz_.create(ledger + catalogue_file(kObrrocz), orr), "OBRROCZ", error) ||
      fail(rozlicz_.create(ledger + catalogue_file(kRozlicz), roz), "ROZLICZ", error) ||
      fail(koszty_.create(ledger + catalogue_file(kKoszty), kos), "KOSZTY", error))
    return false;
  set_turnover_fields(obrmc_, &tf_);
  set_turnover_fields(obrrocz_, &tfr_);

  // Open items of the settlement accounts: their opening balances.
  for (uint32_t k = 0; k < chart_.leaves(); ++k) {
    // Each settlement leaf with a non-zero opening gets one open item dated 1 January, with RRMM
    // set to December of the year before. For example, -3000 gives STR "M" and WARTOSC 3000.
    const int64_t bo = acc_[k].bown - acc_[k].boma;
    if (!chart_.settlement(k) || bo == 0) continue;
    TableOut& t = rozlicz_;
    char rrmm[16];
    std::snprintf(rrmm, sizeof rrmm, "%04d12", plan_.year - 1);
    t.blank();
    t.text(t.pos("FAKTURA"), "BO");
    t.text(t.pos("KONTO"), chart_.code(k));
    t.text(t.pos("NRDOW"), "BO");
    t.text(t.pos("RRMM"), rrmm);
    t.text(t.pos("STR"), bo > 0 ? "W" : "M");
    t.text(t.pos("TRESC"), "Bilans otwarcia");
    t.number(t.pos("WARTOSC"), bo > 0 ? bo : -bo);
    t.date(t.pos("DATA_K"), plan_.year, 1, 1);
    t.date(t.pos("DATA_DOW"), plan_.year, 1, 1);
    t.text(t.pos("NR_UZYTK"), " 1");
    t.text(t.pos("DZIENNIK"), "BO ");
    if (fail(t.add(), "ROZLICZ", error)) return false;
  }

  // Postings are written in an order shuffled by seed and year. Their lp, dates and documents
  // still come from the plan.
  const Permutation perm(plan_.postings, mix(o_.seed, uint64_t(plan_.year), 133));
  for (uint64_t j = 0; j < plan_.postings; ++j) {
    const uint64_t i = perm(j);
    Posting p = posting(plan_, chart_, i);
    // The NUMERACJA fault's posting.
    if (i == fault_lp_) p.lp = 1;
    // A fault's posting: its debit record stored 1.00 higher than the
    // balance card has it; the journal register follows the stored records.
    const int64_t extra = i == fault_obrmc_ || i == fault_obrrocz_ ? kFaultCents : 0;
    if (fail(emit(p, false, false, extra), "turnovers", error)) return false;
    const uint64_t h = mix(o_.seed, 1330, j);
    // About one position in a hundred adds a cancelled copy of the posting half the plan away,
    // with its amount raised by 1 to 1000 cents. It is written deleted, and as blank records when
    // (h >> 8) is even. With 1000 postings, index 700 copies posting 200.
    if (h % 100 == 0) {  // a cancelled posting: stale copies or blanked records
      Posting stale = posting(plan_, chart_, (i + plan_.postings / 2) % plan_.postings);
      stale.cents += 1 + int64_t(h % 1000);
      if (fail(emit(stale, true, (h >> 8) % 2 == 0), "turnovers", error)) return false;
    }
  }

  // Expected findings for the fault postings. Every posting has been emitted by now, so acc_ holds
  // the card's final month sums.
  for (uint64_t i : {fault_obrmc_, fault_obrrocz_}) {
    if (i == UINT64_MAX) continue;
    const Posting p = posting(plan_, chart_, i);
    const char* fault = i == fault_obrmc_ ? "OBRMC" : "OBRROCZ";
    const std::string code = chart_.code(p.debit);
    const Sums& s = acc_[p.debit];
    const size_t m = size_t(p.month);
    if (i == fault_obrmc_) {
      expect(fault, "K_STR2", texts::kstr2());
    } else {
      expect(fault, "K_STR3", texts::kstr3_month(p.month, -kFaultCents));
      expect(fault, "K_SP2", texts::ksp2_differs(code));
    }
    expect(fault, "POSTING",
           texts::posting(document_number(p.journal, p.month, p.doc), p.item, p.month, p.cents + kFaultCents, p.cents));
    // The NALKSO text pairs the card's sums with the stored ones, whose debit is higher by
    // kFaultCents.
    expect(fault, "NALKSO", texts::nalkso_month(code, p.month, s.wn[m], s.ma[m], s.wn[m] + kFaultCents, s.ma[m]));
  }

  // Month 13 closes each result leaf with a non-zero balance against leaf 0 of synthetic 860. A
  // balance of +700 gives credit k 700 and debit result 700, bringing k to zero. Documents hold
  // 100 items: n = 100 starts document 2 at item 1, with lp n + 1.
  if (archived_) {
    // Month 13: every result account closed against the financial result.
    const uint32_t result = chart_.leaf_of("860", 0);
    const int zam = journal_index("ZAM");
    uint32_t n = 0;
    for (uint32_t k = 0; k < chart_.leaves(); ++k) {
      if (!chart_.result(k)) continue;
      const int64_t b = acc_[k].balance();
      if (b == 0) continue;
      Posting p;
      p.month = 13;
      p.journal = zam;
      p.tmpl = 0;
      p.cents = b > 0 ? b : -b;
      p.debit = b > 0 ? result : k;
      p.credit = b > 0 ? k : result;
      p.doc = n / 100 + 1;
      p.item = int(n % 100) + 1;
      p.lp = n + 1;
      p.day_dow = p.day_k = 31;
      ++n;
      if (fail(emit(p, false, false), "closing", error)) return false;
    }
  }

  // The tables are closed in order; the && stops at the first failure.
  return closed(obrmc_, "OBRMC", error) && closed(obrrocz_, "OBRROCZ", error) && closed(rozlicz_, "ROZLICZ", error) &&
         closed(koszty_, "KOSZTY", error);
}

// The name depends on the synthetic: a person for 230, a firm with address fields for settlement
// synthetics, else the synthetic's name. Each name ends with the leaf's 1-based ordinal within its
// synthetic, as " 0003" for the third.
void Year::leaf_text(uint32_t k, TableOut& t) const {
  const int s = chart_.synth_of(k);
  const Synthetic& syn = synthetics()[size_t(s)];
  const uint64_t h = mix(o_.seed, 131, k);
  const uint32_t j = k - chart_.first_leaf(s);
  char num[16];
  std::snprintf(num, sizeof num, " %04u", j + 1);
  std::string name;
  if (std::strcmp(syn.code, "230") == 0) {
    name = std::string(pick(kFirstNames, h)) + " " + pick(kSurnames, h >> 8) + num;
  } else if (syn.settlement) {
    name = std::string(pick(kFirms, h)) + " " + pick(kSurnames, h >> 8) + num;
    const City& c = kCities[(h >> 16) % std::size(kCities)];
    t.text(t.pos("NAZWA1"), xb::pl(std::string(pick(kFirms, h)) + " " + pick(kSurnames, h >> 8)));
    t.text(t.pos("NAZWA2"), xb::pl(std::string("Oddział ") + c.name));
    t.text(t.pos("KOD_POCZ"), c.code);
    t.text(t.pos("MIASTO"), xb::pl(c.name));
    // Each address part draws on its own slice of the one hash. The street number is 1 + (h >> 32)
    // % 120, so 1..120.
    t.text(t.pos("ULICA"), xb::pl(std::string(pick(kStreets, h >> 24)) + " " + std::to_string(1 + (h >> 32) % 120)));
  } else {
    name = std::string(syn.name) + num;
  }
  t.text(t.pos("NAZWA"), xb::pl(name));
}

bool Year::write_card(const std::string& ledger, std::string* error) {
  auto fields = table_structure("STRUC_KSO", kKso, widths_, error);
  if (fields.empty()) return false;
  TableOut t;
  if (fail(t.create(ledger + catalogue_file(kKso), fields), "KSO", error)) return false;
  const int konto = t.pos("KONTO"), bown = t.pos("BOWN"), boma = t.pos("BOMA"), poza = t.pos("POZABILANS");
  std::array<int, kMonths + 1> wn{}, ma{};
  for (int m = 1; m <= kMonths; ++m) {
    wn[size_t(m)] = t.pos("WN" + texts::two(m));
    ma[size_t(m)] = t.pos("MA" + texts::two(m));
  }

  // Fault targets (distinct accounts, each of a synthetic no other fault uses).
  const int open = plan_.open_month;
  const uint32_t bo_leaf = chart_.leaf_of("010", 0), month_leaf = chart_.leaf_of("070", 0),
                 dup_leaf = chart_.leaf_of("020", 0), flag_leaf = chart_.leaf_of("800", 0);
  uint64_t i = 0;
  uint32_t cum_leaf = UINT32_MAX, missing_leaf = UINT32_MAX;
  // NARASTAJACE and BRAKKONTA use the debit leaf of the first month-1 posting on synthetic 300 and
  // 409 respectively.
  if (faulty("NARASTAJACE")) {
    if (!find_posting(1, "300", &i)) {
      *error = "too few postings for the fault NARASTAJACE";
      return false;
    }
    cum_leaf = posting(plan_, chart_, i).debit;
  }
  if (faulty("BRAKKONTA")) {
    if (!find_posting(1, "409", &i)) {
      *error = "too few postings for the fault BRAKKONTA";
      return false;
    }
    missing_leaf = posting(plan_, chart_, i).debit;
  }
  // K_STR1's differences (debit minus credit) the faults cause.
  int64_t d_bo = 0, d_month = 0, d_cum = 0;
  std::vector<std::string> str1_faults;

  // Cards are written in an order shuffled by seed and year.
  const Permutation perm(chart_.leaves(), mix(o_.seed, uint64_t(plan_.year), 131));
  for (uint64_t j = 0; j < chart_.leaves(); ++j) {
    const uint32_t k = uint32_t(perm(j));
    // s is a copy, so a fault changes only what is written. acc_ keeps the true sums that the
    // expected texts are compared with.
    Sums s = acc_[k];
    const std::string code = chart_.code(k);
    // The missing account gets no card, so its opening, its open month net and its earlier months'
    // nets are taken off the totals.
    if (k == missing_leaf) {
      d_bo -= s.bown - s.boma;
      d_month -= s.wn[size_t(open)] - s.ma[size_t(open)];
      for (int m = 1; m < open; ++m) d_cum -= s.wn[size_t(m)] - s.ma[size_t(m)];
      str1_faults.push_back("BRAKKONTA");
      expect("BRAKKONTA", "K_SP2", texts::ksp2_no_card(code));
      expect("BRAKKONTA", "NALKSO", texts::nalkso_missing(code));
      continue;
    }
    if (faulty("BO") && k == bo_leaf) {
      s.bown += kFaultCents;
      d_bo += kFaultCents;
      str1_faults.push_back("BO");
      expect("BO", "BO", texts::opening(code, acc_[k].bown - acc_[k].boma + kFaultCents, acc_[k].bown - acc_[k].boma));
    }
    if (faulty("MIESIAC") && k == month_leaf) {
      s.wn[size_t(open)] += kFaultCents;
      d_month += kFaultCents;
      str1_faults.push_back("MIESIAC");
      expect("MIESIAC", "NALKSO",
             texts::nalkso_month(code, open, s.wn[size_t(open)], s.ma[size_t(open)], acc_[k].wn[size_t(open)],
                                 acc_[k].ma[size_t(open)]));
    }
    // Raising wn[1] and ma[1] by the same amount leaves the balance and the K_STR1 totals
    // unchanged. Only the per-month checks can see it.
    if (k == cum_leaf) {
      s.wn[1] += kFaultCents;
      s.ma[1] += kFaultCents;
      expect("NARASTAJACE", "K_SP2", texts::ksp2_differs(code));
      expect("NARASTAJACE", "NALKSO", texts::nalkso_month(code, 1, s.wn[1], s.ma[1], acc_[k].wn[1], acc_[k].ma[1]));
    }
    const bool off = chart_.off_balance(k);
    // The fault flips the off-balance marker of its one leaf. The expected finding is recorded
    // only when the flag differs from the chart.
    const bool flag = faulty("POZABILANS") && k == flag_leaf ? !off : off;
    if (flag != off) expect("POZABILANS", "REPOZABILANS", texts::off_balance(code, flag, off));
    t.blank();
    t.text(konto, code);
    leaf_text(k, t);
    t.number(bown, s.bown);
    t.number(boma, s.boma);
    for (int m = 1; m <= kMonths; ++m) {
      t.number(wn[size_t(m)], s.wn[size_t(m)]);
      t.number(ma[size_t(m)], s.ma[size_t(m)]);
    }
    t.text(poza, flag ? "T" : "N");
    if (fail(t.add(), "KSO", error)) return false;
    // The duplicate reuses the record buffer still holding the account and its texts, with every
    // amount zeroed. add reports its record number for the expected text.
    if (faulty("DUPLIKAT") && k == dup_leaf) {
      // A second card of the account, as a second station might have added
      // it: same account and name, no amounts.
      for (int f : {bown, boma}) t.number(f, 0);
      for (int m = 1; m <= kMonths; ++m) {
        t.number(wn[size_t(m)], 0);
        t.number(ma[size_t(m)], 0);
      }
      uint32_t recno = 0;
      if (fail(t.add(&recno), "KSO", error)) return false;
      expect("DUPLIKAT", "DUPKSO", texts::dupkso(std::string(t.raw(konto)), recno));
    }
    const uint64_t h = mix(o_.seed, 1310, j);
    // About one card in a hundred is followed by a deleted one. It is either the current buffer
    // with BOWN replaced by h % 100000, or a blank record.
    if (h % 100 == 0) {  // a removed card: stale amounts or blanked
      if ((h >> 8) % 2) {
        t.number(bown, int64_t(h % 100000));
      } else {
        t.blank();
      }
      t.deleted();
      if (fail(t.add(), "KSO", error)) return false;
    }
  }
  // One K_STR1 finding for all card faults, named with "+" (as "BO+MIESIAC"). It is added only
  // when kstr1 returns a text.
  if (!str1_faults.empty()) {
    std::string names;
    for (const std::string& f : str1_faults) names += (names.empty() ? "" : "+") + f;
    std::string v = texts::kstr1(d_bo, d_month, d_cum);
    if (!v.empty()) summary_->expected.push_back({names, {"K_STR1", v}});
  }
  return closed(t, "KSO", error);
}

bool Year::write_register(const std::string& ledger, std::string* error) {
  auto fields = table_structure(nullptr, kRdzienn, widths_, error);
  if (fields.empty()) return false;
  TableOut t;
  if (fail(t.create(ledger + catalogue_file(kRdzienn), fields), "RDZIENN", error)) return false;
  // The register covers months 1..13 for the archived year, else 1..open month.
  const int last = archived_ ? 13 : plan_.open_month;
  for (size_t j = 0; j < journals().size(); ++j) {
    const Journal& jr = journals()[j];
    // The KS journal's row is left out. A finding is expected for each month up to `last` that has
    // KS postings; months past last_month leave a and b at 0 and give none.
    if (faulty("BRAKDZIENNIKA") && std::strcmp(jr.code, "KS ") == 0) {
      for (int m = 1; m <= last; ++m) {
        uint64_t a = 0, b = 0;
        if (m <= plan_.last_month) plan_.chunk(m, int(j), &a, &b);
        if (b > a) expect("BRAKDZIENNIKA", "K_SP3", texts::ksp3_no_journal(jr.code, m));
      }
      continue;
    }
    t.blank();
    t.text(t.pos("DZIENNIK"), jr.code);
    t.text(t.pos("NAZWAD"), xb::pl(jr.name));
    for (int m = 1; m <= kRegMonths; ++m) {
      int64_t w = register_totals_[j][size_t(m)][0], c = register_totals_[j][size_t(m)][1];
      // The fault raises only SPR's month 1 debit, by kFaultCents.
      if (faulty("RDZIENN") && std::strcmp(jr.code, "SPR") == 0 && m == 1) {
        w += kFaultCents;
        expect("RDZIENN", "K_SP3", texts::ksp3_difference(jr.code, m, true, -kFaultCents));
      }
      t.number(t.pos("MIESWN" + texts::two(m)), w);
      t.number(t.pos("MIESMA" + texts::two(m)), c);
    }
    if (fail(t.add(), "RDZIENN", error)) return false;
  }
  return closed(t, "RDZIENN", error);
}

// The year's tables the FK menus open that the books leave empty: the
// analytic dictionaries, the package types, the budget plan and the
// register of accounts a posting creates, so that indexing "all tables" on
// fresh books finds every one of them and a package can be posted.
bool write_empty_tables(const std::string& ledger, const tables::FkWidths& widths, std::string* error) {
  // A table written with no records. extra adds fields the catalogue's keys need beyond the list's
  // fields.
  struct Empty {
    int number;
    const char* list;                  // field list of the creation, or none
    std::vector<dbf::FieldDef> extra;  // fields the catalogue's keys name beyond its list
  };
  const Empty tables[] = {{kSlowniki, "STRUC_SLOW", {}},
                          {kSlowdef, nullptr, {}},
                          {kSlowspec, "STRUC_SSPE", {}},
                          {kPpk, nullptr, {{"TYPE", 'C', 10, 0}, {"NAME", 'C', 40, 0}}},
                          {kPlanb, nullptr, {}},
                          {kNowekont, "STRUC_NOWEKONT", {}}};
  for (const Empty& e : tables) {
    std::vector<dbf::FieldDef> fields = table_structure(e.list, e.number, widths, error);
    if (fields.empty()) return false;
    fields.insert(fields.end(), e.extra.begin(), e.extra.end());
    TableOut t;
    // Created and closed at once, so the file holds a structure and no records.
    Status s = t.create(ledger + catalogue_file(e.number), fields);
    if (s) s = t.close();
    if (!s) {
      *error = catalogue_file(e.number) + ": " + fail_text(s);
      return false;
    }
  }
  return true;
}

}  // namespace

// Each fault's name, the check expected to report it and a description of what it changes.
const std::vector<FaultInfo>& fault_catalogue() {
  static const std::vector<FaultInfo> list = {
      {"BO", "K_STR1", "bilans otwarcia konta 010 zwiększony po stronie Wn"},
      {"MIESIAC", "K_STR1", "obroty Wn bieżącego miesiąca konta 070 w KSO zwiększone"},
      {"NARASTAJACE", "K_SP2", "obroty Wn i Ma miesiąca 01 konta w KSO zwiększone o tyle samo"},
      {"BRAKKONTA", "K_SP2", "brak w KSO konta z obrotami"},
      {"DUPLIKAT", "DUPKSO", "drugi rekord konta 020 w KSO"},
      {"OBRMC", "K_STR2", "strona Wn jednego dekretu w OBRMC zwiększona"},
      {"OBRROCZ", "K_STR3", "strona Wn jednego dekretu miesiąca 01 w OBRROCZ zwiększona"},
      {"RDZIENN", "K_SP3", "obroty Wn dziennika SPR miesiąca 01 w RDZIENN zwiększone"},
      {"BRAKDZIENNIKA", "K_SP3", "brak dziennika KS w RDZIENN"},
      {"POZABILANS", "REPOZABILANS", "konto 800 oznaczone w KSO jako pozabilansowe"},
      {"NUMERACJA", "PRZ_DZ", "druga pozycja dziennika PK miesiąca 01 z liczbą porządkową pierwszej"},
  };
  return list;
}

// Registers the routines on the first call; later calls return at once.
void prepare_engine() {
  static bool done = false;
  if (done) return;
  done = true;
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  dbf::register_table_routines();
  ntx::install_ntx();
}

// Checks the options, then writes the archived year and the current year into their folders. It
// adds the empty tables and builds the indexes in both ledger folders, and sorts the expected
// findings.
bool generate(const Options& o, Summary* summary, std::string* error) {
  std::string ignored;
  // A null error or summary is replaced by a local, so callers may pass nullptr.
  if (!error) error = &ignored;
  Summary local;
  if (!summary) summary = &local;
  *summary = Summary{};
  std::vector<std::string> faults = o.faults;
  for (const std::string& f : faults) {
    bool known = false;
    for (const FaultInfo& i : fault_catalogue()) known = known || f == i.name;
    if (!known) {
      *error = "unknown fault " + f;
      return false;
    }
  }
  // Ranges are checked before anything is written.
  if (o.month < 1 || o.month > 12 || o.year < 1901 || o.year > 9998) {
    *error = "the month must be 1-12 and the year 1901-9998";
    return false;
  }
  if (o.accounts > 2000000) {
    *error = "at most 2,000,000 accounts";
    return false;
  }
  const Chart chart(o.accounts);
  std::vector<dbf::FieldDef> tmpl;
  {
    // The merge's error is not checked here; write_template repeats the same merge and reports it.
    auto m = tables::merge_structure(template_widths(), tables::BO_FINANSE(kTemplate)->fields, false);
    tmpl = m.fields;
  }
  const tables::FkWidths widths = tables::fk_widths_of(tmpl);

  // The previous year opens with balances of the balance accounts that the
  // share capital balances.
  std::vector<int64_t> opening(chart.leaves(), 0);
  // Asset leaves (side 'A') open with 1000..5,000,999 cents on the debit side, liability leaves
  // ('P') with as much on the credit side. The sum goes to leaf 0 of 800 so all openings add up to
  // zero: A 5000 and P -3000 leave 800 at -2000.
  int64_t total = 0;
  for (uint32_t k = 0; k < chart.leaves(); ++k) {
    const char side = synthetics()[size_t(chart.synth_of(k))].side;
    if (side != 'A' && side != 'P') continue;
    const int64_t amount = 1000 + int64_t(mix(o.seed, 9, k) % 5000000);
    opening[k] = side == 'A' ? amount : -amount;
    total += opening[k];
  }
  opening[chart.leaf_of("800", 0)] -= total;

  char arch[16];
  // For year 2024 the archive folder is archive + "202301/". It holds both the archived year's
  // parameters and its ledger.
  std::snprintf(arch, sizeof arch, "%04d01/", o.year - 1);
  const std::string archive = o.folders.archive + arch;
  // A negative archive_postings means half the current year's postings.
  const uint64_t archive_postings = o.archive_postings < 0 ? o.postings / 2 : uint64_t(o.archive_postings);
  std::vector<int64_t> closing;
  {
    // The archived year comes first: its closing() balances are the current year's opening.
    Year y(o, chart, widths, summary);
    if (!y.write(o.year - 1, 0, archive_postings, archive, archive, opening, true, error)) return false;
    closing = y.closing();
  }
  {
    Year y(o, chart, widths, summary);
    if (!y.write(o.year, o.month, o.postings, o.folders.fin, o.folders.ledger, closing, false, error)) return false;
  }
  for (const std::string& folder : {archive, o.folders.ledger}) {
    if (!write_empty_tables(folder, widths, error)) return false;
    for (int n : {kDefplk, kKso, kObrmc, kObrrocz, kRdzienn, kRozlicz, kKoszty, kSlowniki, kSlowdef, kSlowspec, kPpk,
                  kPlanb}) {
      // Indexes of twelve catalogue tables per folder. The template and the register of new
      // accounts are not in this list.
      Status s = build_catalogue_indexes(n, folder);
      if (!s) {
        *error = "indexes of " + catalogue_file(n) + ": " + fail_text(s);
        return false;
      }
    }
  }
  // Sorted by finding; std::sort does not keep the order of equal findings.
  std::sort(summary->expected.begin(), summary->expected.end(),
            [](const Expected& a, const Expected& b) { return a.finding < b.finding; });
  return true;
}

// Groups the findings by check, in the map's ascending order of check names. Each line gives the
// text in UTF-8 and the fault's name in brackets.
std::string expected_list(const std::vector<Expected>& expected) {
  std::map<std::string, std::vector<const Expected*>> by_check;
  for (const Expected& e : expected) by_check[e.finding.check].push_back(&e);
  std::string out;
  for (const auto& [check, list] : by_check) {
    out += check + ":\n";
    for (const Expected* e : list) out += "  " + xb::cp852_to_utf8(e->finding.text) + "   [" + e->fault + "]\n";
  }
  // An empty list gives "(no faults)".
  if (out.empty()) out = "(no faults)\n";
  return out;
}

}  // namespace fkbooks
