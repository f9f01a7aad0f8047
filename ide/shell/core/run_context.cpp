/*
** The run context's events and its two guarded texts.
*/
#include "run_context.h"

namespace qen {

RunContext::RunContext() {
  plat_event_init(&continueEvent, 1, 0);
  plat_event_init(&consoleInputEvent, 1, 0);
}

RunContext::~RunContext() {
  plat_event_destroy(&continueEvent);
  plat_event_destroy(&consoleInputEvent);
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
