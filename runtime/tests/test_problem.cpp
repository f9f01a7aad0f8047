/*
 * Mathematical-programming problems: opening the main problems once, the
 * problem table's growth by 8 and its last-in-first-out numbers, the
 * problem stack with simple and compound types, closing with an empty
 * stack, copying problems (order kept, objective left empty, appending
 * with the array mode, module parts through their copy operation), the
 * detachment of constraints at a problem's release, the public selection
 * and the component enumeration, and the stack words saved by call frames
 * of the interpreter.
 */
#include "interpfixture.h"
#include "linfixture.h"

using namespace lintest;

namespace {

class Problem : public LinTest {};

TEST_F(Problem, MainProblemsOpenOnce)
{
    open_main();
    vlmpproblem *mp = cur();
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->number, 0);
    EXPECT_EQ(mp->refcnt, 1);
    ASSERT_NE(curwords[1], nullptr) << "the module type's main problem is current";
    EXPECT_EQ(modprob_live(), 1);
    ASSERT_NE(m->pbselection, nullptr);
    EXPECT_EQ(m->pbselection[0], mp);
    EXPECT_EQ(m->pbselection[2], curwords[1]);
    push_i(0);
    call(scopenpb, 10);
    EXPECT_EQ(cur(), mp);
    EXPECT_EQ(vlgetprobflags(ctx), 0);
    mp->status = PB_MATCOMPUTED | PB_OBJCOMPUTED | 3;
    EXPECT_EQ(vlgetprobflags(ctx), (int)(mp->status | PB_CHANGED | PB_OBJCHANGED));
}

TEST_F(Problem, TableGrowsByEightAndNumbersComeBackLastInFirstOut)
{
    open_main();
    vlmpproblem *mp = cur();
    EXPECT_EQ(mp->tabcap, 8);
    std::vector<vlmpproblem *> opened;
    for (int i = 0; i < 9; i++)
        opened.push_back(open_new());
    EXPECT_EQ(mp->tabcap, 16);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(opened[i]->number, i + 1);
        EXPECT_EQ(vlmp_problem(m, (uint32_t)(i + 1)), opened[i]);
    }
    close();
    close();
    EXPECT_EQ(cur(), opened[6]);
    EXPECT_EQ(vlmp_problem(m, 9), nullptr);
    EXPECT_EQ(open_new()->number, 8) << "last given back, first taken";
    EXPECT_EQ(open_new()->number, 9);
    for (int i = 0; i < 9; i++)
        close();
    EXPECT_EQ(cur(), mp);
    EXPECT_EQ(error_of(scpbclose).find("no pb!") != std::string::npos, true);
}

TEST_F(Problem, TableMovesAndComesBack)
{
    open_main();
    vlmpproblem *mp = cur();
    char *behind = (char *)mp + sizeof(vlmpproblem);
    EXPECT_EQ((char *)mp->table, behind);
    vlallocmem(&mp->mem, 64, 1); /* matrix memory behind the table */
    std::vector<vlmpproblem *> opened;
    for (int i = 0; i < 8; i++)
        opened.push_back(open_new());
    EXPECT_EQ(mp->tabcap, 16);
    EXPECT_EQ(mp->tabmoved, 1);
    pb_releasemem(mp);
    EXPECT_EQ(mp->tabmoved, 0);
    EXPECT_EQ((char *)mp->table, behind);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(vlmp_problem(m, (uint32_t)(i + 1)), opened[i]);
    uint32_t room = 0;
    EXPECT_EQ(vlnextmemblk(&mp->mem, &room), (void *)(mp->table + 16));
    for (int i = 0; i < 8; i++)
        close();
    /* a problem without a table gives back all but its record */
    vlmpproblem *p = resizepb(ctx, nullptr);
    vlallocmem(&p->mem, 500, 0);
    pb_releasemem(p);
    EXPECT_EQ(vlnextmemblk(&p->mem, &room), (void *)((char *)p + PB_SIMPLE_BYTES));
    delmpproblem(ctx, p);
}

TEST_F(Problem, OpenErrors)
{
    open_main();
    push_p(nullptr);
    push_i(PLAIN_CODE);
    EXPECT_NE(error_of(scopenpb).find("E-1006"), std::string::npos);
    push_i(-(VLTY_FIRSTTYPE + 7)); /* not a type of the model */
    EXPECT_NE(error_of(scopenpb).find("openpb"), std::string::npos);
    EXPECT_EQ(depth(), 0);
}

TEST_F(Problem, ExistingProblemPushedWithAReference)
{
    open_main();
    vlmpproblem *p = open_new();
    vlmpproblem *mp = (vlmpproblem *)((void **)m->mainprobs)[0];
    close(); /* p freed: one reference only */
    p = resizepb(ctx, nullptr);
    push_p(p);
    push_i(PLAIN_CODE);
    call(scopenpb);
    EXPECT_EQ(cur(), p);
    EXPECT_EQ(p->refcnt, 2);
    close();
    EXPECT_EQ(p->refcnt, 1);
    EXPECT_EQ(cur(), mp);
    delmpproblem(ctx, p);
}

TEST_F(Problem, CompoundSwitchesItsComponents)
{
    open_main();
    vlmpproblem *mp = cur();
    void *mainmod = curwords[1];
    push_i(-COMP_CODE);
    call(scopenpb);
    vlmpproblem *part = cur();
    EXPECT_NE(part, mp);
    EXPECT_NE(curwords[1], mainmod);
    EXPECT_EQ(modprob_live(), 2);
    void **comp = (void **)((vlpbentry *)ctx->pbstack[0])->prev;
    EXPECT_EQ(comp[0], part);
    EXPECT_EQ(comp[1], curwords[1]);
    /* a constraint in the compound's MP part */
    vlmpvar *x = var(), *y = var();
    state_ctr(expr({{x, 1}, {y, 1}}), CTR_GEQ);
    EXPECT_EQ(count_ctrs(part), 1);
    close();
    EXPECT_EQ(cur(), mp);
    EXPECT_EQ(curwords[1], mainmod);
    EXPECT_EQ(modprob_live(), 1);
    EXPECT_EQ(x->refcnt, 1) << "the compound's constraints were freed";
    release(x);
    release(y);
}

TEST_F(Problem, CopyKeepsOrderAndLeavesObjectiveEmpty)
{
    open_main();
    vlmpproblem *src = cur();
    std::vector<vlmpvar *> v = vars(3);
    for (int i = 0; i < 3; i++)
        state_ctr(expr({{v[i], 1}, {v[(i + 1) % 3], 1}}), CTR_LEQ);
    vllinctr *hidden = named();
    set_ctr(&hidden, expr({{v[0], 1}, {v[1], -1}}), CTR_GEQ);
    ctr_sethidden(ctx, hidden, 1);
    vllinctr *obj = named();
    set_ctr(&obj, expr({{v[2], 1}}), CTR_FREE); /* objective-like, not copied */
    src->objective = obj;
    obj->refcnt++;
    vlmpproblem *dst = open_new();
    auto copy = [&](int mode) {
        push_p(src);
        push_i(0);
        push_p(dst);
        push_i(mode);
        call(scpbcopy);
    };
    copy(0);
    ASSERT_EQ(count_ctrs(dst), 3);
    EXPECT_EQ(dst->objective, nullptr);
    vllinctr *s = src->ctrs, *d = dst->ctrs;
    for (; s && d; s = s->next) {
        if (!ctr_isreal(s))
            continue;
        EXPECT_EQ(terms(d->exp), terms(s->exp));
        EXPECT_EQ(CT_CODE(d->type), CT_CODE(s->type));
        EXPECT_EQ(d->type & CT_PBMASK, (uint32_t)dst->number);
        EXPECT_EQ(d->refcnt, 0);
        d = d->next;
    }
    EXPECT_TRUE(dst->status & PB_CHANGED);
    /* a second copy replaces; the array mode appends ahead of what is there */
    copy(0);
    EXPECT_EQ(count_ctrs(dst), 3);
    vllinctr *before = dst->ctrs;
    copy(0x2000);
    EXPECT_EQ(count_ctrs(dst), 6);
    vllinctr *p = dst->ctrs;
    for (int i = 0; i < 3; i++)
        p = p->next;
    EXPECT_EQ(p, before);
    /* unknown destination part */
    push_p(src);
    push_i(0);
    push_p(curwords[1]);
    push_i(1); /* the module type has no MP part */
    EXPECT_NE(error_of(scpbcopy).find("type not found"), std::string::npos);
    close();
    for (vllinctr *c : {hidden, obj}) {
        push_p(c);
        call(scdelctr);
    }
    for (vlmpvar *x : v)
        release(x);
}

TEST_F(Problem, CompoundCopyPartByPart)
{
    open_main();
    vlmpvar *x = var();
    state_ctr(expr({{x, 1}, {nullptr, -1}}), CTR_GEQ);
    void *a = pbcomp_create(ctx, nullptr, nullptr, 2);
    void *b = pbcomp_create(ctx, nullptr, nullptr, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    /* a plain MP source into the compound's MP part */
    push_p(cur());
    push_i(0);
    push_p(b);
    push_i(2);
    call(scpbcopy);
    EXPECT_EQ(count_ctrs((vlmpproblem *)((void **)b)[0]), 1);
    /* compound into compound: the module part through its copy */
    push_p(b);
    push_i(2);
    push_p(a);
    push_i(2 | 0x1000);
    call(scpbcopy);
    EXPECT_EQ(count_ctrs((vlmpproblem *)((void **)a)[0]), 1);
    ModProb *ma = (ModProb *)((void **)a)[1];
    EXPECT_EQ(ma->copies, 1);
    EXPECT_EQ(ma->copiedfrom, ((void **)b)[1]);
    pbcomp_release(ctx, nullptr, a, 2);
    pbcomp_release(ctx, nullptr, b, 2);
    release(x);
}

TEST_F(Problem, ReleaseDetachesReferencedConstraints)
{
    open_main();
    vlmpproblem *p = open_new();
    vlmpvar *x = var(), *y = var();
    vllinctr *c = named();
    set_ctr(&c, expr({{x, 1}, {y, 2}}), CTR_EQ);
    state_ctr(expr({{x, 1}, {y, -2}}), CTR_LEQ);
    EXPECT_EQ(count_ctrs(p), 2);
    EXPECT_EQ(x->refcnt, 3);
    close();
    EXPECT_TRUE(c->type & CT_PENDING) << "the named constraint survives pending";
    EXPECT_EQ(c->type & CT_PBMASK, 0u);
    EXPECT_EQ(c->row, -1);
    EXPECT_EQ(x->refcnt, 2) << "the anonymous one was freed";
    /* changed now, it goes to the current problem */
    push_r(4);
    push_p(x);
    push_p(c);
    call(scsetcoeff);
    EXPECT_EQ(cur()->ctrs, c);
    push_p(c);
    call(scdelctr);
    release(x);
    release(y);
}

TEST_F(Problem, SelectionAndComponents)
{
    EXPECT_EQ(TRNMselectprob(m, 0, nullptr), 1) << "no selection table yet";
    open_main();
    void *sel[2] = {};
    m->running = nullptr;
    vlmpproblem *p = resizepb(ctx, nullptr);
    EXPECT_EQ(TRNMselectprob(m, PLAIN_CODE, nullptr), 1);
    EXPECT_EQ(TRNMselectprob(m, 99, (void **)p), 1);
    EXPECT_EQ(TRNMselectprob(m, PLAIN_CODE, (void **)p), 0);
    EXPECT_EQ(m->pbselection[0], p);
    ModProb mod{1, 0, nullptr};
    sel[0] = p;
    sel[1] = &mod;
    EXPECT_EQ(TRNMselectprob(m, COMP_CODE, sel), 0);
    EXPECT_EQ(m->pbselection[0], p);
    EXPECT_EQ(m->pbselection[2], &mod);
    void *words[4] = {};
    TRNMcontext *saved = ctx;
    alignas(8) unsigned char room2[sizeof(TRNMcontext) + 64];
    TRNMcontext *other = (TRNMcontext *)room2;
    memset(room2, 0, sizeof room2);
    other->curprobs = words;
    EXPECT_EQ(savepbselection(other, m), 0);
    EXPECT_EQ(other->curprob, p);
    EXPECT_EQ(words[1], &mod);
    EXPECT_EQ(TRNMselectprob(m, 0, nullptr), 0);
    EXPECT_EQ(m->pbselection[0], ((void **)m->mainprobs)[0]);
    /* while the model runs */
    m->running = saved;
    EXPECT_EQ(TRNMselectprob(m, PLAIN_CODE, (void **)p), 1);
    EXPECT_EQ(m->pbselection[0], ((void **)m->mainprobs)[0]);
    /* components of the types */
    int out = -1;
    EXPECT_EQ(TRNMgetnextpbcomp(m, 0, PLAIN_CODE, &out), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(TRNMgetnextpbcomp(m, 1, PLAIN_CODE, &out), 0);
    EXPECT_EQ(vlgetnextpbcomp(ctx, MOD_CODE, 0, &out), 1);
    EXPECT_EQ(out, MOD_CODE);
    std::vector<int> comps;
    for (int pos = 0; (pos = TRNMgetnextpbcomp(m, pos, COMP_CODE, &out)) != 0;)
        comps.push_back(out);
    EXPECT_EQ(comps, (std::vector<int>{0, MOD_CODE}));
    EXPECT_EQ(TRNMgetnextpbcomp(m, 0, 5, &out), 0);
    delmpproblem(ctx, p);
}

TEST_F(Problem, ResetFreesEveryProblem)
{
    open_main();
    vlmpproblem *p = open_new();
    resizepb(ctx, p); /* more references than the stack knows */
    open_new();
    EXPECT_EQ(vlmp_problem(m, 2), cur());
    void **mains = (void **)m->mainprobs;
    modprob_delete(ctx, nullptr, mains[2], 1);
    mains[2] = nullptr;
    delprobtable(m);
    EXPECT_EQ(m->mainprobs, nullptr);
    EXPECT_EQ(m->pbselection, nullptr);
    EXPECT_EQ(vlmp_problem(m, 1), nullptr);
    ctx->curprob = nullptr;
    ctx->curprobs[1] = nullptr;
    ctx->pbstack[0] = ctx->pbstack[1] = ctx->pbstack[2] = nullptr;
    /* a new start */
    open_main();
    EXPECT_EQ(cur()->number, 0);
    EXPECT_EQ(open_new()->number, 1);
    close();
}

} // namespace

/* ---- The problem stack across call frames ---------------------------------------- */

namespace {

using namespace interptest;

class ProblemFrames : public InterpTest {};

/* A plain problem type on a model built by the interpreter fixture. */
static void add_plain_type(TRNMmodel *m)
{
    /* Outside the model's memory: a run's reset gives that back to its
     * load mark. */
    static vltypeentry te_[1];
    static vlpbtypeentry pe_[1];
    static void *words_[1];
    vltypeentry *te = te_, *pe_unused = nullptr;
    (void)pe_unused;
    vlpbtypeentry *pe = pe_;
    *te = vltypeentry{};
    te->create = (void *)mpproblem_create;
    te->del = (void *)mpproblem_release;
    te->copy = (void *)mpproblem_copy;
    te->pbentry = 0;
    *pe = vlpbtypeentry{0, 0, te->copy, 0, nullptr, nullptr};
    m->typetable = (uint32_t *)te;
    m->nbtypes = 1;
    m->pbtypetable = (uint32_t *)pe;
    m->nbpbtypes = 1;
    m->curprobs = words_;
}

TEST_F(ProblemFrames, EntriesMadeInsideACallDoNotDangle)
{
    /* main: open main problems; call sub (opens and closes a problem,
     * twice); open and close one in main; exit with the problem number. */
    TRNMmodel *m = model_of(
        [](Asm &a) {
            a.imm(0);
            a.builtin(75);
            a.call("sub");
            a.imm(-PLAIN_CODE);
            a.builtin(75);
            a.imm(-PLAIN_CODE);
            a.builtin(75);
            a.builtin(76);
            a.builtin(76);
            a.call("sub");
            a.builtin(76); /* the stack is empty again: an error */
        },
        4,
        [](Asm &a) {
            a.sub("sub", 2, 0);
            a.imm(-PLAIN_CODE);
            a.builtin(75);
            a.builtin(76);
            a.imm(-PLAIN_CODE);
            a.builtin(75);
            a.imm(-PLAIN_CODE);
            a.builtin(75);
            a.builtin(76);
            a.builtin(76);
            a.op(VLOP_RET);
        });
    add_plain_type(m);
    RunResult r = run(m);
    EXPECT_EQ(r.status, VLST_ERROR);
    EXPECT_NE(r.err.find("no pb!"), std::string::npos) << r.err;
}

} // namespace
