/*
** The C source of a native language module generated from the module
** wizard's description: the init entry, the module's tables of constants,
** functions, types and services, and skeletons of every function they name
** (type functions that only report that they are not implemented yet,
** subroutines that take their arguments from the stack and push a result).
** Lines end with CR LF.
**
** The text is written against this runtime's native interface
** (runtime/core/trnm_ni.h) and builds as it is with
** "cc -Wall -Wextra -Werror -shared -fPIC" into a loadable .dso.
*/
#ifndef QEN_WIZARDS_MODULE_SOURCE_H
#define QEN_WIZARDS_MODULE_SOURCE_H

#include <string>

#include "deploy_codegen.h"
#include "module_description.h"

namespace qen {
namespace wiz {

std::string generateModuleSource(const ModuleDescription &d);

/* The text of s inside a C string literal (quotes, backslashes, control
   characters and question marks escaped). */
std::string cStringText(const std::string &s);

extern const char *const kModuleSourceCaption; /* "Produce a Vorla module (.dso)" */

/* What run control's code preview shows for "View code...": the caption,
   the source, C colouring, the build line for the module's name and
   "Save As..." with "C Files (*.c)" and ".c". */
DeployCode moduleCodeView(const ModuleDescription &d);

} // namespace wiz
} // namespace qen

#endif
