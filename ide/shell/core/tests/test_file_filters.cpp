// The file types of the File Open and Save As dialogs.
#include <gtest/gtest.h>

#include "file_filters.h"

using namespace qen;

TEST(FileFilters, OpenAndSaveLists) {
  EXPECT_EQ(wildcardOf(fileFilters(true)),
            "Vorla files (*.vrl)|*.vrl|All types (*.vrl;*.mat;*.mps;*.lp;*.dat;*.rsc)|"
            "*.vrl;*.mat;*.mps;*.lp;*.dat;*.rsc|MAT files (*.mat)|*.mat|MPS files (*.mps)|*.mps|"
            "LP files (*.lp)|*.lp|Data files (*.dat)|*.dat|Resource files (*.rsc)|*.rsc|"
            "Text files (*.txt)|*.txt|All Files (*.*)|*");
  /* the save list has no "All types" and ends in "*." */
  EXPECT_EQ(wildcardOf(fileFilters(false)),
            "Vorla files (*.vrl)|*.vrl|MAT files (*.mat)|*.mat|MPS files (*.mps)|*.mps|"
            "LP files (*.lp)|*.lp|Data files (*.dat)|*.dat|Resource files (*.rsc)|*.rsc|"
            "Text files (*.txt)|*.txt|All Files (*.*)|*.");
}

TEST(FileFilters, ExtensionOfAFilter) {
  struct Case { const char *pattern, *ext; } cases[] = {
      {"*.vrl", "vrl"}, {"*.", ""}, {"*", ""}, {"*.vrl;*.mat", ""}, {"*.*", ""}, {"x.txt", ""}};
  for (const Case &c : cases) EXPECT_EQ(filterExtension({"l", c.pattern}), c.ext) << c.pattern;
}
