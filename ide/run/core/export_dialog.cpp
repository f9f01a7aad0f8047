/*
 * Turns the export choices into an option string, and that string back into a file filter and
 * extension by looking for its 'm'. The objective's kind bits are tested when candidates are
 * listed and tested again just before writing, so a name that no longer fits is refused with a
 * message.
 */
#include "export_dialog.h"

#include <cstring>

#include "vlintrospect.h"

namespace qen {

const char *const kExportNoModel = "The model must run before exporting problem";
const char *const kExportBadObjective =
    "Linear constraint given as objective function does not exist.\n Could not export matrix.";
const char *const kExportFailed = "Could not export matrix file";

std::string exportOptions(int format, bool scramble) {
  std::string o = format == ExportLpMax ? "p" : format == ExportMps ? "m" : "";
  if (scramble) o += 's';
  return o;
}


// Without an 'm' the options count as LP, the empty string included; "s" and "ps" therefore give
// the LP filter and "ms" the MPS one.
const char *exportFilter(const std::string &o) {
  return o.find('m') == std::string::npos
             ? "LP files (*.lp)|*.lp|All Files (*.*)|*.*"
             : "MPS files(*.mps)|*.mps|MAT files (*.mat)|*.mat|All Files (*.*)|*.*";
}

const char *exportDefaultExtension(const std::string &o) {
  return o.find('m') == std::string::npos ? "" : ".mps";
}

bool isObjectiveConstraint(TRNMmodel *model, const std::string &name) {
  return model && isScalarLinearConstraint(TRNMfindident(model, name.c_str(), nullptr));
}

std::vector<std::string> linearConstraintNames(TRNMmodel *model) {
  std::vector<std::string> names;
  if (!model) return names;
  void *cursor = nullptr;
  // The cursor must start null and be kept between calls; a null name ends the walk.
  while (const char *name = TRNMgetnextident(model, &cursor))
    if (isScalarLinearConstraint(TRNMfindident(model, name, nullptr))) names.push_back(name);
  return names;
}

std::string exportModelProblem(TRNMmodel *model, int format, bool scramble, const std::string &objective,
                               const std::string &path) {
  if (!model) return kExportNoModel;
  std::string options = exportOptions(format, scramble);
  unsigned char cell[8] = {};
  int kind = TRNMfindident(model, objective.c_str(), cell);
  if (!isScalarLinearConstraint(kind)) return kExportBadObjective;
  void *obj = nullptr;
  static_assert(sizeof obj <= sizeof cell, "an identifier's value cell holds a reference");
  // Copying bytes avoids reading the char array through a pointer of another type; only the first
  // sizeof obj bytes count.
  std::memcpy(&obj, cell, sizeof obj);
  if (TRNMexportprob(model, options.c_str(), path.c_str(), obj) != 0) return kExportFailed;
  return std::string();
}

} // namespace qen
