// The installed printers of this machine, read from the CUPS server.
#include <cups/cups.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "reports/printer_records.h"

namespace rpt {
namespace {

// The paper code of a media name ("iso_a4_210x297mm", "A4", "na_letter_8.5x11in",
// "Letter"...); A4 when unknown.
int paper_code(std::string media) {
  // Lowercased so "A4" and "a4" match the same table key.
  for (char& c : media) c = char(std::tolower(uint8_t(c)));
  struct Paper {
    const char* key;
    int code;
  } static const papers[] = {{"a3", 8},     {"a4", 9},     {"a5", 11},    {"b4", 12},      {"b5", 13},
                             {"letter", 1}, {"legal", 5},  {"ledger", 3}, {"tabloid", 3},  {"executive", 7}};
  // The size part of a self-describing name: "iso_a4_210x297mm" -> "a4".
  std::string key = media;
  // With an underscore, the part between the first and second underscore is kept:
  // "na_letter_8.5x11in" gives "letter". A name without one, such as "A4", is kept whole.
  if (size_t u = key.find('_'); u != std::string::npos) {
    key = key.substr(u + 1);
    key = key.substr(0, key.find('_'));
  }
  for (const Paper& p : papers)
    if (key == p.key) return p.code;
  // 9 is the A4 code of the table above.
  return 9;
}

class CupsPrinters : public PrinterSystem {
 public:
  std::vector<std::string> names(bool* ok) override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
      if (!dests[i].instance) out.emplace_back(dests[i].name);
    // A list that is empty without an error still counts as read: ok is true when destinations
    // came back or the last status is no worse than IPP_STATUS_OK_CONFLICTING.
    if (ok) *ok = n > 0 || cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    cupsFreeDests(n, dests);
    return out;
  }
  std::string default_name() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string out;
    // With a null name, cupsGetDest picks the default destination of the list, so out stays empty
    // when there is none.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) out = d->name;
    cupsFreeDests(n, dests);
    return out;
  }
  PrinterObject::Document document(const std::string& name, bool* ok) override {
    PrinterObject::Document doc;
    // A quality of 0 means no resolution was found.
    doc.quality = 0;
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (ok) *ok = d != nullptr;
    if (!d) return doc;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    // The user's own options first (lpoptions), then the printer's defaults.
    if (const char* m = cupsGetOption("media", d->num_options, d->options)) {
      doc.paper = paper_code(m);
    } else if (const char* p = cupsGetOption("PageSize", d->num_options, d->options)) {
      doc.paper = paper_code(p);
    } else {
      cups_size_t size;
      // Only when neither option is set is the printer's own default media asked for. The paper
      // stays as the Document default when that call fails.
      if (info && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size)) doc.paper = paper_code(size.media);
    }
    if (const char* o = cupsGetOption("orientation-requested", d->num_options, d->options))
      doc.landscape = std::atoi(o) == 4;
    else if (cupsGetOption("landscape", d->num_options, d->options))
      doc.landscape = true;
    if (const char* r = cupsGetOption("printer-resolution", d->num_options, d->options)) {
      // atoi reads the leading number, so "600dpi" gives 600.
      doc.quality = std::atoi(r);
    } else if (ipp_attribute_t* a = info ? cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, "printer-resolution") : nullptr;
               a && ippGetValueTag(a) == IPP_TAG_RESOLUTION) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      doc.quality = ippGetResolution(a, 0, &y, &units);
      // A resolution in dots per centimetre becomes dots per inch, rounded: 118 gives 118 * 2.54 +
      // 0.5 = 300.22, so 300.
      if (units == IPP_RES_PER_CM) doc.quality = int(doc.quality * 2.54 + 0.5);
    }
    cupsFreeDestInfo(info);
    cupsFreeDests(1, d);
    return doc;
  }
  bool set_default(const std::string& name) override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      // Every other destination loses its default flag, so at most one stays marked.
      dests[i].is_default = name == dests[i].name && !dests[i].instance;
      found = found || dests[i].is_default;
    }
    // The user's own default (lpoptions), never the server's.
    if (found) cupsSetDests2(CUPS_HTTP_DEFAULT, n, dests);
    cupsFreeDests(n, dests);
    // An unknown name leaves the saved destinations untouched and returns false.
    return found;
  }
};

}  // namespace

std::shared_ptr<PrinterSystem> cups_printer_system() { return std::make_shared<CupsPrinters>(); }

}  // namespace rpt
