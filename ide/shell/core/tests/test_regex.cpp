// The regular-expression engine: a table of patterns and texts against
// Python's re (run at test time) for the features both have, the node program
// and the engine's own rules by example, and hostile patterns and texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "regexp.h"

using namespace qen;

namespace {

struct Case {
  const char *pattern;
  std::string text;
};

std::string hex(const std::string &s) {
  static const char d[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) { r += d[c >> 4]; r += d[c & 15]; }
  return r.empty() ? "-" : r;
}

// Python reads "hexpattern hextext" lines and prints, per line, the offsets of
// the whole match and of groups 1..9 (-1 -1 when unset), or "none". The
// engine's pattern is put into Python's words: "$" is the end of the text
// (\Z), a bracket expression becomes the explicit set of its members (ranges
// by the engine's rule), an escaped character is that character.
const char *kOracle = R"PY(
import re, sys
def unhex(h):
    return b'' if h == '-' else bytes.fromhex(h)
def translate(p):
    out = b''
    i = 0
    while i < len(p):
        c = p[i:i+1]
        if c == b'\\':
            out += re.escape(p[i+1:i+2]); i += 2
        elif c == b'$':
            out += b'\\Z'; i += 1
        elif c == b'[':
            i += 1
            neg = p[i:i+1] == b'^'
            if neg: i += 1
            mem = []
            if p[i:i+1] in (b']', b'-'):
                mem.append(p[i]); i += 1
            while i < len(p) and p[i:i+1] != b']':
                if p[i:i+1] == b'-':
                    i += 1
                    if i >= len(p) or p[i:i+1] == b']':
                        mem.append(ord('-'))
                    else:
                        mem.extend(range(p[i-2] + 1, p[i] + 1)); i += 1
                else:
                    mem.append(p[i]); i += 1
            i += 1
            out += b'[' + (b'^' if neg else b'') + b''.join(b'\\x%02x' % m for m in mem) + b']'
        else:
            out += c; i += 1
    return out
def find(r, t, frm, fwd, wrap):
    def first(p):
        m = r.search(t, p) if p <= len(t) else None
        return m.span() if m else None
    def last(lo, hi):
        best, p = None, lo
        while True:
            s = first(p)
            if not s or s[0] >= hi: return best
            best, p = s, s[0] + 1
    got = first(frm) if fwd else last(0, frm)
    if got is None and wrap:
        got = first(0) if fwd else last(frm, len(t) + 1)
    return got
for line in open(sys.argv[1]):
    f = line.split()
    r = re.compile(translate(unhex(f[1])), re.DOTALL)
    t = unhex(f[2])
    if f[0] == 'm':
        m = r.search(t)
        if not m:
            print('none'); continue
        spans = [m.span(g) if g <= r.groups else (-1, -1) for g in range(0, 10)]
        print(' '.join('%d %d' % s for s in spans))
    elif f[0] == 'f':
        got = find(r, t, int(f[3]), f[4] == '1', f[5] == '1')
        print('%d %d' % (got[0], got[1] - got[0]) if got else 'none')
    else:
        repl = unhex(f[3])
        out, n = r.subn(lambda m: repl, t)
        print('%s %d' % (out.hex() or '-', n))
)PY";

// Runs the oracle over lines "kind hexpattern hextext [arguments]"; one result line each.
std::vector<std::string> pythonLines(const std::vector<std::string> &lines) {
  char dir[] = "/tmp/qen_regex_XXXXXX";
  if (!mkdtemp(dir)) return {};
  std::string d = dir;
  {
    std::ofstream in(d + "/cases.txt");
    for (const std::string &l : lines) in << l << '\n';
    std::ofstream py(d + "/oracle.py");
    py << kOracle;
  }
  std::string cmd = "python3 " + d + "/oracle.py " + d + "/cases.txt > " + d + "/out.txt";
  int rc = std::system(cmd.c_str());
  std::vector<std::string> out;
  if (rc == 0) {
    std::ifstream res(d + "/out.txt");
    for (std::string l; std::getline(res, l);) out.push_back(l);
  }
  std::remove((d + "/cases.txt").c_str());
  std::remove((d + "/oracle.py").c_str());
  std::remove((d + "/out.txt").c_str());
  rmdir(dir);
  return out;
}

std::vector<std::string> pythonResults(const std::vector<Case> &cases) {
  std::vector<std::string> lines;
  for (const Case &c : cases) lines.push_back("m " + hex(c.pattern) + " " + hex(c.text));
  return pythonLines(lines);
}

std::string ours(const Case &c) {
  RegExp re;
  if (!re.Compile(c.pattern)) return "refused";
  int at = re.Exec(c.text.c_str());
  if (at < 0) return re.gaveUp() ? "gave up" : "none";
  std::ostringstream o;
  for (int g = 0; g < RegExp::kSubexp; ++g) o << (g ? " " : "") << re.start(g) << ' ' << re.end(g);
  // the match copy and the length agree with the offsets
  EXPECT_EQ(std::string(re.match()), c.text.substr(re.start(0), re.end(0) - re.start(0)));
  EXPECT_EQ(re.GetMatchLength(), re.end(0) - re.start(0));
  EXPECT_EQ(at, re.start(0));
  return o.str();
}

} // namespace

TEST(RegExp, AgreesWithPythonOnTheSharedFeatures) {
  const std::string longAB = [] { std::string s; for (int i = 0; i < 1000; ++i) s += "ab"; return s + "c"; }();
  const std::vector<Case> cases = {
      // literals, the first-character and required-literal shortcuts
      {"abc", "xxabcxx"}, {"abc", "ababab"}, {"", "abc"}, {"", ""}, {"b", "abcb"},
      {"x*abc", "zzabczz"}, {"a*bcd", "bcbcd"}, {"q*xy", "xxyx"},
      // anchors
      {"^abc", "abcabc"}, {"^abc", "xabc"}, {"abc$", "abcabc"}, {"abc$", "abcab"},
      {"$", "hello"}, {"^", "hello"}, {"^$", ""}, {"^$", "a"}, {"a$", "a\n"},
      {"a^b", "a^b"}, {"(^a|b)", "ba"}, {"x|^a", "bab"}, {"(a|$)", "bbb"},
      // any character, including line ends
      {"a.c", "abc"}, {"a.c", "a\nc"}, {"a.c", "ac"}, {"...", "ab"}, {".*", "line\nnext"},
      // bracket expressions
      {"[abc]+", "xxbcaz"}, {"[^abc]+", "abxyzc"}, {"[a-c]x", "dxbx"},
      {"[]a]+", "x]a]y"}, {"[^]a]", "]]ab"}, {"[a-]+", "b-a-c"}, {"[-a]+", "x-a"},
      {"[a-cx-z]*q", "abyzq"}, {"[0-9]+\\.[0-9]*", "pi 3.14159 e"}, {"[.]", "a.b"},
      {"[*+?]+", "a*+?b"}, {"[\r\n \t,]", "ab,c"}, {"[^\r\n]*", "one\r\ntwo"},
      // repetition: greedy, backtracking, simple and group operands
      {"a*", "aaab"}, {"a*", "baaa"}, {"a+", "baaa"}, {"a?b", "aab"}, {"ab*", "abbbbc"},
      {"ab+c", "abbbc"}, {"ab+c", "ac"}, {"a*a*a*b", "aaaaab"}, {"a.*b", "axbxbxc"},
      {".*b", "abababc"}, {"a*ab", "aaab"}, {"(ab)*c", "ababc"}, {"(ab)+", "xababab"},
      {"(ab)*", "xab"}, {"(a|b)*c", "abbac"}, {"(a|bc)+d", "abcad"}, {"(ab)?ab", "ab"},
      {"(a+)+b", "aaab"}, {"(a+|b)*c", "aabac"}, {"x(a|b)?y", "xy xay"},
      // groups: the last pass of a loop, nesting, alternatives that do not take part
      {"(a)(b)(c)", "abc"}, {"((a)(b))", "zab"}, {"(a(b(c)))", "abc"}, {"(a)|(b)", "b"},
      {"(a*)b", "aab"}, {"(a*)b", "b"}, {"(a|ab)(c|bcd)(d*)", "abcd"},
      {"((a)|b)+", "ab"}, {"((a)|b)+", "ba"}, {"(a|b)+", "abba"}, {"([ab])+c", "abac"},
      {"(x?)(y?)z", "z"}, {"(()|a)b", "ab"}, {"()", "abc"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi"},
      // alternation: the first alternative that lets the rest match
      {"a|b", "cb"}, {"ab|a", "ab"}, {"a|ab", "ab"}, {"a|", "b"}, {"|a", "a"},
      {"(a|ab)c", "abc"}, {"cat|dog|bird", "a dog"}, {"(a|b|c)+x", "abcx"},
      // escaped metacharacters
      {"\\(a\\)", "(a)"}, {"a\\*", "aa*"}, {"\\.\\$\\^\\|\\[", "x.$^|["}, {"\\\\", "a\\b"},
      // backtracking depth: long loops and exponential-looking inputs that match
      {"(ab)*c", longAB}, {"(a|b)*c", longAB}, {"(a*b)*c", "ababaabbbc"},
      {"(a+)*c", std::string(25, 'a') + "c"},
      // empty matches
      {"x*", ""}, {"x*", "abc"}, {"(x*)", "abc"}, {"a?", "b"}, {"(a|)", "b"},
      {"[a]*$", "bbb"}, {"b*$", "abb"},
      // the declaration pattern of the editor's identifier descriptions
      {"[\r\n \t,]x(([ \t]*)|(,[,!a-zA-Z0-9_ \t]*))(:|=)[^\r\n]*[\r\n]",
       "declarations\r\n x: integer\r\nend-declarations\r\n"},
      {"[\r\n \t,]y(([ \t]*)|(,[,!a-zA-Z0-9_ \t]*))(:|=)[^\r\n]*[\r\n]",
       "declarations\r\n x, y, z: range\r\n y = 4\n"},
  };
  std::vector<std::string> expect = pythonResults(cases);
  ASSERT_EQ(expect.size(), cases.size()) << "python3 did not answer every case";
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ours(cases[i]), expect[i]) << "pattern \"" << cases[i].pattern << "\" text \""
                                         << cases[i].text.substr(0, 60) << "\"";
}

// The node program: three-byte nodes, little-endian forward offsets, BACK
// pointing backwards, zero-terminated operands.
TEST(RegExp, NodePrograms) {
  struct Prog { const char *pattern; std::vector<unsigned char> bytes; };
  const std::vector<Prog> progs = {
      // BRANCH -> END, operand EXACTLY "a" -> END
      {"a", {6, 8, 0, 8, 5, 0, 'a', 0, 0, 0, 0}},
      // STAR in front of its one-character operand
      {"a*", {6, 11, 0, 10, 8, 0, 8, 0, 0, 'a', 0, 0, 0, 0}},
      // a literal run gives its last character to the quantifier
      {"ab+", {6, 16, 0, 8, 5, 0, 'a', 0, 11, 8, 0, 8, 0, 0, 'b', 0, 0, 0, 0}},
      // a group under "*": BRANCH(loop: OPEN BRANCH ANY CLOSE BACK) BRANCH(NOTHING), END
      {"(.)*", {6, 27, 0, 6, 18, 0, 21, 3, 0, 6, 6, 0, 3, 3, 0, 31, 3, 0, 7, 15, 0, 6, 3, 0,
                9, 3, 0, 0, 0, 0}},
      // sets with their members; "?" as BRANCH(atom) BRANCH(NOTHING)
      {"[^x-z]?", {6, 19, 0, 6, 10, 0, 5, 10, 0, 'x', 'y', 'z', 0, 6, 3, 0, 9, 3, 0, 0, 0, 0}},
      // alternatives each a BRANCH, both chains ending at END
      {"a|$", {6, 8, 0, 8, 11, 0, 'a', 0, 6, 6, 0, 2, 3, 0, 0, 0, 0}},
  };
  for (const Prog &p : progs) {
    RegExp re;
    ASSERT_TRUE(re.Compile(p.pattern)) << p.pattern;
    std::vector<unsigned char> got(re.program(), re.program() + re.programSize());
    EXPECT_EQ(got, p.bytes) << p.pattern;
  }
}

TEST(RegExp, FirstCharacterAnchorAndRequiredLiteral) {
  struct Row { const char *pattern; int first; bool anchored; const char *must; };
  const std::vector<Row> rows = {
      {"abc", 'a', false, nullptr}, {"^ab", 0, true, nullptr}, {"a|b", 0, false, nullptr},
      {"x*abc", 0, false, "abc"}, {"a*bc.de", 0, false, "de"},  // the later one on a tie
      {".*xyz|q", 0, false, nullptr}, {"(ab)*cd", 0, false, "cd"}, {"[ab]*", 0, false, nullptr},
  };
  for (const Row &r : rows) {
    RegExp re;
    ASSERT_TRUE(re.Compile(r.pattern)) << r.pattern;
    EXPECT_EQ(re.firstChar(), r.first) << r.pattern;
    EXPECT_EQ(re.anchored(), r.anchored) << r.pattern;
    if (r.must) {
      ASSERT_NE(re.mustContain(), nullptr) << r.pattern;
      EXPECT_STREQ(re.mustContain(), r.must) << r.pattern;
      EXPECT_EQ(re.mustLength(), (int)std::strlen(r.must));
    } else {
      EXPECT_EQ(re.mustContain(), nullptr) << r.pattern;
    }
  }
  // the required literal decides alone when it is missing
  RegExp re;
  ASSERT_TRUE(re.Compile("x*abc"));
  EXPECT_EQ(re.Exec("xxxab"), -1);
  EXPECT_FALSE(re.gaveUp());
}

TEST(RegExp, SyntaxRules) {
  struct Row { const char *pattern; bool ok; };
  const std::vector<Row> rows = {
      {"a**", false}, {"a*+", false}, {"a?*", false}, {"a+?", false}, {"*a", false},
      {"+", false}, {"?", false}, {"(*a)", false}, {"a|*b", false},
      {"(a*)*", false}, {"(a*)+", false}, {"(a+)*", true}, {"(a?)*", false}, {"(a|)*", false},
      {"(^)*", false}, {"(a|b|)+", false}, {"(|a)*", false}, {"($)+", false}, {"(^)?", true}, {"()*", false}, {"(a|b*)+", false},
      {"[z-a]", false}, {"[a-a]", true}, {"[b-a]", false}, {"[c-a]", false}, {"[]", false},
      {"[abc", false}, {"[^", false}, {"[]]", true}, {"[^]]", true}, {"[a-]", true},
      {"(", false}, {")", false}, {"(a", false}, {"a)", false}, {"(a))", false}, {"((a)", false},
      {"\\", false}, {"a\\", false}, {"\\\\", true}, {"a{2}", true}, {"]", true},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", true}, {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", false},
      {"(((((((((a)))))))))", true}, {"((((((((((a))))))))))", false},
  };
  for (const Row &r : rows) {
    RegExp re;
    EXPECT_EQ(re.Compile(r.pattern) != nullptr, r.ok) << r.pattern;
    EXPECT_EQ(re.compiled(), r.ok) << r.pattern;
    if (!r.ok) {
      EXPECT_EQ(re.Exec("abc"), -1) << r.pattern;
    }
  }
  RegExp re;
  EXPECT_EQ(re.Compile(nullptr), nullptr);
  EXPECT_EQ(re.Exec("abc"), -1);  // no program
  ASSERT_TRUE(re.Compile("b"));
  EXPECT_EQ(re.Exec(nullptr), -1);
  EXPECT_EQ(re.GetMatchLength(), 0);
  // a failed compile leaves no program behind
  ASSERT_TRUE(re.Compile("b"));
  EXPECT_EQ(re.Compile("(b"), nullptr);
  EXPECT_EQ(re.Exec("b"), -1);
}

TEST(RegExp, TheEnginesOwnRulesByExample) {
  // the declaration pattern with the name x: from the blank before x up to and
  // including the carriage return that ends the line
  RegExp decl;
  ASSERT_TRUE(decl.Compile("[\r\n \t,]x(([ \t]*)|(,[,!a-zA-Z0-9_ \t]*))(:|=)[^\r\n]*[\r\n]"));
  const char *text = "declarations\r\n x: integer\r\nend-declarations\r\n";
  EXPECT_EQ(decl.Exec(text), 14);
  EXPECT_STREQ(decl.match(), " x: integer\r");
  EXPECT_EQ(decl.GetMatchLength(), 12);

  // a lone dollar sign matches at the end of any text
  for (const char *t : {"", "a", "hello world", "two\nlines\n"}) {
    RegExp re;
    ASSERT_TRUE(re.Compile("$"));
    EXPECT_EQ(re.Exec(t), (int)std::strlen(t)) << t;
    EXPECT_EQ(re.GetMatchLength(), 0);
    EXPECT_STREQ(re.match(), "");
  }
  // "[" members: a leading "]" and a "-" before the closing bracket
  RegExp br;
  ASSERT_TRUE(br.Compile("[]x-]+"));
  EXPECT_EQ(br.Exec("ab]-x]c"), 2);
  EXPECT_STREQ(br.match(), "]-x]");
  // ranges compare signed bytes: a range up to a byte over 127 is refused,
  // one from such a byte up to a letter runs through the negative bytes
  RegExp hi;
  EXPECT_EQ(hi.Compile("[a-\xe9]"), nullptr);
  ASSERT_TRUE(hi.Compile("[\xe0-\xef]"));
  EXPECT_EQ(hi.Exec("caf\xe9"), 3);
  ASSERT_TRUE(hi.Compile("[\xfe-!]+"));  // -2 .. 33: the byte 0 is no member
  EXPECT_EQ(hi.Exec("ab\xff !x"), 2);
  EXPECT_EQ(hi.GetMatchLength(), 3);
  // byte-oriented and case-sensitive
  RegExp cs;
  ASSERT_TRUE(cs.Compile("Abc"));
  EXPECT_EQ(cs.Exec("abc ABC Abc"), 8);
  // a previous match is forgotten by the next Exec
  ASSERT_TRUE(cs.Compile("b+"));
  EXPECT_EQ(cs.Exec("abbc"), 1);
  EXPECT_STREQ(cs.match(), "bb");
  EXPECT_EQ(cs.Exec("xyz"), -1);
  EXPECT_STREQ(cs.match(), "");
  EXPECT_EQ(cs.GetMatchLength(), 0);
  EXPECT_EQ(cs.start(1), -1);
}

// Hostile patterns are refused cleanly; hostile texts end, with gaveUp() set
// when the matcher stopped before knowing the answer.
TEST(RegExp, HostilePatternsAndTexts) {
  // a program over 32,767 bytes
  std::string big(40000, 'a');
  RegExp re;
  EXPECT_EQ(re.Compile(big.c_str()), nullptr);
  std::string ranges;
  for (int i = 0; i < 400; ++i) ranges += "[ -~]";  // 95 members each
  EXPECT_EQ(re.Compile(ranges.c_str()), nullptr);
  std::string fits(30000, 'a');
  ASSERT_TRUE(re.Compile(fits.c_str()));
  EXPECT_EQ(re.Exec((fits + "!").c_str()), 0);
  // many alternatives, long runs of brackets and parentheses
  std::string alts;
  for (int i = 0; i < 5000; ++i) alts += "a|";
  EXPECT_EQ(re.Compile(alts.c_str()), nullptr);  // 5000 branches: over the program limit
  EXPECT_EQ(re.Compile(std::string(100000, '(').c_str()), nullptr);
  EXPECT_EQ(re.Compile(std::string(100000, ')').c_str()), nullptr);
  EXPECT_EQ(re.Compile(std::string(100000, '[').c_str()), nullptr);
  EXPECT_EQ(re.Compile(("[" + std::string(100000, ']')).c_str()), nullptr);  // too big
  EXPECT_EQ(re.Compile("a{99999999999}"), &re);  // braces are literal here

  // exponential backtracking ends: (a+)*b over a long run of a's without b
  std::string as(5000, 'a');
  ASSERT_TRUE(re.Compile("(a+)*b|c"));
  EXPECT_EQ(re.Exec(as.c_str()), -1);
  EXPECT_TRUE(re.gaveUp());
  // a short one is answered exactly
  EXPECT_EQ(re.Exec("aaaaaaaaaaaaaa"), -1);
  EXPECT_FALSE(re.gaveUp());
  // a loop deeper than the depth limit gives up instead of overflowing the stack
  std::string ab;
  for (int i = 0; i < 200000; ++i) ab += "ab";
  ASSERT_TRUE(re.Compile("(ab)*c"));
  EXPECT_EQ(re.Exec((ab + "c").c_str()), -1);
  EXPECT_TRUE(re.gaveUp());
  // without a loop a long text is no problem
  ASSERT_TRUE(re.Compile("[ab]*c"));
  EXPECT_EQ(re.Exec((ab + "c").c_str()), 0);
  EXPECT_EQ(re.GetMatchLength(), (int)ab.size() + 1);
  EXPECT_FALSE(re.gaveUp());
}

// Replace-all as the editor does it: each match of findAllRegex replaced by
// the text taken literally, from the last match back (earlier offsets hold).
static std::string replacedAll(const std::string &text, const std::vector<TextMatch> &all, const std::string &with) {
  std::string out = text;
  for (auto m = all.rbegin(); m != all.rend(); ++m) out.replace(m->start, m->length, with);
  return out;
}

// Find (forward, backward, with and without wrapping) and replace-all over an
// editor's text, against Python's search from a position and subn.
TEST(RegexFindReplace, AgreesWithPython) {
  const std::string model =
      "model m\n  uses \"mmx\"\n  declarations\n    x, y: integer\n    cost = 42\n"
      "  end-declarations\n  x := 10\n  writeln(\"x=\", x)\nend-model\n";
  struct Find { const char *pattern; std::string text; size_t from; bool forward, wrap; };
  const std::vector<Find> finds = {
      {"x", model, 0, true, false}, {"x", model, 60, true, false}, {"x", model, 60, false, false},
      {"model", model, 10, true, false}, {"model", model, 10, true, true},
      {"model", model, 10, false, false}, {"end-[a-z]+", model, 0, false, true},
      {"^model", model, 5, true, true}, {"^model", model, 5, true, false},
      {"[0-9]+", model, 0, true, false}, {"[0-9]+", model, model.size(), false, false},
      {"[xy]", model, 40, false, true}, {"zzz", model, 20, true, true}, {"$", model, 3, true, false},
      {"x*", "abc", 1, true, false}, {"x*", "abc", 1, false, false}, {"a|b", "ba", 2, false, false},
      {"b", "abc", 0, false, true}, {"(ab)+", "ababxab", 3, false, false},
  };
  struct Repl { const char *pattern; std::string text; std::string with; };
  const std::vector<Repl> repls = {
      {"x", model, "quantity"}, {"[0-9]+", model, "N"}, {"integer|end-", model, ""},
      {"  +", model, "\t"}, {"x*", "axxbc", "-"}, {"x*", "", "-"}, {"$", "abc", "!"},
      {"^", "abc", ">"}, {"(a|ab)(c|bcd)", "abcd abc ac", "[\\1]"}, {"q", "abc", "z"},
      {".", "ab\ncd", "."}, {"a*$", "baaa", "E"},
  };
  std::vector<std::string> lines;
  for (const Find &f : finds)
    lines.push_back("f " + hex(f.pattern) + " " + hex(f.text) + " " + std::to_string(f.from) +
                    (f.forward ? " 1" : " 0") + (f.wrap ? " 1" : " 0"));
  for (const Repl &r : repls)
    lines.push_back("s " + hex(r.pattern) + " " + hex(r.text) + " " + hex(r.with));
  std::vector<std::string> expect = pythonLines(lines);
  ASSERT_EQ(expect.size(), lines.size()) << "python3 did not answer every case";
  size_t k = 0;
  for (const Find &f : finds) {
    TextMatch m;
    RegexSearch r = findRegex(f.text, f.pattern, f.from, f.forward, f.wrap, m);
    std::string got = r == RegexSearch::Found ? std::to_string(m.start) + " " + std::to_string(m.length)
                      : r == RegexSearch::NotFound ? "none" : "error";
    EXPECT_EQ(got, expect[k++]) << f.pattern << " from " << f.from << (f.forward ? " forward" : " backward")
                                << (f.wrap ? " wrapping" : "");
  }
  for (const Repl &rp : repls) {
    std::vector<TextMatch> all;
    RegexSearch r = findAllRegex(rp.text, rp.pattern, all);
    int n = static_cast<int>(all.size());
    EXPECT_EQ(r, n > 0 ? RegexSearch::Found : RegexSearch::NotFound) << rp.pattern;
    std::string text = replacedAll(rp.text, all, rp.with);
    EXPECT_EQ((text.empty() ? "-" : hex(text)) + " " + std::to_string(n), expect[k++])
        << rp.pattern << " over \"" << rp.text.substr(0, 30) << "\" gives \"" << text << "\"";
  }
}

TEST(RegexFindReplace, BadPatternsAndGivingUpLeaveTheTextAlone) {
  TextMatch m;
  EXPECT_EQ(findRegex("abc", "(a", 0, true, true, m), RegexSearch::BadPattern);
  EXPECT_EQ(findRegex("abc", "a**", 0, false, true, m), RegexSearch::BadPattern);
  std::vector<TextMatch> all(1);
  EXPECT_EQ(findAllRegex("abc", "[c-a]", all), RegexSearch::BadPattern);
  EXPECT_TRUE(all.empty());
  std::string as = std::string(3000, 'a') + "b" + std::string(3000, 'a');
  all.resize(1);
  EXPECT_EQ(findAllRegex(as, "b|(a+)*c", all), RegexSearch::GaveUp);
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(findAllRegex("xaxbx", "x", all), RegexSearch::Found);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].start, 4u);
  EXPECT_EQ(findRegex(as, "(a+)*c", 0, true, true, m), RegexSearch::NotFound);  // no "c" at all
  EXPECT_EQ(findRegex(as, "(a+)*[cd]", 0, true, true, m), RegexSearch::GaveUp);
  EXPECT_EQ(findRegex(as, "(a+)*[cd]", as.size(), false, true, m), RegexSearch::GaveUp);
  // from past the end counts from the end
  EXPECT_EQ(findRegex("abc", "c", 99, false, false, m), RegexSearch::Found);
  EXPECT_EQ(m.start, 2u);
}
