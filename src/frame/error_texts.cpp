/*
 * Turns error codes and error records into the Polish texts that messages and the error log show,
 * and carries an error record as a value of the program. ERRDOSDESC maps a DOS code to its text,
 * and status_text joins a Status's description, file and system text. ERRTYPE, ERRDESC and ERRDOS
 * each format one part of an xb::Error. error_value wraps a record in an ErrorObject and error_of
 * takes it back out, and the registered routines read their argument through error_of.
 */
#include "frame/error_texts.h"

#include <cmath>
#include <memory>

#include "platform/doserr.h"
#include "platform/system_texts.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace frame {

std::string ERRDOSDESC(const xb::Value& code) {
  // A value that is not a number, or is NaN or infinite, answers "" just like code 0, so the
  // message gets no text at all.
  if (!code.is_num() || !std::isfinite(code.num())) return {};
  const double n = code.num();
  if (n == 0) return {};
  // Only whole numbers from 1 to 88 reach the platform's table; 2.5 or 89 fall through to the
  // unrecognized text.
  if (n >= 1 && n <= 88 && n == std::trunc(n)) return plat::dos_error_text(int(n));
  return xb::pl("Nierozpoznany błąd.");
}

std::string system_error_text(int err) { return plat::system_error_text(err); }

std::string status_text(const plat::Status& s) {
  if (s.is_ok()) return {};
  const std::string system = s.err() ? system_error_text(s.err()) : std::string();
  // A bare failure of the system is described by that same text: once.
  std::string text = s.err() && s.description() == system ? std::string() : s.description();
  // For example, description "Brak dostępu", file "A.DBF" and system text "S" give "Brak dostępu:
  // A.DBF;S"; with no description and no file, only "S" is left, with no leading separator.
  if (!s.file().empty()) text += (text.empty() ? "" : ": ") + s.file();
  if (!system.empty()) text += (text.empty() ? "" : ";") + system;
  return text;
}

namespace {

// Holds its own copy of the record, so it travels as a program value of class ERROR; error_of
// recognizes it by its dynamic type alone.
class ErrorObject final : public xb::Object {
 public:
  explicit ErrorObject(xb::Error e) : error(std::move(e)) {}
  std::string class_name() const override { return "ERROR"; }
  xb::Error error;
};

// An error object given to a routine by its value; a default object for
// anything else, so the text routines answer something readable.
xb::Error error_arg(const xb::Value& v) { return error_of(v).value_or(xb::Error{}); }

}  // namespace

std::string ERRTYPE(const xb::Error& e) {
  const char* word = e.severity == xb::kWarning        ? "Ostrzeżenie"
                     : e.severity == xb::kError        ? "Błąd"
                     : e.severity == xb::kCatastrophic ? "Błąd krytyczny"
                                                       : "Sytuacja";
  std::string subsystem = e.subsystem.empty() ? "???" : e.subsystem;
  return xb::pl(word) + " " + subsystem + "/" + std::to_string(e.sub_code);
}

std::string ERRDESC(const xb::Error& e) {
  std::string out = e.description;
  if (!e.filename.empty()) out += " " + e.filename;
  if (!e.operation.empty()) out += " " + e.operation;
  return out;
}

// Code 0 too gives its part, "; (DOS 0)": the text of 0 is empty.
std::string ERRDOS(const xb::Error& e) {
  return ";" + ERRDOSDESC(xb::Value(e.os_code)) + " (DOS " + std::to_string(e.os_code) + ")";
}

xb::Value error_value(xb::Error e) { return xb::Value(xb::ObjectPtr(std::make_shared<ErrorObject>(std::move(e)))); }

std::optional<xb::Error> error_of(const xb::Value& v) {
  if (!v.is_object()) return std::nullopt;
  // An object of any other class answers nullopt, so it is never read as an error.
  const auto* o = dynamic_cast<const ErrorObject*>(v.object().get());
  if (!o) return std::nullopt;
  return o->error;
}

void register_error_texts() {
  namespace r = xb::routines;
  // ERRDOSDESC takes the code value itself, while the other three take an error object and read a
  // default record for anything else.
  r::define("ERRDOSDESC", [](xb::Args a) { return xb::Value(ERRDOSDESC(xb::arg(a, 0))); });
  r::define("ERRTYPE", [](xb::Args a) { return xb::Value(ERRTYPE(error_arg(xb::arg(a, 0)))); });
  r::define("ERRDESC", [](xb::Args a) { return xb::Value(ERRDESC(error_arg(xb::arg(a, 0)))); });
  r::define("ERRDOS", [](xb::Args a) { return xb::Value(ERRDOS(error_arg(xb::arg(a, 0)))); });
}

}  // namespace frame
