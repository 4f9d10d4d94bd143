// The SOAP clients against an HTTPS server on loopback answering fixtures
// written from the services' published contracts: each request byte for
// byte, each answer's values, the VIES fault, the register's login and
// "not found" answers, and the request and answer files without secrets.
#include "business/web/bir.h"
#include "business/web/soap_clients.h"
#include "business/web/register_web.h"
#include "business/web/soap_requests.h"

#include <initializer_list>
#include <map>
#include <tuple>

#include "business/web/web_fixture.h"
#include "platform/cp852.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"

namespace biz::web_test {
namespace {

using xb::pl;
using xb::Value;

// Request lines as the services' contracts give them, each ended by LF CR.
std::string lines(std::initializer_list<const char*> list) {
  std::string out;
  for (const char* l : list) out += std::string(l) + "\n\r";
  return out;
}

Answer file_answer(const char* name, int status = 200) { return {status, slurp(fixture(name))}; }

std::string post(const HttpsServer& s, const std::string& path, const std::string& type,
                 const std::string& extra, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: " + s.host() + "\r\nAccept: */*\r\nContent-Type: " + type + "\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every file of the test's current folder, for secrets that must not be there.
std::string all_files(const WebInstallation& inst) {
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(inst.file("")))
    all += e.path().filename().string() + ":\n" + slurp(e.path().string()) + "\n";
  return all;
}

class Soap : public WebTest {};

const char kMfMessage[] = "Podmiot o podanym identyfikatorze podatkowym NIP jest zarejestrowany jako podatnik VAT czynny";

TEST_F(Soap, VatStatusRequestAnswerAndFormLines) {
  HttpsServer server(inst_.folder("srv"), {file_answer("mf_czynny.xml")});
  point("WEBMFURL", server.url("/"));
  std::map<std::string, std::string> form;
  xb::routines::define("W_FORM", [&form](xb::Args a) {
    form["form"] = xb::arg(a, 0).str_or();
    for (const char* v : {"CPNIP", "CWYNIK", "CWYNIKCD"}) form[v] = xb::memvar::find(v)->str_or();
    form["DDATA"] = xb::memvar::find("DDATA")->is_date() ? "date" : "?";
    return Value(true);
  });
  std::string text;
  const Value code = web::VERYNIP("526-104-08-28", &text, true, 1);
  EXPECT_EQ(code.str_or("(nil)"), "C");
  EXPECT_EQ(text, kMfMessage);
  EXPECT_EQ(alerts_, std::vector<std::string>{std::string("C;") + kMfMessage});
  const std::string body = lines({
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:ns=\"http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01\">",
      "   <soapenv:Header/>", "   <soapenv:Body>", "      <ns:NIP>5261040828</ns:NIP>", "   </soapenv:Body>",
      "</soapenv:Envelope>"});
  EXPECT_EQ(server.request(1),
            post(server, "/", "text/xml; charset=utf-8",
                 "SOAPAction: http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01/"
                 "WeryfikacjaVAT/SprawdzNIP\r\n",
                 body));
  EXPECT_EQ(slurp(inst_.file("SetWeryNIP.txt")), body);
  EXPECT_NE(slurp(inst_.file("SprawdzNIP.txt")).find("<Kod>C</Kod>\n<Komunikat>"), std::string::npos);
  // The message of 93 characters split at its last blank before position 71.
  EXPECT_EQ(form["form"], "\\QZ\\INSTAL\\wenip");
  EXPECT_EQ(form["CPNIP"], "5261040828");
  EXPECT_EQ(form["CWYNIK"], "Podmiot o podanym identyfikatorze podatkowym NIP jest zarejestrowany");
  EXPECT_EQ(form["CWYNIKCD"], "jako podatnik VAT czynny");
  EXPECT_EQ(form["DDATA"], "date");
  EXPECT_FALSE(xb::memvar::exists("CWYNIK"));  // private to the routine
}

// The routines by name, as the family's modules call them: the text comes
// back through the by-reference argument.
TEST_F(Soap, RoutinesByNameAnswerThroughTheirReferences) {
  web::register_web();
  HttpsServer server(inst_.folder("srv"), {file_answer("mf_czynny.xml"), file_answer("vies_fault.xml", 500)});
  point("WEBMFURL", server.url("/"));
  point("WEBVIESURL", server.url("/vies"));
  std::vector<Value> args = {Value("5261040828"), Value(""), Value(false), Value(0)};
  EXPECT_EQ(xb::routines::call("VERYNIP", xb::Args(args.data(), args.size())).str_or(), "C");
  EXPECT_EQ(args[1].str_or(), kMfMessage);
  std::vector<Value> vies = {Value("PL123"), Value(""), Value(false)};
  EXPECT_FALSE(xb::routines::call("VERYVIESAPI", xb::Args(vies.data(), vies.size())).bool_or(true));
  EXPECT_EQ(vies[1].str_or(), "PL123 INVALID_INPUT");
  std::vector<Value> text = {Value("<a><b>1</b></a>")};
  EXPECT_NE(xb::routines::call("SETWERYNIP", xb::Args(text.data(), 1)).str_or().find(
                "<ns:NIP>&lt;a&gt;&lt;b&gt;1&lt;/b&gt;&lt;/a&gt;</ns:NIP>\n\r"),
            std::string::npos);
  std::vector<Value> resp = {Value("x.txt"), Value("<a><b/></a>")};
  EXPECT_TRUE(xb::routines::call("WRITERESP", xb::Args(resp.data(), 2)).bool_or(false));
  EXPECT_EQ(slurp(inst_.file("x.txt")), "<a>\n<b/>\n</a>");
  std::vector<Value> empty = {Value("")};
  EXPECT_FALSE(xb::routines::call("ISNOTEMPTYCHAR", xb::Args(empty.data(), 1)).bool_or(true));
}

TEST_F(Soap, FormLinesSplitAtTheLastBlankBefore71) {
  const std::string seventy(70, 'a');
  struct Case {
    std::string in, first, rest;
  } cases[] = {
      {seventy, seventy, ""},
      {std::string(69, 'a') + " b", std::string(69, 'a'), "b"},
      {std::string(70, 'a') + " b", std::string(70, 'a').substr(0, 70), " b"},
      {"aa " + std::string(66, 'b') + " c", "aa " + std::string(66, 'b'), "c"},
      {"aa " + std::string(67, 'b') + " c", "aa", std::string(67, 'b') + " c"},
      {"aa " + std::string(68, 'b'), "aa", std::string(68, 'b')},
      {std::string(75, 'x'), std::string(70, 'x'), "xxxxx"},
  };
  for (const Case& k : cases) {
    const auto [first, rest] = web::split_for_form(k.in);
    EXPECT_EQ(first, k.first) << k.in;
    EXPECT_EQ(rest, k.rest) << k.in;
  }
}

TEST_F(Soap, ANipThatIsNotTenDigitsNeverLeaves) {
  HttpsServer server(inst_.folder("srv"), {file_answer("mf_czynny.xml")});
  point("WEBMFURL", server.url("/"));
  for (const char* nip : {"52610408", "5261040828<x/>", "PL5261040828", "526104082a"}) {
    alerts_.clear();
    std::string text = "unchanged";
    EXPECT_TRUE(web::VERYNIP(nip, &text, false, 0).is_nil()) << nip;
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(alerts_, std::vector<std::string>{pl("Niepoprawny numer NIP: ") + nip});
    EXPECT_TRUE(web::GETFROMBIR(nip, false).is_nil()) << nip;
  }
  EXPECT_TRUE(web::VERYNIP("", nullptr, false, 0).is_nil());
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(Soap, ViesValidNumberWithNameAndAddress) {
  HttpsServer server(inst_.folder("srv"), {file_answer("vies_valid.xml")});
  point("WEBVIESURL", server.url("/taxation_customs/vies/services/checkVatService"));
  std::string text;
  EXPECT_TRUE(web::VERYVIESAPI("PL 526-025-02-74", &text, true));
  EXPECT_EQ(text, "PL5260250274 true");
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("true;MINISTERSTWO FINANSÓW & SKARBU;ŚWIĘTOKRZYSKA 12\n00-916 WARSZAWA")});
  const std::string body = lines({
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:urn=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">",
      "   <soapenv:Header/>", "   <soapenv:Body>", "      <urn:checkVat>", "         <urn:countryCode>PL</urn:countryCode>",
      "         <urn:vatNumber>5260250274</urn:vatNumber>", "      </urn:checkVat>", "   </soapenv:Body>",
      "</soapenv:Envelope>"});
  EXPECT_EQ(server.request(1),
            post(server, "/taxation_customs/vies/services/checkVatService", "text/xml; charset=utf-8", "", body));
  EXPECT_EQ(slurp(inst_.file("SetVIES.txt")), body);
  EXPECT_EQ(slurp(inst_.file("DataVIES.txt")).find("<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                                                   "<env:Header/>\n<env:Body>\n<ns2:checkVatResponse"),
            0u);
}

// The EU service answers a fault with status 500 and a body: the fault is
// read and told; the number is not valid.
TEST_F(Soap, ViesFaultArrivesWithStatus500) {
  HttpsServer server(inst_.folder("srv"), {file_answer("vies_fault.xml", 500)});
  point("WEBVIESURL", server.url("/vies"));
  std::string text;
  EXPECT_FALSE(web::VERYVIESAPI("PL123", &text, false));
  EXPECT_EQ(text, "PL123 INVALID_INPUT");
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Błąd przetwarzania: INVALID_INPUT;prawdopodobnie niepoprawny numer NIP")});
  EXPECT_EQ(server.requests(), 1);
  // Values reach the request escaped.
  EXPECT_NE(web::SETVIES("1<2>&'\"", "D&").find("<urn:countryCode>D&amp;</urn:countryCode>"), std::string::npos);
  EXPECT_NE(web::SETVIES("1<2>&'\"", "DE").find("<urn:vatNumber>1&lt;2&gt;&amp;&apos;&quot;</urn:vatNumber>"),
            std::string::npos);
}

const char kBirKey[] = "KluczUzytkownika0001";
const char kSid[] = "a1b2c3d4e5f6g7h8i9j0";

std::string bir_body(const HttpsServer& s, const char* ns, const char* action, std::initializer_list<const char*> body,
                     bool dat = false) {
  std::string out = std::string("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns=\"") + ns + "\"" +
         (dat ? " xmlns:dat=\"http://CIS/BIR/PUBL/2014/07/DataContract\"" : "") + ">\n\r";
  out += lines({"   <soap:Header xmlns:wsa=\"http://www.w3.org/2005/08/addressing\">"});
  out += "      <wsa:To>" + s.url("/wsBIR/UslugaBIRzewnPubl.svc") + "</wsa:To>\n\r";
  out += std::string("      <wsa:Action>") + action + "</wsa:Action>\n\r";
  out += lines({"   </soap:Header>", "   <soap:Body>"});
  out += lines(body);
  out += lines({"   </soap:Body>", "</soap:Envelope>"});
  return out;
}

class Bir : public WebTest {
 protected:
  void use(const HttpsServer& s) {
    point("WEBBIRURL", s.url("/wsBIR/UslugaBIRzewnPubl.svc"));
    set_system("GUSLOG", "C", Value(kBirKey));
  }
  static std::string sid() { return std::string("Sid: ") + kSid + "\r\n"; }
};

TEST_F(Bir, RecordOfANipWithItsSessionEndedOnce) {
  HttpsServer server(inst_.folder("srv"),
                     {file_answer("bir_login.xml"), file_answer("bir_dane.xml"), file_answer("bir_value_empty.xml"),
                      file_answer("bir_value_empty.xml"), file_answer("bir_raport_p.xml"),
                      file_answer("bir_logout.xml")});
  use(server);
  const Value record = web::GETFROMBIR("5261040828", true);
  ASSERT_TRUE(record.is_array()) << (alerts_.empty() ? "" : alerts_[0]);
  std::vector<std::string> got;
  for (const Value& v : record.items()) got.push_back(v.str_or());
  const std::vector<std::string> expected = {
      pl("GŁÓWNY URZĄD STATYSTYCZNY & SYN"), "GUS & Co", "00-925", "Warszawa", "Warszawa", "ul. Test-Krucza", "208",
      "", pl("Śródmieście"), "m. st. Warszawa", "MAZOWIECKIE", "POLSKA", "0226083000", "0226083863",
      "DGSekretariatUS@stat.gov.pl", "www.stat.gov.pl", "000331501"};
  EXPECT_EQ(got, expected);
  std::string shown;
  for (const std::string& v : expected) shown += v + ";";
  EXPECT_EQ(alerts_, std::vector<std::string>{shown});
  ASSERT_EQ(server.requests(), 6);
  const std::string type = "application/soap+xml; charset=utf-8";
  const char* pub = "http://CIS/BIR/PUBL/2014/07";
  EXPECT_EQ(server.request(1),
            post(server, "/wsBIR/UslugaBIRzewnPubl.svc", type, "",
                 bir_body(server, pub, "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/Zaloguj",
                          {"      <ns:Zaloguj>", "         <ns:pKluczUzytkownika>KluczUzytkownika0001</ns:pKluczUzytkownika>",
                           "      </ns:Zaloguj>"})));
  EXPECT_EQ(server.request(2),
            post(server, "/wsBIR/UslugaBIRzewnPubl.svc", type, sid(),
                 bir_body(server, pub, "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/DaneSzukaj",
                          {"      <ns:DaneSzukaj>", "         <ns:pParametryWyszukiwania>", "            <!--Optional:-->",
                           "            <dat:Krs></dat:Krs>", "            <!--Optional:-->", "            <dat:Krsy></dat:Krsy>",
                           "            <!--Optional:-->", "            <dat:Nip>5261040828</dat:Nip>",
                           "            <!--Optional:-->", "            <dat:Nipy></dat:Nipy>", "            <!--Optional:-->",
                           "            <dat:Regon></dat:Regon>", "            <!--Optional:-->",
                           "            <dat:Regony14zn></dat:Regony14zn>", "            <!--Optional:-->",
                           "            <dat:Regony9zn></dat:Regony9zn>", "         </ns:pParametryWyszukiwania>",
                           "      </ns:DaneSzukaj>"},
                          true)));
  for (int n : {3, 4})
    EXPECT_EQ(server.request(n),
              post(server, "/wsBIR/UslugaBIRzewnPubl.svc", type, sid(),
                   bir_body(server, "http://CIS/BIR/2014/07", "http://CIS/BIR/2014/07/IUslugaBIR/GetValue",
                            {"      <ns:GetValue>",
                             n == 3 ? "         <ns:pNazwaParametru>KomunikatKod</ns:pNazwaParametru>"
                                    : "         <ns:pNazwaParametru>KomunikatTresc</ns:pNazwaParametru>",
                             "      </ns:GetValue>"})))
        << n;
  EXPECT_EQ(server.request(5),
            post(server, "/wsBIR/UslugaBIRzewnPubl.svc", type, sid(),
                 bir_body(server, pub, "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/DanePobierzPelnyRaport",
                          {"      <ns:DanePobierzPelnyRaport>", "         <ns:pRegon>000331501</ns:pRegon>",
                           "         <ns:pNazwaRaportu>PublDaneRaportPrawna</ns:pNazwaRaportu>",
                           "      </ns:DanePobierzPelnyRaport>"})));
  EXPECT_EQ(server.request(6),
            post(server, "/wsBIR/UslugaBIRzewnPubl.svc", type, sid(),
                 bir_body(server, pub, "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/Wyloguj",
                          {"      <ns:Wyloguj>", "         <ns:pIdentyfikatorSesji>a1b2c3d4e5f6g7h8i9j0</ns:pIdentyfikatorSesji>",
                           "      </ns:Wyloguj>"})));
  // Every request and answer file is there, none holding the key or the session id.
  for (const char* f : {"SetZaloguj.txt", "login.txt", "SetDaneSzukaj.txt", "DaneSzukaj.txt", "SetGetValue.txt",
                        "GetValue.txt", "SetPelnyRaport.txt", "PelnyRaport.txt", "SetWyloguj.txt", "logout.txt"})
    EXPECT_TRUE(std::filesystem::exists(inst_.file(f))) << f;
  const std::string files = all_files(inst_);
  EXPECT_EQ(files.find(kBirKey), std::string::npos) << files;
  EXPECT_EQ(files.find(kSid), std::string::npos) << files;
  EXPECT_NE(slurp(inst_.file("login.txt")).find("<ZalogujResult>********</ZalogujResult>"), std::string::npos);
}

// A NIP the register does not know: its message shown, NIL, the session
// still ended.
TEST_F(Bir, UnknownNipShowsTheRegistersMessage) {
  HttpsServer server(inst_.folder("srv"),
                     {file_answer("bir_login.xml"), file_answer("bir_dane_brak.xml"), file_answer("bir_value_4.xml"),
                      file_answer("bir_value_brak.xml"), file_answer("bir_logout.xml")});
  use(server);
  EXPECT_TRUE(web::GETFROMBIR("1234563218", true).is_nil());
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Nie znaleziono podmiotu dla podanych kryteriów wyszukiwania.")});
  ASSERT_EQ(server.requests(), 5);
  EXPECT_NE(server.request(5).find("<ns:Wyloguj>"), std::string::npos);
}

// A login answer without a session id, or with one that is not made of its
// characters: the login failed, no further request, nothing in a header.
TEST_F(Bir, LoginWithoutASessionIdFails) {
  for (const char* answer : {"bir_login_empty.xml", "bir_login_bad.xml"}) {
    alerts_.clear();
    HttpsServer server(inst_.folder(std::string("srv_") + answer), {file_answer(answer)});
    use(server);
    web::FromBIR bir("1234563218", kBirKey, server.url("/wsBIR/UslugaBIRzewnPubl.svc"));
    EXPECT_FALSE(bir.Login()) << answer;
    EXPECT_EQ(bir.ErrorBIR, -3) << answer;
    EXPECT_FALSE(bir.Logout()) << answer;
    EXPECT_TRUE(web::GETFROMBIR("1234563218", false).is_nil()) << answer;
    EXPECT_EQ(server.requests(), 2) << answer;  // one login each
    EXPECT_EQ(server.request(2).find("Sid:"), std::string::npos) << answer;
    EXPECT_EQ(alerts_.size(), 2u) << answer;
    EXPECT_EQ(alerts_.back(), pl("Logowanie do rejestru REGON nie powiodło się.")) << answer;
  }
}

// The register's result is a document read whole: a DTD in it defines
// nothing, so its entity stays as it was written.
TEST_F(Bir, ADtdInTheResultExpandsNothing) {
  std::string dane = slurp(fixture("bir_dane.xml"));
  const std::string root = "&lt;root&gt;";
  dane.replace(dane.find(root), root.size(),
               "&lt;!DOCTYPE root [&lt;!ENTITY x &quot;EXPANDED&quot;&gt;]&gt;&lt;root&gt;");
  const std::string name = "GŁÓWNY URZĄD STATYSTYCZNY &amp;amp; SYN";
  dane.replace(dane.find(name), name.size(), "&amp;x;");
  HttpsServer server(inst_.folder("srv"),
                     {file_answer("bir_login.xml"), {200, dane}, file_answer("bir_value_empty.xml"),
                      file_answer("bir_value_empty.xml"), file_answer("bir_raport_p.xml"),
                      file_answer("bir_logout.xml")});
  use(server);
  const Value record = web::GETFROMBIR("5261040828", false);
  ASSERT_TRUE(record.is_array());
  EXPECT_EQ(record.items()[0].str_or(), "&x;");  // left as written, never "EXPANDED"
  EXPECT_EQ(record.items()[16].str_or(), "000331501");
}

TEST_F(Bir, ReportNameByTypeAndSilo) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"F", "", "PublDaneRaportFizycznaOsoba"},
      {"F", "1", "PublDaneRaportDzialalnoscFizycznejCeidg"},
      {"F", "2", "PublDaneRaportDzialalnoscFizycznejRolnicza"},
      {"F", "3", "PublDaneRaportDzialalnoscFizycznejPozostala"},
      {"F", "4", "PublDaneRaportDzialalnoscFizycznejWKrupgn"},
      {"LF", "", "PublDaneRaportLokalnaFizycznej"},
      {"P", "6", "PublDaneRaportPrawna"},
      {"LP", "6", "PublDaneRaportLokalnaPrawnej"},
      {"X", "", ""},
      {"F", "9", ""},
  };
  for (const auto& [typ, silo, report] : cases) {
    web::FromBIR bir("1234563218", kBirKey, "https://127.0.0.1/");
    bir.cTyp = typ;
    bir.cSilos = silo;
    bir.SetRaport();
    EXPECT_EQ(bir.cRaport, report) << typ << "/" << silo;
  }
}

TEST_F(Soap, CeidgKeepsTheAnswerAndNeverTheToken) {
  HttpsServer server(inst_.folder("srv"), {file_answer("ceidg.xml")});
  point("WEBCEIDURL", server.url("/CEIDG.DataStore/services/NewDataStoreProvider.svc"));
  EXPECT_TRUE(web::GETFROMCEIDG("5261040828", false).is_nil());
  EXPECT_EQ(server.requests(), 0);  // no token: nothing sent
  const std::string token = std::string(40, 'A') + "bcdefghij0123456789+/==";
  ASSERT_EQ(token.size(), 63u);
  set_system("WEBCEIDTOK", "C", Value(token));
  EXPECT_TRUE(web::GETFROMCEIDG("5261040828", false).is_nil());
  EXPECT_EQ(alerts_, std::vector<std::string>{pl("Niepoprawny klucz usługi CEIDG w parametrze WEBCEIDTOK.")});
  EXPECT_EQ(server.requests(), 0);
  set_system("WEBCEIDTOK", "C", Value(token + "Z"));
  EXPECT_TRUE(web::GETFROMCEIDG("526 104 08 28", false).is_nil());
  ASSERT_EQ(server.requests(), 1);
  const std::string body = lines({
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"http://tempuri.org/\" "
      "xmlns:arr=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">",
      "   <soapenv:Header/>", "   <soapenv:Body>", "      <tem:GetMigrationDataExtendedAddressInfo>",
      "         <tem:AuthToken>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAbcdefghij0123456789+/==Z</tem:AuthToken>",
      "         <tem:NIP>", "            <arr:string>5261040828</arr:string>", "         </tem:NIP>",
      "      </tem:GetMigrationDataExtendedAddressInfo>", "   </soapenv:Body>", "</soapenv:Envelope>"});
  EXPECT_EQ(server.request(1),
            post(server, "/CEIDG.DataStore/services/NewDataStoreProvider.svc", "text/xml; charset=utf-8",
                 "SOAPAction: http://tempuri.org/INewDataStoreProvider/GetMigrationDataExtendedAddressInfo\r\n", body));
  const std::string request_file = slurp(inst_.file("SetCEIDG.txt"));
  EXPECT_EQ(request_file.find("bcdefghij"), std::string::npos) << request_file;
  EXPECT_NE(request_file.find("<tem:AuthToken>********</tem:AuthToken>"), std::string::npos) << request_file;
  EXPECT_NE(slurp(inst_.file("DataCEIDG.txt")).find("Krak\xC3\xB3w"), std::string::npos);
}

}  // namespace
}  // namespace biz::web_test
