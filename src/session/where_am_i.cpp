/*
 * Writes a text snapshot of the session (module identity, cursor, the top two screen rows and a
 * line per open work area) and runs an external program that answers through a file. F_ZEWN first
 * writes that snapshot to zewn.txt, then starts the program with the answer name as its argument
 * and reads back the start of the answer file.
 */
#include "session/where_am_i.h"

#include <vector>

#include "console/console.h"
#include "frame/module_identity.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "tables/areas.h"
#include "tables/dbfopen.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace session {
namespace {

using xb::Args;
using xb::Value;

constexpr int kDumpAreas = 512;

std::string screen_rows_text() {
  if (!con::has_active_console()) return {};
  con::CellGrid grid = con::active_console().screen();
  std::string out;
  // At most two rows of 80 characters; columns past the grid's width become blanks, so each row is
  // exactly 80 wide.
  for (int r = 0; r < 2 && r < grid.rows(); ++r)
    for (int c = 0; c < 80; ++c) out += c < grid.cols() ? char(grid.at(r, c).ch) : ' ';
  return out;
}

std::string areas_text() {
  std::string out;
  for (int n = 1; n <= kDumpAreas; ++n) {
    std::string line = tables::area_line(n);
    // Areas that produce no line are skipped, so only areas with something to report appear.
    if (!line.empty()) out += line + "\r\n";
  }
  return out;
}

bool has_full_stop(const std::string& name) {
  return plat::name_part(name).find('.') != std::string_view::npos;
}

bool has_folder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// The program to start: a name with a folder, or one found in the current
// folder, as a host path; any other name is searched on PATH.
std::string program_path(const std::string& program) {
  // Example: "calc" tries calc.exe, then calc; the first that exists is used, and "./" is prefixed
  // when its host path has no folder, so it is not searched on PATH.
  std::vector<std::string> candidates;
  if (!has_full_stop(program)) candidates.push_back(program + ".exe");
  candidates.push_back(program);
  for (const std::string& c : candidates) {
    std::string host = plat::resolve(c);
    if (!plat::file_exists(c)) continue;
    return has_folder(host) ? host : "./" + host;
  }
  // Nothing found: a name with a folder is resolved to a host path, and a bare name is passed on
  // unchanged.
  return has_folder(program) ? plat::resolve(program) : program;
}

std::string trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  size_t from = s.find_first_not_of(blanks);
  if (from == std::string::npos) return {};
  // Blank only, or empty, gives an empty string; otherwise both ends are cut.
  return s.substr(from, s.find_last_not_of(blanks) - from + 1);
}

}  // namespace

std::string where_am_i_text() {
  std::string out = "Module: " + frame::identity(frame::Identity::kSymbol) + "/" + frame::identity(frame::Identity::kName) + "/" +
                    identity(frame::Identity::kTitle) + "/" + identity(frame::Identity::kSubtitle) + "\r\n";
  if (con::has_active_console()) {
    const con::Console& c = con::active_console();
    out += "cursorPos: " + std::to_string(c.row()) + "," + std::to_string(c.col()) + "\r\n";
  } else {
    out += "cursorPos: Unknown\r\n";
  }
  out += screen_rows_text() + "\r\n";
  return out + areas_text();
}

bool FGDZIE(const std::string& file) {
  xb::RoutineFrame routine("FGDZIE");
  // An empty name writes to kWhereFile; the answer is whether write_file_atomic succeeded.
  return plat::write_file_atomic(plat::resolve(file.empty() ? kWhereFile : file), where_am_i_text()).is_ok();
}

std::string F_ZEWN(const std::string& program, const std::string& name) {
  xb::RoutineFrame routine("F_ZEWN");
  // Its result is ignored: the program is run even if the snapshot could not be written.
  FGDZIE("zewn.txt");
  // A name without a full stop gets .txt for the answer file, while the program still receives
  // `name` as given.
  std::string answer_file = has_full_stop(name) ? name : name + ".txt";
  if (!plat::run_program(program_path(program), {plat::host_form(name)})) return {};
  std::string text;
  if (!plat::read_file(plat::resolve(answer_file), text).is_ok()) return {};
  // Keeps only the first 50 characters, then trims blanks and line ends from both sides; a failed
  // start or an unreadable answer file gives empty text.
  return trimmed(text.substr(0, 50));
}

void register_where_am_i() {
  namespace r = xb::routines;
  using xb::arg;
  r::define("FGDZIE", [](Args a) { return Value(FGDZIE(arg(a, 0).is_str() ? arg(a, 0).str() : kWhereFile)); });
  r::define("F_ZEWN", [](Args a) { return Value(F_ZEWN(arg(a, 0).str_or(), arg(a, 1).str_or())); });
}

}  // namespace session
