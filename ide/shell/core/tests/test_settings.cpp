// The settings store, the archive encoding and the settings record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "settings.h"

using namespace qen;

namespace {
// Gives each test a config home of its own: SetUp points XDG_CONFIG_HOME at a fresh folder, so
// files named by SettingsStore::keyFile land there and not among the user's settings. The variable
// holds for the whole process; since SetUp sets it again before every test, a test body may change
// or unset it.
struct TempHome : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/qen_settings_XXXXXX";
    dir = mkdtemp(t);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  // Replaces the whole file. The stream closes on return, so a load that follows sees all the
  // bytes.
  static void writeFile(const std::string &p, const std::string &bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
  }
  static std::string readFile(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};
}  // namespace

// Takes ints so that values such as 0xFF and characters such as 'a' can stand in one list without
// a narrowing error.
static std::vector<unsigned char> bytesOf(std::initializer_list<int> b) {
  std::vector<unsigned char> v;
  for (int x : b) v.push_back(static_cast<unsigned char>(x));
  return v;
}

TEST(Archive, StringArrayBytes) {
  ArchiveWriter w;
  w.stringArray({"a", "", std::string(300, 'x')});
  // A two-byte count, low byte first (3 is 03 00), then each string behind its length: 01 61 for
  // "a", 00 for the empty one. 300 is 0x012C and does not fit one byte, so it becomes FF 2C 01.
  std::vector<unsigned char> want = bytesOf({0x03, 0x00, 0x01, 0x61, 0x00, 0xFF, 0x2C, 0x01});
  want.insert(want.end(), 300, 'x');
  EXPECT_EQ(w.bytes(), want);
  ArchiveReader r(w.bytes());
  std::vector<std::string> back;
  ASSERT_TRUE(r.stringArray(&back));
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(back, (std::vector<std::string>{"a", "", std::string(300, 'x')}));
}

TEST(Archive, LengthPrefixesAtTheirBounds) {
  // Up to 254 the length is one byte; from 255 it is FF and 16 bits; from 0xFFFE it is FF FF FF
  // and 32 bits. 0xFFFE cannot use the 16-bit form, because FF FE FF is the mark of a wide string.
  // 70000 is 0x11170, hence 70 11 01 00.
  struct Case { size_t len; std::vector<unsigned char> prefix; } cases[] = {
      {0, bytesOf({0x00})}, {254, bytesOf({0xFE})}, {255, bytesOf({0xFF, 0xFF, 0x00})},
      {0xFFFD, bytesOf({0xFF, 0xFD, 0xFF})},
      {0xFFFE, bytesOf({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, bytesOf({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (auto &c : cases) {
    ArchiveWriter w;
    w.string(std::string(c.len, 'q'));
    // Must stop the test on failure: std::equal below reads as many bytes as the prefix has and
    // relies on the writer having produced them.
    ASSERT_EQ(w.bytes().size(), c.prefix.size() + c.len) << c.len;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), w.bytes().begin())) << c.len;
    ArchiveReader r(w.bytes());
    std::string s;
    ASSERT_TRUE(r.string(&s)) << c.len;
    EXPECT_EQ(s.size(), c.len);
  }
  // Counts have a different limit from string lengths: 0xFFFE still fits the two-byte form, and
  // 0xFFFF is the first to need the mark FF FF followed by 32 bits.
  struct Count { uint32_t n; std::vector<unsigned char> b; } counts[] = {
      {0, bytesOf({0, 0})}, {0xFFFE, bytesOf({0xFE, 0xFF})},
      {0xFFFF, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})}};
  for (auto &c : counts) {
    ArchiveWriter w;
    w.count(c.n);
    EXPECT_EQ(w.bytes(), c.b) << c.n;
  }
}

TEST(Archive, WideStringsAndTruncatedInput) {
  // 0xFF 0xFFFE, then a 1-byte length of 16-bit characters: "aé€"
  auto wide = bytesOf({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0xE9, 0, 0xAC, 0x20});
  ArchiveReader r(wide);
  std::string s;
  ASSERT_TRUE(r.string(&s));
  // The 16-bit characters come out as UTF-8: 0x00E9 becomes C3 A9, and 0x20AC, stored as AC 20,
  // becomes E2 82 AC.
  EXPECT_EQ(s, "a\xC3\xA9\xE2\x82\xAC");
  // In order: five bytes announced and two there, a 16-bit length with one byte of it, two wide
  // characters announced and one there, and no length at all.
  std::vector<std::vector<unsigned char>> bad = {
      bytesOf({0x05, 'a', 'b'}), bytesOf({0xFF, 0x00}), bytesOf({0xFF, 0xFE, 0xFF, 0x02, 'a', 0}),
      bytesOf({})};
  for (auto &b : bad) {
    ArchiveReader rb(b);
    std::string t;
    EXPECT_FALSE(rb.string(&t));
    EXPECT_TRUE(rb.failed());
  }
  // Announces two strings but holds one. The first can be read, yet it must not reach the caller's
  // vector when the second fails.
  auto shortArray = bytesOf({0x02, 0x00, 0x01, 'x'});
  ArchiveReader ra(shortArray);
  std::vector<std::string> a{"keep"};
  EXPECT_FALSE(ra.stringArray(&a));
  EXPECT_EQ(a, std::vector<std::string>{"keep"});  // left as it was
}

TEST_F(TempHome, KeyFileUnderTheConfigDirectory) {
  EXPECT_EQ(SettingsStore::keyFile(SettingsStore::kAppKey), dir + "/Vantor Tarnel/32bit");
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
  // A known HOME makes the fallback predictable; a relative XDG_CONFIG_HOME and an unset one must
  // both lead to it.
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsStore::configHome(), "/home/someone/.config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore::configHome(), "/home/someone/.config");
}

TEST_F(TempHome, ValuesRoundTripByteForByteWithMode0600) {
  std::string file = SettingsStore::keyFile(SettingsStore::kAppKey);
  SettingsStore s(file);
  EXPECT_EQ(s.load(), LoadStatus::Missing);
  std::vector<unsigned char> big(20000);
  // 7 and 256 share no factor, so the pattern runs through all 256 byte values, zeros and line
  // ends included, before it repeats.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
  ASSERT_TRUE(saveSerialized(s, "DSOInProgress", big));  // above 16384 bytes
  // The literal is split after \xB6 because a hex escape takes every hex digit that follows, and
  // the "de" of "del" would be read as part of it.
  s.setString("File1", "/home/u/M\xC3\xB6" "del.vrl");
  s.setDword("Count", 0xDEADBEEF);
  ASSERT_EQ(s.save(), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir + "/Vantor Tarnel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  SettingsStore t(file);
  ASSERT_EQ(t.load(), LoadStatus::Ok);
  std::vector<unsigned char> back;
  ASSERT_TRUE(loadSerialized(t, "DSOInProgress", &back));  // read what was written
  EXPECT_EQ(back, big);
  std::string str;
  ASSERT_TRUE(t.string("File1", &str));
  EXPECT_EQ(str, "/home/u/M\xC3\xB6" "del.vrl");
  uint32_t d;
  ASSERT_TRUE(t.dword("Count", &d));
  EXPECT_EQ(d, 0xDEADBEEFu);
  // Asking for a value as the wrong type fails just as a missing value does; the stored string is
  // not handed out as bytes.
  EXPECT_FALSE(t.binary("File1", &back));  // of another type
  // no temporary file is left beside it
  EXPECT_EQ(system(("test $(ls -A '" + dir + "/Vantor Tarnel' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(TempHome, DamagedFilesReadAsAnEmptyKey) {
  std::string file = SettingsStore::keyFile(SettingsStore::kAppKey);
  SettingsStore s(file);
  s.setBinary("A", {1, 2, 3});
  ASSERT_EQ(s.save(), 0);
  std::string good = readFile(file);
  // "GARBAGE!" is as long as the eight bytes it replaces, so the rest of that file stays intact
  // and the magic alone decides. The explicit 12 gives the string its length: eight bytes of magic
  // and four more.
  struct Case { const char *name; std::string bytes; LoadStatus want; } cases[] = {
      {"empty", "", LoadStatus::Corrupt},
      {"other magic", "GARBAGE!" + good.substr(8), LoadStatus::Corrupt},
      {"cut in a value", good.substr(0, good.size() - 1), LoadStatus::Corrupt},
      {"huge length", std::string("QENKEY1\n\xff\xff\xff\x7f", 12), LoadStatus::Corrupt},
      {"whole", good, LoadStatus::Ok},
  };
  for (auto &c : cases) {
    writeFile(file, c.bytes);
    SettingsStore t(file);
    EXPECT_EQ(t.load(), c.want) << c.name;
    // A damaged file must leave no value behind, not even those that come before the damage.
    EXPECT_EQ(t.has("A"), c.want == LoadStatus::Ok) << c.name;
  }
  // Root can read a file whatever its mode, so this case would fail for root and is skipped.
  if (geteuid() != 0) {
    chmod(file.c_str(), 0);
    SettingsStore t(file);
    EXPECT_EQ(t.load(), LoadStatus::Unreadable);
    chmod(file.c_str(), 0600);
  }
  // a pipe where the file should be: unreadable, never waited on, never replaced
  unlink(file.c_str());
  // Opening a pipe for reading normally blocks until a writer appears, so a load that simply
  // opened the file would hang here.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  SettingsStore t(file);
  EXPECT_EQ(t.load(), LoadStatus::Unreadable);
  EXPECT_NE(t.save(), 0);  // reported, not claimed as done
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  unlink(file.c_str());
}

TEST_F(TempHome, AKeyAndItsSubKeysShareOneFile) {
  // The backslash separates the levels of a key. What follows the application's key does not
  // change the file; it becomes the sub-key, at any depth.
  const std::string app = SettingsStore::kAppKey, editor = app + "\\EDITOR";
  EXPECT_EQ(SettingsStore::keyFile(editor), dir + "/Vantor Tarnel/32bit");
  EXPECT_EQ(SettingsStore::subKeyOf(editor), "EDITOR");
  EXPECT_EQ(SettingsStore::subKeyOf(app), "");
  EXPECT_EQ(SettingsStore::subKeyOf(app + "\\A\\B"), "A\\B");
  EXPECT_EQ(SettingsStore::keyFile("Software\\Vantor Tarnel\\NEOS"), dir + "/Vantor Tarnel/NEOS");
  // the sub-key written first, then the key, then the sub-key again: all kept
  for (int round = 0; round < 2; ++round) {
    SettingsStore e = SettingsStore::forKey(editor);
    // The status is not checked because it differs by round: in the first there is no file yet, in
    // the second there is.
    e.load();
    // Writes 8, then 9. The 9 expected at the end shows that the second round replaced the value
    // and that the key's save in between did not bring back the old one.
    e.setDword("TABSIZE", 8 + round);
    ASSERT_EQ(e.save(), 0) << round;
    SettingsStore a = SettingsStore::forKey(app);
    ASSERT_EQ(a.load(), LoadStatus::Ok) << round;
    EXPECT_FALSE(a.has("TABSIZE"));  // the sub-key's value is not the key's
    a.setBinary("PaneLayoutEx", {1, 2});
    ASSERT_EQ(a.save(), 0) << round;
  }
  struct stat st;
  ASSERT_EQ(stat((dir + "/Vantor Tarnel/32bit").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SettingsStore e = SettingsStore::forKey(editor);
  ASSERT_EQ(e.load(), LoadStatus::Ok);
  uint32_t tab = 0;
  ASSERT_TRUE(e.dword("TABSIZE", &tab));
  EXPECT_EQ(tab, 9u);
  EXPECT_FALSE(e.has("PaneLayoutEx"));
  // Opened by file and not through forKey with the sub-key, so the sub-key's value shows under its
  // full name, EDITOR\TABSIZE.
  SettingsStore a(SettingsStore::keyFile(app));
  ASSERT_EQ(a.load(), LoadStatus::Ok);
  EXPECT_TRUE(a.has("PaneLayoutEx"));
  EXPECT_TRUE(a.has("EDITOR\\TABSIZE"));
}

TEST_F(TempHome, TheFolderOfTheEarlierLayoutIsReadAndMovedAside) {
  // the earlier layout: the key's place taken by a folder holding its sub-key's file
  std::string file = SettingsStore::keyFile(SettingsStore::kAppKey);
  ASSERT_EQ(system(("mkdir -p '" + file + "/Deeper'").c_str()), 0);
  // Each store here is a plain file inside the folder, which is how the earlier layout kept a
  // sub-key: its values carry no prefix in their names.
  SettingsStore old(file + "/EDITOR");
  old.setDword("TABSIZE", 8);
  ASSERT_EQ(old.save(), 0);
  SettingsStore deeper(file + "/Deeper/Leaf");
  deeper.setString("Name", "n");
  ASSERT_EQ(deeper.save(), 0);
  // One unreadable member must not spoil the rest: the loads below still return Ok with the values
  // of the other files.
  writeFile(file + "/Damaged", "not a key");
  // a name already taken beside it is not replaced
  ASSERT_EQ(mkdir((file + ".old-layout").c_str(), 0700), 0);
  SettingsStore e = SettingsStore::forKey(std::string(SettingsStore::kAppKey) + "\\EDITOR");
  ASSERT_EQ(e.load(), LoadStatus::Ok);
  uint32_t tab = 0;
  ASSERT_TRUE(e.dword("TABSIZE", &tab));
  EXPECT_EQ(tab, 8u);
  SettingsStore a(file);
  ASSERT_EQ(a.load(), LoadStatus::Ok);
  std::string name;
  // The path inside the folder turns into the value's name: Name in the file Deeper/Leaf is read
  // as Deeper\Leaf\Name.
  EXPECT_TRUE(a.string("Deeper\\Leaf\\Name", &name));
  a.setBinary("PellarSettings", {7});
  // After this save a regular file stands where the folder was. It must also carry the values read
  // from the folder, which the last load of TABSIZE checks.
  ASSERT_EQ(a.save(), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // the old folder is kept whole beside it, under a name of its own
  EXPECT_EQ(stat((file + ".old-layout.2/EDITOR").c_str(), &st), 0);
  EXPECT_EQ(stat((file + ".old-layout.2/Damaged").c_str(), &st), 0);
  SettingsStore back = SettingsStore::forKey(std::string(SettingsStore::kAppKey) + "\\EDITOR");
  ASSERT_EQ(back.load(), LoadStatus::Ok);
  ASSERT_TRUE(back.dword("TABSIZE", &tab));
  EXPECT_EQ(tab, 8u);
}

TEST(SettingsRecord, DefaultsAtTheirOffsets) {
  IDESettingsRecord r;
  // A filler that is no default makes untouched bytes visible: offsets that setDefaults leaves
  // alone must still read 0xABABABAB afterwards.
  std::fill(r.bytes().begin(), r.bytes().end(), 0xAB);
  r.setDefaults();
  struct Case { size_t off; int32_t v; } set[] = {
      {140, 50}, {144, 50}, {148, 66}, {152, 0}, {224, 1}, {228, 1}, {232, 1}, {236, 1},
      {240, 1}, {244, 1}, {248, 0}, {252, 1}, {256, 1}, {260, 1}, {264, 1}, {268, 0},
      {272, 0}, {276, 0}, {280, 1}, {284, 0}, {288, 1}, {304, 1}, {308, 0}, {312, 1},
      {316, 1}, {320, 0}, {324, 1}};
  for (auto &c : set) EXPECT_EQ(r.get(c.off), c.v) << c.off;
  // every other byte keeps its value
  for (size_t off : {0, 4, 128, 156, 216, 220, 292, 296, 300, 328, 400, 4492})
    EXPECT_EQ(r.get(off), static_cast<int32_t>(0xABABABAB)) << off;
  IDESettingsRecord fresh;
  fresh.setDefaults();
  EXPECT_EQ(fresh.get(IDESettingsRecord::OffDrawBB), 0);
  EXPECT_EQ(fresh.get(IDESettingsRecord::OffAutoHide), 0);
  // The strategy text starts at 400 and has 4096 bytes with its closing zero, which brings the
  // record to 4496.
  EXPECT_EQ(fresh.bytes().size(), 4496u);
}

TEST(SettingsRecord, EditorFontAtItsOffsetWithTheAppearanceFlag) {
  IDESettingsRecord r;
  r.setDefaults();
  EditorFontDesc none;
  EXPECT_FALSE(r.editorFont(&none));   /* the defaults keep the built-in font */
  EditorFontDesc f;
  f.face = "DejaVu Sans Mono";
  f.points = 14;
  f.bold = true;
  r.setEditorFont(f);
  EXPECT_EQ(r.get(152), 1);
  // 14 * 96 / 72 is 18.67, rounded to 19 and stored as a negative number. Reading back, 19 * 72 /
  // 96 is 14.25, which gives the 14 points expected below.
  EXPECT_EQ(r.get(156), -19);          /* 14 points at 96 dots per inch */
  EXPECT_EQ(r.get(172), 700);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.bytes().data() + 184)), "DejaVu Sans Mono");
  EditorFontDesc back;
  ASSERT_TRUE(r.editorFont(&back));
  EXPECT_EQ(back.face, f.face);
  EXPECT_EQ(back.points, 14);
  EXPECT_TRUE(back.bold);
  EXPECT_FALSE(back.italic);
  /* a face longer than the field keeps its first 31 bytes; the flag at 0 hides the font */
  f.face = std::string(40, 'x');
  // The face begins at 184 and the font ends before 216, so the field has 32 bytes: 31 for the
  // name and one for the closing zero.
  r.setEditorFont(f);
  ASSERT_TRUE(r.editorFont(&back));
  EXPECT_EQ(back.face, std::string(31, 'x'));
  r.set(152, 0);
  EXPECT_FALSE(r.editorFont(&back));
}

TEST(SettingsRecord, EditorColoursAndStylesAtTheirOffsets) {
  IDESettingsRecord r;
  r.setDefaults();
  std::vector<uint32_t> colours;
  std::vector<unsigned char> styles;
  EXPECT_FALSE(r.editorColours(&colours, &styles));   /* the defaults keep the built-in colours */
  /* a record that kept only a font (its colours all 0) keeps them too */
  EditorFontDesc f;
  f.face = "DejaVu Sans Mono";
  r.setEditorFont(f);
  // Setting the font has turned on the flag at 152, which colours share. The flag alone therefore
  // cannot tell whether colours were stored; all of them being 0 counts as none.
  EXPECT_FALSE(r.editorColours(&colours, &styles));
  // Colours take four bytes each from offset 4, 31 of them up to 127, and styles one byte each
  // from 128, 12 of them up to 139. Entries not given read as 0, and reading returns the full 31
  // and 12.
  r.setEditorColours({0x00FF0000, 0x00008000, 0xFF123456}, {1, 0, 2});
  EXPECT_EQ(r.get(152), 1);
  EXPECT_EQ(r.get(4), 0x00FF0000);
  EXPECT_EQ(r.get(8), 0x00008000);
  EXPECT_EQ(r.get(4 + 4 * 30), 0);      /* the 31st colour, not given */
  EXPECT_EQ(r.bytes()[128], 1);
  EXPECT_EQ(r.bytes()[130], 2);
  ASSERT_TRUE(r.editorColours(&colours, &styles));
  ASSERT_EQ(colours.size(), 31u);
  ASSERT_EQ(styles.size(), 12u);
  EXPECT_EQ(colours[2], 0x00123456u);   /* only the colour's three bytes */
  EXPECT_EQ(styles[0], 1);
  EditorFontDesc back;
  ASSERT_TRUE(r.editorFont(&back));     /* the font beside them stays */
  EXPECT_EQ(back.face, f.face);
  // One flag governs both: clearing it hides the colours as it hides the font, though their bytes
  // are still in the record.
  r.set(152, 0);
  EXPECT_FALSE(r.editorColours(&colours, &styles));
}

TEST(SettingsRecord, StrategyTextIsCutTo4095) {
  IDESettingsRecord r;
  r.setStrategy(std::string(5000, 's'));
  EXPECT_EQ(r.strategy(), std::string(4095, 's'));
  // 400 + 4095 is 4495, the record's last byte, which stays zero so that the longest text is still
  // terminated.
  EXPECT_EQ(r.bytes()[4495], 0);
  r.setStrategy("short");
  EXPECT_EQ(r.strategy(), "short");
  // The new text needs its own closing zero right behind its five characters, or strategy() would
  // run on into what the longer text left.
  EXPECT_EQ(r.bytes()[400 + 5], 0);
}

TEST_F(TempHome, RecordReadBackByteForByteOnlyAtItsSize) {
  std::string file = SettingsStore::keyFile(SettingsStore::kAppKey);
  IDESettingsRecord r;
  r.setDefaults();
  for (size_t i = 4; i < 216; ++i) r.bytes()[i] = static_cast<unsigned char>(i);
  r.set(IDESettingsRecord::OffAppearance, 1);
  r.setStrategy("MIPRELSTOP=0.01");
  SettingsStore s(file);
  // saveTo puts the record into the store in memory; the file is written by the save that follows.
  r.saveTo(s);
  ASSERT_EQ(s.save(), 0);
  SettingsStore t(file);
  ASSERT_EQ(t.load(), LoadStatus::Ok);
  IDESettingsRecord back;
  // Starting from defaults, which differ from the pattern written above, shows that loadFrom
  // replaces the whole record.
  back.setDefaults();
  ASSERT_TRUE(back.loadFrom(t));
  EXPECT_EQ(back.bytes(), r.bytes());
  // a value of another size, or of another type, is ignored as a whole
  for (size_t n : {0, 100, 4495, 4497}) {
    t.setBinary(IDESettingsRecord::kValueName, std::vector<unsigned char>(n, 0x55));
    IDESettingsRecord d;
    d.setDefaults();
    EXPECT_FALSE(d.loadFrom(t)) << n;
    // 66 is the default. Had loadFrom copied part of the value before refusing it, the filler 0x55
    // could show up here.
    EXPECT_EQ(d.get(IDESettingsRecord::OffSplitMatrix), 66) << n;
  }
  // The length is right this time, so the type alone must cause the refusal.
  t.setString(IDESettingsRecord::kValueName, std::string(4496, 'x'));
  IDESettingsRecord d;
  EXPECT_FALSE(d.loadFrom(t));
}
