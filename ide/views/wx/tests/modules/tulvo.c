/* A scripted constraint-programming module for the window tests, built
 * under that module's name: its parameter "tulvoqencbobj" takes the address
 * of the IDE's interface object from the run's parameters, and "cp_solve"
 * runs a scripted search through it: a new search, three branches (each
 * naming its branching variable), a solution at the last node, with the
 * schedule of that solution behind the scheduling accessors it hands in
 * the object. Three tasks on two resources; the first task's name and the
 * first resource's need HTML escaping. Not shipped. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnm_ni.h"

static TRNMnifct vl;
#define WORD_PARAMETER_NAME "tulvoqencbobj"
#include "word_parameter.h"

/* ---- The schedule */

typedef struct task {
    const char *name;
    int attr[6];
    int links[2], nlinks;
    int amounts[2][8];   /* per resource: the eight values */
} task;

static const char *const resources[] = {"steel & co", "crane"};
static const task tasks[] = {
    {"cut<1>", {0, 0, 10, 10, 0, 0}, {0, 0}, 0, {{0, 3, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 0}}},
    {"weld", {10, 10, 25, 25, 0, 0}, {0, 0}, 1, {{0, 0, 0, 0, 0, 4, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}}},
    {"paint", {12, 15, 20, 30, 0, 0}, {0, 1}, 2, {{0}, {0, 0, 0, 0, 0, 0, 0, 5}}},
};

static int is_task(void *h) { return (const task *)h >= tasks && (const task *)h < tasks + 3; }

static int task_count(void *s) { return 3; }
static int resource_count(void *s) { return 2; }
static void *first_task(void *s) { return (void *)&tasks[0]; }
static void *next_task(void *s, void *t)
{
    const task *p = (const task *)t + 1;
    return p < tasks + 3 ? (void *)p : NULL;
}
static void *first_resource(void *s) { return (void *)&resources[0]; }
static void *next_resource(void *s, void *r)
{
    const char *const *p = (const char *const *)r + 1;
    return p < resources + 2 ? (void *)p : NULL;
}
static const char *name_of(void *s, void *h)
{
    return is_task(h) ? ((const task *)h)->name : *(const char *const *)h;
}
static void attributes(void *s, void *t, int out[6]) { memcpy(out, ((const task *)t)->attr, sizeof(int) * 6); }
static void *first_linked(void *s, void *t)
{
    const task *p = (const task *)t;
    return p->nlinks ? (void *)&tasks[p->links[0]] : NULL;
}
static void *next_linked(void *s, void *t, void *l)
{
    const task *p = (const task *)t;
    for (int i = 0; i + 1 < p->nlinks; i++)
        if (&tasks[p->links[i]] == l) return (void *)&tasks[p->links[i + 1]];
    return NULL;
}
static void values(void *s, void *t, void *r, int out[8])
{
    int ri = (int)((const char *const *)r - resources);
    memcpy(out, ((const task *)t)->amounts[ri], sizeof(int) * 8);
}

static struct {
    int (*task_count)(void *);
    int (*resource_count)(void *);
    void *(*first_task)(void *);
    void *(*next_task)(void *, void *);
    void *(*first_resource)(void *);
    void *(*next_resource)(void *, void *);
    const char *(*name)(void *, void *);
    void (*attributes)(void *, void *, int *);
    void *(*first_linked)(void *, void *);
    void *(*next_linked)(void *, void *, void *);
    void (*values)(void *, void *, void *, int *);
} schedule = {task_count, resource_count, first_task, next_task, first_resource, next_resource,
              name_of, attributes, first_linked, next_linked, values};

/* ---- The interface object, in the IDE's layout */

typedef struct cpif {
    void *reserved;
    int32_t solutions, last_objective, last_solution_nodes, last_solution_time;
    int32_t node;
    int32_t max_depth, backtracks, time, total_prop_time, last_prop_time, total_prop_iter, last_prop_iter;
    void *branch_variable;
    int (*variable_count)(void *);
    int (*constraint_count)(void *);
    void *(*first_variable)(void *);
    void *(*next_variable)(void *, void *);
    const char *(*variable_name)(void *, void *);
    int (*domain_size)(void *, void *);
    int (*domain_interval)(void *, void *, int, int *, int *);
    void (*callback)(void *, int, int);
    const void *schedule;
} cpif;

static const char *const variables[] = {"start(cut<1>)", "start(weld)", "start(paint)"};
static int variable_count(void *s) { return 3; }
static int constraint_count(void *s) { return 2; }
static const char *variable_name(void *s, void *v) { return *(const char *const *)v; }

/* ---- The search */

static int cp_solve(TRNMcontext *ctx, void *libctx)
{
    static int solver;
    cpif *f = (cpif *)(uintptr_t)strtoull(word_parameter, NULL, 16);
    if (!f || !f->callback) {
        fprintf(stderr, "tulvo: no interface object\n");
        return TRNM_RT_OK;
    }
    f->variable_count = variable_count;
    f->constraint_count = constraint_count;
    f->variable_name = variable_name;
    f->schedule = &schedule;
    f->callback(&solver, 9, 0);              /* a new search */
    for (int n = 2; n <= 4; n++) {
        f->node = n;
        f->max_depth = n - 1;
        f->branch_variable = (void *)&variables[n - 2];
        f->callback(&solver, 6, 0);          /* the branch of node n */
        f->callback(&solver, 8, 0);          /* enters it */
    }
    f->solutions = 1;
    f->last_objective = 30;
    f->callback(&solver, 4, 0);              /* a solution at node 4 */
    return TRNM_RT_OK;
}

static TRNMdsofct fcts[] = {
    {"", 0, 0, 0, NULL, getpar},
    {"", 1, 0, 0, NULL, setpar},
    {"cp_solve", 1000, TRNM_TYP_NOT, 0, "", cp_solve},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)findparam},
    {TRNM_SRV_PARLST, (void *)nextparam},
};

static TRNMdsointer interf = {0, NULL, 3, fcts, 0, NULL, 2, services};

DSO_INIT tulvo_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
