/*
** The stochastic dashboard's expression calculator: a user expression over
** the model's stochastic entities (for example 0.5*xi(1) + 2eta) is
** tokenised once and then evaluated once per scenario, each identifier
** being resolved to the entity's value in that scenario.
**
** Operator levels are those of the value browser's expression evaluator
** (evaluator.h), weakest first: two-operand + and -; unary minus; * and /;
** ^ (right-associative, above unary minus). So 2*3^2 = 18, 2^3^2 = 512 and
** -2^2 = -4, as the compiler computes them; the right operand of *, / and
** ^ may begin with a minus (2*-3 = -6). A number directly followed by an
** identifier multiplies it (2x = 2*x). Thirteen functions: abs, arctan,
** ceil, cos, exp, floor, log (base 10), ln, round (floor of x + 0.5), sin,
** sqrt, tan, usr (x / 10).
**
** Every error is an error text (the dashboard shows it); it is cleared by
** a successful tokenisation. GUI thread only.
*/
#ifndef QEN_VIEWS_CALCULATOR_H
#define QEN_VIEWS_CALCULATOR_H

#include <functional>
#include <string>
#include <vector>

namespace qen {

class Calculator {
public:
  /* Resolves an identifier in a scenario. On failure it sets *error (the
     evaluation then goes on and reports failure) and returns 0. */
  using Resolver = std::function<double(const std::string &name, int scenario, std::string *error)>;

  static constexpr size_t kMaxTokens = 65536;
  static constexpr size_t kMaxText = 32768;
  static constexpr size_t kMaxNumber = 127;
  static constexpr size_t kMaxIdentifier = 255;
  static constexpr int kMaxDepth = 200; /* parentheses, signs and powers nested */

  struct Token {
    char code = 'S';   /* S start, N number, V identifier, F function, or ( ) + - * / ^ */
    double number = 0;
    std::string name;
  };

  void setResolver(Resolver r) { resolver_ = std::move(r); }
  /* replaces the token list; true on success (the error text is then empty) */
  bool tokenise(const std::string &text);
  /* evaluates the token list in a scenario (1-based): true and *value, or
     false, *value 0 and the error text set */
  bool evaluate(int scenario, double *value);
  const std::string &errorText() const { return error_; }
  const std::vector<Token> &tokens() const { return tokens_; }


private:
  std::vector<Token> tokens_;
  std::string error_;
  Resolver resolver_;
  /* evaluation state */
  size_t pos_ = 0;
  int scenario_ = 1, depth_ = 0;
  bool failed_ = false;

  void fail(const std::string &text);
  const Token *current() const;
  bool isOp(char c) const;
  double additive();
  double unary();
  double multiplicative();
  double power();
  double operand(double (Calculator::*level)());
  double primary();
};

} // namespace qen

#endif
