// Registers the frame's value services in the routine registry under their
// names (A2S, S2A, WRITEARRAY, DICTPUT, VARSAVE, XROUND, CPXCHANGE, ...), so
// that expression texts and routines reached by name can call them, and
// declares the empty hook ZAPRZ (the change register) unless a routine of
// that name exists.  Safe to call more than once.
#pragma once

namespace frame {

void register_frame_values();

}  // namespace frame
