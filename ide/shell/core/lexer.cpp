/*
** The editor languages and their lexer.
**
** A language is a set of word lists; the lexer walks a range once, left to
** right, and gives every byte a token class. Comments are looked for first
** (so "(!" is a comment and not a bracket), then strings, numbers, words
** (with the multi-word and hyphenated block words such as "end-if" and
** "initializations from", and the word operators such as "not in"), then
** the symbol operators by longest match. The only state that crosses a
** line end is "inside a multi-line comment"; an unterminated string ends
** with its line.
**
** Double-quoted Vorla strings take the backslash escapes of the language
** ("a\"b" is one string); single-quoted ones take every character
** literally.
*/
#include "lexer.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace qen {

// One entry per line. Vorla is case-sensitive, so a word coloured in both cases is listed twice;
// "abs" has only the small form, and "ABS" stays plain text.
const char *const kVorlaKeywords =
    "abs\narctan\nbittest\nceil\ncos\ncounter\nCOUNTER\ncount\nCOUNT\ncreate\nexists\nexit\nexp\n"
    "exportprob\nfclose\nfflush\nfinalize\nfloor\nfopen\nfselect\nfskipline\ngetact\ngetcoeff\n"
    "getdual\ngetfid\ngetfirst\ngetlast\ngetobjval\ngetparam\ngetrcost\ngetsize\ngetslack\n"
    "getsol\ngettype\ngetvars\niseof\nishidden\nisodd\nln\nlog\nmakesos1\nmakesos2\nmaxlist\n"
    "minlist\nmpproblem\nrandom\nread\nreadln\nround\nsetcoeff\nsethidden\nsetparam\n"
    "setrandseed\nsettype\nsin\nsqrt\nstrfmt\nsubstr\nwith\nwrite\nwriteln\nlist\nLIST\n"
    "version\nVERSION\nimports\nIMPORTS\nas\nAS\narray\nARRAY\nboolean\nBOOLEAN\nbreak\nBREAK\n"
    "case\nCASE\nmpvar\nMPVAR\ndynamic\nDYNAMIC\nfalse\nFALSE\nforall\nFORALL\nfrom\nFROM\n"
    "include\nINCLUDE\ninteger\nINTEGER\ninter\nINTER\nis_binary\nIS_BINARY\nis_continuous\n"
    "IS_CONTINUOUS\nis_free\nIS_FREE\nis_integer\nIS_INTEGER\nis_partint\nIS_PARTINT\n"
    "is_semcont\nIS_SEMCONT\nis_semint\nIS_SEMINT\nis_sos1\nIS_SOS1\nis_sos2\nIS_SOS2\nlinctr\n"
    "LINCTR\nnext\nNEXT\nof\nOF\noptions\nOPTIONS\nrange\nRANGE\nreal\nREAL\nset\nSET\nstring\n"
    "STRING\nsum\nSUM\nprod\nPROD\nthen\nTHEN\nto\nTO\ntrue\nTRUE\nunion\nUNION\nuses\nUSES\n"
    "while\nWHILE\npublic\nPUBLIC\nevaluation\nEVALUATION\nforward\nFORWARD\n";

const char *const kVorlaOperators =
    ",\n.\n..\n+\n-\n*\n/\nmod\nMOD\ndiv\nDIV\nmin\nMIN\nmax\nMAX\n<\n<=\n=\n<>\n>=\n>\nin\nIN\n"
    "not in\nNOT IN\nand\nAND\nor\nOR\nnot\nNOT\n::\n:=\n+=\n-=\n";

// Entry n here pairs with entry n of kVorlaBlockClose, which is why words repeat: the three "if"
// stand against "else", "end-if" and "elif". Add or remove entries in both lists at the same
// place. The lexer itself merges the two lists and uses only membership.
const char *const kVorlaBlockOpen =
    "[\n(\n{\nrepeat\nif\nif\nif\nelse\nelif\nelif\npackage\nrecord\nrequirements\ndo\n"
    "parameters\nprocedure\ncase\nfunction\ndeclarations\ninitializations\ninitialisations\n"
    "initializations from\ninitialisations from\ninitializations to\ninitialisations to\nmodel\n"
    "REPEAT\nIF\nIF\nIF\nELSE\nELIF\nELIF\nPACKAGE\nRECORD\nREQUIREMENTS\nDO\nPARAMETERS\n"
    "PROCEDURE\nCASE\nFUNCTION\nDECLARATIONS\nINITIALIZATIONS\nINITIALISATIONS\n"
    "INITIALIZATIONS FROM\nINITIALISATIONS FROM\nINITIALIZATIONS TO\nINITIALISATIONS to\nMODEL\n";

const char *const kVorlaBlockClose =
    "]\n)\n}\nuntil\nelse\nend-if\nelif\nend-if\nelif\nend-if\nend-package\nend-record\n"
    "end-requirements\nend-do\nend-parameters\nend-procedure\nend-case\nend-function\n"
    "end-declarations\nend-initializations\nend-initialisations\nend-initializations\n"
    "end-initialisations\nend-initializations\nend-initialisations\nend-model\nUNTIL\nELSE\n"
    "END-IF\nELIF\nEND-IF\nELIF\nEND-IF\nEND-PACKAGE\nEND-RECORD\nEND-REQUIREMENTS\nEND-DO\n"
    "END-PARAMETERS\nEND-PROCEDURE\nEND-CASE\nEND-FUNCTION\nEND-DECLARATIONS\n"
    "END-INITIALIZATIONS\nEND-INITIALISATIONS\nEND-INITIALIZATIONS\nEND-INITIALISATIONS\n"
    "END-INITIALIZATIONS\nEND-INITIALISATIONS\nEND-MODEL\n";

// keys2 is a list with one name per line; its words get the class TokLibrary unless another list
// already claims them.
LanguageDef vorlaLanguage(const std::string &keys2) {
  LanguageDef d;
  d.name = "Vorla";
  d.caseSensitive = true;
  d.keywords = kVorlaKeywords;
  d.keywords2 = keys2;
  d.operators = kVorlaOperators;
  d.lineComment = "!\n";
  d.commentStart = "(!\n";
  d.commentEnd = "!)\n";
  d.blockOpen = kVorlaBlockOpen;
  d.blockClose = kVorlaBlockClose;
  d.stringDelims = "\"\n'\n";
  d.escape = '\\';
  d.rawStringDelims = "'";
  return d;
}

// controlNames must be empty or end in a line end, since "THREADSETTINGS" is appended directly:
// "A\nB" would yield the single entry "BTHREADSETTINGS".
LanguageDef special1Language(const std::string &controlNames) {
  LanguageDef d;
  d.name = "Special1";
  d.caseSensitive = false;
  d.keywords = controlNames + "THREADSETTINGS\n";
  d.operators = "-\n";
  d.commentStart = "(\n";
  d.commentEnd = ")\n";
  d.terminator = ',';
  return d;
}

// Splits a list at line ends. Empty entries are dropped and the last one needs no line end, so
// every entry has a first character and callers may read element 0.
static std::vector<std::string> entries(const std::string &list) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < list.size()) {
    size_t e = list.find('\n', p);
    if (e == std::string::npos) e = list.size();
    if (e > p) out.push_back(list.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// The casts matter: bytes of UTF-8 text above 127 may be negative as char, and the ctype functions
// are undefined for such values.
static bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
static bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The lists of a LanguageDef prepared for lookup: words in hash sets, folded by key(), and symbols
// in a vector that is tried in order.
struct Lexer::Impl {
  bool caseSensitive;
  std::unordered_set<std::string> keywords, keywords2, wordOps, blockWords;
  std::vector<std::string> symbolOps, lineComments; /* symbol operators longest first */
  std::string commentStart, commentEnd, delims, rawDelims;
  char escape;
  size_t longestPhrase = 1; /* words in the longest multi-word entry */

  // List entries and words of the text must both pass through here, or a language without case
  // would miss its own keywords.
  std::string key(std::string s) const {
    if (!caseSensitive)
      for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // An entry counts one word more than it has blanks, so "not in" raises longestPhrase to 2.
  void addWords(std::unordered_set<std::string> &set, const std::string &list) {
    for (auto &w : entries(list)) {
      set.insert(key(w));
      longestPhrase = std::max<size_t>(longestPhrase, std::count(w.begin(), w.end(), ' ') + 1);
    }
  }
  // An empty s never matches, so a language without a comment start does not see a comment at
  // every byte.
  bool startsWith(std::string_view t, size_t i, const std::string &s) const {
    if (s.empty() || i + s.size() > t.size()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
      char a = t[i + k], b = s[k];
      if (caseSensitive ? a != b
                        : std::tolower(static_cast<unsigned char>(a)) !=
                              std::tolower(static_cast<unsigned char>(b)))
        return false;
    }
    return true;
  }
};

Lexer::Lexer(const LanguageDef &lang) {
  auto im = std::make_shared<Impl>();
  im->caseSensitive = lang.caseSensitive;
  im->addWords(im->keywords, lang.keywords);
  im->addWords(im->keywords2, lang.keywords2);
  for (auto &op : entries(lang.operators)) {
    // The first character decides: "mod" and "not in" are looked up as whole words, while "<=" is
    // matched at any position. Without the split, "in" would colour inside "finalize".
    if (isWordStart(op[0])) im->addWords(im->wordOps, op + "\n");
    else im->symbolOps.push_back(op);
  }
  for (auto &w : entries(lang.blockOpen + lang.blockClose)) {
    if (isWordStart(w[0])) im->addWords(im->blockWords, w + "\n");
    else im->symbolOps.push_back(w);   /* brackets colour as operators */
  }
  // classify takes the first symbol that matches, so "<=" has to come before "<" and ".." before
  // ".".
  std::sort(im->symbolOps.begin(), im->symbolOps.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  im->lineComments = entries(lang.lineComment);
  auto cs = entries(lang.commentStart), ce = entries(lang.commentEnd);
  // Only the first start and end are used, and only as a pair; a start without an end would make
  // the rest of the text a comment.
  if (!cs.empty() && !ce.empty()) { im->commentStart = cs[0]; im->commentEnd = ce[0]; }
  for (auto &d : entries(lang.stringDelims)) im->delims += d[0];
  im->rawDelims = lang.rawStringDelims;
  im->escape = lang.escape;
  impl_ = im;
}

// Gives out one class per byte of t and returns the state for the text that follows. To lex in
// pieces, cut at line ends and pass each result to the next call: after "x (! note" it is
// LexInComment, and the next piece is a comment up to its "!)".
int Lexer::classify(std::string_view t, int state, std::vector<unsigned char> &out) const {
  const Impl &im = *impl_;
  out.assign(t.size(), TokText);
  size_t i = 0, n = t.size();
  auto fill = [&](size_t from, size_t to, TokenClass c) {
    std::fill(out.begin() + from, out.begin() + std::min(to, n), c);
  };
  /* from inside a comment: the position after its end; found false when it runs on */
  auto closeComment = [&](size_t from, bool &found) {
    for (size_t k = from; k < n; ++k)
      if (im.startsWith(t, k, im.commentEnd)) { found = true; return k + im.commentEnd.size(); }
    found = false;
    return n;
  };
  // The search starts at byte 0 here because the comment's start lies in an earlier piece; the
  // rest is then lexed normally.
  if (state == LexInComment) {
    bool found;
    size_t e = closeComment(0, found);
    fill(0, e, TokComment);
    if (!found) return LexInComment;
    i = e;
  }
  while (i < n) {
    char c = t[i];
    if (im.startsWith(t, i, im.commentStart)) {
      bool found;
      // The search begins after the whole start mark, so the "!" of "(!)" is not also taken for
      // the end mark. Comments do not nest: the first end mark closes.
      size_t e = closeComment(i + im.commentStart.size(), found);
      fill(i, e, TokComment);
      if (!found) return LexInComment;
      i = e;
      continue;
    }
    bool lineComment = false;
    for (auto &lc : im.lineComments)
      if (im.startsWith(t, i, lc)) lineComment = true;
    if (lineComment) {
      // The line end itself is left out of the comment and stays plain text; no state is carried
      // past it.
      size_t e = t.find('\n', i);
      if (e == std::string_view::npos) e = n;
      fill(i, e, TokComment);
      i = e;
      continue;
    }
    if (im.delims.find(c) != std::string::npos) {
      // A language without an escape character has only raw strings. In a raw string a backslash
      // is an ordinary byte, so 'a\' ends at its second quote.
      bool raw = im.rawDelims.find(c) != std::string::npos || !im.escape;
      size_t k = i + 1;
      while (k < n && t[k] != c && t[k] != '\n') {
        // Steps over the escaped byte so that an escaped quote does not close the string. A
        // backslash before a line end skips nothing, which keeps the string from running into the
        // next line.
        if (!raw && t[k] == im.escape && k + 1 < n && t[k + 1] != '\n') ++k;
        ++k;
      }
      if (k < n && t[k] == c) ++k;  /* unterminated: to the end of the line */
      fill(i, k, TokString);
      i = k;
      continue;
    }
    // A number may start with a point, as ".5", but not when another point stands just before it.
    if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(t[i + 1]) && (i == 0 || t[i - 1] != '.'))) {
      size_t k = i;
      while (k < n && isDigit(t[k])) ++k;
      // One point belongs to the number, even with no digits after it, but two are the range
      // operator: "1..10" gives the number 1, the operator ".." and the number 10.
      if (k < n && t[k] == '.' && !(k + 1 < n && t[k + 1] == '.')) {
        ++k;
        while (k < n && isDigit(t[k])) ++k;
      }
      if (k < n && (t[k] == 'e' || t[k] == 'E')) {
        // The exponent is looked at through m and taken only if a digit follows. "1e-6" is one
        // number, while "2em" gives the number 2 and then the word "em".
        size_t m = k + 1;
        if (m < n && (t[m] == '+' || t[m] == '-')) ++m;
        if (m < n && isDigit(t[m])) {
          k = m;
          while (k < n && isDigit(t[k])) ++k;
        }
      }
      fill(i, k, TokNumber);
      i = k;
      continue;
    }
    if (isWordStart(c)) {
      size_t k = i;
      while (k < n && isWordChar(t[k])) ++k;
      // Only the lookup uses the folded copy; fill works with positions in the text.
      std::string w = im.key(std::string(t.substr(i, k - i)));
      /* hyphenated block words: "end-if" */
      if (k + 1 < n && t[k] == '-' && isWordStart(t[k + 1])) {
        // The longer form is tried before the plain word, since otherwise "end" would be consumed
        // alone. If the whole of it is no block word, as in "a-b", nothing is consumed and "a" is
        // lexed by itself, with "-" left for the operators.
        size_t m = k + 1;
        while (m < n && isWordChar(t[m])) ++m;
        std::string h = im.key(std::string(t.substr(i, m - i)));
        if (im.blockWords.count(h)) { fill(i, m, TokBlockWord); i = m; continue; }
      }
      /* two-word entries: "initializations from", "not in" */
      size_t m = k;
      while (m < n && (t[m] == ' ' || t[m] == '\t')) ++m;
      // Blanks and tabs between the words count as one blank, so "not   in" finds the entry "not
      // in". A line end is not crossed. Just one following word is tried, so an entry of three
      // words would never match.
      if (m > k && m < n && isWordStart(t[m]) && im.longestPhrase > 1) {
        size_t e = m;
        while (e < n && isWordChar(t[e])) ++e;
        std::string phrase = w + " " + im.key(std::string(t.substr(m, e - m)));
        if (im.blockWords.count(phrase)) { fill(i, e, TokBlockWord); i = e; continue; }
        if (im.wordOps.count(phrase)) { fill(i, e, TokOperator); i = e; continue; }
      }
      // The order of these tests settles words found in several lists: "case" is both a keyword
      // and a block word, and is shown as a block word. A word in no list stays text.
      TokenClass cls = TokText;
      if (im.blockWords.count(w)) cls = TokBlockWord;
      else if (im.wordOps.count(w)) cls = TokOperator;
      else if (im.keywords.count(w)) cls = TokKeyword;
      else if (im.keywords2.count(w)) cls = TokLibrary;
      fill(i, k, cls);
      i = k;
      continue;
    }
    size_t len = 0;
    // Stops at the first match, which is the longest because of the sort in the constructor.
    for (auto &op : im.symbolOps)
      if (im.startsWith(t, i, op)) { len = op.size(); break; }
    if (len) { fill(i, i + len, TokOperator); i += len; continue; }
    // Blanks, line ends and unknown bytes keep the TokText set at the start; advancing here is
    // what guarantees that the loop ends.
    ++i;
  }
  return LexNormal;
}

const TokenLook &tokenLook(TokenClass k) {
  // Indexed by TokenClass, so the rows must stay in the order of that enum. A class added without
  // a row at the end would be zero-filled, that is, plain black like text.
  static const TokenLook looks[TokClassCount] = {
      {0, 0, 0, false},     // text
      {0, 0, 255, false},   // keywords
      {0, 128, 128, false}, // catalogue symbols
      {128, 0, 0, false},   // operators
      {0, 128, 0, false},   // comments
      {128, 0, 128, false}, // strings
      {160, 80, 0, false},  // numbers
      {0, 0, 255, true},    // block words
  };
  // A value outside the table gets the look of text instead of reading past the array.
  return looks[k < TokClassCount ? k : TokText];
}

} // namespace qen
