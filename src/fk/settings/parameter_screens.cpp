// Long on purpose for now: the FK parameter screens and their printouts
// share one table of fields; they are split per screen when the FK folder
// is divided into rooms.

#include "fk/internal/settings.h"
#include "fk/settings/parameter_screens.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "console/console.h"
#include "console/screen_keeper.h"
#include "console/widgets/get_field.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/accounts/accounts.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "reports/call_print.h"
#include "reports/nprint.h"
#include "reports/outline.h"
#include "reports/wydruk.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/get_ext.h"
#include "ui/menu.h"
#include "ui/read_modal.h"
#include "xbase/amount.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

// Both ends are included, so range(1, 11) gives eleven numbers; when from is greater than to the
// result is empty.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// Row n's value in the list (1-based), NIL when there is none.
const Value& row_value(const Value& list, int n) {
  // A function-local static gives the reference returned for a missing row a lifetime that
  // outlives every caller.
  static const Value none;
  if (!list.is_array() || n < 1 || size_t(n) > list.items().size()) return none;
  const Value& r = list.items()[size_t(n - 1)];
  // Only the first column of a row is its value; column 1 holds the label and column 2 the printed
  // comment (see row_lines).
  return r.is_array() && !r.items().empty() ? r.items()[0] : none;
}

// Expects n from 1 to the list's size; the row is turned into an array if needed and grown so that
// the requested column exists, then that slot is returned for writing.
Value& row_slot(Value& list, int n, size_t column) {
  Value& r = list.items()[size_t(n - 1)];
  if (!r.is_array()) r = Value::array();
  if (r.items().size() <= column) r.items().resize(column + 1);
  return r.items()[column];
}

// These three read helpers fall back to 0, false and "" when the row or its value is missing.
int row_number(const Value& list, int n) { return int(row_value(list, n).num_or(0)); }
bool row_flag(const Value& list, int n) { return row_value(list, n).bool_or(false); }
std::string row_text(const Value& list, int n) { return row_value(list, n).str_or(); }

// Keeps the order of rows and skips numbers with no entry in the parameter table, so the result
// can be shorter than the input.
std::vector<std::string> names_of(const std::vector<int>& rows) {
  std::vector<std::string> out;
  for (int r : rows)
    if (const ParameterRow* p = parameter_row(r)) out.emplace_back(p->variable);
  return out;
}

// Sets NS_R to "A" for the life of a screen; the previous value comes back
// when it was not empty.
class NsrScope {
 public:
  // The old value is read before NS_R is created. The destructor restores it only when it was a
  // non-blank string; otherwise "A" stays after the screen.
  NsrScope() : old_(var_value("NS_R")) {
    if (!xb::memvar::exists("NS_R")) xb::memvar::make_public("NS_R");
    set_var("NS_R", Value("A"));
  }
  ~NsrScope() {
    if (old_.is_str() && !xb::alltrim(old_.str()).empty()) set_var("NS_R", old_);
  }

 private:
  Value old_;
};

}  // namespace

// --- rows and their variables -----------------------------------------------------

const std::vector<ParameterRow>& parameter_rows() {
  // Built once on first use; the row numbers are positions in the screens' 1-based list, and
  // numbers 21 to 29 have no entry.
  static const std::vector<ParameterRow> rows = [] {
    std::vector<ParameterRow> t = {
        {1, "MEMSYNT", RowForm::kNumber},    {2, "MEMK1", RowForm::kNumber},     {3, "MEMK2", RowForm::kNumber},
        {4, "MEMK3", RowForm::kNumber},      {5, "MEMK4", RowForm::kNumber},     {6, "MEMK5", RowForm::kNumber},
        {7, "MEMSK1", RowForm::kNumber},     {8, "MEMSK2", RowForm::kNumber},    {9, "MEMSK3", RowForm::kNumber},
        {10, "MEMSK4", RowForm::kNumber},    {11, "MEMSK5", RowForm::kNumber},   {12, "MEMMC", RowForm::kText},
        {13, "MEMMM", RowForm::kText},       {14, "MEMGR", RowForm::kTN},        {15, "MEMGRDEN", RowForm::kTN},
        {16, "MEMMC2", RowForm::kLogical},   {17, "MEMSPROZ", RowForm::kLogical}, {18, "MEMBO", RowForm::kLogical},
        {19, "MEMDZDAT", RowForm::kLogical}, {20, "MEMNUMDZ", RowForm::kText},   {30, "MEMKOSZ", RowForm::kLogical},
        {31, "MEMFAK", RowForm::kLogical},   {32, "MEMRENAM", RowForm::kLogical}, {33, "MEMKONTP", RowForm::kLogical},
        {34, "MEMKSO", RowForm::kLogical},   {35, "MEMAUTO", RowForm::kLogical}, {36, "MEMPOWT", RowForm::kLogical},
        {37, "MEMDEKR0", RowForm::kLogical}, {38, "MEMTYPE", RowForm::kLogical}, {39, "MEMKTRSUM", RowForm::kLogical},
        {40, "MEMPAAUTO", RowForm::kLogical}, {41, "MEMGENDOW", RowForm::kLogical}, {42, "MEMLASTNR", RowForm::kNumber},
        {43, "MEMWAR", RowForm::kPicture},   {44, "MEMNAG", RowForm::kLogical},  {45, "MEMWYDK3", RowForm::kLogical},
        {46, "MEMZERO", RowForm::kLogical},  {47, "MEMWYDN1", RowForm::kLogical}, {48, "MEMKALK", RowForm::kTN},
        {49, "MEMROZ", RowForm::kLogical},   {50, "MEMNARBO", RowForm::kLogical}, {51, "MEMCZYBILA", RowForm::kText},
    };
    static const char* const kHeaders[] = {"MEMKNAG1", "MEMKNAG2", "MEMKNAG3", "MEMKNAG4",
                                           "MEMKNAG5", "MEMKNAG6", "MEMKNAG7", "MEMKNAG8"};
    // Rows 52 to 59 hold the eight cost-sheet header variables MEMKNAG1 to MEMKNAG8.
    for (int i = 0; i < 8; ++i) t.push_back({52 + i, kHeaders[i], RowForm::kText});
    t.push_back({60, "MEMOSDATA", RowForm::kText});
    t.push_back({61, "MEMSZERO", RowForm::kLogical});
    t.push_back({62, "MEMKONTOP", RowForm::kLogical});
    t.push_back({63, "MEMEMPTRE", RowForm::kLogical});
    return t;
  }();
  return rows;
}

const ParameterRow* parameter_row(int row) {
  // Linear search that returns the first entry with that row number, or nullptr for a gap such as
  // 25.
  for (const ParameterRow& r : parameter_rows())
    if (r.row == row) return &r;
  return nullptr;
}

const std::vector<int>& general_rows() {
  static const std::vector<int> rows = [] {
    // The general screen saves rows 1 to 11 and 14 to 19; rows 12, 13 and 20 are shown on the
    // printout but not written by this screen.
    std::vector<int> r = range(1, 11);
    for (int n : {14, 15, 16, 17, 18, 19}) r.push_back(n);
    return r;
  }();
  return rows;
}

const std::vector<int>& pk_rows() {
  static const std::vector<int> rows = [] {
    // The PK screen's rows: 30 to 41, then 63, then 42; the order only sets the order of the saved
    // names.
    std::vector<int> r = range(30, 41);
    r.push_back(63);
    r.push_back(42);
    return r;
  }();
  return rows;
}

const std::vector<int>& print_rows() {
  static const std::vector<int> rows = [] {
    // The print rows in the order the print screen lists them, followed by the eight header rows
    // 52 to 59.
    std::vector<int> r = {43, 44, 45, 46, 61, 47, 48, 49, 50, 60, 62, 51};
    for (int n = 52; n <= 59; ++n) r.push_back(n);
    return r;
  }();
  return rows;
}

// Copies the value column of each listed row into its memory variable, creating the variable as
// public when it is missing.
void copy_rows(const Value& list, const std::vector<int>& rows) {
  for (int n : rows) {
    const ParameterRow* p = parameter_row(n);
    if (!p) continue;
    const Value& v = row_value(list, n);
    if (!xb::memvar::exists(p->variable)) xb::memvar::make_public(p->variable);
    // kTN rows are stored as "T" or "N" from a logical, kPicture rows get kPicturePrefix before
    // the trimmed text, and every other form is copied unchanged.
    switch (p->form) {
      case RowForm::kTN: set_var(p->variable, Value(v.bool_or(false) ? "T" : "N")); break;
      case RowForm::kPicture: set_var(p->variable, Value(kPicturePrefix + std::string(xb::alltrim(v.str_or())))); break;
      default: set_var(p->variable, v); break;
    }
  }
}

// Fails with a message when the parameter file for the current year is missing; otherwise merges
// only the named variables into the file.
bool save_settings(const std::vector<std::string>& names) {
  const std::string path = parameter_file();
  if (!plat::file_exists(path)) {
    message_box("Brak zbioru " + path + xb::pl(" !; Prawdopodobnie błędnie ustawiony rok !"));
    return false;
  }
  // The file holds the amount picture without its prefix.
  Value* war = xb::memvar::find("MEMWAR");
  const Value kept = war ? *war : Value();
  // The first three characters are dropped when they match kPicturePrefix. The full value in
  // `kept` is put back after the save, whether or not the save succeeded.
  if (war && war->is_str() && war->str().compare(0, 3, kPicturePrefix) == 0) *war = Value(war->str().substr(3));
  const bool saved = frame::VARSAVE_MERGED(path, names, "mem*");
  if (war) *war = kept;
  // What other stations saved meanwhile comes in with the file.
  if (saved) FKVARLOAD(path);
  return saved;
}

// Saves the general screen: rows 1 to 11 and 14 to 19 go to their variables and then to the file.
bool ZAPISZ2_PAR(const Value& list) {
  copy_rows(list, general_rows());
  return save_settings(names_of(general_rows()));
}

// With reopen set, each enabled check whose tables cannot be opened is switched off before saving,
// and the work area selected on entry is selected again.
bool ZAPISZ_PAR(const Value& list, bool reopen) {
  copy_rows(list, pk_rows());
  if (reopen) {
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    const int selected = areas ? areas->selected() : 0;
    // The opens are chained with &&, so the first one that fails stops the rest and clears MEMKSO.
    if (var_true("MEMKSO") && !(OPENKSO() && OPENDEFP() && OPENSSPE() && OPENSLOW() && OPENSDEF()))
      set_var("MEMKSO", Value(false));
    if (var_true("MEMKONTP") && !OPENKONTAP()) set_var("MEMKONTP", Value(false));
    if (var_true("MEMFAK") && !OPENDEFP()) set_var("MEMFAK", Value(false));
    if (areas) areas->select(selected);
  }
  return save_settings(names_of(pk_rows()));
}

// Saves the print screen's rows, including the picture in row 43 and the header rows 52 to 59.
bool ZAPISZ3_PAR(const Value& list) {
  copy_rows(list, print_rows());
  return save_settings(names_of(print_rows()));
}

// --- validators ---------------------------------------------------------------------

namespace {

// The width is shown with two digits, for example 08 for a width of 8.
std::string too_long(int width) {
  return xb::pl("Liczba znaków w polu przekracza maksymalną długość konta (") + xb::strzero(width, 2) + ").";
}

}  // namespace

// Level k counts from 0 and is read from row 2 + k. Before any level is checked, each of the rows
// 2 to 6 is compared with the account width.
std::string account_split_error(const Value& list, int k) {
  const int width = account_width();
  for (int r = 2; r <= 6; ++r)
    if (row_number(list, r) > width) return too_long(width);
  const int i = 2 + k;
  const int v = row_number(list, i);
  // With width 10, synthetic length 3 and levels 3, 5, 7, 10, 10: level 3 equals the width and
  // passes, and level 2 (value 7) lies strictly between 5 and 10, so it passes too.
  if (v == width) return {};  // a level not used
  const std::string wrong = xb::pl("Błędny podział konta.");
  // The first part is at least the synthetic account, every part at least
  // one character.
  if (v < 1 || v < row_number(list, 1)) return wrong;
  // Each level must be strictly below the next and strictly above the previous one; the first
  // level is only compared with the next.
  if (i < 6 && v >= row_number(list, i + 1)) return wrong;
  if (i > 2 && v <= row_number(list, i - 1)) return wrong;
  return {};
}

// The control levels in rows 7 to 11 run downward. A value of 0 or the full width marks a level
// that is not used and always passes.
std::string control_level_error(const Value& list, int k) {
  const int width = account_width();
  for (int r = 7; r <= 11; ++r)
    if (row_number(list, r) > width) return too_long(width);
  const int i = 7 + k;
  const int v = row_number(list, i);
  const std::string wrong = xb::pl("Błędne określenie struktury konta.");
  if (v < 0) return wrong;
  if (v == 0 || v == width) return {};
  // With width 10 and levels 10, 7, 5, 3, 0: level 7 is above the next value (5) and below the
  // previous one (10), so it passes.
  if (i < 11 && v <= row_number(list, i + 1)) return wrong;
  if (i > 7 && v >= row_number(list, i - 1)) return wrong;
  return {};
}

// Accepts only 9, dot, comma and space and needs at least one 9, so an empty picture gets the
// message about the missing 9.
std::string amount_picture_error(const std::string& picture) {
  bool nine = false;
  for (char ch : picture) {
    if (ch == '9') nine = true;
    else if (ch != '.' && ch != ',' && ch != ' ') return xb::pl("Błędny format kwoty: dozwolone są znaki 9 . , i spacja.");
  }
  if (!nine) return xb::pl("Błędny format kwoty: brak cyfry 9.");
  return {};
}

// Removes every blank group "   /" and pads back to the input length: "501/   /502/" becomes
// "501/502/" followed by four spaces.
std::string CZYSC_KONT(const std::string& text) {
  std::string out = text;
  for (size_t at; (at = out.find("   /")) != std::string::npos;) out.erase(at, 4);
  return xb::padr(out, long(text.size()));
}

// The text is cleaned in place even when an error is returned. Groups are read three characters at
// a time at four-character steps, up to nine groups; blank groups are skipped, and the first code
// that is not a cost account is reported with its 1-based position.
std::string cost_header_error(std::string* text) {
  *text = CZYSC_KONT(*text);
  for (int g = 0; g < 9; ++g) {
    const size_t at = size_t(g) * 4;
    if (at >= text->size()) break;
    const std::string code(xb::alltrim(text->substr(at, 3)));
    if (code.empty() || KONTOKOSZT(code)) continue;
    return xb::pl("Błąd w koncie ") + code + " (pozycja " + std::to_string(g + 1) + " )." +
           xb::pl("Konto powinno być zdefiniowane jako kosztowe.");
  }
  return {};
}

// An empty code is accepted, and so is any code starting with 5 or 6; any other code shows a
// message and is refused.
bool OK_K(const std::string& code) {
  const std::string c(xb::alltrim(code));
  if (c.empty() || c[0] == '5' || c[0] == '6') return true;
  message_box(xb::pl("Błędne konto kosztowe."));
  return false;
}

// Checks only when the switch has just been cleared: monthly turnovers opened under alias DWAMIES
// are read in order 2, and the first and last MM must match. An empty file passes because both
// values stay empty.
bool DWAMIES(bool now_set, bool changed) {
  if (now_set || !changed) return true;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  const int selected = areas ? areas->selected() : 0;
  if (!OPENOM("DWAMIES")) {
    message_box(xb::pl("Nie można otworzyć zbioru obrotów miesięcznych OBRMC.;"
                     "Ograniczenie przetwarzania do jednego miesiąca nie jest możliwe!"));
    if (areas) areas->select(selected);
    return false;
  }
  dbf::WorkArea* a = area_of("DWAMIES");
  std::string first, last;
  bool read = a && a->set_order(2) && a->go_top();
  if (read && !a->eof()) {
    first = raw_field(*a, "MM");
    read = bool(a->go_bottom());
    last = raw_field(*a, "MM");
  }
  // The temporary area is closed, and the selection made before the open is restored, before the
  // result is reported.
  if (a && areas) (void)areas->close(areas->find_alias("DWAMIES"));  // read only: nothing to lose
  if (areas) areas->select(selected);
  if (!read) {
    message_box(xb::pl("Błąd odczytu zbioru obrotów miesięcznych OBRMC."));
    return false;
  }
  if (first != last) {
    message_box(xb::pl("W zbiorze obrotów miesięcznych znajdują się dane z dwóch miesięcy.;"
                     "Ograniczenie przetwarzania do jednego miesiąca nie jest możliwe!"));
    return false;
  }
  return true;
}

// --- the printout -----------------------------------------------------------------------

std::string AKT(bool flag) { return flag ? "Tak" : "Nie"; }

// k holds the cumulative end of each level; each level adds a dash group of its length. With k =
// 3, 5, 7, 10, 10 and "X" the result is XXX-XX-XX-XXX, and the last level adds nothing.
std::string FORMA_KONTA(const std::string& ch, const int (&k)[5]) {
  auto times = [&ch](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ch;
    return s;
  };
  std::string out = times(k[0]);
  for (int i = 1; i < 5; ++i)
    if (k[i] - k[i - 1] > 0) out += "-" + times(k[i] - k[i - 1]);
  return out;
}

// Each control level is written in a three-character field, and blanks are trimmed only from the
// two ends of the joined text.
std::string ST_KONTR(const int (&l)[5]) {
  std::string out;
  for (int v : l) out += xb::str(v, 3);
  return std::string(xb::alltrim(out));
}

// Fills the comment column (index 2) of rows 1 to 63 with the text the printout shows. The list is
// first grown to 63 rows and every comment cleared, so a row that gets no text here prints
// nothing.
void INIC_KOM_PAR(Value& list) {
  if (!list.is_array()) return;
  if (list.items().size() < 63) list.items().resize(63);
  auto put = [&list](int n, std::string text) { row_slot(list, n, 2) = Value(std::move(text)); };
  for (int n = 1; n <= 63; ++n) put(n, "");
  put(1, std::string(xb::alltrim(xb::transform(row_value(list, 1), ""))));
  int k[5], l[5];
  for (int i = 0; i < 5; ++i) {
    k[i] = row_number(list, 2 + i);
    l[i] = row_number(list, 7 + i);
  }
  put(2, FORMA_KONTA("X", k));
  put(7, ST_KONTR(l));
  // The "@R 9999/99" picture inserts a slash after the fourth character of the stored month value.
  put(12, xb::transform(row_value(list, 12), "@R 9999/99"));
  put(13, MCNUMPRAWD(row_value(list, 13)));
  // These rows are logical switches, printed as "Tak" or "Nie".
  for (int n : {14, 15, 16, 30, 31, 32, 33, 34, 35, 36, 37, 63, 44, 45, 46, 47, 61, 48, 49, 62, 50, 39})
    put(n, AKT(row_flag(list, n)));
  put(17, row_flag(list, 17) ? "Globalne w ramach konta" : "W ramach konta i identyfikatora");
  put(18, row_flag(list, 18) ? xb::pl("Możliwość wprowadzania zmian") : xb::pl("Tylko przeglądanie"));
  put(19, row_flag(list, 19) ? xb::pl("Wg dat księgowania") : xb::pl("Wg dat dowodów"));
  put(20, row_text(list, 20) == "R" ? "Numeracja roczna" : xb::pl("Numeracja miesięczna"));
  put(38, row_flag(list, 38) ? xb::pl("Treść w linii bieżącej") : xb::pl("Faktura i data w linii bieżącej"));
  put(43, std::string(xb::alltrim(row_text(list, 43))));
  put(60, row_text(list, 60) == "K" ? xb::pl("Data księgowania") : "Data operacji");
  const std::string kind = row_text(list, 51);
  put(51, kind == "P" ? "Pozabilansowe" : kind == "B" ? "Bilansowe" : "Wszystkie");
  for (int n = 52; n <= 59; ++n) put(n, row_text(list, n));
}

namespace {

// The two columns are 47 and 35 characters wide, which together make the 82 dashes under the
// heading.
std::string body_line(const std::string& left, const std::string& right) {
  return rpt::YOUTLINE(Value::array({Value(47), Value(35)}), Value::array({Value(left), Value(right)}), Value(" "))
      .str_or();
}

// The lines printed before row n (the section headings), if any.
std::vector<std::string> section_before(int n) {
  // Only rows 1, 30 and 43 start a section; each heading is surrounded by empty lines.
  const char* title = n == 1 ? "OGÓLNE PARAMETRY PRZETWARZANIA" : n == 30 ? "PARAMETRY DOWODÓW PK"
                                                                         : n == 43 ? "PARAMETRY WYDRUKÓW" : nullptr;
  if (!title) return {};
  return {"", body_line("************** " + xb::pl(title), "**************"), ""};
}

// Expects n within the list. A row whose comment column is empty or missing adds only its section
// heading, if it has one.
std::vector<std::string> row_lines(const Value& list, int n) {
  std::vector<std::string> out = section_before(n);
  const Value& r = list.items()[size_t(n - 1)];
  const std::string text = r.is_array() && r.items().size() > 2 ? r.items()[2].str_or() : std::string();
  if (!text.empty()) {
    const std::string label = r.is_array() && r.items().size() > 1 ? r.items()[1].str_or() : std::string();
    out.push_back(body_line(label, text));
  }
  return out;
}

std::vector<std::string> heading_lines() {
  return {"", "Parametr                                       |Stan", std::string(82, '-')};
}

}  // namespace

// Checks the bounds that row_lines expects and returns no lines outside them.
std::vector<std::string> parameter_row_lines(const Value& list, int n) {
  if (!list.is_array() || n < 1 || n > int(list.items().size())) return {};
  return row_lines(list, n);
}

std::vector<std::string> parameter_print_lines(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  // Stops at row 63 even when the list is longer.
  for (int n = 1; n <= int(list.items().size()) && n <= 63; ++n) {
    std::vector<std::string> l = row_lines(list, n);
    out.insert(out.end(), l.begin(), l.end());
  }
  return out;
}

namespace {

// The printout on the current print target; answers the rows printed.
int print_parameters() {
  // Stops with no rows printed when the parameter list cannot be loaded; each row is then made an
  // array of at least three columns, so the block below can read the label and the comment.
  Value list;
  if (!INIC_PAR(list)) return 0;
  for (Value& r : list.items()) {
    if (!r.is_array()) r = Value::array({Value(), Value("")});
    if (r.items().size() < 3) r.items().resize(3);
  }
  INIC_KOM_PAR(list);
  Value rows = Value::array();
  for (int n = 1; n <= 63; ++n) rows.items().emplace_back(n);
  // The print object calls the block with itself and one row number at a time from `rows`; the
  // block ignores calls without a numeric row and adds that row's lines.
  rpt::NPrintPtr p = rpt::NPRINTNEW(xb::make_block([list](xb::Args a) {
    if (a.size() < 2 || !a[1].is_num()) return Value();
    auto o = std::dynamic_pointer_cast<rpt::NPrint>(a[0].object());
    for (const std::string& l : row_lines(list, int(a[1].num()))) o->ADDLINE(Value(l));
    return Value();
  }));
  const std::string name = xb::pl("Wydruk parametrów systemu");
  p->set_name(name);
  p->RHEADER("Parametry systemu", 1);
  for (const std::string& h : heading_lines()) p->ADDPHEADER(Value(h));
  p->set_empty(0);
  p->AREXECUTE(rows);
  // The count answered is the print object's record count after all 63 rows have run.
  return p->RECCOUNT();
}

}  // namespace

// Without preview the report goes straight to the current print target.
void DR_PAR(bool preview) {
  xb::RoutineFrame routine("DR_PAR");
  if (!preview) {
    print_parameters();
    return;
  }
  // On the screen: the pages go into a temporary print file shown in the
  // viewer, never into the file the current printer record names (a
  // printer's name there is not a file to write).
  rpt::CALLPRINT(Value(xb::make_block([](xb::Args) { return Value(print_parameters()); })), true, Value());
}

// The two private blocks give the print dialog its print and preview actions; they live only as
// long as the private frame of this call.
void FKA_DR_PAR() {
  xb::RoutineFrame routine("FKA_DR_PAR");
  xb::memvar::PrivateFrame privates;
  xb::memvar::make_private("CZYM_DRUK") = Value(xb::make_block([](xb::Args) {
    DR_PAR(false);
    return Value();
  }));
  xb::memvar::make_private("CZYM_PRZEG") = Value(xb::make_block([](xb::Args) {
    DR_PAR(true);
    return Value();
  }));
  xb::memvar::make_private("NT") = Value("");
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  // KSO is closed afterward only when this open succeeded.
  const bool opened = OPENKSO();
  rpt::WYDRUK(Value(), Value(), xb::pl("Wydruk parametrów systemu"));
  if (opened && areas) (void)areas->close(areas->find_alias("KSO"));  // read only: nothing to lose
}

// --- the screens ----------------------------------------------------------------------

namespace {

using ui::BGetPtr;

// The get is bound by reference, so `place` must outlive the dialog that runs the get.
BGetPtr entry(Value& place, const std::string& name, const std::string& picture, const std::string& prompt, int row,
              int col, const std::string& help, xb::BlockPtr valid = {}, xb::BlockPtr when = {}) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = name;
  s.picture = picture;
  s.prompt = prompt;
  s.help = help;
  s.row = row;
  s.col = col;
  s.valid = std::move(valid);
  s.when = std::move(when);
  return ui::ALERTGET(s);
}

// A check box over row n of the list: it shows and toggles the row itself,
// so a rule of another field that sets the row shows at once.
BGetPtr box(Value& list, int n, int row, int col, const char* help, const std::string& prompt,
            xb::BlockPtr when = {}) {
  // The lambdas keep a pointer into the list, so the list must not be resized while the dialog
  // runs. The slot is first made strictly logical, so a NIL shows as cleared.
  Value* slot = &row_slot(list, n, 0);
  *slot = Value(slot->bool_or(false));
  ui::ButtonSpec s;
  s.kind = ui::kCheckBox;
  s.row = row;
  s.col = col;
  s.help = help;
  s.when = std::move(when);
  s.value = *slot;
  s.label = Value(xb::make_block([slot](xb::Args) { return Value(slot->bool_or(false) ? "[X]" : "[ ]"); }));
  // A toggle flips the row and, when the get is passed in, also updates the control's value so
  // both agree.
  s.action = xb::make_block([slot](xb::Args a) {
    *slot = Value(!slot->bool_or(false));
    if (!a.empty() && a[0].is_object())
      if (auto g = std::dynamic_pointer_cast<con::GetField>(a[0].object())) ui::ext_slot(*g, ui::kControlValue, *slot);
    return Value();
  });
  BGetPtr g = ui::BUTTONNEW(s);
  ui::ext_slot(*g, ui::kPrompt, Value(xb::pl(prompt)));
  return g;
}

// A radio button setting row n to `value`.
BGetPtr radio(Value& list, int n, const Value& value, int row, int col, const char* help, const std::string& label_utf8,
              const std::string& prompt_utf8 = {}) {
  // Radios built on the same row and slot form one group: each label block checks the slot against
  // its own value at redraw, and choosing one overwrites the slot.
  Value* slot = &row_slot(list, n, 0);
  const std::string label = xb::pl(label_utf8);
  ui::ButtonSpec s;
  s.kind = ui::kRadio;
  s.row = row;
  s.col = col;
  s.help = help;
  s.value = value;
  s.label = Value(xb::make_block([slot, value, label](xb::Args) {
    return Value((slot->same(value) ? "(*)" : "( )") + label);
  }));
  s.action = xb::make_block([slot, value](xb::Args) {
    *slot = value;
    return Value();
  });
  BGetPtr g = ui::BUTTONNEW(s);
  if (!prompt_utf8.empty()) ui::ext_slot(*g, ui::kPrompt, Value(xb::pl(prompt_utf8)));
  return g;
}

// Turns a check that returns an error text into a valid block: an empty text accepts, any other
// text is shown and refuses the field.
xb::BlockPtr refuse_with(std::function<std::string()> check) {
  return xb::make_block([check](xb::Args) {
    const std::string e = check();
    if (e.empty()) return Value(true);
    message_box(e);
    return Value(false);
  });
}

// Each settings screen first requires right "4".
bool rights_for_settings() { return MA_UPRAWN(Value("4")); }

// The list of the screens, loaded; false (with INIC_PAR's message) when the
// parameter file is missing.
bool load_list(Value& list) {
  // Stops when INIC_PAR fails. Every row that is not an array becomes a two-column placeholder, so
  // row_slot and the check boxes can write into it.
  if (!INIC_PAR(list)) return false;
  for (Value& r : list.items())
    if (!r.is_array()) r = Value::array({Value(), Value("")});
  return true;
}

}  // namespace

bool FKA_SET_INNE() {
  xb::RoutineFrame routine("FKA_SET_INNE");
  if (!rights_for_settings()) return false;
  NsrScope nsr;
  Value list;
  if (!load_list(list)) return false;
  std::vector<BGetPtr> f;
  // Sections: the account structure, the cent and month switches, then
  // settlements beside the opening balance, then journal numbering.
  int row = 0;
  f.push_back(ui::static_text(row++, 0, "Struktura konta"));
  // The synthetic length gets a when block that always answers false, so the field is shown but
  // can never be entered.
  f.push_back(entry(row_slot(list, 1, 0), "p1[1,1]", "9", xb::pl("Długość konta syntetycznego :"), row++, 0, "",
                    {}, xb::make_block([](xb::Args) { return Value(false); })));
  for (int k = 0; k < 5; ++k) {
    const int n = 2 + k;
    const std::string name = "p1[" + std::to_string(n) + "  ,1]";
    // The five split fields share one screen row: the first at column 0, the others at 18 + 4k, so
    // level 4 is at column 34.
    f.push_back(entry(row_slot(list, n, 0), name, "99", k == 0 ? xb::pl("Podział konta   : ") : "",
                      row, k == 0 ? 0 : 18 + 4 * k, "PS_K", refuse_with([&list, k] { return account_split_error(list, k); })));
  }
  ++row;
  for (int k = 0; k < 5; ++k) {
    const int n = 7 + k;
    const std::string name = "p1[" + std::to_string(n) + ",1]";
    f.push_back(entry(row_slot(list, n, 0), name, "99", k == 0 ? xb::pl("Stopnie kontroli: ") : "",
                      row, k == 0 ? 0 : 18 + 4 * k, "PS_SK", refuse_with([&list, k] { return control_level_error(list, k); })));
  }
  ++row;
  // The value on entry decides whether clearing the switch counts as a change that DWAMIES must
  // check.
  const bool two_months_at_start = row_flag(list, 16);
  f.push_back(box(list, 14, ++row, 0, "PS_GR", " Grosze w latach archiwalnych"));
  f.push_back(box(list, 15, ++row, 0, "PS_GRDEN", " Grosze w roku bieżącym"));
  BGetPtr two = box(list, 16, ++row, 0, "PS_MC2", " Dwa miesiące księgowania");
  // Clearing the box is refused while the monthly turnovers hold two
  // months: the box is set again and keeps the focus.
  BGetPtr* self = &two;
  // `self` points at the local `two`, which stays alive while the dialog runs inside this
  // function. A refused clear sets row 16 back and redraws the box.
  two->set_post_block(xb::make_block([&list, two_months_at_start, self](xb::Args) {
    if (DWAMIES(row_flag(list, 16), row_flag(list, 16) != two_months_at_start)) return Value(true);
    row_slot(list, 16, 0) = Value(true);
    if (con::has_active_console()) (*self)->display(con::active_console());
    return Value(false);
  }));
  f.push_back(two);
  ++row;
  const int sections = ++row;
  f.push_back(ui::static_text(sections, 0, "Rozrachunki"));
  f.push_back(ui::static_text(sections + 1, 0, xb::pl("Zasada kojarzenia rozrachunków")));
  f.push_back(radio(list, 17, Value(false), sections + 2, 0, "PS_SPROZ", " w ramach konta i identyfikatora"));
  f.push_back(radio(list, 17, Value(true), sections + 3, 0, "PS_SPROZ", " globalne w ramach konta"));
  f.push_back(ui::static_text(sections, 38, xb::pl("Obsługa Bilansu Otwarcia")));
  f.push_back(radio(list, 18, Value(true), sections + 1, 38, "PS_BO", " Ewidencja z możliwością zmiany"));
  f.push_back(radio(list, 18, Value(false), sections + 2, 38, "PS_BO", " Tylko przeglądanie"));
  row = sections + 3;
  f.push_back(ui::static_text(++row, 0, xb::pl("Numeracja dzienników:")));
  f.push_back(radio(list, 19, Value(false), ++row, 0, "PS_DZDAT1", "  wg dat dowodów"));
  f.push_back(radio(list, 19, Value(true), ++row, 0, "PS_DZDAT2", "  wg dat księgowania"));
  // Every rule again on confirmation (a refused field may be left by a
  // second Enter, one never entered was never checked): a wrong value
  // brings the screen back with what the user typed.
  for (;;) {
    // Cancel leaves without saving anything; the edits live only in the local list.
    if (!ui::run_ok_cancel_dialog("Parametry przetwarzania", f, row, 20)) return false;
    std::string e;
    for (int k = 0; k < 5 && e.empty(); ++k) e = account_split_error(list, k);
    for (int k = 0; k < 5 && e.empty(); ++k) e = control_level_error(list, k);
    // Runs only when the split and control checks passed, and only when the switch was on at entry
    // and is now cleared.
    if (e.empty() && !row_flag(list, 16) && two_months_at_start && !DWAMIES(false, true)) {
      row_slot(list, 16, 0) = Value(true);  // the message was shown
      continue;
    }
    if (e.empty()) break;
    message_box(e);
  }
  return ZAPISZ2_PAR(list);
}

// Only rows 30 to 42 and 63 are edited here; the other rows in the loaded list are not saved by
// this screen.
bool FKA_SET_PK(bool reopen) {
  xb::RoutineFrame routine("FKA_SET_PK");
  if (!rights_for_settings()) return false;
  NsrScope nsr;
  // The settings are completed; MEMGRDEN keeps its own value (the PK
  // screen does not edit it).
  SPRMEM();
  Value list;
  if (!load_list(list)) return false;
  std::vector<BGetPtr> f;
  int row = 0;
  struct Box {
    int n;
    const char* text;
    const char* help;
  };
  const Box boxes[] = {{30, " Kontrola kosztów w PK", "PS_KOSZ"},
                       {31, " Kontrola numerów identyfikatorów dla rozrachunków ", "PS_FAK"},
                       {32, " Zachowanie kopii dowodów PK ", "PS_RENAM"},
                       {40, " Automatyczne generowanie nazw plików z dowodami ", "PS_PAAUTO"},
                       {33, " Kontrola kont przeciwstawnych ", "PS_KONTP"},
                       {34, " Kontrola istnienia w planie kont ", "PS_KSO"},
                       {35, " Aktywny automat kosztowy ", "PS_AUTO"},
                       {36, " Przepisywanie pozycji do dopisywanej pozycji ", "PS_POWT"},
                       {37, " Dozwolone zerowe dekrety ", "PS_0DEK"},
                       {63, " Dozwolona pusta treść dekretów ", "PS_0DEK"},
                       {39, " Sprawdzanie sumy kontrolnej paczki ", "PS_KTRSUM"},
                       {41, " Aktywny numerator dowodów ", "PS_GENDOW"}};
  for (const Box& b : boxes) {
    xb::BlockPtr when;
    // The file-name generator can be changed only while the option to keep copies of PK documents
    // (row 32) is set.
    if (b.n == 40) when = xb::make_block([&list](xb::Args) { return Value(row_flag(list, 32)); });
    f.push_back(box(list, b.n, row++, 0, b.help, b.text, when));
  }
  // The last number is edited in a separate value and can be entered only while the numerator (row
  // 41) is on; it goes back to row 42 as a whole number only after OK.
  Value last = Value(row_number(list, 42));
  f.push_back(entry(last, "nLast", "999999", "Ostatni numer: ", row++, 0, "", {},
                    xb::make_block([&list](xb::Args) { return Value(row_flag(list, 41)); })));
  f.push_back(ui::static_text(row++, 0, xb::pl("   Sposób odświetlania dowodów:")));
  f.push_back(radio(list, 38, Value(true), row++, 0, "PS_TYPE", " Treść w linii bieżącej"));
  f.push_back(radio(list, 38, Value(false), row++, 0, "PS_TYPE", " Data i identyfikator w linii bieżącej"));
  if (!ui::run_ok_cancel_dialog(xb::pl("Parametry związane z dowodami PK"), f, row, 20)) return false;
  row_slot(list, 42, 0) = Value(int(last.num_or(0)));
  return ZAPISZ_PAR(list, reopen);
}

namespace {

// Page 1 of the printing parameters; answers 1 OK, 0 Cancel, 2 "Dalej".
int print_page1(Value& list, Value& picture) {
  // The amount picture is bound to `picture`, not to the list, so FKASETDR checks it and stores it
  // in row 43 only after the user confirms.
  std::vector<BGetPtr> f;
  int row = 0;
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(picture);
  s.name = "p2[43,1]";
  s.picture = "@K";
  s.prompt = xb::pl("Format wyświetlania kwoty: ");
  s.row = row++;
  s.valid = refuse_with([&picture] { return amount_picture_error(std::string(xb::alltrim(picture.str_or()))); });
  f.push_back(ui::ALERTGET(s));
  f.push_back(box(list, 44, row++, 0, "PS_PNAG", " Pomijanie nagłówków na kolejnych stronach"));
  f.push_back(box(list, 45, row++, 0, "PS_WYDK3", " Tylko saldo wynikowe w wydrukach syntetycznych"));
  BGetPtr zero = box(list, 46, row++, 0, "PS_ZERO", " Wydruk kont z zerowym saldem, obrotami i BO");
  BGetPtr zero_balance = box(list, 61, row++, 0, "PS_SZERO", " Wydruk kont z zerowym saldem",
                             xb::make_block([&list](xb::Args) { return Value(!row_flag(list, 46)); }));
  // Setting row 46 forces row 61 on and redraws it; row 61 can be changed only while row 46 is
  // cleared.
  zero->set_post_block(xb::make_block([&list, zero_balance](xb::Args) {
    if (row_flag(list, 46)) {
      row_slot(list, 61, 0) = Value(true);
      if (con::has_active_console()) zero_balance->display(con::active_console());
    }
    return Value(true);
  }));
  f.push_back(zero);
  f.push_back(zero_balance);
  f.push_back(box(list, 47, row++, 0, "PS_WYDN1", " Pomijanie kont z zerowym saldem w rozrachunkach"));
  // Rows 60 and 62 form one line: two radios on one row with a single prompt, then the
  // contra-account box below them at column 21.
  f.push_back(radio(list, 60, Value("K"), row, 0, "", " księgowania", "Obroty i salda: data "));
  f.push_back(radio(list, 60, Value("O"), row++, 37, "", " operacji"));
  f.push_back(box(list, 62, row++, 21, "", " konto przeciwstawne"));
  f.push_back(box(list, 49, row++, 0, "PS_ROZ", " Wydruk wyrównujących pozycji w rozrachunkach"));
  f.push_back(box(list, 50, row++, 0, "PS_NARBO", " Obroty narastające z BO"));
  f.push_back(radio(list, 51, Value(" "), row++, 0, "PS_CZYBIL", " Drukować wszystkie konta"));
  f.push_back(radio(list, 51, Value("B"), row++, 0, "PS_CZYBIL", " Drukować konta bilansowe"));
  f.push_back(radio(list, 51, Value("P"), row++, 0, "PS_CZYBIL", " Drukować konta pozabilansowe"));
  auto next = std::make_shared<bool>(false);
  ui::ButtonSpec d;
  d.label = Value("Dalej");
  d.row = row + 2;
  d.col = 40;
  d.action = xb::make_block([next](xb::Args a) {
    *next = true;
    ui::end_dialog_from_button(a);
    return Value();
  });
  f.push_back(ui::BUTTONNEW(d));
  const bool ok = ui::run_ok_cancel_dialog(xb::pl("Parametry wydruków."), f, row, 20);
  // "Dalej" takes precedence over the dialog's own result, because its button also ends the
  // dialog.
  return *next ? 2 : ok ? 1 : 0;
}

// Page 2; answers 1 OK, 0 Cancel, 2 "Wstecz".
int print_page2(Value& list) {
  std::vector<BGetPtr> f;
  f.push_back(ui::static_text(0, 0, xb::pl("Nagłówki arkuszy kosztów:")));
  int row = 1;
  for (int k = 0; k < 8; ++k) {
    const int n = 52 + k;
    // Each header is padded to 35 characters, the width of the picture: nine three-digit groups
    // and eight slashes.
    Value& slot = row_slot(list, n, 0);
    slot = Value(xb::padr(slot.str_or(), 35));
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(slot);
    s.name = "p2[" + std::to_string(n) + ",1]";
    s.picture = "999/999/999/999/999/999/999/999/999";
    s.prompt = "Zestaw " + std::to_string(k + 1) + " ";
    s.help = k > 0 ? "PS_NAG" : "";
    s.row = row++;
    // The valid block writes the cleaned text back to the slot before it decides, so blank groups
    // are removed even when the field is refused.
    s.valid = xb::make_block([&slot](xb::Args) {
      std::string text = slot.str_or();
      const std::string e = cost_header_error(&text);
      slot = Value(text);
      if (e.empty()) return Value(true);
      message_box(e);
      return Value(false);
    });
    f.push_back(ui::ALERTGET(s));
  }
  ++row;
  f.push_back(radio(list, 48, Value(false), row++, 0, "PS_KALK", " Arkusz kosztów w złotówkach"));
  f.push_back(radio(list, 48, Value(true), row++, 0, "PS_KALK", " Arkusz kosztów w setkach złotych"));
  auto back = std::make_shared<bool>(false);
  ui::ButtonSpec d;
  d.label = Value("Wstecz");
  d.row = row + 2;
  d.col = 40;
  d.action = xb::make_block([back](xb::Args a) {
    *back = true;
    ui::end_dialog_from_button(a);
    return Value();
  });
  f.push_back(ui::BUTTONNEW(d));
  const bool ok = ui::run_ok_cancel_dialog(xb::pl("Parametry wydruków."), f, row, 20);
  // "Wstecz" wins over the dialog's own result, just as "Dalej" does on page 1.
  return *back ? 2 : ok ? 1 : 0;
}

}  // namespace

bool FKASETDR() {
  xb::RoutineFrame routine("FKASETDR");
  if (!rights_for_settings()) return false;
  NsrScope nsr;
  Value list;
  if (!load_list(list)) return false;
  // The picture is trimmed and padded on the left to 17 characters for editing; copy_rows trims it
  // again when saving.
  Value picture(xb::padl(std::string(xb::alltrim(row_text(list, 43))), 17));
  // Every rule again on confirmation; a wrong value brings its page back.
  for (int page = 0;;) {
    const int answer = page == 0 ? print_page1(list, picture) : print_page2(list);
    if (answer == 0) return false;
    if (answer == 2) {
      // A page's 2 answer moves to the other page, with all edits kept in `list` and `picture`.
      page = 1 - page;
      continue;
    }
    if (std::string e = amount_picture_error(std::string(xb::alltrim(picture.str_or()))); !e.empty()) {
      message_box(e);
      page = 0;
      continue;
    }
    std::string wrong;
    // Every header is padded, checked and stored back already cleaned; the first error stops the
    // loop and brings back page 2.
    for (int n = 52; n <= 59 && wrong.empty(); ++n) {
      std::string text = xb::padr(row_text(list, n), 35);
      wrong = cost_header_error(&text);
      row_slot(list, n, 0) = Value(text);
    }
    if (wrong.empty()) break;
    message_box(wrong);
    page = 1;
  }
  // The picture goes into the list only after every check has passed.
  row_slot(list, 43, 0) = picture;
  return ZAPISZ3_PAR(list);
}

void FKA_SET() {
  xb::RoutineFrame routine("FKA_SET");
  // Each header variable is created as public before the menu, so the screens and their saves find
  // them.
  for (int i = 1; i <= 8; ++i)
    if (!xb::memvar::exists("MEMKNAG" + std::to_string(i))) xb::memvar::make_public("MEMKNAG" + std::to_string(i));
  if (!xb::memvar::exists("MEMKNAG")) xb::memvar::make_public("MEMKNAG");
  const Value labels = Value::array({Value(xb::pl("Parametry globalne modułu FK")), Value(xb::pl("Parametry dowodów PK")),
                                     Value(xb::pl("Parametry wydruków")), Value(xb::pl("Wydruk parametrów systemu")),
                                     Value(xb::pl("Wyjście"))});
  // The menu's box goes when the menu is left.
  const con::ScreenKeeper screen(con::active_console());
  for (int choice = 1;;) {
    // The last choice is passed back in, so the menu reopens on the item just used; any answer
    // other than 1 to 4 leaves the menu.
    choice = ui::VACHOICE(12, 25, labels, choice, Value(), nullptr);
    switch (choice) {
      case 1: FKA_SET_INNE(); break;
      case 2: FKA_SET_PK(false); break;
      case 3: FKASETDR(); break;
      case 4: FKA_DR_PAR(); break;
      default: return;
    }
  }
}

// --- cost-sheet headers -------------------------------------------------------------------

bool ZAPIS_NK(const std::vector<std::string>& codes, int number) {
  // Joins the non-blank codes, each followed by a slash: "501", "   ", "502" gives "501/502/".
  std::string text;
  for (const std::string& c : codes)
    if (!xb::alltrim(c).empty()) text += std::string(xb::alltrim(c)) + "/";
  const std::string name = "MEMKNAG" + std::to_string(number);
  if (!xb::memvar::exists(name)) xb::memvar::make_public(name);
  set_var(name, Value(text));
  std::vector<std::string> names = {name};
  // Set 1 is also stored in MEMKNAG, and both names are saved in the same call.
  if (number == 1) {
    if (!xb::memvar::exists("MEMKNAG")) xb::memvar::make_public("MEMKNAG");
    set_var("MEMKNAG", Value(text));
    names.emplace_back("MEMKNAG");
  }
  return save_settings(names);
}

bool FKA_SET_NK() {
  xb::RoutineFrame routine("FKA_SET_NK");
  if (!rights_for_settings()) return false;
  // The sets are loaded first; the headers are cleared only when every set
  // came in.
  std::vector<std::vector<Value>> grid(8, std::vector<Value>(9, Value("   ")));
  // Each of the 72 cells comes from INIC_NK. A false or NIL answer stops the screen before any
  // header is cleared.
  for (int set = 1; set <= 8; ++set)
    for (int pos = 1; pos <= 9; ++pos) {
      Value code = call_if("INIC_NK", {Value(set), Value(pos)});
      if (code.is_bool() && !code.boolean()) return false;
      if (code.is_nil()) return false;  // the full program's loader is not here
      grid[size_t(set - 1)][size_t(pos - 1)] = Value(xb::padr(code.str_or(), 3));
    }
  // The header variables are cleared in memory before the dialog; ZAPIS_NK writes them again from
  // the grid after OK.
  for (int i = 1; i <= 8; ++i) set_var("MEMKNAG" + std::to_string(i), Value(""));
  set_var("MEMKNAG", Value(""));
  std::vector<BGetPtr> f;
  for (int set = 0; set < 8; ++set)
    for (int pos = 0; pos < 9; ++pos) {
      Value& cell = grid[size_t(set)][size_t(pos)];
      // The nine cells of a set share one screen row: the first at column 0 with the set's prompt,
      // the others at 9 + 4 × pos.
      f.push_back(entry(cell, "a", "999", pos == 0 ? "Zestaw " + std::to_string(set + 1) + " " : "", set,
                        pos == 0 ? 0 : 9 + pos * 4, "",
                        xb::make_block([&cell](xb::Args) { return Value(OK_K(cell.str_or())); })));
    }
  if (!ui::run_ok_cancel_dialog(xb::pl("Nagłówki arkusza kosztów."), f, 8, 11)) return false;
  bool saved = true;
  for (int set = 0; set < 8; ++set) {
    std::vector<std::string> codes;
    for (const Value& v : grid[size_t(set)]) codes.push_back(v.str_or());
    // The save is called first, so every set is saved even after an earlier set has failed.
    saved = ZAPIS_NK(codes, set + 1) && saved;
  }
  return saved;
}

// --- registry -------------------------------------------------------------------------

namespace {

// The cell (set, position), each from 1, of a grid of header codes: a list
// of sets, each a list of codes; nullptr outside it.
xb::Value* header_cell(const xb::Value& grid, const xb::Value& set, const xb::Value& position) {
  // Both indexes count from 1; a set or position that is not numeric reads as 0 and gives nullptr.
  const long s = long(set.num_or(0)), p = long(position.num_or(0));
  if (!grid.is_array() || s < 1 || size_t(s) > grid.items().size()) return nullptr;
  const xb::Value& row = grid.items()[size_t(s - 1)];
  if (!row.is_array() || p < 1 || size_t(p) > row.items().size()) return nullptr;
  return &row.items()[size_t(p - 1)];
}

}  // namespace

// Binds each routine name to its C++ function and converts its arguments and result to and from
// Value.
void register_parameter_screens() {
  namespace r = xb::routines;
  using xb::Args;
  using xb::arg;
  r::define("FKA_SET", [](Args) { FKA_SET(); return Value(); });
  r::define("FKA_SET_INNE", [](Args) { return Value(FKA_SET_INNE()); });
  r::define("FKA_SET_PK", [](Args a) { return Value(FKA_SET_PK(arg(a, 0).bool_or(false))); });
  r::define("FKASETDR", [](Args) { return Value(FKASETDR()); });
  r::define("FKA_DR_PAR", [](Args) { FKA_DR_PAR(); return Value(); });
  r::define("DR_PAR", [](Args a) { DR_PAR(arg(a, 0).bool_or(false)); return Value(); });
  r::define("ZAPISZ2_PAR", [](Args a) { return Value(ZAPISZ2_PAR(arg(a, 0))); });
  // ZAPISZ_PAR takes the list from the first argument and `reopen` from the third; the second
  // argument is not read.
  r::define("ZAPISZ_PAR", [](Args a) { return Value(ZAPISZ_PAR(arg(a, 0), arg(a, 2).bool_or(false))); });
  r::define("ZAPISZ3_PAR", [](Args a) { return Value(ZAPISZ3_PAR(arg(a, 0))); });
  r::define("INIC_KOM_PAR", [](Args a) {
    if (!a.empty()) INIC_KOM_PAR(a[0]);
    return Value();
  });
  r::define("AKT", [](Args a) { return Value(AKT(arg(a, 0).bool_or(false))); });
  r::define("OK_KONTO", [](Args a) {
    const std::string e = account_split_error(arg(a, 0), int(arg(a, 1).num_or(0)));
    if (!e.empty()) message_box(e);
    return Value(e.empty());
  });
  r::define("OK_KONTO1", [](Args a) {
    const std::string e = control_level_error(arg(a, 0), int(arg(a, 1).num_or(0)));
    if (!e.empty()) message_box(e);
    return Value(e.empty());
  });
  r::define("CZYSC_KONT", [](Args a) { return Value(CZYSC_KONT(arg(a, 0).str_or())); });
  r::define("OK_K", [](Args a) {
    const Value& list = arg(a, 0);
    const size_t i = size_t(arg(a, 1).num_or(0));
    // Reads element i (1-based) of the list as the code; a bad index checks "", which OK_K
    // accepts.
    return Value(OK_K(list.is_array() && i >= 1 && i <= list.items().size() ? list.items()[i - 1].str_or() : ""));
  });
  // PODST accepts any call.
  r::define("PODST", [](Args) { return Value(true); });
  r::define("FKA_SET_NK", [](Args) { return Value(FKA_SET_NK()); });
  // WH_NK(grid, set, position) / OK_NK(grid, set, position, code): a cell of
  // the 8 x 9 grid of cost-sheet header codes as the cell's entry shows it
  // (three blanks when empty) / the code left in the cell stored back.
  r::define("WH_NK", [](Args a) {
    const Value* cell = header_cell(arg(a, 0), arg(a, 1), arg(a, 2));
    const std::string code = cell ? std::string(xb::alltrim(cell->str_or())) : std::string();
    return Value(xb::padr(code, 3));
  });
  r::define("OK_NK", [](Args a) {
    Value* cell = header_cell(arg(a, 0), arg(a, 1), arg(a, 2));
    if (!cell) return Value(false);
    *cell = Value(xb::padr(arg(a, 3).str_or(), 3));
    return Value(true);
  });
  // The count comes back as a number; -1 means the run was declined or refused.
  r::define("DELKR", [](Args) { return Value(double(DELKR())); });
}

}  // namespace fk
