// The analytic segments of an account and the dictionaries that supply
// their codes.
//
// A synthetic account (its first MEMSYNT characters) declares in SLOWSPEC
// where its analytic segments start (POZPOCZ, 1-based) and, for a
// dictionary segment (JESTS), which dictionary (SLOWNIK, a code of
// SLOWDEF) gives its codes; the dictionary's DLUG is then the segment's
// length.  SLOWNIKI holds the codes (IDENT + SUBKONTO) with up to five
// descriptions; a definition uses POLE1 and the following POLE2..POLE5 up
// to the first empty one (k fields).  A declaration's SYNT is four
// characters: it belongs to the synthetic it holds exactly, so a synthetic
// longer than four characters has no declarations.
//
// Every routine puts back the order and record of the tables it moves and
// the selected work area; a missing table opens through its opener and
// stays open.  Windows stay on the 80x25 screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fk {

// One segment of the list SA.
struct Segment {
  int start = 0;   // first character, 1-based
  int length = 0;
  bool dictionary = false;
  bool operator==(const Segment&) const = default;
};
// One entry of the segment info list SS.
struct SegmentInfo {
  std::string code;      // SLOWNIK: the dictionary code ("" none)
  int start = 0;
  bool must_exist = false;
  int length = 0;
  std::string ident;     // the dictionary's IDENT ("" when not defined)
  bool dictionary = false;
  std::optional<int> width;  // column width of UST_SZER (k fields over 58)
  int fields = 1;            // k: description fields in use
};
// One info row: the segment's picture text and its description.
struct InfoRow {
  std::string text, description;
  bool operator==(const InfoRow&) const = default;
};

// ROB_SA: the segments of the account's synthetic.
std::vector<Segment> ROB_SA(std::string_view account, int length);
// INFO_KONTA: the declarations of the synthetic sorted by start; without
// `all` only the one starting at `cursor` (1-based position in the
// account).  With `with_width` each entry gets its column width.
std::vector<SegmentInfo> INFO_KONTA(std::string_view synthetic, bool all, bool with_width, int cursor = 0);

// The description fields in use of the SLOWDEF record under the cursor.
int fields_in_use();
// UST_SZER: the column starts of the k fields of the definition (nullopt
// beyond the k-th) over 78 - start_column columns; `width` receives the
// column width.  The k columns never take more than those columns.
std::array<std::optional<int>, 5> UST_SZER(int k, int start_column, int* width);
// UST_SZER of the definition of segment `segment` (1-based in SS).
std::array<std::optional<int>, 5> UST_SZER(const std::vector<SegmentInfo>& ss, int segment, int start_column,
                                           int* width);

// TWORZ_TKON: the five info rows of the account; `szer` receives the
// window width (longest description + 19, at most 78).
std::vector<InfoRow> TWORZ_TKON(std::string_view account, int length, bool with_width, int* szer = nullptr);
// WYM_TKON: {code, description} of segment `segment` (1-based in SS) of
// the account, the description padded to `fill` characters.
InfoRow WYM_TKON(std::string_view account, const std::vector<SegmentInfo>& ss, int segment, int fill = 58);
// The description of a dictionary entry: OPIS1..OPISk each cut to
// width - 1 and joined by blanks.
std::string entry_description(int k, int width);

// TWORZ_SUB: the entries of the segment's dictionary whose code is exactly
// DLUG long, as {SUBKONTO, description}; `heading` the joined headings.
std::vector<InfoRow> TWORZ_SUB(const std::vector<SegmentInfo>& ss, int segment, std::string* heading);

// SSUBKONTO: whether `code` may be a new code of dictionary `ident`
// (mode 2 with `edited` the record number being edited).
bool SSUBKONTO(std::string_view ident, std::string_view code, int mode, uint32_t edited = 0);

// The dictionary entry form: IDENT, SUBKONTO, OPIS1..OPIS5 (rows 1-7).
using EntryRows = std::array<std::string, 7>;
// RP_SL: under the SLOWNIKI table lock, a new entry is appended with the
// form's values unless its identifier and code exist ("To subkonto już
// istnieje !"); with `append` false the current record is written instead.
// False when nothing was written.
bool RP_SL(const EntryRows& form, bool append = true);
// US_SL: the form of a new entry of the segment's dictionary with `code`.
EntryRows US_SL(const SegmentInfo& s, std::string_view code);
// DOP_SUB: adds `code` to the dictionary of segment `segment`; the code
// added or "".
std::string DOP_SUB(int row, int col, const std::vector<SegmentInfo>& ss, int segment, std::string_view code);

// DOD_NAZWA: an account name from the descriptions of the segments.
std::string DOD_NAZWA(const std::vector<InfoRow>& inf, const std::vector<SegmentInfo>& ss);

// ROB_PICT: "#" per synthetic character, then each segment at its start
// after a "-"; "@R " in front with `with_r`.
std::string ROB_PICT(bool with_r, const std::vector<SegmentInfo>& ss);
// ROB_STRUKT: the pattern of the current DEFPLK record's synthetic.
bool ROB_STRUKT(std::string& picture);

// One row of ROBNAS: name, SLOWNIK, IDENT, DLUG.
struct DictionaryRow {
  std::string name, code, ident;
  int length = 0;
};
std::vector<DictionaryRow> ROBNAS(int mode);
// WYB_SLOWNAS: column `column` (1 name, 2 code, 3 identifier, 4 length as
// text) of the chosen row, or eight blanks; rows from `top` (WIEBR).
std::string WYB_SLOWNAS(int mode, int column, std::optional<int> preselect, int top,
                        std::string_view r_slownik = {});
// WYB_SUBKONTO: a chosen code of the segment's dictionary, or "".
std::string WYB_SUBKONTO(const std::vector<SegmentInfo>& ss, int segment);

// A list box of `lines` from (top, left) at most to (24, right): Enter the
// chosen index, Esc nullopt.
std::optional<size_t> pick_line(int top, int left, int right, const std::string& heading,
                                const std::vector<std::string>& lines, size_t start = 0,
                                const std::string& footer = {});

void register_analytic_segments();

}  // namespace fk
