// Tables as the generator writes and reads them: their structures (the
// year's field list completed with the catalogue's required fields, so the
// open routine finds nothing to add), a record builder over dbf::Table
// appending under exclusive use, and the catalogue's indexes built in bulk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/field.h"
#include "dbf/status.h"
#include "dbf/table.h"
#include "tables/fk_fields.h"

namespace fkbooks {

// The structure of catalogue table `number` created from field list `list`
// (nullptr: the catalogue's required fields alone).
std::vector<dbf::FieldDef> table_structure(const char* list, int number, const tables::FkWidths& widths,
                                           std::string* error);

// The catalogue's file name of `number` ("KSO.DBF").
std::string catalogue_file(int number);

// Builds every index of catalogue table `number` in `folder` (bulk build
// through the work area, so the files are the ones the open routine checks).
dbf::Status build_catalogue_indexes(int number, const std::string& folder);

class TableOut {
 public:
  dbf::Status create(const std::string& path, const std::vector<dbf::FieldDef>& fields);
  // Starts a new record: all blanks, not deleted.
  void blank();
  void deleted() { rec_[0] = '*'; }
  int pos(std::string_view name) const;  // -1 when the table has no such field
  // Setters ignore position -1 (a field the structure lacks).
  void text(int pos, std::string_view v);
  void number(int pos, int64_t scaled);  // scaled by 10^decimals of the field
  void date(int pos, int y, int m, int d);
  // Field `pos` of another record of this table (for copies).
  std::string_view raw(int pos) const;
  void raw(int pos, std::string_view bytes);
  dbf::Status add(uint32_t* recno = nullptr);
  dbf::Status close();
  const std::string& record() const { return rec_; }
  void record(const std::string& r) { rec_ = r; }
  const std::vector<dbf::Field>& fields() const { return table_->fields(); }
  uint64_t added() const { return added_; }

 private:
  std::unique_ptr<dbf::Table> table_;
  std::string rec_;
  uint64_t added_ = 0;
  std::string too_wide_;  // a number of the record that did not fit this field
};

}  // namespace fkbooks
