// The memory figures of the machine the program can report, read from
// /proc/meminfo.
//
// `available_kb` is what programs can still get without swapping
// (MemAvailable; on kernels without it MemFree + Buffers + Cached).
// `largest_block_kb` is the most one allocation of this process can get:
// the available memory, capped by the process's address-space and data
// limits.  Figures the system does not give are never guessed: the reader
// answers nothing when the file is missing or holds neither form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct MemoryFigures {
  int64_t available_kb = 0;
  int64_t largest_block_kb = 0;
};

std::optional<MemoryFigures> memory_figures(const std::string& meminfo = "/proc/meminfo");

// This process's own figures from /proc/self/status (VmSize, VmRSS, VmHWM);
// nothing when the file is missing or lacks one of them.
struct ProcessMemory {
  int64_t size_kb = 0;      // address space in use
  int64_t resident_kb = 0;  // in memory now
  int64_t peak_kb = 0;      // most ever in memory
};
std::optional<ProcessMemory> process_memory(const std::string& status = "/proc/self/status");

// The figures from the text of a meminfo file, the block capped at
// `limit_kb` (negative: no limit).
std::optional<MemoryFigures> parse_meminfo(std::string_view text, int64_t limit_kb);

}  // namespace plat
