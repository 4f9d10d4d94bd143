/*
 * Builds, for one catalogue number, a table as an older installation left it, opens it through the
 * catalogue and checks the result. It checks the structure, each index's texts, its members and
 * their order, the record count and structure read back by an outside python3-dbf reader, and that
 * a second open replaces no file. `fresh_folder` must run first in each case, since it empties the
 * data folder and the collected alerts. `creation_alone` and `compare_counts` check creation from
 * the descriptor alone and the catalogue's sums.
 */
#include "dictionary_walk.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "dbf/ntx/ntx_key.h"
#include "dbf/order.h"
#include "dbf/table_routines.h"
#include "frame/register_values.h"
#include "tables/table_open.h"
#include "xbase/dates.h"
#include "xbase/eval/expr.h"
#include "xbase/ops.h"
#include "xbase/strfun.h"

namespace tables_test {
namespace {

using tables::FieldReq;
using tables::TableDesc;

// Sets the row count built, the expected `reccount`, and the record loops; `fixture_value`
// receives record 0..5 while the table's records are 1..6.
constexpr int kRecords = 6;

// Field names as the open routine compares them: trimmed (some dictionaries
// list names padded with blanks), upper case.
std::string walk_upper(std::string s) {
  s = std::string(xb::alltrim(s));
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string walk_describe(const dbf::FieldDef& f) {
  // For a field " konto " of type C and length 13 this gives "KONTO C13"; for N, 10, 2 it gives
  // "... N10.2". `python_structure` builds the same form, so the two strings can be compared
  // whole.
  return walk_upper(f.name) + " " + f.type + std::to_string(f.len) + (f.dec ? "." + std::to_string(f.dec) : "");
}

std::vector<std::string> walk_lines(const std::string& cmd) { return zv_test::command_lines(cmd); }

// True only when python3 can import dbf; otherwise `python_structure` returns empty and the
// outside comparison is skipped.
bool walk_python_ready() { return std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") == 0; }

// Whether key `b` may follow key `a` in an ascending index.
bool in_order(const xb::Value& a, const xb::Value& b) {
  // Both strings are encoded to one common length with the pl852 weights, so Polish letters
  // compare as the index orders them. For example, "AB" and "ABC" are both encoded at length 3.
  // Other key types fall back to `op_le`.
  if (a.is_str() && b.is_str()) {
    size_t n = std::max(a.str().size(), b.str().size());
    std::string ka = ntx::encode_char_key(a.str(), n), kb = ntx::encode_char_key(b.str(), n);
    ntx::KeyCompare cmp(n, ntx::pl852_weights(), false);
    return cmp.compare(reinterpret_cast<const uint8_t*>(ka.data()), reinterpret_cast<const uint8_t*>(kb.data())) <= 0;
  }
  return xb::truth(xb::op_le(a, b));
}

}  // namespace

void DictionaryWalk::SetUp() {
  dbf::register_table_routines();
  frame::register_frame_values();
  TablesTest::SetUp();
}

std::vector<dbf::FieldDef> DictionaryWalk::fixture_fields(const TableDesc& d, const std::vector<FixtureField>& extra,
                                                          int* narrowed) {
  std::vector<std::string> faults;
  std::vector<dbf::FieldDef> out = fixture_structure(d, extra, true, narrowed, &faults);
  // Each fault becomes a non-fatal failure; the structure is still returned so the walk can
  // continue.
  for (const std::string& f : faults) ADD_FAILURE() << f;
  return out;
}

xb::Value DictionaryWalk::fixture_value(const dbf::FieldDef& f, int record) {
  return tables_test::fixture_value(f, record);
}

void DictionaryWalk::fresh_folder() {
  std::filesystem::remove_all(root_ + "/DANE");
  std::filesystem::create_directory(root_ + "/DANE");
  alerts_.clear();
  tables::ERASECHECKED();
}

std::string DictionaryWalk::python_structure(const std::string& file, int* records) {
  if (!walk_python_ready()) return {};
  std::string s;
  for (const std::string& line : walk_lines("/usr/bin/python3 " TABLES_TEST_SOURCE_DIR "/dbf_read.py '" + host(file) +
                                           "' 2>&1")) {
    // `%31s` keeps a name within the 32-byte buffer.
    char name[32], type;
    int len, dec;
    // The RECORDS line only sets the count. Any other line without four fields turns the whole
    // result into "?" plus that line, which then cannot equal the open structure.
    if (std::sscanf(line.c_str(), "RECORDS %d", records) == 1) continue;
    if (std::sscanf(line.c_str(), "%31s %c %d %d", name, &type, &len, &dec) != 4) return "?" + line;
    s += walk_describe({name, type, uint16_t(len), uint8_t(dec)}) + ";";
  }
  return s;
}

void DictionaryWalk::walk(const WalkCase& c, double* timing) {
  SCOPED_TRACE("catalogue number " + std::to_string(c.number));
  fresh_folder();
  std::optional<TableDesc> found = tables::ZEVAFILE(c.number);
  ASSERT_TRUE(found.has_value());
  TableDesc d = *found;
  tables::ZEVAPREPARE(d, {}, nullptr, kData);

  int narrowed = -1;
  // Stays -1 when no text field was narrowed, which skips the value check below.
  const std::vector<dbf::FieldDef> fixture = fixture_fields(d, c.extra, &narrowed);
  ASSERT_FALSE(fixture.empty()) << "a table holds at least one field: list one in the case";
  std::vector<std::vector<xb::Value>> rows(kRecords);
  for (int r = 0; r < kRecords; ++r)
    for (const dbf::FieldDef& f : fixture) rows[size_t(r)].push_back(fixture_value(f, r));
  make_table(d.file, fixture, rows);

  const auto start = std::chrono::steady_clock::now();
  // Mode "P" is used for the first open, and only this call is timed.
  ASSERT_TRUE(tables::ZEVAOPEN(c.number, {}, "P", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  if (timing) *timing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(alerts_.empty()) << alerts_[0];
  EXPECT_EQ(areas_->selected(), c.number);
  dbf::WorkArea& a = area(c.number);
  EXPECT_EQ(a.alias(), d.alias);
  EXPECT_EQ(a.reccount(), uint32_t(kRecords));

  // Every required field is there, at least as wide; the narrowed one kept
  // its values.
  std::map<std::string, dbf::FieldDef> now;
  for (const dbf::Field& f : a.table()->fields()) now[walk_upper(f.name())] = f.def;
  for (const FieldReq& r : d.fields) {
    auto it = now.find(walk_upper(r.name));
    ASSERT_NE(it, now.end()) << r.name;
    EXPECT_EQ(it->second.type, r.type) << r.name;
    // Width is checked only for text fields whose width is a plain int; other width forms are not
    // compared.
    if (const int* w = std::get_if<int>(&r.width); w && r.type == 'C') {
      EXPECT_GE(it->second.len, *w) << r.name;
    }
  }
  if (narrowed >= 0) {
    const dbf::FieldDef& f = fixture[size_t(narrowed)];
    // The narrowed field must come back exactly one character wider. Its values are compared
    // right-trimmed because widening pads them with a blank.
    EXPECT_EQ(now[f.name].len, f.len + 1) << f.name << " widened";
    for (int r = 1; r <= kRecords; ++r) {
      ASSERT_TRUE(a.go_to(uint32_t(r)).is_ok());
      // Records are 1-based while `rows` is 0-based, hence `r - 1`.
      EXPECT_EQ(xb::rtrim(field(c.number, f.name.c_str()).str_or()), xb::rtrim(rows[size_t(r - 1)][size_t(narrowed)].str()))
          << f.name << " record " << r;
    }
  }

  // Every index: the texts as listed, the records its FOR accepts, in order.
  ASSERT_EQ(a.order_count(), int(d.indexes.size()));
  std::vector<std::string> inodes;
  for (size_t n = 0; n < d.indexes.size(); ++n) {
    SCOPED_TRACE(d.indexes[n].file);
    dbf::Order* o = a.order(int(n) + 1);
    EXPECT_EQ(o->key_text(), d.indexes[n].key);
    EXPECT_EQ(o->for_text(), d.indexes[n].for_text);
    inodes.push_back(inode(d.indexes[n].file));
    std::set<uint32_t> accepted;
    xb::eval::ExprPtr cond;
    // An empty FOR leaves `cond` null, so every record is accepted.
    if (!d.indexes[n].for_text.empty()) {
      xb::eval::CompileResult cr = xb::eval::compile(d.indexes[n].for_text);
      ASSERT_TRUE(cr.ok()) << d.indexes[n].for_text;
      cond = cr.expr;
    }
    for (uint32_t r = 1; r <= uint32_t(kRecords); ++r) {
      ASSERT_TRUE(a.go_to(r).is_ok());
      if (!cond || cond->eval_bool()) accepted.insert(r);
    }
    ASSERT_TRUE(a.set_order(int(n) + 1).is_ok());
    ASSERT_TRUE(a.go_top().is_ok());
    std::set<uint32_t> seen;
    xb::Value prev;
    // The guard stops after kRecords + 1 steps, so an order that never reaches eof cannot loop
    // forever; any extra record shows up in `seen`.
    for (int guard = 0; !a.eof() && guard <= kRecords; ++guard) {
      xb::Value key = o->key_value();
      // The first key has no predecessor to compare with.
      if (!seen.empty()) {
        EXPECT_TRUE(in_order(prev, key)) << "record " << a.recno();
      }
      prev = key;
      seen.insert(a.recno());
      ASSERT_TRUE(a.skip(1).is_ok());
    }
    EXPECT_EQ(seen, accepted);
  }
  // Inodes are taken before closing. An equal inode after the reopen means the file was kept, not
  // rewritten under a new one.
  const std::string table_inode = inode(d.file);
  const std::string structure_now = open_structure(c.number);
  tables::DBCLOSEANY();

  int records = -1;
  const std::string outside = python_structure(d.file, &records);
  // Empty only when python3-dbf is unavailable; a reader failure gives "?..." and fails the
  // comparison.
  if (!outside.empty()) {
    EXPECT_EQ(outside, structure_now);
    EXPECT_EQ(records, kRecords);
  }

  // Opened again and checked anew: nothing is rebuilt.
  tables::ERASECHECKED();
  ASSERT_TRUE(tables::ZEVAOPEN(c.number, {}, "", nullptr, kData)) << (alerts_.empty() ? "" : alerts_[0]);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(inode(d.file), table_inode);
  for (size_t n = 0; n < d.indexes.size(); ++n) EXPECT_EQ(inode(d.indexes[n].file), inodes[n]) << d.indexes[n].file;
  tables::DBCLOSEANY();
}

void DictionaryWalk::creation_alone(int number, Creation expect) {
  SCOPED_TRACE("catalogue number " + std::to_string(number));
  fresh_folder();
  std::optional<TableDesc> found = tables::ZEVAFILE(number);
  ASSERT_TRUE(found.has_value());
  TableDesc d = *found;
  tables::ZEVAPREPARE(d, {}, nullptr, kData);
  const bool ok = tables::ZEVAOPEN(number, {}, "AP", nullptr, kData);
  EXPECT_EQ(ok, expect == Creation::kOpened);
  // The path is converted from cp852 to UTF-8 to match the alert text compared below.
  const std::string table = xb::cp852_to_utf8(d.table_path());
  switch (expect) {
    case Creation::kOpened:
      EXPECT_TRUE(alerts_.empty()) << alerts_[0];
      EXPECT_EQ(area(number).order_count(), int(d.indexes.size()));
      break;
    case Creation::kNoFields:
      EXPECT_EQ(alerts_.size(), 1u);
      break;
    case Creation::kWidthRef:
      ASSERT_EQ(alerts_.size(), 1u);
      // `rfind` at position 0 tests that the alert starts with this prefix.
      EXPECT_EQ(alerts_[0].rfind("Błąd tworzenia zbioru " + table + ";Błędne odwołanie do pola ", 0), 0u)
          << alerts_[0];
      break;
    case Creation::kKeyField:
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0].rfind("Błąd tworzenia indeksów zbioru " + table + ";", 0), 0u) << alerts_[0];
      break;
  }
  tables::DBCLOSEANY();
  // After a refused or failed creation, neither the table nor any index file may remain.
  if (expect != Creation::kOpened) {
    EXPECT_FALSE(exists(d.file)) << "left behind";
    for (const tables::IndexEntry& e : d.indexes) EXPECT_FALSE(exists(e.file)) << e.file << " left behind";
  }
}

void DictionaryWalk::compare_counts(const ExpectedCounts& e) {
  SCOPED_TRACE(e.name);
  size_t tables_found = 0, fields = 0, indexes = 0;
  for (int no : e.numbers) {
    std::optional<TableDesc> d = tables::ZEVAFILE(no);
    EXPECT_TRUE(d.has_value()) << no;
    // A missing number is reported and skipped, so `tables_found` then falls short of
    // `numbers.size()`.
    if (!d) continue;
    ++tables_found;
    fields += d->fields.size();
    indexes += d->indexes.size();
  }
  EXPECT_EQ(tables_found, e.numbers.size());
  EXPECT_EQ(fields, e.fields);
  EXPECT_EQ(indexes, e.index_files);
}

}  // namespace tables_test
