// Package posting on the demo generator's books (default 1,000,000
// postings, 100,000 accounts) with a package of M rows (default 100,000;
// accounts of the card and a few new ones, the books' journals), in one
// run:
//   engine     AKT_OBROTY: the runs of each account into KSO, the journal
//              sums into RDZN, settlements and costs, every row appended
//              to OBRMC with its three indexes, all under the posting
//              journal (written and synced first);
//   reference  the same rows appended to a copy of OBRMC with its three
//              indexes through the table layer alone (the goal: the engine
//              within 3x of it);
//   SQLite     the same update in one transaction on tables indexed the
//              same way (rows inserted, card and journal rows updated by
//              account and journal);
//   plain      a sequential read of OBRMC.DBF.
// Memory: the process's own memory peak during the posting.
// Usage: posting_bench [postings] [accounts] [folder] [package rows]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_books.h"
#include "dbf/driver.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "fk/data/fk_vars.h"
#include "fk/posting/package_posting.h"
#include "tables/areas.h"
#include "tables/fk_fields.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace {

using bench::check;
using bench::Clock;
using bench::fail;
using bench::since;
using bench::sq;
using bench::StepMemory;
using xb::Value;

// One package row; rows come in pairs that share a journal and a value, the even `nr` on the "W"
// side and the following odd `nr` on the "M" side.
struct Row {
  std::string konto, journal, str;
  double value;
  int nr;
};

// Walks every record of the DBF at `path` and collects the right-trimmed text of the field named
// `field`; if no field has that name, the result is empty, which `main` treats as books without
// accounts or journals.
std::vector<std::string> column(const std::string& path, const char* field) {
  std::vector<std::string> out;
  bench::each_record(path, [&](const dbf::Table& t, const char* rec) {
    for (const dbf::Field& f : t.fields())
      if (f.name() == field) out.emplace_back(xb::rtrim(std::string_view(rec + f.offset, f.len())));
  });
  return out;
}

// The work table ROBMC of the package in the current folder, ordered by
// account.
void make_robmc(dbf::WorkAreas& areas, const std::vector<Row>& rows) {
  // The field list follows the STRUC_RMC layout, with widths taken from the year's memory
  // variables.
  const std::vector<dbf::FieldDef> fields = tables::fk_field_list("STRUC_RMC", tables::fk_widths_from_vars(), false);
  // The old table and index are removed first, so `create` starts from nothing and no stale
  // ROBMC.NTX survives beside the new table.
  std::filesystem::remove("ROBMC.DBF");
  std::filesystem::remove("ROBMC.NTX");
  check(dbf::Table::create("ROBMC.DBF", fields), "create ROBMC");
  // Work area 300 is where the caller finds ROBMC afterwards; the reference copy loop reads it
  // from there.
  check(areas.use(300, "ROBMC.DBF", "ROBMC", dbf::OpenMode{false, false}), "open ROBMC");
  dbf::WorkArea& r = *areas.area(300);
  const Value date(xb::make_date(2026, 6, 15));
  int lp = 0;
  for (const Row& row : rows) {
    check(r.append_blank(), "append ROBMC");
    // `nr / 2` gives both rows of a pair one document, and `nr % 2 + 1` their positions: rows 6
    // and 7 become PK3, positions 1 and 2.
    check(r.put("NRDOW", Value("PK" + std::to_string(row.nr / 2))), "put");
    check(r.put("NR_POZ", Value(row.nr % 2 + 1)), "put");
    check(r.put("KONTO", Value(row.konto)), "put");
    check(r.put("STR", Value(row.str)), "put");
    check(r.put("WARTOSC", Value::num(row.value, 17, 2)), "put");
    check(r.put("DZIENNIK", Value(row.journal)), "put");
    check(r.put("MM", Value("06")), "put");
    // LP is a running number from 1, written as a string six wide with no decimals.
    check(r.put("LP", Value(xb::str(double(++lp), 6, 0))), "put");
    check(r.put("DATA_K", date), "put");
    check(r.put("DATA_DOW", date), "put");
    check(r.put("TRESC", Value("paczka")), "put");
  }
  // The records are committed before the index is built, so the order covers every appended row.
  check(r.commit(), "commit ROBMC");
  dbf::IndexSpec spec;
  spec.file = "ROBMC.NTX";
  spec.key = "FIELD->KONTO+FIELD->NRDOW";
  check(r.create_order(spec), "index ROBMC");
}

// Builds comparable books and returns the seconds of the posting alone. Setup writes one zeroed
// KSO row per account, one RDZN row per journal and `postings` May rows in OBRMC, then adds the
// indexes. The timed part then inserts each package row and adds its amount to its account and
// journal in one transaction. The database file is deleted afterwards.
double sqlite_update(const std::string& dir, const std::vector<Row>& rows, const std::vector<std::string>& accounts,
                     const std::vector<std::string>& journals, uint64_t postings) {
  const std::string path = dir + "/posting.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // WAL with FULL sync makes each commit durable, in the same spirit as the engine's synced
  // posting journal.
  sq(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  sq(db, "CREATE TABLE kso(konto TEXT PRIMARY KEY, wn06 INTEGER, ma06 INTEGER)");
  sq(db, "CREATE TABLE rdzn(dziennik TEXT PRIMARY KEY, wn06 INTEGER, ma06 INTEGER)");
  sq(db, "CREATE TABLE obrmc(konto TEXT, mm TEXT, nrdow TEXT, nr_poz INTEGER, kol_poz INTEGER, str TEXT, "
         "wartosc INTEGER, data_k TEXT, dziennik TEXT, lp TEXT)");
  sq(db, "BEGIN");
  {
    sqlite3_stmt* k = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kso VALUES(?,0,0)", -1, &k, nullptr);
    for (const std::string& a : accounts) {
      sqlite3_bind_text(k, 1, a.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(k);
      sqlite3_reset(k);
    }
    sqlite3_finalize(k);
    for (const std::string& j : journals) sq(db, ("INSERT INTO rdzn VALUES('" + j + "',0,0)").c_str());
    sqlite3_stmt* o = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO obrmc VALUES(?,'05',?,1,1,'W',100,'20260531','DZ',?)", -1, &o, nullptr);
    // Setup postings cycle through the accounts: with 100,000 accounts, posting 100,001 goes to
    // the account at index 1 again. Each posting gets its own document `D<i>`.
    for (uint64_t i = 0; i < postings; ++i) {
      sqlite3_bind_text(o, 1, accounts[i % accounts.size()].c_str(), -1, SQLITE_TRANSIENT);
      const std::string d = "D" + std::to_string(i);
      sqlite3_bind_text(o, 2, d.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(o, 3, std::to_string(i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(o);
      sqlite3_reset(o);
    }
    sqlite3_finalize(o);
  }
  sq(db, "COMMIT");
  // The three indexes are created after the bulk load, so setup is not slowed by index upkeep and
  // the timed inserts pay for all three.
  sq(db, "CREATE INDEX o1 ON obrmc(konto, mm, data_k, dziennik, lp)");
  sq(db, "CREATE INDEX o2 ON obrmc(mm, nrdow, nr_poz, kol_poz)");
  sq(db, "CREATE INDEX o3 ON obrmc(mm, dziennik, lp, kol_poz)");
  auto t = Clock::now();
  sq(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO obrmc VALUES(?,'06',?,?,1,?,?,'20260615',?,?)", -1, &ins, nullptr);
  sqlite3_stmt* card = nullptr;
  // The upsert inserts a new analytic account that KSO does not yet hold and adds to the sums of
  // an existing one. The numbered parameters ?2 and ?3 are used twice in the statement.
  sqlite3_prepare_v2(db,
                     "INSERT INTO kso VALUES(?1,?2,?3) ON CONFLICT(konto) DO UPDATE SET wn06=wn06+?2, ma06=ma06+?3",
                     -1, &card, nullptr);
  sqlite3_stmt* jr = nullptr;
  // A plain UPDATE is enough here, because every row's journal is drawn from the journals already
  // inserted into RDZN.
  sqlite3_prepare_v2(db, "UPDATE rdzn SET wn06=wn06+?2, ma06=ma06+?3 WHERE dziennik=?1", -1, &jr, nullptr);
  int lp = 0;
  for (const Row& r : rows) {
    // Amounts are kept as whole hundredths; `llround` guards against binary error, since 0.29 *
    // 100 is 28.999…, which truncation would turn into 28.
    const long long units = llround(r.value * 100);
    const std::string d = "PK" + std::to_string(r.nr / 2), l = std::to_string(++lp);
    sqlite3_bind_text(ins, 1, r.konto.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 3, r.nr % 2 + 1);
    sqlite3_bind_text(ins, 4, r.str.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 5, units);
    sqlite3_bind_text(ins, 6, r.journal.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 7, l.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    // A "W" row adds its amount to wn06, and any other side adds it to ma06.
    const bool w = r.str == "W";
    sqlite3_bind_text(card, 1, r.konto.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(card, 2, w ? units : 0);
    sqlite3_bind_int64(card, 3, w ? 0 : units);
    sqlite3_step(card);
    sqlite3_reset(card);
    sqlite3_bind_text(jr, 1, r.journal.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(jr, 2, w ? units : 0);
    sqlite3_bind_int64(jr, 3, w ? 0 : units);
    sqlite3_step(jr);
    sqlite3_reset(jr);
  }
  sqlite3_finalize(ins);
  sqlite3_finalize(card);
  sqlite3_finalize(jr);
  sq(db, "COMMIT");
  // The measured time includes the COMMIT and its sync.
  const double s = since(t);
  sqlite3_close(db);
  std::filesystem::remove(path);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  bench::FkBooks books(argc, argv, "posting_bench");
  // The fourth argument sets the package size. Because the loop below pushes two rows per step, an
  // odd `m` yields `m + 1` rows.
  const long m = argc > 4 ? std::atol(argv[4]) : 100000;
  const std::string ledger = books.ledger();
  xb::memvar::make_public("MEMAUTO") = Value(true);
  xb::memvar::make_public("MEMSYNT") = Value(3);
  xb::memvar::make_public("FKPREVIOUS") = Value(false);
  // NOWEKONT is created only when the ledger folder lacks it; if creation fails, the run stops.
  if (!std::filesystem::exists(ledger + "NOWEKONT.DBF") && !fk::CREATE_NOWEKONT()) fail("NOWEKONT");

  const std::vector<std::string> accounts = column(ledger + "KSO.DBF", "KONTO");
  std::vector<std::string> journals = column(ledger + "RDZIENN.DBF", "DZIENNIK");
  if (accounts.empty() || journals.empty()) fail("books without accounts or journals");
  // The fixed seed makes every run draw the same package, so timings of separate runs compare.
  std::mt19937 rng(5);
  std::vector<Row> rows;
  rows.reserve(size_t(m));
  // Each step adds a balanced pair. When `i % 2000 == 0` (one pair in a thousand), the debit
  // account is new: three characters of a drawn account, then "9", then `i`. For example, at `i` =
  // 4000 an account starting "201" yields "20194000".
  for (long i = 0; i < m; i += 2) {
    // One new analytic account in a thousand.
    const std::string a = i % 2000 == 0 ? accounts[rng() % accounts.size()].substr(0, 3) + "9" + std::to_string(i)
                                        : accounts[rng() % accounts.size()];
    const std::string b = accounts[rng() % accounts.size()];
    const std::string j = journals[rng() % journals.size()];
    // `rng() % 10000000 / 100` lies between 0.00 and 99999.99, so values run from 1.00 to
    // 100000.99.
    const double v = double(rng() % 10000000) / 100 + 1;
    rows.push_back({a, j, "W", v, int(i)});
    rows.push_back({b, j, "M", v, int(i) + 1});
  }
  dbf::WorkAreas& areas = tables::work_areas();

  // Reference: the same rows appended to a copy of OBRMC with its indexes.
  double reference = 0;
  {
    // The reference works on a copy in REF, so the ledger's own OBRMC and its indexes stay
    // untouched for the engine run.
    const std::string ref = books.dir() + "/REF/";
    std::filesystem::create_directories(ref);
    for (const char* f : {"OBRMC.DBF", "OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"})
      std::filesystem::copy_file(ledger + f, ref + f, std::filesystem::copy_options::overwrite_existing);
    // The reference reads ROBMC through work area 300, where `make_robmc` leaves it open.
    make_robmc(areas, rows);
    dbf::WorkArea& r = *areas.area(300);
    if (!tables::ZEVAOPEN(133, "OBRREF", "X", nullptr, "\\REF\\")) fail("open the copy");
    dbf::WorkArea& o = *fk::area_of("OBRREF");
    auto t = Clock::now();
    // Each package record is copied field by field, matched by name. Raw bytes are copied only
    // where the widths are equal, so fields that are missing or have a different width stay blank.
    for (uint32_t i = 1; i <= r.reccount(); ++i) {
      check(r.go_to(i), "read ROBMC");
      check(o.append_blank(), "append");
      for (int f = 0; f < r.fcount(); ++f) {
        const int to = o.field_pos(r.field_name(f));
        if (to >= 0 && o.field(to)->len() == r.field(f)->len()) check(o.put_raw(to, r.field_raw(f)), "copy");
      }
    }
    // The commit is inside the timing, as the engine's writes are.
    check(o.commit(), "commit");
    reference = since(t);
    tables::DBCLOSEANY();
    std::filesystem::remove_all(ref);
  }

  // The engine.
  make_robmc(areas, rows);
  // Every table the posting touches is opened before the timing; the first opener that fails stops
  // the run.
  if (!fk::OPENKSO(Value(), {}, "X") || !fk::OPENOM({}, "X") || !fk::OPENRDZN("X") || !fk::OPENDEFP(Value(), "X") ||
      !fk::OPENNOWEKONT() || !fk::OPENROZL(Value(), Value(), "X") || !fk::OPENKOSZ(Value(), "X"))
    fail("open the ledger");
  long own_mb = 0;
  double engine = 0;
  {
    // `StepMemory` follows the process's own memory from here, and `stop().second` gives its peak
    // in MiB.
    StepMemory mem;
    auto t = Clock::now();
    if (!fk::AKT_OBROTY(false, "2606", false, "06")) fail("AKT_OBROTY");
    engine = since(t);
    own_mb = mem.stop().second;
  }
  tables::DBCLOSEANY();

  // SQLite builds books of the same number of postings and posts the same package rows.
  const double sqlite = sqlite_update(books.dir(), rows, accounts, journals, books.postings());
  auto t = Clock::now();
  {
    // The file is read in 1 MiB blocks until its end; the loop runs once more for a final partial
    // block, and its empty body leaves only the reading to time.
    std::ifstream in(ledger + "OBRMC.DBF", std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
    }
  }
  const double plain = since(t);
  std::printf("package of %ld rows into %llu postings:\n", m, (unsigned long long)books.postings());
  std::printf("  engine (AKT_OBROTY)      %7.3f s  own memory peak %ld MiB\n", engine, own_mb);
  // A ratio above 1 means the engine is slower than the bare append through the table layer.
  std::printf("  reference (OBRMC append) %7.3f s  ratio %.2f (goal 3)\n", reference, engine / reference);
  std::printf("  SQLite (one transaction) %7.3f s\n", sqlite);
  std::printf("  plain read of OBRMC.DBF  %7.3f s\n", plain);
  return 0;
}
