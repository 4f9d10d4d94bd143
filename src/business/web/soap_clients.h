// The SOAP clients without a login: the ministry's VAT status (FromMF,
// VERYNIP), the EU VAT number check (FromVIES, VERYVIESAPI) and the
// business-activity register (FromCEIDG, GETFROMCEIDG).
//
// Each writes its request and the answer to its files in the current folder
// (WRITERESP, secrets masked) and answers NIL, false or an empty value on a
// refusal or a failure, after telling the user.  A NIP is checked (10
// digits once blanks and dashes are gone) before any request.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "business/web/zevacurl.h"
#include "xbase/value.h"

namespace biz::web {

class FromMF : public zevacurl {
 public:
  explicit FromMF(std::string nip);  // New
  std::string cNIP, cMsgText, cMsgCode;
  void InitHeader(int kind) override;  // kind 2 with the contract's SOAPAction
  bool MFExecute();                    // SetWeryNIP.txt, the transfer, SprawdzNIP.txt
  bool GetWeryNIP();                   // Kod and Komunikat of the answer
};

class FromVIES : public zevacurl {
 public:
  FromVIES(std::string number, std::string country);  // New
  std::string cNIP, cCntry, cKey, cValid, cName, cAddress, cError;
  void InitHeader(int kind) override;  // kind 2, no SOAPAction
  bool VIESExecute();                  // SetVIES.txt, the transfer, DataVIES.txt
  bool GetWeryVIES();                  // valid, else the fault; name and address
};

class FromCEIDG : public zevacurl {
 public:
  FromCEIDG(std::string nip, std::string key);  // New
  std::string cNIP, cKey;
  void InitHeader(int kind) override;  // kind 2 with the contract's SOAPAction
  bool CEIDGExecute();                 // SetCEIDG.txt, the transfer, DataCEIDG.txt
  std::string GetDataCEIDG() const { return cResp; }
};

// VERYNIP: the VAT status of `nip`: its code (text), or NIL.  `text` gets
// the service's message; `show` a box "code;message"; `print` 1 prints the
// form \QZ\INSTAL\wenip with CPNIP, DDATA, CWYNIK and CWYNIKCD.
xb::Value VERYNIP(std::string_view nip, std::string* text, bool show, int print);
// VERYVIESAPI: whether the number (country prefix first) is a valid EU VAT
// number.  `text` gets the number, a blank and the valid flag (or the fault).
bool VERYVIESAPI(std::string_view number, std::string* text, bool show);
// GETFROMCEIDG: queries the register when the NIP and the token are both
// there, keeping the answer in DataCEIDG.txt; answers NIL.
xb::Value GETFROMCEIDG(std::string_view nip, bool show);

// The form's two lines of a message: all of it while it fits in `width`,
// else split at its last blank at or before position `width` (the blank
// dropped; cut at `width` when it has none there).
std::pair<std::string, std::string> split_for_form(std::string_view text, size_t width = 70);

}  // namespace biz::web
