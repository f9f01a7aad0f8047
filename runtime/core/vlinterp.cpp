/*
 * The interpreter: executes the instruction words of a loaded model on the
 * evaluation stack of a run context. One call of run_bytecode runs one
 * subroutine to its end: the main procedure of a run, or a subroutine that
 * native code calls back. The dispatch loop is here with its helpers beside
 * it: call frames in the run's memory, the stack that grows by 8 cells and
 * executes the instruction again, tolerant real comparisons, the values of a
 * division by zero, integer overflow checks, stop checks, the stepping and
 * breakpoint machine of the debugger, and the report of where a run stopped
 * with its call stack.
 *
 * The stack storage of a call is a 16-cell block of its own, moved to the
 * heap when it grows (never into the run memory, which frames release in
 * stack order); the storage is freed when the call ends.
 *
 * A compiled model is outside input: the loader checks its code's structure
 * (vlcodecheck.cpp), and what depends on run-time values is checked here.
 * An instruction that would take more cells than the stack holds stops the
 * run with an error; below the storage lie zeroed guard cells, so that a
 * built-in reaching under the stack's bottom reads zeros and writes nothing
 * outside the storage before the underflow is reported. Backward jumps and
 * calls poll the stop request, so that every loop and every recursion can
 * be stopped.
 */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vlarrfast.h"
#include "vlbind.h"
#include "vlbiserv.h"
#include "vlmemstack.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vlstream.h"
#include "vltemps.h"

int vlsdmax;

#define STACK_CELLS 16 /* the fresh block of a call; the limit is 2 below */
#define GUARD_CELLS 16 /* zeroed cells below the bottom of every storage */

/* Stepping modes of the debugger. */
enum { STEP_NONE = 0, STEP_INTO = 1, STEP_OVER = 2, STEP_OUT = 3 };

/* The state of one run_bytecode call. */
typedef struct vlrun {
    TRNMcontext *ctx;
    TRNMmodel *model;
    uint32_t *ip;        /* the word last fetched (instruction or operand) */
    uint32_t *cur;       /* the instruction being executed */
    int toplevel;
    int stepmode;
    const uint32_t *target; /* line mark of a run-to-line answer */
    void *stopframe;     /* frame current at the last debugger stop */
    vlcell *heap;        /* stack storage once it left the initial block */
    int ncells;          /* cells of the storage */
    /* the closing jump of the last range loop whose body was not one
     * statement on a global (execute's held_loop tries each loop once) */
    const uint32_t *held_refused;
} vlrun;


static inline int stop_requested(const TRNMmodel *m)
{
    return vlstopword(&m->stopreq);
}

/* The address a reference operand of the code stands for (the loader
 * relocated it into a 4-byte reference word). */
static inline void *word_addr(uint32_t w) { return vlrefdec(w); }

/* A 4-byte value into a cell: the cell is written whole, its upper half 0,
 * so that no part of an earlier reference stays in it. */
static inline void set_word(vlcell *c, uint32_t w) { c->p = (void *)(uintptr_t)w; }
static inline void set_int(vlcell *c, int32_t v) { set_word(c, (uint32_t)v); }
/* A reference of a cell into the 4-byte slot at slot: 0, or the status of
 * the run error when it cannot be kept there. The runtime's own objects lie
 * in the arena and are encoded (and checked); a value below 4 GiB that is
 * no pointer of the arena (a crafted model's integer) is kept as the word
 * it is, as on the 32-bit target, since every use of a reference checks it
 * again; a pointer above 4 GiB (a host's or a module's own memory) has no
 * 4-byte form, and the run stops instead of keeping it cut short. */
static int store_ref(TRNMcontext *ctx, void *slot, const void *p)
{
    if (!p || vlmem_inarena(p)) {
        vlrefput(slot, p);
        return 0;
    }
    uintptr_t a = (uintptr_t)p;
    if (a >> 32) {
        vlerror(ctx, VLE_GENERAL, "vima", "reference outside the runtime's memory");
        return VLST_ERROR;
    }
    uint32_t w = (uint32_t)a;
    memcpy(slot, &w, 4);
    return 0;
}
static inline int storable_ref(const void *p) { return !((uintptr_t)p >> 32); }

/* The 4-byte integer at p into a cell. */
static inline void load_word(vlcell *c, const void *p)
{
    uint32_t w;
    memcpy(&w, p, 4);
    set_word(c, w);
}

/* ---- Stack storage --------------------------------------------------------- */

static void grow_stack(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    int used = (int)(ctx->top - ctx->base) + 1;
    int n = R->ncells + 8;
    vlcell *room = (vlcell *)calloc((size_t)(n + GUARD_CELLS), sizeof(vlcell));
    if (!room)
        vlerror(ctx, VLE_NOMEM); /* fatal: does not return */
    vlcell *cells = room + GUARD_CELLS;
    memcpy(cells, ctx->base, (size_t)used * sizeof(vlcell));
    free(R->heap);
    R->heap = room;
    R->ncells = n;
    ctx->base = cells;
    ctx->top = cells + used - 1;
    ctx->limit = cells + n - 2;
}

/* Room for k pushes: top may reach the limit. */
static inline void need(vlrun *R, int k)
{
    while (R->ctx->top + k > R->ctx->limit)
        grow_stack(R);
}

/* ---- Line indices ------------------------------------------------------------ */

int lndxofaddr(const TRNMmodel *model, const uint32_t *addr)
{
    if (!model || model->nblndx < 2 || !model->stmtoffsets || !model->code || addr < model->code)
        return -1;
    uint32_t off = (uint32_t)(addr - model->code);
    int lo = 0, hi = model->nblndx - 2; /* the valid line indices */
    if (off < model->stmtoffsets[0])
        return -1;
    while (lo < hi) {
        int mid = lo + (hi - lo + 1) / 2;
        if (model->stmtoffsets[mid] <= off)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

/* ---- Reports ----------------------------------------------------------------- */

static void report_unknown(vlrun *R)
{
    uint32_t w = *R->cur;
    vlerror(R->ctx, VLE_UNKNOWN_INSTR, (unsigned)(uintptr_t)R->cur, vlop_number(w),
            vlop_type(w), vlop_kind(w), vlop_param(w));
}

static const char *file_of(const TRNMmodel *m, uint32_t lineword)
{
    uint32_t f = lineword >> 24;
    if (!m->filenames || (int32_t)f >= m->nbfiles || !m->filenames[f])
        return "";
    return m->filenames[f];
}

static void print_location(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    const TRNMmodel *m = R->model;
    int lndx = lndxofaddr(m, R->cur);
    if (lndx < 0 || !m->linewords)
        return;
    uint32_t lw = m->linewords[lndx];
    int line = (int)(lw & 0xFFFFFF);
    int stopped = stop_requested(m) != 0;
    if (line)
        vldispmsg(ctx,
                  vlrttext(stopped ? "%s: Interrupted at line %d of `%s'.\n"
                                   : "%s: Error located at line %d of `%s'.\n"),
                  "Vorla", line, file_of(m, lw));
    else
        vldispmsg(ctx,
                  vlrttext(stopped ? "%s: Interrupted in package `%s'.\n"
                                   : "%s: Error located in package `%s'.\n"),
                  "Vorla", file_of(m, lw));
}

static inline vlcell *frame_hdr(void *fp) { return (vlcell *)fp; }
static void *frame_caller(void *fp) { return frame_hdr(fp)[VLFRAME_CALLER].p; }
static uint32_t *frame_return(void *fp) { return (uint32_t *)frame_hdr(fp)[VLFRAME_RETURN].p; }

static void print_frame(vlrun *R, int k, const uint32_t *addr)
{
    TRNMcontext *ctx = R->ctx;
    const TRNMmodel *m = R->model;
    int lndx = lndxofaddr(m, addr);
    if (lndx < 0 || !m->linewords) {
        vldispmsg(ctx, vlrttext("%s: #%-3d ???\n"), "Vorla", k);
        return;
    }
    uint32_t lw = m->linewords[lndx];
    if (lw & 0xFFFFFF)
        vldispmsg(ctx, vlrttext("%s: #%-3d line %d of `%s'\n"), "Vorla", k,
                  (int)(lw & 0xFFFFFF), file_of(m, lw));
    else
        vldispmsg(ctx, vlrttext("%s: #%-3d package `%s'\n"), "Vorla", k, file_of(m, lw));
}

static void print_callstack(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    void *fp = ctx->frame;
    if (vlsdmax <= 0 || !fp || !frame_caller(fp))
        return;
    int count = 0;
    for (void *f = fp; f; f = frame_caller(f))
        count++;
    int shown = vlsdmax < count ? vlsdmax : count;
    vldispmsg(ctx, vlrttext("%s: Dumping call stack (%d/%d):\n"), "Vorla", shown, count);
    const uint32_t *addr = R->cur;
    for (int k = 0; k < shown; k++) {
        print_frame(R, k, addr);
        addr = frame_return(fp);
        fp = frame_caller(fp);
    }
}

/* ---- The debugger ---------------------------------------------------------------- */

static int call_debugger(vlrun *R, int event, int lndx)
{
    TRNMcontext *ctx = R->ctx;
    ctx->savedlndx = lndx;
    ctx->lndx = lndx;
    vltemps_keepall_if(R->model); /* a debugger may keep any text it sees */
    int answer = ctx->dbgfct(ctx->dbgdata, event, lndx);
    vltemps_keepall_if(R->model);
    ctx->lndx = ctx->savedlndx;
    ctx->savedlndx = -1;
    return answer;
}

static void record_stop(vlrun *R)
{
    R->stopframe = R->ctx->frame;
    R->ctx->dbgframe = R->ctx->frame;
}

/* The answer at a line-mark stop or a stop request: 0 to go on as the
 * answer says, else the status to leave with. */
static int follow_answer(vlrun *R, int status, int answer, int lndx, int seen)
{
    TRNMmodel *m = R->model;
    if (answer == -3 || answer < -4) {
        vlsetstopword(&m->termreq, VLSTOP_REQUEST);
        return status;
    }
    R->target = nullptr;
    if (answer == -4) {
        R->stepmode = STEP_OUT;
        record_stop(R);
    } else if (answer == -2) {
        int next_returns = (R->ip[1] & 0xFC) == VLOP_RET;
        R->stepmode = next_returns || lndx == -1 ? STEP_INTO : STEP_OVER;
        record_stop(R);
    } else if (answer == -1) {
        R->stepmode = STEP_INTO;
    } else if (answer == 0) {
        R->stepmode = STEP_NONE;
    } else if (answer < m->nblndx && m->stmtoffsets && m->code) {
        R->stepmode = STEP_NONE;
        R->target = m->code + m->stmtoffsets[answer];
    } else {
        R->stepmode = STEP_INTO;
    }
    /* The stop request the debugger was told of is answered; one that came
     * while it was deciding stays for the next statement. */
    if (seen)
        vlsetstopword(&m->stopreq, vlstopword(&m->termreq));
    return 0;
}

/* Any status that leaves the loop, but 2 and 12, and the line-mark stop
 * 14: ask the debugger, or report where the run stopped. 0 to go on. */
static int error_path(vlrun *R, int status)
{
    TRNMcontext *ctx = R->ctx;
    TRNMmodel *m = R->model;
    if (ctx->dbgfct && !vlstopword(&m->termreq)) {
        record_stop(R);
        int event, lndx;
        if (status == VLST_BREAK) {
            event = (*R->cur & VLOP_BRKP) ? VLST_BREAK : 0;
            lndx = ctx->lndx;
        } else {
            event = status;
            lndx = lndxofaddr(m, R->cur);
        }
        int seen = vlstopword(&m->stopreq);
        int answer = call_debugger(R, event, lndx);
        if (status == VLST_BREAK || status == VLST_STOP)
            return follow_answer(R, status, answer, lndx, seen);
        if (answer <= -3)
            vlsetstopword(&m->termreq, VLSTOP_REQUEST);
        return status;
    }
    if (status == VLST_BREAK)
        vlsetstopword(&m->stopreq, VLSTOP_REQUEST);
    if (status == VLST_NULLREF)
        vlerror(ctx, VLE_NULL_REF, "vima");
    if (m->nblndx > 0) {
        print_location(R);
        print_callstack(R);
    }
    return status;
}

/* Status 2 or 12: tell a debugger that asked for the end notification. */
static void end_notify(vlrun *R, int status)
{
    TRNMcontext *ctx = R->ctx;
    if (!R->toplevel || !ctx->dbgfct || !(R->model->dbgflags & VLDBG_ENDNOTIFY))
        return;
    int lndx = status == VLST_END ? -1 : lndxofaddr(R->model, R->cur);
    vltemps_keepall_if(R->model);
    ctx->dbgfct(ctx->dbgdata, status, lndx);
}

/* A non-zero status of an instruction: 0 to go on, else the status to
 * leave with. */
static int handle_status(vlrun *R, int status)
{
    TRNMcontext *ctx = R->ctx;
    switch (status) {
    case VLST_UNKNOWN_INSTR:
        report_unknown(R);
        break;
    case VLST_MATH:
        if (ctx->flags & VLCTX_MATHCTRL)
            return 0;
        break;
    case VLST_IO:
        if (ctx->flags & VLCTX_IOCTRL) {
            if (!ctx->iostatus)
                ctx->iostatus = 3;
            return 0;
        }
        break;
    case VLST_END:
    case VLST_EXIT:
        end_notify(R, status);
        return status;
    default:
        break;
    }
    return error_path(R, status);
}

/* The status of a built-in or module function: a request for room is
 * served first (the function changed nothing), then the stop request is
 * added. */
static int call_status(vlrun *R, int status)
{
    if (status == VLST_NOROOM) {
        grow_stack(R);
        R->ip = R->cur - 1; /* execute the same instruction again */
        return 0;
    }
    status |= stop_requested(R->model);
    return status ? handle_status(R, status) : 0;
}

/* ---- Stack depth ------------------------------------------------------------- */

/* The cells an instruction takes from the stack (0 for those that only
 * push, and for calls, which check their arguments themselves). */
static int cells_taken(int op, int n)
{
    switch (op) {
    case VLOP_JNZ: case VLOP_JZ:
    case VLOP_POPGI: case VLOP_POPGR: case VLOP_POPGD:
    case VLOP_POPLI: case VLOP_POPLR: case VLOP_POPLD:
    case 84: case 85: case 86: case 87:
    case 92: case 93: case 94: case 95:
    case 96: case 97: case 98: case 99:
    case VLOP_NEGI: case VLOP_NEGD: case VLOP_D2I: case VLOP_I2D:
    case VLOP_NOT: case VLOP_INC: case VLOP_DEC: case VLOP_SETPAR:
        return 1;
    case 72: case 73: case 74: case 75:
    case 76: case 77: case 78: case 79:
        return 2;
    case 80: case 81: case 82: case 83:
    case 88: case 89: case 90: case 91:
        return n;
    default:
        break;
    }
    if (op >= 56 && op <= 63)
        return 1;
    if ((op >= VLOP_ADDI && op <= VLOP_DIVD) || (op >= VLOP_LTI && op <= VLOP_NED))
        return 2;
    return 0;
}

static int underflow(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_GENERAL, "vima", "stack underflow");
    return VLST_ERROR;
}

/* After a built-in or module function: a stack left under its bottom (the
 * guard cells took the writes) is an error. */
static int after_call(vlrun *R, int status)
{
    TRNMcontext *ctx = R->ctx;
    if (ctx->top >= ctx->base)
        return status;
    ctx->top = ctx->base;
    return underflow(ctx);
}

/* ---- Calls and returns ------------------------------------------------------ */

static int op_call(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    uint32_t *operand = ++R->ip;
    uint32_t *code = (uint32_t *)word_addr(*operand);
    if (!code || !vlop_issubhdr(code[0])) {
        vlerror(ctx, VLE_MISSING_PROC, (unsigned)*operand);
        return VLST_MISSING_PROC;
    }
    int nlocals = (int)(code[1] & 0xFFF);
    int nargs = (int)(code[2] & 0xFF);
    if (ctx->top - ctx->base < nargs) {
        vlerror(ctx, VLE_GENERAL, "call", "stack underflow");
        return VLST_ERROR;
    }
    /* Slots 1..nargs take the arguments even when the header counts fewer
     * locals than arguments. */
    int nslots = (nlocals > nargs ? nlocals : nargs) + 1;
    vlcell *hdr = (vlcell *)vlallocmem(&ctx->runmem,
                                       (uint32_t)(VLFRAME_HDRCELLS + nslots) * sizeof(vlcell), 1);
    vlcell *fp = hdr + VLFRAME_HDRCELLS;
    fp[VLFRAME_MARK].p = hdr;
    fp[VLFRAME_CALLER].p = ctx->frame;
    fp[VLFRAME_RETURN].p = operand;
    fp[VLFRAME_PBSTACK].p = ctx->pbstack[2];
    ctx->top -= nargs;
    memcpy(fp + 1, ctx->top + 1, (size_t)nargs * sizeof(vlcell));
    ctx->frame = fp;
    ctx->lndx = -1;
    R->ip = code + VLOP_SUBHDR_WORDS - 1;
    return 0;
}

static int op_return(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    vlcell *fp = (vlcell *)ctx->frame;
    if (!fp)
        return VLST_UNKNOWN_INSTR;
    /* Leaving the frame of the last stop while stepping over or out: stop
     * at the next line mark, in the caller. */
    if ((R->stepmode == STEP_OUT || R->stepmode == STEP_OVER) && (void *)fp == R->stopframe)
        R->stepmode = STEP_INTO;
    void **pb = (void **)fp[VLFRAME_PBSTACK].p;
    ctx->pbstack[2] = pb;
    if (pb)
        pb[2] = nullptr;
    R->ip = (uint32_t *)fp[VLFRAME_RETURN].p;
    ctx->frame = fp[VLFRAME_CALLER].p;
    vlfreemem(&ctx->runmem, fp[VLFRAME_MARK].p);
    ctx->lndx = -1;
    return 0;
}

static int op_linemark(vlrun *R, uint32_t w)
{
    TRNMcontext *ctx = R->ctx;
    uint32_t *mark = R->ip;
    ctx->lndx = (int32_t)*++R->ip;
    if (R->stepmode == STEP_INTO || (R->stepmode == STEP_OVER && ctx->frame == R->stopframe) ||
        mark == R->target || (w & VLOP_BRKP))
        return VLST_BREAK;
    return stop_requested(R->model) ? VLST_STOP : 0;
}

static int op_condjump(vlrun *R, int when_nonzero)
{
    TRNMcontext *ctx = R->ctx;
    int32_t v = (ctx->top--)->i;
    uint32_t target = *++R->ip;
    if ((v != 0) == when_nonzero)
        R->ip = (uint32_t *)word_addr(target);
    return stop_requested(R->model) ? VLST_STOP : 0;
}

#define BI_ARRREF 16 /* indices, array: the address of the entry */

/* The value of cell v written to an array entry of element code `code'
 * at slot, as the store of that type writes it. */
static inline void write_entry(TRNMcontext *ctx, char *slot, uint32_t code, const vlcell *v)
{
    if (code == VLTY_BOOL)
        *slot = (char)v->i;
    else if (code == VLTY_STRING)
        store_ref(ctx, slot, v->p);
    else if (code == VLTY_REAL)
        memcpy(slot, v, 8);
    else
        memcpy(slot, v, 4);
}

/* After built-in 16 (the word at R->ip) gave the address of an entry of
 * element code `code' on top: a store of that type right after it writes
 * the entry without the check of a cell that the store makes on an
 * address the code gives it (the array made this one, making the entry
 * when the array makes entries on a write), and R->ip moves to the store.
 * Only when nothing is due after the built-in (a stop request, the
 * collection of temporaries): 1 when done, else 0, the store then
 * running as always. */
static int store_entry(vlrun *R, uint32_t code)
{
    TRNMcontext *ctx = R->ctx;
    vlcell *top = ctx->top;
    static const uint8_t store_code[4] = {VLTY_BOOL, VLTY_INT, VLTY_STRING, VLTY_REAL};
    uint32_t store = R->ip[1] & 0xFF;
    if (store - VLOP_STOREB > VLOP_STORED - VLOP_STOREB || store_code[store - VLOP_STOREB] != code ||
        top - ctx->base < 2 || (code == VLTY_STRING && !storable_ref(top[-1].p)) ||
        stop_requested(R->model) || (R->toplevel && vltemps_due(R->model)))
        return 0;
    write_entry(ctx, (char *)top->p, code, top - 1);
    ctx->top = top - 2;
    R->ip++;
    return 1;
}

/* The built-in of number n; the entry built-in (16), which the dispatch
 * loop leaves here when the entry is no dense array's, with the store
 * after it (store_entry). */
static int op_builtin(vlrun *R, int n)
{
    if (n >= VL_NBUILTINS || !vlbuiltins[n])
        return handle_status(R, VLST_UNKNOWN_INSTR);
    TRNMcontext *ctx = R->ctx;
    uint32_t was = ctx->flags & VLCTX_CODECALL, code = 0;
    ctx->flags |= VLCTX_CODECALL;
    int got = n == BI_ARRREF ? vlarr_entryref(ctx, &code) : vlbuiltins[n](ctx);
    ctx->flags = (ctx->flags & ~VLCTX_CODECALL) | was;
    if (n == BI_ARRREF && got == 0 && store_entry(R, code))
        return 0;
    int st = call_status(R, after_call(R, got));
    /* Between two instructions of the main procedure nothing but the run's
     * values holds a temporary string: the place to give back the others. */
    if (!st && R->toplevel && vltemps_due(R->model))
        vltemps_collect(R->ctx);
    return st;
}

static int op_modfct(vlrun *R)
{
    const void *slot = word_addr(*++R->ip);
    const vlbinding *pair = slot ? vlbindingof(slot) : nullptr;
    if (!pair || !pair->fct)
        return handle_status(R, VLST_NULLREF);
    /* The module may keep the texts it is given or finds, and those made
     * while it runs: they all stay until the end of the run, unless the
     * function is marked as keeping none. */
    int keeps = !pair->keepsnotext;
    if (keeps)
        vltemps_keepall_if(R->model);
    /* A module may hand the built-ins it calls cells of its own frames. */
    TRNMcontext *ctx = R->ctx;
    uint32_t was = ctx->flags & (VLCTX_CODECALL | VLCTX_KEEPSNOTEXT);
    ctx->flags &= ~(VLCTX_CODECALL | VLCTX_KEEPSNOTEXT);
    if (!keeps)
        ctx->flags |= VLCTX_KEEPSNOTEXT;
    int got = pair->fct(ctx, pair->libctx);
    ctx->flags = (ctx->flags & ~(VLCTX_CODECALL | VLCTX_KEEPSNOTEXT)) | was;
    int st = after_call(R, got);
    if (keeps)
        vltemps_keepall_if(R->model);
    st = call_status(R, st);
    /* After a function that keeps no text, as after a built-in, only the
     * run's values hold temporaries. */
    if (!st && !keeps && R->toplevel && vltemps_due(R->model))
        vltemps_collect(ctx);
    return st;
}

static int op_inline(vlrun *R, int n)
{
    int st = after_call(R, vlinlinefct(R->ctx, n));
    if (st == VLST_NOROOM) {
        grow_stack(R);
        R->ip = R->cur - 1;
        return 0;
    }
    return st;
}

/* ---- Joins of texts ------------------------------------------------------------ */

#define BI_JOIN 91    /* text a, text b: a followed by b */
#define BI_INT2STR 93 /* integer: its text */

/* The join built-in, or the text of an integer that the join right after
 * it takes, with every join of a text constant that follows (PUSHR c;
 * BUILTIN 91), as one step that makes only the last text: `s + i + ": "'
 * (vljoinpieces gives the text the built-ins one after the other give).
 * None of the built-ins of the chain can fail, so no state between them
 * is ever observed. ip: the built-in's word, top: a stack of two cells at
 * least. The result replaces the two cells on top, as the join's; the
 * last word taken is returned. Null when the built-in is no such join: it
 * then runs as always. */
static uint32_t *join_chain(TRNMcontext *ctx, uint32_t *ip, vlcell *top)
{
    const uint32_t join = vlop_word(VLOP_BUILTIN, VLK_NONE, BI_JOIN);
    const uint32_t pushr = vlop_word(VLOP_PUSHR, VLK_REF, 0);
    vljoinpiece p[VLJOIN_MAXPIECES];
    p[0] = {vlrefstr(top[-1].s), 0, 0};
    if (*ip == join) {
        p[1] = {vlrefstr(top->s), 0, 0};
    } else if (*ip == vlop_word(VLOP_BUILTIN, VLK_NONE, BI_INT2STR) && ip[1] == join) {
        p[1] = {nullptr, top->i, 1};
        ip++;
    } else {
        return nullptr;
    }
    int n = 2;
    /* every subroutine ends with a return, an end or a jump: the words
     * after a built-in and after a push with its operand are there */
    while (n < VLJOIN_MAXPIECES && ip[1] == pushr && ip[3] == join) {
        p[n++] = {vlrefstr((const char *)word_addr(ip[2])), 0, 0};
        ip += 3;
    }
    top[-1].s = vljoinpieces(ctx, p, n);
    return ip;
}

/* ---- Values added to a set variable ------------------------------------------ */

#define BI_NEWSET 26 /* values, table, count, type: a new set */
#define BI_ADDSET 31 /* set, variable: the variable's set += the set */

/* The constructor of a constant general set (`{i}', `{i, j}', `{3, 5}':
 * the values on the stack or in a packed table, the table or null, their
 * count, the type) with the += of a set variable right after it (PUSHR
 * global or LOCADDR n; BUILTIN 31), as one step that adds the values to
 * the variable's set without making the set between (vlset_varaddvalues).
 * Neither built-in can fail when the variable holds a modifiable general
 * set of the values' type, so no state between them is ever observed. ip:
 * the constructor's word, top: its type cell, fp: the frame. The last
 * word taken, when done: the cells of both built-ins are then to be taken
 * from the stack; null when the step is no such addition: the built-ins
 * then run as always. */
static uint32_t *add_to_setvar(TRNMcontext *ctx, uint32_t *ip, vlcell *top, vlcell *fp)
{
    uint32_t type = top->u;
    if (!(type & VLTY_GENERAL) || (type & VLTY_MODIF) || top - ctx->base < 3)
        return nullptr;
    const uint32_t addset = vlop_word(VLOP_BUILTIN, VLK_NONE, BI_ADDSET);
    void *var;
    uint32_t *last;
    /* the words after a built-in and after a push with its operand are
     * there: every subroutine ends with a return, an end or a jump */
    if (ip[1] == vlop_word(VLOP_PUSHR, VLK_REF, 0) && ip[3] == addset) {
        var = word_addr(ip[2]);
        last = ip + 3;
    } else if ((ip[1] & 0xFFFF) == VLOP_LOCADDR && ip[2] == addset) {
        var = fp + (ip[1] >> 16);
        last = ip + 2;
    } else {
        return nullptr;
    }
    uint32_t was = ctx->flags & VLCTX_CODECALL;
    ctx->flags |= VLCTX_CODECALL;
    int done = vlset_varaddvalues(ctx, var, type, top[-1].i, top[-2].p, top - 3);
    ctx->flags = (ctx->flags & ~VLCTX_CODECALL) | was;
    return done ? last : nullptr;
}

/* ---- Arithmetic and comparisons ----------------------------------------------- */

static int div_int(TRNMcontext *ctx, vlcell *a, int32_t b)
{
    if (b == 0) {
        a->i = a->i >= 0 ? 2147483647 : (-2147483647 - 1);
        vlerror(ctx, VLE_DIV_ZERO);
        return VLST_MATH;
    }
    /* INT_MIN div -1 has no 32-bit result (and would trap) */
    if (b == -1 && a->i == INT32_MIN) {
        vlerror(ctx, VLE_GENERAL, "div", "integer overflow");
        return VLST_MATH;
    }
    a->i = a->i / b;
    return 0;
}

static int div_real(TRNMcontext *ctx, vlcell *a, double b)
{
    if (b == 0) {
        double x = a->r;
        a->r = (x == 0 || isnan(x)) ? NAN : x > 0 ? INFINITY : -INFINITY;
        vlerror(ctx, VLE_DIV_ZERO);
        return VLST_MATH;
    }
    a->r /= b;
    return 0;
}

/* Real to integer, truncating; NaN and values out of range give the
 * integer indefinite value of the processor, -2147483648. */
static int32_t real_to_int(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return -2147483647 - 1;
    return (int32_t)x;
}

static int cmp_real(int op, double a, double b, double zt)
{
    double d = fabs(a - b);
    switch (op) {
    case VLOP_LTD: return a < b && d > zt;
    case VLOP_LED: return a <= b || d <= zt;
    case VLOP_GED: return a >= b || d <= zt;
    case VLOP_GTD: return a > b && d > zt;
    /* Equal infinities are equal although their difference is NaN. */
    case VLOP_EQD: return a == b || d <= zt;
    default: return a != b && !(d <= zt);
    }
}

static int cmp_int(int op, int32_t a, int32_t b)
{
    switch (op) {
    case VLOP_LTI: return a < b;
    case VLOP_LEI: return a <= b;
    case VLOP_GEI: return a >= b;
    case VLOP_GTI: return a > b;
    case VLOP_EQI: return a == b;
    default: return a != b;
    }
}

/* The integer operation of instruction word op (+, -, *, div, `mod',
 * a comparison; the plain word, without parameter) on a and b into *r: 1
 * when done, 0 when op is none of these or takes the general step (an
 * overflow, a divisor 0, div or mod by -1), *r then unchanged: the
 * operations of the steps that hold their value (INT_TAIL). */
#define VLOP_MODWORD ((uint32_t)VLOP_INLINE | 13u << 16) /* `mod': inline function 13 */
/* For each integer comparison, at its word less VLOP_LTI: bit k set when
 * it holds with a below b (k = 0), equal to b (1) or above b (2); 0 for
 * the words between, which are no comparisons. */
static_assert(VLOP_LTI == 130 && VLOP_LEI == 134 && VLOP_GEI == 138 && VLOP_GTI == 142 &&
                  VLOP_EQI == 145 && VLOP_NEI == 149,
              "the table of integer comparisons");
static const uint8_t int_holds[VLOP_NEI - VLOP_LTI + 1] = {
    /* < */ 1, 0, 0, 0, /* <= */ 3, 0, 0, 0, /* >= */ 6, 0, 0, 0,
    /* > */ 4, 0, 0, /* = */ 2, 0, 0, 0, /* <> */ 5,
};
static inline int int_fold(uint32_t op, int32_t a, int32_t b, int32_t *r)
{
    int32_t v;
    if (op == VLOP_ADDI) {
        if (__builtin_add_overflow(a, b, &v))
            return 0;
    } else if (op == VLOP_MODWORD) {
        if (b == 0 || b == -1)
            return 0;
        v = a % b;
    } else if (op == VLOP_SUBI) {
        if (__builtin_sub_overflow(a, b, &v))
            return 0;
    } else if (op == VLOP_MULI) {
        if (__builtin_mul_overflow(a, b, &v))
            return 0;
    } else if (op - VLOP_LTI <= VLOP_NEI - VLOP_LTI && int_holds[op - VLOP_LTI]) {
        /* without branches on the operands or on which comparison */
        v = (int_holds[op - VLOP_LTI] >> ((a > b) * 2 + (a == b))) & 1;
    } else if (op == VLOP_DIVI) {
        if (b == 0 || (b == -1 && a == INT32_MIN))
            return 0;
        v = a / b;
    } else {
        return 0;
    }
    *r = v;
    return 1;
}

/* The real operation of instruction word op (+, -, *, / but by 0) on a
 * and b into *r: 1 when done, else 0 with *r unchanged. */
static inline int real_fold(uint32_t op, double a, double b, double *r)
{
    if (op == VLOP_MULD)
        *r = a * b;
    else if (op == VLOP_ADDD)
        *r = a + b;
    else if (op == VLOP_SUBD)
        *r = a - b;
    else if (op == VLOP_DIVD && b != 0)
        *r = a / b;
    else
        return 0;
    return 1;
}

/* One operation of a range loop's body on the global it updates: the
 * operation word and its right operand, a local (local >= 0) or a
 * constant. */
#define HELD_STEPS 4
typedef struct held_step {
    uint32_t op;
    int local;
    int32_t c;
} held_step;

/* The body of a range loop from its first word b to its step at e (the
 * INCL word) when it is one statement on the global of operand word gw:
 * PUSHGI g; up to HELD_STEPS operations, each with a local (PUSHLI l; op)
 * or a constant (PUSHI c; op) or an increment or decrement; POPGI g. The
 * operations into s and their number, or -1 for any other body. Whether
 * int_fold does an operation is left to the run of the body. */
static int held_body(const uint32_t *b, const uint32_t *e, uint32_t gw, held_step *s)
{
    if (e - b < 4 || b[0] != vlop_word(VLOP_PUSHGI, VLK_REF, 0) || b[1] != gw)
        return -1;
    const uint32_t *p = b + 2;
    int n = 0;
    /* p[2] lies before e while p < e - 2 */
    while (p < e - 2) {
        if (n == HELD_STEPS)
            return -1;
        if ((p[0] & 0xFFFF) == VLOP_PUSHLI) {
            s[n] = {p[1], (int)(p[0] >> 16), 0};
            p += 2;
        } else if (p[0] == vlop_word(VLOP_PUSHI, VLK_IMM, 0)) {
            s[n] = {p[2], -1, (int32_t)p[1]};
            p += 3;
        } else if (p[0] == VLOP_INC || p[0] == VLOP_DEC) {
            s[n] = {p[0] == VLOP_INC ? (uint32_t)VLOP_ADDI : (uint32_t)VLOP_SUBI, -1, 1};
            p += 1;
        } else {
            return -1;
        }
        n++;
    }
    if (p != e - 2 || p[0] != vlop_word(VLOP_POPGI, VLK_REF, 0) || p[1] != gw)
        return -1;
    return n;
}

/* Integer arithmetic that leaves the 32-bit range is a mathematical error:
 * the message names the operator, the status is 3 (the run goes on with
 * the wrapped value when mathctrl is on). */
static int int_overflow(TRNMcontext *ctx, const char *op)
{
    vlerror(ctx, VLE_GENERAL, op, "integer overflow");
    return VLST_MATH;
}

static inline int add32(TRNMcontext *ctx, int32_t *a, int32_t b)
{
    return __builtin_add_overflow(*a, b, a) ? int_overflow(ctx, "+") : 0;
}

static inline int sub32(TRNMcontext *ctx, int32_t *a, int32_t b)
{
    return __builtin_sub_overflow(*a, b, a) ? int_overflow(ctx, "-") : 0;
}

static inline int mul32(TRNMcontext *ctx, int32_t *a, int32_t b)
{
    return __builtin_mul_overflow(*a, b, a) ? int_overflow(ctx, "*") : 0;
}

/* ---- Data movement -------------------------------------------------------------- */

/* Field read or field address through the reference on top. */
static int op_field(TRNMcontext *ctx, int op, int n)
{
    vlcell *t = ctx->top;
    char *r = (char *)vlrefkind(ctx, t->p, VLK_RECORD);
    if (!r)
        return VLST_NULLREF;
    /* The field lies inside the record (a crafted model may take a field
     * of a smaller record type). */
    uint32_t unit = op == VLOP_FLDB || op == VLOP_FLDADDRB ? 1u
                    : op == VLOP_FLDD || op == VLOP_FLDADDRD ? 8u : 4u;
    if (n < 0 || (uint64_t)unit * (uint32_t)n + unit > vlobj_size(r))
        return VLST_NULLREF;
    switch (op) {
    case VLOP_FLDB: set_int(t, *(int8_t *)(r + n)); break;
    case VLOP_FLDI: load_word(t, r + 4 * n); break;
    case VLOP_FLDR: t->p = vlrefget(r + 4 * n); break;
    case VLOP_FLDD: memcpy(&t->r, r + 8 * n, 8); break;
    case VLOP_FLDADDRB: t->p = r + n; break;
    case VLOP_FLDADDRI:
    case VLOP_FLDADDRR: t->p = r + 4 * n; break;
    default: t->p = r + 8 * n; break;
    }
    return 0;
}

/* Store the second cell at the address on top and pop both. */
static int op_store(TRNMcontext *ctx, int op)
{
    vlcell *b = ctx->top, *a = b - 1;
    uintptr_t width = op == VLOP_STOREB ? 1 : op == VLOP_STORED ? 8 : 4;
    char *addr = (char *)vlrefcell(ctx, b->p, op == VLOP_STOREB ? 1 : 4, width);
    /* The code's cells are pieces of the memory managers' blocks (its
     * image, frames and values): an address elsewhere, in the C stack or
     * in other heap memory, is one forged into the frames of the code that
     * runs the model or into the data of the C library or the host. */
    if (!addr || !vlmem_incontents((uintptr_t)addr, width))
        return VLST_NULLREF;
    if (op == VLOP_STOREB)
        *addr = (char)a->i;
    else if (op == VLOP_STORER) {
        int st = store_ref(ctx, addr, a->p);
        if (st)
            return st;
    } else
        memcpy(addr, a, op == VLOP_STORED ? 8 : 4);
    ctx->top -= 2;
    return 0;
}

/* Move the top cell down to depth n - 1. */
static void op_movedown(TRNMcontext *ctx, int n)
{
    if (n < 2)
        return;
    vlcell t = *ctx->top;
    memmove(ctx->top - n + 2, ctx->top - n + 1, (size_t)(n - 1) * sizeof(vlcell));
    *(ctx->top - n + 1) = t;
}

static void op_dupn(vlrun *R, int n)
{
    need(R, n);
    TRNMcontext *ctx = R->ctx;
    vlcell t = *ctx->top;
    for (int k = 0; k < n; k++)
        *++ctx->top = t;
}

/* ---- The loop ---------------------------------------------------------------- */

#define PUSH(R) (need((R), 1), ++(R)->ctx->top)

/* One instruction at R->ip + 1, with the state in the context and R: the
 * general form of every opcode, used by the fast loop below for the
 * opcodes it does not handle itself and for pushes that need more room.
 * 0 to go on, else the status to leave with. */
static int step(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    {
        uint32_t *ip = ++R->ip;
        uint32_t w = *ip;
        int op = (int)(w & 0xFF);
        int n = (int)(w >> 16);
        vlcell *fp = (vlcell *)ctx->frame;
        vlcell *t = ctx->top;
        int st = 0;
        R->cur = ip;
        if (t - ctx->base < cells_taken(op, n))
            return handle_status(R, underflow(ctx));
        switch (op) {
        case VLOP_NOP: break;
        case VLOP_LINE: st = op_linemark(R, w); break;
        case 4: case 5: case 6: case 7:
            /* Calls poll the stop request as backward jumps do: a recursion
             * that jumps nowhere can be stopped too. */
            st = op_call(R);
            if (!st && stop_requested(R->model))
                st = VLST_STOP;
            break;
        case 8: case 9: case 10: case 11: st = op_return(R); break;
        case VLOP_JMP:
            R->ip = (uint32_t *)word_addr(ip[1]);
            if (R->ip < ip && stop_requested(R->model))
                st = VLST_STOP;
            break;
        case VLOP_JNZ: st = op_condjump(R, 1); break;
        case VLOP_JZ: st = op_condjump(R, 0); break;
        case VLOP_BUILTIN: st = op_builtin(R, n); break;
        case VLOP_MODFCT: st = op_modfct(R); break;
        case 32: case 33: case 34: case 35: st = op_inline(R, n); break;
        case VLOP_END: st = VLST_END; break;
        case VLOP_LOCADDR: PUSH(R)->p = fp + n; break;
        case VLOP_PUSHGI: load_word(PUSH(R), word_addr(ip[1])); R->ip++; break;
        case VLOP_PUSHGR: PUSH(R)->p = vlrefget(word_addr(ip[1])); R->ip++; break;
        case VLOP_PUSHGD: memcpy(PUSH(R), word_addr(ip[1]), 8); R->ip++; break;
        case VLOP_PUSHLI:
        case VLOP_PUSHLR:
        case VLOP_PUSHLD: *PUSH(R) = fp[n]; break;
        case VLOP_PUSHI: set_word(PUSH(R), ip[1]); R->ip++; break;
        case VLOP_PUSHR: PUSH(R)->p = word_addr(ip[1]); R->ip++; break;
        case VLOP_PUSHD: memcpy(PUSH(R), ip + 1, 8); R->ip += 2; break;
        case 56: case 57: case 58: case 59: case 60: case 61: case 62: case 63:
            st = op_field(ctx, op, n);
            break;
        case VLOP_POPGI: memcpy(word_addr(ip[1]), t, 4); ctx->top--; R->ip++; break;
        case VLOP_POPGR:
            st = store_ref(ctx, word_addr(ip[1]), t->p);
            if (!st) {
                ctx->top--;
                R->ip++;
            }
            break;
        case VLOP_POPGD: memcpy(word_addr(ip[1]), t, 8); ctx->top--; R->ip++; break;
        case VLOP_POPLI:
        case VLOP_POPLR: fp[n] = *t; ctx->top--; break;
        case VLOP_POPLD: fp[n] = *t; ctx->top--; break;
        case 72: case 73: case 74: case 75: st = op_store(ctx, op); break;
        case 76: case 77: case 78: case 79: {
            vlcell x = *t;
            *t = t[-1];
            t[-1] = x;
            break;
        }
        case 80: case 81: case 82: case 83: op_movedown(ctx, n); break;
        case 84: case 85: case 86: case 87: ctx->top--; break;
        case 88: case 89: case 90: case 91: ctx->top -= n; break;
        case 92: case 93: case 94: case 95: {
            vlcell x = *t;
            *PUSH(R) = x;
            break;
        }
        case 96: case 97: case 98: case 99: op_dupn(R, n); break;
        case VLOP_ADDI: st = add32(ctx, &t[-1].i, t->i); ctx->top--; break;
        case VLOP_ADDD: t[-1].r += t->r; ctx->top--; break;
        case VLOP_SUBI: st = sub32(ctx, &t[-1].i, t->i); ctx->top--; break;
        case VLOP_SUBD: t[-1].r -= t->r; ctx->top--; break;
        case VLOP_MULI: st = mul32(ctx, &t[-1].i, t->i); ctx->top--; break;
        case VLOP_MULD: t[-1].r *= t->r; ctx->top--; break;
        case VLOP_DIVI: ctx->top--; st = div_int(ctx, t - 1, t->i); break;
        case VLOP_DIVD: ctx->top--; st = div_real(ctx, t - 1, t->r); break;
        case VLOP_NEGI: {
            int32_t v = 0;
            st = sub32(ctx, &v, t->i);
            t->i = v;
            break;
        }
        case VLOP_NEGD: t->bytes[7] ^= 0x80; break;
        case VLOP_D2I: set_int(t, real_to_int(t->r)); break;
        case VLOP_I2D: t->r = (double)t->i; break;
        case VLOP_LTI: case VLOP_LEI: case VLOP_GEI: case VLOP_GTI:
        case VLOP_EQI: case VLOP_NEI:
            set_int(&t[-1], cmp_int(op, t[-1].i, t->i));
            ctx->top--;
            break;
        case VLOP_EQR: set_int(&t[-1], t[-1].p == t->p); ctx->top--; break;
        case VLOP_NER: set_int(&t[-1], t[-1].p != t->p); ctx->top--; break;
        case VLOP_LTD: case VLOP_LED: case VLOP_GED: case VLOP_GTD:
        case VLOP_EQD: case VLOP_NED:
            set_int(&t[-1], cmp_real(op, t[-1].r, t->r, ctx->zerotol));
            ctx->top--;
            break;
        case VLOP_NOT: t->i ^= 1; break;
        case VLOP_INC: st = add32(ctx, &t->i, 1); break;
        case VLOP_INCL: st = add32(ctx, &fp[n].i, 1); break;
        case VLOP_DEC: st = sub32(ctx, &t->i, 1); break;
        case VLOP_DECL: st = sub32(ctx, &fp[n].i, 1); break;
        /* Inline data (172) is stepped over like the other skips. */
        case 172: case 173: case 174: case 175: R->ip += n; break;
        case VLOP_SETPAR:
            if (vlwritectrlpar(ctx, n, t))
                st = VLST_UNKNOWN_INSTR;
            else
                ctx->top--;
            break;
        default: st = VLST_UNKNOWN_INSTR; break;
        }
        /* Built-ins and module functions have handled their status. */
        if (st && op != VLOP_BUILTIN && op != VLOP_MODFCT)
            st = handle_status(R, st);
        return st;
    }
}

/* How the passes of held_passes ended. */
enum { HELD_REFUSED, HELD_OVERFLOW, HELD_DONE, HELD_STOP };

/* The passes of a range loop whose body is one statement on a global
 * integer (held_body), from the second pass on: each pass the operations
 * on v (the global's value) with their locals or constants, the store of
 * v to the global, the step of the index (local n), the test against its
 * last value and the stop poll of the closing jump. HELD_REFUSED when
 * int_fold refuses an operation (the global holds the value before that
 * pass, which is left to the instructions), HELD_OVERFLOW when the step
 * overflows (left to the general step), HELD_DONE when the index passed
 * last, HELD_STOP when a stop is asked after a pass. A function of its
 * own, so that the loop keeps its layout whatever the dispatch loop
 * around it becomes: its time is that of its taken jumps. */
__attribute__((noinline)) static int held_passes(const held_step *ops, int nops, vlcell *fp,
                                                 int n, int32_t last, void *global, int32_t v,
                                                 const TRNMmodel *m)
{
    for (;;) {
        for (int k = 0; k < nops; k++) {
            const held_step *o = &ops[k];
            if (!int_fold(o->op, v, o->local >= 0 ? fp[o->local].i : o->c, &v))
                return HELD_REFUSED;
        }
        memcpy(global, &v, 4);
        int32_t i;
        if (__builtin_add_overflow(fp[n].i, 1, &i))
            return HELD_OVERFLOW;
        fp[n].i = i;
        if (i > last)
            return HELD_DONE;
        if (stop_requested(m))
            return HELD_STOP;
    }
}

/* A cell copy as two 4-byte words. */
static inline void copy_cell(vlcell *to, const vlcell *from)
{
    uint32_t lo, hi;
    memcpy(&lo, from->bytes, 4);
    memcpy(&hi, from->bytes + 4, 4);
    memcpy(to->bytes, &lo, 4);
    memcpy(to->bytes + 4, &hi, 4);
}

/* The dispatch loop. The instruction pointer, the stack top, its limit and
 * the frame pointer live in locals; they are written back to R and the
 * context (SYNC) before anything that can observe them runs — the general
 * step, calls and returns, stop requests — and read again (RELOAD) after.
 * The frequent opcodes are handled here; every other one, and a push that
 * finds no room, goes through step(), which behaves exactly as the loop
 * always did. One indirect jump through the table per instruction.
 *
 * Integer results are written as whole cells (set_int): the compiler makes
 * a cell's copy (copy_cell) one 8-byte load, which cannot take over a
 * 4-byte store just made to the cell and waits until it is done (a loop of
 * `s := i - s' took 2.4 times the time).
 *
 * The loop is built without vectorising, global common subexpressions,
 * block-copy pattern matching and cross-jumping: these merge the dispatch
 * jumps (one indirect jump that every handler reaches predicts worse than
 * one in each) and spill the stack top to memory, which costs more than
 * they save here. The function starts on a 64-byte boundary and its
 * labels on 16-byte boundaries: the handlers' times moved by up to 10 %
 * with the places the code before them left them at (a call and return
 * took 0.037 or 0.044 s for fib(30) as the code before the loop grew by
 * some bytes); so placed, they stay near the best of those places.
 *
 * A value that a fused step computes is held in a register while what
 * follows uses it (INT_TAIL, REAL_TAIL: an operation with a constant, a
 * store, a conditional jump), rather than written to its stack cell and
 * read back by the next instruction, which waits for the store. */
#if defined(__GNUC__) && !defined(__clang__)
#define VL_DISPATCH_LOOP                                                                 \
    __attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize", "no-gcse",    \
                            "no-tree-loop-distribute-patterns", "no-crossjumping", "align-labels=16"), aligned(64)))
#else
#define VL_DISPATCH_LOOP /* clang (the fuzz build) has no per-function optimisation options */
#endif
VL_DISPATCH_LOOP static int
execute(vlrun *R)
{
    TRNMcontext *ctx = R->ctx;
    const TRNMmodel *m = R->model;
    uint32_t *ip = R->ip;
    vlcell *top = ctx->top;
    vlcell *limit = ctx->limit;
    vlcell *fp = (vlcell *)ctx->frame;
    uint32_t *cur; /* a conditional jump or a call, for its stop check */
    uint32_t w;
    int st;
    /* A global integer just stored (held_r into the global of operand word
     * held_gw) across a jump or a range loop's closing, so that
     * a read of the same global at the jump's target takes the value from
     * the register (pushgi_held) instead of the memory the store has not
     * yet reached: `while (n < c) ... n += 1', `s := (s + i) mod c' in a
     * range loop. Only a store of op_pushgi sets them, and only the jumps
     * it goes on to (jmp_held, incl_held) read them. */
    int32_t held_r = 0;
    uint32_t held_gw = 0;
    /* The operations of a range loop's body that held_loop runs. */
    held_step held_ops[HELD_STEPS];
    int held_nops = 0;

    static void *const table[256] = {
#define S &&op_slow
#define S4 S, S, S, S
#define S16 S4, S4, S4, S4
        /* 0-3 */ S4,
        /* 4-7 */ &&op_call, &&op_call, &&op_call, &&op_call,
        /* 8-11 */ &&op_ret, &&op_ret, &&op_ret, &&op_ret,
        /* 12-15 */ &&op_jmp, S, S, S,
        /* 16-19 */ &&op_jnz, S, S, S,
        /* 20-23 */ &&op_jz, S, S, S,
        /* 24-31 */ &&op_builtin, S, S, S, S4,
        /* 32-35 */ &&op_inline, S, S, S,
        /* 36-43 */ S4, S4,
        /* 44-47 */ S, &&op_pushgi, &&op_pushgr, &&op_pushg8,
        /* 48-51 */ S, &&op_pushl, &&op_pushl, &&op_pushl,
        /* 52-55 */ S, &&op_pushi, &&op_pushr, &&op_pushd,
        /* 56-63 */ S4, S4,
        /* 64-67 */ S, &&op_popgi, &&op_popgr, &&op_popg8,
        /* 68-71 */ S, &&op_popli, &&op_popli, &&op_popld,
        /* 72-83 */ S4, S4, S4,
        /* 84-87 */ &&op_pop, &&op_pop, &&op_pop, &&op_pop,
        /* 88-91 */ S4,
        /* 92-95 */ &&op_dup, &&op_dup, &&op_dup, &&op_dup,
        /* 96-99 */ S4,
        /* 100-103 */ S, S, &&op_addi, &&op_addd,
        /* 104-107 */ S, S, &&op_subi, &&op_subd,
        /* 108-111 */ S, S, &&op_muli, &&op_muld,
        /* 112-115 */ S, S, &&op_divi, &&op_divd,
        /* 116-123 */ S4, S4,
        /* 124-127 */ &&op_i2d, S, S, S,
        /* 128-131 */ S, S, &&op_lti, &&op_cmpd,
        /* 132-135 */ S, S, &&op_lei, &&op_cmpd,
        /* 136-139 */ S, S, &&op_gei, &&op_cmpd,
        /* 140-143 */ S, S, &&op_gti, &&op_cmpd,
        /* 144-147 */ S, &&op_eqi, &&op_eqr, &&op_cmpd,
        /* 148-151 */ S, &&op_nei, &&op_ner, &&op_cmpd,
        /* 152-155 */ &&op_not, S, S, S,
        /* 156-159 */ S, S, &&op_inc, S,
        /* 160-163 */ S, S, &&op_incl, S,
        /* 164-167 */ S, S, &&op_dec, S,
        /* 168-171 */ S, S, &&op_decl, S,
        /* 172-255 */ S4, S16, S16, S16, S16, S16,
#undef S16
#undef S4
#undef S
    };

#define SYNC() (R->ip = ip, ctx->top = top)
#define RELOAD() (ip = R->ip, top = ctx->top, limit = ctx->limit, fp = (vlcell *)ctx->frame)
#define NEXT()                                                                                     \
    do {                                                                                           \
        w = *++ip;                                                                                 \
        goto *table[w & 0xFF];                                                                     \
    } while (0)
#define PARAM() ((int)(w >> 16))

    /* What follows an integer result r of a fused step, the top cell
     * being r's (not written yet), written out at each site that uses it
     * (a shared label would share its branches, which then predict
     * worse): a constant with an integer operation on r (int_fold; `(s +
     * i) mod 1000003'), then a store to a global or a local or a
     * conditional jump (`while (n < 10000000)': the jump's stop poll with
     * the jump as the instruction executed); else r is written to the
     * top cell as a whole cell. What int_fold refuses runs as always. */
#define INT_TAIL(r)                                                                                \
    do {                                                                                           \
        if (ip[1] == vlop_word(VLOP_PUSHI, VLK_IMM, 0) && int_fold(ip[3], r, (int32_t)ip[2], &r)) \
            ip += 3;                                                                               \
        uint32_t tw_ = ip[1];                                                                      \
        if (tw_ == vlop_word(VLOP_POPGI, VLK_REF, 0)) {                                            \
            memcpy(word_addr(ip[2]), &r, 4);                                                       \
            top--;                                                                                 \
            ip += 2;                                                                               \
            goto int_stored;                                                                       \
        }                                                                                          \
        if ((tw_ & 0xFFFF) == VLOP_POPLI) {                                                        \
            set_int(fp + (tw_ >> 16), r);                                                          \
            top--;                                                                                 \
            ip++;                                                                                  \
            NEXT();                                                                                \
        }                                                                                          \
        static_assert((VLOP_JNZ | 4) == VLOP_JZ, "one test for both jumps");                      \
        if ((tw_ | 4) == vlop_word(VLOP_JZ, VLK_REF, 0)) {                                         \
            top--;                                                                                 \
            cur = ip + 1;                                                                          \
            if ((r != 0) == (tw_ == vlop_word(VLOP_JNZ, VLK_REF, 0)))                              \
                ip = (uint32_t *)word_addr(ip[2]);                                                 \
            else                                                                                   \
                ip += 2;                                                                           \
            if (stop_requested(m))                                                                 \
                goto stop_at_jump;                                                                 \
            NEXT();                                                                                \
        }                                                                                          \
        set_int(top, r);                                                                           \
        NEXT();                                                                                    \
    } while (0)

    /* The same for a real result d: up to two constants with +, -, * or
     * / (real_fold; `x * 0.999 + 0.001'), then the cell under it with one
     * of these (`y + x / 3.0'; under: that cell's value, has_under: there
     * is such a cell), then a store to a global or a local; else d is
     * written to the top cell. */
#define REAL_TAIL(d, under, has_under)                                                             \
    do {                                                                                           \
        double c_;                                                                                 \
        if (ip[1] == vlop_word(VLOP_PUSHD, VLK_REAL, 0)) {                                         \
            memcpy(&c_, ip + 2, 8);                                                                \
            if (real_fold(ip[4], d, c_, &d)) {                                                     \
                ip += 4;                                                                           \
                if (ip[1] == vlop_word(VLOP_PUSHD, VLK_REAL, 0)) {                                 \
                    memcpy(&c_, ip + 2, 8);                                                        \
                    if (real_fold(ip[4], d, c_, &d))                                               \
                        ip += 4;                                                                   \
                }                                                                                  \
            }                                                                                      \
        }                                                                                          \
        uint32_t tw_ = ip[1];                                                                      \
        if (tw_ - VLOP_ADDD <= VLOP_DIVD - VLOP_ADDD && (has_under) &&                             \
            real_fold(tw_, (under), d, &d)) {                                                      \
            top--;                                                                                 \
            ip++;                                                                                  \
            tw_ = ip[1];                                                                           \
            /* a local integer as a real after it (`... + k') */                                   \
            if ((tw_ & 0xFFFF) == VLOP_PUSHLI && ip[2] == VLOP_I2D &&                              \
                real_fold(ip[3], d, (double)fp[tw_ >> 16].i, &d)) {                                \
                ip += 3;                                                                           \
                tw_ = ip[1];                                                                       \
            }                                                                                      \
        }                                                                                          \
        if (tw_ == vlop_word(VLOP_POPGD, VLK_REF, 0)) {                                            \
            memcpy(word_addr(ip[2]), &d, 8);                                                       \
            top--;                                                                                 \
            ip += 2;                                                                               \
            NEXT();                                                                                \
        }                                                                                          \
        if ((tw_ & 0xFFFF) == VLOP_POPLD) {                                                        \
            fp[tw_ >> 16].r = d;                                                                   \
            top--;                                                                                 \
            ip++;                                                                                  \
            NEXT();                                                                                \
        }                                                                                          \
        top->r = d;                                                                                \
        NEXT();                                                                                    \
    } while (0)

    NEXT();

op_slow:
    R->ip = ip - 1;
    ctx->top = top;
    st = step(R);
    RELOAD();
    if (st)
        return st;
    NEXT();

    /* Calls and returns as op_call and op_return do them; a call that
     * op_call would refuse, and a return without a frame, take the general
     * step, which reports them. */
op_call: {
    uint32_t *operand = ip + 1;
    uint32_t *code = (uint32_t *)word_addr(*operand);
    if (!code || !vlop_issubhdr(code[0]))
        goto op_slow;
    int nlocals = (int)(code[1] & 0xFFF);
    int nargs = (int)(code[2] & 0xFF);
    if (top - ctx->base < nargs)
        goto op_slow;
    int nslots = (nlocals > nargs ? nlocals : nargs) + 1;
    uint32_t bytes = (uint32_t)(VLFRAME_HDRCELLS + nslots) * sizeof(vlcell);
    vlcell *hdr = (vlcell *)vlmem_trypush(&ctx->runmem, bytes);
    if (!hdr) {
        SYNC(); /* a new block may be asked for, or memory be lacking */
        hdr = (vlcell *)vlallocmem(&ctx->runmem, bytes, 0);
    }
    vlcell *nfp = hdr + VLFRAME_HDRCELLS;
    /* The frame starts zeroed. Rather than a call of memset, each cell is
     * cleared here unless it is written whole below: the header cells get
     * their pointers, the argument slots their cells. */
    static_assert(sizeof(void *) == sizeof(vlcell), "a pointer fills a cell");
    nfp[0].p = nullptr;
    for (int k = nargs + 1; k < nslots; k++)
        nfp[k].p = nullptr;
    nfp[VLFRAME_MARK].p = hdr;
    nfp[VLFRAME_CALLER].p = fp;
    nfp[VLFRAME_RETURN].p = operand;
    nfp[VLFRAME_PBSTACK].p = ctx->pbstack[2];
    top -= nargs;
    /* Usually one or two cells: a plain loop beats a block copy, and one
     * cell (the most frequent) is copied without the loop. */
    if (nargs == 1)
        copy_cell(nfp + 1, top + 1);
    else
        for (int k = 1; k <= nargs; k++)
            copy_cell(nfp + k, top + k);
    fp = nfp;
    ctx->frame = fp;
    ctx->lndx = -1;
    cur = ip;
    ip = code + VLOP_SUBHDR_WORDS - 1;
    if (stop_requested(m))
        goto stop_at_jump;
    NEXT();
}

op_ret: {
    if (!fp)
        goto op_slow;
    /* the frame first: it is the debugger's stop frame only while it steps */
    if ((void *)fp == R->stopframe && (R->stepmode == STEP_OUT || R->stepmode == STEP_OVER))
        R->stepmode = STEP_INTO;
    void **pb = (void **)fp[VLFRAME_PBSTACK].p;
    ctx->pbstack[2] = pb;
    if (pb)
        pb[2] = nullptr;
    ip = (uint32_t *)fp[VLFRAME_RETURN].p;
    void *mark = fp[VLFRAME_MARK].p;
    fp = (vlcell *)fp[VLFRAME_CALLER].p;
    ctx->frame = fp;
    if (!vlmem_trypop(&ctx->runmem, mark)) {
        SYNC();
        vlfreemem(&ctx->runmem, mark);
    }
    ctx->lndx = -1;
    NEXT();
}

    /* What follows a jump: the global integer held by the store before
     * it read again at the target (pushgi_held), else the next
     * instruction. */
#define HELD_NEXT()                                                                                \
    do {                                                                                           \
        if (ip[1] == vlop_word(VLOP_PUSHGI, VLK_REF, 0) && ip[2] == held_gw && top < limit) {      \
            ip++;                                                                                  \
            goto pushgi_held;                                                                      \
        }                                                                                          \
        NEXT();                                                                                    \
    } while (0)

    /* A jump; held: reached from the store of a global integer
     * (int_stored), whose value may be read at the target (a constant: the
     * jump the table dispatches has no such check). */
#define JMP_STEP(held)                                                                             \
    do {                                                                                           \
        uint32_t *to = (uint32_t *)word_addr(ip[1]);                                               \
        if (to < ip && stop_requested(m))                                                          \
            goto op_slow;                                                                          \
        ip = to;                                                                                   \
        if (held)                                                                                  \
            HELD_NEXT();                                                                           \
        NEXT();                                                                                    \
    } while (0)

op_jmp:
    JMP_STEP(0);
jmp_held:
    JMP_STEP(1);
#undef JMP_STEP

    /* A conditional jump pops, jumps, then polls the stop request. */
#define CONDJUMP(cond)                                                                             \
    do {                                                                                           \
        if (top <= ctx->base)                                                                      \
            goto op_slow;                                                                          \
        cur = ip;                                                                                  \
        int32_t v = (top--)->i;                                                                    \
        uint32_t target = *++ip;                                                                   \
        if (cond)                                                                                  \
            ip = (uint32_t *)word_addr(target);                                                    \
        if (stop_requested(m))                                                                     \
            goto stop_at_jump;                                                                     \
        NEXT();                                                                                    \
    } while (0)

op_jnz:
    CONDJUMP(v != 0);
op_jz:
    CONDJUMP(v == 0);
#undef CONDJUMP

stop_at_jump:
    SYNC();
    R->cur = cur;
    st = handle_status(R, VLST_STOP);
    if (st)
        return st;
    RELOAD();
    NEXT();

    /* The cell is copied as two words: a slot usually was just written by a
     * 4-byte store, which a single 8-byte load could not take over. */
op_pushl: {
    if (top >= limit)
        goto op_slow;
    /* the local's cell and value, read where they are used (kept in
     * registers, not across the jump) */
#define slot (fp + PARAM())
#define a (slot->i)
    int32_t r;
    int32_t x0, x1;   /* the indices of a two-dimensional entry, first first */
    uint32_t *at;     /* its entry built-in's word */
    int after_dec;    /* reached from the local's decrement */
    /* what the next instruction does with the local: one indirect jump */
    static void *const with_next[256] = {
#define P &&pushl_plain
#define P4 P, P, P, P
#define P16 P4, P4, P4, P4
        /* 0-7 */ P4, P4,
        /* 8-11 */ &&pushl_ret, &&pushl_ret, &&pushl_ret, &&pushl_ret,
        /* 12-43 */ P4, P16, P4, P4, P4,
        /* 44-47 */ P, P, &&pushl_global, P,
        /* 48-51 */ P, &&pushl_local, P, P,
        /* 52-55 */ P, &&pushl_const, P, P,
        /* 56-99 */ P4, P4, P4, P16, P16,
        /* 100-103 */ P, P, &&pushl_addi, P,
        /* 104-107 */ P, P, &&pushl_subi, P,
        /* 108-111 */ P, P, &&pushl_muli, P,
        /* 112-123 */ P4, P4, P4,
        /* 124-127 */ &&pushl_i2d, P, P, P,
        /* 128-155 */ P4, P4, P4, P16,
        /* 156-159 */ P, P, &&pushl_inc, P,
        /* 160-167 */ P4, P, P, &&pushl_dec, P,
        /* 168-255 */ P4, P4, P16, P16, P16, P16, P16,
#undef P16
#undef P4
#undef P
    };
    static_assert(VLOP_PUSHGR == 46 && VLOP_PUSHLI == 49 && VLOP_PUSHI == 53 && VLOP_ADDI == 102 &&
                      VLOP_SUBI == 106 && VLOP_MULI == 110 && VLOP_I2D == 124 && VLOP_INC == 158 &&
                      VLOP_DEC == 166,
                  "the table of what follows a local's push");
    goto *with_next[ip[1] & 0xFF];

pushl_local:
    /* The test and step of a range loop, PUSHLI i; PUSHLI last; GEI;
     * JNZ out; INCL i; JMP body: one step, with the same jumps, the
     * same stop polls (the conditional jump's, then the backward
     * jump's) and the same increment. */
    if (ip[2] == vlop_word(VLOP_GEI, VLK_NONE, 0) && ip[3] == vlop_word(VLOP_JNZ, VLK_REF, 0) &&
        ip[5] == vlop_word(VLOP_INCL, VLK_NONE, PARAM()) && ip[6] == vlop_word(VLOP_JMP, VLK_REF, 0))
        goto pushl_loop;
    /* The two locals, the second maybe incremented or decremented, as the
     * indices of an array's entry (`A(i, j)', `A(i - 1, j)'):
     * pushl_index2. */
    x1 = a;
    after_dec = 0;
    if (ip[2] == vlop_word(VLOP_PUSHGR, VLK_REF, 0)) {
        x0 = fp[ip[1] >> 16].i;
        at = ip + 4;
        goto pushl_index2;
    }
    /* Two locals with integer +, - or * (`i - s'): the result, stored at
     * once when a store to a local follows (`s := i - s'); an overflow
     * runs the instructions as always. */
    if (ip[2] - VLOP_ADDI <= VLOP_MULI - VLOP_ADDI && (ip[2] & 3) == (VLOP_ADDI & 3)) {
        int32_t y = fp[ip[1] >> 16].i;
        int bad = ip[2] == VLOP_ADDI   ? __builtin_add_overflow(a, y, &r)
                  : ip[2] == VLOP_SUBI ? __builtin_sub_overflow(a, y, &r)
                                       : __builtin_mul_overflow(a, y, &r);
        if (!bad) {
            if ((ip[3] & 0xFFFF) == VLOP_POPLI) {
                set_int(fp + (ip[3] >> 16), r);
                ip += 3;
                NEXT();
            }
            top++;
            set_int(top, r);
            ip += 2;
            NEXT();
        }
    }
    if ((ip[2] == VLOP_DEC || ip[2] == VLOP_INC) && ip[3] == vlop_word(VLOP_PUSHGR, VLK_REF, 0) &&
        int_fold(ip[2] == VLOP_INC ? VLOP_ADDI : VLOP_SUBI, fp[ip[1] >> 16].i, 1, &x0)) {
        at = ip + 5;
        goto pushl_index2;
    }
pushl_twolocals:
    /* else the next local follows without a dispatch */
    copy_cell(top + 1, slot);
    top++;
    w = *++ip;
    goto op_pushl;
pushl_global:
    /* a global reference after the local (the array of `A(i, j)'): no
     * dispatch */
    copy_cell(top + 1, slot);
    top++;
    w = *++ip;
    goto op_pushgr;
pushl_i2d:
    /* the local as a real (`x + k'): both at once */
    top++;
    top->r = (double)a;
    ip++;
    NEXT();
pushl_inc:
    if (__builtin_add_overflow(a, 1, &r))
        goto pushl_plain;
    ip++;
    goto pushl_result;
pushl_dec:
    if (__builtin_sub_overflow(a, 1, &r))
        goto pushl_plain;
    /* the first index of an entry (`A(i, j - 1)'): pushl_index2 */
    if ((ip[2] & 0xFFFF) == VLOP_PUSHLI && ip[3] == vlop_word(VLOP_PUSHGR, VLK_REF, 0)) {
        x1 = r;
        x0 = fp[ip[2] >> 16].i;
        at = ip + 5;
        after_dec = 1;
        goto pushl_index2;
    }
pushl_dec_plain:
    ip++;
    goto pushl_result;

    /* The entry (x0, x1) of a two-dimensional dense array whose
     * reference the global before the entry built-in at `at' holds: its
     * value (built-in 18) pushed, or (16) the value below stored in it
     * when a store of the element's size follows, for elements of the
     * basic types, integer, real and boolean. The indices, the array and
     * its reference are never on the stack. Anything else (another
     * built-in, array or element, an index outside its set, no store
     * after the address) runs the instructions as always. */
pushl_index2: {
    uint32_t bw = *at, code;
    if (bw != vlop_word(VLOP_BUILTIN, VLK_NONE, 18) && bw != vlop_word(VLOP_BUILTIN, VLK_NONE, 16))
        goto pushl_index2_no;
    char *e = (char *)arr_fastentry2(ctx, vlrefget(word_addr(at[-1])), x0, x1, &code);
    if (!e)
        goto pushl_index2_no;
    if (bw == vlop_word(VLOP_BUILTIN, VLK_NONE, 18)) {
        if (code == VLTY_REAL)
            memcpy(top + 1, e, 8);
        else if (code == VLTY_INT)
            load_word(top + 1, e);
        else if (code == VLTY_BOOL)
            set_int(top + 1, (signed char)*e);
        else
            goto pushl_index2_no;
        top++;
        ip = at;
        NEXT();
    }
    uint32_t sw = at[1];
    if (top <= ctx->base)
        goto pushl_index2_no;
    if (code == VLTY_REAL && sw == VLOP_STORED)
        memcpy(e, top, 8);
    else if (code == VLTY_INT && sw == VLOP_STOREI)
        memcpy(e, top, 4);
    else if (code == VLTY_BOOL && sw == VLOP_STOREB)
        *e = (char)top->i;
    else
        goto pushl_index2_no;
    top--;
    ip = at + 1;
    NEXT();
}
pushl_index2_no:
    if (after_dec) {
        r = x1; /* the decremented local */
        goto pushl_dec_plain;
    }
    goto pushl_twolocals;
pushl_ret:
    /* the value returned */
    copy_cell(top + 1, slot);
    top++;
    ip++;
    goto op_ret;
    /* The local as the right operand of integer +, - or * (`s + i'):
     * both at once; an overflow, or too few cells, runs the two
     * instructions as always. */
pushl_addi:
    if (top <= ctx->base || __builtin_add_overflow(top->i, a, &r))
        goto pushl_plain;
    set_int(top, r);
    ip++;
    NEXT();
pushl_subi:
    if (top <= ctx->base || __builtin_sub_overflow(top->i, a, &r))
        goto pushl_plain;
    set_int(top, r);
    ip++;
    NEXT();
pushl_muli:
    if (top <= ctx->base || __builtin_mul_overflow(top->i, a, &r))
        goto pushl_plain;
    set_int(top, r);
    ip++;
    NEXT();
pushl_plain:
    copy_cell(top + 1, slot);
    top++;
    NEXT();

    /* A local with a constant as the right operand of an integer
     * comparison, +, -, *, div or `mod': one step for the three instructions,
     * or the four when a conditional jump follows the comparison (the same
     * jump and stop poll, the jump being the instruction executed). What
     * would take the general step (an overflow, a divisor 0 or -1) runs
     * as the plain instructions do. */
pushl_const: {
    /* conditional jumps on the operation, not a jump table: one site that
     * takes a comparison here and a subtraction there (`n < 2', `n - 2')
     * predicts worse as an indirect jump */
    int32_t c = (int32_t)ip[2];
    uint32_t next = ip[3];
    uint32_t k = (next & 0xFF) - VLOP_LTI;
    if (k <= VLOP_NEI - VLOP_LTI && int_holds[k]) {
        r = (int_holds[k] >> ((a > c) * 2 + (a == c))) & 1;
        goto pushl_cmp;
    }
    if (int_fold(next, a, c, &r)) {
        ip += 3;
        goto pushl_result;
    }
    copy_cell(top + 1, slot);
    top++;
    NEXT();
}

pushl_loop: {
    cur = ip + 3;
    if (a >= fp[ip[1] >> 16].i) {
        ip = (uint32_t *)word_addr(ip[4]);
        if (stop_requested(m))
            goto stop_at_jump;
        NEXT();
    }
    if (stop_requested(m)) {
        ip += 4;
        goto stop_at_jump;
    }
    set_int(slot, a + 1); /* below last: no overflow */
    ip += 6;
    uint32_t *to = (uint32_t *)word_addr(ip[1]);
    if (to < ip && stop_requested(m))
        goto op_slow;
    ip = to;
    NEXT();
}

pushl_cmp: {
    int jump = (int)(ip[4] & 0xFF);
    if (jump != VLOP_JNZ && jump != VLOP_JZ) {
        ip += 3;
        goto pushl_result;
    }
    cur = ip + 4;
    uint32_t target = ip[5];
    ip += 5;
    if ((r != 0) == (jump == VLOP_JNZ))
        ip = (uint32_t *)word_addr(target);
    if (stop_requested(m))
        goto stop_at_jump;
    NEXT();
}

    /* The result replaces the local's value in its pushed cell; a call
     * that takes it as its argument follows without a dispatch. */
pushl_result:
    top++;
    set_int(top, r);
    if ((ip[1] & 0xFC) == VLOP_CALL) {
        ip++;
        goto op_call;
    }
    NEXT();
}
#undef a
#undef slot

    /* A constant as the right operand of integer +, -, * or `mod' (inline
     * 13): both at once when the operation would not take the general
     * step; otherwise the constant is pushed and the operation runs as
     * always. */
op_pushi: {
    if (top >= limit)
        goto op_slow;
    uint32_t next = ip[2];
    int32_t c = (int32_t)ip[1], r;
    if (top > ctx->base) {
        switch (next & 0xFF) {
        case VLOP_ADDI:
            if (__builtin_add_overflow(top->i, c, &r))
                break;
            set_int(top, r);
            ip += 2;
            goto int_result;
        case VLOP_SUBI:
            if (__builtin_sub_overflow(top->i, c, &r))
                break;
            set_int(top, r);
            ip += 2;
            goto int_result;
        case VLOP_MULI:
            if (__builtin_mul_overflow(top->i, c, &r))
                break;
            set_int(top, r);
            ip += 2;
            goto int_result;
        case VLOP_INLINE:
            if ((next >> 16) != 13 || c == 0 || c == -1)
                break;
            set_int(top, top->i % c);
            ip += 2;
            goto int_result;
        /* a comparison with the constant and the conditional jump after
         * it (`while (n < 10000000)'): the pops, the jump and the stop poll
         * of the comparison and the jump */
        case VLOP_LTI: r = top->i < c; goto pushi_cmp;
        case VLOP_LEI: r = top->i <= c; goto pushi_cmp;
        case VLOP_GEI: r = top->i >= c; goto pushi_cmp;
        case VLOP_GTI: r = top->i > c; goto pushi_cmp;
        case VLOP_EQI: r = top->i == c; goto pushi_cmp;
        case VLOP_NEI: r = top->i != c; goto pushi_cmp;
        default:
            break;
        }
    }
    goto pushi_plain;
pushi_cmp:
    if (ip[3] == vlop_word(VLOP_JNZ, VLK_REF, 0) || ip[3] == vlop_word(VLOP_JZ, VLK_REF, 0)) {
        top--;
        cur = ip + 3;
        if ((r != 0) == ((ip[3] & 0xFF) == VLOP_JNZ))
            ip = (uint32_t *)word_addr(ip[4]);
        else
            ip += 4;
        if (stop_requested(m))
            goto stop_at_jump;
        NEXT();
    }
pushi_plain:
    set_word(++top, *++ip);
    NEXT();
}

    /* An integer result on top (of a step that took two instructions or
     * more) stored to a global or a local right after (`s := ...'): the
     * store follows without a dispatch. */
int_result:
    if (ip[1] == vlop_word(VLOP_POPGI, VLK_REF, 0)) {
        memcpy(word_addr(ip[2]), top, 4);
        top--;
        ip += 2;
    } else if ((ip[1] & 0xFFFF) == VLOP_POPLI) {
        copy_cell(fp + (ip[1] >> 16), top);
        top--;
        ip++;
    }
    NEXT();

op_pushr:
    if (top >= limit)
        goto op_slow;
    (++top)->p = word_addr(*++ip);
    NEXT();

    /* A real constant as the right operand of +, -, * or / (not a
     * divisor 0, whose result the general step gives): both at once. */
op_pushd: {
    if (top >= limit)
        goto op_slow;
    double c;
    memcpy(&c, ip + 1, 8);
    if (top > ctx->base) {
        switch (ip[3] & 0xFF) {
        case VLOP_ADDD: top->r += c; ip += 3; NEXT();
        case VLOP_SUBD: top->r -= c; ip += 3; NEXT();
        case VLOP_MULD: top->r *= c; ip += 3; NEXT();
        case VLOP_DIVD:
            if (c == 0)
                break;
            top->r /= c;
            ip += 3;
            NEXT();
        default:
            break;
        }
    }
    memcpy(top + 1, &c, 8);
    top++;
    ip += 2;
    NEXT();
}

    /* The reference of an array taken by the entry built-in right after
     * it (`A(i, j)'): that built-in follows without a dispatch. */
op_pushgr:
    if (top >= limit)
        goto op_slow;
    top[1].p = vlrefget(word_addr(ip[1]));
    top++;
    ip++;
    if (ip[1] == vlop_word(VLOP_BUILTIN, VLK_NONE, 18) || ip[1] == vlop_word(VLOP_BUILTIN, VLK_NONE, 16)) {
        w = *++ip;
        goto array_entry;
    }
    NEXT();

op_popgi:
    if (top <= ctx->base)
        goto op_slow;
    memcpy(word_addr(ip[1]), top, 4);
    top--;
    ip++;
    NEXT();

op_popgr:
    if (top <= ctx->base || !storable_ref(top->p))
        goto op_slow;
    store_ref(ctx, word_addr(ip[1]), top->p);
    top--;
    ip++;
    NEXT();

op_popg8:
    if (top <= ctx->base)
        goto op_slow;
    memcpy(word_addr(ip[1]), top, 8);
    top--;
    ip++;
    NEXT();

op_popli:
    if (top <= ctx->base)
        goto op_slow;
    copy_cell(fp + PARAM(), top);
    top--;
    NEXT();

op_popld:
    if (top <= ctx->base)
        goto op_slow;
    fp[PARAM()] = *top;
    top--;
    NEXT();

op_pop:
    if (top <= ctx->base)
        goto op_slow;
    top--;
    NEXT();

op_dup:
    if (top >= limit || top <= ctx->base)
        goto op_slow;
    copy_cell(top + 1, top);
    top++;
    NEXT();

#define BINOP(field, expr)                                                                         \
    do {                                                                                           \
        if (top - ctx->base < 2)                                                                   \
            goto op_slow;                                                                          \
        vlcell *a = top - 1;                                                                       \
        a->field = (expr);                                                                         \
        top = a;                                                                                   \
        NEXT();                                                                                    \
    } while (0)

    /* Integer arithmetic: an overflow leaves everything as it was and
     * takes the general step, which reports it. */
#define INTOP(builtin, x, y, dest, pop, need)                                                      \
    do {                                                                                           \
        int32_t r;                                                                                 \
        if (top - ctx->base < (need))                                                              \
            goto op_slow;                                                                          \
        if (builtin(x, y, &r))                                                                     \
            goto op_slow;                                                                          \
        dest;                                                                                      \
        top -= pop;                                                                                \
        NEXT();                                                                                    \
    } while (0)

    /* The same for +, - and *, with a return of the result at once
     * (`returned := f(n - 1) + f(n - 2)'). */
#define INTOP2(builtin)                                                                            \
    do {                                                                                           \
        int32_t r;                                                                                 \
        if (top - ctx->base < 2)                                                                   \
            goto op_slow;                                                                          \
        if (builtin(top[-1].i, top->i, &r))                                                        \
            goto op_slow;                                                                          \
        set_int(top - 1, r);                                                                             \
        top--;                                                                                     \
        if ((ip[1] & 0xFC) == VLOP_RET) {                                                          \
            ip++;                                                                                  \
            goto op_ret;                                                                           \
        }                                                                                          \
        NEXT();                                                                                    \
    } while (0)

op_addi: INTOP2(__builtin_add_overflow);
op_subi: INTOP2(__builtin_sub_overflow);
op_muli: INTOP2(__builtin_mul_overflow);
#undef INTOP2
op_addd: BINOP(r, a->r + top->r);
op_subd: BINOP(r, a->r - top->r);
op_muld: BINOP(r, a->r * top->r);
    /* An integer comparison followed by a conditional jump does both at
     * once: the same pops, the same jump, the same stop poll with the
     * jump as the instruction being executed. */
#define INTCMP(expr)                                                                               \
    do {                                                                                           \
        if (top - ctx->base < 2)                                                                   \
            goto op_slow;                                                                          \
        vlcell *a = top - 1;                                                                       \
        int32_t r = (expr);                                                                        \
        int next = (int)(ip[1] & 0xFF);                                                            \
        if (next != VLOP_JNZ && next != VLOP_JZ) {                                                 \
            set_int(a, r);                                                                         \
            top = a;                                                                               \
            NEXT();                                                                                \
        }                                                                                          \
        top = a - 1;                                                                               \
        cur = ++ip;                                                                                \
        uint32_t target = *++ip;                                                                   \
        if ((r != 0) == (next == VLOP_JNZ))                                                        \
            ip = (uint32_t *)word_addr(target);                                                    \
        if (stop_requested(m))                                                                     \
            goto stop_at_jump;                                                                     \
        NEXT();                                                                                    \
    } while (0)

op_lti: INTCMP(a->i < top->i);
op_lei: INTCMP(a->i <= top->i);
op_gei: INTCMP(a->i >= top->i);
op_gti: INTCMP(a->i > top->i);
op_eqi: INTCMP(a->i == top->i);
op_nei: INTCMP(a->i != top->i);
#undef INTCMP
op_eqr: BINOP(p, (void *)(uintptr_t)(a->p == top->p));
op_ner: BINOP(p, (void *)(uintptr_t)(a->p != top->p));
#undef BINOP

    /* Divisions by zero (and INT_MIN div -1) take the general step,
     * which reports them. */
op_divi:
    if (top - ctx->base < 2 || top->i == 0 || (top->i == -1 && top[-1].i == INT32_MIN))
        goto op_slow;
    set_int(top - 1, top[-1].i / top->i);
    top--;
    NEXT();

op_divd:
    if (top - ctx->base < 2 || top->r == 0)
        goto op_slow;
    top[-1].r /= top->r;
    top--;
    NEXT();

op_i2d:
    if (top <= ctx->base)
        goto op_slow;
    top->r = (double)top->i;
    NEXT();

op_cmpd:
    if (top - ctx->base < 2)
        goto op_slow;
    set_int(&top[-1], cmp_real((int)(w & 0xFF), top[-1].r, top->r, ctx->zerotol));
    top--;
    NEXT();

    /* Entries of dense arrays: the value (built-in 18), or the address
     * (16), stored at once when a store of the element's size follows. The
     * value of an object element (a decision variable, say) is its
     * reference, as the built-in reads it. The built-in itself runs for
     * every other case, the refusals included. */
op_builtin: {
    int n = PARAM();
    if (n != 18 && n != 16) {
        /* any other built-in as the general step calls it (op_builtin),
         * without its decoding: a built-in takes no cells the step would
         * check. What follows a call that went well, with no stop asked
         * and no temporaries due, is done here; the rest as op_builtin
         * does it. Joins of texts run as one step (join_chain). */
        if ((n == BI_JOIN || n == BI_INT2STR) && top - ctx->base >= 2) {
            R->cur = ip;
            uint32_t *last = join_chain(ctx, ip, top);
            if (last) {
                ip = last;
                top--;
                goto fused_done;
            }
        }
        if (n == BI_NEWSET) {
            R->cur = ip;
            ctx->top = top;
            uint32_t *last = add_to_setvar(ctx, ip, top, fp);
            if (last) {
                top -= top[-2].p ? 3 : 3 + top[-1].i; /* the table, else the values */
                ip = last;
                goto fused_done;
            }
        }
        if (n >= VL_NBUILTINS || !vlbuiltins[n])
            goto op_slow;
        R->ip = ip;
        R->cur = ip;
        ctx->top = top;
        uint32_t was = ctx->flags & VLCTX_CODECALL;
        ctx->flags |= VLCTX_CODECALL;
        int got = vlbuiltins[n](ctx);
        ctx->flags = (ctx->flags & ~VLCTX_CODECALL) | was;
        if (__builtin_expect(got == 0 && ctx->top >= ctx->base && !stop_requested(m) &&
                                 !(R->toplevel && vltemps_due(m)),
                             1)) {
            RELOAD();
            NEXT();
        }
        st = call_status(R, after_call(R, got));
        if (!st && R->toplevel && vltemps_due(R->model))
            vltemps_collect(R->ctx);
        RELOAD();
        if (st)
            return st;
        NEXT();
    }
    goto array_entry;
    /* after a step done here in place of its built-in (a join chain, an
     * addition to a set variable): what the built-in's status and the
     * collection after it do */
fused_done:
    if (__builtin_expect(!stop_requested(m) && !(R->toplevel && vltemps_due(m)), 1))
        NEXT();
    SYNC();
    R->cur = ip;
    st = call_status(R, 0);
    if (!st && R->toplevel && vltemps_due(R->model))
        vltemps_collect(ctx);
    RELOAD();
    if (st)
        return st;
    NEXT();
}
    /* n: 18 or 16, the array on top */
array_entry: {
    int n = PARAM();
    uint32_t code;
    int ndim;
    char *slot = (char *)arr_fastentry(ctx, top, &code, &ndim);
    if (!slot || code < VLTY_INT || (code > VLTY_BOOL && (n != 18 || !arr_isobjcode(code))))
        goto op_slow;
    top -= ndim;
    if (n == 18) {
        /* a real in one 8-byte store: the operation that takes it reads
         * it with one 8-byte load, which two 4-byte stores could not pass
         * on to it */
        if (code == VLTY_REAL) {
            memcpy(top, slot, 8);
            NEXT();
        }
        vlcell v;
        v.r = 0;
        if (code == VLTY_BOOL)
            v.i = (int32_t)(signed char)*slot;
        else if (code == VLTY_STRING || arr_isobjcode(code))
            v.p = vlrefget(slot);
        else if (code == VLTY_REAL) /* fixed sizes: no block copy */
            memcpy(&v, slot, 8);
        else
            memcpy(&v, slot, 4);
        copy_cell(top, &v);
        NEXT();
    }
    int store = (int)(ip[1] & 0xFF);
    static const uint8_t store_code[4] = {VLTY_BOOL, VLTY_INT, VLTY_STRING, VLTY_REAL};
    if (store < VLOP_STOREB || store > VLOP_STORED || store_code[store - VLOP_STOREB] != code ||
        top - ctx->base < 2 || (code == VLTY_STRING && !storable_ref(top[-1].p))) {
        top->r = 0;
        top->p = slot;
        NEXT();
    }
    ip++;
    write_entry(ctx, slot, code, top - 1);
    top -= 2;
    NEXT();
}

    /* The integer `mod' (inline function 13) with a divisor other than 0
     * and -1; every other inline function takes the general step. */
op_inline:
    if (PARAM() != 13 || top - ctx->base < 2 || top->i == 0 || top->i == -1)
        goto op_slow;
    set_int(top - 1, top[-1].i % top->i);
    top--;
    NEXT();

op_not:
    if (top <= ctx->base)
        goto op_slow;
    set_int(top, top->i ^ 1);
    NEXT();
    /* `n += 1' of a global: the store follows without a dispatch */
op_inc: {
    int32_t r;
    if (top <= ctx->base || __builtin_add_overflow(top->i, 1, &r))
        goto op_slow;
    set_int(top, r);
    goto int_result;
}
op_dec: INTOP(__builtin_sub_overflow, top->i, 1, set_int(top, r), 0, 1);
    /* The closing of a range loop below a constant bound, INCL n; PUSHLI n;
     * PUSHI c; LEI; JNZ top, is one step: the same increment (an overflow
     * takes the general step), test, jump and stop poll, the jump being
     * the instruction executed. held: reached from the store of a global
     * integer (int_stored), then a body of one statement on that global
     * runs as held_loop. */
#define INCL_STEP(held)                                                                            \
    do {                                                                                           \
        int n = PARAM();                                                                           \
        int32_t r;                                                                                 \
        if (__builtin_add_overflow(fp[n].i, 1, &r))                                                \
            goto op_slow;                                                                          \
        fp[n].i = r;                                                                               \
        if (ip[1] != vlop_word(VLOP_PUSHLI, VLK_NONE, n) ||                                        \
            ip[2] != vlop_word(VLOP_PUSHI, VLK_IMM, 0) || ip[4] != vlop_word(VLOP_LEI, VLK_NONE, 0) || \
            ip[5] != vlop_word(VLOP_JNZ, VLK_REF, 0))                                              \
            NEXT();                                                                                \
        cur = ip + 5;                                                                              \
        uint32_t target = ip[6];                                                                   \
        ip += 6;                                                                                   \
        if (r <= (int32_t)ip[-3]) {                                                                \
            ip = (uint32_t *)word_addr(target);                                                    \
            if (stop_requested(m))                                                                 \
                goto stop_at_jump;                                                                 \
            if (held) {                                                                            \
                if (cur != R->held_refused) {                                                      \
                    held_nops = held_body(ip + 1, cur - 5, held_gw, held_ops);                     \
                    if (held_nops >= 0)                                                            \
                        goto held_loop;                                                            \
                    R->held_refused = cur;                                                         \
                }                                                                                  \
                HELD_NEXT();                                                                       \
            }                                                                                      \
            NEXT();                                                                                \
        }                                                                                          \
        if (stop_requested(m))                                                                     \
            goto stop_at_jump;                                                                     \
        NEXT();                                                                                    \
    } while (0)

op_incl:
    INCL_STEP(0);
incl_held:
    INCL_STEP(1);
#undef INCL_STEP

    /* The passes of a range loop whose body is one statement on a global
     * integer (held_body; `forall(i in 1..n) s := (s + i) mod c'), with
     * the global's value held: each pass its operations (held_ops), the
     * store, the step of the index, the test and the stop poll of the
     * closing jump, as the instructions do them. An operation that
     * int_fold refuses (an overflow, a divisor 0 or -1) leaves the pass
     * to the instructions from its start, which report it; an overflow of
     * the step leaves it to the general step (held_passes). ip: the word
     * before the body, cur: the closing jump, held_r: the global's value. */
held_loop: {
    uint32_t *step = cur - 5;
    switch (held_passes(held_ops, held_nops, fp, (int)(step[0] >> 16), (int32_t)step[3],
                        word_addr(held_gw), held_r, m)) {
    case HELD_REFUSED:
        NEXT(); /* the global still holds the value before the pass */
    case HELD_OVERFLOW:
        ip = step;
        goto op_slow;
    case HELD_DONE:
        ip = cur + 1;
        if (stop_requested(m))
            goto stop_at_jump;
        NEXT();
    default: /* HELD_STOP */
        goto stop_at_jump;
    }
}
op_decl: INTOP(__builtin_sub_overflow, fp[PARAM()].i, 1, set_int(fp + PARAM(), r), 0, 0);
#undef INTOP

    /* Globals: the operand is the address of the value (these two are
     * placed last, so that the handlers before them keep their places). */
    /* A global integer with a local as the right operand of an integer
     * operation (`s + i'), or incremented or decremented (`n += 1'): both
     * at once when int_fold does it; then what follows the result. */
op_pushgi: {
    if (top >= limit)
        goto op_slow;
    int32_t r;
    memcpy(&r, word_addr(ip[1]), 4);
    if (0) {
pushgi_held: /* the global's value held; ip at the push, top below its cell */
        r = held_r;
    }
    top++;
    ip++;
    uint32_t nw = ip[1];
    if ((nw & 0xFFFF) == VLOP_PUSHLI) {
        if (int_fold(ip[2], r, fp[nw >> 16].i, &r))
            ip += 2;
    } else if (nw == VLOP_INC || nw == VLOP_DEC) {
        if (int_fold(nw == VLOP_INC ? VLOP_ADDI : VLOP_SUBI, r, 1, &r))
            ip++;
    }
    INT_TAIL(r);
    /* The value stored to the global of the store's operand at ip: a jump
     * or the closing of a range loop right after it keeps it held. */
int_stored:
    held_r = r;
    held_gw = *ip;
    nw = ip[1];
    if (nw == vlop_word(VLOP_JMP, VLK_REF, 0)) {
        ip++;
        goto jmp_held;
    }
    if ((nw & 0xFFFF) == VLOP_INCL) {
        w = nw;
        ip++;
        goto incl_held;
    }
    NEXT();
}

    /* A global real: what follows it (REAL_TAIL) with its value held. */
op_pushg8: {
    if (top >= limit)
        goto op_slow;
    double d;
    memcpy(&d, word_addr(ip[1]), 8);
    top++;
    ip++;
    if (ip[1] == vlop_word(VLOP_PUSHGD, VLK_REF, 0) && top < limit) {
        /* a second global real (`y + x / 3.0'): the first is written to
         * its cell and held as the value under the second */
        double under = d;
        memcpy(top, &under, 8);
        memcpy(&d, word_addr(ip[2]), 8);
        top++;
        ip += 2;
        REAL_TAIL(d, under, 1);
    }
    REAL_TAIL(d, top[-1].r, top - ctx->base >= 2);
}

#undef REAL_TAIL
#undef HELD_NEXT
#undef INT_TAIL
#undef PARAM
#undef NEXT
#undef RELOAD
#undef SYNC
}

/* ---- Entry points ------------------------------------------------------------------ */

int run_bytecode(TRNMcontext *ctx, uint32_t *code, vlcell *cells, int toplevel)
{
    vlcell *savetop = ctx->top, *savebase = ctx->base, *savelimit = ctx->limit;
    vlrun R;
    memset(&R, 0, sizeof R);
    R.ctx = ctx;
    R.model = ctx->model;
    R.toplevel = toplevel;

    int nargs = code && vlop_issubhdr(code[0]) ? (int)(code[2] & 0xFF) : 0;
    vlcell block[GUARD_CELLS + STACK_CELLS];
    memset(block, 0, (GUARD_CELLS + 1) * sizeof(vlcell));
    vlcell *store = block + GUARD_CELLS;
    R.ncells = STACK_CELLS;
    /* Arguments beyond what the fresh block holds get a larger block. */
    if (nargs + 3 > STACK_CELLS) {
        R.ncells = nargs + 3 + 8;
        R.heap = (vlcell *)calloc((size_t)(R.ncells + GUARD_CELLS), sizeof(vlcell));
        if (!R.heap)
            vlerror(ctx, VLE_NOMEM);
        store = R.heap + GUARD_CELLS;
    }
    ctx->base = store;
    ctx->limit = store + R.ncells - 2;
    if (nargs)
        memcpy(store + 1, cells, (size_t)nargs * sizeof(vlcell));
    ctx->top = store + nargs;
    ctx->lndx = -1;

    /* Start-up program: call the subroutine, then end. The loop starts
     * after the word it last fetched, here a no-operation in front. */
    uint32_t prog[4] = {VLOP_NOP, vlop_word(VLOP_CALL, VLK_REF, 0), vlrefenc(code), VLOP_END};
    R.ip = prog;
    int st = execute(&R);

    cells[0] = *ctx->top;
    free(R.heap);
    ctx->top = savetop;
    ctx->base = savebase;
    ctx->limit = savelimit;
    return st == VLST_END ? 0 : st;
}

static int run_bytecode_seam(TRNMcontext *ctx, uint32_t *code, vlcell *cells, int toplevel)
{
    return run_bytecode(ctx, code, cells, toplevel);
}

static int builtin_seam(TRNMcontext *ctx, int code)
{
    if (code < 0 || code >= VL_NBUILTINS || !vlbuiltins[code])
        return VLST_UNKNOWN_INSTR;
    return vlbuiltins[code](ctx);
}

static const vlinterpops interp_ops = {run_bytecode_seam, builtin_seam};

const vlinterpops *vlinterp_default(void) { return &interp_ops; }

__attribute__((constructor)) static void install_interp(void)
{
    vlsetinterp(&interp_ops);
}
