// The demo generator's books as the FK benchmarks set them up: a work
// folder with the session over it, the books generated into DANE (archive
// in ARCH), the dictionaries loaded and the month memvars of a run in
// June; plus the best-of-three timer, the memory of a step, the references of copying a table
// file and building its indexes in bulk, and the loading of table fields
// into SQLite that the benchmarks compare against.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/bench_util.h"
#include "common/fk_session.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/fk_open.h"
#include "fk/data/fk_tables.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/index_build.h"
#include "tables/table_open.h"
#include "tools/fkbooks/books.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace bench {

// Best of three runs of `f`, in seconds.
inline double best(const std::function<void()>& f) {
  double b = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    f();
    b = std::min(b, since(t));
  }
  return b;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s failed\n", what);
  std::exit(1);
}

// A copy of the file, flushed to the disk, deleted afterwards.
inline void copy_flushed(const std::string& from) {
  const std::string to = from + ".copy";
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  int fd = ::open(to.c_str(), O_RDWR);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  std::filesystem::remove(to);
}

// The bulk build of every index of catalogue table `number` in `folder`.
inline void build(int number, const std::string& folder) {
  if (!tables::ZEVAOPEN(number, {}, "XNP", nullptr, folder)) fail("open for the build");
  std::optional<tables::TableDesc> d = tables::ZEVAFILE(number);
  tables::ZEVAPREPARE(*d, {}, nullptr, folder);
  dbf::WorkArea& a = *tables::work_areas().area(number);
  check(tables::build_indexes(a, *d), "build");
  tables::DBCLOSEANY();
}

// The books of one run.  Arguments: [postings] [accounts] [folder]
// (default 1,000,000 postings, 100,000 accounts, a temporary folder removed
// at the end).
class FkBooks {
 public:
  FkBooks(int argc, char** argv, const char* name)
      : postings_(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000),
        accounts_(argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 100000),
        own_dir_(argc <= 3),
        dir_(own_dir_ ? temp_dir(name) : std::string(argv[3])),
        session_(dir_),
        ledger_(dir_ + "/DANE/") {
    xb::routines::define("SETDRVRPATH", [](xb::Args a) {
      return xb::Value(xb::arg(a, 0).str_or() == "09_FIN" ? "\\ARCH\\" : "\\DANE\\");
    });
    xb::settings().deleted = true;
    auto t0 = Clock::now();
    fkbooks::Options o;
    o.folders = {ledger_, ledger_, dir_ + "/ARCH/"};
    o.accounts = accounts_;
    o.postings = postings_;
    o.archive_postings = 1000;
    std::string error;
    if (!fkbooks::generate(o, nullptr, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    if (!fk::LOAD_DL_X(xb::Value(), xb::Value("\\DANE\\"))) fail("LOAD_DL_X");
    tables::DBCLOSEANY();
    xb::memvar::make_public("FKARCHIWUM") = xb::Value(false);
    xb::memvar::make_public("MEMMC") = xb::Value("202601");
    xb::memvar::make_public("MEMMM") = xb::Value("06");
    std::printf("books: %llu postings, %u accounts in %.1f s\n", (unsigned long long)postings_, accounts_,
                since(t0));
  }
  ~FkBooks() {
    if (own_dir_) {
      std::filesystem::current_path(std::filesystem::temp_directory_path());
      std::filesystem::remove_all(dir_);
    }
  }
  FkBooks(const FkBooks&) = delete;
  FkBooks& operator=(const FkBooks&) = delete;

  const std::string& dir() const { return dir_; }
  // The ledger folder, ending in a slash.
  const std::string& ledger() const { return ledger_; }
  uint64_t postings() const { return postings_; }
  FkSession& session() { return session_; }

 private:
  uint64_t postings_;
  uint32_t accounts_;
  bool own_dir_;
  std::string dir_;
  FkSession session_;
  std::string ledger_;
};

// Memory of a step in MiB: the kernel's peak of resident memory (VmHWM,
// reset before the step by clear_refs "5"), which counts the pages of a
// table file mapped for reading (page cache, shared), and the peak of the
// process's own memory (RssAnon, sampled every 10 ms while the step runs).
class StepMemory {
 public:
  StepMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    sampler_ = std::thread([this] {
      while (!done_) {
        anon_ = std::max(anon_.load(), status_kb("RssAnon:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~StepMemory() { stop(); }
  // Answers {resident peak, own memory peak}.
  std::pair<long, long> stop() {
    if (sampler_.joinable()) {
      done_ = true;
      sampler_.join();
    }
    return {status_kb("VmHWM:") / 1024, std::max(anon_.load(), status_kb("RssAnon:")) / 1024};
  }

 private:
  static long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
      if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
    return 0;
  }
  std::atomic<bool> done_{false};
  std::atomic<long> anon_{0};
  std::thread sampler_;
};

// Every visible record of table file `path` to `row`.
inline void each_record(const std::string& path, const std::function<void(const dbf::Table&, const char*)>& row) {
  std::unique_ptr<dbf::Table> t;
  check(dbf::Table::open(path, dbf::OpenMode{false, true}, &t), path.c_str());
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    const char* rec = nullptr;
    check(t->view_record(r, &rec), "read");
    if (rec[0] != '*') row(*t, rec);
  }
}

// A field of a table file bound to a column of an SQLite insert: its text
// without the outer blanks, or (`units`) its amount as an integer of its
// decimals.
struct Column {
  const char* field;
  bool units = false;
};

// Inserts one row per visible record of each of `files` into the existing
// SQLite table `table`, the columns in the order given.
inline void load_table(sqlite3* db, const char* table, const std::vector<std::string>& files,
                       const std::vector<Column>& columns) {
  std::string q = std::string("INSERT INTO ") + table + " VALUES(";
  for (size_t i = 0; i < columns.size(); ++i) q += i ? ",?" : "?";
  q += ")";
  sqlite3_stmt* ins = nullptr;
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &ins, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", q.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  for (const std::string& file : files) {
    std::vector<fk::checks::RawField> f;
    each_record(file, [&](const dbf::Table& t, const char* rec) {
      if (f.empty())
        for (const Column& c : columns) f.push_back(fk::checks::raw_field(t, c.field));
      for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].units) {
          sqlite3_bind_int64(ins, int(i) + 1, f[i].units(rec));
        } else {
          const std::string_view v = xb::alltrim(f[i].in(rec));
          sqlite3_bind_text(ins, int(i) + 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(ins);
      sqlite3_reset(ins);
    });
  }
  sqlite3_finalize(ins);
}

}  // namespace bench
