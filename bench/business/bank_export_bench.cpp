// Each bank-format writer on 100,000 transfers (the tests' run of five,
// repeated) beside a plain write of the same bytes: the file the writer
// made is read back and written again through plat::fs() into a new file
// of the same folder, in the writer's 64 KiB pieces, and synced, as the
// writer's file is made.  Both are timed in processor seconds of the process
// (user and system: on a machine others are busy with, wall time measures
// them more than the writer); the writer's time is the best of `reps` runs,
// the plain write's the best of three times as many (it is short, and the
// kernel's page work makes single runs of it vary most).  Goal: each writer
// within 3x the plain write.
//
//   bank_export_bench [--transfers=100000] [--reps=3] [--dir=folder] [--only=name] [--keep]
//
// --keep leaves each writer's file in the folder's "out" (to compare two
// builds' files byte for byte).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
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
#include "business/bank/formats/writers.h"
#include "business/bank_formats/transfer_fixture.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace {

using biz::bank::testing::AccountForm;
using xb::Value;

// Processor seconds this process has used (the process clock, to the
// nanosecond), and its split in user and system (the kernel's accounting,
// coarser).
struct Cpu {
  double clock = 0, user = 0, system = 0;
  double total() const { return clock; }
};
Cpu cpu_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return {double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9, seconds(u.ru_utime), seconds(u.ru_stime)};
}
Cpu operator-(const Cpu& a, const Cpu& b) { return {a.clock - b.clock, a.user - b.user, a.system - b.system}; }

struct Format {
  const char* name;
  std::function<biz::bank::WriteResult(const Value&)> writer;
  AccountForm form;
  const char* extension;
  long most = 0;  // the most transfers one file of the format holds (0: no limit)
};

Value many(AccountForm form, long n) {
  const Value five = biz::bank::prepared_run(biz::bank::testing::fixture_run(form));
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

// The plain write: a new file of the same bytes in 64 KiB pieces, then synced.
bool plain_write(const std::string& path, const std::string& bytes) {
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(path, plat::OpenMode::kCreateNew, &f).is_ok()) return false;
  for (size_t off = 0; off < bytes.size(); off += 65536) {
    if (!f->write_at(int64_t(off), bytes.data() + off, std::min<size_t>(65536, bytes.size() - off)).is_ok()) return false;
  }
  return f->sync().is_ok();
}

}  // namespace

int main(int argc, char** argv) {
  long transfers = 100000;
  int reps = 3;
  std::string dir = std::filesystem::temp_directory_path() / "bank_export_bench";
  std::string only;  // a part of the names of the formats to run; all when empty
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strncmp(argv[i], "--transfers=", 12)) transfers = std::atol(argv[i] + 12);
    if (!std::strncmp(argv[i], "--reps=", 7)) reps = std::atoi(argv[i] + 7);
    if (!std::strncmp(argv[i], "--dir=", 6)) dir = argv[i] + 6;
    if (!std::strncmp(argv[i], "--only=", 7)) only = argv[i] + 7;
    if (!std::strcmp(argv[i], "--keep")) keep = true;
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/QZ/INSTAL");
  std::filesystem::create_directories(dir + "/out");
  plat::set_install_root(dir);
  plat::set_test_clock(biz::bank::testing::fixture_moment());
  biz::bank::ABANKINIT();
  biz::bank::ABANKPUT(biz::bank::testing::fixture_bank(AccountForm::kNrb), "Multicash", dir + "/out");
  biz::bank::ABANKPUT(biz::bank::testing::fixture_bank(AccountForm::kDash), "Zorba", dir + "/out");
  using namespace biz::bank;
  using A = AccountForm;
  const std::vector<Format> formats = {
      {"Multicash", [](const Value& r) { return PRZELMTC(r, ""); }, A::kNrb, "PLI"},
      {"Multicash 1250", [](const Value& r) { return PRZELMTC(r, "1250"); }, A::kNrb, "PLI"},
      {"InterBRESOK", PRZELBREMC, A::kNrb, "BRE"},
      {"Zorba", PRZELZORBA, A::kDash, "001", 120},
      {"BGZ-lista", PRZELBGZ, A::kDash, "txt"},
      {"NOVUM-Bank", PRZELNOVUM, A::kDash, "imp"},
      {"VideoTEL", [](const Value& r) { return PVIDEOTEL(r, ""); }, A::kNrb, "imp"},
      {"VideoTel iPKO", [](const Value& r) { return PVIDEOTEL(r, "iPKO"); }, A::kNrb, "imp"},
      {"HEUTHES-BASET", PHEUTHES, A::kDash, "imp"},
      {"BASET-POBORY", PHEUTHPOB, A::kDash, "txt"},
      {"MTMS-CITIBANK", PMTMSCITI, A::kNrb, "imp"},
      {"Minibank-WBK", PMINIBANK, A::kDash, "unl"},
      {"Minibank-IBAN", [](const Value& r) { return PMINI_IBAN(r, ""); }, A::kNrb, "unl"},
      {"Minibank-UNI", [](const Value& r) { return PMINI_IBAN(r, "uni"); }, A::kNrb, "uni"},
      {"NetBank", PNETBANK, A::kNrb, "txt"},
  };
  std::printf("%ld transfers, writer best of %d, plain write best of %d, processor seconds (the writer's split in user "
              "and system)\n%-16s %12s %10s %10s %10s %10s %7s\n",
              transfers, reps, 3 * reps, "format", "bytes", "writer cpu", "user", "system",
              "plain cpu", "ratio");
  int over = 0;
  for (const Format& f : formats) {
    if (!only.empty() && std::string(f.name).find(only) == std::string::npos) continue;
    // A format whose file holds fewer transfers is measured on its fullest file.
    const long n = f.most > 0 && f.most < transfers ? f.most : transfers;
    const Value run = many(f.form, n);
    const std::string path = dir + "/out/L1612300." + f.extension;
    Cpu best_writer{1e9, 0, 0};
    double best_plain = 1e9;
    std::string bytes;
    for (int r = 0; r < reps; ++r) {
      std::filesystem::remove(path);
      const Cpu t0 = cpu_now();
      const WriteResult w = f.writer(run);
      const Cpu used = cpu_now() - t0;
      if (used.total() < best_writer.total()) best_writer = used;
      if (w.outcome != WriteOutcome::kWritten || w.count != n) {
        std::printf("%s: not written (%ld)\n", f.name, w.count);
        return 1;
      }
      bytes = bytes_of(path);
      for (int p = 0; p < 3; ++p) {
        const std::string plain = dir + "/out/plain.bin";
        std::filesystem::remove(plain);
        const Cpu t1 = cpu_now();
        if (!plain_write(plain, bytes)) return 1;
        best_plain = std::min(best_plain, (cpu_now() - t1).total());
      }
    }
    const double ratio = best_writer.total() / best_plain;
    if (ratio > 3) ++over;
    std::printf("%-16s %12zu %10.3f %10.3f %10.3f %10.3f %7.2f\n", f.name, bytes.size(), best_writer.total(),
                best_writer.user, best_writer.system, best_plain, ratio);
    if (n != transfers) std::printf("%-16s (%ld transfers: the most one file holds)\n", "", n);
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
