/*
 * Forwards plain function calls to the editor control, so that callers can work with an EditorCtrl
 * pointer without its full definition. The pointer is used unchecked and must not be null.
 */
#include "editor_bridge.h"

#include "shell/wx/editor.h"

namespace qen {
namespace edit {

// Gives null when the object is not an editor, so the result needs a test.
EditorCtrl *fromObject(wxObject *o) { return dynamic_cast<EditorCtrl *>(o); }
wxStyledTextCtrl *control(EditorCtrl *e) { return e; }
DocumentViewSink *view(EditorCtrl *e) { return e; }
std::string path(EditorCtrl *e) { return e->path(); }
int lineCount(EditorCtrl *e) { return e->GetLineCount(); }
unsigned markerByte(EditorCtrl *e, int line) { return e->markerByte(line); }
void setMarkerByte(EditorCtrl *e, int line, unsigned byte) { e->setMarkerByte(line, byte); }
// Without the condition bit in the line's marker byte, *text is left untouched.
bool condition(EditorCtrl *e, int line, std::string *text) {
  if (!(e->markerByte(line) & MarkCondition)) return false;
  *text = e->lineCondition(line);
  return true;
}
void setCondition(EditorCtrl *e, int line, const std::string *text) {
  // A null text is stored as an empty condition.
  e->setLineCondition(line, text ? *text : std::string());
}
std::string lineText(EditorCtrl *e, int line) { return e->lineText(line); }
EditorCtrl *fromView(DocumentViewSink *v) { return dynamic_cast<EditorCtrl *>(v); }
void highlightLine(EditorCtrl *e, int line, unsigned colour) {
  /* the caller has put the caret where it belongs (a compile error's
     column); only the line is painted */
  e->highlightLine(line, colour);
}
unsigned execLineBit() { return MarkExecLine; }

} // namespace edit
} // namespace qen
