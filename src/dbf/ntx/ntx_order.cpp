#include "dbf/ntx/ntx_order.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "dbf/ntx/internal/key_plan.h"
#include "dbf/ntx/internal/order_support.h"
#include "dbf/ntx/ntx_verify.h"
#include "dbf/work_area.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace ntx {

using namespace order_support;

const uint8_t* pl852_weights() {
  static const auto table = [] {
    std::array<uint8_t, 256> w{};
    for (int b = 0; b < 256; ++b) w[size_t(b)] = xb::pl_weight(uint8_t(b));
    return w;
  }();
  return table.data();
}

NtxOrder::NtxOrder(dbf::WorkArea& area, std::unique_ptr<NtxFile> file)
    : area_(area), file_(std::move(file)) {}

NtxOrder::~NtxOrder() = default;

dbf::Status NtxOrder::compile() {
  const NtxHeader& h = file_->header();
  auto k = xb::eval::compile(h.key_expr);
  if (!k.ok()) return from_error(k.error, file_->path());
  key_expr_ = k.expr;
  if (!h.for_expr.empty()) {
    auto f = xb::eval::compile(h.for_expr);
    if (!f.ok()) return from_error(f.error, file_->path());
    for_expr_ = f.expr;
  }
  xb::Value v;
  std::optional<xb::Error> err;
  {
    AreaSelect sel(area_);
    err = xb::guarded([&] { key_expr_->eval(v); });
  }
  if (err) return from_error(*err, file_->path());
  auto t = type_of(v);
  if (!t)
    return dbf::Status::error(xb::kGenDataType, xb::pl("Błędny typ wyrażenia klucza: ") + h.key_expr, file_->name());
  type_ = *t;
  if (type_ == KeyType::Char && !for_expr_) {
    auto plan = KeyPlan::make(h.key_expr, area_);
    if (plan && plan->size() == h.key_size) plan_ = std::make_unique<KeyPlan>(std::move(*plan));
  }
  return dbf::Status::ok();
}

dbf::Status NtxOrder::open(dbf::WorkArea& area, const std::string& path, const dbf::IndexTexts* expect,
                           std::unique_ptr<dbf::Order>* out) {
  out->reset();
  // The key type decides the comparison; it is known only once the key
  // text is compiled and evaluated.
  auto f = NtxFile::open(path, options_for(area, KeyType::Char));
  if (!f) return to_dbf(f.status(), path);
  // The texts checked are the ones this handle will compile: a file put in
  // place by another station in between cannot slip past the check.
  if (expect && !expect->matches((*f)->header().key_expr, (*f)->header().for_expr)) return dbf::Status::ok();
  std::unique_ptr<NtxOrder> o(new NtxOrder(area, std::move(*f)));
  DBF_TRY(o->compile());
  o->file_->set_key_type(o->type_);
  *out = std::move(o);
  return dbf::Status::ok();
}

void NtxOrder::note(const NtxStatus& s) {
  if (!s.is_ok() && error_.is_ok()) error_ = s;
}

bool NtxOrder::current_key(std::string& key, bool& in_for) {
  const NtxHeader& h = file_->header();
  if (plan_) {
    // Field texts in another form than the plan copies are evaluated.
    const std::string_view rec = area_.record_raw();
    key.resize(h.key_size);
    if (!rec.empty() && plan_->build(rec.data(), key.data())) {
      in_for = true;
      return true;
    }
  }
  xb::Value v;
  bool in = true;
  std::optional<xb::Error> err;
  {
    AreaSelect sel(area_);
    err = xb::guarded([&] {
      key_expr_->eval(v);
      if (for_expr_) in = for_expr_->eval_bool();
    });
  }
  if (err) {
    note(NtxStatus::error(err->gen_code ? err->gen_code : xb::kGenArg, err->description));
    return false;
  }
  if (!encode(v, type_, h.key_size, h.key_dec, key)) {
    note(NtxStatus::error(xb::kGenDataType, xb::pl("Zmienny typ wyrażenia klucza: ") + h.key_expr));
    return false;
  }
  in_for = in;
  return true;
}

bool NtxOrder::seek_bytes(const xb::Value& v, std::string& bytes) {
  const NtxHeader& h = file_->header();
  if (type_ == KeyType::Char) {
    if (!v.is_str()) return false;
    bytes = v.str().substr(0, h.key_size);
    return true;
  }
  return encode(v, type_, h.key_size, h.key_dec, bytes);
}

// --- movement --------------------------------------------------------------

void NtxOrder::end_run() {
  steps_ = 0;
  if (run_.empty()) return;
  if (run_at_ == run_.size()) {
    cursor_ = run_end_;
  } else if (run_at_ > 0) {
    // On an entry of the run: found again by its key and record before it
    // moves (a cursor of no generation is always looked up afresh).
    const size_t ks = file_->header().key_size;
    cursor_ = NtxCursor();
    cursor_.valid = true;
    cursor_.recno = run_[run_at_ - 1];
    cursor_.key.assign(run_keys_, (run_at_ - 1) * ks, ks);
  }
  run_.clear();
  run_keys_.clear();
  run_at_ = 0;
}

uint32_t NtxOrder::go_top() {
  end_run();
  Locked l(*file_, false);
  if (!l.status()) return note(l.status()), 0;
  pending_sync_ = 0;
  note(file_->first(cursor_));
  return at_cursor();
}

uint32_t NtxOrder::go_bottom() {
  end_run();
  Locked l(*file_, false);
  if (!l.status()) return note(l.status()), 0;
  pending_sync_ = 0;
  note(file_->last(cursor_));
  return at_cursor();
}

void NtxOrder::sync(uint32_t recno) {
  end_run();
  pending_sync_ = recno;
}

uint32_t NtxOrder::skip(int direction) {
  const int dir = direction > 0 ? 1 : -1;
  if (dir == run_dir_ && pending_sync_ == 0 && run_at_ < run_.size()) {
    ++steps_;
    return run_[run_at_++];
  }
  const uint32_t steps = dir == run_dir_ ? steps_ : 0;
  end_run();
  Locked l(*file_, false);
  if (!l.status()) return note(l.status()), 0;
  bool between = false;  // the cursor is on the first key after the record
  if (pending_sync_ != 0) {
    uint32_t r = pending_sync_;
    pending_sync_ = 0;
    std::string key;
    bool in = true;
    if (area_.recno() == r && !area_.eof() && current_key(key, in)) {
      NtxStatus s = file_->find(cursor_, u8(key), r);
      if (s && !cursor_.valid) {
        s = file_->seek(cursor_, u8(key), key.size(), true);
        between = true;
      }
      note(s);
      if (!s) return 0;
    }
  }
  NtxStatus s;
  if (dir > 0) {
    if (between || !cursor_.valid) return at_cursor();
    s = file_->next(cursor_);
  } else if (!cursor_.valid) {
    s = file_->last(cursor_);
  } else {
    s = file_->prev(cursor_);
  }
  run_dir_ = dir;
  steps_ = steps + 1;
  // After a few steps one way in a shared index (a browse moving a line is
  // not a walk), the next block of entries that way with this lock.
  if (s && cursor_.valid && file_->options().shared && steps_ >= kStepsBeforeRun) {
    const size_t want = std::min<size_t>(kMaxRun, steps_);
    const size_t ks = file_->header().key_size;
    NtxCursor c = cursor_;
    bool on_last = false;  // c on the entry joined last
    size_t joined = 0;
    while (run_.size() < want) {
      on_last = false;
      if (!(dir > 0 ? file_->next(c) : file_->prev(c)) || !c.valid || c.key.size() != ks) break;
      run_.push_back(c.recno);
      run_keys_ += c.key;
      on_last = true;
      ++joined;
    }
    if (joined > 0) settle_run_end(c, on_last);
    if (run_.empty()) run_keys_.clear();
  }
  note(s);
  return s ? at_cursor() : 0;
}

// The entries a walk will read next.  On a walk (steps_ in a row that way)
// they join the run, so the steps that follow hand them out without
// walking the index again; otherwise a copy of the cursor walks on through
// the cached pages.  A cursor not settled on an entry (a sync pending, a
// failure) answers none.
size_t NtxOrder::upcoming(int direction, std::span<uint32_t> out) {
  if (pending_sync_ != 0 || out.empty()) return 0;
  const int dir = direction > 0 ? 1 : -1;
  size_t n = 0;
  const NtxCursor* from = &cursor_;
  if (!run_.empty() && dir == run_dir_) {
    // The rest of the run first, then on from its end.
    for (size_t i = run_at_; i < run_.size() && n < out.size(); ++i) out[n++] = run_[i];
    if (n == out.size()) return n;
    from = &run_end_;
  } else if (!run_.empty()) {
    end_run();
  }
  if (!from->valid) return n;
  Locked l(*file_, false);
  if (!l.status()) return n;
  const bool join = dir == run_dir_ && steps_ >= kStepsBeforeRun;
  if (join && run_at_ > 0) {
    // What was handed out goes: the run holds what is still ahead.
    const size_t ks = file_->header().key_size;
    run_.erase(run_.begin(), run_.begin() + std::ptrdiff_t(run_at_));
    run_keys_.erase(0, run_at_ * ks);
    run_at_ = 0;
  }
  NtxCursor c = *from;
  const size_t ks = file_->header().key_size;
  bool on_last = false;  // c on the entry joined last
  size_t joined = 0;
  while (n < out.size()) {
    on_last = false;
    NtxStatus s = dir > 0 ? file_->next(c) : file_->prev(c);
    if (!s || !c.valid) break;
    out[n++] = c.recno;
    if (!join) continue;
    if (c.key.size() != ks) break;
    run_.push_back(c.recno);
    run_keys_ += c.key;
    on_last = true;
    ++joined;
  }
  if (joined > 0) settle_run_end(c, on_last);
  return n;
}

// The end of a run just filled: the walking cursor itself when it stopped
// on the entry joined last, else (it stepped past it: the end of the index,
// a key of another size, a failure) that entry, found again by its key and
// record at the next step, as end_run finds an entry within the run.  The
// cursor is taken once a fill, not copied at every entry.
void NtxOrder::settle_run_end(NtxCursor& c, bool on_last) {
  if (on_last) {
    run_end_ = std::move(c);
    return;
  }
  const size_t ks = file_->header().key_size;
  run_end_ = NtxCursor();
  run_end_.valid = true;
  run_end_.recno = run_.back();
  run_end_.key.assign(run_keys_, run_keys_.size() - ks, ks);
}

dbf::Order::SeekResult NtxOrder::seek(const xb::Value& key, bool last) {
  end_run();
  SeekResult r;
  std::string bytes;
  if (!seek_bytes(key, bytes)) return r;
  Locked l(*file_, false);
  if (!l.status()) return note(l.status()), r;
  pending_sync_ = 0;
  const KeyCompare& cmp = file_->compare();
  auto equal = [&](const NtxCursor& c) {
    return c.valid && cmp.compare_n(u8(c.key), u8(bytes), bytes.size()) == 0;
  };
  NtxStatus s = file_->seek(cursor_, u8(bytes), bytes.size(), last);
  if (s && last) {
    NtxCursor before = cursor_;
    s = before.valid ? file_->prev(before) : file_->last(before);
    if (s && equal(before)) cursor_ = before;
  }
  note(s);
  if (!s) return r;
  r.recno = at_cursor();
  r.found = equal(cursor_);
  return r;
}

xb::Value NtxOrder::key_value() {
  xb::Value v;
  AreaSelect sel(area_);
  if (xb::guarded([&] { key_expr_->eval(v); })) return xb::Value();
  return v;
}

// --- maintenance -----------------------------------------------------------

void NtxOrder::before_update(uint32_t recno) {
  end_run();
  have_old_ = current_key(old_key_, old_in_);
}

void NtxOrder::after_update(uint32_t recno) {
  end_run();
  std::string key;
  bool in = false;
  bool have_new = current_key(key, in);
  bool had_old = have_old_;
  have_old_ = false;
  pending_sync_ = recno;
  if (had_old && have_new && old_in_ == in && (!in || old_key_ == key)) return;
  Locked l(*file_, true, &error_);
  if (!l.status()) return note(l.status());
  if (had_old && old_in_) {
    auto r = file_->erase(u8(old_key_), recno);
    if (!r) return note(r.status());
  }
  if (!have_new || !in) return;
  NtxCursor c;
  if (!had_old) {  // unknown old state: the entry may be there already
    NtxStatus s = file_->find(c, u8(key), recno);
    if (!s) return note(s);
    if (c.valid) return;
  }
  if (unique()) {
    NtxStatus s = file_->seek(c, u8(key), key.size(), false);
    if (!s) return note(s);
    if (c.valid && c.key == key) return;
  }
  note(file_->insert(u8(key), recno));
}

void NtxOrder::after_append(uint32_t recno) {
  end_run();
  std::string key;
  bool in = false;
  pending_sync_ = recno;
  if (!current_key(key, in) || !in) return;
  Locked l(*file_, true, &error_);
  if (!l.status()) return note(l.status());
  if (unique()) {
    NtxCursor c;
    NtxStatus s = file_->seek(c, u8(key), key.size(), false);
    if (!s) return note(s);
    if (c.valid && c.key == key) return;
  }
  note(file_->insert(u8(key), recno));
}

void NtxOrder::on_zap() {
  end_run();
  Locked l(*file_, true, &error_);
  if (!l.status()) return note(l.status());
  cursor_ = NtxCursor();
  pending_sync_ = 0;
  note(file_->clear());
}

dbf::Status NtxOrder::commit() {
  if (!error_.is_ok()) {
    NtxStatus e = error_;
    error_ = NtxStatus();
    return to_dbf(e, file_->path());
  }
  Locked l(*file_, false);
  if (!l.status()) return to_dbf(l.status(), file_->path());
  NtxStatus s = file_->options().read_only ? NtxStatus::ok() : file_->flush(true);
  return s ? dbf::Status::ok() : to_dbf(s, file_->path());
}

// The changes are written under the index lock as by commit; the flush to
// the disk only makes durable what is written and needs no lock.
dbf::Status NtxOrder::commit_deferred(dbf::SyncJobs* later) {
  if (!error_.is_ok()) {
    NtxStatus e = error_;
    error_ = NtxStatus();
    return to_dbf(e, file_->path());
  }
  if (file_->options().read_only) return dbf::Status::ok();
  {
    Locked l(*file_, false);
    if (!l.status()) return to_dbf(l.status(), file_->path());
    if (NtxStatus s = file_->flush(false); !s) return to_dbf(s, file_->path());
  }
  if (file_->unsynced()) {
    NtxFile* f = file_.get();
    later->push_back([f] {
      NtxStatus s = f->sync();
      return s ? dbf::Status::ok() : to_dbf(s, f->path());
    });
  }
  return dbf::Status::ok();
}

// A failed write in the index lock's release (shared mode) or in a cache
// trim (exclusive mode) cannot be noted where it happens; it breaks the
// file handle, which answers it from then on.
dbf::Status NtxOrder::take_error() {
  if (!error_.is_ok()) {
    NtxStatus e = error_;
    error_ = NtxStatus();
    return to_dbf(e, file_->path());
  }
  const NtxStatus& b = file_->broken();
  return b.is_ok() ? dbf::Status::ok() : to_dbf(b, file_->path());
}

dbf::Status NtxOrder::verify_against_table() {
  using Entry = std::pair<std::string, uint32_t>;
  auto fault = [&](const std::string& what) {
    return dbf::Status::error(xb::kGenCorruption, xb::pl("Indeks niezgodny ze zbiorem: ") + what, file_->name());
  };
  std::vector<Entry> have;
  {
    Locked l(*file_, false);
    if (!l.status()) return to_dbf(l.status(), file_->path());
    auto rep = verify_ntx(*file_, {.strict = true, .max_recno = area_.reccount()});
    if (!rep) return to_dbf(rep.status(), file_->path());
    NtxCursor c;
    NtxStatus s = file_->first(c);
    for (; s && c.valid; s = file_->next(c)) have.emplace_back(c.key, c.recno);
    if (!s) return to_dbf(s, file_->path());
  }
  const uint32_t saved = area_.recno();
  const bool at_end = area_.eof();
  std::vector<Entry> want;
  std::string key;
  for (uint32_t r = 1; r <= area_.reccount(); ++r) {
    bool in = false;
    DBF_TRY(area_.go_to(r));
    if (!current_key(key, in)) {
      NtxStatus e = error_;
      error_ = NtxStatus();
      return to_dbf(e, file_->path());
    }
    if (in) want.emplace_back(key, r);
  }
  DBF_TRY(area_.go_to(at_end ? 0 : saved));
  pending_sync_ = 0;
  auto by_key = [](const Entry& a, const Entry& b) { return a < b; };
  std::sort(have.begin(), have.end(), by_key);
  std::sort(want.begin(), want.end(), by_key);
  if (!unique()) {
    if (have == want) return dbf::Status::ok();
    auto m = std::mismatch(have.begin(), have.end(), want.begin(), want.end());
    const Entry& e = m.first != have.end() ? *m.first : *m.second;
    return fault(xb::pl("rekord ") + std::to_string(e.second));
  }
  // UNIQUE: each key once, on a record that holds it.
  for (size_t i = 1; i < have.size(); ++i)
    if (have[i].first == have[i - 1].first) return fault(xb::pl("powtórzony klucz, rekord ") + std::to_string(have[i].second));
  for (const Entry& e : have)
    if (!std::binary_search(want.begin(), want.end(), e)) return fault(xb::pl("rekord ") + std::to_string(e.second));
  for (size_t i = 0; i < want.size(); ++i) {
    if (i > 0 && want[i].first == want[i - 1].first) continue;
    auto it = std::lower_bound(have.begin(), have.end(), Entry{want[i].first, 0});
    if (it == have.end() || it->first != want[i].first) return fault(xb::pl("rekord ") + std::to_string(want[i].second));
  }
  return dbf::Status::ok();
}

void install_ntx() {
  dbf::IndexHooks hooks;
  hooks.open = &NtxOrder::open;
  hooks.create = &NtxOrder::create;
  hooks.sequence = &NtxOrder::sequence;
  dbf::set_index_hooks(hooks);
}

}  // namespace ntx
