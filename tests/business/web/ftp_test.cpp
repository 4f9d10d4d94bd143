// The FTP downloader against an FTP server on loopback (ftp_server.py,
// pyftpdlib, a real process): the listing and the download, TLS used when
// offered and required by the setting, a certificate of another CA refused,
// addresses with credentials refused, and the password in no file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "business/web/ftp.h"
#include "business/web/web_fixture.h"
#include "xbase/cp852.h"
#include "xbase/memvar.h"

namespace biz::web_test {
namespace {

namespace fs = std::filesystem;
using xb::Value;

constexpr char kUser[] = "ksiegowa";
constexpr char kPassword[] = "Haslo-FTP-7781";

// The server process of one test; ended (SIGTERM) with the object.
class FtpServer {
 public:
  FtpServer(const std::string& folder, std::vector<std::string> options) : out_(folder) {
    fs::create_directories(out_ + "/root/pub");
    const std::string port_file = out_ + "/port";
    std::vector<std::string> argv = {kPython, script("ftp_server.py"), port_file, out_ + "/root", kUser, kPassword,
                                     "--log", out_ + "/commands.log"};
    argv.insert(argv.end(), options.begin(), options.end());
    if (auto c = plat::start_child(argv)) pid_ = c->pid;
    for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = std::atoi(slurp(port_file).c_str());
  }
  ~FtpServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    (void)plat::child_ended(pid_, true);  // the child's end status says nothing the test needs
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  std::string url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port_) + path; }
  std::string root(const std::string& name) const { return out_ + "/root/" + name; }
  std::string commands() const { return slurp(out_ + "/commands.log"); }

 private:
  std::string out_;
  int pid_ = 0;
  int port_ = 0;
};

std::vector<std::string> tls_options(int ca) {
  const std::string n = std::to_string(ca);
  return {"--tls", certificates() + "/server" + n + ".pem", certificates() + "/server" + n + ".key"};
}

class Ftp : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    xb::memvar::make_public("WEBFTPLOG") = Value(kUser);
    xb::memvar::make_public("WEBFTPPSW") = Value(kPassword);
  }
  void TearDown() override {
    xb::memvar::release("WEBFTPLOG");
    xb::memvar::release("WEBFTPPSW");
  }
  // No file of the current folder holds the password.
  void expect_no_password() {
    for (const auto& e : fs::recursive_directory_iterator(inst_.file(""))) {
      if (e.is_regular_file()) {
        EXPECT_EQ(slurp(e.path().string()).find(kPassword), std::string::npos) << e.path();
      }
    }
  }
};

TEST_F(Ftp, ListingAndDownloadOverTlsWhenOffered) {
  FtpServer server(inst_.folder("ftpd"), tls_options(1));
  const std::string zip = std::string(70000, 'z') + "end";
  spit(server.root("pub/wsez.zip"), zip);
  spit(server.root("pub/czytaj.txt"), "x");

  web::GetFTP ftp;
  ASSERT_TRUE(ftp.New(server.url("/pub/")));
  EXPECT_TRUE(ftp.GetDir()) << ftp.ErrorMsg;
  const std::string listing = slurp(inst_.file("dir_ftp.111"));
  EXPECT_NE(listing.find("wsez.zip"), std::string::npos) << listing;
  EXPECT_NE(listing.find("czytaj.txt"), std::string::npos);
  EXPECT_NE(listing.find("70003"), std::string::npos) << "a full listing gives sizes";
  EXPECT_TRUE(ftp.EndSession());
  EXPECT_FALSE(ftp.EndSession());

  ASSERT_TRUE(ftp.New(server.url("/pub/wsez.zip")));
  EXPECT_TRUE(ftp.DownLoad()) << ftp.ErrorMsg;
  EXPECT_TRUE(slurp(inst_.file("ftp/wsez.zip")) == zip) << "the file downloaded whole";
  EXPECT_FALSE(progress_.empty());
  // The login went over TLS: AUTH TLS first, USER and PASS inside it.
  const std::string cmds = server.commands();
  EXPECT_EQ(cmds.rfind("AUTH TLS\n", 0), 0u) << cmds;
  EXPECT_NE(cmds.find(std::string("USER ") + kUser + "  [TLS]"), std::string::npos) << cmds;
  EXPECT_NE(cmds.find("PASS "), std::string::npos);
  EXPECT_EQ(cmds.find("PASS " + std::string(kPassword) + "\n"), std::string::npos) << "never in clear";
  expect_no_password();
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(Ftp, PlainServerServesUnlessTlsIsRequired) {
  FtpServer server(inst_.folder("ftpd"), {});
  spit(server.root("pub/wsez.zip"), "PK");
  web::GetFTP ftp;
  ASSERT_TRUE(ftp.New(server.url("/pub/")));
  EXPECT_TRUE(ftp.GetDir()) << ftp.ErrorMsg;
  EXPECT_NE(slurp(inst_.file("dir_ftp.111")).find("wsez.zip"), std::string::npos);
  fs::remove(inst_.file("dir_ftp.111"));

  set_system("WEBFTPTLS", "L", Value(true));
  const size_t before = server.commands().size();
  ASSERT_TRUE(ftp.New(server.url("/pub/")));
  EXPECT_FALSE(ftp.GetDir());
  EXPECT_NE(ftp.Error, 0);
  EXPECT_FALSE(fs::exists(inst_.file("dir_ftp.111")));
  ASSERT_EQ(alerts_.size(), 1u);  // libcurl's text
  EXPECT_EQ(server.commands().find("USER", before), std::string::npos) << "no login without TLS";
  expect_no_password();
}

TEST_F(Ftp, ACertificateOfAnotherCaIsRefused) {
  FtpServer server(inst_.folder("ftpd"), tls_options(2));
  spit(server.root("pub/wsez.zip"), "PK");
  web::GetFTP ftp;
  ASSERT_TRUE(ftp.New(server.url("/pub/wsez.zip")));
  EXPECT_FALSE(ftp.DownLoad());
  EXPECT_FALSE(fs::exists(inst_.file("ftp/wsez.zip")));
  EXPECT_EQ(server.commands().find("USER"), std::string::npos);
}

TEST_F(Ftp, AddressesWithCredentialsOrOtherSchemesAreRefused) {
  for (const char* url : {"ftp://ksiegowa:Haslo@127.0.0.1/pub/", "ftp://ksiegowa@127.0.0.1/", "https://127.0.0.1/",
                          "file:///etc/passwd", "ftp://bad host/", "", "ftp://127.0.0.1;type=a/"}) {
    web::GetFTP ftp;
    EXPECT_FALSE(ftp.New(url)) << url;
    EXPECT_FALSE(ftp.GetDir()) << url;
  }
  EXPECT_FALSE(fs::exists(inst_.file("dir_ftp.111")));
}

}  // namespace
}  // namespace biz::web_test
