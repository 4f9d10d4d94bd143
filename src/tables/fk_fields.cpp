/*
 * Builds the field lists of the FK tables from one row table, kRows, and twenty width variables,
 * kVars. fk_widths_of reads the variables from a template structure, and fk_widths_from_vars reads
 * them from the global variables. Either result, an FkWidths, goes to fk_field_list, which expands
 * the rows of one list into dbf::FieldDef entries, each width being a variable's value plus a
 * fixed number. Group rows repeat with numbered names, and named rows are included only on
 * request. fk_field_list_names derives the list names from the same rows, so the rows of each list
 * must stay adjacent.
 */
#include "tables/fk_fields.h"

#include <algorithm>
#include <cstdio>

#include "tables/vars.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace tables {
namespace {

// A width: the width variable `var` (none for a fixed width) plus `add`.
struct Width {
  // Looked up in kVars through FkWidths::of; nullptr means the width is `add` alone.
  const char* var = nullptr;
  int add = 0;
};
// No variable, so resolve gives n itself whatever the widths hold.
constexpr Width fixed(int n) { return {nullptr, n}; }

// Each constant is one width variable with add 0; NONE has neither and resolves to 0, the decimals
// of every row built without them. The names must be spelled as in kVars: a name var_index does
// not find resolves to 0 and empties every list that uses it.
constexpr Width K{"DL_K"}, K4{"DL_K4"}, K5{"DL_K5"}, NAM{"DL_N"}, F{"DL_F"}, DOST{"DL_DOST"}, DOC{"DL_D"},
    MM{"DL_MM"}, ST{"DL_ST"}, TS{"DL_TS"}, T{"DL_T"}, W{"DL_W"}, G{"DL_GR"}, RM{"DL_RM"}, KD{"DL_KD"},
    DA{"DL_DA"}, NONE{};

// One field of a list.  A row with `times` starts a group of `span` rows
// (itself and the next span - 1) repeated for i = 1 .. times; in the names
// of the group "##" stands for i in two digits, "#" for i.  A `named` row
// belongs to the list only with the with-name flag.
struct Row {
  // Matched exactly against fk_field_list's argument; a list is every row carrying this string.
  const char* list;
  const char* name;
  // The dBase type letter, C, N, D or L as the helpers below set it.
  char type;
  Width width;
  Width dec = NONE;
  // 0 for an ordinary row; fk_field_list then makes one pass with span 1, whatever span holds.
  int times = 0;
  int span = 1;
  bool named = false;
};

constexpr Row C(const char* l, const char* n, Width w) { return {l, n, 'C', w}; }
constexpr Row Nw(const char* l, const char* n, Width w, Width d = NONE) { return {l, n, 'N', w, d}; }
// Dates are always eight characters and logicals one, so these rows can never empty a list.
constexpr Row Dt(const char* l, const char* n) { return {l, n, 'D', fixed(8)}; }
constexpr Row Lg(const char* l, const char* n) { return {l, n, 'L', fixed(1)}; }
// Example: group(Nw(..., "WN##", ...), 13, 2) followed by the MA## row gives WN01, MA01, WN02,
// MA02 up to WN13, MA13, 26 fields; group(C(..., "OPIS#", ...), 5) gives OPIS1 to OPIS5.
constexpr Row group(Row r, int times, int span = 1) {
  r.times = times;
  r.span = span;
  return r;
}
// Only these rows set named; they take the width variable DL_N like the other NAZWA fields.
constexpr Row with_name(const char* l) { return {l, "NAZWA", 'C', NAM, NONE, 0, 1, true}; }

// clang-format off
constexpr Row kRows[] = {
    // Ledger tables.
    C("STRUC_KSO", "KONTO", K), C("STRUC_KSO", "NAZWA", NAM), Nw("STRUC_KSO", "BOWN", W, G),
    Nw("STRUC_KSO", "BOMA", W, G), group(Nw("STRUC_KSO", "WN##", W, G), 13, 2), Nw("STRUC_KSO", "MA##", W, G),
    C("STRUC_KSO", "NAZWA1", fixed(35)), C("STRUC_KSO", "NAZWA2", fixed(35)), C("STRUC_KSO", "NAZWA3", fixed(35)),
    C("STRUC_KSO", "KOD_POCZ", fixed(10)), C("STRUC_KSO", "MIASTO", fixed(20)), C("STRUC_KSO", "ULICA", fixed(50)),
    C("STRUC_KSO", "POZABILANS", fixed(1)),

    C("STRUC_OM", "FAKTURA", F), C("STRUC_OM", "DOSTAWA", DOST), C("STRUC_OM", "KONTO", K), C("STRUC_OM", "MM", MM),
    C("STRUC_OM", "NRDOW", DOC), C("STRUC_OM", "STR", ST), C("STRUC_OM", "TRANS", TS), C("STRUC_OM", "TRESC", T),
    Nw("STRUC_OM", "WARTOSC", W, G), Dt("STRUC_OM", "DATA_K"), C("STRUC_OM", "NR_UZYTK", fixed(2)),
    Nw("STRUC_OM", "NR_POZ", fixed(6)), Nw("STRUC_OM", "KOL_POZ", fixed(4)), Dt("STRUC_OM", "DATA_DOW"),
    C("STRUC_OM", "DZIENNIK", fixed(3)), C("STRUC_OM", "LP", fixed(6)), Dt("STRUC_OM", "DATA_OP"),
    C("STRUC_OM", "KONTOP", K),

    C("STRUC_OR", "FAKTURA", F), C("STRUC_OR", "DOSTAWA", DOST), C("STRUC_OR", "KONTO", K), C("STRUC_OR", "MM", MM),
    C("STRUC_OR", "NRDOW", DOC), C("STRUC_OR", "STR", ST), C("STRUC_OR", "TRESC", T), C("STRUC_OR", "TRANS", TS),
    Nw("STRUC_OR", "WARTOSC", W, G), Dt("STRUC_OR", "DATA_K"), C("STRUC_OR", "NR_UZYTK", fixed(2)),
    Nw("STRUC_OR", "NR_POZ", fixed(6)), Nw("STRUC_OR", "KOL_POZ", fixed(4)), Dt("STRUC_OR", "DATA_DOW"),
    C("STRUC_OR", "DZIENNIK", fixed(3)), C("STRUC_OR", "LP", fixed(6)), Dt("STRUC_OR", "DATA_OP"),
    C("STRUC_OR", "KONTOP", K),

    C("STRUC_ROZL", "FAKTURA", F), C("STRUC_ROZL", "DOSTAWA", DOST), C("STRUC_ROZL", "KONTO", K),
    C("STRUC_ROZL", "NRDOW", DOC), C("STRUC_ROZL", "RRMM", RM), C("STRUC_ROZL", "STR", ST),
    C("STRUC_ROZL", "TRESC", T), Nw("STRUC_ROZL", "WARTOSC", W, G), Dt("STRUC_ROZL", "DATA_K"),
    C("STRUC_ROZL", "NR_UZYTK", fixed(2)), C("STRUC_ROZL", "DZIENNIK", fixed(3)), C("STRUC_ROZL", "LP", fixed(6)),
    Dt("STRUC_ROZL", "DATA_OP"), Dt("STRUC_ROZL", "DATA_DOW"),

    C("STRUC_KOSZ", "KONTO4", K4), C("STRUC_KOSZ", "KONTO5", K5), Nw("STRUC_KOSZ", "WARTOSC", W, G),
    C("STRUC_KOSZ", "MM", MM), C("STRUC_KOSZ", "DZIENNIK", fixed(3)),

    C("STRUC_DEFP", "KONTO", K), C("STRUC_DEFP", "NAZWA", NAM), C("STRUC_DEFP", "SKROT", fixed(8)),
    C("STRUC_DEFP", "STRUKT", {"DL_K", 4}),

    C("STRUC_KONP", "KONTO", K), C("STRUC_KONP", "KONTO1", K),

    C("STRUC_KODY", "NRKODU", KD), C("STRUC_KODY", "DANE", DA),

    C("STRUC_NOWEKONT", "KONTO", K),

    C("STRUC_SLOW", "IDENT", fixed(10)), C("STRUC_SLOW", "SUBKONTO", fixed(10)),
    group(C("STRUC_SLOW", "OPIS#", fixed(30)), 5),

    C("STRUC_SDEF", "IDENT", fixed(10)), C("STRUC_SDEF", "SLOWNIK", fixed(8)), C("STRUC_SDEF", "NAZWAS", NAM),
    Nw("STRUC_SDEF", "DLUG", fixed(2)), C("STRUC_SDEF", "NAZSUB", fixed(30)),
    group(C("STRUC_SDEF", "POLE#", fixed(30)), 5, 2), C("STRUC_SDEF", "NAGL#", fixed(15)),

    C("STRUC_SSPE", "SYNT", fixed(4)), C("STRUC_SSPE", "SLOWNIK", fixed(8)), Nw("STRUC_SSPE", "POZPOCZ", fixed(2)),
    Nw("STRUC_SSPE", "DLUG", fixed(2)), Lg("STRUC_SSPE", "JESTS"), Lg("STRUC_SSPE", "KONTROLA"),

    C("STRUC_GKSO", "KONTO", K), C("STRUC_GKSO", "NAZWA", NAM), Nw("STRUC_GKSO", "STBOWN", W, fixed(2)),
    Nw("STRUC_GKSO", "STBOMA", W, fixed(2)), Nw("STRUC_GKSO", "BOWN", W, fixed(2)),
    Nw("STRUC_GKSO", "BOMA", W, fixed(2)),

    C("STRUC_KR", "KONTO", K), C("STRUC_KR", "NAZWA", NAM), Nw("STRUC_KR", "BOWN", fixed(17), fixed(2)),
    Nw("STRUC_KR", "BOMA", fixed(17), fixed(2)), Nw("STRUC_KR", "NARWN", fixed(17), fixed(2)),
    Nw("STRUC_KR", "NARMA", fixed(17), fixed(2)), Nw("STRUC_KR", "MIESWN", fixed(17), fixed(2)),
    Nw("STRUC_KR", "MIESMA", fixed(17), fixed(2)), Nw("STRUC_KR", "OBRWN", fixed(17), fixed(2)),
    Nw("STRUC_KR", "OBRMA", fixed(17), fixed(2)),

    C("STRUC_GROZ", "FAKTURA", F), C("STRUC_GROZ", "KONTO", K), C("STRUC_GROZ", "NRDOW", DOC),
    C("STRUC_GROZ", "RRMM", RM), C("STRUC_GROZ", "STR", ST), C("STRUC_GROZ", "TRESC", T),
    Nw("STRUC_GROZ", "STWARTOSC", W, fixed(2)), Nw("STRUC_GROZ", "WARTOSC", W, fixed(2)),

    // Document and package tables.
    C("STRUC_KORBO", "NRDOW", DOC), C("STRUC_KORBO", "KONTO", K), C("STRUC_KORBO", "STR", ST),
    Nw("STRUC_KORBO", "WARTOSC", W, G), C("STRUC_KORBO", "FAKTURA", F), C("STRUC_KORBO", "DOSTAWA", DOST),
    C("STRUC_KORBO", "TRESC", T), Dt("STRUC_KORBO", "DATA_K"), C("STRUC_KORBO", "NR_UZYTK", fixed(2)),
    with_name("STRUC_KORBO"),

    C("STRUC_KBODOW", "NRDOW", DOC), Dt("STRUC_KBODOW", "DATA_K"), C("STRUC_KBODOW", "NR_UZYTK", fixed(2)),

    C("STRUC_PACZ", "NRDOW", DOC), C("STRUC_PACZ", "KONTO", K), C("STRUC_PACZ", "STR", ST),
    Nw("STRUC_PACZ", "WARTOSC", W, G), C("STRUC_PACZ", "FAKTURA", F), C("STRUC_PACZ", "TRESC", T),
    Dt("STRUC_PACZ", "DATA_K"), C("STRUC_PACZ", "NR_UZYTK", fixed(2)), Dt("STRUC_PACZ", "DATA_DOW"),
    C("STRUC_PACZ", "DZIENNIK", fixed(3)), Dt("STRUC_PACZ", "DATA_OP"),
    C("STRUC_PACZ", "KONTO4", K),  // the account width, not DL_K4
    Nw("STRUC_PACZ", "NR_POZ", fixed(6)), Nw("STRUC_PACZ", "KOL_POZ", fixed(4)),
    C("STRUC_PACZ", "RODZ_POZ", fixed(1)), Nw("STRUC_PACZ", "KOL_POZP", fixed(4)),
    C("STRUC_PACZ", "DOSTAWA", DOST), Dt("STRUC_PACZ", "DAT_ZMIANA"), with_name("STRUC_PACZ"),

    C("STRUC_PKDOW", "NRDOW", DOC), Dt("STRUC_PKDOW", "DATA_K"), C("STRUC_PKDOW", "NR_UZYTK", fixed(2)),
    C("STRUC_PKDOW", "DZIENNIK", fixed(3)), Dt("STRUC_PKDOW", "DATA_DOW"),

    C("STRUC_BLPOL", "NRDOW", DOC), Nw("STRUC_BLPOL", "WARTOSCWN", W, G), Nw("STRUC_BLPOL", "WARTOSCMA", W, G),
    C("STRUC_BLPOL", "KONTO", K), C("STRUC_BLPOL", "DZIENNIK", fixed(3)), Nw("STRUC_BLPOL", "NR_POZ", fixed(6)),
    C("STRUC_BLPOL", "DATA_DD", fixed(1)), C("STRUC_BLPOL", "POZOS", fixed(1)), C("STRUC_BLPOL", "PATH", fixed(40)),
    C("STRUC_BLPOL", "ID_PACZ", fixed(12)),

    // Work tables.
    C("STRUC_RMC", "FAKTURA", F), C("STRUC_RMC", "DOSTAWA", DOST), C("STRUC_RMC", "KONTO", K),
    C("STRUC_RMC", "KONTO4", K4), C("STRUC_RMC", "MM", MM), C("STRUC_RMC", "NRDOW", DOC), C("STRUC_RMC", "STR", ST),
    C("STRUC_RMC", "TRANS", TS), C("STRUC_RMC", "TRESC", T), Nw("STRUC_RMC", "WARTOSC", fixed(17), fixed(2)),
    Dt("STRUC_RMC", "DATA_K"), C("STRUC_RMC", "NR_UZYTK", fixed(2)), Nw("STRUC_RMC", "NR_POZ", fixed(6)),
    Nw("STRUC_RMC", "KOL_POZ", fixed(4)), Dt("STRUC_RMC", "DATA_DOW"), C("STRUC_RMC", "DZIENNIK", fixed(3)),
    C("STRUC_RMC", "LP", fixed(6)), Dt("STRUC_RMC", "DATA_OP"), C("STRUC_RMC", "RODZ_POZ", fixed(1)),
    Nw("STRUC_RMC", "KOL_POZP", fixed(4)), C("STRUC_RMC", "KONTOP", K), Dt("STRUC_RMC", "DAT_ZMIANA"),
    with_name("STRUC_RMC"),

    C("STRUC_ROB", "FAKTURA", F), C("STRUC_ROB", "DOSTAWA", DOST), C("STRUC_ROB", "KONTO", K),
    C("STRUC_ROB", "MM", MM), C("STRUC_ROB", "NRDOW", DOC), C("STRUC_ROB", "STR", ST), C("STRUC_ROB", "TRESC", T),
    C("STRUC_ROB", "TRANS", TS), Nw("STRUC_ROB", "WARTOSC", W, G), Dt("STRUC_ROB", "DATA_K"),
    Dt("STRUC_ROB", "DATA_DOW"), C("STRUC_ROB", "NR_UZYTK", fixed(2)), Nw("STRUC_ROB", "NR_POZ", fixed(6)),

    C("STRUC_FROB", "KONTO", K), C("STRUC_FROB", "NRDOW", DOC),

    C("STRUC_RRR", "KONTO", K), C("STRUC_RRR", "FAKTURA", F),

    C("STRUC_ROBFK", "KONTO", K), Nw("STRUC_ROBFK", "WARTOSCWN", W, G), Nw("STRUC_ROBFK", "WARTOSCMA", W, G),
};
// clang-format on

constexpr std::array<FkWidthVar, kFkWidthCount> kVars = {{
    {"DL_D", "NRDOW", false},   {"DL_F", "FAKTURA", false}, {"DL_DOST", "DOSTAWA", false},
    {"DL_K", "KONTO", false},   {"DL_K4", "KONTO4", false}, {"DL_K5", "KONTO5", false},
    {"DL_KD", "NRKODU", false}, {"DL_N", "NAZWA", false},   {"DL_T", "TRESC", false},
    {"DL_WBO", "BOWN", false},  {"DL_DA", "DANE", false},   {"DL_W", "WARTOSC", false},
    {"DL_GR", "WARTOSC", true}, {"DL_NR", "NRPK", false},   {"DL_ST", "STR", false},
    {"DL_RM", "RRMM", false},   {"DL_MM", "MM", false},     {"DL_TS", "TRANS", false},
    {"DL_ZB", "ZBIOR", false},  {"DL_RO", "ROZ", false},
}};

// Linear search over the twenty names; -1 for a name not among them, which of() turns into 0 and
// set() ignores.
int var_index(std::string_view var) {
  for (size_t i = 0; i < kVars.size(); ++i)
    if (var == kVars[i].var) return int(i);
  return -1;
}

// Example: C(..., "STRUKT", {"DL_K", 4}) with DL_K at 10 resolves to 14. With DL_K at 0 it still
// resolves to 4, but the list's earlier KONTO row already empties it.
int resolve(const Width& w, const FkWidths& widths) { return (w.var ? widths.of(w.var) : 0) + w.add; }

// `pattern` with "##" (or "#") replaced by i.
std::string numbered(const char* pattern, int i) {
  std::string s = pattern;
  // Only the first '#' is replaced; a pattern without '#' comes back unchanged, so rows outside a
  // group keep their name.
  size_t at = s.find('#');
  if (at == std::string::npos) return s;
  // Twelve bytes hold any int in decimal with its sign and the terminator.
  char digits[12];
  // A second '#' right after the first asks for two digits with a leading zero: "WN##" with 3
  // gives "WN03", while "OPIS#" with 3 gives "OPIS3".
  bool two = at + 1 < s.size() && s[at + 1] == '#';
  std::snprintf(digits, sizeof digits, two ? "%02d" : "%d", i);
  return s.replace(at, two ? 2 : 1, digits);
}

}  // namespace

const std::array<FkWidthVar, kFkWidthCount>& fk_width_vars() { return kVars; }

int FkWidths::of(std::string_view var) const {
  int i = var_index(var);
  return i < 0 ? 0 : value[size_t(i)];
}

void FkWidths::set(std::string_view var, int v) {
  int i = var_index(var);
  if (i >= 0) value[size_t(i)] = v;
}

// Each variable takes the first field whose trimmed, upper-cased name equals its field name. A
// variable with no such field keeps the zero FkWidths starts with. DL_W and DL_GR both read
// WARTOSC, one its length and the other its decimals, so a WARTOSC of width 17 with 2 decimals
// gives 17 and 2.
FkWidths fk_widths_of(const std::vector<dbf::FieldDef>& fields) {
  FkWidths w;
  for (size_t i = 0; i < kVars.size(); ++i) {
    for (const dbf::FieldDef& f : fields) {
      if (xb::pl_upper(xb::alltrim(f.name)) != kVars[i].field) continue;
      w.value[i] = kVars[i].decimals ? f.dec : f.len;
      break;
    }
  }
  return w;
}

FkWidths fk_widths_from_vars() {
  FkWidths w;
  // var_number gets 0 as its fallback, and the number is truncated to int.
  for (size_t i = 0; i < kVars.size(); ++i) w.value[i] = int(var_number(kVars[i].var, 0));
  return w;
}

// Returns empty for a list no row names. As soon as any width resolves to 0 or less, it also
// returns empty for the whole list, discarding fields already collected.
std::vector<dbf::FieldDef> fk_field_list(std::string_view list, const FkWidths& widths, bool with_name) {
  std::vector<dbf::FieldDef> out;
  const size_t count = std::size(kRows);
  for (size_t r = 0; r < count; ++r) {
    if (list != kRows[r].list) continue;
    const Row& head = kRows[r];
    // A head with times 0 runs once with span 1. With times set, its span rows are emitted in
    // order once per i, so the fields interleave by number rather than by row.
    const int times = std::max(head.times, 1);
    const size_t span = head.times ? size_t(head.span) : 1;
    for (int i = 1; i <= times; ++i) {
      // r + k < count stops a span that would run past the last row from reading beyond kRows.
      for (size_t k = 0; k < span && r + k < count; ++k) {
        const Row& row = kRows[r + k];
        // Named rows are dropped before their width is checked, so without the flag a zero DL_N
        // cannot empty the list.
        if (row.named && !with_name) continue;
        int width = resolve(row.width, widths);
        if (width <= 0) return {};
        // Decimals resolve like widths: NONE gives 0 and G gives the template's WARTOSC decimals.
        out.push_back({numbered(row.name, i), row.type, uint16_t(width), uint8_t(resolve(row.dec, widths))});
      }
    }
    // Skips the rows the group already emitted; the loop's own ++r then moves past the group.
    r += span - 1;
  }
  return out;
}

const std::vector<std::string>& fk_field_list_names() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Row& r : kRows)
      if (v.empty() || v.back() != r.list) v.emplace_back(r.list);
    return v;
  }();
  return names;
}

}  // namespace tables
