/*
 * Keeps two function-local stores: the numbered slots in a vector and a keyed dictionary held in a
 * Value. The TRACE routines map 1-based numeric indexes onto the vector through slot_of, and the
 * TR35 routines forward to the dictionary functions. trace_startup resets both stores.
 * trace_shutdown writes the slots with WRITEARRAY, logging a note on failure, and trace_restore
 * reads them back with READARRAY.
 */
#include "frame/trace_store.h"

#include "frame/type_tests.h"

#include <cmath>

#include "frame/dict.h"
#include "frame/run_log.h"
#include "frame/typed_file.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace frame {
namespace {

using xb::Value;

std::vector<Value>& slots() {
  static std::vector<Value> s(kTraceSlots);
  return s;
}

Value& keyed() {
  static Value d = DICTNEW();
  return d;
}

// The 0-based slot of a 1-based index, or -1.
long slot_of(const Value& index) {
  if (!index.is_num()) return -1;
  // The index is truncated before the range test: 2.7 is slot 2 (0-based 1), 0.5 becomes 0 and is
  // refused, and NaN fails the test.
  double i = std::trunc(index.num());
  if (!(i >= 1 && i <= double(kTraceMaxSlots))) return -1;
  return long(i) - 1;
}


}  // namespace

void TRACEINIT() { slots().assign(kTraceSlots, Value()); }

void TRACESET(const Value& index, const Value& value) {
  auto& s = slots();
  // Only NIL or exactly 0 appends; 0.5 goes through slot_of and is ignored.
  if (index.is_nil() || (index.is_num() && index.num() == 0)) {
    if (s.size() < kTraceMaxSlots) s.push_back(value);
    return;
  }
  long at = slot_of(index);
  if (at < 0) return;
  // Setting slot 60 of 50 grows the vector to 60, leaving slots 51 to 59 NIL.
  if (size_t(at) >= s.size()) s.resize(size_t(at) + 1);
  s[size_t(at)] = value;
}

Value TRACEGET(const Value& index) {
  long at = slot_of(index);
  return at >= 0 && size_t(at) < slots().size() ? slots()[size_t(at)] : Value();
}

bool TRACEEXIST(const Value& index) {
  long at = slot_of(index);
  // Uses the runtime's EMPTY rules, so a slot holding 0, blank text or false counts as absent.
  return at >= 0 && size_t(at) < slots().size() && !is_empty_value(slots()[size_t(at)]);
}

void TR35INIT() { keyed() = DICTNEW(); }
Value TR35SET(const Value& key, const Value& value) { return DICTPUT(keyed(), key, value); }
Value TR35GET(const Value& key) { return DICTSCAN(keyed(), key); }
bool TR35EXIST(const Value& key) { return !DICTSCAN(keyed(), key).is_nil(); }
Value TR35CLEAR(const Value& key) { return DICTREMOVE(keyed(), key); }
void TR35SAVE() {}

void trace_startup() {
  TRACEINIT();
  TR35INIT();
}

void trace_shutdown() {
  // The run is ending: the log is all that is left to tell.
  if (!WRITEARRAY(kTraceFile, Value::array(slots())))
    log_note(std::string("Plik ") + kTraceFile + xb::pl(": nie zapisano śladu pracy programu"));
  TR35SAVE();
}

void trace_restore() {
  Value read;
  if (READARRAY(kTraceFile, read) && read.is_array()) {
    std::vector<Value> items = read.items();
    // Slots appended beyond the first 50 are written at shutdown but dropped here.
    items.resize(kTraceSlots);
    slots() = std::move(items);
    return;
  }
  TRACEINIT();
}

}  // namespace frame
