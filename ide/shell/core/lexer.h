/*
** Token classes of the editor languages.
**
** The editor control colours text through a container lexer: the wx side
** asks this file for the class of every character of a range and maps each
** class to one of its styles. A language is the record the application
** registers at start-up (keywords, operators, comment and block words); the
** lexer is the same for every language and carries one state across lines
** (inside a multi-line comment or not), so a range can start at any line
** whose starting state is known.
*/
#ifndef QEN_CORE_LEXER_H
#define QEN_CORE_LEXER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qen {

/* One byte per class: the index into the settings' font-style record. */
enum TokenClass : unsigned char {
  TokText = 0,     /* identifiers, blanks, anything unclassified */
  TokKeyword = 1,  /* the first keyword list */
  TokLibrary = 2,  /* the second keyword list (catalogue symbols) */
  TokOperator = 3, /* operators, also the word operators (mod, and, not in, ...) */
  TokComment = 4,  /* single-line and multi-line comments */
  TokString = 5,   /* string literals, with their delimiters */
  TokNumber = 6,   /* numeric literals */
  TokBlockWord = 7,/* block-opening and block-closing words */
  TokClassCount = 8
};

/* How the editor shows a class: its colour and weight (also what the HTML
   export writes, so both agree). */
struct TokenLook {
  unsigned char red, green, blue;
  bool bold;
};
const TokenLook &tokenLook(TokenClass k);

/* The lexer's state at a line boundary. */
enum LexState { LexNormal = 0, LexInComment = 1 };

/* A language as registered with the editor: every list is entries each followed by "\n". */
struct LanguageDef {
  std::string name;
  bool caseSensitive = true;
  std::string keywords, keywords2, operators, lineComment, commentStart, commentEnd;
  std::string blockOpen, blockClose, stringDelims;
  char escape = 0;     /* 0: none */
  std::string rawStringDelims; /* delimiters whose strings take no escape */
  char terminator = 0; /* 0: none */
};

/* The lists of the "Vorla" language as the application registers them. */
extern const char *const kVorlaKeywords, *const kVorlaOperators, *const kVorlaBlockOpen,
    *const kVorlaBlockClose;
/* The "Vorla" language; keys2 is the catalogue's second keyword list text. */
LanguageDef vorlaLanguage(const std::string &keys2);
/* The "Special1" language of the optimizer-control text fields; names: one per line. */
LanguageDef special1Language(const std::string &controlNames);

class Lexer {
public:
  explicit Lexer(const LanguageDef &lang);
  /* Classifies text (which may hold several lines) starting in state; fills one class
     per byte into out (resized to text.size()) and returns the state at its end. */
  int classify(std::string_view text, int state, std::vector<unsigned char> &out) const;

private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

} // namespace qen

#endif
