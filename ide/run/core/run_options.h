/*
** The run options: how the IDE watches a model run (progress graphs, pauses,
** matrix views, the trees) and the model parameters of the next run. The
** run-options dialog edits them, the run function and the optimizer
** callbacks read them, and the project file keeps them in its "options"
** element, one child per option with a "value" attribute.
*/
#ifndef QEN_RUN_RUN_OPTIONS_H
#define QEN_RUN_RUN_OPTIONS_H

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "settings.h"

namespace qen {

/* The options the dialog edits and the project keeps (switches are 0/1). */
struct RunOptionValues {
  int drawSimplex = 1, pauseSimplex = 0, drawMip = 1, drawBarrier = 1;
  int pauseBarrier = 0, pauseMip = 0;
  std::string parameters;          /* at most kMaxParameters characters */
  int useParameters = 1;
  int showMatrix = 0, showPresolvedMatrix = 0;
  int drawTree = 1, enableHighlight = 1, manualTree = 0;
  int sketchMatrix = 1, thumbMatrix = 0;
  int cpNodeLimit = 100;           /* 0 to 1000 */
  int cpStoreDomains = 0, cpDrawTree = 1;

  static constexpr size_t kMaxParameters = 16384;
  static constexpr int kMaxCpNodeLimit = 1000;

  /* The project's option elements in their order: name and value text. */
  std::vector<std::pair<std::string, std::string>> toProject() const;
  /* Reads the elements a project holds; an unknown name, a value that is not
     a whole decimal number, a switch other than 0/1 or a node limit out of
     range is ignored (the option keeps its value); a parameters text is cut
     to kMaxParameters. */
  void fromProject(const std::vector<std::pair<std::string, std::string>> &elements);
};

struct RunOptions {
  RunOptionValues values;
  /* Set by others while runs go on, read when the dialog opens. */
  std::atomic<bool> highlightAvailable{true}, treeOptionsAvailable{true},
      cpOptionsAvailable{true};
};

/* The dialog's logic without its window. */
class RunOptionsDialogModel {
public:
  explicit RunOptionsDialogModel(RunOptionValues &values) : v_(values), edit_(values) {}

  /* Opening: an empty parameters text is filled from the loaded model's
     parameters (names except PROJECTDIR, "p1=,p2=") and cut to 1000
     characters; the enabled states follow the availability flags. */
  void open(const std::vector<std::string> *modelParameters, const RunOptions &avail);

  RunOptionValues &edit() { return edit_; }   /* the controls' values */
  bool parametersEditable() const { return edit_.useParameters != 0; }
  bool drawTreeEnabled() const { return drawTreeEnabled_; }
  bool highlightEnabled() const { return highlightEnabled_; }
  bool cpOptionsEnabled() const { return cpEnabled_; }
  /* the main frame's tree-highlighter control */
  bool frameHighlighterEnabled() const { return frameHighlighter_; }

  void clickUseParameters(bool ticked);
  void clickDrawTree(bool ticked);
  void clickEnableHighlight(bool ticked);
  /* Apply: false (the dialog stays open) when the node limit is outside
     0..1000; else the values become the options. Cancel keeps them. */
  bool apply();
  void cancel() {}

  /* The help pop-up's text of a control (empty for one without). */
  static std::string helpText(int control);
  /* The "Default PROJECTDIR: " label: its text, and whether it is enabled. */
  static std::string projectDirLabel(const std::string &projectDir, bool projectOpen);

private:
  RunOptionValues &v_;
  RunOptionValues edit_;
  bool drawTreeEnabled_ = true, highlightEnabled_ = true, cpEnabled_ = true;
  bool frameHighlighter_ = true, highlightAvailable_ = true;
};

/* "p1=,p2=" from the model's parameter names, PROJECTDIR left out (the comma
   after the last kept name stays when PROJECTDIR was the last), cut to 1000
   characters. */
std::string defaultParameterText(const std::vector<std::string> &names);

/* The twelve run options the IDE's settings record keeps from one start to
   the next (IDESettingsRecord::kRunOptionNames): copied into the record at
   close and back from a record read at start. */
void captureRunOptions(const RunOptionValues &values, IDESettingsRecord *record);
void applyRunOptions(const IDESettingsRecord &record, RunOptionValues *values);

} // namespace qen

#endif
