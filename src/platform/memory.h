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

#include <cstddef>
#include <cstdint>
#include <new>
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

// The free blocks of 2^`order` pages or more in the text of a buddyinfo
// file (/proc/buddyinfo: per zone, the free blocks of each order from 0),
// counted in blocks of that order; -1 when the text holds no zone or a
// count that is not a number.
int64_t parse_free_huge_blocks(std::string_view text, int order);

// Memory for large arrays filled soon after they are made: a block of
// 2 MiB or more is mapped on its own, 2 MiB aligned, and asked for huge
// pages (a first touch costs the system one fault per 2 MiB instead of per
// 4 KiB, which on a virtual machine is most of the cost of filling a fresh
// array) while the system has free 2 MiB blocks for twice the block (else
// the fault would wait for the system to compact memory); a smaller one
// comes from the heap.  big_free takes the size
// given to big_alloc.  Throws std::bad_alloc when there is no room.
void* big_alloc(size_t bytes);
void big_free(void* block, size_t bytes);

// While a KeptBigBlocks lives, the blocks given back to big_free are kept
// and handed out again by big_alloc (a kept block cut to the size asked),
// so that a task whose steps make and drop large arrays one after another
// has the system clear fresh memory for it once; its end gives them back.
// Blocks made before it or freed after it are handled as ever.
class KeptBigBlocks {
 public:
  KeptBigBlocks();
  ~KeptBigBlocks();
  KeptBigBlocks(const KeptBigBlocks&) = delete;
  KeptBigBlocks& operator=(const KeptBigBlocks&) = delete;
};

// The size from which big_alloc maps a block of its own.
constexpr size_t kBigBlockBytes = size_t(2) << 20;

// big_alloc as a standard allocator, for std::vector (a type aligned more
// than the heap aligns gets a small block aligned for it).
template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) {}
  T* allocate(size_t n) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      if (n * sizeof(T) < kBigBlockBytes)
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    return static_cast<T*>(big_alloc(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      if (n * sizeof(T) < kBigBlockBytes) return ::operator delete(p, std::align_val_t(alignof(T)));
    big_free(p, n * sizeof(T));
  }
  friend bool operator==(const BigAllocator&, const BigAllocator&) { return true; }
};

}  // namespace plat
