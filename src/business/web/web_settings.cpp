/*
 * Reads the web services' settings and credentials and checks a service address before it is used.
 * endpoint parses the configured address with libcurl's URL API. It accepts only the allowed
 * scheme, rejects any user name or password in the address, and requires a valid host. It then
 * returns the address as curl rebuilds it. credential prefers a memory variable and otherwise
 * reads the system parameter.
 */
#include "business/web/web_settings.h"

#include <curl/curl.h>

#include "business/mail/mail_settings.h"
#include "business/web/web_text.h"
#include "frame/param_store.h"
#include "platform/net/net.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"

namespace biz::web {
namespace {

struct UrlHandle {
  // curl_url can return null; endpoint checks for that before using the handle.
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
  UrlHandle() = default;
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;
};

bool has_part(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  // A part that is present but empty counts as absent.
  const bool has = curl_url_get(u, part, &out, 0) == CURLUE_OK && out && *out;
  curl_free(out);
  return has;
}

std::optional<std::string> part(CURLU* u, CURLUPart p) {
  char* out = nullptr;
  if (curl_url_get(u, p, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string s(out);
  curl_free(out);
  return s;
}

}  // namespace

std::string text_setting(const char* name, const char* dflt) {
  std::string v = frame::system_parameter(name, "0", "C", xb::Value(dflt)).str_or();
  // A stored empty value also falls back to the default.
  return v.empty() ? std::string(dflt) : v;
}

std::optional<std::string> endpoint(const EndpointSetting& e, bool ftp) {
  apply_net_settings();
  const std::string text = text_setting(e.name, e.dflt);
  if (text.empty()) return std::nullopt;
  UrlHandle u;
  if (!u.h || curl_url_set(u.h, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  const std::optional<std::string> scheme = part(u.h, CURLUPART_SCHEME);
  const bool allowed = ftp ? (scheme == "ftp" || scheme == "ftps") : scheme == "https";
  if (!allowed || has_part(u.h, CURLUPART_USER) || has_part(u.h, CURLUPART_PASSWORD)) return std::nullopt;
  const std::optional<std::string> host = part(u.h, CURLUPART_HOST);
  if (!host || !plat::net::valid_host(*host)) return std::nullopt;
  return part(u.h, CURLUPART_URL);
}

std::optional<std::string> endpoint_or_tell(const EndpointSetting& e, bool ftp) {
  std::optional<std::string> url = endpoint(e, ftp);
  if (!url) show(xb::pl("Brak poprawnego adresu usługi w parametrze ") + e.name + ".");
  return url;
}

bool valid_token(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
          c == '='))
      return false;
  return true;
}

std::string credential(const char* name) {
  if (const xb::Value* v = xb::memvar::find(name); v && v->is_str()) return v->str();
  std::string value = frame::system_parameter(name, "0", "C", xb::Value("")).str_or();
  // Only a non-empty value read from the parameter file triggers keep_from_others on that file.
  if (!value.empty()) keep_from_others(frame::kParValFile);
  return value;
}

std::string bir_user_key(bool* production) {
  std::string key = credential("GUSLOG");
  *production = !key.empty();
  if (key.empty()) key = text_setting(kBirTestKeySetting, kBirTestKey);
  return key;
}

}  // namespace biz::web
