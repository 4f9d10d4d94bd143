// Fixture of the session tests: a temporary installation root with real
// INSTAL tables (users, password history, data-set tables) created through
// the open protocol, a current folder of its own, the headless console with
// the toolkit, and the session services registered.  Message-box texts are
// recorded (UTF-8) and the real boxes shown, so keys drive them.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/processes.h"
#include "common/temp_dir.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/work_areas.h"
#include "frame/mem_file.h"
#include "frame/register_values.h"
#include "session/data_set.h"
#include "session/login.h"
#include "session/passwords.h"
#include "session/register_session.h"
#include "session/users.h"
#include "frame/typed_file.h"
#include "platform/paths.h"
#include "tables/areas.h"
#include "tables/catalogue.h"
#include "tables/register_tables.h"
#include "tables/table_open.h"
#include "ui/alert.h"
#include "ui/ui_fixture.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/settings.h"

namespace session_test {

using xb::Value;

using zv_test::Channel;
using zv_test::join;
using zv_test::spawn;

// One user row as add_user writes it. The password is plain text and is stored as its checksum
// together with the number; active=false makes the record inactive.
struct User {
  const char* number;
  const char* ident;
  const char* name;
  const char* password;
  const char* rights;
  const char* sets;
  const char* groups;
  bool active = true;
};

// Each test runs in its own temporary root and current folder, with fresh work areas and the
// session globals reset in the constructor.
class SessionTest : public ui::testing::UiTest {
 protected:
  // The order matters: folders first, then chdir so relative files such as the last identifier and
  // the last choice land in CWD, then the install root, before any routine or table is registered
  // or opened.
  SessionTest() {
    root_ = dir_.path();
    std::filesystem::create_directories(root_ + "/QZ/INSTAL");
    std::filesystem::create_directories(root_ + "/CWD");
    char cwd[4096];
    old_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    // Aborting rather than going on keeps tests from writing their relative files into the folder
    // the runner started in.
    if (::chdir((root_ + "/CWD").c_str()) != 0) std::abort();
    plat::set_install_root(root_);
    xb::settings() = xb::Settings{};
    xb::register_builtins();
    xb::eval::register_eval_builtins();
    tables::register_tables_routines();
    ntx::install_ntx();
    frame::register_frame_values();
    session::register_session();
    areas_ = std::make_unique<dbf::WorkAreas>();
    areas_->install();
    xb::routines::define("GCFGNS", [](xb::Args) { return Value("FK"); });
    // Records each message text converted from CP852 to UTF-8, then shows the real box. The box
    // still needs a queued key to close.
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
      return ui::MYALERT(a);
    });
    xb::memvar::make_public("PRNTR") = Value(0);
    xb::memvar::make_public("PRNTF") = Value(0);
    // Module 4 is the module whose rights digit and login the tests exercise. The calls below
    // reset user, data-set and policy state left over from an earlier test.
    session::USER_SYSTEM(4);
    session::H_SETGET(session::initial_user_record());
    session::SETDRVRNEW(session::empty_set_record());
    session::set_departments({});
    session::SETDRVRSINGLETON(false);
    session::set_password_policy({});
  }

  ~SessionTest() override {
    // The work areas are closed before leaving the temporary folder; the TempDir member is
    // destroyed after that, last of all.
    areas_.reset();
    (void)!::chdir(old_cwd_.c_str());
  }

  // Appends one record to catalogue table `number` (created when missing)
  // and closes it again.
  void add(int number, const std::vector<std::pair<const char*, Value>>& fields) {
    // Opens table `number` with mode "XAP"; a failed ASSERT returns from this helper only, and the
    // caller's test goes on.
    ASSERT_TRUE(tables::ZEVAOPEN(number, {}, "XAP"));
    dbf::WorkArea& a = *areas_->area(number);
    ASSERT_TRUE(a.append_blank().is_ok());
    for (const auto& [name, v] : fields) ASSERT_TRUE(a.put(name, v).is_ok()) << name;
    ASSERT_TRUE(a.commit().is_ok());
    tables::ZEVACLOSE(number);
  }
  // Opening and closing leaves an empty table file for routines that expect it to exist.
  void create(int number) {
    ASSERT_TRUE(tables::ZEVAOPEN(number, {}, "XAP"));
    tables::ZEVACLOSE(number);
  }

  void add_user(const User& u) {
    add(session::kUserTable, {{"NR_UZYTK", Value(u.number)},
                         {"IDENT", Value(u.ident)},
                         {"NAZWISKO", Value(u.name)},
                         {"HASLO", Value(session::H_CHKSUM(u.password, u.number))},
                         {"UPR", Value(u.rights)},
                         {"SETS", Value(u.sets)},
                         {"GROUPS", Value(u.groups)},
                         {"AKTYWNY", Value(u.active)}});
  }
  // The date is today's day number minus days_ago, so days_ago 30 with validity 30 lands exactly
  // on the expiry PasswordValidity checks.
  void add_history(const char* user, const char* password, int days_ago) {
    add(session::kPasswordHistory, {{"NR_UZYTK", Value(user)},
                               {"PASSWD", Value(session::H_CHKSUM(password, user))},
                               {"DATA", Value(xb::Date{xb::today().jd - days_ago})}});
  }

  void add_group(int number, const char* short_name, const char* name) {
    add(session::kSetGroups, {{"GROUP", Value(number)}, {"SETGROUP", Value(short_name)}, {"NAME", Value(name)}});
  }
  void add_set(int number, const char* name, const char* group, const char* systems) {
    add(session::kSetHeads,
        {{"SET", Value(number)}, {"NAME", Value(name)}, {"SETGROUP", Value(group)}, {"SYSTEMS", Value(systems)}});
  }
  // A class of one set: the CLASS and ITEM records.
  void add_class(int set, int cls, const char* type, const char* path) {
    // The class record carries no set; only the item record ties class `cls` to `set`.
    add(session::kSetClasses, {{"CLASS", Value(cls)}, {"TYPE", Value(type)}, {"PATH", Value(path)},
                          {"NAME", Value(std::string("Klasa ") + type)}});
    add(session::kSetItems, {{"SET", Value(set)}, {"CLASS", Value(cls)}, {"TYPE", Value(type)}});
  }
  // The module parameter file of a folder ("DANE10") holding MEMMC.
  void add_parameters(const std::string& folder, const char* memmc) {
    // The file is written as FKMEM.MEM in the folder under the root, encoded as a one-variable
    // memory file.
    std::filesystem::create_directories(root_ + "/" + folder);
    std::ofstream(root_ + "/" + folder + "/FKMEM.MEM", std::ios::binary)
        << frame::encode_mem({{"MEMMC", Value(memmc)}});
  }

  // Two branches: CENTRALA (sets 10 "Księgi 2026", 11 "Archiwum", 12
  // "Magazyn" for module 5 only) and ODDZIAL (set 20 "Filia"); the
  // parameter file is missing in set 11's folder.
  void make_sets() {
    add_group(1, "CENTRALA", "Centrala");
    add_group(2, "ODDZIAL", "Oddział");
    add_set(10, xb::pl("Księgi 2026").c_str(), "CENTRALA", "4");
    add_set(11, "Archiwum", "CENTRALA", "4");
    add_set(12, "Magazyn", "CENTRALA", "5");
    add_set(20, "Filia", "ODDZIAL", "4 5");
    add_class(10, 100, "00_FIN", "\\DANE10\\");
    add_class(10, 101, "01_BA1", "\\DANE10\\FK\\");
    add_class(11, 110, "00_FIN", "\\DANE11\\");
    add_class(12, 120, "00_FIN", "\\DANE12\\");
    add_class(20, 200, "00_FIN", "\\DANE20\\");
    create(session::kSetDepts);
    add_parameters("DANE10", "202601");
    add_parameters("DANE12", "202605");
    add_parameters("DANE20", "202602");
    // The folder exists, but has no parameter file.
    std::filesystem::create_directories(root_ + "/DANE11");
  }

  // Makes user `number` current as a login would (without its lock).
  void become(const char* number) {
    ASSERT_TRUE(session::OPENUSER());
    dbf::WorkArea& a = *areas_->area(session::kUserTable);
    // The kUsersAll order is searched by user number. The record is only read, not locked, which
    // other tests rely on when they check locks.
    ASSERT_TRUE(a.set_order(session::kUsersAll).is_ok());
    ASSERT_TRUE(a.seek(Value(number), false).is_ok());
    ASSERT_TRUE(a.found()) << number;
    session::H_SETGET(session::user_record_from_table());
  }

  // The last-choice file {group, set}, dated `days_ago` days back.
  void last_choice(int group, int set, int days_ago) {
    ASSERT_TRUE(frame::WRITEARRAY(session::last_choice_file(), Value::array({Value(group), Value(set)})));
    if (days_ago == 0) return;
    // The modification time is set back by whole days: days_ago 2 gives now minus 172800 seconds.
    // 0 keeps the time of writing.
    time_t when = ::time(nullptr) - days_ago * 86400;
    struct utimbuf times {when, when};
    ASSERT_EQ(::utime((root_ + "/CWD/" + session::last_choice_file()).c_str(), &times), 0);
  }

  // Item 1 of the data-set parameters, or 0 when it is not a number.
  int current_set() { return int(session::SETDRVRPAR(Value(1)).num_or(0)); }
  std::string memvar_text(const char* name) {
    const Value* v = xb::memvar::find(name);
    return v && v->is_str() ? v->str() : std::string("<none>");
  }
  bool alerted(const std::string& utf8) const {
    // The whole UTF-8 text must match exactly, including the ';' line separators the boxes use.
    for (const std::string& a : alerts_)
      if (a == utf8) return true;
    return false;
  }

  // Declared first so its path exists before the constructor body uses it, and destroyed after
  // every other member.
  zv_test::TempDir dir_{"zvsession"};
  std::string root_;
  std::string old_cwd_;
  std::unique_ptr<dbf::WorkAreas> areas_;
  std::vector<std::string> alerts_;
};

}  // namespace session_test
