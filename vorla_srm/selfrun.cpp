/*
 * SelfRunVorla: a console program whose executable file carries a compiled
 * model behind its own bytes (the runner's bytes, a run of marker copies,
 * then the model to the end of the file). It starts the runtime, points the
 * module search path at the runtime library's directory and the module
 * directories beside it, sends the default output stream to the console
 * through a callback stream, finds the model in its own file, loads it from
 * memory and runs it with its default parameters: it takes no arguments and
 * no run parameters. It calls only public functions of the runtime. Apart
 * from the model's output it writes one line of its own to the error stream
 * when it refuses.
 *
 * Exit codes: 0 the model ran (whatever its own exit value), 1 the runtime
 * did not start, 3 the model did not load
 * (no run of ten markers, a damaged model, or one too large to be held in
 * memory), 4 the run failed, 99 the runner's own file could not be opened
 * or read.
 */
#define _FILE_OFFSET_BITS 64
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include "plat.h"
#include "srm_scan.h"
#include "trnm_rt.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"

#define SRM_EXIT_OK 0
#define SRM_EXIT_INIT 1
#define SRM_EXIT_LOAD 3
#define SRM_EXIT_RUN 4
#define SRM_EXIT_SELF 99

#define DSO_PATH_SIZE 1040
#define OUTFILE_NAME_SIZE 40
#define BIMFILE_NAME_SIZE 64
#define EXE_PATH_SIZE 4096
/* The largest block the memory driver takes. */
#define MODEL_MAXSIZE 0x7fffffff

/* The callback stream's write function: the bytes go to standard output as
 * they are, without line ends or prefixes added (zero bytes too), and at
 * once, so that they keep their order with the runtime's messages on the
 * error stream. */
static int selfrun_outputcb(void *model, void *user, const char *buffer, int length)
{
    (void)model;
    (void)user;
    if (length > 0)
        fwrite(buffer, 1, (size_t)length, stdout);
    fflush(stdout);
    return 0;
}

/* The module search path: the runtime library's directory, its "dso"
 * subdirectory and the "dso" directory beside it. A directory too long for
 * the usual buffer gets a buffer of its own size. An unknown directory, or
 * one whose name holds the list separator ':' (its pieces would name other
 * directories, relative ones among them), leaves the runtime's default
 * path in place. */
static void set_module_path(void)
{
    const char *lib = TRNMgetlibpath();
    if (!lib || !*lib || strchr(lib, ':'))
        return;
    static char dso_search_path[DSO_PATH_SIZE];
    const char *fmt = "%s:%s/dso:%s/../dso";
    int need = snprintf(dso_search_path, sizeof dso_search_path, fmt, lib, lib, lib);
    if (need < 0)
        return;
    if ((size_t)need < sizeof dso_search_path) {
        TRNMsetdsopath(dso_search_path);
        return;
    }
    char *big = (char *)malloc((size_t)need + 1);
    if (!big)
        return;
    snprintf(big, (size_t)need + 1, fmt, lib, lib, lib);
    TRNMsetdsopath(big);
    free(big);
}

static void set_output_stream(void)
{
    static char outfile_name[OUTFILE_NAME_SIZE];
    snprintf(outfile_name, sizeof outfile_name, "cb:%#lx",
             (unsigned long)(uintptr_t)&selfrun_outputcb);
    TRNMsetdefstream(nullptr, VLF_WRITE, outfile_name);
}

/* The runner's own executable: the file the system ran, as the platform
 * layer finds it, else the name the program was started under. */
static FILE *open_self(const char *argv0)
{
    char path[EXE_PATH_SIZE];
    FILE *f = nullptr;
    if (plat_exe_path(path, (int)sizeof path) > 0)
        f = fopen(path, "rb");
    if (!f && argv0 && *argv0)
        f = fopen(argv0, "rb");
    return f;
}

/* The bytes from offset to the end of f into a new block of exactly that
 * length (one byte is allocated for an empty model so that the block has
 * an address). 0, -1 on a read failure, -2 when the block cannot be had. */
static int read_model(FILE *f, int64_t offset, char **block, uint32_t *length)
{
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    off_t size = ftello(f);
    if (size < 0 || (int64_t)size < offset)
        return -1;
    int64_t n = (int64_t)size - offset;
    if (n > MODEL_MAXSIZE)
        return -2;
    char *b = (char *)malloc(n > 0 ? (size_t)n : 1);
    if (!b)
        return -2;
    if (fseeko(f, (off_t)offset, SEEK_SET) != 0 ||
        fread(b, 1, (size_t)n, f) != (size_t)n) {
        free(b);
        return -1;
    }
    *block = b;
    *length = (uint32_t)n;
    return 0;
}

/* The runner's refusal on the error stream, after what the runtime said. */
static void refuse(const char *text)
{
    fflush(stdout);
    fprintf(stderr, "SelfRunVorla: %s\n", text);
}

/* The compiled model held in the runner's own file, read into a block of
 * its own: 0, or the exit code of the failure (a file without a run of ten
 * markers holds no model: exit code 3). */
static int own_model(const char *argv0, char **block, uint32_t *length)
{
    FILE *self = open_self(argv0);
    if (!self) {
        refuse("cannot open its own program file.");
        return SRM_EXIT_SELF;
    }
    int64_t offset = 0;
    int found = srm_find_model(self, &offset);
    int r = -1;
    if (found == SRM_FOUND)
        r = read_model(self, offset, block, length);
    fclose(self);
    if (found == SRM_NOMARKER) {
        refuse("no run of ten markers in its own file: it holds no compiled model.");
        return SRM_EXIT_LOAD;
    }
    if (r == -1) {
        refuse("cannot read its own program file.");
        return SRM_EXIT_SELF;
    }
    if (r == -2) {
        refuse("the compiled model is too large to be held in memory.");
        return SRM_EXIT_LOAD;
    }
    return 0;
}

int main(int argc, char **argv)
{
    (void)argc;
    if (TRNMinit() != 0) {
        refuse("the runtime did not start.");
        return SRM_EXIT_INIT;
    }
    set_module_path();
    set_output_stream();

    char *block = nullptr;
    uint32_t length = 0;
    int code = own_model(argv[0], &block, &length);
    if (code != 0)
        return code;
    static char bimfile_name[BIMFILE_NAME_SIZE];
    snprintf(bimfile_name, sizeof bimfile_name, "mem:%#lx/%u",
             (unsigned long)(uintptr_t)block, (unsigned)length);
    TRNMmodel *model = TRNMloadmod(bimfile_name, nullptr);
    int result = 0;
    int exitcode = !model ? SRM_EXIT_LOAD
                   : TRNMrunmod(model, &result, nullptr) != 0
                       ? SRM_EXIT_RUN
                       : SRM_EXIT_OK;
    if (exitcode == SRM_EXIT_LOAD)
        refuse("the compiled model in its own file did not load.");
    else if (exitcode == SRM_EXIT_RUN)
        refuse("the model's run failed.");
    free(block);
    return exitcode;
}
