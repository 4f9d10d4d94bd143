// The texts of the web-service clients: escaped values, entities decoded
// once, identifiers refused before a request, and the request and answer
// files with every secret masked.
#include "business/web/web_text.h"

#include <sys/stat.h>

#include "business/web/web_settings.h"
#include "xbase/memvar.h"

#include "business/web/web_fixture.h"
#include "xbase/cp852.h"

namespace biz::web_test {
namespace {

using xb::pl;

TEST(WebText, ValuesAreEscapedAndEntitiesDecodedOnce) {
  EXPECT_EQ(web::xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(web::xml_value(pl("Łódź & <Syn>")), "\xC5\x81\xC3\xB3\x64\xC5\xBA &amp; &lt;Syn&gt;");
  const std::pair<const char*, const char*> decoded[] = {
      {"Kowalski &amp; Syn", "Kowalski & Syn"},
      {"&amp;lt;", "&lt;"},
      {"&lt;a&gt; &quot;b&quot; &apos;c&apos;", "<a> \"b\" 'c'"},
      {"&#65;&#x42;&#x17b;", "AB\xC5\xBB"},
      {"a & b &unknown; &#0; &#xD800; &#xZZ; &", "a & b &unknown; &#0; &#xD800; &#xZZ; &"},
  };
  for (const auto& [in, out] : decoded) EXPECT_EQ(web::decode_entities(in), out) << in;
}

TEST(WebText, IdentifiersAreDigitsOfTheirLengthOrRefused) {
  struct Case {
    const char* in;
    const char* nip;
    const char* regon;
    const char* account;
  } cases[] = {
      {"123-456-32-18", "1234563218", nullptr, nullptr},
      {" 123 456 32 18 ", "1234563218", nullptr, nullptr},
      {"123456785", nullptr, "123456785", nullptr},
      {"12345678512347", nullptr, "12345678512347", nullptr},
      {"61 1090 1014 0000 0712 1981 2874", nullptr, nullptr, "61109010140000071219812874"},
      {"PL1234563218", nullptr, nullptr, nullptr},
      {"1234563218/../x", nullptr, nullptr, nullptr},
      {"1234563218?a=b", nullptr, nullptr, nullptr},
      {"12345632181", nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
      {"1234\t563218", nullptr, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(web::normal_nip(k.in).value_or("-"), k.nip ? k.nip : "-") << k.in;
    EXPECT_EQ(web::normal_regon(k.in).value_or("-"), k.regon ? k.regon : "-") << k.in;
    EXPECT_EQ(web::normal_account(k.in).value_or("-"), k.account ? k.account : "-") << k.in;
  }
}

TEST(WebText, TextBetweenTheFirstStartAndTheNextEnd) {
  EXPECT_EQ(web::text_between("<a>1</a><a>2</a>", "<a>", "</a>"), "1");
  EXPECT_EQ(web::text_between("</a><a>x", "<a>", "</a>"), "");
  EXPECT_EQ(web::text_between("<a>x", "", "</a>"), "");
}

TEST(WebText, IsNotEmptyChar) {
  EXPECT_TRUE(web::ISNOTEMPTYCHAR(xb::Value("a")));
  EXPECT_TRUE(web::ISNOTEMPTYCHAR(xb::Value(" ")));
  EXPECT_FALSE(web::ISNOTEMPTYCHAR(xb::Value("")));
  EXPECT_FALSE(web::ISNOTEMPTYCHAR(xb::Value(5)));
  EXPECT_FALSE(web::ISNOTEMPTYCHAR(xb::Value()));
}

class WebFiles : public WebTest {};

// A request file never holds the user key, session id, token or shop
// login and key readable: their elements are masked wherever they are,
// and the client's own secrets wherever they appear.
TEST_F(WebFiles, RequestAndAnswerFilesMaskEverySecret) {
  const std::string key = "QwErTy1234567890AbCd";
  const std::string sid = "s1d2e3f4g5h6i7j8k9l0";
  const std::string token = std::string(60, 'T') + "a+/=";
  const std::string text =
      "<soap:Envelope><soap:Body><ns:Zaloguj><ns:pKluczUzytkownika>" + key +
      "</ns:pKluczUzytkownika></ns:Zaloguj><ns:Wyloguj><ns:pIdentyfikatorSesji>" + sid +
      "</ns:pIdentyfikatorSesji></ns:Wyloguj><tem:AuthToken>" + token +
      "</tem:AuthToken><authenticate xsi:type=\"ns1:authenticateType\"><system_key xsi:type=\"xsd:string\">"
      "0123456789abcdef0123456789abcdef01234567</system_key><system_login xsi:type=\"xsd:string\">jan"
      "</system_login><userLogin>jan</userLogin><authenticateKey>ffff0000ffff0000ffff0000ffff0000ffff0000"
      "</authenticateKey></authenticate><ZalogujResult>" + sid + "</ZalogujResult><empty/><note>" + sid +
      "</note><r>&lt;pKluczUzytkownika&gt;" + key + "&lt;/pKluczUzytkownika&gt;</r></soap:Body>";
  ASSERT_TRUE(web::WRITERESP("SetZaloguj.txt", text, {sid}));
  const std::string written = slurp(inst_.file("SetZaloguj.txt"));
  for (const std::string& secret : {key, sid, token, std::string("0123456789abcdef"), std::string(">jan<"),
                                    std::string("ffff0000")})
    EXPECT_EQ(written.find(secret), std::string::npos) << secret << "\n" << written;
  EXPECT_NE(written.find("<ns:pKluczUzytkownika>********</ns:pKluczUzytkownika>\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("<system_key xsi:type=\"xsd:string\">********</system_key>"), std::string::npos)
      << written;
  EXPECT_NE(written.find("<note>********</note>"), std::string::npos) << written;
  EXPECT_NE(written.find("&lt;pKluczUzytkownika&gt;********&lt;/pKluczUzytkownika&gt;"), std::string::npos)
      << written;
  // A line feed between every ">" directly followed by "<", nothing else changed.
  EXPECT_EQ(web::WRITERESP("a.txt", "<a><b>x</b> <c/></a>"), true);
  EXPECT_EQ(slurp(inst_.file("a.txt")), "<a>\n<b>x</b> <c/>\n</a>");
  EXPECT_EQ(web::mask_secrets("POST / HTTP/1.1\r\nSid: abc\r\nsid:x\n"), "POST / HTTP/1.1\r\nSid: ********\r\nSid: ********\n");
  // A file that cannot be written answers false.
  EXPECT_FALSE(web::WRITERESP("brak/folderu/x.txt", "<a/>"));
}

// The company register's key: GUSLOG (a variable of the calling module, else
// the parameter), the published test key while it is empty; the values
// file holding it loses the rights of other users.
TEST_F(WebFiles, CredentialsComeFromTheVariableOrTheParameterKeptFromOthers) {
  bool production = true;
  EXPECT_EQ(web::bir_user_key(&production), web::kBirTestKey);
  EXPECT_FALSE(production);
  set_system("GUSLOG", "C", xb::Value("KluczProdukcyjny0123"));
  const std::string values = inst_.instal("WPARVAL.INI");
  ASSERT_EQ(::chmod(values.c_str(), 0644), 0);
  EXPECT_EQ(web::bir_user_key(&production), "KluczProdukcyjny0123");
  EXPECT_TRUE(production);
  struct stat st{};
  ASSERT_EQ(::stat(values.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u);
  xb::memvar::make_public("GUSLOG") = xb::Value("ZmiennaModulu0123456");
  EXPECT_EQ(web::credential("GUSLOG"), "ZmiennaModulu0123456");
  (void)xb::memvar::release("GUSLOG");  // made just above: it is there
}

}  // namespace
}  // namespace biz::web_test
