// The demo installation: a small installation written under an empty root
// so the tool can be tried at once.  Two users (an administrator and an
// accountant), one branch with one data set enabled for the finance and
// accounting module, its class folders and the module parameter file the
// data-set choice restores.
//
// Layout under the root:
//   QZ/INSTAL/   user table, password history and the data-set tables
//   QZ/FK/       the folder the tool is started from
//   DEMO/FK/     class 00_FIN (module parameter file FKMEM.MEM and its
//                control copy FKMEM2.MEM)
//   DEMO/FK/BAZA/  class 01_BA1;  DEMO/FK/ARCH/  class 09_FIN
#pragma once

#include <string>
#include <vector>

namespace session {

struct DemoUser {
  const char* number;    // NR_UZYTK
  const char* ident;     // what is typed at the login
  const char* name;
  const char* password;  // what is typed at the login
  const char* rights;    // UPR
};
// The demo's users, the administrator first.
const std::vector<DemoUser>& demo_users();

// Whether `root` already holds an installation (its user table).
bool demo_installed(const std::string& root);

// Writes the installation under `root` (the installation root must already
// be `root` and the table layer ready).  Nothing is written when the user
// table is already there; `error` gets a reason on failure.
bool write_demo_installation(const std::string& root, std::string* error);

// The help table of the demo (QZ/INSTAL/ZEVAHELP.DBF): a hint line and a
// text for every entry of the FK tool's main menu that has a help key, so
// F1 shows how help works.  Written only when the table is missing (an
// installation written before it got one gains it); same conditions as
// above.
bool write_demo_help(const std::string& root, std::string* error);
// The help keys the demo's help table holds texts for.
std::vector<std::string> demo_help_keys();

// The launcher's menu script of the demo (QZ/INSTAL/wmenu.scr): the FK
// tool in the tool's folder and the launcher's own functions, its labels
// in CP852 like every text of the family; only its owner may change it.
// Written only when missing.
bool write_demo_menu(const std::string& root, std::string* error);

// The maker's line of every screen's header (row 2, `SUKS`): the demo's
// maker's legal-form suffix after the product name and its town and
// telephone at the right end, as the installation's system-wide
// parameters.  Written only where the installation has no value of its
// own; needs the installation root set (plat::set_install_root).
bool write_demo_maker(std::string* error);
inline constexpr char kDemoMakerSuffix[] = "sp. z o.o.";
inline constexpr char kDemoMakerContact[] = "Warszawa, tel. 22 555 01 00";

}  // namespace session
