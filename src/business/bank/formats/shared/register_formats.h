// The bank-format routines by name: the shared helpers (OTWZBEL, ZAPLIN,
// ZAPLZ, BEZ, USZY2, USZYKAS, USZYPRZEC, KASPRZEC, TYTNETB, TYTNETA,
// DZIELKONTO, CKONTMI) and the writers, registered with the export driver
// by writer name.
#pragma once

namespace biz::bank {

void register_formats();

}  // namespace biz::bank
