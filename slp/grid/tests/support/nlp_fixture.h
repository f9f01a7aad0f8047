/* nlp_fixture.h: small NLPs given through the API for the grid and
 * multistart tests. Columns x1..xn and a free objective column obj (the
 * last); each row is linear in x plus an optional formula on the "="
 * column; the objective row reads obj - f(x) = 0 (written as the formula
 * "0 - f" with obj's coefficient 1). Messages are recorded. */
#ifndef NLP_FIXTURE_H
#define NLP_FIXTURE_H

#include "slp_internal.h"

#include <gtest/gtest.h>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct nlp_row {
  char type;
  double rhs;
  /* May be shorter than the number of x columns, even empty; build reads the missing entries as 0. */
  std::vector<double> a;   /* coefficients of x1..xn */
  const char *f;           /* formula of the "=" column, or null */
};
/* lb and ub need exactly n entries each, since build appends the bounds of obj behind them and
   relies on them landing at index n. x0 is either empty or holds n values. */
struct nlp_spec {
  const char *name;
  int n;
  std::vector<double> lb, ub, x0;
  std::vector<nlp_row> rows;
  int objrow;              /* the row that defines obj */
};

class NlpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
  }
  /* googletest calls this even after a fatal failure in SetUp, so either handle may still be null
     here. The SLP problem goes before the optimizer problem it was created on, and both go before
     the libraries are freed. */
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    TSLPfree();
    TRNSfree();
  }
  /* Loads the linear part first, then creates the SLP problem on top of it, and only then adds
     formulas and initial values, which need p. A failing ASSERT returns from build alone, so the
     caller carries on unless it checks for the failure itself. */
  void build(const nlp_spec &q) {
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    int n = q.n + 1, m = (int)q.rows.size();
    std::vector<double> obj((size_t)n, 0.0), lb = q.lb, ub = q.ub, rhs;
    obj[(size_t)q.n] = 1;
    lb.push_back(-1e20);
    ub.push_back(1e20);
    std::string types;
    for (auto &r : q.rows) types += r.type, rhs.push_back(r.rhs);
    std::vector<int> start, idx;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      start.push_back((int)idx.size());
      for (int i = 0; i < m; ++i) {
        const nlp_row &r = q.rows[(size_t)i];
        /* The obj column gets its single 1 in objrow and no entry elsewhere. With n = 3 and one
           row with an empty a, no x column has an entry and start becomes 0, 0, 0, 0, 1. */
        double a = j < q.n ? (j < (int)r.a.size() ? r.a[(size_t)j] : 0) : (i == q.objrow ? 1 : 0);
        if (a != 0) idx.push_back(i), val.push_back(a);
      }
    }
    /* The extra start closes the last column, which is needed because no array of column lengths
       is passed. */
    start.push_back((int)idx.size());
    ASSERT_EQ(TRNSloadlp(o, q.name, n, m, types.c_str(), rhs.data(), nullptr, obj.data(),
                         start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data()),
              0);
    std::string names;
    /* The names lie in one buffer, each ended by its own zero byte, so the terminator has to be
       appended explicitly. */
    for (int j = 0; j < q.n; ++j) names += "x" + std::to_string(j + 1) + '\0';
    names += std::string("obj") + '\0';
    ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
    names.clear();
    for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
    ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    /* Registered before the formulas go in, so messages from the calls below are recorded too. */
    ASSERT_EQ(TSLPsetcbmessage(p, record, this), 0);
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    for (int i = 0; i < m; ++i) {
      if (!q.rows[(size_t)i].f) continue;
      ASSERT_EQ(TSLPchgccoef(p, i, eq, nullptr, q.rows[(size_t)i].f), 0);
    }
    for (int j = 0; j < q.n && !q.x0.empty(); ++j)
      ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &q.x0[(size_t)j],
                           nullptr, nullptr, nullptr, nullptr, nullptr),
                0);
  }
  static void record(TSLPprob, void *data, const char *text, int len, int type) {
    /* A negative type is dropped before text and len are looked at. */
    if (type < 0) return;
    NlpTest *t = (NlpTest *)data;
    std::lock_guard<std::mutex> g(t->mu);
    t->msgs.push_back(std::string(text, (size_t)len));
    if (getenv("NLP_TRACE")) fprintf(stderr, "%.*s\n", len, text);
  }
  std::string log() {
    std::lock_guard<std::mutex> g(mu);
    std::string all;
    for (auto &m : msgs) all += m + "\n";
    return all;
  }
  /* Counts messages, not occurrences: a message holding part twice adds 1. It takes the same
     non-recursive mutex as log and record, so none of them may call another while holding it. */
  int said(const std::string &part) {
    std::lock_guard<std::mutex> g(mu);
    int n = 0;
    for (auto &m : msgs) n += m.find(part) != std::string::npos;
    return n;
  }
  double column(int j) {
    double v = 0;
    TSLPgetvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &v, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return v;
  }
  std::vector<std::string> msgs;
  std::mutex mu;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
