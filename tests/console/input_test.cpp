// Key reads, the keyboard buffer, time-outs on the headless clock, the event
// mask and key bindings.
#include <gtest/gtest.h>

#include <functional>

#include "console/headless_fixture.h"
#include "console/signals.h"
#include "platform/end_request.h"

namespace con {
namespace {

using testing::HeadlessTest;
using xb::pl;

// Each test gets a fresh console over the headless back end, with an empty script and the clock at
// zero.
class Input : public HeadlessTest {};

TEST_F(Input, ScriptedKeysReachTheReaderWithTheirModifiers) {
  struct Case {
    int code;
    uint8_t mods;
  } cases[] = {
      {K_ENTER, kModNone},        {K_ESC, kModNone},           {K_UP, kModNone},
      {K_PGDN, kModNone},         {K_CTRL_C, kModCtrl},        {K_INS, kModNone},
      {K_CTRL_V, kModCtrl},       {K_F1, kModNone},            {K_F2, kModNone},
      {K_F10, kModNone},          {K_F11, kModNone},           {K_F12, kModNone},
      {K_SH_F1, kModShift},       {K_CTRL_F1, kModCtrl},       {K_ALT_F1, kModAlt},
      {K_SH_TAB, kModShift},      {K_CTRL_PGDN, kModCtrl},     {K_ALT_X, kModAlt},
      {function_key(5, true), kModShift}, {0xA5 /* ą */, kModNone}, {K_CTRL_S, kModCtrl},
  };
  // All keys are queued before any read, so reading them back checks that order is kept. last_key
  // must follow each read.
  for (const Case& c : cases) script().key(c.code, c.mods);
  for (const Case& c : cases) {
    KeyEvent e = con().read_key();
    EXPECT_EQ(e.code, c.code) << key_name(c.code, c.mods);
    EXPECT_EQ(e.mods, c.mods) << key_name(c.code, c.mods);
    EXPECT_EQ(con().last_key(), c.code);
  }
}

// The handler throws Ended, so the test can see that it ran and which signal it got.
TEST_F(Input, ARequestedEndRunsTheEndHandlerAtTheNextReadThenReadsAnswerEsc) {
  struct Ended {
    int signal;
  };
  script().key(K_ENTER);
  script().key(K_ENTER);
  set_end_handler([](int sig) { throw Ended{sig}; });
  // The second Enter stays queued for after the request is cleared.
  EXPECT_EQ(con().read_key().code, K_ENTER);  // nothing pending
  ASSERT_TRUE(plat::request_end(15));
  // A second request is refused while one is pending, so the handler sees 15, not 1.
  EXPECT_FALSE(plat::request_end(1));  // the first request stays
  try {
    (void)con().inkey(0.0);
    ADD_FAILURE() << "the end handler did not run";
  } catch (const Ended& e) {
    EXPECT_EQ(e.signal, 15);
  }
  // While the request stays set, both consuming and peeking reads answer Esc without calling the
  // handler again.
  EXPECT_EQ(con().read_key().code, K_ESC);  // the handler runs once
  EXPECT_EQ(con().next_key().code, K_ESC);
  plat::clear_end_request();
  // After clear_end_request the Enter queued before the request comes through.
  EXPECT_EQ(con().read_key().code, K_ENTER);
}

// Plain F1 is 28, F2 to F10 run from -1 to -9, and F11 and F12 are -40 and -41. The Shift set
// starts at -10 (F2 is -11, "Shift+F2"). The third and fourth arguments start their sets at -20
// and -30, so F10 of the last is -30-9 = -39. F11 and F12 of each set lie apart, as -45 (Ctrl+F12)
// and -47 show.
TEST_F(Input, FunctionKeyCodesFollowTheRuntime) {
  EXPECT_EQ(function_key(1), 28);
  EXPECT_EQ(function_key(2), -1);
  EXPECT_EQ(function_key(10), -9);
  EXPECT_EQ(function_key(11), -40);
  EXPECT_EQ(function_key(12), -41);
  EXPECT_EQ(function_key(1, true), -10);
  EXPECT_EQ(function_key(2, true), -11);
  EXPECT_EQ(function_key(1, false, true), -20);
  EXPECT_EQ(function_key(10, false, false, true), -39);
  EXPECT_EQ(function_key(12, false, false, true), -47);
  EXPECT_EQ(alt_letter('x'), 301);
  EXPECT_EQ(alt_letter('A'), 286);
  EXPECT_EQ(key_name(-11), "Shift+F2");
  EXPECT_EQ(key_name(-45), "Ctrl+F12");
}

// Each UTF-8 character becomes one code page 852 key.
TEST_F(Input, TextArrivesAsCodePage852Keys) {
  script().text("aŁż");
  EXPECT_EQ(con().read_key().code, 'a');
  EXPECT_EQ(con().read_key().code, 0x9D);  // Ł
  EXPECT_EQ(con().read_key().code, 0xBE);  // ż
}

TEST_F(Input, KeyboardBufferComesFirstAndNextKeyDoesNotConsume) {
  script().key('s');
  con().push_key(K_F2);
  // pl gives code page 852 bytes, and each byte becomes one buffered key, so 'ą' arrives as 0xA5.
  con().push_text(pl("Tą"));
  EXPECT_EQ(con().next_key().code, K_F2);
  EXPECT_EQ(con().next_key().code, K_F2);
  EXPECT_EQ(con().read_key().code, K_F2);
  EXPECT_EQ(con().read_key().code, 'T');
  EXPECT_EQ(con().read_key().code, 0xA5);
  // With the buffer empty, next_key looks at the script and leaves 's' for the next read.
  EXPECT_EQ(con().next_key().code, 's');  // from the script, kept for the read
  EXPECT_EQ(con().read_key().code, 's');
}

TEST_F(Input, KeyboardReplacesTheBufferAndClearKeepsTheScript) {
  script().key('s');
  con().push_key('x');
  // keyboard() discards the pushed 'x'. clear_keys empties only the buffer, so the scripted 's'
  // still arrives.
  con().keyboard("ab");
  EXPECT_EQ(con().read_key().code, 'a');
  con().clear_keys();
  EXPECT_EQ(con().read_key().code, 's');
}

TEST_F(Input, LastKeyIsSettable) {
  con().set_last_key(K_ESC);
  EXPECT_EQ(con().last_key(), K_ESC);
  script().pause(1);
  // The one-second pause outlasts the half-second time-out, so the read returns 0 and last_key
  // keeps Esc.
  EXPECT_EQ(con().read_key(0.5).code, 0);  // a time-out leaves the last key
  EXPECT_EQ(con().last_key(), K_ESC);
}

// The clock moves only while a read waits. read_key(2) times out at 2, inside the 5-second pause.
// read_key(10) gets Enter when the pause ends at 5. With the script used up, inkey(3.0) moves the
// clock to 8 at once.
TEST_F(Input, TimeOutsRunOnTheHeadlessClock) {
  script().pause(5);
  script().key(K_ENTER);
  EXPECT_EQ(con().now(), 0);
  EXPECT_TRUE(con().read_key(2).none());
  EXPECT_DOUBLE_EQ(con().now(), 2);
  EXPECT_EQ(con().inkey(std::nullopt), 0);  // only looks: no time passes
  EXPECT_DOUBLE_EQ(con().now(), 2);
  EXPECT_EQ(con().read_key(10).code, K_ENTER);
  EXPECT_DOUBLE_EQ(con().now(), 5);
  EXPECT_EQ(con().inkey(3.0), 0);  // script over: the time-out passes at once
  EXPECT_DOUBLE_EQ(con().now(), 8);
}

// With the script used up, a read that would wait forever throws ScriptEnded instead of blocking.
TEST_F(Input, ReadingPastTheScriptFailsInsteadOfHanging) {
  script().key('a');
  EXPECT_EQ(con().read_key().code, 'a');
  EXPECT_THROW(con().read_key(), ScriptEnded);
  EXPECT_THROW(con().inkey(0.0), ScriptEnded);  // INKEY(0) waits without limit
  EXPECT_THROW(
      {
        for (;;) con().inkey(std::nullopt);  // a loop that only looks
      },
      ScriptEnded);
}

TEST_F(Input, APollingLoopWithTimeOutsPastTheScriptFails) {
  // A single timed read past the script returns 0 after moving the clock, but endless polling is
  // still caught.
  EXPECT_EQ(con().inkey(5.0), 0);  // a timed message still times out
  EXPECT_THROW(
      {
        for (;;) con().inkey(0.2);  // waits for a key in steps, never getting one
      },
      ScriptEnded);
}

// The default mask is INKEY_KEYBOARD alone, as set_event_mask returns below.
TEST_F(Input, EventMaskDropsMouseEventsByDefault) {
  script().mouse(K_LBUTTONDOWN, 1, 1);
  script().mouse(K_MOUSEMOVE, 2, 2);
  script().key('k');
  EXPECT_EQ(con().read_key().code, 'k');
  EXPECT_EQ(con().mouse_screen_row(), 2);  // the position is still followed

  // set_event_mask returns the previous mask. With INKEY_LDOWN added, the move is still dropped,
  // but the left double click passes.
  EXPECT_EQ(con().set_event_mask(INKEY_KEYBOARD | INKEY_LDOWN), INKEY_KEYBOARD);
  script().mouse(K_MOUSEMOVE, 3, 3);
  script().mouse(K_LDBLCLK, 4, 4);
  EXPECT_EQ(con().read_key().code, K_LDBLCLK);
}

// A block that counts its calls.
class CountingBlock : public xb::Block {
 public:
  // The block returns an empty Value; only the count matters.
  xb::Value call(xb::Args) override {
    ++calls;
    return {};
  }
  int calls = 0;
};

// The smallest widget: reads keys until Enter, running bound keys' blocks
// instead of handling them, and answers the keys it handled itself.
std::vector<int> tiny_widget(Console& c) {
  std::vector<int> handled;
  for (;;) {
    int k = c.read_key().code;
    // Bindings are checked before Enter, so a bound Enter would run its block and not end the
    // loop.
    if (xb::BlockPtr b = c.bindings().find(k)) {
      b->call({});
      continue;
    }
    if (k == K_ENTER) return handled;
    handled.push_back(k);
  }
}

TEST_F(Input, BindingsAreSeenByWidgetsNotByTheRawRead) {
  auto help = std::make_shared<CountingBlock>();
  con().bindings().bind(K_F1, help);
  script().key(K_F1);
  // read_key ignores bindings; only code that asks bindings() runs the blocks.
  EXPECT_EQ(con().read_key().code, K_F1);  // the raw read hands it over
  EXPECT_EQ(help->calls, 0);

  script().key('a');
  script().key(K_F1);
  script().key('b');
  script().key(K_ENTER);
  EXPECT_EQ(tiny_widget(con()), (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(help->calls, 1);
}

TEST_F(Input, BindingSetsSaveAndRestore) {
  KeyBindings& kb = con().bindings();
  auto a = std::make_shared<CountingBlock>();
  auto b = std::make_shared<CountingBlock>();
  kb.bind(K_F1, a);
  kb.bind(K_F2, a);

  // bind_all binds each listed key to b and returns their earlier state, including that Shift+F1
  // was unbound. restore therefore gives F1 back to a and unbinds Shift+F1.
  KeyBindings::Saved saved = kb.bind_all({K_F1, K_SH_F1}, b);
  EXPECT_EQ(kb.find(K_F1), b);
  EXPECT_EQ(kb.find(K_SH_F1), b);
  kb.restore(saved);
  EXPECT_EQ(kb.find(K_F1), a);
  EXPECT_FALSE(kb.bound(K_SH_F1));

  // Ranges: F2-F10 are -9..-1.
  kb.bind(K_F5, b);
  // The lower code comes first: F10 is -9 and F2 is -1. The saved set holds F2 (a) and F5 (b); F1,
  // at 28, lies outside the range.
  KeyBindings::Saved fkeys = kb.clear_range(K_F10, K_F2);
  EXPECT_EQ(fkeys.size(), 2u);
  EXPECT_FALSE(kb.bound(K_F2));
  kb.bind(K_F3, b);  // bound meanwhile: gone after restore_range
  // Only what was saved comes back over the range, so F3, bound after the save, is gone.
  kb.restore_range(K_F10, K_F2, fkeys);
  EXPECT_EQ(kb.find(K_F2), a);
  EXPECT_EQ(kb.find(K_F5), b);
  EXPECT_FALSE(kb.bound(K_F3));

  EXPECT_EQ(kb.unbind(K_F1), a);
  EXPECT_FALSE(kb.bound(K_F1));
  // save_all(true) hands back every binding and empties the table. Only F2 and F5 remain after
  // unbinding F1, hence the size of 2 after restore.
  KeyBindings::Saved all = kb.save_all(true);
  EXPECT_EQ(kb.size(), 0u);
  kb.restore(all);
  EXPECT_EQ(kb.size(), 2u);
}

}  // namespace
}  // namespace con
