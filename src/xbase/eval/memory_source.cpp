/*
 * Keeps declared fields and rows of Values in field order, with a 1-based current row number, and
 * serves them through the FieldSource interface. Every stored value passes through fit: nil
 * becomes the field's blank, character texts are padded or cut to the width, memo texts get the
 * memo flag, and numbers take the field's width and decimals. field_pos resolves names
 * case-insensitively, and get_field and put_field act only on the current row. restructure remaps
 * rows by field name and takes a new generation, so positions cached against the old layout get
 * looked up again. MemoryContext maps area numbers to tables held by pointer, finds areas by
 * alias, and keeps a selected number that select swaps and returns.
 */
#include "xbase/eval/memory_source.h"

#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/node.h"
#include "xbase/eval/nodes.h"

namespace xb::eval {
namespace {

// Only ASCII a-z are folded to upper case; every other byte must match exactly, and a length
// mismatch answers false before any byte is compared.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

MemoryTable::MemoryTable(std::string alias, std::vector<MemoryField> fields)
    : alias_(std::move(alias)), fields_(std::move(fields)), generation_(next_field_generation()) {}

// field_pos still searches the old fields_ here, because fields_ is replaced only after the loop.
// For example, old fields A,B and new fields B,C turn each row into {fit(B, old B), blank C}.
void MemoryTable::restructure(std::vector<MemoryField> fields) {
  // Rows keep their values by field name; new fields start blank.
  for (auto& row : rows_) {
    std::vector<Value> moved(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      int old = field_pos(fields[i].name);
      moved[i] = fit(fields[i], old >= 0 ? row[size_t(old)] : Value());
    }
    row = std::move(moved);
  }
  // The generation changes only after the rows are rebuilt, so FieldBinding caches in compiled
  // expressions rebind on their next use instead of reading a stale position.
  fields_ = std::move(fields);
  generation_ = next_field_generation();
}

// Numbers are zero with the field's width and decimals, dates an empty Date, logicals false and
// memos an empty memo text; any other letter, C included, gets width spaces, so width 5 gives five
// blanks.
Value MemoryTable::blank(const MemoryField& f) const {
  switch (f.type) {
    case 'N': return Value::num(0, f.width, f.dec);
    case 'D': return Value(Date{});
    case 'L': return Value(false);
    case 'M': return Value(std::string()).set_memo(true);
    default: return Value(std::string(size_t(f.width), ' '));
  }
}

// Only nil, text into C or M, and numbers into N are adjusted; a value of another type passes
// unchanged. With width 4, "AB" becomes "AB  " and "ABCDEF" becomes "ABCD".
Value MemoryTable::fit(const MemoryField& f, Value v) const {
  if (v.is_nil()) return blank(f);
  if (f.type == 'C' && v.is_str()) {
    std::string s = v.str();
    s.resize(size_t(f.width), ' ');
    return Value(std::move(s));
  }
  if (f.type == 'M' && v.is_str()) return Value(v.str()).set_memo(true);
  if (f.type == 'N' && v.is_num()) return Value::num(v.num(), f.width, f.dec);
  return v;
}

void MemoryTable::append(std::vector<Value> row) {
  // Short rows are padded with nil values, which fit turns into blanks; extra trailing values are
  // dropped.
  row.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) row[i] = fit(fields_[i], std::move(row[i]));
  rows_.push_back(std::move(row));
  // cur_ is 1-based, so the new row's number equals the row count.
  cur_ = rows_.size();
}

int MemoryTable::field_pos(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (same_name(fields_[i].name, name)) return int(i);
  }
  return -1;
}

// pos is not checked, so callers pass only a non-negative result of field_pos. A current row of 0
// or past the end answers the field's blank rather than an error.
void MemoryTable::get_field(int pos, Value& out) {
  const MemoryField& f = fields_[size_t(pos)];
  if (cur_ == 0 || cur_ > rows_.size()) {
    out = blank(f);
    return;
  }
  set_value(out, rows_[cur_ - 1][size_t(pos)]);
}

void MemoryTable::put_field(int pos, const Value& v) {
  const MemoryField& f = fields_[size_t(pos)];
  bool ok = (f.type == 'C' || f.type == 'M') ? v.is_str()
            : f.type == 'N'                  ? v.is_num()
            : f.type == 'D'                  ? v.is_date()
                                             : v.is_bool();
  // A type mismatch raises the data-type error with the field name as operation and writes
  // nothing.
  if (!ok) {
    eval_error(kGenDataType, pl("Niezgodny typ danych pola ") + f.name, f.name);
    return;
  }
  // With no current row a value of the right type is dropped without an error.
  if (cur_ == 0 || cur_ > rows_.size()) return;
  rows_[cur_ - 1][size_t(pos)] = fit(f, v);
}

void MemoryContext::use(int number, MemoryTable* t) {
  // Numbers below 1 are ignored; the vector grows with nulls, so use(3, t) on an empty context
  // gives {null, null, t}.
  if (number < 1) return;
  if (areas_.size() < size_t(number)) areas_.resize(size_t(number), nullptr);
  areas_[size_t(number) - 1] = t;
}

FieldSource* MemoryContext::by_alias(std::string_view alias) {
  int n = area_of(alias);
  return n ? by_number(n) : nullptr;
}

FieldSource* MemoryContext::by_number(int number) {
  if (number < 1 || size_t(number) > areas_.size()) return nullptr;
  return areas_[size_t(number) - 1];
}

int MemoryContext::select(int number) {
  // The number is not range-checked; selecting an empty or missing area just makes current()
  // answer null. The previous number is returned so callers can restore it.
  int prev = selected_;
  selected_ = number;
  return prev;
}

int MemoryContext::area_of(std::string_view alias) {
  // Answers the lowest area whose table's alias matches case-insensitively; 0 means none, since
  // area numbers start at 1.
  for (size_t i = 0; i < areas_.size(); ++i) {
    if (areas_[i] && same_name(areas_[i]->alias(), alias)) return int(i + 1);
  }
  return 0;
}

}  // namespace xb::eval
