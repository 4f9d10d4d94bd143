// Each bank-format writer of both groups on 100,000 transfers (the tests'
// run of five, repeated) beside a plain write of the same bytes: the file
// the writer made is read back and written again through plat::fs() into a
// new file of the same folder, in the writer's 64 KiB pieces, and synced,
// as the writer's file is made.  Both are timed in processor seconds of the
// process (user and system: on a machine others are busy with, wall time
// measures them more than the writer) and in wall seconds including the
// sync (what the user waits for); each is the best of its runs: the
// writer's of `reps` runs, the plain write's of three times as many (it is
// short, and the kernel's page work makes single runs of it vary most).
// Goal: each writer within 3x the plain write in processor seconds.
//
//   bank_export_bench [--transfers=100000] [--reps=3] [--dir=folder] [--only=name] [--keep] [--floor]
//                     [--writer-only]
//
// --floor also times the reading alone: every element of every transfer
// looked at (each text's bytes summed, each number and date taken), nothing
// written: what no writer can go below.
//
// --only runs the format of that very name, or when none has it every
// format whose name holds it.
//
// --writer-only runs each writer `reps` times and nothing else (no plain
// write, no reading back): for a profiler watching the whole process.
//
// --keep leaves each writer's file in the folder's "kept" (to compare two
// builds' files byte for byte).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/formats/first_group/writers.h"
#include "business/bank/transfer.h"
#include "business/bank_formats/transfer_fixture.h"
#include "frame/module_identity.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace {

using biz::bank::testing::AccountForm;
using xb::Value;

// Processor seconds this process has used (the process clock, to the
// nanosecond), its split in user and system (the kernel's accounting,
// coarser), and the wall clock.
struct Cpu {
  double clock = 0, user = 0, system = 0, wall = 0;
  double total() const { return clock; }
};
Cpu cpu_now() {
  timespec ts{}, wall{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  ::clock_gettime(CLOCK_MONOTONIC, &wall);
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  const auto nano = [](const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; };
  return {nano(ts), seconds(u.ru_utime), seconds(u.ru_stime), nano(wall)};
}
Cpu operator-(const Cpu& a, const Cpu& b) {
  return {a.clock - b.clock, a.user - b.user, a.system - b.system, a.wall - b.wall};
}

struct Format {
  const char* name;
  std::function<biz::bank::WriteResult(const Value&)> writer;
  AccountForm form;
  long most = 0;  // the most transfers one file of the format holds (0: no limit)
};

Value many(AccountForm form, long n) {
  Value five = biz::bank::prepared_run(biz::bank::testing::fixture_run(form));
  // The foreign-payment writer states each transfer's foreign amount and currency.
  for (Value& t : five.items()) {
    t.items()[biz::bank::kForeignAmount - 1] = t.items()[biz::bank::kAmount - 1];
    t.items()[biz::bank::kCurrency - 1] = Value("EUR");
    t.items()[biz::bank::kForeignCode - 1] = Value("SHA");
  }
  Value run = Value::array();
  run.items().reserve(size_t(n));
  for (long i = 0; i < n; ++i) run.items().push_back(five.items()[size_t(i % 5)]);
  return run;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The one file in `folder` (each writer names its file its own way).
std::string only_file(const std::string& folder) {
  std::string found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (!found.empty()) return {};
    found = e.path().string();
  }
  return found;
}

// The plain write: a new file of the same bytes in 64 KiB pieces, then synced.
bool plain_write(const std::string& path, const std::string& bytes) {
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(path, plat::OpenMode::kCreateNew, &f).is_ok()) return false;
  for (size_t off = 0; off < bytes.size(); off += 65536) {
    if (!f->write_at(int64_t(off), bytes.data() + off, std::min<size_t>(65536, bytes.size() - off)).is_ok()) return false;
  }
  return f->sync().is_ok();
}

// Every element of every transfer read (a text's bytes summed, a number, a
// date or a logical taken), nothing written; the answer keeps the reading.
uint64_t read_every_element(const Value& run) {
  uint64_t sum = 0;
  for (const Value& t : run.items()) {
    for (const Value& v : t.items()) {
      if (v.is_str()) {
        for (const char c : v.str()) sum += static_cast<unsigned char>(c);
      } else if (v.is_num()) {
        sum += uint64_t(int64_t(v.num() * 100));
      } else if (v.is_date()) {
        sum += uint64_t(v.date().jd);
      } else if (v.is_bool()) {
        sum += v.boolean() ? 1 : 0;
      }
    }
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  long transfers = 100000;
  int reps = 3;
  std::string dir = std::filesystem::temp_directory_path() / "bank_export_bench";
  std::string only;  // a part of the names of the formats to run; all when empty
  bool keep = false;
  bool floor = false;  // also time the reading of every element alone
  bool writer_only = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strncmp(argv[i], "--transfers=", 12)) transfers = std::atol(argv[i] + 12);
    if (!std::strncmp(argv[i], "--reps=", 7)) reps = std::atoi(argv[i] + 7);
    if (!std::strncmp(argv[i], "--dir=", 6)) dir = argv[i] + 6;
    if (!std::strncmp(argv[i], "--only=", 7)) only = argv[i] + 7;
    if (!std::strcmp(argv[i], "--keep")) keep = true;
    if (!std::strcmp(argv[i], "--floor")) floor = true;
    if (!std::strcmp(argv[i], "--writer-only")) writer_only = true;
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/QZ/INSTAL");
  plat::set_install_root(dir);
  plat::set_test_clock(biz::bank::testing::fixture_moment());
  frame::identity(frame::Identity::kVersion, Value("2026.1"));
  biz::bank::ABANKINIT();
  biz::bank::ABANKPUT(biz::bank::testing::fixture_bank(AccountForm::kNrb), "Multicash", dir + "/out");
  biz::bank::ABANKPUT(biz::bank::testing::fixture_bank(AccountForm::kDash), "Zorba", dir + "/out");
  using namespace biz::bank;
  using A = AccountForm;
  const std::vector<Format> formats = {
      {"Multicash", [](const Value& r) { return PRZELMTC(r, ""); }, A::kNrb},
      {"Multicash 1250", [](const Value& r) { return PRZELMTC(r, "1250"); }, A::kNrb},
      {"InterBRESOK", PRZELBREMC, A::kNrb},
      {"Zorba", PRZELZORBA, A::kDash, 120},
      {"BGZ-lista", PRZELBGZ, A::kDash},
      {"NOVUM-Bank", PRZELNOVUM, A::kDash},
      {"VideoTEL", [](const Value& r) { return PVIDEOTEL(r, ""); }, A::kNrb},
      {"VideoTel iPKO", [](const Value& r) { return PVIDEOTEL(r, "iPKO"); }, A::kNrb},
      {"HEUTHES-BASET", PHEUTHES, A::kDash},
      {"BASET-POBORY", PHEUTHPOB, A::kDash},
      {"MTMS-CITIBANK", PMTMSCITI, A::kNrb},
      {"Minibank-WBK", PMINIBANK, A::kDash},
      {"Minibank-IBAN", [](const Value& r) { return PMINI_IBAN(r, ""); }, A::kNrb},
      {"Minibank-UNI", [](const Value& r) { return PMINI_IBAN(r, "uni"); }, A::kNrb},
      {"NetBank", PNETBANK, A::kNrb},
      {"SoloCorporate", SOLOCORP, A::kNrb},
      {"DefCOM2000", DEFCOM2, A::kNrb},
      {"GONIEC", PGONIEC, A::kNrb},
      {"PKOBP-lista", PPKOBPLI, A::kNrb},
      {"TERMIT", TERMIT, A::kNrb},
      {"INTEGRUM", [](const Value& r) { return INTEGRUM(r, false); }, A::kNrb},
      {"INTEGRUM-bez PL", [](const Value& r) { return INTEGRUM(r, true); }, A::kNrb},
      {"KB24", KREDYTBANK, A::kNrb},
      {"PKOBP-place", PKOBPPLACE, A::kNrb},
      {"DeutscheBank", DEUTSCHEB, A::kNrb},
      {"WBK place", PRZELWBK, A::kNrb},
      {"BGZ zagraniczny", PRZELBGZZ, A::kNrb},
      {"PRZELHC", PRZELHC, A::kNrb},
  };
  std::printf("%ld transfers, writer best of %d, plain write best of %d; processor seconds (the writer's split in "
              "user and system) and wall seconds with the sync\n%-16s %11s %9s %7s %7s %9s %6s %9s %9s %6s\n",
              transfers, reps, 3 * reps, "format", "bytes", "writer", "user", "system", "plain", "ratio",
              "wall wr", "wall pl", "ratio");
  int over = 0;
  const std::string out = dir + "/out";
  for (const Format& f : formats) {
    // --only=name: that format when one has the very name, else every format whose name holds it.
    const bool exact = std::any_of(formats.begin(), formats.end(), [&only](const Format& g) { return only == g.name; });
    if (!only.empty() && (exact ? only != f.name : std::string(f.name).find(only) == std::string::npos)) continue;
    // A format whose file holds fewer transfers is measured on its fullest file.
    const long n = f.most > 0 && f.most < transfers ? f.most : transfers;
    const Value run = many(f.form, n);
    if (writer_only) {
      for (int r = 0; r < reps; ++r) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        if (f.writer(run).outcome != WriteOutcome::kWritten) return 1;
      }
      continue;
    }
    Cpu best_writer{1e9, 0, 0, 1e9};
    double best_plain = 1e9, best_plain_wall = 1e9;
    std::string bytes, path;
    for (int r = 0; r < reps; ++r) {
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      const Cpu t0 = cpu_now();
      const WriteResult w = f.writer(run);
      const Cpu used = cpu_now() - t0;
      const double wall = std::min(best_writer.wall, used.wall);
      if (used.total() < best_writer.total()) best_writer = used;
      best_writer.wall = wall;
      path = only_file(out);
      if (w.outcome != WriteOutcome::kWritten || w.count != n || path.empty()) {
        std::printf("%s: not written (%ld)\n", f.name, w.count);
        return 1;
      }
      bytes = bytes_of(path);
      for (int p = 0; p < 3; ++p) {
        const std::string plain = dir + "/plain.bin";
        std::filesystem::remove(plain);
        const Cpu t1 = cpu_now();
        if (!plain_write(plain, bytes)) return 1;
        const Cpu took = cpu_now() - t1;
        best_plain = std::min(best_plain, took.total());
        best_plain_wall = std::min(best_plain_wall, took.wall);
      }
    }
    const double ratio = best_writer.total() / best_plain;
    if (ratio > 3) ++over;
    std::printf("%-16s %11zu %9.4f %7.3f %7.3f %9.4f %6.2f %9.4f %9.4f %6.2f\n", f.name, bytes.size(),
                best_writer.total(), best_writer.user, best_writer.system, best_plain, ratio, best_writer.wall,
                best_plain_wall, best_writer.wall / best_plain_wall);
    if (n != transfers) std::printf("%-16s (%ld transfers: the most one file holds)\n", "", n);
    if (floor) {
      double best = 1e9;
      uint64_t kept_sum = 0;
      for (int r = 0; r < reps; ++r) {
        const Cpu t0 = cpu_now();
        kept_sum += read_every_element(run);
        best = std::min(best, (cpu_now() - t0).total());
      }
      std::printf("%-16s reading every element alone %9.4f s (%.2f of the plain write) [%llu]\n", "", best,
                  best / best_plain, static_cast<unsigned long long>(kept_sum % 10));
    }
    if (keep) {
      std::string kept = f.name;
      std::replace(kept.begin(), kept.end(), ' ', '_');
      std::filesystem::create_directories(dir + "/kept");
      std::filesystem::copy_file(path, dir + "/kept/" + kept, std::filesystem::copy_options::overwrite_existing);
    }
  }
  if (!keep) std::filesystem::remove_all(dir);
  std::printf(over ? "%d formats over 3x\n" : "every format within 3x\n", over);
  return 0;
}
