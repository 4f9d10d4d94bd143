// The export driver: hands the transfers, run by run, to the writer of the
// payer bank's standard and tells the user how many were written.
//
// Runs.  Export runs are cut at every change of payer bank + payer account,
// in every print mode, so a list that mixes payer accounts is never written
// as if paid from the first one.  The collective print (mode 1) cuts its
// runs also at a change of recipient bank: each print run therefore lies
// inside one export run, and one exported run may hold the transfers of
// several collective forms.
#pragma once

#include <string>
#include <vector>

#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank {

// Runs of consecutive transfers (arrays of the caller's records) with the
// same payer bank + payer account (export) or payer bank + payer account +
// recipient bank (collective print).
std::vector<xb::Value> export_runs(const xb::Value& transfers);
std::vector<xb::Value> print_runs(const xb::Value& transfers);

// A run as a writer gets it: copies of the records with every text element
// trimmed and its runs of blanks reduced to one.
xb::Value prepared_run(const xb::Value& run);

// One run that was not written, for the closing message.
struct UnwrittenRun {
  std::string who;  // the writer's name, or "bank " + number when the bank has no standard
  WriteOutcome outcome = WriteOutcome::kNoAnswer;
  bool no_standard = false;
};

// "Zakończono eksport przelewów.;Poprawnie przepisano NNNNN przelewów." and,
// when some run was not written, a line naming each writer (or bank) with why.
std::string export_closing_message(long count, const std::vector<UnwrittenRun>& unwritten);

struct ExportReport {
  long count = 0;
  std::vector<UnwrittenRun> unwritten;
  std::string message;
  bool ok() const { return unwritten.empty(); }
};
// The export without its message box.
ExportReport export_transfers(const xb::Value& transfers, int mode, const xb::Value& attach);

// PRZEKSPORT: exports and shows the closing message; false when some run was
// not written (a writer failed, was cancelled or gave no answer, or the bank
// had no standard).
bool PRZEKSPORT(const xb::Value& transfers, int mode, const xb::Value& attach);

}  // namespace biz::bank
