/* test_host.h: a small problem stand-in for the formula tests: columns x,
 * y, z (and any names added), the inline internal functions, a string
 * store and a message log. */
#ifndef SLPF_TEST_HOST_H
#define SLPF_TEST_HOST_H

#include "formula.h"

#include <string>
#include <vector>

struct test_host {
  std::vector<std::string> columns{"x", "y", "z"};
  std::vector<double> values{0, 0, 0};
  std::vector<int> fixed{0, 0, 0};
  std::vector<std::string> ufuncs;   /* user functions, 1-based */
  std::string strings{std::string(1, '\0')};
  std::vector<std::pair<int, std::string>> messages;
  slpf::slpf_host h;
  test_host();
  int column(const std::string &name);  /* 1-based, added when absent */
  bool has_message(int code) const;
};

#endif
