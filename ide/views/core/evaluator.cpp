/*
** The expression evaluator: a hand-written scanner and a recursive-descent
** parser with one routine per operator level, evaluating as it parses.
** Texts are copied into the caller's work area; a failing rule sets the
** message and unwinds the parse.
*/
#include "evaluator.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cmath>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlintrospect.h"
#include "vlrecord.h"

namespace qen {
namespace {

// Token classes handed from scan() to the parser. TNumber, TBoolean, TString and TName also carry
// a value in tokVal_; TChar carries its character in ch_. The two-character operators have their
// own classes so that isChar('<') or isChar('>') does not match them.
enum Tok {
  TEnd, TNumber, TBoolean, TString, TName, TOr, TAnd, TNot, TIn, TDiv, TMod,
  TLe, TNe, TGe, TBad, TChar /* any other single character: ch */
};

// One value as the parser passes it up. kind selects the member of d in use: 1 number, 2 boolean,
// 3 text, 4 and 5 references of the runtime types 5 and 6, 6 array, 7 set, 8 list, above 8 the
// type code itself. Kind 0 carries a message. sub separates integer (1) from real (2) within kind
// 1.
struct Value {
  vlcell d;
  int kind = 0, sub = 0;
  const char *name = nullptr; /* for messages: the designator's text */
  Value() { d.r = 0; }
};

struct Fail {}; /* a rule failed: the message (or none) is set */

const int kIntKind = 0x1000, kArrayKind = 0x2000, kSetKind = 0x3000, kListKind = 0x4000,
          kSubKind = 0x5000, kRecordKind = 0xA000;

// Strips the element type and keeps the structure bits: 0x2001 gives 0x2000, an array, while the
// type of its elements is 0x2001 & 0xFFF = 1.
int kindOf(int type) { return type & 0x1F000; }

class Evaluator {
public:
  Evaluator(TRNMmodel *m, const char *text, double tol, char *work, size_t size)
      : m_(m), p_(text), tol_(tol), work_(work), end_(work + size), next_(work) {}

  // Scans the first token, since each parse routine expects its first token to be loaded already,
  // then evaluates one expression. Returns the value's kind, or 0 with a message in datum.s. On
  // failure *stop is left unwritten.
  int run(EvalResult *res, size_t *stop, const char *text) {
    try {
      scan();
      Value v = expr();
      // Without stop the whole text must be one expression. With it, trailing text is accepted and
      // *stop is the offset of the first token not used, after its leading blanks: "1+2 abc" gives
      // 4.
      if (!stop && tok_ != TEnd) throw Fail();
      if (stop) *stop = static_cast<size_t>(tokStart_ - text);
      res->datum = v.d;
      res->subtype = v.sub;
      if (v.kind == 0) res->datum.s = v.d.s;
      return v.kind;
    } catch (const Fail &) {
      // A null msg_ marks a plain syntax error, thrown as a bare Fail, and gets the general text.
      // The test is on the pointer, so a message set by failEmpty() is passed on as it is.
      res->datum.r = 0;
      res->datum.s = msg_ ? msg_ : "Parse error.";
      res->subtype = 0;
      return 0;
    }
  }

private:
  /* ---- work area */
  char *copy(const char *s, size_t n) {
    // The extra byte is for the terminating zero. Nothing in the work area is released during a
    // parse, so pointers returned from here stay valid until the evaluation ends, unless fail()
    // overwrites the start of the area.
    if (static_cast<size_t>(end_ - next_) < n + 1) fail("Buffer overflow");
    char *r = next_;
    memcpy(r, s, n);
    r[n] = 0;
    next_ += n + 1;
    return r;
  }
  // Formats the message into the free part of the work area, behind the names that its arguments
  // may point to. With fewer than 128 bytes left it writes a fixed text over the start of the area
  // instead, which is possible because the parse is given up and that text uses no arguments.
  [[noreturn]] void fail(const char *fmt, ...) {
    if (end_ - next_ >= 128) {
      va_list ap;
      va_start(ap, fmt);
      vsnprintf(next_, static_cast<size_t>(end_ - next_), fmt, ap);
      va_end(ap);
      msg_ = next_;
    } else if (end_ - work_ >= 16) {
      strcpy(work_, "Buffer overflow");
      msg_ = work_;
    } else {
      msg_ = "Buffer overflow";
    }
    throw Fail();
  }
  [[noreturn]] void failEmpty() {
    msg_ = "";
    throw Fail();
  }

  /* ---- scanner */
  static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  // Bytes from 0x80 up count as letters, so names holding UTF-8 sequences are scanned as one word.
  static bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (static_cast<unsigned char>(c) >= 0x80);
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Reads the next token and moves p_ past it. The parser looks one token ahead, so tokVal_ and
  // ch_ must be picked up before the next call replaces them.
  void scan() {
    while (blank(*p_)) ++p_;
    tokStart_ = p_;
    char c = *p_;
    if (!c) { tok_ = TEnd; return; }
    if (c == '"' || c == '\'') {
      char q = c;
      ++p_;
      // The text is built in place at next_, which moves only once the string is complete. A
      // string without its closing quote ends at the end of the input.
      char *out = next_;
      while (*p_ && *p_ != q) {
        char ch = *p_++;
        // Escapes are decoded between double quotes only; between single quotes a backslash is an
        // ordinary character. An unknown escape yields the character after the backslash, so \"
        // puts a double quote into the text.
        if (q == '"' && ch == '\\' && *p_) {
          ch = *p_++;
          switch (ch) {
          case 'a': ch = '\a'; break;
          case 'b': ch = '\b'; break;
          case 'f': ch = '\f'; break;
          case 'n': ch = '\n'; break;
          case 'r': ch = '\r'; break;
          case 't': ch = '\t'; break;
          case 'v': ch = '\v'; break;
          default: break;
          }
        }
        // Keeps one byte free for the terminating zero. The check after the loop covers a string
        // without characters, for which this one does not run.
        if (out + 1 >= end_) fail("Buffer overflow");
        *out++ = ch;
      }
      if (*p_ == q) ++p_;
      if (out >= end_) fail("Buffer overflow");
      *out = 0;
      tokVal_.d.s = next_;
      next_ = out + 1;
      tokVal_.kind = 3;
      tokVal_.sub = 3;
      tok_ = TString;
      return;
    }
    // A point not followed by digits makes strtod consume nothing, and the code falls through to a
    // TChar token. That is how the point in "r.name" reaches designatorTail().
    if (digit(c) || c == '.') {
      char *e = nullptr;
      double v = strtod(p_, &e);
      if (e != p_) {
        p_ = e;
        tokVal_.d.r = v;
        tokVal_.kind = 1;
        // Integer or real is decided by the value and not by the spelling: 2.0 and 1e3 are
        // integers, 2.5 is a real.
        tokVal_.sub = v == std::ceil(v) ? 1 : 2;
        tok_ = TNumber;
        return;
      }
    }
    if (letter(c) || c == '@' || c == '_') {
      const char *s = p_;
      while (letter(*p_) || digit(*p_) || *p_ == '_' || *p_ == '~' || *p_ == '@') ++p_;
      size_t n = static_cast<size_t>(p_ - s);
      static const struct { const char *w; Tok t; } words[] = {
          {"in", TIn}, {"or", TOr}, {"and", TAnd}, {"not", TNot}, {"div", TDiv},
          {"mod", TMod}, {"true", TBoolean}, {"false", TBoolean}};
      for (const auto &w : words) {
        if (strlen(w.w) != n) continue;
        // Reserved words count in all lower or all upper case. "and" and "AND" are the operator,
        // while "And" is an ordinary name.
        bool lower = strncmp(s, w.w, n) == 0, upper = true;
        for (size_t i = 0; i < n; ++i)
          if (s[i] != w.w[i] - 'a' + 'A') upper = false;
        if (lower || upper) {
          tok_ = w.t;
          if (w.t == TBoolean) {
            tokVal_.d.r = 0;
            tokVal_.d.i = w.w[0] == 't';
            tokVal_.kind = 2;
            tokVal_.sub = 4;
          }
          return;
        }
      }
      tokVal_.d.s = copy(s, n);
      tokVal_.kind = 3;
      tokVal_.sub = 3;
      tok_ = TName;
      return;
    }
    ++p_;
    ch_ = c;
    tok_ = TChar;
    // Joins two-character operators. No grammar rule accepts TBad, so ">>" ends the expression
    // instead of being read as a comparison.
    if (c == '<' && *p_ == '=') { ++p_; tok_ = TLe; }
    else if (c == '<' && *p_ == '>') { ++p_; tok_ = TNe; }
    else if (c == '>' && *p_ == '=') { ++p_; tok_ = TGe; }
    else if (c == '>' && *p_ == '>') { ++p_; tok_ = TBad; }
  }
  bool isChar(char c) const { return tok_ == TChar && ch_ == c; }
  void expectChar(char c) {
    if (!isChar(c)) throw Fail();
    scan();
  }

  /* ---- operator levels */
  Value expr() {
    Value a = andExpr();
    while (tok_ == TOr) {
      scan();
      Value b = andExpr();
      a = logic(a, b, true);
    }
    return a;
  }
  Value andExpr() {
    Value a = notExpr();
    while (tok_ == TAnd) {
      scan();
      Value b = notExpr();
      a = logic(a, b, false);
    }
    return a;
  }
  // Both operands have been evaluated by the time this runs, so there is no short cut: an error in
  // the right operand fails the expression even where the left one would decide the result.
  Value logic(const Value &a, const Value &b, bool isOr) {
    if (a.kind != 2 || b.kind != 2) fail("Wrong type for `%s'.", isOr ? "or" : "and");
    Value r = boolean(isOr ? (a.d.i || b.d.i) : (a.d.i && b.d.i));
    return r;
  }
  static Value boolean(bool v) {
    Value r;
    r.d.i = v ? 1 : 0;
    r.kind = 2;
    r.sub = 4;
    return r;
  }
  static Value number(double v, int sub) {
    Value r;
    r.d.r = v;
    r.kind = 1;
    r.sub = sub;
    return r;
  }
  // Binds more weakly than a comparison, so "not 1 = 2" negates the result of "1 = 2" and gives
  // true. The recursion allows "not not a".
  Value notExpr() {
    if (tok_ == TNot) {
      scan();
      Value a = notExpr();
      if (a.kind != 2) fail("Wrong type for `%s'.", "not");
      return boolean(!a.d.i);
    }
    return compare();
  }
  int compareOp() const {
    if (isChar('=')) return 1;
    if (tok_ == TNe) return 2;
    if (isChar('<')) return 3;
    if (isChar('>')) return 4;
    if (tok_ == TLe) return 5;
    if (tok_ == TGe) return 6;
    return 0;
  }
  // Compares numbers only; texts and booleans are refused, even for "=".
  Value compare() {
    Value a = additive();
    int op = compareOp();
    if (!op) return a;
    static const char *const names[] = {"", "=", "<>", "<", ">", "<=", ">="};
    scan();
    Value b = additive();
    if (compareOp()) throw Fail(); /* comparisons do not chain */
    if (a.kind != 1 || b.kind != 1) fail("Wrong type for `%s'.", names[op]);
    double x = a.d.r, y = b.d.r;
    // Equality within the tolerance governs all six operators, so that exactly one of <, = and >
    // holds for ordinary numbers. With tolerance 0.001, 1 = 1.0005 is true, 1 < 1.0005 is false
    // and 1 >= 1.0005 is true.
    bool eq = std::fabs(x - y) <= tol_;
    bool r = false;
    switch (op) {
    case 1: r = eq; break;
    case 2: r = !eq; break;
    case 3: r = y > x && !eq; break;
    case 4: r = y < x && !eq; break;
    case 5: r = y >= x || eq; break;
    case 6: r = y <= x || eq; break;
    }
    return boolean(r);
  }
  Value arith(const Value &a, const Value &b, char op) {
    char name[2] = {op, 0};
    if (a.kind != 1 || b.kind != 1) fail("Wrong type for `%s'.", name);
    // A sum, difference or product is an integer only if both operands are. A quotient is a real
    // even when it comes out whole: 6/3 is 2 with sub 2.
    int sub = a.sub == 1 && b.sub == 1 ? 1 : 2;
    switch (op) {
    case '+': return number(a.d.r + b.d.r, sub);
    case '-': return number(a.d.r - b.d.r, sub);
    case '*': return number(a.d.r * b.d.r, sub);
    default:
      if (b.d.r == 0) fail("Division by zero.");
      return number(a.d.r / b.d.r, 2);
    }
  }
  Value additive() {
    Value a = unary();
    while (isChar('+') || isChar('-')) {
      char op = ch_;
      scan();
      Value b = unary();
      a = arith(a, b, op);
    }
    return a;
  }
  /* unary minus: weaker than *, /, div, mod and ^ */
  Value unary() {
    if (isChar('-')) {
      scan();
      Value a = unary();
      if (a.kind != 1) fail("Wrong type for `%s'.", "-");
      return number(-a.d.r, a.sub);
    }
    return multiplicative();
  }
  /* the right operand of a two-operand operator may start with a minus */
  Value operand(Value (Evaluator::*level)()) {
    if (isChar('-')) return unary();
    return (this->*level)();
  }
  Value multiplicative() {
    Value a = power();
    for (;;) {
      if (isChar('*') || isChar('/')) {
        char op = ch_;
        scan();
        Value b = operand(&Evaluator::power);
        a = arith(a, b, op);
      } else if (tok_ == TDiv || tok_ == TMod) {
        bool isDiv = tok_ == TDiv;
        scan();
        Value b = operand(&Evaluator::power);
        if (a.kind != 1 || b.kind != 1) fail("Wrong type for `%s'.", isDiv ? "div" : "mod");
        // Operands are cut toward zero before the operation: 7.9 div 2.5 becomes 7 div 2 = 3, and
        // 7.9 mod 2.5 becomes 1. The zero test has to follow the cut, since a divisor of 0.5 turns
        // into 0.
        double x = std::trunc(a.d.r), y = std::trunc(b.d.r);
        if (y == 0) fail("Division by zero.");
        a = number(isDiv ? std::trunc(x / y) : std::fmod(x, y), 1);
      } else {
        return a;
      }
    }
  }
  Value power() {
    Value a = inExpr();
    if (!isChar('^')) return a;
    scan();
    // Calling power() again for the exponent makes 2^3^2 equal 2^9 = 512.
    Value b = operand(&Evaluator::power); /* right-associative */
    if (a.kind != 1 || b.kind != 1) fail("Wrong type for `%s'.", "^");
    double x = a.d.r, y = b.d.r;
    // Refuses what has no finite real result, such as 0^-1 or (-8)^0.5, and also 0^0. A negative
    // base with a whole exponent passes.
    if ((x == 0 && y <= 0) || (x < 0 && y != std::floor(y))) fail("Math error.");
    return number(std::pow(x, y), 2);
  }
  Value inExpr() {
    // Must be noted before primary() consumes the parenthesis. A parenthesised operand on either
    // side of "in" is a syntax error, as is a second "in".
    bool paren = isChar('(');
    Value a = primary();
    if (tok_ != TIn) return a;
    if (paren) throw Fail();
    scan();
    if (isChar('(')) throw Fail();
    // The right primary is evaluated and its value dropped, so an unknown name there still fails
    // the expression.
    primary();
    if (tok_ == TIn) throw Fail();
    return a; /* the left primary unchanged */
  }

  Value primary() {
    Value v;
    switch (tok_) {
    case TNumber: case TBoolean: case TString:
      v = tokVal_;
      scan();
      return v;
    case TName: {
      // Kept before scan() replaces tokVal_; the characters themselves stay in the work area.
      const char *name = tokVal_.d.s;
      scan();
      if (isChar('(')) {
        // An identifier of the model takes precedence over a built-in function of the same name.
        // The arguments are evaluated before either is applied.
        int type = TRNMfindident(m_, name, nullptr);
        scan();
        Arg *args = arguments();
        v = type ? indexIdentifier(name, args) : callFunction(name, args);
      } else {
        v = identifier(name);
      }
      return designatorTail(v);
    }
    default:
      // A parenthesised expression returns without designatorTail(), so a point after the closing
      // parenthesis is not read as a field access.
      if (isChar('(')) {
        scan();
        v = expr();
        expectChar(')');
        return v;
      }
      throw Fail();
    }
  }

  /* ---- arguments */
  struct Arg {
    Value v;
    Arg *next;
  };
  // Reads the arguments up to and including the closing parenthesis; the opening one is already
  // consumed. Since expr() must succeed at least once, "f()" is a syntax error. The list lives in
  // the work area and needs no release.
  Arg *arguments() {
    Arg *head = nullptr, **tail = &head;
    for (;;) {
      Arg *a = static_cast<Arg *>(alloc(sizeof(Arg)));
      a->v = expr();
      a->next = nullptr;
      *tail = a;
      tail = &a->next;
      if (isChar(',')) { scan(); continue; }
      expectChar(')');
      return head;
    }
  }
  void *alloc(size_t n) {
    // Rounds the address up to a multiple of 8 for the Arg that is stored there, because copied
    // texts leave next_ at any byte: an address ending in 0x13 becomes 0x18.
    uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + 7) & ~uintptr_t(7);
    if (at + n > reinterpret_cast<uintptr_t>(end_)) fail("Buffer overflow");
    next_ = reinterpret_cast<char *>(at + n);
    return reinterpret_cast<void *>(at);
  }

  /* ---- designators */
  Value identifier(const char *name) {
    vlcell c;
    c.r = 0;
    int type = TRNMfindident(m_, name, &c);
    int kind = kindOf(type);
    // A type without an element part is accepted for subroutines alone, where it means a
    // procedure.
    if (type == 0 || ((type & 0xFFF) == 0 && kind != kSubKind)) fail("Symbol `%s' not found.", name);
    Value v;
    switch (kind) {
    case 0: case kIntKind: v = fromRuntime(type & 0xFFF, c); break;
    case kArrayKind: v.kind = 6; v.d.p = c.p; break;
    case kSetKind: v.kind = 7; v.d.p = c.p; break;
    case kListKind: v.kind = 8; v.d.p = c.p; break;
    // A subroutine cannot be evaluated, but naming one is not a failure: kind 0 with this text
    // travels up to run(), which returns it as the message. Used as an operand, it fails that
    // operator's type check.
    case kSubKind: {
      char buf[160];
      snprintf(buf, sizeof buf, (type & 0xFFF) ? "`%s' is a function." : "`%s' is a procedure.", name);
      v.kind = 0;
      v.d.s = copy(buf, strlen(buf));
      break;
    }
    default: fail("Symbol `%s' not found.", name);
    }
    v.name = name;
    return v;
  }
  // Returns the type word behind a user type code, or 0 for codes below 10 and for a failed query,
  // so callers see "no structure" in both cases.
  uintptr_t definingType(int code) {
    uintptr_t w = 0;
    if (code < 10 || TRNMgettypeprop(m_, code, 2, &w) != 0) return 0;
    return w;
  }
  // Turns a runtime cell and its type into a Value. A null text becomes an empty one, so later
  // code can read d.s without a test.
  Value fromRuntime(int type, const vlcell &c) {
    Value v;
    int elem = type & 0xFFF;
    switch (elem) {
    case 1: return number(c.i, 1);
    case 2: return number(c.r, 2);
    case 3: v.kind = 3; v.sub = 3; v.d.s = c.s ? c.s : ""; return v;
    case 4: return boolean(c.i != 0);
    case 5: v.kind = 4; v.sub = 5; v.d.p = c.p; return v;
    case 6: v.kind = 5; v.sub = 6; v.d.p = c.p; return v;
    default: break;
    }
    // A user type defined as an array, set or list gets the kind of that structure and can be
    // indexed like one. Other codes become the kind themselves, which field() and property() rely
    // on to find records and attributes.
    int def = kindOf(static_cast<int>(definingType(elem)));
    v.d.p = c.p;
    if (def == kArrayKind) v.kind = 6;
    else if (def == kSetKind) v.kind = 7;
    else if (def == kListKind) v.kind = 8;
    else { v.kind = elem; v.sub = elem; }
    return v;
  }

  Value indexIdentifier(const char *name, Arg *args) {
    Value v = identifier(name);
    int used = 0;
    return index(v, args, used, name);
  }
  /* indexes v with the arguments; what is left over indexes the result */
  Value index(Value v, Arg *args, int used, const char *name) {
    while (args) {
      Value r;
      if (v.kind == 6) {
        void *a = v.d.p;
        if (!a) fail("Array `%s' not initialized.", name);
        int dim = TRNMgetarrdim(a);
        // The limit matches the size of the two local arrays, which TRNMgetarrsets and the loop
        // below fill with one entry per dimension.
        if (dim <= 0 || dim > 64) failEmpty();
        void *sets[64];
        int pos[64];
        TRNMgetarrsets(a, sets);
        for (int k = 0; k < dim; ++k) {
          if (!args) fail("Wrong number of indices for `%s'.", name);
          // The index value must fit the element type of the index set in this dimension; the cell
          // member filled here is the one that type uses.
          int st = TRNMgetsettype(sets[k]) & 0xFFF;
          const Value &x = args->v;
          vlcell c;
          c.r = 0;
          bool ok = true;
          switch (st) {
          case 1: ok = x.kind == 1; c.i = static_cast<int32_t>(x.d.r); break;
          case 2: ok = x.kind == 1; c.r = x.d.r; break;
          case 3: ok = x.kind == 3; c.s = x.d.s; break;
          case 4: ok = x.kind == 2; c.i = x.d.i; break;
          case 5: ok = x.kind == 4; c.p = x.d.p; break;
          case 6: ok = x.kind == 5; c.p = x.d.p; break;
          default: ok = x.kind > 8 || x.kind == 3; c.p = x.d.p; break;
          }
          if (!ok) fail("Wrong type for index %d of `%s'.", k + 1 + used, name);
          int p = TRNMgetelsetndx(m_, sets[k], &c);
          // A negative position means that the value is not an element of the index set.
          if (p < 0) fail("An index is out of range for `%s'.", name);
          pos[k] = p;
          args = args->next;
        }
        /* a position past a fixed range would make the runtime report an error */
        if (TRNMchkarrind(a, pos) != 0) fail("An index is out of range for `%s'.", name);
        used += dim;
        vlcell out;
        out.r = 0;
        if (TRNMgetarrval(a, pos, &out) != 0) failEmpty();
        r = fromRuntime(TRNMgetarrtype(a), out);
      } else if (v.kind == 7 || v.kind == 8) {
        bool isSet = v.kind == 7;
        if (!v.d.p) fail(isSet ? "Set `%s' not initialized." : "List `%s' not initialized.", name);
        const Value &x = args->v;
        if (x.kind != 1) fail("Invalid indexing for `%s'.", name);
        int n = isSet ? TRNMgetsetsize(v.d.p) : TRNMgetlistsize(v.d.p);
        // Positions count from 1 and are cut toward zero, so 2.9 selects the second element and
        // 0.5 is out of range.
        double p = std::trunc(x.d.r);
        if (p < 1 || p > n) fail("An index is out of range for `%s'.", name);
        vlcell out;
        out.r = 0;
        if (isSet) {
          // The set's own numbering need not start at 1, so the position is shifted by its first
          // index: position 1 is the element at first.
          int first = TRNMgetfirstsetndx(v.d.p);
          if (!TRNMgetelsetval(v.d.p, first + static_cast<int>(p) - 1, &out)) failEmpty();
          r = fromRuntime(TRNMgetsettype(v.d.p), out);
        } else {
          void *e = nullptr;
          int t = 0;
          // Lists are walked from the head, a null element asking for the first one, so the cost
          // grows with the position.
          for (int i = 0; i < static_cast<int>(p); ++i) e = TRNMgetnextlistelt(v.d.p, e, &t, &out);
          if (!e) failEmpty();
          r = fromRuntime(t, out);
        }
        args = args->next;
        used += 1;
      } else {
        fail("`%s' is not an array.", name);
      }
      v = r;
      // Leftover arguments apply to the element just read, so messages from now on call it
      // "A(...)" instead of A.
      if (args) {
        char buf[200];
        snprintf(buf, sizeof buf, "%s(...)", name);
        name = copy(buf, strlen(buf));
      }
    }
    v.name = name;
    return v;
  }

  Value callFunction(const char *name, Arg *args) {
    if (!args || args->next) throw Fail(); /* exactly one argument */
    const Value &x = args->v;
    if (!strcmp(name, "ceil") || !strcmp(name, "floor") || !strcmp(name, "round") ||
        !strcmp(name, "abs")) {
      if (x.kind != 1) fail("Wrong type for `%s'.", name);
      double d = x.d.r, r;
      if (name[0] == 'c') r = std::ceil(d);
      else if (name[0] == 'f') r = std::floor(d);
      else if (name[0] == 'a') r = std::fabs(d);
      else r = d > 0 ? std::floor(d + 0.5) : std::ceil(d - 0.5);
      // The result is marked real even though ceil, floor and round give whole numbers.
      // getmodprop, which insists on an integer, therefore refuses getmodprop(round(1)).
      return number(r, 2);
    }
    if (!strcmp(name, "getparam")) {
      if (x.kind != 3) fail("Wrong type for `%s'.", name);
      return parameter(x.d.s);
    }
    if (!strcmp(name, "getmodprop")) {
      if (x.kind != 1 || x.sub != 1) fail("Wrong type for `%s'.", name);
      return modelProperty(static_cast<int>(x.d.r));
    }
    // Function form of a property: getsize(A) and A.size both end in property(). The named cases
    // above must come first, since they share the prefix.
    if (!strncmp(name, "get", 3) && name[3]) return property(x, name + 3);
    fail("Symbol `%s' not found.", name);
  }
  // "module.name" looks in a loaded module, splitting at the first point and lowering the case of
  // the name. Without a point the null module is passed and the name keeps its case.
  Value parameter(const char *text) {
    const char *dot = strchr(text, '.');
    vldso *dso = nullptr;
    char pname[256];
    if (dot) {
      size_t n = static_cast<size_t>(dot - text);
      char *mod = copy(text, n);
      dso = TRNMfinddso(mod);
      if (!dso) fail("No module named `%s'.", mod);
      snprintf(pname, sizeof pname, "%s", dot + 1);
      for (char *q = pname; *q; ++q)
        if (*q >= 'A' && *q <= 'Z') *q = static_cast<char>(*q - 'A' + 'a');
    } else {
      snprintf(pname, sizeof pname, "%s", text);
    }
    int type = 0;
    vlcell c;
    c.r = 0;
    if (TRNMgetdsoparam(m_, dso, pname, &type, &c) != 0 || (type & 0xFFF) == 0)
      fail("The parameter `%s' cannot be accessed.", text);
    return fromRuntime(type, c);
  }
  // Groups the property codes by how their cell is shown: text, integer, version or time. A break,
  // on a failed query or an unknown code, leads to the common message at the end.
  Value modelProperty(int code) {
    vlcell c;
    c.r = 0;
    Value v;
    char buf[64];
    switch (code) {
    case 0: case 3: case 4: case 12: case 15:
      if (TRNMgetmodprop(m_, code, &c) != 0) break;
      v.kind = 3; v.sub = 3;
      v.d.s = c.s ? c.s : "";
      return v;
    case 1: case 11: case 13:
      if (TRNMgetmodprop(m_, code, &c) != 0) break;
      return number(c.i, 1);
    case 2:
      if (TRNMgetmodprop(m_, code, &c) != 0) break;
      // The version packs three digits per part: 5002003 is shown as "5.2.3".
      snprintf(buf, sizeof buf, "%d.%d.%d", c.i / 1000000, c.i / 1000 % 1000, c.i % 1000);
      v.kind = 3; v.sub = 3;
      v.d.s = copy(buf, strlen(buf));
      return v;
    case 5: case 7: {
      if (TRNMgetmodprop(m_, code, &c) != 0) break;
      if (code == 5) {
        snprintf(buf, sizeof buf, "%u", c.u);
      } else {
        time_t t = static_cast<time_t>(c.u);
        struct tm lt;
        if (!localtime_r(&t, &lt)) break;
        strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &lt);
      }
      v.kind = 3; v.sub = 3;
      v.d.s = copy(buf, strlen(buf));
      return v;
    }
    default:
      break;
    }
    fail("Invalid property %d.", code);
  }

  // Applies any chain of ".name" and ".name(arguments)" from left to right, each step working on
  // the result of the one before.
  Value designatorTail(Value v) {
    while (isChar('.')) {
      scan();
      if (tok_ != TName) throw Fail();
      const char *pname = tokVal_.d.s;
      scan();
      // Taken before field() replaces v, whose new value carries no name; messages about the next
      // step need one.
      const char *base = v.name ? v.name : "";
      v = field(v, pname);
      v.name = base;
      if (isChar('(')) {
        scan();
        Arg *args = arguments();
        char buf[200];
        snprintf(buf, sizeof buf, "%s.%s", base, pname);
        v = index(v, args, 0, copy(buf, strlen(buf)));
      }
    }
    return v;
  }
  Value field(const Value &v, const char *name) {
    // On a record the point reaches its fields only, and an unknown name fails without trying the
    // properties. The function form calls property() directly and skips this test.
    if (v.kind > 8 && kindOf(static_cast<int>(definingType(v.kind))) == kRecordKind) {
      const char *fname = nullptr;
      int ftype = 0, fnum = 0, pos = 0;
      while ((pos = TRNMgetnextfield(m_, pos, v.kind, &fname, &ftype, &fnum)) != 0) {
        if (fname && !strcmp(fname, name)) {
          if (!v.d.p) fail("Record not initialized.");
          vlcell c;
          c.r = 0;
          TRNMgetfieldval(m_, v.kind, v.d.p, fnum, &c);
          return fromRuntime(ftype, c);
        }
      }
      fail("Field `%s' not found.", name);
    }
    return property(v, name);
  }
  Value property(const Value &v, const char *name) {
    // Arrays, sets and lists can exist as a type without an object behind them. Each branch below
    // tests ref before asking the runtime, and answers with 0, -1 or a message of its own.
    bool coll = v.kind >= 6 && v.kind <= 8;
    void *ref = v.d.p;
    int tw = coll && ref ? (v.kind == 6 ? TRNMgetarrtype(ref) : v.kind == 7 ? TRNMgetsettype(ref)
                                                                             : TRNMgetlisttype(ref))
                         : 0;
    if (!strcmp(name, "prop")) {
      if (!coll) return number(0, 1);
      if (!ref) return number(-1, 1);
      if (v.kind == 6) return number((tw & 0x40000) && (tw & 0x20000) ? 1 : (tw & 0x20000) ? 2 : 0, 1);
      if (v.kind == 7) return number(((tw & 0x40000) ? 0 : 4) + ((tw & 0x20000) ? 1 : 0), 1);
      return number((tw & 0x20000) ? 1 : 0, 1);
    }
    if (!strcmp(name, "type")) {
      if (coll) return number((v.kind - 5) * 4096 + (ref ? (tw & 0xFFF) : 0), 1);
      return number(v.sub, 1);
    }
    if (!strcmp(name, "size")) {
      if (coll) {
        if (!ref) return number(0, 1);
        return number(v.kind == 6 ? TRNMgetarrsize(ref) : v.kind == 7 ? TRNMgetsetsize(ref)
                                                                       : TRNMgetlistsize(ref), 1);
      }
      if (v.kind == 3) {
        int n = 0;
        // Counts characters rather than bytes by skipping UTF-8 continuation bytes (binary
        // 10xxxxxx): a letter stored in two bytes adds 1.
        for (const unsigned char *s = reinterpret_cast<const unsigned char *>(v.d.s); *s; ++s)
          if ((*s & 0xC0) != 0x80) ++n;
        return number(n, 1);
      }
    }
    if (!strcmp(name, "nbdim")) {
      if (coll && !ref) return number(-1, 1);
      if (v.kind == 6) return number(TRNMgetarrdim(ref), 1);
      return number(0, 1);
    }
    // "ndx" with a number from 1 gives that index set of the array as a value of its own, which
    // can be indexed in turn: A.ndx1(3) is the third element of the first index set.
    if (v.kind == 6 && !strncmp(name, "ndx", 3) && name[3]) {
      bool digits = true;
      for (const char *q = name + 3; *q; ++q) digits = digits && digit(*q);
      if (digits) {
        if (!ref) fail("Array not initialized.");
        int k = atoi(name + 3), dim = TRNMgetarrdim(ref);
        if (k < 1 || k > dim || dim > 64) fail("Invalid index number.");
        void *sets[64];
        TRNMgetarrsets(ref, sets);
        Value s;
        s.kind = 7;
        s.d.p = sets[k - 1];
        return s;
      }
    }
    // Undoes the mapping of fromRuntime(), where the runtime types 5 and 6 became kinds 4 and 5.
    // Other built-in kinds have no attributes and go on to the message.
    int code = v.kind == 4 ? 5 : v.kind == 5 ? 6 : v.kind > 8 ? v.kind : 0;
    if (code) {
      vlattrdesc *desc = TRNMfindattrdesc(m_, code, name);
      if (desc) {
        vlcell c;
        c.r = 0;
        int t = TRNMgetattr(m_, desc, v.d.p, &c);
        int e = t & 0xFFF;
        // Accepts attributes of the four basic types; one of another type is reported like an
        // unknown name.
        if (e >= 1 && e <= 4) return fromRuntime(e, c);
      }
    }
    fail("Symbol `get%s' not found.", name);
  }

  TRNMmodel *m_;
  // p_ stands just behind the current token and tokStart_ at its first character, which run()
  // turns into the stop offset.
  const char *p_, *tokStart_ = nullptr;
  double tol_;
  // The caller's work area from work_ up to end_ (exclusive); next_ is the first free byte and
  // only moves up.
  char *work_, *end_, *next_;
  const char *msg_ = nullptr;
  Tok tok_ = TEnd;
  char ch_ = 0;
  Value tokVal_;
};

} // namespace

// Keeps no state between calls. Texts in the result, messages included, may point into work or
// into the model's own data, so both must stay unchanged for as long as the result is read.
int evaluate(TRNMmodel *model, const char *text, EvalResult *result, double tolerance,
             char *work, size_t workSize, size_t *stop) {
  Evaluator e(model, text, tolerance, work, workSize);
  return e.run(result, stop, text);
}

} // namespace qen
