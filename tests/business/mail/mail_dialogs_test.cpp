// The mail screens through the headless console: keys in, screen and
// settings out.
#include "business/mail/mail_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "business/mail/alt_s_guard.h"
#include "business/mail/mail_fixture.h"
#include "business/register_business.h"
#include "console/keys.h"
#include "platform/cp852.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"

namespace biz::mail_test {
namespace {

using xb::Value;

// Each test scripts its keys before calling the dialog routine, which then reads them from the
// headless console. shows() and snapshot() look at the screens captured at each F8 press, numbered
// from 0 in order.
class MailScreen : public ui::testing::UiTest {
 protected:
  MailScreen() {
    register_business();
    bind_mail_key();
    // F9 notes whether Alt+S is bound at that moment.
    con().bindings().bind(con::function_key(9), xb::make_block([this](xb::Args) {
      alt_s_seen_.push_back(con().bindings().bound(con::alt_letter('s')));
      return Value();
    }));
    capture_on(con::function_key(8));
  }
  void key(int code) { script().key(code); }
  void text(const char* utf8) { script().text(utf8); }

  MailInstallation inst_;
  std::vector<bool> alt_s_seen_;
};

TEST_F(MailScreen, SettingsDialogKeepsWhatWasTypedWithAltSUnboundMeanwhile) {
  key(con::function_key(9));
  key(' ');  // active
  key(con::K_DOWN);
  text("smtp.example.com");
  key(con::K_DOWN);
  key(con::K_ENTER);  // "Hasło"
  text("hasło1ą");  // the masked box keeps no blanks
  key(con::K_ENTER);
  key(con::K_DOWN);
  text("jan@example.com");
  key(con::K_DOWN);   // copy to the sender
  key(con::K_DOWN);   // log
  key(' ');
  key(con::K_DOWN);   // port
  text("587");
  key(con::K_DOWN);   // folder
  text("/srv/wydruki");
  // F8 captures the filled-in form, then PgDn accepts it, which is why ZEVAPARSMAIL returns true.
  key(con::function_key(8));
  key(con::K_PGDN);
  EXPECT_TRUE(ZEVAPARSMAIL());
  EXPECT_TRUE(shows("Obsługa poczty aktywna: [X]")) << snapshot();
  EXPECT_TRUE(shows("%f1...%f3 - nazwa firmy; %n - nazwisko użytkownika")) << snapshot();
  // The single false shows Alt+S was unbound during the dialog; the next line shows it was bound
  // again afterwards.
  EXPECT_EQ(alt_s_seen_, std::vector<bool>{false});
  EXPECT_TRUE(con().bindings().bound(con::alt_letter('s')));
  EXPECT_TRUE(mail_flag(1));
  EXPECT_EQ(mail_text(2), "smtp.example.com");
  EXPECT_EQ(mail_text(3), "jan@example.com");
  EXPECT_EQ(unscramble_password(mail_text(4)), xb::pl("hasło1ą"));
  EXPECT_TRUE(mail_flag(5));
  EXPECT_EQ(mail_port(), 587);
  EXPECT_EQ(mail_text(7), "/srv/wydruki");
  // Kept in the parameter store: a fresh load gives the same record.
  const Value kept = GETZEVAMAIL();
  READMAILPARAMS();
  EXPECT_TRUE(GETZEVAMAIL().same(kept));
}

// A port above 65535 is refused with a message; 0 is kept as 25.
TEST_F(MailScreen, PortOutOfRangeIsRefusedAndZeroMeansTwentyFive) {
  SETMAILACTIVE(Value(true));
  SETSERVEROUT(Value("smtp.example.com"));
  SETADRESS(Value("jan@example.com"));
  SETOUT(Value("/srv/wydruki"));
  SETPORT(Value(2525));
  // From the first field, six rows down reach the port, as in the settings test above.
  for (int i = 0; i < 6; ++i) key(con::K_DOWN);  // the port
  text("70000");
  key(con::K_DOWN);
  key(con::function_key(8));
  // Enter closes the range message that F8 captured; Home and Ctrl+Y then clear the field before 0
  // is typed.
  key(con::K_ENTER);
  key(con::K_HOME);
  key(con::K_CTRL_Y);
  text("0");
  key(con::K_PGDN);
  EXPECT_TRUE(ZEVAPARSMAIL());
  EXPECT_TRUE(shows("Numer portu musi mieścić się w zakresie 1-65535 (0 oznacza 25).")) << snapshot();
  EXPECT_EQ(mail_port(), 25);
  // Zero is stored as 25 in the record itself, not only reported that way by mail_port().
  EXPECT_TRUE(mail_record().items()[5].same(Value(25)));
}

TEST_F(MailScreen, PasswordTheSettingsFileCannotCarryIsRefused) {
  SETMAILACTIVE(Value(true));
  SETSERVEROUT(Value("smtp.example.com"));
  SETPASSWORD(Value(scramble_password("stare")));
  key(con::K_DOWN);
  key(con::K_DOWN);
  key(con::K_ENTER);  // "Hasło"
  key('a');
  // This key follows 'a' and is chosen so that, per the test's own note, its scrambled byte is CR,
  // which gives a password the settings file cannot carry.
  key(0x0D ^ kDefaultMailKey[1] ^ kDefaultMailMask);  // scrambled, this one is CR
  key(con::K_ENTER);
  key(con::function_key(8));
  key(con::K_ENTER);
  // Escape leaves the dialog after the refusal, so nothing is saved and the old scrambled password
  // stays.
  key(con::K_ESC);
  EXPECT_FALSE(ZEVAPARSMAIL());
  EXPECT_TRUE(shows("Tego hasła nie można zapisać w ustawieniach.")) << snapshot();
  EXPECT_EQ(unscramble_password(mail_text(4)), "stare");
  EXPECT_TRUE(con().bindings().bound(con::alt_letter('s')));
}

TEST_F(MailScreen, SendingWithMailInactiveIsToldAndTheKeyStaysAsItWas) {
  // The block pointer is compared, so the binding must be the very same object, not merely some
  // binding for Alt+S.
  const xb::BlockPtr before = con().bindings().find(con::alt_letter('s'));
  key(con::function_key(8));
  key(con::K_ENTER);
  EXPECT_FALSE(ZEVASENDMAIL());
  EXPECT_TRUE(shows("Obsługa poczty nieaktywna.")) << snapshot();
  EXPECT_EQ(con().bindings().find(con::alt_letter('s')), before);
}

TEST_F(MailScreen, AltSComesBackWhenADialogEndsByAnError) {
  try {
    // The guard unbinds Alt+S for its lifetime, and its destructor binds it again while the
    // exception unwinds.
    AltSGuard guard;
    EXPECT_FALSE(con().bindings().bound(con::alt_letter('s')));
    throw std::runtime_error("przerwane");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(con().bindings().bound(con::alt_letter('s')));
}

TEST_F(MailScreen, ComposedMessageReachesTheServer) {
  // The server speaks TLS with the server1 certificate and key; use_server sets NETCABUND to
  // ca1.pem for the sending side.
  MailServer server(inst_.file("srv"), {"--tls", certificates() + "/server1.pem", certificates() + "/server1.key"});
  inst_.use_server(server.port());
  SETSUBJECT(Value(xb::pl("Wydruk")));
  const std::string attached = inst_.file("out/raport.prn");
  spit(attached, "strona 1\r\n");
  key(con::function_key(9));
  text("ewa@example.com");
  key(con::K_DOWN);
  text(" dla Ewy");
  key(con::function_key(8));
  key(con::K_PGDN);
  // This F8 captures the result message before Enter closes it; the earlier F8 captured the
  // preparation screen.
  key(con::function_key(8));  // the answer
  key(con::K_ENTER);
  EXPECT_TRUE(ZEVASENDMAIL(Value(), Value(), Value::array({Value(attached)})));
  EXPECT_TRUE(shows("Przygotowanie wiadomości", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Poczta została wysłana.", 1)) << snapshot(1);
  EXPECT_EQ(alt_s_seen_, std::vector<bool>{false});
  const std::string read = server.read(1);
  EXPECT_NE(read.find("To=ewa@example.com\n"), std::string::npos) << read;
  EXPECT_NE(read.find("attachment=raport.prn|"), std::string::npos) << read;
  EXPECT_FALSE(std::filesystem::exists(attached));  // under the folder of files to send
  EXPECT_TRUE(con().bindings().bound(con::alt_letter('s')));
}

}  // namespace
}  // namespace biz::mail_test

namespace biz::mail_test {
namespace {

// The desktop's opener is started with the address as its one argument,
// for http, https and mailto only; another address is refused with a
// message, and without a desktop the address is shown.
TEST_F(MailScreen, AddressesOpenOnlyAsWebOrMailAddressesWithAnArgumentVector) {
  const std::string bin = inst_.file("bin");
  std::filesystem::create_directories(bin);
  const std::string args = inst_.file("opened");
  // The fake opener appends each argument followed by a bar, then ends the line. One line per call
  // with a single bar therefore shows exactly one argument.
  spit(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> " + args + "; done\necho >> " +
                              args + "\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  // PATH and DISPLAY are saved so they can be put back once the fake opener and display are done
  // with.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* old_display = std::getenv("DISPLAY");
  const std::string display = old_display ? old_display : "";
  ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  ::setenv("DISPLAY", ":99", 1);
  EXPECT_TRUE(OPENWWW("https://example.com/?q=$(id)"));
  EXPECT_TRUE(OPENMAIL("ewa@example.com"));
  // Three messages follow: two refusals, and the address shown when there is no desktop. Each is
  // captured by F8 and closed by Enter.
  for (int i = 0; i < 3; ++i) {
    key(con::function_key(8));
    key(con::K_ENTER);
  }
  // A space and a semicolon make this address refused. The file address below never reaches the
  // opener, as the last check confirms.
  EXPECT_FALSE(OPENWWW("https://example.com/a b;rm -rf"));
  EXPECT_FALSE(OPENWWW("file:///etc/passwd"));
  auto lines = [&args] {
    const std::string t = slurp(args);
    return std::count(t.begin(), t.end(), '\n');
  };
  // Polls up to 50 times at 100 ms, about five seconds, until the two accepted calls have each
  // written their line.
  for (int i = 0; i < 50 && lines() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // With neither display variable set there is no desktop, so the address is shown as a message
  // and the call returns false.
  EXPECT_FALSE(OPENWWW("http://example.com"));
  ::setenv("PATH", old_path.c_str(), 1);
  if (old_display) ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_TRUE(shows("Tego adresu nie można otworzyć:", 0)) << snapshot(0);
  EXPECT_TRUE(shows("Tego adresu nie można otworzyć:", 1)) << snapshot(1);
  EXPECT_TRUE(shows("Proszę otworzyć adres:", 2)) << snapshot(2);
  EXPECT_TRUE(shows("http://example.com", 2)) << snapshot(2);
  const std::string opened = slurp(args);
  // The $(id) text arrives untouched as one argument, so no shell expanded it. OPENMAIL's address
  // arrives with mailto: in front.
  EXPECT_NE(opened.find("https://example.com/?q=$(id)|\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("mailto:ewa@example.com|\n"), std::string::npos) << opened;
  EXPECT_EQ(opened.find("passwd"), std::string::npos) << opened;
}

}  // namespace
}  // namespace biz::mail_test
