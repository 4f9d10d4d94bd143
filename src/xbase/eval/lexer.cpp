/*
 * Splits an expression text into tokens one at a time: upper-cased names, numbers, quoted texts,
 * dotted words such as .AND., macros and operators, each carrying the offset where it begins. The
 * caller passes `operand` to say whether a value is expected, which decides whether '[' opens a
 * text or stays an operator. Unknown characters become Error tokens, and the scan moves past them.
 */
#include "xbase/eval/lexer.h"

#include <cctype>

namespace xb::eval {
namespace {

bool is_name_start(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool is_name_char(unsigned char c) { return std::isalnum(c) || c == '_'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

// Only space, tab, CR and LF count as blanks.
void Lexer::skip_blanks() {
  while (pos_ < src_.size()) {
    unsigned char c = src_[pos_];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos_;
    } else {
      break;
    }
  }
}

Token Lexer::next(bool operand) {
  skip_blanks();
  if (pos_ >= src_.size()) return {Tok::End, {}, pos_};
  unsigned char c = src_[pos_];
  // A leading full stop starts a number only before a digit, so ".5" is a number while ".T." goes
  // to dotted().
  if (is_digit(c) || (c == '.' && pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1]))) return number();
  if (c == '"' || c == '\'') return quoted(char(c));
  if (c == '[' && operand) return quoted(']');
  if (c == '.') return dotted();
  if (is_name_start(c)) {
    size_t start = pos_;
    while (pos_ < src_.size() && is_name_char(src_[pos_])) ++pos_;
    return {Tok::Name, upper(src_.substr(start, pos_ - start)), start};
  }
  if (c == '&') {
    size_t start = pos_++;
    skip_blanks();
    // After "&" and any blanks, "(" gives an Amp token; the parenthesis is not consumed and
    // becomes the next token. A "&" followed by no name is an error.
    if (pos_ < src_.size() && src_[pos_] == '(') return {Tok::Amp, "&", start};
    if (pos_ >= src_.size() || !is_name_start(src_[pos_])) return {Tok::Error, "&", start};
    size_t name = pos_;
    while (pos_ < src_.size() && is_name_char(src_[pos_])) ++pos_;
    Token t{Tok::Macro, upper(src_.substr(name, pos_ - name)), start};
    if (pos_ < src_.size() && src_[pos_] == '.') ++pos_;  // the optional terminator
    return t;
  }
  return op();
}

Token Lexer::number() {
  size_t start = pos_;
  while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
  // A full stop belongs to the number only when a digit follows, so that
  // "1.AND." stays a number and an operator.
  if (pos_ + 1 < src_.size() && src_[pos_] == '.' && is_digit(src_[pos_ + 1])) {
    ++pos_;
    while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
  } else if (pos_ < src_.size() && src_[pos_] == '.' &&
             !(pos_ + 1 < src_.size() && std::isalpha(static_cast<unsigned char>(src_[pos_ + 1])))) {
    ++pos_;  // "5." is five
  }
  return {Tok::Number, std::string(src_.substr(start, pos_ - start)), start};
}

Token Lexer::quoted(char close) {
  size_t start = pos_++;
  // There are no escapes: the text ends at the first closing character, so "[a]b]" yields "a". An
  // unterminated text consumes the rest of the input.
  size_t end = src_.find(close, pos_);
  if (end == std::string_view::npos) {
    pos_ = src_.size();
    return {Tok::Error, "unterminated", start};
  }
  Token t{Tok::String, std::string(src_.substr(pos_, end - pos_)), start};
  pos_ = end + 1;
  return t;
}

// .T. .F. .Y. .N. .AND. .OR. .NOT.
Token Lexer::dotted() {
  size_t start = pos_;
  size_t end = src_.find('.', pos_ + 1);
  // The word between the dots may have at most three characters: for ".NOT." the closing dot is
  // four past the opening one. An unknown word or a missing closing dot yields an Error token that
  // consumes only the first dot.
  if (end != std::string_view::npos && end - start <= 4) {
    std::string word = upper(src_.substr(start + 1, end - start - 1));
    Tok kind = Tok::Error;
    if (word == "T" || word == "Y") kind = Tok::True;
    if (word == "F" || word == "N") kind = Tok::False;
    if (word == "AND") kind = Tok::And;
    if (word == "OR") kind = Tok::Or;
    if (word == "NOT") kind = Tok::Not;
    if (kind != Tok::Error) {
      pos_ = end + 1;
      return {kind, "." + word + ".", start};
    }
  }
  ++pos_;
  return {Tok::Error, ".", start};
}

Token Lexer::op() {
  static constexpr std::string_view kTwo[] = {"==", "!=", "<>", "<=", ">=", "->", ":=", "+=", "-=",
                                              "*=", "/=", "%=", "^=", "**", "++", "--"};
  size_t start = pos_;
  std::string_view rest = src_.substr(pos_);
  // "**=" is tested before the two-character table, whose "**" would otherwise match and leave "="
  // behind; both spellings mean power and are answered as "^=" and "^".
  if (rest.substr(0, 3) == "**=") {
    pos_ += 3;
    return {Tok::Op, "^=", start};
  }
  // Two-character operators are tried before single ones, so "<=" is not read as "<" followed by
  // "=".
  for (std::string_view two : kTwo) {
    if (rest.substr(0, 2) == two) {
      pos_ += 2;
      if (two == "**") return {Tok::Op, "^", start};
      return {Tok::Op, std::string(two), start};
    }
  }
  char c = src_[pos_++];
  switch (c) {
    // "!=" was already taken by the table, so a lone "!" is the negation.
    case '!':
      return {Tok::Not, "!", start};
    case '+': case '-': case '*': case '/': case '%': case '^': case '=': case '#': case '<':
    case '>': case '$': case '(': case ')': case '[': case ']': case '{': case '}': case ',':
    case '|': case '@': case ':':
      return {Tok::Op, std::string(1, c), start};
    // Any other character, such as ";", becomes an Error token of that single character.
    default:
      return {Tok::Error, std::string(1, c), start};
  }
}

}  // namespace xb::eval
