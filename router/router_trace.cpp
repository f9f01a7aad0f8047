/*
 * The router's trace log: one line per event, "M<pid> <local time> [<node>]
 * <text>", written when its level is below the process's trace level,
 * either to a callback the host installed or to standard error in one
 * write, so that lines of different threads never mix: the callback gets
 * one line at a time (the router's threads and the host's log at once; a
 * callback that logs again from its thread goes on). Lines longer than
 * the 2048-byte buffer are cut and end with "..\n".
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "router_int.h"

static std::atomic<int> trace_level{1};
static std::atomic<RouterTraceFn> trace_cb{nullptr};
static std::atomic<void *> trace_user{nullptr};
static std::recursive_mutex trace_cb_lock;

void distsetlevel(int level) { trace_level = level; }
int distgetlevel(void) { return trace_level; }

void distsetcallback(RouterTraceFn cb, void *user)
{
    trace_user = user;
    trace_cb = cb;
}

static int shownnode(Router *r)
{
    if (!r)
        return -3;
    if (r->nodenum == 0xFFFF)
        return -1;
    if (r->nodenum == 0xFFFE)
        return -2;
    return r->nodenum;
}

void distprintf(int level, Router *r, const char *format, va_list args)
{
    if (level >= trace_level)
        return;
    enum { SIZE = 2048 };
    char line[SIZE];
    int len = snprintf(line, SIZE, "M%d ", (int)getpid());
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    len += (int)strftime(line + len, SIZE - len, "%d/%m/%y %H:%M:%S ", &tmv);
    len += snprintf(line + len, SIZE - len, "[%d] ", shownnode(r));
    int room = SIZE - len;
    int text = vsnprintf(line + len, room, format, args);
    if (text < 0 || text >= room) {
        memcpy(line + SIZE - 4, "..\n", 3);
        len = SIZE - 1;
    } else {
        len += text;
    }
    RouterTraceFn cb = trace_cb;
    if (cb) {
        std::lock_guard<std::recursive_mutex> one_line_at_a_time(trace_cb_lock);
        cb(nullptr, trace_user, line, len);
        return;
    }
    ssize_t done = 0;
    while (done < len) {
        ssize_t n = write(2, line + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
}

void distlog(int level, Router *r, const char *format, ...)
{
    if (level >= trace_level)
        return;
    va_list args;
    va_start(args, format);
    distprintf(level, r, format, args);
    va_end(args);
}

void distsyserr(Router *r)
{
    int code = errno;
    if (code == 0)
        return;
    char text[257];
    snprintf(text, sizeof text, "%s", strerror(code));
    size_t n = strlen(text);
    while (n > 0 && strchr("\t\n\v\f\r ", text[n - 1]))
        text[--n] = 0;
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)text[i] > 127)
            text[i] = '?';
    if (n > 0)
        distlog(0, r, "%s\n", text);
}

void router_oom(Router *r) { distlog(0, r, "Out of memory error\n"); }
