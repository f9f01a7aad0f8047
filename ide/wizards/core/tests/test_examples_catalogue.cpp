/*
** The examples catalogue: read from its XML with the fields and their
** quirks, any number of examples, the difficulty filter, the tidied texts;
** and the shipped catalogue, every example of which compiles and runs from
** the examples folder printing its .out file.
*/
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "examples_catalogue.h"
#include "wizard_support.h"

using namespace qen::wiz;
using namespace wiztest;

TEST(ExamplesCatalogueTest, FieldsFiltersAndTexts) {
  ExamplesCatalogue c;
  // Mixes prefixed and plain element names, an attribute, an entity, an unknown element, a
  // repeated name and a rating that is not a number, so one parse covers them together.
  ASSERT_TRUE(c.parse("<?xml version=\"1.0\"?>\n<x:list xmlns:x=\"urn:any\">\n"
                      " <x:model><x:modType>Alpha</x:modType><x:modRating>3</x:modRating>\n"
                      "  <x:modDescr>\n    spread over\n    several   lines  </x:modDescr>"
                      "<modData></modData><other>ignored</other><modFile a=\"1\">alpha.vrl</modFile></x:model>\n"
                      " <model><modType>Beta &amp; Co</modType><modRating>3</modRating></model>\n"
                      " <model><modType>Alpha</modType><modRating>5</modRating><modFile>second.vrl</modFile></model>\n"
                      " <model><modType>gamma</modType><modRating>x</modRating></model>\n"
                      "</x:list>\n"));
  ASSERT_EQ(c.count(), 4u);
  const ExampleRecord &a = c.examples()[0];
  EXPECT_EQ(ExamplesCatalogue::field(a, "modFile"), "alpha.vrl");
  EXPECT_EQ(ExamplesCatalogue::field(a, "modData"), "");
  // An element the catalogue does not know reads as empty, just like modData, which is present but
  // has no text.
  EXPECT_EQ(ExamplesCatalogue::field(a, "other"), "");
  EXPECT_EQ(tidyExampleText(ExamplesCatalogue::field(a, "modDescr")), "spread over several lines");
  EXPECT_EQ(ExamplesCatalogue::field(c.examples()[1], "modType"), "Beta & Co");
  /* two examples of the same name: the first one's details */
  EXPECT_EQ(ExamplesCatalogue::field(*c.find("Alpha"), "modFile"), "alpha.vrl");
  EXPECT_EQ(c.find("Delta"), nullptr);
  EXPECT_EQ(ratingOf(a), 3);
  EXPECT_EQ(ratingOf(c.examples()[3]), 0);
  std::vector<std::string> sorted = c.names();
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted, (std::vector<std::string>{"Alpha", "Alpha", "Beta & Co", "gamma"}));
  // The results are positions in the sorted names, not record numbers. The Alpha rated 5 is the
  // second one in the file, yet 5 gives position 0, the first entry of that name.
  EXPECT_EQ(c.selectByDifficulty(3, sorted), (std::vector<int>{0, 2}));
  EXPECT_EQ(c.selectByDifficulty(5, sorted), (std::vector<int>{0}));
  // gamma has rating 0 because its text is no number, but asking for 0 still selects nothing.
  EXPECT_TRUE(c.selectByDifficulty(0, sorted).empty());
}

TEST(ExamplesCatalogueTest, AnyNumberOfExamplesAndBrokenFiles) {
  std::string xml = "<list>";
  for (int i = 0; i < 120; i++) xml += "<model><modType>E" + std::to_string(i) + "</modType></model>";
  ExamplesCatalogue c;
  ASSERT_TRUE(c.parse(xml + "</list>"));
  EXPECT_EQ(c.count(), 120u);
  EXPECT_EQ(ExamplesCatalogue::field(c.examples()[119], "modType"), "E119");
  /* cut short: what was read before the error stays */
  EXPECT_FALSE(c.parse("<list><model><modType>A</modType></model><model><modType>B</mod"));
  // Model B was cut off before its end tag and does not count. The 120 examples of the earlier
  // parse are gone as well, so a parse replaces the old content even when it fails.
  EXPECT_EQ(c.count(), 1u);
  EXPECT_FALSE(c.read("/nonexistent/qen_examples.xml"));
  // A file that cannot be read also empties the catalogue; the one example left from above does
  // not survive.
  EXPECT_EQ(c.count(), 0u);
}

TEST(ExamplesCatalogueTest, ShippedExamplesCompileAndRun) {
  const std::string dir = std::string(VORLA_SOURCE_DIR) + "/examples/";
  ExamplesCatalogue c;
  ASSERT_TRUE(c.read(dir + ExamplesCatalogue::kFileName));
  ASSERT_GE(c.count(), 9u);
  std::set<int> ratings;
  for (const ExampleRecord &r : c.examples()) {
    const std::string file = ExamplesCatalogue::field(r, "modFile");
    // Adds the file name to any failure in this round of the loop, since the checks are the same
    // for every example.
    SCOPED_TRACE(file);
    ratings.insert(ratingOf(r));
    EXPECT_FALSE(tidyExampleText(ExamplesCatalogue::field(r, "modDescr")).empty());
    ASSERT_TRUE(fileExists(dir + file));
    EXPECT_TRUE(fileExists(dir + ExamplesCatalogue::field(r, "modData")));
    // Drops the four characters of the extension: "alpha.vrl" gives "alpha", compared with
    // "alpha.out".
    const std::string base = file.substr(0, file.size() - 4);
    RunResult run = runProgram({VORLA_PROGRAM, file}, {}, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, readFile(dir + base + ".out"));
  }
  // Exact equality: every level from 1 to 5 must occur, and an unreadable rating, which counts as
  // 0, would fail here.
  EXPECT_EQ(ratings, (std::set<int>{1, 2, 3, 4, 5}));
}
