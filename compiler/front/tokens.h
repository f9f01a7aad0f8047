/*
 * Token kinds of the Vorla language and the keyword table. The lexer turns
 * source text into these; the parser and the tree dumper use the spellings
 * (vf_token_spelling) to name tokens in messages and dumps. Keywords are
 * lower case only; the block closers `end-if', `end-do', ... are single
 * tokens.
 */
#ifndef VORLA_FRONT_TOKENS_H
#define VORLA_FRONT_TOKENS_H

enum vf_tokkind {
    T_EOF = 0,
    T_IDENT, T_INT, T_REAL, T_STRING,
    T_ERROR,        /* where the lexer dropped bad input (already reported) */
    /* punctuation and operators */
    T_LPAR, T_RPAR, T_LBRACK, T_RBRACK, T_LBRACE, T_RBRACE,
    T_COMMA, T_SEMI, T_COLON, T_DOT, T_DOTDOT, T_BAR,
    T_ASSIGN, T_PLUSEQ, T_MINUSEQ, T_DCOLON,
    T_PLUS, T_MINUS, T_STAR, T_SLASH, T_CARET,
    T_EQ, T_NE, T_LT, T_GT, T_LE, T_GE,
    /* keywords: K_FIRST .. K_LAST, in the order of the keyword table */
    K_FIRST,
    K_AND = K_FIRST, K_ARRAY, K_AS, K_BOOLEAN, K_BREAK, K_CASE,
    K_DECLARATIONS, K_DIV, K_DO, K_DYNAMIC, K_ELIF, K_ELSE, K_EVALUATION,
    K_FALSE, K_FORALL, K_FORWARD, K_FROM, K_FUNCTION, K_IF, K_IN, K_INCLUDE,
    K_INITIALIZATIONS, K_INTEGER, K_INTER,
    K_IS_BINARY, K_IS_CONTINUOUS, K_IS_FREE, K_IS_INTEGER, K_IS_PARTINT,
    K_IS_SEMCONT, K_IS_SEMINT, K_IS_SOS1, K_IS_SOS2,
    K_LINCTR, K_LIST, K_MOD, K_MODEL, K_MPVAR, K_NEXT, K_NOT, K_OF,
    K_OPTIONS, K_OR, K_PACKAGE, K_PARAMETERS, K_PROCEDURE, K_PROD, K_PUBLIC,
    K_RANGE, K_REAL, K_RECORD, K_REPEAT, K_REQUIREMENTS, K_SET, K_STRING, K_SUM, K_THEN, K_TO, K_TRUE,
    K_UNION, K_UNTIL, K_USES, K_WHILE, K_WITH,
    /* block closers */
    K_END_MODEL, K_END_DECLARATIONS, K_END_PARAMETERS, K_END_PROCEDURE,
    K_END_FUNCTION, K_END_IF, K_END_CASE, K_END_DO, K_END_RECORD,
    K_END_INITIALIZATIONS, K_END_PACKAGE, K_END_REQUIREMENTS,
    K_LAST = K_END_REQUIREMENTS,
    T_NKINDS
};

/* Spelling of a token kind ("end-if", ":=", "identifier", ...). */
const char *vf_token_spelling(int kind);

/* Keyword kind of the word s[0..n), or T_IDENT when it is no keyword.
   "initialisations" is the same keyword as "initializations". */
int vf_keyword(const char *s, int n);

/* Kind of the closer "end-" + word, or T_EOF when word names no block. */
int vf_closer(const char *word, int n);

#endif
