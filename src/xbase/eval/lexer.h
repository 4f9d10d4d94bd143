// Lexer of expression texts.
//
// Splits a text into tokens with their byte offsets.  Names are upper-cased
// (names are case-insensitive); strings keep their bytes exactly, NUL bytes
// included.  Whether "[" opens a string or a subscript depends on what came
// before it, so the parser tells the lexer which one it expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xb::eval {

enum class Tok : uint8_t {
  End,
  Number,   // text: the digits as written
  String,   // text: the contents
  Name,     // text: upper case
  True,     // .T. .Y.
  False,    // .F. .N.
  And,      // .AND.
  Or,       // .OR.
  Not,      // .NOT. !
  Macro,    // &name or &name. (text: the upper-cased name); "&(" is Amp + LParen
  Amp,      // & followed by "("
  Op,       // text: the operator or punctuation
  Error,    // text: what is wrong
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  size_t pos = 0;  // byte offset of the token in the expression text
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  // The next token.  With `operand` true a "[" starts a string, else it is
  // the subscript operator.
  Token next(bool operand);

  size_t pos() const { return pos_; }

 private:
  void skip_blanks();
  Token number();
  Token quoted(char close);
  Token dotted();
  Token op();

  std::string_view src_;
  size_t pos_ = 0;
};

}  // namespace xb::eval
