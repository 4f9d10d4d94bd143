/*
 * Helpers for the checks that read dbf records as raw bytes: numeric fields parsed straight into
 * scaled integers, with a record of unreadable amounts, the card's amount field names in month
 * order, comparisons rounded to two decimals, and a non-blocking Esc check. scan_table reads a
 * table in chunks, each chunk split over several threads through Table::scan. Its `between`
 * callback runs after the refresh with 0, before any read, and then after each chunk with the last
 * record read; returning false stops the scan.
 */
#include "fk/checks/checks_scan.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "console/console.h"
#include "console/keys.h"
#include "dbf/field_codec.h"
#include "dbf/work_area.h"
#include "platform/processes.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"

namespace fk::checks {

namespace {
// The records between two looks at the console: 32 MiB at first, then as
// many as the last chunk's pace reads in about a twentieth of a second
// (within 8 MiB .. 1 GiB), so that the looks stay about ten a second on
// any machine and the threads of the reading are started few times.
constexpr size_t kFirstChunkBytes = size_t(32) << 20;
constexpr size_t kMinChunkBytes = size_t(8) << 20;
constexpr size_t kMaxChunkBytes = size_t(1) << 30;
constexpr double kChunkSeconds = 0.05;
}  // namespace

// A missing field and an amount that cannot be parsed both give 0 here, and the caller cannot tell
// them apart.
int64_t RawField::units(const char* rec) const {
  int64_t v = 0;
  if (!present || !dbf::parse_scaled({rec + off, len}, dec, &v)) return 0;
  return v;
}

// Only a present field that fails to parse sets `*unreadable`, and it is never cleared, so one
// flag can gather all the fields of a record.
int64_t RawField::units(const char* rec, bool* unreadable) const {
  int64_t v = 0;
  if (!present) return 0;
  if (dbf::parse_scaled({rec + off, len}, dec, &v)) return v;
  *unreadable = true;
  return 0;
}

std::string unreadable_message(const Unreadable& u) {
  return xb::pl("UWAGA! Nieczytelna kwota w rek. nr ") + xb::str(double(u.first), 10, 0) +
         xb::pl(" (rekordów z nieczytelną kwotą: ") + std::to_string(u.count) + ")";
}

// An absent field gives the default RawField, whose `present` is false, so units() then reads
// nothing and returns 0.
RawField raw_field(const dbf::Table& t, std::string_view name) {
  const int pos = t.field_pos(name);
  if (pos < 0) return {};
  const dbf::Field& f = t.fields()[size_t(pos)];
  return {f.offset, f.len(), f.dec(), true};
}

// `*scale` becomes the largest of its start value and every field's decimals, and each `mul` lifts
// a field to that scale: dec 2 at scale 4 gives mul 100.
std::vector<ScaledField> scaled_fields(const dbf::Table& t, const std::vector<std::string>& names, int* scale) {
  std::vector<ScaledField> out;
  for (const std::string& n : names) {
    out.push_back({raw_field(t, n), 1});
    *scale = std::max(*scale, out.back().f.dec);
  }
  for (ScaledField& f : out)
    for (int d = f.f.dec; d < *scale; ++d) f.mul *= 10;
  return out;
}

// Order BOWN, BOMA, WN01, MA01 … WN13, MA13, so month m's debit is at index 2m and its credit at
// 2m + 1.
const std::vector<std::string>& card_amount_fields() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"BOWN", "BOMA"};
    char b[8];
    for (int m = 1; m <= 13; ++m) {
      std::snprintf(b, sizeof b, "%02d", m);
      n.push_back(std::string("WN") + b);
      n.push_back(std::string("MA") + b);
    }
    return n;
  }();
  return names;
}

bool deleted_hidden() { return xb::settings().deleted; }

xb::Amount amount_of(__int128 units, int dec) { return xb::Amount::from_units(units, dec); }

// Both sides are rounded half away from zero first: 1.005 and 1.01 both become 1.01 and count as
// equal.
bool same_at_2(const xb::Amount& a, const xb::Amount& b) {
  return a.rescaled_half_away(2) == b.rescaled_half_away(2);
}

bool zero_at_2(const xb::Amount& a) { return a.rescaled_half_away(2).is_zero(); }

// The first call is always due; after that, a call is due at most once per 100 ms.
bool Pacer::due() {
  const auto now = std::chrono::steady_clock::now();
  if (started_ && now < next_) return false;
  started_ = true;
  next_ = now + std::chrono::milliseconds(100);
  return true;
}

// Only peeks at the next key, so any key other than Esc stays queued for the screen.
bool esc_waiting() {
  if (!con::has_active_console()) return false;
  con::Console& c = con::active_console();
  if (c.next_key().code != con::K_ESC) return false;
  (void)c.read_key(0.0);  // the Esc seen above, taken off the queue
  return true;
}

unsigned scan_threads() {
  // A reader on each core this process may run on, up to eight: past
  // that the reads wait on memory, not on the cores.
  static const unsigned threads = std::clamp(plat::usable_cores(), 1u, 8u);
  return threads;
}

ScanOutcome scan_table(dbf::WorkArea& a, const dbf::Table::BlockVisitor& visit,
                       const std::function<bool(uint32_t)>& between, unsigned threads) {
  ScanOutcome out;
  dbf::Table* t = a.table();
  if (!t) {
    out.status = dbf::Status::error(plat::kGenNoTable, xb::pl("Obszar roboczy nie jest używany"));
    return out;
  }
  out.status = t->refresh();
  if (!out.status) return out;
  const uint32_t count = t->record_count();
  const size_t rl = std::max<uint32_t>(t->record_len(), 1);
  size_t chunk_bytes = kFirstChunkBytes;
  if (threads == 0) threads = scan_threads();
  // Runs after refresh(), so a record_count() read inside `between(0)` matches the `count` used by
  // the loop below.
  if (between && !between(0)) {
    out.stopped = true;
    return out;
  }
  for (uint32_t first = 1; first <= count;) {
    // At least one record per chunk, even when a record is longer than the chunk bytes.
    const uint32_t per_chunk = uint32_t(std::clamp<size_t>(chunk_bytes / rl, 1, UINT32_MAX));
    const uint32_t last = count - first + 1 > per_chunk ? first + per_chunk - 1 : count;
    const auto t0 = std::chrono::steady_clock::now();
    out.status = t->scan(first, last, threads, visit);
    if (!out.status) return out;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Example: 64 MiB read in 0.5 s is 128 MiB/s, times 0.05 s gives 6.4 MiB, which is raised to
    // the 8 MiB floor.
    const double pace = double(size_t(last - first + 1) * rl) / std::max(took, 1e-4);
    chunk_bytes = std::clamp(size_t(pace * kChunkSeconds), kMinChunkBytes, kMaxChunkBytes);
    out.last = last;
    if (between && !between(last)) {
      // A stop requested after the final chunk is not reported, since every record has already
      // been read.
      out.stopped = last < count;
      if (out.stopped) return out;
    }
    first = last + 1;
  }
  return out;
}

}  // namespace fk::checks
