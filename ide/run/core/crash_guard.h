/*
** The crash guard of a model run: a hardware fault (SIGSEGV, SIGBUS, SIGFPE,
** SIGILL) raised by the kernel on the thread that runs a guarded call, while
** that call runs and outside the IDE's own callbacks, ends the call instead
** of the process. Every other fault (another thread, outside a guarded call,
** inside a HostCall, a fault signal sent by kill or raise) goes to the
** handler that was installed before, so the process dies as it did without
** the guard and the sanitizers' reports stay as they were.
**
** What the fault interrupted is left as it was: the frames between the call
** and the fault are abandoned (no destructor runs), and whatever they held
** (a lock of the runtime, of a module or of the optimizer; memory) stays
** held. The caller therefore never touches the interrupted model again.
*/
#ifndef QEN_RUN_CRASH_GUARD_H
#define QEN_RUN_CRASH_GUARD_H

#include <cstdint>
#include <vector>

namespace qen {

struct GuardedResult {
  bool faulted = false;   /* true: a fault ended the call */
  int value = 0;          /* what the call returned (not faulted) */
  int signal = 0;         /* the fault's signal (faulted) */
  std::uintptr_t address = 0;   /* the fault's address as the kernel gave it */
};

/* Runs fn(arg) on the calling thread under the guard. The fault handlers
   are installed on the first call (process-wide, once); for the call the
   thread has an alternate signal stack of its own (so that a stack overflow
   is caught too), and its previous one is restored afterwards. A guarded
   call made inside another one runs under the outer guard. */
GuardedResult guardedCall(int (*fn)(void *), void *arg);

/* While an object lives, a fault of this thread is not trapped: the IDE's
   own code called back from a guarded run (stream callbacks, the
   optimizer's hooks) marks itself, so that a fault never abandons a lock or
   a half-made report of the IDE; such a fault is the IDE's own and ends the
   process as before. */
class HostCall {
public:
  HostCall();
  ~HostCall();
  HostCall(const HostCall &) = delete;
  HostCall &operator=(const HostCall &) = delete;

private:
  int armed_;
};

/* A handle left by a faulted run: never unloaded or freed, it stays
   referenced until the process ends (its state is unknown). */
void keepDroppedModel(void *model);
std::vector<void *> droppedModels();

} // namespace qen

#endif
