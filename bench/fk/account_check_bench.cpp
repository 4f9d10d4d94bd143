// The account checks on a register of N accounts (default 100,000) whose
// every synthetic takes its analytic code from one dictionary of N codes,
// in one run:
//   engine   per account F_KONO (a new account: bad characters, duplicate
//            seek), KONTR_KONT (declarations, definition and code seeks)
//            and SPR_KSO (register seek) on indexed DBF tables;
//   SQLite   the same look-ups per account with prepared statements on
//            tables indexed the same way;
//   plain    a sequential read of KSO.DBF.
// Usage: account_check_bench [accounts] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/bench_util.h"
#include "dbf/driver.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/chart_check.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using bench::sq;
using xb::Value;

// Always five digits and wraps at 100000: i=123456 gives "23456". With more than 100000 accounts,
// codes therefore repeat.
std::string code(long i) {
  char b[16];
  std::snprintf(b, sizeof b, "%05ld", i % 100000);
  return b;
}
std::string synt(long i) {
  char b[8];
  std::snprintf(b, sizeof b, "%03ld", i % 1000);
  return b;
}
// 3+5+5 = 13 characters, the KONTO width and the DL_K value. For example, i=1234 gives
// "234"+"01234"+"00000" = "2340123400000".
std::string account(long i) { return synt(i) + code(i) + "00000"; }
// Differs from account(i) only in the last digit (00001 against 00000), so it is never present in
// KSO.
std::string fresh(long i) { return synt(i) + code(i) + "00001"; }

// Creates the DBF under dir, opens it in area n under alias and returns that area; any failure
// goes through check.
dbf::WorkArea& make(dbf::WorkAreas& areas, int n, const std::string& dir, const char* alias,
                    const std::vector<dbf::FieldDef>& fields) {
  const std::string path = dir + "/" + alias + ".DBF";
  check(dbf::Table::create(path, fields), "create");
  check(areas.use(n, path, alias, dbf::OpenMode{false, false}), "use");
  return *areas.area(n);
}
// Builds an NTX order on the key expression, in a file under dir.
void index(dbf::WorkArea& a, const std::string& dir, const char* file, const char* key) {
  dbf::IndexSpec spec;
  spec.file = dir + "/" + file;
  spec.key = key;
  check(a.create_order(spec), "index");
}

}  // namespace

int main(int argc, char** argv) {
  // The optional second argument is the folder, read by work_dir.
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::string dir = bench::work_dir(argc, argv, "account_check_bench");
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  ntx::install_ntx();
  // DL_K is 13, the length of account(); MEMSYNT is 3, the length of synt(). All three are set
  // before any table is built or any check runs.
  xb::memvar::make_public("DL_K") = Value(13);
  xb::memvar::make_public("MEMSYNT") = Value(3);
  xb::memvar::make_public("MEMKSO") = Value(true);
  auto t0 = Clock::now();
  dbf::WorkAreas areas;
  areas.install();
  dbf::WorkArea& kso = make(areas, 131, dir, "KSO", {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 40, 0}});
  dbf::WorkArea& chart = make(areas, 122, dir, "DEFPLK", {{"KONTO", 'C', 13, 0}, {"STRUKT", 'C', 17, 0}});
  dbf::WorkArea& def = make(areas, 148, dir, "SLOWDEF",
                            {{"IDENT", 'C', 10, 0}, {"SLOWNIK", 'C', 8, 0}, {"DLUG", 'N', 2, 0}});
  dbf::WorkArea& spec = make(areas, 149, dir, "SLOWSPEC",
                             {{"SYNT", 'C', 4, 0}, {"SLOWNIK", 'C', 8, 0}, {"POZPOCZ", 'N', 2, 0},
                              {"DLUG", 'N', 2, 0}, {"JESTS", 'L', 1, 0}, {"KONTROLA", 'L', 1, 0}});
  dbf::WorkArea& dict = make(areas, 147, dir, "SLOWNIKI", {{"IDENT", 'C', 10, 0}, {"SUBKONTO", 'C', 10, 0}});
  // KSO gets n accounts and SLOWNIKI n entries under ident KLIENCI. Past 100000 accounts, SLOWNIKI
  // holds duplicate codes.
  for (long i = 0; i < n; ++i) {
    check(kso.append_blank(), "append");
    check(kso.put(0, Value(account(i))), "put");
    check(dict.append_blank(), "append");
    check(dict.put(0, Value("KLIENCI")), "put");
    check(dict.put(1, Value(code(i))), "put");
  }
  // Each of the 1000 synthetics gets a chart row and one spec: dictionary KL, starting at position
  // 4, with JESTS and KONTROLA true. DLUG (field 3) is left blank.
  for (long s = 0; s < 1000; ++s) {
    check(chart.append_blank(), "append");
    check(chart.put(0, Value(synt(s))), "put");
    check(spec.append_blank(), "append");
    check(spec.put(0, Value(synt(s))), "put");
    check(spec.put(1, Value("KL")), "put");
    check(spec.put(2, Value(4)), "put");
    check(spec.put(4, Value(true)), "put");
    check(spec.put(5, Value(true)), "put");
  }
  // The single definition maps KL to KLIENCI with length 5. The code therefore sits at positions
  // 4..8 of an account: "2340123400000" yields "01234".
  check(def.append_blank(), "append");
  check(def.put(0, Value("KLIENCI")), "put");
  check(def.put(1, Value("KL")), "put");
  check(def.put(2, Value(5)), "put");
  // All appends are committed before the indexes are built over them.
  for (dbf::WorkArea* a : {&kso, &chart, &def, &spec, &dict}) check(a->commit(), "commit");
  index(kso, dir, "KSO.NTX", "KONTO");
  index(chart, dir, "DEFPLK1.NTX", "KONTO");
  index(def, dir, "SLOWDEF1.NTX", "UPPER(IDENT)");
  index(def, dir, "SLOWDEF2.NTX", "UPPER(SLOWNIK)");
  index(spec, dir, "SLOWSPE1.NTX", "SYNT+STR(POZPOCZ,2,0)");
  index(dict, dir, "SLOWNIK1.NTX", "UPPER(IDENT)+SUBKONTO");
  // Order 1 is the first index created on each area; SLOWDEF1 (UPPER(IDENT)) is the one made
  // active for def.
  for (dbf::WorkArea* a : {&kso, &chart, &def, &spec, &dict}) check(a->set_order(1), "order");

  const std::string sqlite_path = dir + "/checks.sqlite";
  // Removed first so that each run starts from an empty database.
  std::filesystem::remove(sqlite_path);
  sqlite3* db = nullptr;
  sqlite3_open(sqlite_path.c_str(), &db);
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  // The tables and keys mirror the NTX orders: kso by konto, slowspec by (synt, pozpocz), slowdef
  // by slownik, slowniki by (ident, subkonto).
  sq(db, "CREATE TABLE kso(konto TEXT PRIMARY KEY, nazwa TEXT);"
         "CREATE TABLE slowspec(synt TEXT, slownik TEXT, pozpocz INT, kontrola INT);"
         "CREATE INDEX slowspec_synt ON slowspec(synt, pozpocz);"
         "CREATE TABLE slowdef(slownik TEXT PRIMARY KEY, ident TEXT, dlug INT);"
         "CREATE TABLE slowniki(ident TEXT, subkonto TEXT, PRIMARY KEY(ident, subkonto));");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO kso VALUES(?, '')", -1, &ins, nullptr);
  for (long i = 0; i < n; ++i) {
    std::string k = account(i);
    sqlite3_bind_text(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  // OR IGNORE, because repeated codes (when n > 100000) would violate the primary key.
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO slowniki VALUES('KLIENCI', ?)", -1, &ins, nullptr);
  for (long i = 0; i < n; ++i) {
    std::string k = code(i);
    sqlite3_bind_text(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO slowspec VALUES(?, 'KL', 4, 1)", -1, &ins, nullptr);
  for (long s = 0; s < 1000; ++s) {
    std::string k = synt(s);
    sqlite3_bind_text(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "INSERT INTO slowdef VALUES('KL', 'KLIENCI', 5)");
  sq(db, "COMMIT");
  std::printf("setup: %ld accounts, %ld codes in %.1f s\n", n, n, since(t0));

  // --- engine ------------------------------------------------------------------
  double engine_s = 1e9;
  // Collects the results of all three checks; with every account valid the expected total is 3*n.
  // Only the fastest of the three runs is kept.
  long good = 0;
  for (int run = 0; run < 3; ++run) {
    good = 0;
    auto t = Clock::now();
    for (long i = 0; i < n; ++i) {
      // Area 131 (KSO) is selected again before every account.
      areas.select_number(131);
      std::string typed = fresh(i);
      good += fk::F_KONO(typed, 13, 1);
      good += fk::KONTR_KONT(false, account(i));
      good += fk::SPR_KSO(account(i), -1, 0, nullptr);
    }
    engine_s = std::min(engine_s, since(t));
  }

  // --- SQLite ------------------------------------------------------------------
  sqlite3_stmt *in_kso = nullptr, *specs = nullptr, *defn = nullptr, *entry = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM kso WHERE konto = ?", -1, &in_kso, nullptr);
  sqlite3_prepare_v2(db, "SELECT slownik, pozpocz FROM slowspec WHERE synt = ? AND kontrola ORDER BY pozpocz", -1,
                     &specs, nullptr);
  sqlite3_prepare_v2(db, "SELECT ident, dlug FROM slowdef WHERE slownik = ?", -1, &defn, nullptr);
  sqlite3_prepare_v2(db, "SELECT 1 FROM slowniki WHERE ident = ? AND subkonto = ?", -1, &entry, nullptr);
  // One step, then reset, so the statement can run again; its bindings stay until the next bind.
  auto exists = [](sqlite3_stmt* st) {
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return row;
  };
  double sqlite_s = 1e9;
  long sq_good = 0;
  for (int run = 0; run < 3; ++run) {
    sq_good = 0;
    auto t = Clock::now();
    for (long i = 0; i < n; ++i) {
      // These strings outlive every step that uses them in this iteration, which SQLITE_STATIC
      // binding requires.
      const std::string f = fresh(i), a = account(i), s = synt(i);
      sqlite3_bind_text(in_kso, 1, f.data(), int(f.size()), SQLITE_STATIC);
      // The fresh account passes when it is not found, matching F_KONO's duplicate check.
      sq_good += !exists(in_kso);
      bool ok = true;
      sqlite3_bind_text(specs, 1, s.data(), int(s.size()), SQLITE_STATIC);
      // Walks the synthetic's specs in pozpocz order. A spec whose dictionary has no definition
      // fails the account and stops the walk.
      while (sqlite3_step(specs) == SQLITE_ROW) {
        std::string dictionary(reinterpret_cast<const char*>(sqlite3_column_text(specs, 0)));
        const int from = sqlite3_column_int(specs, 1);
        sqlite3_bind_text(defn, 1, dictionary.data(), int(dictionary.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(defn) != SQLITE_ROW) {
          ok = false;
          sqlite3_reset(defn);
          break;
        }
        std::string ident(reinterpret_cast<const char*>(sqlite3_column_text(defn, 0)));
        const int len = sqlite3_column_int(defn, 1);
        sqlite3_reset(defn);
        // pozpocz is 1-based: from=4 with len=5 takes indexes 3..7, the five-digit code.
        const std::string c = a.substr(size_t(from - 1), size_t(len));
        sqlite3_bind_text(entry, 1, ident.data(), int(ident.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 2, c.data(), int(c.size()), SQLITE_TRANSIENT);
        // Once any entry is missing, ok stays false, but the remaining specs are still looked up.
        ok = exists(entry) && ok;
      }
      sqlite3_reset(specs);
      sq_good += ok;
      sqlite3_bind_text(in_kso, 1, a.data(), int(a.size()), SQLITE_STATIC);
      // The third check requires the account itself to exist in kso.
      sq_good += exists(in_kso);
    }
    sqlite_s = std::min(sqlite_s, since(t));
  }
  for (sqlite3_stmt* st : {in_kso, specs, defn, entry}) sqlite3_finalize(st);
  sqlite3_close(db);

  double plain_s = 1e9;
  // Best of three sequential reads of KSO.DBF, used as the plain-read reference.
  for (int run = 0; run < 3; ++run) plain_s = std::min(plain_s, bench::plain_read(dir + "/KSO.DBF"));

  // For example, 2.0 s over 100,000 accounts gives 20 us per account.
  const double per_account_us = engine_s / double(n) * 1e6;
  // MISMATCH is printed unless both totals are equal and both equal 3*n.
  std::printf("answers: engine %ld accepted, SQLite %ld (of %ld)%s\n", good, sq_good, 3 * n,
              good == sq_good && good == 3 * n ? "" : "  MISMATCH");
  std::printf("%-40s %10s %10s %8s\n", "step (best of 3)", "ours s", "ref s", "ratio");
  std::printf("%-40s %10.3f %10.3f %7.2fx\n", "three checks of every account / SQLite", engine_s, sqlite_s,
              engine_s / sqlite_s);
  std::printf("%-40s %10.3f %10.3f %7.2fx\n", "three checks of every account / plain", engine_s, plain_s,
              engine_s / plain_s);
  std::printf("per account %.1f us  goal 50 us %s\n", per_account_us, per_account_us <= 50 ? "met" : "NOT met");
  std::printf("peak memory %ld MiB\n", bench::peak_rss_mb());
  areas.close_all();
  // The work folder is deleted only when no folder argument was given.
  if (argc <= 2) std::filesystem::remove_all(dir);
  // The exit status compares only the two totals, not their agreement with 3*n.
  return good == sq_good ? 0 : 1;
}
