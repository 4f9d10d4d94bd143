/*
 * Checks and fills the account being built in the entry window, one segment at a time. load
 * derives the window's state from the account: segments, declarations, info rows and width.
 * SP_SUBK then checks a segment's value against its dictionary declaration, offering to add a
 * missing code or pick one from the dictionary. It writes the accepted value into the account and
 * redraws that segment's description and the summary row. info_of pairs a segment with the
 * declaration that starts at the same position, and info_index turns it into the 1-based index the
 * dictionary routines take.
 */
#include "fk/account_entry.h"

#include <algorithm>

#include "console/console.h"
#include "fk/fk_tables.h"
#include "fk/fk_vars.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"
#include "xbase/numfmt.h"

namespace fk {
namespace {

// The SS entry of SA segment `segment` (1-based): the declaration starting
// at the same position.
const SegmentInfo* info_of(const EntryWindow& win, int segment) {
  if (segment < 1 || segment > int(win.sa.size())) return nullptr;
  const int start = win.sa[size_t(segment - 1)].start;
  for (const SegmentInfo& s : win.ss)
    if (s.start == start) return &s;
  return nullptr;
}

int info_index(const EntryWindow& win, const SegmentInfo* s) {
  return s ? int(s - win.ss.data()) + 1 : 0;
}

void show(int row, int col, const std::string& text) {
  if (con::has_active_console()) con::active_console().write_at(row, col, text);
}

}  // namespace

void EntryWindow::load(const std::string& acc, int len) {
  // The account is trimmed, then padded with '0' to `len`: "201" with len 8 gives "20100000".
  account = xb::padr(xb::alltrim(acc), len, '0');
  length = len;
  sa = ROB_SA(account, length);
  // MEMSYNT gives the synthetic's length; 3 is used when it is not numeric.
  ss = INFO_KONTA(xb::left(account, var_value("MEMSYNT").is_num() ? int(var_value("MEMSYNT").num()) : 3), true, true);
  info = TWORZ_TKON(account, length, true, &szer);
  // The width reported by TWORZ_TKON is raised to at least 59.
  szer = std::max(szer, 59);
}

bool SP_SUBK(EntryWindow& win, int segment, std::string& value) {
  // Blanks count as zeros, so " 5" is checked as "05".
  std::replace(value.begin(), value.end(), ' ', '0');
  if (segment < 1 || segment > int(win.sa.size())) return false;
  const Segment& seg = win.sa[size_t(segment - 1)];
  // The dictionary check and the description row apply only to several segments, or to a single
  // segment with a dictionary; otherwise the value is just stuffed in.
  if (win.sa.size() > 1 || win.sa[0].dictionary) {
    const SegmentInfo* s = info_of(win, segment);
    const std::string candidate = xb::stuff(win.account, seg.start, seg.length, value);
    if (seg.dictionary && s) {
      const InfoRow found = WYM_TKON(candidate, win.ss, info_index(win, s));
      // A description starting with "Brak subkonta w słowniku " marks a code missing from the
      // dictionary.
      const bool present = found.description.rfind(xb::pl("Brak subkonta w słowniku "), 0) != 0;
      if (!present) {
        std::string text = xb::pl("UWAGA. Brak subkonta w słowniku ") + s->ident + " !";
        std::vector<std::string> buttons = {xb::pl("Dopisać subkonto do słownika"), xb::pl("Wybrać subkonto z listy")};
        // With must_exist there is no third button, so any answer other than 1 or 2 is refused.
        if (s->must_exist)
          text += xb::pl(";Wymagane jest subkonto ze słownika !");
        else
          buttons.push_back("Rezygnacja");
        const int choice = message_box(text, buttons);
        if (choice == 1) {
          const std::string added = DOP_SUB(win.w + segment, win.column, win.ss, info_index(win, s), value);
          if (added.empty()) return false;
          value = xb::padr(added, seg.length);
        } else if (choice == 2) {
          std::string heading;
          if (TWORZ_SUB(win.ss, info_index(win, s), &heading).empty()) {
            message_box(xb::pl("Słownik jest pusty !"));
            return false;
          }
          const std::string chosen = WYB_SUBKONTO(win.ss, info_index(win, s));
          if (chosen.empty()) return false;
          value = xb::padr(chosen, seg.length);
        } else if (choice != 3 || s->must_exist) {
          return false;
        }
      }
    }
    win.account = xb::stuff(win.account, seg.start, seg.length, value);
    // A segment without a declaration shows its value as text and an empty description.
    const InfoRow r = s ? WYM_TKON(win.account, win.ss, info_index(win, s)) : InfoRow{value, ""};
    if (size_t(segment - 1) < win.info.size()) win.info[size_t(segment - 1)].description = r.description;
    // The description is cut and padded to szer - 19 columns, starting 17 columns right of the
    // window's text.
    show(win.w + segment, win.column + 17, xb::padr(xb::left(r.description, win.szer - 19), win.szer - 19));
  } else {
    win.account = xb::stuff(win.account, seg.start, seg.length, value);
  }
  // The summary row shows the whole account, formatted through the picture when one is set.
  const std::string shown = win.picture.empty() ? win.account : xb::transform(xb::Value(win.account), win.picture);
  show(win.summary_row(), win.column, shown);
  return true;
}

}  // namespace fk
