/*
 * POSIX implementation of the operating-system layer declared in plat.h:
 * recursive locks, thread slots with exit hooks, environment, locale facts,
 * terminals, time and process facts.
 */
#include "plat.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* ---- Locks */

void plat_lock_init(plat_lock *lock)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A default mutex may deadlock when its owner enters again. The recursive type counts entries
    // instead, so each successful enter needs its own leave before another thread can get in.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void plat_lock_destroy(plat_lock *lock) { pthread_mutex_destroy(&lock->mutex); }
void plat_lock_enter(plat_lock *lock) { pthread_mutex_lock(&lock->mutex); }
// The owner succeeds here too and adds one more entry, which must be left like any other.
int plat_lock_tryenter(plat_lock *lock) { return pthread_mutex_trylock(&lock->mutex) == 0; }
void plat_lock_leave(plat_lock *lock) { pthread_mutex_unlock(&lock->mutex); }

/* ---- Thread slots */

plat_tls plat_tls_alloc(void (*on_thread_exit)(void *value))
{
    pthread_key_t key;
    if (pthread_key_create(&key, on_thread_exit) != 0)
        return PLAT_TLS_NONE;
    // The key travels as a plain 32-bit number, which leaves the all-ones value to mean that no
    // slot exists.
    return (plat_tls)key;
}

void plat_tls_free(plat_tls slot)
{
    // Deleting a key runs no exit hooks, so values that threads still hold in the slot remain the
    // caller's to release.
    if (slot != PLAT_TLS_NONE)
        pthread_key_delete((pthread_key_t)slot);
}

void *plat_tls_get(plat_tls slot)
{
    return slot == PLAT_TLS_NONE ? NULL : pthread_getspecific((pthread_key_t)slot);
}

int plat_tls_set(plat_tls slot, void *value)
{
    if (slot == PLAT_TLS_NONE)
        return -1;
    return pthread_setspecific((pthread_key_t)slot, value) == 0 ? 0 : -1;
}

/* ---- Environment */

const char *plat_getenv(const char *name) { return name ? getenv(name) : NULL; }

int plat_setenv(const char *name, const char *value)
{
    // Checked before value is looked at, so a bad name is refused for removal as well as for
    // setting.
    if (!name || !*name || strchr(name, '='))
        return -1;
    if (!value)
        return unsetenv(name) == 0 ? 0 : -1;
    return setenv(name, value, 1) == 0 ? 0 : -1;
}

/* ---- Locale */

static const char *first_set(const char *const *names)
{
    for (; *names; names++) {
        const char *v = getenv(*names);
        // An empty variable counts as unset: with LC_ALL="" and LANG=de_DE the search goes on to
        // LANG.
        if (v && *v)
            return v;
    }
    return NULL;
}

/* The language letters of a locale name such as "fr_FR.UTF-8@euro". */
static int language_of(const char *locale, char *out, int size)
{
    // The "C." test catches names such as "C.UTF-8", which carry a charset but no language.
    if (!locale || !strcmp(locale, "C") || !strcmp(locale, "POSIX") || !strncmp(locale, "C.", 2))
        return 0;
    int n = 0;
    while (locale[n] && locale[n] != '_' && locale[n] != '.' && locale[n] != '@' &&
           locale[n] != ':')
        n++;
    if (n == 0 || size <= 0)
        return 0;
    // Longer names are cut to leave room for the terminator: size 3 keeps two letters.
    if (n > size - 1)
        n = size - 1;
    memcpy(out, locale, n);
    out[n] = 0;
    return n;
}

int plat_user_language(char *out, int size)
{
    static const char *const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", NULL};
    // The first non-empty variable decides alone. LC_ALL=C gives 0 even when LANG names a
    // language.
    return language_of(first_set(names), out, size);
}

/* Reads the value of LANG= from a system locale file into buf. */
static int read_lang_file(const char *path, char *buf, int size)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    char line[256];
    int found = 0;
    while (!found && fgets(line, sizeof line, f)) {
        char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        // The '=' is part of the match, so LANGUAGE= is passed over, as is a commented-out
        // "#LANG=".
        if (strncmp(p, "LANG=", 5))
            continue;
        p += 5;
        if (*p == '"' || *p == '\'')
            p++;
        int n = 0;
        while (p[n] && p[n] != '"' && p[n] != '\'' && p[n] != '\n' && n < size - 1)
            n++;
        memcpy(buf, p, n);
        buf[n] = 0;
        // An empty LANG= does not end the search; a later line may still supply a value.
        found = n > 0;
    }
    fclose(f);
    return found;
}

int plat_system_language(char *out, int size)
{
    static const char *const files[] = {"/etc/default/locale", "/etc/locale.conf", NULL};
    char value[128];
    for (const char *const *f = files; *f; f++)
        if (read_lang_file(*f, value, sizeof value))
            return language_of(value, out, size);
    return 0;
}

const char *plat_locale_charset(void)
{
    static const char *const names[] = {"LC_ALL", "LC_CTYPE", "LANG", NULL};
    // One buffer per thread, so threads do not overwrite each other's result. A later call in the
    // same thread may.
    static __thread char charset[64];
    const char *locale = first_set(names);
    const char *dot = locale ? strchr(locale, '.') : NULL;
    if (!dot)
        return "UTF-8";
    int n = 0;
    for (dot++; dot[n] && dot[n] != '@' && n < (int)sizeof charset - 1; n++)
        charset[n] = dot[n];
    charset[n] = 0;
    char upper[64];
    // Running to n inclusive copies the terminator. Only this copy is upper-cased; the caller gets
    // the spelling of the locale.
    for (int i = 0; i <= n; i++)
        upper[i] = (char)toupper((unsigned char)charset[i]);
    if (n == 0 || !strcmp(upper, "ANSI_X3.4-1968") || !strcmp(upper, "ASCII") ||
        !strcmp(upper, "US-ASCII"))
        return "UTF-8";
    return charset;
}

/* ---- Standard handles */

int plat_fd_is_terminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

/* ---- UTF-16 */

size_t plat_u16len(const char16_t *text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            n++;
    return n;
}

/* Decodes one UTF-8 character; ill-formed input gives U+FFFD for one byte. */
static unsigned decode_utf8(const unsigned char **p)
{
    const unsigned char *s = *p;
    unsigned c = s[0];
    // Length 0 marks bytes that cannot start a character: continuation bytes, C0 and C1, and F5
    // upwards.
    int len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
            : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 1) {
        *p = s + 1;
        return c;
    }
    // Limits for the second byte. E0 and F0 raise the lower one to refuse overlong forms, ED
    // lowers the upper one to keep surrogates out, and F4 does so to stop at U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    unsigned cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int i = 1; i < len; i++) {
        unsigned b = s[i];
        // The terminating zero fails this test too, so a character cut off at the end of the text
        // is never read past it.
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
            len = 0;
        if (!len)
            break;
        cp = cp << 6 | (b & 0x3F);
    }
    *p = s + 1;
    // Only the lead byte is consumed here, so the next one is decoded afresh: C3 41 gives U+FFFD
    // and then 'A'.
    if (!len)
        return 0xFFFD;
    *p = s + len;
    return cp;
}

char16_t *plat_u16from8(const char *text)
{
    if (!text)
        return NULL;
    size_t n = strlen(text);
    // One unit per byte is the most the loop writes, since a surrogate pair comes from four bytes;
    // the block is therefore ample.
    char16_t *out = (char16_t *)malloc((2 * n + 1) * sizeof(char16_t));
    if (!out)
        return NULL;
    const unsigned char *p = (const unsigned char *)text;
    size_t k = 0;
    while (*p) {
        unsigned cp = decode_utf8(&p);
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600, whose upper bits 0x3D give D83D and whose low ten bits 0x200
            // give DE00.
            cp -= 0x10000;
            out[k++] = (char16_t)(0xD800 + (cp >> 10));
            out[k++] = (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out[k++] = (char16_t)cp;
        }
    }
    out[k] = 0;
    return out;
}

/* ---- Time */

int64_t plat_time_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int32_t plat_utc_offset(int64_t unix_seconds)
{
    time_t t = (time_t)unix_seconds;
    struct tm local;
    if (!localtime_r(&t, &local))
        return 0;
    // The offset holds for that moment, daylight saving included, so it can differ between two
    // times in one zone.
    return (int32_t)local.tm_gmtoff;
}

int64_t plat_monotonic_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The clock's starting point is arbitrary; only differences between two readings mean
    // anything.
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* ---- Process */

int plat_pid(void) { return (int)getpid(); }

int plat_exe_path(char *out, int size)
{
    if (!out || size < 2)
        return 0;
    ssize_t n = readlink("/proc/self/exe", out, (size_t)size - 1);
    // readlink cuts a long path silently, so a completely filled buffer counts as failure: size 10
    // accepts at most 8 characters.
    if (n <= 0 || n >= size - 1)
        return 0;
    // readlink writes no terminator; the byte held back from it is used here.
    out[n] = 0;
    return (int)n;
}
