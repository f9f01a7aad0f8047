/* slp_core.cpp: what exists once per process: the global and message
 * locks (recursive, so a thread holding one may take it again), the
 * counted initialisation, banner and version, the problem clock, the
 * family lock and the bookkeeping cells of the .NET bridge, which has no
 * counterpart on this platform: loading it fails with message 12037. */
#include "slp_internal.h"

#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

// Guards the initialisation count and the bridge cells below. Being recursive, it lets a thread
// that holds it through TSLPnetlock still call functions here that lock it themselves, such as
// slp_initialised.
static std::recursive_mutex g_global;
static std::recursive_mutex g_messages;
static int g_initcount = 0;
static char g_builddate[32];
static void *g_netlib = nullptr;
// Set only after each listed entry point has been found, and not cleared again in this file, so
// one success serves all later problems.
static bool g_netok = false;     /* the bridge has every entry point */
static char g_netarea[17];
static void *g_netptr = nullptr;
static int g_netint = 0;
std::atomic<unsigned> slp_pending_errors{0};

#define SLP_RELEASE_LINE "\nVantor Tarnel-SLP release version 31.01.02 Apr  4 2017\n"

void slp_lock_global() { g_global.lock(); }
void slp_unlock_global() { g_global.unlock(); }
void slp_lock_messages() { g_messages.lock(); }
void slp_unlock_messages() { g_messages.unlock(); }
// Points to static storage that is empty until the first TSLPinit fills it; TSLPfree does not
// clear it.
const char *slp_build_date() { return g_builddate; }

bool slp_initialised() {
  std::lock_guard<std::recursive_mutex> l(g_global);
  return g_initcount > 0;
}

// Calls are counted, so two calls of TSLPinit need two of TSLPfree before slp_initialised turns
// false. The build date and bridge cells are set only when the count leaves zero, while the
// registry build is called each time.
extern "C" TSLP_API int TSLPinit(void) {
  std::lock_guard<std::recursive_mutex> l(g_global);
  slp_registry_build();
  if (g_initcount <= 0) {
    snprintf(g_builddate, sizeof g_builddate, "%s", "Apr  4 2017");
    memset(g_netarea, 0, sizeof g_netarea);
    g_netptr = g_netarea;
    g_netint = 0;
    g_initcount = 1;
  } else {
    g_initcount++;
  }
  return 0;
}

extern "C" TSLP_API int TSLPfree(void) {
  std::lock_guard<std::recursive_mutex> l(g_global);
  // A call without a matching TSLPinit returns 1 and leaves the count at zero, so it cannot go
  // negative and swallow a later initialisation.
  if (g_initcount <= 0) return 1;
  if (g_initcount == 1) fflush(stdout);
  g_initcount--;
  return 0;
}

/* Splits the optimizer's banner into lines and puts the release line in. */
extern "C" TSLP_API int TSLPgetbanner(char *buffer) {
  if (!buffer) return 1;
  buffer[0] = 0;
  char banner[516] = "";
  int rc = TRNSgetbanner(banner);
  char *lines[3] = {nullptr, nullptr, nullptr};
  int n = 0;
  // Cuts the banner in place into at most three lines. "A\r\nB\nC" gives A, B and C, because a CR
  // LF pair counts as one break; taken as two, it would add an empty line and shift the rest.
  for (char *s = banner; s && n < 3;) {
    lines[n++] = s;
    char *e = strpbrk(s, "\r\n");
    if (!e) break;
    bool crlf = e[0] == '\r' && e[1] == '\n';
    *e = 0;
    s = e + (crlf ? 2 : 1);
  }
  char out[1200];
  // With three lines the order becomes first, third, release line, second. With fewer, the release
  // line goes between the first and the second, and a missing line prints as empty.
  if (n >= 3)
    snprintf(out, sizeof out, "%s\n%s%s%s\n", lines[0], lines[2], SLP_RELEASE_LINE, lines[1]);
  else
    snprintf(out, sizeof out, "%s%s%s\n", lines[0] ? lines[0] : "", SLP_RELEASE_LINE,
             lines[1] ? lines[1] : "");
  // The caller's buffer needs 256 bytes: at most 255 characters are kept, plus the terminator. The
  // optimizer's return code is passed on even though text has been written.
  size_t kept = strnlen(out, 255);
  memcpy(buffer, out, kept);
  buffer[kept] = 0;
  return rc;
}

extern "C" TSLP_API int TSLPgetversion(int *major, int *minor) {
  if (major) *major = 30;
  if (minor) *minor = 1;
  return 0;
}

double slp_now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // The integer division comes first and drops the microseconds: tv_usec = 123999 becomes 123 and
  // adds 0.123, so the result has whole milliseconds.
  return (double)tv.tv_sec + (double)(tv.tv_usec / 1000) / 1000.0;
}

void slp_start_clock(TSLPprob p) { p->da[TSLP_CLOCKSTART - SLP_DA0] = slp_now(); }

extern "C" TSLP_API int TSLPstartclock(TSLPprob p) {
  // The comma expression runs the void call and hands 0 to SLP_WRAP as the result.
  SLP_WRAP((slp_start_clock(p), 0));
}

extern "C" TSLP_API int TSLPstopclock(TSLPprob p) {
  SLP_WRAP((p->da[TSLP_CLOCKSTART - SLP_DA0] = 0, 0));
}

extern "C" TSLP_API int TSLPgetdtime(TSLPprob p, double *seconds) {
  SLP_WRAP((seconds ? (*seconds = slp_now() - p->da[TSLP_CLOCKSTART - SLP_DA0]) : 0, 0));
}

extern "C" TSLP_API int TSLPgettime(TSLPprob p, int *seconds, int *milliseconds) {
  if (int rc = slp_wrap_check(p)) return rc;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  if (seconds) *seconds = (int)tv.tv_sec;
  // The milliseconds are the part within the current second, 0 to 999, and not a total.
  if (milliseconds) *milliseconds = (int)(tv.tv_usec / 1000);
  return 0;
}

/* The local date and time with milliseconds, in C-locale names. */
extern "C" TSLP_API int TSLPtime(TSLPprob p) {
  if (int rc = slp_wrap_check(p)) return rc;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  static const char *wd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *mo[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // The fields before the year have fixed widths, so "Tue Apr 04 09:05:07" is exactly 19
  // characters and the year starts at text + 19 with its blank. The print below relies on this
  // split to put the milliseconds in between, giving "Tue Apr 04 09:05:07.042 2017" after the type
  // digit 1. Changing a width here means changing both 19s there.
  snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", wd[lt.tm_wday], mo[lt.tm_mon],
           lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, lt.tm_year + 1900);
  ts_printf(p, "1%19.19s.%3.3d%s", text, (int)(tv.tv_usec / 1000), text + 19);
  slp_fold_errors(p);
  return 0;
}

extern "C" TSLP_API void TSLPProbLock(TSLPprob p) {
  // A bad handle or a problem without this lock is passed over silently, and the caller is not
  // told that nothing was locked.
  if (slp_handle_ok(p) && p->problock) p->problock->lock();
}
extern "C" TSLP_API void TSLPProbUnlock(TSLPprob p) {
  if (slp_handle_ok(p) && p->problock) p->problock->unlock();
}

// Climbs to the topmost problem, whose family lock all its descendants share. p must not be null.
static TSLPprob slp_root(TSLPprob p) {
  while (p->parent) p = p->parent;
  return p;
}
void slp_lock_family(TSLPprob p) { slp_root(p)->family->lock(); }
void slp_unlock_family(TSLPprob p) { slp_root(p)->family->unlock(); }

extern "C" TSLP_API void TSLPnetlockinfo(void *ignored, void **area, void **ptrcell,
                                         int **intcell) {
  // Hands out the addresses of the cells without locking; TSLPnetlock takes the lock first and
  // then calls this.
  if (area) *area = g_netarea;
  if (ptrcell) *ptrcell = &g_netptr;
  if (intcell) *intcell = &g_netint;
}
extern "C" TSLP_API void TSLPnetlock(void *ignored, void **area, void **ptrcell, int **intcell) {
  // Returns with the lock held. The same thread must call TSLPnetunlock once for each call, or
  // other threads stay blocked in TSLPinit and slp_initialised.
  g_global.lock();
  TSLPnetlockinfo(ignored, area, ptrcell, intcell);
}
extern "C" TSLP_API void TSLPnetunlock(void *ignored) { g_global.unlock(); }

/* Loads the .NET bridge for a problem; on this platform it never exists. */
int slp_load_netlinkage(TSLPprob p) {
  std::lock_guard<std::recursive_mutex> l(g_global);
  if (g_netok) {
    p->dotnet = 1;
    return 0;
  }
  // The handle is kept after a failed symbol search, so a later call skips the opening and only
  // repeats the search.
  if (!g_netlib) g_netlib = dlopen("TSLPnet.so", RTLD_NOW);
  if (!g_netlib) g_netlib = dlopen("TSLPnet", RTLD_NOW);
  static const char *entries[] = {"TSLPNetFunc1", "TSLPNetFunca", "TSLPUnAllocNetFuncClass",
                                  "TSLPNetFuncView", "TSLPInitNetFunc"};
  if (!g_netlib) {
    slp_report(p, 12037, "TSLPnet.dll", "dotnet linkage");
    p->dotnet = 0;
    return SLP_ERR_CHECK;
  }
  for (const char *e : entries)
    if (!dlsym(g_netlib, e)) {
      slp_report(p, 12037, "TSLPnet.dll", e);
      p->dotnet = 0;
      return SLP_ERR_CHECK;
    }
  g_netok = true;
  p->dotnet = 1;
  return 0;
}

/* An entry of the loaded .NET bridge, or null. */
void *slp_netlinkage_entry(const char *name) {
  std::lock_guard<std::recursive_mutex> l(g_global);
  // Gives null until slp_load_netlinkage has succeeded, even if the library is open but lacks an
  // entry.
  return g_netok && g_netlib ? dlsym(g_netlib, name) : nullptr;
}
