/*
** The run context's events, its guarded texts and the run's problems.
*/
#include "run_context.h"

#include <cmath>

#include "plat.h"
#include "trns.h"

namespace qen {

// Carries signals and small pieces of data between the threads of a run. A run or unload request
// sets its own event and then the shared wake event, on which waitRunOrUnload sleeps between its
// checks. Captured output, the problem handles, and the console line with the pending controls
// have a mutex each, and no method here holds two of them at once.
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
  // The request must be set before the wake event; otherwise the waiter could wake, find nothing
  // and sleep again.
  plat_event_set(&runEvent);
  plat_event_set(&wakeEvent_);
}

void RunContext::signalUnload() {
  plat_event_set(&unloadEvent);
  plat_event_set(&wakeEvent_);
}

int RunContext::waitRunOrUnload(int ms) {
  // A fixed deadline keeps early wake-ups from extending the wait: with ms 100 and a wake-up after
  // 30, at most 70 remain.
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
    // Only ends the sleep; the events checked above decide the result, so a leftover wake-up costs
    // just one more round.
    plat_event_wait(&wakeEvent_, left);
  }
}

void RunContext::appendCapturedOutput(const std::string &text) {
  std::lock_guard<std::mutex> g(textLock_);
  capturedOutput_ += text;
}

std::string RunContext::takeCapturedOutput() {
  std::lock_guard<std::mutex> g(textLock_);
  std::string s;
  // Reading and emptying under one lock loses no text appended in between.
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

void *RunContext::masterProblem() {
  std::lock_guard<std::mutex> g(problemLock_);
  return masterProblem_;
}

void RunContext::clearRunState() {
  {
    std::lock_guard<std::mutex> g(problemLock_);
    // Both are cleared under one lock, so runProblem() cannot see a half-cleared pair.
    runProblem_ = masterProblem_ = nullptr;
  }
  selectedSolution = 1;
}

void RunContext::putConsoleInput(const std::string &line) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces a line not yet taken. consoleInputEvent is not set here.
  consoleLine_ = line;
  consoleReady_ = true;
}

bool RunContext::consoleInputReady() {
  std::lock_guard<std::mutex> g(lock_);
  return consoleReady_;
}

std::string RunContext::takeConsoleInput() {
  std::lock_guard<std::mutex> g(lock_);
  // The flag, not the string, tells whether a line is waiting, as an empty line is valid input.
  consoleReady_ = false;
  return std::move(consoleLine_);
}

void RunContext::setPendingControls(bool pending, const std::string &text) {
  std::lock_guard<std::mutex> g(lock_);
  pending_ = pending;
  pendingText_ = text;
}

bool RunContext::takePendingControls(std::string *text) {
  std::lock_guard<std::mutex> g(lock_);
  // *text stays unchanged when nothing is pending.
  if (!pending_) return false;
  *text = std::move(pendingText_);
  pendingText_.clear();
  pending_ = false;
  return true;
}

} // namespace qen
