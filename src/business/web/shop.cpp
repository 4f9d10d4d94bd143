/*
 * Builds and sends the online shop's SOAP requests for a client or an order, and reads a client's
 * record from the answer. GETIDOSELL creates a GetIdo, and New collects the credentials, checks
 * the kind and number, and picks the endpoint, file names and request text. IdoExecute then writes
 * the request, posts it through zevacurl and writes the answer. GETIDOCLIENT adds a second stage:
 * it parses that answer with pugixml and picks values by the tag names the calling module placed
 * in its memory variables.
 */
#include "business/web/shop.h"

#include <openssl/evp.h>

#include <pugixml.hpp>

#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "business/web/white_list.h"
#include "platform/cp852.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/strfun.h"

namespace biz::web {

namespace {

constexpr const char* kEol = "\n\r";  // the line end of every SOAP request

// Gives the lowercase hex of the SHA-1 digest, 20 bytes giving 40 characters; for example, the
// byte 0x3f becomes "3f". A failed digest gives an empty string.
std::string sha1_hex(std::string_view text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), d, &n, EVP_sha1(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// Opens a SOAP 1.1 envelope with ns1 bound to the given service namespace. The matching close
// comes from envelope_tail.
std::string envelope_head(const char* ns1) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kEol +
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"" + ns1 +
         "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
         kEol + "<SOAP-ENV:Body>" + kEol;
}

std::string envelope_tail() { return std::string("</SOAP-ENV:Body>") + kEol + "</SOAP-ENV:Envelope>" + kEol; }

// One line <name xsi:type="type">value</name>, the value escaped.
std::string typed(const char* name, const char* type, std::string_view value) {
  return std::string("<") + name + " xsi:type=\"" + type + "\">" + xml_value(value) + "</" + name + ">" + kEol;
}

// Whether `number` is a shop number: digits only, 1 to 10 of them.
bool shop_number(std::string_view n) {
  // "00123" passes; "12a" or an 11-digit number fails.
  if (n.empty() || n.size() > 10) return false;
  for (char c : n)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The password is converted from CP852 to UTF-8 before hashing. Its hex digest is appended to the
// date string, and that text is hashed again, so the key changes each day.
std::string ido_key(std::string_view password, std::string_view yyyymmdd) {
  return sha1_hex(std::string(yyyymmdd) + sha1_hex(plat::cp852_to_utf8(password)));
}

// The client request asks for one client by number, on result page 0 with a limit of 1.
std::string SETIDOCLIENT(std::string_view login, std::string_view key, std::string_view number) {
  std::string s = envelope_head("ApiClients");
  s += std::string("<ns1:getClients>") + kEol;
  s += std::string("<getClientsRequest xsi:type=\"ns1:getClientsRequestType\">") + kEol;
  s += std::string("<authenticate xsi:type=\"ns1:authenticateType\">") + kEol;
  s += typed("system_key", "xsd:string", key);
  s += typed("system_login", "xsd:string", login);
  s += std::string("</authenticate>") + kEol;
  s += std::string("<params xsi:type=\"ns1:paramsType\">") + kEol;
  s += std::string("<clients xsi:type=\"ns1:clientsData\">") + kEol;
  s += std::string("<client_numbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:clientNumberType\">") + kEol;
  s += typed("item", "xsd:int", number);
  s += std::string("</client_numbers>") + kEol;
  s += std::string("</clients>") + kEol;
  s += typed("results_page", "xsd:int", "0");
  s += typed("results_limit", "xsd:int", "1");
  s += std::string("</params>") + kEol;
  s += std::string("</getClientsRequest>") + kEol;
  s += std::string("</ns1:getClients>") + kEol;
  return s + envelope_tail();
}

// The order request puts the login before the key, in the reverse order of the client request, and
// allows up to 12 results.
std::string SETIDOORDER(std::string_view login, std::string_view key, std::string_view number) {
  std::string s = envelope_head("ApiOrders");
  s += std::string("<ns1:get>") + kEol;
  s += std::string("<get xsi:type=\"ns1:requestType\">") + kEol;
  s += std::string("<authenticate xsi:type=\"ns1:authenticateType\">") + kEol;
  s += typed("userLogin", "xsd:string", login);
  s += typed("authenticateKey", "xsd:string", key);
  s += std::string("</authenticate>") + kEol;
  s += std::string("<params xsi:type=\"ns1:paramsType\">") + kEol;
  s += std::string("<ordersSerialNumbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:ordersSerialNumbersType\">") +
       kEol;
  s += typed("item", "xsd:int", number);
  s += std::string("</ordersSerialNumbers>") + kEol;
  s += typed("resultsPage", "xsd:int", "0");
  s += typed("resultsLimit", "xsd:int", "12");
  s += std::string("</params>") + kEol;
  s += std::string("</get>") + kEol;
  s += std::string("</ns1:get>") + kEol;
  return s + envelope_tail();
}

// Only the unknown kind sets Error, to -7; the other refusals show a message and leave Error as it
// was.
bool GetIdo::New(std::string_view number, int kind) {
  cLogin = credential("IDOLOG");
  cPassword = credential("IDOPSW");
  if (cLogin.empty()) {
    show(xb::pl("Brak loginu do sklepu internetowego."));
    return false;
  }
  if (cPassword.empty()) {
    show(xb::pl("Brak hasła do sklepu internetowego."));
    return false;
  }
  if (kind != 1 && kind != 2) {
    show(xb::pl("Brak określenia rodzaju zapytania."));
    Error = -7;
    return false;
  }
  nIdReq = kind;
  // Blanks around the number are trimmed before the digit check, so " 42 " is accepted as "42".
  cIdent = std::string(xb::alltrim(number));
  if (!shop_number(cIdent)) {
    show(xb::pl("Niepoprawny numer w sklepie internetowym."));
    return false;
  }
  const auto base = endpoint_base(kShopUrl);
  if (!base) {
    show(xb::pl("Brak adresu sklepu internetowego."));
    return false;
  }
  // The gate path depends on the kind: kind 1 goes to the clients gate and kind 2 to the orders
  // gate.
  cEndPointURL = *base + "/api/?gate=" + (kind == 1 ? "clients/getClients/168/soap" : "orders/get/179/soap");
  // The key uses today's date in YYYYMMDD form from dtos, so a request built just before midnight
  // carries the previous day's key.
  const std::string key = ido_key(cPassword, xb::dtos(xb::today()));
  const std::string login = plat::cp852_to_utf8(cLogin);
  // aSecret lists the UTF-8 login, the key and the login and password as stored, the strings
  // zevacurl is given as secrets.
  aSecret = {login, key, cLogin, cPassword};
  cFileWe = kind == 1 ? "SetIdoClient.txt" : "SetIdoOrder.txt";
  cFileWy = kind == 1 ? "GetIdoClient.txt" : "GetIdoOrder.txt";
  cSetXML = kind == 1 ? SETIDOCLIENT(cLogin, key, cIdent) : SETIDOORDER(cLogin, key, cIdent);
  return true;
}

std::string GetIdo::IdoExecute() {
  initHeader();
  Method = 1;
  // The request file is for diagnosis only: the request goes out whether or
  // not it could be written.
  (void)WriteResp(cFileWe, cSetXML);
  bQuiet = true;
  // A failed session keeps any error code it already set and otherwise records -1, so CurlExecute
  // runs only after a successful InitSession.
  if (!InitSession()) Error = Error ? Error : -1;
  else CurlExecute(cSetXML);
  if (Error != 0) {
    show(xb::pl("Wystąpił błąd."));
    return {};
  }
  (void)WriteResp(cFileWy, cResp);  // for diagnosis only, as the request's
  return cResp;
}

xb::Value GETIDOSELL(const xb::Value& number, bool /*show*/, int kind) {
  GetIdo ido;
  // A numeric argument is truncated to a whole number, so 123.9 becomes "123". A value that is
  // neither text nor a number becomes empty, which New then rejects.
  const std::string n = number.is_str() ? number.str() : number.is_num() ? std::to_string(int64_t(number.num_or(0))) : "";
  if (!ido.New(n, kind)) return xb::Value();
  std::string answer = ido.IdoExecute();
  // Both New and IdoExecute can fail; the transfer is checked again here so that a failed transfer
  // gives NIL rather than an empty string.
  if (!ido.CurlOK()) return xb::Value();
  return xb::Value(std::move(answer));
}

xb::Value GETIDOCLIENT(const xb::Value& number, bool show_it) {
  const xb::Value answer = GETIDOSELL(number, show_it, 1);
  if (!answer.is_str()) return xb::Value();
  const xb::Value* tags = xb::memvar::find("AKL_IDO");
  const xb::Value* len_v = xb::memvar::find("AKL_LEN");
  const xb::Value* code_v = xb::memvar::find("IDO_ERRCODE");
  const xb::Value* text_v = xb::memvar::find("IDO_ERRSTR");
  if (!tags || !tags->is_array() || !len_v || !code_v || !text_v) return xb::Value();
  // A negative AKL_LEN is clamped to 0, which the next check rejects. The table must hold at least
  // the two error positions and no fewer entries than AKL_LEN.
  const size_t len = size_t(std::max(0.0, len_v->num_or(0)));
  const auto& names = tags->items();
  if (len < 2 || len > names.size()) return xb::Value();
  pugi::xml_document doc;
  // parse_default: no DTD is read and no entity but the five of XML.
  if (!doc.load_buffer(answer.str().data(), answer.str().size(), pugi::parse_default)) {
    show(xb::pl("Wystąpił błąd."));
    return xb::Value();
  }
  auto value_of = [&](size_t i) -> std::string {  // 1-based position in the table
    if (i < 1 || i > names.size() || !names[i - 1].is_str()) return {};
    const std::string name = names[i - 1].str();
    // Matches the first element in document order whose local name, without any namespace prefix,
    // equals the tag; "ns1:client_id" matches "client_id".
    pugi::xml_node n = doc.find_node([&](pugi::xml_node x) {
      const std::string_view full = x.name();
      const size_t colon = full.find(':');
      return x.type() == pugi::node_element && (colon == full.npos ? full : full.substr(colon + 1)) == name;
    });
    return n ? plat::utf8_to_cp852(n.child_value()) : std::string();
  };
  const std::string code = std::string(xb::alltrim(value_of(size_t(code_v->num_or(0)))));
  // An empty or "0" error code counts as success, so an answer without the error tag still yields
  // a record.
  if (!code.empty() && code != "0") {
    show(xb::pl("Błąd: ") + value_of(size_t(text_v->num_or(0))));
    return xb::Value();
  }
  std::vector<xb::Value> record;
  // With AKL_LEN 5, the record holds the values of tags 1 to 3. A tag missing from the answer
  // gives an empty string.
  for (size_t i = 1; i <= len - 2; ++i) record.emplace_back(value_of(i));
  return xb::Value::array(std::move(record));
}

}  // namespace biz::web
