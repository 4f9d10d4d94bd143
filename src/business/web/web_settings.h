// Settings of the web-service clients, system parameters of the parameter
// store (defined with their default when the installation lacks them):
//   WEBWLURL    the white list's REST service
//   WEBPPURL    the flat-file server
//   WEBMFURL    the VAT status service
//   WEBVIESURL  the EU VAT number check
//   WEBBIRURL   the company register (production, used while GUSLOG is set)
//   WEBBIRTST   the company register's test environment
//   WEBBIRTKEY  the test environment's published user key (20 characters)
//   WEBCEIDURL  the business-activity register
//   WEBCEIDTOK  its authorisation token (64 characters of Base64)
//   WEBIDOURL   the shop's API address (no default)
//   WEBFTPURL   the FTP server (no default)
// and the network layer's NETCONNTO, NETTIMEOUT and NETCABUND (mail_settings.h).
// The credentials GUSLOG, IDOLOG and IDOPSW are the variables of those names
// when the calling module made them, else the parameters of those names.
//
// A parameter holding a credential keeps the values file from other users
// (owner and group keep their rights) whenever it is read non-empty.
#pragma once

#include <optional>
#include <string>

namespace biz::web {

struct EndpointSetting {
  const char* name;
  const char* dflt;
};
inline constexpr EndpointSetting kWhiteListUrl{"WEBWLURL", "https://wl-api.mf.gov.pl"};
inline constexpr EndpointSetting kFlatFileUrl{"WEBPPURL", "https://plikplaski.mf.gov.pl"};
inline constexpr EndpointSetting kVatStatusUrl{"WEBMFURL", "https://sprawdz-status-vat.mf.gov.pl/"};
inline constexpr EndpointSetting kViesUrl{"WEBVIESURL",
                                          "https://ec.europa.eu/taxation_customs/vies/services/checkVatService"};
inline constexpr EndpointSetting kBirUrl{"WEBBIRURL",
                                         "https://wyszukiwarkaregon.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc"};
inline constexpr EndpointSetting kBirTestUrl{"WEBBIRTST",
                                             "https://wyszukiwarkaregontest.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc"};
inline constexpr EndpointSetting kCeidgUrl{
    "WEBCEIDURL", "https://datastore.ceidg.gov.pl/CEIDG.DataStore/services/NewDataStoreProvider.svc"};
inline constexpr EndpointSetting kShopUrl{"WEBIDOURL", ""};
inline constexpr EndpointSetting kFtpUrl{"WEBFTPURL", ""};

inline constexpr const char* kBirTestKeySetting = "WEBBIRTKEY";
inline constexpr const char* kBirTestKey = "abcde12345abcde12345";
inline constexpr const char* kCeidgTokenSetting = "WEBCEIDTOK";

// The endpoint's URL when it is one the clients may use: https (ftp or ftps
// for `ftp`), a valid host, no user or password in it; nullopt otherwise
// (also when the setting is empty).  The network layer's settings are
// applied on the way.
std::optional<std::string> endpoint(const EndpointSetting& e, bool ftp = false);
// endpoint(), or nullopt after a message box naming the setting.
std::optional<std::string> endpoint_or_tell(const EndpointSetting& e, bool ftp = false);
// The business-activity register's token: 64 characters of Base64.
bool valid_token(const std::string& token);
// A text setting; `dflt` while empty.
std::string text_setting(const char* name, const char* dflt = "");
// A credential: the variable `name` when it is a text, else the parameter
// of that name (the values file then kept from other users).
std::string credential(const char* name);
// The company register's user key: GUSLOG, or the test key while that is
// empty; `production` tells which.
std::string bir_user_key(bool* production);

}  // namespace biz::web
