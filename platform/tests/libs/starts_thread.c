/* A library whose loading starts a thread that runs on, as a toolkit's web
 * engine does: the dynamic-library tests load it and free it. */
#include <pthread.h>
#include <unistd.h>

static void *idle(void *arg)
{
    (void)arg;
    for (;;)
        pause();
    return 0;
}

__attribute__((constructor)) static void start(void)
{
    pthread_t t;
    if (pthread_create(&t, 0, idle, 0) == 0)
        pthread_detach(t);
}

__attribute__((visibility("default"))) int starts_thread_marker(void) { return 7; }
