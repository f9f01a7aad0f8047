/*
** The few things run control's windows ask of an editor view, reached
** without the editor's header (its marker-bit names and run control's
** breakpoint names are the same words, so the two headers do not meet in
** one file).
*/
#ifndef QEN_RUN_WX_EDITOR_BRIDGE_H
#define QEN_RUN_WX_EDITOR_BRIDGE_H

#include <string>

class wxObject;
class wxStyledTextCtrl;

namespace qen {

class EditorCtrl;
class DocumentViewSink;

namespace edit {
EditorCtrl *fromObject(wxObject *o);        /* null when it is no editor view */
wxStyledTextCtrl *control(EditorCtrl *e);
DocumentViewSink *view(EditorCtrl *e);
std::string path(EditorCtrl *e);
int lineCount(EditorCtrl *e);
unsigned markerByte(EditorCtrl *e, int line);
void setMarkerByte(EditorCtrl *e, int line, unsigned byte);
/* the condition text of a line; false when it has none */
bool condition(EditorCtrl *e, int line, std::string *text);
void setCondition(EditorCtrl *e, int line, const std::string *text);
std::string lineText(EditorCtrl *e, int line);
EditorCtrl *fromView(DocumentViewSink *v);  /* null when it is no editor view */
/* shows a line in the highlighted-line colour (0x00BBGGRR) */
void highlightLine(EditorCtrl *e, int line, unsigned colour);
/* the execution-line marker bit */
unsigned execLineBit();
} // namespace edit

} // namespace qen

#endif
