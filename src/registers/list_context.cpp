/*
 * Holds the registers' screen variables as memvars. A ListContext makes private each name its kind
 * uses, points one slot per Var at the visible variable, and links itself into a chain of running
 * contexts through a function-local head. Slots are re-resolved lazily whenever the memvar
 * generation changes. Names that a kind does not use, and names that have been released, fall back
 * to values the context owns.
 */
#include "registers/list_context.h"

namespace reg {
namespace {

// Must follow the order of the Var enumerators, because a Var is used as the index here; the
// static_assert checks only the count.
constexpr const char* kNames[] = {
    "X_WP",   "X_KP",    "X_WK",   "X_KK",     "S_F",      "E_F",     "NT",      "X_LIN",   "PR",
    "IL_REK", "X_IL",    "X_WKL",  "PEL_STR",  "POD_S1",   "POD_S2",  "WS_WYS",  "AM_P",    "SELS",
    "RECAL",  "FUNC_C",  "EWGRHELP", "MW_K",   "F",        "MW_POCZ", "MW_ODST", "WSK_REPL", "WSK_KON",
    "AM_K",   "BLAD",    "NUREK",  "GO_TOP",   "FUN_U",    "F_RAM",   "NAGL",    "MEN",     "FL_SZ",
    "LEN_S",  "X_KI",    "X_WI",   "EKR90",    "ZM_S",     "ZN",      "WYJ",
};
static_assert(sizeof kNames / sizeof kNames[0] == size_t(Var::kCount));

ListContext*& innermost() {
  static ListContext* c = nullptr;
  return c;
}

// Relies on the enum's block order: everything before SELS is shared, SELS up to FUN_U is
// register-only, and FUN_U onward is look-up-only.
bool used_by(Var v, ListContext::Kind k) {
  if (v < Var::SELS) return true;
  if (v < Var::FUN_U) return k == ListContext::Kind::Register;
  return k == ListContext::Kind::LookUp;
}

}  // namespace

const char* var_name(Var v) { return kNames[size_t(v)]; }

xb::eval::Expr* CompiledText::of(const std::string& t) {
  // Compiles on the first call and again only when the text differs; a failed compile is kept as
  // null, so the same bad text is not compiled twice.
  if (!tried || t != text) {
    text = t;
    tried = true;
    auto r = xb::eval::compile(t);
    expr = r.ok() ? r.expr : nullptr;
  }
  return expr.get();
}

ListContext::ListContext(Kind kind) : kind_(kind), previous_(innermost()) {
  // GO_TOP is read before the loop makes a register's private GO_TOP, which would hide the
  // caller's value.
  const xb::Value* go_top = xb::memvar::find("GO_TOP");
  const xb::Value start = go_top && go_top->is_bool() ? *go_top : xb::Value();
  for (size_t i = 0; i < size_t(Var::kCount); ++i)
    if (used_by(Var(i), kind)) xb::memvar::make_private(kNames[i]) = xb::Value();
  if (kind == Kind::Register) xb::memvar::assign("GO_TOP", start);
  bind();
  innermost() = this;
}

// Restores the enclosing context, so contexts must end in the reverse order of their creation.
ListContext::~ListContext() { innermost() = previous_; }

ListContext* ListContext::current() { return innermost(); }

void ListContext::bind() {
  for (size_t i = 0; i < size_t(Var::kCount); ++i) {
    xb::Value* v = used_by(Var(i), kind_) ? xb::memvar::find(kNames[i]) : nullptr;
    // Names that this kind does not use, and names that no longer resolve, are given the context's
    // own value.
    slot_[i] = v ? v : &orphan_[i];
  }
  generation_ = xb::memvar::generation();
}

xb::Value& ListContext::ref(Var v) {
  // Variables made or released since (a callback's own privates, which end
  // with it, or a RELEASE) may have moved what a name finds: look again.
  if (generation_ != xb::memvar::generation() && innermost() == this) bind();
  // Only the innermost context rebinds; an outer one looking names up while an inner one runs
  // would find the inner context's privates of the same names.
  return *slot_[size_t(v)];
}

}  // namespace reg
