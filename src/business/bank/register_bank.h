// Registers the bank routines by name (called by biz::register_business).
#pragma once

namespace biz::bank {

void register_bank();

}  // namespace biz::bank
