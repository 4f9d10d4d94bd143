/*
 * Writes a demonstration installation under a root folder. It creates users with password
 * checksums and history, one group, and one set with three classes and their folders. It also
 * creates an empty DEPTS table and the finance module's parameter file with its control copy.
 * Separate functions add the general help texts, the launcher menu script and the maker
 * parameters, and each returns true at once when its file or value already exists. Every record
 * goes through add, which opens a catalogue table by number, appends one blank record, sets its
 * fields and closes the table. The first failure stops the run with a message in error.
 */
#include "session/demo_install.h"

#include <filesystem>
#include <utility>

#include "dbf/work_areas.h"
#include "frame/mem_file.h"
#include "frame/param_store.h"
#include "session/data_set.h"
#include "session/passwords.h"
#include "session/users.h"
#include "platform/file.h"
#include "platform/files.h"
#include "tables/areas.h"
#include "tables/table_open.h"
#include "ui/screen.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"

namespace session {

namespace {

using xb::Value;
using Fields = std::vector<std::pair<const char*, Value>>;

// These are the demo's group and set numbers; the users' SETS and GROUPS fields carry them as
// text.
constexpr int kGroup = 1;
constexpr int kSet = 1;

// Appends one record to catalogue table `number`, creating the table when
// it is missing, and closes it again.
bool add(int number, const Fields& fields, std::string* error) {
  if (!tables::ZEVAOPEN(number, {}, "XAP")) {
    *error = "cannot create table " + std::to_string(number);
    return false;
  }
  dbf::WorkArea* a = tables::work_areas().area(number);
  // ok chains through &&, so after the first failing step the remaining puts and the commit are
  // skipped. The table is closed on both paths.
  bool ok = a && a->append_blank().is_ok();
  for (const auto& [name, v] : fields) ok = ok && a->put(name, v).is_ok();
  ok = ok && a->commit().is_ok();
  tables::ZEVACLOSE(number);
  if (!ok) *error = "cannot write table " + std::to_string(number);
  return ok;
}

// Opens and closes the table only, so it exists with no records.
bool create(int number, std::string* error) {
  if (!tables::ZEVAOPEN(number, {}, "XAP")) {
    *error = "cannot create table " + std::to_string(number);
    return false;
  }
  tables::ZEVACLOSE(number);
  return true;
}

struct DemoClass {
  int number;
  const char* type;
  const char* path;  // from the root
  const char* name;
};
// PATH is stored in CLASS exactly as written here, with backslashes from the root. The first entry
// is the finance class, whose folder receives the module parameter file.
const DemoClass kClasses[] = {
    {1, "00_FIN", "\\DEMO\\FK\\", "Finanse i księgowość"},
    {2, "01_BA1", "\\DEMO\\FK\\BAZA\\", "Księgi"},
    {3, "09_FIN", "\\DEMO\\FK\\ARCH\\", "Archiwum"},
};

// Turns every backslash into '/' and appends the result to root, so "\\DEMO\\FK\\" becomes root +
// "/DEMO/FK/". The trailing separator lets file names be appended directly.
std::string folder_of(const std::string& root, const char* path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return root + p;
}

struct DemoHelp {
  const char* key;
  const char* line;  // UTF-8
  const char* text;  // UTF-8, lines joined by CR LF
};
// The main menu of the FK tool: every entry with a help key.
const DemoHelp kHelp[] = {
    {"__KONIEC", "Zakończenie pracy modułu",
     "Zakończenie pracy narzędzia FK.\r\nProgram pyta o potwierdzenie (\"Tak\"/\"Nie\"),\r\npotem zamyka "
     "zbiory i zapisuje wylogowanie\r\nw rejestrze logowań."},
    {"OLM_KO_BD", "Kontrole poprawności zbiorów księgowych",
     "Kontrole bazy danych:\r\n1 - zgodność stron Wn i Ma w KSO, OBRMC i OBRROCZ,\r\n2 - spójność kartoteki "
     "sald z obrotami i rejestru dzienników,\r\n3 - powtórzone konta w KSO (z naprawą).\r\nKontrole tylko "
     "czytają zbiory; wynik można wydrukować."},
    {"OLM_FECHZB", "Indeksowanie, reorganizacja i sortowanie zbiorów",
     "Funkcje techniczne zbiorów:\r\n1 - indeksowanie: zbiory indeksowe budowane od nowa,\r\n2 - reorganizacja: "
     "zbiór zapisany od nowa bez rekordów\r\n    usuniętych, potem jego indeksy,\r\n3 - sortowanie zbiorów "
     "obrotów, KSO i ROZLICZ.\r\nPozycja \"W Wszystkie zbiory\" obejmuje każdy zbiór."},
    {"OLM_DODM", "Przenumerowanie dowodów i dzienników",
     "Zmiany instalacyjne:\r\n1 - przenumerowanie pozycji dowodów,\r\n2 - sposób numeracji dzienników "
     "(w miesiącu lub w roku),\r\n3 - przenumerowanie dzienników.\r\nZbiór zmienia się w całości albo wcale."},
    {"AD_WYB_ZDA", "Wybór oddziału i zestawu danych",
     "Wybór oddziału i zestawu danych, na których\r\npracuje narzędzie.  Wersja demonstracyjna ma\r\njeden "
     "oddział (\"Centrala\") z jednym zestawem\r\n(\"Księgi demo\")."},
    {"PC_WYB_ROK", "Wybór roku: bieżący lub archiwalny",
     "Wybór roku, na którym pracuje narzędzie:\r\nrok bieżący albo rok zamknięty w archiwum.\r\nWersja "
     "demonstracyjna ma rok bieżący\r\ni zamknięty rok poprzedni."},
    {"__INFO", "Informacja o module",
     "Informacja o module: jego nazwa i wersja.\r\nF1 na każdej pozycji menu pokazuje jej opis;\r\npozycja bez "
     "opisu mówi o tym w dolnym wierszu."},
};

}  // namespace

// The keys go through xb::pl, the same conversion used when they are written into POLE.
std::vector<std::string> demo_help_keys() {
  std::vector<std::string> keys;
  for (const DemoHelp& h : kHelp) keys.push_back(xb::pl(h.key));
  return keys;
}

bool write_demo_help(const std::string& root, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::error_code ec;
  // An existing help table counts as done: nothing is appended and the answer is true.
  if (std::filesystem::exists(root + "/QZ/INSTAL/ZEVAHELP.DBF", ec)) return true;
  // The directory error code is not checked here; add reports the table it cannot create.
  std::filesystem::create_directories(root + "/QZ/INSTAL", ec);
  // General entries (module 0): the same texts whichever module asks.
  for (const DemoHelp& h : kHelp)
    if (!add(1, {{"POLE", Value(xb::pl(h.key))}, {"SYSTEM", Value(0)}, {"LINIA", Value(xb::pl(h.line))},
                 {"TEKST", Value(xb::pl(h.text))}},
             error))
      return false;
  return true;
}

bool write_demo_menu(const std::string& root, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  const std::string path = root + "/QZ/INSTAL/wmenu.scr";
  std::error_code ec;
  // An existing script is left untouched and counts as success.
  if (std::filesystem::exists(path, ec)) return true;
  std::filesystem::create_directories(root + "/QZ/INSTAL", ec);
  std::string script;
  // Each line is converted by xb::pl and ended with CR LF.
  for (const char* line : {"# Menu programu Win ZEVA (demo)", "POSITION;3;2", "OFFSET;1;10",
                           "SUBMENU;Finanse i księgowość;F;4;", "ACTION;Narzędzie FK;N;4;", "\\QZ\\FK;zevafk;T;F;F",
                           "END", "FUNCTION;;;MODULY", "FUNCTION;;;MSGS", "FUNCTION;;;REJESTR", "FUNCTION;;;POCZTA",
                           "FUNCTION;;;USER",
                           "FUNCTION;;;DEFUSER", "FUNCTION;;;ENDMENU"})
    script += xb::pl(line) + "\r\n";
  std::unique_ptr<plat::File> f;
  plat::Status s = plat::fs().open(path, plat::OpenMode::kCreateNew, &f);
  // Each step runs only while the previous status is ok, so s carries the first failure into the
  // message below.
  if (s) s = f->write_at(0, script.data(), script.size());
  if (s) s = f->set_mode(0644);  // the launcher refuses a script others may change
  if (s) s = f->sync();
  if (!s) {
    *error = "cannot write " + path + ": " + s.to_string();
    if (f) (void)plat::fs().remove(path);  // the failure above is the answer; a half script is at worst found again
    return false;
  }
  return true;
}

bool write_demo_maker(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  // The default parameters are initialised before any parameter is read or updated.
  frame::INITDEFPRMS();
  const std::pair<const char*, const char*> values[] = {{ui::kMakerSuffix, kDemoMakerSuffix},
                                                        {ui::kMakerContact, kDemoMakerContact}};
  for (const auto& [name, value] : values) {
    // Defined as the header reads it: system-wide, changed by the administrator only.
    if (!frame::system_parameter(name, "0", "C", Value()).is_nil()) continue;
    if (!frame::UPDATEVALPRM(name, Value(), Value(xb::pl(value)))) {
      *error = std::string("cannot write the parameter ") + name;
      return false;
    }
  }
  return true;
}

const std::vector<DemoUser>& demo_users() {
  // Rights: one digit per module, 0 the most; 6 no access.  The accountant
  // works in the finance and accounting module (4) only.
  static const std::vector<DemoUser> users = {
      {" 1", "ADMIN", "Administrator", "admin2026", "00000000000000000000"},
      {" 2", "ANNA", "Anna Nowak", "ksiegi2026", "66616666666666666666"},
  };
  return users;
}

bool demo_installed(const std::string& root) {
  std::error_code ec;
  // The presence of UZYTK.DBF alone decides that the installation is done.
  return std::filesystem::exists(root + "/QZ/INSTAL/UZYTK.DBF", ec);
}

bool write_demo_installation(const std::string& root, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (demo_installed(root)) return true;
  std::error_code ec;
  // ec is overwritten by every create_directories call, so the check below sees only the code left
  // by the last call.
  for (const char* sub : {"/QZ/INSTAL", "/QZ/FK"}) std::filesystem::create_directories(root + sub, ec);
  for (const DemoClass& c : kClasses) std::filesystem::create_directories(folder_of(root, c.path), ec);
  if (ec) {
    *error = "cannot create folders: " + ec.message();
    return false;
  }

  const std::string sets = std::to_string(kSet);
  const std::string groups = std::to_string(kGroup);
  // Each user gets a user record and a password history record, both holding the checksum of the
  // password keyed by the user's number. A failure part way leaves the earlier records written.
  for (const DemoUser& u : demo_users()) {
    if (!add(kUserTable, {{"NR_UZYTK", Value(u.number)},
                          {"IDENT", Value(u.ident)},
                          {"NAZWISKO", Value(u.name)},
                          {"HASLO", Value(H_CHKSUM(u.password, u.number))},
                          {"UPR", Value(u.rights)},
                          {"SETS", Value(sets)},
                          {"GROUPS", Value(groups)},
                          {"AKTYWNY", Value(true)}},
             error))
      return false;
    if (!add(kPasswordHistory, {{"NR_UZYTK", Value(u.number)},
                                {"PASSWD", Value(H_CHKSUM(u.password, u.number))},
                                {"DATA", Value(xb::today())}},
             error))
      return false;
  }

  // The group's SETGROUP equals the set's, which SETDRVRREAD requires before it accepts the pair.
  // SYSTEMS "4" enables the set for module 4.
  if (!add(kSetGroups, {{"GROUP", Value(kGroup)}, {"SETGROUP", Value("CENTRALA")}, {"NAME", Value("Centrala")},
                        {"NAZWA1", Value("Firma Demo Sp. z o.o.")}, {"MIASTO", Value("Warszawa")}},
           error))
    return false;
  if (!add(kSetHeads, {{"SET", Value(kSet)},
                       {"NAME", Value(xb::pl("Księgi demo"))},
                       {"SETGROUP", Value("CENTRALA")},
                       {"SYSTEMS", Value("4")}},
           error))
    return false;
  // Each class gets a CLASS record and an ITEM record with the same TYPE. That match is what lets
  // class_dictionary include the class for set kSet.
  for (const DemoClass& c : kClasses) {
    if (!add(kSetClasses, {{"CLASS", Value(c.number)}, {"TYPE", Value(c.type)}, {"PATH", Value(c.path)},
                           {"NAME", Value(xb::pl(c.name))}},
             error))
      return false;
    if (!add(kSetItems, {{"SET", Value(kSet)}, {"CLASS", Value(c.number)}, {"TYPE", Value(c.type)}}, error))
      return false;
  }
  // DEPTS is created empty, so the demo set has no department codes.
  if (!create(kSetDepts, error)) return false;

  // The module parameter file of the finance class: the first month of
  // this year is the working month; its control copy agrees.
  std::string year = std::to_string(xb::year(xb::today()));
  // MEMMC is the four-digit year followed by "01". The name FKMEM.MEM matches
  // module_parameter_file for the symbol "FK".
  std::string mem = frame::encode_mem({{"MEMMC", Value(year + "01")}, {"MEMMM", Value("01")}});
  std::string control = frame::encode_mem({{"CHK_MC", Value(year + "01")}, {"CHK_MM", Value("01")}});
  std::string folder = folder_of(root, kClasses[0].path);
  // The two files are written one after the other; when the second fails, the first stays written.
  if (!plat::write_file_atomic(folder + "FKMEM.MEM", mem).is_ok() ||
      !plat::write_file_atomic(folder + "FKMEM2.MEM", control).is_ok()) {
    *error = "cannot write the module parameter file";
    return false;
  }
  return true;
}

}  // namespace session
