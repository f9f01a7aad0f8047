/*
 * vlqen: the stand-alone drawing module. Inside the IDE a model's user
 * graphs are drawn by the IDE's own module of this name; elsewhere (the
 * `vorla` command, the self-running runner, other hosts) this module takes
 * its place so that models that draw load and run unchanged. It publishes
 * the same constants and functions; every drawing function only takes its
 * arguments off the evaluation stack, and QEN_RGB computes a colour as the
 * IDE does. The module links nothing of the system: it reaches the runtime
 * only through the native-interface table, and only to print the one
 * message of QEN_RGB.
 */
#include "trnm_ni.h"
#include "vlqen_msgs.h"

#define VLQEN_NIVERSION 5014
#define VLQEN_VERSION 1024016 /* 1.24.16 */

static const TRNMnitable *vlqen_ni;

/* Drawing functions share one implementation per number of arguments:
 * the arguments are removed and nothing is drawn. */
template <int N> static int drop_args(TRNMcontext *ctx, void *)
{
    TRNM_TOP(ctx) -= N;
    return TRNM_RT_OK;
}

/* QENaddplot(title, colour): no plot exists outside the IDE: 0. */
static int qen_addplot(TRNMcontext *ctx, void *)
{
    TRNM_TOP(ctx) -= 2;
    TRNM_PUSH_INT(ctx, 0);
    return TRNM_RT_OK;
}

/* QEN_RGB(red, green, blue), red on top: red + 256 green + 65536 blue when
 * every component lies in 0..255 (compared unsigned, so a negative one is
 * out of range), else black after a message. */
static int qen_rgb(TRNMcontext *ctx, void *)
{
    unsigned red = (unsigned)TRNM_POP_INT(ctx);
    unsigned green = (unsigned)TRNM_POP_INT(ctx);
    unsigned blue = (unsigned)TRNM_POP_INT(ctx);
    int colour = 0;
    if (red <= 255 && green <= 255 && blue <= 255)
        colour = (int)(red + 256 * green + 65536 * blue);
    else if (vlqen_ni)
        vlqen_ni->dispmsg(ctx, "%s",
                          QENMSG_R_G_B);
    TRNM_PUSH_INT(ctx, colour);
    return TRNM_RT_OK;
}

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("QEN_MAXPLOTS", 20),      TRNM_CST_INT("QEN_BLACK", 0),
    TRNM_CST_INT("QEN_RED", 255),          TRNM_CST_INT("QEN_GREEN", 65280),
    TRNM_CST_INT("QEN_BLUE", 16711680),    TRNM_CST_INT("QEN_YELLOW", 65535),
    TRNM_CST_INT("QEN_MAGENTA", 16711935), TRNM_CST_INT("QEN_CYAN", 16776960),
    TRNM_CST_INT("QEN_WHITE", 16777215),
};

static TRNMdsofct fcts[] = {
    {"QENpause", 1000, TRNM_TYP_NOT, 1, "s", drop_args<1>},
    {"QENzoom", 1001, TRNM_TYP_NOT, 4, "rrrr", drop_args<4>},
    {"QENdrawpoint", 1002, TRNM_TYP_NOT, 3, "irr", drop_args<3>},
    {"QENdrawarrow", 1003, TRNM_TYP_NOT, 5, "irrrr", drop_args<5>},
    {"QENdrawlabel", 1004, TRNM_TYP_NOT, 4, "irrs", drop_args<4>},
    {"QENdrawline", 1005, TRNM_TYP_NOT, 5, "irrrr", drop_args<5>},
    {"QEN_RGB", 1006, TRNM_TYP_INT, 3, "iii", qen_rgb},
    {"QENaddplot", 1007, TRNM_TYP_INT, 2, "si", qen_addplot},
    {"QENerase", 1011, TRNM_TYP_NOT, 0, "", drop_args<0>},
    {"QENdrawrectangle", 1020, TRNM_TYP_NOT, 5, "irrrr", drop_args<5>},
    {"QENdrawellipse", 1021, TRNM_TYP_NOT, 5, "irrrr", drop_args<5>},
};

static TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts,
    (int32_t)(sizeof fcts / sizeof fcts[0]), fcts, 0, nullptr, 0, nullptr,
};

DSO_INIT vlqen_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    vlqen_ni = nifct;
    *interver = VLQEN_NIVERSION;
    *libver = VLQEN_VERSION;
    *desc = &interf;
    return 0;
}
