// The choice of a branch (data-set group) and a data set.
//
// Who may use what: a group passes when its number is among the current
// user's GROUPS, a set when its number is among the user's SETS (both
// multi-choice answers, the all-items mark included), on top of the
// caller's filters; without a caller's set filter a set must also be
// enabled for the current module (its SYSTEMS).
//
// Every table opened for the choice (the set tables 20-23, the user table
// when it was not open) is closed again on every path.
#pragma once

#include <optional>
#include <string>

#include "session/data_set.h"
#include "xbase/value.h"

namespace session {

struct GetRequest {
  xb::Value key;         // path key of the module parameter file ("00_FIN")
  bool reuse = false;    // take today's last choice without asking
  bool quiet = false;    // no "one set" message
  xb::Value group_filter, set_filter;  // blocks, or NIL
};
// SETDRVRGET: the data-set choice of a module.
bool SETDRVRGET(const GetRequest& r);

// SETDCCHOOSE: the interactive choice; `group` and `set` come in as the
// items to preselect and go out as the choice.  `single` tells that
// exactly one group and one set were offered.
bool SETDCCHOOSE(xb::Value& group, xb::Value& set, const SetFilters& filters, bool* single = nullptr);

// CHOOSESETS: multi-choice of the sets the user may use (and enabled for
// `module` when it is a number); each as {group short name, group number,
// set name, set number}.
xb::Value CHOOSESETS(const xb::Value& module, bool mark_current);
// GETSETS: {group short name + " " + set name, set number, {group short
// name, group number or NIL, set name, set number}} for every set in name
// order enabled for `module` (when a number) and usable by the user
// (`user`: true for the current user, a text for that user number).
xb::Value GETSETS(const xb::Value& module, const xb::Value& user);
// DEPTPATH: the folder of the class of department `dept` of kind `type`.
std::optional<std::string> DEPTPATH(const std::string& dept, const std::string& type);

void register_set_choice();

}  // namespace session
