// Sending one message by SMTP through the network layer (net.h).
//
// Connection: with `implicit_tls` (the port 465, smtp_implicit_tls) TLS
// from the first byte (smtps); else the connection starts plain and
// switches to TLS by STARTTLS whenever the server offers it; with
// `require_tls` a server without STARTTLS is refused before anything is
// sent.  Certificate
// and host are verified in every case.
//
// Authentication: with a user, libcurl logs in with a mechanism the server
// offers (PLAIN, LOGIN ...); the password is given as UTF-8.
//
// Transcript: every command line of the client and reply line of the
// server goes to `log` as it passes, the message itself only as its size.
// From the client's AUTH line up to the server's final answer to it (235,
// 535 or another code that is not the 334 challenge) client lines are
// masked: AUTH LOGIN sends the user and the password on later lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::net {

struct SmtpRequest {
  std::string host;  // host name or IP literal (valid_host)
  int port = 25;     // 0 counts as 25
  bool implicit_tls = false;
  bool require_tls = false;
  std::string user, password;  // password in UTF-8; no user: no login
  std::string from;            // envelope sender
  std::vector<std::string> recipients;
  std::string message;  // the whole message, lines ending CR LF
  std::function<void(std::string_view line)> log;
};

enum class SmtpFailure {
  kNone, kBadAddress, kNoRecipient, kConnect, kTimeout, kTls, kAuth, kRefused, kOther,
};

struct SmtpResult {
  SmtpFailure failure = SmtpFailure::kNone;
  long reply = 0;      // the server's last reply code
  std::string detail;  // libcurl's description of the failure (ASCII)
  bool ok() const { return failure == SmtpFailure::kNone; }
};

SmtpResult smtp_send(const SmtpRequest& r);

// Whether SMTP on `port` is TLS from the first byte (465).
bool smtp_implicit_tls(int port);

// The masking of the transcript, line by line (public for its tests).
class SecretMask {
 public:
  // The line as it may be logged; `client` tells the direction.
  std::string line(std::string_view text, bool client);

 private:
  bool in_auth_ = false;
};

}  // namespace plat::net
