/*
 * trnd_host: a host program in C that runs one model on remote instances
 * through the remote launcher library. For every connection string it
 * connects an instance, compiles the model there, runs it and waits for
 * the end of the run; the instances print on this program's standard
 * output, the progress goes to standard error.
 *
 *   trnd_host MODEL.vrl WORKDIR CONNECTION...
 *
 * e.g. trnd_host transport.vrl /tmp "rcmd:vorla -ra" "tsrv:127.0.0.1(2513)/ctx/pw"
 */
#include <stdio.h>
#include <string.h>

#include "trnd.h"

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "Usage: trnd_host MODEL.vrl WORKDIR CONNECTION...\n");
        return 2;
    }
    trnd_context *ctx = TRNDinit();
    if (!ctx) {
        fprintf(stderr, "trnd_host: cannot start the library\n");
        return 1;
    }
    int failed = 0;
    for (int k = 3; k < argc && !failed; k++) {
        char msg[256];
        char bim[1024];
        trnd_instance *inst = TRNDconnect(ctx, argv[k], NULL, NULL, msg, sizeof msg);
        if (!inst) {
            fprintf(stderr, "trnd_host: cannot connect `%s': %s\n", argv[k], msg);
            failed = 1;
            break;
        }
        snprintf(bim, sizeof bim, "%s/model%d.bim", argv[2], k - 2);
        if (TRNDcompmod(inst, "", argv[1], bim, "") != 0) {
            fprintf(stderr, "trnd_host: compilation failed on instance %d\n", TRNDinstid(inst));
            failed = 1;
            break;
        }
        trnd_model *m = TRNDloadmod(inst, bim);
        if (!m || TRNDrunmod(m, NULL) != 0) {
            fprintf(stderr, "trnd_host: cannot run the model on instance %d\n", TRNDinstid(inst));
            failed = 1;
            break;
        }
        /* Wait for the end of this run; other events are dropped. */
        for (;;) {
            trnd_model *sender;
            int cls;
            double value;
            if (TRNDgetevent(ctx, &sender, &cls, &value) != 0) {
                TRNDwaitevent(ctx, 0);
                continue;
            }
            if (sender == m && cls == 1)
                break;
        }
        fprintf(stderr, "trnd_host: instance %d: run ended with status %d, exit code %d\n",
                TRNDinstid(inst), TRNDgetstatus(m), TRNDgetexitcode(m));
        if (TRNDgetstatus(m) != 0)
            failed = 1;
        TRNDunloadmod(m);
    }
    TRNDfinish(ctx);
    return failed;
}
