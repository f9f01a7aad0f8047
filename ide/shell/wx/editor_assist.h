/*
** What the editor view knows of the model being edited, in the window
** layer: the analysis of the editor's text when a model view gets the
** focus with another path than the one analysed last, keyword completion
** (Ctrl+Space, "." after a record identifier), the code tip of the call
** being typed with its current argument marked ("(", Ctrl+Shift+Space),
** and the hover text of a word (its description, and its value once a
** model is loaded and not running). The rules are the core's
** (completion.*, symbol_tips.*, editor_analysis.*, value_text.*); this
** file only turns the control's events into calls of them.
*/
#ifndef QEN_WX_EDITOR_ASSIST_H
#define QEN_WX_EDITOR_ASSIST_H

#include <functional>
#include <map>
#include <string>

namespace qen {

class EditorCtrl;
class EditorAnalysis;
struct RunContext;

/* Where the helps read the symbols and the loaded model (set once at start-up). */
struct AssistSources {
  const std::map<std::string, std::string> *symbols = nullptr; /* the catalogue */
  std::function<RunContext *()> runContext;                     /* null: no run control */
};
void setAssistSources(const AssistSources &s);

/* The analysis of the text analysed last (one for the whole IDE). */
EditorAnalysis &editorAnalysis();

/* Gives an editor control the helps; they live as long as the control. */
void attachEditorAssist(EditorCtrl *e);

/* Before a model view's text is saved: the analysis of the text as it is
   written (nothing for other files, or while a model executes). */
void analyseBeforeSave(EditorCtrl *e);

/* Whether the completion window of an editor is open, and closing it
   (for the benchmark, which drives the editor without a user). */
bool completionListOpen(EditorCtrl *e);
void closeCompletionList(EditorCtrl *e);

/* The state the window tests read: the code tip and the completion list
   of the active editor. */
std::string assistTestState(EditorCtrl *active);

} // namespace qen

#endif
