/*
 * The document builder: turns parser events into nodes of a document,
 * gathering and merging character data, recording the white space before
 * each node in its vspace and hspace, and stopping the parse when an
 * operation fails. Shared by XML loading and JSON loading (which works
 * without a parser).
 */
#ifndef VORLA_VLXML_BUILD_H
#define VORLA_VLXML_BUILD_H

#include <expat.h>

#include "vlxml.h"

/* The second parser of a load that checks what the first does not parse:
 * the replacement texts of internal entities, which loading keeps as
 * references (data nodes). It starts when the document declares such an
 * entity, with the bytes read so far (the prolog, kept until the root
 * element starts), or from the start when it is wanted before the first
 * piece, and then reads every piece before the first parser does. */
typedef struct xmlcheck {
    XML_Parser parser; /* null until an internal entity is declared */
    int wanted;        /* an internal general entity was declared (or set from the start) */
    int in_root;       /* the root element started: no more prolog bytes kept */
    char *prolog;
    int cap, len;
    long long fed;     /* bytes the check parser was given */
    int failed;        /* the check failed (or could not be made) */
} xmlcheck;

/* A name of the load and its interned word (see intern_name). */
typedef struct xmlname {
    const char *at;
    const char *word;
} xmlname;

typedef struct xmlbuilder {
    TRNMcontext *ctx;
    xmlctx *xc;
    xmldoc *doc;
    XML_Parser parser;    /* null without a parser */
    uint16_t pend_spaces;
    uint8_t pend_breaks;
    int pend_kind;        /* 255 none, or 1 to 4 */
    char *buf;
    int cap, len;
    int *stack;
    int stack_cap, top;
    int error;
    struct xmlcheck *check; /* loading: the check of entity texts, or null */
    xmlname *names;         /* names met, by the parser's address; made at the first */
} xmlbuilder;

#define PEND_NONE 255

void xb_init(xmlbuilder *b, TRNMcontext *ctx, xmlctx *xc, xmldoc *d, XML_Parser p);
void xb_done(xmlbuilder *b);
void xb_stop(xmlbuilder *b);
int xb_open(xmlbuilder *b, const char *name, const char **atts); /* 0 ok */
int xb_open_attrs(xmlbuilder *b, const char *name, int natts, const char *const *names,
                  const char *const *values, const int *lens);
/* The same with interned names (the element's may be null) and value
 * texts whose references the call takes, dropped when it fails. */
int xb_open_texts(xmlbuilder *b, const char *name, int natts, const char *const *names,
                  void *const *texts);
void xb_close(xmlbuilder *b);
void xb_chars(xmlbuilder *b, int kind, const char *s, int len);
/* A node of the kind holding the len bytes at s whole, after what is
 * pending: the builder without a parser (JSON's scalars), which neither
 * gathers nor trims white space. */
void xb_text(xmlbuilder *b, int kind, const char *s, int len);
void xb_comment(xmlbuilder *b, const char *s);
void xb_cdata_start(xmlbuilder *b);
void xb_cdata_end(xmlbuilder *b);
void xb_pinst(xmlbuilder *b, const char *target, const char *data);
void xb_decl(xmlbuilder *b, const char *version, const char *encoding, int standalone);
void xb_flush(xmlbuilder *b);

void xml_sethandlers(XML_Parser p); /* the loader's handlers */

/* The check's view of the first parser's events: markup that no other
 * handler takes (an entity declaration in it wants the check) and the
 * start of the root element (no entity is declared after it). */
void xml_check_markup(xmlcheck *c, const char *s, int len);
void xml_check_root(xmlcheck *c);
/* The check parser when it refused the document (a plain parser's error
 * in an entity's replacement text), else null. */
XML_Parser xml_check_refusal(const xmlcheck *c);
void xml_check_done(xmlcheck *c);

/* Input of both parsers: reads the stream into the parser, the first
 * piece only up to its first '>' (at most XML_FIRST_PIECE bytes) so that
 * the declaration's encoding is known before the rest is read, then
 * pieces of the given size; with a check, the check parser reads the
 * same pieces and reading stops once it refuses one. 0 when every piece
 * was accepted, 1 when the parser or the check refused one, 2 when no
 * buffer could be had. Loading reads in large pieces (fewer calls into
 * the parser and the stream); `xmlparse` keeps the small pieces it has
 * always read. */
#define XML_FIRST_PIECE 2048
#define XML_LOAD_PIECE 65536
#define XML_EVENT_PIECE 2048
int xml_feed(TRNMcontext *ctx, XML_Parser p, xmlcheck *check, int piece);

/* The unknown-encoding handler of both parsers: a declared encoding that
 * the parser does not know itself is decoded through the text library
 * (single-byte and multi-byte code pages); data is the run context. */
int xml_unknown_encoding(void *data, const XML_Char *name, XML_Encoding *info);

#endif
