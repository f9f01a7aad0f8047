#include "settings_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filehistory.h>
#include <wx/filename.h>

#include "editor.h"

namespace qen {
namespace settings {

namespace {
// The user's configuration directory ($XDG_CONFIG_HOME, else ~/.config).
std::string storeDir() {
  const char *x = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (x && *x == '/') base = x;
  else if (const char *h = getenv("HOME")) base = std::string(h) + "/.config";
  else return std::string();
  return base + "/Vantor Tarnel/32bit";
}

std::string readValue(const char *name) {
  std::string dir = storeDir();
  if (dir.empty()) return std::string();
  std::ifstream in(dir + "/" + name, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream o;
  o << in.rdbuf();
  std::string s = o.str();
  return s.size() > 65536 ? std::string() : s;
}

// written to a temporary file and renamed over the old value, mode 0600
void writeValue(const char *name, const std::string &value) {
  std::string dir = storeDir();
  if (dir.empty() || !wxFileName::Mkdir(toWx(dir), 0700, wxPATH_MKDIR_FULL)) return;
  std::string path = dir + "/" + name, tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}
} // namespace

std::string loadLayout() { return readValue("PaneLayoutEx"); }
void saveLayout(const std::string &layout) { writeValue("PaneLayoutEx", layout); }

void loadRecentFiles(wxFileHistory *history) {
  std::istringstream in(readValue("Recent File List"));
  std::string line, files[10];
  int n = 0;
  while (n < 10 && std::getline(in, line))
    if (!line.empty()) files[n++] = line;
  // the oldest first, so that the newest ends on top
  for (int i = n - 1; i >= 0; --i) history->AddFileToHistory(toWx(files[i]));
}

void saveRecentFiles(const wxFileHistory *history) {
  std::string text;
  for (size_t i = 0; i < history->GetCount(); ++i) text += fromWx(history->GetHistoryFile(i)) + "\n";
  writeValue("Recent File List", text);
}

} // namespace settings
} // namespace qen
