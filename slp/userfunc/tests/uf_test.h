/* uf_test.h: the fixture of the user-function tests: an SLP problem over a
 * small LP, user functions defined field by field, and calls put on an
 * evaluation stack as the evaluator leaves them. */
#ifndef UF_TEST_H
#define UF_TEST_H

#include "test_paths.h"
#include "slp_test_util.h"
#include "userfunc.h"

#include <dlfcn.h>
#include <string>
#include <vector>

class UfTest : public SlpTest {
 protected:
  TSLPprob p = nullptr;
  void SetUp() override {
    SlpTest::SetUp();
    p = make_slp(make_lp(3, 2));
    ASSERT_NE(p, nullptr);
    record(p);
  }
  /* A library function of the test library; returns its number. */
  int add_lib(const char *entry, int argtype, int type) {
    int n = 0;
    EXPECT_EQ(TSLPchguserfunc(p, 0, entry, &argtype, &type, UFTEST_LIB, nullptr, nullptr), 0);
    TSLPgetintattrib(p, TSLP_UFS, &n);
    return n;
  }
  /* A stack holding the marker, the arguments (first nearest the call)
   * and the call entry of function n of the given type. */
  std::vector<slp_calc_entry> stack_for(int type, int n, std::vector<double> args,
                                        int instance = 0, bool noderiv = false) {
    std::vector<slp_calc_entry> st;
    st.push_back({0, 0, TK_MARKER, 0, 1});
    for (size_t i = args.size(); i-- > 0;)
      st.push_back({args[i], 0, TK_CONST, 0, noderiv ? 1 : 0});
    st.push_back({0, n, type, instance, 0});
    return st;
  }
  /* Calls function n; 0 and the value, or the driver's result code. */
  int call(int type, int n, std::vector<double> args, double *value, int instance = 0,
           int mode = 0) {
    auto st = stack_for(type, n, args, instance);
    int pos = -1;
    int rc = slp_call_function(p, (int)st.size() - 1, &pos, mode, st.data());
    if (!rc) {
      EXPECT_EQ(pos, 0);
      *value = st[0].value;
    }
    return rc;
  }
  double ifun(int n, std::vector<double> args) {
    double v = -12345;
    EXPECT_EQ(call(TK_INTLFUNC, n, args, &v), 0);
    return v;
  }
  int state() { return slp_ia(p, TSLP_STATE); }
  bool has_msg(const char *part) {
    for (auto &m : msgs)
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }
  template <class F> F sym(const char *name) { return (F)dlsym(lib_handle(), name); }
  void *lib_handle() {
    static void *h = dlopen(UFTEST_LIB, RTLD_NOW);
    return h;
  }
};

#endif
