// The context of one register screen (EWIDENGR) or look-up list (EWIDTAB):
// one typed record owned by the screen routine for its whole run.
//
// Its values are the screen's private variables (X_WP, PR, S_F, ...), made
// in a private frame the context opens, so the application's callbacks
// read and change them by name while C++ reads and changes the very same
// values through this record: there is one copy.  A variable a callback
// releases is replaced by a value the record keeps itself (the screen goes
// on; the callback only loses sight of it).
//
// Contexts nest: a look-up list opened from a register's callback becomes
// the current context and gives the register's back when it ends
// (ListContext::current()).  GO_TOP is a context variable too: it starts as
// the application's visible GO_TOP when that is logical, else NIL, and the
// positioning from the register stack sets the register's own copy false.
//
// Also kept here, for the C++ side only: the context record handed to the
// callbacks (cargo), the compiled scope and filter texts and the callback
// routines found by name.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/cell_grid.h"
#include "xbase/eval/expr.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/value.h"

namespace reg {

enum class Var : int {
  // Shared by register and look-up list.
  X_WP, X_KP, X_WK, X_KK, S_F, E_F, NT, X_LIN, PR, IL_REK, X_IL, X_WKL, PEL_STR, POD_S1, POD_S2, WS_WYS, AM_P,
  // Register only.
  SELS, RECAL, FUNC_C, EWGRHELP, MW_K, F, MW_POCZ, MW_ODST, WSK_REPL, WSK_KON, AM_K, BLAD, NUREK, GO_TOP,
  // Look-up list only.
  FUN_U, F_RAM, NAGL, MEN, FL_SZ, LEN_S, X_KI, X_WI, EKR90, ZM_S, ZN, WYJ,
  kCount
};
const char* var_name(Var v);

// A text compiled once and again only when the text changes.
struct CompiledText {
  std::string text;
  xb::eval::ExprPtr expr;  // null when the text did not compile
  bool tried = false;
  // The compiled expression of `t` (null when it does not compile).
  xb::eval::Expr* of(const std::string& t);
};

class ListContext {
 public:
  enum class Kind { Register, LookUp };
  explicit ListContext(Kind kind);
  ~ListContext();
  ListContext(const ListContext&) = delete;
  ListContext& operator=(const ListContext&) = delete;

  // The innermost running context, nullptr when none.
  static ListContext* current();

  Kind kind() const { return kind_; }
  xb::Value& ref(Var v);
  xb::Value get(Var v) { return ref(v); }
  void set(Var v, xb::Value x) { ref(v) = std::move(x); }
  int num(Var v) { return int(ref(v).num_or(0)); }
  void set_num(Var v, double n) { ref(v) = xb::Value(n); }
  bool flag(Var v) { return ref(v).bool_or(false); }
  std::string text(Var v) { return ref(v).str_or(); }

  // Shorthands for the values the list machinery reads all the time.
  int top() { return num(Var::X_WP); }
  int left() { return num(Var::X_KP); }
  int bottom() { return num(Var::X_WK); }
  int right() { return num(Var::X_KK); }
  int lines_per_record() { return std::max(1, num(Var::X_LIN)); }
  int page() { return std::max(1, num(Var::X_IL)); }
  int line() { return num(Var::PR); }
  void set_line(int pr) { set_num(Var::PR, pr); }

  xb::Value cargo = xb::Value::array();  // the context record of the callbacks
  CompiledText scope_text, filter_text, command_text;
  bool conj = false;                      // scope and filter both hold (SETCONJ)
  bool leaving = false;                   // another register was requested
  con::Cell mark_top{}, mark_bottom{};    // the cells under the scroll marks
  std::array<std::pair<std::string, xb::Routine*>, 10> callbacks{};

 private:
  void bind();

  xb::memvar::PrivateFrame frame_;
  Kind kind_;
  ListContext* previous_;
  std::array<xb::Value*, size_t(Var::kCount)> slot_{};
  std::array<xb::Value, size_t(Var::kCount)> orphan_{};
  uint64_t generation_ = 0;
};

}  // namespace reg
