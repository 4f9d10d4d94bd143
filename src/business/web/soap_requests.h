// The SOAP request bodies of the web-service clients, one routine each
// answering the request text (UTF-8).  Every line ends with a line feed
// followed by a carriage return, in this order; every value is escaped for
// XML (values come in CP852 and go out in UTF-8).  The namespaces and
// actions are those of each service's published contract.
#pragma once

#include <string>
#include <string_view>

namespace biz::web {

// The ministry's VAT status service (WeryfikacjaVAT of 2018/03/01).
inline constexpr const char* kMfNamespace =
    "http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01";
inline constexpr const char* kMfAction =
    "http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01/WeryfikacjaVAT/SprawdzNIP";
// The EU VAT number check.
inline constexpr const char* kViesNamespace = "urn:ec.europa.eu:taxud:vies:services:checkVat:types";
// The company register (public contract of 2014/07).
inline constexpr const char* kBirNamespace = "http://CIS/BIR/PUBL/2014/07";
inline constexpr const char* kBirDataNamespace = "http://CIS/BIR/PUBL/2014/07/DataContract";
inline constexpr const char* kBirGeneralNamespace = "http://CIS/BIR/2014/07";
inline constexpr const char* kBirActions = "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/";
inline constexpr const char* kBirGetValueAction = "http://CIS/BIR/2014/07/IUslugaBIR/GetValue";
// The business-activity register.
inline constexpr const char* kCeidgNamespace = "http://tempuri.org/";
inline constexpr const char* kCeidgArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
inline constexpr const char* kCeidgAction = "http://tempuri.org/INewDataStoreProvider/GetMigrationDataExtendedAddressInfo";

std::string SETWERYNIP(std::string_view nip);
std::string SETVIES(std::string_view number, std::string_view country);
// The company register's requests carry the endpoint in use (`to`) in
// their addressing header.
std::string SETZALOGUJ(std::string_view user_key, std::string_view to);
std::string SETWYLOGUJ(std::string_view session_id, std::string_view to);
std::string SETDANESZUKAJ(std::string_view nip, std::string_view to);
std::string SETPELNYRAPORT(std::string_view regon, std::string_view report, std::string_view to);
std::string SETGETVALUE(std::string_view parameter, std::string_view to);
std::string SETCEIDG(std::string_view nip, std::string_view token);

}  // namespace biz::web
