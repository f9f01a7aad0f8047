/*
** The marker bits of a model editor's line (one byte per line): a plain
** breakpoint, a conditional one and the line the debugger stopped on. The
** editor window sets and draws them; the breakpoints and the debugger read
** and change them, so both take them from here.
*/
#ifndef QEN_CORE_LINE_MARKS_H
#define QEN_CORE_LINE_MARKS_H

namespace qen {

enum LineMark : unsigned { MarkBreakpoint = 0x02, MarkCondition = 0x04, MarkExecLine = 0x10 };

} // namespace qen

#endif
