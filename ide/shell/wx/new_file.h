/*
** New files and procedure skeletons in the window layer: File > New names
** the file first (a save dialog), writes it with the template of its kind
** (a model file: the starter model) and opens it in an editor; a procedure
** skeleton goes into a model in place of its "end-model", or the caret goes
** to the procedure when the model already has it. The texts and the rules
** of where things go are the core's (skeletons.*).
*/
#ifndef QEN_WX_NEW_FILE_H
#define QEN_WX_NEW_FILE_H

#include <string>

#include "skeletons.h"

namespace qen {

class MainFrame;

/* The text written for a new file of a path: the template of a ".vrl"
   (the GUI-application one for that kind), else nothing; the line ends of
   this system. */
std::string newFileText(NewFileKind kind, const std::string &path);

/* File > New: false when the dialog was cancelled or the file could not be
   written (a box says why). */
bool newFile(MainFrame *frame, NewFileKind kind);

/* Adds the skeleton of procedure name to the model of path target, opened
   or brought forward first ("-- Create a new file --": a new
   GUI-application model); false with a box when the model has no
   "end-model". */
bool insertProcedureSkeleton(MainFrame *frame, const std::string &target, const std::string &name);

} // namespace qen

#endif
