/*
 * Instruction buffers: each subroutine collects its instructions on its
 * own while the source is walked (subroutine definitions and the main
 * program's statements interleave in a source), with symbolic labels and
 * calls by function number. vc_flush lays the functions out, the main
 * program first at code offset 0, resolves jumps (their operand is the
 * word before the target) and calls, numbers the statement starts in code
 * order and hands every instruction to the BIM writer.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static void add(vcgen *g, int kind, uint32_t word, uint32_t opnd, double real = 0)
{
    vcins i;
    i.kind = kind;
    i.word = word;
    i.opnd = opnd;
    i.real = real;
    g->funcs[g->cur].code.push_back(i);
}

int vc_newfunc(vcgen *g, const std::string &name, int nargs)
{
    vcfunc f;
    f.name = name;
    f.nargs = nargs;
    f.nslots = nargs;
    f.top = nargs;
    g->funcs.push_back(f);
    int k = (int)g->funcs.size() - 1;
    int save = g->cur;
    g->cur = k;
    add(g, IK_HDR, 0, 0);
    g->cur = save;
    return k;
}

/* `PUSHI 1' right before an integer addition or subtraction becomes the
 * increment or decrement of the top cell: the same value and the same
 * overflow report, one instruction less. */
static int step_by_one(vcgen *g, int opcode)
{
    std::vector<vcins> &code = g->funcs[g->cur].code;
    if ((opcode != VLOP_ADDI && opcode != VLOP_SUBI) || code.empty())
        return 0;
    vcins &last = code.back();
    if (last.kind != IK_IMM || (last.word & 0xFF) != VLOP_PUSHI || last.opnd != 1)
        return 0;
    last.kind = IK_OP;
    last.word = vlop_word(opcode == VLOP_ADDI ? VLOP_INC : VLOP_DEC, 0, 0);
    last.opnd = 0;
    return 1;
}

void vc_op(vcgen *g, int opcode, int param)
{
    if (step_by_one(g, opcode))
        return;
    add(g, IK_OP, vlop_word(opcode, 0, param), 0);
}

void vc_opref(vcgen *g, int opcode, uint32_t ref)
{
    add(g, IK_REF, vlop_word(opcode, 0, 0), ref);
}

void vc_opimm(vcgen *g, int opcode, int32_t v)
{
    add(g, IK_IMM, vlop_word(opcode, 0, 0), (uint32_t)v);
}

void vc_opreal(vcgen *g, int opcode, double v)
{
    add(g, IK_REAL, vlop_word(opcode, 0, 0), 0, v);
}

void vc_pushstr(vcgen *g, const char *s)
{
    /* The empty string is the null reference. */
    vc_opref(g, VLOP_PUSHR, s && *s ? bimw_text(g->w, s) : 0);
}

int vc_label(vcgen *g)
{
    g->labels.push_back(-1);
    return (int)g->labels.size() - 1;
}

void vc_place(vcgen *g, int label)
{
    g->labels[label] = (int)g->funcs[g->cur].code.size();
    add(g, IK_LABEL, 0, (uint32_t)label);
}

void vc_jump(vcgen *g, int opcode, int label)
{
    add(g, IK_JUMP, vlop_word(opcode, 0, 0), (uint32_t)label);
}

void vc_call(vcgen *g, int func)
{
    add(g, IK_CALL, vlop_word(VLOP_CALL, 0, 0), (uint32_t)func);
}

void vc_line(vcgen *g, const vf_node *at)
{
    if (!at)
        return;
    uint32_t w = ((uint32_t)at->line & 0xFFFFFFu) | ((uint32_t)(at->file & 0xFF) << 24);
    add(g, IK_LINE, 0, w);
}

/* Texts, sets and lists are references. */
static int is_ref(int type)
{
    return vc_isref(type);
}

void vc_pushslot(vcgen *g, int type, int slot)
{
    vc_op(g, type == VT_REAL ? VLOP_PUSHLD : is_ref(type) ? VLOP_PUSHLR : VLOP_PUSHLI, slot);
}

void vc_popslot(vcgen *g, int type, int slot)
{
    vc_op(g, type == VT_REAL ? VLOP_POPLD : is_ref(type) ? VLOP_POPLR : VLOP_POPLI, slot);
}

/* ---- Returns ------------------------------------------------------------------ */

static int marks_on(const vcgen *g)
{
    return g->o && g->o->debug && !g->o->secured;
}

static int no_code(const vcins &i)
{
    return i.kind == IK_LABEL || i.kind == IK_LINE || i.kind == IK_BLKOPEN ||
           i.kind == IK_BLKCLOSE || i.kind == IK_NONE;
}

static int is_op(const vcins &i, int opcode, int param)
{
    return i.kind == IK_OP && (int)(i.word & 0xFF) == opcode && (int)(i.word >> 16) == param;
}

/* The next instruction with code from k on (code.size() when none). */
static size_t next_code(const std::vector<vcins> &code, size_t k)
{
    while (k < code.size() && no_code(code[k]))
        k++;
    return k;
}

/* The slot-0 pop that matches the push of the function's end. */
static int pop_of(int push)
{
    return push == VLOP_PUSHLD ? VLOP_POPLD : push == VLOP_PUSHLR ? VLOP_POPLR : VLOP_POPLI;
}

/* A function ending with `PUSHL 0; RET' returns what its last statement
 * stores into slot 0 without the store and the reload: `POPL 0' followed
 * by a jump to that end, or by the end itself, becomes a return. The
 * value is the same cell (the frame and its slot 0 go with the return). */
void vc_shortreturns(vcgen *g)
{
    std::vector<vcins> &code = g->funcs[g->cur].code;
    size_t n = code.size();
    if (marks_on(g) || n < 3 || !is_op(code[n - 1], VLOP_RET, 0) || code[n - 2].kind != IK_OP)
        return;
    int push = (int)(code[n - 2].word & 0xFF);
    if ((push != VLOP_PUSHLI && push != VLOP_PUSHLR && push != VLOP_PUSHLD) ||
        (code[n - 2].word >> 16) != 0)
        return;
    /* the labels placed right before the end's push */
    std::vector<char> atend(g->labels.size(), 0);
    for (size_t k = n - 2; k-- > 0 && no_code(code[k]);)
        if (code[k].kind == IK_LABEL && code[k].opnd < atend.size())
            atend[code[k].opnd] = 1;
    vcins ret{IK_OP, vlop_word(VLOP_RET, 0, 0), 0, 0};
    for (size_t k = 0; k + 2 < n; k++) {
        if (!is_op(code[k], pop_of(push), 0))
            continue;
        size_t j = next_code(code, k + 1);
        if (j < n - 2 && code[j].kind == IK_JUMP && (code[j].word & 0xFF) == VLOP_JMP &&
            code[j].opnd < atend.size() && atend[code[j].opnd]) {
            code[k].kind = IK_NONE;
            code[j] = ret;
        } else if (j == n - 2) {
            code[k] = ret; /* other paths still reach the end's push */
        }
    }
}

/* ---- Layout ------------------------------------------------------------------ */

static int size_of(const vcgen *g, const vcins &i)
{
    switch (i.kind) {
    case IK_OP: return 1;
    case IK_REF: case IK_IMM: case IK_JUMP: case IK_CALL: case IK_MODFCT: return 2;
    case IK_REAL: case IK_HDR: return 3;
    case IK_LINE: return marks_on(g) ? 2 : 0;
    default: return 0;
    }
}

/* Word offsets of every function and label; line words and offsets of the
 * statement starts in code order. */
/* Line indices of the debug blocks: a block opened by a loop statement
 * opens at that statement's index (kept + 1), and holds the indices of the
 * statements between its start and its end. */
static void block_event(vcgen *g, const vcins &i, int *closed)
{
    vcblock &b = g->blocks[i.opnd];
    int n = (int)g->lifis.size();
    if (i.kind == IK_BLKOPEN) {
        b.open = b.bystmt && n > 0 ? n : 0;
        b.first = n;
    } else {
        b.last = n - 1;
        b.closed = (*closed)++;
    }
}

static void layout(vcgen *g, std::vector<uint32_t> &labelat)
{
    uint32_t at = 0;
    int closed = 0;
    labelat.assign(g->labels.size(), 0);
    g->funcoff.assign(g->funcs.size(), 0);
    g->lifis.clear();
    g->adrs.clear();
    for (size_t f = 0; f < g->funcs.size(); f++) {
        g->funcoff[f] = at * 4;
        for (const vcins &i : g->funcs[f].code) {
            if (i.kind == IK_LABEL)
                labelat[i.opnd] = at;
            if (i.kind == IK_LINE) {
                g->lifis.push_back(i.opnd);
                g->adrs.push_back(at);
            }
            if (i.kind == IK_BLKOPEN || i.kind == IK_BLKCLOSE)
                block_event(g, i, &closed);
            at += (uint32_t)size_of(g, i);
        }
    }
}

static void emit_one(vcgen *g, const vcfunc &f, const vcins &i,
                     const std::vector<uint32_t> &labelat, int *lndx)
{
    bimwriter *w = g->w;
    switch (i.kind) {
    case IK_OP: bimw_op(w, i.word); break;
    case IK_REF: bimw_opref(w, i.word, i.opnd); break;
    case IK_IMM: bimw_opimm(w, i.word, (int32_t)i.opnd); break;
    case IK_REAL: bimw_opreal(w, i.word, i.real); break;
    case IK_HDR: {
        uint32_t h[2] = {(uint32_t)f.nslots & 0xFFFu, (uint32_t)f.nargs & 0xFFu};
        bimw_opinline(w, 2, h, 8);
        break;
    }
    case IK_JUMP: bimw_opref(w, i.word, bim_coderef(labelat[i.opnd] * 4 - 4)); break;
    case IK_CALL: bimw_opref(w, i.word, bim_coderef(g->funcoff[i.opnd])); break;
    case IK_MODFCT:
        bimw_opref(w, i.word, g->mods[i.opnd >> 16]->pairs + 8u * (i.opnd & 0xFFFFu));
        break;
    case IK_LINE:
        if (marks_on(g))
            bimw_opimm(w, VLOP_LINE, *lndx);
        ++*lndx;
        break;
    default: break;
    }
}

void vc_flush(vcgen *g)
{
    std::vector<uint32_t> labelat;
    layout(g, labelat);
    int lndx = 0;
    for (const vcfunc &f : g->funcs)
        for (const vcins &i : f.code)
            emit_one(g, f, i, labelat, &lndx);
}
