/* iterlog_line.cpp: the iteration summary: its header and one line per
 * record, short or long (TSLP_ANALYZE bit 0x8). Every line is an
 * information line. */
#include "iterlog.h"

#include <cmath>
#include <cstring>

namespace {

// Turns one iteration record into a line of text and prints it, with a header of matching columns.
// Bit 0x8 of the analyze control picks the short or long form for both header and line, so a
// column changed in one has to change in the other. The text is built as a string first and handed
// to ts_printf last, which lets tests check it without printing. The leading "1" in each ts_printf
// format is the message type and does not appear in the output.
const int LOG_ANALYZE = 12332;
const int LOG_LONG = 0x8;

bool long_form(TSLPprob p) { return (slp_ic(p, LOG_ANALYZE) & LOG_LONG) != 0; }

/* The action letters in the order they are printed. */
struct action_letter {
  uint32_t bit;
  const char *text;
};
// Table order, not bit value, decides the print order: 0x20 | 0x8 gives "RG". "K!" is the one
// entry of two characters.
const action_letter LETTERS[] = {
    {SLP_LOG_RESOLVED, "P"},        {SLP_LOG_BASIS_RELOADED, "!"}, {SLP_LOG_ENFORCED, "E"},
    {SLP_LOG_PEN_REMOVED, "R"},     {SLP_LOG_GLOBAL, "G"},         {SLP_LOG_FORCED_SB, "B"},
    {SLP_LOG_BARRIER_ITERATE, "b"}, {SLP_LOG_LS_ZERO, "0"},        {SLP_LOG_INFEASIBLE, "I"},
    {SLP_LOG_CLAMPED, "C"},         {SLP_LOG_DRCOLS, "D"},         {SLP_LOG_VALIDATED, "V"},
    {SLP_LOG_KKT, "K"},             {SLP_LOG_SB_ADJUSTED, "S"},    {SLP_LOG_BARRIER_OFF, "s"},
    {SLP_LOG_KKT_FAILED, "K!"},
};

/* A number in a fixed-width field of w characters. */
std::string field(double v, int w) {
  char buf[20];
  slpf::slp_format_width12(v, buf, sizeof buf, w);
  return buf;
}
/* A number in the 12-character form of the logs. */
std::string wide(double v) {
  char buf[24];
  slpf::slp_format_double(v, buf, sizeof buf, 0);
  return buf;
}
/* A figure of 9 characters, or nine blanks when it was not computed. */
std::string figure(double v) { return v == -1 ? std::string(9, ' ') : field(v, 9); }

/* The whole seconds not above t, kept inside the range of an int. */
int whole_seconds(double t) {
  // NaN and out-of-range values are handled before the cast, because converting them to int is
  // undefined. Floor rounds downwards, so 12.9 gives 12 and -0.5 gives -1.
  if (std::isnan(t)) return 0;
  double f = std::floor(t);
  if (f > 2147483647.0) return 2147483647;
  if (f < -2147483648.0) return -2147483647 - 1;
  return (int)f;
}

std::string row_name(TSLPprob p, int row) {
  if (row < 1 || row > slp_nrows(p)) return " ";
  return slp_rowname(p, row);
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  // vsnprintf returns the length the full text would have had, so a longer line is cut to the 1023
  // characters that buf really holds.
  if (n >= (int)sizeof buf) n = (int)sizeof buf - 1;
  return std::string(buf, (size_t)n);
}

}  // namespace

char slp_iterlog_status_letter(int status) {
  static const char letters[] = " OI?XU";
  return status >= 0 && status <= 5 ? letters[status] : '?';
}

std::string slp_iterlog_action_text(uint32_t action) {
  std::string t;
  for (const action_letter &l : LETTERS)
    if (action & l.bit) t += l.text;
  // Pads to five characters but never cuts: all sixteen bits give 17 characters and push the time
  // to the right. Bits without a table entry add nothing.
  if (t.size() < 5) t.resize(5, ' ');
  return t;
}

std::string slp_iterlog_line_text(TSLPprob p, const slp_iterlog_entry &e, int n, bool longform) {
  const char lps[2] = {slp_iterlog_status_letter(e.lpstatus), 0};
  std::string act = slp_iterlog_action_text(e.action);
  std::string net = field(e.netobj, 10), sum = field(e.errorsum, 9), cost = field(e.errorcost, 9);
  int T = whole_seconds(e.time);
  // The short form blanks validR and kkt when they are -1, while the long form prints validR
  // through wide() and shows -1 as a number.
  if (!longform)
    return format("%3i %s %s %s %s %s %s %5i %5i %s %4i", n, lps, net.c_str(), sum.c_str(),
                  cost.c_str(), figure(e.validR).c_str(), figure(e.kkt).c_str(),
                  e.unconverged, e.extended, act.c_str(), T);
  return format(" %4i  %s  %s  %s  %s  %7i  %7i    %s  %s  %s %s %s %7i  %s  %10s  %i", n, lps,
                net.c_str(), sum.c_str(), cost.c_str(), e.unconverged, e.extended, act.c_str(),
                wide(e.nlpnetobj).c_str(), wide(e.validA).c_str(), wide(e.validR).c_str(),
                wide(e.suminf).c_str(), e.numinf, wide(e.maxviol).c_str(),
                row_name(p, e.violrow).c_str(), T);
}

int slp_print_iterlog_header(TSLPprob p) {
  ts_printf(p, "1");
  if (slp_ic(p, TSLP_LOG) > 0)
    ts_printf(p, "1-----------------------------------------------------------------\n Iteration summary");
  if (long_form(p))
    ts_printf(p, "1 Itr. LPS    NetObj    ErrorSum   ErrorCost  Unconv.   Exntd Action      "
                 "NlpNetObj      ValidateA    ValidateR     SumInf     NumInf   MaxViol    "
                 "Constraint   T");
  else
    ts_printf(p, "1 It LP  NetObj    ErrorSum  ErrorCost  Validate   KKT    Unconv Extnd Action T");
  return 0;
}

int slp_print_iterlog_line(TSLPprob p, const slp_iterlog_entry *entries, int n) {
  if (!p || !entries || n < 0) return 0;
  // The bound is known only for the problem's own log; for a caller's array, n must be a valid
  // index. The cast is sound because negative n has already returned.
  if (entries == slp_items<slp_iterlog_entry>(p, A_ITERLOG) &&
      (unsigned)n >= p->dims[SV_D_ITERLOG].capacity)
    return 0;
  ts_printf(p, "1%s", slp_iterlog_line_text(p, entries[n], n, long_form(p)).c_str());
  return 0;
}
