/*
** The content of the entities pane: the tree "Entities", in sections
** (the model, parameters, constants, primitives by shape, subroutines,
** user-defined types, problems with their decision variables and
** constraints by shape), and the flat name list "A --> Z". Built from the
** model information of the loaded model; GUI thread only.
*/
#ifndef QEN_VIEWS_ENTITY_TREE_H
#define QEN_VIEWS_ENTITY_TREE_H

#include <functional>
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
  std::vector<EntityNode> children;
  const EntityNode *child(const std::string &text) const;
};

struct EntityTree {
  std::vector<EntityNode> items; /* the top-level items in order */
  std::vector<std::string> names; /* the name list, sorted ascending */
};

/* Whether an identifier of the loaded model has something to show: a scalar
   always, an array an existing entry, a set a type and an element, a list
   an element. */
bool entityPresent(TRNMmodel *model, const std::string &name, InfoShape shape);

/* Fills the tree and the name list. imageOf gives an identifier's picture
   (the identifier-kind rule of the symbol tips). Only the main problem's
   decision variables and constraints are listed (every one present in the
   model: the runtime gives no column or row of a variable or constraint
   in a problem), and they and the other sections' names (not the
   parameters') enter the name list. */
EntityTree buildEntityTree(TRNMmodel *model, const ModelInformation &info,
                           const std::string &modelName,
                           const std::function<int(const std::string &)> &imageOf);

} // namespace qen

#endif
