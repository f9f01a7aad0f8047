/*
** The editor views' settings kept from one run of the IDE to the next: the
** control's options in the "EDITOR" key (loaded when a view is made, saved
** from the active view when a document closes), the editor font in the
** settings record (applied to every view, captured when the frame closes),
** and the "Properties" dialog of the editor's right-click menu that changes
** them.
*/
#ifndef QEN_WX_EDITOR_SETTINGS_H
#define QEN_WX_EDITOR_SETTINGS_H

#include <string>

namespace qen {

class EditorCtrl;

/* A new view: the kept options and the editor font. */
void applyEditorSettings(EditorCtrl *e);
/* A document closes: the options of the active view (e when none). */
void keepEditorOptions(EditorCtrl *e);
/* The frame closes: the editor font into the settings record while an
   editor is active (with none, the record says the built-in font). */
void keepEditorAppearance(EditorCtrl *active);
/* "Properties...": the font and the options of e; on OK every open view
   takes the font, e the options. */
void runEditorProperties(EditorCtrl *e);

/* "editorfont=FACE POINTS" of a view and the open Properties dialog's
   controls, for the window tests */
std::string editorSettingsTestState(EditorCtrl *e);

} // namespace qen

#endif
