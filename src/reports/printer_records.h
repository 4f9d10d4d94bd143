// Printer records: the user's defined printers, the current record, the
// default printer, the installed printers (CUPS on this platform), the
// dot-matrix drivers of PRINTERS.CFG and the printer object of a document.
//
// A printer record is a 29-item array (printer.h, items in the .cpp); a
// stored record with fewer items is completed from the defaults whenever it
// is loaded or made current.  The current record is always a copy, never the
// list entry itself.  The list is the parameter PRINTERS of the current user.
//
// Installed printers: a PrinterSystem (CUPS through libcups; tests install
// a fake).  The list of installed names always ends with
// "Emulator drukarki PDF" and the list names of defined PDF emulators, with
// or without a print server.  The printer choice (PRNSLIST) always offers
// the PDF emulator as its last printer: while none is defined (no print
// server at the first start, so nothing was read, or its identifier not
// given then) the entry "Emulator drukarki PDF" defines one when chosen.
//
// Printer objects are made by the factory the device classes install
// (printer_factory); without one, preparing a printer fails with the
// message of a printer that cannot be prepared.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/printer_object.h"
#include "xbase/value.h"

namespace rpt {

// The printer record of the PDF emulator (its type name in the records).
inline constexpr char kPdfEmulator[] = "Emulator drukarki PDF";

class PrinterSystem {
 public:
  virtual ~PrinterSystem() = default;
  // Installed printer names; `ok` false when the print system cannot be asked.
  virtual std::vector<std::string> names(bool* ok) = 0;
  virtual std::string default_name() = 0;
  virtual bool set_default(const std::string& name) = 0;
  // The printer's document properties (paper, orientation, quality; a
  // quality of 0 when it gives none); `ok` false when it cannot be asked.
  virtual PrinterObject::Document document(const std::string& name, bool* ok) = 0;
};
// The CUPS printers of this machine (libcups).
std::shared_ptr<PrinterSystem> cups_printer_system();
// A fixed list of printers (tests, and stations without a print server).
std::shared_ptr<PrinterSystem> fixed_printer_system(std::vector<std::string> names, std::string dflt,
                                                    PrinterObject::Document document = {});
void install_printer_system(std::shared_ptr<PrinterSystem> s);
PrinterSystem& printer_system();

// Makes the printer object for a record: type 0 device context, 1 raw
// (`driver` = the driver row in force), 2 the PDF writer.  Answers nullptr
// when the printer cannot be prepared.  Besides WININITPRN, the set-up of a
// record from a printer (WINPRNINITCONFIG) and WINCHKOPRN make type-0
// objects only to ask them for fonts, document properties, margins and the
// page size a font gives, then drop them: making an object starts no job.
using PrinterFactory =
    std::function<PrinterObjectPtr(const xb::Value& record, const std::string& name, const std::vector<std::string>& driver)>;
PrinterFactory& printer_factory();
// The document name WININITPRN is preparing a printer for (the PDF writer
// of a PDF emulator record names its file after it).
const std::string& document_being_prepared();
// Set by a printer factory when the user gave up a question it asked (the
// PDF emulator's file name): WININITPRN then says the printing was given
// up instead of reporting an error, and its caller can tell the two apart.
bool& printer_preparation_cancelled();

xb::Value complete_record(const xb::Value& r);
std::vector<xb::Value>& printer_list();
std::string& current_printer_name();
std::vector<std::string>& installed_printers();
void save_printer_list();
void load_printer_list();

// S2C: the bytes of a code field; a value above 255 is refused with a
// message and `ok` false.
std::string S2C(std::string_view field, bool* ok = nullptr);
std::string printers_cfg_path();
bool PRNGETDOTDRIVER(const std::string& name);
// Driver rows of PRINTERS.CFG: {description, name}.
std::vector<std::pair<std::string, std::string>> driver_choices();

void PRNGETCONFIG();
int PRNSSETDEFAULT(int n);
bool PRNSSETPRN(const xb::Value& n_or_name);
int PRNSLIST(bool mark_default, bool configure, bool clear_entry);
int PRNSCHOICE();
// PRNSETCONFIG: the main setup dialog (WINPRNSET, by name) until it is
// saved or left, then the list is saved and the default reloaded; false
// (with a message while FLAGPRNDFLT is on) when there is no default.
bool PRNSETCONFIG(const xb::Value& mode);
// WINPRNINITCONFIG: a printer record set up from an installed printer:
// the virtual printer, a PDF emulator (asks its identifier; false on Esc)
// or a device-context printer with the printer's paper, orientation and
// quality and a font tuned to about 80 lines and 80 columns on its printer
// object (the defaults where no object can be made).  A run-time error
// shows "Błąd w trakcie odczytu danych z drukarki" and answers false.
bool WINPRNINITCONFIG(const std::string& name, xb::Value* record);
// The list becomes every installed printer (and the PDF emulator entry)
// set up by WINPRNINITCONFIG, with its progress screen, and is saved;
// answers whether any printer was set up.
bool read_installed_printers();
// "Zastąp systemowymi": asks first, then reads the installed printers;
// false when the user gave up.
bool replace_with_installed_printers();
// Appends a set-up record for every installed printer not yet defined;
// answers how many.
int append_installed_printers();
// WINCHKOPRN: whether a device-context printer object for the name can be
// made and lists its fonts.
bool WINCHKOPRN(const std::string& name);
// SYSTEMPRNSTORE / SYSTEMPRNRESTORE: the printer object's document
// properties and font, remembered and put back.
void SYSTEMPRNSTORE();
void SYSTEMPRNRESTORE();
// PRNGETCODE: pick list of the code labels; the chosen code number, 0 on Esc.
int PRNGETCODE(int current);
// WINCHOICEPRNPROPERTY: "Wybór drukarki" (the printer list, its answer) or
// "Zmiana właściwości" (the setup dialog; 0).
int WINCHOICEPRNPROPERTY();
bool WININITPRN(const std::string& document);
void WINENDPRN();
bool FRMWININITPRN(const std::string& document);
PrinterObjectPtr GETDEFPRINTER();
// The printable width, in inches, of the device-context printer WININITPRN
// prepared; 8 while none is prepared.
double GETLENPAGEINCH();
bool WINCHKPRINTER(const std::string& name);
int WINPRNSSCAN(const std::string& name);
bool same_printer_name(std::string_view a, std::string_view b);
// Name reconciliation of network printers; answers whether any was found.
bool reconcile_printer_names();
bool WINPRNGETFROMRAP(const std::string& report);
bool WINPRNSETTORAP(const std::string& report);

int ISPRNDEVICE(std::string_view name);
bool ISVIRTUAL(std::string_view name);
bool ISPRNPDF(std::string_view name);

void register_printer_records();

}  // namespace rpt
