// The account entry window: the synthetic, one row per analytic segment
// with its dictionary description, and the account with its name on the
// summary row; segment fields are checked by SP_SUBK, which offers to add
// a missing dictionary code or to pick one from the dictionary.
#pragma once

#include <string>
#include <vector>

#include "fk/analytic_segments.h"

namespace fk {

// The state the window's routines share (SA, SS, INF, W, SZER, R_KONTO).
struct EntryWindow {
  std::string account;            // R_KONTO: the account being built
  int length = 0;                 // its length
  int column = 19;                // left column of the window's text
  int w = 10;                     // W: first row
  int szer = 59;                  // SZER: the window's width
  std::vector<Segment> sa;        // SA
  std::vector<SegmentInfo> ss;    // SS (every declaration, with widths)
  std::vector<InfoRow> info;      // INF: five rows
  std::string picture;            // the account's picture

  // Fills the lists for `account` of `length` characters.
  void load(const std::string& account, int length);
  int summary_row() const { return w + int(sa.size()) + 2; }
};

// SP_SUBK: checks segment `segment` (1-based) holding `value`; a missing
// dictionary code is added or picked on request.  True when accepted.
bool SP_SUBK(EntryWindow& win, int segment, std::string& value);

}  // namespace fk
