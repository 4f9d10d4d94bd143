// In-memory work areas: a FieldSource over rows of Values and an
// EvalContext over a set of them.  For tests and benchmarks of code that
// evaluates expressions without the table engine.
//
// MemoryTable: fields declared once (name, type letter, width, decimals),
// rows appended as vectors of Values in field order, one current row
// (`go(n)`, 1-based; 0 or past the end reads blank values).  Character
// fields are kept padded to their width.  `restructure()` gives the table a
// new generation (as reopening another table would).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/eval/context.h"

namespace xb::eval {

struct MemoryField {
  std::string name;  // upper case
  char type = 'C';   // C N D L M
  int width = 10;
  int dec = 0;
};

class MemoryTable final : public FieldSource {
 public:
  MemoryTable(std::string alias, std::vector<MemoryField> fields);

  // Appends a row (missing trailing values are blank) and makes it current.
  // Texts are padded or cut to their field's width.
  void append(std::vector<Value> row);
  void go(size_t recno) { cur_ = recno; }
  size_t recno() const { return cur_; }
  size_t size() const { return rows_.size(); }
  const std::vector<MemoryField>& fields() const { return fields_; }
  void restructure(std::vector<MemoryField> fields);

  int field_pos(std::string_view name) const override;
  void get_field(int pos, Value& out) override;
  void put_field(int pos, const Value& v) override;
  uint64_t generation() const override { return generation_; }
  std::string_view alias() const override { return alias_; }

 private:
  Value blank(const MemoryField& f) const;
  Value fit(const MemoryField& f, Value v) const;

  std::string alias_;
  std::vector<MemoryField> fields_;
  std::vector<std::vector<Value>> rows_;
  size_t cur_ = 0;
  uint64_t generation_;
};

// Work areas 1..n holding MemoryTables (not owned).
class MemoryContext final : public EvalContext {
 public:
  // Puts `t` into area `number` (replacing what was there; null empties it).
  void use(int number, MemoryTable* t);

  FieldSource* current() override { return by_number(selected_); }
  FieldSource* by_alias(std::string_view alias) override;
  FieldSource* by_number(int number) override;
  int selected() const override { return selected_; }
  int select(int number) override;
  int area_of(std::string_view alias) override;

 private:
  std::vector<MemoryTable*> areas_;  // index = area number - 1
  int selected_ = 1;
};

// Installs a context for the length of a scope and puts the previous one
// back.
class ContextScope {
 public:
  explicit ContextScope(EvalContext* ctx) : prev_(set_eval_context(ctx)) {}
  ~ContextScope() { set_eval_context(prev_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  EvalContext* prev_;
};

}  // namespace xb::eval
