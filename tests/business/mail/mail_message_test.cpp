// The pieces of the message built by the program: code page, base64,
// encoded header texts and names, and the check of an address.
#include "business/mail/mail_message.h"

#include <gtest/gtest.h>

#include "xbase/cp852.h"

namespace biz {
namespace {

TEST(MailMessage, PolishLettersBecomeIso88592) {
  EXPECT_EQ(cp852_to_latin2(xb::pl("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")),
            "\xB1\xE6\xEA\xB3\xF1\xF3\xB6\xBC\xBF\xA1\xC6\xCA\xA3\xD1\xD3\xA6\xAC\xAF");
  EXPECT_EQ(cp852_to_latin2("abc 123\r\n"), "abc 123\r\n");
  EXPECT_EQ(cp852_to_latin2(xb::pl("ä é ü ß")), "\xE4 \xE9 \xFC \xDF");
  EXPECT_EQ(cp852_to_latin2(xb::pl("╔═╗")), "???");  // box lines: no such character
}

// The cases cover every padding length: one input byte ends in "==", two in "=", three in none,
// and empty input gives empty output.
TEST(MailMessage, Base64OfKnownTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) EXPECT_EQ(base64(c.in), c.out) << c.in;
  // 60 bytes encode to 80 characters (60 / 3 * 4), so with lines of 76 the first CR LF must stand
  // right after the 76th character, at index 76.
  EXPECT_EQ(base64(std::string(60, 'a'), 76).find("\r\n"), 76u);
}

TEST(MailMessage, HeaderTextsAreEncodedWordsWhenNotPlain) {
  EXPECT_EQ(encode_header_text("Faktura 12/2026"), "Faktura 12/2026");
  // CR and LF are dropped rather than replaced, so the would-be "Bcc:" header stays inside the
  // subject text.
  EXPECT_EQ(encode_header_text("Temat\r\nBcc: x@y.pl"), "TematBcc: x@y.pl");
  EXPECT_EQ(encode_header_text("\xB1"), "=?ISO-8859-2?B?sQ==?=");
  const std::string long_text = encode_header_text(std::string(100, '\xB1'));
  // 100 non-ASCII bytes are too long for one encoded word, so the text is split into several
  // words, each following one after CR LF and a space.
  EXPECT_NE(long_text.find("?=\r\n =?ISO-8859-2?B?"), std::string::npos);
  // The parameter takes the extended form with the charset and an empty language; the space, the
  // non-ASCII byte, CR and LF are each percent-encoded as two hex digits.
  EXPECT_EQ(encoded_parameter("filename", "raport \xB1.prn\r\n"), "filename*=ISO-8859-2''raport%20%B1.prn%0D%0A");
}

TEST(MailMessage, AddressesAreCheckedBeforeTheyAreWritten) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"jan@example.com", "jan@example.com"},
      {"  jan@example.com  ", "jan@example.com"},
      {"jan@exa\r\nmple.com", "jan@example.com"},  // CR and LF lose
      {"", ""},
      {"   ", ""},
      {"<jan@example.com>", std::nullopt},
      {"jan kowalski@example.com", std::nullopt},
      {"jan@example.com\tx", std::nullopt},
      {"jan\x01@example.com", std::nullopt},
      {"janexample.com", std::nullopt},
      {"@example.com", std::nullopt},
      {"jan\xA5@example.com", std::nullopt},
  };
  // Blanks around the address are trimmed and CR/LF removed, and blank input gives an empty
  // string. Brackets, inner blanks or tabs, control bytes, a missing '@' or local part, and bytes
  // above 127 give nullopt.
  for (const Case& c : cases) EXPECT_EQ(mail_address(c.in), c.out) << c.in;
}

TEST(MailMessage, EveryLineEndsCrLf) {
  MailMessage m;
  m.from = "jan@example.com";
  m.to = {"a@example.com"};
  m.subject = "x";
  m.body = "a\nb\rc\r\nd";
  m.attachments = {{"a.txt", "1\n2\n"}};
  const std::string text = build_message(m);
  std::string without = text;
  // Removing every CR LF pair leaves only bare CR or LF, which the body ("a\nb\rc") and the
  // attachment ("1\n2\n") supply on purpose; none may survive into the message.
  for (size_t p = 0; (p = without.find("\r\n", p)) != std::string::npos;) without.erase(p, 2);
  EXPECT_EQ(without.find('\n'), std::string::npos);
  EXPECT_EQ(without.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace biz
