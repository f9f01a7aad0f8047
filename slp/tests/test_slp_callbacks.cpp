/* Callback slots, by-reference adapters, copying callbacks, interrupts
 * (also from another thread while the optimizer solves). */
#include "slp_test_util.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

/* An assignment problem of n x n columns, big enough to take a while
 * under emulation. */
static TRNSprob slp_assignment(int n) {
  TRNSprob o = nullptr;
  if (TRNScreateprob(&o)) return nullptr;
  std::vector<int> start, rows;
  std::vector<double> vals, obj(n * n), rhs(n, 1.0), c(n * n, 1.0);
  /* an assignment problem, big enough to take a while under emulation */
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      start.push_back((int)rows.size());
      rows.push_back(i);
      rows.push_back(n + j);
      vals.push_back(1);
      vals.push_back(1);
      obj[i * n + j] = (i * 7 + j * 13) % 17;
    }
  start.push_back((int)rows.size());
  rhs.resize(2 * n, 1.0);
  std::string types(2 * n, 'E');
  TRNSloadlp(o, "asg", n * n, 2 * n, types.c_str(), rhs.data(), nullptr, obj.data(),
             start.data(), nullptr, rows.data(), vals.data(), nullptr, nullptr);
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  return o;
}

class SlpCallbacks : public SlpTest {
 protected:
  TRNSprob assignment(int n) {
    TRNSprob o = slp_assignment(n);
    trns.push_back(o);
    return o;
  }
};

static int slp_cb_count(TSLPprob, void *d) { return ++*(int *)d; }

TEST_F(SlpCallbacks, SlotsSettersAndGetters) {
  TSLPprob p = make_slp(make_lp(1, 1));
  int n = 0;
  EXPECT_EQ(TSLPsetcbiterend(p, slp_cb_count, &n), 0);
  TSLPcbvoid f = nullptr;
  void *d = nullptr;
  EXPECT_EQ(TSLPgetcbiterend(p, &f, &d), 0);
  EXPECT_EQ(f, slp_cb_count);
  EXPECT_EQ(d, &n);
  EXPECT_EQ(TSLPsetcbxxx(p, (void *)slp_cb_count, &n, 28), 0);
  EXPECT_EQ(TSLPsetcbxxx(p, (void *)slp_cb_count, &n, 16), 0);
  EXPECT_EQ(TSLPgetcbintsol(p, &f, &d), 0);
  EXPECT_EQ(f, slp_cb_count);
  EXPECT_EQ(TSLPsetcbmessage(p, nullptr, nullptr), 0);
  EXPECT_EQ(p->cb[9].fn, nullptr);
  /* without a message callback the optimizer's messages are not forwarded */
  TRNScbmessage m = nullptr;
  TRNSgetcbmessage((TRNSprob)p->trns, &m, &d);
  EXPECT_EQ(m, nullptr);
}

TEST_F(SlpCallbacks, ByReferenceAdapters) {
  TSLPprob p = make_slp(make_lp(3, 1));
  struct Seen { TSLPprob p; void *data; int col; } seen = {nullptr, nullptr, -1};
  auto user = [](TSLPprob q, void *d, int *col) {
    Seen *s = (Seen *)d;
    s->p = q;
    s->data = d;
    s->col = *col;
    return 0;
  };
  EXPECT_EQ(TSLPsetcbitervarF(p, user, &seen), 0);
  ((TSLPcbcol)p->cb[3].fn)(p, p->cb[3].data, 2);
  EXPECT_EQ(seen.p, p);
  EXPECT_EQ(seen.data, &seen);
  EXPECT_EQ(seen.col, 2);
  struct Msg { std::string text; int len, type; } msg;
  auto mf = [](TSLPprob, void *d, const char *t, int *len, int *type) {
    ((Msg *)d)->text = t;
    ((Msg *)d)->len = *len;
    ((Msg *)d)->type = *type;
  };
  EXPECT_EQ(TSLPsetcbmessageF(p, mf, &msg), 0);
  slp_report(p, 12023, "col");
  EXPECT_EQ(msg.type, 3);
  EXPECT_EQ(msg.len, (int)msg.text.size());
  EXPECT_EQ(TSLPsetcbmessage(p, nullptr, nullptr), 0);  /* msg ends with this test */
}

TEST_F(SlpCallbacks, CopyingCallbacks) {
  TSLPprob a = make_slp(make_lp(1, 1)), b = make_slp(make_lp(1, 1));
  int n = 0;
  record(a);
  ASSERT_EQ(TSLPsetcbslpend(a, slp_cb_count, &n), 0);
  EXPECT_EQ(TSLPcopycallbacks(b, a), 0);
  EXPECT_EQ(b->cb[8].fn, (void *)slp_cb_count);
  /* b writes where a writes: its messages reach a's callback */
  slp_report(b, 12043);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP Statistics:");
  EXPECT_EQ(TSLPcopycallbacks(a, a), 32);
  EXPECT_EQ(TSLPcopycallbacks(b, nullptr), 0);
  for (auto &c : b->cb) EXPECT_EQ(c.fn, nullptr);
}

TEST_F(SlpCallbacks, SharedLogFileOutlivesEitherProblem) {
  TSLPprob a = make_slp(make_lp(1, 1)), b = make_slp(make_lp(1, 1));
  std::string log = slp_temp_path("shared.log");
  ASSERT_EQ(TSLPsetlogfile(a, log.c_str(), 0), 0);
  ASSERT_EQ(TSLPcopycallbacks(b, a), 0);
  ASSERT_EQ(TSLPdestroyprob(a), 0);
  slps.erase(slps.begin());
  TSLPprintf(b, "1still written");
  ASSERT_EQ(TSLPsetlogfile(b, nullptr, 0), 0);
  FILE *f = fopen(log.c_str(), "r");
  ASSERT_TRUE(f);
  char line[64] = "";
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "still written\n");
  fclose(f);
  remove(log.c_str());
}

TEST_F(SlpCallbacks, InterruptsAreRecordedOnceAndStopTheFamily) {
  TSLPprob parent = make_slp(make_lp(1, 1)), child = make_slp(make_lp(1, 1));
  child->parent = parent;
  EXPECT_EQ(TSLPinterrupt(child, 2), 0);
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(parent, TSLP_INTERRUPT, &v), 0);
  EXPECT_EQ(v, 2);
  child->parent = nullptr;
  /* the optimizer stopped by a user request while it solved */
  TRNSprob o = assignment(8);
  TSLPprob p = make_slp(o);
  record(p);
  TRNSaddcblplog(o, [](TRNSprob q, void *) { return TRNSinterrupt(q, TRNS_STOP_CTRLC), 0; },
                 nullptr, 0);
  TRNSsetintcontrol(o, TRNS_LPLOG, 1);
  TRNSlpoptimize(o, "p");
  TRNSgetintattrib(o, TRNS_STOPSTATUS, &v);
  ASSERT_EQ(v, TRNS_STOP_CTRLC);
  EXPECT_EQ(TSLPcheckinterrupt(p), 2);
  EXPECT_EQ(TSLPcheckinterrupt(p), 2);
  int reported = 0;
  for (auto &m : msgs) reported += m.text == "Optimization interrupted by user intervention code 2";
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_STOPSTATUS, &v), 0);
  EXPECT_EQ(v, 2);
}

/* The message that an interrupt was seen is given without the library's
 * global lock held: a message callback that hands work to another thread
 * which calls into the library (here an interrupt of another problem)
 * would otherwise wait on that thread for ever, and a thread printing
 * while another notes the interrupt would deadlock on the two locks. The
 * other thread must finish while the callback still runs; the bound only
 * keeps a broken build from hanging the test. */
struct SlpHandOver {
  TSLPprob other = nullptr;
  bool seen = false, finished = false;
  std::future<int> done;   /* joined after the callback has returned */
};

static void slp_hand_over(TSLPprob, void *d, const char *text, int, int) {
  SlpHandOver *h = (SlpHandOver *)d;
  if (!text || std::string(text).find("interrupted by user") == std::string::npos) return;
  h->seen = true;
  h->done = std::async(std::launch::async, [h] { return TSLPinterrupt(h->other, 3); });
  h->finished = h->done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST_F(SlpCallbacks, InterruptMessageLeavesTheLibraryFreeForOtherThreads) {
  TRNSprob o = assignment(8);
  TSLPprob p = make_slp(o);
  SlpHandOver h;
  h.other = make_slp(make_lp(1, 1));
  ASSERT_EQ(TSLPsetcbmessage(p, slp_hand_over, &h), 0);
  TRNSaddcblplog(o, [](TRNSprob q, void *) { return TRNSinterrupt(q, TRNS_STOP_CTRLC), 0; },
                 nullptr, 0);
  TRNSsetintcontrol(o, TRNS_LPLOG, 1);
  TRNSlpoptimize(o, "p");
  EXPECT_EQ(TSLPcheckinterrupt(p), 2);
  EXPECT_TRUE(h.seen);
  EXPECT_TRUE(h.finished);
  if (h.done.valid()) { EXPECT_EQ(h.done.get(), 0); }
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(h.other, TSLP_INTERRUPT, &v), 0);
  EXPECT_EQ(v, 3);
}

/* An interrupt from another thread stops the optimizer's solve. */
TEST_F(SlpCallbacks, InterruptFromAnotherThread) {
  TRNSprob o = assignment(60);
  TSLPprob p = make_slp(o);
  TSLPsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  std::atomic<bool> go{false};
  TRNSaddcblplog(o, [](TRNSprob, void *d) {
    ((std::atomic<bool> *)d)->store(true);
    return 0;
  }, &go, 0);
  TRNSsetintcontrol(o, TRNS_LPLOG, 1);
  std::thread t([&] {
    while (!go.load()) std::this_thread::yield();
    TSLPinterrupt(p, 2);
  });
  TRNSlpoptimize(o, "p");
  t.join();
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_INTERRUPT, &v), 0);
  EXPECT_EQ(v, 2);
  TRNSgetintattrib(o, TRNS_STOPSTATUS, &v);
  int st = 0;
  TRNSgetintattrib(o, TRNS_LPSTATUS, &st);
  /* stopped (4), or finished just before the request arrived */
  EXPECT_TRUE(st == TRNS_LP_UNFINISHED || st == TRNS_LP_OPTIMAL) << st;
}
