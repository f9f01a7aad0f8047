/*
 * Encoding ids and names. A name becomes an id in three stages: the special
 * names (SYS, TTY, STDOUT, ...) taken as written; then, under the lock, the
 * name normalised to its upper-case letters and digits and looked up in the
 * aliases of the built-in encodings; else a code page, given by number
 * ("CP850") or by one of the names of the code-page table ("IBM850"). The
 * first resolution of a code page makes its encoding entry; later ones find
 * it again by number.
 */
#include "nls_internal.h"
#include "plat_codepage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct nlsalias {
    const char *name; /* normalised */
    int id;
} nlsalias;

static const nlsalias nls_aliases[] = {
    {"UTF8", 0},         {"CP65001", 0},     {"UTF16", 1},       {"UTF16LE", 1},
    {"CP1200", 1},       {"UTF16BE", 2},     {"CP1201", 2},      {"UNICODEFFFE", 2},
    {"UTF32", 3},        {"UTF32LE", 3},     {"CP12000", 3},     {"UTF32BE", 4},
    {"CP12001", 4},      {"RAW", 5},         {"ASCII", 6},       {"USASCII", 6},
    {"ANSIX341968", 6},  {"ANSIX341986", 6}, {"CP20127", 6},     {"ISO88591", 7},
    {"88591", 7},        {"CP28591", 7},     {"ISO885915", 8},   {"885915", 8},
    {"CP28605", 8},      {"CP1252", 9},      {"WINDOWS1252", 9},
};

typedef struct nlscpname {
    const char *name; /* normalised */
    unsigned codepage;
} nlscpname;

/* Searched in order: the first row with a name wins, so the second rows of
 * EUCJP and ISO2022JP are reached only by number. */
static const nlscpname nls_cpnames[] = {
    {"IBM037", 37}, {"IBM437", 437}, {"IBM500", 500}, {"ASMO708", 708}, {"DOS720", 720},
    {"IBM737", 737}, {"IBM775", 775}, {"IBM850", 850}, {"IBM852", 852}, {"IBM855", 855},
    {"IBM857", 857}, {"IBM00858", 858}, {"IBM860", 860}, {"IBM861", 861}, {"DOS862", 862},
    {"IBM863", 863}, {"IBM864", 864}, {"IBM865", 865}, {"IBM869", 869}, {"IBM870", 870},
    {"WINDOWS874", 874}, {"SHIFTJIS", 932}, {"GB2312", 936}, {"KSC56011987", 949},
    {"BIG5", 950}, {"IBM1026", 1026}, {"IBM01047", 1047}, {"IBM01140", 1140},
    {"IBM01141", 1141}, {"IBM01142", 1142}, {"IBM01143", 1143}, {"IBM01144", 1144},
    {"IBM01145", 1145}, {"IBM01146", 1146}, {"IBM01147", 1147}, {"IBM01148", 1148},
    {"IBM01149", 1149}, {"WINDOWS1250", 1250}, {"WINDOWS1251", 1251}, {"WINDOWS1253", 1253},
    {"WINDOWS1254", 1254}, {"WINDOWS1255", 1255}, {"WINDOWS1256", 1256},
    {"WINDOWS1257", 1257}, {"WINDOWS1258", 1258}, {"JOHAB", 1361}, {"MACINTOSH", 10000},
    {"XMACJAPANESE", 10001}, {"XMACCHINESETRAD", 10002}, {"XMACKOREAN", 10003},
    {"XMACARABIC", 10004}, {"XMACHEBREW", 10005}, {"XMACGREEK", 10006},
    {"XMACCYRILLIC", 10007}, {"XMACCHINESESIMP", 10008}, {"XMACROMANIAN", 10010},
    {"XMACUKRAINIAN", 10017}, {"XMACTHAI", 10021}, {"XMACCE", 10029},
    {"XMACICELANDIC", 10079}, {"XMACTURKISH", 10081}, {"XMACCROATIAN", 10082},
    {"XCHINESECNS", 20000}, {"XCP20001", 20001}, {"XCHINESEETEN", 20002},
    {"XCP20003", 20003}, {"XCP20004", 20004}, {"XCP20005", 20005}, {"XIA5", 20105},
    {"XIA5GERMAN", 20106}, {"XIA5SWEDISH", 20107}, {"XIA5NORWEGIAN", 20108},
    {"XCP20261", 20261}, {"XCP20269", 20269}, {"IBM273", 20273}, {"IBM277", 20277},
    {"IBM278", 20278}, {"IBM280", 20280}, {"IBM284", 20284}, {"IBM285", 20285},
    {"IBM290", 20290}, {"IBM297", 20297}, {"IBM420", 20420}, {"IBM423", 20423},
    {"IBM424", 20424}, {"XEBCDICKOREANEXTENDED", 20833}, {"IBMTHAI", 20838},
    {"KOI8R", 20866}, {"IBM871", 20871}, {"IBM880", 20880}, {"IBM905", 20905},
    {"IBM00924", 20924}, {"EUCJP", 20932}, {"XCP20936", 20936}, {"XCP20949", 20949},
    {"KOI8U", 21866}, {"ISO88592", 28592}, {"ISO88593", 28593}, {"ISO88594", 28594},
    {"ISO88595", 28595}, {"ISO88596", 28596}, {"ISO88597", 28597}, {"ISO88598", 28598},
    {"ISO88599", 28599}, {"ISO885913", 28603}, {"XEUROPA", 29001}, {"ISO88598I", 38598},
    {"ISO2022JP", 50220}, {"CSISO2022JP", 50221}, {"ISO2022JP", 50222},
    {"ISO2022KR", 50225}, {"XCP50227", 50227}, {"EUCJP", 51932}, {"EUCCN", 51936},
    {"EUCKR", 51949}, {"EUC", 51950}, {"HZGB2312", 52936}, {"GB18030", 54936},
    {"XISCIIDE", 57002}, {"XISCIIBE", 57003}, {"XISCIITA", 57004}, {"XISCIITE", 57005},
    {"XISCIIAS", 57006}, {"XISCIIOR", 57007}, {"XISCIIKA", 57008}, {"XISCIIMA", 57009},
    {"XISCIIGU", 57010}, {"XISCIIPA", 57011}, {"UTF7", 65000},
};

/* ---- Ids and entries */

int nls_realid(int id)
{
    plat_lock_enter(&nls_lock);
    if (id < 0)
        id = id >= -5 && nls_state.usecount > 0 ? nls_state.special[-id] : -1;
    if (id >= nls_state.enccount)
        id = -1;
    plat_lock_leave(&nls_lock);
    return id;
}

nlsenc *nls_getenc(int id)
{
    nlsenc *e = NULL;
    plat_lock_enter(&nls_lock);
    if (id < 0)
        id = id >= -5 && nls_state.usecount > 0 ? nls_state.special[-id] : -1;
    if (id >= 0 && id < nls_state.enccount)
        e = nls_state.enctab[id];
    plat_lock_leave(&nls_lock);
    return e;
}

TNLS_API const char *TNLSgetencname(int id)
{
    nlsenc *e = nls_getenc(id);
    return e ? e->name : "";
}

/* ---- Code-page entries */

/* The id of the entry that holds codepage, or -1. */
static int find_codepage(unsigned codepage)
{
    for (int i = NLS_BUILTIN_COUNT; i < nls_state.enccount; i++) {
        nlsenc *e = nls_state.enctab[i];
        if (e && e->state && nls_cp_number(e->state) == codepage)
            return i;
    }
    return -1;
}

/* Appends an entry named name for the codec state; its id, or -2. */
static int append_entry(const char *name, void *state)
{
    if (nls_state.enccount == nls_state.enccap) {
        int cap = nls_state.enccap + 8;
        nlsenc **tab = (nlsenc **)realloc(nls_state.enctab, (size_t)cap * sizeof *tab);
        if (!tab)
            return -2;
        memset(tab + nls_state.enccap, 0, 8 * sizeof *tab);
        nls_state.enctab = tab;
        nls_state.enccap = cap;
    }
    size_t len = strlen(name);
    nlsenc *e = (nlsenc *)malloc(sizeof *e + len + 1);
    if (!e)
        return -2;
    char *copy = (char *)(e + 1);
    memcpy(copy, name, len + 1);
    e->name = copy;
    e->decode = nls_cp_decode;
    e->encode = nls_cp_encode;
    e->state = state;
    nls_state.enctab[nls_state.enccount] = e;
    return nls_state.enccount++;
}

/* The id of the code page, making its entry (named name) at first use. */
static int codepage_id(unsigned codepage, const char *name)
{
    if (!nls_state.enctab)
        return -1;
    int id = find_codepage(codepage);
    if (id >= 0)
        return id;
    void *state = nls_cp_create(codepage);
    if (!state)
        return -1;
    id = append_entry(name, state);
    if (id < 0)
        nls_cp_free(state);
    return id;
}

/* ---- Names */

static void normalise(const char *name, char *out)
{
    size_t n = 0;
    for (; *name; name++) {
        char c = *name;
        if (c >= 'a' && c <= 'z')
            out[n++] = (char)(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out[n++] = c;
    }
    out[n] = 0;
}

/* The code page that a normalised name gives: 1 when found. */
static int name_codepage(const char *norm, unsigned *codepage)
{
    if (norm[0] == 'C' && norm[1] == 'P' && norm[2] >= '0' && norm[2] <= '9') {
        unsigned long long v = 0;
        for (const char *p = norm + 2; *p >= '0' && *p <= '9'; p++) {
            v = v * 10 + (unsigned)(*p - '0');
            if (v > 0xFFFFFFFFull)
                return 0;
        }
        *codepage = (unsigned)v;
        return 1;
    }
    for (size_t i = 0; i < sizeof nls_cpnames / sizeof nls_cpnames[0]; i++)
        if (!strcmp(norm, nls_cpnames[i].name)) {
            *codepage = nls_cpnames[i].codepage;
            return 1;
        }
    return 0;
}

static int resolve_normalised(const char *norm)
{
    for (size_t i = 0; i < sizeof nls_aliases / sizeof nls_aliases[0]; i++)
        if (!strcmp(norm, nls_aliases[i].name))
            return nls_aliases[i].id;
    unsigned codepage;
    if (!name_codepage(norm, &codepage))
        return -1;
    if (norm[0] == 'C' && norm[1] == 'P' && norm[2] >= '0' && norm[2] <= '9')
        return codepage_id(codepage, norm);
    char name[16];
    snprintf(name, sizeof name, "CP%u", codepage);
    return codepage_id(codepage, name);
}

int nls_getencid_locked(const char *name)
{
    if (!name || !*name)
        return TNLS_ENC_UTF8;
    char small[64];
    size_t len = strlen(name);
    char *norm = len < sizeof small ? small : (char *)malloc(len + 1);
    if (!norm)
        return -2;
    normalise(name, norm);
    int id = resolve_normalised(norm);
    if (norm != small)
        free(norm);
    return id;
}

/* ---- Special names */

static int same_letters(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        char c = *a;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != *b)
            return 0;
    }
    return *a == *b;
}

/* The id of the console's code page; on this system the console uses the
 * locale's code page in both directions. */
static int console_id(void)
{
    char name[32];
    snprintf(name, sizeof name, "CP%u", plat_locale_codepage());
    return TNLSgetencid(name);
}

static int special_slot(int k)
{
    int id = -1;
    plat_lock_enter(&nls_lock);
    if (nls_state.usecount > 0)
        id = nls_state.special[k];
    plat_lock_leave(&nls_lock);
    return id;
}

/* 1 with *id set when name is one of the special names. */
static int special_name(const char *name, int *id)
{
    static const char *const slots[] = {"SYS", "WCHAR", "FNAME"};
    static const char *const streams[] = {"STDIN", "STDOUT", "STDERR"};
    for (int k = 0; k < 3; k++)
        if (same_letters(name, slots[k])) {
            *id = special_slot(k + 1);
            return 1;
        }
    if (same_letters(name, "TTY") || same_letters(name, "TTYIN")) {
        *id = console_id();
        return 1;
    }
    for (int fd = 0; fd < 3; fd++)
        if (same_letters(name, streams[fd])) {
            *id = plat_fd_is_terminal(fd) ? console_id() : special_slot(1);
            return 1;
        }
    return 0;
}

TNLS_API int TNLSgetencid(const char *name)
{
    if (!name || !*name)
        return TNLS_ENC_UTF8;
    int id;
    if (special_name(name, &id))
        return id;
    plat_lock_enter(&nls_lock);
    id = nls_getencid_locked(name);
    plat_lock_leave(&nls_lock);
    return id;
}
