// String and numeric expressions. The two kinds never mix: string operands
// are joined by "+", numbers are signed 32-bit with wrap-around.
#include <utility>

#include "interpreter/command_trace.h"
#include "interpreter/interpreter.h"
#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// The sums are done unsigned because signed overflow is undefined in C++; 2147483647 + 1 becomes
// -2147483648.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// Quotient truncated toward zero and remainder with the sign of the
// dividend; the one quotient that overflows (-2^31 / -1) wraps.
int32_t divide(int32_t a, int32_t b) {
  // Division by zero gives 0 and does not stop the script.
  if (b == 0) return 0;
  if (b == -1) return wrap_neg(a);
  return a / b;
}

int32_t remainder_of(int32_t a, int32_t b) {
  // A divisor of -1 leaves no remainder, and it is caught here because -2^31 % -1 is undefined in
  // C++.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

}  // namespace

std::string Interpreter::string_value() {
  if (token_ == TOK_STRING) {
    std::string out = *text_;
    next_token();
    return out;
  }
  if (token_ == TOK_IDENT) {
    const std::string* v = string_variable_of_token();
    // A null result from the lookup reads as empty text and is not an error.
    std::string out = v == nullptr ? std::string() : *v;
    next_token();
    return out;
  }
  if (is_string_function(token_)) {
    StringFunction f = table_.string_functions[token_ - TOK_KEYWORD];
    if (f != nullptr) {
      // The function is called with its keyword still the current token, so it must step past the
      // keyword and its arguments itself. The cut below applies to this one result; text joined by
      // "+" is cut only in string_argument().
      std::string out = f(run_);
      if (out.size() > static_cast<size_t>(MAX_STRING)) out.resize(MAX_STRING);
      return out;
    }
  }
  run_error(run_, 0x114, "RUNTIME: stringval expected");
  return {};
}

std::string Interpreter::string_expression() {
  if (command_trace != nullptr) [[unlikely]] return traced_string_expression();
  std::string out = string_value();
  while (is_char('+')) {
    next_token();
    out += string_value();
  }
  return out;
}

std::string Interpreter::string_argument() {
  std::string s = string_expression();
  if (s.size() > static_cast<size_t>(MAX_STRING)) s.resize(MAX_STRING);
  return s;
}

int32_t Interpreter::number_value() {
  switch (token_) {
    case TOK_NUMBER: {
      int32_t v;
      if (current_ != nullptr) {
        v = current_->number;
      } else {
        uint32_t u = 0;
        // Digits beyond 32 bits wrap as the other arithmetic does: 4294967297 becomes 1.
        for (char d : *text_) u = u * 10u + static_cast<uint32_t>(d - '0');
        v = static_cast<int32_t>(u);
      }
      next_token();
      return v;
    }
    case TOK_IDENT:
      if (!text_->empty() && text_->back() == '&') {
        int32_t v = number_variable_of_token();
        next_token();
        return v;
      }
      break;
    case TOK_CHAR:
      if (is_char('!')) {
        next_token();
        // The sign takes a single operand, not the rest of the expression, so !0 + 1 is (!0) + 1
        // and gives 2.
        return number_value() == 0 ? 1 : 0;
      }
      if (is_char('-')) {
        next_token();
        return wrap_neg(number_value());
      }
      if (is_char('(')) {
        next_token();
        int32_t v = number_expression();
        expect_char(')');
        return v;
      }
      break;
    default:
      if (is_number_function(token_)) {
        NumberFunction f = table_.number_functions[token_ - TOK_KEYWORD];
        if (f != nullptr) return f(run_);
      }
      break;
  }
  run_error(run_, 0x114, "RUNTIME: numval2 expected");
  return 0;
}

int32_t Interpreter::term() {
  int32_t r;
  if (!quick_operand(r)) r = number_value();
  while (is_char('*') || is_char('/') || is_char('%')) {
    // Saved because next_token() replaces char_. Operators of this level apply from left to right
    // with whole quotients: 7 / 2 * 2 is 3 * 2, which gives 6.
    char op = char_;
    next_token();
    int32_t v;
    if (!quick_operand(v)) v = number_value();
    if (op == '*') r = wrap_mul(r, v);
    else if (op == '/') r = divide(r, v);
    else r = remainder_of(r, v);
  }
  return r;
}

int32_t Interpreter::additive() {
  int32_t r = term();
  while (is_char('+') || is_char('-')) {
    char op = char_;
    next_token();
    int32_t v = term();
    r = op == '+' ? wrap_add(r, v) : wrap_sub(r, v);
  }
  return r;
}

int32_t Interpreter::number_expression() {
  if (command_trace != nullptr) [[unlikely]] return traced_number_expression();
  int32_t r = additive();
  // Comparisons, "&" and "|" share one level and apply from left to right. 1 = 1 & 2 > 1 is read
  // as ((1 = 1) & 2) > 1, which is 1 > 1 and gives 0; with (1 = 1) & (2 > 1) the result is 1.
  while (is_char('<') || is_char('>') || is_char('=') || is_char('&') || is_char('|')) {
    char op = char_;
    next_token();
    char second = 0;
    if ((op == '<' && (is_char('=') || is_char('>'))) || (op == '>' && is_char('='))) {
      second = char_;
      next_token();
    }
    // The right side is evaluated even when the left already decides "&" or "|", since evaluating
    // it is also what moves past its tokens. Functions called there therefore run in either case.
    int32_t v = additive();
    switch (op) {
      case '&': r = (r != 0 && v != 0) ? 1 : 0; break;
      case '|': r = (r != 0 || v != 0) ? 1 : 0; break;
      case '=': r = r == v ? 1 : 0; break;
      case '<':
        r = second == '=' ? (r <= v) : second == '>' ? (r != v) : (r < v);
        break;
      default:
        r = second == '=' ? (r >= v) : (r > v);
        break;
    }
  }
  return r;
}

// With the trace on, a command's own expression call evaluates with the
// trace put aside, so the calls nested in it (a function's arguments, a
// parenthesis) are not recorded and cost nothing more; then its value is
// recorded. A fatal error inside ends the run, which needs no trace back.
std::string Interpreter::traced_string_expression() {
  // Clearing the pointer also sends the call below down the plain path; with it still set,
  // string_expression() would come back here without end.
  CommandTrace* trace = std::exchange(command_trace, nullptr);
  std::string v = string_expression();
  command_trace = trace;
  trace->string_value(v);
  return v;
}

int32_t Interpreter::traced_number_expression() {
  CommandTrace* trace = std::exchange(command_trace, nullptr);
  const int32_t v = number_expression();
  // Put back before the value is recorded, so that the command's next expression is traced as
  // well. The local pointer is not null, because number_expression() comes here only with a trace
  // set.
  command_trace = trace;
  trace->number_value(v);
  return v;
}

}  // namespace dosinst
