// Pure helpers over account numbers written in free text, used by the
// table descriptors that fill customer bank accounts and by the transfer
// editor.
//
// SEEKACCOUNT looks for the longest run of digits and dashes.  A bank
// account is often written in blocks of digits separated by single blanks
// ("PKO BP 12 1020 1026 0000 1234 5678 9012"); such a run counts as one,
// so the whole account is found and not one of its four-digit blocks: one
// blank between two digits (or a dash and a digit) continues the run, two
// blanks or any other character end it.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace biz {

struct AccountSplit {
  std::string account;  // the run as written (its inner blanks kept)
  std::string rest;     // the text before it, one blank, the text after it
};

// SEEKACCOUNT: the longest run (the first of equal length; the whole text
// is scanned) and the text with it replaced by one blank; two empty texts
// when the text holds no digit or dash.
AccountSplit SEEKACCOUNT(std::string_view text);

// ISNECHAR: a text that is not empty; a text of blanks only is empty, as
// every emptiness test of the runtime counts it.
bool ISNECHAR(const xb::Value& v);

}  // namespace biz
