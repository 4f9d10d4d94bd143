/*
 * Reads the installation-wide mail and network settings from system parameters; each falls back to
 * a fixed default when its stored value is out of form. keep_from_others tightens the rights of
 * files holding secrets. xor_key and DBLCODEPASSWD call mail_key and mail_mask on every
 * scrambling.
 */
#include "business/mail/mail_settings.h"

#include "business/mail/mail_params.h"
#include "frame/param_store.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/net/net.h"
#include "platform/paths.h"

namespace biz {
namespace {

using xb::Value;

Value parameter(const char* name, const char* type, const Value& dflt) {
  return frame::system_parameter(name, "0", type, dflt);
}

}  // namespace

std::string mail_key() {
  std::string k = parameter("MAILKEY", "C", Value(kDefaultMailKey)).str_or();
  // Any other length, empty included, gives the default key.
  return k.size() == 20 ? k : std::string(kDefaultMailKey);
}

int mail_mask() {
  const double m = parameter("MAILMASK", "N", Value(kDefaultMailMask)).num_or(kDefaultMailMask);
  // Outside 128-255 the default is used; a fraction is cut, e.g. 200.7 becomes 200.
  return m >= 128 && m <= 255 ? int(m) : kDefaultMailMask;
}

bool mail_requires_tls() { return parameter("MAILTLS", "L", Value(false)).bool_or(false); }

std::string mail_log_path() {
  std::string p = parameter("MAILLOG", "C", Value("\\QZ\\INSTAL\\ZEVAMAIL.LOG")).str_or();
  return p.empty() ? std::string("\\QZ\\INSTAL\\ZEVAMAIL.LOG") : p;
}

void apply_net_settings() {
  plat::net::Settings& s = plat::net::settings();
  s.connect_timeout_s = long(parameter("NETCONNTO", "N", Value(30)).num_or(30));
  s.total_timeout_s = long(parameter("NETTIMEOUT", "N", Value(300)).num_or(300));
  const std::string bundle = parameter("NETCABUND", "C", Value("")).str_or();
  s.ca_bundle = bundle.empty() ? std::string() : plat::resolve(bundle);
}

void keep_from_others(const std::string& program_path) {
  const std::string path = plat::resolve(program_path);
  plat::FileInfo info;
  // Nothing is done when the file cannot be examined or others already have no rights.
  if (!plat::fs().stat(path, &info).is_ok() || (info.mode & 07) == 0) return;
  std::unique_ptr<plat::File> f;
  // Mode & 0770 clears the others' bits along with setuid, setgid and sticky, e.g. 0644 becomes
  // 0640.
  if (!plat::fs().open(path, plat::OpenMode::kReadWrite, &f).is_ok()) return;
  (void)f->set_mode(info.mode & 0770);  // a file left readable stays as it was: nothing more to do
}

}  // namespace biz
