// The form engine on real tables: a header table of 3 documents (area 11)
// and an item table of 250 lines (area 10) indexed on the document number
// and line.  The items pane shows the lines of the current header; the
// tests move in both panes through the headless console and read where the
// records are and what the screen shows.
#include "registers/form_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console/keys.h"
#include "form_tables.h"
#include "register_fixture.h"
#include "registers/dictionaries.h"
#include "registers/register_stack.h"
#include "ui/colors.h"
#include "ui/help.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace reg::form {
namespace {

using form_test::block_args;
using form_test::kCapture;
using form_test::kHeaders;
using form_test::kItems;
using form_test::field;
using xb::Value;

constexpr int kCounts[3] = {100, 120, 30};

class FormEngineTest : public testing::RegisterTest {
 protected:
  FormEngineTest() {
    make(kHeaders, "NAG", {{"NUMER", 'C', 3, 0}, {"OPIS", 'C', 10, 0}}, "NUMER", [](dbf::WorkArea& a) {
      for (int h = 1; h <= 3; ++h) {
        EXPECT_TRUE(a.append_blank().is_ok());
        EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
        EXPECT_TRUE(a.put("OPIS", Value("Dokument " + std::to_string(h))).is_ok());
      }
    });
    // The lines of the three documents interleaved, so a document's lines
    // are not neighbours in the table.
    make(kItems, "POZ", {{"NUMER", 'C', 3, 0}, {"LP", 'N', 3, 0}, {"TOWAR", 'C', 10, 0}}, "NUMER+STR(LP,3)",
         [](dbf::WorkArea& a) {
           for (int lp = 1; lp <= 120; ++lp)
             for (int h = 1; h <= 3; ++h) {
               if (lp > kCounts[h - 1]) continue;
               EXPECT_TRUE(a.append_blank().is_ok());
               EXPECT_TRUE(a.put("NUMER", Value("00" + std::to_string(h))).is_ok());
               EXPECT_TRUE(a.put("LP", Value(lp)).is_ok());
               EXPECT_TRUE(a.put("TOWAR", Value("T" + std::to_string(h) + "-" + std::to_string(lp))).is_ok());
             }
         });
    SETEXIT(3);
    capture_on(kCapture);
    // The application's fields, declared in the assign operation.
    BLCHANGE(kAssign, block_args([](xb::Args a) {
               if (a[0].bool_or(false))
                 a[1] = Value::array({field(2, "LP", "999"), field(7, "TOWAR")});
               else
                 a[1] = Value::array({field(2, "NUMER"), field(8, "OPIS", "", 2)});
             }));
  }

  template <class Fill>
  void make(int area, const char* name, const std::vector<dbf::FieldDef>& f, const char* key, Fill fill) {
    form_test::make_table(areas_, dir_, area, name, f, key, fill);
  }

  std::string text(int area, const char* name) {
    Value v;
    (void)areas_.area(area)->get(name, v);
    if (v.is_num()) return std::to_string(int(v.num()));
    return std::string(xb::rtrim(v.str_or()));
  }
  // The items' scope: the lines of the current header.
  Value items_scope() {
    return block([this] { return Value(text(kHeaders, "NUMER")); });
  }

  FormSpec spec(bool with_header = true) {
    FormSpec s;
    s.p_top = 5, s.p_left = 1, s.p_bottom = 14, s.p_right = 40;
    s.p_area = kItems;
    s.p_rows = 1;
    s.p_scope = items_scope();
    if (with_header) {
      s.n_top = 1, s.n_left = 1, s.n_bottom = 3, s.n_right = 40;
      s.n_area = kHeaders;
      s.n_rows = 0;  // one header record at absolute rows
    }
    return s;
  }

  // At every capture: "document/line@screen line" of the current item.
  void record_positions() {
    con().bindings().bind(kCapture, xb::make_block([this](xb::Args) {
      seen_.push_back(text(kItems, "NUMER") + "/" + text(kItems, "LP") + "@" + std::to_string(GETPOSITION()));
      snapshots_.push_back(rows(0, con().screen_rows() - 1));
      return Value();
    }));
  }

  std::vector<std::string> seen_;
};

TEST_F(FormEngineTest, MovesInBothPanesAndStepsTheHeader) {
  // The items are redrawn whenever the header moves.
  BLCHANGE(kLoad, Value(), Value(), block_args([](xb::Args) { SETREFRESH(true); }));
  record_positions();
  keys({con::K_DOWN, con::K_DOWN, con::K_DOWN, kCapture,  // 001/4 on line 3
        con::K_END, kCapture,                             // last line of 001, page redrawn
        con::K_PGUP, kCapture, con::K_PGUP, kCapture,     // first line, then a page back
        con::K_HOME, kCapture,                            // start of 001's lines
        con::K_PGDN, kCapture, con::K_PGDN, kCapture,     // last line, then a page on
        con::K_F2, con::K_DOWN, kCapture,                 // the header: document 002
        con::K_END, kCapture,                             // the last header: 003
        con::K_DOWN, kCapture,                            // past the last header: stays
        con::K_F2, con::K_END, kCapture,                  // items of 003: 30 lines
        'p', kCapture, 'N', kCapture,                     // Poprzedni, Następny from the items
        con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  const std::vector<std::string> want = {"001/4@3",  "001/100@9", "001/91@0", "001/81@0", "001/1@0",
                                         "001/10@9", "001/20@9",  "002/1@0",  "003/1@0",  "003/1@0",
                                         "003/30@9", "002/1@0",   "003/1@0"};
  EXPECT_EQ(seen_, want);
  // End in 001 shows lines 91-100 and nothing of document 002.
  EXPECT_NE(snapshot(1).find("100  T1-100"), std::string::npos) << snapshot(1);
  EXPECT_NE(snapshot(1).find(" 91  T1-91"), std::string::npos);
  EXPECT_EQ(snapshot(1).find("T2-"), std::string::npos);
  // The header pane shows its document at its own row; the items follow.
  EXPECT_NE(snapshot(7).find("Dokument 2"), std::string::npos) << snapshot(7);
  EXPECT_NE(snapshot(7).find("1  T2-1"), std::string::npos);
  EXPECT_EQ(GETEXIT(), 1);
  // The form closed both tables and ended its mode.
  EXPECT_FALSE(areas_.area(kItems)->in_use());
  EXPECT_FALSE(areas_.area(kHeaders)->in_use());
  EXPECT_FALSE(form_running());
  EXPECT_FALSE(SETNFORM(std::nullopt));
}

TEST_F(FormEngineTest, OnePaneFormWithAConditionScope) {
  // Without a header F2 does nothing and Następny moves in the items; the
  // scope is a condition: every 25th line of any document.
  record_positions();
  FormSpec s = spec(false);
  s.p_scope = block([this] { return Value(std::stoi(text(kItems, "LP")) % 25 == 0); });
  keys({kCapture, con::K_F2, kCapture, 'N', kCapture, con::K_END, kCapture, con::K_DOWN, kCapture,
        con::K_HOME, kCapture, 'z'});
  EXPECT_TRUE(NFORM(s));
  // In key order: 001/25 50 75 100, 002/25 .. 100, 003/25.
  const std::vector<std::string> want = {"001/25@0", "001/25@0", "001/50@1", "003/25@8", "003/25@8", "001/25@0"};
  EXPECT_EQ(seen_, want);
  EXPECT_EQ(GETEXIT(), 0);  // Zakończ
}

TEST_F(FormEngineTest, ExitFromANestedCallbackLeavesNothingBehind) {
  const xb::BlockPtr mine = xb::make_block([](xb::Args) { return Value(); });
  con().bindings().bind(con::K_F5, mine);
  // The third Down calls a routine of the application which locks the
  // line, binds a key and leaves the form from two calls deep.
  xb::routines::define("APP_DEEP", [this](xb::Args) {
    EXPECT_TRUE(areas_.area(kItems)->lock_record().is_ok());
    con().bindings().bind(con::K_F6, xb::make_block([](xb::Args) { return Value(); }));
    std::vector<Value> none;
    xb::routines::call("F_EXIT", xb::Args(none.data(), none.size()));
    ADD_FAILURE() << "F_EXIT returned";
    return Value();
  });
  int downs = 0;
  BLCHANGE(kDown, block_args([&downs](xb::Args) {
             if (++downs == 3) {
               std::vector<Value> none;
               xb::routines::call("APP_DEEP", xb::Args(none.data(), none.size()));
             }
           }));
  keys({con::K_DOWN, con::K_DOWN, con::K_DOWN, 'x'});  // the key the exit waits for
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(GETEXIT(), 1);
  EXPECT_FALSE(areas_.area(kItems)->in_use());
  EXPECT_FALSE(areas_.area(kHeaders)->in_use());
  EXPECT_FALSE(form_running());
  EXPECT_EQ(con().bindings().find(con::K_F5), mine);
  EXPECT_FALSE(con().bindings().bound(con::K_F6));
  // Every operation back to its defaults.
  const Value slot = BLCHANGE(kDown, Value());
  ASSERT_TRUE(slot.is_array());
  EXPECT_TRUE(slot.items()[0].is_nil());
  EXPECT_TRUE(slot.items()[1].is_block());
  // The table opens again and its line can be locked: nothing was left.
  ASSERT_TRUE(areas_.use(kItems, dir_.file("POZ.DBF"), "POZ", dbf::OpenMode{true, false}).is_ok());
  EXPECT_TRUE(areas_.area(kItems)->lock_record(1).is_ok());
}

TEST_F(FormEngineTest, ASecondFormIsRefusedAndTheFirstGoesOn) {
  record_positions();
  bool inner = true;
  BLCHANGE(kDown, Value(), Value(), block_args([&](xb::Args) {
             FormSpec other = spec(false);
             other.p_area = kHeaders;
             inner = NFORM(other);
           }));
  keys({con::K_DOWN, kCapture, con::K_DOWN, kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_FALSE(inner);
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/2@1", "001/3@2"}));
  // The key help got the F2 lines once, though a form ran twice.
  ui::HLPPUT(Value("KLAWISZEFUNKCYJNE"), Value("Klawisze funkcyjne\r\nF1        pomoc\r\n"));
  keys({con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  keys({con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  const std::string help = ui::HLPGET("KLAWISZEFUNKCYJNE").str_or();
  const std::string f2 = xb::pl("F2        przełączanie");
  EXPECT_EQ(help.find(f2), help.rfind(f2));
  EXPECT_EQ(help.find("Klawisze funkcyjne\r\n" + std::string(76, '\xC4') + "\r\n" + f2), 0u) << help;
  EXPECT_NE(snapshot(0).find("Formularz jest już otwarty"), std::string::npos) << snapshot(0);
}

TEST_F(FormEngineTest, BeforeCallbackVetoesTheDefaultAndAfterStillRuns) {
  std::vector<std::vector<Value>> calls;
  BLCHANGE(kNext, block_args([](xb::Args a) { a[a.size() - 1] = Value(false); }), Value(),
           block_args([&calls](xb::Args a) { calls.push_back({a.begin(), a.end()}); }));
  record_positions();
  keys({con::K_F2, con::K_F2, 'N', kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].back().bool_or(true));  // the after callback sees the veto
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/1@0"}));
  // "find" runs its default only when the application allows it.
  std::vector<Value> args = {Value::array()};
  EXPECT_FALSE(run(kFind, args));
}

TEST_F(FormEngineTest, StateAccessorsAndTheCommandBar) {
  int previous = -1;
  SETEXIT(2);
  EXPECT_FALSE(SETEXIT_checked(Value(7), &previous));
  std::string screen;
  for (const std::string& r : rows(0, con().screen_rows() - 1)) screen += r + "\n";
  EXPECT_NE(screen.find("Błędny parametr"), std::string::npos) << screen;
  EXPECT_EQ(GETEXIT(), 2);
  EXPECT_TRUE(SETEXIT_checked(Value(0), &previous));
  EXPECT_EQ(previous, 2);
  struct Case {
    Value v;
    bool positive;
  };
  for (const Case& c : {Case{Value(0.00001), false}, Case{Value(0.0001), true}, Case{Value(-1), false},
                        Case{Value("5"), false}, Case{Value(3), true}})
    EXPECT_EQ(ISGZNUM(c.v), c.positive);
  // DELMENU of the first position while it is the current command leaves
  // a command the bar shows; RESTMENU brings the label back.
  BLCHANGE(kLoad, Value(), Value(), block_args([](xb::Args) {
             EXPECT_EQ(DELMENU(1), 2);
             EXPECT_EQ(PUTMENU(2, Value("Dalej")).str_or(), xb::pl("Następny"));
           }));
  record_positions();
  keys({kCapture, con::K_ENTER, kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(snapshot(0).find("Szukaj"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("Dalej"), std::string::npos);
  // Enter on "Dalej" (the command the bar starts on) is Następny.
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/1@0", "002/1@0"}));
}

TEST_F(FormEngineTest, CommandBarKeysAndMouse) {
  // The items list: rows 5-14, columns 1-40, its scroll marks in column 41;
  // the bar on row 0: "Następny" at 7-14.  "F-spec"
  // becomes a label too long for the line: not shown, its letter chooses
  // nothing.
  BLCHANGE(kLoad, Value(), Value(), block_args([](xb::Args) { PUTMENU(9, Value(std::string(70, 'X'))); }));
  record_positions();
  auto click = [this](int code, int row, int col) { script().mouse(code, row, col); };
  // The current command in C_I1, the others in C_R1.
  std::vector<bool> colours;
  con().bindings().bind(con::K_F7, xb::make_block([&colours, this](xb::Args) {
    colours.push_back(con().attr_at(0, 0) == ui::color_attr("C_I1") && con().attr_at(0, 7) == ui::color_attr("C_R1") &&
                      ui::color_attr("C_I1") != ui::color_attr("C_R1"));
    return Value();
  }));
  keys({con::K_F7});
  click(con::K_LBUTTONDOWN, 8, 10);  // three lines below the current: three steps down
  keys({kCapture});
  click(con::K_LBUTTONDOWN, 6, 10);  // two lines above
  keys({kCapture});
  click(con::K_LBUTTONDOWN, 14, 41);  // the bottom mark: one line down
  keys({kCapture});
  click(con::K_LBUTTONDOWN, 5, 41);  // the top mark: one line up
  keys({kCapture});
  click(con::K_LBUTTONDOWN, 0, 10);  // "Następny" highlighted, not chosen
  keys({kCapture, con::K_ENTER, kCapture});
  click(con::K_RDBLCLK, 3, 60);  // the highlighted command again
  keys({kCapture, 'x', 'X', kCapture});
  // A key callback reads the form's variables and answers the command
  // through its argument: 3, Poprzedni.
  std::vector<std::string> seen_vars;
  con().bindings().bind(con::K_F5, xb::make_block([&seen_vars](xb::Args a) {
    const Value* mw_k = xb::memvar::find("MW_K");
    const Value* am_k = xb::memvar::find("AM_K");
    seen_vars.push_back(std::to_string(int(mw_k ? mw_k->num_or(-1) : -1)) + "/" +
                        (am_k && am_k->is_array() ? xb::cp852_to_utf8(am_k->items()[1].str_or()) : "?"));
    a[0] = Value(3);
    return Value();
  }));
  keys({con::K_F5, kCapture});
  click(con::K_LDBLCLK, 0, 67);  // "Zakończ", right after "Wydrukuj"
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/4@3", "001/2@1", "001/3@2", "001/2@1", "001/2@1", "002/1@0",
                                             "003/1@0", "003/1@0", "002/1@0"}));
  // The command before was a key callback's (the capture key): 99.
  EXPECT_EQ(seen_vars, (std::vector<std::string>{"99/Następny"}));
  EXPECT_EQ(GETEXIT(), 0);
  EXPECT_EQ(colours, std::vector<bool>{true});
  EXPECT_EQ(snapshot(0).find("XXXX"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(0).find("Wydrukuj Zakończ"), std::string::npos) << snapshot(0);
  EXPECT_EQ(script().pending(), 0u);
}

TEST_F(FormEngineTest, StateByNameFromACallback) {
  // A key callback of the application reads and changes the form's state
  // by name; a setter given a value of the wrong type changes nothing.
  std::vector<std::string> got;
  auto call = [](xb::RoutineName name, std::vector<Value> args = {}) {
    return xb::routines::call(name, xb::Args(args.data(), args.size()));
  };
  auto window = [](const Value& v) {
    std::string out;
    for (const Value& x : v.items()) out += (out.empty() ? "" : ",") + std::to_string(int(x.num_or(-1)));
    return out;
  };
  con().bindings().bind(con::K_F5, xb::make_block([&](xb::Args) {
    got.push_back(window(call("GETXYP")) + " " + window(call("GETXYN")) + " " + window(call("GETXY")));
    got.push_back(std::to_string(int(call("GETXILP").num())) + " " + std::to_string(int(call("GETXIL").num())) + " " +
                  std::to_string(int(call("GETXWPP").num())) + " " + std::to_string(int(call("GETXWKP").num())));
    // The items' window shrinks to 5 rows: the page follows.
    EXPECT_EQ(window(call("SETXYP", {Value::array({Value(5), Value("x"), Value(9)})})), "5,1,14,40");
    got.push_back(window(call("GETXYP")) + " " + std::to_string(int(call("GETXILP").num())));
    // Areas and the form mode.
    EXPECT_EQ(call("SETPAREA", {Value("10")}).num_or(0), kItems);
    EXPECT_EQ(call("GETPAREA").num_or(0), kItems);
    EXPECT_TRUE(call("GETNFORM").bool_or(false));
    // Field lists are copies both ways.
    Value items = call("GETCARGOP");
    items.items()[0].items()[kLabel - 1] = Value("changed");
    EXPECT_EQ(call("GETCARGOP").items()[0].items()[kLabel - 1].str_or(), "");
    const Value old = call("SETCARGOP", {items});
    EXPECT_EQ(old.items()[0].items()[kLabel - 1].str_or(), "");
    EXPECT_EQ(call("GETCARGO").items()[0].items()[kLabel - 1].str_or(), "changed");
    // Entry helpers: a missing callback answers true, else the callback.
    EXPECT_TRUE(call("FRMVALID", {Value(1), Value(1), Value()}).bool_or(false));
    EXPECT_FALSE(call("FRMVALID", {Value(1), Value(1), block([] { return Value(false); })}).bool_or(true));
    EXPECT_TRUE(call("FRMWHEN", {Value(1), Value(1), block([] { return Value(true); })}).bool_or(false));
    // One field's entry: the goods of the current line typed anew (the
    // descriptor's value, not yet written).
    EXPECT_TRUE(call("FSUBGET", {Value(5), Value(2)}).bool_or(false));
    EXPECT_EQ(xb::rtrim(call("GETCARGO").items()[1].items()[0].str_or()), "NOWY");
    // A scope is taken only as a callback: every 50th line of the header.
    EXPECT_TRUE(call("SETS_FP", {Value("001")}).is_block());
    EXPECT_TRUE(call("GETS_F").is_block());
    call("SETS_FP", {block([this] {
           return Value(text(kItems, "NUMER") == text(kHeaders, "NUMER") && std::stoi(text(kItems, "LP")) % 50 == 0);
         })});
    call("F_HOME", {Value::array(), Value(true)});
    return Value();
  }));
  record_positions();
  keys({con::K_F5, con::K_CTRL_Y});  // FSUBGET: the field emptied, "NOWY" typed
  type("NOWY");
  keys({con::K_ENTER, kCapture, con::K_DOWN, kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(got, (std::vector<std::string>{"5,1,14,40 1,1,3,40 5,1,14,40", "10 10 5 14", "5,1,9,40 5"}));
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/50@0", "001/100@1"}));
}

TEST_F(FormEngineTest, HeaderWindowKeepsClearOfTheItems) {
  // The header is a list on rows 1-6 that the items' rectangle (rows 5-14)
  // overlaps: leaving it with F2 fits it to rows 1-4 and its page to 4.
  FormSpec s = spec();
  s.n_top = 1, s.n_bottom = 6, s.n_rows = 1;
  s.focus = 2;
  s.header_rect = Value::array({Value(5), Value(0), Value(14), Value(79)});
  std::vector<std::string> windows;
  con().bindings().bind(con::K_F5, xb::make_block([&windows](xb::Args) {
    std::vector<Value> none;
    const Value w = xb::routines::call("GETXYN", xb::Args(none.data(), none.size()));
    windows.push_back(std::to_string(int(w.items()[0].num())) + "-" + std::to_string(int(w.items()[2].num())) + "/" +
                      std::to_string(int(xb::routines::call("GETXILN", xb::Args(none.data(), none.size())).num())));
    return Value();
  }));
  // F_FRMMHOME by name: the first header and the start of its items.
  con().bindings().bind(con::K_F6, xb::make_block([](xb::Args) {
    std::vector<Value> args = {Value::array(), Value::array(), Value(false)};
    xb::routines::call("F_FRMMHOME", xb::Args(args.data(), args.size()));
    return Value();
  }));
  record_positions();
  keys({con::K_F5, con::K_DOWN, con::K_DOWN, con::K_F2, con::K_F5, kCapture,  // header 003, items
        con::K_DOWN, con::K_DOWN, kCapture, con::K_F6, kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(s));
  EXPECT_EQ(windows, (std::vector<std::string>{"1-6/6", "1-4/4"}));
  EXPECT_EQ(seen_, (std::vector<std::string>{"003/1@0", "003/3@2", "001/1@0"}));
}

TEST_F(FormEngineTest, LeftForAnotherRegisterComesBackWhereItWas) {
  // Register -1 is the form; F3 (the action key of register -2) leaves it
  // for register -2, which ends with Esc: the form comes back with both
  // panes where they were.
  std::vector<int> exits;
  int runs = 0;
  dict_add(Dict::Actions, Value(-1), block([&] {
             if (runs++ > 0) {
               for (auto [area, name] : {std::pair{kItems, "POZ"}, std::pair{kHeaders, "NAG"}}) {
                 EXPECT_TRUE(areas_.use(area, dir_.file(std::string(name) + ".DBF"), name, dbf::OpenMode{false, false})
                                 .is_ok());
                 EXPECT_TRUE(areas_.area(area)->add_order_file(dir_.file(std::string(name) + ".NTX")).is_ok());
               }
             }
             exits.push_back(GETEXIT());
             EXPECT_TRUE(NFORM(spec()));
             exits.push_back(GETEXIT());
             return Value();
           }),
           Value("Dokumenty"), Value(), Value(), Value());
  dict_add(Dict::Actions, Value(-2), block([&] {
             exits.push_back(GETEXIT());
             SETEXIT(1);  // as a register browse does at its start
             con().set_last_key(con::K_ESC);
             return Value();
           }),
           Value("Inny"), Value(), Value(), Value());
  record_positions();
  keys({con::K_F2, con::K_DOWN, con::K_F2, con::K_DOWN, con::K_DOWN, con::K_DOWN, con::K_DOWN, kCapture,
        con::K_F3,        // to register -2
        kCapture, 'z'});  // back in the form
  EWGRDO(Value(-1));
  EXPECT_EQ(seen_, (std::vector<std::string>{"002/5@4", "002/5@4"}));
  // Started by the driver (3), left for another register (2), back from
  // its Esc (1), ended with Zakończ (0).
  EXPECT_EQ(exits, (std::vector<int>{3, 2, 2, 1, 0}));
  EXPECT_EQ(stack_count(), 0);
}

TEST_F(FormEngineTest, AConditionWalkShowsHowFarItGot) {
  // 12,000 lines of which the condition takes the first and the last: Down
  // walks the 11,998 between, telling the count on the last row, and puts
  // the row back.
  make(12, "DUZA", {{"LP", 'N', 6, 0}}, "STR(LP,6)", [](dbf::WorkArea& a) {
    for (int lp = 1; lp <= 12000; ++lp) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("LP", Value(lp)).is_ok());
    }
  });
  BLCHANGE(kAssign, block_args([](xb::Args a) { a[1] = Value::array({field(2, "LP")}); }));
  std::string during;
  long calls = 0;
  FormSpec s = spec(false);
  s.p_area = 12;
  s.p_scope = block([&] {
    Value lp;
    (void)areas_.area(12)->get("LP", lp);
    ++calls;
    if (lp.num() == 11000) during = rows(con().screen_rows() - 1, con().screen_rows() - 1)[0];
    return Value(lp.num() == 1 || lp.num() == 12000);
  });
  con().bindings().bind(kCapture, xb::make_block([this](xb::Args) {
    Value lp;
    (void)areas_.area(12)->get("LP", lp);
    seen_.push_back(std::to_string(int(lp.num())));
    snapshots_.push_back(rows(0, con().screen_rows() - 1));
    return Value();
  }));
  keys({kCapture, con::K_DOWN, kCapture, con::K_ESC});
  calls = 0;
  EXPECT_TRUE(NFORM(s));
  EXPECT_EQ(seen_, (std::vector<std::string>{"1", "12000"}));
  EXPECT_NE(during.find("Przeszukiwanie zakresu: przejrzano 10000 rekordów"), std::string::npos) << during;
  EXPECT_EQ(snapshot(1).find("Przeszukiwanie"), std::string::npos) << snapshot(1);
  // Each walk (the first drawing, the Down) tests each line it passes once.
  EXPECT_LT(calls, 2 * 12000 + 100);
  // A scope whose first line is the 11,999th: the form opens with one walk
  // to it, and knows without another that nothing of the scope is above.
  ASSERT_TRUE(areas_.use(12, dir_.file("DUZA.DBF"), "DUZA", dbf::OpenMode{false, false}).is_ok());
  ASSERT_TRUE(areas_.area(12)->add_order_file(dir_.file("DUZA.NTX")).is_ok());
  s.p_scope = block([&] {
    Value lp;
    (void)areas_.area(12)->get("LP", lp);
    ++calls;
    return Value(lp.num() >= 11999);
  });
  seen_.clear();
  keys({kCapture, con::K_ESC});
  calls = 0;
  EXPECT_TRUE(NFORM(s));
  EXPECT_EQ(seen_, (std::vector<std::string>{"11999"}));
  EXPECT_LT(calls, 12000 + 100);
  EXPECT_EQ(snapshot(2).find("\u00ab"), std::string::npos);
}

TEST_F(FormEngineTest, CommandBarShowsTheHelpLineOfTheHighlightedCommand) {
  // The help table answers a hint per identifier; the bar reads an item's
  // hint when it is first highlighted while no key waits.
  std::vector<std::string> read;
  struct Restore {
    xb::RoutineFn fn = xb::routines::find("GETHELPITEM")->fn;
    ~Restore() { xb::routines::find("GETHELPITEM")->fn = fn; }
  } restore;
  xb::routines::define("GETHELPITEM", [&read](xb::Args a) {
    read.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    return Value::array({Value("Pomoc " + xb::arg(a, 0).str_or()), Value(0)});
  });
  script().pause(0.5);
  keys({kCapture, con::K_RIGHT});
  script().pause(0.5);
  keys({kCapture, con::K_RIGHT, con::K_LEFT});
  script().pause(0.5);
  keys({con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  const int last = con().screen_rows() - 1;
  // On the last row.
  EXPECT_NE(snapshots_.at(0).at(size_t(last)).find("Pomoc _L_SZUKAJ"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshots_.at(1).at(size_t(last)).find("Pomoc _L_NASTĘPN"), std::string::npos) << snapshot(1);
  // Read once per item of a choice: "Poprzedni" passed over with a key
  // waiting is never read.
  EXPECT_EQ(std::count(read.begin(), read.end(), "_L_POPRZED"), 0);
}

TEST_F(FormEngineTest, AddsUpdatesAndDeletesItemsOfTheHeader) {
  // The application writes the header's number into every new item.
  BLCHANGE(kReplace, Value(), Value(), block_args([this](xb::Args a) {
             if (a[1].num_or(0) == 1) {
               EXPECT_TRUE(areas_.area(kItems)->put("NUMER", Value(text(kHeaders, "NUMER"))).is_ok());
             }
           }));
  std::vector<std::string> starts;  // what the entry of a new record starts from
  BLCHANGE(kGet, block_args([&starts](xb::Args a) {
             if (a[2].num_or(0) == 1) starts.push_back(a[3].items()[1].items()[0].str_or());
           }));
  record_positions();
  keys({con::K_DOWN, kCapture,                      // on 001/2
        'd', '1', '0', '1', 'N', 'O', 'W', 'Y', con::K_ENTER,  // a new line 101 (a full field moves on)
        con::K_ESC,                                 // the next add given up
        'd', con::K_ESC,                            // an add given up at once
        kCapture,                                   // on the new line
        con::K_HOME, con::K_DOWN, kCapture,         // back on 001/2
        'a', con::K_ENTER, 'Z', 'M', 'I', 'A', 'N', 'A', con::K_ENTER,  // line 2 renamed
        kCapture,
        'k', con::K_ENTER,                          // Rezygnacja (preselected)
        kCapture,
        'k', con::K_UP, con::K_ENTER,               // Kasowanie
        kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_EQ(seen_[0], "001/2@1");
  EXPECT_EQ(seen_[1], "001/101@1");
  EXPECT_NE(snapshot(1).find("101  NOWY"), std::string::npos) << snapshot(1);
  // Every add (the one made, the continued one and the one given up)
  // started from empty values, not from the current line's.
  EXPECT_EQ(starts, std::vector<std::string>(3, std::string(10, ' ')));
  ASSERT_TRUE(areas_.use(kItems, dir_.file("POZ.DBF"), "POZ", dbf::OpenMode{false, false}).is_ok());
  dbf::WorkArea& a = *areas_.area(kItems);
  EXPECT_EQ(a.reccount(), 251u);  // one record added, the given-up adds wrote nothing
  ASSERT_TRUE(a.go_to(251).is_ok());
  EXPECT_EQ(text(kItems, "NUMER") + "/" + text(kItems, "LP") + "/" + text(kItems, "TOWAR"), "001/101/NOWY");
  // Line 001/2 is record 4 (the documents' lines are interleaved): renamed,
  // kept by "Rezygnacja", then deleted and blanked.
  ASSERT_TRUE(a.go_to(4).is_ok());
  EXPECT_TRUE(a.deleted());
  EXPECT_EQ(text(kItems, "TOWAR"), "");
  EXPECT_EQ(seen_[2], "001/2@1");
  EXPECT_EQ(seen_[3], "001/2@1");
  EXPECT_NE(snapshot(3).find("2  ZMIANA"), std::string::npos) << snapshot(3);
  EXPECT_EQ(seen_[4], "001/2@1");
  // After the deletion the next line is current.
  EXPECT_EQ(seen_[5], "001/3@1");
  // The first record of the table (001/1) was never written.
  ASSERT_TRUE(a.go_to(1).is_ok());
  EXPECT_EQ(text(kItems, "TOWAR"), "T1-1");
}

// A deletion moves to the next line of the scope, to the previous one when
// the last line went, and to the start of the scope when none is left.
TEST_F(FormEngineTest, DeletingMovesToANeighbourOfTheScope) {
  struct Case {
    const char* scope;  // the items' key prefix
    std::vector<int> to_delete;  // keys before "Kasuj"
    const char* current;  // document/line@screen line after it
    uint32_t deleted;  // the record deleted
  };
  // The lines are interleaved: 001/2 is record 4, 002/120 (the last of
  // 002) record 250, 003/1 record 3.
  const Case cases[] = {{"001", {con::K_DOWN}, "001/3@1", 4},
                        {"002", {con::K_END}, "002/119@8", 250},
                        {"003  1", {}, "/0@0", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    seen_.clear();
    ASSERT_TRUE(areas_.use(kItems, dir_.file("POZ.DBF"), "POZ", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_.area(kItems)->add_order_file(dir_.file("POZ.NTX")).is_ok());
    record_positions();
    FormSpec s = spec(false);
    const std::string scope = c.scope;
    s.p_scope = block([scope] { return Value(scope); });
    std::vector<int> k = c.to_delete;
    for (int key : {int('k'), int(con::K_UP), int(con::K_ENTER), kCapture, int(con::K_ESC)}) k.push_back(key);
    keys(k);
    EXPECT_TRUE(NFORM(s));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], c.current);
    ASSERT_TRUE(areas_.use(kItems, dir_.file("POZ.DBF"), "POZ", dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_.area(kItems)->go_to(c.deleted).is_ok());
    EXPECT_TRUE(areas_.area(kItems)->deleted());
  }
}

TEST_F(FormEngineTest, FilterIsATypedConditionCheckedBeforeUse) {
  // A one-pane form over every line whose number ends in 5: "Różne" offers
  // "Filtr"; the typed condition narrows the scope, a function call outside
  // the pure ones and a non-logical text are refused and change nothing.
  record_positions();
  FormSpec s = spec(false);
  s.p_scope = block([this] { return Value(std::stoi(text(kItems, "LP")) % 10 == 5); });
  auto typed = [this](const std::string& t) {
    keys({'r', con::K_ENTER});
    type(t);
    keys({con::K_ENTER});
  };
  typed("FERASE('POZ.DBF')");
  keys({kCapture});
  typed("UPPER(TOWAR)");
  keys({kCapture});
  typed("LP > 100 .AND. NUMER = '002'");
  keys({kCapture, con::K_END, kCapture, 'z'});
  EXPECT_TRUE(NFORM(s));
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/5@0", "001/5@0", "002/105@0", "002/115@1"}));
  EXPECT_NE(snapshot(0).find("Błędny warunek filtru"), std::string::npos) << snapshot(0);
  EXPECT_NE(snapshot(1).find("Warunek filtru musi być wyrażeniem logicznym."), std::string::npos) << snapshot(1);
  EXPECT_TRUE(std::filesystem::exists(dir_.file("POZ.DBF")));
}

TEST_F(FormEngineTest, GroupAndOrderInTheItemsKeepTheirHeader) {
  // A second index of the items by the goods' name.
  {
    dbf::IndexSpec by_name;
    by_name.file = dir_.file("POZ2.NTX");
    by_name.key = "TOWAR";
    ASSERT_TRUE(areas_.area(kItems)->create_order(by_name).is_ok());
    ASSERT_TRUE(areas_.area(kItems)->set_order(1).is_ok());
  }
  record_positions();
  con().bindings().bind(-39, xb::make_block([this](xb::Args) {  // Alt+F10: the goods
    seen_.push_back(text(kItems, "TOWAR"));
    return Value();
  }));
  keys({'r', con::K_ENTER, ' ', '1', con::K_ENTER,  // Grupa: lines "001 1.."
        kCapture, con::K_END, kCapture,
        'r', con::K_DOWN, con::K_ENTER, con::K_DOWN, con::K_ENTER,  // Porządek: by TOWAR
        con::K_HOME, -39, con::K_DOWN, -39, con::K_END, -39,
        con::K_F2, con::K_DOWN, con::K_F2, con::K_END, -39,  // the next header: its own lines
        con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(seen_, (std::vector<std::string>{"001/10@0", "001/19@9", "T1-1", "T1-10", "T1-99", "T2-99"}));
}

TEST_F(FormEngineTest, AFormEndedWithZakonczStartsAgainAtTheRememberedKeys) {
  record_positions();
  keys({con::K_F2, con::K_DOWN, con::K_F2, con::K_END, kCapture, 'z'});
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(GETEXIT(), 0);
  for (auto [area, name] : {std::pair{kItems, "POZ"}, std::pair{kHeaders, "NAG"}}) {
    ASSERT_TRUE(areas_.use(area, dir_.file(std::string(name) + ".DBF"), name, dbf::OpenMode{false, false}).is_ok());
    ASSERT_TRUE(areas_.area(area)->add_order_file(dir_.file(std::string(name) + ".NTX")).is_ok());
  }
  keys({kCapture, con::K_ESC});
  EXPECT_TRUE(NFORM(spec()));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0], "002/120@9");
  EXPECT_EQ(seen_[1], "002/120@0");  // the remembered line, from the top of the page
}

}  // namespace
}  // namespace reg::form
