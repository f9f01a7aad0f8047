/*
** The watch list of the info pane ("Debug Watch"): 50 rows of an
** identifier and its value text, the names kept in the settings store
** ("DebugWatches") from one run of the IDE to the next, refreshed while the
** debugger is stopped and written to the model output on request.
**
** GUI thread only. Values come from a ValueEvaluator (the program's is the
** value texts' RunValueTexts, ide/views/core/value_text.h).
*/
#ifndef QEN_RUN_WATCH_LIST_H
#define QEN_RUN_WATCH_LIST_H

#include <string>
#include <vector>

#include "run_context.h"
#include "settings.h"

struct TRNMmodel;

namespace qen {

/* Modes of a value text: 0 listing, 1 summary, 2 inline (watches and
   conditions), 3 brief (trace lines; allowed while the model runs). */
enum ValueMode { ValueListing = 0, ValueSummary = 1, ValueInline = 2, ValueBrief = 3 };

class ValueEvaluator {
public:
  virtual ~ValueEvaluator() = default;
  virtual std::string evaluateText(const std::string &text, int mode) = 0;
};

extern const char *const kValuesNotAvailable; /* "Value(s) not available (yet)." */
extern const char *const kCannotEvaluate;     /* "Cannot evaluate." */

struct WatchRow {
  std::string identifier, value;
};

class WatchListSink {
public:
  virtual ~WatchListSink() = default;
  virtual void showWatches(const std::vector<WatchRow> &rows) = 0; /* repaint */
};

class WatchList {
public:
  static const int kRows = 50;
  static const char *const kValueName; /* "DebugWatches" */
  WatchList();

  /* names from the store (50 empty ones when missing or unreadable) */
  bool load(const SettingsStore &store);
  bool save(SettingsStore &store) const;

  const std::vector<WatchRow> &rows() const { return rows_; }
  void setIdentifier(int row, const std::string &identifier); /* an edit, always accepted */
  /* Delete key: the selected rows (any order) go, the rest move up */
  void deleteRows(std::vector<int> selected);
  /* every row's value from the evaluator (mode 2), then the sink repaints */
  void refresh(ValueEvaluator &eval, WatchListSink *sink);
  /* the lines written to the output (style 7) by "print watches" */
  std::vector<std::string> printLines(ValueEvaluator &eval) const;

private:
  std::vector<WatchRow> rows_;
};

} // namespace qen

#endif
