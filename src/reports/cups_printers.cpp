// The installed printers of this machine, read from the CUPS server.
#include <cups/cups.h>

#include "reports/printer_records.h"

namespace rpt {
namespace {

class CupsPrinters : public PrinterSystem {
 public:
  std::vector<std::string> names(bool* ok) override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
      if (!dests[i].instance) out.emplace_back(dests[i].name);
    if (ok) *ok = n > 0 || cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    cupsFreeDests(n, dests);
    return out;
  }
  std::string default_name() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string out;
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) out = d->name;
    cupsFreeDests(n, dests);
    return out;
  }
  bool set_default(const std::string& name) override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      dests[i].is_default = name == dests[i].name && !dests[i].instance;
      found = found || dests[i].is_default;
    }
    // The user's own default (lpoptions), never the server's.
    if (found) cupsSetDests2(CUPS_HTTP_DEFAULT, n, dests);
    cupsFreeDests(n, dests);
    return found;
  }
};

}  // namespace

std::shared_ptr<PrinterSystem> cups_printer_system() { return std::make_shared<CupsPrinters>(); }

}  // namespace rpt
