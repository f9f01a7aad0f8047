/*
** Deployment: the programs that run a model or optimise a matrix outside
** the IDE (C, and the Java, VBA, VB.NET and C# texts), the path literals
** they embed, the options dialog's logic, and saving a compiled model with
** debug information or with all names stripped.
**
** Linux forms: paths keep their case and only their extension changes
** (".vrl" to ".bim" for a model; a matrix file keeps its name, since the
** optimizer's reader takes the file as named); every quote mark and
** backslash of a path is escaped in the literal; lines end in "\n".
** The C programs compile against the installed headers (trnm_rt.h,
** trnnls.h, trns.h) without warnings, call the runtime's real shut-down and
** print only what they filled.
*/
#ifndef QEN_RUN_DEPLOY_CODEGEN_H
#define QEN_RUN_DEPLOY_CODEGEN_H

#include <string>

namespace qen {

/* The program codes of the wizard (8 has no generator). */
enum DeployProgram {
  DeployModelC = 1,
  DeployModelJava = 2,
  DeployModelVba = 3,
  DeployModelVbNet = 4,
  DeployModelCSharp = 5,
  DeployMatrixC = 6,
  DeployMatrixJava = 7,
  DeployMatrixVbNet = 9,
  DeployMatrixCSharp = 10,
};

/* What the code view shows for a program. */
struct DeployCode {
  std::string title;     /* the dialog's title */
  std::string code;      /* the program text */
  std::string language;  /* the editor's language: "C/C++", "Java", "Basic" */
  std::string buildLine; /* the sample build line */
  std::string filter;    /* the save filter, e.g. "C Files (*.c)" */
  std::string extension; /* the default extension, e.g. ".c" */
};

/* The program of a code for the candidate file (a model or a matrix file);
   an unknown code gives an empty record. */
DeployCode generateDeployCode(int program, const std::string &candidatePath);

/* The path the programs embed: for a model its compiled model (the
   extension ".vrl", in any case, replaced by ".bim"), for a matrix the
   file itself. */
std::string deployModelTarget(const std::string &modelPath);

/* String literals of a text (UTF-8) in the languages: C (bytes of 128 or
   more and control bytes as "\xHH", the literal split where a hex digit
   follows), Java and C# ("\uHHHH" for what is not printable ASCII), Basic
   ("(" + quoted runs and " & ChrW(&HHHHH)" + ")"). Quote marks and
   backslashes are escaped in every language ('"' doubled in Basic). */
std::string quoteCString(const std::string &text);
std::string quoteJavaString(const std::string &text);
std::string quoteBasicString(const std::string &text);

/* The options dialog "Deployment". */
class DeployOptionsModel {
public:
  static const char *const kNoFile; /* "(no file selected)" */

  enum Kind { None, Model, Matrix };
  enum Radio {
    BimDebug = 1000, BimStripped = 1001,
    ModelC = 1002, ModelJava = 1003, ModelVba = 1004, ModelVbNet = 1008, ModelCSharp = 1010,
    MatrixC = 1005, MatrixJava = 1006, MatrixVbNet = 1009, MatrixCSharp = 1011,
  };

  /* The candidate's kind by its extension, the texts, the enabled radios
     and buttons and the ticked radio. */
  void open(const std::string &candidate);

  Kind kind = None;
  std::string candidate, heading, question;
  int ticked = 0; /* the ticked radio id, 0 when none */
  bool saveBimEnabled = false, nextEnabled = false;

  bool radioEnabled(int radio) const;
  /* a radio is ticked: a BIM radio enables "Save .BIM file..." and disables
     "Next >", a language radio the opposite */
  void tick(int radio);
  /* the program code "Next >" opens, 0 when none */
  int nextProgram() const;
  /* the initial file name of "Save .BIM file...": the candidate's name
     with its extension ".vrl" replaced by ".bim" */
  std::string bimFileName() const;
};

/* The deployment candidate: the active document, else the last matrix file
   the matrix optimisation's command was given (it notes the active
   document when that is a matrix, ".lp", ".mat" or ".mps" in any case),
   else kNoFile. */
class DeployCandidate {
public:
  void noteMatrixCommand(const std::string &activeFile);
  std::string candidate(const std::string &activeFile) const;

private:
  std::string lastMatrix_;
};
/* The process's one record (the frame's commands share it). */
DeployCandidate &deployCandidate();

/* Compiles source into target with debug information ("g", comment
   "Compiled in QEN, debug version") or with all names stripped ("s",
   "Compiled in QEN, secured version"), through a temporary file beside
   the target that replaces it only when the compile succeeded; a target
   that is the source itself is refused. Gives the error box's text, empty
   on success. A secured file that the signature module's settings let be
   neither signed nor encrypted, or only one of them, is saved all the same;
   *note (when given) then receives the compiler's word on what it lacks
   (empty otherwise). */
std::string saveCompiledModel(const std::string &source, const std::string &target, bool stripped,
                              std::string *note = nullptr);

} // namespace qen

#endif
