/*
** The online documentation (command 32884, the navigation toolbar's "Go to
** documentation website..."): its address, opened by the desktop's opener,
** xdg-open (package xdg-utils), as an argument vector without a shell.
*/
#ifndef QEN_CORE_DESKTOP_OPEN_H
#define QEN_CORE_DESKTOP_OPEN_H

#include <string>
#include <vector>

namespace qen {

extern const char *const kOpenProgram;          /* "xdg-open" */
extern const char *const kDocumentationWebSite;  /* the documentation's address */

/* The opener's arguments: the program and what it opens. */
std::vector<std::string> openArguments(const std::string &program, const std::string &target);

} // namespace qen

#endif
