// The debit/credit side rules of document kinds and the user-defined kinds.
// The list texts are kept exactly as other programs write them (the index
// FOR conditions of the document table test kinds as substrings of them).
#include <algorithm>
#include <cmath>
#include <string>

#include "business/settlement/settlement.h"
#include "dbf/work_area.h"
#include "frame/run_log.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

constexpr int kKinds = 245;
constexpr const char* kCash = "KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO";
constexpr const char* kInvoices = "FU.FO.FA.DO.KF.KD.FW.FP.RF.RD.PF.PD";
constexpr const char* kNotes = "NW.NO";
constexpr const char* kDebit = "FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VOBM";
constexpr const char* kCredit = "FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VPBW";

struct Lists {
  std::string all, debit, credit;
};
Lists& lists() {
  static Lists l;
  return l;
}

// A kind is tested as a substring, as the runtime's $ operator does; an
// empty kind is in every text.
bool in(std::string_view kind, std::string_view list) { return list.find(kind) != std::string_view::npos; }

double round2(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::optional<bool> DO_STRONA(std::string_view kind, double value) {
  const bool credit = in(kind, std::string(kCredit) + lists().credit);
  const bool debit = in(kind, std::string(kDebit) + lists().debit);
  const bool positive = round2(value) >= 0;
  if ((positive && debit) || (!positive && credit)) return true;
  if ((positive && credit) || (!positive && debit)) return false;
  return std::nullopt;
}

std::optional<bool> DO_RSTRONA(std::string_view kind) {
  if (in(kind, "FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP" + lists().credit)) return true;
  if (in(kind, "FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VO" + lists().debit)) return false;
  if (kind == "BW") return true;
  if (kind == "BM") return false;
  return std::nullopt;
}

std::optional<bool> DO_AKTSTRONA(std::string_view kind, bool bank) {
  const std::string extra = bank ? ";BW;BM" : "";
  if (in(kind, "FA.KF.KW.IW.PP.NW.FW.RD" + lists().credit + extra)) return true;
  if (in(kind, "FU.FO.DO.KD.KP.IP.PO.NO.FP.RF" + lists().debit + extra)) return false;
  return std::nullopt;
}

int DZ_SIGN(std::string_view kind1, double value1, std::string_view kind2, double value2) {
  const std::optional<bool> s1 = DO_STRONA(kind1, value1), s2 = DO_STRONA(kind2, value2);
  const bool same_sign = (round2(value1) >= 0) == (round2(value2) >= 0);
  const bool sides_differ = s1 != s2;
  return sides_differ == same_sign ? 1 : -1;
}

std::string UST_RODZ(std::string_view kind1, std::string_view kind2) {
  const std::string invoices = std::string(kInvoices) + lists().all;
  auto cash = [](std::string_view k) { return in(k, kCash); };
  auto other = [&](std::string_view k) { return in(k, invoices) || in(k, kNotes); };
  return (cash(kind1) && other(kind2)) || (cash(kind2) && other(kind1)) ? "N" : "K";
}

namespace {

// The lists go into the string literals of table 65's index conditions: a
// kind holding a quote character or a control byte would end the literal
// (or the stored text) there, so it is left out and named in the error log.
bool writable_kind(std::string_view kind) {
  if (std::none_of(kind.begin(), kind.end(), [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; }))
    return true;
  std::string codes;
  for (char c : kind) codes += " " + std::to_string(static_cast<unsigned char>(c));
  // A note that cannot be written stops nothing: the kind is left out either way.
  (void)frame::log_note(xb::pl("Rodzaj dokumentu pominięty w listach rodzajów (niedozwolony znak), kody znaków:") +
                        codes);
  return false;
}

}  // namespace

void INITDRDLIST(std::string_view folder) {
  EMPTYDRDLIST();
  dbf::WorkAreas& areas = tables::work_areas();
  const int caller = areas.selected();
  dbf::WorkArea* open = areas.area(kKinds);
  const bool opened_here = open == nullptr || !open->in_use();
  if (opened_here && !tables::ZEVAOPEN(kKinds, {}, "PA", nullptr, folder)) {
    areas.select_number(caller);
    return;
  }
  dbf::WorkArea& a = *areas.area(kKinds);
  const uint32_t rec = a.recno();
  Lists& l = lists();
  for (dbf::Status s = a.go_top(); s.is_ok() && !a.eof(); s = a.skip(1)) {
    xb::Value kind, side;
    if (!a.get("RODZAJ", kind).is_ok() || !a.get("STRONA", side).is_ok() || !kind.is_str()) continue;
    if (!writable_kind(kind.str())) continue;
    const std::string k = kind.str() + ".";
    l.all += k;
    (side.is_str() && side.str() == "W" ? l.credit : l.debit) += k;
  }
  if (opened_here) {
    tables::ZEVACLOSE(kKinds);
  } else if (rec != 0) {
    // the caller's record put back; a record that cannot be read again stays where the look-up left it
    (void)a.go_to(rec);
  }
  areas.select_number(caller);
}

void EMPTYDRDLIST() { lists() = Lists{}; }
const std::string& GETDRDLIST() { return lists().all; }
const std::string& GETDRDWNLIST() { return lists().debit; }
const std::string& GETDRDMALIST() { return lists().credit; }

}  // namespace biz
