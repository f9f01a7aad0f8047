/* slp_output.cpp: the one path every message takes (formatted under the
 * message lock, classified by its type digit, to the message callback or
 * the console stream, and to the log file), the printers built on it, the
 * reporter of catalogue messages, the log file, and the forwarding of the
 * optimizer's messages into the same path. */
#include "slp_internal.h"

#include <cstring>
#include <new>

/* A log file shared between problems by TSLPcopycallbacks: closed when
 * the last problem lets go of it. */
struct slp_logref {
  FILE *f;
  int refs;
};

#define SLP_CB_MESSAGE 9

enum { OUT_LINE = 1, OUT_BIT = 2, OUT_TRACE = 4 };

static void slp_emit(TSLPprob p, int type, const char *text, int mode) {
  bool line = !(mode & (OUT_BIT | OUT_TRACE));
  if (p->console) {
    slp_callback &c = p->cb[SLP_CB_MESSAGE];
    if (c.fn) {
      ((TSLPcbmessage)c.fn)(p, c.data, text, (int)strlen(text), type);
    } else {
      fputs(text, p->console);
      if (line) fputc('\n', p->console);
      fflush(p->console);
    }
  }
  if (p->logfile) {
    fputs(text, p->logfile);
    if (line) fputc('\n', p->logfile);
    fflush(p->logfile);
  }
}

/* Formats format (without its type digit unless trace) into buf. */
static int slp_format(char *buf, size_t size, const char *fmt, va_list ap) {
  int n = vsnprintf(buf, size, fmt, ap);
  if (n < 0 || (size_t)n >= size) n = (int)size - 1;
  buf[n] = 0;
  return n;
}

static int slp_vprint(TSLPprob p, const char *fmt, va_list ap, int mode) {
  if (!p || !fmt) return 0;
  int type = 1;
  if (!(mode & OUT_TRACE)) {
    if (*fmt >= '0' && *fmt <= '9') type = *fmt - '0';
    if (*fmt) fmt++;
  }
  char buf[1024];
  slp_lock_messages();
  int n = slp_format(buf, sizeof buf, fmt, ap);
  slp_emit(p, type, buf, mode);
  slp_unlock_messages();
  return n;
}

extern "C" TSLP_API int TSLPprintf(TSLPprob p, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  slp_vprint(p, format, ap, OUT_LINE);
  va_end(ap);
  return 0;
}

int ts_printf(TSLPprob p, const char *fmt, ...) {
  if (!p || p->ic[TSLP_LOG - SLP_IC0] < 0) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = slp_vprint(p, fmt, ap, OUT_LINE);
  va_end(ap);
  return n;
}

int ts_printfbit(TSLPprob p, const char *fmt, ...) {
  if (!p || p->ic[TSLP_LOG - SLP_IC0] < 0) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = slp_vprint(p, fmt, ap, OUT_BIT);
  va_end(ap);
  return n;
}

int slp_report_info(TSLPprob p, int n, ...) {
  if (!p || p->ic[TSLP_LOG - SLP_IC0] < 0) return 0;
  va_list ap;
  va_start(ap, n);
  slp_vprint(p, slp_msgtext(n), ap, OUT_LINE);
  va_end(ap);
  return 0;
}

/* The caller's text is printed verbatim: it is never a format. */
extern "C" TSLP_API int TSLPprintmsg(TSLPprob p, int type, const char *text) {
  if (!slp_handle_ok(p)) return 0;
  char buf[2000];
  snprintf(buf, sizeof buf, "%d%s", type, text ? text : "");
  if (p->ic[TSLP_LOG - SLP_IC0] >= 0) {
    int t = buf[0] >= '0' && buf[0] <= '9' ? buf[0] - '0' : 1;
    char line[1024];  // a message line is cut at 1023 characters
    size_t kept = strnlen(buf + 1, sizeof line - 1);
    memcpy(line, buf + 1, kept);
    line[kept] = 0;
    slp_lock_messages();
    slp_emit(p, t, line, OUT_LINE);
    slp_unlock_messages();
  }
  if (type == 4) p->ia[TSLP_ERRORTRAP - SLP_IA0]++;
  return 0;
}

int slp_report(TSLPprob p, int n, ...) {
  char text[260];
  int has = slp_msgcopy(n, text) == 0;
  if (!p) {
    fputs(n == 12005 ? "Tarnel-SLP error: Out of memory\n"
                     : "Tarnel-SLP error: NULL pointer passed as SLP problem pointer\n",
          stderr);
    return 0;
  }
  if (!slp_handle_ok(p)) {
    fputs("Tarnel-SLP error: NULL pointer passed as SLP problem pointer\n", stderr);
    return 0;
  }
  slp_lock_messages();
  if (!has) snprintf(text, sizeof text, "%s", "4Tarnel-SLP error #%d");
  slp_trns_failed(p);   /* atomic: failures are counted outside the message lock too */
  if (n == 12029 || n == 12030 || n == 12033 || n == 12124)
    p->ia[TSLP_EVALUATIONERRORS - SLP_IA0] = 1;
  p->lasterrno[0] = p->lasterrno[1] = n;
  va_list ap;
  va_start(ap, n);
  if (has) slp_format(p->lasterr, sizeof p->lasterr, text, ap);
  else snprintf(p->lasterr, sizeof p->lasterr, text, n);
  va_end(ap);
  int type = p->lasterr[0] >= '0' && p->lasterr[0] <= '9' ? p->lasterr[0] - '0' : 1;
  int log = p->ic[TSLP_LOG - SLP_IC0];
  if (!p->quiet && log >= -9 && (log >= 0 || type > 2)) {
    const char *msg = p->lasterr[0] ? p->lasterr + 1 : p->lasterr;
    slp_callback &c = p->cb[SLP_CB_MESSAGE];
    if (p->console && c.fn) {
      ((TSLPcbmessage)c.fn)(p, c.data, msg, (int)strlen(msg), type);
    } else if (p->console && log >= 0) {
      fprintf(p->console, "%s\n", msg);
      fflush(p->console);
    }
    if (p->logfile) {
      fprintf(p->logfile, "%s\n", msg);
      fflush(p->logfile);
    }
  }
  slp_unlock_messages();
  return 0;
}

void slp_close_log(TSLPprob p) {
  if (!p->logfile) return;
  fflush(p->logfile);
  if (p->logref && --p->logref->refs == 0) {
    fclose(p->logref->f);
    delete p->logref;
  }
  p->logref = nullptr;
  p->logfile = nullptr;
}

/* After copying callbacks, dest writes to src's console and log file. */
void slp_share_log(TSLPprob dest, TSLPprob src) {
  slp_lock_messages();
  slp_close_log(dest);
  dest->console = src->console;
  if (src->logref) {
    src->logref->refs++;
    dest->logref = src->logref;
    dest->logfile = src->logfile;
    snprintf(dest->logname, sizeof dest->logname, "%s", src->logname);
  }
  slp_unlock_messages();
}

static int slp_setlogfile(TSLPprob p, const char *file, int both) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_lock_messages();
  slp_close_log(p);
  slp_unlock_messages();
  if (p->trns)
    slp_trns(p, TRNSsetcbmessage((TRNSprob)p->trns, slp_forward_optimizer_message, p));
  int rc = 0;
  if (file) {
    snprintf(p->logname, sizeof p->logname, "%s", file);
    FILE *f = fopen(p->logname, "w");
    if (f) {
      slp_logref *r = new (std::nothrow) slp_logref{f, 1};
      if (!r) {
        fclose(f);
        f = nullptr;
      } else {
        p->logref = r;
        p->logfile = f;
      }
    }
    if (!f) {
      slp_report(p, 12008, p->logname);
      rc = SLP_ERR_CHECK;
    }
  }
  p->console = (!p->logfile || both) ? stdout : nullptr;
  return rc;
}

extern "C" TSLP_API int TSLPsetlogfile(TSLPprob p, const char *file, int both) {
  SLP_WRAP(slp_setlogfile(p, file, both));
}

void slp_forward_optimizer_message(TRNSprob op, void *data, const char *text, int len,
                                   int type) {
  TSLPprob p = (TSLPprob)data;
  if (!slp_handle_ok(p)) return;
  if (text && !*text && type == 0) text = nullptr;  /* the optimizer's flush */
  if (p->logfile) {
    if (!text) {
      fflush(p->logfile);
      return;
    }
    fprintf(p->logfile, "%s\n", text);
    fflush(p->logfile);
  }
  if (!text) return;
  if (p->ic[TSLP_ECHOTRNSMESSAGES - SLP_IC0] && p->ic[TSLP_LOG - SLP_IC0] >= 0)
    ts_printf(p, "1%s", text);
}
