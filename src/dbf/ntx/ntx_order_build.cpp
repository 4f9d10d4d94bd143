// NtxOrder::create: INDEX ON.  One pass over the table collects (key,
// record) pairs for the bulk builder, which writes the new file under a
// temporary name in the index's folder; the file replaces the old one only
// after it is complete and flushed, and only when no one holds the old one
// open.
// NtxOrder::sequence is the same pass and sort handing out the record
// numbers in key order instead of writing a file.
#include <algorithm>

#include "dbf/lock_scheme.h"
#include "dbf/ntx/internal/key_plan.h"
#include "dbf/ntx/internal/order_support.h"
#include "dbf/ntx/ntx_builder.h"
#include "dbf/os_file.h"
#include "platform/doserr.h"
#include "platform/file.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace ntx {

using namespace order_support;

namespace {

// Key size and decimals from the key value of the current record.
dbf::Status key_shape(const xb::Value& v, KeyType type, const dbf::IndexSpec& spec, size_t& size,
                      int& dec) {
  size = 0;
  dec = 0;
  switch (type) {
    case KeyType::Char: size = v.str().size(); break;
    case KeyType::Num:
      dec = std::max<int>(0, v.number().dec);
      size = v.number().width > 0 ? size_t(v.number().width) : size_t(10 + (dec ? dec + 1 : 0));
      break;
    case KeyType::Date: size = 8; break;
    case KeyType::Bool: size = 1; break;
  }
  if (size == 0 || size > kMaxKeySize)
    return dbf::Status::error(xb::kGenArg, xb::pl("Błędna długość klucza: ") + spec.key, plat::program_form(spec.file));
  return dbf::Status::ok();
}

// Puts the finished file `tmp` in place of `target`.  An existing target
// that another handle has open (its share byte is held) is left alone and
// the build fails as a sharing violation.
dbf::Status replace_file(const std::string& tmp, const std::string& target) {
  dbf::OsFile old;
  if (dbf::file_exists(target)) {
    dbf::Status os = old.open(target, dbf::OsFile::Mode::kReadWrite, xb::kGenOpen);
    if (os)
      os = old.lock(dbf::kShareLockOffset, 1, dbf::OsFile::LockKind::kExclusive, xb::kGenOpen,
                    plat::kDosSharing);
    if (!os) return os;
  }
  return dbf::rename_file(tmp, target);
}

// One pass over the table: every (key, record) pair of `spec` into a new
// builder (`*out`), the key's type and size taken from the current record.
dbf::Status collect(dbf::WorkArea& area, const dbf::IndexSpec& spec, std::unique_ptr<NtxBuilder>* out) {
  if (!area.in_use())
    return dbf::Status::error(xb::kGenNoTable, xb::pl("Obszar roboczy nie jest używany"),
                              plat::program_form(spec.file));
  auto compile = [&](const std::string& text, xb::eval::ExprPtr& e) -> dbf::Status {
    if (text.empty()) return dbf::Status::ok();
    auto r = xb::eval::compile(text);
    if (!r.ok()) return from_error(r.error, spec.file);
    e = r.expr;
    return dbf::Status::ok();
  };
  xb::eval::ExprPtr key_e, for_e, while_e;
  DBF_TRY(compile(spec.key, key_e));
  if (!key_e) return dbf::Status::error(xb::kGenArg, xb::pl("Brak wyrażenia klucza"), plat::program_form(spec.file));
  if (!spec.for_test) DBF_TRY(compile(spec.for_cond, for_e));
  if (!spec.while_test) DBF_TRY(compile(spec.while_cond, while_e));
  if (spec.key.size() >= kExprSize || spec.for_cond.size() >= kExprSize)
    return dbf::Status::error(xb::kGenArg, xb::pl("Zbyt długie wyrażenie indeksu"), plat::program_form(spec.file));

  const uint32_t saved = area.recno();
  AreaSelect sel(area);
  xb::Value v;
  if (auto err = xb::guarded([&] { key_e->eval(v); })) return from_error(*err, spec.file);
  auto type = type_of(v);
  if (!type)
    return dbf::Status::error(xb::kGenDataType, xb::pl("Błędny typ wyrażenia klucza: ") + spec.key,
                              plat::program_form(spec.file));
  size_t size;
  int dec;
  DBF_TRY(key_shape(v, *type, spec, size, dec));

  NtxHeader h = NtxHeader::make(uint16_t(size), uint16_t(dec), spec.key, spec.for_cond, spec.unique,
                                spec.descending);
  NtxOptions opt = options_for(area, *type);
  auto built = std::make_unique<NtxBuilder>(
      h, KeyCompare(size, *type == KeyType::Char ? opt.weights : nullptr, spec.descending),
      folder_of(spec.file));
  NtxBuilder& builder = *built;
  builder.expect(area.reccount());

  // Without a scope every record by number (deleted and filtered ones
  // included, as maintenance keeps them); with WHILE, NEXT or REST the
  // visible records from the top (or the current one) in the controlling
  // order.
  const bool scoped = !spec.while_cond.empty() || spec.while_test || spec.next > 0 || spec.rest;
  const uint64_t total = area.reccount();
  const uint64_t step = std::max<uint64_t>(1, total / 40);
  dbf::Status st;
  NtxStatus ns;
  std::string key;
  uint64_t done = 0;
  auto take = [&] {
    if (spec.for_test ? !spec.for_test() : for_e && !for_e->eval_bool()) return;
    key_e->eval(v);
    if (!encode(v, *type, size, dec, key)) {
      xb::Error e;
      e.gen_code = xb::kGenDataType;
      e.description = xb::pl("Zmienny typ wyrażenia klucza: ") + spec.key;
      xb::raise_or_break(e);
    }
    ns = builder.add(u8(key), area.recno());
  };
  // The usual key shapes are read straight from the record bytes; a record
  // whose field texts are in another form is evaluated.
  std::optional<KeyPlan> plan;
  if (!scoped && !for_e && !spec.for_test && *type == KeyType::Char) plan = KeyPlan::make(spec.key, area);
  if (plan && plan->size() != size) plan.reset();
  auto err = xb::guarded([&] {
    if (plan) {
      dbf::Table& table = *area.table();
      if (total > 0) st = area.go_to(1);  // a changed record is written first
      key.resize(size);
      for (uint32_t r = 1; r <= total && st && ns; ++r) {
        const char* rec;
        st = table.view_record(r, &rec);
        if (!st) break;
        if (plan->build(rec, key.data())) {
          ns = builder.add(u8(key), r);
        } else {
          st = area.go_to(r);
          if (st) take();
        }
        if (++done % step == 0 && spec.progress) spec.progress(done, total);
      }
      return;
    }
    if (!scoped) {
      for (uint32_t r = 1; r <= total && st && ns; ++r) {
        st = area.go_to(r);
        if (st) take();
        if (++done % step == 0 && spec.progress) spec.progress(done, total);
      }
      return;
    }
    if (!spec.rest) st = area.go_top();
    for (int64_t n = 0; st && ns && !area.eof(); ++n) {
      if (spec.next > 0 && n >= spec.next) break;
      if (spec.while_test ? !spec.while_test() : while_e && !while_e->eval_bool()) break;
      take();
      if (++done % step == 0 && spec.progress) spec.progress(done, total);
      st = area.skip(1);
    }
  });
  // Back on the record the build started from; a read that fails there is
  // answered after the build's own failures.
  const dbf::Status back = area.go_to(saved);
  if (err) return from_error(*err, spec.file);
  DBF_TRY(st);
  if (!ns) return to_dbf(ns, spec.file);
  DBF_TRY(back);
  *out = std::move(built);
  return dbf::Status::ok();
}

}  // namespace

dbf::Status NtxOrder::create(dbf::WorkArea& area, const dbf::IndexSpec& spec,
                             std::unique_ptr<dbf::Order>* out) {
  std::unique_ptr<NtxBuilder> built;
  DBF_TRY(collect(area, spec, &built));
  NtxStatus ns;
  // The new file is made under a unique name with the permissions of a
  // plain create (other accounts sharing the folder must open it once it is
  // renamed into place), or is the caller's own scratch file.
  std::string tmp = spec.scratch;
  if (tmp.empty()) {
    std::unique_ptr<plat::File> scratch;
    if (dbf::Status os = plat::fs().scratch(plat::folder_of(spec.file), "ntxnew", "", &scratch); !os)
      return os.as(xb::kGenCreate, xb::pl("Nie można utworzyć zbioru roboczego"),
                   plat::program_form(plat::folder_of(spec.file)));
    tmp = scratch->path();
  }
  ns = built->finish(tmp);
  dbf::Status rs = !ns ? to_dbf(ns, spec.file) : tmp == spec.file ? dbf::Status::ok() : replace_file(tmp, spec.file);
  if (!rs) {
    (void)plat::fs().remove(tmp);  // the build's failure is answered; a scratch file left only takes room
    return rs;
  }
  if (spec.progress) spec.progress(area.reccount(), area.reccount());
  return open(area, spec.file, nullptr, out);
}

dbf::Status NtxOrder::sequence(dbf::WorkArea& area, const dbf::IndexSpec& spec,
                               const std::function<dbf::Status(uint32_t recno)>& sink) {
  std::unique_ptr<NtxBuilder> built;
  DBF_TRY(collect(area, spec, &built));
  return to_dbf(built->finish_to(sink), spec.file);
}

}  // namespace ntx
