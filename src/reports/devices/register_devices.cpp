#include "reports/devices/register_devices.h"

#include <algorithm>

#include "reports/devices/dot_printer.h"
#include "reports/devices/page_printer.h"
#include "reports/devices/pdf_driver.h"
#include "reports/printer.h"
#include "reports/printer_records.h"
#include "reports/router.h"

namespace rpt {
namespace {

using xb::Value;

PrinterObjectPtr make_printer(const Value& record, const std::string& name, const std::vector<std::string>& driver) {
  const int type = record.is_array() && record.items().size() > 21 ? int(record.items()[21].num_or(0)) : 0;
  if (type == 0) {
    auto p = std::make_shared<Win_StdPrn>(name);
    const std::vector<Value>& it = record.items();
    p->set_one_document(one_document());
    p->SetPaper(int(it[17].num_or(9)));
    p->SetLandscape(it[18].bool_or(false));
    p->SetQuality(int(it[19].num_or(300)));
    if (!p->Create()) return nullptr;
    p->SetFont(it[12].str_or(), it[14].num_or(14), it[15].num_or(10));
    p->set_charset(int(it[13].num_or(238)));
    // Margins in millimetres within the printable area; the record takes
    // back the margins in force.
    p->SetLeftMarginMM(std::max(0.0, it[22].num_or(0)));
    p->SetRightMarginMM(std::max(0.0, it[23].num_or(0)));
    p->SetTopMarginMM(std::max(0.0, it[24].num_or(0)));
    p->SetBottomMarginMM(std::max(0.0, it[25].num_or(0)));
    PRNCONFSET(23, Value(p->SetLeftMarginMM()));
    PRNCONFSET(24, Value(p->SetRightMarginMM()));
    PRNCONFSET(25, Value(p->SetTopMarginMM()));
    PRNCONFSET(26, Value(p->SetBottomMarginMM()));
    return p;
  }
  if (type == 1) {
    auto p = std::make_shared<Win_DOTPrn>(name);
    p->Driver = driver;
    p->CharSet(int(record.items()[13].num_or(238)));
    if (!p->Create()) return nullptr;
    return p;
  }
  if (type == 2 && STARTTOPDF(document_being_prepared())) return GETPRNPDF();
  return nullptr;
}

}  // namespace

void register_devices() {
  printer_factory() = make_printer;
  register_pdf_driver();
}

}  // namespace rpt
