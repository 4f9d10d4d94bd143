// The dialogs of the transfer-form export, its writer and its routines by
// name.
#include <memory>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/forms_export/forms_export.h"
#include "business/bank/print.h"
#include "business/bank/transfer.h"
#include "console/console.h"
#include "console/widgets/get_field.h"
#include "frame/path_services.h"
#include "platform/files.h"
#include "reports/call_print.h"
#include "reports/wydruk.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/picker.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace biz::bank::forms {

namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// The name field holds a whole host path; 48 columns of it are shown.
constexpr long kNameWidth = 255;

// Gathers what the transfer-form export needs from the user, then runs it: VEKEKSPORT asks
// READFILENAME for a file name, writes a deep copy of the run with VEKWRITETO and, in mode 1,
// offers the attachment print. READFILENAME proposes a name in the generator folder, falling back
// to the bank's path, and its valid block passes each typed name through CHECKFILE. READFORMPRZ
// and SETFPRZ4 share the form format that the labels here describe. register_forms_export makes
// these routines callable by name.
const char* const kFormLabels[3] = {"1 odcinek na stronie", "2 odcinki na stronie", "4 odcinki na stronie"};

// Answers the GetField a block received as its first argument, or nullptr for a missing or
// non-object argument; the blocks below then leave the field alone.
std::shared_ptr<con::GetField> field_of(Args a) {
  return a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
}

// The name with the extension when its last part has none.
std::string with_extension(std::string name, const std::string& ext) {
  if (ext.empty() || name.empty()) return name;
  // Example: "C:\dir.x\plik" with "DTA" finds its last dot before the last separator, so it
  // becomes "C:\dir.x\plik.DTA"; "plik.txt" stays as it is.
  const size_t part = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (part != std::string::npos && dot < part)) name += "." + ext;
  return name;
}

// The attachment list of a collective run through the destination menu.
void offer_attachment(const Value& list, const Value& attach) {
  // Without a console, or with fewer than two items in the list, nothing is offered.
  if (!con::has_active_console() || !list.is_array() || list.items().size() < 2) return;
  xb::memvar::PrivateFrame privates;
  const Value print = Value(xb::make_block([list, attach](Args) {
    PRZDRUKZAL(list, "9999999999.99", false, attach);
    return Value(1L);
  }));
  // CZYM_DRUK prints and CZYM_PRZEG previews the same block, passing on the menu's first argument.
  xb::memvar::make_private("CZYM_DRUK") =
      Value(xb::make_block([print](Args a) { return Value(long(rpt::CALLPRINT(print, false, arg(a, 0)))); }));
  xb::memvar::make_private("CZYM_PRZEG") =
      Value(xb::make_block([print](Args a) { return Value(long(rpt::CALLPRINT(print, true, arg(a, 0)))); }));
  // The menu tells the user itself what became of the print: nothing is
  // left for the export to say.
  (void)rpt::WYDRUK(Value(), Value(), "PRZDRUKZAL");
}

}  // namespace

bool CHECKFILE(std::string& file, bool required, const std::string& ext) {
  std::string name = with_extension(std::string(xb::alltrim(file)), ext);
  // Code 0 accepts the name; 1 means an empty name, 2 a bad name, 3 a file that can neither be
  // found nor created.
  const int code = frame::check_file_name(name, "", required, 1);
  // The caller gets the name with its extension even when the check fails.
  file = name;
  switch (code) {
    case 0: break;
    case 1: ui::alert(xb::pl("Nazwa tabeli musi być wypełniona.")); return false;
    case 2: ui::alert(xb::pl("Błędna nazwa tabeli:;") + name); return false;
    case 3: ui::alert(xb::pl("Tabela:;") + name + xb::pl(";nie istnieje i nie można jej utworzyć.")); return false;
    default: ui::alert(xb::pl("Tabela nie istnieje.")); return false;
  }
  // An empty name that was not required, or a file not yet on disk, passes.
  if (name.empty() || !plat::file_exists(name)) return true;
  if (ui::alert(xb::pl("Zbiór:;") + name + xb::pl(";istnieje."), {"Kasowanie", "Rezygnacja"}) == 1) {
    // Whether the deletion took is what the check below asks the disk.
    (void)plat::erase_file(name);
  }
  // True only once the file is gone, so choosing "Rezygnacja" keeps the file and fails the check.
  return !plat::file_exists(name);
}

bool READFILENAME(std::string& file, const std::string& bank) {
  const Value generator = GETDTAPATH();
  std::string folder = generator.str_or();
  if (xb::alltrim(folder).empty()) folder = ABANKPATHSCAN(bank).str_or();
  // The value is padded to 255 so a whole path can be edited; picture "@S48" scrolls it through 48
  // columns.
  Value name(xb::padr(join_path(folder, proposed_dta_name()), kNameWidth));
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(name);
  s.name = "PLIKDTA";
  s.picture = "@S48";
  s.prompt = "Nazwa zbioru: ";
  s.valid = xb::make_block([](Args a) {
    auto g = field_of(a);
    if (!g) return Value(true);
    std::string typed(xb::alltrim(g->value().str_or()));
    const bool ok = CHECKFILE(typed, true, "DTA");
    // The checked name, with its extension, goes back into the field, padded to at least 255 so a
    // longer path is not cut.
    g->var_put(Value(xb::padr(typed, std::max<long>(kNameWidth, long(typed.size())))));
    g->update_buffer();
    return Value(ok);
  });
  ui::BGetPtr field = ui::ALERTGET(s);
  // The field's value block opens a picker of *.DTA files in the folder; an empty choice leaves
  // the field as it was.
  ui::ext_slot(*field, ui::kValueBlock, Value(xb::make_block([folder](Args a) {
                 auto g = field_of(a);
                 if (!g) return Value();
                 const std::string chosen = ui::SZPERACZ("*.DTA", folder, false);
                 if (!chosen.empty()) {
                   g->var_put(Value(xb::padr(chosen, std::max<long>(kNameWidth, long(chosen.size())))));
                   g->update_buffer();
                 }
                 return Value();
               })));
  if (!ui::run_ok_cancel_dialog("Plik eksportu", {field}, 0, 20)) {
    ui::alert("Rezygnacja z eksportu");
    return false;
  }
  file = with_extension(std::string(xb::alltrim(name.str_or())), "DTA");
  return true;
}

void READFORMPRZ() {
  // An empty format is replaced by the proposed one before the dropdown reads it.
  if (SETFPRZ4().empty()) SETFPRZ4(Value(kProposedFormat));
  Value list = ui::DDARNEW(Value(1L));
  for (int i = 0; i < 3; ++i) ui::DDARADD(list, Value(kFormLabels[i]), Value(kFormFormats[i]));
  auto state = std::make_shared<Value>(Value(SETFPRZ4()));
  ui::BGetPtr box = ui::drop_down(0, 0, "RKB_PRZ", xb::pl("Format wydruku przelewów: "), list, state);
  // The choice is the run's format as soon as it is made.
  const xb::BlockPtr chosen = xb::make_block([state](Args) {
    SETFPRZ4(*state);
    return Value(true);
  });
  box->set_post_block(chosen);
  const bool confirmed = ui::run_ok_cancel_dialog(xb::pl("Format przelewów"), {box}, 0, 10);
  // After either button the last choice remains the format; cancelling only adds the message.
  SETFPRZ4(*state);
  if (!confirmed) ui::alert(xb::pl("Zrezygnowano z ustawienia formatu przelewów."));
}

WriteResult VEKEKSPORT(const Value& run, int mode, const Value& attach) {
  const Value& items = run;
  // The bank number comes from the first transfer's payer account; an empty run gives an empty
  // bank.
  const std::string bank =
      items.is_array() && !items.items().empty() ? bank_number(text_element(items.items().front(), kPayerAccount))
                                                 : std::string();
  std::string file;
  if (!READFILENAME(file, bank)) return {WriteOutcome::kCancelled, 0};
  // VEKWRITETO works on a deep copy, which the attachment print then receives.
  Value list = run.deep_copy();
  const DtaWrite w = VEKWRITETO(list, file, mode);
  if (!w.written && con::has_active_console()) ui::alert(xb::pl("Nie można zapisać zbioru ") + file);
  // The attachment is offered in mode 1 whether or not the file was written.
  if (mode == 1) offer_attachment(list, attach);
  if (!w.written) return {WriteOutcome::kFailed, 0};
  return {WriteOutcome::kWritten, w.forms};
}

void register_forms_export() {
  using xb::routines::define;
  // As a bank writer the Standard argument is ignored.
  register_bank_writer("VEKEKSPORT", [](const Value& run, const Standard&, int mode, const Value& attach) {
    return VEKEKSPORT(run, mode, attach);
  });
  // VEKEKSPORT (transfers, count by reference, mode, attachment definition).
  define("VEKEKSPORT", [](Args a) {
    const WriteResult r = VEKEKSPORT(prepared_run(arg(a, 0)), xb::int_arg(a, 2), arg(a, 3));
    // The count of forms written goes back through argument 1.
    xb::set_ref(a, 1, Value(r.count));
    return Value(r.outcome == WriteOutcome::kWritten);
  });
  define("VEKWRITETO", [](Args a) {
    Value list = arg(a, 0);
    const DtaWrite w = VEKWRITETO(list, xb::str_arg(a, 1), xb::int_arg(a, 2));
    // The list, as VEKWRITETO left it, is handed back by reference.
    xb::set_ref(a, 0, list);
    return Value(w.forms);
  });
  define("READFILENAME", [](Args a) {
    std::string file = xb::str_arg(a, 0);
    const bool ok = READFILENAME(file, xb::str_arg(a, 1));
    // The caller's variable changes only when the dialog was confirmed.
    if (ok) xb::set_ref(a, 0, Value(file));
    return Value(ok);
  });
  define("READFORMPRZ", [](Args) {
    READFORMPRZ();
    return Value();
  });
  define("SETFPRZ4", [](Args a) {
    const std::string former = SETFPRZ4(arg(a, 0));
    // The former format is answered, or an empty Value when there was none.
    return former.empty() ? Value() : Value(former);
  });
  define("CHECKFILE", [](Args a) {
    std::string file = xb::str_arg(a, 0);
    // Argument 1, whether a name is required, defaults to true.
    return Value(CHECKFILE(file, xb::bool_arg(a, 1, true), xb::str_arg(a, 2)));
  });
  define("GETDTAPATH", [](Args) { return GETDTAPATH(); });
}

}  // namespace biz::bank::forms
