// Path arithmetic on program paths ("C:\A\B\F.TXT"), folder tests and
// creation, the module's station file names and the validators of
// file-name and folder entry fields.
//
// Drive letters and backslash paths reach the disk through the path layer
// (platform/paths.h): every drive is the installation root.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace frame {

std::string PATHSLASH(std::string_view path);
std::string PATHNOTSLASH(std::string_view path);
bool PATHEXIST(std::string_view path);
// A probe file "$<process id>_<seconds since midnight>.TMP" can be created
// exclusively, closed and deleted in the folder.
bool PATHACCESIBLE(std::string_view folder);
// Creates every missing folder along the path (the part before the last
// backslash); false at the first that cannot be made.
bool PATHPREPARE(std::string_view path);
bool ISREADABLE(const xb::Value& drive);
std::vector<std::string> PATHTODIR(std::string_view path);
std::string EXTRACTPATH(std::string_view path);
std::string EXTRACTFILE(std::string_view path);
xb::Value EXTRACTNAME(const xb::Value& name);
xb::Value EXTRACTEXT(const xb::Value& name);
xb::Value PATHFILE(const xb::Value& folder, const xb::Value& file, bool add_slash);
xb::Value CHKGENFNAME(const xb::Value& text, const xb::Value& replacement);

// Station files of the module (symbol of GCFGNS).
std::string PATHDEF();
std::string PATHDIR(const xb::Value& n);
std::string PATHPASW();
std::string PATHMEM(const xb::Value& path_key);

// NEWVALIDFILE's checks on a name: 0 acceptable, 1 empty but required,
// 2 holds "*" or "?", 3 cannot be created, 4 does not exist (mode 2); mode 3
// creates a missing file and keeps it.  `name` receives the extension.
int check_file_name(std::string& name, const std::string& ext, bool required, int mode);

void register_path_services();

}  // namespace frame
