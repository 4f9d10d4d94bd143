// The FK maintenance menu as users run it, entry by entry, on the demo
// generator's books, in one run beside what each entry is held to:
//   checks   the menu routine itself (K_STR1, K_STR2, K_STR3, K_SP2, K_SP3,
//            DUPKSO "Kontrola", the generator's own check of the books)
//            beside `cat` of the table files it reads; goal 2x (DUPKSO,
//            which builds the card's six indexes, beside `cat` plus
//            SQLite's CREATE INDEX of the same keys; the generator's check
//            3x);
//   repairs  OBSL_ZB "I" and "R" on OBRROCZ (and on all tables), SORT_ZB
//            of OBRROCZ, OBRMC and KSO, PACK of OBRROCZ, NALKSO,
//            REPOZABILANS beside `cp` of the table files they rewrite with
//            an fsync of the copy (a
//            plain read for those they only read) plus SQLite's bulk
//            CREATE INDEX of the same keys (NALKSO builds the indexes of the
//            card and of both turnover tables when it opens them, and the
//            new card's); goal 3x;
//   the bulk build of one index on KONTO+MM of OBRROCZ beside SQLite's
//            CREATE INDEX on (konto, mm), on every core the benchmark was
//            started on and on the first two of them; goal 0.4x.
// SQLite runs as it ships: its rollback journal, each commit synced (as
// the engine's rewrites and builds sync at their end), its temporary data
// in files.
// Each entry runs with SET EXCLUSIVE OFF (shared use: the tables a routine
// opens without asking for exclusive use are opened shared) and ON; the
// repairs ask for exclusive use themselves.  The routines are called by
// their names as the menu calls them, on the headless console with the
// keys a user presses; the dialogs that go through MYALERT are answered as
// a user answers them (run the work, no print) and their texts are listed
// at the end.  The progress lines (standard error) give each entry's
// processor seconds (user and system, every thread) beside its time.
// Memory is the peak of the process's own memory (anonymous
// pages, no mapped table file) while the entry runs.
//
// Every entry that rewrites a table starts from the books as generated:
// the table's files are put back (untimed) from links made before.
//
// Usage: menu_bench [postings] [accounts] [folder] [--reps=N] [--only=a,b] [--all]
//        (default 1,000,000 postings, 100,000 accounts whatever the
//        postings, a temporary folder; best of --reps runs, default 3 below
//        3,000,000 postings and 1 from there on; --only runs the entries
//        whose names start with one of the texts; --all adds OBSL_ZB on all
//        tables)
//        ZV_BENCH_SQLITE_DIR: the folder of SQLite's copy of the books (default
//        the books' folder), for a machine short of disk room
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_books.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "dbf/driver.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "tools/fkbooks/books.h"
#include "tools/fkbooks/table_in.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::fail;
using bench::since;
using bench::sq;
using xb::Value;
namespace fs = std::filesystem;

// Runs `argv` (a program found on PATH) with its output to /dev/null;
// ends the run when it fails.
void run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) fail(argv[0]);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(argv[0]);
}

// `cat` of the files.
void cat(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"cat"};
  args.insert(args.end(), files.begin(), files.end());
  run_program(args);
}

// `cp` of each file beside itself, the copy flushed to the disk, then
// removed (untimed).
double cp_sync(const std::vector<std::string>& files) {
  double t = 0;
  for (const std::string& f : files) {
    const std::string to = f + ".cp";
    const auto t0 = Clock::now();
    run_program({"cp", f, to});
    const int fd = ::open(to.c_str(), O_RDWR);
    if (fd < 0 || ::fsync(fd) != 0) fail("fsync");
    ::close(fd);
    t += since(t0);
    fs::remove(to);
  }
  return t;
}

// The files of `folder` (and below it with `deep`) whose names end in
// `ext`, largest first.
std::vector<std::string> files_of(const std::string& folder, const std::string& ext, bool deep) {
  std::vector<std::string> out;
  auto take = [&](const fs::directory_entry& e) {
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path().string());
  };
  if (deep)
    for (const auto& e : fs::recursive_directory_iterator(folder)) take(e);
  else
    for (const auto& e : fs::directory_iterator(folder)) take(e);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  return out;
}

// The table file and index files of `stem` in `folder` (file names only).
std::vector<std::string> table_files(const std::string& folder, const std::string& stem) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const std::string ext = e.path().extension().string();
    if (name.rfind(stem, 0) == 0 && (name == stem + ".DBF" || name == stem + ".DBT" || ext == ".NTX"))
      out.push_back(name);
  }
  return out;
}

// SQLite's copy of the books (loaded untimed) and its bulk index builds.
class Sql {
 public:
  explicit Sql(const std::string& dir, const std::string& ledger)
      : path_((std::getenv("ZV_BENCH_SQLITE_DIR") ? std::string(std::getenv("ZV_BENCH_SQLITE_DIR")) : dir) +
              "/menu.sqlite") {
    fs::remove(path_);
    sqlite3_open(path_.c_str(), &db_);
    // SQLite as it ships (journal, syncs, temporary data in files): the
    // reference a user of it gets.
    const char* turnover_cols =
        "(konto TEXT, mm TEXT, data_k TEXT, dziennik TEXT, lp TEXT, nrdow TEXT, nr_poz TEXT, kol_poz TEXT)";
    sq(db_, (std::string("CREATE TABLE obrrocz") + turnover_cols).c_str());
    sq(db_, (std::string("CREATE TABLE obrmc") + turnover_cols).c_str());
    sq(db_, "CREATE TABLE kso(konto TEXT, nazwa TEXT, pozabilans TEXT)");
    sq(db_, "CREATE TABLE rozlicz(konto TEXT, faktura TEXT, rrmm TEXT, nrdow TEXT)");
    sq(db_, "BEGIN");
    const std::vector<bench::Column> turnover = {{"KONTO"}, {"MM"},     {"DATA_K"}, {"DZIENNIK"},
                                                 {"LP"},    {"NRDOW"}, {"NR_POZ"}, {"KOL_POZ"}};
    bench::load_table(db_, "obrrocz", {ledger + "OBRROCZ.DBF"}, turnover);
    bench::load_table(db_, "obrmc", {ledger + "OBRMC.DBF"}, turnover);
    bench::load_table(db_, "kso", {ledger + "KSO.DBF"}, {{"KONTO"}, {"NAZWA"}, {"POZABILANS"}});
    if (fs::exists(ledger + "ROZLICZ.DBF"))
      bench::load_table(db_, "rozlicz", {ledger + "ROZLICZ.DBF"}, {{"KONTO"}, {"FAKTURA"}, {"RRMM"}, {"NRDOW"}});
    sq(db_, "COMMIT");
  }
  ~Sql() {
    sqlite3_close(db_);
    fs::remove(path_);
  }
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  // The catalogue's index keys of table `t` ("kso", "obrrocz", "obrmc",
  // "rozlicz") as SQLite indexes.
  static std::vector<std::string> keys(const std::string& t) {
    if (t == "kso")
      return {"(konto)",
              "(upper(nazwa))",
              "(konto) WHERE pozabilans <> 'T'",
              "(upper(nazwa)) WHERE pozabilans <> 'T'",
              "(konto) WHERE pozabilans = 'T'",
              "(upper(nazwa)) WHERE pozabilans = 'T'"};
    if (t == "rozlicz") return {"(konto, faktura, rrmm, nrdow)"};
    std::vector<std::string> k = {"(konto, mm, data_k, dziennik, lp)", "(mm, nrdow, nr_poz, kol_poz)",
                                  "(mm, dziennik, lp, kol_poz)"};
    if (t == "obrrocz") k.push_back("(dziennik, mm, lp, kol_poz)");
    return k;
  }
  // Seconds of CREATE INDEX of every index of the tables (dropped again).
  double build(const std::vector<std::string>& tables) {
    std::string create, drop;
    int n = 0;
    for (const std::string& t : tables)
      for (const std::string& k : keys(t)) {
        const std::string name = "i" + std::to_string(++n);
        create += "CREATE INDEX " + name + " ON " + t + k + ";";
        drop += "DROP INDEX " + name + ";";
      }
    const auto t0 = Clock::now();
    sq(db_, create.c_str());
    const double s = since(t0);
    sq(db_, drop.c_str());
    return s;
  }
  double run(const char* sql, const char* undo) {
    const auto t0 = Clock::now();
    sq(db_, sql);
    const double s = since(t0);
    sq(db_, undo);
    return s;
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// The cores the benchmark was started on (taskset), or the first two of
// them: never a core outside them, so that pinned runs compare like with
// like.
const cpu_set_t& given_cores() {
  static const cpu_set_t given = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_SET(0, &set);
    return set;
  }();
  return given;
}

void use_cores(int n) {
  cpu_set_t set = given_cores();
  if (n > 0) {
    CPU_ZERO(&set);
    for (int i = 0, taken = 0; i < CPU_SETSIZE && taken < n; ++i)
      if (CPU_ISSET(i, &given_cores())) {
        CPU_SET(i, &set);
        ++taken;
      }
  }
  sched_setaffinity(0, sizeof set, &set);
}

// In a key script: a second passes before the next key.
constexpr int kPause = INT_MIN;

// Processor seconds of the process so far (user and system, every thread):
// what an entry did, apart from what it waited for.
double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The floor of the generator's check: what it cannot leave out besides
// `cat` of its files.  Every table it reads in each year's folder (the
// ledger's, then each archived year's on a thread of its own beside it, as
// the check runs them) opened as the check opens it (read-only, shared),
// read in file order in the check's blocks on the check's threads, and in
// every record not deleted the fields the check reads taken: the texts
// (accounts, the posting's month, document, item, column, LP, journal,
// TRANS, STR, the cost account) hashed, the amounts (WARTOSC, the card's BOWN, BOMA and monthly
// sums) parsed.  No look-up of an account, no sum, no gathering by posting,
// no comparison.
double check_floor_pass(const fkbooks::Folders& folders) {
  static const std::vector<std::string> texts = {"KONTO", "MM",       "NRDOW", "NR_POZ", "KOL_POZ",
                                                 "LP",    "DZIENNIK", "TRANS", "POZABILANS", "STR", "KONTO4"};
  std::atomic<uint64_t> folded{0};
  auto year = [&folded](const std::string& dir) {
    for (const char* name : {"DEFPLK.DBF", "KSO.DBF", "OBRROCZ.DBF", "OBRMC.DBF", "RDZIENN.DBF", "ROZLICZ.DBF",
                             "KOSZTY.DBF"}) {
      if (!fs::exists(dir + name)) continue;
      fkbooks::TableIn t;
      std::string error;
      if (!t.open(dir + name, &error)) fail(error.c_str());
      std::vector<fkbooks::Span> text;
      std::vector<std::pair<fkbooks::Span, int>> amounts;
      for (const std::string& f : texts)
        if (t.field(f)) text.push_back(t.span(f));
      if (const dbf::Field* f = t.field("WARTOSC")) amounts.push_back({t.span("WARTOSC"), f->dec()});
      if (std::strcmp(name, "KSO.DBF") == 0) {
        std::vector<std::string> sums = {"BOWN", "BOMA"};
        for (int m = 1; m <= 13; ++m)
          for (const char* side : {"WN", "MA"}) sums.push_back(side + std::string(m < 10 ? "0" : "") + std::to_string(m));
        for (const std::string& n : sums)
          if (const dbf::Field* f = t.field(n)) amounts.push_back({t.span(n), f->dec()});
      }
      const uint32_t rl = t.record_len();
      if (!t.each_block(fkbooks::scan_threads(), &error, [&](uint32_t, uint32_t n, const char* recs) {
            uint64_t h = 0;
            for (uint32_t i = 0; i < n; ++i) {
              const char* rec = recs + size_t(i) * rl;
              if (rec[0] == '*') continue;
              for (const fkbooks::Span& s : text) h += fkbooks::hash_bytes(s.of(rec));
              for (const auto& [s, dec] : amounts) h += uint64_t(fkbooks::TableIn::cents_of(s.of(rec), dec));
            }
            folded.fetch_add(h, std::memory_order_relaxed);
          }))
        fail(error.c_str());
    }
  };
  std::vector<std::string> years;
  if (fs::exists(folders.archive))
    for (const fs::directory_entry& e : fs::directory_iterator(folders.archive))
      if (e.is_directory()) years.push_back(e.path().string() + "/");
  std::sort(years.begin(), years.end());
  const auto t0 = Clock::now();
  std::thread archived([&] {
    for (const std::string& y : years) year(y);
  });
  year(folders.ledger);
  archived.join();
  const double s = since(t0);
  if (folded.load() == 0) fail("check floor: nothing read");
  return s;
}

struct Row {
  std::string entry, mode;
  double time = 0, ref = 0;
  std::string ref_what;
  long own_mib = 0;
  long rss_mib = 0;  // peak resident, the mapped table's pages included
  double goal = 0;
  double floor = 0;  // the least any program doing the same reads needs (0: not measured)
};

}  // namespace

int main(int argc, char** argv) {
  const auto start = Clock::now();
  int reps = 0;
  bool all = false;
  std::vector<std::string> only;
  std::vector<char*> pos = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (std::strncmp(argv[i], "--reps=", 7) == 0) {
      reps = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
      std::string list = argv[i] + 7;
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) only.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      pos.push_back(argv[i]);
    }
  }
  bench::FkBooks books(int(pos.size()), pos.data(), "menu_bench");
  if (reps <= 0) reps = books.postings() >= 3000000 ? 1 : 3;
  const std::string& dir = books.dir();
  const std::string& ledger = books.ledger();
  con::HeadlessBackend& keys = books.session().input();

  // The dialogs that go through MYALERT: the work is run ("Kontrola",
  // "Wykonanie"), nothing printed; the texts are kept.
  std::vector<std::string> said;
  xb::routines::define("MYALERT", [&said](xb::Args a) {
    const std::string text = xb::arg(a, 0).str_or();
    if (std::find(said.begin(), said.end(), text) == said.end()) said.push_back(text);
    return Value(text.rfind("Funkcja", 0) == 0 ? 1 : 0);
  });

  const auto sql_start = Clock::now();
  Sql sql(dir, ledger);
  std::fprintf(stderr, "SQLite loaded in %.0f s\n", since(sql_start));

  // The generated files of every table a repair rewrites, kept as links.
  const std::string saved = dir + "/generated/";
  fs::create_directories(saved);
  const std::vector<std::string> stems = {"KSO", "OBRROCZ", "OBRMC", "ROZLICZ", "KOSZTY", "RDZIENN", "KONTAP",
                                          "DEFPLK"};
  std::vector<std::string> generated;
  for (const std::string& s : stems)
    for (const std::string& f : table_files(ledger, s)) generated.push_back(f);
  for (const std::string& f : generated) fs::create_hard_link(ledger + f, saved + f);
  auto restore = [&] {
    for (const fs::directory_entry& e : fs::directory_iterator(ledger)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".NTX" || ext == ".DBF" || ext == ".DBT") {
        const std::string name = e.path().filename().string();
        if (std::find(generated.begin(), generated.end(), name) == generated.end() &&
            std::find(stems.begin(), stems.end(), e.path().stem().string()) != stems.end())
          fs::remove(e.path());
      }
    }
    for (const std::string& f : generated) {
      fs::remove(ledger + f);
      fs::create_hard_link(saved + f, ledger + f);
    }
  };

  const std::vector<std::string> ledger_tables = files_of(ledger, ".DBF", false);
  auto in_ledger = [&](std::vector<std::string> names) {
    for (std::string& n : names) n = ledger + n;
    return names;
  };

  std::vector<Row> rows;
  auto wanted = [&](const std::string& name) {
    if (only.empty()) return true;
    for (const std::string& o : only)
      if (name.rfind(o, 0) == 0) return true;
    return false;
  };
  // One entry: `work` in each mode, best of `reps`, each run after
  // `before` (untimed); its reference best of `reps` too.
  auto entry = [&](const std::string& name, const std::vector<int>& script, const std::function<void()>& work,
                   const std::function<double()>& reference, const std::string& ref_what, double goal,
                   const std::function<void()>& before = {}, const std::function<double()>& floor_of = {}) {
    if (!wanted(name)) return;
    // What the books' making and the repairs before wrote reaches the disk
    // first (untimed): users run the maintenance on books at rest, and the
    // write-back would otherwise share the cores with the first runs.
    ::sync();
    double ref = 1e9, floor = floor_of ? 1e9 : 0;
    std::vector<double> refs;
    for (int i = 0; i < reps; ++i) {
      refs.push_back(reference());
      ref = std::min(ref, refs.back());
    }
    std::sort(refs.begin(), refs.end());
    for (int i = 0; floor_of && i < reps; ++i) floor = std::min(floor, floor_of());
    // The two modes take turns, the first of them changing from run to run:
    // the first run after the reference pays for what the reference left
    // behind (0.1-0.5 s more processor time for the NTX build at a million
    // postings, whichever mode ran first), which a fixed order would put on
    // one mode alone.  Best of the runs; every run's time kept for the
    // min-median-max on the progress line.
    struct Mode {
      double best = 1e9, cpu = 1e9;
      long own = 0, rss = 0;
      std::vector<double> times;
    } modes[2];
    for (int i = 0; i < reps; ++i) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool exclusive = (turn + i) % 2 == 1;
        xb::settings().exclusive = exclusive;
        Mode& m = modes[exclusive ? 1 : 0];
        if (before) before();
        for (int k : script) k == kPause ? keys.pause(1) : keys.key(k);
        // What SQLite's references freed goes back to the system first, so
        // that the entry's own memory is its own.
        ::malloc_trim(0);
        bench::StepMemory memory;
        const double c0 = cpu_seconds();
        const auto t0 = Clock::now();
        try {
          work();
        } catch (const con::ScriptEnded&) {
          std::fprintf(stderr, "%s: the routine wanted more keys\n", name.c_str());
          std::exit(1);
        }
        m.times.push_back(since(t0));
        m.best = std::min(m.best, m.times.back());
        m.cpu = std::min(m.cpu, cpu_seconds() - c0);
        const std::pair<long, long> mem = memory.stop();
        m.rss = std::max(m.rss, mem.first);
        m.own = std::max(m.own, mem.second);
        tables::DBCLOSEANY();
        if (keys.pending() != 0) {
          std::fprintf(stderr, "%s: %zu keys left unread\n", name.c_str(), keys.pending());
          std::exit(1);
        }
      }
    }
    for (const bool exclusive : {false, true}) {
      Mode& m = modes[exclusive ? 1 : 0];
      std::sort(m.times.begin(), m.times.end());
      rows.push_back({name, exclusive ? "exclusive" : "shared", m.best, ref, ref_what, m.own, m.rss, goal, floor});
      std::fprintf(stderr,
                   "%-28s %-9s %8.3f s  ref %8.3f s  %5.2fx (runs %.3f-%.3f-%.3f s, ref %.3f-%.3f-%.3f s)  own %ld MiB"
                   "  resident %ld MiB  processor %.3f s  (%.0f s)\n",
                   name.c_str(), rows.back().mode.c_str(), m.best, ref, m.best / ref, m.times.front(),
                   m.times[m.times.size() / 2], m.times.back(), refs.front(), refs[refs.size() / 2], refs.back(),
                   m.own, m.rss, m.cpu, since(start));
    }
    xb::settings().exclusive = true;
  };
  auto call = [](const char* routine, std::vector<Value> args = {}) {
    return [routine, args] {
      std::vector<Value> a = args;
      xb::routines::call(xb::RoutineName::held(routine), xb::Args(a.data(), a.size()));
    };
  };
  const std::vector<int> enter = {con::K_ENTER}, esc = {con::K_ESC}, none = {};
  // K_STR3 looks for Esc while it walks (Esc waiting there stops the walk):
  // a pause first, so that its Esc answers the destination menu after it.
  const std::vector<int> walk_then_esc = {kPause, con::K_ESC};

  // --- checks -------------------------------------------------------------
  const std::vector<std::string> kso = in_ledger({"KSO.DBF"}), obrmc = in_ledger({"OBRMC.DBF"}),
                                 obrrocz = in_ledger({"OBRROCZ.DBF"});
  auto cat_of = [](std::vector<std::string> files) {
    return [files] {
      const auto t0 = Clock::now();
      cat(files);
      return since(t0);
    };
  };
  // The floor of a check: `cat` of its tables and opening them as the
  // routine opens them (shared: the index headers read, the first visible
  // record found in index order past the deleted ones), then closing them.
  auto cat_and_open = [&](std::vector<std::string> files, std::vector<const char*> openers) {
    return [files, openers, &call] {
      const bool was = xb::settings().exclusive;
      xb::settings().exclusive = false;
      const auto t0 = Clock::now();
      cat(files);
      for (const char* o : openers) call(o)();
      tables::DBCLOSEANY();
      const double s = since(t0);
      xb::settings().exclusive = was;
      return s;
    };
  };
  const std::vector<std::string> sp2 = in_ledger({"KSO.DBF", "OBRROCZ.DBF", "OBRMC.DBF"});
  entry("K_STR1", none, call("K_STR1"), cat_of(kso), "cat", 2, {}, cat_and_open(kso, {"OPENKSO"}));
  entry("K_STR2", none, call("K_STR2"), cat_of(obrmc), "cat", 2, {}, cat_and_open(obrmc, {"OPENOM"}));
  entry("K_STR3", walk_then_esc, call("K_STR3"), cat_of(obrrocz), "cat", 2, {}, cat_and_open(obrrocz, {"OPENOR"}));
  entry("K_SP2", none, call("K_SP2"), cat_of(sp2), "cat", 2, {}, cat_and_open(sp2, {"OPENKSO", "OPENOR", "OPENOM"}));
  entry("K_SP3", esc, call("K_SP3"), cat_of(in_ledger({"OBRROCZ.DBF", "OBRMC.DBF", "RDZIENN.DBF"})), "cat", 2);
  entry("DUPKSO", none, call("DUPKSO"), [&] { return cat_of(kso)() + sql.build({"kso"}); }, "cat+SQLite idx", 2);

  // --- repairs ------------------------------------------------------------
  // OBSL_ZB: "4. Zbiór OBRROCZ" (the largest table; "W. Wszystkie zbiory"
  // with --all, which needs room for a second copy of the whole books),
  // then "0. Powrót".
  const std::vector<std::string> big = {"kso", "obrrocz", "obrmc", "rozlicz"};
  if (all) {
    const std::vector<int> all_tables = {con::K_PGDN, con::K_ENTER, con::K_ESC};
    entry("OBSL_ZB I (all tables)", all_tables, call("OBSL_ZB", {Value("I")}),
          [&] { return cat_of(ledger_tables)() + sql.build(big); }, "cat+SQLite idx", 3, restore);
    entry("OBSL_ZB R (all tables)", all_tables, call("OBSL_ZB", {Value("R")}),
          [&] { return cp_sync(ledger_tables) + sql.build(big); }, "cp+fsync+SQLite idx", 3, restore);
  }
  const std::vector<int> fourth = {con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_ENTER, con::K_ESC};
  entry("OBSL_ZB I OBRROCZ", fourth, call("OBSL_ZB", {Value("I")}),
        [&] { return cat_of(obrrocz)() + sql.build({"obrrocz"}); }, "cat+SQLite idx", 3, restore);
  entry("OBSL_ZB R OBRROCZ", fourth, call("OBSL_ZB", {Value("R")}),
        [&] { return cp_sync(obrrocz) + sql.build({"obrrocz"}); }, "cp+fsync+SQLite idx", 3, restore);
  for (const char* t : {"OBRROCZ", "OBRMC", "KSO"}) {
    std::string lower = t;
    for (char& ch : lower) ch = char(std::tolower(ch));
    entry(std::string("SORT_ZB ") + t, none, call("SORT_ZB", {Value(t)}),
          [&, lower, t] { return cp_sync(in_ledger({std::string(t) + ".DBF"})) + sql.build({lower}); },
          "cp+fsync+SQLite idx", 3, restore);
  }
  entry(
      "PACK OBRROCZ", none,
      [&] {
        if (!fk::OPENOR({}, "X")) fail("OBRROCZ");
        bench::check(fk::area_of("OBRROCZ")->pack(), "PACK");
      },
      [&] { return cp_sync(obrrocz) + sql.build({"obrrocz"}); }, "cp+fsync+SQLite idx", 3, restore);
  // NALKSO opens the card and both turnover tables with their indexes
  // built anew, then writes the new card and builds its indexes.
  entry("NALKSO", none, call("NALKSO"),
        [&] {
          return cat_of(in_ledger({"OBRROCZ.DBF", "OBRMC.DBF"}))() + cp_sync(kso) +
                 sql.build({"kso", "obrrocz", "obrmc", "kso"});
        },
        "cat+cp+fsync+SQLite idx", 3, restore);
  entry("REPOZABILANS", none, call("REPOZABILANS"), [&] { return cp_sync(kso) + sql.build({"kso"}); },
        "cp+fsync+SQLite idx", 3, restore);
  restore();

  // --- the bulk build of one index ----------------------------------------
  for (const int cores : {0, 2}) {
    const std::string name = std::string("NTX build KONTO+MM, ") + (cores ? "2 cores" : "given cores");
    use_cores(cores);
    const std::string file = ledger + "KONTOMM.NTX";
    entry(
        name, none,
        [&] {
          if (!fk::OPENOR()) fail("OBRROCZ");
          dbf::IndexSpec spec;
          spec.file = file;
          spec.key = "KONTO+MM";
          bench::check(fk::area_of("OBRROCZ")->create_order(spec, false), "KONTO+MM");
          tables::DBCLOSEANY();
          fs::remove(file);
        },
        [&] { return sql.run("CREATE INDEX km ON obrrocz(konto, mm)", "DROP INDEX km"); },
        "SQLite CREATE INDEX", 0.4);
    use_cores(0);
  }

  // The generator's check last: it runs on several threads, and what
  // their allocation arenas keep of the memory they freed would count as
  // the own memory of every entry after it (the tool runs the check in a
  // process of its own).
  {
    const fkbooks::Folders folders{ledger, ledger, dir + "/ARCH/"};
    std::vector<std::string> all = files_of(ledger, ".DBF", false);
    for (const std::string& f : files_of(dir + "/ARCH/", ".DBF", true)) all.push_back(f);
    entry(
        "fkbooks --check", none,
        [&] {
          std::vector<fkbooks::Finding> findings;
          std::string error;
          if (!fkbooks::check_books(folders, &findings, &error)) fail("fkbooks check");
          if (!findings.empty()) fail("fkbooks check: findings on sound books");
        },
        cat_of(all), "cat", 3, {}, [&, all] { return cat_of(all)() + check_floor_pass(folders); });
  }

  std::printf("\n%llu postings; best of %d; own: peak of the process's own memory (no mapped file) in MiB;"
              " RSS: peak resident (mapped table pages included) in MiB\n",
              (unsigned long long)books.postings(), reps);
  std::printf("%-28s %-9s %9s %9s %-24s %7s %6s %5s %6s\n", "entry", "mode", "time s", "ref s", "reference", "ratio",
              "goal", "own", "RSS");
  for (const Row& r : rows) {
    std::printf("%-28s %-9s %9.3f %9.3f %-24s %6.2fx %5.1fx %5ld %6ld %s\n", r.entry.c_str(), r.mode.c_str(), r.time,
                r.ref, r.ref_what.c_str(), r.time / r.ref, r.goal, r.own_mib, r.rss_mib,
                r.time <= r.goal * r.ref ? "met" : "NOT met");
    if (r.floor > 0)
      std::printf("%-28s %-9s %9s %9.3f %-24s %6.2fx\n", "", "", "floor:", r.floor, "least the reads need",
                  r.time / r.floor);
  }
  std::printf("\nwhat the entries said:\n");
  for (const std::string& s : said) std::printf("  %s\n", xb::cp852_to_utf8(s).c_str());
  std::printf("whole run %.0f s, peak resident %ld MiB\n", since(start), bench::peak_rss_mb());
  return 0;
}
