/*
 * Holds the run's mail-parameter record and moves it to and from the parameter MAIL, with the
 * run's default recipients and subject. READMAILPARAMS and WRITEMAILPARAMS carry the record
 * between the store and mail_record(). The SET* accessors, mail_flag, mail_text and mail_port read
 * or change it in place. Every write is checked against the type of the same element of
 * default_mail_record. The password helpers chain xor_key (the MAILKEY layer) and DBLCODEPASSWD
 * (the MAILMASK layer); both are XORs and so undo themselves.
 */
#include "business/mail/mail_params.h"

#include "business/mail/mail_settings.h"
#include "frame/param_store.h"
#include "session/users.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using xb::Value;

// Takes the place of each CR LF in the stored body, e.g. "a\r\nb" is stored as "a", 0x7F, "b".
constexpr char kStoredLineEnd = 0x7F;

std::string& send_to() {
  static std::string s;
  return s;
}
std::string& subject() {
  static std::string s;
  return s;
}

bool same_type(const Value& a, const Value& b) { return a.type() == b.type(); }

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never scanned again.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// Element n replaced when `v` has its type; answers the previous value.
Value swap_element(size_t n, const Value& v) {
  Value& slot = mail_record().items()[n - 1];
  Value previous = slot;
  // A value of another type is ignored, yet the previous value is still answered; e.g.
  // SETPORT(Value("x")) leaves the port as it was.
  if (same_type(v, default_mail_record().items()[n - 1])) slot = v;
  return previous;
}

std::string xor_key(std::string_view text) {
  const std::string key = mail_key();
  std::string out(text);
  // The key repeats every 20 bytes, the length mail_key always answers.
  for (size_t i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ key[i % key.size()]);
  return out;
}

}  // namespace

Value default_mail_record() {
  return Value::array({Value(false), Value(""), Value(""), Value(""), Value(false), Value(25), Value(""),
                       Value(true), Value(true), Value("")});
}

Value& mail_record() {
  static Value r = default_mail_record();
  return r;
}

void READMAILPARAMS() {
  frame::READVALPRMS(Value(session::USER_IDENT()), Value());
  Value r = default_mail_record();
  Value stored = frame::GETPARVAL("MAIL");
  if (stored.is_array()) {
    const std::vector<Value>& s = stored.items();
    // A shorter stored array leaves the rest at their defaults; elements past the tenth are
    // ignored.
    for (size_t i = 0; i < s.size() && i < kMailElements; ++i)
      if (same_type(s[i], r.items()[i])) r.items()[i] = s[i];
  }
  Value& body = r.items()[9];
  body = Value(replace_all(body.str(), std::string(1, kStoredLineEnd), "\r\n"));
  mail_record() = r;
}

bool WRITEMAILPARAMS() {
  // Deep copy, so putting 0x7F into the stored body leaves the run's record untouched.
  Value stored = mail_record().deep_copy();
  Value& body = stored.items()[9];
  if (body.is_str()) body = Value(replace_all(body.str(), "\r\n", std::string(1, kStoredLineEnd)));
  // Kept from other users before the password goes in (a replaced file
  // keeps the rights of the one it replaces), and after, when this write
  // made the file.
  keep_from_others(frame::kParValFile);
  const bool written = frame::UPDATEVALPRM("MAIL", Value(session::USER_IDENT()), stored);
  keep_from_others(frame::kParValFile);
  return written;
}

Value GETZEVAMAIL(const Value& record) {
  // The copy is taken before any replacement, so the caller gets the record as it was.
  Value copy = mail_record().deep_copy();
  if (record.is_array()) mail_record() = record.deep_copy();
  return copy;
}

Value SETMAILACTIVE(const Value& v) { return swap_element(1, v); }
Value SETSERVEROUT(const Value& v) { return swap_element(2, v); }
Value SETADRESS(const Value& v) { return swap_element(3, v); }
Value SETPASSWORD(const Value& v) { return swap_element(4, v); }
Value SETTRACE(const Value& v) { return swap_element(5, v); }
Value SETPORT(const Value& v) { return swap_element(6, v); }
Value SETOUT(const Value& v) { return swap_element(7, v); }

std::string SETSENDTO(const Value& v) {
  std::string previous = send_to();
  if (v.is_str()) send_to() = v.str();
  return previous;
}

std::string SETSUBJECT(const Value& v) {
  std::string previous = subject();
  if (v.is_str()) subject() = v.str();
  return previous;
}

const std::string& default_send_to() { return send_to(); }
const std::string& default_subject() { return subject(); }

std::string DBLCODEPASSWD(std::string_view text) {
  const char mask = char(mail_mask());
  std::string out(text);
  for (char& c : out) c = char(c ^ mask);
  return out;
}

std::string scramble_password(std::string_view plain) { return DBLCODEPASSWD(xor_key(plain)); }
std::string unscramble_password(std::string_view scrambled) { return xor_key(DBLCODEPASSWD(scrambled)); }

std::string CODEPASSWD(std::string_view text) {
  // An empty text goes to scrambling, which answers it empty.
  if (!text.empty() && static_cast<unsigned char>(text.front()) >= 128) return unscramble_password(text);
  return scramble_password(text);
}

bool password_storable(std::string_view plain) {
  // The view has length 3 so that NUL is among the searched bytes.
  return scramble_password(plain).find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool mail_flag(size_t n) {
  const Value& v = mail_record().items()[n - 1];
  return v.is_bool() ? v.boolean() : default_mail_record().items()[n - 1].boolean();
}

std::string mail_text(size_t n) { return mail_record().items()[n - 1].str_or(); }

int mail_port() {
  const double p = mail_record().items()[5].num_or(25);
  // Element 6; 0 and a non-number both give 25.
  return p == 0 ? 25 : int(p);
}

}  // namespace biz
