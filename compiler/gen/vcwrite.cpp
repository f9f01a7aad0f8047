/*
 * write and writeln: each argument is printed by one call of the runtime's
 * formatted output (built-in 113: the format on top, then the value), so
 * that the arguments are evaluated from left to right; constant texts are
 * merged into the format of the next value, with '%' doubled. A width
 * (`x:8') and a precision (`x:8:2') become part of the conversion when
 * they are constants; otherwise the value is first turned into a text of
 * that width by the string built-ins. A real without a precision is
 * printed with the run's real format ("%r", or its text padded when a
 * width is given); sets, lists and arrays in their text forms (%S, %L,
 * %A).
 *
 * fwrite and fwriteln take the same arguments after the stream number,
 * which is evaluated once into a temporary; each print then goes to that
 * stream through built-in 172 (the number on top, then as 113).
 */
#include <stdio.h>
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static void add_literal(std::string *fmt, const std::string &s)
{
    for (char c : s) {
        if (c == '%')
            *fmt += '%';
        *fmt += c;
    }
}

/* The statement being compiled: the format waiting for its value and
 * the slot of the stream number (-1: the current output stream). */
struct writer {
    std::string fmt;
    int fid = -1;
};

static void print(vcgen *g, writer *wr)
{
    vc_pushstr(g, wr->fmt.c_str());
    if (wr->fid >= 0) {
        vc_pushslot(g, VT_INT, wr->fid);
        vc_op(g, VLOP_BUILTIN, 172);
    } else {
        vc_op(g, VLOP_BUILTIN, 113);
    }
    wr->fmt.clear();
}

/* A conversion with constant width and precision (prec < 0: none). */
static std::string conversion(int type, int width, int haswidth, int prec)
{
    char buf[64];
    char w[16] = "";
    if (haswidth && width != 0)
        snprintf(w, sizeof w, "%d", width);
    switch (type) {
    case VT_INT: snprintf(buf, sizeof buf, "%%%sd", w); break;
    case VT_BOOL: snprintf(buf, sizeof buf, "%%%sb", w); break;
    case VT_STR: snprintf(buf, sizeof buf, "%%%ss", w); break;
    default:
        if (prec >= 0)
            snprintf(buf, sizeof buf, "%%%s.%df", w, prec);
        else if (w[0])
            snprintf(buf, sizeof buf, "%%%ss", w); /* the real's text, padded */
        else
            snprintf(buf, sizeof buf, "%%r");
    }
    return buf;
}

static int int_const(vcgen *g, const vf_node *e, int *v)
{
    vcconst c;
    if (!e || !vc_fold(g, e, &c) || c.type != VT_INT)
        return 0;
    *v = c.i;
    return 1;
}

static int check_int(vcgen *g, const vf_node *e)
{
    int t = vc_typeof(g, e);
    if (t == VT_INT)
        return 1;
    if (t != VT_ERR)
        vc_error(g, e, VC_E_INT_EXPECTED);
    else
        vc_expr(g, e);
    return 0;
}

/* Width or precision not constant: the value becomes a text first. */
static void dynamic_arg(vcgen *g, const vf_node *v, int type, const vf_node *wn,
                        const vf_node *pn, writer *wr)
{
    if (type == VT_REAL && pn) {
        const vf_node *args[3] = {v, wn, pn};
        int types[3] = {VT_REAL, VT_INT, VT_INT};
        vc_args_firstontop(g, args, types, 3);
        vc_op(g, VLOP_BUILTIN, 100);
    } else {
        vc_exprto(g, wn, VT_INT);
        vc_expr(g, v);
        if (type == VT_INT)
            vc_op(g, VLOP_BUILTIN, 93);
        else if (type == VT_REAL)
            vc_op(g, VLOP_BUILTIN, 94);
        else if (type == VT_BOOL)
            vc_op(g, VLOP_BUILTIN, 95);
        vc_op(g, VLOP_BUILTIN, 97);
    }
    wr->fmt += "%s";
    print(g, wr);
}

/* A set or list prints in its text form ("{...}", "a..b", "[...]"); the
 * conversion reads the value without taking it, so a temporary is
 * released afterwards. */
static void write_coll(vcgen *g, const vf_node *v, const vf_node *wn, writer *wr)
{
    if (wn) {
        vc_error(g, wn, VC_E_UNSUPPORTED, "Widths of sets and lists");
        return;
    }
    int mark = vc_slotmark(g);
    vchold h;
    if (vc_collhold(g, v, VT_NONE, &h) == VT_ERR)
        return;
    vc_collpush(g, &h);
    wr->fmt += vc_isset(h.type) ? "%S" : "%L";
    print(g, wr);
    vc_collfree(g, &h);
    vc_slotrelease(g, mark);
}

/* An array prints its existing entries (%A); arrays are named objects,
 * so the reference is pushed as it is and nothing is released. */
static void write_array(vcgen *g, const vf_node *v, const vf_node *wn, writer *wr)
{
    if (wn) {
        vc_error(g, wn, VC_E_UNSUPPORTED, "Widths of arrays");
        return;
    }
    vc_expr(g, v);
    wr->fmt += "%A";
    print(g, wr);
}

static void write_arg(vcgen *g, const vf_node *a, writer *wr)
{
    const vf_node *v = a->nkids > 0 ? a->kids[0] : nullptr;
    const vf_node *wn = a->nkids > 1 ? a->kids[1] : nullptr;
    const vf_node *pn = a->nkids > 2 ? a->kids[2] : nullptr;
    if (!v)
        return;
    vcconst c;
    if (!wn && vc_fold(g, v, &c) && c.type == VT_STR) {
        add_literal(&wr->fmt, c.s);
        return;
    }
    int type = vc_typeof(g, v);
    if (type == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    if (vc_iscoll(type) && !vc_islinobj(vc_elemtype(type))) {
        write_coll(g, v, wn, wr);
        return;
    }
    if ((type >= VT_MPVAR && type <= VT_LINEXP) || vc_iscoll(type) ||
        (vc_isarr(type) && vc_islinobj(vc_elemtype(type)))) {
        /* no text form is defined for variables and constraints */
        vc_error(g, v, VC_E_UNSUPPORTED, "Writing decision variables and constraints");
        return;
    }
    if (vc_isarr(type)) {
        write_array(g, v, wn, wr);
        return;
    }
    if (vc_isuser(type)) {
        vc_objwrite(g, v, wn, &wr->fmt, wr->fid); /* records and module objects */
        return;
    }
    if ((wn && !check_int(g, wn)) || (pn && !check_int(g, pn)))
        return;
    if (pn && type != VT_REAL && type != VT_INT) {
        vc_error(g, pn, VC_E_VALUE_TYPE, "real");
        return;
    }
    if (pn && type == VT_INT)
        type = VT_REAL;
    int width = 0, prec = -1;
    if ((wn && !int_const(g, wn, &width)) || (pn && !int_const(g, pn, &prec))) {
        dynamic_arg(g, v, type, wn, pn, wr);
        return;
    }
    if (pn) {
        /* the precision's sign is ignored, as built-in 100 does */
        prec = prec < 0 ? (prec < -100 ? 100 : -prec) : (prec > 100 ? 100 : prec);
    }
    vc_exprto(g, v, type);
    if (type == VT_REAL && prec < 0 && wn && width != 0)
        vc_op(g, VLOP_BUILTIN, 94);
    wr->fmt += conversion(type, width, wn != nullptr, prec);
    print(g, wr);
}

/* The stream number of fwrite/fwriteln into a temporary: 0 after a message. */
static int stream_number(vcgen *g, const vf_node *s, writer *wr)
{
    const vf_node *a = s->nkids > 0 ? s->kids[0] : nullptr;
    if (!a || a->kind != N_WARG || a->nkids < 1) {
        vc_error(g, s, VC_E_NARGS, s->text);
        return 0;
    }
    if (a->nkids > 1) {
        vc_error(g, a->kids[1], VC_E_VALUE_TYPE, "integer");
        return 0;
    }
    int t = vc_typeof(g, a->kids[0]);
    if (t != VT_INT) {
        if (t == VT_ERR)
            vc_expr(g, a->kids[0]);
        else
            vc_error(g, a->kids[0], VC_E_VALUE_TYPE, "integer");
        return 0;
    }
    wr->fid = vc_newslot(g, a);
    vc_expr(g, a->kids[0]);
    vc_popslot(g, VT_INT, wr->fid);
    return 1;
}

void vc_write(vcgen *g, const vf_node *s)
{
    writer wr;
    int tostream = s->text[0] == 'f', first = 0;
    int mark = vc_slotmark(g);
    if (tostream) {
        if (!stream_number(g, s, &wr))
            return vc_slotrelease(g, mark);
        first = 1;
    }
    for (int k = first; k < s->nkids; k++)
        if (s->kids[k] && s->kids[k]->kind == N_WARG)
            write_arg(g, s->kids[k], &wr);
    if (strcmp(s->text + tostream, "writeln") == 0)
        wr.fmt += "\n";
    if (!wr.fmt.empty())
        print(g, &wr);
    vc_slotrelease(g, mark);
}
