/*
 * The two functions of the standard gettext interface that the text library
 * exports so that code written against that interface links against it:
 * bindtextdomain does nothing and gives null, dgettext gives its message.
 * They do not use the library's message domains. The declarations are kept
 * out of trnnls.h so that a file including the C library's <libintl.h> does
 * not see them twice; when that header is already included its own
 * declarations (of the same functions) stand.
 */
#ifndef VORLA_TNLS_GETTEXT_H
#define VORLA_TNLS_GETTEXT_H

#include "trnnls.h"

#ifndef _LIBINTL_H
TNLS_API char *bindtextdomain(const char *domainname, const char *dirname);
TNLS_API char *dgettext(const char *domainname, const char *msgid);
#endif

#endif
