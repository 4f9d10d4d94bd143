// Account kinds for every account of a balance card of a million accounts,
// in one run:
//   engine   the chart DEFPLK (about 2,000 accounts) read once into the
//            prefix map (ChartScope), then POZABILANS and KONTOKOSZT for
//            every KSO record in record order;
//   SQLite   the same two answers for every account from tables kso and
//            defplk (defplk indexed on its account), the longest prefix
//            taken by one indexed look-up per prefix length;
//   plain    a sequential read of KSO.DBF.
// Usage: account_kinds_bench [accounts] [folder]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/bench_util.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using bench::sq;
using xb::Value;

// Chart: synthetic accounts 000..999 and an analytic level "sss0".."sss1"
// for every tenth; 490-499 and their analytics are off-balance, 4xx and
// 5xx cost accounts.
struct ChartRow {
  // Both flags are the one-letter values "T" or "N", written as they stand to POZABILANS and
  // KOSZT.
  std::string konto, off, cost;
};
// Builds one row per synthetic account 000..999, plus two analytic rows after each multiple of
// ten, giving 1000 + 100 * 2 = 1200 rows. For s = 490 this gives "490" (T, T), "4900" (T, N) and
// "4901" (T, N). The analytic "sss1" is "T" for every s, the analytic "sss0" takes the synthetic's
// off-balance flag, and every analytic has cost "N".
std::vector<ChartRow> chart() {
  std::vector<ChartRow> rows;
  char b[16];
  for (int s = 0; s < 1000; ++s) {
    std::snprintf(b, sizeof b, "%03d", s);
    std::string off = s >= 490 && s <= 499 ? "T" : "N";
    std::string cost = s >= 400 && s < 600 ? "T" : "N";
    rows.push_back({b, off, cost});
    if (s % 10 == 0)
      for (int a = 0; a < 2; ++a) rows.push_back({std::string(b) + char('0' + a), a ? "T" : off, "N"});
  }
  return rows;
}

// Gives the three-digit synthetic i % 1000 followed by i / 1000 padded to seven digits, 10
// characters in all to fill KONTO. For example, i = 1234567 gives "567" + "0001234" =
// "5670001234". Below 10^9 accounts the fourth character is '0', so a synthetic that is a multiple
// of ten also matches its analytic "sss0".
std::string account(long i) {
  char b[32];
  std::snprintf(b, sizeof b, "%03ld%07ld", i % 1000, i / 1000);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  // A missing count means one million accounts; atol gives 0 for text it cannot read, and that
  // leaves KSO empty.
  const long accounts = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::work_dir(argc, argv, "account_kinds_bench");
  auto t0 = Clock::now();
  dbf::WorkAreas areas;
  areas.install();
  const std::string kso_path = dir + "/KSO.DBF", chart_path = dir + "/DEFPLK.DBF";
  const std::vector<dbf::FieldDef> kso_fields = {{"KONTO", 'C', 10, 0}, {"NAZWA", 'C', 40, 0}, {"BOWN", 'N', 17, 2}};
  const std::vector<dbf::FieldDef> chart_fields = {
      {"KONTO", 'C', 10, 0}, {"POZABILANS", 'C', 1, 0}, {"KOSZT", 'C', 1, 0}};
  check(dbf::Table::create(kso_path, kso_fields), "create KSO");
  check(dbf::Table::create(chart_path, chart_fields), "create DEFPLK");
  check(areas.use(131, kso_path, "KSO", dbf::OpenMode{false, false}), "use KSO");
  check(areas.use(122, chart_path, "DEFPLK", dbf::OpenMode{false, false}), "use DEFPLK");
  dbf::WorkArea& kso = *areas.area(131);
  dbf::WorkArea& defplk = *areas.area(122);
  std::vector<ChartRow> rows = chart();
  for (const ChartRow& r : rows) {
    // The put indexes 0..2 follow the order of chart_fields.
    check(defplk.append_blank(), "append");
    check(defplk.put(0, Value(r.konto)), "put");
    check(defplk.put(1, Value(r.off)), "put");
    check(defplk.put(2, Value(r.cost)), "put");
  }
  check(defplk.commit(), "commit");
  // Only KONTO is filled; NAZWA and BOWN stay blank because the bench reads nothing else.
  for (long i = 0; i < accounts; ++i) {
    check(kso.append_blank(), "append");
    check(kso.put(0, Value(account(i))), "put");
  }
  check(kso.commit(), "commit");

  sqlite3* db = nullptr;
  std::string sqlite_path = dir + "/kinds.sqlite";
  // Starting from no file keeps the CREATE TABLE statements below from meeting an earlier run's
  // tables.
  std::filesystem::remove(sqlite_path);
  sqlite3_open(sqlite_path.c_str(), &db);
  // The load is not timed, so the journal and syncing are turned off to speed it up.
  sq(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  // PRIMARY KEY gives defplk the index on konto that each prefix look-up in the timed query uses.
  sq(db, "CREATE TABLE kso(konto TEXT); CREATE TABLE defplk(konto TEXT PRIMARY KEY, pozabilans TEXT, koszt TEXT)");
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO kso VALUES(?)", -1, &ins, nullptr);
  for (long i = 0; i < accounts; ++i) {
    std::string k = account(i);
    // SQLITE_TRANSIENT makes SQLite copy the text, because k is destroyed at the end of each
    // iteration.
    sqlite3_bind_text(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO defplk VALUES(?,?,?)", -1, &ins, nullptr);
  for (const ChartRow& r : rows) {
    sqlite3_bind_text(ins, 1, r.konto.data(), int(r.konto.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, r.off.data(), int(r.off.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, r.cost.data(), int(r.cost.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sq(db, "COMMIT");
  sqlite3_close(db);
  std::printf("setup: %ld accounts, %zu chart rows in %.1f s\n", accounts, rows.size(), since(t0));

  // --- engine: chart read once, then every account --------------------------
  double engine_s = 1e9;
  // These counts keep the last run's answers for the comparison with SQLite.
  long off = 0, cost = 0;
  for (int run = 0; run < 3; ++run) {
    off = cost = 0;
    auto t = Clock::now();
    // A fresh ChartScope is made inside each timed run, so reading the chart counts in every run's
    // time.
    fk::ChartScope scope;
    uint32_t n = kso.reccount();
    // Records are numbered from 1 to reccount().
    for (uint32_t r = 1; r <= n; ++r) {
      check(kso.go_to(r), "goto");
      std::string_view k = kso.field_raw(0);
      off += fk::POZABILANS(k);
      cost += fk::KONTOKOSZT(k);
    }
    engine_s = std::min(engine_s, since(t));
  }

  // --- SQLite: longest prefix by indexed look-ups ---------------------------
  std::string longest = "COALESCE(";
  // Builds COALESCE over ten scalar subqueries, from prefix length 10 down to 1, so the first
  // non-null value belongs to the longest prefix in defplk. For "0100000000", lengths 10..5 find
  // nothing and length 4 finds "0100", whose flag is "N".
  for (int len = 10; len >= 1; --len) {
    longest += "(SELECT %s FROM defplk WHERE konto = substr(k.konto, 1, " + std::to_string(len) + "))";
    longest += len > 1 ? "," : ")";
  }
  // Replaces every "%s" in the template with the field name. A printf-style call would need ten
  // matching arguments.
  auto with = [&](const char* field) {
    std::string out;
    for (size_t at = 0; at < longest.size();) {
      size_t p = longest.find("%s", at);
      if (p == std::string::npos) {
        out += longest.substr(at);
        break;
      }
      out += longest.substr(at, p - at) + field;
      at = p + 2;
    }
    return out;
  };
  // A comparison with 'T' counts as 1 when true and 0 when false, and it is NULL when no prefix
  // matched; sum skips NULLs.
  std::string sql = "SELECT sum(" + with("pozabilans") + " = 'T'), sum(" + with("koszt") + " = 'T') FROM kso k";
  double sqlite_s = 1e9;
  long sq_off = 0, sq_cost = 0;
  for (int run = 0; run < 3; ++run) {
    auto t = Clock::now();
    // The connection and the prepared statement are created inside the timing of each run.
    bench::Query q(sqlite_path, sql.c_str());
    // On an empty kso, sum yields NULL, which column_int64 reads as 0.
    if (sqlite3_step(q.st) == SQLITE_ROW) {
      sq_off = sqlite3_column_int64(q.st, 0);
      sq_cost = sqlite3_column_int64(q.st, 1);
    }
    sqlite_s = std::min(sqlite_s, since(t));
  }

  double plain_s = 1e9;
  for (int run = 0; run < 3; ++run) plain_s = std::min(plain_s, bench::plain_read(kso_path));

  std::printf("answers: engine %ld off-balance, %ld cost; SQLite %ld, %ld%s\n", off, cost, sq_off, sq_cost,
              off == sq_off && cost == sq_cost ? "" : "  MISMATCH");
  std::printf("%-34s %10s %10s %8s\n", "step (best of 3)", "ours s", "ref s", "ratio");
  std::printf("%-34s %10.3f %10.3f %7.2fx  goal 1.00x %s\n", "kinds of every account / SQLite", engine_s, sqlite_s,
              engine_s / sqlite_s, engine_s <= sqlite_s ? "met" : "NOT met");
  std::printf("%-34s %10.3f %10.3f %7.2fx\n", "kinds of every account / plain", engine_s, plain_s,
              engine_s / plain_s);
  std::printf("peak memory %ld MiB\n", bench::peak_rss_mb());
  areas.close_all();
  // With no folder argument, the folder came from work_dir and is removed; a folder the user named
  // is kept.
  if (argc <= 2) std::filesystem::remove_all(dir);
  // Exits with 1 when the engine and SQLite disagree.
  return off == sq_off && cost == sq_cost ? 0 : 1;
}
