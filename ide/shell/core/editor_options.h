/*
** The editor control's options kept from one run to the next: one integer
** per setting in the "EDITOR" key of the application's settings, read
** with the control's get message and applied with its set message.
*/
#ifndef QEN_CORE_EDITOR_OPTIONS_H
#define QEN_CORE_EDITOR_OPTIONS_H

#include <string>
#include <vector>

#include "settings.h"

namespace qen {

/* The editor control as the options see it: one message with two arguments. */
class EditorMessageTarget {
public:
  virtual ~EditorMessageTarget() = default;
  virtual long send(unsigned msg, long wparam, long lparam) = 0;
};

struct EditorOption {
  const char *key;
  unsigned setMsg, getMsg;
  /* -1: the value goes as wparam (lparam 0); 0 or 1: wparam is that
     selector and the value goes as lparam (both ask with that wparam) */
  int selector;
  int defaultValue;
};

/* The settings in the order they are written and read. */
const std::vector<EditorOption> &editorOptionTable();
/* The settings key of the options (the application's key and "EDITOR"). */
std::string editorOptionsKey();

/* Asks the control for each setting and stores it: false for a null view. */
bool saveEditorOptions(EditorMessageTarget *view, SettingsStore &store);
/* Sends each stored setting (its default when absent): false for a null view. */
bool loadEditorOptions(EditorMessageTarget *view, const SettingsStore &store);

} // namespace qen

#endif
