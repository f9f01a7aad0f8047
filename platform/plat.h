/*
 * The operating-system layer. Every library of the system reaches the
 * operating system through these small functions instead of calling POSIX
 * directly, so that locks, thread slots, locale facts and the like have one
 * home. All functions are plain C; none throws.
 */
#ifndef VORLA_PLAT_H
#define VORLA_PLAT_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Code that runs when a shared library is loaded into or unloaded from the
 * process: PLAT_ON_LOAD(fn) static void fn(void) { ... } */
#define PLAT_ON_LOAD(fn) __attribute__((constructor)) static void fn(void)
#define PLAT_ON_UNLOAD(fn) __attribute__((destructor)) static void fn(void)

/* ---- Recursive locks: the same thread may enter again while it holds it. */
typedef struct plat_lock {
    pthread_mutex_t mutex;
} plat_lock;

void plat_lock_init(plat_lock *lock);
void plat_lock_destroy(plat_lock *lock);
void plat_lock_enter(plat_lock *lock);
/* 1 when the lock was taken, 0 when another thread holds it. */
int plat_lock_tryenter(plat_lock *lock);
void plat_lock_leave(plat_lock *lock);

/* ---- Thread-local slots. The exit hook runs in a thread that ends while its
 * value is not null. Slots released by plat_tls_free run no more hooks. */
typedef uint32_t plat_tls;
#define PLAT_TLS_NONE ((plat_tls)0xFFFFFFFFu)

plat_tls plat_tls_alloc(void (*on_thread_exit)(void *value));
void plat_tls_free(plat_tls slot);
void *plat_tls_get(plat_tls slot);
/* 0 on success, -1 when the slot is not valid or memory runs out. */
int plat_tls_set(plat_tls slot, void *value);

/* ---- Environment variables (UTF-8 texts). */
/* The value, or null when the variable is not set. Valid until the next
 * change of that variable. */
const char *plat_getenv(const char *name);
/* value null removes the variable. 0 on success, -1 on failure. */
int plat_setenv(const char *name, const char *value);

/* ---- Locale. */
/* ISO 639 language of the user's locale (LC_ALL, LC_MESSAGES, LANG, in this
 * order, the first set and non-empty): the letters before '_', '.' or '@'.
 * Writes at most size-1 characters and a terminator into out; returns the
 * number of characters, 0 when no locale names a language ("C", "POSIX" or
 * nothing set). */
int plat_user_language(char *out, int size);
/* The same question asked of the system default (/etc/default/locale and
 * /etc/locale.conf): 0 when it does not answer. */
int plat_system_language(char *out, int size);
/* The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as the
 * text after '.' up to '@' ("UTF-8", "ISO-8859-1"); "UTF-8" when the locale
 * names none or says ASCII. Static text. */
const char *plat_locale_charset(void);

/* ---- Standard handles. */
/* 1 when the standard handle fd (0, 1, 2) is open and a terminal. */
int plat_fd_is_terminal(int fd);

/* ---- UTF-16 texts on char16_t. */
size_t plat_u16len(const char16_t *text);
/* A copy of a UTF-8 text as UTF-16 in a malloc'ed block (null on failure);
 * ill-formed bytes become U+FFFD. */
char16_t *plat_u16from8(const char *text);

/* ---- Time. */
/* Wall-clock time in microseconds since 1970-01-01 UTC. */
int64_t plat_time_us(void);
/* Seconds east of UTC for the local time zone at the given time. */
int32_t plat_utc_offset(int64_t unix_seconds);
/* A monotonic clock in milliseconds, for intervals. */
int64_t plat_monotonic_ms(void);

/* ---- Process. */
int plat_pid(void);
/* The full path of the running executable into out (UTF-8); 0 on failure,
 * else the length. */
int plat_exe_path(char *out, int size);

#ifdef __cplusplus
}
#endif

#endif
