// The white list's REST searches and the flat file's refresh against an
// HTTPS server on loopback: each request byte for byte, the answers' values,
// the service's message, identifiers refused before a request, transfer
// failures, and GETPP's download, extraction and lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "business/web/flat_file.h"
#include "business/web/flat_fixture.h"
#include "business/web/web_fixture.h"
#include "business/web/white_list.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"

namespace biz::web_test {
namespace {

namespace fs = std::filesystem;
using web::GETFROMBL;
using web::GETPP;
using web::GETRFROMBL;
using xb::pl;
using xb::Value;

class WhiteList : public WebTest {
 protected:
  std::string get(const HttpsServer& s, const std::string& target) const {
    return "GET " + target + " HTTP/1.1\r\nHost: " + s.host() +
           "\r\nAccept: */*\r\nContent-Type: application/json, text/plain; charset=utf-8\r\n\r\n";
  }
  static std::vector<std::string> texts(const Value& v) {
    std::vector<std::string> out;
    for (const Value& i : v.items()) out.push_back(i.is_array() ? "[" + std::to_string(i.items().size()) + "]" : i.str_or("?"));
    return out;
  }
  const Value day_ = Value(xb::make_date(2026, 12, 16));
};

TEST_F(WhiteList, ByAccountGivesTheFirstSubjectsNip) {
  const std::string body = slurp(fixture("wl_by_account.json"));
  HttpsServer server(inst_.folder("srv"), {{200, body}}, {"--type", "application/json"});
  point("WEBWLURL", server.url("/"));
  const Value r = GETFROMBL(Value("61 1090-1014 0000 0712 1981 2874"), day_);
  EXPECT_EQ(server.request(1), get(server, "/api/search/bank-account/61109010140000071219812874?date=2026-12-16"));
  EXPECT_EQ(texts(r), (std::vector<std::string>{"5260250274", "", "16-12-2026 12:10:31", "kq3vs-8a1b2c3"}));
  EXPECT_EQ(slurp(inst_.file("BL_Result_R.txt")), body);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(WhiteList, ByNipGivesTheAccounts) {
  HttpsServer server(inst_.folder("srv"), {{200, slurp(fixture("wl_by_nip.json"))}}, {"--type", "application/json"});
  point("WEBWLURL", server.url());
  const Value r = GETRFROMBL(Value("526-025-02-74"), day_);
  EXPECT_EQ(server.request(1), get(server, "/api/search/nip/5260250274?date=2026-12-16"));
  ASSERT_EQ(r.items().size(), 4u);
  ASSERT_TRUE(r.items()[0].is_array());
  EXPECT_EQ(r.items()[0].items()[0].str(), "61109010140000071219812874");
  EXPECT_EQ(r.items()[0].items()[1].str(), "29105000997603123456789123");
  EXPECT_EQ(r.items()[2].str(), "16-12-2026 12:11:02");
  EXPECT_EQ(r.items()[3].str(), "kq3vt-9d8e7f6");
  EXPECT_TRUE(fs::exists(inst_.file("BL_Result_N.txt")));
}

TEST_F(WhiteList, AnAnswerWithoutResultGivesTheServicesMessage) {
  HttpsServer server(inst_.folder("srv"), {{400, slurp(fixture("wl_error.json"))}, {400, slurp(fixture("wl_code_only.json"))}},
                     {"--type", "application/json"});
  point("WEBWLURL", server.url());
  EXPECT_EQ(texts(GETRFROMBL(Value("5260250274"), day_)),
            (std::vector<std::string>{"[0]", pl("Pole 'nip' ma nieprawidłową długość. Wymagane 10 znaków (9)."), "", ""}));
  EXPECT_EQ(texts(GETFROMBL(Value("61109010140000071219812874"), day_)), (std::vector<std::string>{"", "WL-190", "", ""}));
  EXPECT_EQ(server.requests(), 2);
}

TEST_F(WhiteList, IdentifiersThatAreNotDigitsNeverReachARequest) {
  HttpsServer server(inst_.folder("srv"), {{200, "{}"}});
  point("WEBWLURL", server.url());
  for (const char* nip : {"52602502740", "526025027", "5260250274/../x", "PL5260250274", "5260250274?date=1"}) {
    const Value r = GETRFROMBL(Value(nip), day_);
    ASSERT_EQ(r.items().size(), 4u) << nip;
    EXPECT_EQ(r.items()[1].str(), pl("Niepoprawny numer do sprawdzenia na białej liście.")) << nip;
  }
  EXPECT_EQ(GETFROMBL(Value("6110901014000007121981287"), day_).items().size(), 4u);
  EXPECT_EQ(GETFROMBL(Value("61109010140000071219812874"), Value("2026-13-45")).items().size(), 4u);
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(WhiteList, TransferFailuresGiveAnEmptyArray) {
  point("WEBWLURL", "https://127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_TRUE(GETRFROMBL(Value("5260250274"), day_).items().empty());
  ASSERT_EQ(alerts_.size(), 1u);  // libcurl's own text
  EXPECT_NE(alerts_[0].find("127.0.0.1"), std::string::npos) << alerts_[0];
  {
    HttpsServer other_ca(inst_.folder("srv2"), {{200, slurp(fixture("wl_by_nip.json"))}}, {}, 2);
    point("WEBWLURL", other_ca.url());
    EXPECT_TRUE(GETRFROMBL(Value("5260250274"), day_).items().empty());
    EXPECT_EQ(alerts_.size(), 2u);
    EXPECT_FALSE(fs::exists(inst_.file("BL_Result_N.txt")));
  }
}

// The flat file served as the ministry's server does: the day's archive.
class FlatDownload : public WhiteList {
 protected:
  std::string folder() const { return inst_.instal("BL_PP"); }
  std::string pp(const std::string& name) const { return folder() + "/" + name; }
  const std::string digest_ = web::flat_digest("20261216", "5260250274", "61109010140000071219812874");
  std::string archive() {
    const std::string path = inst_.folder("day.7z");
    EXPECT_TRUE(write_7z(path, {{"20261216.json", flat_json({digest_, std::string(128, 'b')}, {std::string(128, 'c')})}}));
    return slurp(path);
  }
};

TEST_F(FlatDownload, GetppDownloadsExtractsAndSplitsTheDaysFile) {
  const std::string body = archive();
  fs::create_directories(folder());
  spit(pp("20261215.spc"), "old");  // another day's list goes
  HttpsServer server(inst_.folder("srv"), {{200, body}}, {"--type", "application/octet-stream"});
  point("WEBPPURL", server.url());
  EXPECT_TRUE(GETPP(day_));
  EXPECT_TRUE(alerts_.empty()) << alerts_[0];
  EXPECT_EQ(server.request(1), "GET /pliki/20261216.7z HTTP/1.1\r\nHost: " + server.host() + "\r\nAccept: */*\r\n\r\n");
  EXPECT_FALSE(fs::exists(pp("20261215.spc")));
  EXPECT_EQ(slurp(pp("20261216.7z")), body);
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), pl("Proszę czekać|Pobieranie pliku płaskiego|") + std::to_string(body.size()) + "|" +
                                  std::to_string(body.size()));
  const Value r = web::VERYPP(Value("5260250274"), Value("61109010140000071219812874"), day_);
  ASSERT_EQ(r.items().size(), 6u);
  EXPECT_EQ(r.items()[5].num_or(0), 1);

  // Both lists there: nothing downloaded again.
  EXPECT_TRUE(GETPP(day_));
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Plik płaski jest aktualny.")});
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(FlatDownload, EachFailingStepHasItsMessage) {
  struct Case {
    int status;
    std::string body;
    const char* message;
  } cases[] = {
      {404, "<html>Not Found</html>", "Błąd podczas pobierania pliku płaskiego."},
      {200, "not an archive", "Błąd podczas rozpakowania pliku płaskiego."},
      {200, "", "Błąd podczas rozpakowania pliku płaskiego."},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    HttpsServer server(inst_.folder("srv" + std::to_string(c.status) + std::to_string(c.body.size())), {{c.status, c.body}});
    point("WEBPPURL", server.url());
    EXPECT_FALSE(GETPP(day_)) << c.message;
    EXPECT_EQ(alerts_, std::vector<std::string>{pl(c.message)});
    EXPECT_FALSE(fs::exists(pp("20261216.spc")));
  }
  // A JSON without the lists.
  const std::string path = inst_.folder("bad.7z");
  ASSERT_TRUE(write_7z(path, {{"20261216.json", "{\"naglowek\": {}}"}}));
  alerts_.clear();
  HttpsServer server(inst_.folder("srv_bad"), {{200, slurp(path)}});
  point("WEBPPURL", server.url());
  EXPECT_FALSE(GETPP(day_));
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Błąd podczas odczytui skrótów podatników.")});
  // A closed port: libcurl's text, then the step's message.
  alerts_.clear();
  point("WEBPPURL", "https://127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_FALSE(GETPP(day_));
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[1], pl("Błąd podczas pobierania pliku płaskiego."));
}

TEST_F(FlatDownload, ASlowServerEndsByTheTimeOut) {
  HttpsServer server(inst_.folder("srv"), {{200, archive()}}, {"--delay", "6"});
  point("WEBPPURL", server.url());
  set_system("NETTIMEOUT", "N", Value(2));
  EXPECT_FALSE(GETPP(day_));
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_NE(alerts_[0].find("imed out"), std::string::npos) << alerts_[0];  // libcurl's own text
  EXPECT_EQ(alerts_[1], pl("Błąd podczas pobierania pliku płaskiego."));
  EXPECT_FALSE(fs::exists(pp("20261216.7z")));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 0) << "no partial file";
}

}  // namespace
}  // namespace biz::web_test
