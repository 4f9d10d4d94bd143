// Registers the transfer editor's routines by name (called by
// biz::register_business): PPMODIFY, ARRTOPRZ, ALLOWKAMOD.
#pragma once

namespace biz::transfer {

void register_transfer_editor();

}  // namespace biz::transfer
