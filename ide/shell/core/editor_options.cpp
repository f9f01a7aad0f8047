/*
 * Carries the editor control's settings to and from the settings store, driven by one table.
 * Saving asks the control with each row's get message; loading sends the stored value, or the
 * row's default, with its set message. Both walk the same rows, so a new option needs just a new
 * row.
 */
#include "editor_options.h"

namespace qen {

const std::vector<EditorOption> &editorOptionTable() {
  // Rows read key, set message, get message, selector, default. Paired rows such as HSPLITTER and
  // VSPLITTER share their messages and differ in the selector.
  static const std::vector<EditorOption> table = {
      {"CASESENSITIVE", 2944, 2954, -1, 0},    {"COLORSYNTAX", 2634, 2644, -1, 1},
      {"COLUMNSEL", 2915, 2916, -1, 1},        {"DRAGDROP", 2917, 2918, -1, 1},
      {"LEFTMARGIN", 2904, 2914, -1, 1},       {"LINETOOLTIPS", 2884, 2894, -1, 1},
      {"NORMALIZECASE", 4994, 5004, -1, 0},    {"PRESERVECASE", 2955, 2956, -1, 0},
      {"SELBOUNDS", 4784, 4794, -1, 0},        {"SMOOTHSCROLLING", 2844, 2854, -1, 1},
      {"HSPLITTER", 4744, 4754, 1, 0},         {"VSPLITTER", 4744, 4754, 0, 0},
      {"TABEXPAND", 2835, 2836, -1, 0},        {"WHITESPACEDISPLAY", 2824, 2834, -1, 0},
      {"WHOLEWORD", 2964, 2974, -1, 0},        {"HSCROLLBAR", 4724, 4734, 1, 1},
      {"VSCROLLBAR", 4724, 4734, 0, 1},        {"AUTOINDENTMODE", 4124, 4134, -1, 1},
      {"TABSIZE", 2845, 2846, -1, 4},          {"UNDOLIMIT", 4424, 4434, -1, -1},
      {"OVERTYPE", 2924, 2934, -1, 0}};
  return table;
}

std::string editorOptionsKey() { return std::string(SettingsStore::kAppKey) + "\\EDITOR"; }

bool saveEditorOptions(EditorMessageTarget *view, SettingsStore &store) {
  if (!view) return false;
  for (const EditorOption &o : editorOptionTable()) {
    long v = view->send(o.getMsg, o.selector < 0 ? 0 : o.selector, 0);
    // The casts keep negative values: -1 is stored as 0xFFFFFFFF and loading turns it back into
    // -1.
    store.setDword(o.key, static_cast<uint32_t>(static_cast<int32_t>(v)));
  }
  return true;
}

bool loadEditorOptions(EditorMessageTarget *view, const SettingsStore &store) {
  if (!view) return false;
  for (const EditorOption &o : editorOptionTable()) {
    uint32_t raw = 0;
    int v = store.dword(o.key, &raw) ? static_cast<int32_t>(raw) : o.defaultValue;
    if (o.selector < 0) view->send(o.setMsg, v, 0);
    else view->send(o.setMsg, o.selector, v);
  }
  return true;
}

} // namespace qen
