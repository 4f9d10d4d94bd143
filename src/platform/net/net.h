// The program's one network layer, on libcurl.  Every request of the
// program (mail today, the web-service clients later) goes through here.
//
// Library: libcurl is initialised once when the program starts (a `Library`
// object in the program's entry) and cleaned up once when it ends; a test
// program without one gets a run-long one at its first request.
//
// Requests: one easy handle per request, created and cleaned up inside the
// call (`Easy`), never shared.  Certificate and host are always verified;
// the trusted CAs are the system store unless the settings name a bundle.
// The connect and total time-outs bound every request.
//
// Addresses: a host is a host name or an IP literal only (hosts.h) and the
// URL is built by libcurl's URL interface, so no text of a setting can add
// a user, a path, a query or a second host to it.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace plat::net {

// Settings of the layer, the same for every request: the layer above fills
// them from the installation's parameters.
struct Settings {
  long connect_timeout_s = 30;
  long total_timeout_s = 300;
  std::string ca_bundle;  // host path of a PEM file of trusted CAs; empty: the system store
};
Settings& settings();

// curl_global_init / curl_global_cleanup, once each.  A second object while
// one exists does nothing.
class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ok() const { return ok_; }

 private:
  bool owner_ = false;
  bool ok_ = false;
};
// Makes sure the library is initialised (a run-long Library when the
// program made none); false when libcurl could not start.
bool ensure_library();

// One easy handle, cleaned up with the object.  The common options are set:
// no signals, the time-outs, verification and the CA bundle.
class Easy {
 public:
  Easy();
  ~Easy();
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  CURL* get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  CURL* h_ = nullptr;
};

// Whether `host` is a host name, an IPv4 literal or an IPv6 literal (with
// or without brackets): nothing that could change what the URL names.
bool valid_host(std::string_view host);
// "scheme://host:port/path" built by libcurl's URL interface; nullopt when
// the host is not valid or the port is outside 1-65535.
std::optional<std::string> build_url(std::string_view scheme, std::string_view host, int port,
                                     std::string_view path = {});

}  // namespace plat::net
