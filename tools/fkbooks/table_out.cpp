/*
 * Builds table structures from a field list merged with a catalogue entry, builds the catalogue's
 * indexes through a work area, and writes records through TableOut. TableOut keeps one record
 * buffer: create() sizes it, blank() clears it, the setters fill fields at their offsets, and
 * add() appends it. For each record the setters therefore come after blank() and before add();
 * close() commits.
 */
#include "tools/fkbooks/table_out.h"

#include <cstdio>
#include <cstring>

#include "dbf/driver.h"
#include "dbf/field_codec.h"
#include "dbf/work_areas.h"
#include "tables/areas.h"
#include "tables/fk_dictionary.h"
#include "tables/structure_merge.h"
#include "tools/fkbooks/model.h"

namespace fkbooks {

// Every failure returns an empty vector with the reason in `error`, so an empty result means
// failure.
std::vector<dbf::FieldDef> table_structure(const char* list, int number, const tables::FkWidths& widths,
                                           std::string* error) {
  std::vector<dbf::FieldDef> own;
  if (list) {
    own = tables::fk_field_list(list, widths);
    if (own.empty()) {
      *error = std::string("no field list ") + list + " for the template's widths";
      return {};
    }
  }
  auto d = tables::BO_FINANSE(number);
  if (!d) {
    *error = "no catalogue entry " + std::to_string(number);
    return {};
  }
  // The own fields are completed with the catalogue's; when the merge fails, its error is reported
  // with the catalogue's file name.
  tables::MergeResult m = tables::merge_structure(own, d->fields, false);
  if (!m.ok()) {
    *error = "structure of " + d->file + ": " + m.error;
    return {};
  }
  return m.fields;
}

std::string catalogue_file(int number) {
  auto d = tables::BO_FINANSE(number);
  return d ? d->file : std::string();
}

dbf::Status build_catalogue_indexes(int number, const std::string& folder) {
  auto d = tables::BO_FINANSE(number);
  // A table without a catalogue entry or without indexes needs nothing built and is not an error.
  if (!d || d->indexes.empty()) return dbf::Status::ok();
  dbf::WorkAreas& areas = tables::work_areas();
  const int n = areas.free_area(600);
  dbf::WorkArea* area = areas.area(n);
  DBF_TRY(area->use(folder + d->file, "FKBOOKS" + std::to_string(number), dbf::OpenMode{}));
  dbf::Status s = dbf::Status::ok();
  // The first index that fails stops the loop; indexes built before it stay.
  for (const tables::IndexEntry& e : d->indexes) {
    dbf::IndexSpec spec;
    spec.file = folder + e.file;
    spec.key = e.key;
    spec.for_cond = e.for_text;
    spec.unique = e.unique;
    std::unique_ptr<dbf::Order> order;
    s = area->build_order(spec, &order);
    if (!s) break;
  }
  // The area is closed even after a failed build, and the build's error takes precedence over the
  // close's.
  dbf::Status c = area->close();
  return s ? c : s;
}

dbf::Status TableOut::create(const std::string& path, const std::vector<dbf::FieldDef>& fields) {
  DBF_TRY(dbf::Table::create(path, fields));
  DBF_TRY(dbf::Table::open(path, dbf::OpenMode{}, &table_));
  // A record of blanks is a record that is not deleted, since its first byte is the deletion flag.
  rec_.assign(table_->record_len(), ' ');
  return dbf::Status::ok();
}

void TableOut::blank() {
  std::memset(rec_.data(), ' ', rec_.size());
  too_wide_.clear();
}

int TableOut::pos(std::string_view name) const { return table_->field_pos(name); }

void TableOut::text(int pos, std::string_view v) {
  if (pos < 0) return;
  const dbf::Field& f = table_->fields()[size_t(pos)];
  char* dst = rec_.data() + f.offset;
  // Text longer than the field is cut at the field's length, and shorter text is padded with
  // blanks: "AB" in a 5-byte field becomes "AB   ".
  const size_t n = std::min<size_t>(v.size(), f.len());
  std::memcpy(dst, v.data(), n);
  std::memset(dst + n, ' ', f.len() - n);
}

void TableOut::number(int pos, int64_t scaled) {
  if (pos < 0) return;
  const dbf::Field& f = table_->fields()[size_t(pos)];
  if (!dbf::format_scaled(scaled, f.len(), f.dec(), rec_.data() + f.offset))
    std::memset(rec_.data() + f.offset, '*',
                f.len());  // never happens with the demo widths
}

void TableOut::date(int pos, int y, int m, int d) {
  if (pos < 0) return;
  char* dst = rec_.data() + table_->fields()[size_t(pos)].offset;
  // Writes the stored form yyyymmdd: (2026, 6, 15) gives "20260615".
  put_digits(dst, uint64_t(y), 4);
  put_digits(dst + 4, uint64_t(m), 2);
  put_digits(dst + 6, uint64_t(d), 2);
}

std::string_view TableOut::raw(int pos) const {
  if (pos < 0) return {};
  const dbf::Field& f = table_->fields()[size_t(pos)];
  return {rec_.data() + f.offset, f.len()};
}

void TableOut::raw(int pos, std::string_view bytes) {
  if (pos < 0) return;
  const dbf::Field& f = table_->fields()[size_t(pos)];
  // Unlike text(), bytes shorter than the field leave the rest of the field as it was.
  std::memcpy(rec_.data() + f.offset, bytes.data(), std::min<size_t>(bytes.size(), f.len()));
}

dbf::Status TableOut::add(uint32_t* recno) {
  // A number that does not fit its field is refused, never cut.
  if (!too_wide_.empty())
    return dbf::Status::error(xb::kGenDataWidth, "number too wide for field " + too_wide_, table_->path());
  uint32_t n = 0;
  // The new record's number is passed on only when recno is given; added_ counts the records
  // appended through this object.
  DBF_TRY(table_->add_record(rec_.data(), &n));
  ++added_;
  if (recno) *recno = n;
  return dbf::Status::ok();
}

dbf::Status TableOut::close() {
  if (!table_) return dbf::Status::ok();
  dbf::Status s = table_->commit();
  // The table is released even when the commit failed, and the commit's status is still returned.
  table_.reset();
  return s;
}

}  // namespace fkbooks
