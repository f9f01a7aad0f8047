/*
** The content of the entities pane: the tree "Entities", in sections
** (the model, parameters, constants, primitives by shape, subroutines,
** user-defined types, problems with their decision variables and
** constraints by shape), and the flat name list "A --> Z". Built from the
** model information of the loaded model; on the GUI thread, or as a
** snapshot on the model's own thread while it waits in the debugger.
*/
#ifndef QEN_VIEWS_ENTITY_TREE_H
#define QEN_VIEWS_ENTITY_TREE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model_information.h"

namespace qen {

/* Pictures of the entity image list used by the tree's labels. */
enum EntityImage {
  ImageSection = 26, ImageScalars = 27, ImageArrays = 28, ImageSets = 29, ImageLists = 30,
  ImageProcedure = 24, ImageNone = 1000
};

struct EntityNode {
  std::string text;
  int image = ImageNone;
  bool problem = false;       /* a problem item ("Main Problem" or a named one) */
  ProblemData data{nullptr, 0}; /* a named problem's reference and type */
  bool expanded = false;
  bool hasValue = false;      /* a snapshot's leaf: value holds its value text */
  std::string value;
  std::vector<EntityNode> children;
};

struct EntityTree {
  std::vector<EntityNode> items; /* the top-level items in order */
  std::vector<std::string> names; /* the name list, sorted ascending */
};

/* Whether an identifier of the loaded model has something to show: a scalar
   always, an array an existing entry, a set a type and an element, a list
   an element. */
bool entityPresent(TRNMmodel *model, const std::string &name, InfoShape shape);

/* Whether a decision variable (variable) or a constraint of the loaded
   model belongs to the current problem: it has a column (a row) there; an
   array, a set or a list when one of its entries or elements has one. */
bool inCurrentProblem(TRNMmodel *model, const std::string &name, InfoShape shape, bool variable);

/* Makes a problem current for as long as it lives (the main problem when
   the data names none), then the problem that was current before it (the
   main problem when none was made current): the value texts of a problem
   item's entities are read in their problem, and scopes nest. */
class ProblemScope {
public:
  ProblemScope(TRNMmodel *model, const ProblemData &data);
  ~ProblemScope();
  ProblemScope(const ProblemScope &) = delete;
  ProblemScope &operator=(const ProblemScope &) = delete;
  bool selected() const { return selected_; }

private:
  TRNMmodel *model_;
  ProblemData previous_{nullptr, 0};
  bool selected_ = false;
};

/* The model's problem that an optimisation solved: each named problem of
   the model information in its order made current (a ProblemScope) while
   the optimizer module's parameter "trns_problem" is read; the first whose
   text begins with the optimizer problem runProblem ("0x" and hex digits,
   up to the first blank) is it. None ({nullptr, 0}, the main problem) when
   runProblem is null or the master problem, there is no model, the
   optimizer module is not loaded or no problem matches. */
ProblemData findRunModelProblem(TRNMmodel *model, const ModelInformation &info, void *runProblem,
                                void *masterProblem);

/* The record of the problem made current is dropped (a model loaded anew
   has its main problem current). */
void forgetCurrentProblem();

/* Fills the tree and the name list. imageOf gives an identifier's picture
   (the identifier-kind rule of the symbol tips). Each problem, the main one
   first, is made current in turn and lists the decision variables and
   constraints that belong to it (inCurrentProblem); the main problem is
   current again afterwards. While the model runs (held by the debugger)
   no problem can be made current: the main problem, the runtime's
   selection then, lists its entities, the other problems none. The main problem's variables and constraints
   and the other sections' names (not the parameters') enter the name
   list. */
EntityTree buildEntityTree(TRNMmodel *model, const ModelInformation &info,
                           const std::string &modelName,
                           const std::function<int(const std::string &)> &imageOf);

/* The entities of a run stopped between two statements, with their values
   copied: the windows show them while the model waits, without reading
   the model. Taken on the thread that runs the model, before it waits. */
struct EntitySnapshot {
  EntityTree tree;        /* each leaf below a section with its value text */
  std::map<std::string, std::string> values; /* the value text of each listed name */
  std::map<std::string, int> nameImages;     /* the picture of each listed name */
};

/* Which values a snapshot takes: all of them (a model stopped between two
   statements), or only the model's own data of the basic types (integer,
   real, string, boolean: scalars, arrays, sets and lists of them), read
   without the solver module, while a search holds the problem. */
enum class SnapshotValues { All, DataOnly };

/* The tree of buildEntityTree with the Summary value text of every leaf
   that has a parent (that the choice of values takes), as a model stopped
   in the debugger gives it (with the model's zero tolerance), read in the
   problem of the nearest problem item above it; a named problem that
   cannot be made current (while the model runs) keeps its leaves without
   values. The main problem is current again afterwards. An empty snapshot
   without a model. */
EntitySnapshot takeEntitySnapshot(TRNMmodel *model, const std::string &modelName,
                                  const std::function<int(const std::string &)> &imageOf,
                                  SnapshotValues which = SnapshotValues::All);

} // namespace qen

#endif
