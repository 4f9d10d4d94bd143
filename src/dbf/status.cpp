/*
 * Builds and renders the engine's statuses. os_error turns errno into a DOS code. to_string
 * formats a status as text. to_error makes the runtime's error object.
 */
#include "dbf/status.h"

#include "platform/doserr.h"

namespace dbf {

Status Status::os_error(int gen_code, int err, std::string description, std::string file) {
  return error(gen_code, std::move(description), std::move(file), plat::dos_error(err));
}

bool Status::is_sharing_violation() const {
  return gen_code() == xb::kGenOpen && os_code() == plat::kDosSharing;
}

std::string Status::to_string() const {
  if (is_ok()) return "OK";
  std::string s = description();
  if (!file().empty()) s += ": " + file();
  s += " (" + std::to_string(gen_code());
  if (os_code()) s += ", DOS " + std::to_string(os_code());
  s += ")";
  return s;
}

xb::Error Status::to_error(std::string operation) const {
  xb::Error e;
  e.gen_code = gen_code();
  e.subsystem = "DBFNTX";
  e.os_code = os_code();
  e.filename = file();
  e.operation = std::move(operation);
  e.description = description();
  // A sharing violation or lock conflict may be retried. The same holds, with kGenAppendLock as
  // well, for allowing a default.
  bool conflict = is_sharing_violation() || os_code() == plat::kDosLock;
  e.can_retry = conflict;
  e.can_default = conflict || gen_code() == xb::kGenAppendLock;
  return e;
}

}  // namespace dbf
