/*
** Readers of the compiler's information lines (the identifier block that
** the information option prints between "DICO_START" and "DICO_END"; the
** line format is defined in compiler/README.md).
**
** Two readers share the lines: the compile's, which keeps for each array
** the names of its index sets (the value browser's column titles), and the
** editor analysis's, which keeps a description per identifier, the record
** types with their field names and the record type of each record-valued
** identifier. Both take lines without their line end; a line of no known
** form is ignored, never an error.
*/
#ifndef QEN_RUN_MODEL_INFO_H
#define QEN_RUN_MODEL_INFO_H

#include <map>
#include <string>
#include <vector>

namespace qen {

/* Array name -> the names of its index sets in index order; an index set
   without a name of its own (its name holds "@") is an empty name. */
struct IdentifierInfo {
  std::map<std::string, std::vector<std::string>> arrays;
  void clear() { arrays.clear(); }
  /* the names recorded for an array, none for a name not recorded */
  std::vector<std::string> indexSets(const std::string &array) const {
    auto it = arrays.find(array);
    return it == arrays.end() ? std::vector<std::string>() : it->second;
  }
};

/* The compile's reader: fed the error stream's lines of an information
   compile, it reads only the lines between "DICO_START" and "DICO_END". */
class IdentifierBlockReader {
public:
  explicit IdentifierBlockReader(IdentifierInfo &info) : info_(info) {}
  /* one line without its line end */
  void feedLine(const std::string &line);
  bool inBlock() const { return inBlock_; }

private:
  void arrayLine(const std::string &rest);
  IdentifierInfo &info_;
  bool inBlock_ = false;
};

/* Whether the editor analysis keeps a line of the information compile:
   every line but those that begin with 'M' or 'I' and the two markers. */
bool keepInfoLine(const std::string &line);

/* The editor analysis's reading of the information lines. */
struct ModelAnalysis {
  static const char *const kUncomputed; /* "!@#": description not made yet */
  std::map<std::string, std::string> symbols;   /* name -> description or kUncomputed */
  std::map<std::string, std::vector<std::string>> recordFields; /* type -> sorted field names */
  std::map<std::string, std::string> identRecordTypes; /* identifier -> record type */

  void clear();
  /* rebuilds the three maps from the kept lines (with or without line ends) */
  void read(const std::vector<std::string> &infoLines);
};

/* The description of a subroutine line's remainder: "procedure p(A: integer)"
   or "function f(A: integer, B: real):string". */
std::string subroutineDescription(const std::string &name, const std::string &signature,
                                  const std::string &resultType);

} // namespace qen

#endif
