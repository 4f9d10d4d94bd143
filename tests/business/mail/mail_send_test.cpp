// Sending against a mail server on loopback that the test starts: what a
// mail program reads of the message, the envelope, the login, the log and
// the files after the sending, and each refusal told to the user.
#include "business/mail/mail_send.h"

#include "business/mail/mail_settings.h"
#include "platform/net/smtp.h"

#include <chrono>

#include "business/mail/mail_fixture.h"
#include "platform/cp852.h"
#include "xbase/cp852.h"

namespace biz::mail_test {
namespace {

using xb::pl;

// Adds two helpers to MailTest: server options for a numbered certificate pair, and writing a file
// to attach.
class MailSend : public MailTest {
 protected:
  // Pair 1 is the one the sending side accepts; the refusal test uses pair 2, issued by another
  // CA.
  std::vector<std::string> tls(int n) const {
    return {"--tls", certificates() + "/server" + std::to_string(n) + ".pem",
            certificates() + "/server" + std::to_string(n) + ".key"};
  }
  // The file is written under its UTF-8 name; the returned path is in CP852, the form the send
  // request's file list takes.
  std::string file(const std::string& folder, const std::string& name_utf8, const std::string& bytes) {
    const std::string host = folder + "/" + name_utf8;
    spit(host, bytes);
    return plat::utf8_to_cp852(host);
  }
};

TEST_F(MailSend, StartTlsMessageReadsBackAsAMailProgramReadsIt) {
  std::vector<std::string> o = tls(1);
  o.insert(o.end(), {"--auth", "LOGIN", "--require-auth"});
  MailServer server(dir_.file("srv"), o);
  use_server(server.port(), pl("hasło ą"));
  // Holds an embedded NUL, the SMTP end-of-data sequence CR LF "." CR LF, and bytes above 127. All
  // of them must come through the transfer unchanged.
  static const char kBytes[] = "PDF\0\r\n.\r\n\xff\x80 koniec";
  // The length form keeps the embedded NUL that a plain C-string constructor would stop at; the "-
  // 1" drops only the array's terminating NUL.
  const std::string bytes(kBytes, sizeof kBytes - 1);
  SendRequest r;
  // Empty entries, blanks and a trailing ';' must vanish: the envelope shows exactly two
  // recipients.
  r.to = "a@example.com;; b@example.com ;";
  r.subject = pl("Zażółć gęślą jaźń");
  r.body = pl("Dzień dobry,\r\nw załączeniu wydruk.");
  r.priority = 1;
  r.files = {file(dir_.file("out"), "raport ąę.prn", bytes)};
  SendOutcome sent = send_mail(r);
  ASSERT_TRUE(sent.sent) << plat::cp852_to_utf8(sent.message);
  EXPECT_EQ(sent.message, pl("Poczta została wysłana."));
  // The sender's own address appears again after the two recipients.
  EXPECT_EQ(server.envelope(1), "jan@example.com\na@example.com\nb@example.com\njan@example.com\n");
  const std::string read = server.read(1);
  // Each line is part of the server's account of the parsed message. The body's CR LF reads back
  // as "\n", crlf_only confirms that no bare line ends occur, and defects=0 means the parser found
  // nothing malformed.
  for (const char* line : {
           "headers=From,To,Subject,Date,Message-ID,MIME-Version,X-Priority,Content-Type\n",
           "From=jan@example.com\n", "To=a@example.com, b@example.com\n", "Subject=Zażółć gęślą jaźń\n",
           "MIME-Version=1.0\n", "X-Priority=1\n", "date_parses=True\n", "charset=iso-8859-2\n",
           "body=Dzień dobry,\\nw załączeniu wydruk.\n", "crlf_only=True\n", "defects=0\n"})
    EXPECT_NE(read.find(line), std::string::npos) << line << "\n" << read;
  // The Message-ID changes with every send, so only its opening bracket and its domain part are
  // checked.
  EXPECT_NE(read.find("Message-ID=<"), std::string::npos) << read;
  EXPECT_NE(read.find("@example.com>"), std::string::npos) << read;
  // Lowercase hex, high nibble first, so that the bytes can be compared with the server's dump;
  // for example 0xFF gives "ff" and the NUL gives "00".
  std::string hex;
  for (unsigned char c : bytes) {
    static const char d[] = "0123456789abcdef";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  EXPECT_NE(read.find("attachment=raport ąę.prn|" + hex + "\n"), std::string::npos) << read;
  // The password reached the login in UTF-8.
  EXPECT_EQ(server.logins(), "LOGIN jan@example.com 686173c5826f20c485\n");
}

TEST_F(MailSend, LogHoldsTheTranscriptWithoutTheLoginAndOnlyForOwnerAndGroup) {
  std::vector<std::string> o = tls(1);
  o.insert(o.end(), {"--auth", "LOGIN"});
  MailServer server(dir_.file("srv"), o);
  use_server(server.port(), "tajne123");
  SendRequest r{"a@example.com", "Temat", "Tekst", 3, {file(dir_.file("out"), "a.txt", "x")}};
  ASSERT_TRUE(send_mail(r).sent);
  // The log lives in the install folder. The AUTH exchange appears only as "> ***", while the
  // server's reply code 235 is still recorded.
  const std::string log = slurp(instal("ZEVAMAIL.LOG"));
  for (const char* seen : {"> STARTTLS", "> AUTH LOGIN", "> ***", "< 235", "> MAIL FROM:<jan@example.com>"})
    EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
  // Neither the password nor the base64 forms of the user and password.
  for (const char* secret : {"tajne123", "dGFqbmUxMjM=", "amFtSBC4WL1gpAVvJ43c"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  // Masking with 07 leaves the permission bits for others; all of them must be clear.
  EXPECT_EQ(mode_of(instal("ZEVAMAIL.LOG")) & 07, 0u);
}

// A server setting that is not a host name or an address, or a port out of
// range, stops the sending before anything connects.
TEST_F(MailSend, ServerSettingThatIsNotAHostIsRefused) {
  // No options: a plain server with neither TLS nor login.
  MailServer server(dir_.file("srv"), {});
  struct Case {
    const char* host;
    int port;
    const char* told;
  } cases[] = {
      {"127.0.0.1/x", 0, "Niepoprawna nazwa serwera poczty."},
      {"jan@127.0.0.1", 0, "Niepoprawna nazwa serwera poczty."},
      {"127.0.0.1 x", 0, "Niepoprawna nazwa serwera poczty."},
      {"127.0.0.1\r\nRCPT TO:<x@y.pl>", 0, "Niepoprawna nazwa serwera poczty."},
      {"127.0.0.1", 70000, "Numer portu musi mieścić się w zakresie 1-65535"},
      {"127.0.0.1", -1, "Numer portu musi mieścić się w zakresie 1-65535"},
  };
  for (const Case& c : cases) {
    // A port of 0 in a case means the server's real port, so only the host setting is at fault.
    use_server(c.port ? c.port : server.port());
    SETSERVEROUT(xb::Value(c.host));
    SendOutcome o = send_mail({"a@example.com", "Temat", "Tekst", 3, {}});
    EXPECT_FALSE(o.sent) << c.host;
    EXPECT_NE(o.message.find(pl(c.told)), std::string::npos) << c.host << ": " << plat::cp852_to_utf8(o.message);
  }
  // No login and no received message show that every refusal came before any connection.
  EXPECT_EQ(server.logins(), "");
  EXPECT_FALSE(server.received(1));
}

TEST_F(MailSend, NoPasswordKeptMeansNoLogin) {
  MailServer server(dir_.file("srv"), tls(1));
  // An empty password means no AUTH is sent even over TLS, and the message is still delivered.
  use_server(server.port(), "");
  ASSERT_TRUE(send_mail({"a@example.com", "Temat", "Tekst", 3, {file(dir_.file("out"), "a.txt", "x")}}).sent);
  EXPECT_EQ(server.logins(), "");
  EXPECT_TRUE(server.received(1));
}

TEST_F(MailSend, PlainLoginOverTlsFromTheFirstByte) {
  MailServer server(dir_.file("srv"), {"--smtps", certificates() + "/server1.pem", certificates() + "/server1.key",
                                       "--auth", "PLAIN", "--require-auth"});
  use_server(server.port(), "tajne");
  // The port of TLS from the first byte is 465; the test's server listens
  // where it could, so the network layer is asked for it directly.
  plat::net::SmtpRequest q;
  // The request is filled in field by field and sent through smtp_send, bypassing send_mail.
  q.host = "127.0.0.1";
  q.port = server.port();
  q.implicit_tls = true;
  q.user = "jan@example.com";
  q.password = "tajne";
  q.from = "jan@example.com";
  q.recipients = {"a@example.com"};
  q.message = "Subject: x\r\n\r\ny\r\n";
  apply_net_settings();
  EXPECT_TRUE(plat::net::smtp_send(q).ok());
  // Records the PLAIN mechanism with the user and the password bytes.
  EXPECT_EQ(server.logins(), "PLAIN jan@example.com 74616a6e65\n");
}

TEST_F(MailSend, EachRefusalIsToldAndKeepsTheFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* to;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"certificate of another CA", tls(2), "a@example.com", "Nie można nawiązać bezpiecznego połączenia"},
      {"login refused (535)", {"--deny-login", "--require-auth"}, "a@example.com",
       "Serwer poczty nie przyjął adresu nadawcy lub hasła."},
      {"recipient refused (550)", {"--reject-rcpt"}, "reject@example.com", "(kod 550)"},
  };
  for (const Case& c : cases) {
    // Each case gets its own server folder named by the case's index, taken from pointer
    // arithmetic (srv_0, srv_1, srv_2).
    MailServer server(dir_.file(std::string("srv_") + std::to_string(&c - cases.data())), c.options);
    use_server(server.port());
    const std::string kept = file(dir_.file("out"), "kept.prn", "x");
    SendOutcome o = send_mail({c.to, "Temat", "Tekst", 3, {kept}});
    EXPECT_FALSE(o.sent) << c.name;
    // rfind(x, 0) == 0 is a starts-with test: the message opens with the general failure text and
    // its ';', and the cause comes after it.
    EXPECT_EQ(o.message.rfind(pl("Wystąpił błąd podczas wysyłania poczty.;"), 0), 0u) << c.name;
    EXPECT_NE(o.message.find(pl(c.told)), std::string::npos) << c.name << ": " << plat::cp852_to_utf8(o.message);
    EXPECT_FALSE(server.received(1)) << c.name;
    // Whatever the failure, the attachment is left on disk.
    EXPECT_TRUE(std::filesystem::exists(plat::resolve(kept))) << c.name;
  }
}

TEST_F(MailSend, AServerThatNeverAnswersEndsInTheTimeOutTold) {
  MailServer server(dir_.file("srv"), {"--silent"});
  use_server(server.port());
  // A two-second network timeout against a server that never replies; the 15-second bound at the
  // end shows that the timeout, not a hang, ended the send.
  set_system("NETTIMEOUT", "N", xb::Value(2));
  const auto start = std::chrono::steady_clock::now();
  SendOutcome o = send_mail({"a@example.com", "Temat", "Tekst", 3, {file(dir_.file("out"), "a.prn", "x")}});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(o.sent);
  EXPECT_NE(o.message.find(pl("Serwer poczty nie odpowiedział w wyznaczonym czasie.")), std::string::npos)
      << plat::cp852_to_utf8(o.message);
  EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(MailSend, RequiredTlsRefusesAServerWithoutIt) {
  MailServer server(dir_.file("srv"), {});
  use_server(server.port());
  set_system("MAILTLS", "L", xb::Value(true));
  SendOutcome o = send_mail({"a@example.com", "Temat", "Tekst", 3, {file(dir_.file("out"), "a.prn", "x")}});
  // The required-TLS setting is turned off right after the call, so the fixture's system values
  // don't keep it.
  set_system("MAILTLS", "L", xb::Value(false));
  EXPECT_FALSE(o.sent);
  EXPECT_NE(o.message.find(pl("bezpiecznego")), std::string::npos) << plat::cp852_to_utf8(o.message);
  EXPECT_FALSE(server.received(1));
}

// Only files under the folder of files to send or the current folder (print
// files) are removed after the sending; any other is kept.
TEST_F(MailSend, SentFilesAreRemovedOnlyFromTheFoldersOfFilesToSend) {
  MailServer server(dir_.file("srv"), tls(1));
  use_server(server.port());
  std::filesystem::create_directories(dir_.file("out/sub"));
  std::filesystem::create_directories(dir_.file("elsewhere"));
  const std::string in_out = file(dir_.file("out"), "a.prn", "1");
  const std::string in_sub = file(dir_.file("out/sub"), "b.prn", "2");
  const std::string outside = file(dir_.file("elsewhere"), "c.prn", "3");
  // Its path begins with the folder's path as text yet lies outside the folder, so a textual
  // prefix match would delete it wrongly.
  const std::string near_name = file(dir_.path(), "out2.prn", "4");  // beside the folder, not in it
  SendOutcome o = send_mail({"a@example.com", "Temat", "Tekst", 3, {in_out, in_sub, outside, near_name}});
  ASSERT_TRUE(o.sent) << plat::cp852_to_utf8(o.message);
  // Exactly the two files inside the folder tree are reported as removed, in the order given.
  EXPECT_EQ(o.removed, (std::vector<std::string>{in_out, in_sub}));
  EXPECT_FALSE(std::filesystem::exists(in_out));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(near_name));
  // Without the deletion option everything stays.
  SETOUT(xb::Value(dir_.file("out")));
  // Item 7 of the mail record is the deletion switch; with it off, even a file in the folder
  // stays.
  mail_record().items()[7] = xb::Value(false);
  const std::string again = file(dir_.file("out"), "d.prn", "5");
  ASSERT_TRUE(send_mail({"a@example.com", "Temat", "Tekst", 3, {again}}).sent);
  EXPECT_TRUE(std::filesystem::exists(again));
}

// A CR LF typed into the subject, a recipient or a file name never starts
// a header of its own; an address with one is refused before anything
// connects, and so is a list left without a recipient.
TEST_F(MailSend, HeaderInjectionIsRefusedOrEncoded) {
  MailServer server(dir_.file("srv"), tls(1));
  use_server(server.port());
  // The file name itself holds CR LF and a Bcc line.
  const std::string odd = file(dir_.file("out"), "x\r\nBcc: evil@example.com.txt", "z");
  SendOutcome o = send_mail({"a@example.com", "Temat\r\nBcc: evil@example.com", "Tekst", 3, {odd}});
  ASSERT_TRUE(o.sent) << plat::cp852_to_utf8(o.message);
  // The injected address never reaches the envelope.
  EXPECT_EQ(server.envelope(1), "jan@example.com\na@example.com\njan@example.com\n");
  const std::string read = server.read(1);
  EXPECT_EQ(read.find("Bcc="), std::string::npos) << read;
  EXPECT_NE(read.find("Subject=TematBcc: evil@example.com\n"), std::string::npos) << read;
  // The name arrives whole, CR LF included, as a parameter value rather than a header line.
  EXPECT_NE(read.find("attachment=x\r\nBcc: evil@example.com.txt|7a\n"), std::string::npos) << read;
  EXPECT_NE(read.find("defects=0"), std::string::npos) << read;

  struct Case {
    const char* to;
    const char* told;
  } refused[] = {
      {"a@example.com\r\nBcc: evil@example.com", "Niepoprawny adres adresata: "},
      {"<a@example.com>", "Niepoprawny adres adresata: "},
      {";;", "Brak adresata wiadomości."},
      {"", "Brak adresata wiadomości."},
  };
  for (const Case& c : refused) {
    SendOutcome bad = send_mail({c.to, "Temat", "Tekst", 3, {}});
    EXPECT_FALSE(bad.sent) << c.to;
    EXPECT_NE(bad.message.find(pl(c.told)), std::string::npos) << c.to;
  }
  // None of the refused requests produced a second message.
  EXPECT_FALSE(server.received(2));
}

}  // namespace
}  // namespace biz::mail_test
