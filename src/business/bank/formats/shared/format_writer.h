// The frame of every bank-format writer: what each writer leaves to it and
// the order it keeps.
//
//   1. the date format in force is saved and put back at the end, on every
//      path (DateFormatGuard);
//   2. every amount of the run is checked against the format's amount field
//      (`amount_refusal`): a refused run writes no file, the user is told why;
//   3. the file is opened by OTWZBEL in the bank's default export folder,
//      "Dopisanie" offered only to formats whose file has no single header,
//      trailer or root (`appendable`);
//   4. the writer's body writes its lines and counts each transfer line it
//      wrote;
//   5. the file is finished: a body answering false or no answer (NIL), or a
//      failed write, fails the run; the file it created is deleted (an
//      appended one keeps its earlier content) and the count is 0, since no
//      transfer of the run stays written.
#pragma once

#include <functional>
#include <string>

#include "business/bank/formats/shared/export_file.h"
#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank {

struct FormatSpec {
  std::string writer;      // "PRZELMTC"
  std::string extension;   // "PLI"
  int amount_digits = 13;  // digits of grosze its amount field holds
  bool appendable = false; // the file is a plain list of transfer lines
  std::string name;        // a proposed file name, "" for OTWZBEL's own
};

// What a writer's body answers: true, false, or nothing (the routine form's NIL).
enum class BodyAnswer { kTrue, kFalse, kNil };
using FormatBody = std::function<BodyAnswer(ExportFile& file, const xb::Value& run, long& count)>;

// A body's refusal of its run (a total too wide for its field): the user
// is told `message` when a screen is active; answers kFalse.
BodyAnswer refused(const std::string& message);

WriteResult write_format(const xb::Value& run, const FormatSpec& spec, const FormatBody& body);
// The check of step 2 in a writer's own hands: "" when the run may be
// written, else the message that refuses it (a refused run writes no file,
// the user is told).  A writer that needs every transfer's grosze anyway
// reads them once here and keeps them for its body; it refuses what
// `amount_refusal` with the format's digits refuses, with the same message.
using AmountCheck = std::function<std::string(const xb::Value& run)>;
// The frame with `check` in place of `amount_refusal`, at the same point
// (after the date format is saved and an empty run answered, before the
// file is opened); the form above is this one with `amount_refusal`.
WriteResult write_format(const xb::Value& run, const FormatSpec& spec, const AmountCheck& check,
                         const FormatBody& body);

// The first transfer of a run (an empty array when there is none).
const xb::Value& first_transfer(const xb::Value& run);

}  // namespace biz::bank
