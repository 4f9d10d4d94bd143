/*
 * Runs a report's export to XML, CSV or an xlsx workbook, and edits the export's station settings.
 * Each export sets the run's date format (SETCALCDATE, put back by DateFormatScope), turns on
 * direct printing, opens a writer on a chosen or scratch file, and runs WYDRUK0 inside an
 * ExportRun. An export that holds nothing is reported. A finished file may be opened with the
 * configured program or xdg-open, and a workbook not opened is saved under a chosen name or
 * erased. ZEVAPARSEXC edits the DOD* globals, and register_export makes the entries callable by
 * name.
 */
#include "reports/export_run.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dbf/work_areas.h"
#include "frame/path_services.h"
#include "session/dialogs.h"
#include "session/station_params.h"
#include "platform/doserr.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "reports/devices/save_dialog.h"
#include "reports/export_writers.h"
#include "reports/printer.h"
#include "reports/wydruk.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/file_dialogs.h"
#include "ui/get_ext.h"
#include "ui/status_line.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;
namespace mv = xb::memvar;

constexpr int kSaveFlags = 524290;

// A missing or non-string global reads as empty, and the text is trimmed, so a blank setting
// counts as unset.
std::string global_text(const char* name) {
  const Value* v = mv::find(name);
  return v && v->is_str() ? std::string(xb::alltrim(v->str())) : std::string();
}

// Only a logical true counts; a missing or non-logical global is false.
bool global_flag(const char* name) {
  const Value* v = mv::find(name);
  return v && v->is_bool() && v->boolean();
}

void set_global(const char* name, Value v) {
  Value* p = mv::find(name);
  // A global not yet declared is made public before the value is stored.
  if (!p) p = &mv::make_public(name);
  *p = std::move(v);
}

// Puts the run's date format back whatever happens in the export.
class DateFormatScope {
 public:
  // SETCALCDATE may ask the user and set a new format; its answer is the format before, kept for
  // the destructor.
  DateFormatScope() : former_(SETCALCDATE()) {}
  ~DateFormatScope() { xb::settings().date_format = former_; }

 private:
  std::string former_;
};

// Direct printing (item 17) on for the run, put back at its end.
class DirectPrinting {
 public:
  // PRNCONFSET answers the former value of item 17, which the destructor restores.
  DirectPrinting() : former_(PRNCONFSET(17, Value(true))) {}
  ~DirectPrinting() { PRNCONFSET(17, former_); }

 private:
  Value former_;
};

const char* date_format_rule() { return "Format daty: dd, mm, yy lub yyyy oraz znaki . - / lub spacja"; }

// Moves the workbook to the name the user chose.
bool move_workbook(const std::string& from, const std::string& to) {
  const std::string target = plat::resolve(to);
  // When the rename fails, the workbook is copied to the target instead. The scratch copy is
  // erased only after that copy succeeded.
  if (plat::fs().rename(from, target, true).is_ok()) return true;
  plat::Status st = plat::copy_file(from, target, true);
  if (!st.is_ok()) {
    // A failure without an error code is told as EIO.
    ui::alert(no_access(to, st.err() ? st.err() : EIO));
    return false;
  }
  (void)plat::erase_file(from);  // the workbook is at its new name; the scratch copy only takes room
  return true;
}

// The workbook's file as the user reads it (the program's form).
std::string shown_file(const std::string& host_file) {
  std::error_code ec;
  // On an error absolute() sets ec and answers an empty path instead of throwing, so the shown
  // name may be empty.
  return plat::program_form(std::filesystem::absolute(host_file, ec).lexically_normal().string());
}

// After the export, the workbook not opened: it is a scratch file (named
// in the question) until it is saved.  "Otwarcie arkusza" opens it with the
// desktop's program (one that cannot be started asks again), "Zapis" saves
// it under a chosen name (cancel asks again), "Porzucenie zmian" or Esc
// drops it.
void keep_or_drop(const std::string& file, std::string_view report_key) {
  // A failed open or a cancelled save comes back here, so the question repeats until the workbook
  // is opened, moved or erased.
  for (;;) {
    const int k = ui::alert(xb::pl("Arkusz nie został zapamiętany.;Jest w zbiorze tymczasowym:;") + shown_file(file),
                            {"Otwarcie arkusza", "Zapis", xb::pl("Porzucenie zmian")});
    if (k == 1) {
      if (open_exported_file(file)) return;
      continue;
    }
    if (k == 2) {
      ui::FileDialogSpec s;
      s.name = export_default_name(report_key);
      s.filters = {{"Skoroszyt Microsoft Excel (*.xlsx)", "*.xlsx"}};
      s.flags = kSaveFlags;
      s.default_ext = "xlsx";
      const std::string chosen = ui::WIN_GETSAVEFILENAME(s);
      // An empty name is a cancelled dialog. A failed move has already been alerted, and either
      // case asks again.
      if (chosen.empty() || !move_workbook(file, chosen)) continue;
      return;
    }
    (void)plat::erase_file(file);  // a dropped scratch workbook left over is only found by chance
    return;
  }
}

ui::BGetPtr text_field(int row, const char* name, const char* prompt, Value& place, const char* picture,
                       xb::BlockPtr valid = {}) {
  ui::AlertGetSpec s;
  s.valid = std::move(valid);
  s.binding = con::ref_binding(place);
  s.name = name;
  s.picture = picture;
  s.prompt = xb::pl(prompt);
  s.row = row;
  return ui::ALERTGET(s);
}


xb::BlockPtr date_format_check(bool empty_allowed) {
  return xb::make_block([empty_allowed](xb::Args a) {
    // The block gets the GET as its first argument. Anything else passes, so only a field holding
    // a date format is checked.
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    if (!g) return Value(true);
    // While the field has focus, the value being edited is checked; otherwise the bound variable
    // is, so the check sees what was typed before it is assigned.
    const std::string f(xb::alltrim(g->has_focus() ? g->value().str_or() : g->var_get().str_or()));
    if ((f.empty() && empty_allowed) || valid_date_format(f)) return Value(true);
    ui::alert(date_format_rule());
    return Value(false);
  });
}

}  // namespace

// --- date format -------------------------------------------------------------------

bool valid_date_format(std::string_view f) {
  // A format holds 1 to 10 characters, the width of the field it is typed in.
  if (f.empty() || f.size() > 10) return false;
  int d = 0, m = 0, y = 0;
  for (size_t i = 0; i < f.size();) {
    const char c = char(std::tolower(uint8_t(f[i])));
    if (c == '.' || c == '-' || c == '/' || c == ' ') {
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < f.size() && std::tolower(uint8_t(f[i + run])) == c) ++run;
    if (c == 'd' && run == 2)
      ++d;
    else if (c == 'm' && run == 2)
      ++m;
    else if (c == 'y' && (run == 2 || run == 4))
      ++y;
    else
      return false;
    i += run;
  }
  // Day, month and year must each appear exactly once, in any order: "mm/dd/yy" passes, while
  // "dd.mm.dd" has d twice and fails.
  return d == 1 && m == 1 && y == 1;
}

std::string SETCALCDATE() {
  const std::string former = xb::settings().date_format;
  std::string format = global_text("DODCALCFRM");
  // The user is asked when the setting says so or when no format is stored. The stored format,
  // padded to the 10-character field, is offered as the answer.
  if (global_flag("DODASKFRM") || format.empty()) {
    Value answer(xb::padr(format, 10));
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(answer);
    s.name = "CCALCFRM";
    s.picture = "XXXXXXXXXX";
    s.prompt = "Format daty: ";
    s.valid = date_format_check(false);
    std::vector<Value> args = {Value("Format daty dla wybranego wydruku"),
                               Value::array({Value(xb::ObjectPtr(ui::ALERTGET(s)))})};
    // Only the first button takes the answer; any other leaves the stored format in use.
    if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 1) format = xb::alltrim(answer.str_or());
  }
  // An empty format, or one that fails the check, leaves the current format unchanged. Only a
  // non-empty bad one is alerted.
  if (valid_date_format(format))
    xb::settings().date_format = format;
  else if (!format.empty())
    ui::alert(date_format_rule());
  return former;
}

// --- opening a file ------------------------------------------------------------------

std::vector<std::string> opener_arguments(std::string_view parameters, const std::string& file) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  // Double quotes group words that hold blanks and are themselves dropped; an empty pair still
  // gives an empty word. For example, a "b c" gives the words a and b c.
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  // Each %F% becomes the file. The search resumes after the inserted name, so a file name that
  // holds %F% is not replaced again.
  for (std::string& w : words)
    for (size_t at = w.find("%F%"); at != std::string::npos; at = w.find("%F%", at + file.size()))
      w.replace(at, 3, file);
  return words;
}

bool open_exported_file(const std::string& file) {
  std::string program = global_text("DODXMLEXE");
  const Value* configured = mv::find("DODXMLPAR");
  std::string parameters = configured && configured->is_str() ? configured->str() : std::string("%F%");
  // With no program set, the stored parameters are ignored and xdg-open gets the file alone.
  if (program.empty()) {
    program = "xdg-open";
    parameters = "%F%";
  }
  const std::string host_program =
      program.find_first_of("/\\") == std::string::npos ? program : plat::resolve(program);
  std::error_code ec;
  const std::string host_file = std::filesystem::absolute(plat::resolve(file), ec).string();
  const int err = plat::start_program(host_program, opener_arguments(parameters, host_file));
  if (err == 0) return true;
  // ENOENT with no program set means xdg-open itself was not found, which gets its own message.
  // Other failures show the call and the error number.
  if (err == ENOENT && global_text("DODXMLEXE").empty()) {
    // No program set and the desktop's opener is not installed.
    ui::alert(xb::pl("Brak programu do otwarcia zbioru (xdg-open);na tym komputerze: ") + shown_file(host_file));
    return false;
  }
  ui::alert(xb::pl("Wywołanie programu:;") + program + ";z parametrami:;" + parameters +
            xb::pl(";zakończyło sie błędem o numerze: ") + xb::padl(std::to_string(plat::dos_error(err)), 3));
  return false;
}

bool OPENXML(const std::string& file) {
  if (!global_flag("DODXMLOPEN")) return false;
  return open_exported_file(file);
}

// --- destinations --------------------------------------------------------------------

std::string export_default_name(std::string_view report_key) {
  // A blank report key falls back to the default report file name. CHKGENFNAME gets "_" as its
  // second argument, and its string answer, when it gives one, is the name.
  std::string name(xb::alltrim(report_key));
  if (name.empty()) name = default_report_file_name();
  return frame::CHKGENFNAME(Value(name), Value("_")).str_or(name);
}

std::string export_file_dialog(ExportFile kind, std::string_view report_key) {
  const bool xml = kind == ExportFile::kXml;
  ui::FileDialogSpec s;
  s.name = export_default_name(report_key);
  s.title = xml ? xb::pl("Wybór pliku XML") : xb::pl("Wybór pliku CSV");
  s.filters = {{xml ? "Pliki XML" : "Pliki CSV", xml ? "*.XML" : "*.CSV"}};
  s.flags = kSaveFlags;
  s.default_ext = xml ? "XML" : "CSV";
  return ui::WIN_GETSAVEFILENAME(s);
}

namespace {

std::string nothing_to_export() { return xb::pl("Raport nie zawiera danych do zapisania."); }

// One XML or CSV export: the date format, the file, the writer around
// WYDRUK0; answers the file when it was written whole.  An export that
// would hold nothing is reported and writes no file.
template <class Writer>
std::string file_export(ExportFile kind, std::string_view report_key) {
  DateFormatScope date_format;
  const std::string file = export_file_dialog(kind, report_key);
  // A cancelled dialog returns before direct printing and the writer are set up; the date format
  // is still put back.
  if (file.empty()) return {};
  DirectPrinting direct;
  Writer writer;
  if (!writer.Create(file)) return {};
  {
    ExportRun run(&writer);
    WYDRUK0(report_key);
  }
  // Emptiness is read before Destroy; when Destroy fails, only an empty export is alerted here.
  const bool empty = writer.empty();
  if (writer.Destroy()) return file;
  if (empty) ui::alert(nothing_to_export() + xb::pl(";Zbiór ") + file + xb::pl(" nie został zapisany."));
  return {};
}

}  // namespace

void PRNTOXML(std::string_view report_key) {
  const std::string file = file_export<TXMLDrvr>(ExportFile::kXml, report_key);
  if (!file.empty()) OPENXML(file);
}

// The CSV is not opened afterwards: its name is not needed (file_export tells its failures).
void PRNTOCSV(std::string_view report_key) { (void)file_export<TCSVDrvr>(ExportFile::kCsv, report_key); }

bool PRNTOEXCEL(std::string_view report_key) {
  DateFormatScope date_format;
  DirectPrinting direct;
  ui::KOMENT(xb::pl("Proszę czekać, trwa przygotowanie arkusza..."));
  const std::string dir = global_text("DODEXCDIR");
  const std::string folder = dir.empty() ? std::string() : plat::resolve(dir);
  // The scratch workbook is named on the host, so its name is in UTF-8.
  std::unique_ptr<plat::File> scratch;
  plat::Status st =
      plat::fs().scratch(folder, plat::host_name(export_default_name(report_key) + "_"), ".xlsx", &scratch);
  TXlsxDrvr sheet;
  std::string error;
  if (!st.is_ok()) {
    error = no_access(dir.empty() ? std::string(".") : dir, st.err() ? st.err() : EIO);
  } else {
    const std::string file = scratch->path();
    // The scratch handle is closed before the writer opens the same path.
    scratch.reset();
    if (!sheet.Create(file)) {
      error = sheet.ErrorText();
      (void)plat::erase_file(file);  // the failure is told below; a leftover is only an empty file
    }
  }
  if (!error.empty()) {
    ui::alert(xb::pl("Podczas próby wygenerowania raportu wystąpił błąd.;") + error);
    return false;
  }
  {
    ExportRun run(&sheet);
    // The workbook's rows are counted from 1.
    sheet.CurrRow = 1;
    WYDRUK0(report_key);
  }
  // An empty sheet is destroyed without CloseWorkBook, and its scratch file is erased.
  if (sheet.empty()) {
    sheet.Destroy();
    (void)plat::erase_file(sheet.file());  // the unused scratch name; a leftover is only an empty file
    ui::alert(nothing_to_export() + xb::pl(";Arkusz nie został utworzony."));
    return false;
  }
  if (!sheet.CloseWorkBook()) {
    ui::alert(xb::pl("Podczas próby wygenerowania raportu wystąpił błąd.;") + sheet.ErrorText());
    // When closing failed but the file exists, it still goes on to be opened, saved or dropped.
    if (!plat::file_exists(sheet.file())) return false;
  }
  if (global_flag("DODEXCOPEN") &&
      ui::alert(xb::pl("Raport został zapisany do arkusza.;Jest w zbiorze tymczasowym:;") + shown_file(sheet.file()) +
                    xb::pl(";Otworzyć arkusz ?"),
                {"Tak", "Nie"}) == 1 &&
      open_exported_file(sheet.file()))
    return true;
  // Not opened, declined or the opener could not be started: the scratch
  // workbook is saved where the user says or dropped, never left behind.
  keep_or_drop(sheet.file(), report_key);
  return true;
}

// --- settings --------------------------------------------------------------------------

bool ZEVAPARSEXC() {
  auto state_of = [](const char* name) { return std::make_shared<Value>(Value(global_flag(name))); };
  session::DialogState excel_open = state_of("DODEXCOPEN"), xml_open = state_of("DODXMLOPEN");
  session::DialogState comma = state_of("DODCSVCOMA"), ask = state_of("DODASKFRM");
  Value dir(xb::padr(global_text("DODEXCDIR"), 60)), exe(xb::padr(global_text("DODXMLEXE"), 60));
  Value par(xb::padr(global_text("DODXMLPAR"), 60)), format(xb::padr(global_text("DODCALCFRM"), 10));
  std::vector<ui::BGetPtr> f;
  f.push_back(session::check_box(0, 0, "DODEXCOPEN", xb::pl("           Otwierać arkusz po wydruku: "), excel_open));
  f.push_back(text_field(1, "DODEXCDIR", "          Domyślny folder dla arkuszy: ", dir, "@S36"));
  f.push_back(session::check_box(2, 0, "DODXMLOPEN", xb::pl("         Otwierać plik XML po wydruku: "), xml_open));
  f.push_back(text_field(3, "DODXMLEXE", "         Program otwierający plik XML: ", exe, "@S36"));
  f.push_back(text_field(4, "DODXMLPAR", "                  Parametry wywołania: ", par, "@S36"));
  f.push_back(ui::static_text(5, 0, xb::pl("%F% symbolizuje nazwę pliku wraz ze ścieżką")));
  f.push_back(session::check_box(6, 0, "DODCSVCOMA", xb::pl("Zamiana separatora dziesiętnego w CSV: "), comma));
  f.push_back(text_field(7, "DODCALCFRM", "        Format daty (Excel, XML, CSV): ", format, "XXXXXXXXXX",
                         date_format_check(true)));
  f.push_back(session::check_box(8, 0, "DODASKFRM", xb::pl("  Pytać o format daty przed wydrukiem: "), ask));
  // The check boxes write their shared states as they change. The text fields are bound to local
  // copies padded to the field width, which are stored only on OK.
  const bool ok = session::run_dialog(xb::pl("Parametry wydruków do Excela, XML i CSV"), std::move(f), 8, 30);
  // Check boxes take effect at once, confirmed or not; the station
  // settings are saved on OK.
  set_global("DODEXCOPEN", *excel_open);
  set_global("DODXMLOPEN", *xml_open);
  set_global("DODCSVCOMA", *comma);
  set_global("DODASKFRM", *ask);
  if (!ok) return false;
  set_global("DODEXCDIR", Value(std::string(xb::alltrim(dir.str_or()))));
  set_global("DODXMLEXE", Value(std::string(xb::alltrim(exe.str_or()))));
  set_global("DODXMLPAR", Value(std::string(xb::alltrim(par.str_or()))));
  set_global("DODCALCFRM", Value(std::string(xb::alltrim(format.str_or()))));
  session::SAVEDODPAR();
  return true;
}

std::string ALIASES() {
  std::string out;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return out;
  // Work areas 1 to 255 are scanned. Each area in use adds its alias and a ";", so two areas give
  // "A;B;".
  for (int n = 1; n <= 255; ++n)
    if (dbf::WorkArea* a = areas->area(n); a && a->in_use()) out += std::string(a->alias()) + ";";
  return out;
}

void register_export() {
  register_export_writers();
  namespace r = xb::routines;
  r::define("PRNTOEXCEL", [](xb::Args a) { return Value(PRNTOEXCEL(xb::arg(a, 0).str_or())); });
  r::define("PRNTOXML", [](xb::Args a) {
    PRNTOXML(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("PRNTOCSV", [](xb::Args a) {
    PRNTOCSV(xb::arg(a, 0).str_or());
    return Value();
  });
  r::define("SETCALCDATE", [](xb::Args) { return Value(SETCALCDATE()); });
  r::define("OPENXML", [](xb::Args a) { return Value(OPENXML(xb::arg(a, 0).str_or())); });
  r::define("ZEVAPARSEXC", [](xb::Args) { return Value(ZEVAPARSEXC()); });
  r::define("ALIASES", [](xb::Args) { return Value(ALIASES()); });
}

}  // namespace rpt
