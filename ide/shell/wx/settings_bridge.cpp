#include "settings_bridge.h"

#include <wx/filehistory.h>

#include "auto_hide.h"
#include "editor.h"
#include "settings.h"

namespace qen {
namespace settings {

namespace {
const char *kLayoutValue = "PaneLayoutEx";

// A key of the settings store as it is now on disk (empty when missing or unreadable).
SettingsStore openKey(const std::string &key) {
  SettingsStore store = SettingsStore::forKey(key);
  store.load();
  return store;
}

// The entries of the "Recent File List" sub-key: the store keeps a sub-key's
// values in its application key's file as "Recent File List\File1" and so on.
std::string recentName(int i) { return "Recent File List\\File" + std::to_string(i); }
} // namespace

std::string loadLayout() {
  SettingsStore store = openKey(SettingsStore::kAppKey);
  std::vector<unsigned char> bytes;
  if (!store.binary(kLayoutValue, &bytes)) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

void saveLayout(const std::string &layout) {
  SettingsStore store = openKey(SettingsStore::kAppKey);
  store.setBinary(kLayoutValue, std::vector<unsigned char>(layout.begin(), layout.end()));
  store.save();
}

// "File1" is the newest entry.
void loadRecentFiles(wxFileHistory *history) {
  SettingsStore store = openKey(SettingsStore::kAppKey);
  std::vector<std::string> files;
  for (int i = 1; i <= 10; ++i) {
    std::string f;
    if (store.string(recentName(i), &f) && !f.empty()) files.push_back(f);
  }
  for (auto it = files.rbegin(); it != files.rend(); ++it) history->AddFileToHistory(toWx(*it));
}

void saveRecentFiles(const wxFileHistory *history) {
  SettingsStore store = openKey(SettingsStore::kAppKey);
  for (int i = 1; i <= 10; ++i) store.remove(recentName(i));
  for (size_t i = 0; i < history->GetCount() && i < 10; ++i)
    store.setString(recentName(static_cast<int>(i) + 1), fromWx(history->GetHistoryFile(i)));
  store.save();
}

void saveAutoHideMode(const RunPaneAutoHide &autoHide) {
  SettingsStore store = openKey(SettingsStore::kAppKey);
  IDESettingsRecord r;
  if (!r.loadFrom(store)) r.setDefaults();
  autoHide.capture(&r);
  r.saveTo(store);
  store.save();
}

} // namespace settings
} // namespace qen
