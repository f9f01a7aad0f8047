/*
 * Messages of the optimizer module: its own messages (translated through
 * the "vltrns" domain, formatted here and handed to the runtime as plain
 * text, on the error stream or the model's output), and the handler that
 * receives the optimizer library's messages and prints them (information
 * only when the record's verbose bit is set, errors always), with the
 * queue that keeps messages of threads that cannot enter the record; the
 * same handler serves the solution enumerator and pool (vltrns_msgcb2).
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vltrns.h"

/* Formats into buf, or into a heap block when buf is too small. */
static char *format_text(char *buf, size_t size, const char *fmt, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(buf, size, fmt, copy);
    va_end(copy);
    if (n < 0)
        return nullptr;
    if ((size_t)n < size)
        return buf;
    char *big = (char *)malloc((size_t)n + 1);
    if (big)
        vsnprintf(big, (size_t)n + 1, fmt, args);
    return big;
}

static const char *translate(const char *fmt)
{
    return vltrns_dom ? TNLSgettext(vltrns_dom, fmt) : fmt;
}

/* Sends the text to the error stream (out 0) or the model's output. */
static void emit(TRNMcontext *ctx, int out, const char *fmt, va_list args)
{
    char buf[512];
    char *text = format_text(buf, sizeof buf, fmt, args);
    if (!text)
        return;
    if (vltrns_ni) {
        if (out && ctx)
            vltrns_ni->vlprintf(ctx, "%s", text);
        else
            vltrns_ni->dispmsg(ctx, "%s", text);
    } else {
        fputs(text, stderr);
    }
    if (text != buf)
        free(text);
}

void vltrns_error(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, 0, translate(fmt), args);
    va_end(args);
}

void vltrns_error_raw(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, 0, fmt, args);
    va_end(args);
}

void vltrns_note(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, 1, translate(fmt), args);
    va_end(args);
}

void vltrns_note_raw(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, 1, fmt, args);
    va_end(args);
}

/* One line "%.*s\n": errors, and everything without a run context, on
 * the error stream; the rest on the model's output. */
static void print_line(TRNMcontext *ctx, const char *text, int len, int iserror)
{
    if (iserror || !ctx)
        vltrns_error_raw(ctx, "%.*s\n", len, text);
    else
        vltrns_note_raw(ctx, "%.*s\n", len, text);
}

static void print_queue(trnsprob *rec)
{
    trnsctx *tc = rec->owner;
    pthread_mutex_lock(&tc->lock);
    trnsmsg *m = rec->msghead;
    rec->msghead = rec->msgtail = nullptr;
    pthread_mutex_unlock(&tc->lock);
    while (m) {
        trnsmsg *next = m->next;
        print_line(rec->ctx, m->text, m->len, m->iserror);
        free(m);
        m = next;
    }
}

void trnsprob_flushmsgs(trnsprob *rec)
{
    if (rec && rec->owner)
        print_queue(rec);
}

static int wanted(const trnsprob *rec, int len, int type)
{
    if (len <= 0)
        return 0;
    return type == 4 || ((rec->flags & PF_VERBOSE) && type >= 1 && type <= 3);
}

static void enqueue(trnsprob *rec, const char *text, int len, int type)
{
    trnsmsg *m = (trnsmsg *)malloc(sizeof(trnsmsg) + (size_t)len);
    if (!m) {
        vltrns_error(nullptr, TRNSMSG_OUT_OF_MEMORY_ERROR);
        return;
    }
    m->next = nullptr;
    m->len = len;
    m->iserror = type == 4;
    memcpy(m->text, text, (size_t)len);
    m->text[len] = 0;
    pthread_mutex_lock(&rec->owner->lock);
    if (rec->msgtail)
        rec->msgtail->next = m;
    else
        rec->msghead = m;
    rec->msgtail = m;
    pthread_mutex_unlock(&rec->owner->lock);
}

void vltrns_msgcb(TRNSprob p, void *data, const char *text, int len, int type)
{
    trnsprob *rec = (trnsprob *)data;
    if (!rec || !rec->owner)
        return;
    int entered = 0;
    if (rec->threads > 1) {
        if (pthread_mutex_trylock(&rec->lock) != 0) {
            if (wanted(rec, len, type))
                enqueue(rec, text, len, type);
            return;
        }
        entered = 1;
    }
    print_queue(rec);
    TRNMcontext *ctx = rec->ctx;
    if (type >= 1 && type <= 3) {
        if ((rec->flags & PF_VERBOSE) && len > 0)
            print_line(ctx, text, len, 0);
    } else if (type == 4) {
        if (len > 0)
            print_line(ctx, text, len, 1);
    } else if ((rec->flags & PF_VERBOSE) && ctx && vltrns_ni) {
        vltrns_ni->vlwrite_flush(ctx);
    }
    if (entered)
        pthread_mutex_unlock(&rec->lock);
}

/* The handler of the solution enumerator and the solution pool: their
 * texts are zero-terminated (a null text is empty). */
int vltrns_msgcb2(void *obj, void *data, void *unused, const char *text, int type,
                  void *unused2)
{
    int len = text ? (int)strlen(text) : 0;
    vltrns_msgcb(nullptr, data, text ? text : "", len, type);
    return 0;
}
