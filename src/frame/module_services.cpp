/*
 * Supplies two module routines: turning a month number into its name, and closing the print
 * document and moving the USB print file to a numbered copy in the usb folder. The copy numbers
 * come from one process-wide counter that DOUSB advances and dousb_reset puts back to 1.
 */
#include "frame/module_services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/internal/services.h"
#include "platform/files.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {

namespace {

int& usb_counter() {
  static int n = 1;
  return n;
}

}  // namespace

std::string MIESIAC(const xb::Value& month) {
  static const char* const kNames[] = {"STYCZEŃ", "LUTY",     "MARZEC",   "KWIECIEŃ",    "MAJ",      "CZERWIEC",
                                       "LIPIEC",  "SIERPIEŃ", "WRZESIEŃ", "PAŹDZIERNIK", "LISTOPAD", "GRUDZIEŃ"};
  double n = 0;
  if (month.is_num()) {
    n = month.num();
  } else if (month.is_str()) {
    std::string t(xb::alltrim(month.str()));
    n = t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
  }
  // NaN or infinity, for example strtod of "inf", would make the int conversion undefined, so they
  // answer "" first; 12.9 truncates to 12.
  if (!std::isfinite(n)) return {};
  int m = int(std::trunc(n));
  return m >= 1 && m <= 12 ? xb::pl(kNames[m - 1]) : std::string();
}

std::string DOUSB() {
  call_hook(xb::rn::ENDPRINTDOC);
  std::string bytes;
  if (!plat::read_file("usb.prn", bytes).is_ok() || bytes.empty()) return {};
  if (!plat::dir_exists("usb") && !plat::make_dir("usb").is_ok()) return {};
  // The counter is bound by reference, so numbers found taken are skipped for later calls too;
  // after a move it is advanced by hand because the return skips the loop's ++n, and the next call
  // starts after the name just used.
  for (int& n = usb_counter(); n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "usb/%03dusb.prn", n);
    if (plat::file_exists(name)) continue;
    if (!plat::rename_file("usb.prn", name).is_ok()) return {};
    ++n;
    return name;
  }
  return {};
}

void dousb_reset() { usb_counter() = 1; }

void register_module_services() {
  xb::routines::define("MIESIAC", [](xb::Args a) { return xb::Value(MIESIAC(xb::arg(a, 0))); });
  xb::routines::define("DOUSB", [](xb::Args) { return xb::Value(!DOUSB().empty()); });
}

}  // namespace frame
