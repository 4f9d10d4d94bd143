// Record locks and releases of 8 processes on one shared table, with lock
// tracking off and on, in one run:
//   tracking off  each process locks and releases its share of the records
//                 (byte-range locks only);
//   tracking on   the same with the lock register open: every lock adds an
//                 entry to LOCKS.DBF (three indexes) and every release
//                 removes it;
//   SQLite        the same two kinds of work on one database shared by the
//                 processes: a write transaction taken and ended per lock,
//                 and with an entry inserted and deleted in a locks table;
//   plain file    one OFD lock and unlock of a byte per lock;
//   file floor    the file work an entry needs at least while every lock
//                 is visible to the other stations at once: per lock, and
//                 again per release, the record lock of the entry, its
//                 record read and written, and for each of the three
//                 indexes its lock, one read of the whole (small) file, its
//                 size, one write of the changed pages and the unlock.
// Each figure is the best of three runs.
// Usage: lock_register_bench [locks] [folder] [processes]
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "frame/register_values.h"
#include "session/lock_register.h"
#include "session/register_session.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/register_tables.h"
#include "ui/register_ui.h"
#include "xbase/builtins.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/routines.h"

namespace {

using bench::check;
using bench::Clock;
using bench::since;
using bench::sq;

int kProcesses = 8;  // the third argument changes it (1: the cost without contention)
constexpr int kArea = 40;

// Runs `body(p)` in 8 processes at once; answers the wall time.
double in_processes_once(const std::function<int(int)>& body) {
  auto t = Clock::now();
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body(p));
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
      std::fprintf(stderr, "a process failed (%d)\n", st);
      std::exit(1);
    }
  }
  return since(t);
}

// The best of three runs (the machine is shared: a run whose processes lost
// their cores while holding a lock says little).
double in_processes(const std::function<int(int)>& body) {
  double best = in_processes_once(body);
  for (int i = 1; i < 3; ++i) best = std::min(best, in_processes_once(body));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long locks = argc > 1 ? std::atol(argv[1]) : 10000;
  if (argc > 3) kProcesses = std::max(1, std::atoi(argv[3]));
  const long each = locks / kProcesses;
  const std::string dir = bench::work_dir(argc, argv, "lock_register_bench");
  std::filesystem::create_directories(dir + "/QZ/INSTAL");
  plat::set_install_root(dir);
  std::filesystem::current_path(dir);

  auto backend = std::make_unique<con::HeadlessBackend>();
  con::Console console(std::move(backend));
  con::set_active_console(&console);
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  tables::register_tables_routines();
  ntx::install_ntx();
  ui::register_ui();
  frame::register_frame_values();
  session::register_session();
  dbf::WorkAreas& areas = tables::work_areas();

  const std::string table = dir + "/T.DBF";
  check(dbf::Table::create(table, std::vector<dbf::FieldDef>{{"KONTO", 'C', 10, 0}}), "create");
  check(areas.use(kArea, table, "T", dbf::OpenMode{}), "use");
  for (long i = 0; i < locks; ++i) check(areas.area(kArea)->append_blank(), "append");
  check(areas.close(kArea), "close");
  // The register exists before the stations start.
  if (!session::OPENLOCKS()) return 1;
  session::CLOSELOCKS();

  auto run = [&](bool tracked) {
    return in_processes([&, tracked](int p) {
      if (tracked && !session::OPENLOCKS()) return 2;
      if (!areas.use(kArea, table, "T", dbf::OpenMode{true, false})) return 3;
      dbf::WorkArea& a = *areas.area(kArea);
      for (long i = 1; i <= each; ++i) {
        const uint32_t rec = uint32_t(p * each + i);
        if (!a.lock_record(rec, true) || !a.unlock(rec)) return 4;
      }
      (void)areas.close(kArea);
      if (tracked) session::CLOSELOCKS();
      return 0;
    });
  };
  const double off = run(false);
  const double on = run(true);
  // Again after one station held many locks at once: the register keeps
  // that many removed entries, which share one blank key in each index.
  const long held = std::min(locks, 1000L);
  (void)in_processes_once([&](int p) {
    if (p > 0) return 0;
    if (!session::OPENLOCKS() || !areas.use(kArea, table, "T", dbf::OpenMode{true, false})) return 2;
    for (long i = 1; i <= held; ++i)
      if (!areas.area(kArea)->lock_record(uint32_t(i), true)) return 4;
    (void)areas.close(kArea);
    session::CLOSELOCKS();
    return 0;
  });
  const double on_grown = run(true);

  // SQLite: one database, WAL, each lock a write transaction.
  const std::string db_path = dir + "/locks.sqlite";
  {
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    sq(db, "PRAGMA journal_mode=WAL");
    sq(db, "CREATE TABLE locks(proc INTEGER, tbl TEXT, rec INTEGER, usr TEXT, PRIMARY KEY(tbl, rec, usr))");
    sqlite3_close(db);
  }
  auto sqlite_run = [&](bool tracked) {
    return in_processes([&, tracked](int p) {
      sqlite3* db = nullptr;
      if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) return 5;
      sqlite3_busy_timeout(db, 60000);
      sq(db, "PRAGMA synchronous=NORMAL");
      char sql[256];
      for (long i = 1; i <= each; ++i) {
        const long rec = p * each + i;
        if (tracked) {
          std::snprintf(sql, sizeof sql, "INSERT INTO locks VALUES(%d,'T.DBF',%ld,'U')", int(::getpid()), rec);
          sq(db, sql);
          std::snprintf(sql, sizeof sql, "DELETE FROM locks WHERE tbl='T.DBF' AND rec=%ld AND usr='U'", rec);
          sq(db, sql);
        } else {
          sq(db, "BEGIN IMMEDIATE");
          sq(db, "COMMIT");
        }
      }
      sqlite3_close(db);
      return 0;
    });
  };
  const double sql_off = sqlite_run(false);
  const double sql_on = sqlite_run(true);

  // Plain file: one OFD byte lock and unlock per lock.
  const double plain = in_processes([&](int p) {
    int fd = ::open(table.c_str(), O_RDWR);
    if (fd < 0) return 6;
    for (long i = 1; i <= each; ++i) {
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 1'000'000'000 + p * each + i;
      fl.l_len = 1;
      if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return 7;
      fl.l_type = F_UNLCK;
      if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return 7;
    }
    ::close(fd);
    return 0;
  });

  // The floor: the same file work as the register's, without its logic.
  const std::string floor_dir = dir + "/FLOOR";
  std::filesystem::create_directories(floor_dir);
  auto blank_file = [](const std::string& path, size_t bytes) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<char> z(bytes, ' ');
    bool ok = fd >= 0 && ::pwrite(fd, z.data(), z.size(), 0) == ssize_t(z.size());
    if (fd >= 0) ::close(fd);
    return ok;
  };
  constexpr size_t kRecord = 177, kIndexFile = 5 * 1024, kIndexWrite = 2 * 1024;
  if (!blank_file(floor_dir + "/LOCKS.DBF", 1024 + 16 * kRecord)) return 1;
  for (int x = 0; x < 3; ++x)
    if (!blank_file(floor_dir + "/I" + std::to_string(x) + ".NTX", kIndexFile)) return 1;
  const double floor = in_processes([&](int p) {
    int t = ::open(table.c_str(), O_RDWR), r = ::open((floor_dir + "/LOCKS.DBF").c_str(), O_RDWR);
    int ix[3];
    for (int x = 0; x < 3; ++x) ix[x] = ::open((floor_dir + "/I" + std::to_string(x) + ".NTX").c_str(), O_RDWR);
    if (t < 0 || r < 0 || ix[0] < 0 || ix[1] < 0 || ix[2] < 0) return 8;
    auto lock = [](int fd, int64_t at, short type, int cmd) {
      struct flock fl {};
      fl.l_type = type;
      fl.l_whence = SEEK_SET;
      fl.l_start = at;
      fl.l_len = 1;
      return ::fcntl(fd, cmd, &fl) == 0;
    };
    char rec[kRecord];
    std::vector<char> page(kIndexFile);
    auto entry = [&] {  // one entry written or removed
      const int64_t at = 1024 + int64_t(p) * kRecord;
      if (!lock(r, 1'000'000'001 + p, F_WRLCK, F_OFD_SETLK)) return false;
      bool ok = ::pread(r, rec, kRecord, at) == ssize_t(kRecord) && ::pwrite(r, rec, kRecord, at) == ssize_t(kRecord);
      for (int x = 0; x < 3 && ok; ++x) {
        struct stat sb {};
        ok = lock(ix[x], 1'000'000'000, F_WRLCK, F_OFD_SETLKW) &&
             ::pread(ix[x], page.data(), kIndexFile, 0) == ssize_t(kIndexFile) && ::fstat(ix[x], &sb) == 0 &&
             ::pwrite(ix[x], page.data(), kIndexWrite, 0) == ssize_t(kIndexWrite) &&
             lock(ix[x], 1'000'000'000, F_UNLCK, F_OFD_SETLK);
      }
      return lock(r, 1'000'000'001 + p, F_UNLCK, F_OFD_SETLK) && ok;
    };
    for (long i = 1; i <= each; ++i) {
      const int64_t at = 1'000'000'000 + p * each + i;
      if (!lock(t, at, F_WRLCK, F_OFD_SETLK) || !entry() || !lock(t, at, F_UNLCK, F_OFD_SETLK) || !entry()) return 9;
    }
    return 0;
  });

  std::printf("%ld record locks and releases by %d processes on one table\n", each * kProcesses, kProcesses);
  std::printf("  tracking off         %8.3f s\n", off);
  std::printf("  tracking on          %8.3f s   (%.1fx of off)\n", on, on / off);
  std::printf("  on, %4ld removed     %8.3f s   (%.1fx of off)\n", held, on_grown, on_grown / off);
  std::printf("  SQLite transactions  %8.3f s\n", sql_off);
  std::printf("  SQLite with entries  %8.3f s   (%.1fx of transactions)\n", sql_on, sql_on / sql_off);
  std::printf("  plain OFD locks      %8.3f s\n", plain);
  std::printf("  file floor           %8.3f s   (%.1fx of off; tracking on %.1fx of it)\n", floor, floor / off, on / floor);
  std::printf("  peak memory          %8ld MiB\n", bench::peak_rss_mb());
  return 0;
}
