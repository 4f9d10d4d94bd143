// A temporary installation with a logged-in user for the mail tests, and a
// mail server on loopback (smtp_server.py, a real process) with its
// certificates made at test time.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "business/mail/mail_params.h"
#include "common/temp_dir.h"
#include "frame/param_store.h"
#include "frame/register_values.h"
#include "frame/settings_fixture.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "session/users.h"
#include "xbase/routines.h"

namespace biz::mail_test {

using frame_test::slurp;
using frame_test::spit;

inline std::string script(const char* name) { return std::string(ZV_SOURCE_DIR) + "/tests/business/mail/" + name; }
constexpr char kPython[] = "/usr/bin/python3";

inline unsigned mode_of(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// The server process of one test; ended (SIGTERM) with the object.
class MailServer {
 public:
  MailServer(const std::string& folder, std::vector<std::string> options) : out_(folder) {
    std::filesystem::create_directories(out_);
    const std::string port_file = out_ + "/port";
    std::vector<std::string> argv = {kPython, script("smtp_server.py"), "serve", port_file, out_};
    argv.insert(argv.end(), options.begin(), options.end());
    if (auto c = plat::start_child(argv)) pid_ = c->pid;
    for (int i = 0; i < 200 && !std::filesystem::exists(port_file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = std::atoi(slurp(port_file).c_str());
  }
  ~MailServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    (void)plat::child_ended(pid_, true);
  }
  MailServer(const MailServer&) = delete;
  MailServer& operator=(const MailServer&) = delete;

  int port() const { return port_; }
  // The n-th message (1-based) as a mail program reads it: "key=value" lines.
  std::string read(int n) const {
    return plat::program_output({kPython, script("read_message.py"), out_ + "/" + std::to_string(n) + ".eml"})
        .value_or("");
  }
  std::string envelope(int n) const { return slurp(out_ + "/" + std::to_string(n) + ".env"); }
  bool received(int n) const { return std::filesystem::exists(out_ + "/" + std::to_string(n) + ".eml"); }
  std::string logins() const { return slurp(out_ + "/auth"); }

 private:
  std::string out_;
  int pid_ = 0;
  int port_ = 0;
};

// The two CAs and their server certificates, made once for the binary.
inline const std::string& certificates() {
  static zv_test::TempDir dir("zv_mail_certs");
  static bool made = plat::run_program(kPython, {script("smtp_server.py"), "certs", dir.path()}).value_or(1) == 0;
  EXPECT_TRUE(made);
  return dir.path();
}

// A temporary installation with the user JAN logged in and the mail
// settings loaded; the installation root is put back when it goes.
class MailInstallation {
 public:
  MailInstallation() {
    frame::register_frame_values();
    old_root_ = plat::install_root();
    plat::set_install_root(dir_.path());
    plat::registry::set_folder(dir_.file("reg"));
    std::filesystem::create_directories(dir_.file("QZ/INSTAL"));
    std::filesystem::create_directories(dir_.file("out"));
    xb::routines::define_hook("SETDRVRPAR");
    frame::INITDEFPRMS();
    xb::Value user = session::initial_user_record();
    user.items()[1] = xb::Value("JAN");
    user.items()[2] = xb::Value("Jan Kowalski");
    session::H_SETGET(user);
    READMAILPARAMS();
    SETSENDTO(xb::Value(""));
    SETSUBJECT(xb::Value(""));
  }
  ~MailInstallation() {
    plat::set_install_root(old_root_);
    plat::registry::set_folder({});
  }
  MailInstallation(const MailInstallation&) = delete;
  MailInstallation& operator=(const MailInstallation&) = delete;

  std::string instal(const std::string& name) const { return dir_.file("QZ/INSTAL/" + name); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& path() const { return dir_.path(); }
  // A system parameter of the installation set for the run.
  static void set_system(const char* name, const char* type, const xb::Value& v) {
    (void)frame::system_parameter(name, "0", type, v);
    frame::SETPARVAL(name, v);
  }
  // The record of an active user sending through the server at `port`.
  void use_server(int port, const std::string& password_cp852 = "haslo") {
    xb::Value r = default_mail_record();
    r.items()[0] = xb::Value(true);
    r.items()[1] = xb::Value("127.0.0.1");
    r.items()[2] = xb::Value("jan@example.com");
    r.items()[3] = xb::Value(scramble_password(password_cp852));
    r.items()[4] = xb::Value(true);
    r.items()[5] = xb::Value(port);
    r.items()[6] = xb::Value(dir_.file("out"));
    GETZEVAMAIL(r);
    set_system("NETCABUND", "C", xb::Value(certificates() + "/ca1.pem"));
    set_system("NETTIMEOUT", "N", xb::Value(20));
  }

 private:
  zv_test::TempDir dir_;
  std::string old_root_;
};

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::arg(a, 0).str_or());
      return xb::Value(1);
    });
  }
  std::string instal(const std::string& name) const { return inst_.instal(name); }
  static void set_system(const char* name, const char* type, const xb::Value& v) {
    MailInstallation::set_system(name, type, v);
  }
  void use_server(int port, const std::string& password_cp852 = "haslo") { inst_.use_server(port, password_cp852); }

  MailInstallation inst_;
  MailInstallation& dir_ = inst_;  // its folder: file(), path()
  std::vector<std::string> alerts_;
};

}  // namespace biz::mail_test
