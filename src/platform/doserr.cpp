/*
 * Turns errno values into DOS error numbers, and DOS numbers into their message texts. The texts
 * are kept as UTF-8 literals and converted to CP852 on each call. system_error_text chains both
 * steps and covers the cases the text table cannot answer.
 */
#include "platform/doserr.h"

#include <cerrno>

#include "platform/cp852.h"
#include "platform/system_texts.h"

namespace plat {
namespace {

// Texts of the DOS codes 1 to 88, in order (UTF-8 here, CP852 when used).
const char* const kTexts[] = {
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

}  // namespace

// Several errno values share one DOS number: EMFILE and ENFILE give 4, and EACCES, EPERM and EROFS
// give 5. 0 stays 0, so success maps to no error. Every other value, EIO included, falls to 31.
int dos_error(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EEXIST: return 80;
    case ENOSPC: return 112;
    default: return 31;
  }
}

// Entry code - 1 holds the text for that code, so code 1 is the first entry and code 80 is entry
// 79. Codes outside 1 to 88 answer an empty string, and that includes 112 from dos_error.
std::string dos_error_text(int code) {
  if (code < 1 || code > 88) return {};
  return utf8_to_cp852(kTexts[code - 1]);
}

std::string system_error_text(int err) {
  // ENOSPC is handled first because its DOS number 112 lies outside the text table and would give
  // an empty text.
  if (err == ENOSPC) return utf8_to_cp852("Brak miejsca na dysku.");
  // An err of 0 is read as EIO, so it shows the general-failure text of code 31 rather than an
  // empty text for code 0.
  const std::string text = dos_error_text(dos_error(err == 0 ? EIO : err));
  // Any empty text is replaced by the generic unrecognised-error text.
  return text.empty() ? utf8_to_cp852("Nierozpoznany błąd.") : text;
}

}  // namespace plat
