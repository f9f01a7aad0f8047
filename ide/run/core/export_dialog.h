/*
** The export of the loaded model's problem to a matrix file: the options
** the writer takes by the chosen format, the check that the name chosen as
** the objective is a scalar linear constraint of the model, and the file
** dialog's filter by format.
*/
#ifndef QEN_RUN_EXPORT_DIALOG_H
#define QEN_RUN_EXPORT_DIALOG_H

#include <string>
#include <vector>

struct TRNMmodel;

namespace qen {

enum ExportFormat { ExportLpMin = 0, ExportLpMax = 1, ExportMps = 2 };

/* "" LP minimisation, "p" LP maximisation, "m" MPS; "s" appended to
   scramble the names */
std::string exportOptions(int format, bool scramble);
/* the identifier kind bits of the model: a scalar (0x1000 under 0x1f000)
   linear constraint (element type 6 in the low 12 bits) */
inline bool isScalarLinearConstraint(int kindBits) {
  return (kindBits & 0x1f000) == 0x1000 && (kindBits & 0xfff) == 6;
}
const char *exportFilter(const std::string &options);
const char *exportDefaultExtension(const std::string &options);

/* Writes the loaded model's problem: options by format and scramble, the
   objective looked up in the model (a scalar linear constraint), the file
   written by the runtime. Empty when written, else the message to show. */
std::string exportModelProblem(TRNMmodel *model, int format, bool scramble, const std::string &objective,
                               const std::string &path);

/* the name is a scalar linear constraint of the model */
bool isObjectiveConstraint(TRNMmodel *model, const std::string &name);
/* the model's scalar linear constraints, the candidates for the objective */
std::vector<std::string> linearConstraintNames(TRNMmodel *model);

extern const char *const kExportNoModel;
extern const char *const kExportBadObjective;
extern const char *const kExportFailed;

} // namespace qen

#endif
