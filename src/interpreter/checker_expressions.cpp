// The checker's reading of expressions: what the expression services
// accept, operand by operand, noting the variables read and the literals
// met.
#include "interpreter/checker_reader.h"

namespace dosinst::checking {

// Looks at the current token without consuming it. A "!", "-" or "(" can open a number operand,
// while a name is judged by its last character: n& starts a number, n a string.
bool Checker::starts_number() const {
  switch (code()) {
    case TOK_NUMBER: return true;
    case TOK_IDENT: return !text().empty() && text().back() == '&';
    case TOK_CHAR: return is_char('!') || is_char('-') || is_char('(');
    default: return is_number_function(code());
  }
}

bool Checker::starts_string() const {
  switch (code()) {
    case TOK_STRING: return true;
    // The empty test must come first, because back() on an empty string is undefined; an empty
    // name therefore counts as a string variable.
    case TOK_IDENT: return text().empty() || text().back() != '&';
    default: return is_string_function(code());
  }
}

void Checker::expect_char(char c) {
  if (!is_char(c)) stop(std::string("'") + c + "' expected, found " + shown());
  advance();
}

void Checker::function_call() {
  // Kept before advance(), after which code() reports the token behind the function's name.
  const int16_t f = code();
  // The functions that fail through an error label hand it their argument.
  if (f == KW_CURDIR || f == KW_DISKFREE || f == KW_DISKTOTAL || f == KW_DISKUSED) set_variable("_p1", here());
  advance();
  expect_char('(');
  const std::string_view kinds = function_arguments(f);
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) expect_char(',');
    if (kinds[k] == 'S') string_expression(); else number_expression();
  }
  if (f == KW_INIREAD && is_char(',')) {
    advance();
    number_expression();
  }
  expect_char(')');
}

Literal Checker::string_value() {
  if (code() == TOK_STRING) {
    std::string t = text();
    advance();
    return t;
  }
  if (code() == TOK_IDENT) {
    read_variable(text(), true, here());
    advance();
    return std::nullopt;
  }
  if (is_string_function(code())) {
    function_call();
    return std::nullopt;
  }
  stop("string expression expected, found " + shown());
}

Literal Checker::string_expression() {
  Literal joined = string_value();
  while (is_char('+')) {
    advance();
    Literal next = string_value();
    // One operand that is no literal makes the whole result unknown for good: "a" + v + "b" gives
    // nullopt, since an emptied joined also fails the test for each later literal.
    if (joined && next) *joined += *next; else joined.reset();
  }
  return joined;
}

Literal Checker::string_argument() {
  // Taken before the expression is read, so that the finding points at its first token and not
  // behind its last.
  const Place at = here();
  Literal l = string_expression();
  if (l && l->size() > static_cast<size_t>(MAX_STRING)) {
    add(at, false, "text of " + std::to_string(l->size()) + " characters cut to 127");
  }
  return l;
}

void Checker::number_value() {
  if (code() == TOK_NUMBER) return advance();
  if (is_char('!') || is_char('-')) {
    advance();
    return number_value();
  }
  if (is_char('(')) {
    advance();
    number_expression();
    return expect_char(')');
  }
  if (code() == TOK_IDENT && !text().empty() && text().back() == '&') {
    // The read is noted before advance(), because text() and here() both refer to the current
    // token.
    read_variable(text(), false, here());
    return advance();
  }
  if (is_number_function(code())) return function_call();
  stop("number expression expected, found " + shown());
}

void Checker::term() {
  number_value();
  while (is_char('*') || is_char('/') || is_char('%')) {
    advance();
    number_value();
  }
}

void Checker::additive() {
  term();
  while (is_char('+') || is_char('-')) {
    advance();
    term();
  }
}

void Checker::number_expression() {
  additive();
  while (is_char('<') || is_char('>') || is_char('=') || is_char('&') || is_char('|')) {
    const bool two = is_char('<') || is_char('>');
    const bool less = is_char('<');
    advance();
    // The operators <=, >= and <> arrive as two character tokens. "<" may be followed by "=" or
    // ">", but ">" only by "=", so "><" ends in stop() when additive() meets the "<".
    if (two && (is_char('=') || (less && is_char('>')))) advance();
    additive();
  }
}

}  // namespace dosinst::checking
