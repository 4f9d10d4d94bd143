/*
 * Brings up libcurl once per process and gives out easy handles preset with timeouts and peer and
 * host verification from the shared settings. It also checks a host before building a URL from
 * scheme, host, port and path. A process-wide flag tells whether the library is up, and only the
 * Library that started it cleans it up and clears the flag.
 */
#include "platform/net/net.h"

#include <memory>

namespace plat::net {
namespace {

bool& library_up() {
  static bool up = false;
  return up;
}

struct UrlHandle {
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
};

bool host_name_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

bool ipv6_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

Settings& settings() {
  static Settings s;
  return s;
}

// When the library is already up, this object reports success without owning it, so its
// destruction leaves the library running.
Library::Library() {
  if (library_up()) {
    ok_ = true;
    return;
  }
  ok_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  owner_ = ok_;
  library_up() = ok_;
}

Library::~Library() {
  if (!owner_) return;
  curl_global_cleanup();
  library_up() = false;
}

bool ensure_library() {
  if (library_up()) return true;
  // Created on the first call that finds the library down, it keeps the library up until the
  // process ends.
  static Library run_long;
  return run_long.ok();
}

Easy::Easy() {
  if (!ensure_library()) return;
  h_ = curl_easy_init();
  if (!h_) return;
  const Settings& s = settings();
  curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
  // A setting of zero or less falls back to 30 seconds to connect and 300 seconds in all.
  curl_easy_setopt(h_, CURLOPT_CONNECTTIMEOUT, s.connect_timeout_s > 0 ? s.connect_timeout_s : 30L);
  curl_easy_setopt(h_, CURLOPT_TIMEOUT, s.total_timeout_s > 0 ? s.total_timeout_s : 300L);
  curl_easy_setopt(h_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!s.ca_bundle.empty()) curl_easy_setopt(h_, CURLOPT_CAINFO, s.ca_bundle.c_str());
}

Easy::~Easy() {
  if (h_) curl_easy_cleanup(h_);
}

bool valid_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
    for (unsigned char c : host)
      if (!ipv6_char(c)) return false;
    // Brackets around text that holds no colon, such as "[1.2]", are refused.
    return host.find(':') != std::string_view::npos;
  }
  if (host.find(':') != std::string_view::npos) {
    for (unsigned char c : host)
      if (!ipv6_char(c)) return false;
    return true;
  }
  // Names may not start with a dot or a hyphen, and every byte must be a letter, digit, dot,
  // hyphen or underscore.
  if (host.front() == '.' || host.front() == '-') return false;
  for (unsigned char c : host)
    if (!host_name_char(c)) return false;
  return true;
}

std::optional<std::string> build_url(std::string_view scheme, std::string_view host, int port,
                                     std::string_view path) {
  if (!valid_host(host) || port < 1 || port > 65535) return std::nullopt;
  std::string h(host);
  // A bare IPv6 address gets its brackets here, so "::1" on port 8080 becomes the host "[::1]".
  if (h.find(':') != std::string::npos && h.front() != '[') h = "[" + h + "]";
  UrlHandle u;
  if (!u.h) return std::nullopt;
  const std::string sch(scheme), prt = std::to_string(port), pth(path);
  if (curl_url_set(u.h, CURLUPART_SCHEME, sch.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(u.h, CURLUPART_HOST, h.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(u.h, CURLUPART_PORT, prt.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // The path is URL-encoded by curl, and an empty one is not set at all.
  if (!pth.empty() && curl_url_set(u.h, CURLUPART_PATH, pth.c_str(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  char* out = nullptr;
  if (curl_url_get(u.h, CURLUPART_URL, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string url(out);
  curl_free(out);
  return url;
}

}  // namespace plat::net
