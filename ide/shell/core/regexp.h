/*
** The IDE's own regular-expression engine: a pattern is compiled into a
** compact node program that a backtracking matcher runs over a zero-terminated
** text. Byte-oriented and case-sensitive. Metacharacters: ^ $ . [ ] ( ) | ? + * \
**
** Program: nodes of three bytes (operation code, then a signed 16-bit
** little-endian offset to the next node of the chain, 0 for none; BACK points
** backwards), EXACTLY/ANYOF/ANYBUT followed by a zero-terminated operand.
**
** The matcher is guarded: one Exec visits at most stepLimit(text length)
** nodes and nests at most kDepthLimit calls; past either it stops, returns -1
** and gaveUp() tells that the answer is "unknown", not "no match".
*/
#ifndef QEN_CORE_REGEXP_H
#define QEN_CORE_REGEXP_H

#include <cstddef>
#include <string>
#include <vector>

namespace qen {

class RegExp {
public:
  enum Op : unsigned char {
    END = 0, BOL = 1, EOL = 2, ANY = 3, ANYOF = 4, ANYBUT = 5, BRANCH = 6, BACK = 7,
    EXACTLY = 8, NOTHING = 9, STAR = 10, PLUS = 11, OPEN = 20, CLOSE = 30
  };
  static const int kSubexp = 10;          /* 0: whole match, 1..9: groups */
  static const int kMaxProgram = 32767;   /* offsets are signed 16-bit */
  static const int kDepthLimit = 20000;   /* nested matcher calls (~128 bytes each) */
  /* node visits allowed to one Exec over a text of n bytes */
  static size_t stepLimit(size_t n) { return (size_t(1) << 24) + 64 * n; }

  RegExp();
  ~RegExp();
  RegExp(const RegExp &) = delete;
  RegExp &operator=(const RegExp &) = delete;

  /* this object on success; null on a syntax error, a null pattern or a program
     over kMaxProgram bytes (the object then holds no program) */
  RegExp *Compile(const char *pattern);
  /* offset of the leftmost match, or -1 (no match, null text, no program, or the
     matcher gave up). From byte `from` on, matches start at or after it ("^"
     still matches only at the text's start); -1 when from is past the
     terminating zero. */
  int Exec(const char *text, size_t from = 0);
  /* end minus start of the whole match, 0 when there is no match start */
  int GetMatchLength() const;

  bool compiled() const { return program_ != nullptr; }
  bool gaveUp() const { return gaveUp_; }
  /* offsets from the text's start of group i (0: whole match); -1 when unset */
  int start(int i) const { return i >= 0 && i < kSubexp ? startp_[i] : -1; }
  int end(int i) const { return i >= 0 && i < kSubexp ? endp_[i] : -1; }
  /* the copy of the last match ("" when none) */
  const char *match() const { return match_ ? match_ : ""; }

  /* the compiled program (for inspection) */
  const unsigned char *program() const { return program_; }
  int programSize() const { return size_; }
  int firstChar() const { return (unsigned char)regstart_; }
  bool anchored() const { return anchored_; }
  const char *mustContain() const { return must_; }   /* null when none */
  int mustLength() const { return mustLen_; }

private:
  struct Parser;
  bool tryAt(const char *s);
  bool matchChain(int node, int depth);
  size_t repeat(int node);
  int next(int node) const;

  unsigned char *program_ = nullptr;
  int size_ = 0;
  char regstart_ = 0;
  bool anchored_ = false;
  const char *must_ = nullptr;  /* points into program_ */
  int mustLen_ = 0;
  int startp_[kSubexp], endp_[kSubexp];
  const char *bol_ = nullptr;    /* start of the text being matched */
  const char *input_ = nullptr;  /* current input position */
  char *match_ = nullptr;
  size_t steps_ = 0, stepBudget_ = 0;
  bool gaveUp_ = false;
};

/* Find and replace with a pattern over an editor's text (bytes; a text holding a
   NUL byte is searched up to it). */
struct TextMatch {
  size_t start = 0, length = 0;
};
enum class RegexSearch { Found, NotFound, BadPattern, GaveUp };
/* forward: the first match starting at or after `from`; backward: the last one
   starting before `from`. With wrap, the rest of the text is searched next (the part
   before `from` going forward, the part from `from` on going backward). */
RegexSearch findRegex(const std::string &text, const std::string &pattern, size_t from,
                      bool forward, bool wrap, TextMatch &found);
/* Every match, left to right and not overlapping; after an empty match the next
   search starts one byte further. Empty unless the result is Found. */
RegexSearch findAllRegex(const std::string &text, const std::string &pattern,
                         std::vector<TextMatch> &matches);

} // namespace qen

#endif
