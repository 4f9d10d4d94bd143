// Registers every routine of the register screen framework by name.
#pragma once

namespace reg {

void register_registers();

}  // namespace reg
