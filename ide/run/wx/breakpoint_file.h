/*
** An editor's breakpoints and the model's debugger file (".bdg" beside a
** ".vrl"): restored when the model opens, written when its view closes, so
** breakpoints and their conditions outlive the editor and the IDE.
*/
#ifndef QEN_RUN_WX_BREAKPOINT_FILE_H
#define QEN_RUN_WX_BREAKPOINT_FILE_H

#include <string>

namespace qen {

class EditorCtrl;

/* After the file was read into the editor: the breakpoints of its debugger
   file, when the editor holds a model source and the file reads. The text
   to report once (empty: none) when a breakpoint lay beyond the end. */
std::string restoreDebuggerFile(EditorCtrl *e);
/* Before the view goes: its breakpoints into the debugger file of a model
   source (skipped silently when the file cannot be written; none is made
   for a model that has no breakpoints and no file yet). */
void writeDebuggerFile(EditorCtrl *e);

} // namespace qen

#endif
