/*
** Breaking a text of paths into lines of a limited width, as the About
** box shows the module search path: the lines give the text back whole,
** break only after a separator and keep within the width unless a single
** name is wider.
*/
#include <gtest/gtest.h>

#include "paths.h"

namespace {

int characters(const std::string &s) { return static_cast<int>(s.size()); }

struct BreakCase {
  const char *text;
  int width;
  std::vector<std::string> lines;
};

} // namespace

TEST(BreakAtSeparators, LinesEndAfterSeparatorsWithinTheWidth) {
  const BreakCase cases[] = {
      {"/usr/lib/dso", 40, {"/usr/lib/dso"}},
      {"Path is: /opt/a/modules:/opt/b/modules", 20, {"Path is: /opt/a/", "modules:/opt/b/", "modules"}},
      {"/a:/bb:/ccc", 4, {"/a:/", "bb:/", "ccc"}},
      /* a name wider than the width stays whole on a line of its own */
      {"/x/averyveryverylongname/y", 8, {"/x/", "averyveryverylongname/", "y"}},
      {"", 10, {""}},
  };
  for (const BreakCase &c : cases) {
    std::vector<std::string> got = qen::breakAtSeparators(c.text, c.width, characters);
    EXPECT_EQ(got, c.lines) << c.text;
    std::string joined;
    for (const std::string &l : got) joined += l;
    EXPECT_EQ(joined, c.text);
  }
}
