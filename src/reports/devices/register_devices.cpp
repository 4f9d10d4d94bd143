/*
 * Turns a printer record into its printer object: item 21 picks the device (0 the page printer, 1
 * the dot-matrix printer with the record's driver and item 13 code page, 2 the PDF writer started
 * for the document being prepared), and register_devices installs this as the factory and calls
 * register_pdf_driver.
 */
#include "reports/devices/register_devices.h"

#include "reports/devices/dot_printer.h"
#include "reports/devices/page_printer.h"
#include "reports/devices/pdf_driver.h"
#include "reports/printer_records.h"
#include "reports/router.h"

namespace rpt {
namespace {

using xb::Value;

PrinterObjectPtr make_printer(const Value& record, const std::string& name, const std::vector<std::string>& driver) {
  // A record that is not an array, or has 21 items or fewer, counts as type 0.
  const int type = record.is_array() && record.items().size() > 21 ? int(record.items()[21].num_or(0)) : 0;
  if (type == 0) {
    // The record's paper, font and margins are set by the caller.
    auto p = std::make_shared<Win_StdPrn>(name);
    p->set_one_document(one_document());
    if (!p->Create()) return nullptr;
    return p;
  }
  if (type == 1) {
    auto p = std::make_shared<Win_DOTPrn>(name);
    p->Driver = driver;
    p->CharSet(int(record.items()[13].num_or(238)));
    if (!p->Create()) return nullptr;
    return p;
  }
  // Any other type, or a PDF writer that fails to start, gives nullptr.
  if (type == 2 && STARTTOPDF(document_being_prepared())) return GETPRNPDF();
  return nullptr;
}

}  // namespace

void register_devices() {
  printer_factory() = make_printer;
  register_pdf_driver();
}

}  // namespace rpt
