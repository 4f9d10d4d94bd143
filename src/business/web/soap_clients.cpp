/*
 * Runs three SOAP lookups that need no login: the ministry's VAT status, the EU VAT number check
 * and the business-activity register. Each client class derives from zevacurl. Its constructor
 * sets the HTTP headers, its Execute method gets the endpoint and builds the request through the
 * soap_requests builders, and the shared exchange helper writes, sends and saves. Its Get method
 * then reads tags out of cResp. The free routines VERYNIP, VERYVIESAPI and GETFROMCEIDG check
 * their input first, then drive one object through that order and report to the user.
 */
#include "business/web/soap_clients.h"

#include "business/web/soap_requests.h"
#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace biz::web {
namespace {

using xb::pl;
using xb::Value;

// The request written, sent to `url` and the answer written; false on a
// transfer failure (already told).
bool exchange(zevacurl& c, const std::string& url, const std::string& request, const char* request_file,
              const char* answer_file) {
  (void)c.WriteResp(request_file, request);  // a copy for diagnosis: the request goes on without it
  // The URL must be set before InitSession, which opens the session for this endpoint.
  c.cEndPointURL = url;
  if (!c.InitSession()) {
    c.Error = -1;
    show(pl("Nie można rozpocząć połączenia z usługą."));
    return false;
  }
  c.CurlExecute(request);
  // After a failed transfer the answer file is not written, so an older copy of it may remain.
  if (!c.CurlOK()) return false;
  (void)c.WriteResp(answer_file, c.cResp);  // as above: the answer is read all the same
  return true;
}

}  // namespace

// When InitHeader is called from the constructor it runs FromMF's override, so the SOAPAction
// header is added. The int argument is ignored and kind 2 is always used.
FromMF::FromMF(std::string nip) : cNIP(std::move(nip)) { InitHeader(2); }

void FromMF::InitHeader(int) {
  zevacurl::InitHeader(2);
  AddHeader(std::string("SOAPAction: ") + kMfAction);
}

bool FromMF::MFExecute() {
  const auto url = endpoint_or_tell(kVatStatusUrl);
  return url && exchange(*this, *url, SETWERYNIP(cNIP), "SetWeryNIP.txt", "SprawdzNIP.txt");
}

bool FromMF::GetWeryNIP() {
  // A missing Kod tag leaves cMsgCode empty, and that alone makes the answer count as a failure;
  // an empty Komunikat does not.
  cMsgCode = GetInfo("<Kod>", "</Kod>");
  cMsgText = GetInfo("<Komunikat>", "</Komunikat>");
  return !cMsgCode.empty();
}

std::pair<std::string, std::string> split_for_form(std::string_view text, size_t width) {
  if (text.size() <= width) return {std::string(text), {}};
  // The search covers positions 0 to width-1. For example, "ab cd" with width 4 finds the blank at
  // 2 and gives "ab" and "cd".
  const size_t blank = text.substr(0, width).rfind(' ');
  if (blank == std::string_view::npos) return {std::string(text.substr(0, width)), std::string(text.substr(width))};
  return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

Value VERYNIP(std::string_view nip, std::string* text, bool show_box, int print) {
  // An empty NIP gives NIL without any message, while a malformed one is shown to the user.
  if (nip.empty()) return Value();
  const auto digits = normal_nip(nip);
  if (!digits) {
    show(pl("Niepoprawny numer NIP: ") + std::string(nip));
    return Value();
  }
  FromMF mf(*digits);
  if (!mf.MFExecute() || !mf.GetWeryNIP()) return Value();
  if (text) *text = mf.cMsgText;
  if (show_box) show(mf.cMsgCode + ";" + mf.cMsgText);
  if (print == 1) {
    // The four private variables for the form exist only for the life of this frame, so they are
    // gone once the block ends.
    xb::memvar::PrivateFrame privates;
    const auto [first, rest] = split_for_form(mf.cMsgText);
    xb::memvar::make_private("CPNIP") = Value(mf.cNIP);
    xb::memvar::make_private("DDATA") = Value(xb::today());
    xb::memvar::make_private("CWYNIK") = Value(first);
    xb::memvar::make_private("CWYNIKCD") = Value(rest);
    (void)xb::routines::call_if_defined(xb::rn::W_FORM,  // the form tells its own failures
                                        {Value("\\QZ\\INSTAL\\wenip")});
  }
  return Value(mf.cMsgCode);
}

FromVIES::FromVIES(std::string number, std::string country) : cNIP(std::move(number)), cCntry(std::move(country)) {
  InitHeader(2);
}

void FromVIES::InitHeader(int) { zevacurl::InitHeader(2); }

bool FromVIES::VIESExecute() {
  const auto url = endpoint_or_tell(kViesUrl);
  return url && exchange(*this, *url, SETVIES(cNIP, cCntry), "SetVIES.txt", "DataVIES.txt");
}

bool FromVIES::GetWeryVIES() {
  cValid = GetInfo("<ns2:valid>", "</ns2:valid>");
  cError = cValid.empty() ? GetInfo("<faultstring>", "</faultstring>") : std::string();
  cName = GetInfo("<ns2:name>", "</ns2:name>");
  cAddress = GetInfo("<ns2:address>", "</ns2:address>");
  return cValid == "true";
}

bool VERYVIESAPI(std::string_view number, std::string* text, bool show_box) {
  std::string compact;
  for (char c : number)
    if (c != ' ' && c != '-') compact += c;
  // Fewer than three characters leave no number after the country code, and this returns false
  // without telling the user.
  if (compact.size() < 3) return false;
  FromVIES vies(compact.substr(2), compact.substr(0, 2));
  if (!vies.VIESExecute()) return false;
  const bool valid = vies.GetWeryVIES();
  if (text) *text = compact + " " + (vies.cValid.empty() ? vies.cError : vies.cValid);
  // An answer without a valid flag is a fault and is shown even when show_box is false.
  if (vies.cValid.empty()) {
    std::string message = pl("Błąd przetwarzania: ") + vies.cError;
    if (vies.cError == "INVALID_INPUT") message += ";prawdopodobnie niepoprawny numer NIP";
    show(message);
  } else if (show_box) {
    show(vies.cValid + ";" + vies.cName + ";" + vies.cAddress);
  }
  return valid;
}

FromCEIDG::FromCEIDG(std::string nip, std::string key) : cNIP(std::move(nip)), cKey(std::move(key)) {
  // The token is added to aSecret before the headers and any request are built.
  aSecret.push_back(cKey);
  InitHeader(2);
}

void FromCEIDG::InitHeader(int) {
  zevacurl::InitHeader(2);
  AddHeader(std::string("SOAPAction: ") + kCeidgAction);
}

bool FromCEIDG::CEIDGExecute() {
  const auto url = endpoint_or_tell(kCeidgUrl);
  return url && exchange(*this, *url, SETCEIDG(cNIP, cKey), "SetCEIDG.txt", "DataCEIDG.txt");
}

Value GETFROMCEIDG(std::string_view nip, bool) {
  const std::string token = credential(kCeidgTokenSetting);
  if (nip.empty() || token.empty()) return Value();
  const auto digits = normal_nip(nip);
  if (!digits) {
    show(pl("Niepoprawny numer NIP: ") + std::string(nip));
    return Value();
  }
  // The token must be 64 characters of the base64 alphabet; valid_token checks this.
  if (!valid_token(token)) {
    show(pl("Niepoprawny klucz usługi CEIDG w parametrze ") + kCeidgTokenSetting + ".");
    return Value();
  }
  FromCEIDG ceidg(*digits, token);
  (void)ceidg.CEIDGExecute();  // the answer stays in DataCEIDG.txt; a failure was told
  return Value();
}

}  // namespace biz::web
