// fkbooks: writes the demo books of the finance-and-accounting module, or
// checks them.
//
//   fkbooks --fin DIR --ledger DIR --archive DIR [options]
//     --accounts N          analytic accounts (default 200)
//     --postings M          postings of the current year (default 5000)
//     --archive-postings K  postings of the previous year (default M/2)
//     --seed S              (default 1)
//     --year Y --month MM   current financial year and its open month
//                           (default: today's)
//     --faults A,B,...      seed named faults ("all": every one); the list of
//                           what each check must report goes to stdout, or to
//                           --expect FILE
//     --if-missing          do nothing when the ledger folder holds KSO.DBF
//     --check               check the books instead (exit 1 on findings)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "tables/areas.h"
#include "tools/fkbooks/books.h"
#include "xbase/cp852.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: fkbooks --fin DIR --ledger DIR --archive DIR "
               "[--accounts N] [--postings M]\n"
               "               [--archive-postings K] [--seed S] "
               "[--year Y] [--month MM]\n"
               "               [--faults A,B,...|all] [--expect FILE] "
               "[--if-missing] [--check]\n"
               "faults:\n");
  for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue())
    std::fprintf(stderr, "  %-14s %-13s %s\n", f.name, f.check, f.what);
  return 2;
}

std::string folder(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  fkbooks::Options o;
  const std::time_t now = std::time(nullptr);
  const std::tm* tm = std::localtime(&now);
  o.year = tm->tm_year + 1900;
  o.month = tm->tm_mon + 1;
  bool check = false, if_missing = false;
  std::string expect_file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "fkbooks: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--fin")
      o.folders.fin = folder(value());
    else if (a == "--ledger")
      o.folders.ledger = folder(value());
    else if (a == "--archive")
      o.folders.archive = folder(value());
    else if (a == "--accounts")
      o.accounts = uint32_t(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--postings")
      o.postings = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--archive-postings")
      o.archive_postings = std::strtoll(value().c_str(), nullptr, 10);
    else if (a == "--seed")
      o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--year")
      o.year = std::atoi(value().c_str());
    else if (a == "--month")
      o.month = std::atoi(value().c_str());
    else if (a == "--expect")
      expect_file = value();
    else if (a == "--if-missing")
      if_missing = true;
    else if (a == "--check")
      check = true;
    else if (a == "--faults") {
      std::string list = value();
      if (list == "all") {
        for (const fkbooks::FaultInfo& f : fkbooks::fault_catalogue()) o.faults.push_back(f.name);
      } else {
        for (size_t p = 0; p <= list.size();) {
          size_t q = list.find(',', p);
          if (q == std::string::npos) q = list.size();
          if (q > p) o.faults.push_back(list.substr(p, q - p));
          p = q + 1;
        }
      }
    } else {
      return usage();
    }
  }
  if (o.folders.fin.empty() || o.folders.ledger.empty() || o.folders.archive.empty()) return usage();
  if (if_missing && std::filesystem::exists(o.folders.ledger + "KSO.DBF")) return 0;

  // The table layer draws on a console; nobody sees this one.
  con::Console console(std::make_unique<con::HeadlessBackend>());
  con::set_active_console(&console);
  fkbooks::prepare_engine();
  std::string error;
  int rc = 0;
  if (check) {
    std::vector<fkbooks::Finding> findings;
    if (!fkbooks::check_books(o.folders, &findings, &error)) {
      std::fprintf(stderr, "fkbooks: %s\n", error.c_str());
      rc = 1;
    } else {
      for (const fkbooks::Finding& f : findings)
        std::printf("%-12s %s\n", f.check.c_str(), xb::cp852_to_utf8(f.text).c_str());
      std::printf("%zu findings\n", findings.size());
      rc = findings.empty() ? 0 : 1;
    }
  } else {
    const auto t0 = std::chrono::steady_clock::now();
    fkbooks::Summary summary;
    if (!fkbooks::generate(o, &summary, &error)) {
      std::fprintf(stderr, "fkbooks: %s\n", error.c_str());
      rc = 1;
    } else {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::fprintf(stderr, "Demo books written: %u accounts, %llu postings, %.1f s\n", o.accounts,
                   static_cast<unsigned long long>(o.postings), s);
      if (!o.faults.empty()) {
        const std::string list = fkbooks::expected_list(summary.expected);
        if (expect_file.empty()) {
          std::fputs(list.c_str(), stdout);
        } else {
          std::ofstream(expect_file) << list;
        }
      }
    }
  }
  tables::close_work_areas();
  con::set_active_console(nullptr);
  return rc;
}
