// The help books: where they are found (the build tree, an installed tree,
// beside the program, nowhere), the message of a missing book, the keyword
// of help on the current word; the books are well formed (the IDE's book as
// its sources in docs/qenhelp/, the documentation book as the build made it
// from docs/), their contents and index name pages and anchors that exist,
// the built books hold every source page, and every word the editor colours
// as a keyword is in the index of the documentation book (F1 looks the
// selected word up there).
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "help.h"
#include "lexer.h"
#include "trnm_rt.h"

using namespace qen;

namespace {
const std::string kSource = VORLA_SOURCE_DIR;
const std::string kBinary = VORLA_BINARY_DIR;
const std::string kDocsSrc = kSource + "/docs";

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// the output of a command (stdout and stderr together)
std::string run(const std::string &cmd, int *status = nullptr) {
  std::string out;
  if (FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = st;
  }
  return out;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// the lines of a text separated by "\n", without empty ones
std::vector<std::string> entries(const std::string &list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// An .hhp file: its options and its [FILES] list.
struct Project {
  std::map<std::string, std::string> options;
  std::vector<std::string> files;
};
Project readProject(const std::string &path) {
  Project p;
  std::istringstream in(readFile(path));
  std::string section;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) continue;
    if (l[0] == '[') {
      section = l;
      continue;
    }
    if (section == "[OPTIONS]") {
      auto eq = l.find('=');
      if (eq != std::string::npos) p.options[l.substr(0, eq)] = l.substr(eq + 1);
    } else if (section == "[FILES]") {
      p.files.push_back(l);
    }
  }
  return p;
}

// The entries of an .hhc or .hhk file: (Name, Local) of each sitemap object.
std::vector<std::pair<std::string, std::string>> sitemap(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> out;
  auto param = [](const std::string &body, const std::string &name) {
    std::string key = "<param name=\"" + name + "\" value=\"";
    auto a = body.find(key);
    if (a == std::string::npos) return std::string();
    a += key.size();
    return body.substr(a, body.find('"', a) - a);
  };
  const std::string open = "<object type=\"text/sitemap\">", close = "</object>";
  for (auto a = text.find(open); a != std::string::npos; a = text.find(open, a)) {
    auto b = text.find(close, a);
    if (b == std::string::npos) break;
    std::string body = text.substr(a, b - a);
    out.emplace_back(param(body, "Name"), param(body, "Local"));
    a = b;
  }
  return out;
}

const char *const kBooks[] = {"qenhelp", "documentation"};

// The folder of a book's pages as qen reads them: the IDE's book is its
// source folder as it stands; the documentation book is made at build time
// (guide and reference pages copied, module and message pages generated), so
// it is the built book unpacked, once, with the archive tool of the build's
// own CMake.
std::string bookDir(const std::string &book) {
  if (book == "qenhelp") return kDocsSrc + "/qenhelp";
  // removed when the test program ends
  static struct Unpacked {
    std::string dir;
    ~Unpacked() {
      if (!dir.empty()) run("rm -rf '" + dir + "'");
    }
  } unpacked;
  if (unpacked.dir.empty()) {
    char t[] = "/tmp/qen_docbook_XXXXXX";
    std::string out = mkdtemp(t);
    run("cd '" + out + "' && cmake -E tar xf '" + kBinary + "/docs/documentation.htb'");
    unpacked.dir = out;
  }
  return unpacked.dir;
}

// the pages of a folder and its subfolders, as the book names them
std::set<std::string> pagesOf(const std::string &dir) {
  std::set<std::string> pages;
  for (const std::string &f : entries(run("cd '" + dir + "' && find . -name '*.html' | sed 's|^\\./||'")))
    pages.insert(f);
  return pages;
}
} // namespace

TEST(HelpPaths, DocsFolderBesideTheLibraryFolder) {
  struct Case { const char *lib, *docs; } cases[] = {
      {"/opt/tarnel/lib", "/opt/tarnel/docs"},
      {"/opt/tarnel/bin", "/opt/tarnel/docs"},
      {"/opt/tarnel/bin32", "/opt/tarnel/docs"},
      {"/opt/tarnel/lib/", "/opt/tarnel/docs"},
      {"/lib", "/docs"},
      {"/usr/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"},  // no sibling tree: the folder itself
      {"/opt/Tarnel/Lib", "/opt/Tarnel/Lib"},                       // case is kept and compared exactly
      {"/opt/tarnel/mylib", "/opt/tarnel/mylib"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(helpDocsDir(c.lib), c.docs) << c.lib;
}

TEST(HelpPaths, DocsFirstThenBesideTheProgramThenNone) {
  struct Case {
    const char *name;
    std::set<std::string> files;
    const char *lib, *program;
    HelpPaths want;
  } cases[] = {
      {"both in docs", {"/t/docs/documentation.htb", "/t/docs/qenhelp.htb", "/t/bin/qenhelp.htb"},
       "/t/lib", "/t/bin/qen", {"/t/docs/documentation.htb", "/t/docs/qenhelp.htb", "/t/examples/qen/", ""}},
      {"beside the program", {"/t/bin/qenhelp.htb"}, "/t/lib", "/t/bin/qen",
       {"", "/t/bin/qenhelp.htb", "/t/examples/qen/", ""}},
      {"program renamed", {"/t/bin/documentation.htb"}, "/t/lib", "/t/bin/qen-debug",
       {"/t/bin/documentation.htb", "", "/t/examples/qen/", ""}},
      {"none", {}, "/t/lib", "/t/bin/qen", {"", "", "/t/examples/qen/", ""}},
      {"library folder not known", {"/t/bin/qenhelp.htb", "/docs/qenhelp.htb"}, "", "/t/bin/qen",
       {"", "/t/bin/qenhelp.htb", "", ""}},
      {"plain library folder", {"/usr/lib/x/qenhelp.htb"}, "/usr/lib/x", "/usr/bin/qen",
       {"", "/usr/lib/x/qenhelp.htb", "", ""}},
      {"examples catalogue", {"/t/docs/qen_examples.xml"}, "/t/bin", "/t/bin/qen",
       {"", "", "/t/examples/qen/", "/t/docs/qen_examples.xml"}},
      {"program at the root", {"/qenhelp.htb"}, "", "/qen", {"", "/qenhelp.htb", "", ""}},
      {"no program path", {"/t/docs/qenhelp.htb"}, "/t/lib", "", {"", "/t/docs/qenhelp.htb", "/t/examples/qen/", ""}},
  };
  for (const Case &c : cases) {
    HelpPaths p = findHelpPaths(c.lib, c.program, [&](const std::string &f) { return c.files.count(f) > 0; });
    EXPECT_EQ(p.helpFile, c.want.helpFile) << c.name;
    EXPECT_EQ(p.qenHelpFile, c.want.qenHelpFile) << c.name;
    EXPECT_EQ(p.examplesDir, c.want.examplesDir) << c.name;
    EXPECT_EQ(p.examplesCatalogue, c.want.examplesCatalogue) << c.name;
  }
}

// The build tree as it is: the runtime library is BUILD/lib, the books BUILD/docs.
TEST(HelpPaths, TheBuildTreeFindsItsBooks) {
  const char *lib = TRNMgetlibpath();
  ASSERT_TRUE(lib && *lib);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  HelpPaths p = findHelpPaths(lib, exe);
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(kBinary.c_str(), real));
  EXPECT_EQ(p.helpFile, std::string(real) + "/docs/documentation.htb");
  EXPECT_EQ(p.qenHelpFile, std::string(real) + "/docs/qenhelp.htb");
}

// An installed tree on the file system: PREFIX/lib, PREFIX/bin/qen, PREFIX/docs;
// a directory named like a book is no book.
TEST(HelpPaths, AnInstalledTreeOnTheFileSystem) {
  char t[] = "/tmp/qen_help_XXXXXX";
  std::string root = mkdtemp(t);
  for (const char *d : {"/lib", "/bin", "/docs"}) ASSERT_EQ(mkdir((root + d).c_str(), 0700), 0);
  std::ofstream(root + "/bin/qen") << "";
  HelpPaths none = findHelpPaths(root + "/lib", root + "/bin/qen");
  EXPECT_EQ(none.helpFile, "");
  EXPECT_EQ(none.qenHelpFile, "");
  ASSERT_EQ(mkdir((root + "/docs/qenhelp.htb").c_str(), 0700), 0);
  std::ofstream(root + "/bin/qenhelp.htb") << "PK";
  std::ofstream(root + "/docs/documentation.htb") << "PK";
  HelpPaths p = findHelpPaths(root + "/lib", root + "/bin/qen");
  EXPECT_EQ(p.helpFile, root + "/docs/documentation.htb");
  EXPECT_EQ(p.qenHelpFile, root + "/bin/qenhelp.htb");
  EXPECT_EQ(p.examplesDir, root + "/examples/qen/");
  EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(HelpPaths, MissingBookMessages) {
  EXPECT_EQ(missingHelpMessage(HelpBook::Documentation),
            "Could not locate Tarnel help file. Tarnel help will not be available.\n\n"
            "File should be: $TARNELDIR/docs/documentation.htb");
  EXPECT_EQ(missingHelpMessage(HelpBook::Qen),
            "Could not locate Tarnel-QEN help file. Tarnel-QEN help will not be available.\n\n"
            "File should be: $TARNELDIR/docs/qenhelp.htb");
  EXPECT_STREQ(helpBookName(HelpBook::Documentation), "documentation.htb");
  EXPECT_STREQ(helpBookName(HelpBook::Qen), "qenhelp.htb");
}

TEST(HelpKeyword, SelectionTrimmed) {
  struct Case { const char *sel, *want; } cases[] = {
      {"forall", "forall"}, {"  forall\t", "forall"}, {"\tnot in ", "not in"},
      {"", ""}, {" \t \r\n", ""}, {"x", "x"}, {"getsol(x)\n", "getsol(x)"},
  };
  for (const Case &c : cases) EXPECT_EQ(helpKeyword(c.sel), c.want) << "'" << c.sel << "'";
}

// Help on a keyword shows the index entry that is the keyword: named exactly
// so, else differing only in case; never an entry that merely holds it,
// whatever comes first in the index.
TEST(HelpKeyword, TheEntryThatIsTheWord) {
  const std::vector<std::string> index = {"conditions in forall and sum", "E-120", "E-12x", "finalize",
                                          "FORALL", "forall", "in", "getdual", "getdualray"};
  struct Case { const char *word; int want; } cases[] = {
      {"forall", 5}, {"FORALL", 4}, {"Forall", 4}, {"in", 6}, {"IN", 6}, {"getdual", 7},
      {"E-12", -1}, {"e-120", 1}, {"getdu", -1}, {"", -1}, {"sum", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(helpIndexEntry(index, c.word), c.want) << "'" << c.word << "'";
  EXPECT_EQ(helpIndexEntry({}, "forall"), -1);
}

// Every page, contents and index file parses as HTML without a complaint;
// the project lists exactly the folder's pages; its options name files that exist.
TEST(HelpBooks, SourcesAreWellFormed) {
  ASSERT_EQ(system("command -v xmllint >/dev/null"), 0) << "xmllint (libxml2-utils) is not installed";
  for (const char *book : kBooks) {
    std::string dir = bookDir(book);
    Project p = readProject(dir + "/" + book + ".hhp");
    ASSERT_FALSE(p.files.empty()) << book;
    EXPECT_EQ(p.options["Contents file"], std::string(book) + ".hhc");
    EXPECT_EQ(p.options["Index file"], std::string(book) + ".hhk");
    EXPECT_FALSE(p.options["Title"].empty());
    std::set<std::string> listed(p.files.begin(), p.files.end());
    EXPECT_TRUE(listed.count(p.options["Default topic"])) << book << ": default topic not listed";
    std::set<std::string> pages = pagesOf(dir);
    EXPECT_EQ(listed, pages) << book << ": [FILES] and the folder's pages differ";
    std::vector<std::string> toCheck(p.files);
    toCheck.push_back(std::string(book) + ".hhc");
    toCheck.push_back(std::string(book) + ".hhk");
    for (const std::string &f : toCheck) {
      ASSERT_TRUE(exists(dir + "/" + f)) << book << "/" << f;
      int st = -1;
      std::string out = run("xmllint --html --noout '" + dir + "/" + f + "'", &st);
      EXPECT_EQ(st, 0) << book << "/" << f;
      EXPECT_EQ(out, "") << book << "/" << f;
    }
  }
}

// Every entry of contents and index names a page of the book, and an anchor
// that the page holds.
TEST(HelpBooks, ContentsAndIndexNamePagesThatExist) {
  for (const char *book : kBooks) {
    std::string dir = bookDir(book);
    for (const char *ext : {".hhc", ".hhk"}) {
      auto items = sitemap(readFile(dir + "/" + book + ext));
      ASSERT_FALSE(items.empty()) << book << ext;
      for (auto &it : items) {
        EXPECT_FALSE(it.first.empty()) << book << ext;
        std::string page = it.second, anchor;
        auto hash = page.find('#');
        if (hash != std::string::npos) {
          anchor = page.substr(hash + 1);
          page = page.substr(0, hash);
        }
        ASSERT_TRUE(exists(dir + "/" + page)) << book << ext << ": " << it.first << " -> " << it.second;
        if (!anchor.empty()) {
          EXPECT_NE(readFile(dir + "/" + page).find("<a name=\"" + anchor + "\""), std::string::npos)
              << book << ext << ": " << it.second;
        }
      }
    }
  }
}

// The books the build made hold their sources: the IDE's book exactly the
// files of its folder, the documentation book every hand-written page of the
// guide and the reference unchanged (read back with the archive tool of the
// build's own CMake).
TEST(HelpBooks, BuiltBooksHoldTheirSources) {
  struct Source { const char *book, *dir; bool exact; } sources[] = {
      {"qenhelp", "qenhelp", true}, {"documentation", "guide", false}, {"documentation", "reference", false}};
  for (const Source &b : sources) {
    std::string htb = kBinary + "/docs/" + b.book + ".htb";
    ASSERT_TRUE(exists(htb)) << htb;
    char t[] = "/tmp/qen_htb_XXXXXX";
    std::string out = mkdtemp(t);
    int st = -1;
    std::string log = run("cd '" + out + "' && cmake -E tar xf '" + htb + "'", &st);
    ASSERT_EQ(st, 0) << log;
    std::string dir = kDocsSrc + "/" + b.dir;
    std::string inBook = b.exact ? out : out + "/" + b.dir;
    std::vector<std::string> got = entries(run("cd '" + inBook + "' && ls -A"));
    std::vector<std::string> src = entries(run("cd '" + dir + "' && ls -A"));
    ASSERT_FALSE(src.empty()) << dir;
    EXPECT_EQ(got, src) << b.book << ": " << b.dir;
    for (const std::string &f : src)
      EXPECT_EQ(readFile(inBook + "/" + f), readFile(dir + "/" + f)) << b.book << "/" << b.dir << "/" << f;
    EXPECT_EQ(system(("rm -rf '" + out + "'").c_str()), 0);
  }
}

// F1 looks the selected word up in the documentation book's index: every word
// the editor colours as a keyword and every operator written as a word is there.
TEST(HelpBooks, EveryKeywordOfTheEditorIsInTheIndex) {
  std::set<std::string> index;
  for (auto &it : sitemap(readFile(bookDir("documentation") + "/documentation.hhk"))) index.insert(lower(it.first));
  std::vector<std::string> words = entries(kVorlaKeywords);
  ASSERT_GT(words.size(), 100u);
  for (const std::string &op : entries(kVorlaOperators))
    if (std::isalpha(static_cast<unsigned char>(op[0]))) words.push_back(op);
  for (const std::string &w : words) EXPECT_TRUE(index.count(lower(w))) << w;
  // and the IDE's own book indexes the topics of its pages
  std::set<std::string> qen;
  for (auto &it : sitemap(readFile(bookDir("qenhelp") + "/qenhelp.hhk"))) qen.insert(it.first);
  for (const char *topic : {"Keys", "Editor", "Settings", "Command line", "Run pane", "F1"})
    EXPECT_TRUE(qen.count(topic)) << topic;
}
