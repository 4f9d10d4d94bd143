/*
 * Maps a Windows paper code to its PWG media name and portrait sheet size in millimetres. A linear
 * search runs through one fixed table, and codes not in it fall back to the A4 entry.
 */
#include "reports/devices/paper_sizes.h"

#include <array>

namespace rpt {
namespace {

// Millimetres per inch, so inch-sized sheets convert in place: letter is 8.5 × 25.4 = 215.9 mm
// wide.
constexpr double kInch = 25.4;

// The array size must equal the entry count (32 now); a larger size would add zero entries with
// code 0 and a null media name. Several codes share one sheet, so the mapping is many-to-one.
constexpr std::array<PaperSize, 32> kPapers = {{
    {1, "na_letter_8.5x11in", 8.5 * kInch, 11 * kInch},
    {2, "na_letter_8.5x11in", 8.5 * kInch, 11 * kInch},  // letter small
    {3, "na_ledger_11x17in", 11 * kInch, 17 * kInch},    // tabloid
    {4, "na_ledger_11x17in", 11 * kInch, 17 * kInch},    // ledger (the same sheet, turned)
    {5, "na_legal_8.5x14in", 8.5 * kInch, 14 * kInch},
    {6, "na_invoice_5.5x8.5in", 5.5 * kInch, 8.5 * kInch},  // statement
    {7, "na_executive_7.25x10.5in", 7.25 * kInch, 10.5 * kInch},
    {8, "iso_a3_297x420mm", 297, 420},
    {9, "iso_a4_210x297mm", 210, 297},
    {10, "iso_a4_210x297mm", 210, 297},  // A4 small
    {11, "iso_a5_148x210mm", 148, 210},
    {12, "jis_b4_257x364mm", 257, 364},
    {13, "jis_b5_182x257mm", 182, 257},
    {14, "na_foolscap_8.5x13in", 8.5 * kInch, 13 * kInch},  // folio
    {15, "na_quarto_8.5x10.83in", 8.5 * kInch, 10.83 * kInch},
    {16, "na_10x14_10x14in", 10 * kInch, 14 * kInch},
    {17, "na_ledger_11x17in", 11 * kInch, 17 * kInch},
    {18, "na_letter_8.5x11in", 8.5 * kInch, 11 * kInch},  // note
    {19, "na_number-9_3.875x8.875in", 3.875 * kInch, 8.875 * kInch},
    {20, "na_number-10_4.125x9.5in", 4.125 * kInch, 9.5 * kInch},
    {21, "na_number-11_4.5x10.375in", 4.5 * kInch, 10.375 * kInch},
    {22, "na_number-12_4.75x11in", 4.75 * kInch, 11 * kInch},
    {23, "na_number-14_5x11.5in", 5 * kInch, 11.5 * kInch},
    {27, "iso_dl_110x220mm", 110, 220},
    {28, "iso_c5_162x229mm", 162, 229},
    {29, "iso_c3_324x458mm", 324, 458},
    {30, "iso_c4_229x324mm", 229, 324},
    {31, "iso_c6_114x162mm", 114, 162},
    {34, "iso_b5_176x250mm", 176, 250},
    {37, "na_monarch_3.875x7.5in", 3.875 * kInch, 7.5 * kInch},
    {66, "iso_a2_420x594mm", 420, 594},
    {70, "iso_a6_105x148mm", 105, 148},
}};

}  // namespace

// Returns the first entry whose code matches.
const PaperSize& paper_size(int windows_code) {
  for (const PaperSize& p : kPapers)
    if (p.code == windows_code) return p;
  // Index 8 is the ninth entry, code 9, so inserting a row before it changes the fallback.
  return kPapers[8];  // A4
}

}  // namespace rpt
