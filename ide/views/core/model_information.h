/*
** The catalogue of the loaded model's identifiers that the entity tree
** shows: parameters, constants, data, decision variables and constraints
** (each by shape: scalars, arrays, sets, lists), subroutines, the model's
** types and its problems by name path; and the zero tolerance of every
** displayed value. Made anew for each loaded model; GUI thread only.
*/
#ifndef QEN_VIEWS_MODEL_INFORMATION_H
#define QEN_VIEWS_MODEL_INFORMATION_H

#include <map>
#include <string>
#include <vector>

#include "vlmodel.h"

namespace qen {

/* One identifier: the element type of its type word (-100 a parameter; a
   subroutine: 0 a procedure, else its result type) and its name. */
struct IdInfo {
  int code;
  std::string name;
  bool operator==(const IdInfo &o) const { return code == o.code && name == o.name; }
};

/* An item of a problem's name path: an integer or a text. Integers order
   before texts, then by value or by (case-sensitive) text. */
struct PathItem {
  bool isText = false;
  int number = 0;
  std::string text;
  bool operator<(const PathItem &o) const;
  bool operator==(const PathItem &o) const {
    return isText == o.isText && number == o.number && text == o.text;
  }
};
typedef std::vector<PathItem> NamePath; /* ordered item by item */

struct ProblemData {
  void *problem; /* the reference */
  int type;      /* its element type */
};

enum InfoGroup { GroupData = 0, GroupVariables = 1, GroupConstraints = 2 };
enum InfoShape { ShapeScalar = 0, ShapeArray = 1, ShapeSet = 2, ShapeList = 3 };

class ModelInformation {
public:
  /* Fills everything from the loaded model; the zero tolerance is the
     runtime's "zerotol" parameter (1e-13 when it cannot be read as a real). */
  void load(TRNMmodel *model);
  void collectProblems();
  InfoGroup groupOf(int type) const;

  double zeroTolerance = 1e-13;
  std::vector<IdInfo> parameters, constants, subroutines, types;
  std::vector<IdInfo> entities[3][4]; /* [InfoGroup][InfoShape] */
  std::map<NamePath, ProblemData> problems;

private:
  bool problemType(int elem) const;
  TRNMmodel *model_ = nullptr;
};

/* "name" or "name(i1,...)": integers "%d", texts in double quotes (a
   backslash before every double quote and backslash). */
std::string entityNameText(const NamePath &path);

} // namespace qen

#endif
