// The regular-expression engine: a two-pass recursive-descent compiler into a
// node program, and a backtracking matcher with a step and a depth guard.
#include "regexp.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qen {

namespace {

// Turns a pattern into node bytes and searches text with them. Compile runs Parser twice, first to
// learn the size and then to fill a buffer of that size, and notes facts about the pattern that
// let Exec skip hopeless starts. Exec offers start positions to tryAt, which sets input_ and runs
// matchChain from node 0; matchChain calls itself where a choice may have to be undone. steps_ and
// gaveUp_ are shared by these calls, so one Exec has one budget for all its starts. The free
// functions at the end build find and find-all on repeated Exec calls.
const char kMeta[] = "^$.[()|?+*\\";
const int kNone = -1;  // "no node" in the counting pass and at a chain's end

// flags of a parsed piece
const int kHasWidth = 1;  // never matches the empty string
const int kSimple = 2;    // one character wide: STAR/PLUS can take it as operand
const int kSpStart = 4;   // begins with a repeated piece

inline bool isMult(char c) { return c == '*' || c == '+' || c == '?'; }

inline int opAt(const unsigned char *p, int n) { return p[n]; }
inline int offsetAt(const unsigned char *p, int n) {
  return (int16_t)(uint16_t)(p[n + 1] | (p[n + 2] << 8));
}
// The same address serves both kinds of operand: the string of EXACTLY, ANYOF and ANYBUT, and the
// nested node of BRANCH, STAR and PLUS.
inline int operandOf(int n) { return n + 3; }

} // namespace

// One compilation pass: with code == null it only counts the program's bytes.
struct RegExp::Parser {
  const char *parse;
  int npar = 1;
  unsigned char *code;  // null in the counting pass
  // Must advance equally in both passes: the buffer has the counted size, and node(), byte() and
  // insert() write without a bounds check.
  int pos = 0;          // bytes written (or counted)
  bool failed = false;

  bool counting() const { return code == nullptr; }

  int fail() { failed = true; return kNone; }

  // The counting pass gets kNone, which the linking methods ignore, so the parsing code needs no
  // second path. A new node has offset 0 and ends its chain until tail() links it.
  int node(int op) {
    int at = pos;
    if (counting()) { pos += 3; return kNone; }
    code[pos++] = (unsigned char)op;
    code[pos++] = 0;
    code[pos++] = 0;
    return at;
  }
  void byte(char c) {
    if (!counting()) code[pos] = (unsigned char)c;
    ++pos;
  }
  // puts an operator node in front of the operand at opnd
  void insert(int op, int opnd) {
    if (counting()) { pos += 3; return; }
    // Offsets are relative, so links inside the moved operand stay right. Nothing outside may
    // point into the operand yet, which is why branch() links a piece only after piece() has
    // returned.
    std::memmove(code + opnd + 3, code + opnd, pos - opnd);
    pos += 3;
    code[opnd] = (unsigned char)op;
    code[opnd + 1] = 0;
    code[opnd + 2] = 0;
  }
  int nextOf(int p) const {
    if (counting() || p == kNone) return kNone;
    int off = offsetAt(code, p);
    if (off == 0) return kNone;
    return opAt(code, p) == BACK ? p - off : p + off;
  }
  // sets the next-pointer of the last node of p's chain to val
  void tail(int p, int val) {
    if (counting() || p == kNone) return;
    int scan = p;
    for (int t; (t = nextOf(scan)) != kNone;) scan = t;
    // BACK stores its distance as a positive number: a BACK at 40 that leads to node 10 stores 30,
    // and nextOf() computes 40 - 30.
    int off = opAt(code, scan) == BACK ? scan - val : val - scan;
    code[scan + 1] = (unsigned char)(off & 0xff);
    code[scan + 2] = (unsigned char)((off >> 8) & 0xff);
  }
  // tail on the operand chain of a BRANCH
  void opTail(int p, int val) {
    if (counting() || p == kNone || opAt(code, p) != BRANCH) return;
    tail(operandOf(p), val);
  }

  // the whole pattern (paren false) or a group after its "("
  int reg(bool paren, int *flagp) {
    *flagp = kHasWidth;
    int ret = kNone, parno = 0;
    if (paren) {
      // Groups are numbered 1 to 9 and a tenth "(" fails. The limit also keeps the operation codes
      // apart, as OPEN + 9 is 29 and CLOSE is 30.
      if (npar >= kSubexp) return fail();
      parno = npar++;
      ret = node(OPEN + parno);
    }
    int flags;
    int br = branch(&flags);
    if (failed) return kNone;
    if (paren) tail(ret, br); else ret = br;
    // One alternative that can be empty makes the whole group so: "(a|)" loses kHasWidth, and
    // piece() then refuses "(a|)*".
    if (!(flags & kHasWidth)) *flagp &= ~kHasWidth;
    *flagp |= flags & kSpStart;
    while (*parse == '|') {
      ++parse;
      br = branch(&flags);
      if (failed) return kNone;
      tail(ret, br);
      if (!(flags & kHasWidth)) *flagp &= ~kHasWidth;
      *flagp |= flags & kSpStart;
    }
    int ender = node(paren ? CLOSE + parno : END);
    tail(ret, ender);
    // Makes the end of each alternative continue at the closing node instead of running into the
    // next alternative. The walk also meets OPEN and the closing node itself, which opTail()
    // ignores.
    for (int b = ret; b != kNone; b = nextOf(b)) opTail(b, ender);
    if (paren) {
      if (*parse++ != ')') return fail();
    } else if (*parse != '\0') {
      return fail();  // an unmatched ")" or junk
    }
    return ret;
  }

  // one alternative: BRANCH and its pieces chained
  int branch(int *flagp) {
    *flagp = 0;
    int ret = node(BRANCH);
    int chain = kNone;
    bool first = true;
    while (*parse != '\0' && *parse != '|' && *parse != ')') {
      int flags;
      int latest = piece(&flags);
      if (failed) return kNone;
      *flagp |= flags & kHasWidth;
      if (first) *flagp |= flags & kSpStart;
      else tail(chain, latest);
      chain = latest;
      first = false;
    }
    // An empty alternative, as the second one in "a|", still needs a node, because matchChain
    // takes whatever lies directly behind the BRANCH as its operand.
    if (first) node(NOTHING);
    return ret;
  }

  // an atom and its quantifier
  int piece(int *flagp) {
    int flags;
    int ret = atom(&flags);
    if (failed) return kNone;
    if (pos > kMaxProgram) return fail();  // the counting pass stops here
    char op = *parse;
    if (!isMult(op)) { *flagp = flags; return ret; }
    // Repeating something empty would let matchChain loop without moving input_. This refuses "^*"
    // and "(a*)*", while "^?" is allowed.
    if (!(flags & kHasWidth) && op != '?') return fail();  // operand could be empty
    *flagp = op != '+' ? kSpStart : kHasWidth;
    if (op == '*' && (flags & kSimple)) {
      insert(STAR, ret);
    } else if (op == '*') {
      // x* as (x&|), where & loops back to the BRANCH
      insert(BRANCH, ret);
      // BACK is first appended as the end of x's chain; only then can the next call, which looks
      // for that end, point it at the BRANCH.
      opTail(ret, node(BACK));
      opTail(ret, ret);
      tail(ret, node(BRANCH));
      // This node is both the empty alternative's operand, being directly behind the second
      // BRANCH, and the place where the loop is left. It also keeps a following piece that starts
      // with BRANCH from being tried as a third alternative.
      tail(ret, node(NOTHING));
    } else if (op == '+' && (flags & kSimple)) {
      insert(PLUS, ret);
    } else if (op == '+') {
      // x+ as x(&|)
      int nx = node(BRANCH);
      tail(ret, nx);
      // BACK lies directly behind nx and so is its operand: after one x the matcher either goes
      // back for another or takes the empty alternative.
      tail(node(BACK), ret);
      tail(nx, node(BRANCH));
      tail(ret, node(NOTHING));
    } else {
      // x? as (x|)
      insert(BRANCH, ret);
      tail(ret, node(BRANCH));
      int nx = node(NOTHING);
      tail(ret, nx);
      opTail(ret, nx);
    }
    ++parse;
    if (isMult(*parse)) return fail();  // a second quantifier
    return ret;
  }

  int atom(int *flagp) {
    *flagp = 0;
    int ret;
    switch (*parse++) {
    case '^': return node(BOL);
    case '$': return node(EOL);
    case '.':
      *flagp |= kHasWidth | kSimple;
      return node(ANY);
    case '[': {
      if (*parse == '^') { ret = node(ANYBUT); ++parse; } else ret = node(ANYOF);
      // Directly after "[" or "[^" these two are ordinary members, so "[]a]" matches "]" or "a".
      if (*parse == ']' || *parse == '-') byte(*parse++);
      while (*parse != '\0' && *parse != ']') {
        if (*parse == '-') {
          ++parse;
          if (*parse == ']' || *parse == '\0') {
            byte('-');
          } else {
            // the range's start was written already; add the rest (signed bytes)
            int from = (signed char)parse[-2] + 1;
            int to = (signed char)parse[0];
            // from is already one past the range's start. "[a-a]" gives from == to + 1, adds
            // nothing and passes; "[b-a]" gives 99 > 98 and fails.
            if (from > to + 1) return fail();
            for (; from <= to; ++from)
              if (from != 0) byte((char)from);  // the text's terminator is no member
            ++parse;
          }
        } else {
          byte(*parse++);
        }
      }
      byte('\0');
      if (*parse != ']') return fail();
      ++parse;
      *flagp |= kHasWidth | kSimple;
      return ret;
    }
    case '(': {
      int flags;
      ret = reg(true, &flags);
      if (failed) return kNone;
      *flagp |= flags & (kHasWidth | kSpStart);
      return ret;
    }
    case '\0': case '|': case ')':
      return fail();  // not reached: the branch stops on these
    case '?': case '+': case '*':
      return fail();  // a quantifier with nothing before it
    case '\\':
      if (*parse == '\0') return fail();
      ret = node(EXACTLY);
      // Any byte after the backslash stands for itself, so "\d" matches the letter d and no digit.
      byte(*parse++);
      byte('\0');
      *flagp |= kHasWidth | kSimple;
      return ret;
    default: {
      // Steps back onto the byte the switch consumed. Each byte of kMeta has a case above, so len
      // is at least 1; a lone "]" is not in kMeta and counts as plain text.
      --parse;
      size_t len = std::strcspn(parse, kMeta);
      // "abc*" becomes the literal "ab" and then, in the next piece, "c*".
      if (len > 1 && isMult(parse[len])) --len;  // the quantifier takes the last one
      *flagp |= kHasWidth;
      if (len == 1) *flagp |= kSimple;
      ret = node(EXACTLY);
      for (; len > 0; --len) byte(*parse++);
      byte('\0');
      return ret;
    }
    }
  }
};

RegExp::RegExp() {
  for (int i = 0; i < kSubexp; ++i) startp_[i] = endp_[i] = -1;
}

RegExp::~RegExp() {
  delete[] program_;
  delete[] match_;
}

RegExp *RegExp::Compile(const char *pattern) {
  // The old program goes first, so a failed compile leaves none behind; must_ pointed into it and
  // has to be cleared with it.
  delete[] program_;
  program_ = nullptr;
  size_ = 0;
  regstart_ = 0;
  anchored_ = false;
  must_ = nullptr;
  mustLen_ = 0;
  if (!pattern) return nullptr;
  int flags;
  Parser count{pattern, 1, nullptr};
  count.reg(false, &flags);
  if (count.failed || count.pos > kMaxProgram) return nullptr;

  unsigned char *code = new (std::nothrow) unsigned char[count.pos]();
  if (!code) return nullptr;
  Parser emit{pattern, 1, code};
  emit.reg(false, &flags);
  if (emit.failed || emit.pos != count.pos) { delete[] code; return nullptr; }
  program_ = code;
  size_ = emit.pos;

  // what every match needs, from a single top-level alternative
  int scan = 0;  // the first BRANCH
  int nx = next(scan);
  // With one alternative the first BRANCH links straight to END. With several it links to the next
  // BRANCH, and no start byte, anchor or required literal is recorded.
  if (nx != kNone && opAt(program_, nx) == END) {
    scan = operandOf(scan);
    if (opAt(program_, scan) == EXACTLY) regstart_ = (char)program_[operandOf(scan)];
    else if (opAt(program_, scan) == BOL) anchored_ = true;
    if (flags & kSpStart) {
      const char *longest = nullptr;
      size_t len = 0;
      // next() steps over the operands of STAR, PLUS and BRANCH, so the literals seen here are
      // ones that no match can do without.
      for (; scan != kNone; scan = next(scan)) {
        if (opAt(program_, scan) != EXACTLY) continue;
        const char *lit = (const char *)program_ + operandOf(scan);
        // On equal length the later literal wins: "a*bc.*de" keeps "de".
        if (std::strlen(lit) >= len) { longest = lit; len = std::strlen(lit); }
      }
      must_ = longest;
      mustLen_ = (int)len;
    }
  }
  return this;
}

int RegExp::next(int n) const {
  int off = offsetAt(program_, n);
  if (off == 0) return kNone;
  return opAt(program_, n) == BACK ? n - off : n + off;
}

int RegExp::Exec(const char *text, size_t from) {
  delete[] match_;
  match_ = nullptr;
  gaveUp_ = false;
  for (int i = 0; i < kSubexp; ++i) startp_[i] = endp_[i] = -1;
  if (!text || !program_) return -1;
  size_t n = std::strlen(text);
  if (from > n) return -1;
  const char *first = text + from;
  if (must_ && !std::strstr(first, must_)) return -1;
  bol_ = text;
  steps_ = 0;
  // Covers all start positions of this call together: 1000 bytes left to search allow 16777216 +
  // 64000 = 16841216 steps.
  stepBudget_ = stepLimit(n - from);
  const char *hit = nullptr;
  if (anchored_) {
    if (from == 0 && tryAt(text)) hit = text;
  } else if (regstart_ != '\0') {
    for (const char *s = first; (s = std::strchr(s, regstart_)) != nullptr && !gaveUp_; ++s)
      if (tryAt(s)) { hit = s; break; }
  } else {
    const char *s = first;
    // The terminating zero is tried as a start too, so that "$" or "a*" can match empty at the
    // text's end.
    do {
      if (tryAt(s)) { hit = s; break; }
    } while (*s++ != '\0' && !gaveUp_);
  }
  if (!hit) {
    for (int i = 0; i < kSubexp; ++i) startp_[i] = endp_[i] = -1;
    return -1;
  }
  int len = endp_[0] - startp_[0];
  match_ = new char[len + 1];
  std::memcpy(match_, text + startp_[0], len);
  match_[len] = '\0';
  return startp_[0];
}

int RegExp::GetMatchLength() const {
  if (startp_[0] < 0) return 0;
  return endp_[0] - startp_[0];
}

bool RegExp::tryAt(const char *s) {
  for (int i = 0; i < kSubexp; ++i) startp_[i] = endp_[i] = -1;
  input_ = s;
  if (!matchChain(0, 0)) {
    for (int i = 0; i < kSubexp; ++i) startp_[i] = endp_[i] = -1;
    return false;
  }
  startp_[0] = (int)(s - bol_);
  // Group 0 has no nodes in the program; its end is simply where matchChain left input_.
  endp_[0] = (int)(input_ - bol_);
  return true;
}

// Takes as many characters as the one-character node n accepts and returns their number, so that
// the caller can give them back one at a time. The cases are the nodes that atom() can mark
// kSimple.
size_t RegExp::repeat(int n) {
  const char *opnd = (const char *)program_ + operandOf(n);
  const char *s = input_;
  size_t count = 0;
  switch (opAt(program_, n)) {
  case ANY: count = std::strlen(s); break;
  case EXACTLY: while (*s == *opnd) { ++count; ++s; } break;
  case ANYOF: count = std::strspn(s, opnd); break;
  case ANYBUT: count = std::strcspn(s, opnd); break;
  default: break;
  }
  input_ += count;
  return count;
}

// Matches the chain from node n at input_; on success input_ is past the match.
bool RegExp::matchChain(int n, int depth) {
  // Each round of "(ab)*" nests three calls, for BRANCH, OPEN and CLOSE, so roughly 6666 rounds
  // reach the limit.
  if (depth > kDepthLimit) { gaveUp_ = true; return false; }
  int scan = n;
  while (scan != kNone) {
    if (gaveUp_ || ++steps_ > stepBudget_) { gaveUp_ = true; return false; }
    int nx = next(scan);
    int op = opAt(program_, scan);
    const char *opnd = (const char *)program_ + operandOf(scan);
    switch (op) {
    case BOL: if (input_ != bol_) return false; break;
    case EOL: if (*input_ != '\0') return false; break;
    case ANY: if (*input_ == '\0') return false; ++input_; break;
    case EXACTLY: {
      if (*opnd != *input_) return false;
      size_t len = std::strlen(opnd);
      if (len > 1 && std::strncmp(opnd, input_, len) != 0) return false;
      input_ += len;
      break;
    }
    case ANYOF:
      // The test for zero is needed because strchr also finds the operand's own terminator.
      if (*input_ == '\0' || !std::strchr(opnd, *input_)) return false;
      ++input_;
      break;
    case ANYBUT:
      if (*input_ == '\0' || std::strchr(opnd, *input_)) return false;
      ++input_;
      break;
    case NOTHING: case BACK: break;
    case BRANCH:
      // The last or only alternative is followed in this loop without a nested call, which saves
      // depth.
      if (nx == kNone || opAt(program_, nx) != BRANCH) {
        nx = operandOf(scan);  // no choice: follow the operand
      } else {
        do {
          const char *save = input_;
          if (matchChain(operandOf(scan), depth + 1)) return true;
          if (gaveUp_) return false;
          // A failed attempt may have moved input_, so the next alternative has to start from the
          // saved position.
          input_ = save;
          scan = next(scan);
        } while (scan != kNone && opAt(program_, scan) == BRANCH);
        return false;
      }
      break;
    case STAR: case PLUS: {
      char nextch = 0;
      // If a literal follows, its first byte rules out most retries without a nested call. For
      // "a*ab" on "aaab" the run takes three, sees "b", gives one back and matches "ab" from
      // offset 2.
      if (nx != kNone && opAt(program_, nx) == EXACTLY) nextch = (char)program_[operandOf(nx)];
      size_t min = op == STAR ? 0 : 1;
      const char *save = input_;
      size_t no = repeat(operandOf(scan));
      for (;;) {
        if (no < min) return false;
        if (nextch == '\0' || *input_ == nextch) {
          if (matchChain(nx, depth + 1)) return true;
          if (gaveUp_) return false;
        }
        // Giving back costs a step even when no call is made. With no == 0 this is an ordinary
        // failure, so gaveUp_ is set only when characters were left to give back.
        if (no == 0 || ++steps_ > stepBudget_) { if (no) gaveUp_ = true; return false; }
        --no;
        input_ = save + no;
      }
    }
    case END: return true;
    default:
      if (op > OPEN && op < OPEN + kSubexp) {
        int no = op - OPEN;
        const char *save = input_;
        if (!matchChain(nx, depth + 1)) return false;
        // Set while the calls return, so the innermost, that is the last, round of a repeated
        // group is recorded first and kept: "(a|b)*" on "ab" leaves group 1 at 1 to 2.
        if (startp_[no] < 0) startp_[no] = (int)(save - bol_);
        return true;
      }
      if (op > CLOSE && op < CLOSE + kSubexp) {
        int no = op - CLOSE;
        const char *save = input_;
        if (!matchChain(nx, depth + 1)) return false;
        if (endp_[no] < 0) endp_[no] = (int)(save - bol_);
        return true;
      }
      return false;  // not a node of this program
    }
    scan = nx;
  }
  return false;  // a chain without END
}

namespace {

// the first match at or after `from`
RegexSearch firstFrom(RegExp &re, const char *text, size_t from, TextMatch &m) {
  int at = re.Exec(text, from);
  if (at < 0) return re.gaveUp() ? RegexSearch::GaveUp : RegexSearch::NotFound;
  m.start = (size_t)at;
  m.length = (size_t)re.GetMatchLength();
  return RegexSearch::Found;
}

// the last match starting in [from, to)
RegexSearch lastIn(RegExp &re, const char *text, size_t from, size_t to, TextMatch &m) {
  RegexSearch r = RegexSearch::NotFound;
  TextMatch t;
  for (size_t pos = from;;) {
    RegexSearch one = firstFrom(re, text, pos, t);
    // Giving up discards the search even after earlier hits, since a later match may exist. m can
    // hold such a hit by then and counts only with Found.
    if (one == RegexSearch::GaveUp) return one;
    if (one != RegexSearch::Found || t.start >= to) break;
    m = t;
    r = RegexSearch::Found;
    pos = t.start + 1;  // a later start, overlapping or not
  }
  return r;
}

} // namespace

RegexSearch findRegex(const std::string &text, const std::string &pattern, size_t from,
                      bool forward, bool wrap, TextMatch &found) {
  RegExp re;
  if (!re.Compile(pattern.c_str())) return RegexSearch::BadPattern;
  const char *t = text.c_str();
  size_t n = std::strlen(t);
  // Exec refuses a start past the terminating zero; at n itself an empty match is still possible.
  if (from > n) from = n;
  RegexSearch r = forward ? firstFrom(re, t, from, found) : lastIn(re, t, 0, from, found);
  if (r != RegexSearch::NotFound || !wrap) return r;
  // nothing at or after `from` going forward: the first match of the text starts before it
  return forward ? firstFrom(re, t, 0, found) : lastIn(re, t, from, n + 1, found);
}

RegexSearch findAllRegex(const std::string &text, const std::string &pattern,
                         std::vector<TextMatch> &matches) {
  matches.clear();
  RegExp re;
  if (!re.Compile(pattern.c_str())) return RegexSearch::BadPattern;
  const char *t = text.c_str();
  size_t n = std::strlen(t);
  // pos may equal n so that an empty match at the end is found. "a*" on "baa" gives start 0 length
  // 0, start 1 length 2 and start 3 length 0.
  for (size_t pos = 0; pos <= n;) {
    TextMatch m;
    RegexSearch r = firstFrom(re, t, pos, m);
    if (r == RegexSearch::GaveUp) { matches.clear(); return r; }
    if (r != RegexSearch::Found) break;
    matches.push_back(m);
    pos = m.length ? m.start + m.length : m.start + 1;
  }
  return matches.empty() ? RegexSearch::NotFound : RegexSearch::Found;
}

} // namespace qen
