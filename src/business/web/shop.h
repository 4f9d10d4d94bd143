// The online shop's SOAP API (IdoSell gates): a client or an order by its
// number.  Login and password are the credentials IDOLOG and IDOPSW; the
// API's address is the setting WEBIDOURL.  The authentication key sent is
// SHA-1 (hexadecimal) of today's date (YYYYMMDD) followed by SHA-1 of the
// password; login and key are masked in the request and answer files.
#pragma once

#include <string>
#include <string_view>

#include "business/web/zevacurl.h"
#include "xbase/value.h"

namespace biz::web {

class GetIdo : public zevacurl {
 public:
  std::string cLogin, cPassword;
  int nIdReq = 0;      // 1 a client, 2 an order
  std::string cIdent;  // the number asked for (digits)
  std::string cFileWe, cFileWy, cSetXML;

  // The request of kind `kind` for `number`; false (with the message box)
  // without a login, a password, a known kind (Error -7), a number of digits
  // or the API's address.
  bool New(std::string_view number, int kind);
  void initHeader() { InitHeader(1); }
  // The request written, posted and its answer written; the answer, empty
  // on a failed transfer ("Wystąpił błąd.").
  std::string IdoExecute();
};

// The authentication key of `password` (CP852) on the day `yyyymmdd`.
std::string ido_key(std::string_view password, std::string_view yyyymmdd);
// The request bodies: lines ending with a line feed and a carriage return,
// values escaped.
std::string SETIDOCLIENT(std::string_view login, std::string_view key, std::string_view number);
std::string SETIDOORDER(std::string_view login, std::string_view key, std::string_view number);

// GETIDOSELL: the raw answer of the API (kind 1 client, 2 order), NIL on a
// failure.
xb::Value GETIDOSELL(const xb::Value& number, bool show, int kind);
inline xb::Value GETIDOORDER(const xb::Value& number, bool show) { return GETIDOSELL(number, show, 2); }
// GETIDOCLIENT: the client's record read from the answer with the calling
// module's table of tag names AKL_IDO, its length AKL_LEN and the positions
// of the error code and text in it, IDO_ERRCODE and IDO_ERRSTR: an error
// code other than 0 shows "Błąd: " and the text and answers NIL; otherwise
// the values of the first AKL_LEN - 2 tags (CP852, empty when absent).
xb::Value GETIDOCLIENT(const xb::Value& number, bool show);

}  // namespace biz::web
