// Registration of the array functions and of the file functions of the
// platform layer.
#include <algorithm>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "xbase/collate.h"
#include "xbase/dates.h"
#include "xbase/internal/builtin_args.h"
#include "xbase/ops.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace xb::builtin {
namespace {
// DOS code of the last failed FERASE/FRENAME, for FERROR().
int last_file_error = 0;
}  // namespace

// Each lambda receives the call's arguments as Args; on a wrong type it returns bad(name, a),
// whose result stands as the function's value. Arrays are changed in place through items(), and
// the in-place functions answer the array they were given (ACOPY answers its target).
void define_arrays() {
  using routines::define;
  define("ARRAY", [](Args a) -> Value {
    // A missing, non-numeric or negative size is an argument error; ARRAY(0) gives an empty array.
    if (!is_n(a, 0) || long_arg(a, 0) < 0) return bad("ARRAY", a);
    return Value::array_of_size(size_t(long_arg(a, 0)));
  });
  define("AADD", [](Args a) -> Value {
    if (!arg(a, 0).is_array()) return bad("AADD", a);
    // Appends in place; the answer is the appended value, not the array.
    arg(a, 0).items().push_back(arg(a, 1));
    return arg(a, 1);
  });
  define("ASIZE", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !is_n(a, 1) || long_arg(a, 1) < 0) return bad("ASIZE", a);
    // Shrinking drops the tail; growing adds default items, so ASIZE(x, 5) on a 3-item array
    // leaves items 4 and 5 NIL.
    arg(a, 0).items().resize(size_t(long_arg(a, 1)));
    return arg(a, 0);
  });
  define("ATAIL", [](Args a) -> Value {
    if (!arg(a, 0).is_array()) return bad("ATAIL", a);
    const auto& items = arg(a, 0).items();
    // An empty array gives NIL rather than an error.
    return items.empty() ? Value() : items.back();
  });
  define("ACLONE", [](Args a) -> Value {
    // A non-array argument answers NIL without raising an error.
    if (!arg(a, 0).is_array()) return Value();
    return arg(a, 0).deep_copy();
  });
  define("AFILL", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !opt_n(a, 2) || !opt_n(a, 3)) return bad("AFILL", a);
    auto& items = arg(a, 0).items();
    // Positions are 1-based; a start below 1 counts as 1, and a missing count means to the end.
    // With 5 items, start 2 and count 10, items 2 to 5 are filled, because the loop also stops at
    // the array's end.
    long start = std::max(1L, long_arg(a, 2, 1));
    long count = arg(a, 3).is_nil() ? long(items.size()) : long_arg(a, 3);
    for (long i = start - 1; i < long(items.size()) && i < start - 1 + count; ++i)
      items[size_t(i)] = arg(a, 1);
    return arg(a, 0);
  });
  define("ADEL", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !is_n(a, 1)) return bad("ADEL", a);
    auto& items = arg(a, 0).items();
    long pos = long_arg(a, 1);
    // An out-of-range position changes nothing and raises no error.
    if (pos >= 1 && pos <= long(items.size())) {
      items.erase(items.begin() + (pos - 1));
      items.emplace_back();  // the length stays, the last item becomes NIL
    }
    return arg(a, 0);
  });
  define("AINS", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !is_n(a, 1)) return bad("AINS", a);
    auto& items = arg(a, 0).items();
    long pos = long_arg(a, 1);
    // Outside 1 to the length nothing changes; inside, a NIL goes in before position pos.
    if (pos >= 1 && pos <= long(items.size())) {
      items.insert(items.begin() + (pos - 1), Value());
      items.pop_back();  // the length stays, the last item falls off
    }
    return arg(a, 0);
  });
  define("ASCAN", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !opt_n(a, 2) || !opt_n(a, 3)) return bad("ASCAN", a);
    const auto& items = arg(a, 0).items();
    const Value& what = arg(a, 1);
    long start = std::max(1L, long_arg(a, 2, 1));
    long count = arg(a, 3).is_nil() ? long(items.size()) : long_arg(a, 3);
    for (long i = start - 1; i < long(items.size()) && i < start - 1 + count; ++i) {
      // The element is copied, so the block's argument does not point into the vector, whose size
      // the block may change; the loop rechecks the size on every pass.
      Value item = items[size_t(i)];
      bool hit;
      // A block is a test called with each element, and only a logical true counts as a hit. Any
      // other value must match in type as well as by op_eq, so 1 never matches "1".
      if (what.is_block()) {
        Value r = what.block()->call(Args(&item, 1));
        hit = r.is_bool() && r.boolean();
      } else {
        hit = item.type() == what.type() && op_eq(item, what).boolean();
      }
      // Answers the 1-based position of the first hit, or 0 when there is none.
      if (hit) return integer(i + 1);
    }
    return integer(0);
  });
  define("AEVAL", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !arg(a, 1).is_block()) return bad("AEVAL", a);
    auto& items = arg(a, 0).items();
    BlockPtr b = arg(a, 1).block();
    long start = std::max(1L, long_arg(a, 2, 1));
    long count = arg(a, 3).is_nil() ? long(items.size()) : long_arg(a, 3);
    for (long i = start - 1; i < long(items.size()) && i < start - 1 + count; ++i) {
      // The block gets a copy of the element and its 1-based position; what it returns is ignored.
      Value call_args[2] = {items[size_t(i)], integer(i + 1)};
      b->call(Args(call_args, 2));
    }
    return arg(a, 0);
  });
  define("ASORT", [](Args a) -> Value {
    if (!arg(a, 0).is_array()) return bad("ASORT", a);
    auto& items = arg(a, 0).items();
    long start = std::max(1L, long_arg(a, 1, 1));
    long count = arg(a, 2).is_nil() ? long(items.size()) : long_arg(a, 2);
    // A start past the end leaves the array as it is. Otherwise the range is cut at the end: with
    // 10 items, start 4 and count 20 sort items 4 to 10.
    if (start > long(items.size())) return arg(a, 0);
    auto first = items.begin() + (start - 1);
    auto last = first + std::min(count, long(items.size()) - (start - 1));
    if (arg(a, 3).is_block()) {
      BlockPtr b = arg(a, 3).block();
      // The block answers whether x belongs before y, and anything but a logical true counts as
      // false; stable_sort keeps items that compare equal in their order.
      std::stable_sort(first, last, [&b](const Value& x, const Value& y) {
        Value pair[2] = {x, y};
        Value r = b->call(Args(pair, 2));
        return r.is_bool() && r.boolean();
      });
    } else {
      // Plain order: by type first, then within the type by the `<` rules.
      std::stable_sort(first, last, [](const Value& x, const Value& y) {
        // Values of different types are ordered by their type code, so each type's values stay
        // together.
        if (x.type() != y.type()) return x.type() < y.type();
        // Types other than text, number, date and logical compare equal and keep their relative
        // places.
        if (!x.is_str() && !x.is_num() && !x.is_date() && !x.is_bool()) return false;
        // Text uses the PL852 total order, where a proper prefix sorts first, rather than op_lt's
        // rules.
        if (x.is_str()) return pl_compare(x.str(), y.str()) < 0;
        return op_lt(x, y).boolean();
      });
    }
    return arg(a, 0);
  });
  define("ACOPY", [](Args a) -> Value {
    if (!arg(a, 0).is_array() || !arg(a, 1).is_array()) return bad("ACOPY", a);
    const auto& src = arg(a, 0).items();
    auto& dst = arg(a, 1).items();
    long start = std::max(1L, long_arg(a, 2, 1));
    long count = arg(a, 3).is_nil() ? long(src.size()) : long_arg(a, 3);
    long target = std::max(1L, long_arg(a, 4, 1));
    // Copying stops at the first of three limits: the end of the source, the count, or the end of
    // the target. From a 5-item source, start 2 and count 3 into a 5-item target at position 4
    // copy items 2 and 3 to positions 4 and 5.
    for (long i = start - 1, j = target - 1;
         i < long(src.size()) && i < start - 1 + count && j < long(dst.size()); ++i, ++j)
      dst[size_t(j)] = src[size_t(i)];
    // Answers the target array, not the source.
    return arg(a, 1);
  });
}

void define_files() {
  using routines::define;
  // A non-text argument answers false; trailing blanks are trimmed before the name reaches the
  // platform layer.
  define("FILE", [](Args a) -> Value {
    if (!is_s(a, 0)) return Value(false);
    return Value(plat::file_exists(rtrim(s(a, 0))));
  });
  define("FERASE", [](Args a) -> Value {
    // A non-text name answers -1 and leaves FERROR's code unchanged.
    if (!is_s(a, 0)) return integer(-1);
    plat::Status st = plat::erase_file(rtrim(s(a, 0)));
    // Success resets the FERROR code to 0; failure stores the OS code of the status.
    last_file_error = st ? 0 : st.os_code();
    return integer(st ? 0 : -1);
  });
  define("FRENAME", [](Args a) -> Value {
    if (!is_s(a, 0) || !is_s(a, 1)) return integer(-1);
    plat::Status st = plat::rename_file(rtrim(s(a, 0)), rtrim(s(a, 1)));
    last_file_error = st ? 0 : st.os_code();
    return integer(st ? 0 : -1);
  });
  // FCLOSE(handle): closes a file handle a routine handed out; FERROR()
  // tells why it could not be.
  define("FCLOSE", [](Args a) -> Value {
    // A non-numeric handle reaches the handle table as -1; the answer is a logical, and FERROR
    // gets the OS code of a failure.
    plat::Status st = plat::handles().close(is_n(a, 0) ? int(long_arg(a, 0)) : -1);
    last_file_error = st ? 0 : st.os_code();
    return Value(st.is_ok());
  });
  // Reads the code left by the last FERASE, FRENAME or FCLOSE; nothing else in this file sets it.
  define("FERROR", [](Args) -> Value { return integer(last_file_error); });
  define("DIRECTORY", [](Args a) -> Value {
    // Without a pattern every file is listed; the second argument asks for directories when it
    // contains D or d.
    std::string pattern = is_s(a, 0) ? std::string(rtrim(s(a, 0))) : std::string("*.*");
    bool dirs = is_s(a, 1) && s(a, 1).find_first_of("Dd") != std::string::npos;
    std::vector<Value> rows;
    for (const plat::DirEntry& e : plat::directory(pattern, dirs)) {
      plat::LocalTime t = plat::local_time(e.mtime);
      char hms[16];
      std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      // Directories are marked D, read-only files R, and all others A.
      std::string attr = e.is_dir ? "D" : e.read_only ? "R" : "A";
      // Each row is name, size, date, hh:mm:ss time and attribute; the date and time come from the
      // modification time in local time.
      rows.push_back(Value::array({Value(e.name), Value(long(e.size)),
                                   Value(make_date(t.year, t.month, t.day)),
                                   Value(std::string(hms)), Value(attr)}));
    }
    return Value::array(std::move(rows));
  });
  define("DISKSPACE", [](Args a) -> Value {
    // With no path, the free space of the current directory is measured.
    std::string path = is_s(a, 0) ? std::string(rtrim(s(a, 0))) : std::string(".");
    return Value::num(double(plat::free_space(path)), 0, 0);
  });
}

}  // namespace xb::builtin
