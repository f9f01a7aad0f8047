/*
 * Supplies the text logic of the strategy editors: colouring, word lookup, hover descriptions,
 * control-name case and help texts. The shared control list, the language and the lexer are
 * function-local statics built on first use, each from the one before. For a hover, strategyWordAt
 * finds the word, StrategyHover decides whether the pop-up changes, and strategyWordDescription
 * can supply the text from a table that loadModuleControlTable has filled beforehand. Colouring
 * takes another path, from the lexer's class per byte to merged runs.
 */
#include "strategy_editor.h"

#include <algorithm>
#include <cctype>

#include "symbol_tips.h"
#include "trnm_rt.h"
#include "vlintrospect.h"

namespace qen {

const OptimizerControlList &strategyControls() {
  static const OptimizerControlList list = [] {
    OptimizerControlList l;
    l.load();
    return l;
  }();
  return list;
}

const LanguageDef &strategyLanguage() {
  static const LanguageDef d = special1Language(strategyControls().namesText());
  return d;
}

const Lexer &strategyLexer() {
  static const Lexer lx(strategyLanguage());
  return lx;
}

std::vector<StyleRun> strategyStyleRuns(const Lexer &lexer, const std::string &text, int state,
                                        int *endState) {
  std::vector<unsigned char> classes;
  int end = lexer.classify(text, state, classes);
  if (endState) *endState = end;
  std::vector<StyleRun> runs;
  for (size_t i = 0; i < classes.size();) {
    size_t j = i;
    while (j < classes.size() && classes[j] == classes[i]) ++j;
    StyleRun r;
    r.start = i;
    r.length = j - i;
    // The range check comes before the merge test, so stretches of 3 plain, 2 unknown and 4 plain
    // bytes end as one plain run of length 9.
    r.cls = classes[i] < TokClassCount ? classes[i] : (unsigned char)TokText;
    /* an unknown class is plain text: it joins a plain run before it */
    if (!runs.empty() && runs.back().cls == r.cls) runs.back().length += r.length;
    else runs.push_back(r);
    i = j;
  }
  return runs;
}

std::vector<std::string> strategyControlNames(const OptimizerControlList &controls) {
  std::vector<std::string> names;
  for (const auto &c : controls.intControls) names.push_back(c.second);
  for (const auto &c : controls.dblControls) names.push_back(c.second);
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring repeats, so the sort must come first; normaliseControlCase also
  // needs the sorted order for its binary search.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Only the typed word is folded, not the list, so a match relies on the kept names being upper
// case. The list is built on the first call and then reused.
std::string normaliseControlCase(const std::string &word) {
  static const std::vector<std::string> names = strategyControlNames(strategyControls());
  std::string up = word;
  for (char &c : up) c = (char)std::toupper((unsigned char)c);
  return std::binary_search(names.begin(), names.end(), up) ? up : word;
}

static bool wordChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// On a separator inside the line the result is true with an empty word; false means only that the
// column is outside the line. In "A=MIPLOG", column 4 widens to a = 2 and b = 8, which gives
// "MIPLOG".
bool strategyWordAt(const std::string &line, int column, std::string *word) {
  word->clear();
  if (column < 0 || (size_t)column >= line.size()) return false;
  size_t a = (size_t)column, b = (size_t)column;
  if (!wordChar(line[a])) return true;
  while (a > 0 && wordChar(line[a - 1])) --a;
  while (b < line.size() && wordChar(line[b])) ++b;
  *word = line.substr(a, b - a);
  return true;
}

std::string controlTypeHelp(int typeWord) {
  std::string t;
  // The low 12 bits select the type; the access flag is tested on the unmasked word below.
  switch (typeWord & 0xFFF) {
  case 1: t = "Integer control"; break;
  case 2: t = "Real control"; break;
  case 3: t = "Text control"; break;
  case 4: t = "Boolean control"; break;
  default: t = "Control"; break;
  }
  t += (typeWord & TRNM_CPAR_WRITE) ? ", read and set" : ", read only";
  return t + ".";
}

ModuleControlTable loadModuleControlTable(const char *module) {
  ModuleControlTable t;
  vldso *dso = TRNMpreloaddso(module);
  if (!dso) return t;
  const std::string tag = std::string("[") + module + ".ctrl]";
  const char *name = nullptr, *desc = nullptr;
  int type = 0;
  // i is the enumeration's cursor: it starts at 0, each returned value is passed back for the next
  // parameter, and a returned 0 ends the loop.
  for (int i = 0; (i = TRNMgetnextdsoparam(dso, i, &name, &desc, &type)) != 0;) {
    if (!name) continue;
    std::string n = name;
    t.symbols[n] = tag;
    size_t us = n.find('_');
    // Only the part up to the first underscore is dropped, so "trns_maxtime" gets the help key
    // "MAXTIME" and "trns_a_b" gets "A_B". The symbols map keeps the name in its own case.
    std::string key = us == std::string::npos ? n : n.substr(us + 1);
    for (char &c : key) c = (char)std::toupper((unsigned char)c);
    std::string help = controlTypeHelp(type);
    if (desc && *desc) help = std::string(desc) + " " + help;
    t.help[key] = help;
  }
  t.loaded = true;
  return t;
}

std::string strategyWordDescription(const std::string &word, const ModuleControlTable &table) {
  if (word.empty()) return std::string();
  SymbolTipSources src;
  src.symbols = &table.symbols;
  src.controlHelp = &table.help;
  return symbolTooltip("trns_" + word, src, nullptr);
}

// lastWord holds a word only while its description counts as shown. Leaving the line or finding no
// description clears it, so the next hover over that word asks describe again.
StrategyHover::Action StrategyHover::hover(bool beforeLineEnd, const std::string &word, int flags,
                                           const std::function<std::string(const std::string &)> &describe,
                                           std::string *text) {
  if (!beforeLineEnd) {
    lastWord.clear();
    return Hide;
  }
  // A gap between words does not hide the pop-up: an empty word inside the line changes nothing,
  // and neither does a nonzero flag word.
  if (word == lastWord || word.empty() || flags != 0) return Keep;
  lastWord = word;
  std::string d = describe ? describe(word) : std::string();
  if (d.empty()) {
    lastWord.clear();
    return Hide;
  }
  if (text) *text = d;
  return Show;
}

std::string matrixDialogHelp(int id) {
  switch (id) {
  case 1: return "Optimize specified matrix file with the current settings.";
  case 2: return "Cancel changes and quit dialog.";
  case 1015: return "The matrix file to be processed by the Optimizer. An absolute path is required.";
  case 1054: return "Find the file by nagivating the folder hierarchy.";
  case 1055: case 1056: case 1057: case 1112:
    return "Determines the algorithm:\n\nPrimal\t Simplex Primal \nDual\t Simplex Dual \nBarrier\t Newton Barrier "
           "interior point";
  case 1058: case 1059: case 1111: return "Determines the sense of the optimization.";
  case 1062: case 1063: case 1113:
    return "Optimization type:\nSelect 'Relaxed' to find a relaxed solution.\nSelect 'Global search' to find "
           "integer solutions.";
  case 1109: return "Write nonzero variable values from the solution to the Output window.";
  case 1110: return "Write the solution to a .prt file and open it for viewing.";
  case 1114:
    return "Runs the \"iis\" command to diagnose infeasibilities\nin the problem.\nMay be time consuming.\nCheck the "
           "Output window for results.";
  case 1118: return "Open the Run options dialog.";
  case 1356: return "Check to load a special directives file\nfor controlling the global search.";
  case 1357: return "Contains all possible control parameter names\nClick and drag names to the strategy editor.";
  default: break;
  }
  if (id >= 27888 && id <= 27892)
    return "Editable list of control parameters to set when optimizing.\nUse spaces, tabs, returns as separators.\n"
           "Put comments between brackets.\nDo NOT leave spaces between name=value.";
  if (id >= 29888 && id <= 29892) return "Check to run this strategy\nUncheck to skip.\n";
  return std::string();
}

MatrixDialogHelpRequest matrixDialogHelpRequest(int id, const std::string &selectedName) {
  MatrixDialogHelpRequest r;
  r.text = matrixDialogHelp(id);
  // The lookup is an addition to the pop-up: r.text is filled either way, and without a selected
  // name lookUp stays false.
  if (id == 1357 && !selectedName.empty()) {
    r.keyword = selectedName;
    r.lookUp = true;
  }
  return r;
}

} // namespace qen
