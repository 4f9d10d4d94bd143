#include "frame/error_texts.h"

#include <cmath>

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

void register_error_texts() {
  xb::routines::define("ERRDOSDESC", [](xb::Args a) { return xb::Value(ERRDOSDESC(xb::arg(a, 0))); });
}

}  // namespace frame
