// The online shop's API against an HTTPS server on loopback: the client and
// order requests byte for byte, the key of the day, the client's record read
// with the calling module's table of tags, the shop's error code, missing
// credentials and an unknown kind, and the request files masked.
#include <gtest/gtest.h>

#include <filesystem>

#include "business/web/shop.h"
#include "business/web/web_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"

namespace biz::web_test {
namespace {

using web::GETIDOCLIENT;
using web::GETIDOORDER;
using web::GETIDOSELL;
using xb::pl;
using xb::Value;

// Lines of a request, each ended by a line feed and a carriage return.
std::string lines(std::initializer_list<const char*> ls) {
  std::string s;
  for (const char* l : ls) s += std::string(l) + "\n\r";
  return s;
}

const char kHead[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"%s\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

std::string head(const char* ns) {
  char buf[600];
  std::snprintf(buf, sizeof buf, kHead, ns);
  return lines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", buf, "<SOAP-ENV:Body>"});
}

std::string client_request(const std::string& login, const std::string& key, const std::string& n) {
  return head("ApiClients") +
         lines({"<ns1:getClients>", "<getClientsRequest xsi:type=\"ns1:getClientsRequestType\">",
                "<authenticate xsi:type=\"ns1:authenticateType\">"}) +
         "<system_key xsi:type=\"xsd:string\">" + key + "</system_key>\n\r" +
         "<system_login xsi:type=\"xsd:string\">" + login + "</system_login>\n\r" +
         lines({"</authenticate>", "<params xsi:type=\"ns1:paramsType\">", "<clients xsi:type=\"ns1:clientsData\">",
                "<client_numbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:clientNumberType\">"}) +
         "<item xsi:type=\"xsd:int\">" + n + "</item>\n\r" +
         lines({"</client_numbers>", "</clients>", "<results_page xsi:type=\"xsd:int\">0</results_page>",
                "<results_limit xsi:type=\"xsd:int\">1</results_limit>", "</params>", "</getClientsRequest>",
                "</ns1:getClients>", "</SOAP-ENV:Body>", "</SOAP-ENV:Envelope>"});
}

std::string order_request(const std::string& login, const std::string& key, const std::string& n) {
  return head("ApiOrders") +
         lines({"<ns1:get>", "<get xsi:type=\"ns1:requestType\">", "<authenticate xsi:type=\"ns1:authenticateType\">"}) +
         "<userLogin xsi:type=\"xsd:string\">" + login + "</userLogin>\n\r" +
         "<authenticateKey xsi:type=\"xsd:string\">" + key + "</authenticateKey>\n\r" +
         lines({"</authenticate>", "<params xsi:type=\"ns1:paramsType\">",
                "<ordersSerialNumbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:ordersSerialNumbersType\">"}) +
         "<item xsi:type=\"xsd:int\">" + n + "</item>\n\r" +
         lines({"</ordersSerialNumbers>", "<resultsPage xsi:type=\"xsd:int\">0</resultsPage>",
                "<resultsLimit xsi:type=\"xsd:int\">12</resultsLimit>", "</params>", "</get>", "</ns1:get>",
                "</SOAP-ENV:Body>", "</SOAP-ENV:Envelope>"});
}

class Shop : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    xb::memvar::make_public("IDOLOG") = Value("sklep&jan");
    xb::memvar::make_public("IDOPSW") = Value(pl("tajne hasło"));
  }
  void TearDown() override {
    for (const char* n : {"IDOLOG", "IDOPSW", "AKL_IDO", "AKL_LEN", "IDO_ERRCODE", "IDO_ERRSTR"}) xb::memvar::release(n);
  }
  std::string post(const HttpsServer& s, const std::string& gate, const std::string& body) const {
    return "POST /api/?gate=" + gate + " HTTP/1.1\r\nHost: " + s.host() +
           "\r\nAccept: */*\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  static void client_table() {
    std::vector<Value> tags;
    for (const char* t : {"client_id", "client_login", "client_email", "client_firstname", "client_lastname",
                          "faultCode", "faultString"})
      tags.emplace_back(t);
    xb::memvar::make_public("AKL_IDO") = Value::array(tags);
    xb::memvar::make_public("AKL_LEN") = Value(7);
    xb::memvar::make_public("IDO_ERRCODE") = Value(6);
    xb::memvar::make_public("IDO_ERRSTR") = Value(7);
  }
  std::string key_ = web::ido_key(pl("tajne hasło"), xb::dtos(xb::today()));
};

TEST(ShopKey, IsTheDigestOfTheDayAndThePasswordsDigest) {
  // Vectors of Python's hashlib: sha1(day + sha1(password in UTF-8).hexdigest()).
  EXPECT_EQ(web::ido_key(pl("tajne hasło"), "20261216"), "689a83e84356d1eb015f4f1423aef6743d25f186");
  EXPECT_EQ(web::ido_key("Secret#1", "20261216"), "747df864405cf8dad686df2ef460b8eabe937ce2");
}

TEST_F(Shop, ClientRequestAndRecord) {
  const std::string answer = slurp(fixture("shop_client.xml"));
  HttpsServer server(inst_.folder("srv"), {{200, answer}});
  point("WEBIDOURL", server.url("/"));
  client_table();
  const Value r = GETIDOCLIENT(Value("1234"), false);
  EXPECT_EQ(server.request(1), post(server, "clients/getClients/168/soap", client_request("sklep&amp;jan", key_, "1234")));
  ASSERT_TRUE(r.is_array());
  std::vector<std::string> got;
  for (const Value& v : r.items()) got.push_back(v.str());
  EXPECT_EQ(got, (std::vector<std::string>{"1234", "jan.kowalski", "jan@example.pl", "Jan", pl("Żółkiewski & Syn")}));
  // The files hold neither the login nor the key.
  for (const char* f : {"SetIdoClient.txt", "GetIdoClient.txt"}) {
    const std::string text = slurp(inst_.file(f));
    EXPECT_EQ(text.find("sklep&amp;jan"), std::string::npos) << f;
    EXPECT_EQ(text.find(key_), std::string::npos) << f;
  }
  EXPECT_NE(slurp(inst_.file("SetIdoClient.txt")).find("********"), std::string::npos);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(Shop, OrderAnswerIsGivenRaw) {
  const std::string answer = slurp(fixture("shop_order.xml"));
  HttpsServer server(inst_.folder("srv"), {{200, answer}});
  point("WEBIDOURL", server.url());
  EXPECT_EQ(GETIDOORDER(Value(77), false).str_or("NIL"), answer);
  EXPECT_EQ(server.request(1), post(server, "orders/get/179/soap", order_request("sklep&amp;jan", key_, "77")));
  EXPECT_TRUE(std::filesystem::exists(inst_.file("SetIdoOrder.txt")));
  EXPECT_TRUE(std::filesystem::exists(inst_.file("GetIdoOrder.txt")));
}

TEST_F(Shop, TheShopsErrorCodeIsShown) {
  HttpsServer server(inst_.folder("srv"), {{200, slurp(fixture("shop_client_error.xml"))}});
  point("WEBIDOURL", server.url());
  client_table();
  EXPECT_TRUE(GETIDOCLIENT(Value("1234"), false).is_nil());
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Błąd: Błąd autoryzacji: niepoprawny klucz")});
}

TEST_F(Shop, RefusalsBeforeAnyRequest) {
  HttpsServer server(inst_.folder("srv"), {{200, "<x/>"}});
  point("WEBIDOURL", server.url());
  struct Case {
    const char* login;
    const char* password;
    int kind;
    const char* number;
    const char* message;
  } cases[] = {
      {"", "p", 1, "1", "Brak loginu do sklepu internetowego."},
      {"l", "", 1, "1", "Brak hasła do sklepu internetowego."},
      {"l", "p", 3, "1", "Brak określenia rodzaju zapytania."},
      {"l", "p", 1, "1</item><x>", "Niepoprawny numer w sklepie internetowym."},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    xb::memvar::make_public("IDOLOG") = Value(c.login);
    xb::memvar::make_public("IDOPSW") = Value(c.password);
    EXPECT_TRUE(GETIDOSELL(Value(c.number), false, c.kind).is_nil()) << c.message;
    EXPECT_EQ(alerts_, std::vector<std::string>{pl(c.message)});
  }
  EXPECT_EQ(server.requests(), 0);
  web::GetIdo ido;
  EXPECT_FALSE(ido.New("1", 5));
  EXPECT_EQ(ido.Error, -7);
}

TEST_F(Shop, AFailedTransferSaysSo) {
  point("WEBIDOURL", "https://127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_TRUE(GETIDOORDER(Value("77"), false).is_nil());
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Wystąpił błąd.")});
}

}  // namespace
}  // namespace biz::web_test
