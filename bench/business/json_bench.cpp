// The JSON codec on a day file of the web services' shape: a header, an
// array of nested records (texts with Polish letters and escapes, amounts,
// counts, logicals, NIL, an address table, a list of accounts) and the long
// lists of hexadecimal digests the VAT white-list flat file carries.  The
// same run reads and writes the file with nlohmann-json (ordered_json: keys
// in insertion order, as ours), RapidJSON and Python's json.
//
//   json_bench [--mb=100] [--reps=3] [--dir=folder] [--python=/usr/bin/python3] [--flat]
//
// With --flat the file is the flat file's shape alone: header, digests and
// masks, no records.
//
// Each engine runs in a process of its own: its time is the best of the
// repetitions in processor seconds of that process (user and system: on a
// machine others are busy with, wall time measures them more than the
// engine; the wall time of the whole run is printed beside), its memory the peak resident set of the read above what the
// process held with the text loaded (Linux: the peak is reset through
// /proc/self/clear_refs once the text is in).  Goals: reading and writing
// within 2x nlohmann-json; the read values within 3x the file.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "business/json/json.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Processor seconds this process has used.
double cpu_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The resident set now and its peak since the last reset, in MiB.
long status_mb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb / 1024;
}

void reset_peak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 11);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

std::string digits(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('0' + r.below(10));
  return s;
}

// The day file, about `bytes` long: records and digests in turn so both
// shapes fill the file evenly (digests alone when `flat`).
std::string day_file(size_t bytes, bool flat) {
  static const char* kNames[] = {"PRZEDSI\xC4\x98" "BIORSTWO HANDLOWE \\\"\xC5\x81\xC4\x84KA\\\" SP. Z O.O.",
                                 "Zak\xC5\x82" "ad Us\xC5\x82ug \xC5\xBB" "abi Dw\xC3\xB3r",
                                 "Sp\xC3\xB3\xC5\x82" "dzielnia Mleczarska \\u0141owicz",
                                 "Jan Kowalski Us\xC5\x82ugi Transportowe"};
  static const char* kTowns[] = {"Warszawa", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "Krak\xC3\xB3w", "Gda\xC5\x84sk",
                                 "Wroc\xC5\x82" "aw"};
  static const char kHex[] = "0123456789abcdef";
  Rng r;
  std::string out;
  out.reserve(bytes + 4096);
  out += "{\"naglowek\": {\"dataGenerowaniaDanych\": \"20261216\", \"liczbaTransformacji\": \"5000\", "
         "\"schemat\": \"RRRRMMDDNNNNNNNNNNRRRRRRRRRRRRRRRRRRRRRRRRRR\"},\n\"podmioty\": [\n";
  std::string digests = "\"skrotyPodatnikowCzynnych\": [\n";
  bool first = true;
  while (out.size() + digests.size() < bytes) {
    for (int d = 0; d < 3; ++d) {
      digests += digests.size() > 40 ? ",\n\"" : "\"";
      for (int i = 0; i < 128; ++i) digests += kHex[r.below(16)];
      digests += '"';
    }
    if (flat) continue;
    if (!first) out += ",\n";
    first = false;
    out += "{\"nazwa\": \"";
    out += kNames[r.below(4)];
    out += "\", \"nip\": \"" + digits(r, 10) + "\", \"regon\": \"" + digits(r, 9) + "\", \"statusVat\": \"Czynny\", ";
    out += "\"kwota\": " + std::to_string(r.below(10000000)) + "." + digits(r, 2) + ", ";
    out += "\"liczba\": " + std::to_string(r.below(1000)) + ", \"aktywny\": " + (r.below(2) ? "true" : "false");
    out += ", \"uwagi\": null, \"adres\": {\"ulica\": \"ul. D\xC5\x82uga " + std::to_string(1 + r.below(200)) +
           "\", \"kod\": \"" + digits(r, 2) + "-" + digits(r, 3) + "\", \"miasto\": \"" + kTowns[r.below(5)] +
           "\"}, \"rachunki\": [";
    const uint32_t accounts = 1 + r.below(3);
    for (uint32_t a = 0; a < accounts; ++a) out += std::string(a ? ", " : "") + "\"" + digits(r, 26) + "\"";
    out += "]}";
  }
  out += "\n],\n" + digests + "\n],\n\"skrotyPodatnikowZwolnionych\": [],\n\"maski\": "
         "[\"XXXXXXXXXXYYYYYYYYXXXXXXXX\", \"XXXXXXXXYYYYYYYYXXXXXXXXXX\"]}\n";
  return out;
}

struct Figures {
  double read_s = 1e9, write_s = 1e9;
  long read_mb = -1, peak_mb = -1;
  size_t written = 0;
};

// Runs one engine in a child process: `read` parses the text and keeps the
// result, `write` writes the kept result and answers its length.
Figures in_child(const std::string& text, int reps, const std::function<void()>& drop,
                 const std::function<void()>& read, const std::function<size_t()>& write) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Figures f;
    for (int i = 0; i < reps; ++i) {
      drop();
      const long base = status_mb("VmRSS:");
      reset_peak();
      double t = cpu_now();
      read();
      f.read_s = std::min(f.read_s, cpu_now() - t);
      if (i == 0) {
        f.peak_mb = status_mb("VmHWM:");
        f.read_mb = f.peak_mb - base;
      }
      t = cpu_now();
      f.written = write();
      f.write_s = std::min(f.write_s, cpu_now() - t);
    }
    (void)!::write(fds[1], &f, sizeof f);
    ::_exit(0);
  }
  ::close(fds[1]);
  Figures f;
  if (::read(fds[0], &f, sizeof f) != sizeof f) f = Figures{};
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  (void)text;
  return f;
}

Figures python(const std::string& py, const std::string& path, int reps) {
  const std::string cmd = py +
      " -c \"import json,sys,time,resource\n"
      "t=open(sys.argv[1],encoding='latin-1').read()\n"
      "rd=wr=1e9;base=resource.getrusage(resource.RUSAGE_SELF).ru_maxrss;peak=0\n"
      "for i in range(int(sys.argv[2])):\n"
      "  d=None\n"
      "  s=time.process_time();d=json.loads(t);rd=min(rd,time.process_time()-s)\n"
      "  if i==0: peak=resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
      "  s=time.process_time();o=json.dumps(d,ensure_ascii=False);wr=min(wr,time.process_time()-s)\n"
      "  o=None\n"
      "print(rd,wr,(peak-base)//1024,peak//1024)\" '" + path + "' " + std::to_string(reps);
  Figures f;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    if (std::fscanf(p, "%lf %lf %ld %ld", &f.read_s, &f.write_s, &f.read_mb, &f.peak_mb) != 4) f = Figures{};
    ::pclose(p);
  }
  return f;
}

void row(const char* name, const Figures& f, double mb, const Figures* ref) {
  std::printf("%-22s read %7.3f s %7.1f MB/s   write %7.3f s %7.1f MB/s   values %6ld MiB (%4.2fx file)", name,
              f.read_s, mb / f.read_s, f.write_s, mb / f.write_s, f.read_mb, double(f.read_mb) / mb);
  if (ref && ref->read_s > 0) std::printf("   vs nlohmann: read %4.2fx write %4.2fx", f.read_s / ref->read_s,
                                          f.write_s / ref->write_s);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 100;
  int reps = 3;
  std::string dir, py = "/usr/bin/python3";
  bool flat = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = std::strtoul(argv[i] + 5, nullptr, 10);
    else if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::atoi(argv[i] + 7);
    else if (std::strncmp(argv[i], "--dir=", 6) == 0) dir = argv[i] + 6;
    else if (std::strncmp(argv[i], "--python=", 9) == 0) py = argv[i] + 9;
    else if (std::strcmp(argv[i], "--flat") == 0) flat = true;
  }
  const bool own_dir = dir.empty();
  if (own_dir) dir = std::filesystem::temp_directory_path() / ("json_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/20261216.json";

  auto t = Clock::now();
  const std::string text = day_file(mb << 20, flat);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const double file_mb = double(text.size()) / (1 << 20);
  std::printf("day file (%s) %.1f MiB made in %.1f s; best of %d runs, each engine in its own process, times in processor seconds\n",
              flat ? "digests only" : "records and digests", file_mb, since(t), reps);

  xb::Value ours;
  const Figures z = in_child(text, reps, [&] { ours = xb::Value(); }, [&] { ours = biz::U_FROMJSON(text); },
                             [&] { return biz::U_TOJSON(ours).size(); });
  xb::Value from_file;
  const Figures zf = in_child(text, reps, [&] { from_file = xb::Value(); },
                              [&] { from_file = biz::U_READJSONFILE(path); }, [&] { return size_t(0); });
  nlohmann::ordered_json nj;
  const Figures n = in_child(text, reps, [&] { nj = nullptr; }, [&] { nj = nlohmann::ordered_json::parse(text); },
                             [&] { return nj.dump().size(); });
  rapidjson::Document* rj = nullptr;
  const Figures rp = in_child(
      text, reps, [&] { delete rj; rj = nullptr; },
      [&] {
        rj = new rapidjson::Document;
        rj->Parse(text.data(), text.size());
        if (rj->HasParseError()) std::abort();
      },
      [&] {
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        rj->Accept(w);
        return sb.GetSize();
      });
  const Figures p = python(py, path, reps);

  row("U_FROMJSON/U_TOJSON", z, file_mb, &n);
  std::printf("%-22s read %7.3f s %7.1f MB/s   (file read and minified in its buffer; peak %ld MiB = %4.2fx file)\n",
              "U_READJSONFILE", zf.read_s, file_mb / zf.read_s, zf.peak_mb, double(zf.peak_mb) / file_mb);
  row("nlohmann ordered_json", n, file_mb, nullptr);
  row("RapidJSON", rp, file_mb, &n);
  row("Python json", p, file_mb, &n);
  std::printf("written: ours %zu, nlohmann %zu, RapidJSON %zu bytes (ours with \", \" and \": \" as the family writes)\n",
              z.written, n.written, rp.written);
  std::printf("whole run %.0f s of wall time\n", since(t));
  const bool ok = z.read_s <= 2 * n.read_s && z.write_s <= 2 * n.write_s && z.read_mb <= 3 * file_mb;
  std::printf("goals (within 2x nlohmann, values within 3x the file): %s\n", ok ? "met" : "NOT met");
  if (own_dir) std::filesystem::remove_all(dir);
  return 0;
}
