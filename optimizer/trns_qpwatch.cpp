/* trns_qpwatch.cpp: solves of ClpSimplex models under a watchdog. CLP's
 * QP primal simplex can cycle without end inside one iteration, where it
 * heeds neither its iteration nor its time limit and calls no event
 * handler, so an interrupt never reaches it. The solves run one after
 * another in a child process on the child's copies of the problems; the
 * parent takes each answer (status, iterations, primal and dual values)
 * as it comes while it watches the problem's interrupt, TRNS_MAXTIME and
 * the solve's own deadline, and ends the child when one of them comes
 * first. A solve ended at its deadline leaves the ones after it to a new
 * child. One child for several solves: a fork costs a millisecond here
 * and about 70 in an address-checked build, and a node of the MIQP search
 * runs the primal twice. */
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

/* Writes all of out to fd; false on an error. */
bool write_all(int fd, const std::vector<char> &out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t w = write(fd, out.data() + done, out.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += (size_t)w;
  }
  return true;
}

/* The child: the solves from first on, each answer written to fd as it
 * is found, and an end that runs none of the parent's exit handlers. No
 * event handler of the library's runs in it (a log callback would run
 * the caller's code in a copy of the process). */
[[noreturn]] void child(std::vector<TrnsWatchedSolve> &jobs, size_t first, int fd,
                        pid_t parent) {
  /* the child never outlives the parent, even when the parent is killed */
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
  ClpEventHandler none;
  for (size_t k = first; k < jobs.size(); ++k) {
    ClpSimplex *lp = jobs[k].lp;
    lp->passInEventHandler(&none);
    jobs[k].solve(lp);
    std::vector<char> out;
    pack(*lp, &out);
    if (!write_all(fd, out)) _exit(1);
  }
  _exit(0);
}

/* Whether the watch is stopped for good: an interrupt, the stop probe or
 * the time limit, counted from the start of the watch. */
bool watch_stopped(TRNSprob p, std::chrono::steady_clock::time_point watch) {
  if (trns_stop_requested(p) || p->cbStopped || trns_probe_stops(p)) return true;
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  return maxtime > 0 && seconds_since(watch) >= maxtime;
}

/* How reading an answer ended. */
enum read_end { r_whole, r_broken, r_deadline, r_stopped };

/* Reads the child's next answer from fd while watching; the child is
 * ended when the answer does not come whole in time. */
read_end collect(TRNSprob p, pid_t pid, int fd, double deadline,
                 std::chrono::steady_clock::time_point watch, std::vector<char> *in) {
  auto t0 = std::chrono::steady_clock::now();
  size_t got = 0;
  while (got < in->size()) {
    read_end end = watch_stopped(p, watch) ? r_stopped : seconds_since(t0) >= deadline ? r_deadline : r_whole;
    if (end != r_whole) {
      kill(pid, SIGKILL);
      return end;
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
  if (got == in->size()) return r_whole;
  kill(pid, SIGKILL);
  return r_broken;
}

/* Waits for the child's end: whether it ended well, or, for a host that
 * reaps every child itself, whether every answer came whole. */
bool reaped_clean(pid_t pid, bool whole) {
  int status = 0;
  pid_t w;
  do w = waitpid(pid, &status, 0);
  while (w < 0 && errno == EINTR);
  return w == pid ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : whole;
}

/* One child for the solves from first on: the answers taken into their
 * models as they come; the number of solves answered, and in *more
 * whether the ones after them may still run (a solve was ended at its
 * deadline or ended the child, as CLP's assertions do; not stopped). */
size_t run_child(TRNSprob p, std::vector<TrnsWatchedSolve> &jobs, size_t first,
                 std::chrono::steady_clock::time_point watch, bool *more) {
  *more = false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  fflush(nullptr); /* nothing buffered is written twice */
  pid_t parent = getpid(), pid = fork();
  if (pid < 0) {
    close(fds[0]), close(fds[1]);
    return 0;
  }
  if (pid == 0) {
    close(fds[0]);
    child(jobs, first, fds[1], parent);
  }
  close(fds[1]);
  std::vector<std::vector<char>> answers;
  read_end end = r_whole;
  for (size_t k = first; k < jobs.size() && end == r_whole; ++k) {
    std::vector<char> in(answer_size(*jobs[k].lp));
    end = collect(p, pid, fds[0], jobs[k].deadline, watch, &in);
    if (end == r_whole) answers.push_back(std::move(in));
  }
  close(fds[0]);
  bool clean = reaped_clean(pid, end == r_whole);
  if (end == r_whole && !clean) answers.clear(); /* an end gone wrong: nothing is trusted */
  for (size_t k = 0; k < answers.size(); ++k) unpack(jobs[first + k].lp, answers[k]);
  *more = end == r_deadline || end == r_broken;
  return answers.size();
}

}  // namespace

void trns_watched_solves(TRNSprob p, std::vector<TrnsWatchedSolve> &jobs) {
  auto watch = std::chrono::steady_clock::now();
  for (TrnsWatchedSolve &job : jobs) job.taken = false;
  size_t first = 0;
  while (first < jobs.size()) {
    bool more = false;
    size_t answered = run_child(p, jobs, first, watch, &more);
    for (size_t k = first; k < first + answered; ++k) jobs[k].taken = true;
    first += answered;
    if (!more) return;
    first++; /* the solve ended at its deadline, or that ended the child, is not taken */
  }
}

bool trns_watched_solve(TRNSprob p, ClpSimplex *lp, double deadline,
                        const std::function<void(ClpSimplex *)> &solve) {
  std::vector<TrnsWatchedSolve> jobs = {{lp, deadline, solve}};
  trns_watched_solves(p, jobs);
  return jobs[0].taken;
}
