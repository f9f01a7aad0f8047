/*
 * The spelling table of the token kinds and the keyword look-up. One table
 * serves both: the keyword range of vf_tokkind is in the same order as the
 * spellings below, so a keyword's kind is K_FIRST plus its index.
 */
#include <string.h>

#include "tokens.h"

// Turns token kinds into text for messages and words into token kinds for the lexer. The block
// closers must stay together at the end and begin with `end-', because vf_closer compares what
// follows those four characters.
static const char *const spellings[T_NKINDS] = {
    "end of file", "identifier", "integer", "real", "string", "invalid input",
    "(", ")", "[", "]", "{", "}",
    ",", ";", ":", ".", "..", "|",
    ":=", "+=", "-=", "::",
    "+", "-", "*", "/", "^",
    "=", "<>", "<", ">", "<=", ">=",
    "and", "array", "as", "boolean", "break", "case",
    "declarations", "div", "do", "dynamic", "elif", "else", "evaluation",
    "false", "forall", "forward", "from", "function", "if", "in", "include",
    "initializations", "integer", "inter",
    "is_binary", "is_continuous", "is_free", "is_integer", "is_partint",
    "is_semcont", "is_semint", "is_sos1", "is_sos2",
    "linctr", "list", "mod", "model", "mpvar", "next", "not", "of",
    "options", "or", "package", "parameters", "procedure", "prod", "public",
    "range", "real", "record", "repeat", "requirements", "set", "string", "sum", "then", "to", "true",
    "union", "until", "uses", "while", "with",
    "end-model", "end-declarations", "end-parameters", "end-procedure",
    "end-function", "end-if", "end-case", "end-do", "end-record",
    "end-initializations", "end-package", "end-requirements",
};

const char *vf_token_spelling(int kind)
{
    if (kind < 0 || kind >= T_NKINDS)
        return "?";
    return spellings[kind];
}

// The word need not end in a zero byte, so lengths are compared first; memcmp then stays within
// both texts.
static int word_is(const char *s, int n, const char *w)
{
    return (int)strlen(w) == n && memcmp(s, w, n) == 0;
}

int vf_keyword(const char *s, int n)
{
    // The length test comes first, so an empty word is never read.
    if (n < 2 || s[0] < 'a' || s[0] > 'z')
        return T_IDENT;
    // The table holds one spelling per kind, so the variant with s is matched by hand and messages
    // show the one with z.
    if (word_is(s, n, "initialisations"))
        return K_INITIALIZATIONS;
    // Stops before the closers, which are found through vf_closer.
    for (int k = K_FIRST; k < K_END_MODEL; k++)
        if (word_is(s, n, spellings[k]))
            return k;
    return T_IDENT;
}

// Takes the word after `end-': `if' gives the kind of `end-if'. T_EOF means that no closer
// matches.
int vf_closer(const char *word, int n)
{
    if (word_is(word, n, "initialisations"))
        return K_END_INITIALIZATIONS;
    for (int k = K_END_MODEL; k <= K_LAST; k++)
        if (word_is(word, n, spellings[k] + 4))
            return k;
    return T_EOF;
}
