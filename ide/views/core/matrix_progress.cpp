#include "matrix_progress.h"

namespace qen {

std::string strategyChartName(int strategy, const std::string &file) {
  size_t slash = file.find_last_of('/');
  return "Strategy " + std::to_string(strategy + 1) + ": " +
         (slash == std::string::npos ? file : file.substr(slash + 1));
}

MatrixProgress::MatrixProgress(RunProgress &progress, MatrixOptimiser &opt) : progress_(progress) {
  RunProgress *rp = &progress_;
  opt.notify = [rp](TRNSprob p, int event) { return rp->logCallback(p, event); };
  opt.detachProgress = [rp](TRNSprob p) { removeTrnsCallbacks(rp->callbacks, p); };
  opt.repairIsMip = [rp](bool on) { rp->callbacks.repairIsMip = on; };
}

void matrixProgressStarted(RunProgress &rp, const RunOptionValues &options, const MatrixRunSettings &s) {
  /* nothing of an earlier model run's problems: the model's problem, still
     alive while the model stays loaded, would otherwise stay the run's
     problem, and the strategies' problems would report to no view */
  rp.callbacks.clearRunState();
  rp.callbacks.matrixOptimisation = true;
  rp.callbacks.matrixFile = s.matrixFile;
  rp.callbacks.threadSettings.clear();
  for (const Strategy &st : s.strategies) rp.callbacks.threadSettings.push_back(st.text);
  rp.chartSettings.clear();
  rp.runStarted(options, strategyChartName(0, s.matrixFile));
  if (rp.results) rp.results->nBestSolutions = s.findNBest;
}

void matrixProgressEnded(RunProgress &rp) {
  rp.callbacks.matrixOptimisation = false;
  rp.chartSettings.clear();
}

void MatrixProgress::beginStrategy(const MatrixRunSettings &s, int i) {
  if (i < 0 || i >= kStrategies) return;
  /* read on the GUI thread when the charts are set up for the strategy's
     optimisation, after the synchronous hand-over of that message */
  progress_.callbacks.modelFile = strategyChartName(i, s.matrixFile);
  progress_.chartSettings = s.strategies[i].text;
}

} // namespace qen
