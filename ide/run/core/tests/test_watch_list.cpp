/*
** The watch list: 50 rows kept in the settings store, deleting selected
** rows, refreshing and printing values, and the value texts of a real
** model's identifiers.
*/
#include "debugfixture.h"

#include "watch_list.h"

namespace qen {
namespace {

/* Values by name, as an evaluator that knows them. */
struct TableEvaluator : ValueEvaluator {
  std::map<std::string, std::string> values;
  std::vector<std::pair<std::string, int>> asked;
  std::string evaluateText(const std::string &t, int mode) override {
    asked.push_back({t, mode});
    auto i = values.find(t);
    return i == values.end() ? kCannotEvaluate : i->second;
  }
};

struct RecordingWatchSink : WatchListSink {
  std::vector<std::vector<WatchRow>> shown;
  void showWatches(const std::vector<WatchRow> &rows) override { shown.push_back(rows); }
};

std::vector<std::string> names(const WatchList &w) {
  std::vector<std::string> n;
  for (auto &r : w.rows()) n.push_back(r.identifier);
  return n;
}

class WatchListStore : public ModelFixture {};

TEST_F(WatchListStore, NamesPersistInTheStore) {
  SettingsStore store(dir + "/key");
  WatchList w;
  EXPECT_FALSE(w.load(store)); /* missing: 50 empty rows */
  EXPECT_EQ(names(w), std::vector<std::string>(50));
  w.setIdentifier(0, "n");
  w.setIdentifier(3, "buy(product,3)");
  w.setIdentifier(49, "last");
  w.setIdentifier(50, "beyond"); /* no such row */
  ASSERT_TRUE(w.save(store));

  SettingsStore again(store.file());
  ASSERT_EQ(again.load(), LoadStatus::Ok);
  std::vector<unsigned char> b;
  ASSERT_TRUE(again.binary(WatchList::kValueName, &b));
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[0], 50); /* an array of 50 texts */
  EXPECT_EQ(b[1], 0);
  WatchList back;
  ASSERT_TRUE(back.load(again));
  EXPECT_EQ(names(back), names(w));

  /* fewer stored names give empty rows for the rest; more are cut at 50 */
  for (size_t count : {3u, 60u}) {
    ArchiveWriter a;
    std::vector<std::string> list;
    for (size_t i = 0; i < count; ++i) list.push_back("w" + std::to_string(i));
    a.stringArray(list);
    again.setBinary(WatchList::kValueName, a.bytes());
    ASSERT_TRUE(back.load(again));
    std::vector<std::string> want(50);
    for (size_t i = 0; i < count && i < 50; ++i) want[i] = list[i];
    EXPECT_EQ(names(back), want);
  }
  /* damaged: 50 empty rows */
  again.setBinary(WatchList::kValueName, {0x05, 0x00, 0x03, 'a'});
  EXPECT_FALSE(back.load(again));
  EXPECT_EQ(names(back), std::vector<std::string>(50));
}

TEST(WatchList, DeletingSelectedRowsMovesTheRestUp) {
  struct Case {
    std::vector<int> selected;
    std::vector<std::string> head; /* rows 0..5 after */
  } cases[] = {
      {{3, 4}, {"w0", "w1", "w2", "w5", "w6", "w7"}},
      {{4, 3}, {"w0", "w1", "w2", "w5", "w6", "w7"}},
      {{0}, {"w1", "w2", "w3", "w4", "w5", "w6"}},
      {{1, 3, 5}, {"w0", "w2", "w4", "w6", "w7", "w8"}},
      {{}, {"w0", "w1", "w2", "w3", "w4", "w5"}},
  };
  for (const Case &c : cases) {
    WatchList w;
    for (int i = 0; i < WatchList::kRows; ++i) w.setIdentifier(i, "w" + std::to_string(i));
    w.deleteRows(c.selected);
    std::vector<std::string> n = names(w);
    EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 6), c.head);
    /* as many empty rows at the end as rows deleted */
    size_t empty = 0;
    for (auto it = n.rbegin(); it != n.rend() && it->empty(); ++it) empty++;
    EXPECT_EQ(empty, c.selected.size());
    EXPECT_EQ(n[49 - c.selected.size()], "w49"); /* the last name moved up by the rows deleted */
  }
}

TEST(WatchList, RefreshAndPrint) {
  WatchList w;
  w.setIdentifier(0, "n");
  w.setIdentifier(2, "s");
  w.setIdentifier(3, "nosuch");
  TableEvaluator e;
  e.values = {{"n", "3"}, {"s", "\"abc\""}};
  RecordingWatchSink sink;
  w.refresh(e, &sink);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0][0].value, "3");
  EXPECT_EQ(sink.shown[0][1].value, "");         /* empty row: not evaluated */
  EXPECT_EQ(sink.shown[0][2].value, "\"abc\"");
  EXPECT_EQ(sink.shown[0][3].value, kCannotEvaluate);
  EXPECT_EQ(e.asked, (std::vector<std::pair<std::string, int>>{
                         {"n", ValueInline}, {"s", ValueInline}, {"nosuch", ValueInline}}));
  std::vector<std::string> lines = w.printLines(e);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "                               Values of watches                                ",
                       " n=3 ", " s=\"abc\" ", " nosuch=Cannot evaluate. ",
                       "                               just before line:                                "}));
  EXPECT_EQ(lines.front().size(), 80u);
  EXPECT_EQ(lines.back().size(), 80u);
}

} // namespace
} // namespace qen
