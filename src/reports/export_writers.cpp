/*
 * Implements three report export writers and the run that installs one of them. The XML and CSV
 * writers stream into a scratch file beside the target and rename it in Destroy only when some
 * cell held non-blank text. The .xlsx writer builds a libxlsxwriter workbook in constant-memory
 * mode and writes it out in CloseWorkBook. ExportRun saves the shared slot, export kind and lines
 * sink, installs its writer and restores all three in its destructor, so runs can nest.
 * EXCELDEVOUT, write_line_row and close_export_row reach the installed writer through the slot,
 * trying the spreadsheet, then XML, then CSV.
 */
#include "reports/export_writers.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reports/export_cells.h"
#include "reports/outline.h"
#include "reports/plain_output.h"
#include "reports/router.h"
#include "reports/xlsx_numbers.h"
#include "ui/alert.h"
#include "ui/get_ext.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace rpt {
namespace {

using xb::Value;

constexpr const char* kEol = "\r\n";
// TXlsxDrvr::SetCell cuts a longer converted text to this many bytes.
constexpr size_t kMaxCellText = 32767;  // the most a spreadsheet cell holds
constexpr const char* kRowStart = "<Row ss:AutoFitHeight=\"0\" ss:Height=\"12.8409\">\r\n";
constexpr const char* kRowEnd = "</Row>\r\n";

// Fifteen lines, each written with CR LF by Create; kXmlEnd closes the Table, worksheet and
// workbook they open.
const char* const kXmlHeader[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<?mso-application progId=\"Excel.Sheet\" ?>",
    "<Workbook",
    "xmlns:c=\"urn:schemas-microsoft-com:office:component:spreadsheet\"",
    "xmlns:html=\"http://www.w3.org/TR/REC-html40\"",
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"",
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
    "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"",
    "xmlns:x2=\"http://schemas.microsoft.com/office/excel/2003/xml\"",
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"",
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">",
    "<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\" />",
    "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\" />",
    "<ss:Worksheet ss:Name=\"Arkusz1\">",
    "<Table ss:StyleID=\"ta1\">",
};
const char* const kXmlEnd[] = {"</Table>", "</ss:Worksheet>", "</Workbook>"};

// What every CP852 byte becomes in a cell, and whether that is the byte
// itself (so runs of such bytes are copied as they stand).
struct CellBytes {
  // The converted text of each byte, indexed by the byte value.
  std::array<std::string, 256> text;
  // True where the conversion is the byte itself, so append_converted can copy a run of such bytes
  // in one append.
  std::array<bool, 256> same{};
  void set(int b, std::string t) {
    // For example 'A' (65) converts to "A" and gets true; a byte that becomes two UTF-8 bytes, or
    // an escaped form, gets false.
    same[size_t(b)] = t.size() == 1 && uint8_t(t[0]) == b;
    text[size_t(b)] = std::move(t);
  }
};

// UTF-8 of every CP852 byte as a cell holds it: control bytes other than
// TAB, LF and CR show their screen glyphs (XML allows no other control
// character), the rest through the code page's table.
const CellBytes& utf8_cell_bytes() {
  // Built once, on the first call, from one conversion per byte value.
  static const CellBytes t = [] {
    CellBytes a;
    for (int b = 0; b < 256; ++b) {
      // The second argument is false only for TAB, LF and CR, which pass as the control characters
      // they are.
      const bool keep = b == '\t' || b == '\n' || b == '\r';
      a.set(b, xb::cp852_to_utf8(std::string(1, char(b)), !keep));
    }
    return a;
  }();
  return t;
}

// The same, escaped for XML text.
const CellBytes& xml_cell_bytes() {
  static const CellBytes t = [] {
    CellBytes a;
    // Escapes the already converted UTF-8, so a byte's entry is its UTF-8 text in escaped form.
    for (int b = 0; b < 256; ++b) a.set(b, xml_escape(utf8_cell_bytes().text[size_t(b)]));
    return a;
  }();
  return t;
}

// `run` is the start of the bytes not yet appended; a byte that changes flushes them, then appends
// its replacement. For "aXb" where only X changes: "a", X's text, then "b" from the final append.
void append_converted(std::string& out, std::string_view cp852, const CellBytes& table) {
  size_t run = 0;
  for (size_t i = 0; i < cp852.size(); ++i) {
    const uint8_t b = uint8_t(cp852[i]);
    if (table.same[b]) continue;
    out.append(cp852.data() + run, i - run);
    out += table.text[b];
    run = i + 1;
  }
  out.append(cp852.data() + run, cp852.size() - run);
}

// Checks the export file name; answers the host path or "" after a message.
std::string export_path(const std::string& file) {
  // An empty name is refused before any access check.
  if (file.empty()) {
    ui::alert(xb::pl("Nieokreślono zbioru wyjściowego"));
    return {};
  }
  if (int err = plat::write_access_error(file); err != 0) {
    ui::alert(no_access(file, err));
    return {};
  }
  // Only reached after the write check succeeded, so "" from here means nothing went wrong in the
  // checks.
  return plat::resolve(file);
}

// Opens the scratch file the export is written to, in the folder of
// `path` (the export file's host path); false after a message.
bool open_export_file(OutputFile& out, const std::string& path, const std::string& file) {
  std::unique_ptr<plat::File> scratch;
  // The scratch is named `<name>.` + a unique part + `.tmp` in the export file's own folder, so
  // the final rename stays within one folder.
  plat::Status st = plat::fs().scratch(std::string(plat::dir_part(path)),
                                       std::string(plat::name_part(path)) + ".", ".tmp", &scratch);
  if (st.is_ok()) {
    // The scratch handle only reserves the name: it is released and OutputFile opens the same path
    // itself, truncating it.
    out.assign(scratch->path(), OutputFile::Mode::kTruncate);
    scratch.reset();
    if (out.open_now()) return true;
    // errno 0 becomes EIO so the message always carries a reason.
    st = plat::Status::from_errno(errno ? errno : EIO, out.path());
    (void)plat::erase_file(out.path());  // the open just failed: nothing more can be done with it
  }
  // Clears the output's path so a later drop_file has nothing to erase.
  out.assign({}, OutputFile::Mode::kTruncate);
  ui::alert(no_access(file, st.err() ? st.err() : EIO));
  return false;
}

// Closes the scratch file and, when the export holds something, gives it
// the export file's name; the scratch goes otherwise.  False when no file
// was written (after a message when writing failed).
bool finish_file(OutputFile& out, const std::string& target, const std::string& file, bool has_content) {
  // Kept for the rename or the erase below.
  const std::string scratch = out.path();
  const bool written = out.close();
  // A written but blank export is erased without a message; only a failed write or rename alerts.
  if (written && has_content) {
    const plat::Status st = plat::fs().rename(scratch, target, true);
    if (st.is_ok()) return true;
    ui::alert(no_access(file, st.err() ? st.err() : EIO));
  } else if (!written) {
    ui::alert(xb::pl("Błąd zapisu do: ") + file);
  }
  (void)plat::erase_file(scratch);  // a scratch file left over would only be found by chance
  return false;
}

// Drops the scratch file of an export that was not ended.
void drop_file(OutputFile& out) {
  const std::string scratch = out.path();
  out.close();
  if (!scratch.empty()) (void)plat::erase_file(scratch);  // as in finish_file
}

// False for an empty text and for one of blanks only.
inline bool holds_text(std::string_view cp852) { return cp852.find_first_not_of(' ') != std::string_view::npos; }

// The text of one element of a row: a text as it is, another value
// formatted into `scratch`.
std::string_view formatted_cell(const Value& v, std::string& scratch) {
  if (v.is_nil()) return {};
  scratch.assign(xb::alltrim(xb::transform(v, "")));
  return scratch;
}
// A text is returned as a view into the value without copying; other values share `scratch`, so
// each view must be used before the next call with it.
inline std::string_view cell_text(const Value& v, std::string& scratch) {
  if (v.is_str()) [[likely]]
    return v.str();
  return formatted_cell(v, scratch);
}

// False when the variable is missing or not a logical.
bool global_flag(const char* name) {
  const Value* v = xb::memvar::find(name);
  return v && v->is_bool() && v->boolean();
}

// The module-wide default, ',' until SETCSVSEPARATOR changes it; each TCSVDrvr::Create starts from
// it.
char& default_separator() {
  static char c = ',';
  return c;
}

}  // namespace

std::string no_access(const std::string& file, int err) {
  return xb::pl("Brak dostępu do zbioru: ") + file + ";" + frame::system_error_text(err);
}

// --- XML ------------------------------------------------------------------------

TXMLDrvr::~TXMLDrvr() {
  // A writer never created or already destroyed does nothing; one still running loses its scratch,
  // so an unfinished export leaves no file.
  if (!init_) return;
  init_ = false;
  drop_file(out_);
}

bool TXMLDrvr::check() {
  if (!init_) ui::alert(xb::pl("Obiekt XML nie został zainicjowany"));
  return init_;
}

bool TXMLDrvr::Create(const std::string& file) {
  const std::string path = export_path(file);
  if (path.empty()) return false;
  if (!open_export_file(out_, path, file)) return false;
  file_name_ = file;
  target_ = path;
  has_content_ = false;
  // Set before the header is written, since WriteLn refuses to write while init_ is false.
  init_ = true;
  for (const char* line : kXmlHeader) WriteLn(line);
  // NewRow raises the counter, so the first open row is row 1.
  CurrRow = 0;
  NewRow();
  return true;
}

void TXMLDrvr::WriteLn(std::string_view line) {
  // After a write failure every further write is skipped; finish_file reports the failure when the
  // writer is destroyed.
  if (!check() || out_.failed()) return;
  line_.assign(line);
  line_ += kEol;
  out_.write(line_);
}

void TXMLDrvr::SetCell(std::string_view cp852) {
  if (!check() || out_.failed()) return;
  // Once a non-blank cell was seen the flag stays true.
  if (!has_content_) has_content_ = holds_text(cp852);
  constexpr std::string_view kNumber = "<Cell>\r\n<Data ss:Type=\"Number\">";
  // Leaves room after the prefix for the number text: the cell's length plus one, as
  // TXlsxDrvr::SetCell also allows.
  line_.resize(kNumber.size() + cp852.size() + 1);
  // put_export_number answers the end of what it wrote, or null when the text is not taken as a
  // number.
  if (char* end = put_export_number(line_.data() + kNumber.size(), cp852, '.')) {
    line_.replace(0, kNumber.size(), kNumber);
    line_.resize(size_t(end - line_.data()));
  } else {
    // Otherwise a String cell, each byte converted to UTF-8 and XML-escaped.
    line_ = "<Cell>\r\n<Data ss:Type=\"String\">";
    append_converted(line_, cp852, xml_cell_bytes());
  }
  line_ += "</Data>\r\n</Cell>\r\n";
  out_.write(line_);
}

void TXMLDrvr::NewRow() {
  if (!check()) return;
  // The open row is closed first, so rows never nest; the open flag and counter change even when
  // the output has failed.
  EndRow();
  if (!out_.failed()) out_.write(kRowStart);
  open_row_ = true;
  ++CurrRow;
}

void TXMLDrvr::EndRow() {
  // A second EndRow without a NewRow writes nothing.
  if (!check() || !open_row_) return;
  if (!out_.failed()) out_.write(kRowEnd);
  open_row_ = false;
}

bool TXMLDrvr::Destroy() {
  if (!check()) return false;
  EndRow();
  for (const char* line : kXmlEnd) WriteLn(line);
  // Cleared before finishing so the destructor does not drop the file again.
  init_ = false;
  return finish_file(out_, target_, file_name_, has_content_);
}

// --- CSV ------------------------------------------------------------------------

TCSVDrvr::~TCSVDrvr() {
  if (!init_) return;
  init_ = false;
  drop_file(out_);
}

bool TCSVDrvr::check() {
  if (!init_) ui::alert(xb::pl("Obiekt CSV nie został zainicjowany"));
  return init_;
}

bool TCSVDrvr::ReadSeparator() {
  // The field starts with the module default and is bound to `sep`, so the dialog writes the
  // answer into it.
  Value sep(std::string(1, default_separator()));
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(sep);
  s.name = "CSEPARATOR";
  s.picture = "X";
  s.prompt = "Wybierz separator: ";
  ui::BGetPtr field = ui::ALERTGET(s);
  std::vector<Value> args = {Value("Separator"), Value::array({Value(xb::ObjectPtr(field))})};
  // Only answer 1 accepts; Esc or any other answer cancels the export.
  if (ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) != 1) {
    ui::alert("Rezygnacja");
    return false;
  }
  const std::string chosen = sep.str_or();
  // An empty answer makes the separator a blank.
  separator_ = chosen.empty() ? ' ' : chosen[0];
  return true;
}

bool TCSVDrvr::Create(const std::string& file, bool ask_separator) {
  // Reset on every Create, so a separator chosen for a former export is not carried over.
  separator_ = default_separator();
  if (ask_separator && !ReadSeparator()) return false;
  const std::string path = export_path(file);
  if (path.empty()) return false;
  if (!open_export_file(out_, path, file)) return false;
  file_name_ = file;
  target_ = path;
  has_content_ = false;
  // The decimal character follows DODCSVCOMA as it stands at Create.
  decimal_ = global_flag("DODCSVCOMA") ? ',' : '.';
  row_size_ = 0;
  // Rebuilt on the first cell from the separator and decimal then in force.
  rules_.reset();
  first_cell_ = true;
  init_ = true;
  return true;
}

// Grows to at least twice the size or to the need plus 256; e.g. an empty row needing 10 bytes
// grows to 266. The pointer returned is valid only until the next growth.
inline char* TCSVDrvr::room(size_t bytes) {
  if (row_.size() - row_size_ < bytes) [[unlikely]]
    row_.resize(std::max(2 * row_.size(), row_size_ + bytes + 256));
  return row_.data() + row_size_;
}

inline void TCSVDrvr::put_cell(std::string_view cp852) {
  // The separator, the field (at most quoted with every byte doubled).
  if (!has_content_) has_content_ = holds_text(cp852);
  // Twice the cell for doubled bytes, plus separator, two quotes and spare: a 3-byte cell reserves
  // 11 bytes.
  char* o = room(2 * cp852.size() + 5);
  // The separator goes through the rules' byte table, converted like the cells.
  if (!first_cell_) *o++ = char(rules_->bytes[uint8_t(separator_)]);
  first_cell_ = false;
  // put_csv_cell answers its end pointer, from which the row's used size is recomputed.
  row_size_ = size_t(put_csv_cell(o, cp852, *rules_) - row_.data());
}

void TCSVDrvr::SetCell(std::string_view cp852) {
  if (!init_) [[unlikely]]
    return (void)check();  // check tells the user
  // The rules are rebuilt when set_separator changed the separator since they were made.
  if (!rules_ || rules_->separator != separator_) rules_.emplace(separator_, decimal_);
  put_cell(cp852);
}

void TCSVDrvr::WriteCells(const std::vector<Value>& cells) {
  std::string scratch;
  // An initialised writer checks the rules once per row and skips SetCell's per-cell checks.
  if (init_) [[likely]] {
    if (!rules_ || rules_->separator != separator_) rules_.emplace(separator_, decimal_);
    for (const Value& c : cells) put_cell(cell_text(c, scratch));
  } else {
    // Uninitialised: each SetCell shows the message, and WriteRow shows it once more.
    for (const Value& c : cells) SetCell(cell_text(c, scratch));
  }
  WriteRow();
}

void TCSVDrvr::WriteRow() {
  if (!check()) return;
  if (!out_.failed()) {
    // CR LF is put past row_size_ without counting it, since the row is emptied right after.
    char* o = room(2);
    o[0] = '\r';
    o[1] = '\n';
    out_.write(std::string_view(row_.data(), row_size_ + 2));
  }
  // On a failed output the row is dropped but the counter still moves on.
  row_size_ = 0;
  first_cell_ = true;
  ++CurrRow;
}

void TCSVDrvr::WriteLn(std::string_view line) {
  if (!check() || out_.failed()) return;
  // Written straight to the file, not converted and not through the row buffer.
  out_.write(std::string(line) + kEol);
}

bool TCSVDrvr::Destroy() {
  if (!check()) return false;
  init_ = false;
  return finish_file(out_, target_, file_name_, has_content_);
}

// --- .xlsx ----------------------------------------------------------------------

TXlsxDrvr::~TXlsxDrvr() { Destroy(); }

bool TXlsxDrvr::Create(const std::string& file) {
  // A workbook prepared earlier and never written is freed first.
  Destroy();
  error_.clear();
  file_ = file;
  if (int err = plat::write_access_error(file); err != 0) {
    // Failures are left in ErrorText for the caller to show instead of an alert.
    error_ = no_access(file, err);
    return false;
  }
  const std::string path = plat::resolve(file);
  std::string tmpdir(plat::dir_part(path));
  lxw_workbook_options options{};
  // Constant-memory mode takes rows in increasing order only; CurrRow only ever grows here.
  options.constant_memory = LXW_TRUE;
  // The library's temporary files go to the target's folder; nullptr leaves the library's default.
  options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
  book_ = workbook_new_opt(path.c_str(), &options);
  if (book_) sheet_ = workbook_add_worksheet(book_, "Arkusz1");
  if (!book_ || !sheet_) {
    error_ = xb::pl("Nie można utworzyć arkusza: ") + file;
    Destroy();
    return false;
  }
  format_ = workbook_add_format(book_);
  format_set_font_name(format_, "Arial");
  format_set_font_size(format_, 12);
  rows_lost_ = false;
  has_content_ = false;
  // Rows and columns are counted from 1 here; SetCell subtracts one for the library.
  CurrRow = 1;
  return true;
}

void TXlsxDrvr::SetCell(int row, int column, std::string_view cp852) {
  if (!book_) return;
  // Cells beyond the sheet are dropped silently and reported by CloseWorkBook once the rest is
  // written.
  if (row < 1 || row > LXW_ROW_MAX || column < 1 || column > LXW_COL_MAX) {
    rows_lost_ = true;
    return;
  }
  if (cp852.empty()) return;  // an empty cell of a list's line: no cell at all
  if (!has_content_) has_content_ = holds_text(cp852);
  const lxw_row_t r = lxw_row_t(row - 1);
  const lxw_col_t c = lxw_col_t(column - 1);
  // Room for the number text: the cell's length plus one, the same bound TXMLDrvr::SetCell uses.
  std::string n(cp852.size() + 1, '\0');
  if (const char* end = put_export_number(n.data(), cp852, '.')) {
    double value = 0;
    std::from_chars(n.data(), end, value);
    worksheet_write_number(sheet_, r, c, value, format_);
    return;
  }
  std::string utf8;
  utf8.reserve(cp852.size() + 8);
  // guard_formula runs on the CP852 text before conversion, so a leading "=" never reaches the
  // sheet as a formula.
  append_converted(utf8, guard_formula(std::string(cp852)), utf8_cell_bytes());
  if (utf8.size() > kMaxCellText) utf8.resize(kMaxCellText);
  worksheet_write_string(sheet_, r, c, utf8.c_str(), format_);
}

bool TXlsxDrvr::CloseWorkBook() {
  if (!book_) return false;
  // Cleared so that only a failure inside workbook_close leaves a system error here.
  errno = 0;
  const lxw_error e = workbook_close(book_);
  const int err = errno;
  // workbook_close frees the workbook whatever its result, so the pointers are cleared and Destroy
  // does nothing afterwards.
  book_ = nullptr;
  sheet_ = nullptr;
  format_ = nullptr;
  if (e != LXW_NO_ERROR) {
    // The library's own reason is English: the system's, in Polish, instead.
    error_ = xb::pl("Błąd zapisu do: ") + file_ + ";" + frame::system_error_text(err ? err : EIO);
    return false;
  }
  // Each amount as its own decimal text, not the library's 16 digits.
  if (plat::Status s = exact_sheet_numbers(plat::resolve(file_)); !s.is_ok()) {
    error_ = xb::pl("Błąd zapisu do: ") + file_ + ";" + frame::status_text(s);
    return false;
  }
  // The file exists and holds every cell that fit, yet the answer is false so the user learns of
  // the lost ones.
  if (rows_lost_) {
    error_ = xb::pl("Arkusz mieści ") + std::to_string(LXW_ROW_MAX) + xb::pl(" wierszy i ") +
             std::to_string(LXW_COL_MAX) + xb::pl(" kolumn; dalsze komórki pominięto.");
    return false;
  }
  return true;
}

void TXlsxDrvr::Destroy() {
  if (!book_) return;
  // A workbook never written out leaves no file.
  lxw_workbook_free(book_);
  book_ = nullptr;
  sheet_ = nullptr;
  format_ = nullptr;
}

// --- the run ----------------------------------------------------------------------

ExportSlot& export_slot() {
  // One slot for the whole module; at most one run's writer is in it at a time.
  static ExportSlot s;
  return s;
}

ExportRun::ExportRun(TXMLDrvr* w) {
  install();
  export_slot() = ExportSlot{w, nullptr, nullptr};
  // XML and the workbook share the cell kind; only CSV has its own.
  active_export() = ExportKind::kCells;
}

ExportRun::ExportRun(TCSVDrvr* w) {
  install();
  export_slot() = ExportSlot{nullptr, w, nullptr};
  active_export() = ExportKind::kCsv;
}

ExportRun::ExportRun(TXlsxDrvr* w) {
  install();
  export_slot() = ExportSlot{nullptr, nullptr, w};
  active_export() = ExportKind::kCells;
}

void ExportRun::install() {
  // The former state is saved before anything is overwritten, so the destructor can put an outer
  // run back.
  saved_slot_ = export_slot();
  saved_kind_ = int(active_export());
  saved_lines_ = export_lines();
  set_export_lines(&lines_);
  printer_export() = [](const Value& v) { EXCELDEVOUT(v); };
}

ExportRun::~ExportRun() {
  // The run's lines go out first, while its writer is still installed, then the former state
  // returns.
  lines_.finish();
  set_export_lines(saved_lines_);
  export_slot() = saved_slot_;
  active_export() = ExportKind(saved_kind_);
  // The printer hook stays when the restored slot still holds an outer run's writer.
  if (!ISEXCEL()) printer_export() = nullptr;
}

void EXCELDEVOUT(const Value& v) {
  ExportSlot& s = export_slot();
  if (v.is_array()) {
    // The lines sink is told before each row of cells.
    if (ExportLines* lines = export_lines()) lines->before_cells();
    const std::vector<Value>& cells = v.items();
    std::string scratch;
    if (s.sheet) {
      for (size_t i = 0; i < cells.size(); ++i)
        s.sheet->SetCell(s.sheet->CurrRow, int(i) + 1, cell_text(cells[i], scratch));
    } else if (s.xml) {
      for (const Value& c : cells) s.xml->SetCell(cell_text(c, scratch));
    } else if (s.csv) {
      s.csv->WriteCells(cells);
    }
  }
  // Any value, array or not, ends the row for the spreadsheet and XML; CSV already ended it in
  // WriteCells.
  if (s.sheet)
    ++s.sheet->CurrRow;
  else if (s.xml)
    s.xml->NewRow();
}

// An empty vector still ends the row, giving an empty row.
void write_line_row(const std::vector<std::string_view>& cells) {
  ExportSlot& s = export_slot();
  if (s.sheet) {
    for (size_t i = 0; i < cells.size(); ++i) s.sheet->SetCell(s.sheet->CurrRow, int(i) + 1, cells[i]);
    ++s.sheet->CurrRow;
  } else if (s.xml) {
    for (std::string_view c : cells) s.xml->SetCell(c);
    s.xml->NewRow();
  } else if (s.csv) {
    for (std::string_view c : cells) s.csv->SetCell(c);
    s.csv->WriteRow();
  }
}

void close_export_row() {
  ExportSlot& s = export_slot();
  if (s.sheet)
    ++s.sheet->CurrRow;
  else if (s.xml)
    s.xml->NewRow();
}

bool ISPUREEXCEL() { return export_slot().sheet != nullptr; }
bool ISXML() { return export_slot().xml != nullptr; }
bool ISCSV() { return export_slot().csv != nullptr; }
// A hidden XML or CSV writer is still installed but counts as inactive.
bool ISACTIVEXML() { return ISXML() && !export_slot().xml->Hide; }
bool ISACTIVECSV() { return ISCSV() && !export_slot().csv->Hide; }
bool ISEXCEL() { return ISPUREEXCEL() || ISXML() || ISCSV(); }
bool ISPRNEXCEL() {
  // Hidden writers do not count, and the plain printer must be set to the printer.
  return (ISPUREEXCEL() || ISACTIVEXML() || ISACTIVECSV()) && PlainPrinter::instance().to_printer();
}

char SETCSVSEPARATOR(char separator) {
  const char old = default_separator();
  default_separator() = separator;
  return old;
}
char csv_separator() { return default_separator(); }

void register_export_writers() {
  namespace r = xb::routines;
  r::define("EXCELDEVOUT", [](xb::Args a) {
    EXCELDEVOUT(xb::arg(a, 0));
    return Value();
  });
  r::define("ISPUREEXCEL", [](xb::Args) { return Value(ISPUREEXCEL()); });
  r::define("ISXML", [](xb::Args) { return Value(ISXML()); });
  r::define("ISCSV", [](xb::Args) { return Value(ISCSV()); });
  r::define("ISACTIVEXML", [](xb::Args) { return Value(ISACTIVEXML()); });
  r::define("ISACTIVECSV", [](xb::Args) { return Value(ISACTIVECSV()); });
  r::define("ISEXCEL", [](xb::Args) { return Value(ISEXCEL()); });
  r::define("ISPRNEXCEL", [](xb::Args) { return Value(ISPRNEXCEL()); });
  // A missing, non-text or empty argument leaves the separator as it is, so the routine can only
  // ask; the answer is the former separator as one character.
  r::define("SETCSVSEPARATOR", [](xb::Args a) {
    const std::string old(1, csv_separator());
    const Value& s = xb::arg(a, 0);
    if (s.is_str() && !s.str().empty()) SETCSVSEPARATOR(s.str()[0]);
    return Value(old);
  });
  r::define("ISVALUENUMERIC", [](xb::Args a) { return Value(ISVALUENUMERIC(xb::arg(a, 0).str_or())); });
  r::define("COMADOT", [](xb::Args a) { return Value(COMADOT(xb::arg(a, 0).str_or())); });
  r::define("DELSEP", [](xb::Args a) { return Value(DELSEP(xb::arg(a, 0).str_or(), xb::arg(a, 1).str_or())); });
}

}  // namespace rpt
