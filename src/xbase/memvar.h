// Memory variables: public variables and private variables with dynamic
// scope.
//
// A routine that declares private variables opens a PrivateFrame for its
// duration; privates it creates live in that frame, hide any variable of the
// same name (public or an outer private) and are seen by name by every
// routine it calls; they disappear, and the hidden variable shows again,
// when the frame ends.  Privates created while no frame is open live in the
// outermost (program) frame until the end of the run.
//
// Names compare case-insensitively (ASCII letters) and are kept whole.
// Storage is stable: the Value& answered for a variable stays valid for as
// long as that variable exists (until it is released or its frame ends).
// `generation()` changes whenever a variable is created or removed, so a
// caller caching a Value* can tell when to look the name up again.
//
// Single-threaded, like the rest of the runtime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace xb::memvar {

// The visible variable of that name (innermost private, else public), or
// nullptr.
Value* find(std::string_view name);
bool exists(std::string_view name);
// Whether the visible variable of that name is public.
bool is_public(std::string_view name);

// PUBLIC: creates a public variable holding .F. unless a public of that
// name exists already (then it is left as it is).  Answers the visible
// variable of the name (a private of the same name still hides the public).
Value& make_public(std::string_view name);
// PRIVATE: creates a variable (NIL) in the current frame; when the frame
// already has one of that name it is reused and kept.  Answers it.
Value& make_private(std::string_view name);

// Assignment by name: the visible variable when there is one, else a new
// private of the current frame (what an assignment to an undeclared name
// did).  Answers the variable.
Value& assign(std::string_view name, Value v);

// RELEASE: removes the visible variable of that name (the one it hid shows
// again).  Answers false when there was none.
bool release(std::string_view name);
// RELEASE ALL [LIKE/EXCEPT mask] on the current frame's privates.
void release_privates(std::string_view mask = "*", bool like = true);

// Names (upper case) of the visible variables matching `mask` ("*" any
// run, "?" any one byte, case-insensitive), in name order.
std::vector<std::string> names(std::string_view mask = "*");
// Whether `name` matches the wildcard `mask` (case-insensitive).
bool mask_match(std::string_view mask, std::string_view name);

uint64_t generation();

// Removes every variable and frame (tests, end of run).
void clear_all();

// Opens a private scope for the lifetime of the object.  Frames nest
// strictly (LIFO).
class PrivateFrame {
 public:
  PrivateFrame();
  ~PrivateFrame();
  PrivateFrame(const PrivateFrame&) = delete;
  PrivateFrame& operator=(const PrivateFrame&) = delete;

 private:
  size_t depth_;
};

}  // namespace xb::memvar
