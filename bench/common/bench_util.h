// Helpers shared by the benchmarks: wall-clock timing, peak resident memory,
// stopping the run on a failed table or SQLite step, and the plain
// sequential read of a file that marks the physical floor of a scan.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dbf/status.h"

namespace bench {

// A new temporary folder named after the benchmark; ends the run when it
// cannot be made.
inline std::string temp_dir(const char* name) {
  std::string t = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
  if (!::mkdtemp(t.data())) {
    std::perror(t.c_str());
    std::exit(1);
  }
  return t;
}

// The folder a benchmark works in: argv[2] when given, else a new temporary
// folder named after the benchmark.
inline std::string work_dir(int argc, char** argv, const char* name) {
  return argc > 2 ? std::string(argv[2]) : temp_dir(name);
}

using Clock = std::chrono::steady_clock;

// Seconds since `t`.
inline double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Peak resident memory of this process so far, in MiB.
inline long peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024;
}

// Ends the run with `what` and the message when a table step failed.
inline void check(const dbf::Status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}

// Runs `sql`; ends the run with the SQLite message when it fails.
inline void sq(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err);
    std::exit(1);
  }
}

// One prepared statement on its own connection to database `path`, both
// closed at the end of the scope.
struct Query {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  Query(const std::string& path, const char* sql) {
    sqlite3_open(path.c_str(), &db);
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", sql, sqlite3_errmsg(db));
      std::exit(1);
    }
  }
  ~Query() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
};

// Seconds to write `bytes` to a new file `path` with buffered 64 KiB writes
// (with `sync`, flushed to the disk before the clock stops): the physical
// floor of writing the same bytes.
inline double plain_write(const std::string& bytes, const std::string& path, bool sync = false) {
  auto t = Clock::now();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  for (size_t at = 0; at < bytes.size(); at += 1 << 16)
    std::fwrite(bytes.data() + at, 1, std::min<size_t>(1 << 16, bytes.size() - at), f);
  std::fflush(f);
  if (sync) ::fsync(fileno(f));
  std::fclose(f);
  return since(t);
}

// Seconds to read the whole file sequentially in 1 MiB blocks, touching
// one byte in 64 so that the reads cannot be optimised away.
inline double plain_read(const std::string& path) {
  auto t = Clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  static char buf[1 << 20];
  unsigned sum = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    for (size_t i = 0; i < n; i += 64) sum += uint8_t(buf[i]);
  std::fclose(f);
  if (sum == 1) std::puts("");
  return since(t);
}

}  // namespace bench
