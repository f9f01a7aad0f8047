/* trns_lpread.cpp: the LP-format reader. The text is cut into sections
 * by keywords at the start of a line (objective sense, "subject to",
 * "bounds", "generals", "binaries", "semi-continuous", "sos", "end", and
 * the runtime export's "semi continuous", "semi integers" and "partial
 * integers", whose names may carry their limit as "x > 4"),
 * each section into tokens, and each is parsed by its own small grammar:
 * linear expressions with an optional quadratic part "[ ... ] / 2" in the
 * objective and "[ ... ]" in constraints, constraints "name: expr op rhs" or ranges "lo <= expr <= hi",
 * bounds in every usual form, name lists and SOS lines
 * "name: S1 :: x:1 y:2", or among the constraints (the runtime export's
 * form) "name: 2 x + 5 y = S1" with the weights as coefficients. Columns are numbered in order of appearance.
 * A file without objective section (the export's form of a problem
 * without objective) has a zero objective, minimised.
 * Every fault ends the read with a message naming its line. */
#include "trns_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_map>

namespace {

// The token kinds are deliberately few: keywords such as "free" or "S1" arrive as T_NAME and are
// told apart by the parsers. T_END is not stored in the token list; peek returns it once the list
// runs out.
enum TokKind { T_NAME, T_NUM, T_OP, T_END };

struct Tok {
  TokKind kind;
  // The tokenizer stores relations in one normal form, so parsers compare with "<=", ">=" and "="
  // and need not know the other spellings. For a number this is its text as written, used in
  // messages.
  std::string text;  /* operators: "+","-","*","^","[","]",":","<=",">=","=","/" */
  double num;
  int line;
};

// The three semi and partial kinds stay separate because parseList gives each its own column type:
// S_SEMI gives S, S_SEMIINT gives R and S_PARTINT gives P.
enum Section {
  S_NONE, S_OBJ, S_ROWS, S_BOUNDS, S_GEN, S_BIN, S_SEMI, S_SEMIINT, S_PARTINT, S_SOS, S_END
};

// The state shared by all the parsers. trns_parse_lp puts one section's tokens into toks and sets
// pos to 0, the parsers move pos forward and collect columns, rows and sets across sections, and
// finish turns the collection into the matrix. The vectors form groups by column, by row and by
// set; those of one group must grow together, since one index serves them all.
struct LpReader {
  TrnsMatrix *m;
  std::string *err;
  std::vector<Tok> toks;
  size_t pos = 0;
  std::unordered_map<std::string, int> colidx;
  std::vector<std::string> colnames;
  // Keyed by (smaller, larger) column index, so x*y and y*x add up in one entry.
  std::map<std::pair<int, int>, double> q;
  std::vector<double> obj;
  std::vector<std::vector<std::pair<int, double>>> rowterms;
  std::vector<std::map<std::pair<int, int>, double>> rowq;  /* x'Qx of each row */
  std::vector<std::string> rownames;
  // Row limits already freed of the constants of the left side; an open side holds plus or minus
  // TRNS_INF.
  std::vector<double> rlo, rup;
  std::vector<double> lb, ub;
  std::vector<char> ctype;
  // A map rather than a vector, because finish must tell a stated limit, even one of 0, from none.
  std::map<int, double> limit;  /* limits given in a name list ("x > 4") */
  std::vector<char> settype;
  std::vector<std::string> setnames;
  std::vector<std::vector<std::pair<int, double>>> sets;
  double objconst = 0;

  // Looking past the last token gives a T_END token, so the parsers can test one or two tokens
  // ahead without checking the length. The returned reference points into toks and must not be
  // kept once toks is replaced.
  const Tok &peek(size_t k = 0) const {
    static const Tok end{T_END, "", 0, 0};
    return pos + k < toks.size() ? toks[pos + k] : end;
  }
  // Reports the current token. At the end of a section there is none, so the line of the section's
  // last token is named instead.
  int fail(const char *what) {
    int line = peek().kind == T_END && !toks.empty() ? toks.back().line : peek().line;
    *err = "line " + std::to_string(line) + ": " + what;
    if (peek().kind != T_END) *err += " near '" + peek().text + "'";
    return TRNS_ERR_FORMAT;
  }
  bool isOp(const char *op, size_t k = 0) const {
    return peek(k).kind == T_OP && peek(k).text == op;
  }
  bool isRel(size_t k = 0) const {
    return isOp("<=", k) || isOp(">=", k) || isOp("=", k);
  }
  // Finds or creates a column. A name first met in the bounds or in a name list also makes one,
  // with the defaults 0 to infinity, continuous, objective 0. Each vector with a value per column
  // gets its entry here, so a new one of that kind needs a push_back here too.
  int col(const std::string &name) {
    auto it = colidx.find(name);
    if (it != colidx.end()) return it->second;
    int j = (int)colnames.size();
    colidx[name] = j;
    colnames.push_back(name);
    obj.push_back(0);
    lb.push_back(0);
    ub.push_back(TRNS_INF);
    ctype.push_back('C');
    return j;
  }
};

bool isInfName(const std::string &s) {
  return strcasecmp(s.c_str(), "inf") == 0 || strcasecmp(s.c_str(), "infinity") == 0;
}

bool nameChar(char c, bool first) {
  // The cast matters: isalpha and isdigit are undefined for the negative char values that bytes
  // above 127 can have.
  if (isalpha((unsigned char)c)) return true;
  if (!first && (isdigit((unsigned char)c) || c == '.')) return true;
  // strchr also finds the terminating zero of its string, hence the test against 0.
  return strchr("_!\"#$%&(),;?@`'{}|~", c) && c != 0;
}

int tokenize(LpReader &r, const char *b, const char *e, int line) {
  while (b < e) {
    char c = *b;
    if (c == ' ' || c == '\t') { ++b; continue; }
    if (c == '\\') break;  /* comment to end of line */
    // A sign is not part of a number; it becomes an operator token of its own. A dot starts a
    // number when a digit follows, so ".5" is a number and ".x" a name.
    if (isdigit((unsigned char)c) || (c == '.' && b + 1 < e && isdigit((unsigned char)b[1]))) {
      const char *s = b;
      while (b < e && (isdigit((unsigned char)*b) || *b == '.')) ++b;
      // The exponent is taken when at least one digit follows it. "3e2 x" is 300 times x, but "3
      // e" or "3e" is 3 times a column named e.
      if (b < e && (*b == 'e' || *b == 'E')) {
        const char *x = b + 1;
        if (x < e && (*x == '+' || *x == '-')) ++x;
        if (x < e && isdigit((unsigned char)*x)) {
          b = x;
          while (b < e && isdigit((unsigned char)*b)) ++b;
        }
      }
      std::string t(s, b);
      char *end;
      double v = strtod(t.c_str(), &end);
      // The scan above accepts several dots, so strtod has to confirm the whole text: "1.2.3"
      // stops at the second dot and is refused.
      if (*end) {
        *r.err = "line " + std::to_string(line) + ": invalid number '" + t + "'";
        return TRNS_ERR_FORMAT;
      }
      r.toks.push_back({T_NUM, t, v, line});
      continue;
    }
    if (nameChar(c, true) || c == '.') {
      const char *s = b;
      ++b;
      while (b < e && nameChar(*b, false)) ++b;
      r.toks.push_back({T_NAME, std::string(s, b), 0, line});
      continue;
    }
    std::string op(1, c);
    ++b;
    // A second relation character is joined whatever it is, so that a pair such as "<>" reaches
    // the check below as one text and is refused there.
    if ((c == '<' || c == '>' || c == '=') && b < e && (*b == '=' || *b == '<' || *b == '>')) {
      op += *b;
      ++b;
    }
    // Strict and non-strict relations mean the same in this format, so "<", "=<" and "<=" become
    // one operator.
    if (op == "<" || op == "=<") op = "<=";
    else if (op == ">" || op == "=>") op = ">=";
    else if (op == "==") op = "=";
    else if (op == "<=" || op == ">=" || op == "=") ;
    else if (!strchr("+-*^[]:/", c) || op.size() > 1) {
      *r.err = "line " + std::to_string(line) + ": unexpected character '" + op + "'";
      return TRNS_ERR_FORMAT;
    }
    r.toks.push_back({T_OP, op, 0, line});
  }
  return 0;
}

/* [sign] number or [sign] inf; false when none is there. */
bool number(LpReader &r, double *v) {
  // Signs may be consumed before it turns out that no number follows, as in "- x <= 3". The
  // position is put back so that the caller can read the same tokens as an expression.
  size_t save = r.pos;
  double sign = 1;
  // Repeated signs multiply: "- - 3" is 3.
  while (r.isOp("+") || r.isOp("-")) {
    if (r.isOp("-")) sign = -sign;
    ++r.pos;
  }
  if (r.peek().kind == T_NUM) {
    *v = sign * r.peek().num;
    ++r.pos;
    return true;
  }
  if (r.peek().kind == T_NAME && isInfName(r.peek().text)) {
    *v = sign * TRNS_INF;
    ++r.pos;
    return true;
  }
  r.pos = save;
  return false;
}

/* A linear expression with, in the objective, "[ quadratic ] / 2", and in
 * a constraint (rowq given) "[ quadratic ]" with full coefficients. */
int expression(LpReader &r, std::vector<std::pair<int, double>> *terms, double *constant,
               bool objective, std::map<std::pair<int, int>, double> *rowq = nullptr) {
  // Set once a term has been read: the first term may stand without a sign, later ones may not. An
  // expression without terms is accepted, which gives an empty objective its zero.
  bool any = false;
  while (true) {
    const Tok &t = r.peek();
    if (t.kind == T_END || r.isRel() ) break;
    if (t.kind == T_NAME && r.isOp(":", 1)) break;  /* next constraint's name */
    double sign = 1;
    bool signed_ = false;
    while (r.isOp("+") || r.isOp("-")) {
      if (r.isOp("-")) sign = -sign;
      ++r.pos;
      signed_ = true;
    }
    // Line ends are not tokens, so this is also what stops the expression when something other
    // than a signed term follows. In "3 x 2 y" it stops before the 2, and the caller reports it.
    if (any && !signed_) break;  /* two terms need an operator between */
    if ((objective || rowq) && r.isOp("[")) {
      ++r.pos;
      // The products are collected first because their factor depends on whether "/ 2" follows the
      // closing bracket.
      std::vector<std::pair<std::pair<int, int>, double>> qt;
      while (!r.isOp("]")) {
        double qs = 1, qc = 1;
        while (r.isOp("+") || r.isOp("-")) {
          if (r.isOp("-")) qs = -qs;
          ++r.pos;
        }
        if (r.peek().kind == T_NUM) { qc = r.peek().num; ++r.pos; }
        if (r.peek().kind != T_NAME) return r.fail("expected a column in the quadratic part");
        // The quadratic part may be the first place a column is named; col then creates it, with
        // no linear entry.
        int i = r.col(r.peek().text), j;
        ++r.pos;
        if (r.isOp("^")) {
          ++r.pos;
          if (r.peek().kind != T_NUM || r.peek().num != 2) return r.fail("only squares are allowed");
          ++r.pos;
          j = i;
        } else if (r.isOp("*")) {
          ++r.pos;
          if (r.peek().kind != T_NAME) return r.fail("expected a column after '*'");
          j = r.col(r.peek().text);
          ++r.pos;
        } else {
          return r.fail("expected '^' or '*' in the quadratic part");
        }
        // The smaller index goes first, so both orders of a product share one key.
        qt.push_back({{std::min(i, j), std::max(i, j)}, qs * qc});
      }
      ++r.pos;
      bool half = false;
      // For example "[ x^2 + 4 x*y ]" stores 1 for (x,x) and 2 for (x,y), because the symmetric
      // matrix counts the mixed entry twice. A "/" after the bracket is left unread here, and
      // parseRows then fails for want of a relation.
      if (rowq) {
        /* x'Qx of a row: a x^2 gives Q(i,i) = a, a x*y gives Q(i,j) = a/2 */
        for (auto &e : qt)
          (*rowq)[e.first] += sign * e.second * (e.first.first != e.first.second ? 0.5 : 1);
        any = true;
        continue;
      }
      if (r.isOp("/")) {
        ++r.pos;
        if (r.peek().kind != T_NUM || r.peek().num != 2) return r.fail("expected '/ 2'");
        ++r.pos;
        half = true;
      }
      /* Q is 1/2 x'Qx: inside [ ]/2, a x^2 gives Q(i,i) = a and a x*y
       * gives Q(i,j) = a/2; without /2 both count twice as much. */
      for (auto &e : qt) {
        // For example "[ 2 x^2 + 4 x*y ] / 2" gives 2 for (x,x) and 2 for (x,y); without "/ 2"
        // both become 4. A sign before the bracket applies to each product inside it.
        double v = sign * e.second * (half ? 1 : 2);
        if (e.first.first != e.first.second) v /= 2;
        r.q[e.first] += v;
      }
      any = true;
      continue;
    }
    double coef = 1;
    bool hasCoef = false;
    if (r.peek().kind == T_NUM) {
      coef = r.peek().num;
      hasCoef = true;
      ++r.pos;
    }
    // A number becomes a coefficient when a column name follows. Before a relation, a sign, the
    // end, a label or an infinity word it is a constant instead.
    if (r.peek().kind == T_NAME && !(r.isOp(":", 1)) && !isInfName(r.peek().text)) {
      terms->push_back({r.col(r.peek().text), sign * coef});
      ++r.pos;
    } else if (hasCoef) {
      if (!constant) return r.fail("constant term not allowed here");
      *constant += sign * coef;
    } else {
      return r.fail("expected a term");
    }
    any = true;
  }
  return 0;
}

int parseObjective(LpReader &r) {
  // The objective's label is skipped and not kept.
  if (r.peek().kind == T_NAME && r.isOp(":", 1)) r.pos += 2;
  std::vector<std::pair<int, double>> terms;
  if (int rc = expression(r, &terms, &r.objconst, true)) return rc;
  // Added, not assigned, because a column may occur more than once: "x + 2 x" gives 3.
  for (auto &t : terms) r.obj[t.first] += t.second;
  if (r.peek().kind != T_END) return r.fail("unexpected text in the objective");
  return 0;
}

bool isSetType(const Tok &t) {
  return t.kind == T_NAME && (strcasecmp(t.text.c_str(), "S1") == 0 || strcasecmp(t.text.c_str(), "S2") == 0);
}

void addSet(LpReader &r, const std::string &name, char type,
            const std::vector<std::pair<int, double>> &members) {
  r.sets.push_back(members);
  r.settype.push_back(type);
  // The size is taken after the push, so an unnamed first set becomes "S1".
  r.setnames.push_back(name.empty() ? "S" + std::to_string(r.sets.size()) : name);
}

int parseRows(LpReader &r) {
  while (r.peek().kind != T_END) {
    std::string name;
    if (r.peek().kind == T_NAME && r.isOp(":", 1)) {
      name = r.peek().text;
      r.pos += 2;
    }
    double lo = -TRNS_INF, up = TRNS_INF, v, constant = 0;
    // A leading number may be the lower end of a range or just a coefficient. In "2 <= x + y <= 9"
    // it is followed by "<=" and kept as lo; in "3 x + y <= 4" it is not, and reading starts again
    // from here.
    size_t save = r.pos;
    bool range = false;
    if (number(r, &v) && r.isOp("<=")) {
      ++r.pos;
      lo = v;
      range = true;
    } else {
      r.pos = save;
    }
    std::vector<std::pair<int, double>> terms;
    std::map<std::pair<int, int>, double> quad;
    if (int rc = expression(r, &terms, &constant, false, &quad)) return rc;
    if (!r.isRel()) return r.fail("expected '<=', '>=' or '='");
    std::string op = r.peek().text;
    ++r.pos;
    if (range && op != "<=") return r.fail("a range needs '<=' on both sides");
    // A set written among the rows becomes no row, so it does not advance the numbering of unnamed
    // rows. The second character of "S1" or "S2" is the set type.
    if (op == "=" && !range && quad.empty() && isSetType(r.peek())) {
      addSet(r, name, r.peek().text[1], terms);
      ++r.pos;
      continue;
    }
    if (!number(r, &v)) return r.fail("expected a right-hand side");
    // Constants on the left move to the right: "x + 3 <= 10" has upper limit 7, and "2 <= x + 3 <=
    // 10" becomes -1 to 7.
    v -= constant;
    if (range) lo -= constant;
    // The side that the relation does not name keeps its value, either infinite or the lower end
    // read for a range.
    if (op == "<=") up = v;
    else if (op == ">=") lo = v;
    else lo = up = v;
    // The number is the row's position counting named rows too: an unnamed third row is "R3".
    if (name.empty()) name = "R" + std::to_string(r.rownames.size() + 1);
    r.rownames.push_back(name);
    r.rowterms.push_back(terms);
    r.rowq.push_back(quad);
    r.rlo.push_back(lo);
    r.rup.push_back(up);
  }
  return 0;
}

int parseBounds(LpReader &r) {
  while (r.peek().kind != T_END) {
    double v, w;
    // A value is tried first since a bound may begin with one. The words for infinity therefore
    // count as values here, not as columns.
    if (number(r, &v)) {  /* v op x [op w] */
      if (!r.isRel()) return r.fail("expected a relation in a bound");
      std::string op = r.peek().text;
      ++r.pos;
      if (r.peek().kind != T_NAME) return r.fail("expected a column in a bound");
      int j = r.col(r.peek().text);
      ++r.pos;
      // The value stands on the left, so the sides are mirrored: "3 <= x" sets the lower bound.
      if (op == "<=") r.lb[j] = v;
      else if (op == ">=") r.ub[j] = v;
      else r.lb[j] = r.ub[j] = v;
      // A second relation belongs to the same bound: "1 <= x <= 4" sets 1 and then 4, and "4 >= x
      // >= 1" gives the same result.
      if (r.isRel()) {
        std::string op2 = r.peek().text;
        ++r.pos;
        if (!number(r, &w)) return r.fail("expected a bound value");
        if (op2 == "<=") r.ub[j] = w;
        else if (op2 == ">=") r.lb[j] = w;
        else return r.fail("invalid double bound");
      }
      continue;
    }
    if (r.peek().kind != T_NAME) return r.fail("expected a bound");
    int j = r.col(r.peek().text);
    ++r.pos;
    if (r.peek().kind == T_NAME && strcasecmp(r.peek().text.c_str(), "free") == 0) {
      ++r.pos;
      r.lb[j] = -TRNS_INF;
      r.ub[j] = TRNS_INF;
      continue;
    }
    if (!r.isRel()) return r.fail("expected a relation in a bound");
    std::string op = r.peek().text;
    ++r.pos;
    if (!number(r, &v)) return r.fail("expected a bound value");
    // Each side is set on its own, so "x <= 8" leaves the lower bound at its default of 0 or at an
    // earlier setting. A later bound replaces an earlier one for the same side.
    if (op == "<=") r.ub[j] = v;
    else if (op == ">=") r.lb[j] = v;
    else r.lb[j] = r.ub[j] = v;
  }
  return 0;
}

/* Names of one kind; a name followed by "> v" (read as ">=") has the
 * limit v. Type R is a semi-continuous integer, P a partial integer. */
int parseList(LpReader &r, char type) {
  while (r.peek().kind != T_END) {
    if (r.peek().kind != T_NAME) return r.fail("expected a column name");
    int j = r.col(r.peek().text);
    ++r.pos;
    // The tokenizer has already turned ">" into ">=".
    if (r.isOp(">=")) {
      ++r.pos;
      double v;
      if (!number(r, &v)) return r.fail("expected a limit");
      r.limit[j] = v;
    }
    // The reference is taken after col, because a new column can move the storage of ctype.
    char &t = r.ctype[j];
    // A column listed as both integer and semi-continuous becomes R in either order of the
    // sections. Listing an R or P column among the integers leaves it as it is; the remaining
    // types simply replace the former one.
    if (type == 'S') t = t == 'I' ? 'R' : 'S';
    else if (type == 'I') t = t == 'S' ? 'R' : t == 'R' || t == 'P' ? t : 'I';
    else t = type;
  }
  return 0;
}

int parseSos(LpReader &r) {
  while (r.peek().kind != T_END) {
    if (!(r.peek().kind == T_NAME && r.isOp(":", 1))) return r.fail("expected a set name");
    std::string name = r.peek().text;
    r.pos += 2;
    const std::string &t = r.peek().text;
    if (r.peek().kind != T_NAME || (strcasecmp(t.c_str(), "S1") && strcasecmp(t.c_str(), "S2")))
      return r.fail("expected S1 or S2");
    char type = t[1];
    ++r.pos;
    // The tokenizer has no "::" operator and delivers two colons.
    if (!r.isOp(":") || !r.isOp(":", 1)) return r.fail("expected '::'");
    r.pos += 2;
    r.sets.emplace_back();
    r.settype.push_back(type);
    r.setnames.push_back(name);
    // A member "x:1" and the start of the next set "s2: S1 ::" both begin with a name and a colon.
    // What follows the colon decides: a name there means a new set, so the current one ends.
    while (r.peek().kind == T_NAME && r.isOp(":", 1) &&
           !(r.peek(2).kind == T_NAME)) {
      int j = r.col(r.peek().text);
      r.pos += 2;
      double w;
      if (!number(r, &w)) return r.fail("expected a weight");
      r.sets.back().push_back({j, w});
    }
  }
  return 0;
}

Section keyword(const std::string &line, size_t *rest) {
  // The first match wins, so "semi" must come after "semi continuous" and "semi integers"; placed
  // before them it would match, and leave the second word to be read as a column. Shorter forms
  // such as "min" need no such order, since the character after the word is checked.
  static const struct { const char *word; Section s; } words[] = {
      {"minimize", S_OBJ}, {"minimise", S_OBJ}, {"minimum", S_OBJ}, {"min", S_OBJ},
      {"maximize", S_OBJ}, {"maximise", S_OBJ}, {"maximum", S_OBJ}, {"max", S_OBJ},
      {"subject to", S_ROWS}, {"such that", S_ROWS}, {"s.t.", S_ROWS}, {"st", S_ROWS},
      {"bounds", S_BOUNDS}, {"bound", S_BOUNDS}, {"generals", S_GEN}, {"general", S_GEN},
      {"gen", S_GEN}, {"integers", S_GEN}, {"integer", S_GEN}, {"binaries", S_BIN},
      {"binary", S_BIN}, {"bin", S_BIN}, {"semi-continuous", S_SEMI}, {"semis", S_SEMI},
      {"semi continuous", S_SEMI}, {"semi integers", S_SEMIINT},
      {"partial integers", S_PARTINT}, {"semi", S_SEMI}, {"sos", S_SOS}, {"end", S_END}};
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return S_NONE;
  for (const auto &w : words) {
    size_t n = strlen(w.word);
    if (strncasecmp(line.c_str() + b, w.word, n) != 0) continue;
    // The word must end at a blank, a comment or the end of the line, so a row labelled "st1:" or
    // "bounds2:" is not mistaken for a section.
    char after = b + n < line.size() ? line[b + n] : ' ';
    if (after != ' ' && after != '\t' && after != '\\') continue;
    *rest = b + n;
    return w.s;
  }
  return S_NONE;
}

/* A column with a stated limit L. Semi-continuous (S, R): 0 or [L, ub];
 * with a positive lower bound zero is out, so it is a plain column from
 * max(L, lb). Partial integer (P): integers below L, any value above. */
void limitedColumn(TrnsMatrix &m, int j, double L) {
  char t = m.coltype[j];
  if (t == 'P') {
    m.collimit[j] = L;
    return;
  }
  // With lower bound 2 and limit 5 the column runs from 5 upward. An R column stays integer as
  // type I, while an S column becomes continuous.
  if (m.lb[j] > 0) {
    m.lb[j] = std::max(m.lb[j], L);
    m.coltype[j] = t == 'R' ? 'I' : 'C';
    return;
  }
  m.collimit[j] = L;
  m.lb[j] = 0;
}

// Applies what depends on several sections, after all of them are read. Bounds, binaries and
// limits may therefore come in any order in the file.
int finish(LpReader &r, int sense) {
  TrnsMatrix &m = *r.m;
  m.ncols = (int)r.colnames.size();
  m.nrows = (int)r.rownames.size();
  m.obj = r.obj;
  m.lb = r.lb;
  m.ub = r.ub;
  // The constant is kept with its sign reversed, as the objective's right-hand side: "x + 5"
  // stores -5.
  m.objrhs = -r.objconst;
  m.rowtype.resize(m.nrows);
  m.rhs.resize(m.nrows);
  m.range.assign(m.nrows, 0.0);
  for (int i = 0; i < m.nrows; ++i) {
    double lo = r.rlo[i], up = r.rup[i];
    bool hasLo = lo > -TRNS_INF, hasUp = up < TRNS_INF;
    // Limits of 2 and 10 give a range row with right-hand side 10 and range 8; equal limits give
    // an equality row.
    if (hasLo && hasUp && lo == up) { m.rowtype[i] = 'E'; m.rhs[i] = lo; }
    else if (hasLo && hasUp) { m.rowtype[i] = 'R'; m.rhs[i] = up; m.range[i] = up - lo; }
    else if (hasLo) { m.rowtype[i] = 'G'; m.rhs[i] = lo; }
    else if (hasUp) { m.rowtype[i] = 'L'; m.rhs[i] = up; }
    else { m.rowtype[i] = 'N'; m.rhs[i] = 0; }
    // Crossed limits, as in "12 <= x + y <= 10", can occur when both are finite, and those rows
    // were classed as R above.
    if (m.rowtype[i] == 'R' && lo > up) {
      *r.err = "row " + r.rownames[i] + ": range with lower end above upper end";
      return TRNS_ERR_FORMAT;
    }
  }
  // One map per column merges a column repeated within a row and leaves its entries in ascending
  // row order.
  std::vector<std::map<int, double>> bycol(m.ncols);
  for (int i = 0; i < m.nrows; ++i)
    for (auto &t : r.rowterms[i]) bycol[t.first][i] += t.second;
  // The entries of column j lie from start[j] up to, but not including, start[j + 1], so start has
  // one element more than there are columns.
  m.start.assign(1, 0);
  for (int j = 0; j < m.ncols; ++j) {
    for (auto &e : bycol[j]) {
      m.index.push_back(e.first);
      m.value.push_back(e.second);
    }
    m.start.push_back((int)m.index.size());
  }
  m.coltype = r.ctype;
  m.collimit.assign(m.ncols, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    /* a binary keeps what its stated bounds leave of 0..1, as the
     * command-line solvers read it */
    if (m.coltype[j] == 'B') {
      // With the default bounds this gives 0 to 1; a binary fixed at 0 in the bounds section stays
      // fixed.
      m.lb[j] = std::max(m.lb[j], 0.0);
      m.ub[j] = std::min(m.ub[j], 1.0);
    }
    auto given = r.limit.find(j);
    if (given != r.limit.end())
      limitedColumn(m, j, given->second);
    else if (m.coltype[j] == 'S' || m.coltype[j] == 'R') {
      // Without a stated limit a positive lower bound takes its place: bounds 3 to 10 mean 0 or 3
      // to 10. The lower bound then drops to 0 so that zero is allowed.
      m.collimit[j] = m.lb[j] > 0 ? m.lb[j] : 0;
      m.lb[j] = 0;
    }
  }
  trns_matrix_setquad(m, r.q);
  for (int i = 0; i < m.nrows; ++i) {
    if (r.rowq[i].empty()) continue;
    // The quadratic rows are stored one after the other, the entries of the k-th from qcstart[k]
    // to qcstart[k + 1]. The leading 0 is written with the first such row, so a problem without
    // any leaves qcstart untouched.
    if (m.qcrow.empty()) m.qcstart.assign(1, 0);
    for (auto &e : r.rowq[i]) {
      if (e.second == 0) continue;
      m.qccol1.push_back(e.first.first);
      m.qccol2.push_back(e.first.second);
      m.qcval.push_back(e.second);
    }
    m.qcrow.push_back(i);
    m.qcstart.push_back((int)m.qcval.size());
  }
  trns_matrix_setsets(m, r.sets, r.settype);
  m.colnames = r.colnames;
  m.rownames = r.rownames;
  m.setnames = r.setnames;
  (void)sense;
  return 0;
}

}  // namespace

// Works in two passes: the whole text is cut into sections and tokens first, then the sections are
// parsed in file order. Errors of the first pass, such as a bad character or a missing End, are
// thus reported before any error of grammar. Returns 0, or TRNS_ERR_FORMAT with err set.
int trns_parse_lp(const char *text, size_t len, TrnsMatrix *m, std::string *name,
                  int *sense, std::string *err) {
  LpReader r;
  r.m = m;
  r.err = err;
  *sense = 1;
  if (memchr(text, '\0', len)) {
    *err = "zero byte in the file";
    return TRNS_ERR_FORMAT;
  }
  Section cur = S_NONE;
  bool sawObjective = false, ended = false;
  std::vector<Tok> current;
  std::vector<std::pair<Section, std::vector<Tok>>> parts;
  const char *p = text, *end = text + len;
  int line = 0;
  while (p < end && !ended) {
    const char *e = (const char *)memchr(p, '\n', end - p);
    if (!e) e = end;
    std::string l(p, e);
    p = e < end ? e + 1 : end;
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t rest = 0;
    Section s = keyword(l, &rest);
    if (s != S_NONE) {
      // A keyword closes the section before it, whose tokens are stored as a part. A section kind
      // may occur several times, except the objective.
      if (cur != S_NONE) parts.push_back({cur, r.toks});
      r.toks.clear();
      cur = s;
      // Text after End is not read at all.
      if (s == S_END) { ended = true; break; }
      if (s == S_OBJ) {
        if (sawObjective) { *err = "line " + std::to_string(line) + ": second objective"; return TRNS_ERR_FORMAT; }
        sawObjective = true;
        *sense = strncasecmp(l.c_str() + l.find_first_not_of(" \t"), "max", 3) == 0 ? -1 : 1;
      }
      // The rest of the keyword's line already belongs to the new section, as in "st c1: x <= 3".
      if (int rc = tokenize(r, l.c_str() + rest, l.c_str() + l.size(), line)) return rc;
      continue;
    }
    if (cur == S_NONE) {
      if (l.find_first_not_of(" \t") == std::string::npos || l[l.find_first_not_of(" \t")] == '\\')
        continue;
      *err = "line " + std::to_string(line) + ": text before the objective";
      return TRNS_ERR_FORMAT;
    }
    if (int rc = tokenize(r, l.c_str(), l.c_str() + l.size(), line)) return rc;
  }
  // Stores the open last section for the checks below, so that a file with rows alone and no End
  // is told about the End and not about the objective.
  if (!ended && cur != S_NONE) parts.push_back({cur, r.toks});
  /* the export writes a problem without objective as its rows alone
   * (after the note "\ No objective defined"): a zero objective */
  bool sawRows = false;
  for (const auto &part : parts) sawRows = sawRows || part.first == S_ROWS;
  if (!sawObjective && !sawRows) { *err = "no objective section"; return TRNS_ERR_FORMAT; }
  if (!ended) { *err = "missing End"; return TRNS_ERR_FORMAT; }
  for (auto &part : parts) {
    // The tokens keep their line numbers, so messages from this pass still name the right line.
    r.toks = part.second;
    r.pos = 0;
    int rc = 0;
    switch (part.first) {
      case S_OBJ: rc = parseObjective(r); break;
      case S_ROWS: rc = parseRows(r); break;
      case S_BOUNDS: rc = parseBounds(r); break;
      case S_GEN: rc = parseList(r, 'I'); break;
      case S_BIN: rc = parseList(r, 'B'); break;
      case S_SEMI: rc = parseList(r, 'S'); break;
      case S_SEMIINT: rc = parseList(r, 'R'); break;
      case S_PARTINT: rc = parseList(r, 'P'); break;
      case S_SOS: rc = parseSos(r); break;
      default: break;
    }
    if (rc) return rc;
  }
  name->clear();
  return finish(r, *sense);
}
