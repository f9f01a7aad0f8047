/* slp_util.h: the library's small shared services: descriptor files in
 * blocks, text streams, sorting, names under terminator modes and dynamic
 * libraries. */
#ifndef TSLP_UTIL_H
#define TSLP_UTIL_H

#include "formula.h"

#include <cstdio>

namespace slpf {

/* ---- files (slp_files.cpp) ---- */
int slp_open_file(const char *name, int32_t *fd, int read_only, int create);
int slp_read_block(int fd, void *buf, size_t n, size_t *got);
int slp_read_exact(int fd, void *buf, size_t n);
int slp_write_block(int fd, const void *buf, size_t n);
int slp_close_file(int fd);
int slp_fopen(slpf_host *h, const char *name, const char *mode, FILE **out);
int slp_fprintf(FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int slp_fclose(FILE *f);
int slp_read_line(char *buf, int n, FILE *f);
[[noreturn]] void slp_fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* ---- sorting (slp_sort.cpp) ---- */
void slp_shellsort_pairs(int32_t *keys, int32_t *companions, int n);
void slp_quicksort_pairs(int32_t *keys, const int32_t *count);
/* keys and arrays: null-ended lists; strides and sizes in bytes */
int slp_permute_arrays(int n, const void *const *keys, const int32_t *strides,
                       void *const *arrays, const int32_t *sizes);

/* ---- names and libraries (slp_names.cpp) ---- */
/* count: n >= 0 at most n characters (or to a NUL); -2 to the first
 * character <= 32; -3 to the first character < 32; other negatives to the
 * NUL */
int slp_strcopy(const char *src, char *dst, int count);
int slp_strlen(const char *text, int count);
int slp_strcmp(const char *a, const char *b, int count);
int slp_stricmp(const char *a, const char *b, int count);
void slp_strupper(const char *src, char *dst);
void *slp_load_library(const char *name);
void *slp_get_proc(void *lib, const char *entry);
int slp_free_library(void *lib);
int slp_module_path(const char *module, const char *entry, void *address, char *buf);

}  // namespace slpf

#endif
