// Token classes of the Vorla and Special1 languages on a table of snippets, and the
// languages chosen by a file's extension.
#include <gtest/gtest.h>

#include "extension_languages.h"
#include "lexer.h"

using namespace qen;

// One letter per class: . text, K keyword, L library, o operator, c comment,
// s string, n number, B block word.
static std::string classes(const Lexer &lx, const std::string &text, int state = LexNormal,
                           int *end = nullptr) {
  // classify writes one class byte for each byte of text, so the result string lines up with the
  // snippet character by character.
  std::vector<unsigned char> out;
  int e = lx.classify(text, state, out);
  if (end) *end = e;
  // The position in this string is the numeric token class: 0 gives '.', 1 gives 'K', 7 gives 'B'.
  // A change in the order of the token classes has to be made here too, or the tables below
  // compare the wrong letters.
  static const char letters[] = ".KLocsnB";
  std::string s;
  for (unsigned char c : out) s += letters[c];
  return s;
}

TEST(Lexer, VorlaSnippets) {
  // Both names are in the library list, yet getsol is expected as K and maxtime as L: a word that
  // is also a keyword stays a keyword.
  Lexer lx(vorlaLanguage("getsol\nmaxtime\n"));
  // In "1..10" the first dot must not be read as a decimal point; the expected "noonn" makes both
  // dots operators between two numbers.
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
  // The state returned for one line is the start state of the next. Begun inside a comment, ":="
  // and "1" lose their own classes.
  EXPECT_EQ(classes(lx, "still := 1", LexInComment, &end), "cccccccccc");
  EXPECT_EQ(end, LexInComment);
  // The six characters up to and including ")" belong to the comment; the blank and y after it are
  // plain again.
  EXPECT_EQ(classes(lx, "end !) y", LexInComment, &end), "cccccc..");
  EXPECT_EQ(end, LexNormal);
  // a whole range at once gives the same classes as line by line
  EXPECT_EQ(classes(lx, "a(!\nb\n!)c\n", LexNormal, &end), ".ccccccc..");
  EXPECT_EQ(end, LexNormal);
  // The opening takes the first "!" and the closing the second, so the shortest closed comment has
  // four characters.
  EXPECT_EQ(classes(lx, "(!!)", LexNormal, &end), "cccc");
  EXPECT_EQ(end, LexNormal);
  EXPECT_EQ(classes(lx, "(!)", LexNormal, &end), "ccc");  // "!)" needs its own "!"
  EXPECT_EQ(end, LexInComment);
}

TEST(Lexer, Special1IsCaseInsensitiveWithParenComments) {
  // The names are given in capitals but match "maxtime" and "MipRelStop" as well, and they come
  // out as K, not as L.
  Lexer lx(special1Language("MAXTIME\nMIPRELSTOP\n"));
  struct Case { const char *text, *want; } cases[] = {
      {"maxtime=5, MipRelStop=0.1", "KKKKKKK.n..KKKKKKKKKK.nnn"},
      {"(note) threadsettings", "cccccc.KKKKKKKKKKKKKK"},
      {"-1", "on"},
  };
  for (auto &c : cases) EXPECT_EQ(classes(lx, c.text), c.want) << c.text;
}

TEST(ExtensionLanguages, ChosenByExtensionAndColouredByTheirRules) {
  struct Case { const char *path; const char *language; } cases[] = {
      {"/w/a.c", "C/C++"},   {"/w/a.CPP", "C/C++"},  {"/w/a.h", "C/C++"},   {"/w/a.cxx", "C/C++"},
      {"/w/f.bas", "Basic"}, {"/w/f.FRM", "Basic"},  {"/w/J.java", "Java"}, {"/w/p.pas", "Pascal"},
      {"/w/i.html", "HTML"}, {"/w/d.xml", "XML"},    {"/w/d.dtd", "XML"},
      {"/w/m.vrl", ""},      {"/w/t.txt", ""},       {"/w/c.d/noext", ""},  {"/w/i.htm", ""},
  };
  for (auto &c : cases) {
    // A negative index means that no language belongs to the extension, which the table writes as
    // "". The dot in "/w/c.d/noext" is part of a directory and gives no extension.
    int k = extensionLanguageOf(c.path);
    EXPECT_EQ(k < 0 ? std::string() : extensionLanguages()[size_t(k)].name, c.language) << c.path;
  }
  // The index is used unchecked here, so this helper may only be given paths whose extension has a
  // language.
  auto of = [](const char *path) { return Lexer(extensionLanguages()[size_t(extensionLanguageOf(path))]); };
  EXPECT_EQ(classes(of("a.cpp"), "int x; // y"), "KKK..o.cccc");
  // The backslash keeps the inner quote from ending the string: all six characters of "a\"b" are
  // s, and only the semicolon is an operator.
  EXPECT_EQ(classes(of("a.cpp"), "s = \"a\\\"b\";"), "..o.sssssso");
  EXPECT_EQ(classes(of("a.bas"), "DIM x ' y"), "KKK...ccc");  // without case
  EXPECT_EQ(classes(of("a.pas"), "begin {x} end"), "KKKKK.ccc.KKK");
  // The "<" of a tag is an operator, but the one that begins "<!--" already belongs to the
  // comment, which runs through "-->".
  EXPECT_EQ(classes(of("a.xml"), "<a x=\"1\"><!-- c -->"), "o...osssocccccccccc");
}
