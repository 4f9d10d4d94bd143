// The client base against an HTTPS server on loopback: each request byte for
// byte, the answer's values, the failures of the transfer told with
// libcurl's text, sessions ended once with the library left usable, and the
// progress box only for downloads.
#include "business/web/zevacurl.h"

#include <curl/curl.h>

#include "business/web/web_settings.h"
#include "platform/cp852.h"
#include "business/web/web_fixture.h"
#include "xbase/cp852.h"

namespace biz::web_test {
namespace {

using web::zevacurl;
using xb::pl;

class Zevacurl : public WebTest {
 protected:
  std::string run(zevacurl& c, const std::string& url, std::string_view body = {}) {
    c.cEndPointURL = url;
    EXPECT_TRUE(c.InitSession());
    return c.CurlExecute(body);
  }
};

TEST_F(Zevacurl, PostGoesOutByteForByteAndTheAnswerIsReadOnce) {
  const std::string answer =
      "<?xml version=\"1.0\"?><a><Nazwa>Kowalski &amp; Syn &amp;amp; &#x17B;ab&#261;</Nazwa>"
      "<Miasto>\xC5\x81\xC3\xB3\x64\xC5\xBA</Miasto></a>";
  HttpsServer server(inst_.folder("srv"), {{200, answer}});
  zevacurl c;
  c.InitHeader(2);
  ASSERT_TRUE(c.AddHeader("SOAPAction: urn:test/Akcja"));
  const std::string body = "<x>za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87</x>\n\r";
  EXPECT_EQ(run(c, server.url("/svc/path?q=1"), body), answer);
  EXPECT_TRUE(c.CurlOK());
  EXPECT_EQ(c.nStatus, 200);
  EXPECT_EQ(server.request(1), "POST /svc/path?q=1 HTTP/1.1\r\nHost: " + server.host() +
                                   "\r\nAccept: */*\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                   "SOAPAction: urn:test/Akcja\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
  // Entities decoded once after the value is taken, then CP852.
  EXPECT_EQ(c.GetInfo("<Nazwa>", "</Nazwa>"), pl("Kowalski & Syn &amp; Żabą"));
  EXPECT_EQ(c.GetInfo("<Miasto>", "</Miasto>"), pl("Łódź"));
  EXPECT_EQ(c.GetInfo("<Miasto>", "</Miasto>", false), "\xC5\x81\xC3\xB3\x64\xC5\xBA");
  EXPECT_EQ(c.GetInfo("<Brak>", "</Brak>"), "");
  EXPECT_EQ(c.GetInfo("<Nazwa>", "</Brak>"), "");
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(Zevacurl, GetWithTheJsonHeaderAndTheHeaderKinds) {
  HttpsServer server(inst_.folder("srv"), {{200, "{\"result\":{}}"}});
  zevacurl c;
  c.Method = 2;
  c.InitHeader(3);
  EXPECT_EQ(run(c, server.url("/api/search/nip/1234563218?date=2026-12-16")), "{\"result\":{}}");
  EXPECT_EQ(server.request(1), "GET /api/search/nip/1234563218?date=2026-12-16 HTTP/1.1\r\nHost: " + server.host() +
                                   "\r\nAccept: */*\r\nContent-Type: application/json, text/plain; charset=utf-8"
                                   "\r\n\r\n");
  const std::pair<int, const char*> kinds[] = {{1, "Content-Type: application/soap+xml; charset=utf-8"},
                                               {2, "Content-Type: text/xml; charset=utf-8"},
                                               {3, "Content-Type: application/json, text/plain; charset=utf-8"}};
  for (const auto& [kind, line] : kinds) {
    c.AddHeader("Sid: x");
    c.InitHeader(kind);
    EXPECT_EQ(c.aHeader, std::vector<std::string>{line}) << kind;
    EXPECT_EQ(c.nFlag, kind);
  }
  for (const char* bad : {"A: b\r\nHost: evil", "A: b\nC: d"}) {
    c.InitHeader(2);
    EXPECT_FALSE(c.AddHeader(std::string(bad))) << bad;
  }
  EXPECT_FALSE(c.AddHeader(std::string("A: \0b", 5)));
  EXPECT_EQ(c.aHeader.size(), 1u);
}

TEST_F(Zevacurl, AnErrorStatusKeepsTheServicesAnswer) {
  const std::string fault = "<soap:Fault><faultstring>INVALID_INPUT</faultstring></soap:Fault>";
  HttpsServer server(inst_.folder("srv"), {{500, fault}});
  zevacurl c;
  c.InitHeader(2);
  EXPECT_EQ(run(c, server.url("/vies"), "<x/>"), fault);
  EXPECT_EQ(c.nStatus, 500);
  EXPECT_EQ(c.Error, 0);
  EXPECT_EQ(c.GetInfo("<faultstring>", "</faultstring>"), "INVALID_INPUT");
  EXPECT_TRUE(alerts_.empty());
}

// Each failure of the transfer: the code, libcurl's text in ErrorMsg and in
// a message box, no answer, and the session ended.
TEST_F(Zevacurl, TransferFailuresAreToldWithLibcurlsText) {
  HttpsServer other_ca(inst_.folder("srv2"), {{200, "<ok/>"}}, {}, 2);
  HttpsServer slow(inst_.folder("srv3"), {{200, "<ok/>"}}, {"--delay", "5"});
  struct Case {
    const char* what;
    std::string url;
    long timeout;
    long code;
  } cases[] = {
      {"certificate of another CA", other_ca.url("/svc"), 0, CURLE_PEER_FAILED_VERIFICATION},
      {"closed port", "https://127.0.0.1:" + std::to_string(closed_port()) + "/svc", 0, CURLE_COULDNT_CONNECT},
      {"slow server", slow.url("/svc"), 1, CURLE_OPERATION_TIMEDOUT},
  };
  for (const Case& k : cases) {
    alerts_.clear();
    zevacurl c;
    c.InitHeader(2);
    c.nTimeout = k.timeout;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(run(c, k.url, "<x/>"), "") << k.what;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4)) << k.what;
    EXPECT_EQ(c.Error, k.code) << k.what;
    EXPECT_FALSE(c.CurlOK()) << k.what;
    EXPECT_EQ(c.cResp, "") << k.what;
    EXPECT_FALSE(c.ErrorMsg.empty()) << k.what;
    EXPECT_EQ(alerts_, std::vector<std::string>{c.ErrorMsg}) << k.what;
    EXPECT_FALSE(c.hCurl) << k.what;
  }
  // The other CA's server never saw a request: the client stopped at its certificate.
  EXPECT_EQ(other_ca.requests(), 0);
  // The installation's total time-out bounds a client without its own.
  set_system("NETTIMEOUT", "N", xb::Value(1));
  zevacurl c;
  c.InitHeader(2);
  EXPECT_EQ(run(c, slow.url("/svc"), "<x/>"), "");
  EXPECT_EQ(c.Error, CURLE_OPERATION_TIMEDOUT);
}

// The session's handle is released once; the library stays usable, so the
// same client and a new one run further requests.
TEST_F(Zevacurl, SessionsEndOnceAndTheLibraryStaysUsable) {
  HttpsServer server(inst_.folder("srv"), {{200, "<a>1</a>"}, {200, "<a>2</a>"}, {200, "<a>3</a>"}});
  zevacurl c;
  EXPECT_FALSE(c.EndSession());
  c.InitHeader(2);
  EXPECT_EQ(run(c, server.url("/1"), "<x/>"), "<a>1</a>");
  EXPECT_FALSE(c.hCurl);
  EXPECT_FALSE(c.EndSession());
  EXPECT_EQ(c.CurlExecute("<x/>"), "");  // no session: nothing sent
  EXPECT_EQ(run(c, server.url("/2"), "<x/>"), "<a>2</a>");
  zevacurl d;
  d.InitHeader(2);
  EXPECT_EQ(run(d, server.url("/3"), "<x/>"), "<a>3</a>");
  EXPECT_EQ(server.requests(), 3);
  ASSERT_TRUE(d.InitSession());
  EXPECT_TRUE(d.EndSession());
  EXPECT_FALSE(d.EndSession());
}

// The progress box shows only for a client that downloads, with the title
// and text of the flat file, the last one at the whole size.
TEST_F(Zevacurl, ProgressBoxOnlyForDownloads) {
  const std::string big(3 << 20, 'x');
  HttpsServer server(inst_.folder("srv"), {{200, big}}, {"--type", "application/octet-stream"});
  zevacurl plain;
  plain.Method = 2;
  EXPECT_EQ(run(plain, server.url("/pliki/20261216.7z")).size(), big.size());
  EXPECT_TRUE(progress_.empty());
  zevacurl download;
  download.Method = 2;
  download.bProgress = true;
  std::string sunk;
  download.fSink = [&sunk](std::string_view part) {
    sunk.append(part);
    return true;
  };
  EXPECT_EQ(run(download, server.url("/pliki/20261216.7z")), "");
  EXPECT_TRUE(download.CurlOK());
  EXPECT_EQ(sunk.size(), big.size());
  ASSERT_FALSE(progress_.empty());
  const std::string size = std::to_string(big.size());
  EXPECT_EQ(progress_.back(), pl("Proszę czekać|Pobieranie pliku płaskiego|") + size + "|" + size);
  // A sink that refuses ends the transfer as a failure.
  zevacurl refused;
  refused.Method = 2;
  refused.fSink = [](std::string_view) { return false; };
  EXPECT_EQ(run(refused, server.url("/pliki/20261216.7z")), "");
  EXPECT_EQ(refused.Error, CURLE_WRITE_ERROR);
}

TEST_F(Zevacurl, EndpointsAreHttpsUrlsWithoutCredentials) {
  struct Case {
    const char* value;
    bool ftp;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"https://127.0.0.1:8443/svc", false, "https://127.0.0.1:8443/svc"},
      {"https://example.com/a/b?c=d", false, "https://example.com/a/b?c=d"},
      {"http://example.com/svc", false, nullptr},
      {"https://user:pass@example.com/svc", false, nullptr},
      {"https://user@example.com/svc", false, nullptr},
      {"file:///etc/passwd", false, nullptr},
      {"ftp://example.com/pub/", false, nullptr},
      {"ftp://example.com/pub/", true, "ftp://example.com/pub/"},
      {"ftps://example.com/pub/", true, "ftps://example.com/pub/"},
      {"https://example.com/", true, nullptr},
      {"", false, nullptr},
  };
  for (const Case& k : cases) {
    point("WEBIDOURL", k.value);
    const auto got = web::endpoint(web::kShopUrl, k.ftp);
    if (k.url) EXPECT_EQ(got.value_or("(refused)"), k.url) << k.value;
    else EXPECT_FALSE(got) << k.value;
  }
  // A default is kept while the setting is empty.
  EXPECT_EQ(web::endpoint(web::kViesUrl).value_or(""),
            "https://ec.europa.eu/taxation_customs/vies/services/checkVatService");
}

}  // namespace
}  // namespace biz::web_test
