#include "business/account/account_text.h"

#include "xbase/strfun.h"

namespace biz {
namespace {

bool in_run(char c) { return (c >= '0' && c <= '9') || c == '-'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The end (one past) of the run that starts at `from`: digits and dashes,
// with single blanks inside where a digit follows.
size_t run_end(std::string_view t, size_t from) {
  size_t i = from;
  while (i < t.size()) {
    if (in_run(t[i])) {
      ++i;
    } else if (t[i] == ' ' && i + 1 < t.size() && digit(t[i + 1]) && i > from) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

AccountSplit SEEKACCOUNT(std::string_view text) {
  size_t best_at = 0, best_len = 0;
  for (size_t i = 0; i < text.size();) {
    if (!in_run(text[i])) {
      ++i;
      continue;
    }
    const size_t end = run_end(text, i);
    if (end - i > best_len) {
      best_at = i;
      best_len = end - i;
    }
    i = end;
  }
  if (best_len == 0) return {};
  AccountSplit s;
  s.account = std::string(text.substr(best_at, best_len));
  s.rest = std::string(text.substr(0, best_at)) + " " + std::string(text.substr(best_at + best_len));
  return s;
}

bool ISNECHAR(const xb::Value& v) { return v.is_str() && !xb::blank_text(v.str()); }

}  // namespace biz
