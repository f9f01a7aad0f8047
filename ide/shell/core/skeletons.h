/*
** The texts of new files and the procedure skeletons: the starter model,
** the GUI-application model, the skeleton of an event-handler procedure
** and where it goes in a model's text; the save dialog's filters and the
** path a new file is saved under.
*/
#ifndef QEN_CORE_SKELETONS_H
#define QEN_CORE_SKELETONS_H

#include <string>
#include <vector>

namespace qen {

enum class NewFileKind { GuiApplication = -1, Model = 0, Form = 1 };

extern const char *const kCreateNewFileTarget; /* "-- Create a new file --" */
extern const char *const kEndModelMissingText;

/* The text a new ".vrl" file gets: the encoding line with the code page's
   name, then the starter model (or the GUI-application model). */
std::string modelTemplate(NewFileKind kind, const std::string &encodingName);
/* The skeleton that replaces "end-model" for a new procedure name. */
std::string procedureSkeleton(const std::string &name);

/* The save dialog of a new file: its default extension and its filter
   pairs (description, pattern). */
std::string newFileDefaultExtension(NewFileKind kind);
std::vector<std::pair<std::string, std::string>> newFileFilters(NewFileKind kind);
/* What the editor does with a new file by its extension (compared without
   case): ".vrl" gets a template, ".rsc" opens the form editor, others stay empty. */
enum class NewFileAction { ModelTemplate, FormEditor, Empty };
NewFileAction newFileAction(const std::string &path);

/* Where the skeleton goes in a model's text. */
struct SkeletonPlace {
  bool exists = false;   /* "procedure NAME" is already there: only go to it */
  bool found = false;    /* false: neither the procedure nor "end-model" */
  size_t offset = 0;     /* of "procedure NAME", or of the replaced "end-model" */
  size_t length = 0;     /* 0, or the length of "end-model" */
  int line = 0;          /* 0-based line of offset */
};
/* The first "procedure NAME", else the first "end-model", both searched
   without case from the start of the text. */
SkeletonPlace findSkeletonPlace(const std::string &text, const std::string &name);
/* The text with the skeleton in place; unchanged when the procedure exists
   or no "end-model" is found (*place tells which). */
std::string insertProcedureSkeleton(const std::string &text, const std::string &name,
                                    SkeletonPlace *place);

} // namespace qen

#endif
