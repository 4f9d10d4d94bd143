// Texts of the web-service clients: what goes into a request (escaped XML
// values, identifiers checked before they reach a URL, a digest or a body),
// what is read out of an answer (the text between two tags, entities decoded
// once), and the request and answer files kept for diagnosis with every
// secret masked.
//
// Values inside the program are CP852; requests and answers are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace biz::web {

// The five characters XML reserves (& < > " ') written as entities.
std::string xml_escape(std::string_view text);
// A CP852 value as it goes into an XML request: UTF-8, escaped.
std::string xml_value(std::string_view cp852);
// The entities of XML (&amp; &lt; &gt; &quot; &apos;, &#N; and &#xH; as
// UTF-8) decoded once: "&amp;lt;" reads "&lt;".  An unknown or damaged
// entity stays as it stands.
std::string decode_entities(std::string_view text);

// The text between the first `start` and the next `end` after it; empty
// when either is missing.  Nothing decoded.
std::string text_between(std::string_view text, std::string_view start, std::string_view end);

// Identifiers that go into a URL, a digest or a request: blanks and dashes
// removed, then digits only of the lengths allowed (NIP 10, REGON 9 or 14,
// account 26); nullopt for anything else, so it never reaches a request.
std::optional<std::string> normal_nip(std::string_view text);
std::optional<std::string> normal_regon(std::string_view text);
std::optional<std::string> normal_account(std::string_view text);

// The elements whose values are secrets (user key, session identifier,
// token, shop login and key): masked in every request and answer file.
const std::vector<std::string>& secret_elements();
// `text` with the value of every secret element (with or without a
// namespace prefix, also in escaped XML), every "Sid:" header and every
// occurrence of a value of `secrets` (eight characters or more, also
// escaped) replaced by asterisks.
std::string mask_secrets(std::string_view text, const std::vector<std::string>& secrets = {});
// WRITERESP: `text` written to `file` (a program path; a bare name is in the
// current folder), secrets masked, a line feed put between every ">" that
// is directly followed by "<".  False when the file could not be written.
bool WRITERESP(std::string_view file, std::string_view text, const std::vector<std::string>& secrets = {});

// A message box (MYALERT, called by name so the program's toolkit or a test
// shows it) with one button.
void show(std::string_view text);

// ISNOTEMPTYCHAR: a text with at least one character.
bool ISNOTEMPTYCHAR(const xb::Value& v);

}  // namespace biz::web
