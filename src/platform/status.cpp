/*
 * Builds the texts and derived copies of a failed Status; a success, held as a null
 * representation, comes back from each method as an empty status or as "OK".
 */
#include "platform/status.h"

#include "platform/system_texts.h"

namespace plat {

// A bare failure of the system is described in Polish, never by the C
// library's English text.
std::string Status::description() const {
  if (!rep_) return {};
  // A failure with an errno but no description of its own gets the Polish text for that errno.
  if (rep_->description.empty() && rep_->err) return system_error_text(rep_->err);
  return rep_->description;
}

Status Status::as(int gen_code, std::string description) const { return as(gen_code, std::move(description), file()); }

Status Status::as(int gen_code, std::string description, std::string file) const {
  if (!rep_) return {};
  Rep r = *rep_;
  r.gen_code = gen_code;
  r.description = std::move(description);
  r.file = std::move(file);
  return Status(std::move(r));
}

Status Status::in_file(const std::string& file) const {
  // A file already named is kept, so the path given nearest the failure wins over ones added by
  // callers.
  if (!rep_ || !rep_->file.empty()) return *this;
  Rep r = *rep_;
  r.file = file;
  return Status(std::move(r));
}

std::string Status::to_string() const {
  if (is_ok()) return "OK";
  std::string s = description();
  if (!file().empty()) s += ": " + file();
  std::string codes = gen_code() ? std::to_string(gen_code()) : "";
  // Example: general code 21 with DOS 32 ends in " (21, DOS 32)"; a bare failure with general code
  // 0 ends in " (DOS 32)".
  if (os_code()) codes += (codes.empty() ? "DOS " : ", DOS ") + std::to_string(os_code());
  if (!codes.empty()) s += " (" + codes + ")";
  return s;
}

}  // namespace plat
