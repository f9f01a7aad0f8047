/*
** The profiler: one run of the model with a breakpoint on every line index
** and a callback that, instead of stopping, counts how often each statement
** starts and charges the milliseconds until the next statement starts to
** it. After the run a table of all statements is written to the output, the
** most expensive first.
**
** The run and its callback run on the execution thread; the callback does
** no allocation, no locking and no window call. The table is written
** through ProfilerSink inside send (a synchronous call to the GUI thread).
*/
#ifndef QEN_RUN_PROFILER_H
#define QEN_RUN_PROFILER_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "exec_thread.h"
#include "run_context.h"

struct TRNMmodel;

namespace qen {

class ProfilerSink {
public:
  virtual ~ProfilerSink() = default;
  virtual void writeOutput(const std::string &text, int style) = 0;
  virtual void flushOutput() = 0;
};

/* One row of the table, in table order. */
struct ProfileRow {
  int lndx = 0, line = 0;
  std::string file; /* without its folder */
  uint32_t msec = 0, count = 0;
};

class Profiler : public RunHooks {
public:
  using Send = std::function<void(const std::function<void()> &)>;
  Profiler(RunContext &rc, ProfilerSink *sink, Send send = nullptr);

  /* The profiled run (execution thread): the runtime's status. */
  int run(TRNMmodel *model, int *exitcode, const std::string &params) override;
  /* the execution thread's Stop: the callback ends the run at the next statement */
  void stopRequested() override { rc_.debugAction = -3; }
  static int callback(void *data, int event, int lndx);

  /* The table order of line indices: more time first, then more executions,
     then the smaller index. */
  static std::vector<int> tableOrder(const std::vector<uint32_t> &times,
                                     const std::vector<uint32_t> &counts);
  /* the rows of the last table written */
  const std::vector<ProfileRow> &lastTable() const { return rows_; }

private:
  void writeTable(TRNMmodel *model);
  RunContext &rc_;
  ProfilerSink *sink_;
  Send send_;
  TRNMmodel *model_ = nullptr;
  std::vector<uint32_t> times_, counts_;
  int lastLine_ = -1;
  int64_t lastTime_ = 0;
  std::vector<ProfileRow> rows_;
};

} // namespace qen

#endif
