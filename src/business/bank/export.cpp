/*
 * Cuts the transfers into runs, gives each run a cleaned copy and passes it to the writer named by
 * the standard of its payer account's bank. Written counts are added up, and each run not written
 * is noted with a reason. The closing message names each writer or bank with its reason once.
 * PRZEKSPORT shows that message only when a console is active.
 */
#include "business/bank/export.h"

#include <algorithm>

#include "business/bank/bank_dictionary.h"
#include "business/bank/transfer.h"
#include "console/console.h"
#include "ui/alert.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"

namespace biz::bank {

namespace {

using xb::Value;

// Only neighbouring transfers join a run: payer accounts A, A, B, A give three runs. The key's
// parts are joined by 0x01, so "AB"+"C" and "A"+"BC" stay apart.
std::vector<Value> runs_by(const Value& transfers, bool recipient_bank) {
  std::vector<Value> runs;
  if (!transfers.is_array()) return runs;
  std::string last;
  for (const Value& t : transfers.items()) {
    std::string key = text_element(t, kPayerBank) + '\x01' + text_element(t, kPayerAccount);
    if (recipient_bank) key += '\x01' + text_element(t, kRecipientBank);
    if (runs.empty() || key != last) runs.push_back(Value::array());
    runs.back().items().push_back(t);
    last = std::move(key);
  }
  return runs;
}

// A missing standard is named before any outcome.
const char* why(const UnwrittenRun& u) {
  if (u.no_standard) return "brak standardu";
  switch (u.outcome) {
    case WriteOutcome::kFailed: return "błąd zapisu";
    case WriteOutcome::kCancelled: return "rezygnacja";
    default: return "brak odpowiedzi";
  }
}

}  // namespace

std::vector<Value> export_runs(const Value& transfers) { return runs_by(transfers, false); }
std::vector<Value> print_runs(const Value& transfers) { return runs_by(transfers, true); }

Value prepared_run(const Value& run) {
  // The deep copy keeps the caller's records as they were; elements that are not arrays pass
  // unchanged.
  Value out = run.deep_copy();
  if (!out.is_array()) return Value::array();
  for (Value& t : out.items()) {
    if (!t.is_array()) continue;
    for (Value& e : t.items()) {
      if (e.is_str()) e = Value(squeezed(e.str()));
    }
  }
  return out;
}

std::string export_closing_message(long count, const std::vector<UnwrittenRun>& unwritten) {
  std::string text = xb::pl("Zakończono eksport przelewów.;Poprawnie przepisano ") +
                     xb::transform(Value(count), "99999") + xb::pl(" przelewów.");
  if (unwritten.empty()) return text;
  std::vector<std::string> named;
  for (const UnwrittenRun& u : unwritten) {
    const std::string item = u.who + " (" + xb::pl(why(u)) + ")";
    // Runs of one writer that fail the same way are named once.
    if (std::find(named.begin(), named.end(), item) == named.end()) named.push_back(item);
  }
  text += xb::pl(";Nie wyeksportowano: ");
  for (size_t i = 0; i < named.size(); ++i) text += (i ? ", " : "") + named[i];
  return text + ".";
}

ExportReport export_transfers(const Value& transfers, int mode, const Value& attach) {
  ExportReport r;
  for (const Value& raw : export_runs(transfers)) {
    const Value run = prepared_run(raw);
    // Every transfer of a run has the same payer account, so the first one's bank stands for the
    // whole run.
    const std::string bank = bank_number(text_element(run.items().front(), kPayerAccount));
    const Standard* row = bank_standard(bank);
    const BankWriter* writer = row ? bank_writer(row->writer) : nullptr;
    if (!writer) {
      // The writer's name when the standard's row exists but its writer is not registered;
      // otherwise "bank " with the number, or "?" for an empty one.
      r.unwritten.push_back({row ? row->writer : "bank " + (bank.empty() ? std::string("?") : bank),
                             WriteOutcome::kNoAnswer, true});
      continue;
    }
    const WriteResult w = (*writer)(run, *row, mode, attach);
    // Counted whatever the outcome, so transfers written before a failure still count.
    r.count += w.count;
    if (w.outcome != WriteOutcome::kWritten) r.unwritten.push_back({row->writer, w.outcome, false});
  }
  r.message = export_closing_message(r.count, r.unwritten);
  return r;
}

bool PRZEKSPORT(const Value& transfers, int mode, const Value& attach) {
  const ExportReport r = export_transfers(transfers, mode, attach);
  if (con::has_active_console()) ui::alert(r.message);
  return r.ok();
}

}  // namespace biz::bank
