// The user's mail record: defaults, storing and loading through the
// parameter store, the accessors and the password's scrambled form.
#include "business/mail/mail_params.h"

#include "frame/ini_file.h"
#include "platform/fault_fs.h"
#include "business/mail/mail_fixture.h"
#include "xbase/cp852.h"

namespace biz::mail_test {
namespace {

using xb::Value;

TEST_F(MailTest, AUserWithoutStoredSettingsGetsTheDefaults) {
  EXPECT_TRUE(GETZEVAMAIL().same(Value::array({Value(false), Value(""), Value(""), Value(""), Value(false),
                                               Value(25), Value(""), Value(true), Value(true), Value("")})));
}

TEST_F(MailTest, BodyLinesAreStoredAsOneLineAndComeBackWithCrLf) {
  mail_record().items()[9] = Value("Pierwsza\r\nDruga");
  mail_record().items()[5] = Value(2525);
  ASSERT_TRUE(WRITEMAILPARAMS());
  EXPECT_NE(slurp(instal("WPARVAL.INI")).find("Pierwsza\x7F" "Druga"), std::string::npos);
  GETZEVAMAIL(default_mail_record());
  READMAILPARAMS();
  EXPECT_EQ(mail_text(10), "Pierwsza\r\nDruga");
  EXPECT_EQ(mail_port(), 2525);
  // The file holding the password is kept from other users.
  EXPECT_EQ(mode_of(instal("WPARVAL.INI")) & 07, 0u);
}

// A record that could not be written is answered as not written, and the
// file keeps what it held.
TEST_F(MailTest, RecordThatCannotBeWrittenIsToldAsNotWritten) {
  const std::string before = slurp(instal("WPARVAL.INI"));
  SETSERVEROUT(Value("smtp.example.com"));
  {
    plat::FaultyFs faults;
    plat::ScopedFs use(faults);
    faults.fail_nth(1, plat::FaultyFs::kRename);
    EXPECT_FALSE(WRITEMAILPARAMS());
    EXPECT_TRUE(faults.fired());
  }
  EXPECT_EQ(slurp(instal("WPARVAL.INI")), before);
}

TEST_F(MailTest, StoredElementsOfAnotherTypeAreNotTaken) {
  ASSERT_TRUE(frame::UPDATEVALPRM("MAIL", Value("JAN"),
                                  Value::array({Value("tak"), Value("smtp.example.com"), Value(5), Value(""),
                                                Value(false), Value("25x"), Value("/tmp"), Value(false)})));
  READMAILPARAMS();
  const Value r = GETZEVAMAIL();
  EXPECT_TRUE(r.items()[0].same(Value(false)));  // not a logical
  EXPECT_EQ(mail_text(2), "smtp.example.com");
  EXPECT_TRUE(r.items()[2].same(Value("")));      // not a text
  EXPECT_EQ(mail_port(), 25);                     // not a number
  EXPECT_TRUE(r.items()[7].same(Value(false)));
  EXPECT_TRUE(r.items()[8].same(Value(true)));    // missing: the default
}

TEST_F(MailTest, AccessorsAnswerThePreviousValueAndTakeOnlyTheirType) {
  struct Case {
    Value (*set)(const Value&);
    Value good, bad;
  } cases[] = {
      {SETMAILACTIVE, Value(true), Value("T")},   {SETSERVEROUT, Value("smtp.pl"), Value(1)},
      {SETADRESS, Value("a@b.pl"), Value(true)},  {SETPASSWORD, Value("\xA0x"), Value(2)},
      {SETTRACE, Value(true), Value(1)},          {SETPORT, Value(587), Value("587")},
      {SETOUT, Value("/var/wyd"), Value(false)},
  };
  for (const Case& c : cases) {
    const Value before = c.set(Value());
    EXPECT_TRUE(c.set(c.good).same(before));
    EXPECT_TRUE(c.set(c.bad).same(c.good));
    EXPECT_TRUE(c.set(Value()).same(c.good));
  }
  EXPECT_EQ(SETSENDTO(Value("a@b.pl")), "");
  EXPECT_EQ(SETSENDTO(Value(1)), "a@b.pl");
  EXPECT_EQ(default_send_to(), "a@b.pl");
  EXPECT_EQ(SETSUBJECT(Value("Faktura")), "");
  EXPECT_EQ(default_subject(), "Faktura");
}

TEST_F(MailTest, PortZeroMeansTwentyFive) {
  SETPORT(Value(0));
  EXPECT_EQ(mail_port(), 25);
}

TEST_F(MailTest, PasswordScramblingTogglesAndReadsBack) {
  const std::string scrambled = CODEPASSWD("tajne123");
  EXPECT_GE(static_cast<unsigned char>(scrambled[0]), 128u);
  EXPECT_NE(scrambled, "tajne123");
  EXPECT_EQ(CODEPASSWD(scrambled), "tajne123");
  // The second layer alone undoes itself.
  EXPECT_EQ(DBLCODEPASSWD(DBLCODEPASSWD("abc")), "abc");
  // A password beginning with a Polish letter reads back through the
  // directions by name (the toggle would take it for a scrambled one).
  const std::string polish = xb::pl("ąbc");
  EXPECT_EQ(unscramble_password(scramble_password(polish)), polish);
}

TEST_F(MailTest, PasswordWhoseScrambledFormHoldsALineEndCannotBeKept) {
  const char mask = char(kDefaultMailMask);
  for (char bad : {'\r', '\n', '\0'}) {
    std::string p = "ab";
    p[1] = char(bad ^ kDefaultMailKey[1] ^ mask);
    EXPECT_FALSE(password_storable(p)) << int(bad);
  }
  EXPECT_TRUE(password_storable("tajne123"));
}

}  // namespace
}  // namespace biz::mail_test
