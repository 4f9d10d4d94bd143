// The settlement documents' routines under their names.
#include "business/settlement/settlement.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::Args;
using xb::arg;
using xb::Value;

// A missing or non-text argument reads as an empty string, so the settlement functions get a
// usable value.
std::string text_of(Args a, size_t i) { return arg(a, i).is_str() ? arg(a, i).str() : std::string(); }
// A missing or non-numeric argument reads as 0.
double number_of(Args a, size_t i) { return arg(a, i).is_num() ? arg(a, i).num() : 0.0; }
// An empty optional side answers nil, so the caller can tell "no side" from false.
Value side_of(std::optional<bool> s) { return s ? Value(*s) : Value(); }

void define_ids() {
  xb::routines::define("NEXTDOKID", [](Args a) { return NEXTDOKID(arg(a, 0)); });
  xb::routines::define("KONWERTID", [](Args a) { return Value(KONWERTID(text_of(a, 0))); });
  // Any non-nil first argument, even false, makes DO_NEW leave the new document record
  // uncommitted; without one it commits.
  xb::routines::define("DO_NEW", [](Args a) { return Value(DO_NEW(!arg(a, 0).is_nil())); });
  xb::routines::define("DELIDOBR", [](Args a) { return Value(DELIDOBR(text_of(a, 0))); });
  xb::routines::define("ADDIDOBR", [](Args a) { return Value(ADDIDOBR(text_of(a, 0))); });
  xb::routines::define("ISARC", [](Args) { return Value(ISARC()); });
  // The check flag is read from the second argument, and the first is not used. The numeric result
  // is REBUILDID's code: 0 done, 1 archive install, 2 check failed, 3 rebuild failed.
  xb::routines::define("REBUILDID", [](Args a) { return Value(double(REBUILDID(xb::bool_arg(a, 1, false)))); });
  xb::routines::define("OBSPRCHECKID", [](Args) { return Value(OBSPRCHECKID()); });
  xb::routines::define("HARDSEEK", [](Args a) { return Value(HARDSEEK(arg(a, 0), arg(a, 1), xb::bool_arg(a, 2, false))); });
  xb::routines::define("SOFTSEEK", [](Args a) { return Value(SOFTSEEK(arg(a, 0), arg(a, 1), xb::bool_arg(a, 2, false))); });
}

void define_sides() {
  xb::routines::define("DO_STRONA", [](Args a) { return side_of(DO_STRONA(text_of(a, 0), number_of(a, 1))); });
  xb::routines::define("DO_RSTRONA", [](Args a) { return side_of(DO_RSTRONA(text_of(a, 0))); });
  // The flag is taken from the third argument; the second is skipped.
  xb::routines::define("DO_AKTSTRONA", [](Args a) { return side_of(DO_AKTSTRONA(text_of(a, 0), xb::bool_arg(a, 2, false))); });
  xb::routines::define("DZ_SIGN",
         [](Args a) { return Value(double(DZ_SIGN(text_of(a, 0), number_of(a, 1), text_of(a, 2), number_of(a, 3)))); });
  xb::routines::define("UST_RODZ", [](Args a) { return Value(UST_RODZ(text_of(a, 0), text_of(a, 1))); });
  xb::routines::define("INITDRDLIST", [](Args a) {
    INITDRDLIST(text_of(a, 0));
    return Value();
  });
  xb::routines::define("EMPTYDRDLIST", [](Args) {
    EMPTYDRDLIST();
    return Value();
  });
  xb::routines::define("GETDRDLIST", [](Args) { return Value(GETDRDLIST()); });
  xb::routines::define("GETDRDWNLIST", [](Args) { return Value(GETDRDWNLIST()); });
  xb::routines::define("GETDRDMALIST", [](Args) { return Value(GETDRDMALIST()); });
}

void define_documents() {
  // All arguments are copied in order, because DOFADD and DONADD pick their fields by position
  // (for DOFADD the kind is at index 4 and the value at 7). Positions past the end read as an
  // empty Value.
  xb::routines::define("DOFADD", [](Args a) { return Value(DOFADD(std::vector<Value>(a.begin(), a.end()))); });
  xb::routines::define("DONADD", [](Args a) { return Value(DONADD(std::vector<Value>(a.begin(), a.end()))); });
  xb::routines::define("DONMODI", [](Args a) {
    // The note id: given as text, else DOKIDNOTY of the payment table's
    // record given by number (the current one without).
    if (arg(a, 0).is_str()) return Value(DONMODI(arg(a, 0).str(), number_of(a, 1)));
    // payment_note_id falls back to no_id() when the payment table is not open, the numbered
    // record cannot be reached, or the table has no DOKIDNOTY field.
    return Value(DONMODI(payment_note_id(arg(a, 0)), number_of(a, 1)));
  });
  // ALLOWKOBR answers 8 only for a cash-kind document with neither an issuing nor a closing user
  // set, else 0. A text argument seeks that id; anything else tests the current record.
  xb::routines::define("ALLOWKOBR", [](Args a) { return Value(ALLOWKOBR(arg(a, 0))); });
  xb::routines::define("IDDOKUM", [](Args a) { return Value(IDDOKUM(xb::bool_arg(a, 0, false))); });
  xb::routines::define("USERID", [](Args a) { return Value(USERID(arg(a, 0))); });
  // Answers nil when the account table fails to open or the customer has no account; otherwise an
  // array of the account numbers in index order.
  xb::routines::define("GETNRRACH", [](Args a) {
    std::optional<std::vector<std::string>> list = GETNRRACH(text_of(a, 0));
    if (!list) return Value();
    Value out = Value::array();
    for (const std::string& s : *list) out.items().emplace_back(s);
    return out;
  });
  xb::routines::define("DISPNRRACH", [](Args a) { return Value(DISPNRRACH(text_of(a, 0))); });
  xb::routines::define("RKB_USER_LEVEL", [](Args) { return Value(double(RKB_USER_LEVEL())); });
}

}  // namespace

void register_settlement() {
  define_ids();
  define_sides();
  define_documents();
}

}  // namespace biz
