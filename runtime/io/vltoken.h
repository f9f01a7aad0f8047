/*
 * The tokenizer: readers of the tokens of the language's lexical syntax on
 * the current input stream of a run (identifiers and keywords, quoted or
 * bare strings, numbers, symbols with the two-character operators) and the
 * line skip. Each reader starts on the current character, consumes exactly
 * its token and leaves the stream on the first character after it; none
 * skips white space or comments.
 *
 * Also here: the character-class table vlctype shared by the whole runtime.
 * It is exported as data; its exported address is its first entry, the one
 * for the byte value -128, so that both signed characters and unsigned
 * bytes find their entry (use VLCTYPE(c), or vlctypes[c]).
 */
#ifndef VORLA_VLTOKEN_H
#define VORLA_VLTOKEN_H

#include <stddef.h>

#include "rt_export.h"
#include "vldico.h"

typedef struct TRNMcontext TRNMcontext;

/* ---- Character classes ------------------------------------------------- */
#define VLC_ALPHA 0x01  /* A-Z, a-z */
#define VLC_DIGIT 0x02  /* 0-9 */
#define VLC_XDIGIT 0x04 /* 0-9, A-F, a-f */
#define VLC_SPACE 0x08  /* tab, LF, VT, FF, CR, space */
#define VLC_ALNUM 0x10  /* A-Z, a-z, 0-9 */
#define VLC_PRINT 0x20  /* space, visible ASCII but " ' \, and 0x80-0xFE */
#define VLC_WORD 0x40   /* letters, digits, + - . _ */

#define VLCTYPE_SIZE 384
VL_DATA const unsigned char vlctype[VLCTYPE_SIZE];
/* The entry of index 0: valid for indexes -128 to 255. */
#define vlctypes (vlctype + 128)
#define VLCTYPE(c) (vlctypes[(int)(c)])

/* ---- Token codes ------------------------------------------------------- */
#define VLT_EOF 0
#define VLT_NOTOKEN 258
#define VLT_NEWLINE 259
#define VLT_GE 270     /* >= */
#define VLT_EQEQ 271   /* == */
#define VLT_LE 272     /* <= */
#define VLT_NE 273     /* <> */
#define VLT_ASSIGN 283 /* := */
#define VLT_PLUSEQ 284 /* += */
#define VLT_MINUSEQ 285 /* -= */
#define VLT_SCOPE 288  /* :: */
#define VLT_IDENT 290
#define VLT_INTEGER 291
#define VLT_REAL 292
#define VLT_STRING 293
#define VLT_WIDECHAR 999 /* a character of code point 192 or more */

/* ---- Readers (all on the current input stream of ctx) ------------------ */
/* An identifier interned at level: 290, or the code of a keyword entry
 * (level -256); 258 on failure. Level -1 is taken as 0: the token's text
 * does not outlive the call. */
VL_API int vlread_ident(TRNMcontext *ctx, dico *d, htentry **entry, int level);
/* A quoted string or a bare word interned at level: 293; 258 on failure.
 * With level -258 the entry is null for a text not in the dictionary. */
VL_API int vlread_string(TRNMcontext *ctx, dico *d, htentry **entry, int level);
/* A number: 291 (value in *ival), 292 (value in *rval), 258 when there is
 * none (*ival 1 when the input held only a full stop, else 0). */
VL_API int vlread_number(TRNMcontext *ctx, int *ival, double *rval, int quiet);
/* One symbol: its code in *code; the result is the same code, or 999 with
 * the code point in *code for characters of code point 192 or more. */
VL_API int vlread_symbol(TRNMcontext *ctx, int *code);
/* Drops the characters up to the next LF (left unread) or the end. */
VL_API void vlskipline(TRNMcontext *ctx);

/* ---- Located messages -------------------------------------------------- */
/* The location text of a message about a place of a stream (" at line %d
 * of `%s'" with the line that ended when the column is 0, else " at
 * (%d,%d) of `%s'"), printed between the message's number and its text. */
void vllocation_text(char *where, size_t size, const char *name, int line, int column);
/* A message of the runtime's table located at the current input's place;
 * nothing on a silent stream. */
void vlinputerror(TRNMcontext *ctx, int code, ...);

#endif
