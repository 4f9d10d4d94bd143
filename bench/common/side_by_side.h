// Side-by-side figures for the Google Benchmark harnesses: every run's best
// wall time per iteration is kept by benchmark name, and after the run a
// table sets each engine step beside its references (SQLite, a plain read
// of the file, a copy) with the ratio and the goal it is held to.
//
// Benchmarks are registered with names such as "scan/engine" and
// "scan/sqlite"; a Comparison names the two and the goal of their ratio.
// With --benchmark_repetitions=N the best of the N repetitions counts, on
// both sides, which keeps a busy machine from deciding the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bench_util.h"

namespace bench {

// The harness's own arguments: --records=N (default `records`) and
// --dir=folder (default a new temporary folder, removed by the caller when
// `own_dir`), --reuse (the files a run with the same records and folder
// left behind are used again); everything else is left for Google
// Benchmark.
struct Args {
  uint32_t records;
  std::string dir;
  bool own_dir = false;
  bool reuse = false;
  std::vector<char*> rest;
};

inline Args parse_args(int argc, char** argv, const char* name, uint32_t records = 1000000) {
  Args a{records, {}, false, false, {}};
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0)
      a.records = uint32_t(std::strtoul(argv[i] + 10, nullptr, 10));
    else if (std::strncmp(argv[i], "--dir=", 6) == 0)
      a.dir = argv[i] + 6;
    else if (std::strcmp(argv[i], "--reuse") == 0)
      a.reuse = true;
    else
      a.rest.push_back(argv[i]);
  }
  a.own_dir = a.dir.empty();
  a.reuse = a.reuse && !a.own_dir;
  if (a.own_dir) a.dir = temp_dir(name);
  return a;
}

class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      auto [it, fresh] = best_.try_emplace(r.run_name.function_name, s);
      if (!fresh) it->second = std::min(it->second, s);
    }
  }
  // Seconds per iteration of benchmark `name`; negative when it did not run.
  double seconds(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? -1.0 : it->second;
  }

 private:
  std::map<std::string, double> best_;
};

struct Comparison {
  const char* step;
  const char* ours;  // benchmark name of the engine's side
  const char* ref;   // benchmark name of the reference
  double goal;       // the ratio ours/ref must not exceed (0: none)
};

// Runs the registered benchmarks (benchmark flags in args.rest) and prints
// the comparisons whose two sides both ran.
inline void run_side_by_side(Args& args, const std::vector<Comparison>& table) {
  int argc = int(args.rest.size());
  benchmark::Initialize(&argc, args.rest.data());
  SideBySide rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::printf("\nside by side, %u records\n%-40s %11s %11s %8s %6s\n", args.records, "step (engine / reference)",
              "engine s", "ref s", "ratio", "goal");
  for (const Comparison& c : table) {
    const double a = rep.seconds(c.ours), b = rep.seconds(c.ref);
    if (a < 0 || b <= 0) continue;
    const double r = a / b;
    char goal[32] = "";
    if (c.goal > 0) std::snprintf(goal, sizeof goal, "%5.2fx %s", c.goal, r <= c.goal ? "met" : "NOT met");
    std::printf("%-40s %11.4f %11.4f %7.2fx %s\n", c.step, a, b, r, goal);
  }
  std::fflush(stdout);
}

}  // namespace bench
