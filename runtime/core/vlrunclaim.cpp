/*
 * Claims of runs (vlrunclaim.h): the set of models whose run is claimed,
 * under a mutex of its own. A run holds its claim from the test for a
 * running model to the end of the run, monitor events included.
 */
#include "vlrunclaim.h"

#include <pthread.h>

#include <unordered_set>

static pthread_mutex_t claimlock = PTHREAD_MUTEX_INITIALIZER;

static std::unordered_set<const TRNMmodel *> &claimed()
{
    static std::unordered_set<const TRNMmodel *> *set = new std::unordered_set<const TRNMmodel *>;
    return *set;
}

int vlclaimrun(TRNMmodel *model)
{
    pthread_mutex_lock(&claimlock);
    int ok = 0;
    try {
        ok = claimed().insert(model).second ? 1 : 0;
    } catch (...) {
        ok = 0; /* no memory for the mark: refused like a running model */
    }
    pthread_mutex_unlock(&claimlock);
    return ok;
}

void vlreleaserun(TRNMmodel *model)
{
    pthread_mutex_lock(&claimlock);
    claimed().erase(model);
    pthread_mutex_unlock(&claimlock);
}

int vlisclaimed(TRNMmodel *model)
{
    pthread_mutex_lock(&claimlock);
    int found = claimed().count(model) ? 1 : 0;
    pthread_mutex_unlock(&claimlock);
    return found;
}
