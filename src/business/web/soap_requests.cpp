/*
 * Builds the request texts for the SOAP services: the VAT status, the EU check, the company
 * register and the business-activity register. Every builder goes through lines, which ends each
 * line with "\n\r". Values go through element, which escapes them with xml_value. The
 * company-register builders share bir_request, which wraps a body in a SOAP 1.2 envelope whose
 * addressing header carries the endpoint and the action.
 */
#include "business/web/soap_requests.h"

#include <initializer_list>

#include "business/web/web_text.h"

namespace biz::web {
namespace {

constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressing = "http://www.w3.org/2005/08/addressing";

// The terminator is also appended after the last line, so each request ends with "\n\r".
std::string lines(std::initializer_list<std::string> list) {
  std::string out;
  for (const std::string& l : list) {
    out += l;
    out += "\n\r";
  }
  return out;
}

// `<tag>value</tag>` indented, the value escaped.
std::string element(int indent, std::string_view tag, std::string_view cp852) {
  return std::string(size_t(indent), ' ') + "<" + std::string(tag) + ">" + xml_value(cp852) + "</" +
         std::string(tag) + ">";
}

// A company-register request: the SOAP 1.2 envelope with the addressing
// header, `ns` bound to `ns`, and the body's lines.
std::string bir_request(std::string_view ns, std::string_view action, std::string_view to,
                        std::initializer_list<std::string> body, bool with_data = false) {
  // The `dat` prefix is declared only when with_data is set, and only the search request does
  // that. The `to` address is escaped, but the action is inserted as given.
  std::string out = lines({std::string("<soap:Envelope xmlns:soap=\"") + kSoap12 + "\" xmlns:ns=\"" +
                               std::string(ns) + "\"" +
                               (with_data ? std::string(" xmlns:dat=\"") + kBirDataNamespace + "\"" : "") + ">",
                           std::string("   <soap:Header xmlns:wsa=\"") + kAddressing + "\">",
                           "      <wsa:To>" + xml_value(to) + "</wsa:To>",
                           "      <wsa:Action>" + std::string(action) + "</wsa:Action>", "   </soap:Header>",
                           "   <soap:Body>"});
  out += lines(body);
  out += lines({"   </soap:Body>", "</soap:Envelope>"});
  return out;
}

// Appends the operation name to the service's action prefix, for example giving
// ".../IUslugaBIRzewnPubl/Zaloguj".
std::string bir_action(const char* name) { return std::string(kBirActions) + name; }

}  // namespace

std::string SETWERYNIP(std::string_view nip) {
  return lines({std::string("<soapenv:Envelope xmlns:soapenv=\"") + kSoap11 + "\" xmlns:ns=\"" + kMfNamespace +
                    "\">",
                "   <soapenv:Header/>", "   <soapenv:Body>", element(6, "ns:NIP", nip), "   </soapenv:Body>",
                "</soapenv:Envelope>"});
}

std::string SETVIES(std::string_view number, std::string_view country) {
  return lines({std::string("<soapenv:Envelope xmlns:soapenv=\"") + kSoap11 + "\" xmlns:urn=\"" + kViesNamespace +
                    "\">",
                "   <soapenv:Header/>", "   <soapenv:Body>", "      <urn:checkVat>",
                element(9, "urn:countryCode", country), element(9, "urn:vatNumber", number), "      </urn:checkVat>",
                "   </soapenv:Body>", "</soapenv:Envelope>"});
}

std::string SETZALOGUJ(std::string_view user_key, std::string_view to) {
  return bir_request(kBirNamespace, bir_action("Zaloguj"), to,
                     {"      <ns:Zaloguj>", element(9, "ns:pKluczUzytkownika", user_key), "      </ns:Zaloguj>"});
}

std::string SETWYLOGUJ(std::string_view session_id, std::string_view to) {
  return bir_request(kBirNamespace, bir_action("Wyloguj"), to,
                     {"      <ns:Wyloguj>", element(9, "ns:pIdentyfikatorSesji", session_id), "      </ns:Wyloguj>"});
}

// Only the Nip element carries a value. The other search keys go out as empty elements, each
// preceded by an "Optional" comment line.
std::string SETDANESZUKAJ(std::string_view nip, std::string_view to) {
  const std::string opt = "            <!--Optional:-->";
  return bir_request(kBirNamespace, bir_action("DaneSzukaj"), to,
                     {"      <ns:DaneSzukaj>", "         <ns:pParametryWyszukiwania>", opt,
                      element(12, "dat:Krs", ""), opt, element(12, "dat:Krsy", ""), opt, element(12, "dat:Nip", nip),
                      opt, element(12, "dat:Nipy", ""), opt, element(12, "dat:Regon", ""), opt,
                      element(12, "dat:Regony14zn", ""), opt, element(12, "dat:Regony9zn", ""),
                      "         </ns:pParametryWyszukiwania>", "      </ns:DaneSzukaj>"},
                     true);
}

std::string SETPELNYRAPORT(std::string_view regon, std::string_view report, std::string_view to) {
  return bir_request(kBirNamespace, bir_action("DanePobierzPelnyRaport"), to,
                     {"      <ns:DanePobierzPelnyRaport>", element(9, "ns:pRegon", regon),
                      element(9, "ns:pNazwaRaportu", report), "      </ns:DanePobierzPelnyRaport>"});
}

// GetValue uses the general namespace and its own fixed action rather than bir_action.
std::string SETGETVALUE(std::string_view parameter, std::string_view to) {
  return bir_request(kBirGeneralNamespace, kBirGetValueAction, to,
                     {"      <ns:GetValue>", element(9, "ns:pNazwaParametru", parameter), "      </ns:GetValue>"});
}

// The NIP is sent as a one-element string array inside tem:NIP.
std::string SETCEIDG(std::string_view nip, std::string_view token) {
  return lines({std::string("<soapenv:Envelope xmlns:soapenv=\"") + kSoap11 + "\" xmlns:tem=\"" + kCeidgNamespace +
                    "\" xmlns:arr=\"" + kCeidgArrays + "\">",
                "   <soapenv:Header/>", "   <soapenv:Body>", "      <tem:GetMigrationDataExtendedAddressInfo>",
                element(9, "tem:AuthToken", token), "         <tem:NIP>", element(12, "arr:string", nip),
                "         </tem:NIP>", "      </tem:GetMigrationDataExtendedAddressInfo>", "   </soapenv:Body>",
                "</soapenv:Envelope>"});
}

}  // namespace biz::web
