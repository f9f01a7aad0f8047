/*
 * The frame of the XML module: the init entry `vlxml_init` with the
 * module's description (constants, functions sorted by code, the type
 * `xmldoc`, services), the control parameter `xml_keeputf`, the per-model
 * context made by the reset service (with the binding to vlsystem's text
 * type), and the module's messages, translated through the domain "vlxml"
 * and printed on the run's error stream.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlxml.h"

// The runtime's function table, set by vlxml_init and used by the module's sources for allocation,
// messages and interned words. It is null until then.
const TRNMnitable *vlxml_ni;
// The opened message catalogue. It may be null, in which case messages appear untranslated.
static msgdom *vlxml_dom;

/* ---- Messages --------------------------------------------------------------------- */

const char *xml_translate(const char *msg)
{
    return vlxml_dom ? TNLSgettext(vlxml_dom, msg) : msg;
}

void xml_msg(TRNMcontext *ctx, const char *fmt, ...)
{
    // The translated text is used as the format, so a translation must take the same arguments in
    // the same order and types as the original message.
    const char *f = xml_translate(fmt);
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Cuts a message longer than 1023 characters instead of overrunning the buffer.
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    // The finished text goes through "%s", so a percent sign that came in with an argument is not
    // read as a format again. Before the module is initialised there is no runtime to print
    // through, and stderr is used.
    if (vlxml_ni)
        vlxml_ni->dispmsg(ctx, "%s", buf);
    else
        fputs(buf, stderr);
}

int xml_nodoc(TRNMcontext *ctx)
{
    // Like xml_badnode and xml_nomem, prints its message and returns RC_ERR, so a library function
    // can report and fail in a single return statement.
    xml_msg(ctx, XMLMSG_XMLDOC_NOT_INITIALISED);
    return RC_ERR;
}

int xml_badnode(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_INVALID_NODE_NUMBER);
    return RC_ERR;
}

void xml_word_fault(const void *p)
{
    // Takes no run context and therefore writes straight to stderr, untranslated. It does not
    // return: the process ends with abort.
    fprintf(stderr, XMLMSG_INTERNAL_ERROR_ADDRESS, p);
    abort();
}

int xml_nomem(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_OUT_OF_MEMORY);
    return RC_ERR;
}

/* ---- Control parameter ------------------------------------------------------------- */

static int fx_getpar(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    // Reads the parameter number in place, because the same stack cell receives the result. On a
    // wrong number the cell is removed, so that no value is left behind by a failed call.
    int num = TRNM_TOP(ctx)->i;
    if (num != 0) {
        TRNM_TOP(ctx)--;
        xml_msg(ctx, XMLMSG_WRONG_CONTROL_PARAMETER);
        return RC_ERR;
    }
    // The parameter has no storage behind it and reads as true whatever was set before.
    TRNM_TOP(ctx)->i = TRNM_TRUE;
    return RC_OK;
}

static int fx_setpar(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    // Both arguments leave the stack before the number is checked, so the stack is balanced on
    // success and on failure. The value itself is discarded.
    int num = TRNM_POP_INT(ctx);
    TRNM_TOP(ctx)--;
    if (num != 0) {
        xml_msg(ctx, XMLMSG_WRONG_CONTROL_PARAMETER);
        return RC_ERR;
    }
    return RC_OK;
}

static int findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)
{
    (void)why;
    (void)ctx;
    (void)libctx;
    // The number returned here is the one that fx_getpar and fx_setpar get as their argument. With
    // a single parameter it is 0, and -1 says that the name is unknown.
    if (!name || strcmp(name, "xml_keeputf") != 0)
        return -1;
    // The caller may pass a null type when it just wants to know whether the name exists.
    if (type)
        *type = TRNM_TYP_BOOL | TRNM_CPAR_READ | TRNM_CPAR_WRITE;
    return 0;
}

static void *nextparam(void *ref, const char **name, const char **desc, int *type)
{
    (void)ref;
    (void)name;
    (void)desc;
    (void)type;
    // Null ends the enumeration at once, so xml_keeputf can be found by name through findparam but
    // is not listed.
    return nullptr;
}

/* ---- Description -------------------------------------------------------------------- */

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("XML_ELT", 0),          TRNM_CST_INT("XML_TXT", 1),
    TRNM_CST_INT("XML_CDATA", 2),        TRNM_CST_INT("XML_COM", 3),
    TRNM_CST_INT("XML_DATA", 4),         TRNM_CST_INT("XML_PINST", 5),
    TRNM_CST_INT("XML_ATTR", 6),         TRNM_CST_INT("XML_NEXT", -1),
    TRNM_CST_INT("XML_FIRST", -2),       TRNM_CST_INT("XML_LAST", -3),
    TRNM_CST_INT("XML_FIRSTCHILD", -4),  TRNM_CST_INT("XML_LASTCHILD", -5),
    TRNM_CST_INT("XML_AUTO", 0),         TRNM_CST_INT("XML_MANUAL", 2),
    TRNM_CST_INT("XML_NONE", 1),         TRNM_CST_INT("XML_FCT_DECL", 0),
    TRNM_CST_INT("XML_FCT_TXT", 1),      TRNM_CST_INT("XML_FCT_CDATA", 2),
    TRNM_CST_INT("XML_FCT_COM", 3),      TRNM_CST_INT("XML_FCT_DATA", 4),
    TRNM_CST_INT("XML_FCT_PINST", 5),    TRNM_CST_INT("XML_FCT_OPEN_ELT", 6),
    TRNM_CST_INT("XML_FCT_CLOSE_ELT", 7), TRNM_CST_INT("JSON_FCT_OPEN_OBJ", 0),
    TRNM_CST_INT("JSON_FCT_CLOSE_OBJ", 1), TRNM_CST_INT("JSON_FCT_OPEN_ARR", 2),
    TRNM_CST_INT("JSON_FCT_CLOSE_ARR", 3), TRNM_CST_INT("JSON_FCT_TEXT", 4),
    TRNM_CST_INT("JSON_FCT_NUM", 5),     TRNM_CST_INT("JSON_FCT_BOOL", 6),
    TRNM_CST_INT("JSON_FCT_NULL", 7),
};

// One-letter short forms of the result types, to keep the table below readable. They are undefined
// right after it, so they cannot clash with other names.
#define I TRNM_TYP_INT
#define R TRNM_TYP_REAL
#define S TRNM_TYP_STRING
#define B TRNM_TYP_BOOL
#define X TRNM_TYP_EXTN
#define N TRNM_TYP_NOT
// Overloads share a name and differ in code and argument string. An entry's argument string must
// agree with what its function takes off the stack: "|xmldoc|isb" is a document, an integer, a
// string and a boolean, and the document is on top. New entries must keep the codes ascending.
// Code 1030, getnode without a path, is served by fx_getfirstchild.
static TRNMdsofct fcts[] = {
    {"", 0, N, 1, "i", fx_getpar},
    {"", 1, N, 2, "i*", fx_setpar},
    {"xmlencode", 1000, X, 1, "text:|text|", fx_xmlencode},
    {"xmldecode", 1001, X, 1, "text:|text|", fx_xmldecode},
    {"getindentmode", 1003, I, 1, "|xmldoc|", fx_getindentmode},
    {"getindentskip", 1004, I, 1, "|xmldoc|", fx_getindentskip},
    {"getlinelen", 1005, I, 1, "|xmldoc|", fx_getlinelen},
    {"getvspace", 1006, I, 2, "|xmldoc|i", fx_getvspace},
    {"gethspace", 1007, I, 2, "|xmldoc|i", fx_gethspace},
    {"getxmlversion", 1008, S, 1, "|xmldoc|", fx_getxmlversion},
    {"getencoding", 1009, S, 1, "|xmldoc|", fx_getencoding},
    {"getstandalone", 1010, I, 1, "|xmldoc|", fx_getstandalone},
    {"setindentmode", 1011, N, 2, "|xmldoc|i", fx_setindentmode},
    {"setindentskip", 1012, N, 2, "|xmldoc|i", fx_setindentskip},
    {"setlinelen", 1013, N, 2, "|xmldoc|i", fx_setlinelen},
    {"setvspace", 1014, N, 3, "|xmldoc|ii", fx_setvspace},
    {"sethspace", 1015, N, 3, "|xmldoc|ii", fx_sethspace},
    {"setxmlversion", 1016, N, 2, "|xmldoc|s", fx_setxmlversion},
    {"setencoding", 1017, N, 2, "|xmldoc|s", fx_setencoding},
    {"setstandalone", 1018, N, 2, "|xmldoc|i", fx_setstandalone},
    {"getfirstchild", 1020, I, 2, "|xmldoc|i", fx_getfirstchild},
    {"getlastchild", 1021, I, 2, "|xmldoc|i", fx_getlastchild},
    {"getfirstattr", 1022, I, 2, "|xmldoc|i", fx_getfirstattr},
    {"getparent", 1023, I, 2, "|xmldoc|i", fx_getparent},
    {"getnext", 1024, I, 2, "|xmldoc|i", fx_getnext},
    {"getnodes", 1025, N, 4, "|xmldoc|isLi", fx_getnodes_nsl},
    {"getnodes", 1026, N, 3, "|xmldoc|sLi", fx_getnodes_sl},
    {"getnodes", 1027, N, 3, "|xmldoc|iLi", fx_getnodes_nl},
    {"getnode", 1028, I, 3, "|xmldoc|is", fx_getnode_ns},
    {"getnode", 1029, I, 2, "|xmldoc|s", fx_getnode_s},
    {"getnode", 1030, I, 2, "|xmldoc|i", fx_getfirstchild},
    {"getnodes", 1031, N, 4, "|xmldoc|i|text|Li", fx_getnodes_ntl},
    {"getnode", 1032, I, 3, "|xmldoc|i|text|", fx_getnode_nt},
    {"gettype", 1050, I, 2, "|xmldoc|i", fx_gettype},
    {"getname", 1051, S, 2, "|xmldoc|i", fx_getname},
    {"getvalue", 1052, X, 2, "text:|xmldoc|i", fx_getvalue},
    {"getintvalue", 1053, I, 2, "|xmldoc|i", fx_getintvalue},
    {"getrealvalue", 1054, R, 2, "|xmldoc|i", fx_getrealvalue},
    {"getboolvalue", 1055, B, 2, "|xmldoc|i", fx_getboolvalue},
    {"getstrvalue", 1056, S, 2, "|xmldoc|i", fx_getstrvalue},
    {"getattr", 1057, X, 3, "text:|xmldoc|is", fx_getattr},
    {"getintattr", 1058, I, 3, "|xmldoc|is", fx_getintattr},
    {"getrealattr", 1059, R, 3, "|xmldoc|is", fx_getrealattr},
    {"getboolattr", 1060, B, 3, "|xmldoc|is", fx_getboolattr},
    {"getstrattr", 1061, S, 3, "|xmldoc|is", fx_getstrattr},
    {"testattr", 1062, B, 3, "|xmldoc|is", fx_testattr},
    {"addnode", 1080, I, 5, "|xmldoc|iiis", fx_addnode_1080},
    {"addnode", 1081, I, 5, "|xmldoc|iii|text|", fx_addnode_1081},
    {"addnode", 1082, I, 6, "|xmldoc|iiis|text|", fx_addnode_1082},
    {"addnode", 1083, I, 4, "|xmldoc|iis", fx_addnode_1083},
    {"addnode", 1084, I, 4, "|xmldoc|ii|text|", fx_addnode_1084},
    {"addnode", 1085, I, 5, "|xmldoc|iis|text|", fx_addnode_1085},
    {"addnode", 1086, I, 3, "|xmldoc|ii", fx_addnode_1086},
    {"addnode", 1087, I, 4, "|xmldoc|iii", fx_addnode_1087},
    {"addnode", 1088, I, 4, "|xmldoc|is|text|", fx_addnode_1088},
    {"addnode", 1089, I, 4, "|xmldoc|isb", fx_addnode_1089},
    {"addnode", 1090, I, 4, "|xmldoc|isi", fx_addnode_1090},
    {"addnode", 1091, I, 4, "|xmldoc|isr", fx_addnode_1091},
    {"delnode", 1188, N, 2, "|xmldoc|i", fx_delnode},
    {"copynode", 1189, I, 5, "|xmldoc|i|xmldoc|ii", fx_copynode},
    {"setname", 1190, N, 3, "|xmldoc|is", fx_setname},
    {"setvalue", 1191, N, 3, "|xmldoc|i|text|", fx_setvalue_t},
    {"setvalue", 1192, N, 3, "|xmldoc|is", fx_setvalue_s},
    {"setvalue", 1193, N, 3, "|xmldoc|ii", fx_setvalue_i},
    {"setvalue", 1194, N, 3, "|xmldoc|ib", fx_setvalue_b},
    {"setvalue", 1195, N, 3, "|xmldoc|ir", fx_setvalue_r},
    {"setattr", 1196, N, 4, "|xmldoc|is|text|", fx_setattr_t},
    {"setattr", 1197, N, 4, "|xmldoc|iss", fx_setattr_s},
    {"setattr", 1198, N, 4, "|xmldoc|isi", fx_setattr_i},
    {"setattr", 1199, N, 4, "|xmldoc|isb", fx_setattr_b},
    {"setattr", 1200, N, 4, "|xmldoc|isr", fx_setattr_r},
    {"delattr", 1201, N, 3, "|xmldoc|is", fx_delattr},
    {"load", 1500, N, 2, "|xmldoc||text|", fx_load},
    {"save", 1501, N, 2, "|xmldoc||text|", fx_save},
    {"save", 1502, N, 3, "|xmldoc|i|text|", fx_save_node},
    {"getmaxnodes", 1503, I, 1, "|xmldoc|", fx_getmaxnodes},
    {"setmaxnodes", 1504, N, 2, "|xmldoc|i", fx_setmaxnodes},
    {"jsonload", 1505, N, 3, "|xmldoc||text|i", fx_jsonload_opt},
    {"jsonload", 1506, N, 2, "|xmldoc||text|", fx_jsonload},
    {"jsonsave", 1507, N, 2, "|xmldoc||text|", fx_jsonsave},
    {"jsonsave", 1508, N, 3, "|xmldoc|i|text|", fx_jsonsave_node},
    {"xmlparse", 1509, I, 3, "AI.si*", fx_xmlparse},
    {"xmlattr", 1510, N, 3, "i|text||text|", fx_xmlattr_i},
    {"xmlattr", 1511, N, 2, "s|text|", fx_xmlattr_s},
    {"jsonparse", 1512, I, 2, "AI.s*", fx_jsonparse},
    {"getsize", 1513, I, 1, "|xmldoc|", fx_getsize},
};
#undef I
#undef R
#undef S
#undef B
#undef X
#undef N

// TRNM_DTYP_RFCNT goes with the way the operations work: xmldoc_create with an existing document
// adds a reference, and xmldoc_delete frees the document when the last one is gone.
static TRNMdsotyp types[] = {
    {"xmldoc", 1, TRNM_DTYP_RFCNT, xmldoc_create, xmldoc_delete, nullptr, nullptr, xmldoc_copy,
     nullptr},
};

/* ---- Services ------------------------------------------------------------------------ */

static const char *const needs[] = {"vlsystem", nullptr};
// The text type comes from vlsystem. Function signatures above name it, and make_context looks it
// up by name, so the type and its module are both declared.
static const char *const imports[] = {"vlsystem.text", nullptr};

static void *make_context(TRNMcontext *ctx)
{
    // The type code belongs to the run context, so it is looked up for each new context and not
    // kept in a static variable.
    int code = vlxml_ni->vlfindtypecode(ctx, "text");
    if (code < 0) {
        xml_msg(ctx, XMLMSG_TYPE_TEXT_NOT);
        return nullptr;
    }
    xmlctx *xc = (xmlctx *)calloc(1, sizeof(xmlctx));
    if (!xc) {
        xml_nomem(ctx);
        return nullptr;
    }
    xc->textcode = code;
    // Fetches vlsystem's own context and, through the last argument, a table that is kept as the
    // text operations. Text calls need both, so either one missing fails the whole context.
    vldso *sys = vlxml_ni->TRNMfinddso("vlsystem");
    void *table = nullptr;
    xc->txtctx = sys ? vlxml_ni->vlgetdsoctx(ctx, sys, &table) : nullptr;
    xc->txtops = (void **)table;
    if (!xc->txtops || !xc->txtctx) {
        xml_msg(ctx, XMLMSG_TYPE_TEXT_NOT);
        // Nothing else is owned by the context yet, so a plain free is enough here; later it has
        // to go through xml_freectx, which also frees the documents.
        free(xc);
        return nullptr;
    }
    static const char *const kinds[] = {"#text", "#cdata-section", "#comment", "#data"};
    // The index is the node kind: "#text" goes to 1 (XML_TXT) and "#data" to 4 (XML_DATA). Entry 0
    // stays null from calloc, since elements carry names of their own.
    for (int k = 0; k < 4; k++)
        xc->kindnames[k + 1] = vlxml_ni->vldictword(ctx, kinds[k]);
    // doc_defaults hands these words to each document made with this context, so they are interned
    // once here.
    xc->defversion = vlxml_ni->vldictword(ctx, "1.0");
    xc->defencoding = vlxml_ni->vldictword(ctx, "UTF-8");
    return xc;
}

static void *reset(TRNMcontext *ctx, void *libctx, int version)
{
    (void)version;
    // One service both makes and frees the context: a null libctx asks for a new one, any other is
    // released. The null returned after a release, or when make_context fails, means that there is
    // no context.
    if (!libctx)
        return make_context(ctx);
    xml_freectx((xmlctx *)libctx);
    return nullptr;
}

static int chkver(int version)
{
    // Accepts versions from 1.0.0 up to the module's own; 0 means compatible and 1 refused. A
    // model built against a newer module is refused because it may use functions that this one
    // lacks.
    return version < TRNM_MKVER(1, 0, 0) || version > VLXML_VERSION ? 1 : 0;
}

static void onunload(void)
{
    if (vlxml_dom)
        TNLSclosemsgdom(vlxml_dom);
    // Cleared so that xml_translate falls back to the untranslated text and does not use a closed
    // catalogue.
    vlxml_dom = nullptr;
}

static int restrictions(int flags)
{
    (void)flags;
    return 0;
}

static void minversion(int kind, int code, int *version)
{
    if (!version)
        return;
    // Raises the version and does not lower it: a caller that already requires more than 2.1.0
    // keeps its figure.
    if (*version < TRNM_MKVER(2, 1, 0))
        *version = TRNM_MKVER(2, 1, 0);
    // Codes 1031 and 1032 are the getnodes and getnode forms that take their path as a text. A
    // model that uses them requires the module's current version.
    if (kind == 1 && (code == 1031 || code == 1032))
        *version = VLXML_VERSION;
}

// Each entry pairs a service code with a function or a list. The cast to void * hides the
// function's type from the compiler, so a changed signature would not be noticed here.
static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)findparam},
    {TRNM_SRV_RESET, (void *)reset},
    {TRNM_SRV_VERCHECK, (void *)chkver},
    {TRNM_SRV_ONUNLOAD, (void *)onunload},
    {TRNM_SRV_PARLST, (void *)nextparam},
    {TRNM_SRV_NEEDS, (void *)needs},
    {TRNM_SRV_RESTRICT, (void *)restrictions},
    {TRNM_SRV_MINVERSION, (void *)minversion},
    {TRNM_SRV_TYPEIMPORTS, (void *)imports},
};

// The counts are computed from the arrays, so adding a constant, function, type or service needs
// no change here.
static TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts,
    (int32_t)(sizeof fcts / sizeof fcts[0]), fcts,
    (int32_t)(sizeof types / sizeof types[0]), types,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vlxml_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **out)
{
    // Stored first, because the rest of the module reaches the runtime through this pointer. The
    // interface handed out below is static and stays valid while the module is loaded.
    vlxml_ni = nifct;
    // The locale directory is requested just when the runtime offers that call; otherwise null is
    // passed on.
    vlxml_dom = TNLSopenmsgdom("vlxml", nifct && nifct->TRNMgetlocaledir
                                            ? nifct->TRNMgetlocaledir() : nullptr);
    *interver = TRNM_NIVERS;
    *libver = VLXML_VERSION;
    *out = &interf;
    return 0;
}
