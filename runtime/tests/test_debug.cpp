/*
 * The debugger: breakpoints, stepping into, over and out, running to a
 * line, ending the run from the callback, events for errors and the end of
 * the run, line indices and locations, call-stack levels, local
 * identifiers of nested blocks, and the breakpoint calls themselves.
 */
#include "interpfixture.h"

#include <algorithm>
#include <functional>

using namespace interptest;

namespace {

class Debug : public InterpTest {};

using Seen = std::vector<std::pair<int, int>>;

/* A scripted debugger: answers in order (0 once they run out), and an
 * action run at every stop. */
struct Script {
    std::vector<int> answers;
    Seen seen;
    std::function<void()> during;
};

int script_cb(void *data, int event, int lndx)
{
    Script *s = (Script *)data;
    s->seen.push_back({event, lndx});
    if (s->during)
        s->during();
    size_t k = s->seen.size() - 1;
    return k < s->answers.size() ? s->answers[k] : 0;
}

/*
 * main:  0 line 10: call sub      sub: 3 line 20: 2, pop
 *        1 line 11: 1, pop             4 line 21: 3, pop
 *        2 line 12: return               return
 */
TRNMmodel *stepping_model()
{
    Asm a;
    a.sub("main", 0, 0);
    a.line(10);
    a.call("sub");
    a.line(11);
    a.imm(1);
    a.op(VLOP_POP);
    a.line(12);
    a.op(VLOP_RET);
    a.sub("sub", 0, 0);
    a.line(20);
    a.imm(2);
    a.op(VLOP_POP);
    a.line(21);
    a.imm(3);
    a.op(VLOP_POP);
    a.op(VLOP_RET);
    TRNMmodel *m = new_model();
    install(m, a);
    return m;
}

TEST_F(Debug, SteppingAnswers)
{
    struct {
        int brk;
        std::vector<int> answers;
        Seen want;
        int status;
    } cases[] = {
        /* into the call, over the statements of sub, out into main */
        {0, {-1, -2, -2, 0}, {{14, 0}, {0, 3}, {0, 4}, {0, 1}}, 0},
        /* over the call */
        {0, {-2, 0}, {{14, 0}, {0, 1}}, 0},
        /* out of sub */
        {3, {-4, 0}, {{14, 3}, {0, 1}}, 0},
        /* run to line index 4, then step on */
        {0, {4, -1, 0}, {{14, 0}, {0, 4}, {0, 1}}, 0},
        /* an index beyond the table steps into */
        {0, {99, 0}, {{14, 0}, {0, 3}}, 0},
        /* -3 and answers below -4 end the run */
        {0, {-3}, {{14, 0}}, 14},
        {3, {-1, -7}, {{14, 3}, {0, 4}}, 14},
    };
    for (auto &c : cases) {
        TRNMmodel *m = stepping_model();
        ASSERT_EQ(TRNMdbg_setbrkp(m, c.brk), 0);
        Script s;
        s.answers = c.answers;
        RunResult r = run(m, script_cb, &s);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(s.seen, c.want) << "break at " << c.brk << ", first answer " << c.answers[0];
        EXPECT_EQ(r.err, ""); /* nothing printed under a debugger */
        EXPECT_EQ(m->code[m->stmtoffsets[c.brk]] & VLOP_BRKP, 0u); /* cleared at the end */
    }
}

/* A stop request made while the debugger decides at a breakpoint is not
 * lost with the answer: the next statement reports it (event 128). */
TEST_F(Debug, StopRequestDuringTheCallbackIsKept)
{
    TRNMmodel *m = stepping_model();
    ASSERT_EQ(TRNMdbg_setbrkp(m, 0), 0);
    Script s;
    s.answers = {0, -3};
    s.during = [&] {
        if (s.seen.size() == 1)
            TRNMstoprunmod(m);
    };
    RunResult r = run(m, script_cb, &s);
    EXPECT_EQ(s.seen, (Seen{{14, 0}, {VLST_STOP, 0}}));
    EXPECT_NE(r.status, 0);
}

TEST_F(Debug, EndNotificationAndErrorEvents)
{
    TRNMmodel *m = stepping_model();
    EXPECT_EQ(TRNMdbg_setbrkp(m, -1), 0);
    Script s;
    RunResult r = run(m, script_cb, &s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.seen, (Seen{{2, -1}}));
    EXPECT_EQ(m->dbgflags & VLDBG_ENDNOTIFY, 0u);

    /* exit(5) at line index 1 */
    Asm a;
    a.sub("main", 0, 0);
    a.line(1);
    a.line(2);
    a.exit_code(5);
    a.op(VLOP_RET);
    m = new_model("exits");
    install(m, a);
    TRNMdbg_setbrkp(m, -1);
    s = Script();
    r = run(m, script_cb, &s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.exitcode, 5);
    EXPECT_EQ(s.seen, (Seen{{12, 1}}));

    /* An error is an event with its status; no report is printed. */
    Asm b;
    b.sub("main", 0, 0);
    b.line(1);
    b.line(2);
    b.imm(1);
    b.imm(0);
    b.op(VLOP_DIVI);
    b.op(VLOP_RET);
    m = new_model("fails");
    install(m, b);
    s = Script();
    s.answers = {-3};
    r = run(m, script_cb, &s);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(s.seen, (Seen{{3, 1}}));
    EXPECT_EQ(r.err.find("Error located"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Division by zero"), std::string::npos);
}

TEST_F(Debug, CallStackLevelsAndLocationWhilePaused)
{
    TRNMmodel *m = stepping_model();
    TRNMdbg_setbrkp(m, 3);
    std::vector<int> levels;
    int line = 0;
    const char *file = nullptr;
    Script s;
    s.during = [&] {
        levels.push_back(TRNMdbg_setstacklev(m, 1));
        levels.push_back(TRNMdbg_setstacklev(m, 2));
        levels.push_back(TRNMdbg_setstacklev(m, 0));
        levels.push_back(TRNMdbg_setstacklev(m, -1));
        EXPECT_EQ(TRNMdbg_getlocation(m, -1, &line, &file), 0);
    };
    RunResult r = run(m, script_cb, &s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(levels, (std::vector<int>{0, -1, 3, -1}));
    EXPECT_EQ(line, 20);
    EXPECT_STREQ(file, "t.vls");
    EXPECT_EQ(TRNMdbg_setstacklev(m, 0), -1); /* not running */
}

TEST_F(Debug, LineIndicesAndLocations)
{
    TRNMmodel *m = stepping_model();
    EXPECT_EQ(TRNMdbg_getnblndx(m), 5);
    int count = 0, nfiles = 0;
    uint32_t lines[5];
    const char *files[1];
    TRNMdbg_getlndx(m, &count, lines, &nfiles, files);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(lines[3], 20u);
    EXPECT_EQ(nfiles, 1);
    EXPECT_STREQ(files[0], "t.vls");

    int line = 0;
    const char *file = nullptr;
    EXPECT_EQ(TRNMdbg_getlocation(m, -2, &line, &file), 0);
    EXPECT_EQ(line, 21);
    EXPECT_STREQ(file, "t.vls");
    EXPECT_EQ(TRNMdbg_getlocation(m, -2, &line, nullptr), 0);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(TRNMdbg_getlocation(m, 5, &line, &file), 1); /* line index count - 1 */
    EXPECT_EQ(TRNMdbg_getlocation(m, -1, &line, &file), 1); /* not running */
    EXPECT_EQ(TRNMdbg_getlocation(m, -3, &line, &file), 1);

    /* lndxofaddr: the last statement start at or before an address */
    EXPECT_EQ(lndxofaddr(m, m->code + m->stmtoffsets[3] + 2), 3);
    EXPECT_EQ(lndxofaddr(m, m->code + m->stmtoffsets[0]), 0);
    EXPECT_EQ(lndxofaddr(m, m->code), -1); /* the header before the first */

    htentry *main = vlfindword(&m->dict, "!zoumai", VLLEV_LOOKUP);
    EXPECT_EQ(TRNMdbg_findproclndx(m, main), 0);
    EXPECT_EQ(TRNMdbg_findproclndx(m, nullptr), 0);
    htentry *other = vlfindword(&m->dict, "notasub", 1);
    other->type = 0x1001;
    EXPECT_EQ(TRNMdbg_findproclndx(m, other), -1);
}

TEST_F(Debug, Breakpoints)
{
    Asm a;
    a.sub("main", 0, 0);
    a.imm(1);
    a.op(VLOP_POP);
    a.op(VLOP_RET);
    TRNMmodel *plain = new_model("plain");
    install(plain, a);
    EXPECT_EQ(TRNMdbg_setbrkp(plain, 3), 1);
    EXPECT_EQ(TRNMdbg_setbrkp(plain, -1), 0);
    EXPECT_EQ(TRNMdbg_clearbrkp(plain, 0), 1);
    EXPECT_EQ(TRNMdbg_clearbrkp(plain, -1), 1);
    EXPECT_EQ(plain->dbgflags & VLDBG_ENDNOTIFY, 0u);

    TRNMmodel *m = stepping_model();
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(TRNMdbg_setbrkp(m, k), 0);
    EXPECT_EQ(TRNMdbg_setbrkp(m, 5), 1);
    EXPECT_EQ(TRNMdbg_setbrkp(m, -2), 1);
    EXPECT_EQ(TRNMdbg_setbrkp(m, -1), 0);
    EXPECT_EQ(TRNMdbg_clearbrkp(m, 2), 0);
    EXPECT_EQ(m->code[m->stmtoffsets[2]] & VLOP_BRKP, 0u);
    EXPECT_NE(m->code[m->stmtoffsets[1]] & VLOP_BRKP, 0u);
    EXPECT_EQ(TRNMdbg_clearbrkp(m, 5), 1);
    EXPECT_EQ(TRNMdbg_clearbrkp(m, -1), 0);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(m->code[m->stmtoffsets[k]] & VLOP_BRKP, 0u) << k;
    EXPECT_EQ(m->dbgflags & VLDBG_ENDNOTIFY, 0u);
    /* a word that is no line mark is refused */
    m->stmtoffsets[1]++;
    EXPECT_EQ(TRNMdbg_setbrkp(m, 1), 1);
    EXPECT_EQ(TRNMdbg_clearbrkp(m, 1), 1);
    m->stmtoffsets[1]--;
}

/* Blocks: 1 the outer (enclosing none), 2 inside 1, 3 a sibling of 2. */
TRNMmodel *blocks_model()
{
    Asm a;
    a.sub("main", 0, 0);
    a.line(1); /* index 0: no locals */
    a.line(2); /* index 1: block 1 */
    a.line(3); /* index 2: block 2 */
    a.line(4); /* index 3: block 3 */
    a.line(5); /* index 4: no block */
    a.op(VLOP_RET);
    TRNMmodel *m = new_model("blocks");
    install(m, a);
    static const int32_t blocks[9] = {0, 0, 0, 1, 0, 0, 1, 0, 0};
    m->blocks = (void *)blocks;
    m->nbblocks = 3;
    static int32_t lb[5] = {0, 1, 2, 3, 0};
    m->lndxblock = lb;
    /* h = N - d: block 1 -> 2, block 2 -> 1, block 3 -> 0 */
    const char *names[] = {"!#2~x", "!#1~i", "!#2~y", "!#0~k", "!#1x~bad", "!#zz~bad",
                           "other", "!#1~j", "!#9~far"};
    int n = (int)(sizeof names / sizeof names[0]);
    htentry **entries = (htentry **)vlallocmem(&m->own, (uint32_t)(n + 1) * sizeof(htentry *), 1);
    for (int k = 0; k < n; k++)
        entries[k] = vlfindword(&m->dict, names[k], 1);
    m->entries = entries;
    m->nbentries = n;
    setloadmark(m);
    return m;
}

std::vector<std::string> locals_of(TRNMmodel *m)
{
    std::vector<std::string> v;
    int cursor = 0;
    const char *name;
    while ((name = TRNMdbg_getnextlocal(m, &cursor)) != nullptr) {
        v.push_back(name);
        if (v.size() > 20)
            break;
    }
    EXPECT_EQ(cursor, 0);
    return v;
}

TEST_F(Debug, LocalsOfNestedBlocksInnermostFirst)
{
    TRNMmodel *m = blocks_model();
    std::vector<std::vector<std::string>> got;
    Script s;
    s.answers = {-1, -1, -1, -1, 0};
    s.during = [&] { got.push_back(locals_of(m)); };
    TRNMdbg_setbrkp(m, 0);
    RunResult r = run(m, script_cb, &s);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(got[0].empty()); /* line index 0 */
    auto sorted = [](std::vector<std::string> v, size_t from) {
        std::sort(v.begin() + (long)from, v.end());
        return v;
    };
    EXPECT_EQ(sorted(got[1], 0), (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(got[2].size(), 4u);
    EXPECT_EQ(sorted(std::vector<std::string>(got[2].begin(), got[2].begin() + 2), 0),
              (std::vector<std::string>{"i", "j"}));
    EXPECT_EQ(sorted(std::vector<std::string>(got[2].begin() + 2, got[2].end()), 0),
              (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(got[3].size(), 3u);
    EXPECT_EQ(got[3][0], "k");
    EXPECT_TRUE(got[4].empty());
    EXPECT_EQ(locals_of(m), std::vector<std::string>{}); /* not running */
}

} // namespace
