/*
 * vltad_browser: the browser control's messages (what a page posts, split
 * into named values), its hook on the control made by a window, and its
 * language functions.
 */
#ifndef VORLA_VLTAD_BROWSER_H
#define VORLA_VLTAD_BROWSER_H

#include <map>
#include <string>

#include "trnm_ni.h"

struct CGUIContext;
struct CGUINode;

/* A posted value decoded: "+" is a blank, "%" with two hexadecimal digits
 * the byte of that value; a "%" without them is dropped. */
std::string tad_browser_decode(const std::string &s);
/* The message of posted bytes ("&" become line feeds) and its values by
 * name (the text before a line's first "=", the empty name without one);
 * a name posted twice keeps its first value. */
void tad_browser_parse(const std::string &postdata, std::string *message,
                       std::map<std::string, std::string> *values);

/* The window made the object's browser: it starts hearing navigations and
 * shows the object's address, if it has one. */
void tad_browser_attach(CGUIContext *gui, CGUINode *obj);

int tad_browsergoto(TRNMcontext *ctx, void *libctx);
int tad_browsergetmessage(TRNMcontext *ctx, void *libctx);
int tad_browsergetvalue(TRNMcontext *ctx, void *libctx);

#endif
