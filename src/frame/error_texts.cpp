#include "frame/error_texts.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/doserr.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace frame {

std::string ERRDOSDESC(const xb::Value& code) {
  // Texts of codes 1 to 88, in order.
  static const char* const kTexts[] = {
      "Niepoprawny numer funkcji.",
      "Nie znaleziono zbioru.",
      "Błędna scieżka dostępu.",
      "Zbyt dużo otwartych zbiorów.",
      "Zabroniony dostęp (np. atrybut read-only).",
      "Nieprawidłowa procedura obsługi.",
      "Zniszczony Memory Control Block.",
      "Zbyt mało pamięci.",
      "Nieprawidłowy Memory Block Adress.",
      "Wadliwe środowisko.",
      "Wadliwy format.",
      "Niewłaściwy kod dostępu.",
      "Niepoprawne dane.",
      "; Zarezerwowane.",
      "Błednie wskazano napęd.",
      "Próba usunięcia bieżącego katalogu.",
      "Urządzenie nieidentyczne.",
      "Nie ma więcej zbiorów.",
      "Próba zapisu na dyskietce zabezpieczonej.",
      "Nieznany moduł.",
      "Napęd nie jest gotowy.",
      "Nierozpoznana komenda.",
      "Błąd sumy kontrolnej danych - (CRC).",
      "Niepoprawna długość wymaganej struktury.",
      "Błąd wyszukania na dysku - (seek).",
      "Nieznany typ nośnika.",
      "Nie znaleziono sektora.",
      "Brak papieru w drukarce.",
      "Błąd zapisu.",
      "Błąd odczytu.",
      "Ogólne błędy systemu.",
      "Zbiór w użyciu z innego stanowiska (sharing).",
      "Dane w użyciu z innego stanowiska (lock).",
      "Nieprawidłowości zmiany dysku.",
      "Niedostępne FCB.",
      "Przepełnienie bufora podziału zbiorów - (sharing).",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "Nieobsłużone żądanie sieciowe.",
      "Brak kontaktu ze zdalnym komputerem.",
      "Powtórzony identyfikator sieciowy.",
      "Nieznaleziony identyfikator sieciowy.",
      "Sieć zajęta.",
      "Urządzenie sieciowe nie istnieje.",
      "Przekroczone ograniczenie rozkazu Net BIOS.",
      "Błąd sprzętowy adaptera sieci.",
      "Niepoprawna odpowiedź sieci.",
      "Nierozpoznany błąd sieci.",
      "Niezgodny zdalny adapter.",
      "Przepełnienie kolejki wydruków.",
      "Brak miejsca na zbiór wydruku.",
      "Zbiór wydruku został skasowany.",
      "Identyfikator sieciowy został usunięty.",
      "Brak dostępu.",
      "Niepoprawny typ urządzenia sieciowego.",
      "Nieznaleziony identyfikator sieciowy.",
      "Przekroczone ograniczenie identyfikatora sieciowego.",
      "Przekroczone ograniczenie sesji Net BIOS.",
      "Chwilowo wstrzymane.",
      "Nieakceptowane żądanie sieciowe.",
      "Skierowanie drukarki lub dysku wstrzymane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "; Zarezerwowane.",
      "Zbiór istnieje.",
      "; Zarezerwowane.",
      "Błąd dostępu do katalogu.",
      "Błąd przerwania 24.",
      "Zbyt dużo skierowań.",
      "Powtórzone skierowanie.",
      "Błędne hasło.",
      "Błędny parametr.",
      "Błędne dane sieci.",
  };
  if (!code.is_num() || !std::isfinite(code.num())) return {};
  const double n = code.num();
  if (n == 0) return {};
  if (n >= 1 && n <= 88 && n == std::trunc(n)) return xb::pl(kTexts[int(n) - 1]);
  return xb::pl("Nierozpoznany błąd.");
}

std::string system_error_text(int err) { return ERRDOSDESC(xb::Value(plat::dos_error(err))); }

std::string status_text(const plat::Status& s) {
  if (s.is_ok()) return {};
  const std::string system = s.err() ? system_error_text(s.err()) : std::string();
  // A bare failure of the system has no description of its own but the C
  // library's (English) one: the Polish text stands for it.
  std::string text = s.err() && s.description() == std::strerror(s.err()) ? std::string() : s.description();
  if (!s.file().empty()) text += (text.empty() ? "" : ": ") + s.file();
  if (!system.empty()) text += (text.empty() ? "" : ";") + system;
  return text;
}

namespace {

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
  const auto* o = dynamic_cast<const ErrorObject*>(v.object().get());
  if (!o) return std::nullopt;
  return o->error;
}

void register_error_texts() {
  namespace r = xb::routines;
  r::define("ERRDOSDESC", [](xb::Args a) { return xb::Value(ERRDOSDESC(xb::arg(a, 0))); });
  r::define("ERRTYPE", [](xb::Args a) { return xb::Value(ERRTYPE(error_arg(xb::arg(a, 0)))); });
  r::define("ERRDESC", [](xb::Args a) { return xb::Value(ERRDESC(error_arg(xb::arg(a, 0)))); });
  r::define("ERRDOS", [](xb::Args a) { return xb::Value(ERRDOS(error_arg(xb::arg(a, 0)))); });
}

}  // namespace frame
