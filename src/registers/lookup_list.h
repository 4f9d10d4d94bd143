// The look-up list EWIDTAB: the records of the selected work area in a
// framed list from which the user picks one (Enter, double click) or leaves
// (Esc); the table stays on the chosen record.  With searching on, typed
// letters seek the index key incrementally (SZUKLIT): the scope's value
// followed by the text typed so far, compared in the PL852 order of the
// index, first among the lines shown and then by one seek.
//
// The list's state is a look-up context (list_context.h) visible by name to
// the display callback "Ds_" + name, the key handler and the Tab callback;
// an outer register's context is given back when the list ends, and so is
// the screen under the list.
#pragma once

#include <string>

#include "xbase/value.h"

namespace reg {

struct LookupSpec {
  int top = 0, left = 0, bottom = 0, right = 0;  // the list's rows and columns
  xb::Value scope;                               // NIL/"": none; callback or text
  std::string filter = ".T.";
  std::string name;
  std::string handler;     // key handler routine; "" none ("Szuklit" when searching)
  int start_line = 0;
  bool frame = true;
  std::string header;
  bool hint_line = false;
  bool search = false;
  int search_length = 0;
  int search_column = 0;
  int lines = 1;           // screen rows per record
  xb::Value help;          // help identifier
  xb::Value tab;           // Tab callback
  bool own_window = false;

  // From EWIDTAB's sixteen arguments.
  static LookupSpec from_args(xb::Args a);
};

// EWIDTAB: 1 when a record was chosen, 0 otherwise ("Brak pozycji." for an
// empty scope, the table left where it was).
int EWIDTAB(const LookupSpec& spec);
// POMTAB: the look-up loop over the running look-up context.
int POMTAB();
// SZUKLIT: the incremental search handler; 0, 1 or 2.
int SZUKLIT();
// USTAWRAMKE: the frame set-up; false when the scope has no record.
bool USTAWRAMKE();

void register_lookup_list();

}  // namespace reg
