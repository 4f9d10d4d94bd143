/*
 * Sends one message by setting up a single libcurl easy handle and running it once. smtp_send
 * checks the recipients and builds the URL, then has libcurl pull the message through read_message
 * from an Upload cursor. When a log is given, on_debug passes header lines to trace_lines and
 * counts message bytes in a Trace. The Trace's SecretMask keeps its state across callbacks, so
 * masking started by an AUTH line lasts until a server reply other than 334. Afterwards failure_of
 * turns libcurl's code and the last reply into an SmtpFailure.
 */
#include "platform/net/smtp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/net/net.h"

namespace plat::net {
namespace {

// Cursor over the message for the read callback; pos counts the bytes already handed to libcurl.
struct Upload {
  const std::string* text;
  size_t pos = 0;
};

// Copies at most size*n bytes; at the end of the text it returns 0, which libcurl takes as the end
// of the upload. For example, 10000 bytes with 4096 of room come out as 4096, 4096, 1808, then 0.
size_t read_message(char* buf, size_t size, size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  const size_t room = size * n;
  const size_t left = u->text->size() - u->pos;
  const size_t k = std::min(room, left);
  std::memcpy(buf, u->text->data() + u->pos, k);
  u->pos += k;
  return k;
}

struct Trace {
  const SmtpRequest* r;
  SecretMask mask;
  size_t sent = 0;
};

// Each non-empty line of a chunk, ending LF or CR LF, is logged with "> " for the client or "< "
// for the server, after passing through the mask.
void trace_lines(Trace& t, std::string_view data, bool client) {
  while (!data.empty()) {
    size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) t.r->log((client ? "> " : "< ") + t.mask.line(line, client));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
}

// Only command and reply lines are logged; message bytes (DATA_OUT) are only counted. libcurl
// requires a debug callback to return 0.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Trace*>(user);
  if (type == CURLINFO_HEADER_OUT) trace_lines(*t, std::string_view(data, size), true);
  else if (type == CURLINFO_HEADER_IN) trace_lines(*t, std::string_view(data, size), false);
  else if (type == CURLINFO_DATA_OUT) t->sent += size;
  return 0;
}

// p must already be upper case, because only s is folded: "auth plain" matches "AUTH ".
bool starts_with_ci(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != p[i]) return false;
  return true;
}

// An unlisted code becomes kRefused when the server's last reply was 400 or higher (550 for a
// refused recipient, for example), else kOther.
SmtpFailure failure_of(CURLcode c, long reply) {
  switch (c) {
    case CURLE_OK: return SmtpFailure::kNone;
    case CURLE_URL_MALFORMAT: return SmtpFailure::kBadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return SmtpFailure::kConnect;
    case CURLE_OPERATION_TIMEDOUT: return SmtpFailure::kTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return SmtpFailure::kTls;
    case CURLE_LOGIN_DENIED: return SmtpFailure::kAuth;
    default: return reply >= 400 ? SmtpFailure::kRefused : SmtpFailure::kOther;
  }
}

// Frees the recipient list when smtp_send returns, after the transfer that reads it.
struct Recipients {
  curl_slist* list = nullptr;
  ~Recipients() { curl_slist_free_all(list); }
};

}  // namespace

// "AUTH PLAIN abc" is logged as "AUTH PLAIN ***". "AUTH LOGIN" has no second space, so it stays
// whole, and the client lines after it become "***".
std::string SecretMask::line(std::string_view text, bool client) {
  if (client) {
    if (starts_with_ci(text, "AUTH ")) {
      in_auth_ = true;
      // The mechanism stays readable; an initial answer does not.
      size_t mech_end = text.find(' ', 5);
      return std::string(text.substr(0, mech_end)) + (mech_end == std::string_view::npos ? "" : " ***");
    }
    if (in_auth_) return "***";
    return std::string(text);
  }
  // A 334 challenge keeps masking on; any other server line ends it.
  if (in_auth_ && !(text.size() >= 3 && text.substr(0, 3) == "334")) in_auth_ = false;
  return std::string(text);
}

bool smtp_implicit_tls(int port) { return port == 465; }

SmtpResult smtp_send(const SmtpRequest& r) {
  SmtpResult res;
  if (r.recipients.empty()) {
    res.failure = SmtpFailure::kNoRecipient;
    return res;
  }
  const int port = r.port == 0 ? 25 : r.port;
  std::optional<std::string> url = build_url(r.implicit_tls ? "smtps" : "smtp", r.host, port);
  if (!url) {
    res.failure = SmtpFailure::kBadAddress;
    return res;
  }
  Easy easy;
  if (!easy) {
    res.failure = SmtpFailure::kOther;
    res.detail = "libcurl could not start";
    return res;
  }
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url->c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Without implicit TLS, CURLUSESSL_ALL makes the transfer fail when the server has no STARTTLS,
  // while CURLUSESSL_TRY goes on in plain text.
  if (!r.implicit_tls) curl_easy_setopt(h, CURLOPT_USE_SSL, long(r.require_tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  if (!r.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, r.password.c_str());
  }
  // Envelope addresses are given to libcurl in angle brackets. from and rcpt must stay alive until
  // curl_easy_perform returns.
  const std::string from = "<" + r.from + ">";
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  Recipients rcpt;
  for (const std::string& a : r.recipients) rcpt.list = curl_slist_append(rcpt.list, ("<" + a + ">").c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.list);
  Upload up{&r.message};
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_message);
  curl_easy_setopt(h, CURLOPT_READDATA, &up);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // libcurl writes to error, up and trace during curl_easy_perform, so they live on this stack
  // frame until the transfer ends.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  Trace trace{&r, SecretMask(), 0};
  if (r.log) {
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }
  const CURLcode c = curl_easy_perform(h);
  // The reply code is read even after a failure, so failure_of can tell a refusal from other
  // errors.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &res.reply);
  res.failure = failure_of(c, res.reply);
  // libcurl's detailed message is used when it wrote one; if not, the generic text for the code is
  // used.
  if (c != CURLE_OK) res.detail = error[0] ? error : curl_easy_strerror(c);
  if (r.log) {
    r.log("  (" + std::to_string(trace.sent) + " bytes of message sent)");
    if (!res.detail.empty()) r.log("  " + res.detail);
  }
  return res;
}

}  // namespace plat::net
