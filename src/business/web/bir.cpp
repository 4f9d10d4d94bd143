/*
 * Runs one session with the company register through the zevacurl base. Login stores a checked
 * session id; InitHeader then adds it to every later request. GetData searches by NIP, fills
 * aBIRData and keeps the entity type and silo. SetRaport maps these to a report name, and
 * GetAllData fetches that report. Logout ends the session. GETFROMBIR checks the NIP, picks the
 * production or test endpoint, runs the steps, logs out and returns the 17 texts. Result reads the
 * XML carried inside an answer.
 */
#include "business/web/bir.h"

#include <pugixml.hpp>

#include <cstdlib>

#include "business/web/soap_requests.h"
#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "platform/cp852.h"
#include "xbase/cp852.h"

namespace biz::web {
namespace {

using xb::pl;
using xb::Value;

// The register's result: an XML document carried as text in the answer
// (decoded once already with the answer), read whole; the values are the
// texts of the children of its first "dane" element, found by the end of
// their names (the full reports prefix them by kind: "praw_", "fiz_" ...).
// A document that cannot be read gives no values.
class Result {
 public:
  // If the text does not parse or lacks root/dane, dane_ stays an empty node, so every value()
  // call returns "".
  explicit Result(const std::string& xml) {
    // parse_default: the five entities of XML and character references
    // only; no DTD is read and nothing else is expanded.
    if (doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
      dane_ = doc_.child("root").child("dane");
  }
  // Matching is by the end of the name and is case-sensitive: "Nazwa" matches "praw_Nazwa" but not
  // "praw_nazwa". The first match wins. translate=false keeps the UTF-8 text as it came.
  std::string value(std::string_view suffix, bool translate = true) const {
    for (pugi::xml_node n : dane_.children()) {
      const std::string_view name = n.name();
      if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
      const std::string text = n.child_value();
      return translate ? plat::utf8_to_cp852(text) : text;
    }
    return {};
  }

 private:
  pugi::xml_document doc_;
  pugi::xml_node dane_;
};

}  // namespace

bool valid_session_id(std::string_view id) {
  // Only 1 to 64 ASCII letters and digits pass, so "abc-1" or an empty id is refused.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

FromBIR::FromBIR(std::string nip, std::string user_key, std::string url)
    : cNIP(std::move(nip)), cLogin(std::move(user_key)), aBIRData(kBirFields), url_(std::move(url)) {
  aSecret.push_back(cLogin);
}

void FromBIR::InitHeader(int) {
  // The argument is ignored and the base always starts with kind 1. The Sid header appears only
  // once cSessionId is set, so the login request itself goes without it.
  zevacurl::InitHeader(1);
  if (!cSessionId.empty()) AddHeader("Sid: " + cSessionId);
}

bool FromBIR::InitSession() {
  // The endpoint is copied into cEndPointURL each time, just before the base opens the session.
  cEndPointURL = url_;
  return zevacurl::InitSession();
}

std::string FromBIR::BIRExecute(const std::string& request, const char* request_file, const char* answer_file) {
  (void)WriteResp(request_file, request);  // a copy for diagnosis: the request goes on without it
  InitHeader(1);
  // On a failed session, Error is set to -1 and an empty text is returned; cResp keeps whatever
  // the last request left in it.
  if (!InitSession()) {
    Error = -1;
    show(pl("Nie można rozpocząć połączenia z usługą."));
    return {};
  }
  CurlExecute(request);
  if (Error == 0) (void)WriteResp(answer_file, cResp);  // as above: the answer is read all the same
  return cResp;
}

std::string FromBIR::BIRSecExecute(const std::string& request, const char* request_file, const char* answer_file) {
  BIRExecute(request, request_file, answer_file);
  if (Error != 0) return cResp;
  // The two GetValue requests below overwrite cResp, so the main answer is saved here and restored
  // at the end.
  const std::string kept = cResp;
  for (const char* parameter : {"KomunikatKod", "KomunikatTresc"}) {
    const std::string v = GetValue(parameter);
    if (Error != 0) break;
    // A value that starts with a digit sets ErrorBIR (for example "4" gives 4); any other value,
    // including an empty one, replaces ErrorMsg. A failed GetValue stops the loop, and no message
    // is shown then.
    if (!v.empty() && v[0] >= '0' && v[0] <= '9') ErrorBIR = std::atol(v.c_str());
    else ErrorMsg = v;
  }
  if (Error == 0 && !ErrorMsg.empty()) show(ErrorMsg);
  cResp = kept;
  return cResp;
}

bool FromBIR::Login() {
  BIRExecute(SETZALOGUJ(cLogin, url_), "SetZaloguj.txt", "login.txt");
  if (Error != 0) return false;
  // The session id is the raw text between the ZalogujResult tags; it is used only after
  // valid_session_id passes, otherwise ErrorBIR is set to -3.
  const std::string sid = GetInfo("<ZalogujResult>", "</ZalogujResult>", false);
  if (!valid_session_id(sid)) {
    ErrorBIR = -3;
    show(pl("Logowanie do rejestru REGON nie powiodło się."));
    return false;
  }
  cSessionId = sid;
  aSecret.push_back(sid);
  return true;
}

bool FromBIR::Logout() {
  if (cSessionId.empty()) return false;
  // The earlier Error is saved so that a failure before the logout stays the reported one.
  // cSessionId is cleared even when the logout fails, so a second call returns false.
  const long error = Error;
  BIRExecute(SETWYLOGUJ(cSessionId, url_), "SetWyloguj.txt", "logout.txt");
  cSessionId.clear();
  const bool out = Error == 0;
  if (error != 0) Error = error;  // the first failure stays the one told
  return out;
}

std::string FromBIR::GetValue(std::string_view parameter) {
  BIRExecute(SETGETVALUE(parameter, url_), "SetGetValue.txt", "GetValue.txt");
  return GetInfo("<GetValueResult>", "</GetValueResult>");
}

bool FromBIR::GetData() {
  BIRSecExecute(SETDANESZUKAJ(cNIP, url_), "SetDaneSzukaj.txt", "DaneSzukaj.txt");
  if (!CurlOK()) return false;
  // The REGON, the type and the silo are read without translation; cREGON goes into the
  // full-report request and into normal_regon.
  const Result result(GetInfo("<DaneSzukajResult>", "</DaneSzukajResult>", false));
  cREGON = result.value("Regon", false);
  aBIRData[kBirRegon] = cREGON;
  aBIRData[kBirName] = result.value("Nazwa");
  aBIRData[kBirVoivodeship] = result.value("Wojewodztwo");
  aBIRData[kBirDistrict] = result.value("Powiat");
  aBIRData[kBirCommune] = result.value("Gmina");
  aBIRData[kBirTown] = result.value("Miejscowosc");
  aBIRData[kBirPostalCode] = result.value("KodPocztowy");
  aBIRData[kBirStreet] = result.value("Ulica");
  cTyp = result.value("Typ", false);
  cSilos = result.value("SilosID", false);
  if (cTyp.empty()) {
    ErrorBIR = -4;
    show(pl("Odpowiedź rejestru REGON nie podaje typu podmiotu."));
    return false;
  }
  return true;
}

void FromBIR::SetRaport() {
  static const char* const kPhysical[] = {"PublDaneRaportFizycznaOsoba", "PublDaneRaportDzialalnoscFizycznejCeidg",
                                          "PublDaneRaportDzialalnoscFizycznejRolnicza",
                                          "PublDaneRaportDzialalnoscFizycznejPozostala",
                                          "PublDaneRaportDzialalnoscFizycznejWKrupgn"};
  cRaport.clear();
  // Type "F" with no silo gives the first physical report; silo "1" to "4" indexes the array, so
  // "2" picks the farming one. Any other silo or type leaves cRaport empty.
  if (cTyp == "F") {
    if (cSilos.empty()) cRaport = kPhysical[0];
    else if (cSilos.size() == 1 && cSilos[0] >= '1' && cSilos[0] <= '4') cRaport = kPhysical[cSilos[0] - '0'];
  } else if (cTyp == "LF") {
    cRaport = "PublDaneRaportLokalnaFizycznej";
  } else if (cTyp == "P") {
    cRaport = "PublDaneRaportPrawna";
  } else if (cTyp == "LP") {
    cRaport = "PublDaneRaportLokalnaPrawnej";
  }
}

bool FromBIR::GetAllData() {
  if (!GetData()) return false;
  SetRaport();
  // With no report name, or a REGON that normal_regon rejects, only the search data is returned
  // and the result is CurlOK.
  if (cRaport.empty() || !normal_regon(cREGON)) return CurlOK();
  BIRExecute(SETPELNYRAPORT(cREGON, cRaport, url_), "SetPelnyRaport.txt", "PelnyRaport.txt");
  if (!CurlOK()) return false;
  const Result report(GetInfo("<DanePobierzPelnyRaportResult>", "</DanePobierzPelnyRaportResult>", false));
  static const std::pair<const char*, BirField> kReport[] = {
      {"nazwaSkrocona", kBirShortName},
      {"adSiedzKraj_Nazwa", kBirCountry},
      {"adSiedzMiejscowoscPoczty_Nazwa", kBirPostTown},
      {"adSiedzNumerNieruchomosci", kBirHouse},
      {"adSiedzNumerLokalu", kBirFlat},
      {"numerTelefonu", kBirPhone},
      {"numerFaksu", kBirFax},
      {"adresEmail", kBirEmail},
      {"adresStronyinternetowej", kBirWww},
  };
  // Fields the report lacks are overwritten with empty texts.
  for (const auto& [suffix, field] : kReport) aBIRData[field] = report.value(suffix);
  return true;
}

void FromBIR::DispTest() const {
  std::string text;
  // Each value is followed by ";", including the last one.
  for (const std::string& v : aBIRData) text += v + ";";
  show(text);
}

Value GETFROMBIR(std::string_view nip, bool show_box) {
  const auto digits = normal_nip(nip);
  if (!digits) {
    show(pl("Niepoprawny numer NIP: ") + std::string(nip));
    return Value();
  }
  bool production = false;
  const std::string key = bir_user_key(&production);
  const auto url = endpoint_or_tell(production ? kBirUrl : kBirTestUrl);
  if (!url) return Value();
  FromBIR bir(*digits, key, *url);
  // The chain stops at the first failure; Logout runs in every case after construction and returns
  // false at once when no session was opened.
  const bool ok = bir.Login() && bir.GetAllData() && bir.CurlOK();
  if (ok && show_box) bir.DispTest();
  (void)bir.Logout();  // ends the session; a failure of it was told and the record stands
  if (!ok) return Value();
  Value out = Value::array();
  for (const std::string& v : bir.aBIRData) out.items().push_back(Value(v));
  return out;
}

}  // namespace biz::web
