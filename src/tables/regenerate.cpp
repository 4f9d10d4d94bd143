#include "tables/regenerate.h"

#include "xbase/routines.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/driver.h"
#include "dbf/field_codec.h"
#include "dbf/intent.h"
#include "dbf/os_file.h"
#include "dbf/work_areas.h"
#include "platform/paths.h"
#include "tables/catalogue.h"
#include "tables/file_guard.h"
#include "tables/ui_bridge.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/eval/context.h"
#include "xbase/routine_names.h"

namespace tables {
namespace {

const char* const kScratchAlias = "S_DBFOPEN";

std::string mgmt_error() { return xb::pl("Błąd zarządzania zbiorami roboczymi"); }

// The rebuild's own error text, followed by the cause.
dbf::Status with_mgmt_text(const dbf::Status& s) {
  std::string text = mgmt_error();
  if (!s.description().empty() && s.description().rfind(text, 0) != 0) text += ";" + s.description();
  return dbf::Status::error(s.gen_code() ? s.gen_code() : xb::kGenWrite, text, s.file(), s.os_code());
}

std::string sibling(const std::string& host_path, const char* ext) {
  std::string want = plat::with_ext(host_path, ext);
  std::string found = plat::resolve(want);
  return dbf::file_exists(found) ? found : want;
}

// `v` scaled by 10^from scaled by 10^to instead, rounded half away from
// zero; false when it overflows.
bool rescale(int64_t v, int from, int to, int64_t* out) {
  for (; from < to; ++from) {
    if (v > INT64_MAX / 10 || v < INT64_MIN / 10) return false;
    v *= 10;
  }
  for (; from > to; --from) {
    int64_t q = v / 10, r = v % 10;
    v = q + (r >= 5 ? 1 : r <= -5 ? -1 : 0);
  }
  *out = v;
  return true;
}

// A number field into a number field as its decimal text, exactly (a double
// would change numbers of 16 and more digits).  False when the text is not
// an exact number (the caller then converts through the value).
bool copy_number(dbf::WorkArea& from, int src, dbf::WorkArea& to, int dst, dbf::Status* s) {
  const dbf::Field& sf = *from.field(src);
  const dbf::Field& tf = *to.field(dst);
  int64_t v;
  if (sf.type() != dbf::FieldType::kNum || tf.type() != dbf::FieldType::kNum) return false;
  if (!dbf::parse_scaled(from.field_raw(src), sf.dec(), &v) || !rescale(v, sf.dec(), tf.dec(), &v)) return false;
  std::string text(tf.len(), ' ');
  if (!dbf::format_scaled(v, int(tf.len()), tf.dec(), text.data())) {
    *s = dbf::Status::error(xb::kGenDataWidth, xb::pl("Wartość nie mieści się w polu ") + tf.name());
    return true;
  }
  *s = to.put_raw(dst, text);
  return true;
}

// A field kept as it was (not a memo, whose block belongs to the old memo
// file): its bytes are copied as they stand, so a value its type cannot read
// (a damaged amount or date) reaches the new file as it was, never read as
// something else and written back.
bool same_field(const dbf::Field& a, const dbf::Field& b) {
  return a.type() == b.type() && a.type() != dbf::FieldType::kMemo && a.len() == b.len() && a.dec() == b.dec();
}

// The fill rules of the records of a rebuild, and the work areas as they
// see them.  The table's own alias (the one the old file is open under)
// names the new record, so a rule written as "DZAP->KURSOD" reads the new
// structure, never the old file, which may lack the field.  Rules run in
// the order given, each once per record; a rule that reads a field whose
// own rule has not run yet runs that one first, so every rule sees the
// values the fields get ("WARTOSCDO {KURS_KURS(DZAP->WARTOSC, DZAP->KURSOD,
// DZAP->KURSDO)}" listed before "KURSOD {0.0001}" reads 0.0001, not an
// empty rate).  A rule reached again while it runs reads the field as it
// stands.  Every other alias and number reaches the work areas as usual.
class FillRun final : public xb::eval::EvalContext, public xb::eval::FieldSource {
 public:
  FillRun(dbf::WorkAreas& areas, int old_area, dbf::WorkArea& to,
          const std::vector<std::pair<int, xb::BlockPtr>>& fills)
      : areas_(areas), old_(old_area), to_(to), fills_(fills), state_(fills.size()),
        rule_of_(size_t(std::max(to.fcount(), 0)), -1) {
    for (size_t i = 0; i < fills.size(); ++i)
      if (fills[i].first >= 0 && fills[i].first < to.fcount()) rule_of_[size_t(fills[i].first)] = int(i);
  }
  FillRun(const FillRun&) = delete;
  FillRun& operator=(const FillRun&) = delete;

  // Fills the current record of the new table (selected by the caller).
  dbf::Status run() {
    const Installed in_force(this);
    std::fill(state_.begin(), state_.end(), State::kPending);
    failed_ = dbf::Status::ok();
    for (size_t i = 0; i < fills_.size() && failed_; ++i) apply(i);
    return failed_;
  }

  // ---- EvalContext ----
  xb::eval::FieldSource* current() override { return areas_.selected() == to_.number() ? this : areas_.current(); }
  xb::eval::FieldSource* by_alias(std::string_view alias) override { return by_number(area_of(alias)); }
  xb::eval::FieldSource* by_number(int number) override {
    return number == to_.number() ? this : areas_.by_number(number);
  }
  int selected() const override { return areas_.selected(); }
  int select(int number) override { return areas_.select(number); }
  int area_of(std::string_view alias) override {
    int n = areas_.area_of(alias);
    return n == old_ ? to_.number() : n;
  }

  // ---- FieldSource: the new record ----
  int field_pos(std::string_view name) const override { return to_.field_pos(name); }
  void get_field(int pos, xb::Value& out) override {
    if (pos >= 0 && size_t(pos) < rule_of_.size() && rule_of_[size_t(pos)] >= 0) apply(size_t(rule_of_[size_t(pos)]));
    to_.get_field(pos, out);
  }
  void put_field(int pos, const xb::Value& v) override { to_.put_field(pos, v); }
  uint64_t generation() const override { return to_.generation(); }
  std::string_view alias() const override { return to_.alias(); }

 private:
  enum class State { kPending, kRunning, kDone };

  // This view is the evaluator's context while the rules of a record run,
  // even when one of them raises an error.
  class Installed {
   public:
    explicit Installed(xb::eval::EvalContext* ctx) : previous_(xb::eval::set_eval_context(ctx)) {}
    ~Installed() { xb::eval::set_eval_context(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

   private:
    xb::eval::EvalContext* previous_;
  };

  void apply(size_t i) {
    if (state_[i] != State::kPending) return;
    state_[i] = State::kRunning;
    xb::Value v = fills_[i].second->call({});
    state_[i] = State::kDone;
    if (v.is_nil() || !failed_) return;
    failed_ = to_.put(fills_[i].first, v);
  }

  dbf::WorkAreas& areas_;
  int old_;
  dbf::WorkArea& to_;
  const std::vector<std::pair<int, xb::BlockPtr>>& fills_;
  std::vector<State> state_;
  std::vector<int> rule_of_;  // field position -> its rule, -1 for none
  dbf::Status failed_ = dbf::Status::ok();
};

// Copies the live records of `from` into `to` and applies the fill rules.
// The progress box goes with the copy: what was under it comes back.
dbf::Status copy_records(dbf::WorkAreas& areas, dbf::WorkArea& from, dbf::WorkArea& to, const Regeneration& r) {
  const SavedScreen screen;
  const uint32_t count = from.reccount();
  const uint32_t step = std::max<uint32_t>(1, count / 40);
  std::vector<int> target(size_t(from.fcount()), -1);  // positions are 0-based
  for (int i = 0; i < from.fcount(); ++i) target[size_t(i)] = to.field_pos(from.field_name(i));
  std::unique_ptr<FillRun> fills;
  if (!r.fills.empty()) fills = std::make_unique<FillRun>(areas, from.number(), to, r.fills);
  for (uint32_t rec = 1; rec <= count; ++rec) {
    DBF_TRY(from.go_to(rec));
    if (rec % step == 0 || rec == count)
      progress(xb::pl("Reorganizacja zbioru."), r.display_name, count, rec);
    if (from.deleted()) continue;
    DBF_TRY(to.append_blank(true));
    for (int i = 0; i < from.fcount(); ++i) {
      if (target[size_t(i)] < 0) continue;
      if (same_field(*from.field(i), *to.field(target[size_t(i)]))) {
        DBF_TRY(to.put_raw(target[size_t(i)], from.field_raw(i)));
        continue;
      }
      dbf::Status ns;
      if (copy_number(from, i, to, target[size_t(i)], &ns)) {
        DBF_TRY(ns);
        continue;
      }
      xb::Value v;
      DBF_TRY(from.get(i, v));
      DBF_TRY(to.put(target[size_t(i)], v));
    }
    if (fills) {
      const int prev = areas.select(to.number());
      const dbf::Status s = fills->run();
      areas.select(prev);
      DBF_TRY(s);
    }
  }
  return to.commit();
}

// Puts the new files in place of the old ones; see the header.
// `kept` is set when the backups could not be put back: they are then the
// only copy of the data and must not be deleted (the intent record says so,
// and the next open restores them).
dbf::Status swap_files(dbf::IntentLog& log, const std::string& dir, const std::string& stem,
                       const std::string& old_dbf, bool* kept) {
  const std::string old_dbt = sibling(old_dbf, "DBT");
  std::unique_ptr<FileGuard> guard_dbf, guard_dbt;
  DBF_TRY(FileGuard::take(old_dbf, xb::kGenOpen, &guard_dbf));
  DBF_TRY(FileGuard::take(old_dbt, xb::kGenOpen, &guard_dbt));
  const std::vector<dbf::FileMove> moves = {{old_dbf, dir + stem + ".$$F", dir + stem + ".DBF"},
                                            {old_dbt, dir + stem + ".$$T", dir + stem + ".DBT"}};
  if (dbf::Status s = dbf::swap_in(log, moves, kept); !s) {
    if (!*kept) return s;
    return dbf::Status::error(s.gen_code() ? s.gen_code() : xb::kGenWrite,
                              mgmt_error() + xb::pl(";Kopie zbioru pozostawiono pod nazwami ") + stem +
                                  ".$$F / " + stem + ".$$T",
                              s.file(), s.os_code());
  }
  guard_dbf->release();
  guard_dbt->release();
  dbf::drop_backups(log);
  return dbf::Status::ok();
}

}  // namespace

void fail_rename_for_test(int first, int count) { dbf::fail_swap_rename_for_test(first, count); }

// The lock register records nothing while a rebuild copies (the scratch
// table and its locks are nobody's business); its switch is restored after.
class RegisterPaused {
 public:
  RegisterPaused() : was_(switch_({xb::Value(false)})) {}
  ~RegisterPaused() { switch_({was_}); }
  RegisterPaused(const RegisterPaused&) = delete;
  RegisterPaused& operator=(const RegisterPaused&) = delete;

 private:
  // SETONLOCK(switch) answers the switch it replaces; without a lock
  // register there is nothing to pause.
  static inline const xb::routines::Hook switch_{xb::rn::SETONLOCK, [](xb::Args) { return xb::Value(); }};
  xb::Value was_;
};

dbf::Status regenerate(dbf::WorkAreas& areas, const Regeneration& r) {
  RegisterPaused paused;
  dbf::WorkArea& from = *areas.area(r.area);
  const std::string dir(plat::dir_part(r.table_host));
  dbf::IntentLog log(r.table_host);
  dbf::Intent intent;
  intent.op = "REGENERATE";
  auto claim = [&](const std::string& s) {
    intent.scratch = {dir + s + ".DBF", dir + s + ".DBT"};
    return log.record(intent);
  };
  std::string stem;
  // On the failure paths below the failure `s` is what the caller is told;
  // a close or log end failing on the way out changes nothing of it (the
  // table is unchanged, a log left behind is put right by the next open).
  if (dbf::Status s = reserve_scratch(dir, &stem, claim); !s) {
    (void)from.close();
    (void)log.finish();
    return with_mgmt_text(s);
  }
  auto fail = [&](const dbf::Status& s) {
    (void)areas.close(kScratchArea);
    (void)from.close();
    erase_scratch(dir, stem);
    (void)log.finish();
    return with_mgmt_text(s);
  };

  const std::string new_dbf = dir + stem + ".DBF";
  dbf::Driver* drv = dbf::drivers().default_driver();
  if (dbf::Status s = drv->create(new_dbf, r.fields); !s) return fail(s);
  if (dbf::Status s = areas.close(kScratchArea); !s) return fail(s);
  if (dbf::Status s = areas.use(kScratchArea, new_dbf, kScratchAlias, dbf::OpenMode{false, false}); !s)
    return fail(s);
  dbf::Status copied;
  try {  // a fill rule may raise a runtime error: it fails the rebuild like any other
    xb::ScopedErrorHandler handler(xb::default_error_handler);
    copied = copy_records(areas, from, *areas.area(kScratchArea), r);
  } catch (const xb::ErrorBreak& e) {
    copied = dbf::Status::error(e.error.gen_code ? e.error.gen_code : xb::kGenWrite, e.error.description,
                                e.error.filename, e.error.os_code);
  }
  if (!copied) return fail(copied);
  if (dbf::Status s = areas.close(kScratchArea); !s) return fail(s);
  if (dbf::Status s = from.close(); !s) return fail(s);

  // From the first rename on, the index files may describe the other table.
  intent.indexes = r.index_files;
  if (dbf::Status s = log.record(intent); !s) return fail(s);
  bool kept = false;
  if (dbf::Status s = swap_files(log, dir, stem, r.table_host, &kept); !s) {
    if (kept) return s;
    // As on the failure paths above: `s` is what the caller is told.
    erase_scratch(dir, stem);
    (void)log.finish();
    return with_mgmt_text(s);
  }
  // An index file that could not be deleted stays named in the log: the
  // next open deletes it and builds it again.
  for (const std::string& f : r.index_files) (void)erase_unused(f);
  return log.finish(true);
}

}  // namespace tables
