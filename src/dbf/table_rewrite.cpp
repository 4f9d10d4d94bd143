// Whole-table work of a work area: COMMIT, ZAP, PACK and COPY TO.
//
// PACK never deletes the only copy of the data: the live records go to a
// new file in the same folder, which is flushed to disk; then the old file
// becomes the backup, the new file takes its name, and only then is the
// backup deleted.  A failure before the swap leaves the old file as it was;
// a failure of the second rename puts the backup back.  Exclusive use is
// held throughout: the new file is created holding the exclusive share
// byte, and the table handle is switched over to it without closing.
//
// The intent record (intent.h) names the scratch file before it exists, the
// swap before its first rename and the index files until they are rebuilt,
// so that the next open puts right a PACK killed at any moment.
#include <algorithm>
#include <cstring>

#include "dbf/dbf_header.h"
#include "dbf/driver.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "platform/doserr.h"
#include "platform/file.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace dbf {

namespace {

Status need_exclusive(const Table& t) {
  if (t.shared() || t.readonly())
    return Status::error(xb::kGenShared, xb::pl("Operacja wymaga wyłącznego dostępu do zbioru"), t.name());
  return Status::ok();
}

using plat::folder_of;

constexpr size_t kCopyBuffer = 256 * 1024;

}  // namespace

// Every open order is committed even after a failure, so that each index
// reaches the disk and each pending order failure is answered; the first
// failure is the one reported.
Status WorkArea::commit() {
  if (!table_) return no_table_status();
  // Everything is written first; then the table, memo and index files are
  // flushed to the disk together (one disk flush may serve them all).
  SyncJobs syncs;
  Status s = flush();
  if (s) s = table_->commit_deferred(&syncs);
  for (auto& o : orders_) {
    Status os = o->commit_deferred(&syncs);
    if (s && !os) s = os;
  }
  if (Status ss = sync_together(syncs); s && !ss) s = ss;
  if (!orders_error_.is_ok()) {  // from orders let go since the last commit
    if (s) s = orders_error_;
    orders_error_ = Status::ok();
  }
  // Everything reached the files: they agree again.
  if (s && intent_ && intent_->current().op == "UPDATE") s = intent_->clear();
  return s;
}

Status WorkArea::zap() {
  if (!table_) return no_table_status();
  return driver_->zap(*this);
}

// The table is emptied first, then the memo file made anew; the emptied
// orders reach their files on commit or close.  Until then the record says
// so (and, while the memo file is being made, that it is).
Status WorkArea::engine_zap() {
  DBF_TRY(need_exclusive(*table_));
  dirty_ = false;
  Intent in;
  in.op = "ZAP";
  in.indexes = order_files();
  in.reset_memo = table_->memo_path();
  DBF_TRY(intent_log().record(in));
  DBF_TRY(table_->zap());
  for (auto& o : orders_) o->on_zap();
  DBF_TRY(orders_error());
  in.op = "UPDATE";
  in.reset_memo.clear();
  DBF_TRY(in.indexes.empty() ? intent_log().clear() : intent_log().record(in));
  return go_top();
}

// Every open order is built anew by the index layer's bulk builder, with its
// key, FOR, unique and descending, under a scratch name in its own folder.
// Only when all are built do the new files replace the old ones, which are
// reopened in the same positions with the same controlling order.  A failed
// build removes the scratch files and every old index file not yet
// replaced: the table was already rewritten, so their record numbers are
// wrong, and a missing index is one that the next open knows to build.
// The area then keeps no orders.
Status WorkArea::rebuild_orders() {
  if (orders_.empty()) return Status::ok();
  std::vector<IndexSpec> specs;
  for (const auto& o : orders_) {
    IndexSpec spec;
    spec.file = o->file_name();
    spec.key = o->key_text();
    spec.for_cond = o->for_text();
    spec.unique = o->unique();
    spec.descending = o->descending();
    specs.push_back(std::move(spec));
  }
  const int controlling = controlling_;
  controlling_ = 0;  // the old orders are out of date: no movement through them
  std::vector<std::string> scratch;
  // Both run only on the way out of a failure, which is what is answered:
  // a scratch file that stays is named in the intent record and an old
  // index that stays is listed as stale by after_rewrite, so the next open
  // deletes either.
  auto drop_scratch = [&](size_t from) {
    for (size_t i = from; i < scratch.size(); ++i) (void)remove_file(scratch[i]);
  };
  auto drop_old = [&](size_t from) {
    for (size_t i = from; i < specs.size(); ++i) (void)remove_unshared(specs[i].file);
  };
  IntentLog& log = intent_log();
  Status s = go_to(1);
  for (size_t i = 0; i < specs.size() && s; ++i) {
    OsFile reserve;
    std::string name;
    s = log.create_scratch(folder_of(specs[i].file), ".NTX", &reserve, &name);
    if (!s) break;
    reserve.close();
    scratch.push_back(name);
    IndexSpec build = specs[i];
    build.file = name;
    build.scratch = name;
    std::unique_ptr<Order> built;  // on the scratch file: closed at once
    s = driver_->create_order(*this, build, &built);
  }
  orders_.clear();  // closes the old files
  if (!s) {
    drop_scratch(0);
    drop_old(0);
    return s;
  }
  for (size_t i = 0; i < specs.size(); ++i) {
    s = rename_file(scratch[i], specs[i].file);
    if (!s) {
      drop_scratch(i);
      orders_.clear();
      drop_old(i);
      return s;
    }
    std::unique_ptr<Order> o;
    s = driver_->open_order(*this, specs[i].file, nullptr, &o);
    if (!s) {
      drop_scratch(i + 1);
      orders_.clear();
      drop_old(i + 1);
      return s;
    }
    orders_.push_back(std::move(o));
  }
  controlling_ = controlling;
  return Status::ok();
}

Status WorkArea::swap_in_rewritten(OsFile file, const std::string& tmp) {
  const std::string path = table_->path();
  const std::string backup = tmp.substr(0, tmp.size() - 4) + ".$$F";
  IntentLog& log = intent_log();
  bool kept = false;
  Status s = swap_in(log, {{path, backup, tmp}}, &kept);
  if (!s) {
    // The swap's failure is answered; a scratch file that stays is named in
    // the record and the next open deletes it.
    if (!kept) (void)remove_file(tmp);
    return s;
  }
  std::unique_ptr<Table> fresh;
  s = Table::adopt(std::move(file), path, table_.get(), &fresh);
  if (!s) {
    // The new file is in place but unreadable: put the old one back.  The
    // scratch file is named in the record (as above).
    if (swap_back(log, &kept).is_ok()) (void)remove_file(tmp);
    return s;
  }
  table_ = std::move(fresh);  // closes the old file (now the backup)
  generation_ = xb::eval::next_field_generation();
  // The new file is in place: a backup that cannot be removed is left
  // behind for the next open, not an error of the rewrite.
  drop_backups(log);
  return Status::ok();
}

// The live records go to the new file straight from where the table holds
// them (the mapping of the file in exclusive use), without a copy of each.
Status WorkArea::pack(const Progress& progress) {
  if (!table_) return no_table_status();
  DBF_TRY(need_exclusive(*table_));
  DBF_TRY(flush());
  const uint32_t total = table_->record_count();
  return rewrite_from(
      [&](const RecordSink& put) {
        Status s;
        for (uint32_t r = 1; r <= total && s; ++r) {
          const char* rec = nullptr;
          s = table_->view_record(r, &rec);
          if (s && rec[0] != kDeletedFlag) s = put(rec);
          if (progress && (r % 4096 == 0 || r == total)) progress(r, total);
        }
        return s;
      },
      "PACK");
}

WorkArea::RecordFeed WorkArea::edit_feed(const RecordEdit& edit, const Progress& progress, const Status* stop) {
  return [this, &edit, &progress, stop](const RecordSink& put) {
    const uint32_t total = table_->record_count();
    std::vector<char> rec(table_->record_len());
    Status s;
    for (uint32_t r = 1; r <= total && s; ++r) {
      s = table_->read_record(r, rec.data());
      if (s && edit(r, rec.data())) s = put(rec.data());
      if (s && stop && !*stop) s = *stop;
      if (progress && (r % 4096 == 0 || r == total)) progress(r, total);
    }
    return s;
  };
}

Status WorkArea::rewrite(const RecordEdit& edit, const char* op, const Progress& progress, const Status* stop) {
  if (!table_) return no_table_status();
  DBF_TRY(need_exclusive(*table_));
  DBF_TRY(flush());
  return rewrite_from(edit_feed(edit, progress, stop), op);
}

Status WorkArea::prepare_rewrite(const RecordEdit& edit, const char* op, PreparedRewrite* out, const Status* stop) {
  if (!table_) return no_table_status();
  DBF_TRY(need_exclusive(*table_));
  DBF_TRY(flush());
  const Progress none;
  return write_rewrite(edit_feed(edit, none, stop), op, out);
}

void WorkArea::drop_rewrite(PreparedRewrite& p) {
  if (p.tmp.empty()) return;
  p.file.close();
  // A scratch file that stays is still named in the record, which the
  // next open then finds: it deletes the file.
  (void)remove_file(p.tmp);
  // Failing, the record goes on naming the rewrite's files for the next
  // open, which only deletes what is gone already.
  if (table_) (void)restore_intent(p.before);
  p.tmp.clear();
  p.ready = false;
}

Status WorkArea::swap_in_together(const std::vector<std::pair<WorkArea*, PreparedRewrite*>>& parts) {
  if (parts.size() == 1) {  // one table: its own swap
    WorkArea& a = *parts.front().first;
    PreparedRewrite& p = *parts.front().second;
    if (!a.table_) return no_table_status();
    if (!p.ready) return Status::error(xb::kGenArg, xb::pl("Nowy zbiór nie został przygotowany"), a.table_->name());
    return a.swap_in_prepared(p);
  }
  std::vector<IntentLog*> logs;
  std::vector<FileMove> moves;
  for (const auto& [a, p] : parts) {
    if (!a->table_) return no_table_status();
    if (!p->ready)
      return Status::error(xb::kGenArg, xb::pl("Nowy zbiór nie został przygotowany"), a->table_->name());
    logs.push_back(&a->intent_log());
    moves.push_back({a->table_->path(), p->tmp.substr(0, p->tmp.size() - 4) + ".$$F", p->tmp});
  }
  bool kept = false;
  if (Status s = swap_in_group(logs, moves, &kept); !s) {
    if (kept) {  // the records have the next open restore the backups
      for (const auto& [a, p] : parts) {
        p->file.close();
        p->ready = false;
      }
      return s;
    }
    // The scratch files go before any record is put back, so that no record
    // is left naming a file of another table.
    for (const auto& [a, p] : parts) {
      p->file.close();
      // A scratch file that stays is named in the group's record: the next open deletes it.
      (void)remove_file(p->tmp);
    }
    for (const auto& [a, p] : parts) a->drop_rewrite(*p);
    return s;
  }
  // The new files are in place and stay: the group is complete.
  Status first;
  std::vector<WorkArea*> unread;
  for (const auto& [a, p] : parts) {
    std::unique_ptr<Table> fresh;
    Status s = Table::adopt(std::move(p->file), a->table_->path(), a->table_.get(), &fresh);
    p->ready = false;
    p->tmp.clear();
    if (!s) {
      if (first) first = s;
      unread.push_back(a);
      continue;
    }
    a->table_ = std::move(fresh);  // closes the old file (now the backup)
    a->generation_ = xb::eval::next_field_generation();
  }
  drop_group_backups(logs);
  for (size_t i = 0; i < parts.size(); ++i) {
    WorkArea* a = parts[i].first;
    // Each table's own record again, so that what is left of it (a backup,
    // stale indexes) names only its own files.  Not written, the group's
    // record stays: its next open finishes the group, as it is.
    Intent own = parts[i].second->own;
    own.moves = {moves[i]};
    own.swapped = true;
    if (std::find(unread.begin(), unread.end(), a) != unread.end()) {
      (void)a->intent_log().record(own, false);  // see above: the group's record serves as well
      a->intent_log().abandon();  // the next open deletes the backup
      // The area still reads the old file, whose name has gone: it closes.
      // Its failure adds nothing to the one answered.
      (void)a->areas_.close(a->number_);
      continue;
    }
    (void)a->intent_log().record(own, false);  // see above: the group's record serves as well
    Status s = a->after_rewrite();
    if (first && !s) first = s;
  }
  return first;
}

// Every record is handed out once, in the key order of the controlling
// order as the index layer sorts it afresh from the records (the index file
// itself is not read, so a damaged one can neither reorder nor drop
// anything); without an order, in record order.  A record the order does
// not hold must be one that is hidden as deleted (which is left out), so an
// order that lacks records (a FOR condition, UNIQUE) or a filter never
// makes the new file lose one.  The records are read in windows of the
// sequence, neighbours in the file in one read (Table::read_ahead).
Status WorkArea::rewrite_ordered(const char* op, const Progress& progress) {
  if (!table_) return no_table_status();
  DBF_TRY(need_exclusive(*table_));
  if (filter_) return Status::error(xb::kGenArg, xb::pl("Zbiór z filtrem nie może być przepisany"), table_->name());
  DBF_TRY(flush());
  const uint32_t total = table_->record_count();
  Order* order = controlling();
  IndexSpec spec;
  if (order) {
    spec.file = order->file_name();
    spec.key = order->key_text();
    spec.for_cond = order->for_text();
    spec.unique = order->unique();
    spec.descending = order->descending();
  }
  return rewrite_from(
      [&](const RecordSink& put) {
        std::vector<bool> seen(size_t(total) + 1, false);
        std::vector<uint32_t> window;
        const size_t room = table_->read_ahead_room();
        window.reserve(room);
        uint64_t done = 0;
        uint32_t last = 0;
        auto drain = [&]() -> Status {
          table_->read_ahead(window);
          for (uint32_t r : window) {
            const char* rec = nullptr;
            DBF_TRY(table_->view_record(r, &rec));
            if (rec[0] == kDeletedFlag && xb::settings().deleted) continue;
            DBF_TRY(put(rec));
            last = r;
            if (progress && ++done % 1024 == 0) {
              DBF_TRY(load(r));
              progress(done, total);
            }
          }
          window.clear();
          return Status::ok();
        };
        auto take = [&](uint32_t r) -> Status {
          if (r == 0 || r > total || seen[r])
            return Status::error(xb::kGenCorruption, xb::pl("Indeks podaje rekord dwukrotnie"), table_->name());
          seen[r] = true;
          window.push_back(r);
          return window.size() < room ? Status::ok() : drain();
        };
        if (order) {
          DBF_TRY(driver_->order_sequence(*this, spec, take));
        } else {
          for (uint32_t r = 1; r <= total; ++r) DBF_TRY(take(r));
        }
        DBF_TRY(drain());
        for (uint32_t r = 1; r <= total; ++r) {
          if (seen[r]) continue;
          const char* rec = nullptr;
          DBF_TRY(table_->view_record(r, &rec));
          if (rec[0] != kDeletedFlag || !xb::settings().deleted)
            return Status::error(xb::kGenCorruption, xb::pl("Indeks nie obejmuje wszystkich rekordów"), table_->name());
        }
        if (progress && last != 0) {
          DBF_TRY(load(last));
          progress(done, total);
        }
        return Status::ok();
      },
      op);
}

Status WorkArea::rewrite_from(const RecordFeed& feed, const char* op) {
  PreparedRewrite p;
  DBF_TRY(write_rewrite(feed, op, &p));
  return swap_in_prepared(p);
}

Status WorkArea::swap_in_prepared(PreparedRewrite& p) {
  IntentLog& log = intent_log();
  const std::string tmp = p.tmp;
  p.tmp.clear();
  p.ready = false;
  Status s = swap_in_rewritten(std::move(p.file), tmp);
  if (!s) {
    // The swap's failure is answered; a record not put back only names
    // files that the next open finds gone.
    if (log.active() && !log.current().swapped) (void)restore_intent(p.before);
    return s;
  }
  return after_rewrite();
}

Status WorkArea::after_rewrite() {
  Status s = rebuild_orders();
  // Rebuilt, or the stale index files deleted: what is still on disk of the
  // old indexes is left for the next open.  The table is rewritten either
  // way; a record that could not be cleared only makes the next open look
  // again.
  (void)intent_log().finish(!s);
  DBF_TRY(s);
  return go_top();
}

Status WorkArea::write_rewrite(const RecordFeed& feed, const char* op, PreparedRewrite* p) {
  DBF_TRY(table_->flush());
  IntentLog& log = intent_log();
  const Intent before = log.current();
  Intent in;
  in.op = op;
  in.indexes = order_files();
  DBF_TRY(log.record(in));
  OsFile out;
  std::string tmp;
  if (Status s = log.create_scratch(folder_of(table_->path()), ".DBF", &out, &tmp); !s) {
    (void)restore_intent(before);  // as in drop_rewrite: the next open looks again
    return s;
  }

  DbfHeader h = table_->header();
  const uint32_t rl = h.record_len;
  std::vector<char> chunk;
  chunk.reserve(kCopyBuffer + rl);
  int64_t pos = h.header_len;
  uint32_t kept = 0;
  Status s = feed([&](const char* rec) {
    chunk.insert(chunk.end(), rec, rec + rl);
    ++kept;
    if (chunk.size() < kCopyBuffer) return Status::ok();
    Status w = out.write_at(pos, chunk.data(), chunk.size());
    pos += int64_t(chunk.size());
    chunk.clear();
    return w;
  });
  chunk.push_back(char(kEofMark));
  if (s) s = out.write_at(pos, chunk.data(), chunk.size());
  h.count = kept;
  if (s) {
    std::vector<char> head = h.encode();
    s = out.write_at(0, head.data(), head.size());
  }
  if (s) s = out.sync();
  if (!s) {
    out.close();
    // The write's failure is answered; what stays is named in the record for
    // the next open (as in drop_rewrite).
    (void)remove_file(tmp);
    (void)restore_intent(before);
    return s;
  }
  p->file = std::move(out);
  p->tmp = tmp;
  p->before = before;
  p->own = log.current();
  p->ready = true;
  return Status::ok();
}

Status WorkArea::copy_to(const std::string& path, const std::vector<std::string>& names, uint64_t* copied,
                         const Progress& progress) {
  if (!table_) return no_table_status();
  if (copied) *copied = 0;
  std::vector<int> src;
  if (names.empty()) {
    for (int i = 0; i < fcount(); ++i) src.push_back(i);
  } else {
    for (const std::string& n : names) {
      int p = field_pos(n);
      if (p < 0) return Status::error(xb::kGenArg, xb::pl("Brak pola: ") + n, table_->name());
      src.push_back(p);
    }
  }
  std::vector<FieldDef> defs;
  for (int p : src) defs.push_back(field(p)->def);
  DBF_TRY(driver_->create(path, defs));
  std::unique_ptr<Table> dst;
  DBF_TRY(Table::open(path, OpenMode{false, false}, &dst));

  const uint32_t saved = recno_;
  const bool was_eof = eof_;
  DBF_TRY(go_top());
  std::vector<char> rec(dst->record_len());
  uint64_t n = 0;
  Status s;
  const uint64_t total = reccount();
  while (s && !eof_) {
    rec[0] = buf_[0];
    for (size_t i = 0; i < src.size() && s; ++i) {
      const Field& from = *field(src[i]);
      const Field& to = dst->fields()[i];
      std::memcpy(rec.data() + to.offset, buf_.data() + from.offset, to.len());
      if (from.type() == FieldType::kMemo) {
        std::string text;
        s = table_->read_memo({buf_.data() + from.offset, from.len()}, &text);
        std::memset(rec.data() + to.offset, ' ', to.len());
        if (s) s = dst->write_memo(text, rec.data() + to.offset);
      }
    }
    uint32_t got;
    if (s) s = dst->add_record(rec.data(), &got);
    ++n;
    if (progress && n % 4096 == 0) progress(n, total);
    if (s) s = skip(1);
  }
  if (s) s = dst->commit();
  if (copied) *copied = n;
  Status back = was_eof ? go_to(0) : go_to(saved);
  DBF_TRY(s);
  return back;
}

}  // namespace dbf
