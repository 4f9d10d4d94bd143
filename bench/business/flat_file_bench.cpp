// The white list's flat file at the size the ministry publishes it: a day's
// JSON of --mb megabytes (default 200) of digests written in a temporary
// installation, the two hash lists built from it (PREPAREPP: time and peak
// memory), then --checks account checks (VERYPP: checks per second, and the
// same number of bare digests, so the search's own share shows).
//
//   flat_file_bench [--mb=200] [--checks=2000] [--dir=folder]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/bench_util.h"
#include "business/web/flat_file.h"
#include "platform/paths.h"
#include "xbase/value.h"

namespace {

std::string arg(int argc, char** argv, const char* key, const char* dflt) {
  const size_t n = std::strlen(key);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], key, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  return dflt;
}

// Digests spread over the range: a simple generator, the same every run.
void write_json(const std::string& path, long long bytes, const std::string& known) {
  std::ofstream out(path, std::ios::binary);
  out << "{\n  \"naglowek\": {\"dataGenerowaniaDanych\": \"20261216\", \"liczbaTransformacji\": \"5000\"},\n";
  const long long per_list = bytes / 2 / 134;
  unsigned long long x = 88172645463325252ull;
  std::string d(128, '0');
  for (int list = 0; list < 2; ++list) {
    out << (list == 0 ? "  \"skrotyPodatnikowCzynnych\": [\n" : "  \"skrotyPodatnikowZwolnionych\": [\n");
    for (long long i = 0; i < per_list; ++i) {
      for (char& c : d) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = "0123456789abcdef"[x & 15];
      }
      out << "    \"" << (list == 0 && i == per_list / 2 ? known : d) << "\",\n";
    }
    out << "    \"" << d << "\"\n  ],\n";
  }
  out << "  \"maski\": [\"10109XXXXXXXXXXYYYYYYYYYYY\"]\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const long long mb = std::atoll(arg(argc, argv, "--mb", "200").c_str());
  const int checks = std::atoi(arg(argc, argv, "--checks", "2000").c_str());
  std::string dir = arg(argc, argv, "--dir", "");
  if (dir.empty()) dir = bench::temp_dir("flat_file_bench");
  plat::set_install_root(dir);
  const std::string folder = dir + "/QZ/INSTAL/BL_PP";
  std::filesystem::create_directories(folder);
  const std::string nip = "5260250274", account = "61109010140000071219812874";
  const std::string known = biz::web::flat_digest("20261216", nip, account);

  auto t = bench::Clock::now();
  write_json(folder + "/20261216.json", mb << 20, known);
  std::printf("JSON: %.0f MB written in %.1f s\n", double(std::filesystem::file_size(folder + "/20261216.json")) / 1048576.0,
              bench::since(t));

  t = bench::Clock::now();
  const long rss0 = bench::peak_rss_mb();
  if (!biz::web::PREPAREPP(xb::Value("20261216"))) {
    std::fprintf(stderr, "PREPAREPP failed\n");
    return 1;
  }
  std::printf("PREPAREPP: %.1f s, peak resident %ld MiB (before: %ld MiB); lists %.0f + %.0f MB\n", bench::since(t),
              bench::peak_rss_mb(), rss0, double(std::filesystem::file_size(folder + "/20261216.spc")) / 1048576.0,
              double(std::filesystem::file_size(folder + "/20261216.spz")) / 1048576.0);

  t = bench::Clock::now();
  int found = 0;
  for (int i = 0; i < checks; ++i) {
    xb::Value r = biz::web::VERYPP(xb::Value(nip), xb::Value(i % 2 ? account : "11109010140000071219812874"),
                                   xb::Value("20261216"));
    if (r.items().size() == 6 && r.items()[5].num_or(0) == 1) ++found;
  }
  const double checks_s = bench::since(t);
  t = bench::Clock::now();
  for (int i = 0; i < checks; ++i) (void)biz::web::flat_digest("20261216", nip, i % 2 ? account : "x");  // timing only
  const double digest_s = bench::since(t);
  std::printf("VERYPP: %d checks in %.2f s = %.0f checks/s (%d found); the digests alone %.2f s, so a search "
              "takes %.1f us\n",
              checks, checks_s, checks / checks_s, found, digest_s, (checks_s - digest_s) / checks * 1e6);
  if (arg(argc, argv, "--dir", "").empty()) std::filesystem::remove_all(dir);
  return found == checks / 2 ? 0 : 1;
}
