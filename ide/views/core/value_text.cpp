/*
** Value texts: scalars, records, sets, lists and arrays of the loaded model
** in the four modes, and the text of what the user typed (an identifier,
** an array element or an expression for the evaluator).
*/
#include "value_text.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "evaluator.h"
#include "trnm_rt.h"
#include "vlarray.h"
#include "vlintrospect.h"
#include "vlrecord.h"

namespace qen {

const char *const kValueNotAvailable = "Value(s) not available (yet).";
// The leading blank and the word Click are part of a contract: textViewLines joins name, " =" and
// this text into "name = Click to update...", and distributionTitleOf finds its title by looking
// for "= Click".
const char *const kStochClickText = " Click to update...";
const char *const kStochEnableText = " setparam('tsp_qen_enable',true) to view graph";

namespace {

// A type word holds its kind in bits 12 to 16 and an element code in the low 12 bits, so 0x2002 is
// an array of reals. Kinds must be compared whole and not tested bit by bit, because kRecord
// (0xA000) contains the bits of both kNamed and kArray.
const int kScalar = 0x1000, kArray = 0x2000, kSet = 0x3000, kList = 0x4000, kNamed = 0x8000,
          kRecord = 0xA000;
// Sizes the stack arrays that receive an array's index sets and positions. A dimension above it
// has to be refused before TRNMgetarrsets fills them.
const int kMaxDim = 64;

int kindOf(int type) { return type & 0x1F000; }

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
// The result holds at most 511 characters; vsnprintf cuts the rest.
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The bound is inclusive, and a tolerance of 0 still turns -0.0 into 0. With a tolerance of 1e-6,
// the value -1e-7 prints as "0" and not as "-1e-07". NaN fails the comparison and passes through.
double zeroRule(const ValueTextContext &ctx, double v) {
  return std::fabs(v) <= ctx.zeroTolerance ? 0.0 : v;
}
std::string real(const ValueTextContext &ctx, double v) { return fmt("%g", zeroRule(ctx, v)); }

// The word is cleared first, so a failed call reads as null or 0. Codes below 10 are turned away
// without asking the runtime, which is why callers deal with the built-in codes 1 to 6 themselves.
bool typeProp(TRNMmodel *m, int code, int prop, uintptr_t *w) {
  *w = 0;
  return m && code >= 10 && TRNMgettypeprop(m, code, prop, w) == 0;
}
std::string typeName(TRNMmodel *m, int code, bool *ok = nullptr) {
  uintptr_t w;
  bool have = typeProp(m, code, 0, &w) && w;
  if (ok) *ok = have;
  return have ? reinterpret_cast<const char *>(w) : "";
}

/* the solution value of a decision variable, 0 for a null reference */
double solution(const ValueTextContext &ctx, void *var) {
  // Since the zero rule is applied here, callers that hide variables can compare the result with 0
  // exactly and still honour the tolerance.
  return var ? zeroRule(ctx, TRNMgetvsol(ctx.model, var)) : 0.0;
}

// Turns one value into text by recursion: text() picks the reader for the kind, and the readers
// come back to it for elements and fields in Inline mode. In Listing mode the composite readers
// append to the context's listing and return an empty string; in the other modes they return their
// text.
class Formatter {
public:
  explicit Formatter(const ValueTextContext &ctx) : c_(ctx) {}

  std::string text(const std::string &name, const vlcell &v, int type, int mode) {
    int kind = kindOf(type), elem = type & 0xFFF;
    if (type == 0) return std::string();
    // Sets, lists and arrays are stopped here when null, so their readers can use the pointer
    // unchecked. Scalars and named types are let through because a plain integer 0 or false may
    // look like a null pointer in the cell; they make their own test once they know that the cell
    // holds a reference.
    if (kind != 0 && kind != kScalar && kind != kNamed && !v.p) {
      if (mode == TextListing) {
        append(std::string(kValueNotAvailable) + "\r\n");
        return std::string();
      }
      return mode == TextBrief ? std::string() : kValueNotAvailable;
    }
    switch (kind) {
    case 0: case kScalar: return scalar(name, v, elem, mode);
    case kNamed: return named(name, v, elem, mode);
    case kSet: return set(name, v.p, mode);
    case kList: return list(name, v.p, mode);
    case kArray: return array(name, v.p, mode);
    default: return std::string();
    }
  }

private:
  void append(const std::string &s) {
    if (!c_.listing) return;
    *c_.listing += s;
    // One item is stored for each line feed, which keeps lineItems in step with the lines that
    // textViewLines later cuts. Text appended without a line feed adds no entry.
    if (c_.lineItems) {
      StochItem item = c_.pending ? *c_.pending : StochItem();
      for (char ch : s)
        if (ch == '\n') c_.lineItems->push_back(item);
    }
  }
  /* the stochastic module's kind of a type name, -1 for another type */
  static int stochKind(const std::string &typeName) {
    if (typeName == "sprand") return 0;
    if (typeName == "spvar") return 1;
    if (typeName == "splinctr") return 2;
    return -1;
  }
  // Masks off the kind bits, so the type word of a set or an array can be passed as it is and is
  // read as the code of its elements.
  std::string element(const vlcell &v, int type) { return text(std::string(), v, type & 0xFFF, TextInline); }

  std::string scalar(const std::string &name, const vlcell &v, int elem, int mode) {
    // Clearing comes before anything else, so that a stochastic value noted for an earlier scalar
    // cannot stick to the line of this one.
    if (c_.pending) *c_.pending = StochItem();
    switch (elem) {
    case 0: return std::string();
    case 1: return fmt("%d", v.i);
    case 2: return real(c_, v.r);
    case 3: return std::string("\"") + (v.s ? v.s : "") + "\"";
    case 4: return v.i ? "true" : "false";
    default: break;
    }
    // This test must follow the cases above, whose cells hold the value itself or a string with
    // its own null check. From here on the cell is read as a reference.
    if (!v.p) return mode == TextBrief ? "N/A(yet)" : kValueNotAvailable;
    uintptr_t def;
    if (typeProp(c_.model, elem, 2, &def) && def) {
      /* a type the model declares: shown as its defining type */
      std::string tn = typeName(c_.model, elem);
      vlcell found;
      found.r = 0;
      int t = tn.empty() ? 0 : TRNMfindident(c_.model, tn.c_str(), &found);
      // Listing is turned into Inline for the nested call, so that the text comes back as a result
      // and is appended just once below. It is returned as well; textViewLines ignores the result
      // when the listing has text.
      std::string r = t ? text(name, v, t, mode == TextListing ? TextInline : mode) : std::string();
      if (mode == TextListing) append(r);
      return r;
    }
    if (elem == 5)
      return "Solution: " + real(c_, TRNMgetvsol(c_.model, v.p)) + ", Reduced cost: " +
             real(c_, TRNMgetrcost(c_.model, v.p));
    if (elem == 6)
      return "Activity: " + real(c_, TRNMgetact(c_.model, v.p)) + ", Slack: " +
             real(c_, TRNMgetslack(c_.model, v.p)) + ", Dual: " + real(c_, TRNMgetdual(c_.model, v.p));
    bool ok = false;
    std::string tn = typeName(c_.model, elem, &ok);
    if (!ok) return "Cannot convert object to text";
    if (tn == "qexp") return "Value can be obtained by calling getsol() in the model.";
    int sk = stochKind(tn);
    // Only Listing shows the click text and notes the reference; in the other modes a stochastic
    // value goes on to the runtime's own conversion below.
    if (sk >= 0 && mode == TextListing) {
      /* the text view shows its distribution over the scenarios when the
         line is clicked */
      if (c_.pending) {
        c_.pending->ref = v.p;
        c_.pending->kind = sk;
      }
      return c_.scenarioCount != 0 ? kStochClickText : kStochEnableText;
    }
    char buf[200] = {0};
    // The conversion takes the address of the pointer and the cell is const, so it works on a
    // copy. It is told 199 bytes, which leaves the last one for the terminator.
    vlcell copy = v;
    TRNMdsotyptostr(c_.model, elem, &copy.p, buf, 199);
    buf[199] = 0;
    return buf;
  }

  // Shows a record between bars, and hands a value of another declared type back to text() under
  // the type's definition word.
  std::string named(const std::string &name, const vlcell &v, int elem, int mode) {
    uintptr_t def = 0;
    typeProp(c_.model, elem, 2, &def);
    int dw = static_cast<int>(def);
    std::string tn = typeName(c_.model, elem);
    if (kindOf(dw) == kRecord && !tn.empty() && TRNMfindident(c_.model, tn.c_str(), nullptr)) {
      // When the name asked for is the type's own, fields are listed with their types, as in
      // |x:'real' n:'integer'|. Otherwise they are listed with values, as in |x=1.5 n=3|, and a
      // reference is needed.
      bool itself = name == tn;
      if (!itself && !v.p) return mode == TextBrief ? "N/A(yet)" : kValueNotAvailable;
      std::string r = "|";
      const char *fname = nullptr;
      int ftype = 0, fnum = 0, pos = 0;
      bool any = false;
      while ((pos = TRNMgetnextfield(c_.model, pos, elem, &fname, &ftype, &fnum)) != 0) {
        std::string f = fname ? fname : "";
        if (itself) {
          r += f + ":" + typeToString(c_.model, ftype);
        } else {
          vlcell fv;
          fv.r = 0;
          TRNMgetfieldval(c_.model, elem, v.p, fnum, &fv);
          r += f + "=" + text(std::string(), fv, ftype, TextInline);
        }
        r += " ";
        any = true;
      }
      // Drops the blank after the last field. Without the guard a record with no fields would lose
      // its opening bar; it shows as "||".
      if (any) r.pop_back();
      return r + "|";
    }
    // A cell that holds the definition word itself is described as a type and not read as a value.
    if (v.i == dw) return typeToString(c_.model, dw);
    return text(name, v, dw, TextInline);
  }

  std::string set(const std::string &name, void *s, int mode) {
    int type = TRNMgetsettype(s), n = TRNMgetsetsize(s);
    if (mode == TextBrief) return fmt("set<%d>", n);
    // For an empty set last is first - 1, so neither loop below runs.
    int first = TRNMgetfirstsetndx(s), last = first + n - 1;
    auto at = [&](int pos, bool *ok) {
      vlcell v;
      v.r = 0;
      *ok = TRNMgetelsetval(s, pos, &v) != nullptr;
      return v;
    };
    std::string head = fmt("%s contains %d elements of type %s\r\n", name.c_str(), n,
                           typeToString(c_.model, (type & 0xFFF) | kScalar).c_str());
    if (mode == TextListing) {
      append(head);
      // Hiding applies to sets of decision variables (code 5) only.
      bool hide = c_.hideZeroVariables && (type & 0xFFF) == 5;
      int hidden = 0;
      for (int p = first; p <= last; ++p) {
        bool ok;
        vlcell v = at(p, &ok);
        if (!ok || (hide && solution(c_, v.p) == 0)) { ++hidden; continue; }
        append(element(v, type) + "\r\n");
      }
      if (hidden) append(fmt("(with %d zero-valued element(s) hidden)\r\n", hidden));
      return std::string();
    }
    std::vector<int> shown;
    bool cut = n >= 10;
    for (int p = first; p <= last; ++p) {
      // From ten elements on, only the first five and the last five are shown. With first 1 and 12
      // elements, p runs 1 to 5, jumps from 6 to 8 and goes on to 12; the dots follow the fifth
      // one.
      if (cut && p == first + 5) p = last - 4;
      shown.push_back(p);
    }
    std::string r = mode == TextSummary ? head : "{";
    for (size_t i = 0; i < shown.size(); ++i) {
      bool ok;
      vlcell v = at(shown[i], &ok);
      r += (ok ? element(v, type) : std::string()) + (mode == TextSummary ? "\r\n" : ",");
      if (cut && i == 4) r += mode == TextSummary ? " ... \n" : " ... ,";
    }
    if (mode == TextSummary) {
      if (n > 0) r.resize(r.size() - 2);
      return r;
    }
    // Removes the comma after the last element. For an empty set there is none, and the opening
    // brace would be lost, so "{}" depends on the test.
    if (n > 0) r.pop_back();
    return r + "}";
  }

  std::string list(const std::string &name, void *l, int mode) {
    int type = TRNMgetlisttype(l), n = TRNMgetlistsize(l);
    if (mode == TextBrief) return fmt("list<%d>", n);
    struct Elt {
      int type;
      vlcell v;
    };
    std::vector<Elt> elts;
    // Collects up to count elements from either end, starting from a null cursor, and stops early
    // when the runtime returns no further element. Each element keeps its own type word because a
    // list may mix types.
    auto walk = [&](bool forward, size_t count) {
      std::vector<Elt> out;
      void *e = nullptr;
      while (out.size() < count) {
        Elt x;
        x.v.r = 0;
        x.type = 0;
        e = forward ? TRNMgetnextlistelt(l, e, &x.type, &x.v) : TRNMgetprevlistelt(l, e, &x.type, &x.v);
        if (!e) break;
        out.push_back(x);
      }
      return out;
    };
    if (mode == TextListing) {
      if (type & 0xFFF)
        append(fmt("%s lists %d elements of type %s\r\n", name.c_str(), n,
                   typeToString(c_.model, (type & 0xFFF) | kScalar).c_str()));
      else
        append(fmt("%s lists %d elements of varied types\r\n", name.c_str(), n));
      int hidden = 0;
      for (const Elt &x : walk(true, static_cast<size_t>(n))) {
        if (c_.hideZeroVariables && (x.type & 0xFFF) == 5 && solution(c_, x.v.p) == 0) { ++hidden; continue; }
        append(text(std::string(), x.v, x.type, TextInline) + "\r\n");
      }
      if (hidden) append(fmt("(with %d zero-valued element(s) hidden)\r\n", hidden));
      return std::string();
    }
    bool cut = n >= 10;
    if (cut) {
      elts = walk(true, 5);
      std::vector<Elt> tail = walk(false, 5);
      // The tail was collected from the end backwards, so it is inserted in reverse to restore
      // list order: of 12 elements the walk yields 12, 11, 10, 9, 8 and the text shows 8 to 12.
      elts.insert(elts.end(), tail.rbegin(), tail.rend());
    } else {
      elts = walk(true, static_cast<size_t>(n));
    }
    bool summary = mode == TextSummary;
    std::string r = summary ? fmt("%s lists %d elements.\r\n", name.c_str(), n) : "<";
    for (size_t i = 0; i < elts.size(); ++i) {
      r += text(summary ? name : std::string(), elts[i].v, elts[i].type, TextInline) +
           (summary ? "\r\n" : ",");
      if (cut && i == 4) r += summary ? " ... \r\n" : "...,";
    }
    if (summary) {
      if (n > 0) r.resize(r.size() - 2);
      return r;
    }
    if (n > 0) r.pop_back();
    return r + ">";
  }

  // Builds "name(i1,i2)=value", for example demand("North",2)=7.5, from the position of each index
  // in its set. An index that cannot be read leaves its place empty but keeps its comma.
  std::string entry(const std::string &name, void *a, void **sets, int dim, int elem, const int *pos) {
    std::string r = name + "(";
    for (int k = 0; k < dim; ++k) {
      vlcell v;
      v.r = 0;
      if (k) r += ",";
      if (!TRNMgetelsetval(sets[k], pos[k], &v)) continue;
      // a text index in the quotes that keep the name readable back
      if ((TRNMgetsettype(sets[k]) & 0xFFF) == 3)
        r += quoteParameterValue(v.s ? v.s : "");
      else
        r += element(v, TRNMgetsettype(sets[k]));
    }
    vlcell v;
    v.r = 0;
    TRNMgetarrval(a, const_cast<int *>(pos), &v);
    return r + ")=" + text(std::string(), v, elem, TextInline);
  }

  std::string array(const std::string &name, void *a, int mode) {
    int dim = TRNMgetarrdim(a), n = TRNMgetarrsize(a), elem = TRNMgetarrtype(a) & 0xFFF;
    if (mode == TextBrief) return fmt("array<%d>", n);
    if (dim <= 0 || dim > kMaxDim) return std::string();
    void *sets[kMaxDim];
    int pos[kMaxDim];
    TRNMgetarrsets(a, sets);
    std::string head = fmt("%s has %d dimension(s) and contains a total of %d elements of type %s\r\n",
                           name.c_str(), dim, n, typeToString(c_.model, elem | kScalar).c_str());
    // The runtime answers 0 while there is an entry, hence the comparison. pos is the cursor of
    // the walk as well as the index of the current entry, so nothing may change it between two
    // steps.
    bool more = TRNMgetfirstarrtruentry(a, pos) == 0;
    if (mode == TextListing) {
      append(head);
      int hidden = 0;
      bool hide = c_.hideZeroVariables && elem == 5;
      for (; more; more = TRNMgetnextarrtruentry(a, pos) == 0) {
        if (hide) {
          vlcell v;
          v.r = 0;
          TRNMgetarrval(a, pos, &v);
          // The continue still runs the loop's advance step, so a hidden entry does not stall the
          // walk.
          if (solution(c_, v.p) == 0) { ++hidden; continue; }
        }
        append(entry(name, a, sets, dim, elem, pos) + "\r\n");
      }
      if (hidden) append(fmt("(with %d zero-value element(s) hidden)\r\n", hidden));
      return std::string();
    }
    // Past this point at least one entry is written, so the trimming at the end always has a
    // separator to remove.
    if (!more) return "Array is empty";
    bool summary = mode == TextSummary;
    int limit = summary ? 10 : 5, shown = 0;
    std::string r = summary ? head : "[";
    for (; more && shown < limit; more = TRNMgetnextarrtruentry(a, pos) == 0, ++shown)
      r += entry(name, a, sets, dim, elem, pos) + (summary ? "\r\n" : ",   ");
    // The loop has already stepped past the last entry shown, so more tells whether another
    // exists. With seven entries, Inline shows five, keeps the separator and adds "..."; with
    // exactly five, the separator of 2 or 4 characters is cut off instead.
    if (shown == limit && more) r += "...";
    else r.resize(r.size() - (summary ? 2 : 4));
    return summary ? r : r + "]";
  }

  // Held by reference: the context must outlive the formatter.
  const ValueTextContext &c_;
};

// Values are withheld while the model runs, unless it is stopped in the debugger. Brief is let
// through in every state, so whoever asks for it must know that the model can be read.
bool gated(const ValueTextContext &ctx, int mode) {
  return mode != TextBrief && ctx.executing && !ctx.inBreak;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

std::string quoteParameterValue(const std::string &text) {
  bool dq = text.find('"') != std::string::npos, sq = text.find('\'') != std::string::npos;
  // For example, say "hi" becomes 'say "hi"' with nothing escaped. Only a text with both kinds of
  // quotes reaches the loop below: it's "x" becomes "it's \"x\"".
  if (dq && !sq) return "'" + text + "'";
  if (!dq) return "\"" + text + "\"";
  std::string r = "\"";
  for (char c : text) {
    if (c == '"') r += '\\';
    r += c;
  }
  return r + "\"";
}

bool unquoteParameterValue(const std::string &quoted, std::string *text) {
  // The length test keeps a lone quote character, which is its own front and back, from passing as
  // a quoted text. On failure the output is left untouched.
  if (quoted.size() < 2 || quoted.front() != quoted.back() || (quoted.front() != '"' && quoted.front() != '\''))
    return false;
  std::string inner = quoted.substr(1, quoted.size() - 2);
  if (quoted.front() == '\'') {
    *text = inner;
    return true;
  }
  text->clear();
  for (size_t i = 0; i < inner.size(); ++i) {
    // A backslash is dropped only in front of a double quote; any other one stays, so "C:\dir"
    // keeps its own. Single-quoted text was returned above just as it stands.
    if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    *text += inner[i];
  }
  return true;
}

std::string typeToString(TRNMmodel *model, int type) {
  int kind = kindOf(type), elem = type & 0xFFF;
  static const char *const builtin[] = {nullptr, "'integer'", "'real'", "'string'", "'boolean'",
                                        "'decision variable'", "'linear constraint'"};
  switch (kind) {
  case 0: case kScalar: {
    if (elem >= 1 && elem <= 6) return builtin[elem];
    std::string n = typeName(model, elem);
    uintptr_t def;
    if (typeProp(model, elem, 2, &def) && def) {
      int dk = kindOf(static_cast<int>(def));
      // A declared type that stands for a set, list or array is described by that definition.
      // Scalar and record types keep their own name.
      if (dk != kScalar && dk != kRecord) return typeToString(model, static_cast<int>(def));
    }
    return n;
  }
  case kArray: return "'array(...) of " + typeToString(model, elem | kScalar) + "'";
  case kSet: return "'set of " + typeToString(model, elem | kScalar) + "'";
  case kList: return "'list of " + typeToString(model, elem | kScalar) + "'";
  case kNamed: return typeName(model, elem);
  default: return std::string();
  }
}

std::string valueText(const ValueTextContext &ctx, const std::string &name, const vlcell &cell,
                      int type, int mode) {
  if (gated(ctx, mode)) return kValueNotAvailable;
  Formatter f(ctx);
  std::string r = f.text(name, cell, type, mode);
  return r;
}

// Works in three steps: split the index texts, turn each into a position in its index set, then
// read the cell at those positions. Any step that fails gives an empty text. It does not check the
// run state itself; evaluateText does so before calling it.
std::string arrayElementText(const ValueTextContext &ctx, const std::string &text) {
  size_t open = text.find('(');
  if (!ctx.model || open == std::string::npos || text.empty() || text.back() != ')') return std::string();
  std::string name = trim(text.substr(0, open));
  vlcell a;
  a.r = 0;
  int type = TRNMfindident(ctx.model, name.c_str(), &a);
  if (kindOf(type) != kArray || !a.p) return std::string();
  int dim = TRNMgetarrdim(a.p);
  if (dim <= 0 || dim > kMaxDim) return std::string();
  void *sets[kMaxDim];
  int pos[kMaxDim];
  TRNMgetarrsets(a.p, sets);
  /* the index texts, split at commas outside quotes */
  std::vector<std::string> parts;
  std::string cur;
  char quote = 0;
  for (size_t i = open + 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      // Both characters of an escaped quote are kept, since unquoteParameterValue removes the
      // backslash later. Quotes stay in the part too, so ("a,b",3) splits into "a,b" with its
      // quotes and 3.
      if (c == '\\' && quote == '"' && i + 2 < text.size() && text[i + 1] == '"') {
        cur += c;
        c = text[++i];
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  parts.push_back(cur);
  // The counts must agree, so that every position below gets filled and none is read unset.
  if (static_cast<int>(parts.size()) != dim) return std::string();
  Formatter f(ctx);
  for (int k = 0; k < dim; ++k) {
    int st = TRNMgetsettype(sets[k]) & 0xFFF;
    std::string want = trim(parts[k]);
    vlcell c;
    c.r = 0;
    // Index sets of a type other than the four handled below leave this at -1, and the function
    // returns an empty text.
    int p = -1;
    if (st == 3) {
      /* a string index: the element's own text, quoted as entity names quote it */
      std::string s;
      if (!unquoteParameterValue(want, &s)) return std::string();
      // The cell only points into s, so the lookup has to happen before s goes out of scope.
      c.s = s.c_str();
      p = TRNMgetelsetndx(ctx.model, sets[k], &c);
    } else if (st == 1 || st == 2 || st == 4) {
      char work[512];
      EvalResult r;
      // A number or boolean index may be an expression: 1+1 finds the element 2. Numbers arrive as
      // reals, so an integer set needs the conversion below, which drops any fraction.
      int kind = evaluate(ctx.model, want.c_str(), &r, ctx.zeroTolerance, work, sizeof work);
      if (st == 4 ? kind != EvalBoolean : kind != EvalNumber) return std::string();
      if (st == 1) c.i = static_cast<int32_t>(r.datum.r);
      else if (st == 2) c.r = r.datum.r;
      else c.i = r.datum.i;
      p = TRNMgetelsetndx(ctx.model, sets[k], &c);
    }
    if (p < 0) return std::string();
    pos[k] = p;
  }
  if (TRNMchkarrind(a.p, pos) != 0) return std::string();
  vlcell v;
  v.r = 0;
  if (TRNMgetarrval(a.p, pos, &v) != 0) return std::string();
  return f.text(std::string(), v, TRNMgetarrtype(a.p) & 0xFFF, TextInline);
}

// Identifiers are tried first, in every mode. Listing and Brief end there; Summary and Inline go
// on to the expression evaluator.
std::string evaluateText(const ValueTextContext &ctx, const std::string &text, int mode) {
  if (gated(ctx, mode)) return kValueNotAvailable;
  if (!ctx.model) return std::string();
  vlcell v;
  v.r = 0;
  int type = TRNMfindident(ctx.model, text.c_str(), &v);
  if (type) return valueText(ctx, text, v, type, mode);
  if (mode == TextListing || mode == TextBrief) return std::string();
  // Prepared before the evaluation because a result that is a variable or constraint is shown by
  // this text. It is empty when the input is not written as an array element.
  std::string element = arrayElementText(ctx, text);
  char work[4096];
  EvalResult r;
  size_t stop = 0;
  int kind = evaluate(ctx.model, text.c_str(), &r, ctx.zeroTolerance, work, sizeof work, &stop);
  switch (kind) {
  case EvalMessage: return r.datum.s && *r.datum.s ? r.datum.s : "Cannot evaluate.";
  case EvalNumber:
    // Integers use %d because %g keeps six digits: 1234567 would show as 1.23457e+06. The bound
    // keeps the cast within int, so 3000000000 falls back to 3e+09.
    return r.subtype == 1 && std::fabs(r.datum.r) < 2147483648.0 ? fmt("%d", static_cast<int>(r.datum.r))
                                                                 : real(ctx, r.datum.r);
  case EvalBoolean: return r.datum.i ? "true" : "false";
  case EvalString: return std::string("'") + (r.datum.s ? r.datum.s : "") + "'";
  case EvalVariable: case EvalConstraint: return element;
  case EvalArray: case EvalSet: case EvalList: {
    if (!r.datum.p) return kValueNotAvailable;
    int base = kind == EvalArray ? kArray : kind == EvalSet ? kSet : kList;
    int et = kind == EvalArray ? TRNMgetarrtype(r.datum.p) : kind == EvalSet ? TRNMgetsettype(r.datum.p)
                                                                             : TRNMgetlisttype(r.datum.p);
    vlcell c;
    c.r = 0;
    c.p = r.datum.p;
    // The type word is put together again from the element code and the kind, such as 2 and 0x2000
    // for an array of reals, so that valueText can treat the result like an identifier's value.
    return valueText(ctx, text, c, (et & 0xFFF) | base, mode);
  }
  default: {
    uintptr_t def;
    // For results outside the cases above, the evaluator's kind serves as the type code. Records
    // are formatted field by field; others use the runtime's conversion, or the reference in
    // hexadecimal when that fails.
    bool record = typeProp(ctx.model, kind, 2, &def) && kindOf(static_cast<int>(def)) == kRecord;
    if (record) {
      vlcell c;
      c.r = 0;
      c.p = r.datum.p;
      return valueText(ctx, text, c, kind | kNamed, mode);
    }
    char buf[200] = {0};
    vlcell c = r.datum;
    if (TRNMdsotyptostr(ctx.model, kind, &c.p, buf, 199) >= 0) return buf;
    return fmt("%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r.datum.p)));
  }
  }
}

std::vector<TextViewLine> textViewLines(ValueTextContext ctx, const std::string &name) {
  std::string listing;
  StochItem pending;
  std::vector<StochItem> items;
  // ctx is a copy, so pointing it at these locals leaves the caller's context alone.
  ctx.listing = &listing;
  ctx.pending = &pending;
  ctx.lineItems = &items;
  std::string scalar = evaluateText(ctx, name, TextListing);
  // An unknown identifier also arrives here with both texts empty, and then no line is returned.
  if (listing.empty()) {
    /* a scalar: its text is the one line, the stochastic value's named */
    if (pending.present()) scalar = name + " =" + scalar;
    listing = scalar;
  }
  std::vector<TextViewLine> out;
  size_t from = 0;
  while (from < listing.size()) {
    size_t nl = listing.find('\n', from);
    TextViewLine line;
    line.text = listing.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    line.lineEnd = nl != std::string::npos;
    size_t k = out.size();
    // Lines that end in a line feed take the item stored for that line feed. A last line without
    // one has no entry and takes the item still pending, as a single scalar does. "a\r\nb" gives a
    // with a line end and b without.
    line.item = line.lineEnd ? (k < items.size() ? items[k] : StochItem()) : pending;
    out.push_back(std::move(line));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

std::string distributionTitleOf(const std::string &line) {
  std::string t = line;
  // "profit = Click to update..." is cut to "profit ", and the loop below removes the blank.
  if (t.find("= Click") != std::string::npos) t = t.substr(0, t.find("= "));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
    t.pop_back();
  return t;
}

std::string RunValueTexts::evaluateText(const std::string &text, int mode) {
  // The run state is read afresh on each call. No listing is set, so in Listing mode the appended
  // lines are dropped and only a scalar's text is returned.
  ValueTextContext ctx;
  ctx.model = rc_.model.load();
  ctx.zeroTolerance = rc_.zeroTolerance;
  ctx.executing = rc_.executing.load();
  ctx.inBreak = rc_.inBreak.load();
  return qen::evaluateText(ctx, text, mode);
}

} // namespace qen
