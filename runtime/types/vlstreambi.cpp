/*
 * Stream built-ins and the model's own failures: 102 (scfopen) opens a
 * stream and makes it current, 103 (scfclose) closes the current stream of
 * a kind, 104 (scfselect) selects an open stream by number, 105 (scfflush)
 * flushes the current output, 106 (scgetfid) and 155 (scgetfname) give the
 * number and name of the current stream of a kind; 166 raises an
 * input/output failure and 173 a math failure with the model's message.
 * The streams belong to the stream layer; these fix the stack protocol and
 * the run's I/O status: a failed open sets the bit of its direction, a
 * failed selection both, and the interpreter decides from ioctrl and
 * mathctrl whether the run goes on.
 */
#include "vlbiserv.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vlstream.h"

#define IOST_INPUT 1
#define IOST_OUTPUT 2

/* 102: file name (top), mode word. */
int scfopen(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *name = vlrefstr(t[0].s);
    int mode = t[-1].i & ~VLF_INIT;
    ctx->top -= 2;
    if (vlopenfile(ctx, mode, name) >= 0)
        return 0;
    ctx->iostatus |= (mode & VLF_OUTPUT) ? IOST_OUTPUT : IOST_INPUT;
    return VLST_IO;
}

/* 103: mode word; append counts as output. */
int scfclose(TRNMcontext *ctx)
{
    int mode = ctx->top->i & (VLF_WRITE | VLF_APPEND | VLF_ERROR);
    ctx->top--;
    if (mode & VLF_APPEND)
        mode = (mode & ~VLF_APPEND) | VLF_WRITE;
    if (vlclosefile(ctx, mode) == 0)
        return 0;
    /* No such stream, or data lost: a failed write, a failed close. */
    ctx->iostatus |= mode ? IOST_OUTPUT : IOST_INPUT;
    return VLST_IO;
}

/* 104: stream number. */
int scfselect(TRNMcontext *ctx)
{
    int number = ctx->top->i;
    ctx->top--;
    if (vlselect_file(ctx, number) >= 0)
        return 0;
    ctx->iostatus |= IOST_INPUT | IOST_OUTPUT;
    return VLST_IO;
}

int scfflush(TRNMcontext *ctx)
{
    vlstream *out = vlgetstreamstate(ctx)->curout;
    vlwrite_flush(ctx);
    if (out && (out->mode & VLF_FAILED) && !(out->mode & VLF_ERROR)) {
        ctx->iostatus |= IOST_OUTPUT;
        return VLST_IO;
    }
    return 0;
}

/* 106: mode word, replaced by the current stream's number (-2: none). */
int scgetfid(TRNMcontext *ctx)
{
    int mode = ctx->top->i;
    ctx->top->i = vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

/* 155: mode word, replaced by the current stream's name ("": none). */
int scgetfname(TRNMcontext *ctx)
{
    int mode = ctx->top->i;
    const char *name = nullptr;
    if (vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, &name) < 0)
        name = nullptr;
    ctx->top->s = vldictword(ctx, name);
    return 0;
}

/* Print the model's message (top; none for null) on the error stream. */
static void model_message(TRNMcontext *ctx)
{
    const char *text = vlrefstr(ctx->top->s);
    ctx->top--;
    if (text)
        vldispmsg(ctx, "%s\n", text);
}

/* 166: an input/output failure with the model's message. */
int scfatalerr(TRNMcontext *ctx)
{
    model_message(ctx);
    return VLST_IO;
}

/* 173: a math failure with the model's message. */
int scfatal(TRNMcontext *ctx)
{
    model_message(ctx);
    return VLST_MATH;
}
