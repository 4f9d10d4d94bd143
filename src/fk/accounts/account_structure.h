// Account structure and pictures, amount texts, the opening-balance write,
// the group filters over an account-like field and the control levels of
// summary reports.
//
// An account KONTO is DL_K characters without separators.  The module split
// positions MEMK1..MEMK5 give the default structure; the chart of accounts
// DEFPLK gives one per synthetic account in its STRUKT pattern ("#" or "0"
// per account character, "-" per separator, blank-padded).  Only "#" and
// "0" count as account characters of a pattern, so the blank padding never
// lengthens an account.
//
// The chart's patterns are read once per operation: the first look-up of a
// first-level account seeks DEFPLK and keeps the answer (found or not)
// until the chart's file changes (size or modification time), so a report
// line costs a map look-up, not a seek.
//
// Group filters: a group key typed by the user ("?" any one character) is
// kept as data (the key cut after its last fixed character, S_GRUP) and
// compared by this code; its condition text S_WARUN is only shown, never
// evaluated, so no typed text reaches the expression evaluator.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace fk {

// ---- account structure ----
std::string FORMKONTO(const std::array<int, 5>& k, int width, std::string_view fill = "X");
// The smallest split position and the module default picture ("@R " + pattern).
struct DefaultStructure {
  int first = 0;
  std::string picture;
};
DefaultStructure UNI_STRU();
int IL_PODZK();
// Account characters of a pattern: its "#" and "0" characters.
int pattern_length(std::string_view pattern);
int MOD_DLSTRUK(std::string& pattern, std::string_view default_picture, int length);
// XRYS_PICT: with `count` given, the whole pattern (count := its length);
// otherwise with `account_text` given, the picture cut to the typed account
// (account_text := its first n characters, blank-padded).
std::string XRYS_PICT(std::string_view pattern, int* count, std::string* account_text);
std::string PIS_PICT(std::string& account, int* count = nullptr);
std::string K2S(std::string_view account);
// KZ_KRES: the account in dashed form by its synthetic's pattern (every
// piece up to the blank rest, the last one included), padded to DL_K;
// false, the account unchanged, when the synthetic is not in the chart.
bool KZ_KRES(std::string& account);
// Whether the account is a settlement account: the type of the shortest
// chart prefix from n characters up to the synthetic decides.
bool SPR_KR(int n, std::string_view account);
// Forgets the chart patterns read so far.
void forget_chart_patterns();

// ---- amounts ----
bool amounts_have_grosze();
std::string N2STR(double amount);
std::string N2STR_KROT(double amount);
std::string N2DEN(double amount);
std::string K2ST(double amount);
std::string UST_PICT(int width, std::string_view fill, bool year_picture);

// ---- opening balance ----
bool PISZ_BO(double amount, bool clear_other);
bool ROB_BO(double amount);

// ---- group filters ----
struct GroupKey {
  std::string condition;  // ".t." when no fixed character
  std::string prefix;     // up to the first "?"
  std::string group;      // cut after the last fixed character
};
// `compact`: the range dialog's clause form "substr(f,i,n)="run"".
GroupKey group_key_rule(std::string_view key, std::string_view field, bool compact);
// P_GRUP: the condition ("" when no fixed character); `group` receives the group.
std::string P_GRUP(std::string_view key, std::string_view field, std::string* group);
// The value of field `field` ("konto", "OBROTY->NRDOW") in the current
// record of the selected (or the named) work area, as text; "" when there
// is none.
std::string field_text(std::string_view field);
// Whether `value` matches the group (fixed runs of `group` at their places).
bool group_matches(std::string_view group, std::string_view value);
bool TOP_GRUP();
bool TOP_GR_Z();
void SKIP_GRUP();
void SKIP_GR_Z();
void KON_GRUP();
void EZAKRES(int row, int col, int right_col);
std::string SKOK_NKSO(std::string_view account, std::string_view dflt);
std::string SKOK_NAZ(std::string_view account, std::string_view dflt);

// ---- control levels ----
void SORTPROC(std::array<int, 5>& levels);
// SPRSTOPIEN: "" when level `index` (0-based) of `levels` is valid, else the
// message; `group_width` is the width of the report's account group (0: none).
std::string level_error(const std::array<int, 5>& levels, int index, int group_width);
// The all-zero rule of the confirmation.
std::string levels_error(const std::array<int, 5>& levels, int group_width);

void register_account_structure();

}  // namespace fk
