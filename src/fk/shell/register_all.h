// Registers every routine of the system by name, layer by layer from the
// runtime up (builtins, evaluator, table routines and the NTX driver, frame
// services, toolkit, session services, reports, the FK tool), so that each
// layer's real routines replace the placeholders of the layers below.  The
// program entry calls it before anything runs; tests that need the whole
// system call it too.  Safe to call more than once.
#pragma once

namespace fk {

void register_everything();

}  // namespace fk
