#include "fk/posting/posting_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_map>

#include "dbf/intent.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "platform/doserr.h"
#include "platform/gen_codes.h"
#include "platform/paths.h"
#include "tables/dbfopen.h"
#include "xbase/cp852.h"

namespace fk {

namespace {

using dbf::Status;

const char kHeader[] = "ZVPOST 1\n";
// Appends are written in pieces of about this size (not synced).
constexpr size_t kChunk = 1 << 20;

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool unhex(std::string_view text, std::string* out) {
  if (text.size() % 2) return false;
  out->clear();
  out->reserve(text.size() / 2);
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nib(text[i]), lo = nib(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(char(hi * 16 + lo));
  }
  return true;
}

int g_crash_at = 0;

// The journals this process holds open: its own posting opening a table of
// the folder is no dead posting to undo.
std::set<std::string>& own_journals() {
  static std::set<std::string> paths;
  return paths;
}
void crash_step() {
  if (g_crash_at > 0 && --g_crash_at == 0) ::_exit(dbf::kCrashExitCode);
}

Status damaged(const std::string& path) {
  return Status::error(plat::kGenCorruption, xb::pl("Uszkodzony dziennik dopisania paczki"), path);
}

Status remove_if_there(const std::string& path) {
  Status s = plat::fs().remove(path);
  if (!s && s.err() == ENOENT) return Status::ok();
  return s;
}

struct JournalTable {
  std::string path;
  uint32_t count = 0;
  std::vector<std::string> indexes;
  std::unordered_map<uint32_t, std::string> images;
};

// Reads the journal's text; `sealed` says whether its end mark is there.
Status parse(const std::string& path, const std::string& text, std::map<int, JournalTable>* tables, bool* sealed) {
  *sealed = false;
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return damaged(path);
  size_t at = sizeof kHeader - 1;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut by the kill: never sealed
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line == "S") {
      *sealed = true;
      continue;
    }
    char kind = line.empty() ? 0 : line[0];
    const size_t a = line.find(' ', 2), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (line.size() < 3 || a == std::string_view::npos) return damaged(path);
    const int t = std::atoi(std::string(line.substr(2, a - 2)).c_str());
    JournalTable& jt = (*tables)[t];
    std::string bytes;
    switch (kind) {
      case 'T': {
        if (b == std::string_view::npos || !unhex(line.substr(b + 1), &bytes)) return damaged(path);
        jt.count = uint32_t(std::strtoul(std::string(line.substr(a + 1, b - a - 1)).c_str(), nullptr, 10));
        jt.path = bytes;
        break;
      }
      case 'I':
        if (!unhex(line.substr(a + 1), &bytes)) return damaged(path);
        jt.indexes.push_back(bytes);
        break;
      case 'R': {
        if (b == std::string_view::npos || !unhex(line.substr(b + 1), &bytes)) return damaged(path);
        const uint32_t recno = uint32_t(std::strtoul(std::string(line.substr(a + 1, b - a - 1)).c_str(), nullptr, 10));
        jt.images.emplace(recno, std::move(bytes));
        break;
      }
      default:
        return damaged(path);
    }
  }
  return Status::ok();
}

// Puts one table back as the journal recorded it.
Status undo_table(const JournalTable& jt) {
  Status s = dbf::recover_table(jt.path);
  if (!s) return s;
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return Status::error(plat::kGenOpen, xb::pl("Brak obszarów roboczych"));
  const int n = areas->free_area(1);
  if (n <= 0) return Status::error(plat::kGenOpen, xb::pl("Brak wolnego obszaru roboczego"));
  s = areas->use(n, jt.path, "ZVUNDO", dbf::OpenMode{false, false});
  if (!s) return s;
  dbf::WorkArea& a = *areas->area(n);
  if (a.reccount() < jt.count) {
    (void)areas->close(n);  // read only so far
    return Status::error(plat::kGenCorruption, xb::pl("Zbiór krótszy niż przed dopisaniem paczki"), jt.path);
  }
  bool changed = a.reccount() > jt.count;
  for (const auto& [recno, bytes] : jt.images) {
    if (recno > jt.count || bytes.size() != a.table()->record_len()) {
      (void)areas->close(n);  // read only so far; the damage is answered
      return Status::error(plat::kGenCorruption, xb::pl("Uszkodzony dziennik dopisania paczki"), jt.path);
    }
    if (changed) break;
    if (!a.go_to(recno)) continue;
    changed = a.record_raw() != bytes;
  }
  if (changed) {
    const uint32_t keep = jt.count;
    s = a.rewrite(
        [&](uint32_t recno, char* rec) {
          if (recno > keep) return false;
          auto it = jt.images.find(recno);
          if (it != jt.images.end()) std::memcpy(rec, it->second.data(), it->second.size());
          return true;
        },
        "UNDO");
  }
  Status c = areas->close(n);
  if (!s) return s;
  if (!c) return c;
  crash_step();
  // The indexes may describe the posted records: the next open builds them.
  // Deleted whether or not this run changed the table, since a run killed
  // after the rewrite leaves the table right and its indexes stale.
  for (const std::string& ix : jt.indexes) {
    s = remove_if_there(ix);
    if (!s) return s;
    crash_step();
  }
  return Status::ok();
}

}  // namespace

// Not finished: the journal stays, its lock goes with the file, and the
// next open undoes what was written.
PostingJournal::~PostingJournal() { abandon(); }

Status PostingJournal::begin(const std::string& folder) {
  path_ = folder + kPostingJournal;
  Status s = plat::fs().open(path_, plat::OpenMode::kCreateNew, &file_);
  if (!s) {
    file_.reset();
    return s;
  }
  s = file_->lock(0, 1, plat::LockKind::kExclusive, false);
  if (!s) {
    file_.reset();
    (void)plat::fs().remove(path_);  // ours and empty: one left holds nothing to undo; the lock failure is answered
    return s;
  }
  own_journals().insert(path_);
  offset_ = 0;
  pending_ = kHeader;
  tables_.clear();
  saved_.clear();
  return Status::ok();
}

Status PostingJournal::put(const std::string& line) {
  pending_ += line;
  pending_ += '\n';
  return pending_.size() >= kChunk ? flush() : Status::ok();
}

Status PostingJournal::flush() {
  if (!file_ || pending_.empty()) return Status::ok();
  Status s = file_->write_at(offset_, pending_.data(), pending_.size());
  if (!s) return s;
  offset_ += int64_t(pending_.size());
  pending_.clear();
  return Status::ok();
}

int PostingJournal::table_number(dbf::WorkArea& a) {
  auto it = tables_.find(a.table()->path());
  return it == tables_.end() ? 0 : it->second;
}

Status PostingJournal::table(dbf::WorkArea& a) {
  if (!file_ || !a.in_use()) return Status::error(plat::kGenOpen, xb::pl("Dziennik dopisania paczki nie jest otwarty"));
  if (table_number(a)) return Status::ok();
  // Records waiting in the area are written first, so the count is the
  // table's own.
  Status s = a.commit();
  if (!s) return s;
  const int t = int(tables_.size()) + 1;
  tables_.emplace(a.table()->path(), t);
  s = put("T " + std::to_string(t) + " " + std::to_string(a.reccount()) + " " + hex(a.table()->path()));
  for (const std::string& ix : a.order_files())
    if (s) s = put("I " + std::to_string(t) + " " + hex(ix));
  return s;
}

Status PostingJournal::record(dbf::WorkArea& a, uint32_t recno) {
  Status s = table(a);
  if (!s) return s;
  const int t = table_number(a);
  if (!saved_.insert({t, recno}).second) return Status::ok();
  const char* rec = nullptr;
  s = a.table()->view_record(recno, &rec);
  if (!s) return s;
  return put("R " + std::to_string(t) + " " + std::to_string(recno) + " " +
             hex(std::string_view(rec, a.table()->record_len())));
}

Status PostingJournal::all_records(dbf::WorkArea& a) {
  Status s = table(a);
  for (uint32_t r = 1; s && r <= a.reccount(); ++r) s = record(a, r);
  return s;
}

Status PostingJournal::seal() {
  Status s = put("S");
  if (s) s = flush();
  if (s) s = file_->sync();
  if (s) s = plat::fs().sync_dir(std::string(plat::dir_part(path_)));
  return s;
}

void PostingJournal::abandon() {
  if (!file_) return;
  // What is not written yet was never sealed; the sealed part is enough to
  // undo.
  (void)flush();
  file_.reset();
  own_journals().erase(path_);
}

Status PostingJournal::finish() {
  if (!file_) return Status::ok();
  crash_step();
  Status s = plat::fs().remove(path_);
  file_.reset();
  own_journals().erase(path_);
  if (s) s = plat::fs().sync_dir(std::string(plat::dir_part(path_)));
  return s;
}

Status recover_posting(const std::string& folder, PostingRecovery* out) {
  PostingRecovery local;
  PostingRecovery& r = out ? *out : local;
  r = PostingRecovery{};
  const std::string path = folder + kPostingJournal;
  std::unique_ptr<plat::File> f;
  Status s = plat::fs().open(path, plat::OpenMode::kReadWrite, &f);
  if (!s) return s.err() == ENOENT ? Status::ok() : s;
  r.found = true;
  if (!f->lock(0, 1, plat::LockKind::kExclusive, false)) {
    r.busy = true;
    return Status::ok();
  }
  int64_t size = 0;
  s = f->size(&size);
  std::string text(size_t(std::max<int64_t>(size, 0)), '\0');
  size_t got = 0;
  if (s && size > 0) s = f->read_at(0, text.data(), text.size(), &got);
  if (!s) return s;
  text.resize(got);
  std::map<int, JournalTable> tables;
  bool sealed = false;
  // A journal cut before its header is complete was never sealed.
  if (text.size() >= sizeof kHeader - 1) {
    s = parse(path, text, &tables, &sealed);
    if (!s) return s;
  }
  if (sealed) {
    for (const auto& [t, jt] : tables) {
      s = undo_table(jt);
      if (!s) {
        if (s.is_sharing_violation()) r.busy = true;
        return r.busy ? Status::ok() : s;
      }
      r.tables.push_back(jt.path);
    }
    r.undone = true;
  }
  crash_step();
  s = plat::fs().remove(path);
  if (s) s = plat::fs().sync_dir(std::string(plat::dir_part(path)));
  return s;
}

void crash_posting_at_for_test(int n) { g_crash_at = n; }

void install_posting_guard() {
  tables::set_open_guard([](const std::string& host) {
    const std::string folder(plat::dir_part(host));
    const std::string journal = folder + kPostingJournal;
    plat::FileInfo info;
    if (!plat::fs().stat(journal, &info)) return Status::ok();  // no journal: one stat
    if (own_journals().count(journal)) return Status::ok();
    PostingRecovery r;
    Status s = recover_posting(folder, &r);
    // While the posting is at work, or a table it changed is still held (by
    // another station, or for a moment by the process that died), no table
    // of the folder opens: the open waits, never reading half a posting.
    if (s && r.busy)
      return Status::error(plat::kGenOpen,
                           xb::pl("Przerwane dopisanie paczki czeka na zwolnienie zbiorów przez inne stanowisko"),
                           plat::program_form(journal), plat::kDosSharing);
    if (s) return s;
    return s.as(s.gen_code(), xb::pl("Nie można cofnąć przerwanego dopisania paczki: ") + s.description());
  });
}

}  // namespace fk
