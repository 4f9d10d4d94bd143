// Registers the mail service's routines by name (READMAILPARAMS,
// WRITEMAILPARAMS, ZEVAPARSMAIL, ZEVASENDMAIL, GETZEVAMAIL, the SET...
// accessors, CODEPASSWD, DBLCODEPASSWD, MOREBODY, GETFILETOSEND, OPENWWW,
// OPENMAIL).
#pragma once

namespace biz {

void register_mail();

}  // namespace biz
