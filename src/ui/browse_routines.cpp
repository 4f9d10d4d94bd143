// The browses, drop-downs, combo boxes, hints and validators registered by
// name with the runtime's arguments.
#include <algorithm>

#include "console/widgets/get_field.h"
#include "ui/browse.h"
#include "ui/dropdown.h"
#include "ui/internal/args.h"
#include "ui/internal/table_state.h"

namespace ui {

using internal::bool_arg;
using internal::int_arg;
using internal::set_ref;
using internal::str_arg;
using xb::Args;
using xb::Value;

namespace {

// Answers the GetField behind argument i, or null when the argument holds no object or its object
// is not a GetField; the routines below use null to skip the call.
con::GetField* field_of(Args a, size_t i) {
  const Value& v = xb::arg(a, i);
  return v.is_object() ? dynamic_cast<con::GetField*>(v.object().get()) : nullptr;
}

// Answers the code block at argument i, or null for any other value, so a NIL or missing block
// reaches the browse code as a null pointer.
xb::BlockPtr block_of(Args a, size_t i) {
  const Value& v = xb::arg(a, i);
  return v.is_block() ? v.block() : nullptr;
}

// Reads the coordinates from arguments 0 to 3, and any that is not a number becomes -1; e.g. (NIL,
// 5, 20, NIL) gives {-1, 5, 20, -1}, so -1 marks a coordinate left NIL.
BrowseRect rect_of(Args a) {
  auto n = [&](size_t i) { return xb::arg(a, i).is_num() ? int_arg(a, i) : -1; };
  return {n(0), n(1), n(2), n(3)};
}

// Converts the chosen row numbers to a runtime array in the same order; an empty vector gives an
// empty array.
Value number_list(const std::vector<uint32_t>& v) {
  std::vector<Value> out;
  for (uint32_t r : v) out.emplace_back(long(r));
  return Value::array(std::move(out));
}

// Each routine passes its own argument positions for the six parts, so the same list can be read
// from different call layouts.
TableList table_list(Args a, size_t value, size_t key, size_t display, size_t lookup, size_t list, size_t prefix) {
  TableList t;
  t.value = block_of(a, value);
  t.key = block_of(a, key);
  t.display = block_of(a, display);
  t.lookup_order = int_arg(a, lookup);
  t.list_order = int_arg(a, list);
  t.prefix = str_arg(a, prefix);
  return t;
}

// Reads twelve consecutive arguments from first onward: line block, header, order, prefix, title,
// sum block, footer block, search length, search column, search prefix block, always-list flag
// (false when absent) and keys. MYDBLIST starts at 0, MYDBSEARCH at 1 and MYDBDEFAULT at 2.
HintList hint_list(Args a, size_t first) {
  HintList h;
  h.line = block_of(a, first);
  h.header = str_arg(a, first + 1);
  h.order = int_arg(a, first + 2);
  h.prefix = str_arg(a, first + 3);
  h.title = str_arg(a, first + 4);
  h.sum = block_of(a, first + 5);
  h.footer = block_of(a, first + 6);
  h.search_length = int_arg(a, first + 7);
  h.search_column = int_arg(a, first + 8);
  h.search_prefix = block_of(a, first + 9);
  h.always_list = bool_arg(a, first + 10, false);
  h.keys = xb::arg(a, first + 11);
  return h;
}

// Runs f on the GetField at argument i and answers its result; without a GetField, f is not called
// and NIL is answered.
template <class F>
Value with_field(Args a, size_t i, F f) {
  con::GetField* g = field_of(a, i);
  return g ? f(*g) : Value();
}

// The widths of table column definitions; 10 for one that is no column.
std::vector<int> column_widths(const Value& columns) {
  std::vector<int> widths;
  if (columns.is_array())
    for (const Value& c : columns.items()) {
      con::BrowseColumn col;
      // A definition that table_column rejects still takes a slot, so the widths stay aligned with
      // the definitions by index.
      widths.push_back(table_column(c, &col) ? column_width(col) : 10);
    }
  return widths;
}

void define_browses() {
  namespace r = xb::routines;
  // Arguments 2 and 3 are references that receive the computed width and the too-wide flag; the
  // rectangle itself is answered as {top, left, bottom, right}.
  r::define("UST_WSP", [](Args a) {
    int width = 0;
    bool wide = false;
    BrowseRect rc = UST_WSP(column_widths(xb::arg(a, 0)), int_arg(a, 1), &width, &wide, int_arg(a, 4));
    set_ref(a, 2, Value(width));
    set_ref(a, 3, Value(wide));
    return Value::array({Value(rc.top), Value(rc.left), Value(rc.bottom), Value(rc.right)});
  });
  // Answers one {length, text} pair per header line and writes the line count and width back
  // through references 1 and 2; e.g. lines "Name" and "Qty" give {{4, "Name"}, {3, "Qty"}} and a
  // count of 2.
  r::define("FRMHEAD", [](Args a) {
    int width = 0;
    std::vector<std::string> lines = FRMHEAD(str_arg(a, 0), &width);
    std::vector<Value> out;
    for (const std::string& l : lines) out.push_back(Value::array({Value(int(l.size())), Value(l)}));
    set_ref(a, 1, Value(int(lines.size())));
    set_ref(a, 2, Value(width));
    return Value::array(std::move(out));
  });
  r::define("ZEVABROWSE", [](Args a) {
    // When argument 5 is not an array, the start falls back to {"", "", 1} before table_start
    // converts it.
    Value start = xb::arg(a, 5).is_array() ? xb::arg(a, 5) : Value::array({Value(""), Value(""), Value(1)});
    return Value(ZEVABROWSE(rect_of(a), xb::arg(a, 4), table_start(start), xb::arg(a, 6), int_arg(a, 7),
                            block_of(a, 9)));
  });
  r::define("ZEVAABROWSE", [](Args a) {
    // Start and array are copied, passed to ZEVAABROWSE, then written back through references 5
    // and 7, so the caller receives their values as they stand after the browse.
    Value start = xb::arg(a, 5), array = xb::arg(a, 7);
    long r = ZEVAABROWSE(rect_of(a), xb::arg(a, 4), start, xb::arg(a, 6), array, int_arg(a, 8), xb::arg(a, 10),
                         bool_arg(a, 11, false));
    set_ref(a, 5, start);
    set_ref(a, 7, array);
    return Value(r);
  });
  // Answers the rows MYLISTCHOOSE returns as an array of numbers.
  r::define("MYLISTCHOOSE", [](Args a) {
    return number_list(MYLISTCHOOSE(rect_of(a), xb::arg(a, 4), xb::arg(a, 5), xb::arg(a, 6), int_arg(a, 7),
                                    bool_arg(a, 9, false)));
  });
  // CHOSEBROWSE: MYLISTCHOOSE's arguments; the current order stays.
  r::define("CHOSEBROWSE", [](Args a) {
    return number_list(CHOSEBROWSE(rect_of(a), xb::arg(a, 4), xb::arg(a, 5), xb::arg(a, 6), int_arg(a, 7),
                                   bool_arg(a, 9, false)));
  });
  // PREPRED (top, left, bottom, right, columns, title, alignment, rows or
  // the array, keep width): opens the browse window (coordinates left NIL
  // are computed for the columns and rows) with its title, header and
  // footer; BROWSEEPILOG closes it.  Answers {first and last row of the
  // browse, search row, too wide} in the window's rows.
  r::define("PREPRED", [](Args a) {
    const Value& rows = xb::arg(a, 7);
    // The row count may come as the array itself or as a number; any other value counts as 0.
    const long count = rows.is_array() ? long(rows.items().size()) : long(rows.num_or(0));
    BrowseLayout l = PREPRED(rect_of(a), column_widths(xb::arg(a, 4)), count, browse_title(xb::arg(a, 5)),
                             int_arg(a, 6), bool_arg(a, 8, false));
    return Value::array({Value(l.area_top), Value(l.area_bottom), Value(l.search_row), Value(l.too_wide)});
  });
  // ALOOKFOR (array, element, current row, text): the row found, 0 when none.
  r::define("ALOOKFOR", [](Args a) {
    const Value& rows = xb::arg(a, 0);
    // A first argument that is not an array answers 0 without searching; a missing current row
    // defaults to 1 below.
    if (!rows.is_array()) return Value(0L);
    return Value(ALOOKFOR(rows.items(), int_arg(a, 1), long(xb::arg(a, 2).num_or(1)), str_arg(a, 3)));
  });
  r::define("MYLISTBOX", [](Args a) {
    // Without a GetField at argument 0 this answers false. The rectangle sits in arguments 1 to 4,
    // one place later than rect_of reads, so it is built here with the same -1 rule.
    con::GetField* g = field_of(a, 0);
    if (!g) return Value(false);
    auto n = [&](size_t i) { return xb::arg(a, i).is_num() ? int_arg(a, i) : -1; };
    return Value(MYLISTBOX(*g, BrowseRect{n(1), n(2), n(3), n(4)}, xb::arg(a, 5), xb::arg(a, 6)));
  });
  r::define("SETCHECK", [](Args a) {
    std::vector<uint32_t> marks;
    // Only numeric entries of at least 1 become marks, truncated to whole numbers; e.g. {2, 0,
    // "x", 3.7} gives marks 2 and 3.
    if (xb::arg(a, 0).is_array())
      for (const Value& v : xb::arg(a, 0).items())
        if (v.is_num() && v.num() >= 1) marks.push_back(uint32_t(v.num()));
    SETCHECK(std::move(marks));
    return Value();
  });
  r::define("BROWSER", [](Args a) {
    // Item and row default to 1 and 0. BROWSER updates them through pointers, and they are then
    // written back to references 5 and 6; the marked records are answered as an array.
    long item = int_arg(a, 5, 1), row = int_arg(a, 6, 0);
    std::vector<long> marked = BROWSER(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2), int_arg(a, 3), xb::arg(a, 4),
                                       &item, &row, xb::arg(a, 7));
    set_ref(a, 5, Value(item));
    set_ref(a, 6, Value(row));
    std::vector<Value> out;
    for (long m : marked) out.emplace_back(m);
    return Value::array(std::move(out));
  });
  r::define("MYBLOCKTOP", [](Args a) {
    // With no current work area the call is skipped and NIL is answered; MYBLOCKBOTTOM below
    // follows the same rule.
    if (dbf::WorkArea* w = internal::current_area()) MYBLOCKTOP(*w, str_arg(a, 0), block_of(a, 1));
    return Value();
  });
  r::define("MYBLOCKBOTTOM", [](Args a) {
    if (dbf::WorkArea* w = internal::current_area()) MYBLOCKBOTTOM(*w, str_arg(a, 0));
    return Value();
  });
  r::define("DDSKIP", [](Args a) {
    dbf::WorkArea* w = internal::current_area();
    // Answers 0 records moved when no work area is current.
    return Value(w ? DDSKIP(*w, int_arg(a, 0), block_of(a, 1), str_arg(a, 2)) : 0L);
  });
  // CONDSKIP(n, condition): up to |n| records of the current area, each
  // step going on past the records for which the condition fails and
  // stopping at the ends; answers the records moved (signed).
  r::define("CONDSKIP", [](Args a) {
    dbf::WorkArea* w = internal::current_area();
    if (!w) return Value(0L);
    // The skip is handed to a ScopeSource over the current area that carries the condition block
    // from argument 1.
    ScopeSource s{w, "", nullptr, block_of(a, 1)};
    return Value(s.skip(int_arg(a, 0)));
  });
  r::define("BROWSEPROLOG", [](Args a) {
    BROWSEPROLOG(rect_of(a), bool_arg(a, 4, false));
    return Value();
  });
  r::define("BROWSEEPILOG", [](Args) { BROWSEEPILOG(); return Value(); });
  // ARRAYSKIPPER(n, current row, rows or the array): the rows an array
  // browse moves for a skip of n, kept between row 1 and the last row.
  r::define("ARRAYSKIPPER", [](Args a) {
    const Value& rows = xb::arg(a, 2);
    const long count = rows.is_array() ? long(rows.items().size()) : long(rows.num_or(0));
    const long current = long(xb::arg(a, 1).num_or(1));
    const long wanted = current + long(xb::arg(a, 0).num_or(0));
    // Example: with 10 rows, current row 8 and a skip of 5, the wanted row 13 is clamped to 10 and
    // 2 is answered; a skip of -9 from row 3 wants -6, is clamped to 1 and answers -2. With no
    // rows, 0 is answered.
    return Value(count <= 0 ? 0L : std::clamp(wanted, 1L, count) - current);
  });
  // The three log routines do nothing and always answer true.
  for (const char* name : {"STARTLOG", "WRITELOG", "ENDLOG"}) r::define(name, [](Args) { return Value(true); });
}

void define_dropdowns() {
  namespace r = xb::routines;
  r::define("DDARNEW", [](Args a) { return DDARNEW(xb::arg(a, 0)); });
  // The list is copied, extended, written back to reference 0 and also answered, so the caller may
  // use either; DDARDEFAULT below follows the same pattern.
  r::define("DDARADD", [](Args a) {
    Value list = xb::arg(a, 0);
    DDARADD(list, xb::arg(a, 1), xb::arg(a, 2));
    set_ref(a, 0, list);
    return list;
  });
  r::define("DDARDEFAULT", [](Args a) {
    Value list = xb::arg(a, 0);
    DDARDEFAULT(list, int_arg(a, 1));
    set_ref(a, 0, list);
    return list;
  });
  r::define("DDARPOSITION", [](Args a) { return Value(DDARPOSITION(xb::arg(a, 0), xb::arg(a, 1))); });
  // A missing GetField at argument 2 reaches DDARDISPLAY as null instead of skipping the call,
  // unlike the edit routines that go through with_field.
  r::define("DDARDISPLAY",
            [](Args a) { return Value(DDARDISPLAY(xb::arg(a, 0), block_of(a, 1), field_of(a, 2))); });
  r::define("DDARDESC", [](Args a) { return Value(DDARDESC(xb::arg(a, 0), xb::arg(a, 1))); });
  r::define("DDAREDIT", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) { DDAREDIT(g, xb::arg(a, 1), block_of(a, 2)); return Value(); });
  });
  r::define("DDARPROLOG", [](Args a) {
    // Arguments 2 and 3 default to 1 when absent.
    DDARPROLOG(int_arg(a, 0), int_arg(a, 1), int_arg(a, 2, 1), int_arg(a, 3, 1), xb::arg(a, 4));
    return Value();
  });
  r::define("DDAREPILOG", [](Args) { DDAREPILOG(); return Value(); });
  // The display form reads the table list from arguments 0 to 5; DDDBEDIT shifts it one place to
  // make room for the GetField at 0.
  r::define("DDDBDISPLAY", [](Args a) { return Value(DDDBDISPLAY(table_list(a, 0, 1, 2, 3, 4, 5))); });
  r::define("DDDBEDIT", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) { DDDBEDIT(g, table_list(a, 1, 2, 3, 4, 5, 6)); return Value(); });
  });
  r::define("CBDBDISPLAY", [](Args a) {
    // The table list comes from arguments 0 to 5, followed by the in-list flag, the description
    // block and the field name at 6 to 8.
    TableCombo t;
    t.list = table_list(a, 0, 1, 2, 3, 4, 5);
    t.in_list = bool_arg(a, 6, false);
    t.description = block_of(a, 7);
    t.field_name = str_arg(a, 8);
    return Value(CBDBDISPLAY(t));
  });
  r::define("CBDBEDIT", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      TableCombo t;
      // Arguments 1 to 3 hold the value, key and display blocks, 4 the columns, 6 the order given
      // for both lookup and list, 7 the prefix, and 8 to 11 the in-list flag, not-in-list block,
      // description block and prefix-search flag.
      t.list = table_list(a, 1, 2, 3, 6, 6, 7);
      t.columns = xb::arg(a, 4);
      t.in_list = bool_arg(a, 8, false);
      t.not_in_list = block_of(a, 9);
      t.description = block_of(a, 10);
      t.prefix_search = bool_arg(a, 11, false);
      return Value(CBDBEDIT(g, t));
    });
  });
  r::define("CBDBSEEK", [](Args a) { return Value(CBDBSEEK(str_arg(a, 0), int_arg(a, 1), block_of(a, 2))); });
  r::define("CBDBAPPLYKEY", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      // Only the key code is filled in from argument 1; the rest of the KeyEvent keeps its
      // defaults.
      con::KeyEvent k;
      k.code = int_arg(a, 1);
      CBDBAPPLYKEY(g, k);
      return Value();
    });
  });
  // Shared by CBARDISPLAY and CBAREDIT, which pass different positions because the edit form has
  // the GetField at 0 and the columns at 4.
  auto array_combo = [](Args a, size_t value, size_t rows, size_t key, size_t display) {
    ArrayCombo t;
    t.value = block_of(a, value);
    t.rows = xb::arg(a, rows);
    t.key = xb::arg(a, key);
    t.display_column = int_arg(a, display);
    return t;
  };
  r::define("CBARDISPLAY", [array_combo](Args a) {
    ArrayCombo t = array_combo(a, 0, 1, 3, 4);
    t.in_list = bool_arg(a, 6, false);
    t.description = block_of(a, 7);
    t.field_name = str_arg(a, 8);
    return Value(CBARDISPLAY(t));
  });
  r::define("CBAREDIT", [array_combo](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      ArrayCombo t = array_combo(a, 1, 2, 5, 6);
      t.columns = xb::arg(a, 4);
      t.prefix = str_arg(a, 7);
      t.in_list = bool_arg(a, 8, false);
      t.not_in_list = block_of(a, 9);
      t.description = block_of(a, 10);
      return Value(CBAREDIT(g, t));
    });
  });
  r::define("CBARSEEK", [](Args a) {
    // pos starts at 0, so reference 3 receives 0 whenever CBARSEEK leaves it untouched; the found
    // flag is answered.
    long pos = 0;
    bool found = CBARSEEK(xb::arg(a, 0), int_arg(a, 1), xb::arg(a, 2), &pos);
    set_ref(a, 3, Value(pos));
    return Value(found);
  });
  r::define("NOTINLIST", [](Args a) {
    return with_field(a, 0, [](con::GetField& g) { return Value(NOTINLIST(g)); });
  });
  r::define("WRITEDISPLAY", [](Args a) { return WRITEDISPLAY(xb::arg(a, 0), xb::arg(a, 1)); });
}

void define_hints() {
  namespace r = xb::routines;
  r::define("MYDBLIST", [](Args a) { return Value(MYDBLIST(hint_list(a, 0))); });
  r::define("MYDBDEFAULT", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      // The hint list starts at argument 2, so argument 5 is read both as the hint's prefix string
      // and, unconverted, as the separate prefix value.
      HintList h = hint_list(a, 2);
      Value prefix = xb::arg(a, 5);
      return Value(MYDBDEFAULT(g, block_of(a, 1), h, prefix));
    });
  });
  r::define("MYDBSEARCH", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      // With the list starting at 1, argument 4 is the hint's prefix slot, passed again here as a
      // raw value.
      HintList h = hint_list(a, 1);
      return Value(MYDBSEARCH(g, h, xb::arg(a, 4)));
    });
  });
  r::define("MYDBCHOOSE", [](Args a) { return Value(MYDBCHOOSE(hint_list(a, 0))); });
  r::define("DS_SEARCH_", [](Args a) { DS_SEARCH_(int_arg(a, 0)); return Value(); });
  r::define("NKONTRW", [](Args a) {
    // Like the other NKONTR routines, this answers NIL when argument 0 holds no GetField.
    return with_field(a, 0, [&](con::GetField& g) { return Value(NKONTRW(g, block_of(a, 1), str_arg(a, 2))); });
  });
  r::define("NKONTRD", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      return Value(NKONTRD(g, bool_arg(a, 1, false), xb::arg(a, 2), block_of(a, 3)));
    });
  });
  r::define("NKONTRR", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) {
      return Value(NKONTRR(g, xb::arg(a, 1), block_of(a, 2), xb::arg(a, 3)));
    });
  });
  r::define("NKONTRS", [](Args a) {
    return with_field(a, 0, [&](con::GetField& g) { return Value(NKONTRS(g, str_arg(a, 1))); });
  });
}

}  // namespace

void register_browse() { define_browses(); }

// Drop-downs, combo boxes and hints are registered together.
void register_dropdown() {
  define_dropdowns();
  define_hints();
}

}  // namespace ui
