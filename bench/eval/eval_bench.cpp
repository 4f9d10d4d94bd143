// Evaluation speed of typical index keys over 1,000,000 in-memory records.
//
// The records are fixed-length byte rows as a table file holds them, read
// through a FieldSource that decodes a field into the caller's Value (so a
// key evaluation costs what it will cost over the table engine, minus the
// disk).  The same keys are built in the same run by hand-written C++ from
// the same rows (the floor: decoding plus concatenation) and by SQLite from
// an in-memory table of the same data.  Reported: ns per evaluation
// ("ns/eval").
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/builtins.h"
#include "xbase/collate.h"
#include "xbase/numfmt.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/eval/expr.h"
#include "xbase/eval/memory_source.h"

namespace {

using xb::Value;

// Every benchmark iteration walks all these rows, and set_counters divides the measured time by
// iterations times this count.
constexpr size_t kRecords = 1'000'000;

// offset and width give a field's byte range inside a row; type picks the decoding branch in
// RowSource::get_field ('C' text, 'N' number, 'D' date).
struct FieldDef {
  const char* name;
  char type;
  int width;
  int offset;
};

// KONTO C13, MM C2, DATA_K D8, NRDOW C10, LP N6, NAZWA C30.
const FieldDef kFields[] = {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 13},  {"DATA_K", 'D', 8, 15},
                            {"NRDOW", 'C', 10, 23}, {"LP", 'N', 6, 33}, {"NAZWA", 'C', 30, 39}};
// Equals the end of the last field, NAZWA: offset 39 plus width 30. The widths 13+2+8+10+6+30 also
// sum to 69, so the fields are packed with no gaps.
constexpr int kRecordSize = 69;

// Fixed-length rows decoded on read, like a table buffer.
class RowSource final : public xb::eval::FieldSource {
 public:
  // Each row is blanked first and each formatted value is then copied in, cut to its field width.
  // For r=1234 the key is "237-77-1234" (1234%997, 1234%89, 1234%7919). NAZWA is longer than 30
  // bytes once r has six digits, so its tail is dropped.
  RowSource() : gen_(xb::eval::next_field_generation()) {
    data_.resize(kRecords * kRecordSize);
    char buf[80];
    for (size_t r = 0; r < kRecords; ++r) {
      char* row = &data_[r * kRecordSize];
      std::memset(row, ' ', kRecordSize);
      int n = std::snprintf(buf, sizeof buf, "%03zu-%02zu-%04zu", r % 997, r % 89, r % 7919);
      // snprintf returns the full formatted length, so the copy is capped at the field width and
      // never spills into the next field.
      std::memcpy(row, buf, size_t(std::min(n, 13)));
      std::snprintf(buf, sizeof buf, "%02zu", 1 + r % 12);
      std::memcpy(row + 13, buf, 2);
      // The day runs 1..28, so every month/day pair built here is a real date for make_date.
      std::snprintf(buf, sizeof buf, "2024%02zu%02zu", 1 + r % 12, 1 + r % 28);
      std::memcpy(row + 15, buf, 8);
      n = std::snprintf(buf, sizeof buf, "PK/%zu", r);
      std::memcpy(row + 23, buf, size_t(std::min(n, 10)));
      // Right-aligned in six columns with leading blanks, the way a numeric DBF field is stored; r
      // % 999999 keeps it to six digits.
      std::snprintf(buf, sizeof buf, "%6zu", r % 999999);
      std::memcpy(row + 33, buf, 6);
      n = std::snprintf(buf, sizeof buf, "Kontrahent numer %zu sp. z o.o.", r);
      std::memcpy(row + 39, buf, size_t(std::min(n, 30)));
    }
  }

  // Must run before get_field, because row_ starts as nullptr.
  void go(size_t r) { row_ = &data_[r * kRecordSize]; }
  const char* row() const { return row_; }

  // Linear, case-sensitive search over the six names; returns -1 for any other name.
  int field_pos(std::string_view name) const override {
    for (int i = 0; i < int(std::size(kFields)); ++i) {
      if (name == kFields[i].name) return i;
    }
    return -1;
  }

  // pos is an index into kFields, as returned by field_pos. When out already holds a string, its
  // buffer is refilled in place, so repeated evaluation into one Value avoids a new string per
  // row.
  void get_field(int pos, Value& out) override {
    const FieldDef& f = kFields[pos];
    const char* p = row_ + f.offset;
    switch (f.type) {
      case 'C':
        if (out.is_str()) {
          out.str_mut().assign(p, size_t(f.width));
          out.set_memo(false);
        } else {
          out = Value(std::string(p, size_t(f.width)));
        }
        return;
      case 'N': {
        const char* b = p;
        const char* e = p + f.width;
        while (b < e && *b == ' ') ++b;
        long v = 0;
        std::from_chars(b, e, v);
        // The number keeps the field's width (6) and 0 decimals.
        out = Value::num(double(v), f.width, 0);
        return;
      }
      case 'D': {
        // Digits are read straight from "YYYYMMDD"; for example "20240315" gives 2024, 3, 15.
        int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        int m = (p[4] - '0') * 10 + (p[5] - '0');
        int d = (p[6] - '0') * 10 + (p[7] - '0');
        out = Value(xb::make_date(y, m, d));
        return;
      }
    }
  }
  // Writes are dropped, so the rows never change during a run.
  void put_field(int, const Value&) override {}
  uint64_t generation() const override { return gen_; }
  // Must match the alias that OneArea::by_alias and area_of accept.
  std::string_view alias() const override { return "OBRMC"; }

 private:
  std::vector<char> data_;
  const char* row_ = nullptr;
  uint64_t gen_;
};

// One area holding the rows.
class OneArea final : public xb::eval::EvalContext {
 public:
  // A single work area, number 1. select ignores its argument, so every lookup ends on this one
  // RowSource.
  explicit OneArea(RowSource* s) : s_(s) {}
  xb::eval::FieldSource* current() override { return s_; }
  xb::eval::FieldSource* by_alias(std::string_view a) override { return a == "OBRMC" ? s_ : nullptr; }
  xb::eval::FieldSource* by_number(int n) override { return n == 1 ? s_ : nullptr; }
  int selected() const override { return 1; }
  int select(int) override { return 1; }
  int area_of(std::string_view a) override { return a == "OBRMC" ? 1 : 0; }

 private:
  RowSource* s_;
};

// Built once, on the first call. Builtins are registered and the eval context is set here, before
// any benchmark compiles a key. The RowSource is never deleted, and the area is a static local, so
// the pointer handed to set_eval_context stays valid until exit.
RowSource& rows() {
  static RowSource* r = [] {
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    auto* s = new RowSource();
    static OneArea area(s);
    xb::eval::set_eval_context(&area);
    return s;
  }();
  return *r;
}

// Reports the nanoseconds per evaluation measured around the loops.
void set_counters(benchmark::State& state, std::chrono::nanoseconds spent) {
  state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
  // For example, 2 iterations taking 100 ms give 100,000,000 ns / 2,000,000 = 50 ns per
  // evaluation. The timing includes the loop overhead and src.go.
  state.counters["ns_per_eval"] = double(spent.count()) / double(state.iterations() * kRecords);
}

// Selected by state.range(0) in BM_Evaluator. Entries 1..3 are also the keys that BM_HandWritten
// and BM_Sqlite rebuild.
const char* const kKeys[] = {
    "FIELD->KONTO",
    "FIELD->KONTO+FIELD->MM",
    "DTOS(FIELD->DATA_K)+FIELD->NRDOW",
    "STR(FIELD->LP,6)+UPPER(FIELD->NAZWA)",
    "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->NRDOW",
    "FIELD->MM = '03' .AND. FIELD->LP > 500",
};

void BM_Evaluator(benchmark::State& state) {
  RowSource& src = rows();
  // Compiled once, outside the timed loop, so only evaluation is measured; a failed compile skips
  // the benchmark with the parser's message.
  auto r = xb::eval::compile(kKeys[state.range(0)]);
  if (!r.ok()) {
    state.SkipWithError(r.error.description.c_str());
    return;
  }
  state.SetLabel(kKeys[state.range(0)]);
  Value out;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < kRecords; ++i) {
      src.go(i);
      // The same out is reused for every row, as in the hand-written loop.
      r.expr->eval(out);
      benchmark::DoNotOptimize(out);
    }
  }
  set_counters(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Evaluator)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The floor: the same keys by hand, through the same field decoding.
void BM_HandWritten(benchmark::State& state) {
  RowSource& src = rows();
  // Offset by one: hand-written case 0 is kKeys[1], the first key that concatenates.
  state.SetLabel(kKeys[state.range(0) + 1]);
  Value a, b, out;
  std::string s;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < kRecords; ++i) {
      src.go(i);
      switch (state.range(0)) {
        case 0:  // FIELD->KONTO+FIELD->MM
          src.get_field(0, a);
          src.get_field(1, b);
          // s is reused across rows, so its capacity is kept after the first append.
          s.assign(a.str()).append(b.str());
          break;
        case 1:  // DTOS(FIELD->DATA_K)+FIELD->NRDOW
          src.get_field(2, a);
          src.get_field(3, b);
          s.assign(xb::dtos(a.date())).append(b.str());
          break;
        case 2:  // STR(FIELD->LP,6)+UPPER(FIELD->NAZWA)
          src.get_field(4, a);
          src.get_field(5, b);
          s.assign(xb::str(a.num(), 6)).append(xb::pl_upper(b.str()));
          break;
      }
      benchmark::DoNotOptimize(s);
    }
  }
  set_counters(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_HandWritten)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// SQLite over an in-memory table of the same rows.
sqlite3* sqlite_rows() {
  // Filled once, from the same rows, inside a single transaction. SQLITE_TRANSIENT makes SQLite
  // copy each slice, and data_k is stored as "YYYYMMDD" text, so data_k||nrdow has the same form
  // as DTOS(...)+NRDOW.
  static sqlite3* db = [] {
    RowSource& src = rows();
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    sqlite3_exec(d, "CREATE TABLE obrmc(konto TEXT, mm TEXT, data_k TEXT, nrdow TEXT, lp INTEGER, nazwa TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(d, "INSERT INTO obrmc VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
    for (size_t i = 0; i < kRecords; ++i) {
      src.go(i);
      const char* row = src.row();
      sqlite3_bind_text(ins, 1, row, 13, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, row + 13, 2, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, row + 15, 8, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, row + 23, 10, SQLITE_TRANSIENT);
      // LP is copied into a string first because it is not NUL-terminated inside the row; atoi
      // skips the leading blanks.
      sqlite3_bind_int(ins, 5, std::atoi(std::string(row + 33, 6).c_str()));
      sqlite3_bind_text(ins, 6, row + 39, 30, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
    return d;
  }();
  return db;
}

// Each entry has the same position as BM_HandWritten's case for the matching key.
const char* const kSqlKeys[] = {
    "SELECT konto||mm FROM obrmc",
    "SELECT data_k||nrdow FROM obrmc",
    "SELECT printf('%6d', lp)||upper(nazwa) FROM obrmc",
};

void BM_Sqlite(benchmark::State& state) {
  sqlite3* db = sqlite_rows();
  state.SetLabel(kSqlKeys[state.range(0)]);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    // Unlike BM_Evaluator, preparing the statement is inside the timed loop, so its cost is
    // counted once per iteration (1,000,000 rows).
    sqlite3_prepare_v2(db, kSqlKeys[state.range(0)], -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  set_counters(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Sqlite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
