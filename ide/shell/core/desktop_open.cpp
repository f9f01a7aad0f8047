/*
** The online documentation's address and the desktop opener's arguments
** (see desktop_open.h).
*/
#include "desktop_open.h"

namespace qen {

const char *const kOpenProgram = "xdg-open";
/* an address of this system's own choosing */
const char *const kDocumentationWebSite = "https://www.vantortarnel.example/documentation/";

std::vector<std::string> openArguments(const std::string &program, const std::string &target) {
  return {program, target};
}

} // namespace qen
