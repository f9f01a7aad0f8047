/*
** The crash guard: fault handlers that turn a fault of a guarded thread into
** a jump back to its guarded call, and chain every other fault to the
** handler that was there before.
*/
#include "crash_guard.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>

#include <sys/mman.h>

namespace qen {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

/* The handlers in place before ours, by the index in kSignals. */
struct sigaction g_previous[kSignalCount];

/* The calling thread's guard. Plain data only: a signal handler reads it,
   so it must need no constructor and no lazy set-up of the thread's
   storage. */
struct GuardState {
  sigjmp_buf *jump;              /* the guarded call's return point; null: none */
  volatile sig_atomic_t armed;   /* 0 while the IDE's own code runs */
  volatile sig_atomic_t signal;
  volatile std::uintptr_t address;
};
thread_local GuardState t_guard __attribute__((tls_model("initial-exec")));

int indexOf(int sig) {
  for (int k = 0; k < kSignalCount; ++k)
    if (kSignals[k] == sig) return k;
  return -1;
}

/* The fault goes where it would have gone without the guard. */
void chain(int sig, siginfo_t *info, void *context) {
  int k = indexOf(sig);
  if (k >= 0) {
    const struct sigaction &old = g_previous[k];
    if (old.sa_flags & SA_SIGINFO) {
      if (old.sa_sigaction) {
        old.sa_sigaction(sig, info, context);
        return;
      }
    } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
      old.sa_handler(sig);
      return;
    }
  }
  /* the default action (a fault cannot be ignored: it would only come
     back): a fault of the kernel's comes back at once when the handler
     returns and ends the process with its signal; a sent one is sent again
     and arrives as soon as the handler returns */
  struct sigaction dfl;
  sigemptyset(&dfl.sa_mask);
  dfl.sa_flags = 0;
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  if (!info || info->si_code <= 0) raise(sig);
}

void onFault(int sig, siginfo_t *info, void *context) {
  GuardState &g = t_guard;
  /* si_code > 0: raised by the kernel for this thread's own instruction;
     kill, tgkill, raise and sigqueue give 0 or less */
  if (g.jump && g.armed && info && info->si_code > 0) {
    g.armed = 0;
    g.signal = sig;
    g.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    siglongjmp(*g.jump, 1);
  }
  int saved = errno;
  chain(sig, info, context);
  errno = saved;
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int k = 0; k < kSignalCount; ++k) {
      struct sigaction mine;
      sigemptyset(&mine.sa_mask);
      mine.sa_flags = SA_SIGINFO | SA_ONSTACK;
      mine.sa_sigaction = &onFault;
      sigaction(kSignals[k], nullptr, &g_previous[k]);
      sigaction(kSignals[k], &mine, nullptr);
    }
  });
}

/* The thread's alternate signal stack for one guarded call: a handler
   running on the faulting stack could not run after a stack overflow. The
   previous one (the sanitizer's, on threads it started) is put back, since
   its owner gives it back when the thread ends. */
class AltStack {
public:
  AltStack() {
    mem_ = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem_ == MAP_FAILED) return;
    stack_t st;
    st.ss_sp = mem_;
    st.ss_size = kSize;
    st.ss_flags = 0;
    if (sigaltstack(&st, &old_) == 0) {
      set_ = true;
    } else {
      munmap(mem_, kSize);
      mem_ = MAP_FAILED;
    }
  }
  ~AltStack() {
    if (set_) {
      stack_t back = old_;
      if (old_.ss_flags & SS_DISABLE) {
        back.ss_sp = nullptr;
        back.ss_size = 0;
        back.ss_flags = SS_DISABLE;
      } else {
        back.ss_flags = 0;
      }
      sigaltstack(&back, nullptr);
    }
    if (mem_ != MAP_FAILED) munmap(mem_, kSize);
  }
  AltStack(const AltStack &) = delete;
  AltStack &operator=(const AltStack &) = delete;

private:
  /* room for a sanitizer's report too, when a fault is chained to it */
  static const size_t kSize = 256 * 1024;
  void *mem_ = MAP_FAILED;
  stack_t old_{};
  bool set_ = false;
};

std::mutex g_droppedLock;
std::vector<void *> *g_dropped = nullptr;   /* never freed: referenced to the end */

} // namespace

GuardedResult guardedCall(int (*fn)(void *), void *arg) {
  GuardedResult r;
  GuardState &g = t_guard;
  if (g.jump) {   /* inside a guarded call already: the outer guard covers it */
    r.value = fn(arg);
    return r;
  }
  installHandlers();
  AltStack alt;
  sigjmp_buf env;
  volatile int value = 0;
  if (sigsetjmp(env, 1) != 0) {
    /* back from a fault: the signal mask is the one saved here */
    g.jump = nullptr;
    g.armed = 0;
    r.faulted = true;
    r.signal = g.signal;
    r.address = g.address;
    return r;
  }
  g.jump = &env;
  g.armed = 1;
  try {
    value = fn(arg);
  } catch (...) {   /* an exception leaves the guard too */
    g.armed = 0;
    g.jump = nullptr;
    throw;
  }
  g.armed = 0;
  g.jump = nullptr;
  r.value = value;
  return r;
}

HostCall::HostCall() : armed_(t_guard.armed) { t_guard.armed = 0; }

HostCall::~HostCall() { t_guard.armed = armed_; }

void keepDroppedModel(void *model) {
  if (!model) return;
  std::lock_guard<std::mutex> g(g_droppedLock);
  if (!g_dropped) g_dropped = new std::vector<void *>;
  g_dropped->push_back(model);
}

std::vector<void *> droppedModels() {
  std::lock_guard<std::mutex> g(g_droppedLock);
  return g_dropped ? *g_dropped : std::vector<void *>();
}

} // namespace qen
