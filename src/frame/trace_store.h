// Two small stores kept for the run: 50 numbered trace slots and a keyed
// store (a pair dictionary).
//
// The slots are emptied at program start (trace_startup) and written to
// "LAST_TRC.CFG" in the current folder at program end (trace_shutdown);
// trace_restore reads them back (an array is cut or padded to 50 slots,
// anything else gives 50 empty slots).  The keyed store is emptied at start
// and never saved.  Single-threaded, like the rest of the runtime.
#pragma once

#include "xbase/value.h"

namespace frame {

inline constexpr size_t kTraceSlots = 50;
// The slots never grow beyond this many (a wild index is ignored).
inline constexpr size_t kTraceMaxSlots = 65535;
inline constexpr char kTraceFile[] = "LAST_TRC.CFG";

void TRACEINIT();
// Stores `value` in slot `index` (1-based); the slots grow when `index` is
// beyond their end; an empty index (NIL or 0) appends a slot.  Other
// indexes (negative, beyond kTraceMaxSlots, not numbers) are ignored.
void TRACESET(const xb::Value& index, const xb::Value& value);
// The slot's value; NIL for an index outside the slots.
xb::Value TRACEGET(const xb::Value& index);
// True when `index` is given, within the slots and the slot is not empty.
bool TRACEEXIST(const xb::Value& index);

void TR35INIT();
xb::Value TR35SET(const xb::Value& key, const xb::Value& value);
xb::Value TR35GET(const xb::Value& key);
bool TR35EXIST(const xb::Value& key);
xb::Value TR35CLEAR(const xb::Value& key);
void TR35SAVE();

void trace_startup();
void trace_shutdown();
void trace_restore();

}  // namespace frame
