/*
 * The loader's check of a model's code before it runs. A compiled file is
 * outside input: its digest proves nothing, since anyone can recompute it.
 * The interpreter trusts the structure of the code (it reads operands
 * without asking the parameter kind, jumps and calls without bounds, and
 * addresses local slots and global cells directly), so that structure is
 * verified here, once, on the raw words as read from the file:
 *
 * - every instruction has the operand words the interpreter reads for it,
 *   and its parameter kind says so (the loader's walk and the
 *   interpreter's then agree on where each instruction starts);
 * - every instruction of a subroutine (from its header, the main program's
 *   at offset 0, to the next header) names only local slots of that
 *   subroutine's frame; a subroutine ends with a return, an end or a jump,
 *   so that no run goes on into the next one or past the code;
 * - a jump lands on an instruction of its own subroutine, a call on a
 *   subroutine header;
 * - global reads and writes name cells inside the data or global data
 *   area, with room for the value; writes never reach the code, and a
 *   module function's pair lies in the global data area, which the file
 *   cannot fill with addresses of its own choosing;
 * - a reference pushed as an immediate is null: any other reference
 *   operand is relocated into the model's areas by the loader.
 *
 * The map of instruction starts and subroutine headers is kept until the
 * symbol table has been read, whose subroutine entries must name an
 * instruction of the code: a header, or any other instruction, which a
 * call refuses when run (it is no header), but never an operand word or
 * other memory that could pass for one.
 * What cannot be known before the run (the values on the stack) is checked
 * where it is used.
 */
#include <stdlib.h>
#include <string.h>

#include "vlloader.h"
#include "vlmsg.h"
#include "vlopcodes.h"

enum { MAP_INSTR = 1, MAP_HEADER = 2 };

/* What the interpreter reads after the instruction word of an opcode. */
enum operand {
    OPD_NONE,  /* nothing */
    OPD_IMM,   /* one immediate word (kind 2) */
    OPD_REF,   /* one reference word (kind 1) */
    OPD_VALUE, /* one word, immediate or reference (kind 1 or 2) */
    OPD_REAL,  /* two words (kind 3) */
    OPD_SKIP,  /* n inline words (kind 0) */
    OPD_FIELD, /* a record-field operation: one word whatever its bits */
    OPD_ANY    /* unknown opcode: refused by the interpreter when run */
};

static enum operand operand_of(int op)
{
    switch (op) {
    case VLOP_LINE:
        return OPD_IMM;
    case 4: case 5: case 6: case 7:
    case VLOP_JMP: case VLOP_JNZ: case VLOP_JZ: case VLOP_MODFCT:
    case VLOP_PUSHGI: case VLOP_PUSHGR: case VLOP_PUSHGD:
    case VLOP_POPGI: case VLOP_POPGR: case VLOP_POPGD:
        return OPD_REF;
    case VLOP_PUSHI: case VLOP_PUSHR:
        return OPD_VALUE;
    case VLOP_PUSHD:
        return OPD_REAL;
    case 172: case 173: case 174: case 175:
        return OPD_SKIP;
    default:
        break;
    }
    if (op >= 56 && op <= 63)
        return OPD_FIELD;
    if (op == 13 || op == 14 || op == 15 || op == 17 || op == 18 || op == 19 || op == 21 ||
        op == 22 || op == 23 || op == 29 || op == 30 || op == 31)
        return OPD_ANY; /* no instruction: unknown at run time */
    return OPD_NONE;
}

static int kind_fits(enum operand o, uint32_t w)
{
    uint32_t k = w & BIMPK_MASK;
    switch (o) {
    case OPD_NONE: case OPD_SKIP: return k == BIMPK_NONE;
    case OPD_IMM: return k == BIMPK_IMM;
    case OPD_REF: return k == BIMPK_REF;
    case OPD_VALUE: return k == BIMPK_REF || k == BIMPK_IMM;
    case OPD_REAL: return k == BIMPK_REAL;
    default: return 1;
    }
}

/* Opcodes that name local slot n (the parameter). */
static int names_local(int op)
{
    switch (op) {
    case VLOP_LOCADDR: case VLOP_PUSHLI: case VLOP_PUSHLR: case VLOP_PUSHLD:
    case VLOP_POPLI: case VLOP_POPLR: case VLOP_POPLD: case VLOP_INCL: case VLOP_DECL:
        return 1;
    default:
        return 0;
    }
}

/* The area and offset of a raw reference word; -1 for null or invalid. */
static int ref_area(const vlreflimits *lim, uint32_t w, uint32_t *off, uint32_t *size)
{
    uint32_t part2 = w & BIMREF_PART2;
    *off = w & ~BIMREF_TAGMASK;
    switch (w & BIMREF_TAGMASK) {
    case BIMREF_TEXT:
        if (w == 0)
            return -1;
        *off = (w >> 2) - 1;
        *size = lim->textsize;
        break;
    case BIMREF_DATA:
        if (part2)
            *off = lim->datapart2 + (w & BIMREF_PART2OFF);
        *size = lim->datasize;
        break;
    case BIMREF_CODE:
        if (part2)
            return -1;
        *size = lim->codesize;
        break;
    default:
        if (part2)
            *off = lim->globpart2 + (w & BIMREF_PART2OFF);
        *size = lim->globsize;
        break;
    }
    return *off < *size ? (int)(w & BIMREF_TAGMASK) : -1;
}

/* Room for width bytes at a data or global reference (writes: not text). */
static int global_cell_ok(const vlreflimits *lim, uint32_t w, uint32_t width, int write)
{
    uint32_t off, size;
    int area = ref_area(lim, w, &off, &size);
    if (area == BIMREF_CODE || area < 0 || (write && area == BIMREF_TEXT))
        return 0;
    return off % 4 == 0 && width <= size - off;
}

static uint32_t value_width(int op) { return (op & 3) == 3 ? 8 : 4; }

/* A code reference to word index *word; 0 when it is not one. */
static int code_word(const vlreflimits *lim, uint32_t w, uint32_t *word)
{
    uint32_t off, size;
    if (ref_area(lim, w, &off, &size) != BIMREF_CODE || off % 4)
        return 0;
    *word = off / 4;
    return 1;
}

/* First pass: instruction starts and headers. -1 when the walk does not
 * end exactly at the end of the code. */
static int map_code(const uint32_t *c, uint32_t n, unsigned char *map)
{
    for (uint32_t i = 0; i < n;) {
        uint32_t len = bim_instrlen(c[i]);
        if (len > n - i)
            return -1;
        map[i] = MAP_INSTR;
        if (vlop_issubhdr(c[i])) {
            if ((c[i + 2] & ~0xFFu) != 0)
                return -1;
            map[i] |= MAP_HEADER;
        }
        i += len;
    }
    return 0;
}

/* The subroutine around each instruction: start word and slot count. */
typedef struct subrange {
    uint32_t start, end; /* header word, first word after the subroutine */
    uint32_t nslots;     /* local slots 0..nslots-1 */
} subrange;

static void sub_at(const uint32_t *c, uint32_t n, const unsigned char *map, uint32_t h,
                   subrange *s)
{
    uint32_t nlocals = c[h + 1] & 0xFFF, nargs = c[h + 2] & 0xFF;
    s->start = h;
    s->nslots = (nlocals > nargs ? nlocals : nargs) + 1;
    s->end = h + VLOP_SUBHDR_WORDS;
    while (s->end < n && !(map[s->end] & MAP_HEADER))
        s->end++;
}

/* One instruction at word i of subroutine s: 0 when it may run. */
static int check_instr(const vlreflimits *lim, const uint32_t *c, const unsigned char *map,
                       uint32_t i, const subrange *s)
{
    uint32_t w = c[i];
    int op = (int)(w & BIMOP_MASK);
    enum operand o = operand_of(op);
    if (!kind_fits(o, w))
        return -1;
    if (names_local(op) && BIM_PARAM(w) >= s->nslots)
        return -1;
    uint32_t t;
    switch (op) {
    case VLOP_JMP: case VLOP_JNZ: case VLOP_JZ:
        /* the operand is the word before the target */
        return code_word(lim, c[i + 1], &t) && t + 1 > s->start + 2 && t + 1 < s->end &&
                       (map[t + 1] & MAP_INSTR)
                   ? 0
                   : -1;
    case 4: case 5: case 6: case 7:
        if (c[i + 1] == BIMREF_PKGNULL && lim->package)
            return 0; /* a package's null call: refused when run */
        return code_word(lim, c[i + 1], &t) && (map[t] & MAP_HEADER) ? 0 : -1;
    case VLOP_PUSHGI: case VLOP_PUSHGR: case VLOP_PUSHGD:
        return global_cell_ok(lim, c[i + 1], value_width(op), 0) ? 0 : -1;
    case VLOP_POPGI: case VLOP_POPGR: case VLOP_POPGD:
        return global_cell_ok(lim, c[i + 1], value_width(op), 1) ? 0 : -1;
    case VLOP_PUSHR:
        /* A reference comes from a reference operand the loader relocates
         * into the model's areas; an immediate one can only be null. */
        return (w & BIMPK_MASK) == BIMPK_IMM && c[i + 1] != 0 ? -1 : 0;
    case VLOP_MODFCT:
        /* {function, context}: global cells, zeroed at every reset and
         * filled by the binding, never words of the file */
        return (c[i + 1] & BIMREF_TAGMASK) == BIMREF_GLOBAL &&
                       global_cell_ok(lim, c[i + 1], 8, 1)
                   ? 0
                   : -1;
    default:
        return 0;
    }
}

/* The last instruction of a subroutine must not run on into the next one
 * or past the code: a return, the end, or a jump. */
static int ends_subroutine(uint32_t w)
{
    int op = (int)(w & BIMOP_MASK);
    return (op >= 8 && op <= 11) || op == VLOP_END || op == VLOP_JMP;
}

int vlload_checkcode(vlload *ld)
{
    const uint32_t *c = (const uint32_t *)ld->lim.code;
    uint32_t n = ld->lim.codesize / 4;
    if (n == 0)
        return 0;
    unsigned char *map = (unsigned char *)calloc(n, 1);
    if (!map)
        return -1;
    ld->codemap = map;
    if (map_code(c, n, map))
        return -1;
    /* Words before the first header belong to no subroutine: nothing can
     * reach them (calls and entries name headers, jumps stay inside their
     * subroutine), so they are not checked. */
    subrange s = {0, 0, 0};
    int in_sub = 0;
    uint32_t last = 0; /* the last instruction seen */
    for (uint32_t i = 0; i < n; i++) {
        if (!(map[i] & MAP_INSTR))
            continue;
        if (map[i] & MAP_HEADER) {
            if (in_sub && !ends_subroutine(c[last]))
                return -1;
            sub_at(c, n, map, i, &s);
            in_sub = 1;
        } else if (in_sub && check_instr(&ld->lim, c, map, i, &s)) {
            return -1;
        }
        last = i;
    }
    return !in_sub || ends_subroutine(c[last]) ? 0 : -1;
}

int vlload_isentry(const vlload *ld, const void *addr)
{
    const char *p = (const char *)addr;
    if (!ld->codemap || p < ld->lim.code || p >= ld->lim.code + ld->lim.codesize)
        return 0;
    uint32_t off = (uint32_t)(p - ld->lim.code);
    return off % 4 == 0 && (ld->codemap[off / 4] & MAP_INSTR);
}

void vlload_dropcodemap(vlload *ld)
{
    free(ld->codemap);
    ld->codemap = nullptr;
}
