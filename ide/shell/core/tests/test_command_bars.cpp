// The two stored command-bar layouts: their names, the lines kept of a
// stored layout, and the values kept apart in the application's key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "command_bars.h"
#include "settings.h"

using namespace qen;

namespace {
// Checks how a stored toolbar layout is filtered against a list of known toolbar names, and how
// the two layouts, chosen by a bool, are saved and loaded. The filter cases are a plain table and
// touch no files. The store cases run in a fixture that points the configuration directory at a
// fresh temporary one before each test and removes it afterwards, so they start with nothing
// saved.
const std::vector<std::string> kBars = {"NavigationToolbar", "ToolsToolbar", "ExecutionToolbar"};

struct CommandBarsStore : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char t[] = "/tmp/qen_command_bars_XXXXXX";
    dir = mkdtemp(t);
    // The final 1 replaces a value already in the environment, so the user's own configuration
    // directory is not used.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
};
} // namespace

TEST(CommandBars, ValueNameByState) {
  EXPECT_STREQ(commandBarsValueName(true), "CommandBarsFile");
  EXPECT_STREQ(commandBarsValueName(false), "CommandBars");
}

TEST(CommandBars, LinesKeptOfAStoredLayout) {
  struct Case {
    const char *what, *layout;
    std::vector<std::string> want;
  } cases[] = {
      {"empty", "", {}},
      {"all three in their order",
       "name=ExecutionToolbar;state=1\nname=NavigationToolbar;state=2\nname=ToolsToolbar;state=3\n",
       {"name=ExecutionToolbar;state=1", "name=NavigationToolbar;state=2", "name=ToolsToolbar;state=3"}},
      {"CRLF line ends", "name=ToolsToolbar;dir=1\r\n", {"name=ToolsToolbar;dir=1"}},
      {"no ending line break", "name=ToolsToolbar", {"name=ToolsToolbar"}},
      {"a pane that is no toolbar", "name=run;state=1\nname=ToolsToolbar;x\n", {"name=ToolsToolbar;x"}},
      {"a name that only begins like a toolbar's", "name=ToolsToolbarX;x\n", {}},
      {"a toolbar twice: its first line", "name=ToolsToolbar;a\nname=ToolsToolbar;b\n", {"name=ToolsToolbar;a"}},
      {"no name field first", "state=1;name=ToolsToolbar\n", {}},
      {"garbage", "\x01\x02\xff\n\n;;name=\n", {}},
  };
  // Wanted lines follow the stored order, not that of kBars: the second case begins with
  // ExecutionToolbar, which kBars lists last. A name must match in full, so ToolsToolbarX is
  // dropped.
  for (const Case &c : cases) EXPECT_EQ(commandBarLines(c.layout, kBars), c.want) << c.what;
}

TEST_F(CommandBarsStore, EachStateKeptUnderItsOwnName) {
  // Nothing is saved yet, and a missing layout reads as an empty string.
  EXPECT_EQ(loadCommandBars(false), "");
  EXPECT_EQ(loadCommandBars(true), "");
  saveCommandBars(false, "name=ToolsToolbar;none\n");
  saveCommandBars(true, "name=ToolsToolbar;file\n");
  EXPECT_EQ(loadCommandBars(false), "name=ToolsToolbar;none\n");
  EXPECT_EQ(loadCommandBars(true), "name=ToolsToolbar;file\n");
  // the key's other values stay
  SettingsStore store = SettingsStore::forKey(SettingsStore::kAppKey);
  ASSERT_EQ(store.load(), LoadStatus::Ok);
  store.setBinary("PaneLayoutEx", {'p'});
  ASSERT_EQ(store.save(), 0);
  saveCommandBars(false, "name=NavigationToolbar;again\n");
  // A new store is loaded because the one above was read before the second saveCommandBars() and
  // could not show what that call did to the key.
  SettingsStore after = SettingsStore::forKey(SettingsStore::kAppKey);
  ASSERT_EQ(after.load(), LoadStatus::Ok);
  EXPECT_TRUE(after.has("PaneLayoutEx"));
  EXPECT_EQ(loadCommandBars(false), "name=NavigationToolbar;again\n");
  // This layout has come through both the save of another value and the save of its counterpart.
  EXPECT_EQ(loadCommandBars(true), "name=ToolsToolbar;file\n");
}
