// The message as it goes to the server, built here byte for byte: headers
// From, To, Subject (RFC 2047 in ISO-8859-2 when it is not plain ASCII),
// Date, Message-ID, MIME-Version, X-Priority; a multipart/mixed body with
// the text (ISO-8859-2, base64) and each attachment (base64, its name in
// RFC 2231 form); every line ends CR LF.  Program texts are CP852 and are
// converted with the full ISO-8859-2 table (a character the code page lacks
// becomes "?").
//
// Nothing a user typed changes the structure: addresses are checked
// (mail_address), the subject and names are encoded, so a CR LF in them
// never starts a header of its own.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace biz {

std::string cp852_to_latin2(std::string_view cp852);
std::string base64(std::string_view bytes, size_t line_length = 76);
// RFC 2047: plain printable ASCII as it is, else B-encoded words of
// ISO-8859-2 folded onto continuation lines.  CR and LF never pass.
std::string encode_header_text(std::string_view latin2);
// RFC 2231: `name*=ISO-8859-2''` and the name percent-encoded.
std::string encoded_parameter(std::string_view name, std::string_view latin2);

// An address as the envelope and the To header take it: CR and LF
// removed, then blanks trimmed.  nullopt when it holds "<", ">", a blank,
// a control byte or a byte above 126, or no "@"; "" for an empty one.
std::optional<std::string> mail_address(std::string_view cp852);

struct Attachment {
  std::string name;   // CP852, the file's name without its folder
  std::string bytes;  // the file as it is
};

struct MailMessage {
  std::string from;                  // checked address
  std::vector<std::string> to;       // checked addresses
  std::string subject, body;         // CP852; body lines end CR LF
  int priority = 3;                  // 1 high, 3 normal
  std::vector<Attachment> attachments;
  std::time_t date = 0;
};

std::string build_message(const MailMessage& m);

}  // namespace biz
