/* nl_small.cpp: see nl_small.h. */
#include "nl_small.h"

namespace {

// Receives the log string as its data pointer, which nl_load hands over with the callback. The
// text is cut by its length, not by a terminator. A null text or a negative length adds nothing,
// while a length of 0 adds an empty line.
void collect(TSLPprob, void *data, const char *text, int len, int) {
  if (text && len >= 0) *(std::string *)data += std::string(text, (size_t)len) + "\n";
}

// Ends each name with a zero byte, so x1 and x2 become one buffer of six bytes, the packed form
// handed to TRNSaddnames.
std::string joined(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) out += n + '\0';
  return out;
}

}  // namespace

void nl_load(NlFixture &, TRNSprob o, TSLPprob *p, std::string *log, const nl_small &s) {
  int n = (int)s.cols.size(), m = (int)s.rows.size();
  std::vector<int> start((size_t)n + 1), idx;
  std::vector<double> val;
  // Entries may come in any order: each column scans the whole list and takes its own. Entries
  // (0,1) and (1,0) give row indices 1, 0 and starts 0, 1, 2.
  for (int j = 0; j < n; ++j) {
    start[(size_t)j] = (int)idx.size();
    for (const auto &e : s.entries)
      if (std::get<1>(e) == j) idx.push_back(std::get<0>(e)), val.push_back(std::get<2>(e));
  }
  // The closing start bounds the last column, needed because the loaders get a null pointer for
  // the column lengths.
  start[(size_t)n] = (int)idx.size();
  std::vector<int> q1, q2, qr, qn, r1, r2;
  std::vector<double> qv, rv;
  for (const auto &q : s.qobj) q1.push_back(std::get<0>(q)), q2.push_back(std::get<1>(q)), qv.push_back(std::get<2>(q));
  // Groups the quadratic triplets by row. Only rows that have some are listed, so three triplets
  // on row 0 give qr = {0} and qn = {3}.
  for (int i = 0; i < m; ++i) {
    int count = 0;
    for (const auto &q : s.qrows)
      if (std::get<0>(q) == i)
        ++count, r1.push_back(std::get<1>(q)), r2.push_back(std::get<2>(q)), rv.push_back(std::get<3>(q));
    if (count) qr.push_back(i), qn.push_back(count);
  }
  std::vector<double> range = s.range;
  if (range.empty()) range.assign((size_t)m, 0);
  std::vector<char> ent;
  std::vector<int> entcol;
  std::vector<double> limit;
  for (const auto &k : s.kinds) entcol.push_back(k.first), ent.push_back(k.second), limit.push_back(0);
  for (const auto &e : s.entities)
    ent.push_back(std::get<0>(e)), entcol.push_back(std::get<1>(e)), limit.push_back(std::get<2>(e));
  std::vector<char> settype;
  std::vector<int> setstart, setcol;
  std::vector<double> refval;
  // Flattens the sets. Members {1,2,3} and {4,5,6} give starts 0, 3, 6 and reference values 1 to
  // 6, rising within each set because the size is read after the push.
  for (const auto &st : s.sets) {
    settype.push_back(st.first);
    setstart.push_back((int)setcol.size());
    for (int m : st.second) setcol.push_back(m), refval.push_back((double)setcol.size());
  }
  setstart.push_back((int)setcol.size());
  int rc;
  // Quadratic rows are tested first because that loader also takes the objective triplets;
  // TRNSloadqp has no place for the rows.
  if (!qr.empty())
    rc = TRNSloadqcqp(o, "small", n, m, s.types.c_str(), s.rhs.data(), range.data(), s.obj.data(),
                      start.data(), nullptr, idx.data(), val.data(), s.lb.data(), s.ub.data(),
                      (int)q1.size(), q1.data(), q2.data(), qv.data(), (int)qr.size(), qr.data(),
                      qn.data(), r1.data(), r2.data(), rv.data());
  else if (!ent.empty() || !settype.empty())
    rc = TRNSloadglobal(o, "small", n, m, s.types.c_str(), s.rhs.data(), range.data(),
                        s.obj.data(), start.data(), nullptr, idx.data(), val.data(), s.lb.data(),
                        s.ub.data(), (int)ent.size(), (int)settype.size(), ent.data(),
                        entcol.data(), limit.data(), settype.data(), setstart.data(),
                        setcol.data(), refval.data());
  else if (!q1.empty())
    rc = TRNSloadqp(o, "small", n, m, s.types.c_str(), s.rhs.data(), range.data(), s.obj.data(),
                    start.data(), nullptr, idx.data(), val.data(), s.lb.data(), s.ub.data(),
                    (int)q1.size(), q1.data(), q2.data(), qv.data());
  else
    rc = TRNSloadlp(o, "small", n, m, s.types.c_str(), s.rhs.data(), range.data(), s.obj.data(),
                    start.data(), nullptr, idx.data(), val.data(), s.lb.data(), s.ub.data());
  ASSERT_EQ(0, rc);
  std::string cn = joined(s.cols), rn = joined(s.rows);
  // Without columns the name range would run from 0 to -1, so the call is skipped.
  if (n) {
    ASSERT_EQ(0, TRNSaddnames(o, 2, cn.data(), 0, n - 1));
  }
  if (m) {
    ASSERT_EQ(0, TRNSaddnames(o, 1, rn.data(), 0, m - 1));
  }
  ASSERT_EQ(0, TSLPcreateprob(p, (TSLPtrnsprob *)&o));
  TSLPsetcbmessage(*p, collect, log);
}
