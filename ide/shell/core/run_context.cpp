/*
** The run context's events, its guarded texts and the run's problems.
*/
#include "run_context.h"

#include <cmath>

#include "plat.h"
#include "trns.h"

namespace qen {

RunContext::RunContext() {
  plat_event_init(&continueEvent, 1, 0);
  plat_event_init(&consoleInputEvent, 1, 1);
  plat_event_init(&runEvent, 1, 0);
  plat_event_init(&unloadEvent, 1, 0);
  plat_event_init(&unloadDoneEvent, 1, 1);
  plat_event_init(&threadFinishedEvent, 1, 0);
  plat_event_init(&wakeEvent_, 1, 0);
}

RunContext::~RunContext() {
  plat_event_destroy(&continueEvent);
  plat_event_destroy(&consoleInputEvent);
  plat_event_destroy(&runEvent);
  plat_event_destroy(&unloadEvent);
  plat_event_destroy(&unloadDoneEvent);
  plat_event_destroy(&threadFinishedEvent);
  plat_event_destroy(&wakeEvent_);
}

void RunContext::signalRun() {
  plat_event_set(&runEvent);
  plat_event_set(&wakeEvent_);
}

void RunContext::signalUnload() {
  plat_event_set(&unloadEvent);
  plat_event_set(&wakeEvent_);
}

int RunContext::waitRunOrUnload(int ms) {
  int64_t end = ms < 0 ? 0 : plat_monotonic_ms() + ms;
  for (;;) {
    /* unload first, as the thread's wait lists it first */
    if (plat_event_wait(&unloadEvent, 0)) return 0;
    if (plat_event_wait(&runEvent, 0)) return 1;
    int left = -1;
    if (ms >= 0) {
      int64_t now = plat_monotonic_ms();
      if (now >= end) return -1;
      left = static_cast<int>(end - now);
    }
    plat_event_wait(&wakeEvent_, left);
  }
}

void RunContext::setSharedStatus(const std::string &text) {
  std::lock_guard<std::mutex> g(textLock_);
  sharedStatus_ = text;
}

std::string RunContext::sharedStatus() {
  std::lock_guard<std::mutex> g(textLock_);
  return sharedStatus_;
}

void RunContext::appendCapturedOutput(const std::string &text) {
  std::lock_guard<std::mutex> g(textLock_);
  capturedOutput_ += text;
}

std::string RunContext::takeCapturedOutput() {
  std::lock_guard<std::mutex> g(textLock_);
  std::string s;
  s.swap(capturedOutput_);
  return s;
}

void RunContext::setRunProblem(void *problem) {
  std::lock_guard<std::mutex> g(problemLock_);
  runProblem_ = problem;
}

void RunContext::setMasterProblem(void *problem) {
  std::lock_guard<std::mutex> g(problemLock_);
  masterProblem_ = problem;
}

void *RunContext::runProblem() {
  std::lock_guard<std::mutex> g(problemLock_);
  return runProblem_ ? runProblem_ : masterProblem_;
}

void RunContext::clearRunState() {
  {
    std::lock_guard<std::mutex> g(problemLock_);
    runProblem_ = masterProblem_ = nullptr;
    threadProblems_.clear();
    problemProgress_.clear();
  }
  selectedSolution = 1;
}

void *RunContext::masterOf(void *problem) {
  if (!problem) return nullptr;
  TRNSprob master = nullptr;
  if (TRNSgetprobmaster(static_cast<TRNSprob>(problem), &master) != 0 || !master)
    return problem;
  return master;
}

void RunContext::pushThreadProblem(void *problem) {
  ThreadProblem tp{masterOf(problem), problem};
  std::lock_guard<std::mutex> g(problemLock_);
  threadProblems_[std::this_thread::get_id()].push_back(tp);
}

ThreadProblem RunContext::popThreadProblem() {
  try {
    std::lock_guard<std::mutex> g(problemLock_);
    auto it = threadProblems_.find(std::this_thread::get_id());
    if (it == threadProblems_.end() || it->second.empty()) return ThreadProblem();
    ThreadProblem tp = it->second.back();
    it->second.pop_back();
    if (it->second.empty()) threadProblems_.erase(it);
    return tp;
  } catch (...) {
    return ThreadProblem();
  }
}

ThreadProblem RunContext::peekThreadProblem() {
  std::lock_guard<std::mutex> g(problemLock_);
  auto it = threadProblems_.find(std::this_thread::get_id());
  if (it == threadProblems_.end() || it->second.empty()) return ThreadProblem();
  return it->second.back();
}

void *RunContext::currentProblem() {
  ThreadProblem tp = peekThreadProblem();
  return tp.problem ? tp.problem : runProblem();
}

void *RunContext::currentMasterProblem() {
  ThreadProblem tp = peekThreadProblem();
  return tp.master ? tp.master : runProblem();
}

bool RunContext::isRunProblem(void *problem) {
  void *run = runProblem();
  if (!problem || !run) return false;
  return masterOf(problem) == run || problem == run;
}

int RunContext::problemStage() {
  void *m = currentMasterProblem();
  std::lock_guard<std::mutex> g(problemLock_);
  auto it = problemProgress_.find(m);
  return it == problemProgress_.end() ? -1 : it->second.stage;
}

int RunContext::advanceProblemStage() {
  void *m = currentMasterProblem();
  std::lock_guard<std::mutex> g(problemLock_);
  ProblemProgress &p = problemProgress_[m];
  if (p.stage < -1) p.stage = -1;
  return ++p.stage;
}

ProblemProgress RunContext::problemProgress(void *problem) {
  void *m = masterOf(problem);
  std::lock_guard<std::mutex> g(problemLock_);
  auto it = problemProgress_.find(m);
  return it == problemProgress_.end() ? ProblemProgress() : it->second;
}

void RunContext::setSolutionHandles(void *problem, void *enumerator, void *pool) {
  void *m = masterOf(problem);
  std::lock_guard<std::mutex> g(problemLock_);
  ProblemProgress &p = problemProgress_[m];
  p.enumerator = enumerator;
  p.pool = pool;
}

double RunContext::applyZeroTolerance(double x) const {
  return std::fabs(x) <= std::fabs(zeroTolerance) ? 0.0 : x;
}

void RunContext::putConsoleInput(const std::string &line) {
  std::lock_guard<std::mutex> g(lock_);
  consoleLine_ = line;
  consoleReady_ = true;
}

bool RunContext::consoleInputReady() {
  std::lock_guard<std::mutex> g(lock_);
  return consoleReady_;
}

std::string RunContext::takeConsoleInput() {
  std::lock_guard<std::mutex> g(lock_);
  consoleReady_ = false;
  return std::move(consoleLine_);
}

void RunContext::setPendingControls(bool pending, const std::string &text) {
  std::lock_guard<std::mutex> g(lock_);
  pending_ = pending;
  pendingText_ = text;
}

bool RunContext::pendingControls(std::string *text) {
  std::lock_guard<std::mutex> g(lock_);
  if (text) *text = pendingText_;
  return pending_;
}

} // namespace qen
