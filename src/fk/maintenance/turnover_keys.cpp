/*
 * Collects a turnover table's sort key records, hands them out in key order and writes the new
 * values back. collect scans the table in blocks and adds one record per row to the key sort: the
 * weighted key text, the big-endian record number, then a payload with the month, flags, item and
 * the plain journal and document. next passes each row's change to a 16-byte record in a second
 * sort by record number. finish_changes closes that sort, and prepare_rewrite merges its stream
 * into the table's rewrite in record order.
 */
#include "fk/maintenance/turnover_keys.h"

#include <algorithm>
#include <cstring>

#include "dbf/table.h"
#include "dbf/work_area.h"
#include "fk/maintenance/run_frame.h"
#include "platform/file.h"
#include "xbase/collate.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

// An empty journal gets this item and column 1, both in the key (when items are in it) and in the
// change.
constexpr int kFilledItem = 999999;
constexpr size_t kRecnoBytes = 4;
constexpr size_t kChangeSize = 16;
size_t g_sort_memory = size_t(16) << 20;

// VAL() of a stored number: leading blanks, a sign, digits up to the first
// other byte.
int int_of(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Digits build up in a long capped at 999999999, so an overlong number saturates instead of
  // overflowing int; " -12x" gives -12 and blanks give 0.
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 999999999L);
  return int(neg ? -v : v);
}

// STR(v, width, 0): right-aligned, asterisks when it does not fit.
void number_into(char* out, long v, size_t width) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%ld", v);
  // For example, 42 in width 6 is "    42"; 1234567 in width 6 does not fit and becomes "******".
  if (n < 0 || size_t(n) > width) {
    std::memset(out, '*', width);
    return;
  }
  std::memset(out, ' ', width - size_t(n));
  std::memcpy(out + width - size_t(n), digits, size_t(n));
}

// Big-endian, so that after the key text the byte order matches the numeric order and equal keys
// fall in record-number order.
void put_u32_be(char* p, uint32_t v) {
  for (int i = 3; i >= 0; --i) {
    p[i] = char(v & 0xFF);
    v >>= 8;
  }
}
uint32_t get_u32_be(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(p[i]);
  return v;
}

// Replaces each byte by its PL852 weight in place, so that key bytes compare in collation order.
void weigh(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = char(xb::pl_weight(uint8_t(p[i])));
}

void patch(char* rec, const FieldAt& f, long v) {
  if (f.pos >= 0) number_into(rec + f.off, v, f.len);
}

// Payload of a key record after the key and the record number.
struct Payload {
  // Payload byte offsets: int16 month at 0, flags at 2, int32 item at 3 (unaligned, hence memcpy),
  // and the journal at 7 followed by the document.
  static constexpr size_t kMonth = 0, kFlags = 2, kItem = 3, kJournal = 7;
  static constexpr uint8_t kPassedOver = 1, kFilled = 2;
};

}  // namespace

size_t sort_memory() { return g_sort_memory; }
void set_sort_memory(size_t bytes) { g_sort_memory = std::max<size_t>(bytes, 256); }

Layout layout_of(const dbf::Table& t, bool entry_date) {
  // A field the table lacks keeps pos -1 and length 0: it adds nothing to the key, reads as empty
  // and is never patched.
  auto at = [&](const char* name) {
    FieldAt f;
    f.pos = t.field_pos(name);
    if (f.pos >= 0) {
      f.off = t.fields()[size_t(f.pos)].offset;
      f.len = t.fields()[size_t(f.pos)].len();
    }
    return f;
  };
  Layout l;
  l.mm = at("MM");
  l.journal = at("DZIENNIK");
  l.date = at(entry_date ? "DATA_K" : "DATA_DOW");
  l.document = at("NRDOW");
  l.item = at("NR_POZ");
  l.column = at("KOL_POZ");
  l.trans = at("TRANS");
  l.lp = at("LP");
  return l;
}

TurnoverCursor::TurnoverCursor(const Layout& l, size_t doc_len, size_t key_len, const std::string& folder,
                               RunFrame* frame)
    : layout_(l), doc_len_(doc_len), key_len_(key_len), frame_(frame) {
  // Key (text plus record number), then 7 payload bytes, the journal and the document; a 3-byte
  // journal and a 10-byte document give a 20-byte payload.
  const size_t record = key_len + Payload::kJournal + l.journal.len + doc_len;
  keys_ = std::make_unique<RecordSort>(folder, record, key_len, g_sort_memory);
  changes_ = std::make_unique<RecordSort>(folder, kChangeSize, kRecnoBytes, g_sort_memory / 2);
}

TurnoverCursor::~TurnoverCursor() = default;

dbf::Status TurnoverCursor::collect(const dbf::Table& t, const Layout& l, KeyOrder order, RunFrame* frame,
                                    std::unique_ptr<TurnoverCursor>* out) {
  const size_t j = l.journal.len, m = l.mm.len, d = l.date.len, doc = l.document.len;
  // With items, the key text gains 6 characters of NR_POZ and 4 of KOL_POZ, right-aligned in those
  // widths.
  const size_t text = j + m + d + doc + (order.with_items ? 10 : 0);
  std::unique_ptr<TurnoverCursor> c(
      new TurnoverCursor(l, doc, text + kRecnoBytes, plat::folder_of(t.path()), frame));
  // Journal-first keys put MM after the journal; mm_key and skip_before read it from this offset.
  c->mm_at_ = order.journal_first ? j : 0;
  std::vector<char> buf(text + kRecnoBytes + Payload::kJournal + j + doc);
  const uint32_t len = t.record_len();
  uint64_t done = 0;
  dbf::Status s = t.scan(1, t.record_count(), 1, [&](uint32_t first, uint32_t count, const char* records) {
    for (uint32_t i = 0; i < count; ++i) {
      const char* rec = records + size_t(i) * len;
      char* k = buf.data();
      const std::string_view journal = l.journal.in(rec);
      const bool passed_over = xb::alltrim(l.trans.in(rec)) == "0";
      // Only counted rows get the DZ fill; a passed-over row with an empty journal keeps it empty
      // in its key.
      const bool filled = !passed_over && xb::blank_text(journal);
      int item = int_of(l.item.in(rec)), column = int_of(l.column.in(rec));
      char* jp = k + (order.journal_first ? 0 : m);
      char* mp = k + (order.journal_first ? j : 0);
      if (filled) {
        std::memset(jp, ' ', j);
        std::memcpy(jp, "DZ ", std::min<size_t>(3, j));
        item = kFilledItem;
        column = 1;
      } else {
        std::memcpy(jp, journal.data(), j);
      }
      std::memcpy(mp, l.mm.in(rec).data(), m);
      std::memcpy(k + j + m, l.date.in(rec).data(), d);
      std::memcpy(k + j + m + d, l.document.in(rec).data(), doc);
      if (order.with_items) {
        number_into(k + j + m + d + doc, item, 6);
        number_into(k + j + m + d + doc + 6, column, 4);
      }
      // The payload keeps the plain journal and document before weighing.
      char* p = k + text + kRecnoBytes;
      const int16_t month = int16_t(int_of(l.mm.in(rec)));
      std::memcpy(p + Payload::kMonth, &month, 2);
      p[Payload::kFlags] = char((passed_over ? Payload::kPassedOver : 0) | (filled ? Payload::kFilled : 0));
      std::memcpy(p + Payload::kItem, &item, 4);
      std::memcpy(p + Payload::kJournal, jp, j);
      std::memcpy(p + Payload::kJournal + j, k + j + m + d, doc);
      weigh(k, text);
      put_u32_be(k + text, first + i);
      // The first failed add is kept and ends this block; collect returns it after the scan.
      if (dbf::Status a = c->keys_->add(k); !a) {
        c->failed_ = a;
        return;
      }
    }
    done += count;
    if (frame) frame->show(done);
  });
  if (s) s = c->failed_;
  if (s) s = c->keys_->finish();
  if (!s) return s;
  const char* rec = nullptr;
  if (c->keys_->next(&rec)) c->load(rec);
  if (!c->keys_->status()) return c->keys_->status();
  *out = std::move(c);
  return dbf::Status::ok();
}

void TurnoverCursor::load(const char* rec) {
  const size_t text = key_len_ - kRecnoBytes;
  const char* p = rec + key_len_;
  int16_t month = 0;
  std::memcpy(&month, p + Payload::kMonth, 2);
  const uint8_t flags = uint8_t(p[Payload::kFlags]);
  int item = 0;
  std::memcpy(&item, p + Payload::kItem, 4);
  const size_t j = layout_.journal.len;
  row_.recno = get_u32_be(rec + text);
  row_.month = month;
  row_.journal.assign(p + Payload::kJournal, j);
  row_.document.assign(p + Payload::kJournal + j, doc_len_);
  row_.item = item;
  row_.passed_over = flags & Payload::kPassedOver;
  // Points into the sort's current record, so it is valid only until the next row is loaded.
  row_.mm_key = std::string_view(rec + mm_at_, layout_.mm.len);
  change_ = TurnoverChange{};
  // The fill is preset in the change so that an otherwise untouched row still gets its DZ journal
  // and item written.
  if (flags & Payload::kFilled) {
    change_.journal_filled = true;
    change_.item = kFilledItem;
    change_.column = 1;
  }
  eof_ = false;
}

void TurnoverCursor::next() {
  if (eof_) return;
  // Only rows with some new value produce a change record: the record number, LP, item, column and
  // fill flag, with the last byte left zero.
  if (change_.any()) {
    char c[kChangeSize] = {};
    put_u32_be(c, row_.recno);
    std::memcpy(c + 4, &change_.lp, 4);
    std::memcpy(c + 8, &change_.item, 4);
    std::memcpy(c + 12, &change_.column, 2);
    c[14] = change_.journal_filled ? 1 : 0;
    if (dbf::Status s = changes_->add(c); !s && failed_) failed_ = s;
    ++changed_;
    largest_ = std::max({largest_, int64_t(change_.lp), int64_t(change_.item)});
  }
  ++read_;
  if (frame_ && (read_ & 1023) == 0) frame_->show(read_, row_.month, row_.journal);
  const char* rec = nullptr;
  if (keys_->next(&rec)) {
    load(rec);
  } else {
    eof_ = true;
    if (!keys_->status() && failed_) failed_ = keys_->status();
  }
}

void TurnoverCursor::skip_before(std::string_view mm) {
  // The bound is padded to MM's width and weighed so that it compares like the key bytes; for a
  // two-byte MM, "3" becomes "3 " before weighing.
  std::string w(mm);
  w.resize(layout_.mm.len, ' ');
  weigh(w.data(), w.size());
  while (!eof_ && row_.mm_key < w) next();
}

void TurnoverCursor::drain() {
  while (!eof_) next();
}

dbf::Status TurnoverCursor::status() const { return failed_; }

dbf::Status TurnoverCursor::finish_changes() {
  // A walk that has already failed returns that failure without closing the change sort.
  if (!failed_) return failed_;
  return changes_->finish();
}

dbf::Status TurnoverCursor::rewrite(dbf::WorkArea& a, const Layout& l) {
  dbf::WorkArea::PreparedRewrite p;
  DBF_TRY(prepare_rewrite(a, l, &p));
  return dbf::WorkArea::swap_in_together({{&a, &p}});
}

dbf::Status TurnoverCursor::prepare_rewrite(dbf::WorkArea& a, const Layout& l, dbf::WorkArea::PreparedRewrite* out) {
  const char* ch = nullptr;
  bool have = changes_->next(&ch);
  dbf::Status stop = changes_->status();
  if (!stop) return stop;
  return a.prepare_rewrite(
      [&](uint32_t r, char* rec) {
        // Every record comes in record order; all changes carrying its number are applied in turn,
        // and any other record passes unchanged.
        while (have && get_u32_be(ch) == r) {
          TurnoverChange c;
          std::memcpy(&c.lp, ch + 4, 4);
          std::memcpy(&c.item, ch + 8, 4);
          std::memcpy(&c.column, ch + 12, 2);
          // "DZ " is padded with blanks, or cut to the field's length when that is shorter than
          // three.
          if (ch[14] && l.journal.pos >= 0) {
            std::memset(rec + l.journal.off, ' ', l.journal.len);
            std::memcpy(rec + l.journal.off, "DZ ", std::min<size_t>(3, l.journal.len));
          }
          if (c.lp >= 0) patch(rec, l.lp, c.lp);
          if (c.item >= 0) patch(rec, l.item, c.item);
          if (c.column >= 0) patch(rec, l.column, c.column);
          have = changes_->next(&ch);
          // A read failure of the change sort ends the loop and stays in stop, which is handed to
          // the rewrite.
          if (!have) stop = changes_->status();
        }
        return true;
      },
      "RENUMBER", out, &stop);
}

}  // namespace fk
