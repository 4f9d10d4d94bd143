/*
 * Recounts or checks the journal register RDZIENN against the turnover tables OBRROCZ and OBRMC. A
 * RegisterRun first takes a RegisterLock on the register and settles the month range. Its sum step
 * then opens both turnover tables and passes each through sum_turnovers. That function scans
 * record blocks on several threads into per-block PartSums and folds them into JournalSums, keyed
 * by the three-character journal and the posting month. The check reads each journal's first
 * register record (read_register), and compare builds debit and credit rows from both directions.
 * The recount writes the sums back through write_register_totals, and the lock's destructor
 * releases the register and restores the selected area.
 */
#include "fk/maintenance/journal_register.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/fk_areas.h"
#include "fk/data/fk_tables.h"
#include "fk/checks/checks_scan.h"
#include "fk/data/fk_vars.h"
#include "fk/data/months.h"
#include "fk/maintenance/run_frame.h"
#include "frame/error_texts.h"
#include "tables/table_open.h"
#include "tables/timed_locks.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/settings.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

// Posting months 1-12 plus the closing periods 13 and 14; month-indexed arrays have
// kRegisterMonths + 1 slots so a month is its own index and slot 0 stays unused.
constexpr int kRegisterMonths = 14;
constexpr int kAmountWidth = 17;

// Rounds to 2 decimals, half away from zero; a text longer than 17 characters becomes 17 asterisks
// instead of being cut, so a column never shows a shortened number.
std::string register_amount_text(const xb::Amount& a) {
  std::string s = a.rescaled_half_away(2).to_string();
  return s.size() > size_t(kAmountWidth) ? std::string(kAmountWidth, '*') : xb::padl(s, kAmountWidth);
}

// month_text(3) gives " 3", which keeps keys of months 3 and 10 the same length.
std::string month_text(int m) { return xb::padl(std::to_string(m), 2); }

// A stored numeric field as an exact amount of `scale` decimals: blank is
// 0, anything else not a number is nullopt.
std::optional<xb::Amount> stored_amount(std::string_view raw, int scale) {
  // A blank amount field counts as 0 at the field's scale, so it is summed and not reported as a
  // bad amount.
  if (xb::blank_text(raw)) return xb::Amount::from_units(0, scale);
  return xb::Amount::parse(raw, scale);
}

// Posting month of a stored MM ("01".."14", blank-padded or not); 0 when
// it is not a number.
int month_of(std::string_view mm) {
  // Blanks are skipped wherever they stand, so " 3", "3 " and "03" all give 3; any other non-digit
  // gives 0, which lies outside every range because sum_turnovers raises `from` to at least 1.
  int m = 0;
  bool any = false;
  for (char c : mm) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return 0;
    m = m * 10 + (c - '0');
    any = true;
  }
  return any ? m : 0;
}

struct SumFields {
  const dbf::Field *mm = nullptr, *journal = nullptr, *side = nullptr, *value = nullptr, *trans = nullptr;
  // TRANS is optional; without it, no record is passed over for its TRANS value.
  bool complete() const { return mm && journal && side && value; }
};

SumFields sum_fields(const dbf::Table& t) {
  auto f = [&](const char* name) -> const dbf::Field* {
    const int p = t.field_pos(name);
    // Points into the table's field list, so the table must outlive the SumFields.
    return p < 0 ? nullptr : &t.fields()[size_t(p)];
  };
  return {f("MM"), f("DZIENNIK"), f("STR"), f("WARTOSC"), f("TRANS")};
}

// The field's bytes inside a raw record, taken by offset and length, untrimmed.
std::string_view in(const char* rec, const dbf::Field* f) { return {rec + f->offset, f->len()}; }

// "DZ" stored as "DZ" or "DZ " both give "DZ ", the same three-character form that sum_turnovers
// uses for JournalSums keys.
std::string journal_key(std::string_view stored) { return xb::padr(xb::rtrim(stored), 3); }

// The register's month fields by name (-1 where the structure lacks one).
struct RegisterFields {
  int journal = -1, name = -1;
  int debit[kRegisterMonths + 1] = {}, credit[kRegisterMonths + 1] = {};
};

RegisterFields register_fields(const dbf::WorkArea& journals) {
  RegisterFields f;
  f.journal = journals.field_pos("DZIENNIK");
  f.name = journals.field_pos("NAZWAD");
  for (int m = 1; m <= kRegisterMonths; ++m) {
    // The names run MIESWN01..MIESWN14 and MIESMA01..MIESMA14; a missing field stays -1 and is
    // skipped on both read and write.
    f.debit[m] = journals.field_pos("MIESWN" + xb::padl(std::to_string(m), 2, '0'));
    f.credit[m] = journals.field_pos("MIESMA" + xb::padl(std::to_string(m), 2, '0'));
  }
  return f;
}

// The register's totals of every journal: its first record's.
using RegisterTotals = std::map<std::string, std::array<JournalMonthSums, kRegisterMonths + 1>>;

dbf::Status read_register(dbf::WorkArea& journals, RegisterTotals* out) {
  const RegisterFields f = register_fields(journals);
  if (f.journal < 0) return dbf::Status::error(33, "RDZIENN: brak pola DZIENNIK");
  const bool hide_deleted = xb::settings().deleted;
  for (uint32_t r = 1; r <= journals.reccount(); ++r) {
    DBF_TRY(journals.go_to(r));
    if (hide_deleted && journals.deleted()) continue;
    auto [it, added] = out->try_emplace(journal_key(journals.field_raw(f.journal)));
    // Only a journal's first record supplies its totals; later records are ignored, which matches
    // write_register_totals putting the sums into the first record and zeros into the rest.
    if (!added) continue;
    for (int m = 1; m <= kRegisterMonths; ++m) {
      xb::Amount a;
      // A month field that cannot be read as an amount leaves that month's amount at its default
      // value.
      if (f.debit[m] >= 0 && journals.field_amount(f.debit[m], &a)) it->second[size_t(m)].debit = a;
      if (f.credit[m] >= 0 && journals.field_amount(f.credit[m], &a)) it->second[size_t(m)].credit = a;
    }
  }
  return dbf::Status::ok();
}

void add_rows(JournalCheck* out, const std::string& journal, int month, const JournalMonthSums& turnovers,
              const JournalMonthSums& registered) {
  out->rows.push_back({journal, month, true, turnovers.debit, registered.debit});
  out->rows.push_back({journal, month, false, turnovers.credit, registered.credit});
}

void compare(const JournalSums& sums, const RegisterTotals& registered, int from, int to, JournalCheck* out) {
  for (const auto& [key, s] : sums) {
    const auto& [journal, month] = key;
    auto r = registered.find(journal);
    // The turnovers have one entry per journal month, so the lookup below keeps a journal missing
    // from the register to a single message.
    if (r == registered.end()) {
      std::string text = xb::pl("Brak dziennika ") + journal + " w zbiorze RDZIEN";
      if (std::find(out->messages.begin(), out->messages.end(), text) == out->messages.end())
        out->messages.push_back(std::move(text));
      continue;
    }
    add_rows(out, journal, month, s, r->second[size_t(month)]);
  }
  // The other way: register months with totals but no turnovers.
  for (const auto& [journal, months] : registered)
    for (int m = std::max(from, 1); m <= std::min(to, kRegisterMonths); ++m) {
      const JournalMonthSums& t = months[size_t(m)];
      // Months with an all-zero register total, and months already paired with turnovers in the
      // first loop, add no rows.
      if ((t.debit.is_zero() && t.credit.is_zero()) || sums.count({journal, m})) continue;
      add_rows(out, journal, m, JournalMonthSums{}, t);
    }
  // The sort is stable and orders by key(), so a journal month's WN row comes before its MA row.
  std::stable_sort(out->rows.begin(), out->rows.end(), [](const JournalCheckRow& a, const JournalCheckRow& b) {
    return xb::pl_compare(a.key(), b.key()) < 0;
  });
}

// The messages in one box: the first ones and the count of the rest.
void show_list(const std::vector<std::string>& messages) {
  constexpr size_t kShown = 15;
  std::string text;
  // With 20 messages, the first 15 are joined by ";" and followed by "... i jeszcze 5".
  for (size_t i = 0; i < messages.size() && i < kShown; ++i) text += (i ? ";" : "") + messages[i];
  if (messages.size() > kShown) text += xb::pl(";... i jeszcze ") + std::to_string(messages.size() - kShown);
  message_box(text);
}
}  // namespace

// For journal "DZ " and month 3 this gives "DZ  3WN" and "DZ  3_MA".
std::string JournalCheckRow::key() const { return journal + month_text(month) + (debit ? "WN" : "_MA"); }

std::string JournalCheckRow::display() const {
  return journal + " " + month_text(month) + (debit ? " WN " : " MA ") + register_amount_text(turnovers) + " " +
         register_amount_text(register_total) + " " + difference_text();
}

std::string JournalCheckRow::difference_text() const { return register_amount_text(difference()); }

bool JournalCheck::all_agree() const {
  // With no rows this is true.
  return std::all_of(rows.begin(), rows.end(), [](const JournalCheckRow& r) { return r.difference().is_zero(); });
}

void default_month_range(int* from, int* to) {
  const int current = int(xb::val(var_text("MEMMM")).v);
  *from = MCFIN(MCNUMPRAWD(xb::Value(1)));
  if (*from <= 0) *from = 1;
  *to = MCFIN(MCNUMPRAWD(xb::Value(current)));
  if (*to <= 0) *to = current;
}

namespace {

// The sums of one part of a table, by journal (trimmed) and month: exact
// units of the amount field's decimals.
struct MonthCell {
  // Sums are kept as exact units at the amount field's scale; 128 bits leaves room for very many
  // large records.
  __int128 debit = 0, credit = 0;
  bool seen = false;
};
struct PartSums {
  // Maps a journal to its row in `cells`; std::less<> lets a string_view look it up without
  // building a string.
  std::map<std::string, size_t, std::less<>> at;
  std::vector<std::array<MonthCell, kRegisterMonths + 1>> cells;
  std::vector<uint32_t> bad;  // record numbers whose amount is not a number

  // Adds a zeroed row the first time a journal is met.
  std::array<MonthCell, kRegisterMonths + 1>& of(std::string_view journal) {
    auto it = at.find(journal);
    if (it == at.end()) {
      it = at.emplace(std::string(journal), cells.size()).first;
      cells.emplace_back();
    }
    return cells[it->second];
  }
  void add(const PartSums& o) {
    for (const auto& [journal, i] : o.at) {
      auto& mine = of(journal);
      for (size_t m = 0; m < mine.size(); ++m) {
        mine[m].debit += o.cells[i][m].debit;
        mine[m].credit += o.cells[i][m].credit;
        // `seen` is ORed, so a month counts as having turnovers if any block met a record of it.
        mine[m].seen = mine[m].seen || o.cells[i][m].seen;
      }
    }
    bad.insert(bad.end(), o.bad.begin(), o.bad.end());
  }
};

// About 32 MiB of records between two progress calls.
constexpr size_t kSumChunkBytes = size_t(32) << 20;

}  // namespace

dbf::Status sum_turnovers(const dbf::Table& t, int from, int to, bool fill_journal, JournalSums* sums,
                          std::vector<std::string>* messages, const std::function<void(uint64_t)>& tick) {
  const SumFields f = sum_fields(t);
  if (!f.complete()) return dbf::Status::error(33, t.name() + xb::pl(": brak pól obrotów"));
  const bool hide_deleted = xb::settings().deleted;
  const int scale = f.value->dec();
  const uint32_t len = t.record_len();
  // The bare file name, without its folder, is what the bad-amount messages show.
  std::string file = t.name().substr(t.name().find_last_of("/\\") + 1);
  from = std::max(from, 1);
  to = std::min(to, kRegisterMonths);
  // Blocks are summed on a few threads, each into sums of its own, added
  // to the table's total under a lock at the block's end.
  PartSums total;
  std::mutex total_mutex;
  // The scan calls this for each block, possibly on several threads at once; `part` is local, so
  // shared state is touched only under the lock at the end.
  auto visit = [&](uint32_t first, uint32_t count, const char* records) {
    PartSums part;
    // Caches the last journal's row, so a run of records with the same journal costs one map
    // lookup; the view points into the record buffer or at the "DZ" literal.
    std::string_view last_journal;
    std::array<MonthCell, kRegisterMonths + 1>* last = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      const char* rec = records + size_t(i) * len;
      if (hide_deleted && rec[0] == '*') continue;
      if (f.trans && xb::alltrim(in(rec, f.trans)) == "0") continue;
      const int month = month_of(in(rec, f.mm));
      if (month < from || month > to) continue;
      std::string_view journal = in(rec, f.journal);
      // With fill_journal a blank journal becomes "DZ"; without it a blank journal trims to "" and
      // is later padded to three blanks.
      journal = fill_journal && xb::blank_text(journal) ? std::string_view("DZ") : xb::rtrim(journal);
      const std::optional<xb::Amount> v = stored_amount(in(rec, f.value), scale);
      if (!v) {
        // first + i is the 1-based record number that the message names.
        part.bad.push_back(first + i);
        continue;
      }
      if (!last || journal != last_journal) {
        last = &part.of(journal);
        last_journal = journal;
      }
      MonthCell& c = (*last)[size_t(month)];
      c.seen = true;
      (in(rec, f.side).starts_with("W") ? c.debit : c.credit) += v->units();
    }
    std::lock_guard<std::mutex> g(total_mutex);
    total.add(part);
  };
  const uint32_t count = t.record_count();
  // Records per progress step: with 200-byte records, 33554432 / 200 = 167772; the minimum of 1
  // still makes progress when a record is larger than 32 MiB.
  const uint32_t per_chunk = uint32_t(std::max<size_t>(1, kSumChunkBytes / std::max<uint32_t>(len, 1)));
  for (uint32_t first = 1; first <= count;) {
    const uint32_t last = count - first + 1 > per_chunk ? first + per_chunk - 1 : count;
    DBF_TRY(t.scan(first, last, checks::scan_threads(), visit));
    // Called on this thread after each chunk, with the number of the chunk's last record.
    if (tick) tick(last);
    first = last + 1;
  }
  // Threads finish in any order; sorting puts the messages back into record order.
  std::sort(total.bad.begin(), total.bad.end());
  for (uint32_t r : total.bad)
    messages->push_back(xb::pl("Błędna kwota w rekordzie nr ") + std::to_string(r) + " zbioru " + file);
  for (const auto& [journal, i] : total.at)
    for (int m = from; m <= to; ++m) {
      const MonthCell& c = total.cells[i][size_t(m)];
      // Months never seen add no key, so compare treats them as months without turnovers.
      if (!c.seen) continue;
      JournalMonthSums& s = (*sums)[{xb::padr(journal, 3), m}];
      s.debit += xb::Amount::from_units(c.debit, scale);
      s.credit += xb::Amount::from_units(c.credit, scale);
    }
  return dbf::Status::ok();
}

// Selects RDZN, opening it in area 117 when it is not open; on an open or lock failure the earlier
// area is selected again and area_ stays null, so locked() reports the failure.
RegisterLock::RegisterLock(const std::string& folder, bool silent, bool close) : close_(close) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!areas) return;
  selected_ = areas->selected();
  dbf::WorkArea* journals = area_of("RDZN");
  if (journals) {
    areas->select_number(journals->number());
  } else {
    if (!tables::ZEVAOPEN(117, "RDZN", silent ? "AP" : "A", nullptr, folder) || !(journals = area_of("RDZN"))) {
      areas->select_number(selected_);
      return;
    }
    opened_here_ = true;
  }
  // LOCKFILE acts on the selected area, which the code above has just made the register.
  if (!tables::LOCKFILE()) {
    if (opened_here_) tables::ZEVACLOSE(journals->number());
    areas->select_number(selected_);
    return;
  }
  area_ = journals;
}

RegisterLock::~RegisterLock() {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  if (!area_ || !areas) return;
  // The register's writes were committed and their failure told by the
  // step that wrote them (write_register_totals); what is left here is the
  // release, which a destructor cannot raise, and whatever stays locked is
  // released by the table's close at the latest.
  (void)area_->commit();
  (void)area_->unlock();
  // The number is read before the possible close so the selection below can still use it.
  const int number = area_->number();
  if (opened_here_ && close_) tables::ZEVACLOSE(number);
  // The register stays selected only when keep_selected was asked and this destructor did not
  // close it.
  areas->select_number(keep_selected_ && !(opened_here_ && close_) ? number : selected_);
}

dbf::Status write_register_totals(dbf::WorkArea& journals, const JournalSums& sums, int from, int to) {
  const RegisterFields f = register_fields(journals);
  if (f.journal < 0) return dbf::Status::error(33, "RDZIENN: brak pola DZIENNIK");
  from = std::max(from, 1);
  to = std::min(to, kRegisterMonths);
  // The first record of every journal, appending the missing ones.
  std::map<std::string, uint32_t> first;
  // Records the first record number of every journal key, deleted records included.
  for (uint32_t r = 1; r <= journals.reccount(); ++r) {
    DBF_TRY(journals.go_to(r));
    first.try_emplace(journal_key(journals.field_raw(f.journal)), r);
  }
  auto append = [&](const std::string& journal, const char* name) -> dbf::Status {
    DBF_TRY(journals.append_blank(true));
    DBF_TRY(journals.put(f.journal, xb::Value(journal)));
    if (f.name >= 0) DBF_TRY(journals.put(f.name, xb::Value(xb::pl(name))));
    first[journal] = journals.recno();
    return dbf::Status::ok();
  };
  // The global journal "DZ " is always added when missing, whether or not the sums mention it.
  if (!first.count("DZ ")) DBF_TRY(append("DZ ", "DZIENNIK GLOBALNY"));
  for (const auto& [key, s] : sums)
    if (!first.count(key.first)) DBF_TRY(append(key.first, "DZIENNIK NIEZNANY"));
  auto put = [&](int pos, const xb::Amount& a) -> dbf::Status {
    if (pos < 0) return dbf::Status::ok();
    const dbf::Field* fd = journals.field(pos);
    std::string s = a.rescaled_half_away(fd->dec()).to_string();
    if (s.size() > fd->len())
      return dbf::Status::error(34, xb::pl("Suma dziennika nie mieści się w polu ") + fd->name());
    return journals.put_raw(pos, xb::padl(s, fd->len()));
  };
  for (uint32_t r = 1; r <= journals.reccount(); ++r) {
    DBF_TRY(journals.go_to(r));
    const std::string journal = journal_key(journals.field_raw(f.journal));
    // Only the first record of a journal receives its sums; its other records and months without
    // sums are set to 0.
    const bool holder = first[journal] == r;
    for (int m = from; m <= to; ++m) {
      JournalMonthSums s;
      if (holder)
        if (auto it = sums.find({journal, m}); it != sums.end()) s = it->second;
      DBF_TRY(put(f.debit[m], s.debit));
      DBF_TRY(put(f.credit[m], s.credit));
    }
  }
  return journals.commit();
}

namespace {

// The register locked and both turnover tables summed: the common start of
// the check and the recount.  False (with a message for a read failure)
// when a table cannot be prepared.
class RegisterRun {
 public:
  // folder_ is declared before lock_, so it is already built when lock_ is constructed from it.
  RegisterRun(const std::string& folder, bool silent, bool close, int from, int to)
      : folder_(with_separator(folder)), lock_(folder_, silent, close), from_(from), to_(to) {
    // A range end of 0 or below takes its value from default_month_range.
    if (from_ <= 0 || to_ <= 0) {
      int f = 0, t = 0;
      default_month_range(&f, &t);
      if (from_ <= 0) from_ = f;
      if (to_ <= 0) to_ = t;
    }
  }
  RegisterLock& lock() { return lock_; }
  int from() const { return from_; }
  int to() const { return to_; }

  bool sum(int mode, bool silent, JournalSums* sums, std::vector<std::string>* messages) {
    dbf::WorkAreas* areas = dbf::WorkAreas::installed();
    if (!lock_.locked() || !areas) return false;
    const int selected = areas->selected();
    // Runs on every exit from sum, closing both turnover areas and restoring the selection taken
    // at entry.
    auto close_all = [&] {
      tables::ZEVACLOSE(134);
      tables::ZEVACLOSE(133);
      areas->select_number(selected);
    };
    const char* letters = silent ? "XNE" : "XN";
    if (!tables::ZEVAOPEN(134, "OBRROCZ", letters, nullptr, folder_) ||
        !tables::ZEVAOPEN(133, "OBRMC", letters, nullptr, folder_)) {
      close_all();
      return false;
    }
    dbf::WorkArea* year = area_of("OBRROCZ");
    dbf::WorkArea* open = area_of("OBRMC");
    dbf::Status s = year && open ? dbf::Status::ok() : dbf::Status::error(33, "OBRROCZ/OBRMC");
    if (s) {
      // The frame counts both tables together; `base` shifts the second table's ticks past the
      // first table's count.
      RunFrame frame(mode, uint64_t(year->reccount()) + open->reccount());
      uint64_t base = 0;
      auto tick = [&](uint64_t n) { frame.show(base + n); };
      s = sum_turnovers(*year->table(), from_, to_, false, sums, messages, tick);
      base = year->reccount();
      if (s) s = sum_turnovers(*open->table(), from_, to_, false, sums, messages, tick);
      if (s) frame.finish();
    }
    close_all();
    // Only a failure after both tables opened shows a message here; a failed open just returns
    // false.
    if (!s) message_box(xb::pl("Błąd odczytu zbioru obrotów;") + frame::status_text(s));
    return bool(s);
  }

 private:
  std::string folder_;
  RegisterLock lock_;
  int from_, to_;
};

}  // namespace

bool check_journal_register(const std::string& folder, JournalCheck* out, int from, int to, bool show_messages) {
  *out = JournalCheck{};
  if (with_separator(folder).empty()) return false;
  RegisterRun run(folder, false, true, from, to);
  if (!run.lock().locked()) return false;
  RegisterTotals registered;
  if (dbf::Status s = read_register(*run.lock().area(), &registered); !s) {
    message_box(xb::pl("Błąd odczytu zbioru RDZIENN;") + frame::status_text(s));
    return false;
  }
  JournalSums sums;
  if (!run.sum(5, false, &sums, &out->messages)) {
    *out = JournalCheck{};
    return false;
  }
  out->turnovers = !sums.empty();
  compare(sums, registered, run.from(), run.to(), out);
  if (show_messages && !out->messages.empty()) show_list(out->messages);
  return true;
}

bool recount_journal_register(const std::string& folder, bool silent, int from, int to) {
  if (with_separator(folder).empty()) return false;
  RegisterRun run(folder, silent, false, from, to);
  if (!run.lock().locked()) return false;
  // Keeps the register selected after the run.
  run.lock().keep_selected();
  JournalSums sums;
  std::vector<std::string> messages;
  if (!run.sum(4, silent, &sums, &messages)) return false;
  // A single unreadable amount is enough to stop the write.
  if (!messages.empty()) {
    // Totals without some records would be wrong: nothing is written.
    messages.push_back(xb::pl("Zbiór RDZIENN nie został zmieniony."));
    show_list(messages);
    return false;
  }
  if (sums.empty()) {
    message_box(xb::pl("Brak obrotów dla wybranych miesięcy."));
    return true;
  }
  if (dbf::Status s = write_register_totals(*run.lock().area(), sums, run.from(), run.to()); !s) {
    message_box(xb::pl("Nie udało się zapisać zbioru RDZIENN;") + frame::status_text(s));
    return false;
  }
  message_box(xb::pl("Obroty dzienników zostały przeliczone."));
  return true;
}

}  // namespace fk
