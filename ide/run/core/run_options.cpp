/*
** The run options, their project elements and the run-options dialog's logic.
*/
#include "run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qen {

namespace {

// Ties each run option to its project element through one table, and holds the dialog's rules for
// editing a copy of the options. toProject and fromProject both walk kFields, so an option added
// there is written and read without further code. The settings record goes through the same two
// functions and so gets the same checks. The dialog model works on edit_ from open on, and only
// apply copies it to the real options.
enum Kind { Switch, Count, Text };

// One option: its element name, how its value is checked, and the int member that holds it. num is
// null for the Text entry, so kind must be tested before num is used.
struct Field {
  const char *key;
  Kind kind;
  int RunOptionValues::*num;
};

/* The project's order of the option elements. */
const Field kFields[] = {
    {"drawsimplex", Switch, &RunOptionValues::drawSimplex},
    {"ifpause", Switch, &RunOptionValues::pauseSimplex},
    {"drawmip", Switch, &RunOptionValues::drawMip},
    {"drawbar", Switch, &RunOptionValues::drawBarrier},
    {"ifpausebar", Switch, &RunOptionValues::pauseBarrier},
    {"ifpausemip", Switch, &RunOptionValues::pauseMip},
    {"parameters", Text, nullptr},
    {"useparameters", Switch, &RunOptionValues::useParameters},
    {"ifshowmatrix", Switch, &RunOptionValues::showMatrix},
    {"ifshowpresmatrix", Switch, &RunOptionValues::showPresolvedMatrix},
    {"drawbb", Switch, &RunOptionValues::drawTree},
    {"enablehighlight", Switch, &RunOptionValues::enableHighlight},
    {"ifmanualtree", Switch, &RunOptionValues::manualTree},
    {"ifsketchmatrix", Switch, &RunOptionValues::sketchMatrix},
    {"ifthumbmatrix", Switch, &RunOptionValues::thumbMatrix},
    {"cpnodelimit", Count, &RunOptionValues::cpNodeLimit},
    {"cpstoredomains", Switch, &RunOptionValues::cpStoreDomains},
    {"cpdrawtree", Switch, &RunOptionValues::cpDrawTree},
};

// Accepts a decimal number that fills the whole text, apart from the leading white space and sign
// strtol allows: "12" passes, "12x" and "" do not. On false *out is left unset, so callers must
// test the result first.
bool readInt(const std::string &s, int *out) {
  if (s.empty()) return false;
  // strtol sets errno on overflow but does not reset it on success, so an old error would make a
  // good number fail.
  errno = 0;
  char *end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // The explicit bounds matter where long is wider than int: 2147483648 fits such a long but is
  // refused here. The lower bound is written as a subtraction because 2147483648 itself may not
  // fit a long.
  if (errno || *end || end == s.c_str() || v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

} // namespace

std::vector<std::pair<std::string, std::string>> RunOptionValues::toProject() const {
  std::vector<std::pair<std::string, std::string>> out;
  // The order of kFields is the order of the elements in the project.
  for (const Field &f : kFields)
    out.emplace_back(f.key, f.kind == Text ? parameters : std::to_string(this->*f.num));
  return out;
}

// Options without an element keep their value, and when a name comes twice the later valid value
// wins.
void RunOptionValues::fromProject(
    const std::vector<std::pair<std::string, std::string>> &elements) {
  for (const auto &e : elements) {
    for (const Field &f : kFields) {
      if (e.first != f.key) continue;
      if (f.kind == Text) {
        parameters = e.second.substr(0, kMaxParameters);
      } else {
        int v;
        // This break, like the two below, leaves the search for this element with the member
        // unchanged; "2" for a switch therefore keeps the old 0 or 1.
        if (!readInt(e.second, &v)) break;
        if (f.kind == Switch && v != 0 && v != 1) break;
        if (f.kind == Count && (v < 0 || v > kMaxCpNodeLimit)) break;
        this->*f.num = v;
      }
      break;
    }
  }
}

std::string defaultParameterText(const std::vector<std::string> &names) {
  std::string out;
  // The comma depends on the place in names and not on what was kept: {"A", "PROJECTDIR", "B"}
  // gives "A=,B=".
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "PROJECTDIR") continue;
    out += names[i] + "=";
    if (i + 1 < names.size()) out += ",";
  }
  return out.substr(0, 1000);
}

void RunOptionsDialogModel::open(const std::vector<std::string> *modelParameters,
                                 const RunOptions &avail) {
  // Starts from the current options each time, which drops edits left from a dialog that was
  // cancelled.
  edit_ = v_;
  if (edit_.parameters.empty() && modelParameters)
    edit_.parameters = defaultParameterText(*modelParameters);
  edit_.parameters = edit_.parameters.substr(0, 1000);
  highlightAvailable_ = avail.highlightAvailable;
  drawTreeEnabled_ = highlightEnabled_ = true;
  frameHighlighter_ = true;
  // Highlighting needs the drawn tree, so without it the option is switched off as well as its
  // control.
  if (!edit_.drawTree) {
    edit_.enableHighlight = 0;
    highlightEnabled_ = false;
    frameHighlighter_ = false;
  }
  // The availability flags come after the defaults above and can only disable controls; the option
  // values stay as they are.
  if (!avail.treeOptionsAvailable) drawTreeEnabled_ = highlightEnabled_ = false;
  cpEnabled_ = avail.cpOptionsAvailable;
  if (!highlightAvailable_) highlightEnabled_ = false;
}

void RunOptionsDialogModel::clickUseParameters(bool ticked) { edit_.useParameters = ticked; }

// Unticking also clears the highlight option. Ticking again enables its control but does not bring
// the old value back.
void RunOptionsDialogModel::clickDrawTree(bool ticked) {
  edit_.drawTree = ticked;
  if (ticked) {
    highlightEnabled_ = true;
  } else {
    edit_.enableHighlight = 0;
    highlightEnabled_ = false;
    frameHighlighter_ = false;
  }
}

void RunOptionsDialogModel::clickEnableHighlight(bool ticked) {
  edit_.enableHighlight = ticked;
  frameHighlighter_ = ticked;
}

bool RunOptionsDialogModel::apply() {
  // Checked before anything is copied, so a refused limit such as 1001 leaves the options
  // untouched.
  if (edit_.cpNodeLimit < 0 || edit_.cpNodeLimit > RunOptionValues::kMaxCpNodeLimit)
    return false;
  edit_.parameters = edit_.parameters.substr(0, RunOptionValues::kMaxParameters);
  v_ = edit_;
  return true;
}

// The numbers are the dialog's control ids; they must match the ids the window passes in.
std::string RunOptionsDialogModel::helpText(int control) {
  switch (control) {
  case 1: return "Apply the current settings.";
  case 2: return "Cancel changes made to the current settings.";
  case 1047: return "Pause at every log entry during the Simplex algorithm. Log entries are produced periodically during the course of the Simplex algorithm; their frequency is controlled by the \"vltrns\" parameter TRNS_LPLOG.";
  case 1048: return "Graph the progress of the Simplex algorithm. The sampling frequency is determined by the \"vltrns\" parameter TRNS_LPLOG.";
  case 1051: return "Pause at every log entry during the global search for integer solutions. The frequency with which log entries are generated during the global search is controlled by the \"vltrns\" parameter TRNS_MIPLOG.";
  case 1052: return "Graph the progress of the global search for integer solutions. The sampling frequency is determined by the \"vltrns\" parameter TRNS_MIPLOG.";
  case 1053: return "Type the new values for parameters. Any number of parameters may be omitted: only those specified will modify the default parameter values.";
  case 1054: return "Construct and display the evolution of the branch and bound tree during the MIP search.";
  case 1055: return "Allows searching for a particular variable name in the branch and bound tree.";
  case 1057: return "Pause at every iteration during the Newton barrier algorithm.";
  case 1058: return "Graph the progress of the Newton barrier algorithm.";
  case 1059: return "After a problem is loaded in the Optimizer, its matrix can be examined. Select this option to pause the optimizer and examine the matrix.";
  case 1060: return "After a problem is 'presolved' by the Optimizer, the matrix will most likely have changed. Select this option to examine the presolved matrix.";
  case 1066: return "If the Vorla model has declared one or more parameters, they can be overriden. Select this option and then specify the parameter values to be used during the execution.";
  case 1115: return "Produce progress graphs for the following.";
  case 1116: return "Pause when one of the conditions below is met.";
  case 1348: return "Enable sketch, column and row views of matrix. A copy of the matrix is made, potentially doubling memory consumption!";
  default: return std::string();
  }
}

std::string RunOptionsDialogModel::projectDirLabel(const std::string &projectDir,
                                                   bool projectOpen) {
  std::string s = "Default PROJECTDIR: ";
  if (projectOpen) s += projectDir;
  return s;
}

// Matches by name, so the record's order of options may differ from that of kFields. A record name
// that toProject does not deliver leaves its slot as it was.
void captureRunOptions(const RunOptionValues &values, IDESettingsRecord *record) {
  for (const auto &e : values.toProject())
    for (int i = 0; i < 12; ++i)
      if (e.first == IDESettingsRecord::kRunOptionNames[i]) record->setRunOption(i, std::atoi(e.second.c_str()));
}

void applyRunOptions(const IDESettingsRecord &record, RunOptionValues *values) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (int i = 0; i < 12; ++i)
    kept.emplace_back(IDESettingsRecord::kRunOptionNames[i], std::to_string(record.runOption(i)));
  values->fromProject(kept);   /* a value other than 0 or 1 is ignored */
}

} // namespace qen
