// The FK tool on the demo installation in a tmux pane: after the login
// Alt+S opens the file choice and the compose dialog, and the message with
// its attachment reaches a mail server on loopback started by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "business/mail/mail_fixture.h"
#include "common/tmux.h"

namespace biz::mail_test {
namespace {

TEST(MailInTmux, AltSSendsAPrintFileFromTheDemo) {
  if (!zv_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zv_test::TempDir root("zvmail");
  zv_test::Tmux t;
  const std::string line = "ZV_NO_SETUP=1 ZV_NO_BUILD=1 BUILD_DIR='" + std::string(ZV_BINARY_DIR) +
                           "' ZV_DEMO_ROOT='" + root.path() + "' '" + std::string(ZV_SOURCE_DIR) + "/scripts/demo'";
  ASSERT_TRUE(t.start_command(line));
  ASSERT_TRUE(t.wait_for("Enter - start the tool")) << t.capture();
  // The administrator's mail settings, kept as the tool keeps them.
  MailServer server(root.path() + "/srv", {});
  const std::string out = root.path() + "/wydruki";
  std::filesystem::create_directories(out);
  {
    const std::string old_root = plat::install_root();
    plat::set_install_root(root.path());
    frame::register_frame_values();
    frame::INITDEFPRMS();
    xb::Value user = session::initial_user_record();
    user.items()[1] = xb::Value("ADMIN");
    session::H_SETGET(user);
    xb::Value r = default_mail_record();
    r.items()[0] = xb::Value(true);
    r.items()[1] = xb::Value("127.0.0.1");
    r.items()[2] = xb::Value("admin@example.com");
    r.items()[5] = xb::Value(server.port());
    r.items()[6] = xb::Value(out);
    GETZEVAMAIL(r);
    EXPECT_TRUE(WRITEMAILPARAMS());
    plat::set_install_root(old_root);
  }
  spit(out + "/obroty.prn", "Obroty grudnia\r\n");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Podaj identyfikator")) << t.capture();
  t.keys({"C-y", "ADMIN", "Enter"});
  ASSERT_TRUE(t.wait_for("ADMIN podaj hasło")) << t.capture();
  t.keys({"admin2026", "Enter"});
  ASSERT_TRUE(t.wait_for("0 Zakończenie pracy modułu")) << t.capture();
  t.keys({"M-s"});
  ASSERT_TRUE(t.wait_for("Wybór załączników do wysyłki")) << t.capture();
  t.keys({"C-y", out + "/obroty.prn", "Enter"});
  ASSERT_TRUE(t.wait_for("Dodać następny plik?")) << t.capture();
  t.keys({"Right", "Enter"});
  ASSERT_TRUE(t.wait_for("Przygotowanie wiadomości")) << t.capture();
  t.keys({"ewa@example.com", "Down", "Down", "Obroty", "PgDn"});
  ASSERT_TRUE(t.wait_for("Poczta została wysłana.")) << t.capture();
  t.keys({"Enter"});
  EXPECT_EQ(server.envelope(1), "admin@example.com\newa@example.com\nadmin@example.com\n");
  const std::string read = server.read(1);
  EXPECT_NE(read.find("Subject=Obroty\n"), std::string::npos) << read;
  EXPECT_NE(read.find("attachment=obroty.prn|4f62726f747920677275646e69610d0a\n"), std::string::npos) << read;
  EXPECT_FALSE(std::filesystem::exists(out + "/obroty.prn"));  // sent from the folder of files to send
  t.keys({"0"});
  ASSERT_TRUE(t.wait_for("Koniec pracy modułu")) << t.capture();
  t.keys({"Enter"});
}

}  // namespace
}  // namespace biz::mail_test
