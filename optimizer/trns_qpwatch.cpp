/* trns_qpwatch.cpp: a solve of a ClpSimplex under a watchdog. CLP's QP
 * primal simplex can cycle without end inside one iteration, where it
 * heeds neither its iteration nor its time limit and calls no event
 * handler, so an interrupt never reaches it. The solve runs in a child
 * process on the child's copy of the problem; the parent waits for its
 * answer (status, iterations, primal and dual values) while it watches
 * the problem's interrupt, TRNS_MAXTIME and a deadline of its own, and
 * ends the child when one of them comes first. */
#include "trns_internal.h"

#include "ClpEventHandler.hpp"
#include "ClpSimplex.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/* The answer's layout: status, iterations, then the four arrays. */
size_t answer_size(const ClpSimplex &lp) {
  return sizeof(int) * 2 + sizeof(double) * 2 * (lp.numberColumns() + lp.numberRows());
}

void pack(const ClpSimplex &lp, std::vector<char> *out) {
  int n = lp.numberColumns(), r = lp.numberRows();
  out->resize(answer_size(lp));
  char *at = out->data();
  int head[2] = {lp.status(), lp.numberIterations()};
  std::memcpy(at, head, sizeof head), at += sizeof head;
  for (const double *a : {lp.primalColumnSolution(), lp.dualColumnSolution()})
    std::memcpy(at, a, sizeof(double) * n), at += sizeof(double) * n;
  for (const double *a : {lp.primalRowSolution(), lp.dualRowSolution()})
    std::memcpy(at, a, sizeof(double) * r), at += sizeof(double) * r;
}

void unpack(ClpSimplex *lp, const std::vector<char> &in) {
  int n = lp->numberColumns(), r = lp->numberRows();
  const char *at = in.data();
  int head[2];
  std::memcpy(head, at, sizeof head), at += sizeof head;
  for (double *a : {lp->primalColumnSolution(), lp->dualColumnSolution()})
    std::memcpy(a, at, sizeof(double) * n), at += sizeof(double) * n;
  for (double *a : {lp->primalRowSolution(), lp->dualRowSolution()})
    std::memcpy(a, at, sizeof(double) * r), at += sizeof(double) * r;
  lp->setProblemStatus(head[0]);
  lp->setNumberIterations(head[1]);
}

/* The child: the solve, its answer written to fd, and an end that runs
 * none of the parent's exit handlers. No event handler of the library's
 * runs in it (a log callback would run the caller's code in a copy of
 * the process). */
[[noreturn]] void child(ClpSimplex *lp, const std::function<void(ClpSimplex *)> &solve, int fd,
                        pid_t parent) {
  /* the child never outlives the parent, even when the parent is killed */
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
  ClpEventHandler none;
  lp->passInEventHandler(&none);
  solve(lp);
  std::vector<char> out;
  pack(*lp, &out);
  size_t done = 0;
  while (done < out.size()) {
    ssize_t w = write(fd, out.data() + done, out.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(1);
    done += (size_t)w;
  }
  _exit(0);
}

/* Whether the watch ends the child: an interrupt, the time limit or the
 * deadline. */
bool must_end(TRNSprob p, std::chrono::steady_clock::time_point t0, double deadline) {
  if (trns_stop_requested(p) || p->cbStopped || trns_probe_stops(p)) return true;
  double spent = seconds_since(t0);
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  return spent >= deadline || (maxtime > 0 && spent >= maxtime);
}

/* Reads the child's answer from fd while watching; false when the child
 * was ended or gave no whole answer. */
bool collect(TRNSprob p, pid_t pid, int fd, double deadline, std::vector<char> *in) {
  auto t0 = std::chrono::steady_clock::now();
  size_t got = 0;
  while (got < in->size()) {
    if (must_end(p, t0, deadline)) {
      kill(pid, SIGKILL);
      return false;
    }
    struct pollfd w = {fd, POLLIN, 0};
    int ready = poll(&w, 1, 20);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t r = read(fd, in->data() + got, in->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += (size_t)r;
  }
  return got == in->size();
}

}  // namespace

bool trns_watched_solve(TRNSprob p, ClpSimplex *lp, double deadline,
                        const std::function<void(ClpSimplex *)> &solve) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fflush(nullptr); /* nothing buffered is written twice */
  pid_t parent = getpid(), pid = fork();
  if (pid < 0) {
    close(fds[0]), close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    child(lp, solve, fds[1], parent);
  }
  close(fds[1]);
  std::vector<char> in(answer_size(*lp));
  bool whole = collect(p, pid, fds[0], deadline, &in);
  close(fds[0]);
  int status = 0;
  pid_t w;
  do w = waitpid(pid, &status, 0);
  while (w < 0 && errno == EINTR);
  /* a host that reaps every child leaves the answer's wholeness alone */
  bool clean = w == pid ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : whole;
  if (!whole || !clean) return false;
  unpack(lp, in);
  return true;
}
