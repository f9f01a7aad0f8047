/*
** The About box: the IDE's, the runtime's and the optimizer's version texts
** gathered at start-up, the physical memory, the module search path and the
** runtime library's directory, and the language modules' copyright texts.
*/
#ifndef QEN_WX_ABOUT_H
#define QEN_WX_ABOUT_H

#include <string>

class wxWindow;

namespace qen {

struct AboutTexts {
  std::string versionText, runtimeVersion, optimizerVersion, copyrights;
};

void runAboutBox(wxWindow *parent, const AboutTexts &texts);

} // namespace qen

#endif
