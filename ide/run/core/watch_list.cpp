/*
** The watch list's rows, their persistence, refresh and print, and the
** value texts of the loaded model's scalar identifiers.
*/
#include "watch_list.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>

#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlmodel.h"

namespace qen {

// These two texts and the value name are plain constants; kValueName is the key load and save
// share, so changing it orphans lists already stored.
const char *const kValuesNotAvailable = "Value(s) not available (yet).";
const char *const kCannotEvaluate = "Cannot evaluate.";
const char *const WatchList::kValueName = "DebugWatches";

WatchList::WatchList() : rows_(kRows) {}

// The rows are reset before anything can fail, so both early returns leave 50 blank rows with no
// old values. Stored names past the 50th are dropped, and a shorter list leaves the remaining rows
// blank.
bool WatchList::load(const SettingsStore &store) {
  rows_.assign(kRows, WatchRow());
  std::vector<unsigned char> b;
  std::vector<std::string> names;
  if (!loadSerialized(store, kValueName, &b)) return false;
  ArchiveReader r(b);
  if (!r.stringArray(&names)) return false;
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kRows); ++i)
    rows_[i].identifier = names[i];
  return true;
}

bool WatchList::save(SettingsStore &store) const {
  std::vector<std::string> names;
  // Blank rows are written too, so each name comes back in its own row.
  for (const WatchRow &w : rows_) names.push_back(w.identifier);
  ArchiveWriter a;
  a.stringArray(names);
  return saveSerialized(store, kValueName, a.bytes());
}

void WatchList::setIdentifier(int row, const std::string &identifier) {
  if (row >= 0 && row < kRows) rows_[row].identifier = identifier;
}

void WatchList::deleteRows(std::vector<int> selected) {
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  /* each earlier deletion moved the later rows up by one */
  int removed = 0;
  // With 2 and 5 selected, row 2 goes first, the old row 5 is now row 4, and 5 - 1 finds it. Only
  // identifiers shift; the values stay where they were until the next refresh.
  for (int i : selected) {
    int row = i - removed;
    if (row < 0 || row >= kRows) continue;
    for (int k = row; k + 1 < kRows; ++k) rows_[k].identifier = rows_[k + 1].identifier;
    rows_[kRows - 1].identifier.clear();
    ++removed;
  }
}

void WatchList::refresh(ValueEvaluator &eval, WatchListSink *sink) {
  for (WatchRow &w : rows_)
    w.value = w.identifier.empty() ? std::string() : eval.evaluateText(w.identifier, ValueInline);
  if (sink) sink->showWatches(rows_);
}

std::vector<std::string> WatchList::printLines(ValueEvaluator &eval) const {
  std::vector<std::string> out;
  // 31 + 17 + 32 makes an 80 column heading; the closing line has the same widths.
  out.push_back(std::string(31, ' ') + "Values of watches" + std::string(32, ' '));
  for (const WatchRow &w : rows_)
    if (!w.identifier.empty())
      out.push_back(" " + w.identifier + "=" + eval.evaluateText(w.identifier, ValueInline) + " ");
  out.push_back(std::string(31, ' ') + "just before line:" + std::string(32, ' '));
  return out;
}

} // namespace qen
