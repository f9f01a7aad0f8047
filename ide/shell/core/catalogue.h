/*
** The IDE context's symbol catalogue: every symbol the editor's keyword
** colouring, tooltips and completion know, built once at start-up from the
** built-in descriptions and from every module the runtime can load.
**
** Also the compiler-message list that the process-wide error stream fills
** (a module that fails to load reports through it; the catalogue takes
** those messages as the module's load errors).
*/
#ifndef QEN_CORE_CATALOGUE_H
#define QEN_CORE_CATALOGUE_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qen {

/* Messages written to the process-wide error stream, one per line. */
class CompilerMessages {
public:
  static CompilerMessages &instance();
  /* the stream name that directs the error stream here ("cb:0x.../b") */
  static std::string streamName();
  size_t count();
  /* the messages from index from on, removed from the list */
  std::vector<std::string> takeFrom(size_t from);
  std::vector<std::string> takeAll() { return takeFrom(0); }
  /* the callback stream's write function */
  static int write(void *model, void *info, const char *text, int len);

private:
  std::mutex lock_;
  std::vector<std::string> lines_;
  std::string partial_;
};

/* Parameter and result texts of a routine from its signature and result type word. */
void buildSignatureText(const std::string &sig, int rtype, std::string *params,
                        std::string *result);
/* The text of one type code of a signature at pos (pos is moved past it). */
void appendTypeText(const std::string &sig, size_t &pos, std::string &out);
std::string typeCodeName(int code);

struct Catalogue {
  std::vector<std::string> moduleNames;                  /* modules preloaded */
  std::map<std::string, std::string> symbolDescriptions; /* symbol -> description lines */
  std::map<std::string, std::string> moduleLoadErrors;   /* module -> its messages */
  std::map<std::string, std::string> moduleCopyrights;   /* module -> copyright text */

  /* the built-in description text: lines "!name#description#description" */
  void loadBuiltinDescriptions(const std::string &text);
  /* preloads every module: the drawing module first, then every "*.dso" of the
     runtime's module path; false when the path could not be had */
  bool buildModuleCatalogue(const std::string &drawingModule = "vlqen");
  /* the names (without ".dso") of the modules in each directory of a module
     path, a list per directory in the path's order, each in directory order */
  static std::vector<std::vector<std::string>> modulesByDirectory(const std::string &dsoPath);
  /* the modules a path lists, in catalogue order (drawing module first) */
  static std::vector<std::string> moduleFiles(const std::string &dsoPath,
                                              const std::string &drawingModule);
  /* "%s.dso    %s" per copyright, separated by blank lines */
  std::string moduleCopyrightsText() const;
  /* the editor's second keyword list */
  std::string secondKeywordList() const;
};

/* The built-in description text of the Vorla symbols. */
extern const char *const kBuiltinDescriptions;

} // namespace qen

#endif
