/*
 * Writes one run of transfers in a bank format. The date format is saved first. An empty run
 * answers written with a count of 0. A run the amount check refuses alerts the user and fails
 * without opening a file. Otherwise the file is opened in the folder found from the first
 * transfer's payer account, and the body fills it. The three-argument form is the four-argument
 * one with `amount_refusal` at the spec's digits.
 */
#include "business/bank/formats/shared/format_writer.h"

#include "business/bank/bank_dictionary.h"
#include "business/bank/formats/shared/format_rules.h"
#include "business/bank/transfer.h"
#include "console/console.h"
#include "ui/alert.h"

namespace biz::bank {

const xb::Value& first_transfer(const xb::Value& run) {
  static const xb::Value empty = xb::Value::array();
  // The static empty array keeps the returned reference valid after the call.
  return run.is_array() && !run.items().empty() ? run.items().front() : empty;
}

BodyAnswer refused(const std::string& message) {
  if (con::has_active_console()) ui::alert(message);
  return BodyAnswer::kFalse;
}

WriteResult write_format(const xb::Value& run, const FormatSpec& spec, const FormatBody& body) {
  return write_format(
      run, spec, [&spec](const xb::Value& r) { return amount_refusal(r, spec.amount_digits, spec.writer); }, body);
}

WriteResult write_format(const xb::Value& run, const FormatSpec& spec, const AmountCheck& check,
                         const FormatBody& body) {
  // Made before the empty-run return, so the saved date format is put back on every path out.
  const DateFormatGuard dates;
  if (!run.is_array() || run.items().empty()) return {WriteOutcome::kWritten, 0};
  const std::string refusal = check(run);
  if (!refusal.empty()) {
    refused(refusal);
    return {WriteOutcome::kFailed, 0};
  }
  OpenRequest r;
  r.name = spec.name;
  r.extension = spec.extension;
  r.allow_append = spec.appendable;
  // The run is known non-empty here, so the folder always comes from a real transfer.
  r.folder = ABANKPATHSCAN(bank_number(text_element(first_transfer(run), kPayerAccount))).str_or();
  ExportFile file;
  switch (file.open(r)) {
    case OpenOutcome::kCancelled: return {WriteOutcome::kCancelled, 0};
    case OpenOutcome::kFailed: return {WriteOutcome::kFailed, 0};
    case OpenOutcome::kOpened: break;
  }
  long count = 0;
  const BodyAnswer answer = body(file, run, count);
  // `finish` runs only after a true answer and a good stream; any other case falls through with a
  // count of 0.
  if (answer == BodyAnswer::kTrue && file.good() && file.finish()) return {WriteOutcome::kWritten, count};
  // The file goes with `file` (deleted, or an appended one cut back).
  return {answer == BodyAnswer::kNil ? WriteOutcome::kNoAnswer : WriteOutcome::kFailed, 0};
}

}  // namespace biz::bank
