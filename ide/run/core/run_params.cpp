/*
** The parameter text of a model run and the one address form it uses.
*/
#include "run_params.h"

#include <cinttypes>
#include <cstdio>

#include "vxparams.h"

namespace qen {

// Builds the parameter text a model run starts with, and converts between addresses and the text
// form that carries them. buildRunParameters puts the IDE's own settings, chosen by the loaded
// modules, before the user's, which pass through readUserSettings and settingsWithValues first.
// formatAddress pads with zeros to 16 lowercase hex digits, so 0x1a2b becomes 0x0000000000001a2b,
// and parseAddress reads that form back.
std::string formatAddress(const void *p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(p));
  return buf;
}

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes one address with blanks around it and nothing else. *value is written only on success and
// value may be null.
bool parseAddress(const std::string &text, uintptr_t *value) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i + 2 > n || text[i] != '0' || (text[i + 1] != 'x' && text[i + 1] != 'X')) return false;
  i += 2;
  uintptr_t v = 0;
  size_t digits = 0;
  for (; i < n && hexDigit(text[i]) >= 0; ++i) {
    // Leading zeros count too: with 8-byte pointers 16 digits pass, as formatAddress writes them,
    // and a 17th is refused before it could shift bits out.
    if (++digits > 2 * sizeof(uintptr_t)) return false;
    v = (v << 4) | static_cast<uintptr_t>(hexDigit(text[i]));
  }
  if (!digits) return false;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != n) return false;
  if (value) *value = v;
  return true;
}

// Reads the first word and ignores what follows a space, so "0x10 7" gives 16. A zero address
// counts as no problem.
bool parseProblemParameter(const std::string &value, uintptr_t *problem) {
  size_t b = value.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  size_t e = value.find(' ', b);
  uintptr_t v = 0;
  if (!parseAddress(value.substr(b, e == std::string::npos ? std::string::npos : e - b), &v) || !v)
    return false;
  if (problem) *problem = v;
  return true;
}

// Needs three nonzero hex words, with or without 0x; "0x1 a0 ff" gives enumerator 160 and pool
// 255. The first word is checked but not returned, and the outputs are written only when all three
// are good.
bool parseSolutionHandles(const std::string &value, uintptr_t *enumerator, uintptr_t *pool) {
  uintptr_t words[3] = {0, 0, 0};
  size_t at = 0;
  for (uintptr_t &w : words) {
    size_t b = value.find_first_not_of(" \t", at);
    if (b == std::string::npos) return false;
    size_t e = value.find_first_of(" \t", b);
    std::string word = value.substr(b, e == std::string::npos ? std::string::npos : e - b);
    at = e == std::string::npos ? value.size() : e;
    size_t i = word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
    if (i == word.size() || word.size() - i > 2 * sizeof(uintptr_t)) return false;
    for (; i < word.size(); ++i) {
      int d = hexDigit(word[i]);
      if (d < 0) return false;
      w = (w << 4) | static_cast<uintptr_t>(d);
    }
    if (!w) return false;   /* "0": none, and then no handles at all */
  }
  if (enumerator) *enumerator = words[1];
  if (pool) *pool = words[2];
  return true;
}

std::string callbackStreamName(const void *function, unsigned id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "/%x", id);
  return "cb:" + formatAddress(function) + buf;
}

bool moduleLoaded(const std::string &moduleVersions, const std::string &name) {
  return moduleVersions.find(name + " version") != std::string::npos;
}

std::string escapeProjectDir(const std::string &dir) {
  std::string d = dir;
  // Strips one surrounding pair of quotes, since the caller adds its own; the length test keeps a
  // lone quote from counting as both ends.
  if (d.size() >= 2 && d.front() == '"' && d.back() == '"') d = d.substr(1, d.size() - 2);
  std::string out;
  for (char c : d) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out;
}

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

/* The value at text[i] (blanks skipped before): its text and whether it was
   quoted; i ends after it. */
static std::string readValue(const std::string &text, size_t &i, bool *quoted) {
  std::string v;
  size_t n = text.size();
  *quoted = i < n && (text[i] == '"' || text[i] == '\'');
  if (*quoted) {
    char q = text[i++];
    for (; i < n && text[i] != q; ++i) {
      // A backslash escapes the next character only inside double quotes; in single quotes it is
      // ordinary text.
      if (q == '"' && text[i] == '\\' && i + 1 < n) ++i;
      v += text[i];
    }
    if (i < n) ++i;
  } else {
    while (i < n && text[i] != ',' && !isBlank(text[i])) v += text[i++];
  }
  return v;
}

// Splits "a=1, b='x,y'" into a with 1 and b with x,y: readValue consumes the quoted comma, so it
// does not end the setting. An item without "=" or without a name is dropped.
std::vector<UserSetting> readUserSettings(const std::string &text) {
  std::vector<UserSetting> out;
  size_t i = 0, n = text.size();
  while (i < n) {
    while (i < n && isBlank(text[i])) ++i;
    size_t start = i;
    while (i < n && text[i] != ',' && text[i] != '=' && !isBlank(text[i])) ++i;
    UserSetting s;
    s.name = text.substr(start, i - start);
    while (i < n && text[i] != '=' && text[i] != ',') ++i;
    if (i < n && text[i] == '=') {
      for (++i; i < n && isBlank(text[i]); ++i) {
      }
      s.value = readValue(text, i, &s.quoted);
      // Taken before the skip to the comma, so typed holds the setting as written, quotes
      // included, without what trails the value.
      size_t end = i;
      while (i < n && text[i] != ',') ++i;
      s.typed = text.substr(start, end - start);
      if (!s.name.empty()) out.push_back(s);
    }
    if (i < n) ++i;   /* the comma */
  }
  return out;
}

std::string settingsWithValues(const std::string &text) {
  std::string out;
  for (const UserSetting &s : readUserSettings(text)) {
    // Drops names left without a value, as in the dialog's prefilled text: "p1=,p2=5" becomes
    // "p2=5". A quoted empty value is a real one and stays.
    if (s.value.empty() && !s.quoted) continue;
    if (!out.empty()) out += ",";
    out += s.typed;
  }
  return out;
}

// Returns the first problem found, or an empty text when there is none. It skips the same settings
// as settingsWithValues, so what is not passed on is not checked.
std::string refusedUserSetting(TRNMmodel *model, const std::string &text) {
  for (const UserSetting &s : readUserSettings(text)) {
    if (s.value.empty() && !s.quoted) continue;
    std::string problem = vx_value_problem(model, s.name, s.value);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string buildRunParameters(const RunParamInput &in) {
  const std::string &mv = in.moduleVersions;
  std::string user = in.useParameters ? settingsWithValues(in.userParameters) : std::string();
  std::string items;
  bool slp = moduleLoaded(mv, "vltslp"), nlp = moduleLoaded(mv, "vltnlp");
  // The optimizer's own settings are left out when vltslp or vltnlp is loaded; those take the
  // nonlinear log address below instead.
  if (moduleLoaded(mv, "vltrns") && !slp && !nlp) {
    if (in.words.optimizerLog)
      items += ",vltrns.trns_loadnames='true',vltrns.trns_cblog='" +
               formatAddress(in.words.optimizerLog) + "'";
    if (in.words.selectedSolution)
      items += ",vltrns.trns_irefsln='" + formatAddress(in.words.selectedSolution) + "'";
    items += ",vltrns.trns_enumstorslak=1";
  }
  if (slp && in.words.nonlinearLog)
    items += ",vltslp.tslp_cblog='" + formatAddress(in.words.nonlinearLog) + "'";
  if (nlp && in.words.nonlinearLog)
    items += ",vltnlp.tnlp_cblog='" + formatAddress(in.words.nonlinearLog) + "'";
  if (moduleLoaded(mv, "vlsp") && in.words.stochastic)
    items += ",vlsp.tsp_cblog='" + formatAddress(in.words.stochastic) + "'";
  if (moduleLoaded(mv, "tulvo") && in.words.constraintObject)
    items += ",tulvo.tulvoqencbobj='" + formatAddress(in.words.constraintObject) + "'";
  if (in.useParameters && in.modelInProject && !in.projectDir.empty())
    items += ",PROJECTDIR=\"" + escapeProjectDir(in.projectDir) + "\"";
  if (items.empty()) return user;
  // Each item starts with a comma, so the first one is cut off: PROJECTDIR="/w" and the user's N=5
  // give PROJECTDIR="/w", N=5.
  return items.substr(1) + ", " + user;
}

} // namespace qen
