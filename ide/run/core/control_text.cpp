/*
** Reading optimizer control settings from text and applying them.
*/
#include "control_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qen {

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
void replaceAll(std::string &s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The format must take a string and then two %d when asInt is true, or two doubles when it is
// false. The result is cut at 511 characters.
std::string fmt(const char *f, const std::string &name, double a, double b, bool asInt) {
  char buf[512];
  if (asInt)
    std::snprintf(buf, sizeof buf, f, name.c_str(), static_cast<int>(a), static_cast<int>(b));
  else
    std::snprintf(buf, sizeof buf, f, name.c_str(), a, b);
  return buf;
}

/* A number as "%lf" reads it, limited to sign, digits, point and exponent
   (no "INF", "NAN" or hexadecimal forms): characters used, 0 for none. */
int readNumber(const char *s, double *v) {
  int used = 0;
  // %n is not counted in sscanf's result, so success is 1. The count it stores includes any
  // leading blanks, which lets the caller advance by it directly.
  if (std::sscanf(s, "%lf%n", v, &used) != 1 || used <= 0) return 0;
  for (int i = 0; i < used; ++i) {
    char c = s[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
          c == 'E' || c == 'e' || c == ' ' || c == '\t'))
      return 0;
  }
  // A number too large for a double, such as 1E999, passes the character test but reads as
  // infinity and is refused here.
  return std::isfinite(*v) ? used : 0;
}

} // namespace

ControlNames ControlNames::fromOptimizer() {
  ControlNames n;
  const int *ids = nullptr, *flags = nullptr;
  const char *const *names = nullptr;
  if (TRNSgetcalist_n(&ids, &names, &flags) == 0 && ids && names && flags) {
    // The list ends at the first id of 0.
    for (int i = 0; ids[i] != 0; ++i) {
      if ((flags[i] & 0x30) != 0x30) continue;   /* a control that can be set */
      if (flags[i] & 0x1) n.intControls.emplace_back(ids[i], names[i]);
      else if (flags[i] & 0x2) n.dblControls.emplace_back(ids[i], names[i]);
    }
  }
  return n;
}

std::string cleanControlText(const std::string &text) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Brackets do not nest: each "(" is paired with the first ")" after it, so "A(B(C)D)E" becomes
  // "AD)E".
  for (size_t open = t.find('('); open != std::string::npos; open = t.find('(')) {
    size_t close = t.find(')', open);
    if (close == std::string::npos) {
      t.erase(open);
      break;
    }
    t.erase(open, close - open + 1);
  }
  for (const char *sep : {"'", ";", "\r\n", "\r", "\n", "\t"}) replaceAll(t, sep, " ");
  size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = t.find_last_not_of(' ');
  return t.substr(b, e - b + 1);
}

int applyControlSettings(ControlReportSink *sink, std::string &text, TRNSprob problem,
                         const ControlNames &names) {
  if (text.empty()) return 0;
  text = cleanControlText(text);
  const std::string &t = text;
  const size_t n = t.size();
  std::string intReport = "-->Applying integer control settings: ";
  std::string dblReport = "-->Applying double control settings: ";
  bool intSet = false, dblSet = false;

  // Shows the text accepted before the failing setting, then the reason. Settings made earlier
  // stay on the problem, but their reports are not sent, since the function returns before
  // reaching them.
  auto fail = [&](size_t p, const char *why) {
    if (sink) {
      sink->outputText(t.substr(0, p), 1);
      sink->outputText(why, 1);
    }
    return -1;
  };

  size_t p = 0;
  // Each pass reads one NAME=number and applies it at once, before the rest of the text is
  // checked. The test on n also keeps n - 1 from wrapping when cleaning left nothing.
  while (n > 0) {
    const size_t limit = n - 1;
    while (p < limit && t[p] == ' ') ++p;
    if (p == limit) break;           /* a last single character is not read */
    const size_t start = p;
    if (!isLetter(t[p])) return fail(start, "Letter expected.");
    std::string name;
    // Names hold letters only: a digit or underscore ends the name and leads to "Equal sign
    // expected."
    while (isLetter(t[p])) {
      name += t[p++];
      if (p >= limit) return fail(start, "Number expected.");
    }
    while (p < limit && t[p] == ' ') ++p;
    if (p == limit || t[p] != '=') return fail(start, "Equal sign expected.");
    ++p;
    if (p > limit) return fail(start, "Number expected.");
    while (p < n && t[p] == ' ') ++p;
    if (p >= n) return fail(start, "Number expected.");
    double value = 0;
    int used = readNumber(t.c_str() + p, &value);
    if (!used) return fail(start, "Number format incorrect.");
    p += static_cast<size_t>(used);

    int id = 0;
    bool isInt = false, isDbl = false;
    for (auto &c : names.intControls)
      if (c.second == name) { id = c.first; isInt = true; break; }
    if (!isInt)
      for (auto &c : names.dblControls)
        if (c.second == name) { id = c.first; isDbl = true; break; }
    if (isInt) {
      // The fraction is dropped towards zero, so 3.9 sets 3 and -3.9 sets -3. The range is tested
      // before the cast, because converting an out-of-range double to int is undefined.
      double whole = std::trunc(value);
      if (whole < -2147483648.0 || whole > 2147483647.0)
        return fail(start, "Number format incorrect.");
      int before = 0;
      // The old value is read first for the report; if that fails, the control is not set.
      if (TRNSgetintcontrol(problem, id, &before) != 0 ||
          TRNSsetintcontrol(problem, id, static_cast<int>(whole)) != 0)
        return fail(start, "Value refused by the optimizer.");
      intReport += fmt("%s=%d(was %d),", name, whole, before, true);
      intSet = true;
    } else if (isDbl) {
      double before = 0;
      if (TRNSgetdblcontrol(problem, id, &before) != 0 ||
          TRNSsetdblcontrol(problem, id, value) != 0)
        return fail(start, "Value refused by the optimizer.");
      dblReport += fmt("%s=%g(was %g),", name, value, before, false);
      dblSet = true;
    } else {
      std::string msg = name + " unknown,";
      if (sink) {
        sink->statusMessage(msg);
        sink->outputText(msg, 1);
      }
      return -1;
    }
    // A number that uses up the text leaves p at n, past limit: "MIPLOG=3" has n = 8 and ends with
    // p = 8. Another pass would take the string's terminator for a name and report "Letter
    // expected."
    if (p >= n) break;
  }

  int result = 0;
  // Drops the comma after the last entry, giving for example "MIPLOG=3(was 0)".
  if (intSet) intReport.pop_back();
  if (dblSet) dblReport.pop_back();
  if (intSet) {
    if (sink) sink->statusMessage(intReport);
    result = 1;
  }
  if (dblSet) {
    if (sink) sink->statusMessage(dblReport);
    result = 1;
  }
  if (sink) {
    if (intSet) sink->outputText(intReport, 10);
    if (dblSet) sink->outputText(dblReport, 10);
  }
  return result;
}

} // namespace qen
