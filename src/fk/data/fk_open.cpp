/*
 * Opens the FK tables for script and C++ callers. Each opener finds its table's folder through
 * year_folder, package_folder or the SETDRVRPATH routine, can delete the index files first, builds
 * the mode letters, and passes a catalogue number or an ad-hoc descriptor to the tables layer.
 * Catalogue tables with a plain recipe are driven by the openers() table through open_listed; the
 * others have their own functions. After the turnover, KORBO and package tables open, repair
 * passes fill empty date and journal fields. Each pass locks the table, deletes and later rebuilds
 * its indexes, and keeps a mark file so that an interrupted pass runs again at the next open.
 * register_fk_open defines script routines that map positional arguments onto these functions.
 */
#include "fk/data/fk_open.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <functional>
#include <optional>

#include "console/console.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "console/screen_keeper.h"
#include "frame/error_texts.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/file_guard.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "tables/vars.h"
#include "ui/progress.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace fk {
namespace {

using tables::TableDesc;
using xb::Args;
using xb::arg;
using xb::Value;
// Asks the SETDRVRPATH script routine for the folder of `key` and answers its text result; SETARCH
// and OTWZB build on it.
std::string drvr_path(std::string_view key) {
  std::vector<Value> a = {Value(key)};
  return xb::routines::call(xb::rn::SETDRVRPATH, Args(a.data(), a.size())).str_or();
}

// EMPTY() of an argument: NIL, false, 0, blank text, empty date.
bool not_empty(const Value& v) {
  if (v.is_nil()) return false;
  if (v.is_bool()) return v.boolean();
  if (v.is_num()) return v.num() != 0;
  // Text made only of spaces, tabs or line breaks counts as empty, so a remove flag of "  "
  // deletes nothing.
  if (v.is_str()) return v.str().find_first_not_of(" \t\r\n") != std::string::npos;
  if (v.is_date()) return !v.date().empty();
  // An empty array is empty too; a value of any kind not tested above counts as set.
  if (v.is_array()) return !v.items().empty();
  return true;
}

// Deletes the index files in order; false at the first one left behind.
bool remove_indexes(const std::string& folder, const std::vector<std::string>& files) {
  // Stops at the first failed KILL_FILE, so later files are not tried; an empty list answers true.
  for (const std::string& f : files)
    if (!KILL_FILE(folder + f)) return false;
  return true;
}

// Looks the alias up in the tables layer's work areas; a find_alias result of 0 or less means not
// open and gives nullptr.
dbf::WorkArea* table_area(std::string_view alias) {
  dbf::WorkAreas& wa = tables::work_areas();
  int n = wa.find_alias(alias);
  return n > 0 ? wa.area(n) : nullptr;
}

// True when the stored bytes are only spaces and NULs, which is how an empty DBF field is stored;
// "   ", "\0\0" and an empty view all count as blank.
bool blank(std::string_view raw) { return raw.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

// Reads the number after any leading spaces, up to the next space: " 3 " gives 3 and "12" gives
// 12, while "1a", "" or all spaces give 0, which every caller treats as unreadable.
int month_number(std::string_view text) {
  std::string t(text);
  size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  int n = 0;
  for (size_t i = b; i < t.size() && t[i] != ' '; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
    n = n * 10 + (t[i] - '0');
  }
  return n;
}

// ---- one-time repairs ----

// The mark file of a repair pass: the table's name with "$R" and the first
// letter of the field it fills ("OBRMC.$RK" for DATA_K).
std::string mark_path(const dbf::WorkArea& a, const char* trigger) {
  std::string path = a.table()->path();
  size_t dot = path.rfind('.');
  // The extension is cut only when the last dot comes after the last '/', so a dot in a folder
  // name stays: "x.d/OBRMC.DBF" becomes "x.d/OBRMC", then "x.d/OBRMC.$RK".
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) path.resize(dot);
  // DATA_K gives K, DATA_DOW gives W, and any other trigger (here DZIENNIK) gives J, so the
  // different passes over one package table each keep their own mark.
  const char* letter = std::string_view(trigger) == "DATA_K" ? "K" : std::string_view(trigger) == "DATA_DOW" ? "W" : "J";
  return path + ".$R" + letter;
}

// An empty file is enough, since repair only tests that it exists; the sync makes it reach the
// disk before the first record changes, and a failed open or sync stops the pass before the walk.
bool write_mark(const std::string& path) {
  std::unique_ptr<plat::File> file;
  if (!plat::fs().open(path, plat::OpenMode::kTruncate, &file)) return false;
  return bool(file->sync());
}

// One pass of a repair over every record of the table in `a`, in natural
// order with the indexes closed; `fix` changes the loaded record.  Runs
// when the field `trigger` of the record the open left current is empty, or
// when an earlier run of the pass was cut short (its mark file beside the
// table), and the whole table can be locked.  The index files are deleted
// before the walk (a run killed midway leaves them missing, so the next
// open builds them) and built in bulk after it; the mark file lives from
// before the first change until the indexes are whole again.  A failed
// read or write (`fix` answers the first failed put) ends the walk and is
// told; the mark then stays, so the next open runs the pass again.  True
// when it ran.
bool repair(dbf::WorkArea& a, const TableDesc& d, const char* trigger, const std::string& title, uint32_t every,
            const std::function<dbf::Status(dbf::WorkArea&)>& fix) {
  // A missing trigger field stops the pass here, so when the per-record callback runs, its
  // position of the trigger field is never -1.
  int pos = a.field_pos(trigger);
  if (pos < 0 || a.reccount() == 0) return false;
  const std::string mark = mark_path(a, trigger);
  plat::FileInfo info;
  // An existing mark overrides the trigger test below, so an interrupted pass runs even when the
  // current record is already filled.
  const bool unfinished = bool(plat::fs().stat(mark, &info));
  // Without a mark, only the record the open left current is tested; an area at EOF counts as
  // nothing to do.
  if (!unfinished && (a.eof() || !blank(a.field_raw(pos)))) return false;
  dbf::WorkAreas& wa = tables::work_areas();
  // LOCKFILE works on the selected area, so the table's area is selected first; a failed lock
  // leaves the table untouched and answers false.
  wa.select(a.number());
  if (!tables::LOCKFILE()) return false;
  // The whole window: the box is centred, lower on a screen of 50 rows.
  std::optional<con::ScreenKeeper> screen;
  if (con::has_active_console()) screen.emplace(con::active_console());
  // The order is saved before the orders close so that it can be restored after the rebuild;
  // `count` fixes the range of the walk.
  const int order = a.order_number();
  const uint32_t count = a.reccount();
  // With the orders closed, go_to walks in natural record order, and the puts no longer touch
  // index files that are about to be deleted.
  a.clear_orders();
  // Every index file must be free (no other station has it open) before
  // the first one goes; otherwise the repair waits for another open.
  bool indexes_free = true;
  for (size_t i = 0; i < d.indexes.size() && indexes_free; ++i) {
    std::unique_ptr<tables::FileGuard> guard;
    // Each guard is released at the end of its own iteration, so this only proves that no file is
    // held at the moment of the test.
    indexes_free = bool(tables::FileGuard::take(tables::index_host_path(d, i), 0, &guard));
  }
  bool indexes_gone = indexes_free;
  for (size_t i = 0; i < d.indexes.size() && indexes_gone; ++i)
    indexes_gone = bool(tables::erase_unused(tables::index_host_path(d, i)));
  // The mark is written after the indexes go and before any record changes. A run cut short midway
  // can leave the current record filled, and then only the mark makes the next open resume.
  if (indexes_gone && !write_mark(mark)) indexes_gone = false;
  dbf::Status written;
  if (indexes_gone) {
    // Moves by record number from 1 to count; the first failed move or callback makes `written`
    // false and ends the loop.
    for (uint32_t r = 1; r <= count && written; ++r) {
      written = a.go_to(r);
      if (written) written = fix(a);
      // With every = 50 and 120 records, the odometer shows 50 and then 100; a final count that
      // `every` does not divide is not shown.
      if (r % every == 0) ui::ODOMETER1(title, "", count, r, true);
    }
    // The commit runs only after a complete walk.
    if (written) written = a.commit();
  }
  // Built anew also when only some of the files went: a missing index is
  // never left behind while the table stays open.
  dbf::Status built;
  // The rebuild runs whenever the files were free, even when erasing or walking failed, because
  // some index files may already be gone.
  if (indexes_free) {
    built = tables::build_indexes(a, d);
    // A mark that cannot be deleted only runs the pass once more at the
    // next open, which finds nothing left to fill.
    if (built && indexes_gone && written) (void)plat::fs().remove(mark);
  }
  // The table back as the open left it; the first failure is told.
  dbf::Status after = tables::open_indexes(a, d);
  // Each call runs in turn even after a failure; `after` keeps only the first failing status.
  for (dbf::Status s : {a.set_order(order), a.unlock(0), a.go_top()})
    if (after && !s) after = s;
  // The progress box is gone before a failure is told.
  screen.reset();
  // The reopen failure is shown only when the build succeeded, so a failed rebuild gives one
  // message, not two.
  if (!written) message_box(xb::pl("Nie udało się wypełnić pola ") + trigger + ";" + frame::status_text(written));
  if (!built) message_box(frame::status_text(built));
  if (built && !after) message_box(frame::status_text(after));
  // Answers whether the indexes were erased, that is whether the walk started, not whether it
  // finished.
  return indexes_gone;
}

// The prepared descriptor an opener used (for the index rebuild).
std::optional<TableDesc> prepared(int number, std::string_view alias, std::string_view folder) {
  // ZEVAPREPARE gets the same alias and folder as the opener used, so the rebuild writes the index
  // files where the open looks for them.
  std::optional<TableDesc> d = tables::ZEVAFILE(number);
  if (d) tables::ZEVAPREPARE(*d, alias, nullptr, folder);
  return d;
}

const char* const kDateTitle = "Proszę czekać, wypełnianie pola data.";

// Turnovers: DATA_K by the record's posting month, then DATA_DOW from it.
void repair_turnovers(int number, std::string_view alias, const std::string& folder) {
  const std::string start = var_text("MEMMC");
  // Empty when MEMMM is unreadable; records whose MM is also unreadable then stay unfilled.
  const xb::Date current = posting_month_end(start, month_number(var_text("MEMMM")));
  std::array<xb::Date, 15> month_end{};
  // Slots 1 to 14 hold each posting month's end date, and slot 0 stays unused so that MM can index
  // directly. With MEMMC "202404", month 1 gives 30 Apr 2024, and months 12, 13 and 14 all give 31
  // Mar 2025.
  for (int m = 1; m <= 14; ++m) month_end[size_t(m)] = posting_month_end(start, m);
  // Slot 1 is empty only when MEMMC is unreadable, and then no pass runs.
  if (month_end[1].empty()) return;
  dbf::WorkArea* a = table_area(alias);
  std::optional<TableDesc> d = prepared(number, alias, folder);
  if (a == nullptr || !d) return;
  const int k = a->field_pos("DATA_K"), dow = a->field_pos("DATA_DOW"), mm = a->field_pos("MM");
  repair(*a, *d, "DATA_K", xb::pl(kDateTitle), 50, [&](dbf::WorkArea& w) {
    if (blank(w.field_raw(k))) {
      int m = mm >= 0 ? month_number(w.field_raw(mm)) : 0;
      // An MM outside 1 to 14, or an unreadable MM, falls back to the current posting month.
      xb::Date date = m >= 1 && m <= 14 ? month_end[size_t(m)] : current;
      if (!date.empty()) DBF_TRY(w.put(k, Value(date)));
    }
    // DATA_DOW gets DATA_K's stored text as it stands after the put above, so it copies the date
    // just filled.
    if (dow >= 0 && blank(w.field_raw(dow))) return w.put_raw(dow, std::string(w.field_raw(k)));
    return dbf::Status::ok();
  });
}

// Documents and packages: DATA_K by the current posting month.
void repair_document_dates(dbf::WorkArea& a, const TableDesc& d) {
  const xb::Date date = posting_month_end(var_text("MEMMC"), month_number(var_text("MEMMM")));
  // Without a readable MEMMC and MEMMM there is no date, and the pass does not start.
  if (date.empty()) return;
  const int k = a.field_pos("DATA_K");
  repair(a, d, "DATA_K", xb::pl(kDateTitle), 100, [&](dbf::WorkArea& w) {
    return blank(w.field_raw(k)) ? w.put(k, Value(date)) : dbf::Status::ok();
  });
}

void repair_package_document_dates(dbf::WorkArea& a, const TableDesc& d) {
  const int k = a.field_pos("DATA_K"), dow = a.field_pos("DATA_DOW");
  // Only DATA_K is checked here; a missing DATA_DOW stops the pass inside repair, because DATA_DOW
  // is the trigger.
  if (k < 0) return;
  repair(a, d, "DATA_DOW", xb::pl(kDateTitle), 100, [&](dbf::WorkArea& w) {
    return blank(w.field_raw(dow)) ? w.put_raw(dow, std::string(w.field_raw(k))) : dbf::Status::ok();
  });
}

void repair_package_journals(dbf::WorkArea& a, const TableDesc& d) {
  const int journal = a.field_pos("DZIENNIK"), item = a.field_pos("NR_POZ"), column = a.field_pos("KOL_POZ");
  // Nothing is opened unless all three fields exist and the current record's journal field is
  // blank.
  if (journal < 0 || item < 0 || column < 0 || a.eof() || !blank(a.field_raw(journal))) return;
  dbf::WorkAreas& wa = tables::work_areas();
  // Checked before OPENRDZN, so that only a register opened here is closed again.
  const bool register_open = wa.find_alias("RDZN") > 0;
  if (!OPENRDZN()) {
    wa.select(a.number());
    return;
  }
  // The default code, used when no "DZ" record is found or its field cannot be read.
  std::string code = "DZ ";
  if (dbf::WorkArea* journals = table_area("RDZN")) {
    if (journals->seek(Value("DZ"), false) && journals->found()) {
      Value v;
      if (journals->get("DZIENNIK", v)) code = v.str_or("DZ ");
    }
    // Only read here: its close writes nothing.
    if (!register_open) (void)wa.close(journals->number());
  }
  wa.select(a.number());
  // Incremented before each put, so the first record filled gets NR_POZ 2 and the next one 3, in
  // natural order; KOL_POZ is always 1.
  int counter = 1;
  repair(a, d, "DZIENNIK", xb::pl("Proszę czekać, wypełnianie pól dziennik,nr_poz,kol_poz"), 100,
         [&](dbf::WorkArea& w) {
           if (!blank(w.field_raw(journal))) return dbf::Status::ok();
           DBF_TRY(w.put(journal, Value(code)));
           DBF_TRY(w.put(item, Value(++counter)));
           return w.put(column, Value(1));
         });
}

// ---- catalogue openers by table ----

enum class Where { kLedger, kDocuments, kCurrent };

// One catalogue table's recipe: `routine` is both the lookup key and the name of the script
// routine, and `number` is the catalogue number given to ZEVAOPEN.
struct Opener {
  const char* routine;
  int number;
  const char* alias;  // "" the catalogue's
  const char* prefix;  // mode letters put before the caller's
  Where where;
  // Index files deleted when the remove flag is set; a name ending in '.' gets the IND variable's
  // text as its extension, or NTX.
  std::vector<const char*> indexes;
  bool takes_mode = true;  // false: the mode is the prefix alone
};

const std::vector<Opener>& openers() {
  // Built once on first use and shared by open_listed and register_fk_open.
  static const std::vector<Opener> table = {
      {"OPENDEFP", 122, "DEFPLK", "", Where::kLedger, {"DEFPLK1.NTX", "DEFPLK2.NTX", "DEFPLK3.NTX"}},
      {"OPENSLOW", 147, "SLOWNIKI", "A", Where::kLedger, {"SLOWNIK1.NTX", "SLOWNIK2.NTX"}},
      {"OPENSDEF", 148, "SLOWDEF", "A", Where::kLedger, {"SLOWDEF1.NTX", "SLOWDEF2.NTX"}},
      {"OPENSSPE", 149, "SLOWSPEC", "A", Where::kLedger, {"SLOWSPE1.NTX", "SLOWSPE2.NTX"}},
      {"OPENKOSZ", 130, "KOSZTY", "", Where::kLedger, {"KOSZTY.NTX"}},
      {"OPENPLANB", 231, "PLANB", "A", Where::kLedger, {"PLANB.NTX"}},
      {"OPENKONTAP", 128, "KONTAP", "S", Where::kLedger, {"KONTAP."}},
      {"OPENKODY", 127, "", "S", Where::kLedger, {"KODY.NTX"}},
      {"OPENNOWEKONT", 132, "NOWEKONT", "S", Where::kLedger, {"NOWEKONT.NTX"}, false},
      {"OPENKORBO", 129, "KORBO", "", Where::kDocuments, {"KORBO.NTX"}, false},
      {"OPENDOW_KB", 123, "", "AS", Where::kDocuments, {"DOW_KBO.NTX"}, false},
      {"OPENRMC", 137, "ROBMC", "IS", Where::kCurrent, {}, false},
      {"OPENRRR", 139, "RRR", "S", Where::kCurrent, {}, false},
      {"OPENFROB", 126, "FROB", "IS", Where::kCurrent, {"FROB.NTX"}, false},
      {"OPENROBFK", 146, "ROBFK", "SX", Where::kCurrent, {}, false},
  };
  return table;
}

const Opener& opener(std::string_view routine) {
  for (const Opener& o : openers())
    if (routine == o.routine) return o;
  // Only a name missing from the table throws; every caller in this file passes a name taken from
  // the table.
  throw std::logic_error("no opener " + std::string(routine));
}

bool open_listed(std::string_view routine, const Value& remove, std::string_view mode) {
  const Opener& o = opener(routine);
  std::string folder;
  // kCurrent tables get no folder lookup, so the folder stays empty and removal uses the bare file
  // names.
  if (o.where != Where::kCurrent) {
    folder = year_folder(o.where == Where::kLedger ? "01_BA1" : "01_DO1");
    if (folder.empty()) return false;
  }
  if (not_empty(remove)) {
    std::vector<std::string> files;
    for (const char* f : o.indexes) {
      std::string name = f;
      // "KONTAP." becomes "KONTAP.NTX" when IND is not set.
      if (name.back() == '.') name += tables::var_text("IND").value_or("NTX");
      files.push_back(name);
    }
    if (!remove_indexes(folder, files)) return false;
  }
  // KORBO must already exist; its absence is shown and nothing is opened.
  if (o.number == 129 && !plat::file_exists(folder + "KORBO.DBF")) {
    message_box(xb::pl("Brak dokumentów KBO."));
    return false;
  }
  // OPENSLOW called with "E" opens with "AE"; entries whose takes_mode is false ignore the
  // caller's letters.
  std::string m = std::string(o.prefix) + (o.takes_mode ? std::string(mode) : std::string());
  if (!tables::ZEVAOPEN(o.number, o.alias, m, nullptr, folder)) return false;
  // The document date repair runs only after a successful open of KORBO.
  if (o.number == 129)
    if (dbf::WorkArea* a = table_area(o.alias))
      if (std::optional<TableDesc> d = prepared(o.number, o.alias, folder)) repair_document_dates(*a, *d);
  return true;
}

bool open_turnovers(int number, std::string_view alias, std::string_view mode, std::string_view key) {
  // An empty key means the ledger key "01_BA1", as in OPENRDZN and ARCHOPEN.
  std::string folder = year_folder(key.empty() ? "01_BA1" : key);
  if (folder.empty()) return false;
  if (!tables::ZEVAOPEN(number, alias, mode, nullptr, folder)) return false;
  repair_turnovers(number, alias, folder);
  return true;
}

std::string mode_arg(Args a, size_t i) { return arg(a, i).str_or(); }

}  // namespace

bool open_adhoc(std::string_view file, std::string_view alias, int area, std::string_view mode, std::string_view key,
                const std::vector<dbf::FieldDef>& fields, const std::string& folder) {
  TableDesc d;
  d.number = area;
  d.alias = std::string(alias);
  d.file = std::string(file);
  // A name without a dot gets ".DBF", and a non-empty key adds one index named after the stem:
  // "OBRROB" gives "OBRROB.DBF" and "OBRROB.NTX".
  if (d.file.find('.') == std::string::npos) d.file += ".DBF";
  if (!key.empty()) d.indexes.push_back({d.file.substr(0, d.file.find('.')) + ".NTX", std::string(key)});
  for (const dbf::FieldDef& f : fields) d.fields.push_back({f.name, f.type, int(f.len), int(f.dec), nullptr});
  tables::ZEVAPREPARE(d, {}, nullptr, folder);
  return tables::DBFOPEN(d, mode);
}

bool six_digit_year(std::string_view ym) {
  if (ym.size() != 6) return false;
  for (char c : ym)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // The last two digits are the month: "202413" and "202400" fail, while "202401" passes.
  int month = (ym[4] - '0') * 10 + (ym[5] - '0');
  return month >= 1 && month <= 12;
}

xb::Date posting_month_end(std::string_view start, int month) {
  // A month below 1, or a start that is not a valid "YYYYMM", gives the empty date.
  if (!six_digit_year(start) || month < 1) return {};
  if (month > 12) month = 12;
  int year = std::stoi(std::string(start.substr(0, 4)));
  int first = std::stoi(std::string(start.substr(4, 2)));
  // With start "202404" and month 13, month is clamped to 12, index = 4 + 12 - 2 = 14, so the year
  // is 2025, the month is 14 % 12 + 1 = 3, and the result is 31 Mar 2025.
  int index = first + month - 2;  // 0-based months from January of `year`
  return xb::end_of_month(xb::make_date(year + index / 12, index % 12 + 1, 1));
}

std::string SETARCH(std::string_view key) {
  const Value* archive = xb::memvar::find("FKARCHIWUM");
  // FKARCHIWUM counts only when it exists and is a logical true.
  bool archived = archive && archive->is_bool() && archive->boolean();
  // Key "09_FIN" always resolves to the archived year's folder, archive mode or not.
  if (archived || key == "09_FIN") {
    std::string year = var_text("ARCHROK");
    std::string root = with_separator(drvr_path("09_FIN"));
    // An ARCHROK that is not "YYYYMM", or no 09_FIN root, gives "", which the openers treat as no
    // folder.
    if (!six_digit_year(year) || root.empty()) return "";
    return root + year + "\\";
  }
  return drvr_path(key);
}

bool OPENKSO(const Value& remove, std::string_view alias, std::string_view mode, bool trial) {
  std::string folder = year_folder("01_BA1");
  if (folder.empty()) return false;
  // Trial books live in a PROBA subfolder of the year's ledger folder.
  if (trial) folder += "PROBA\\";
  if (not_empty(remove)) {
    std::string at = folder;
    if (!trial) {
      const Value* closing = xb::memvar::find("ZAM1");
      // Outside trial, the indexes are deleted from the 09_FIN folder when ZAM1 is logical false,
      // and from the ledger folder otherwise, which need not be the folder opened below.
      at = closing && closing->is_bool() && !closing->boolean() ? year_folder("09_FIN") : year_folder("01_BA1");
    }
    if (!remove_indexes(at, {"KSO.NTX", "KSON.NTX"})) return false;
  }
  if (alias.empty()) return tables::ZEVAOPEN(131, "KSO", mode, nullptr, folder);
  // A caller-given alias opens table 145 without a folder argument.
  return tables::ZEVAOPEN(145, alias, mode);
}

bool OPENDEFP(const Value& remove, std::string_view mode) { return open_listed("OPENDEFP", remove, mode); }
bool OPENSLOW(const Value& remove, std::string_view mode) { return open_listed("OPENSLOW", remove, mode); }
bool OPENSDEF(const Value& remove, std::string_view mode) { return open_listed("OPENSDEF", remove, mode); }
bool OPENSSPE(const Value& remove, std::string_view mode) { return open_listed("OPENSSPE", remove, mode); }
bool OPENKOSZ(const Value& remove, std::string_view mode) { return open_listed("OPENKOSZ", remove, mode); }
bool OPENPLANB(const Value& remove, std::string_view mode) { return open_listed("OPENPLANB", remove, mode); }
bool OPENKONTAP(const Value& remove, std::string_view mode) { return open_listed("OPENKONTAP", remove, mode); }
bool OPENKODY(const Value& remove, std::string_view mode) { return open_listed("OPENKODY", remove, mode); }
bool OPENNOWEKONT(const Value& remove) {
  // Books made before the register existed lack it: it is made empty, as a
  // posting needs it to list the accounts it creates.
  const std::string folder = year_folder("01_BA1");
  // With no ledger folder, creation is skipped, and open_listed then answers false on its own.
  if (!folder.empty() && !plat::file_exists(folder + "NOWEKONT.DBF") && !CREATE_NOWEKONT()) {
    message_box(xb::pl("Nie można utworzyć zbioru - NOWEKONT."));
    return false;
  }
  return open_listed("OPENNOWEKONT", remove, {});
}
bool OPENKORBO(const Value& remove) { return open_listed("OPENKORBO", remove, {}); }
bool OPENDOW_KB(const Value& remove) { return open_listed("OPENDOW_KB", remove, {}); }
bool OPENRMC() { return open_listed("OPENRMC", {}, {}); }
bool OPENRRR() { return open_listed("OPENRRR", {}, {}); }
bool OPENFROB(const Value& remove) { return open_listed("OPENFROB", remove, {}); }
bool OPENROBFK() { return open_listed("OPENROBFK", {}, {}); }

bool OPENROZL(const Value& remove, const Value& fresh, std::string_view mode) {
  // Any logical value, true or false, picks the second copy NOWEROZL in work area 502.
  if (fresh.is_bool()) {
    std::optional<TableDesc> d = tables::ZEVAFILE(138);
    if (!d) return false;
    tables::FileOverride file{"ROZLICZ.DBF", {}};
    tables::ZEVAPREPARE(*d, "NOWEROZL", &file);
    d->number = 502;
    return tables::DBFOPEN(*d, "AS" + std::string(mode));
  }
  std::string folder = year_folder("01_BA1");
  if (folder.empty()) return false;
  // Here the remove flag does not delete files; it puts "I" before the caller's mode letters.
  return tables::ZEVAOPEN(138, "ROZLICZ", (not_empty(remove) ? "I" : "") + std::string(mode), nullptr, folder);
}

bool OPENRDZN(std::string_view mode, std::string_view key) {
  std::string folder = year_folder(key.empty() ? "01_BA1" : key);
  if (folder.empty()) return false;
  return tables::ZEVAOPEN(117, "RDZN", "A" + std::string(mode), nullptr, folder);
}

bool OPENOM(std::string_view alias, std::string_view mode, std::string_view key) {
  return open_turnovers(133, alias.empty() ? "OBRMC" : alias, mode, key);
}

bool OPENOR(std::string_view alias, std::string_view mode) {
  return open_turnovers(134, alias.empty() ? "OBRROCZ" : alias, mode, {});
}

bool OPENPACZ(const Value& remove, std::string_view alias_arg, std::string_view mode_arg_, std::string_view given) {
  xb::RoutineFrame routine("OPENPACZ");
  const std::string folder = package_folder(given);
  if (folder.empty()) return false;
  // A package that is missing is created before the open; a failed creation is reported through
  // TB_UWAGA.
  if (!plat::file_exists(folder + "PACZKA.DBF") && !CREATE_PACZ(folder)) {
    std::vector<Value> a = {Value(xb::pl("Nie można utworzyć zbioru - PACZKA."))};
    xb::routines::call("TB_UWAGA", Args(a.data(), a.size()));
    return false;
  }
  if (not_empty(remove) && !remove_indexes(folder, {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"}))
    return false;
  const std::string alias = alias_arg.empty() ? "PACZKA" : std::string(alias_arg);
  const std::string mode = "O" + std::string(mode_arg_);
  // The same alias, mode and folder serve both the first open and the reopen below.
  auto open = [&] { return tables::ZEVAOPEN(135, alias, mode, nullptr, folder); };
  if (!open()) return false;
  std::optional<TableDesc> d = prepared(135, alias, folder);
  if (!d) return false;
  if (dbf::WorkArea* a = table_area(alias)) {
    // DATA_K is filled before DATA_DOW, so the second pass copies dates that the first has just
    // written.
    repair_document_dates(*a, *d);
    repair_package_document_dates(*a, *d);
  }
  // The package is opened anew by the open routine (never through this
  // opener again), so every area state the repairs touched is fresh.
  tables::ZEVACLOSE(alias);
  // A failed reopen answers false even though both repairs may already have run.
  if (!open()) return false;
  if (dbf::WorkArea* a = table_area(alias)) repair_package_journals(*a, *d);
  return true;
}

bool ARCHOPEN(int number, std::string_view alias, std::string_view mode, std::string_view file,
              std::string_view key) {
  std::string folder = year_folder(key.empty() ? "01_BA1" : key);
  if (folder.empty()) return false;
  tables::FileOverride files{std::string(file), {}};
  // The override is passed only when `file` is non-empty; otherwise the catalogue file name
  // stands.
  return tables::ZEVAOPEN(number, alias, mode, file.empty() ? nullptr : &files, folder);
}

bool ARCHOPENALL(const std::vector<int>& numbers, std::string_view mode) {
  std::string folder = year_folder("01_BA1");
  if (folder.empty()) return false;
  return tables::ZEVAOPENALL(numbers, mode, folder);
}

bool OTWZB(std::string_view file, std::string_view alias, int area, std::string_view mode, std::string_view key,
           const std::vector<dbf::FieldDef>& fields, bool year_aware) {
  // Without year_aware, the folder is the plain 01_BA1 root from SETDRVRPATH with a separator
  // added.
  std::string folder = year_aware ? year_folder("01_BA1") : with_separator(drvr_path("01_BA1"));
  if (folder.empty()) return false;
  // An area of 0 or below means work area 502; "A" is always put first, so OPENORR ends up with
  // "AE" plus its mode.
  return open_adhoc(file, alias, area > 0 ? area : 502, "A" + std::string(mode), key, fields, folder);
}

bool OPENORR(std::string_view mode) {
  return OTWZB("OBRROB", "OBRROB", 502, "E" + std::string(mode), "OBRROB->mm+OBRROB->nrdow", field_list("STRUC_ROB"),
               true);
}

bool OPENGKSO() {
  return OTWZB("GROSZKSO", "GROSZKSO", 118, "E", "GROSZKSO->KONTO", field_list("STRUC_GKSO"), false);
}

bool OPENGROZ() {
  return OTWZB("GROSZROZ", "GROSZROZ", 119, "E", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW",
               field_list("STRUC_GROZ"), false);
}

bool OPENDOW_PK(const Value& remove, std::string_view mode, std::string_view given) {
  const std::string folder = package_folder(given);
  if (folder.empty()) return false;
  if (not_empty(remove) && !KILL_FILE(folder + "DOW_PK.NTX")) return false;
  // Here "X" comes after the caller's mode letters, not before them.
  return open_adhoc("DOW_PK.DBF", "DOWOD", 502, std::string(mode) + "X", "FIELD->NRDOW", field_list("STRUC_PKDOW"),
                    folder);
}

bool OPENBLPOL(const Value& remove, std::string_view given, std::string_view name) {
  const std::string folder = package_folder(given);
  if (folder.empty()) return false;
  const std::string stem = name.empty() ? "BLPOL" : std::string(name);
  // Index names are removed in lower case, using the same stem as the table file.
  if (not_empty(remove) && !remove_indexes(folder, {stem + ".ntx", stem + "1.ntx"})) return false;
  // Without a name, the catalogue's own alias and files are used, with mode "AS".
  if (name.empty()) return tables::ZEVAOPEN(121, {}, "AS", nullptr, folder);
  std::optional<TableDesc> d = tables::ZEVAFILE(121);
  if (!d) return false;
  tables::FileOverride files{stem + ".dbf", {stem + ".ntx", stem + "1.ntx"}};
  tables::ZEVAPREPARE(*d, stem, &files, folder);
  // A named copy opens in work area 502 with no mode letters.
  d->number = 502;
  return tables::DBFOPEN(*d, "");
}

// Makes each opener callable by scripts under its own name; a missing argument takes the default
// of its str_or, num_or or bool_or.
void register_fk_open() {
  namespace r = xb::routines;
  r::define("SETARCH", [](Args a) { return Value(SETARCH(arg(a, 0).str_or())); });
  r::define("KILL_FILE", [](Args a) { return Value(KILL_FILE(arg(a, 0).str_or())); });
  r::define("OPENKSO", [](Args a) {
    return Value(OPENKSO(arg(a, 0), arg(a, 1).str_or(), mode_arg(a, 2), arg(a, 3).bool_or(false)));
  });
  // Each table entry is registered as a direct call to open_listed, so the script routine
  // OPENNOWEKONT skips the creation step of the C++ OPENNOWEKONT, and OPENRMC, OPENRRR and
  // OPENROBFK take argument 0 as a remove flag.
  for (const Opener& o : openers()) {
    std::string name = o.routine;
    r::define(name, [name](Args a) { return Value(open_listed(name, arg(a, 0), mode_arg(a, 1))); });
  }
  r::define("OPENROZL", [](Args a) { return Value(OPENROZL(arg(a, 0), arg(a, 1), mode_arg(a, 2))); });
  r::define("OPENRDZN", [](Args a) { return Value(OPENRDZN(mode_arg(a, 0), arg(a, 1).str_or())); });
  r::define("OPENOM", [](Args a) { return Value(OPENOM(arg(a, 0).str_or(), mode_arg(a, 1), arg(a, 2).str_or())); });
  r::define("OPENOR", [](Args a) { return Value(OPENOR(arg(a, 0).str_or(), mode_arg(a, 1))); });
  r::define("OPENPACZ", [](Args a) {
    return Value(OPENPACZ(arg(a, 0), arg(a, 1).str_or(), mode_arg(a, 2), arg(a, 3).str_or()));
  });
  r::define("ARCHOPEN", [](Args a) {
    return Value(ARCHOPEN(int(arg(a, 0).num_or(0)), arg(a, 1).str_or(), mode_arg(a, 2), arg(a, 3).str_or(),
                          arg(a, 4).str_or()));
  });
  r::define("ARCHOPENALL", [](Args a) {
    std::vector<int> numbers;
    // A non-array first argument gives an empty list, and items that are not numbers are skipped.
    if (arg(a, 0).is_array())
      for (const Value& v : arg(a, 0).items())
        if (v.is_num()) numbers.push_back(int(v.num()));
    return Value(ARCHOPENALL(numbers, mode_arg(a, 1)));
  });
  r::define("OTWZB", [](Args a) {
    // A missing area argument gives 502, and a zero area also becomes 502 inside OTWZB.
    return Value(OTWZB(arg(a, 0).str_or(), arg(a, 1).str_or(), int(arg(a, 2).num_or(502)), mode_arg(a, 3),
                       arg(a, 4).str_or(), field_list_of(arg(a, 5)), arg(a, 6).bool_or(false)));
  });
  r::define("OPENORR", [](Args a) { return Value(OPENORR(mode_arg(a, 0))); });
  r::define("OPENGKSO", [](Args) { return Value(OPENGKSO()); });
  r::define("OPENGROZ", [](Args) { return Value(OPENGROZ()); });
  r::define("OPENDOW_PK", [](Args a) {
    return Value(OPENDOW_PK(arg(a, 0), mode_arg(a, 1), arg(a, 2).str_or()));
  });
  r::define("OPENBLPOL", [](Args a) {
    return Value(OPENBLPOL(arg(a, 0), arg(a, 1).str_or(), arg(a, 2).str_or()));
  });
}

}  // namespace fk
