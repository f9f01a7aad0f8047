// Token classes of the Vorla and Special1 languages on a table of snippets.
#include <gtest/gtest.h>

#include "lexer.h"

using namespace qen;

// One letter per class: . text, K keyword, L library, o operator, c comment,
// s string, n number, B block word.
static std::string classes(const Lexer &lx, const std::string &text, int state = LexNormal,
                           int *end = nullptr) {
  std::vector<unsigned char> out;
  int e = lx.classify(text, state, out);
  if (end) *end = e;
  static const char letters[] = ".KLocsnB";
  std::string s;
  for (unsigned char c : out) s += letters[c];
  return s;
}

TEST(Lexer, VorlaSnippets) {
  Lexer lx(vorlaLanguage("getsol\nmaxtime\n"));
  struct Case { const char *text, *want; } cases[] = {
      {"uses \"vltrns\"", "KKKK.ssssssss"},
      {"x := 12.5e-3", "..oo.nnnnnnn"},
      {"forall(i in 1..10) do", "KKKKKKo..oo.noonno.BB"},
      {"end-do", "BBBBBB"},
      {"END-DO", "BBBBBB"},
      {"end-dox", "...o..."},   // not a block word: "end", "-", "dox"
      {"! comment := 1", "cccccccccccccc"},
      {"x(! in !)y", ".cccccccc."},
      {"'c:\\t\\' + \"a\\\"b\"", "sssssss.o.ssssss"},
      {"\"open", "sssss"},       // unterminated: to the end of the line
      {"'op\nx", "sss.."},
      {"initializations from \"f\"", "BBBBBBBBBBBBBBBBBBBB.sss"},
      {"a not in S", "..oooooo.."},
      {"a mod 3 div b", "..ooo.n.ooo.."},
      {"maxtime(x)", "LLLLLLLo.o"}, {"getsol(x)", "KKKKKKo.o"},
      {".5 + 1e6 + 2E+3", "nn.o.nnn.o.nnnn"},
      {"x2 _a1", "......"},
      {"IF x THEN", "BB...KKKK"},
      {"If", ".."},              // case sensitive
      {"declarations x: real end-declarations",
       "BBBBBBBBBBBB....KKKK.BBBBBBBBBBBBBBBB"},
      {"a<=b<>c", ".oo.oo."},
      {"{1}", "ono"},
  };
  for (auto &c : cases) EXPECT_EQ(classes(lx, c.text), c.want) << c.text;
}

TEST(Lexer, MultiLineCommentStateCrossesLines) {
  Lexer lx(vorlaLanguage(""));
  int end = -1;
  EXPECT_EQ(classes(lx, "x (! open", LexNormal, &end), "..ccccccc");
  EXPECT_EQ(end, LexInComment);
  EXPECT_EQ(classes(lx, "still := 1", LexInComment, &end), "cccccccccc");
  EXPECT_EQ(end, LexInComment);
  EXPECT_EQ(classes(lx, "end !) y", LexInComment, &end), "cccccc..");
  EXPECT_EQ(end, LexNormal);
  // a whole range at once gives the same classes as line by line
  EXPECT_EQ(classes(lx, "a(!\nb\n!)c\n", LexNormal, &end), ".ccccccc..");
  EXPECT_EQ(end, LexNormal);
  EXPECT_EQ(classes(lx, "(!!)", LexNormal, &end), "cccc");
  EXPECT_EQ(end, LexNormal);
  EXPECT_EQ(classes(lx, "(!)", LexNormal, &end), "ccc");  // "!)" needs its own "!"
  EXPECT_EQ(end, LexInComment);
}

TEST(Lexer, Special1IsCaseInsensitiveWithParenComments) {
  Lexer lx(special1Language("MAXTIME\nMIPRELSTOP\n"));
  struct Case { const char *text, *want; } cases[] = {
      {"maxtime=5, MipRelStop=0.1", "KKKKKKK.n..KKKKKKKKKK.nnn"},
      {"(note) threadsettings", "cccccc.KKKKKKKKKKKKKK"},
      {"-1", "on"},
  };
  for (auto &c : cases) EXPECT_EQ(classes(lx, c.text), c.want) << c.text;
}
