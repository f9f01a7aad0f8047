/*
** Breakpoints as the editors hold them and as the debugger file keeps them.
**
** A breakpoint is a bit of a line's marker byte in a model editor: 0x02 a
** plain breakpoint, 0x04 a conditional one whose condition text the view
** keeps with the line. A condition text is up to four fields joined by
** single 0x01 bytes: identifier, value, comparison operator and comparison
** kind. The debugger file (".bdg", beside the model) keeps a view's
** breakpoint lines, their condition texts and the model path in the
** toolkit-independent archive encoding of the settings store.
**
** Everything here is plain C++; the editor control is reached through
** BreakpointLines, the condition dialog through ConditionDialog.
*/
#ifndef QEN_RUN_BREAKPOINTS_H
#define QEN_RUN_BREAKPOINTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "line_marks.h"

namespace qen {


/* The comparison kinds and operators of a condition, as the dialog lists them. */
extern const char *const kNumericComparison;    /* "Numeric comparison" */
extern const char *const kAlphabeticComparison; /* "Alphabetic comparison" */
extern const char *const kConditionOperators[5]; /* "=", "<", "<=", ">", ">=" */

/* A condition read from its text. */
struct BreakCondition {
  std::string identifier, value;
  std::string op = "=";
  std::string kind = "Alphabetic comparison";
};

/* The text of a condition: the four fields joined by 0x01. */
std::string joinCondition(const std::string &identifier, const std::string &value,
                          const std::string &op, const std::string &kind);
/* Splits a condition text; missing fields take "=" and "Alphabetic comparison".
   false for a text without any 0x01 byte (such a condition never stops). */
bool parseCondition(const std::string &text, BreakCondition *out);
/* Whether the current value text satisfies the condition: byte-wise for the
   alphabetic kind, as decimal numbers otherwise ("=" within 1e-8). */
bool conditionHolds(const BreakCondition &c, const std::string &current);

/* The breakpoints of one model editor, with the model path: what the
   debugger file holds. lines are 0-based; conditions[i] belongs to lines[i]
   (empty: a plain breakpoint). */
struct DebugFileData {
  std::string modelPath;
  std::vector<uint32_t> lines;
  std::vector<std::string> conditions;

  std::vector<unsigned char> serialize() const;
  /* false when the bytes are short or malformed (*this is then unchanged) */
  bool deserialize(const std::vector<unsigned char> &bytes);
  /* 1 written, 0 when the file cannot be created */
  int saveToFile() const;
  /* 1 read, 0 when the file cannot be opened (or does not decode) */
  int loadFromFile();
};

/* The debugger file of a model: its path with the last four characters
   replaced by ".bdg". */
std::string debuggerFileName(const std::string &modelPath);

/* Whether an extension (the text from the last '.') names a model source:
   ".vrl" in any case. */
bool isModelSourceExtension(const std::string &ext);

/* The marker bytes and condition texts of an editor's lines (the editor view
   implements it; GUI thread only). */
class BreakpointLines {
public:
  virtual ~BreakpointLines() = default;
  virtual int lineCount() const = 0;
  virtual unsigned markerByte(int line) const = 0;
  virtual void setMarkerByte(int line, unsigned byte) = 0;
  /* the condition text kept with the line; false when it has none */
  virtual bool condition(int line, std::string *text) const = 0;
  /* keeps a copy of the text with the line; null removes it */
  virtual void setCondition(int line, const std::string *text) = 0;
};

/* What the breakpoint-condition dialog shows when it opens: empty
   identifier and value, "=" and "Numeric comparison" selected. */
BreakCondition conditionDialogDefaults();

/* The breakpoint-condition dialog: false on Cancel. On OK the four texts. */
class ConditionDialog {
public:
  virtual ~ConditionDialog() = default;
  virtual bool run(BreakCondition *answer) = 0;
};

/* Re/Set Breakpoint (F9) on a line of a model source. */
void toggleBreakpoint(BreakpointLines &view, int line);
/* Set/Remove breakpoint condition on a line. */
void toggleBreakpointCondition(BreakpointLines &view, int line, ConditionDialog &dialog);

/* The update of the two commands. */
struct BreakpointCommandState {
  bool enabled = false, checked = false;
};
BreakpointCommandState breakpointCommandState(bool modelSource, bool idle, bool inBreak,
                                              unsigned caretMarker);
BreakpointCommandState conditionCommandState(bool modelSource, unsigned caretMarker);

/* The view's breakpoints into a debugger record (its model path kept). */
void collectBreakpoints(const BreakpointLines &view, DebugFileData *data);
/* Restores the record's breakpoints into the view; false when a line lay
   beyond the end (the restore stops there: the caller reports it once). */
bool restoreBreakpoints(BreakpointLines &view, const DebugFileData &data);
extern const char *const kBreakpointsNotRestored;

} // namespace qen

#endif
