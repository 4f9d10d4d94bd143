// The account entry window: the synthetic, one row per analytic segment
// with its dictionary description, and the account with its name on the
// summary row; segment fields are checked by SP_SUBK, which offers to add
// a missing dictionary code or to pick one from the dictionary.
//
// The window is drawn from row W (10, higher up when there are more than
// ten segments) at the caller's column, moved left when its width would
// pass the screen's last column; it never leaves the 80x25 screen.  Esc
// leaves the account and the name as they were; nothing is written to a
// table except what SP_SUBK, SPR_KSO and DOP_SUB add on the user's request.
//
// While a window is open its state is the current window (current_window),
// which the field blocks and the routines reached by name (SKOK2, WEZ_SPIS,
// PRZESKOK) read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fk/accounts/analytic_segments.h"
#include "xbase/value.h"

namespace con {
class GetField;
}

namespace fk {

// TWORZ_INF: the five info rows, the DEFPLK name of the synthetic and the
// KSO name of the account; `ok` false (and nothing else) when KSO cannot
// be opened.
struct AccountInfo {
  bool ok = false;
  std::vector<InfoRow> rows;   // five rows
  std::string chart_name;      // DEFPLK NAZWA of the synthetic
  std::string register_name;   // KSO NAZWA of the account
  int szer = 59;               // SZER for the rows
};
AccountInfo TWORZ_INF(std::string_view account, int length, bool with_width);

// The state the window's routines share (SA, SS, INF, W, SZER, R_KONTO).
struct EntryWindow {
  std::string account;            // R_KONTO: the account being built
  int length = 0;                 // its length
  int column = 19;                // left column of the window's text
  int w = 10;                     // W: first row
  int szer = 59;                  // SZER: the window's width
  int mode = 1;                   // 1 add, 2 edit, ...
  std::vector<Segment> sa;        // SA
  std::vector<SegmentInfo> ss;    // SS (every declaration, with widths)
  std::vector<InfoRow> info;      // INF: five rows
  std::string chart_name;         // the synthetic's DEFPLK name
  std::string register_name;      // the account's KSO name
  std::string picture;            // the account's picture
  std::string name;               // the name field's value
  std::vector<xb::Value> r_sub;   // R_SUB: the segment fields' values
  InfoRow aa;                     // AA: the last code picked and its description
  int fields = 0;                 // the fields of the read

  // Fills the lists for `account` of `length` characters.
  void load(const std::string& account, int length);
  int summary_row() const { return w + int(sa.size()) + 2; }
  std::string synthetic() const;
  // The description shown for segment `segment` (1-based) when the window
  // opens.
  std::string opening_description(int segment) const;
  // Text width right of the code column.
  int text_width() const { return szer - 19; }
};

// The window open now, or nullptr.
EntryWindow* current_window();

// SP_SUBK: checks segment `segment` (1-based) holding `value`; a missing
// dictionary code is added or picked on request.  True when accepted.
bool SP_SUBK(EntryWindow& win, int segment, std::string& value);
// SKOK2: before segment field `segment`: false after Esc; shows the
// segment values on the summary row, the active one highlighted.
bool SKOK2(EntryWindow& win, int segment);
// SKOK1: before the first account field of a form (see the entry form).
bool SKOK1();
// PRZESKOK: before the name field `g`: the name defaults to the chart's
// (add mode with segments: the chart's name and the segments'
// descriptions); in PACZKA and DEKR with the form on its name or account
// field SPR_KSO offers the account for KSO and the field is skipped.
// False when the field is skipped; true at once with `skip`.
bool PRZESKOK(EntryWindow& win, con::GetField* g, bool skip);
// WEZ_SPIS: the look-up of a window field (`g`), or with `search_synthetic`
// the full program's synthetic search; false on Esc.
bool WEZ_SPIS(con::GetField* g, std::string& synthetic, int column, bool search_synthetic);

// XWPISZ_KON: the window for `account` (completed with "0" to DL_K);
// with `edit` its segments and name are entered, otherwise it waits for a
// key.  False on Esc or PgUp.  `account` and `name` receive what was
// entered (unchanged on Esc).
bool XWPISZ_KON(int column, const std::string& picture, bool edit, int length, int mode, std::string& account,
                std::string& name);
// The check of an account the window built; true accepts it.
using AccountCheck = std::function<bool(std::string& account)>;
// WPISZ_SYNT: the window for the account's synthetic until it is accepted
// (for PACZKA without the check); PgUp edits the synthetic again.  False
// on Esc.  The account goes into the active field of the form.
bool WPISZ_SYNT(std::string& account, int column, const AccountCheck& check, const std::string& picture, int mode,
                std::string& name, bool use_structure);
// WPISZ_KON: WPISZ_SYNT unless `skip` (then true at once); false otherwise.
bool WPISZ_KON(std::string& account, int column, const AccountCheck& check, const std::string& picture, int mode,
               std::string& name, bool skip, bool use_structure);
// WYS_KON: the window of the current KSO account (at end of table the
// account of WEZ_KONTO) without editing; true.
bool WYS_KON();

// POD_SLOW without `all`: a code of the segment starting at `cursor`
// (1-based) picked into `account` there; `cursor` moves past it.  False
// when nothing was picked.
bool POD_SLOW(std::string& account, int& cursor, bool with_width);

void register_account_entry();

}  // namespace fk
