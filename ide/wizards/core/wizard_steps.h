/*
** The model wizard's twelve steps without their windows: each page's state
** (the choices its controls hold) and the model text it generates into the
** preview, plus the frame's part (step list, captions, what a wizard
** command opens). Texts use CR LF line ends, as the preview shows them.
*/
#ifndef QEN_WIZARDS_WIZARD_STEPS_H
#define QEN_WIZARDS_WIZARD_STEPS_H

#include <functional>
#include <string>
#include <vector>

#include "model_analysis.h"

namespace qen {
namespace wiz {

/* ---- the frame */

extern const char *const kWizardCaption;    /* "Vorla assistant / scratch pad" */
extern const char *const kNoStepCaption;    /* "Select a wizard from the list" */
extern const char *const kReadOnlyInsertText; /* "Could not insert. File in editor is read-only." */
const std::vector<std::string> &stepListTexts(); /* "1.Name & Type" ... "12.Complete models" */
/* the group box caption of a step (1-12; 0 or less: none selected) */
std::string stepCaption(int step);
/* the step a wizard menu command opens: 33001-33012 their step, 33000 step
   1, 33085 no step (0); -1 for any other command */
int stepOfCommand(int command);
/* whether the wizard commands are enabled: not while a model executes
   (the optimizer alone running, as for matrix optimisation, is no model run) */
bool wizardCommandEnabled(bool executing, bool optimizerRunning);

/* The wizard's shared state: step 1's terminator and the analysis. */
struct WizardContext {
  std::string terminator; /* ";" while step 1 requires explicit termination */
  WizardModelInfo info;
};

/* ---- step 1: name and type; step 2: parameters */

enum class ModelType { LP, MIP, QP, MIQP, SLP, SP, CP, None };

struct Step1State {
  std::string name = "ModelName";
  ModelType type = ModelType::MIP;
  bool graphing = true, odbc = true, explterm = false, noimplicit = true;
};
/* the modules a model of a type uses, in its "uses" order */
std::vector<std::string> modelTypeModules(ModelType t);
extern const char *const kGraphingModule, *const kOdbcModule; /* "vlqen", "vlodbc" */
/* the first of the modules that is not installed, "" when all are */
std::string firstMissingModule(const std::vector<std::string> &modules,
                               const std::function<bool(const std::string &)> &installed);
/* the note beside a choice whose module is not installed */
std::string notInstalledNote(const std::string &module);
/* the preview text; sets ctx.terminator */
std::string step1Text(const Step1State &s, WizardContext &ctx);
std::string encodingLine(); /* "!@encoding NAME\r\n" */
std::string step2Text();

/* ---- step 3: data input */

enum class DataSource { Manual, VorlaFile, TextFile, Database };
struct Step3State {
  int selected = -1; /* index into the data list (step3Items), -1 none */
  DataSource source = DataSource::Manual;
  /* texts dropped onto the data list since it was last filled, in the
     order they came; each is a list entry after the analysis's own */
  std::vector<std::string> dropped;
};
/* the data list's entries: the analysis's data identifiers, then the drops */
std::vector<std::string> step3Items(const Step3State &s, const WizardContext &ctx);
std::string step3Text(const Step3State &s, const WizardContext &ctx);

/* ---- steps 4 and 6: declarations */

enum class Structure { None, Scalar, Set, Array, DynamicArray };
enum class VarType { Continuous, Binary, Integer, Semicontinuous, PartialInteger, SemicontinuousInteger };
struct DeclarationState {
  std::string name;
  Structure structure = Structure::Array;
  std::vector<std::string> indexSets;
  bool isFree = false;                      /* step 4 */
  VarType varType = VarType::Continuous;    /* step 4 */
  /* the existing variable or constraint chosen: structure, name and index sets from it */
  void takeOver(const std::string &description, const WizardModelInfo &info);
};
struct Step4State : DeclarationState {
  Step4State() { name = "VariableName"; }
};
struct Step6State : DeclarationState {
  Step6State() { name = "ConstraintName"; }
};
/* the preview text; *line gets the one-line declaration of the "Preview" static */
std::string step4Text(const Step4State &s, std::string *line = nullptr);
std::string step6Text(const Step6State &s);

/* ---- step 5: objective; step 7: optimizer controls */

enum class Algorithm { Default, Primal, Dual, Barrier };
enum class Scope { Global, IgnoreGlobal, StopAfterLP, GlobalOnly };
struct Step5State {
  int selected = -1; /* index into the constraint list, -1 none */
  bool maximize = false;
  Algorithm algorithm = Algorithm::Default;
  Scope scope = Scope::Global;
};
std::string step5Text(const Step5State &s, const WizardContext &ctx);

struct Step7State {
  int category = 0;       /* -1 none */
  std::string parameter;  /* the control chosen, "" none */
  bool priority = false, force = false, upCost = false, downCost = false;
  std::string priorityText = "10", upCostText = "0", downCostText = "0";
  bool down = false;
};
std::string step7Text(const Step7State &s);

/* ---- step 8: text output; step 9: graphing */

enum class OutputTarget { StandardOutput, VorlaFile, RandomFile };
struct Step8State {
  int selected = -1; /* index into the identifier list */
  OutputTarget target = OutputTarget::StandardOutput;
  bool formatting = false, leftJustified = false;
  std::string minLength = "8", digits = "6";
};
std::string step8Text(const Step8State &s, const WizardContext &ctx);
/* whether "Use formatting" is enabled */
bool step8FormattingEnabled(const Step8State &s);

enum class Primitive { None, Point, Line, Arrow, Label, Rectangle, Ellipse };
enum class Sample { None, OneArray, TwoArrays };
struct Step9State {
  Primitive primitive = Primitive::None;
  bool predefined = true;
  std::string colourName = "Blue";
  std::string red = "255", green = "128", blue = "0";
  bool zoom = false, erase = false;
  Sample sample = Sample::TwoArrays;
  std::string oneArray, xArray, yArray; /* the drop-down lists' texts */
  /* step 9's show: the one-dimensional integer arrays of the model, the
     last one chosen in all three lists */
  void fillArrays(const WizardModelInfo &info, std::vector<std::string> *names);
};
struct GraphColour {
  std::string expression; /* QEN_BLUE, QEN_RGB(255,128,0) */
  int red = 0, green = 0, blue = 0;
};
GraphColour step9Colour(const Step9State &s);
/* where a colour track bar (0 to 255) stands for the text of its field:
   the text's integer value, held to the bar's range */
int step9TrackPosition(const std::string &fieldText);
std::string step9Text(const Step9State &s, const WizardContext &ctx);

/* ---- steps 10 and 11: programming and debugging */

const std::vector<std::string> &constructNames();  /* the eleven construct radios, in test order */
const std::vector<std::string> &callbackNames();   /* the fourteen callbacks, in list order */
struct Step10State {
  bool callbacks = false;
  int construct = 0; /* 0 forall ... 10 parameter passing */
  int callback = 5;  /* index into callbackNames(), -1 none ("Integer solution callback") */
};
std::string step10Text(const Step10State &s);
const std::vector<std::string> &debuggingNames(); /* the thirteen radios, 1000-1012 */
/* the text of radio 1000 + i */
std::string step11Text(int radio);

} // namespace wiz
} // namespace qen

#endif
