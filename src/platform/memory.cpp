#include "platform/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <new>

#include "platform/file.h"

namespace plat {
namespace {

// The first line of `text`, taken off it.
std::string_view next_line(std::string_view& text) {
  const size_t eol = text.find('\n');
  const std::string_view line = text.substr(0, eol);
  text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  return line;
}

// "Name:   1234 kB" lines (blanks or tabs after the colon); other lines and
// malformed numbers are left out.
std::map<std::string, int64_t, std::less<>> fields_of(std::string_view text) {
  std::map<std::string, int64_t, std::less<>> out;
  while (!text.empty()) {
    std::string_view line = next_line(text);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view rest = line.substr(colon + 1);
    size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) continue;
    rest.remove_prefix(digits);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (ec != std::errc() || v < 0) continue;
    out.emplace(std::string(line.substr(0, colon)), v);
  }
  return out;
}

// The smaller soft limit of the address space and the data segment, in
// KB; negative when neither is set.
int64_t process_limit_kb() {
  int64_t limit = -1;
  for (int which : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r {};
    if (::getrlimit(which, &r) != 0 || r.rlim_cur == RLIM_INFINITY) continue;
    int64_t kb = int64_t(r.rlim_cur / 1024);
    limit = limit < 0 ? kb : std::min(limit, kb);
  }
  return limit;
}

// A file of /proc, which reports no size: read until a short read.
std::optional<std::string> read_proc_file(const std::string& path) {
  std::unique_ptr<File> file;
  if (!fs().open(path, OpenMode::kRead, &file)) return std::nullopt;
  std::string text;
  char buf[4096];
  for (int64_t off = 0;; off += int64_t(sizeof buf)) {
    size_t got = 0;
    if (!file->read_at(off, buf, sizeof buf, &got)) return std::nullopt;
    text.append(buf, got);
    if (got < sizeof buf || text.size() > (1u << 20)) break;
  }
  return text;
}

}  // namespace

std::optional<MemoryFigures> parse_meminfo(std::string_view text, int64_t limit_kb) {
  auto f = fields_of(text);
  auto get = [&f](std::string_view name) -> std::optional<int64_t> {
    auto it = f.find(name);
    if (it == f.end()) return std::nullopt;
    return it->second;
  };
  std::optional<int64_t> available = get("MemAvailable");
  if (!available) {
    std::optional<int64_t> free = get("MemFree"), buffers = get("Buffers"), cached = get("Cached");
    if (!free || !buffers || !cached) return std::nullopt;
    available = *free + *buffers + *cached;
  }
  MemoryFigures m;
  m.available_kb = *available;
  m.largest_block_kb = limit_kb < 0 ? *available : std::min(*available, limit_kb);
  return m;
}

std::optional<MemoryFigures> memory_figures(const std::string& meminfo) {
  std::optional<std::string> text = read_proc_file(meminfo);
  if (!text) return std::nullopt;
  return parse_meminfo(*text, process_limit_kb());
}

std::optional<ProcessMemory> process_memory(const std::string& status) {
  std::optional<std::string> text = read_proc_file(status);
  if (!text) return std::nullopt;
  auto f = fields_of(*text);
  auto size = f.find("VmSize"), resident = f.find("VmRSS"), peak = f.find("VmHWM");
  if (size == f.end() || resident == f.end() || peak == f.end()) return std::nullopt;
  return ProcessMemory{size->second, resident->second, peak->second};
}

int64_t parse_free_huge_blocks(std::string_view text, int order) {
  int64_t blocks = 0;
  bool any = false;
  while (!text.empty()) {
    std::string_view line = next_line(text);
    // "Node 0, zone   Normal   35 2 314 ...": the counts after the zone's name.
    size_t zone = line.find("zone");
    if (zone == std::string_view::npos) continue;
    line.remove_prefix(zone + 4);
    size_t name = line.find_first_not_of(" \t");
    if (name == std::string_view::npos) continue;
    line.remove_prefix(name);
    line.remove_prefix(std::min(line.size(), line.find_first_of(" \t")));
    any = true;
    for (int o = 0;; ++o) {
      size_t digits = line.find_first_not_of(" \t");
      if (digits == std::string_view::npos) break;
      line.remove_prefix(digits);
      int64_t count = 0;
      auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), count);
      if (ec != std::errc() || count < 0) return -1;
      line.remove_prefix(size_t(end - line.data()));
      if (o >= order && o - order < 40) blocks += count << (o - order);
    }
  }
  return any ? blocks : -1;
}

namespace {
constexpr size_t kHugePage = kBigBlockBytes;
size_t huge_round(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Whether a fresh mapping of `bytes` should ask for huge pages: only while
// the system holds free 2 MiB blocks for twice as many as it needs.  A
// system that keeps huge pages for the programs asking for them
// (transparent huge pages "madvise", with their defragmentation) makes a
// fault that finds no free block wait while it compacts memory, which on
// a busy machine costs more than the huge page saves; without the request
// the block fills in 4 KiB pages at once.  Unknown figures: asked, as
// before.
bool huge_pages_pay(size_t bytes) {
  static const int order = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    int o = 0;
    while (page > 0 && (size_t(page) << o) < kHugePage) ++o;
    return o;
  }();
  const std::optional<std::string> text = read_proc_file("/proc/buddyinfo");
  if (!text) return true;
  const int64_t free_blocks = parse_free_huge_blocks(*text, order);
  return free_blocks < 0 || uint64_t(free_blocks) >= 2 * (bytes / kHugePage);
}

// The blocks kept while a KeptBigBlocks lives: pieces of mappings, each a
// whole number of huge pages, by size.
struct Kept {
  std::mutex mutex;
  int scopes = 0;
  std::multimap<size_t, uintptr_t> free;
};
Kept& kept() {
  static Kept* k = new Kept;  // never destroyed: blocks may be freed at exit
  return *k;
}
}  // namespace

KeptBigBlocks::KeptBigBlocks() {
  std::lock_guard<std::mutex> g(kept().mutex);
  ++kept().scopes;
}

KeptBigBlocks::~KeptBigBlocks() {
  std::multimap<size_t, uintptr_t> back;
  {
    std::lock_guard<std::mutex> g(kept().mutex);
    if (--kept().scopes == 0) back.swap(kept().free);
  }
  for (const auto& [size, at] : back) ::munmap(reinterpret_cast<void*>(at), size);
}

void* big_alloc(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const size_t size = huge_round(bytes);
  {
    Kept& k = kept();
    std::lock_guard<std::mutex> g(k.mutex);
    if (k.scopes > 0) {
      auto it = k.free.lower_bound(size);
      if (it != k.free.end()) {
        const size_t have = it->first;
        const uintptr_t at = it->second;
        k.free.erase(it);
        if (have > size) k.free.emplace(have - size, at + size);
        return reinterpret_cast<void*>(at);
      }
    }
  }
  // One huge page more than asked, the unaligned ends given back.
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t first = uintptr_t(mapped), last = first + size + kHugePage;
  const uintptr_t at = (first + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (at > first) ::munmap(mapped, at - first);
  if (last > at + size) ::munmap(reinterpret_cast<void*>(at + size), last - (at + size));
  // A refusal leaves the block in 4 KiB pages, which serve as well.
  if (huge_pages_pay(size)) (void)::madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(at);
}

void big_free(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kHugePage) {
    ::operator delete(block);
    return;
  }
  const size_t size = huge_round(bytes);
  {
    Kept& k = kept();
    std::lock_guard<std::mutex> g(k.mutex);
    if (k.scopes > 0) {
      k.free.emplace(size, reinterpret_cast<uintptr_t>(block));
      return;
    }
  }
  ::munmap(block, size);
}

}  // namespace plat
