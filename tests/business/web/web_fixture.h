// The web-service clients' test harness: an HTTPS server on loopback
// (https_server.py, a real process) with certificates of a local CA made at
// test time, and a temporary installation whose settings point the clients
// at it.  The client trusts the local CA through NETCABUND; verification is
// never switched off.
//
// A test gives the server its answers in order (status and body); the
// server keeps every request byte for byte (request(n)).  The current
// folder is a temporary one for the test, so the request and answer files
// land there (file(name)).  Message boxes and progress boxes are recorded
// (alerts_, progress_) instead of drawn.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "frame/param_store.h"
#include "frame/register_values.h"
#include "frame/settings_fixture.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace biz::web_test {

using frame_test::slurp;
using frame_test::spit;

inline std::string script(const char* name) { return std::string(ZV_SOURCE_DIR) + "/tests/business/web/" + name; }
inline std::string fixture(const std::string& name) {
  return std::string(ZV_SOURCE_DIR) + "/tests/business/web/fixtures/" + name;
}
constexpr char kPython[] = "/usr/bin/python3";

// The two CAs and their server certificates, made once for the binary:
// ca1.pem signs server1, ca2.pem signs server2.
inline const std::string& certificates() {
  static zv_test::TempDir dir("zv_web_certs");
  static bool made = plat::run_program(kPython, {script("https_server.py"), "certs", dir.path()}).value_or(1) == 0;
  EXPECT_TRUE(made);
  return dir.path();
}

// A loopback port nothing listens on.
inline int closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

struct Answer {
  int status = 200;
  std::string body;  // bytes as sent
};

// The server process of one test; ended (SIGTERM) with the object.
class HttpsServer {
 public:
  // `ca` 1 or 2: the CA whose server certificate it shows.
  HttpsServer(const std::string& folder, const std::vector<Answer>& answers, std::vector<std::string> options = {},
              int ca = 1)
      : out_(folder) {
    std::filesystem::create_directories(out_);
    const std::string port_file = out_ + "/port";
    const std::string n = std::to_string(ca);
    std::vector<std::string> argv = {kPython,  script("https_server.py"),
                                     "serve",  port_file,
                                     out_,     certificates() + "/server" + n + ".pem",
                                     certificates() + "/server" + n + ".key"};
    for (size_t i = 0; i < answers.size(); ++i) {
      const std::string body = out_ + "/answer" + std::to_string(i + 1);
      spit(body, answers[i].body);
      argv.insert(argv.end(), {"--answer", std::to_string(answers[i].status), body});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    if (auto c = plat::start_child(argv)) pid_ = c->pid;
    for (int i = 0; i < 200 && !std::filesystem::exists(port_file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = std::atoi(slurp(port_file).c_str());
  }
  ~HttpsServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    (void)plat::child_ended(pid_, true);  // the child's end status says nothing the test needs
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Request n (1-based) byte for byte; "" when none came.
  std::string request(int n) const { return slurp(out_ + "/" + std::to_string(n) + ".req"); }
  int requests() const {
    int n = 0;
    while (std::filesystem::exists(out_ + "/" + std::to_string(n + 1) + ".req")) ++n;
    return n;
  }

 private:
  std::string out_;
  int pid_ = 0;
  int port_ = 0;
};

// A temporary installation, the current folder moved into it, the network
// layer trusting the first local CA; root and folder put back when it goes.
class WebInstallation {
 public:
  WebInstallation() {
    frame::register_frame_values();
    old_root_ = plat::install_root();
    old_cwd_ = std::filesystem::current_path();
    plat::set_install_root(dir_.path());
    plat::registry::set_folder(dir_.file("reg"));
    std::filesystem::create_directories(dir_.file("QZ/INSTAL"));
    std::filesystem::create_directories(dir_.file("cwd"));
    std::filesystem::current_path(dir_.file("cwd"));
    xb::routines::define_hook("SETDRVRPAR");
    frame::INITDEFPRMS();
    set_system("NETCABUND", "C", xb::Value(certificates() + "/ca1.pem"));
    set_system("NETCONNTO", "N", xb::Value(5));
    set_system("NETTIMEOUT", "N", xb::Value(20));
  }
  ~WebInstallation() {
    std::filesystem::current_path(old_cwd_);
    plat::set_install_root(old_root_);
    plat::registry::set_folder({});
  }
  WebInstallation(const WebInstallation&) = delete;
  WebInstallation& operator=(const WebInstallation&) = delete;

  // A file of the test's current folder (request and answer files).
  std::string file(const std::string& name) const { return dir_.file("cwd/" + name); }
  std::string instal(const std::string& name) const { return dir_.file("QZ/INSTAL/" + name); }
  std::string folder(const std::string& name) const { return dir_.file(name); }
  const std::string& path() const { return dir_.path(); }
  // A system parameter of the installation set for the run.
  static void set_system(const char* name, const char* type, const xb::Value& v) {
    (void)frame::system_parameter(name, "0", type, v);  // defines it; the value is set just below
    frame::SETPARVAL(name, v);
  }

 private:
  zv_test::TempDir dir_;
  std::string old_root_;
  std::filesystem::path old_cwd_;
};

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::routines::define("MYALERT", [this](xb::Args a) {
      alerts_.push_back(xb::arg(a, 0).str_or());
      return xb::Value(1);
    });
    xb::routines::define("ODOMETER1", [this](xb::Args a) {
      progress_.push_back(xb::arg(a, 0).str_or() + "|" + xb::arg(a, 1).str_or() + "|" +
                          std::to_string(int64_t(xb::arg(a, 2).num_or(0))) + "|" +
                          std::to_string(int64_t(xb::arg(a, 3).num_or(0))));
      return xb::Value();
    });
  }
  static void set_system(const char* name, const char* type, const xb::Value& v) {
    WebInstallation::set_system(name, type, v);
  }
  // Points the setting `name` (an endpoint) at `url`.
  static void point(const char* name, const std::string& url) { set_system(name, "C", xb::Value(url)); }

  WebInstallation inst_;
  std::vector<std::string> alerts_;
  std::vector<std::string> progress_;
};

}  // namespace biz::web_test
