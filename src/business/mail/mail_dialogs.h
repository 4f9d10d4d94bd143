// The screens of the mail service: the settings dialog ZEVAPARSMAIL, the
// compose dialog ZEVASENDMAIL (Alt+S), the longer body's editor MOREBODY,
// the file choice GETFILETOSEND (path entry with the picker, several files
// one after another) and the opening of web and mail addresses OPENWWW and
// OPENMAIL.
//
// Alt+S: while either dialog is open the key is unbound, so it cannot open
// them again; a scoped guard binds it to ZEVASENDMAIL again on every way
// out, an error included.
//
// "Wybór" in the compose dialog offers the customers table (catalogue 33;
// the personnel table, catalogue 150, in the module ZATR) opened shared
// without creating it, and closes it again when it opened it; a missing
// table is told to the user.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace biz {

// Settings dialog; true when the user confirmed (and the record was kept).
bool ZEVAPARSMAIL();
// Compose and send; true when the sending succeeded.  `to` and `subject`
// count when they are texts, `files` when it is a non-empty array of texts.
bool ZEVASENDMAIL(const xb::Value& to = {}, const xb::Value& subject = {}, const xb::Value& files = {});
// Edits `text` (CP852, CR LF lines); false on Esc (text unchanged).
bool MOREBODY(std::string& text);
std::vector<std::string> GETFILETOSEND();
// Only http://, https:// and mailto: addresses are opened, by the desktop's
// opener started with an argument vector; without a desktop (or opener)
// the address is shown in a message box.  False when nothing was started.
bool OPENWWW(const std::string& address);
bool OPENMAIL(const std::string& address);

// The body the compose dialog starts with: element 10 with %n the user's
// name and %f1-%f3 the company name lines of the data set, at least 60
// characters wide.
std::string starting_body();

}  // namespace biz
