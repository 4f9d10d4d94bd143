// Registration of the text, number, date and type functions.  Each routine
// checks its argument types and calls the C++ function of strfun.h,
// numfmt.h or dates.h.
#include "xbase/builtins.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/internal/builtin_args.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"
#include "xbase/word_wrap.h"

namespace xb {
namespace {

using namespace builtin;  // NOLINT

// The text a padding function pads: texts as they are, numbers as STR()
// without leading blanks, dates as DTOC().
bool pad_text(const Value& v, std::string& out) {
  // Numbers lose the leading blanks that STR() pads with, so PADL(5, 3) pads "5" and not "
  // 5".
  if (v.is_str()) out = v.str();
  else if (v.is_num()) out = std::string(alltrim(str(v.number())));
  else if (v.is_date()) out = dtoc(v.date());
  else return false;
  return true;
}

void define_text() {
  using routines::define;
  // Gives the byte count of a text and the element count of an array; any other type goes to the
  // bad-argument answer.
  define("LEN", [](Args a) -> Value {
    const Value& v = arg(a, 0);
    if (v.is_str()) return integer(long(v.str().size()));
    if (v.is_array()) return integer(long(v.items().size()));
    return bad("LEN", a);
  });
  define("SUBSTR", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_n(a, 1) || !opt_n(a, 2)) return bad("SUBSTR", a);
    // A NIL count means the rest of the text from the start position.
    return arg(a, 2).is_nil() ? Value(substr(s(a, 0), long_arg(a, 1)))
                              : Value(substr(s(a, 0), long_arg(a, 1), long_arg(a, 2)));
  });
  define("LEFT", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_n(a, 1)) return bad("LEFT", a);
    return Value(left(s(a, 0), long_arg(a, 1)));
  });
  define("RIGHT", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_n(a, 1)) return bad("RIGHT", a);
    return Value(right(s(a, 0), long_arg(a, 1)));
  });
  define("UPPER", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("UPPER", a);
    return Value(pl_upper(s(a, 0)));
  });
  define("LOWER", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("LOWER", a);
    return Value(pl_lower(s(a, 0)));
  });
  define("ALLTRIM", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("ALLTRIM", a);
    return Value(alltrim(s(a, 0)));
  });
  auto trim_r = [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("TRIM", a);
    return Value(rtrim(s(a, 0)));
  };
  define("TRIM", trim_r);
  define("RTRIM", trim_r);
  define("LTRIM", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("LTRIM", a);
    return Value(ltrim(s(a, 0)));
  });
  using PadFn = std::string (*)(std::string_view, long, char);
  // PADL, PADR, PAD and PADC share the argument checks; PAD pads on the right like PADR.
  auto pad = [](const char* name, PadFn fn) {
    define(name, [name, fn](Args a) -> Value {
      std::string text;
      if (!pad_text(arg(a, 0), text) || !is_n(a, 1) || !(arg(a, 2).is_nil() || is_s(a, 2)))
        return bad(name, a);
      // Only the first character of the fill text is used, and an empty or missing fill pads with
      // blanks.
      char fill = is_s(a, 2) && !s(a, 2).empty() ? s(a, 2)[0] : ' ';
      return Value(fn(text, long_arg(a, 1), fill));
    });
  };
  pad("PADL", padl);
  pad("PADR", padr);
  pad("PAD", padr);
  pad("PADC", padc);
  define("REPLICATE", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_n(a, 1)) return bad("REPLICATE", a);
    return Value(replicate(s(a, 0), long_arg(a, 1)));
  });
  define("SPACE", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("SPACE", a);
    return Value(space(long_arg(a, 0)));
  });
  define("AT", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_s(a, 1)) return bad("AT", a);
    return integer(at(s(a, 0), s(a, 1)));
  });
  define("RAT", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_s(a, 1)) return bad("RAT", a);
    return integer(rat(s(a, 0), s(a, 1)));
  });
  define("STRTRAN", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_s(a, 1) || !(arg(a, 2).is_nil() || is_s(a, 2)) || !opt_n(a, 3) ||
        !opt_n(a, 4))
      return bad("STRTRAN", a);
    // Without a replacement the matches are removed; the start occurrence defaults to 1 and the
    // count to -1.
    return Value(strtran(s(a, 0), s(a, 1), is_s(a, 2) ? std::string_view(s(a, 2)) : "",
                         long_arg(a, 3, 1), long_arg(a, 4, -1)));
  });
  define("OCCURS", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_s(a, 1)) return bad("OCCURS", a);
    const std::string& needle = s(a, 0);
    const std::string& hay = s(a, 1);
    long n = 0;
    // Counts matches that do not overlap, since each search resumes after the last match: "aa" in
    // "aaaa" gives 2. An empty needle gives 0.
    if (!needle.empty())
      for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return integer(n);
  });
  define("STUFF", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_n(a, 1) || !is_n(a, 2) || !is_s(a, 3)) return bad("STUFF", a);
    return Value(stuff(s(a, 0), long_arg(a, 1), long_arg(a, 2), s(a, 3)));
  });
  define("CHR", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("CHR", a);
    // Only the low eight bits are kept, so CHR(321) equals CHR(65).
    return Value(std::string(1, char(uint8_t(long_arg(a, 0) & 0xFF))));
  });
  define("ASC", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("ASC", a);
    // An empty text answers 0.
    return integer(s(a, 0).empty() ? 0 : uint8_t(s(a, 0)[0]));
  });
  using TestFn = bool (*)(char);
  auto test = [](const char* name, TestFn fn) {
    define(name, [fn](Args a) -> Value {
      // A non-text or empty argument answers false instead of an error; only the first byte is
      // tested.
      return Value(is_s(a, 0) && !s(a, 0).empty() && fn(s(a, 0)[0]));
    });
  };
  test("ISDIGIT", [](char c) { return c >= '0' && c <= '9'; });
  test("ISALPHA", pl_is_alpha);
  test("ISUPPER", pl_is_upper);
  test("ISLOWER", pl_is_lower);
}

void define_numbers() {
  using routines::define;
  define("STR", [](Args a) -> Value {
    if (!is_n(a, 0) || !opt_n(a, 1) || !opt_n(a, 2)) return bad("STR", a);
    // With no width the number keeps the width and decimals it carries.
    if (arg(a, 1).is_nil()) return Value(str(arg(a, 0).number()));
    return Value(str(arg(a, 0).num(), int_arg(a, 1), int_arg(a, 2)));
  });
  define("STRZERO", [](Args a) -> Value {
    if (!is_n(a, 0) || !opt_n(a, 1) || !opt_n(a, 2)) return bad("STRZERO", a);
    const Number& n = arg(a, 0).number();
    // Without a width STRZERO takes the number's own default width and decimals.
    if (arg(a, 1).is_nil()) return Value(strzero(n.v, default_width(n), effective_dec(n)));
    return Value(strzero(n.v, int_arg(a, 1), int_arg(a, 2)));
  });
  define("VAL", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("VAL", a);
    return Value(val(s(a, 0)));
  });
  define("INT", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("INT", a);
    // Adding 0.0 turns the -0.0 that trunc gives for values such as -0.5 into 0.
    return Value::num(std::trunc(arg(a, 0).num()) + 0.0, 0, 0);
  });
  define("ABS", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("ABS", a);
    Number n = arg(a, 0).number();
    n.v = std::fabs(n.v);
    return Value(n);
  });
  define("ROUND", [](Args a) -> Value {
    if (!is_n(a, 0) || !is_n(a, 1)) return bad("ROUND", a);
    // Places beyond what a double holds change nothing (see round_half).
    int dec = std::clamp(int_arg(a, 1), -kRoundPlaces, kRoundPlaces);
    // A negative place count rounds to tens, hundreds and so on, but the result then carries no
    // decimals.
    return Value::num(round_half(arg(a, 0).num(), dec), 0, std::max(dec, 0));
  });
  define("MOD", [](Args a) -> Value {
    if (!is_n(a, 0) || !is_n(a, 1)) return bad("MOD", a);
    double x = arg(a, 0).num(), y = arg(a, 1).num();
    // A zero divisor answers the dividend unchanged instead of raising an error.
    if (y == 0) return arg(a, 0);  // the dividend, as the runtime's MOD answered
    double r = std::fmod(x, y);
    // The remainder takes the divisor's sign: MOD(-7, 3) has fmod -1, the signs differ, so 3 is
    // added and the result is 2.
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    const Number& nx = arg(a, 0).number();
    const Number& ny = arg(a, 1).number();
    // The result keeps the larger decimal count of the two arguments.
    return Value::num(r, 0, std::max(effective_dec(nx), effective_dec(ny)));
  });
  auto extreme = [](const char* name, bool want_max) {
    define(name, [name, want_max](Args a) -> Value {
      const Value& x = arg(a, 0);
      const Value& y = arg(a, 1);
      // Both arguments must be numbers or both must be dates; mixed types go to the bad-argument
      // answer.
      if (!((x.is_num() && y.is_num()) || (x.is_date() && y.is_date()))) return bad(name, a);
      bool x_less = op_lt(x, y).boolean();
      // On equal values MAX answers the first argument and MIN answers the second.
      return want_max ? (x_less ? y : x) : (x_less ? x : y);
    });
  };
  extreme("MAX", true);
  extreme("MIN", false);
  define("CEILING", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("CEILING", a);
    return Value::num(std::ceil(arg(a, 0).num()) + 0.0, 0, 0);
  });
  define("FLOOR", [](Args a) -> Value {
    if (!is_n(a, 0)) return bad("FLOOR", a);
    return Value::num(std::floor(arg(a, 0).num()) + 0.0, 0, 0);
  });
  define("TRANSFORM", [](Args a) -> Value {
    if (!is_s(a, 1)) return bad("TRANSFORM", a);
    return Value(transform(arg(a, 0), s(a, 1)));
  });
}

void define_dates() {
  using routines::define;
  define("DATE", [](Args) -> Value { return Value(today()); });
  using PartFn = int (*)(Date);
  auto part = [](const char* name, PartFn fn) {
    define(name, [name, fn](Args a) -> Value {
      if (!is_d(a, 0)) return bad(name, a);
      return integer(fn(arg(a, 0).date()));
    });
  };
  part("YEAR", year);
  part("MONTH", month);
  part("DAY", day);
  part("DOW", dow);
  define("CMONTH", [](Args a) -> Value {
    if (!is_d(a, 0)) return bad("CMONTH", a);
    return Value(cmonth(arg(a, 0).date()));
  });
  define("CDOW", [](Args a) -> Value {
    if (!is_d(a, 0)) return bad("CDOW", a);
    return Value(cdow(arg(a, 0).date()));
  });
  define("CTOD", [](Args a) -> Value {
    if (!is_s(a, 0)) return bad("CTOD", a);
    return Value(ctod(s(a, 0)));
  });
  define("DTOC", [](Args a) -> Value {
    if (!is_d(a, 0)) return bad("DTOC", a);
    return Value(dtoc(arg(a, 0).date()));
  });
  define("DTOS", [](Args a) -> Value {
    if (!is_d(a, 0)) return bad("DTOS", a);
    return Value(dtos(arg(a, 0).date()));
  });
  define("STOD", [](Args a) -> Value {
    if (!arg(a, 0).is_nil() && !is_s(a, 0)) return bad("STOD", a);
    // A NIL argument gives an empty date instead of an error.
    return Value(is_s(a, 0) ? xb::date_from_dtos(s(a, 0)) : Date{});
  });
  define("TIME", [](Args) -> Value {
    plat::LocalTime t = plat::local_now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return Value(std::string(buf));
  });
  define("SECONDS", [](Args) -> Value {
    plat::LocalTime t = plat::local_now();
    // Milliseconds are cut to whole hundredths, not rounded: 12:00:01.237 gives 43201.23.
    double secs = t.hour * 3600 + t.minute * 60 + t.second + double(t.millis / 10) / 100.0;
    return Value::num(secs, 0, 2);
  });
}

void define_types() {
  using routines::define;
  define("VALTYPE", [](Args a) -> Value { return Value(std::string(1, arg(a, 0).type_letter())); });
  define("EMPTY", [](Args a) -> Value {
    const Value& v = arg(a, 0);
    // Each type has its own emptiness test; types not listed here, such as a code block, are never
    // empty.
    switch (v.type()) {
      case Type::Nil: return Value(true);
      case Type::Str: return Value(blank_text(v.str()));
      case Type::Num: return Value(v.num() == 0);
      case Type::Date: return Value(v.date().empty());
      case Type::Bool: return Value(!v.boolean());
      case Type::Array: return Value(v.items().empty());
      default: return Value(false);
    }
  });
  define("EVAL", [](Args a) -> Value {
    if (!arg(a, 0).is_block()) return bad("EVAL", a);
    BlockPtr b = arg(a, 0).block();
    // The block receives every argument after the block itself.
    return b->call(a.subspan(1));
  });
  define("PROCNAME", [](Args a) -> Value {
    // Level 0 is the routine calling PROCNAME.
    std::vector<std::string> stack = call_stack();
    // A negative level counts as 0; a level past the stack's depth answers an empty text.
    size_t level = size_t(std::max(0L, long_arg(a, 0))) + 1;  // skip PROCNAME's own frame
    return Value(level < stack.size() ? stack[level] : std::string());
  });
}

}  // namespace

void register_builtins() {
  // The registration runs inside register_once, so calling register_builtins more than once
  // defines nothing twice.
  routines::register_once([] {
    define_text();
    define_numbers();
    define_dates();
    define_types();
    builtin::define_arrays();
    builtin::define_files();
    define_word_wrap();
  });
}

}  // namespace xb
