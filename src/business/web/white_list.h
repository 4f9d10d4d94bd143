// The ministry's VAT payer white list: the REST service (GetWL, JSON
// answers) and the refresh of its daily flat file (GETPP).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "business/web/web_settings.h"
#include "business/web/zevacurl.h"
#include "xbase/value.h"

namespace biz::web {

class GetWL : public zevacurl {
 public:
  std::string cNIP, cRegon, cDate, cBAccount;
  int nFunc = 0;

  // The search by `func` (1 bank-account, 2 bank-accounts, 3 nip, 4 nips,
  // 5 regon, 6 regons) of `value` (identifiers normalised: digits only, of
  // their length; a list separated by commas) with `query` ("date=...").
  // False, and no URL, for a function outside 1-6, an identifier refused or
  // an endpoint setting that is not usable.
  bool New(int func, std::string_view value, std::string_view query);
  void InitHeader(int kind = 3) override;
  // Header, session, the transfer without a body; the answer.
  std::string GetData();
};

// The endpoint's URL without its closing slashes, for a path to follow;
// nullopt as endpoint() gives it.
std::optional<std::string> endpoint_base(const EndpointSetting& e);

// "date=YYYY-MM-DD" of a date value, today for an empty or missing one.
std::string white_list_query(const xb::Value& date);

// GETFROMBL: {NIP of the first subject, message, request date-time, request
// id} of an account; an empty array on a transfer failure.
xb::Value GETFROMBL(const xb::Value& account, const xb::Value& date);
// GETRFROMBL: {account numbers, message, request date-time, request id} of a
// NIP; an empty array on a transfer failure.
xb::Value GETRFROMBL(const xb::Value& nip, const xb::Value& date);
// GETPP: the day's flat file downloaded, extracted and split into its lists
// unless both lists are there already; true on success.
bool GETPP(const xb::Value& day);

}  // namespace biz::web
