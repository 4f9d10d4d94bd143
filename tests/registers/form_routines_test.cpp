// The form engine's own routines called by name, as an application's
// callback calls them, on a running two-pane form: a header table of 2
// documents (area 21) and an item table of their lines (area 20).  Each
// case calls one routine with the arguments the operation table passes and
// reads its answer, the flag it set by reference and where the items are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/widgets/get_field.h"
#include "form_tables.h"
#include "register_fixture.h"
#include "registers/form_engine.h"
#include "registers/register_stack.h"
#include "xbase/args.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace reg::form::by_name {
namespace {

using form_test::block_args;
using form_test::field;
using xb::Value;

constexpr int kItems = 20, kHeaders = 21;
constexpr int kLines[2] = {12, 4};

class FormRoutinesTest : public testing::RegisterTest {
 protected:
  FormRoutinesTest() {
    form_test::make_table(areas_, dir_, kHeaders, "NAGL", {{"NUMER", 'C', 3, 0}}, "NUMER", [](dbf::WorkArea& a) {
      for (int h = 1; h <= 2; ++h) {
        EXPECT_TRUE(a.append_blank().is_ok());
        EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
      }
    });
    form_test::make_table(areas_, dir_, kItems, "POZY", {{"NUMER", 'C', 3, 0}, {"LP", 'N', 3, 0}}, "NUMER+STR(LP,3)",
                          [](dbf::WorkArea& a) {
                            for (int h = 1; h <= 2; ++h)
                              for (int lp = 1; lp <= kLines[h - 1]; ++lp) {
                                EXPECT_TRUE(a.append_blank().is_ok());
                                EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
                                EXPECT_TRUE(a.put("LP", Value(lp)).is_ok());
                              }
                          });
    SETEXIT(3);
    BLCHANGE(kAssign, block_args([](xb::Args a) {
               a[1] = a[0].bool_or(false) ? Value::array({field(2, "LP", "999"), field(8, "NUMER")})
                                          : Value::array({field(2, "NUMER")});
             }));
  }

  std::string text(int area, const char* name) {
    Value v;
    (void)areas_.area(area)->get(name, v);
    if (v.is_num()) return std::to_string(int(v.num()));
    return std::string(xb::rtrim(v.str_or()));
  }
  // "document/line@screen line" of the current item.
  std::string where() { return text(kItems, "NUMER") + "/" + text(kItems, "LP") + "@" + std::to_string(GETPOSITION()); }

  FormSpec spec() {
    FormSpec s;
    s.p_top = 5, s.p_left = 1, s.p_bottom = 9, s.p_right = 40;  // 5 lines a page
    s.p_area = kItems;
    s.p_rows = 1;
    s.p_scope = block([this] { return Value(text(kHeaders, "NUMER")); });
    s.n_top = 1, s.n_left = 1, s.n_bottom = 3, s.n_right = 40;
    s.n_area = kHeaders;
    return s;
  }
};

// A value as the cases compare it: numbers whole, arrays in braces.
std::string shown(const Value& v) {
  if (v.is_nil()) return "NIL";
  if (v.is_bool()) return v.boolean() ? ".T." : ".F.";
  if (v.is_num()) return std::to_string(long(v.num()));
  if (v.is_str()) return "\"" + std::string(xb::rtrim(v.str())) + "\"";
  if (v.is_block()) return "{||}";
  if (v.is_array()) {
    std::string out = "{";
    for (const Value& x : v.items()) out += (out.size() > 1 ? "," : "") + shown(x);
    return out + "}";
  }
  return "?";
}

struct Case {
  const char* routine;
  std::function<std::vector<Value>()> args;
  const char* answer;  // shown(answer)
  const char* flag;    // shown(last argument) after the call, or nullptr
  const char* after;   // where() after the call
};

TEST_F(FormRoutinesTest, DefaultsAndAccessorsRunByNameOnATwoPaneForm) {
  auto fields = [] { return xb::routines::call("GETCARGO"); };
  auto with_flag = [fields] { return std::vector<Value>{fields(), Value(true)}; };
  auto none = [] { return std::vector<Value>{}; };
  auto one = [](Value v) { return [v] { return std::vector<Value>{v}; }; };
  const std::vector<Case> cases = {
      // Scoped movement of the items (the lines of document 001).
      {"F_FRMNEXT", with_flag, ".T.", ".T.", "001/2@1"},
      {"F_FRMDOWN", with_flag, ".T.", ".T.", "001/3@2"},
      {"F_FRMPREVIOUS", with_flag, ".T.", ".T.", "001/2@1"},
      {"F_FRMUP", with_flag, ".T.", ".T.", "001/1@0"},
      {"F_FRMUP", with_flag, ".F.", ".F.", "001/1@0"},  // the start of the scope
      {"F_FRMEND", with_flag, ".T.", ".T.", "001/12@4"},
      {"F_FRMDOWN", with_flag, ".F.", ".F.", "001/12@4"},  // never into document 002
      {"F_FRMHOME", with_flag, ".T.", ".T.", "001/1@0"},
      {"F_FRMREDISP", with_flag, ".T.", ".T.", "001/1@0"},
      {"F_FRMCURRENT", with_flag, ".T.", ".T.", "001/1@0"},
      {"F_SKIP", [] { return std::vector<Value>{Value(3)}; }, "3", nullptr, "001/4@0"},
      {"F_SKIP", [] { return std::vector<Value>{Value(-10)}; }, "-3", nullptr, "001/1@0"},
      {"F_ISINSCOPE", none, ".T.", nullptr, "001/1@0"},
      {"F_ISINSCOPE", one(Value("002")), ".F.", nullptr, "001/1@0"},
      {"F_SCOPEHOME", one(Value("002")), ".T.", nullptr, "002/1@0"},
      {"F_SCOPEHOME", none, ".T.", nullptr, "001/1@0"},
      {"F_LDOWN", one(Value(true)), ".T.", nullptr, "001/2@1"},
      {"F_LUP", one(Value(true)), ".T.", nullptr, "001/1@0"},
      {"FRM_NDOWN", one(Value(2)), ".T.", nullptr, "001/3@2"},
      {"FRM_NUP", one(Value(1)), ".T.", nullptr, "001/2@1"},
      {"F_DPEND", none, "NIL", nullptr, "001/12@4"},  // the page redrawn ending at the last line
      {"F_DPHOME", none, "NIL", nullptr, "001/1@0"},
      {"F_DPDN", none, "NIL", nullptr, "001/5@4"},
      {"F_DPUP", none, "NIL", nullptr, "001/1@0"},
      {"F_DPNEXT", none, "NIL", nullptr, "001/2@1"},
      {"F_DPPREV", none, "NIL", nullptr, "001/1@0"},
      // The remembered key of the items, sought again.
      {"F_FRMSTRACE", [] { return std::vector<Value>{Value(kItems), Value(false)}; }, ".T.", ".T.", "001/1@0"},
      {"F_FRMNEXT", with_flag, ".T.", ".T.", "001/2@1"},
      {"F_FRMGTRACE", [] { return std::vector<Value>{Value(kItems), Value(), Value(false)}; }, ".T.", ".T.",
       "001/1@1"},
      {"F_FRMHOME", with_flag, ".T.", ".T.", "001/1@0"},
      // The register image of the items' pane.
      {"F_FRMSETIMAGE", one(Value(true)), ".T.", nullptr, "001/1@0"},
      {"F_SETIMAGE", none, ".T.", nullptr, "001/1@0"},
      {"F_FRMIMAGE", [] { return std::vector<Value>{Value(true), Value(1)}; }, ".T.", nullptr, "001/1@0"},
      // Displayed fields and their labels.
      {"F_DISPINI", [fields] { return std::vector<Value>{Value(), fields()}; }, "{1,2}", nullptr, "001/1@0"},
      {"FRM_VALCONV", [fields] { return std::vector<Value>{fields().items()[0]}; }, "\"  1\"", nullptr, "001/1@0"},
      {"FRM_LENCONV", [fields] { return std::vector<Value>{fields().items()[0]}; }, "3", nullptr, "001/1@0"},
      // The accessors of the panes' state.
      {"GETXYP", none, "{5,1,9,40}", nullptr, "001/1@0"},
      {"GETXYN", none, "{1,1,3,40}", nullptr, "001/1@0"},
      {"GETXILP", none, "5", nullptr, "001/1@0"},
      {"GETXILN", none, "0", nullptr, "001/1@0"},
      {"GETXWPP", none, "5", nullptr, "001/1@0"},
      {"GETXWKP", none, "9", nullptr, "001/1@0"},
      {"GETXWPN", none, "1", nullptr, "001/1@0"},
      {"GETXWKN", none, "3", nullptr, "001/1@0"},
      {"SETXYN", one(Value::array({Value(1), Value(1), Value(2)})), "{1,1,3,40}", nullptr, "001/1@0"},
      {"GETXYN", none, "{1,1,2,40}", nullptr, "001/1@0"},
      {"GETS_FP", none, "{||}", nullptr, "001/1@0"},
      {"SETS_FP", one(Value("002")), "{||}", nullptr, "001/1@0"},  // a text is refused
      {"GETS_FN", none, "\"\"", nullptr, "001/1@0"},
      {"SETS_FN", one(Value(xb::make_block([](xb::Args) { return Value(""); }))), "\"\"", nullptr, "001/1@0"},
      {"GETS_FN", none, "{||}", nullptr, "001/1@0"},
      // The command bar's items: a label too long for the line is left out.
      {"EWUSTMENU",
       [] {
         return std::vector<Value>{Value(1), Value(2),
                                   Value::array({Value("Szukaj"), Value(0), Value(std::string(80, 'x')), Value("Koniec")})};
       },
       "{{\"Szukaj\",0,1,1,\"\",\"\",.F.},{\"Koniec\",0,9,4,\"\",\"\",.F.}}", nullptr, "001/1@0"},
  };
  std::vector<std::string> failures;
  con().bindings().bind(con::K_F5, xb::make_block([&](xb::Args) {
    for (const Case& c : cases) {
      std::vector<Value> args = c.args();
      const Value answer = xb::routines::call(xb::RoutineName::held(c.routine), xb::Args(args.data(), args.size()));
      std::string got = shown(answer) + " | " + (c.flag && !args.empty() ? shown(args.back()) : "-") + " | " + where();
      std::string want = std::string(c.answer) + " | " + (c.flag ? c.flag : "-") + " | " + c.after;
      if (got != want) failures.push_back(std::string(c.routine) + ": " + got + " (want " + want + ")");
    }
    return Value();
  }));
  keys({con::K_F5, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// The entry fields made without reading, a line of the standard print, the
// list cleared and the command bar's wait, each by name on the running form.
TEST_F(FormRoutinesTest, EntryFieldsPrintLinesClearingAndTheBarsWaitByName) {
  std::vector<std::string> gets, bar;
  long line_step = 0;
  std::string list_before, list_after;
  auto list = [this] {
    std::string out;
    for (const std::string& r : rows(5, 9))
      out += std::string(xb::rtrim(r.substr(0, std::min<size_t>(r.size(), 41)))) + "|";
    return out;
  };
  auto call = [](const char* name, std::vector<Value> args) {
    const Value v = xb::routines::call(xb::RoutineName::held(name), xb::Args(args.data(), args.size()));
    return std::make_pair(v, args);
  };
  con().bindings().bind(con::K_F5, xb::make_block([&](xb::Args) {
    const Value fields = xb::routines::call("GETCARGO");
    const Value made = call("F_FRMINIGET", {Value(5), Value(2), fields}).first;
    for (const Value& g : made.items()) {
      auto f = std::dynamic_pointer_cast<con::GetField>(g.object());
      gets.push_back(f ? std::to_string(f->row()) + "," + std::to_string(f->col()) + "=" + shown(f->value()) : "?");
    }
    line_step = long(call("PRNLINE", {}).first.num_or(0));
    line_step = long(call("PRNLINE", {}).first.num_or(0)) - line_step;
    list_before = list();
    call("F_CZPOL", {});
    list_after = list();
    const Value items =
        call("EWUSTMENU", {Value(1), Value(2), Value::array({Value("Szukaj"), Value("Dalej"), Value("Koniec")})}).first;
    for (int i = 0; i < 3; ++i) {
      auto [code, args] = call("EWHANDLEMENU", {items, Value(1), Value(23)});
      bar.push_back(shown(code) + "@" + shown(args[1]));
    }
    return Value();
  }));
  // Right and Enter choose "Dalej"; a letter its label; Down a line down.
  keys({con::K_F5, con::K_RIGHT, con::K_ENTER, 'k', con::K_DOWN, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(gets, (std::vector<std::string>{"5,2=1", "5,8=\"001\""}));
  EXPECT_EQ(line_step, 1);
  EXPECT_NE(list_before, std::string(5, '|'));
  EXPECT_EQ(list_after, std::string(5, '|'));
  EXPECT_EQ(bar, (std::vector<std::string>{"2@2", "3@3", "12@1"}));
}

TEST_F(FormRoutinesTest, TheDefaultsAreTheEnginesOwnInTheOperationTable) {
  // A before callback that runs the default by name and vetoes the
  // engine's run of it moves exactly once.
  BLCHANGE(kNext, block_args([](xb::Args a) {
             std::vector<Value> args = {a[1], Value(true)};
             xb::routines::call("F_FRMNEXT", xb::Args(args.data(), args.size()));
             a[2] = Value(false);
           }));
  std::vector<std::string> seen;
  con().bindings().bind(con::K_F5, xb::make_block([&](xb::Args) {
    seen.push_back(where());
    return Value();
  }));
  keys({con::K_F2, 'N', con::K_F5, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(seen, std::vector<std::string>{"002/1@0"});
}

}  // namespace
}  // namespace reg::form::by_name
