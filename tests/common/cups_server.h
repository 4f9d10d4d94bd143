// A private CUPS server for tests: a `cupsd` started in the foreground in a
// temporary folder of its own, listening only on a Unix socket there, with
// raw queues whose jobs land as files the test can read.
//
//   zv_test::CupsServer cups;                  // starts cupsd (or says why not)
//   if (!cups.ok()) GTEST_SKIP() << cups.reason();
//   ASSERT_TRUE(cups.add_queue("Laser", true));  // a raw queue, made the default
//   ... code under test prints through libcups ...
//   std::vector<std::string> jobs = cups.wait_for_jobs("Laser", 1);
//   // jobs[0] holds the bytes of the first job, exactly as submitted
//
// While the object lives this process talks to that server: CUPS_SERVER
// names its socket (also for child processes), cupsSetServer points libcups
// at it, and CUPS_SERVERROOT and HOME name a client folder of the tests, so
// no lpoptions file of the machine or the user is read or written.  libcups
// takes CUPS_SERVERROOT and HOME once per thread, at its first call: the
// client folder is therefore one for the whole process, kept to its end,
// and every server starts with no user options in it (a default one test
// chose never reaches the next).  Start the server before anything else in
// the process calls libcups.  The destructor stops cupsd, puts the
// environment back and removes the server's folder.
//
// Queues: `add_queue(name)` makes a queue without a PPD (raw: the bytes of a
// job reach the device unchanged, whatever its document format) on the
// device "capture:<jobs folder>", a small backend of the harness that writes
// job n of queue Q to `<jobs()>/Q-n.prn` (renamed into place when complete).
// `wait_for_jobs` polls those files: no filter runs, so raw and PDF jobs
// arrive as sent.
//
// cupsd is found at ZV_CUPSD, else /usr/sbin/cupsd (Debian package
// cups-daemon, installed by scripts/setup); its helper programs at
// /usr/lib/cups (or /usr/libexec/cups).  Where it is missing or does
// not start, ok() is false and reason() says why (with the end of its error
// log); tests skip with that text.  Run as root, cupsd runs the backend as
// its user "lp", which is why the folder is readable and the jobs folder
// writable by others.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"

extern char** environ;

namespace zv_test {

class CupsServer {
 public:
  CupsServer() : dir_("zv_cups") {
    if (dir_.path().empty()) {
      reason_ = "no temporary folder for cupsd";
      return;
    }
    const std::string cupsd = find_cupsd();
    if (cupsd.empty()) {
      reason_ = "cupsd is not installed (Debian package cups-daemon): no CUPS server for this test";
      return;
    }
    if (!write_files()) {
      reason_ = "cannot write the cupsd configuration in " + dir_.path();
      return;
    }
    const std::string client = client_folder();
    if (client.empty()) {
      reason_ = "no client folder for libcups";
      return;
    }
    save_env("CUPS_SERVER", socket());
    save_env("CUPS_SERVERROOT", client + "/client");
    save_env("HOME", client + "/home");
    cupsSetServer(socket().c_str());
    std::vector<std::string> args = {cupsd, "-f", "-c", dir_.file("cupsd.conf"), "-s", dir_.file("cups-files.conf")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = dir_.file("log/stdout");
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const int rc = posix_spawn(&pid_, cupsd.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      pid_ = -1;
      reason_ = "cupsd could not be started: " + std::string(std::strerror(rc));
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!connects()) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        reason_ = "cupsd ended at start-up: " + log_tail();
        return;
      }
      if (std::chrono::steady_clock::now() > until) {
        reason_ = "cupsd did not answer on its socket: " + log_tail();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ok_ = true;
  }

  ~CupsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      int st = 0;
      while (::waitpid(pid_, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &st, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    cupsSetServer(nullptr);
  }
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }
  std::string socket() const { return dir_.file("cups.sock"); }
  // The folder the capture backend writes jobs to.
  std::string jobs() const { return dir_.file("jobs"); }

  // Adds (or changes) a raw queue on the capture device, enabled and
  // accepting jobs; `make_default` makes it the server's default.
  bool add_queue(const std::string& name, bool make_default = false) {
    if (!ok_) return false;
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    add_printer_uri(req, name);
    const std::string device = "capture:" + jobs();
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.c_str());
    ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    if (!request(req)) return false;
    if (!make_default) return true;
    req = ippNewRequest(IPP_OP_CUPS_SET_DEFAULT);
    add_printer_uri(req, name);
    return request(req);
  }

  bool remove_queue(const std::string& name) {
    if (!ok_) return false;
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    add_printer_uri(req, name);
    return request(req);
  }

  // The complete jobs of a queue so far, in job order.
  std::vector<std::string> job_files(const std::string& queue) const {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(jobs(), ec)) {
      const std::string n = e.path().filename().string();
      const std::string head = queue + "-";
      if (n.rfind(head, 0) != 0 || n.size() < head.size() + 5 || n.substr(n.size() - 4) != ".prn") continue;
      found.emplace_back(std::atol(n.c_str() + head.size()), e.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
  }
  // The bytes of the first `count` jobs of a queue, waiting up to `seconds`
  // for them; fewer when they did not come.
  std::vector<std::string> wait_for_jobs(const std::string& queue, size_t count, int seconds = 10) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::string> files = job_files(queue);
    while (files.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      files = job_files(queue);
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < files.size() && i < count; ++i) {
      std::ifstream in(files[i], std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }
  // The end of cupsd's error log (for failure messages).
  std::string log_tail() const {
    std::ifstream in(dir_.file("log/error_log"));
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    std::ifstream o(dir_.file("log/stdout"));
    std::ostringstream so;
    so << o.rdbuf();
    t += so.str();
    return t.size() > 800 ? t.substr(t.size() - 800) : t;
  }

 private:
  static std::string find_cupsd() {
    if (const char* e = std::getenv("ZV_CUPSD"); e && *e) return ::access(e, X_OK) == 0 ? e : "";
    for (const char* p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
      if (::access(p, X_OK) == 0) return p;
    return {};
  }
  // The client side of every server of this process (see above): an empty
  // client.conf and no user options left from an earlier server.
  static std::string client_folder() {
    static TempDir dir("zv_cups_client");
    if (dir.path().empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(dir.file("client"), ec);
    std::filesystem::create_directories(dir.file("home/.cups"), ec);
    std::filesystem::remove(dir.file("home/.cups/lpoptions"), ec);
    std::filesystem::remove(dir.file("client/lpoptions"), ec);
    if (!write(dir.file("client/client.conf"), "", 0644)) return {};
    return dir.path();
  }
  static std::string server_bin() {
    for (const char* p : {"/usr/lib/cups", "/usr/libexec/cups", "/usr/local/lib/cups"})
      if (::access((std::string(p) + "/daemon/cups-exec").c_str(), X_OK) == 0) return p;
    return "/usr/lib/cups";
  }

  bool write_files() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string& root = dir_.path();
    for (const char* d : {"spool", "cache", "state", "log", "tmp", "bin", "bin/backend", "bin/filter", "jobs"})
      fs::create_directories(dir_.file(d), ec);
    // cupsd runs the backend as "lp" when started as root.
    ::chmod(root.c_str(), 0755);
    ::chmod(jobs().c_str(), 0777);
    fs::create_directory_symlink(server_bin() + "/daemon", dir_.file("bin/daemon"), ec);
    const std::string conf =
        "Listen " + socket() + "\n"
        "LogLevel warn\n"
        "Browsing No\n"
        "DefaultAuthType None\n"
        "MaxJobs 0\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
        "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
        "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const std::string files =
        "ServerRoot " + root + "\n"
        "ServerBin " + dir_.file("bin") + "\n"
        "RequestRoot " + dir_.file("spool") + "\n"
        "CacheDir " + dir_.file("cache") + "\n"
        "StateDir " + dir_.file("state") + "\n"
        "TempDir " + dir_.file("tmp") + "\n"
        "AccessLog " + dir_.file("log/access_log") + "\n"
        "ErrorLog " + dir_.file("log/error_log") + "\n"
        "PageLog " + dir_.file("log/page_log") + "\n"
        "FileDevice Yes\n";
    // The capture backend: job n of queue Q to <jobs>/Q-n.prn.
    const std::string backend =
        "#!/bin/sh\n"
        "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Test capture\"'; exit 0; fi\n"
        "umask 022\n"
        "out=\"${DEVICE_URI#capture:}/$PRINTER-$1.prn\"\n"
        "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
        "mv \"$out.part\" \"$out\"\n";
    if (!write(dir_.file("cupsd.conf"), conf, 0644) || !write(dir_.file("cups-files.conf"), files, 0644) ||
        !write(dir_.file("bin/backend/capture"), backend, 0755))
      return false;
    return true;
  }
  static bool write(const std::string& path, const std::string& text, mode_t mode) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) return false;
    }
    return ::chmod(path.c_str(), mode) == 0;
  }
  void save_env(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  bool connects() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket().c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }
  static void add_printer_uri(ipp_t* req, const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  }
  // Sends an administrative request (consumed) and answers its success.
  bool request(ipp_t* req) {
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/admin/"));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
      reason_ = std::string("cupsd refused a request: ") + cupsLastErrorString();
      return false;
    }
    return true;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  bool ok_ = false;
  std::string reason_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace zv_test
