/*
** Stand-ins for the project pane's window and for the run options, shared
** by the project tests.
*/
#ifndef QEN_CORE_TEST_PROJECT_FAKES_H
#define QEN_CORE_TEST_PROJECT_FAKES_H

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "project.h"
#include "sinks.h"

namespace qen {

/* Run options as the project reads them: an integer value that does not
   convert leaves its option unchanged. */
class FakeOptions : public ProjectOptions {
public:
  // The pairs stand in the order of kProjectOptionNames, and store() changes values in place, so
  // current() returns that same order throughout.
  std::vector<std::pair<std::string, std::string>> values;
  FakeOptions() {
    for (const char *n : kProjectOptionNames)
      values.emplace_back(n, std::string(n) == "parameters" ? "p1=2" : "1");
  }
  std::vector<std::pair<std::string, std::string>> current() const override { return values; }
  // Names absent from values are skipped, so the list never grows. If a name comes twice in e, the
  // later usable value wins.
  void store(const std::vector<std::pair<std::string, std::string>> &e) override {
    for (const auto &kv : e)
      for (auto &v : values)
        if (v.first == kv.first) {
          if (kv.first == "parameters") {
            v.second = kv.second;
          } else {
            char *end = nullptr;
            long n = std::strtol(kv.second.c_str(), &end, 10);
            // The number is written back in plain decimal: "007" is stored as "7", while "12x"
            // stops at the x and leaves the option alone. The empty text needs its own test,
            // because strtol then leaves end on the terminating zero, which looks like a full
            // conversion.
            if (!kv.second.empty() && !*end) v.second = std::to_string(n);
          }
        }
  }
  std::string get(const std::string &n) const {
    for (auto &v : values)
      if (v.first == n) return v.second;
    // An unknown name gives "?", which a test can tell from an option whose value is empty.
    return "?";
  }
};

class FakePaneSink : public ProjectPaneSink {
public:
  std::vector<std::string> boxes;
  std::deque<int> answers;            /* next box answers; AnswerYes when empty */
  std::deque<std::string> saveAnswers;  /* "" cancels */
  std::deque<std::vector<std::string>> openAnswers;
  std::vector<FileDialogSpec> dialogs;
  std::map<std::string, bool> docs;   /* open documents: path -> modified */
  std::vector<std::string> saved, closed, renamed;
  bool isBusy = false, isQuitting = false;
  std::string keepOpen;                /* a document whose close the user cancels */

  int showMessageBox(const std::string &text, int, int) override {
    boxes.push_back(text);
    // Answers are used up from the front, one per box. With none left the box says yes, so a test
    // scripts just the boxes up to its last different answer.
    if (answers.empty()) return AnswerYes;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool chooseSaveFile(const FileDialogSpec &spec, std::string *path) override {
    // The request is recorded before the answer is looked up, so a cancelled dialog is in the list
    // too.
    dialogs.push_back(spec);
    if (saveAnswers.empty()) return false;
    *path = saveAnswers.front();
    saveAnswers.pop_front();
    // An empty scripted path is still taken off the queue, and the next dialog gets the next
    // answer.
    return !path->empty();
  }
  bool chooseOpenFiles(const FileDialogSpec &spec, std::vector<std::string> *paths) override {
    dialogs.push_back(spec);
    if (openAnswers.empty()) return false;
    *paths = openAnswers.front();
    openAnswers.pop_front();
    return !paths->empty();
  }
  std::vector<std::string> openDocuments() override {
    std::vector<std::string> out;
    for (auto &d : docs) out.push_back(d.first);
    return out;
  }
  bool documentModified(const std::string &p) override { return docs[p]; }
  bool saveDocument(const std::string &p) override {
    saved.push_back(p);
    docs[p] = false;
    return true;
  }
  bool closeDocument(const std::string &p) override {
    // A refused close leaves docs and closed untouched, so closed holds completed closes alone.
    if (p == keepOpen || isBusy) return false;
    closed.push_back(p);
    docs.erase(p);
    return true;
  }
  void documentRenamed(const std::string &o, const std::string &n) override {
    renamed.push_back(o + " -> " + n);
    // An open document moves to its new path with its modified flag, which is read before the old
    // entry is erased. The rename of a path that is not open is just recorded.
    if (docs.count(o)) {
      bool m = docs[o];
      docs.erase(o);
      docs[n] = m;
    }
  }
  bool busy() override { return isBusy; }
  bool quitting() override { return isQuitting; }
};

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/qen_project_XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {}
  }
  std::string operator/(const std::string &n) const { return path + "/" + n; }
};

inline void writeText(const std::string &p, const std::string &s) {
  // Binary mode keeps line ends exactly as given, which matters to tests that compare whole texts.
  std::ofstream f(p, std::ios::binary);
  f << s;
}
inline std::string readText(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline bool exists(const std::string &p) {
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

} // namespace qen

#endif
