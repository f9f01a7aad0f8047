/* trns_console.cpp: the console: one command line at a time.
 *
 * A line is a command word (any case) and arguments separated by blanks;
 * an empty line does nothing. Answers go to the message callbacks as
 * information (type 1, shown while OUTPUTLOG is not 0); failures are the
 * library's errors (type 4) and the command's result is their code. The
 * commands are listed in g_commands; "quit" is accepted and does nothing,
 * since ending the console is its caller's business. */
#include "trns_internal.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

typedef std::vector<std::string> TrnsArgs;

static void trns_say(TRNSprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

static void trns_say(TRNSprob p, const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  trns_message(p, 1, buf);
}

static const char *trns_arg(const TrnsArgs &a, size_t k) {
  return k < a.size() ? a[k].c_str() : nullptr;
}

/* ---- optimisation ---- */

static void trns_report_lp(TRNSprob p) {
  int st = 0;
  double obj = 0;
  TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
  TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
  trns_say(p, "LP status %d, objective %.12g", st, obj);
}

static void trns_report_mip(TRNSprob p) {
  int st = 0;
  double obj = 0;
  TRNSgetintattrib(p, TRNS_MIPSTATUS, &st);
  if (st == TRNS_MIP_SOLUTION || st == TRNS_MIP_OPTIMAL) {
    TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
    trns_say(p, "MIP status %d, objective %.12g", st, obj);
  } else {
    trns_say(p, "MIP status %d, no solution", st);
  }
}

static int trns_cmd_lpoptimize(TRNSprob p, const TrnsArgs &a) {
  int rc = TRNSlpoptimize(p, a.empty() ? "" : a[0].c_str());
  if (!rc) trns_report_lp(p);
  return rc;
}

static int trns_cmd_mipoptimize(TRNSprob p, const TrnsArgs &a) {
  int rc = TRNSmipoptimize(p, a.empty() ? "" : a[0].c_str());
  if (!rc) trns_report_mip(p);
  return rc;
}

static int trns_cmd_global(TRNSprob p, const TrnsArgs &) {
  int rc = TRNSglobal(p);
  if (!rc) trns_report_mip(p);
  return rc;
}

static int trns_optimise_sense(TRNSprob p, const TrnsArgs &a, int sense) {
  const char *flags = a.empty() ? "" : a[0].c_str();
  int rc = sense > 0 ? TRNSminim(p, flags) : TRNSmaxim(p, flags);
  if (rc) return rc;
  if (strchr(flags, 'g')) trns_report_mip(p);
  else trns_report_lp(p);
  return 0;
}

static int trns_cmd_minim(TRNSprob p, const TrnsArgs &a) { return trns_optimise_sense(p, a, 1); }
static int trns_cmd_maxim(TRNSprob p, const TrnsArgs &a) { return trns_optimise_sense(p, a, -1); }

/* ---- files ---- */

static int trns_cmd_readprob(TRNSprob p, const TrnsArgs &a) {
  return TRNSreadprob(p, a[0].c_str(), a.size() > 1 ? a[1].c_str() : "");
}

static int trns_cmd_writeprob(TRNSprob p, const TrnsArgs &a) {
  return TRNSwriteprob(p, trns_arg(a, 0), a.size() > 1 ? a[1].c_str() : "");
}

/* ---- controls and attributes ---- */

static int trns_param_named(TRNSprob p, const std::string &name, const TrnsParam **q) {
  for (int k = 0; k < trns_param_count(); ++k)
    if (strcasecmp(trns_param_at(k)->name, name.c_str()) == 0) {
      *q = trns_param_at(k);
      return 0;
    }
  return trns_fail(p, TRNS_ERR_CONTROL, "unknown control or attribute `%s'", name.c_str());
}

static int trns_get_text(TRNSprob p, const TrnsParam *q, std::string *out) {
  bool ctl = q->flags & TRNS_PF_CONTROL;
  int len = 0;
  int rc = ctl ? TRNSgetstrcontrol(p, q->id, nullptr, 0, &len)
               : TRNSgetstrattrib(p, q->id, nullptr, 0, &len);
  if (rc) return rc;
  std::vector<char> buf(len > 0 ? len : 1, '\0');
  rc = ctl ? TRNSgetstrcontrol(p, q->id, buf.data(), (int)buf.size(), &len)
           : TRNSgetstrattrib(p, q->id, buf.data(), (int)buf.size(), &len);
  if (!rc) *out = buf.data();
  return rc;
}

static int trns_print_param(TRNSprob p, const TrnsParam *q) {
  bool ctl = q->flags & TRNS_PF_CONTROL;
  if (q->flags & TRNS_PF_INT) {
    int v = 0;
    int rc = ctl ? TRNSgetintcontrol(p, q->id, &v) : TRNSgetintattrib(p, q->id, &v);
    if (!rc) trns_say(p, "%s = %d", q->name, v);
    return rc;
  }
  if (q->flags & TRNS_PF_DBL) {
    double v = 0;
    int rc = ctl ? TRNSgetdblcontrol(p, q->id, &v) : TRNSgetdblattrib(p, q->id, &v);
    if (!rc) trns_say(p, "%s = %.12g", q->name, v);
    return rc;
  }
  std::string s;
  int rc = trns_get_text(p, q, &s);
  if (!rc) trns_say(p, "%s = %s", q->name, s.c_str());
  return rc;
}

static int trns_cmd_get(TRNSprob p, const TrnsArgs &a) {
  const TrnsParam *q = nullptr;
  if (int rc = trns_param_named(p, a[0], &q)) return rc;
  return trns_print_param(p, q);
}

static int trns_set_number(TRNSprob p, const TrnsParam *q, const std::string &text) {
  const char *s = text.c_str();
  char *end = nullptr;
  errno = 0;
  if (q->flags & TRNS_PF_INT) {
    long v = strtol(s, &end, 10);
    if (end == s || *end || errno || v < INT_MIN || v > INT_MAX)
      return trns_fail(p, TRNS_ERR_ARG, "`%s' is not an integer", s);
    return TRNSsetintcontrol(p, q->id, (int)v);
  }
  double v = strtod(s, &end);
  if (end == s || *end || errno)
    return trns_fail(p, TRNS_ERR_ARG, "`%s' is not a number", s);
  return TRNSsetdblcontrol(p, q->id, v);
}

static int trns_cmd_set(TRNSprob p, const TrnsArgs &a) {
  const TrnsParam *q = nullptr;
  if (int rc = trns_param_named(p, a[0], &q)) return rc;
  if (!(q->flags & TRNS_PF_CONTROL) || !(q->flags & TRNS_PF_WRITE))
    return trns_fail(p, TRNS_ERR_TYPE, "%s cannot be set", q->name);
  if (q->flags & TRNS_PF_STR) {
    std::string v = a[1];
    for (size_t k = 2; k < a.size(); ++k) v += " " + a[k];
    return TRNSsetstrcontrol(p, q->id, v.c_str());
  }
  if (a.size() != 2) return trns_fail(p, TRNS_ERR_ARG, "usage: set NAME VALUE");
  return trns_set_number(p, q, a[1]);
}

static int trns_cmd_quit(TRNSprob, const TrnsArgs &) { return 0; }
static int trns_cmd_help(TRNSprob p, const TrnsArgs &);

/* ---- the command table ---- */

struct TrnsCommand {
  const char *name;
  int minargs, maxargs;
  int (*run)(TRNSprob, const TrnsArgs &);
  const char *usage;
};

static const TrnsCommand g_commands[] = {
    {"help", 0, 0, trns_cmd_help, "help                    this list"},
    {"lpoptimize", 0, 1, trns_cmd_lpoptimize, "lpoptimize [flags]      solve the LP (flags d p b n)"},
    {"mipoptimize", 0, 1, trns_cmd_mipoptimize, "mipoptimize [flags]     root LP and MIP search (flag l: root only)"},
    {"global", 0, 0, trns_cmd_global, "global                  continue the MIP search"},
    {"minim", 0, 1, trns_cmd_minim, "minim [flags]           minimise (flag g: MIP search)"},
    {"maxim", 0, 1, trns_cmd_maxim, "maxim [flags]           maximise (flag g: MIP search)"},
    {"readprob", 1, 2, trns_cmd_readprob, "readprob FILE [flags]   read an MPS or LP file (flags m l)"},
    {"writeprob", 0, 2, trns_cmd_writeprob, "writeprob [FILE [flags]] write the problem (flags m l)"},
    {"get", 1, 1, trns_cmd_get, "get NAME or ?NAME       print a control or attribute"},
    {"set", 2, 64, trns_cmd_set, "set NAME VALUE          set a control"},
    {"quit", 0, 0, trns_cmd_quit, "quit                    end the console"},
};

static int trns_cmd_help(TRNSprob p, const TrnsArgs &) {
  for (const TrnsCommand &c : g_commands) trns_say(p, "%s", c.usage);
  return 0;
}

static TrnsArgs trns_split(const char *line) {
  TrnsArgs words;
  const char *s = line;
  while (*s) {
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') ++s;
    const char *b = s;
    while (*s && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') ++s;
    if (s > b) words.emplace_back(b, s);
  }
  return words;
}

static int trns_run_command(TRNSprob p, TrnsArgs w) {
  if (w.empty()) return 0;
  std::string word = w[0];
  w.erase(w.begin());
  if (word.size() > 1 && word[0] == '?') {
    w.insert(w.begin(), word.substr(1));
    word = "get";
  } else if (word == "?") {
    word = "help";
  }
  for (const TrnsCommand &c : g_commands) {
    if (strcasecmp(c.name, word.c_str()) != 0) continue;
    if ((int)w.size() < c.minargs || (int)w.size() > c.maxargs)
      return trns_fail(p, TRNS_ERR_ARG, "usage: %s", c.usage);
    return c.run(p, w);
  }
  return trns_fail(p, TRNS_ERR_ARG, "unknown command `%s' (help lists the commands)",
                   word.c_str());
}

extern "C" TRNS_API int TRNScommand(TRNSprob p, const char *line) {
  TRNS_CHECK(p);
  if (!line) return trns_fail(p, TRNS_ERR_ARG, "null command line");
  return trns_guard(p, [&] { return trns_run_command(p, trns_split(line)); });
}
