#include "tables/dbfopen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>

#include <unistd.h>

#include "dbf/driver.h"
#include "dbf/intent.h"
#include "dbf/os_file.h"
#include "dbf/table.h"
#include "frame/run_log.h"
#include "platform/paths.h"
#include "tables/alias_dict.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/index_build.h"
#include "tables/path_lock.h"
#include "tables/regenerate.h"
#include "tables/structure_merge.h"
#include "tables/table_open.h"
#include "tables/ui_bridge.h"
#include "tables/vars.h"
#include "tables/internal/text.h"
#include "console/keys.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

using internal::kEnterButton;
using internal::upper;

OpenGuard& open_guard() {
  static OpenGuard guard;
  return guard;
}

constexpr int kVerifiedSlots = 512;
constexpr int kDosFileExists = 80;  // the OS's EEXIST
std::array<std::string, kVerifiedSlots + 1> g_verified;


// The error waiting to be shown by the failure exit.
struct Pending {
  bool set = false;
  std::string description, file, operation;
  int os_code = 0;
};

std::string dos_text(int os_code) {
  if (os_code == 0) return {};
  std::string text;
  if (xb::routines::exists(xb::rn::ERRDOSDESC)) {
    xb::Value code(os_code);
    text = xb::routines::call(xb::rn::ERRDOSDESC, xb::Args(&code, 1)).str_or();
  }
  return ";" + text + " (DOS " + std::to_string(os_code) + ")";
}

class Opener {
 public:
  Opener(const TableDesc& d, const ModeLetters& m) : d_(d), m_(m), wa_(work_areas()) {}

  bool run();
  // The failure exit for a runtime error that escaped the engine.
  bool fail_with(const xb::Error& e) {
    pending_ = Pending{true, e.description, e.filename, e.operation, e.os_code};
    if (area_ == 0) area_ = d_.number;
    if (wa_.area(area_) == nullptr) return false;
    return fail("");
  }
  // After a failed open: a table this open created is removed with the
  // index and memo files made for it, so that no half-made table stays
  // (the next open creates it again).
  void discard_created();

 private:
  bool fail(const std::string& text);
  // Closes area `n`; a close that fails (records or keys that did not reach
  // the files) is set pending for fail() and answers false.
  bool closed(int n);
  void set_pending(const dbf::Status& s, std::string operation = {});
  void set_pending_text(std::string description);
  bool wanted_exclusive() const {
    if (m_.X) return true;
    if (m_.H) return false;
    return xb::settings().exclusive;
  }
  dbf::WorkArea& area() { return *wa_.area(area_); }
  bool open_step(bool exclusive);
  // After a sharing conflict `s`: waits half a second on the status line;
  // false when the user pressed Esc or the wait is used up (`*left`).
  bool wait_turn(const dbf::Status& s, double* left);
  bool folder_free();
  bool recover();
  bool create_missing(bool* must_build);
  bool check_structure(bool* compared, bool* must_build);
  bool indexes(bool must_build);
  // Index files whose key or FOR text is not the descriptor's: rebuilt
  // with the table held exclusively (waiting for it like an open).
  bool rebuild_for_key();
  // The descriptor's orders opened after a rebuild.
  bool orders_rebuilt();
  // Index files that hold their entry's FOR variant on a shared open:
  // rebuilt at once when no other station has the table open, else kept
  // (every station writes them by the texts they hold) and the user told
  // once per run that they want a rebuild.
  bool keep_or_rebuild();
  void tell_kept(const std::vector<std::string>& kept);
  // Runs `work` with the table open exclusively, then reopens it as asked.
  bool exclusively(const std::function<dbf::Status()>& work, const std::string& fail_text);

  TableDesc d_;
  ModeLetters m_;
  dbf::WorkAreas& wa_;
  Pending pending_;
  int area_ = 0;
  std::string table_;  // program path, upper case (messages, verified record)
  std::string host_;   // host path
  bool created_ = false;               // the table file was created by this open
  std::vector<std::string> new_files_;  // files that did not exist before the creation
};

void Opener::discard_created() {
  if (!created_) return;
  if (wa_.area(area_) != nullptr && wa_.area(area_)->in_use()) (void)wa_.close(area_);
  for (const std::string& f : new_files_)
    if (dbf::file_exists(f) && !dbf::remove_file(f))
      frame::log_note(xb::pl("Nie usunięto pliku ") + plat::program_form(f));
}

void Opener::set_pending(const dbf::Status& s, std::string operation) {
  pending_.set = true;
  pending_.description = s.description();
  pending_.file = s.file();
  pending_.operation = std::move(operation);
  pending_.os_code = s.os_code();
}

void Opener::set_pending_text(std::string description) {
  pending_ = Pending{true, std::move(description), {}, {}, 0};
}

bool Opener::fail(const std::string& text) {
  if (pending_.set && !m_.E) {
    std::string msg = text + pending_.description;
    // A description that names its file already (a damaged index) is not
    // followed by the name again.
    if (!pending_.file.empty() && pending_.description.find(pending_.file) == std::string::npos)
      msg += " " + pending_.file;
    if (!pending_.operation.empty()) msg += " " + pending_.operation;
    msg += dos_text(pending_.os_code);
    alert_button(msg, xb::pl(kEnterButton));
  }
  // The failure told above is the answer; the area is left unused whatever
  // its close reports.
  (void)wa_.close(area_);
  wa_.select(area_);
  if (xb::Value* blad = xb::memvar::find("BLAD")) *blad = 1;
  return false;
}

bool Opener::closed(int n) {
  const dbf::Status s = wa_.close(n);
  if (!s) set_pending(s, "DBCLOSEAREA");
  return s.is_ok();
}

bool Opener::wait_turn(const dbf::Status& s, double* left) {
  status_line(xb::pl("Proszę czekać na dostęp do zbioru ") + table_ + " ...");
  if (pause_for_key(0.5) == con::K_ESC) return false;
  *left -= 0.5;
  if (*left < 0) {
    set_pending(s, "DBUSEAREA");
    return false;
  }
  return true;
}

bool Opener::open_step(bool exclusive) {
  double left = var_number("PRNTF", 5);
  wa_.select(area_);
  for (;;) {
    dbf::Status s = wa_.use(area_, host_, d_.alias, dbf::OpenMode{!exclusive, false});
    if (s) return true;
    if (!s.is_sharing_violation()) {
      set_pending(s, "DBUSEAREA");
      (void)wa_.close(area_);  // the open failed: nothing of it was written
      return false;
    }
    if (!wait_turn(s, &left)) return false;
  }
}

// What a process killed while it changed the table left behind is put
// right before anything else looks at the files (dbf/intent.h): a rewrite
// rolled back or forward, its scratch files deleted, index files that may
// be stale deleted (the index step below builds them, in its progress box).
// While another station still has the table open this waits like an open.
bool Opener::recover() {
  double left = var_number("PRNTF", 5);
  if (const OpenGuard& guard = open_guard()) {
    for (;;) {
      const dbf::Status s = guard(host_);
      if (s) break;
      if (!s.is_sharing_violation()) {
        set_pending(s);
        return fail("");
      }
      if (!wait_turn(s, &left)) return fail("");
    }
  }
  if (!dbf::intent_pending(host_)) return true;
  const std::string title = xb::pl("Naprawa zbioru po przerwanej operacji");
  for (;;) {
    dbf::RecoveryReport report;
    dbf::Status s;
    {
      const SavedScreen screen;  // the progress box goes with the repair
      s = dbf::recover_table(host_, &report, [&](const dbf::Intent&) { progress(title, table_, 1, 0); });
      if (s && report.stale > 0) progress(title, table_, 1, 1);
    }
    if (s) return true;
    if (!s.is_sharing_violation()) {
      set_pending(s);
      return fail(xb::pl("Błąd naprawy zbioru ") + table_ + ";");
    }
    if (!wait_turn(s, &left)) return fail("");
  }
}

bool Opener::folder_free() {
  if (m_.L) return true;
  while (!ISPATHFREE(d_.dir)) {
    if (m_.E) return false;
    int a = alert(xb::pl("Brak dostępu do katalogu zbioru: ") + table_,
                  {xb::pl("Powtórz"), xb::pl("Przerwij")});
    if (a != 1) return false;
  }
  return true;
}

bool Opener::create_missing(bool* must_build) {
  if (dbf::file_exists(host_) || d_.fields.empty() || !m_.A) return true;
  if (!m_.P && !m_.E) {
    if (alert(xb::pl("Stworzyć brakujący zbiór ") + table_, {xb::pl("Tak"), xb::pl("Nie")}) != 1) return true;
  }
  const std::string dir(plat::dir_part(host_));
  const std::string probe = dir + "$" + std::to_string(::getpid()) + ".$$$";
  {
    dbf::OsFile f;
    dbf::Status s = f.open(probe, dbf::OsFile::Mode::kCreateNew, xb::kGenCreate);
    if (!s) {
      set_pending(s);
      return fail(xb::pl("Błąd tworzenia zbioru roboczego ") + table_ + ";");
    }
  }
  // A probe that stays takes no name of the table: noted for the administrator.
  if (!dbf::remove_file(probe)) frame::log_note(xb::pl("Nie usunięto pliku próbnego ") + plat::program_form(probe));
  MergeResult m = merge_structure({}, d_.fields, false);
  for (std::string f : {host_, std::string(plat::resolve(d_.memo_path()))})
    if (!dbf::file_exists(f)) new_files_.push_back(f);
  for (size_t n = 0; n < d_.indexes.size(); ++n)
    if (!dbf::file_exists(index_host_path(d_, n))) new_files_.push_back(index_host_path(d_, n));
  if (!m.ok()) {
    set_pending_text(m.error);
    return fail(xb::pl("Błąd tworzenia zbioru ") + table_ + ";");
  }
  // Another station may have created the table since it was found missing:
  // the create never replaces a file, and one that now exists is opened.
  if (dbf::Status s = dbf::Table::create(host_, m.fields, true); !s) {
    if (s.os_code() == kDosFileExists) return true;
    set_pending(s, "DBCREATE");
    return fail(xb::pl("Błąd tworzenia zbioru ") + table_ + ";");
  }
  created_ = true;
  *must_build = true;
  return true;
}

bool Opener::exclusively(const std::function<dbf::Status()>& work, const std::string& fail_text) {
  const bool was_shared = area().table()->shared();
  if (was_shared) {
    if (!closed(area_)) return fail(fail_text);
    if (!open_step(true)) return fail(fail_text);
  }
  if (dbf::Status s = work(); !s) {
    set_pending(s);
    return fail(fail_text);
  }
  if (was_shared || !area().in_use()) {
    if (!closed(area_)) return fail("");
    if (!open_step(wanted_exclusive())) return fail("");
  }
  return true;
}

bool Opener::check_structure(bool* compared, bool* must_build) {
  if (area_ <= kVerifiedSlots && g_verified[size_t(area_)] == table_ && !m_.R && !m_.T) return true;
  std::vector<dbf::FieldDef> current;
  for (const dbf::Field& f : area().table()->fields()) current.push_back(f.def);
  MergeResult m;
  m.fields = current;
  if (!m_.S) {
    m = merge_structure(current, d_.fields, m_.T);
    if (!m.ok()) {
      set_pending_text(m.error);
      return fail(xb::pl("Błąd kontroli struktury zbioru ") + table_ + ";");
    }
    *compared = true;
  }
  if (!m.changed && !m_.R) return true;
  if (!m_.E && !m_.R && !m_.P) {
    int a = alert(xb::pl("Nieaktualna struktura zbioru ") + table_, {xb::pl("Aktualizacja"), xb::pl("Rezygnacja")});
    if (a != 1) {
      if (!closed(area_)) return fail("");
      return false;
    }
  }
  Regeneration r{area_, host_, m.fields, m.fills, table_, {}};
  for (size_t n = 0; n < d_.indexes.size(); ++n) r.index_files.push_back(index_host_path(d_, n));
  auto work = [&]() { return regenerate(wa_, r); };
  if (!exclusively(work, xb::pl("Błąd aktualizacj zbioru ") + table_ + ";")) return false;
  *must_build = true;
  return true;
}

bool Opener::indexes(bool must_build) {
  if (m_.N) return true;
  bool missing = false;
  for (size_t n = 0; n < d_.indexes.size(); ++n)
    if (!dbf::file_exists(index_host_path(d_, n))) missing = true;
  auto build = [&]() { return build_indexes(area(), d_); };
  if (m_.I || must_build || missing) {
    if (!exclusively(build, xb::pl("Błąd tworzenia indeksów zbioru ") + table_ + ";")) return false;
  }
  // The stored texts are compared before an index's key and FOR texts run.
  bool match = false;
  std::vector<std::string> kept;
  const bool shared = area().table()->shared();
  dbf::Status checked = open_indexes(area(), d_, &match, shared ? &kept : nullptr);
  if (!checked) {
    set_pending(checked);
    return fail(xb::pl("Błąd otwierania indeksów zbioru ") + table_ + ";");
  }
  if (match && kept.empty()) return true;
  if (match) return keep_or_rebuild();
  return rebuild_for_key();
}

bool Opener::rebuild_for_key() {
  area().clear_orders();
  auto build = [&]() { return build_indexes(area(), d_); };
  if (!exclusively(build, xb::pl("Błąd tworzenia indeksów zbioru ") + table_ + " (KLUCZ);")) return false;
  return orders_rebuilt();
}

bool Opener::orders_rebuilt() {
  if (dbf::Status s = open_indexes(area(), d_); !s) {
    set_pending(s);
    return fail(xb::pl("Błąd otwierania indeksów zbioru ") + table_ + " (KLUCZ);");
  }
  return true;
}

bool Opener::keep_or_rebuild() {
  area().clear_orders();
  if (!closed(area_)) return fail("");
  wa_.select(area_);
  const dbf::Status alone = wa_.use(area_, host_, d_.alias, dbf::OpenMode{false, false});
  if (alone) {
    if (dbf::Status s = build_indexes(area(), d_); !s) {
      set_pending(s);
      return fail(xb::pl("Błąd tworzenia indeksów zbioru ") + table_ + " (KLUCZ);");
    }
    if (!closed(area_) || !open_step(false)) return fail("");
    return orders_rebuilt();
  }
  if (!alone.is_sharing_violation()) {
    set_pending(alone, "DBUSEAREA");
    return fail("");
  }
  if (!open_step(false)) return fail("");
  bool match = false;
  std::vector<std::string> kept;
  if (dbf::Status s = open_indexes(area(), d_, &match, &kept); !s) {
    set_pending(s);
    return fail(xb::pl("Błąd otwierania indeksów zbioru ") + table_ + ";");
  }
  if (!match) return rebuild_for_key();
  tell_kept(kept);
  return true;
}

void Opener::tell_kept(const std::vector<std::string>& kept) {
  static std::set<std::string> told;
  if (kept.empty() || !told.insert(table_).second) return;
  std::string names;
  for (const std::string& k : kept) names += (names.empty() ? "" : ", ") + k;
  frame::log_note(xb::pl("Indeksy ") + names + xb::pl(" zbioru ") + table_ +
                  xb::pl(" zbudowane dla innych danych: do przebudowy"));
  if (m_.E) return;
  alert_button(xb::pl("Indeksy zbioru ") + table_ + xb::pl(" zbudowano dla innych rodzajów dokumentów.;") +
                   xb::pl("Zbiór jest otwarty na innym stanowisku: indeksy zostają bez zmian;") +
                   xb::pl("i nowe rodzaje nie są w nich widoczne do ich przebudowy,;") +
                   xb::pl("która nastąpi przy otwarciu zbioru przez jedno stanowisko."),
               xb::pl(kEnterButton));
}

bool Opener::run() {
  if (GETOPENMODE()) {
    int a = SELDICTSCAN(d_.number);
    if (a == 0) {
      a = FIRSTWORKAREA();
      SELDICTPUT(d_.number, a, d_.file);
    }
    d_.number = a;
  }
  if ((m_.R || m_.I) && !m_.X) m_.X = true;
  area_ = d_.number;
  if (wa_.area(area_) == nullptr) {  // no such work area: nothing to open or close
    if (!m_.E) alert_button(xb::pl("Próba otwarcia nieznanego zbioru !"), xb::pl("Naciśnij ENTER lub ESC"));
    return false;
  }
  BottomRow bottom;
  wa_.select(area_);
  table_ = d_.table_path();
  host_ = plat::resolve(table_);

  bool compared = false;
  if (m_.O && area().in_use() && upper(area().alias()) == upper(d_.alias) &&
      area_ <= kVerifiedSlots && g_verified[size_t(area_)] == table_ &&
      area().table()->shared() != wanted_exclusive()) {
    if (m_.C && !closed(area_)) return fail("");
    return true;
  }
  if (!d_.alias.empty()) {
    if (int other = wa_.find_alias(d_.alias); other != 0 && !closed(other)) return fail("");
  }
  if (!folder_free()) return fail("");
  if (!recover()) return false;
  bool must_build = false;
  if (!create_missing(&must_build)) return false;
  if (!open_step(wanted_exclusive())) return fail("");
  if (!check_structure(&compared, &must_build)) return false;
  if (!indexes(must_build)) return false;
  if (compared && area_ <= kVerifiedSlots) g_verified[size_t(area_)] = table_;
  if (m_.C && !closed(area_)) return fail("");
  wa_.select(area_);
  return true;
}

}  // namespace

ModeLetters ModeLetters::parse(std::string_view mode) {
  ModeLetters m;
  for (char ch : mode) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
      case 'X': m.X = true; break;
      case 'H': m.H = true; break;
      case 'O': m.O = true; break;
      case 'E': m.E = true; break;
      case 'L': m.L = true; break;
      case 'A': m.A = true; break;
      case 'P': m.P = true; break;
      case 'S': m.S = true; break;
      case 'T': m.T = true; break;
      case 'R': m.R = true; break;
      case 'I': m.I = true; break;
      case 'N': m.N = true; break;
      case 'C': m.C = true; break;
      default: break;
    }
  }
  if ((m.R || m.I) && !m.X) m.X = true;
  return m;
}

bool DBFOPEN(const TableDesc& desc, std::string_view mode) {
  Opener op(desc, ModeLetters::parse(mode));
  try {  // nothing of the engine's runtime errors reaches the caller
    xb::ScopedErrorHandler handler(xb::default_error_handler);
    if (op.run()) return true;
  } catch (const xb::ErrorBreak& e) {
    op.fail_with(e.error);
  }
  op.discard_created();
  return false;
}

bool DBFOPEN(const xb::Value& desc, std::string_view mode) {
  std::optional<TableDesc> d = from_value(desc, true);
  if (!d) {
    if (!ModeLetters::parse(mode).E)
      alert_button(xb::pl("Próba otwarcia nieznanego zbioru !"), xb::pl("Naciśnij ENTER lub ESC"));
    return false;
  }
  return DBFOPEN(*d, mode);
}

bool DBFOPENALL(const std::vector<TableDesc>& list, std::string_view mode) {
  for (const TableDesc& d : list)
    if (!DBFOPEN(d, mode)) return false;
  return true;
}

std::string ERRRETFILE(int area) {
  return area >= 1 && area < kVerifiedSlots ? g_verified[size_t(area)] : std::string();
}

void ERASECHECKED() {
  for (std::string& s : g_verified) s.clear();
}

std::string failure_text(const dbf::Status& s) {
  std::string text = s.description();
  if (!s.file().empty() && text.find(s.file()) == std::string::npos) text += " " + s.file();
  return text + dos_text(s.os_code());
}

void set_open_guard(OpenGuard guard) { open_guard() = std::move(guard); }

}  // namespace tables
