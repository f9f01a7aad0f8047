/*
 * Message domains and translation. Each library and module translates its
 * messages through a domain of its own; domains are counted (one reference
 * and one use of the library per open) and kept in the library's list,
 * newest first. The catalogue behind a domain is read at its first
 * translation and again after a change of language.
 *
 * Lookups take no lock: the language, the load state and the catalogue
 * pointer are read atomically, and a catalogue that a reload replaces stays
 * allocated on the domain's retired chain until the domain is freed.
 *
 * Also here: the language and directory settings, the check that a
 * translation keeps the printf conversions of its source text, and the
 * gettext-compatible bindtextdomain and dgettext.
 */
#include <stdlib.h>
#include <string.h>

#include "nls_catalogue.h"
#include "nls_internal.h"
#include "tnls_gettext.h"

static const char nls_curdir[] = ".";

/* ---- The domain list (lock held) ---- */

static msgdom *find_locked(const char *name)
{
    for (msgdom *dom = nls_state.domains; dom; dom = dom->next)
        if (strcmp(dom->name, name) == 0)
            return dom;
    return nullptr;
}

/* A copy of text, or null for null, the empty text or no memory. */
static char *copy_dir(const char *text)
{
    return text && *text ? strdup(text) : nullptr;
}

static msgdom *make_locked(const char *name, const char *dir)
{
    size_t length = strlen(name);
    msgdom *dom = (msgdom *)calloc(1, offsetof(msgdom, name) + length + 1);
    if (!dom)
        return nullptr;
    memcpy(dom->name, name, length + 1);
    dom->refs = 1;
    dom->dir = copy_dir(dir && *dir ? dir : nls_state.localedir);
    dom->next = nls_state.domains;
    if (dom->next)
        dom->next->prev = dom;
    nls_state.domains = dom;
    return dom;
}

static void unlink_locked(msgdom *dom)
{
    if (dom->prev)
        dom->prev->next = dom->next;
    else if (nls_state.domains == dom)
        nls_state.domains = dom->next;
    if (dom->next)
        dom->next->prev = dom->prev;
}

/* ---- Opening, finding, closing ---- */

msgdom *TNLSopenmsgdom(const char *name, const char *dir)
{
    if (!name || !*name)
        return nullptr;
    if (nls_beginuse() != 0)
        return nullptr;
    plat_lock_enter(&nls_lock);
    msgdom *dom = find_locked(name);
    if (dom)
        dom->refs++;
    else
        dom = make_locked(name, dir);
    plat_lock_leave(&nls_lock);
    if (!dom)
        nls_enduse();
    return dom;
}

msgdom *TNLSfindmsgdom(const char *name)
{
    if (!name || !*name)
        return nullptr;
    plat_lock_enter(&nls_lock);
    msgdom *dom = find_locked(name);
    plat_lock_leave(&nls_lock);
    return dom;
}

void TNLSclosemsgdom(msgdom *dom)
{
    if (!dom)
        return;
    plat_lock_enter(&nls_lock);
    if (dom->refs-- <= 1) {
        unlink_locked(dom);
        nls_catalogue_free(dom);
        free(dom->dir);
        free(dom);
    }
    plat_lock_leave(&nls_lock);
    nls_enduse();
}

/* ---- Translation ---- */

static int language_is_en(void)
{
    const char *lang = nls_state.lang;
    return __atomic_load_n(&lang[0], __ATOMIC_RELAXED) == 'e' &&
           __atomic_load_n(&lang[1], __ATOMIC_RELAXED) == 'n' &&
           __atomic_load_n(&lang[2], __ATOMIC_RELAXED) == 0;
}

const char *TNLSgettext(msgdom *dom, const char *msg)
{
    if (!dom || !msg || !*msg || language_is_en())
        return msg;
    int state = __atomic_load_n(&dom->loadstate, __ATOMIC_ACQUIRE);
    if (state == 0) {
        plat_lock_enter(&nls_lock);
        if (__atomic_load_n(&dom->loadstate, __ATOMIC_ACQUIRE) == 0)
            nls_catalogue_read(dom);
        plat_lock_leave(&nls_lock);
        state = __atomic_load_n(&dom->loadstate, __ATOMIC_ACQUIRE);
    }
    if (state != 2)
        return msg;
    const nlscat *cat = __atomic_load_n(&dom->cat, __ATOMIC_ACQUIRE);
    const char *tr = cat ? nls_catalogue_find(cat, msg) : nullptr;
    return tr ? tr : msg;
}

/* ---- Settings ---- */

/* Replaces *slot by dir when they differ (an absent text compares as the
 * empty one); an empty dir gives fallback's copy. 1 when it changed. */
static int replace_dir(char **slot, const char *dir, const char *fallback)
{
    if (strcmp(*slot ? *slot : "", dir) == 0)
        return 0;
    free(*slot);
    *slot = copy_dir(*dir ? dir : fallback);
    return 1;
}

const char *TNLSsetlocaledir(msgdom *dom, const char *dir)
{
    plat_lock_enter(&nls_lock);
    const char *result;
    if (dom) {
        int none = 1; /* only a domain without a catalogue looks again */
        if (dir && replace_dir(&dom->dir, dir, nls_state.localedir))
            __atomic_compare_exchange_n(&dom->loadstate, &none, 0, false, __ATOMIC_RELEASE,
                                        __ATOMIC_RELAXED);
        result = dom->dir;
    } else {
        if (dir)
            replace_dir(&nls_state.localedir, dir, nullptr);
        result = nls_state.localedir;
    }
    plat_lock_leave(&nls_lock);
    return result ? result : nls_curdir;
}

/* The language code that text asks for into code; 0 when it asks for one,
 * -1 when the language is to stay as it is. */
static int requested_language(const char *text, char code[NLS_LANG_SIZE])
{
    memset(code, 0, NLS_LANG_SIZE);
    if (!*text) {
        nls_locale_language(code);
        return 0;
    }
    if (strcmp(text, "C") == 0 || strcmp(text, "POSIX") == 0) {
        memcpy(code, "en", 2);
        return 0;
    }
    int letters = 0;
    while ((text[letters] >= 'a' && text[letters] <= 'z') ||
           (text[letters] >= 'A' && text[letters] <= 'Z'))
        letters++;
    if (letters < 2 || letters > NLS_LANG_SIZE)
        return -1;
    for (int i = 0; i < letters; i++)
        code[i] = (char)(text[i] | 0x20);
    return 0;
}

const char *TNLSsetlang(const char *lang)
{
    if (!lang)
        return nls_state.lang;
    plat_lock_enter(&nls_lock);
    char code[NLS_LANG_SIZE];
    if (requested_language(lang, code) == 0 && memcmp(code, nls_state.lang, NLS_LANG_SIZE) != 0) {
        for (int i = 0; i < NLS_LANG_SIZE; i++)
            __atomic_store_n(&nls_state.lang[i], code[i], __ATOMIC_RELAXED);
        for (msgdom *dom = nls_state.domains; dom; dom = dom->next)
            __atomic_store_n(&dom->loadstate, 0, __ATOMIC_RELEASE);
    }
    plat_lock_leave(&nls_lock);
    return nls_state.lang;
}

/* ---- Printf compatibility ---- */

#define PRT_MAXARG 128

/* The conversions of one format text: the letter of each argument (0 when
 * the argument is not used, 1 for a conversion that ends without a letter). */
typedef struct prtfmt {
    int positional;
    int highest;
    int conversions;
    char letter[PRT_MAXARG + 1];
} prtfmt;

static int is_conversion_letter(char c)
{
    return c != 0 && strchr("AEFGLSTXbcdefginoprsux", c) != nullptr;
}

/* Reads the conversion after a '%' at *p; gives its argument number and
 * letter, and leaves *p after it. seq is the conversion's sequence number. */
static int read_conversion(const char **p, int seq, int *positional, char *letter)
{
    const char *c = *p;
    int arg = seq;
    if (*c >= '1' && *c <= '9') {
        long number = 0;
        const char *digits = c;
        while (*digits >= '0' && *digits <= '9') {
            if (number <= PRT_MAXARG)
                number = number * 10 + (*digits - '0');
            digits++;
        }
        if (*digits == '$') {
            arg = (int)(number > PRT_MAXARG ? PRT_MAXARG + 1 : number);
            *positional = 1;
            c = digits + 1;
        } else {
            c = digits;
        }
    }
    while (*c && !is_conversion_letter(*c))
        c++;
    *letter = *c ? *c : 1;
    *p = *c ? c + 1 : c;
    return arg;
}

static int scan_source(const char *text, prtfmt *f)
{
    memset(f, 0, sizeof *f);
    for (const char *p = text; (p = strchr(p, '%')) != nullptr;) {
        p++;
        if (*p == '%') {
            p++;
            continue;
        }
        char letter;
        int arg = read_conversion(&p, ++f->conversions, &f->positional, &letter);
        if (arg > PRT_MAXARG)
            return -1;
        if (arg > f->highest)
            f->highest = arg;
        f->letter[arg] = letter;
    }
    return 0;
}

static int scan_translation(const char *text, const prtfmt *source, int *conversions)
{
    *conversions = 0;
    for (const char *p = text; (p = strchr(p, '%')) != nullptr;) {
        p++;
        if (*p == '%') {
            p++;
            continue;
        }
        int positional = 0;
        char letter;
        int arg = read_conversion(&p, ++*conversions, &positional, &letter);
        if (positional && !source->positional)
            return -1;
        if (arg > PRT_MAXARG || arg > source->highest || source->letter[arg] != letter)
            return -1;
    }
    return 0;
}

int TNLScmpprtfmt(const char *source, const char *translation)
{
    prtfmt f;
    int conversions;
    if (!source)
        source = "";
    if (!translation)
        translation = "";
    if (scan_source(source, &f) != 0 || scan_translation(translation, &f, &conversions) != 0)
        return 1;
    if (!f.positional && conversions != f.highest)
        return 1;
    return 0;
}

/* ---- The standard gettext interface ---- */

char *bindtextdomain(const char *domainname, const char *dirname)
{
    return nullptr;
}

char *dgettext(const char *domainname, const char *msgid)
{
    return const_cast<char *>(msgid);
}
