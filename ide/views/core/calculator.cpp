/*
** The expression calculator: a state-machine tokeniser and a
** recursive-descent evaluator over the token list with the value browser's
** operator levels. Errors other than an unresolved identifier end the call
** at once (a local exception that never leaves this file).
*/
#include "calculator.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qen {
namespace {

// Turns an expression into a token list once, then evaluates that list by recursive descent for
// each scenario asked for. tokenise must succeed first: it leaves a start marker at index 0, and
// evaluate begins at index 1. The level methods share position, nesting depth and error state
// through members, and each leaves pos_ on the first token it did not use. Stop, thrown by fail,
// unwinds to the catch in tokenise or evaluate, which then return false.
struct Stop {};

struct Function {
  const char *name;
  double (*apply)(double);
};

// floor(x + 0.5) sends halves upward, so 2.5 gives 3 but -2.5 gives -2, where std::round would
// give -3.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
double usr(double x) { return x / 10; }
double fabs_(double x) { return std::fabs(x); }
double atan_(double x) { return std::atan(x); }
double ceil_(double x) { return std::ceil(x); }
double cos_(double x) { return std::cos(x); }
double exp_(double x) { return std::exp(x); }
double floor_(double x) { return std::floor(x); }
double log10_(double x) { return std::log10(x); }
double log_(double x) { return std::log(x); }
double sin_(double x) { return std::sin(x); }
double sqrt_(double x) { return std::sqrt(x); }
double tan_(double x) { return std::tan(x); }

// Tokeniser and evaluator both look names up here, so one new entry makes a function known to
// both. Matching is exact: Sin(1) is read as an indexed identifier, not as a call.
const Function kFunctions[] = {
    {"abs", fabs_}, {"arctan", atan_}, {"ceil", ceil_},   {"cos", cos_},  {"exp", exp_},
    {"floor", floor_}, {"log", log10_}, {"ln", log_},     {"round", roundHalfUp},
    {"sin", sin_},  {"sqrt", sqrt_},   {"tan", tan_},     {"usr", usr},
};

const Function *findFunction(const std::string &name) {
  for (const Function &f : kFunctions)
    if (name == f.name) return &f;
  return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and never pass.
  // They count as letters so that non-ASCII names can be read.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
/* characters that may start (and continue) an identifier */
bool identChar(char c) { return isLetter(c) || c == ',' || c == '"' || c == '[' || c == ']' || c == '_'; }
bool operatorChar(char c) { return std::strchr("()+-*/^", c) != nullptr && c != '\0'; }

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

} // namespace

// Never returns. Callers rely on that, as primary does when it uses t right after the null check,
// so each call must run inside a try that catches Stop.
void Calculator::fail(const std::string &text) {
  error_ = text;
  failed_ = true;
  throw Stop();
}

bool Calculator::tokenise(const std::string &text) {
  enum State { Between, Integer, Fraction, Identifier } state = Between;
  std::vector<Token> out;
  out.push_back(Token{});
  std::string word;
  bool inIndex = false;
  error_.clear();
  failed_ = false;
  auto push = [&](Token t) {
    if (out.size() >= kMaxTokens) fail("Expression too long");
    out.push_back(std::move(t));
  };
  auto endNumber = [&]() {
    Token t;
    t.code = 'N';
    t.number = std::strtod(word.c_str(), nullptr);
    push(std::move(t));
    word.clear();
  };
  auto endIdentifier = [&]() {
    Token t;
    t.code = 'V';
    t.name = word;
    push(std::move(t));
    word.clear();
    inIndex = false;
  };
  try {
    if (text.size() > kMaxText) fail("Expression too long");
    size_t i = 0;
    // Entering or leaving Between does not advance i, so the same character is read again in the
    // new state. In 1.2.3 the second dot ends 1.2 and then starts .3.
    while (i < text.size()) {
      char c = text[i];
      switch (state) {
      case Between:
        if (isDigit(c) || c == '.') {
          state = Integer;
          continue;
        }
        if (operatorChar(c)) {
          Token t;
          t.code = c;
          push(std::move(t));
        } else if (identChar(c)) {
          state = Identifier;
          continue;
        } else if (!isBlank(c)) {
          fail(format("Invalid character: %c\n", c));
        }
        ++i;
        break;
      case Integer:
      case Fraction:
        if (isDigit(c) || (state == Integer && c == '.')) {
          if (word.size() >= kMaxNumber) fail("Number too long");
          if (c == '.') state = Fraction;
          word += c;
          ++i;
          break;
        }
        endNumber();
        // 2x becomes 2 * x at the level of a written *: 2x^2 is 2*(x^2), and 1/2x with x = 4 is
        // (1/2)*4 = 2. The identifier's first character is still unread and is checked in the next
        // pass.
        if (state == Integer && identChar(c)) {
          Token t;
          t.code = '*';
          push(std::move(t));
          state = Identifier;
        } else {
          state = Between;
        }
        break;
      case Identifier:
        if (word.empty() && (isDigit(c) || c == '"' || c == '[' || c == ']' || c == ',')) {
          fail(format("Invalid character at position %d while reading identifier: %c\n",
                      static_cast<int>(i) + 1, c));
        }
        if (isLetter(c) || isDigit(c) || c == ',' || c == '"' || c == '[' || c == ']' || c == '_' ||
            (inIndex && c == ')')) {
          if (word.size() >= kMaxIdentifier) fail("Identifier too long");
          word += c;
          if (c == ')') inIndex = false;
          ++i;
          break;
        }
        if (c == '(' && !inIndex) {
          // Only a known function name with the bracket straight after it becomes F. Any other
          // name takes the bracket into itself, so xi(1) is one identifier that the resolver sees
          // whole.
          if (findFunction(word)) {
            Token t;
            t.code = 'F';
            t.name = word;
            push(std::move(t));
            word.clear();
            state = Between;
            break; /* "(" re-read between tokens */
          }
          if (word.size() >= kMaxIdentifier) fail("Identifier too long");
          word += c;
          inIndex = true;
          ++i;
          break;
        }
        if (inIndex && std::strchr(")+-*/^.(", c) && c != '\0')
          fail("Error reading index sets for variable");
        endIdentifier();
        state = Between;
        break;
      }
    }
    if (state == Integer || state == Fraction) endNumber();
    if (state == Identifier && !word.empty()) endIdentifier();
  } catch (Stop &) {
    // Only the start marker stays, so a failed call cannot leave the previous expression to be
    // evaluated.
    tokens_.clear();
    tokens_.push_back(Token{});
    return false;
  }
  tokens_ = std::move(out);
  return true;
}

const Calculator::Token *Calculator::current() const {
  return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

bool Calculator::isOp(char c) const {
  const Token *t = current();
  return t && t->code == c;
}

bool Calculator::evaluate(int scenario, double *value) {
  *value = 0;
  scenario_ = scenario;
  // A Stop skips the matching decrements, so depth_ has to start from zero in each call.
  depth_ = 0;
  failed_ = false;
  pos_ = 1; /* after the start marker */
  try {
    if (tokens_.empty() || tokens_[0].code != 'S') fail("Syntax error\nUnknown factor");
    double v = additive();
    // additive stops at the first token it cannot use; anything left over is an error, like the
    // bracket in 1+2).
    if (pos_ < tokens_.size()) {
      if (tokens_[pos_].code == ')') fail("Syntax error\nOpen bracket missing?");
      fail("Syntax error");
    }
    // An unresolved identifier does not throw, so it is caught here. The text stays until the next
    // tokenise, and until then later scenarios report failure as well.
    if (failed_ || !error_.empty()) return false;
    *value = v;
    return true;
  } catch (Stop &) {
    return false;
  }
}

double Calculator::additive() {
  double a = unary();
  while (isOp('+') || isOp('-')) {
    char op = current()->code;
    ++pos_;
    // Using unary for the right side lets 5--3 give 8; the loop groups from the left, so 5-3-1 is
    // 1.
    double b = unary();
    a = op == '+' ? a + b : a - b;
  }
  return a;
}

/* unary minus: weaker than *, / and ^ */
double Calculator::unary() {
  if (isOp('-')) {
    if (++depth_ > kMaxDepth) fail("Syntax error\nExpression nested too deeply");
    ++pos_;
    // The minus covers the whole product after it, so -2*3 is -(2*3). Recursion lets signs repeat:
    // --3 is 3.
    double v = -unary();
    --depth_;
    return v;
  }
  return multiplicative();
}

/* the right operand of a two-operand operator may start with a minus */
double Calculator::operand(double (Calculator::*level)()) {
  // unary takes the rest of the product with it: 12/-3*2 is 12/-(3*2) = -2.
  if (isOp('-')) return unary();
  return (this->*level)();
}

double Calculator::multiplicative() {
  double a = power();
  while (isOp('*') || isOp('/')) {
    char op = current()->code;
    ++pos_;
    double b = operand(&Calculator::power);
    if (op == '/') {
      if (b == 0) fail("Division by zero\n");
      a /= b;
    } else {
      a *= b;
    }
  }
  return a;
}

double Calculator::power() {
  double a = primary();
  if (!isOp('^')) return a;
  if (++depth_ > kMaxDepth) fail("Syntax error\nExpression nested too deeply");
  ++pos_;
  double b = operand(&Calculator::power); /* right-associative */
  --depth_;
  return std::pow(a, b);
}

double Calculator::primary() {
  const Token *t = current();
  if (!t) fail("Syntax error\nUnknown factor");
  switch (t->code) {
  case 'N':
    ++pos_;
    return t->number;
  case 'V': {
    ++pos_;
    std::string err;
    double v = resolver_ ? resolver_(t->name, scenario_, &err) : 0;
    if (!resolver_) err = "Could not find\nentity " + t->name;
    if (!err.empty()) {
      error_ = err; /* the evaluation goes on and then reports failure */
      failed_ = true;
      return 0;
    }
    return v;
  }
  case 'F':
  case '(': {
    const Function *f = nullptr;
    if (t->code == 'F') {
      f = findFunction(t->name);
      ++pos_;
      if (!isOp('(')) fail("Syntax error\nUnknown factor");
    }
    // The limit bounds the recursion, since a long text could otherwise nest thousands of
    // brackets. Signs, powers and brackets share one counter, and 200 levels still pass.
    if (++depth_ > kMaxDepth) fail("Syntax error\nExpression nested too deeply");
    ++pos_;
    double v = additive();
    if (!isOp(')')) fail("Syntax error");
    ++pos_;
    --depth_;
    return f ? f->apply(v) : v;
  }
  default:
    fail("Syntax error\nUnknown factor");
  }
  return 0;
}

} // namespace qen
