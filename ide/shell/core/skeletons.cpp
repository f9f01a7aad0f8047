/*
 * Produces the starting text of new files and splices event-handler procedures into existing model
 * text. For a new file, newFileAction sorts the path by its extension, and modelTemplate supplies
 * the text for the model case. For a handler, findSkeletonPlace locates the procedure or the
 * closing "end-model", and insertProcedureSkeleton uses that place to put procedureSkeleton's text
 * over the "end-model". The functions work on their arguments alone and share no state, so they
 * can be called in any order.
 */
#include "skeletons.h"

#include <algorithm>
#include <cctype>

namespace qen {

const char *const kCreateNewFileTarget = "-- Create a new file --";
const char *const kEndModelMissingText =
    "\"end-model\" not found. Is this a valid Vorla model file?";

std::string modelTemplate(NewFileKind kind, const std::string &encodingName) {
  std::string t = "!@encoding " + encodingName;
  // Every kind other than GuiApplication, Form included, gets the longer starter model. Both texts
  // open with "\r\n" because the encoding line has no line end of its own.
  if (kind == NewFileKind::GuiApplication)
    return t + "\r\nmodel ModelName\r\nuses \"vltad\"\r\n\r\n\r\nend-model\r\n";
  return t + "\r\n"
             "model ModelName\r\n"
             "uses \"vltrns\"; !gain access to the Tarnel-Optimizer solver\r\n"
             "\r\n"
             "!optional parameters section\r\n"
             "parameters\r\n"
             "!  SAMPLEPARAM1='c:\\test\\'\r\n"
             "!  SAMPLEPARAM2=false\r\n"
             "   PROJECTDIR='' ! for when file is added to project\r\n"
             "end-parameters\r\n"
             "\r\n"
             "!sample declarations section\r\n"
             "declarations\r\n"
             "! ...\r\n"
             "  Objective:linctr\r\n"
             "end-declarations\r\n"
             "\r\n"
             "if PROJECTDIR <> '' then\r\n"
             "  setparam('workdir', PROJECTDIR)\r\n"
             "  writeln(\"Project directory: \" + PROJECTDIR)\r\n"
             "end-if\r\n"
             "\r\n"
             "writeln(\"Begin running model\")\r\n"
             "!...\r\n"
             "writeln(\"End running model\")\r\n"
             "\r\n"
             "end-model\r\n";
}

// The skeleton closes with its own "end-model" because it is written over the model's existing
// one; without it the model would lose its last line.
std::string procedureSkeleton(const std::string &name) {
  return "procedure " + name +
         "\r\n   !Insert your code here.\r\n   writeln(\"Not yet implemented.\")\r\n"
         "end-procedure\r\n\r\nend-model\r\n";
}

std::string newFileDefaultExtension(NewFileKind kind) {
  return kind == NewFileKind::Form ? ".rsc" : ".vrl";
}

std::vector<std::pair<std::string, std::string>> newFileFilters(NewFileKind kind) {
  if (kind == NewFileKind::Form)
    return {{"Resource Files (*.rsc)", "*.rsc"}, {"All Files (*.*)", "*.*"}};
  return {{"Vorla Files (*.vrl)", "*.vrl"},     {"Data Files (*.dat)", "*.dat"},
          {"Text Files (*.txt)", "*.txt"},      {"MPS Files (*.mps)", "*.mps"},
          {"MAT Files (*.mat)", "*.mat"},       {"LP Files (*.lp)", "*.lp"},
          {"Resource Files (*.rsc)", "*.rsc"}, {"All Files (*.*)", "*.*"}};
}

static std::string lower(std::string s) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
  // One byte gives one byte, so an offset found in the lowered copy also holds in the original
  // text.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

NewFileAction newFileAction(const std::string &path) {
  /* only the extension is compared without case: the path itself keeps its
     case, since on this file system another case names another file */
  std::string l = lower(path);
  // The size test comes first because size() is unsigned: for "a.c", 3 - 4 would wrap and compare
  // would throw.
  if (l.size() >= 4 && l.compare(l.size() - 4, 4, ".vrl") == 0) return NewFileAction::ModelTemplate;
  if (l.size() >= 4 && l.compare(l.size() - 4, 4, ".rsc") == 0) return NewFileAction::FormEditor;
  return NewFileAction::Empty;
}

SkeletonPlace findSkeletonPlace(const std::string &text, const std::string &name) {
  SkeletonPlace p;
  const std::string l = lower(text);
  size_t at = l.find(lower("procedure " + name));
  // An empty name would match any "procedure ", so it falls through to the "end-model" search,
  // which overwrites the offset.
  if (at != std::string::npos && !name.empty()) {
    p.exists = p.found = true;
    p.offset = at;
  } else if ((at = l.find("end-model")) != std::string::npos) {
    p.found = true;
    p.offset = at;
    p.length = 9;
  }
  // Only '\n' is counted, so "\r\n" is one line end: in "model M\r\nend-model" the offset is 9 and
  // the line is 1.
  if (p.found)
    p.line = static_cast<int>(std::count(text.begin(), text.begin() + p.offset, '\n'));
  return p;
}

std::string insertProcedureSkeleton(const std::string &text, const std::string &name,
                                    SkeletonPlace *place) {
  SkeletonPlace p = findSkeletonPlace(text, name);
  // Filled before the early return, so the caller can tell an existing procedure from a missing
  // "end-model" when the text comes back unchanged.
  if (place) *place = p;
  if (!p.found || p.exists) return text;
  std::string out = text;
  out.replace(p.offset, p.length, procedureSkeleton(name));
  return out;
}

} // namespace qen
