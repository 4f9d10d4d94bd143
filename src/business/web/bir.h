// FromBIR: the statistics office's company register (SOAP 1.2 with a login
// session), and GETFROMBIR, the register's record of a NIP.
//
// A run: Login (the session id taken from the answer only when it is made
// of the characters of a session id: letters and digits, at most 64; else
// the login failed, ErrorBIR -3), GetAllData (DaneSzukaj, then the full
// report its entity type and silo choose), Logout once whenever a session
// was opened, whatever happened between.  Every request opens a session of
// its own with the header "Sid: " + the session id after the login.  The
// user key and the session id never reach the request and answer files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "business/web/zevacurl.h"
#include "xbase/value.h"

namespace biz::web {

// The company-register record's elements (0-based).
enum BirField : size_t {
  kBirName, kBirShortName, kBirPostalCode, kBirPostTown, kBirTown, kBirStreet, kBirHouse, kBirFlat,
  kBirCommune, kBirDistrict, kBirVoivodeship, kBirCountry, kBirPhone, kBirFax, kBirEmail, kBirWww, kBirRegon,
  kBirFields
};

class FromBIR : public zevacurl {
 public:
  // New: the NIP (10 digits), the user key and the endpoint in use.
  FromBIR(std::string nip, std::string user_key, std::string url);
  std::string cNIP, cREGON, cSessionId, cLogin;
  std::vector<std::string> aBIRData;  // 17 texts
  int nMethod = 0;
  std::string cTyp, cSilos, cBIRFlag, cRaport;

  bool InitSession() override;         // the endpoint and the session header
  void InitHeader(int kind) override;  // kind 1, "Sid: " after the login
  bool Login();
  bool Logout();  // false when there was no session
  bool GetData();
  std::string GetValue(std::string_view parameter);
  bool GetAllData();
  std::string BIRExecute(const std::string& request, const char* request_file, const char* answer_file);
  std::string BIRSecExecute(const std::string& request, const char* request_file, const char* answer_file);
  void DispTest() const;
  void SetRaport();

 private:
  std::string url_;
};

// Whether `id` can be a session id of the register.
bool valid_session_id(std::string_view id);
// GETFROMBIR: the record of the NIP (an array of 17 texts), or NIL.
xb::Value GETFROMBIR(std::string_view nip, bool show);

}  // namespace biz::web
