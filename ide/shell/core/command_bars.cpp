/* The frame's two stored command-bar layouts; see command_bars.h. */
#include "command_bars.h"

#include <algorithm>
#include <sstream>

#include "settings.h"

namespace qen {

const char *commandBarsValueName(bool withDocument) {
  return withDocument ? "CommandBarsFile" : "CommandBars";
}

namespace {
// The toolbar a line names: its first field "name=X" up to the next ';'.
std::string paneName(const std::string &line) {
  const std::string field = "name=";
  if (line.compare(0, field.size(), field) != 0) return std::string();
  size_t end = line.find(';', field.size());
  return line.substr(field.size(), end == std::string::npos ? std::string::npos : end - field.size());
}
} // namespace

std::vector<std::string> commandBarLines(const std::string &layout, const std::vector<std::string> &toolbars) {
  std::vector<std::string> lines, seen;
  std::istringstream in(layout);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name = paneName(line);
    if (std::find(toolbars.begin(), toolbars.end(), name) == toolbars.end()) continue;
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    lines.push_back(line);
  }
  return lines;
}

std::string loadCommandBars(bool withDocument) {
  SettingsStore store = SettingsStore::forKey(SettingsStore::kAppKey);
  std::vector<unsigned char> bytes;
  if (store.load() != LoadStatus::Ok || !store.binary(commandBarsValueName(withDocument), &bytes))
    return std::string();
  return std::string(bytes.begin(), bytes.end());
}

void saveCommandBars(bool withDocument, const std::string &layout) {
  SettingsStore store = SettingsStore::forKey(SettingsStore::kAppKey);
  store.load();
  store.setBinary(commandBarsValueName(withDocument), std::vector<unsigned char>(layout.begin(), layout.end()));
  store.save();
}

} // namespace qen
