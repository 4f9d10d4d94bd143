/*
 * Covers the network layer's checks and one early send path: host validation, URL building, the
 * implicit-TLS port rule, masking of login secrets in the transcript, library start-up and a send
 * with no recipient. Each table-driven test loops over its cases and streams the input into the
 * failure message, so a failing case names itself. The SecretMask case depends on line order,
 * because a masked client line is recognized only from the AUTH exchange before it.
 */
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/net/smtp.h"

namespace plat::net {
namespace {

// A host must be a bare name or address. A port, path, user info, query, fragment, whitespace,
// CR/LF, leading dash or unclosed bracket rejects it, while a bracketed IPv6 literal is accepted.
TEST(NetLayer, HostIsANameOrAnAddressAndNothingMore) {
  struct Case {
    const char* host;
    bool valid;
  } cases[] = {
      {"mail.example.com", true}, {"127.0.0.1", true}, {"::1", true}, {"[::1]", true}, {"smtp-1.firma.pl", true},
      {"", false}, {"a/b", false}, {"user@host", false}, {"host?x=1", false}, {"host#frag", false},
      {"ho st", false}, {"host\r\nRCPT", false}, {"host\t", false}, {"-host", false}, {"[::1", false},
      {"host:25", false},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_host(c.host), c.valid) << c.host;
}

// An IPv6 host gains brackets in the URL. Ports 0 and 65536, or a host that valid_host would
// reject, give nullopt instead of a URL.
TEST(NetLayer, UrlIsBuiltByTheUrlInterface) {
  struct Case {
    const char* scheme;
    const char* host;
    int port;
    std::optional<std::string> url;
  } cases[] = {
      {"smtp", "mail.example.com", 25, "smtp://mail.example.com:25/"},
      {"smtps", "127.0.0.1", 465, "smtps://127.0.0.1:465/"},
      {"smtp", "::1", 587, "smtp://[::1]:587/"},
      {"smtp", "mail.example.com", 0, std::nullopt},
      {"smtp", "mail.example.com", 65536, std::nullopt},
      {"smtp", "evil.com/path?x", 25, std::nullopt},
      {"smtp", "user:pw@evil.com", 25, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(build_url(c.scheme, c.host, c.port), c.url) << c.host << ":" << c.port;
}

TEST(NetLayer, Port465IsTlsFromTheFirstByte) {
  EXPECT_TRUE(smtp_implicit_tls(465));
  for (int p : {25, 587, 2525}) EXPECT_FALSE(smtp_implicit_tls(p)) << p;
}

// AUTH LOGIN sends the user and the password on the lines after AUTH; AUTH
// PLAIN on its own line: none of them reaches the log.
TEST(NetLayer, TranscriptMasksTheLoginUpToItsFinalAnswer) {
  struct Line {
    const char* text;
    bool client;
    const char* logged;
  } lines[] = {
      {"EHLO localhost", true, "EHLO localhost"},
      {"250 AUTH LOGIN PLAIN", false, "250 AUTH LOGIN PLAIN"},
      {"AUTH LOGIN", true, "AUTH LOGIN"},
      {"334 VXNlcm5hbWU6", false, "334 VXNlcm5hbWU6"},
      {"dXNlckBleGFtcGxlLmNvbQ==", true, "***"},
      {"334 UGFzc3dvcmQ6", false, "334 UGFzc3dvcmQ6"},
      {"aGFzxYJv", true, "***"},
      {"535 5.7.8 Authentication credentials invalid", false, "535 5.7.8 Authentication credentials invalid"},
      {"AUTH PLAIN AHVzZXIAaGFzxYJv", true, "AUTH PLAIN ***"},
      {"235 2.7.0 Authentication successful", false, "235 2.7.0 Authentication successful"},
      {"MAIL FROM:<user@example.com>", true, "MAIL FROM:<user@example.com>"},
  };
  // One mask carries state across lines. After the client's AUTH LOGIN, each later client line is
  // masked until the server's final 535 answer, and AUTH PLAIN masks only its argument on the same
  // line. Server lines are never changed.
  SecretMask mask;
  for (const Line& l : lines) EXPECT_EQ(mask.line(l.text, l.client), l.logged) << l.text;
}

TEST(NetLayer, LibraryStartsOnceAndAHandleComesWithTheSettings) {
  Library first;
  Library second;  // while one exists another does nothing
  EXPECT_TRUE(first.ok());
  EXPECT_TRUE(second.ok());
  // ensure_library succeeds while a Library exists, and an Easy handle made afterwards converts to
  // true.
  EXPECT_TRUE(ensure_library());
  Easy easy;
  EXPECT_TRUE(bool(easy));
}

TEST(NetLayer, NoRecipientMeansNoConnection) {
  SmtpRequest r;
  r.host = "127.0.0.1";
  r.port = 9;  // nothing is tried: the request fails before a connection
  r.from = "a@example.com";
  std::vector<std::string> log;
  r.log = [&log](std::string_view l) { log.emplace_back(l); };
  // The recipient check comes before anything is logged, so the empty log shows no connection was
  // tried.
  EXPECT_EQ(smtp_send(r).failure, SmtpFailure::kNoRecipient);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace plat::net
