/*
 * Dictionaries: the text hash (values computed independently in Python),
 * table sizes and growth, interning and its special levels, text copies,
 * bad input, scope levels and level changes, static keyword and built-in
 * tables, remembering and resetting (including the paths where memory given
 * back after the remembered moment must not stay reachable), joining and
 * cutting strings, and iteration.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "vldico.h"

namespace {

// Ties a dictionary to a scope, so a test that leaves early through a failed ASSERT still deletes
// it. Size 0 asks for the growing table of 1024 buckets, a positive size for a fixed one. Copying
// the struct would copy the pointers in d and delete the same memory twice, so helpers take the
// dico by reference.
struct Dict {
    dico d;
    explicit Dict(int size = 0) { vlnewdico(&d, size); }
    ~Dict() { vldeldico(&d); }
    // The default level 0 enters the name when it is absent. Pass VLLEV_LOOKUP to ask without
    // changing the dictionary.
    htentry *find(const char *name, int level = 0) { return vlfindword(&d, name, level); }
};

// Masking with nbuckets - 1 equals a modulo because the bucket count is a power of two. With 1024
// buckets the hash 0x7611b41a gives bucket 0x1a, that is 26. The index goes stale when the table
// grows, so compute it again after each batch of insertions.
uint32_t bucket(const dico &d, const char *name)
{
    return vldico_hash(name, (uint32_t)strlen(name)) & (d.nbuckets - 1);
}

/* Names that fall in the same bucket of a table of n buckets. */
std::vector<std::string> colliding(uint32_t n, int count)
{
    // n must be a power of two here as well. The first name returned is "k0" itself, because the
    // loop starts at 0 and the target is its own bucket.
    std::vector<std::string> out;
    uint32_t target = vldico_hash("k0", 2) & (n - 1);
    // The loop ends on the number of hits and not on i. About one name in n matches, so five names
    // for 128 buckets take some hundreds of tries.
    for (int i = 0; (int)out.size() < count; i++) {
        std::string s = "k" + std::to_string(i);
        if ((vldico_hash(s.data(), (uint32_t)s.size()) & (n - 1)) == target)
            out.push_back(s);
    }
    return out;
}

// The levels come in chain order, head first, which is the order in which a search meets the
// entries. Entries of other names that share the bucket are included.
std::vector<int> bucket_levels(const dico &d, const char *name)
{
    std::vector<int> levels;
    for (htentry *e = d.buckets[bucket(d, name)]; e; e = e->next)
        levels.push_back(e->level);
    return levels;
}

// The lengths 0, 1, 4, 5 and 7 cover whole groups of four bytes and the leftovers. The last text
// has bytes above 0x7f, which are negative where char is signed, so its value pins how such bytes
// enter the hash.
TEST(Dico, HashMatchesIndependentComputation)
{
    struct Case {
        const char *text;
        uint32_t hash;
    } cases[] = {
        {"", 0x0},
        {"a", 0xf328eb8a},
        {"abcd", 0xa8bdf646},
        {"abcde", 0x7611b41a},
        {"sysfd:1", 0x7aaa9617},
        {"!zoumai", 0x6cd2a210},
        {"\xc3\xa9t\xc3\xa9", 0x94b22e78},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vldico_hash(c.text, (uint32_t)strlen(c.text)), c.hash) << c.text;
    Dict dict;
    htentry *e = dict.find("abcde");
    // The entry is alone in the dictionary, so it must be the head of bucket 0x7611b41a & 1023 =
    // 26. This ties the bucket choice to the low bits of the hash.
    EXPECT_EQ(dict.d.buckets[0x7611b41a & 1023], e);
}

// A positive size is rounded up to a power of two, with 128 as the least, and the table stays
// fixed: 100 gives 128 and 129 gives 256. Zero or a negative size gives 1024 buckets and a growth
// threshold of 1025. Before anything is remembered the mark is null, but pres_nbuckets already
// holds the starting size.
TEST(Dico, TableSizes)
{
    struct Case {
        int size;
        uint32_t buckets;
        int32_t threshold;
    } cases[] = {
        {100, 128, VLDICO_FIXED}, {128, 128, VLDICO_FIXED}, {129, 256, VLDICO_FIXED},
        {1, 128, VLDICO_FIXED},   {0, 1024, 1025},          {-7, 1024, 1025},
    };
    for (const Case &c : cases) {
        Dict dict(c.size);
        EXPECT_EQ(dict.d.nbuckets, c.buckets) << c.size;
        EXPECT_EQ(dict.d.threshold, c.threshold);
        EXPECT_EQ(dict.d.pres_nbuckets, c.buckets);
        EXPECT_EQ(dict.d.pres_mark, nullptr);
        EXPECT_EQ(dict.d.nentries, 0);
        for (uint32_t i = 0; i < dict.d.nbuckets; i++)
            ASSERT_EQ(dict.d.buckets[i], nullptr);
    }
}

// The threshold is the bucket count plus one. A table of 1024 buckets holds 1025 entries
// unchanged, and the 1026th doubles it and moves the threshold to 2049.
TEST(Dico, GrowsWhenEntriesExceedBucketsByOne)
{
    Dict dict;
    std::vector<htentry *> entries;
    for (int i = 0; i < 1025; i++)
        entries.push_back(dict.find(("w" + std::to_string(i)).c_str()));
    EXPECT_EQ(dict.d.nbuckets, 1024u);
    entries.push_back(dict.find("w1025"));
    EXPECT_EQ(dict.d.nbuckets, 2048u);
    EXPECT_EQ(dict.d.threshold, 2049);
    EXPECT_EQ(dict.d.nentries, 1026);
    // The pointers collected before the growth must still be the ones found. Growth relinks the
    // same records and does not copy them, so callers may keep an htentry pointer across
    // insertions.
    for (int i = 0; i < 1026; i++)
        ASSERT_EQ(dict.find(("w" + std::to_string(i)).c_str(), VLLEV_LOOKUP), entries[i]);

    // A fixed table takes 1000 names in 128 buckets, roughly eight to a chain, and the last name
    // must still be found.
    Dict fixed(128);
    for (int i = 0; i < 1000; i++)
        fixed.find(("w" + std::to_string(i)).c_str());
    EXPECT_EQ(fixed.d.nbuckets, 128u);
    EXPECT_EQ(fixed.find("w999", VLLEV_LOOKUP)->name, std::string("w999"));
}

// The first 1500 rounds enter g0 to g1499 at level 0, and the next 1500 hide each of them once at
// level 1, 2 or 3. The 1026th name has already grown the table by then, and the entry count passes
// the next threshold of 2049 among the duplicates, when chains hold mixed levels.
TEST(Dico, GrowthKeepsLevelOrderInBuckets)
{
    Dict dict;
    for (int i = 0; i < 3000; i++) {
        std::string s = "g" + std::to_string(i % 1500);
        if (i < 1500)
            dict.find(s.c_str(), 0);
        else
            vlduphtentry(&dict.d, dict.find(s.c_str(), VLLEV_LOOKUP), 1 + i % 3);
    }
    ASSERT_GT(dict.d.nbuckets, 1024u);
    // Levels may not rise along a chain. A lookup takes the first match, so a lower level in front
    // would bring a hidden entry back into view.
    for (uint32_t b = 0; b < dict.d.nbuckets; b++)
        for (htentry *e = dict.d.buckets[b]; e && e->next; e = e->next)
            ASSERT_GE(e->level, e->next->level);
    for (int i = 0; i < 1500; i++) {
        htentry *e = dict.find(("g" + std::to_string(i)).c_str(), VLLEV_LOOKUP);
        // The duplicate of g0 was made in round 1500, so its level is 1 + 1500 % 3 = 1; g1 got 1 +
        // 1501 % 3 = 2.
        ASSERT_EQ(e->level, 1 + (i + 1500) % 3);
        ASSERT_EQ(e->shadowed->level, 0);
    }
}

// The level argument counts only when the name is new. After the entry at level 3, asking for
// "alpha" at level 0 returns that same entry and leaves its level alone.
TEST(Dico, InterningAndSpecialLevels)
{
    Dict dict;
    htentry *a = dict.find("alpha", 3);
    EXPECT_STREQ(a->name, "alpha");
    EXPECT_EQ(a->level, 3);
    EXPECT_EQ(dict.find("alpha"), a);
    // The array has no terminator and carries an X after the five letters. A search that ignored
    // the length would read "alphaX" or run past the end.
    char counted[] = {'a', 'l', 'p', 'h', 'a', 'X'};
    EXPECT_EQ(vlfindstring(&dict.d, counted, 5, 0), a);
    EXPECT_EQ(dict.d.nentries, 1);

    EXPECT_EQ(dict.find("absent", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.d.nentries, 1);

    // With VLLEV_INPLACE the entry keeps this very pointer as its name, so the text must outlive
    // the dictionary. A static array does, since dict is destroyed at the end of the test.
    static const char mine[] = "in place";
    htentry *p = dict.find(mine, VLLEV_INPLACE);
    EXPECT_EQ(p->name, mine);
    EXPECT_EQ(p->level, 0);
    EXPECT_EQ(vlfastfindword(&dict.d, mine), p);
    // vlfastfindword goes by the address of the name, so equal characters stored elsewhere give
    // null, while the ordinary lookup compares the text and finds the entry.
    std::string same = "in place";
    EXPECT_EQ(vlfastfindword(&dict.d, same.c_str()), nullptr);
    EXPECT_EQ(dict.find(same.c_str()), p);

    // The empty text has an entry of its own with a null name, which is not counted in nentries. A
    // null pointer and a zero or negative length lead to it too, so the count stays at 2 for
    // "alpha" and "in place".
    htentry *empty = dict.find("");
    EXPECT_EQ(empty->name, nullptr);
    EXPECT_EQ(empty->level, 0);
    EXPECT_EQ(empty->type, 0u);
    EXPECT_EQ(dict.find(nullptr), empty);
    EXPECT_EQ(vlfindstring(&dict.d, "xyz", 0, 0), empty);
    EXPECT_EQ(vlfindstring(&dict.d, "xyz", -4, 0), empty);
    EXPECT_EQ(vlfindstring(&dict.d, nullptr, 5, 0), empty);
    EXPECT_EQ(dict.d.nentries, 2);
    // Unlike the text lookups, the search by address answers null for a null name and does not
    // return the empty entry.
    EXPECT_EQ(vlfastfindword(&dict.d, nullptr), nullptr);
}

// A copy takes its length plus terminator, rounded up to a multiple of four: "abc" takes 4 bytes
// with one zero, and "defg" takes 8 with four zeros.
TEST(Dico, TextCopiesArePaddedToFourBytes)
{
    Dict dict;
    const char *names[] = {"abc", "defg", "h", "ijklmnop", "qrstuvwxyz0", "12345"};
    char *prev = nullptr;
    uint32_t prevlen = 0;
    for (const char *n : names) {
        htentry *e = dict.find(n);
        uint32_t len = (uint32_t)strlen(n), padded = (len + 4) & ~3u;
        /* the next entry starts at the first 8-byte boundary after the copy */
        if (prev) {
            // The distance between neighbours is the header plus the padded copy rounded up to 8.
            // After the 11 characters of "qrstuvwxyz0" that is 12 rounded to 16. The check relies
            // on entries being taken one after the other from the same block, so nothing else may
            // be allocated inside this loop.
            EXPECT_EQ((char *)e - prev, (long)(sizeof(htentry) + ((((prevlen + 4) & ~3u) + 7) & ~7u))) << n;
        }
        EXPECT_EQ((uintptr_t)e % alignof(htentry), 0u) << n;
        EXPECT_EQ(e->name, (char *)e + sizeof(htentry)); /* the copy follows its entry */
        // The check starts at the terminator and covers all of the padding. For "h" it reads
        // positions 1 to 3.
        for (uint32_t k = len; k < padded; k++)
            EXPECT_EQ(e->name[k], '\0') << n << " " << k;
        prev = (char *)e;
        prevlen = len;
    }
}

TEST(Dico, BadAndUnusualTexts)
{
    Dict dict;
    std::string longname(100000, 'n');
    longname[99999] = 'z';
    htentry *e = dict.find(longname.c_str());
    EXPECT_EQ(e->name, longname);
    EXPECT_EQ(dict.find(longname.c_str(), VLLEV_LOOKUP), e);

    /* A counted text with a zero byte inside: kept whole, never a crash. */
    const char withzero[] = {'a', 'b', '\0', 'c', 'd'};
    htentry *z = vlfindstring(&dict.d, withzero, 5, 1);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(memcmp(z->name, withzero, 5), 0);
    EXPECT_EQ(z->name[5], '\0');
    // Entries are matched by their visible text, which ends at the zero byte. The five-byte text
    // just entered is therefore not found again, and a caller that needs the entry has to keep the
    // pointer.
    EXPECT_EQ(vlfindstring(&dict.d, withzero, 5, VLLEV_LOOKUP), nullptr);
    htentry *zi = vlfindstring(&dict.d, withzero, 5, VLLEV_INPLACE);
    EXPECT_NE(zi->name, withzero); /* copied: in place it would read as "ab" */
    for (int i = 0; i < 3000; i++) /* growth rehashes them by their visible text */
        dict.find(("t" + std::to_string(i)).c_str());
    // Both records with the zero byte read as "ab" once growth has rehashed them. The one entered
    // at level 1 comes before the one at level 0, so the search by address and the search by text
    // must meet the same entry.
    EXPECT_EQ(vlfastfindword(&dict.d, z->name), dict.find("ab", VLLEV_LOOKUP));
}

// A duplicate shares the name pointer of the entry it hides, starts without a type and is the one
// found from then on.
TEST(Dico, ScopesHideAndClearLevels)
{
    Dict dict;
    htentry *x0 = dict.find("x", 0);
    htentry *x2 = vlduphtentry(&dict.d, x0, 2);
    EXPECT_EQ(x2->name, x0->name);
    EXPECT_EQ(x2->shadowed, x0);
    EXPECT_EQ(x2->type, 0u);
    EXPECT_EQ(dict.find("x"), x2);
    htentry *y3 = dict.find("y", 3);
    y3->type = 7;
    y3->value = 99;
    int count = dict.d.nentries;
    // Clearing down to level 1 treats the entries above it in two ways. The duplicate of x hides
    // another entry, so it is released and x0 shows again. The entry y3 hides nothing, so it
    // stays, lowered from 3 to 1 with type and value zeroed. The count therefore falls by one and
    // not by two.
    EXPECT_EQ(vlclearlevel(&dict.d, 1), 0);
    EXPECT_EQ(dict.find("x"), x0); /* the duplicate was given back */
    EXPECT_EQ(dict.d.nentries, count - 1);
    EXPECT_EQ(dict.find("y", VLLEV_LOOKUP), y3);
    EXPECT_EQ(y3->level, 1);
    EXPECT_EQ(y3->type, 0u);
    EXPECT_EQ(y3->value, 0);
}

// The table is fixed at 128 buckets so that the colliding names keep sharing one chain.
TEST(Dico, BucketsAreOrderedByLevelNewestFirst)
{
    Dict dict(128);
    std::vector<std::string> n = colliding(128, 5);
    htentry *a = dict.find(n[0].c_str(), 0);
    htentry *b = dict.find(n[1].c_str(), 2);
    htentry *c = dict.find(n[2].c_str(), 1);
    htentry *d = dict.find(n[3].c_str(), 1);
    // The entries were made at levels 0, 2, 1 and 1. The chain is then b at 2, d and c at 1 with
    // the later one first, and a at 0.
    EXPECT_EQ(bucket_levels(dict.d, n[0].c_str()), (std::vector<int>{2, 1, 1, 0}));
    htentry *head = dict.d.buckets[bucket(dict.d, n[0].c_str())];
    EXPECT_EQ(head, b);
    EXPECT_EQ(b->next, d); /* newest of level 1 first */
    EXPECT_EQ(d->next, c);
    EXPECT_EQ(c->next, a);

    /* Levels changed: the entry moves to its place. */
    vlchlevhte(&dict.d, a, 3);
    EXPECT_EQ(dict.d.buckets[bucket(dict.d, n[0].c_str())], a);
    EXPECT_EQ(a->level, 3);
    vlchlevhte(&dict.d, a, 1); /* in front of the other entries of level 1 */
    // Lowering a from 3 to 1 puts it behind b and before d and c. A changed entry counts as the
    // newest of its new level.
    EXPECT_EQ(bucket_levels(dict.d, n[0].c_str()), (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(b->next, a);
    vlchlevhte(&dict.d, b, 0);
    EXPECT_EQ(bucket_levels(dict.d, n[0].c_str()), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(c->next, b);
    // Asking for the level the entry already has succeeds, and the moves before it neither added
    // nor lost an entry.
    EXPECT_EQ(vlchlevhte(&dict.d, b, 0), 0);
    EXPECT_EQ(dict.d.nentries, 4);
}

/* Random scope work against a model of each name's entries: a list by
 * decreasing level, newest first among equals, whose head is visible. */
TEST(Dico, RandomScopesMatchModel)
{
    // The model's copy of one dictionary entry. The flag hides marks records made by vlduphtentry,
    // which a clear releases. A record made by find is lowered and kept instead. Each list holds
    // at most one of those, because find adds to the model only when the list is empty.
    struct Ent {
        htentry *e;
        int level;
        bool hides;
    };
    Dict dict;
    std::vector<std::vector<Ent>> model(1200);
    // The seed is fixed and the output of mt19937 is set by the C++ standard, so a failing step
    // number can be reached again in a debugger.
    std::mt19937 rng(7);
    auto name = [](size_t i) { return "s" + std::to_string(i); };
    // Only strictly higher levels are skipped, so a new record lands in front of its equals, as it
    // must in the dictionary's chain.
    auto place = [](std::vector<Ent> &list, Ent ent) {
        auto it = list.begin();
        while (it != list.end() && it->level > ent.level)
            ++it;
        list.insert(it, ent);
    };
    int total = 0;
    for (int step = 0; step < 12000; step++) {
        size_t i = rng() % model.size();
        std::vector<Ent> &list = model[i];
        // Of 40 values, 24 look up, 15 duplicate and one clears, so levels pile up for about 40
        // steps between clears. A duplicate drawn for a name with no entry does nothing in that
        // step.
        int op = (int)(rng() % 40);
        if (op < 24) {
            int level = (int)(rng() % 4);
            htentry *e = dict.find(name(i).c_str(), level);
            if (list.empty()) {
                place(list, {e, level, false});
                total++;
            }
            ASSERT_EQ(e, list.front().e);
        } else if (op < 39 && !list.empty()) {
            // The new level is that of the visible entry or up to two above it. A lower one would
            // end the process, as InternalErrorsAreFatal shows.
            int level = list.front().level + (int)(rng() % 3);
            htentry *dup = vlduphtentry(&dict.d, list.front().e, level);
            ASSERT_EQ(dup->shadowed, list.front().e);
            place(list, {dup, level, true});
            total++;
        } else if (op == 39) {
            int level = (int)(rng() % 3);
            vlclearlevel(&dict.d, level);
            for (auto &l : model) {
                std::vector<Ent> kept;
                size_t k = 0;
                // The list is ordered, so the records to clear are a prefix. Clearing {3 hides, 2
                // hides, 0} to level 1 leaves {0} and takes two from the total. Clearing {3 hides,
                // 2} to level 1 leaves the second record, lowered to 1.
                for (; k < l.size() && l[k].level > level; k++) {
                    if (l[k].hides)
                        total--;
                    else
                        kept.push_back({l[k].e, level, false});
                }
                kept.insert(kept.end(), l.begin() + (long)k, l.end());
                l = kept;
            }
        }
        ASSERT_EQ(dict.d.nentries, total) << step;
    }
    for (size_t i = 0; i < model.size(); i++) {
        htentry *e = dict.find(name(i).c_str(), VLLEV_LOOKUP);
        ASSERT_EQ(e, model[i].empty() ? nullptr : model[i].front().e) << i;
        if (e) {
            ASSERT_EQ(e->level, model[i].front().level);
        }
    }
}

using DicoDeath = ::testing::Test;

// EXPECT_EXIT runs its statement in a child process, so the failing calls leave the dictionary of
// this process as it was and x0 can be used again. The messages are regular expressions, hence the
// escaped parentheses.
TEST(DicoDeath, InternalErrorsAreFatal)
{
    Dict dict;
    htentry *x0 = dict.find("x", 2);
    EXPECT_EXIT(vlduphtentry(&dict.d, x0, 1), ::testing::ExitedWithCode(1),
                "Internal error in `duphtentry' \\(HTE duplication not possible \\(level\\)\\)");
    // The entry x4 at level 4 hides x0 at level 2. Moving x4 down to 1 would put it behind the
    // entry it hides, and moving x0 up to 5 would put it before the one hiding it. Both are
    // refused.
    htentry *x4 = vlduphtentry(&dict.d, x0, 4);
    EXPECT_EXIT(vlchlevhte(&dict.d, x4, 1), ::testing::ExitedWithCode(1),
                "Internal error in `chlevhte' \\(Complex Change Hte Level not implemented\\)");
    EXPECT_EXIT(vlchlevhte(&dict.d, x0, 5), ::testing::ExitedWithCode(1), "chlevhte");
    EXPECT_EXIT(vldeldico(nullptr), ::testing::ExitedWithCode(1), "`deldico' \\(NULL\\)");
    EXPECT_EXIT(vldicosetpres(nullptr), ::testing::ExitedWithCode(1), "`dicosetpres' \\(NULL\\)");
    EXPECT_EXIT(vldicoreset(nullptr, 1), ::testing::ExitedWithCode(1), "`dicoreset' \\(NULL\\)");
}

TEST(Dico, StaticKeywordAndBuiltinTables)
{
    // The dictionary links these records themselves and makes no copies: a lookup returns
    // &keywords[1]. They must outlive it and be writable, since linking changes them.
    static htentry keywords[] = {
        {"if", VLLEV_KEYWORD, 300, 0, nullptr, nullptr},
        {"then", VLLEV_KEYWORD, 301, 0, nullptr, nullptr},
        {"sum", VLLEV_KEYWORD, 302, 0, nullptr, nullptr},
        {"end", 0, 0, 0, nullptr, nullptr}, /* another level ends the table */
    };
    static htentry functions[] = {
        {"sum", VLLEV_BUILTIN, 0, 0, nullptr, nullptr},
        {"abs", VLLEV_BUILTIN, 0, 0, nullptr, nullptr},
        {nullptr, 0, 0, 0, nullptr, nullptr},
    };
    // One descriptor for each built-in function, 12 bytes long. Attaching the table stores the
    // address of row i in the value of function i, so the rows must match the order of the
    // functions.
    static char descriptors[2][12];
    Dict dict;
    htentry *user_if = dict.find("if", 0);
    int before = dict.d.nentries;
    EXPECT_EQ(vlapp_dico_kf(&dict.d, keywords, descriptors, functions), 0);
    // Three keywords and two functions are counted. The closing row of each table is not entered,
    // which the failed lookup of "end" confirms below.
    EXPECT_EQ(dict.d.nentries, before + 5);
    EXPECT_EQ(dict.find("if"), user_if); /* level 0 comes first */
    // Other names may share the bucket, so the keyword is searched along the chain and not
    // expected right behind the user's entry.
    htentry *k = user_if;
    while (k && k != &keywords[0])
        k = k->next;
    EXPECT_EQ(k, &keywords[0]); /* the keyword lies behind it */
    EXPECT_EQ(dict.find("then"), &keywords[1]);
    EXPECT_EQ(dict.find("abs"), &functions[1]);
    EXPECT_EQ(functions[0].value, (intptr_t)descriptors[0]);
    EXPECT_EQ(functions[1].value, (intptr_t)descriptors[1]);
    // The name "sum" is in both tables. The function is the one found, and its shadowed pointer
    // leads to the keyword.
    EXPECT_EQ(dict.find("sum"), &functions[0]);
    EXPECT_EQ(functions[0].shadowed, &keywords[2]);
    EXPECT_EQ(dict.find("end", VLLEV_LOOKUP), nullptr);

    /* A lookup finds the keyword; a duplicate hides it. */
    EXPECT_EQ(dict.find("then", 1), &keywords[1]);
    htentry *user_then = vlduphtentry(&dict.d, &keywords[1], 1);
    EXPECT_EQ(user_then->shadowed, &keywords[1]);
    EXPECT_EQ(dict.find("then"), user_then);
    for (int i = 0; i < 2000; i++) /* growth relinks the static records too */
        dict.find(("s" + std::to_string(i)).c_str());
    EXPECT_EQ(dict.find("abs", VLLEV_LOOKUP), &functions[1]);
    // The last entry of the chain is the keyword, behind the user's entry of level 0. Growth must
    // not change that, or "if" would start to mean the keyword.
    EXPECT_EQ(bucket_levels(dict.d, "if").back(), VLLEV_KEYWORD);

    int withstatic = dict.d.nentries;
    // Detaching takes out the five static records and nothing else. The user's own "if" and "then"
    // are still found, although each had a keyword of the same name behind it.
    EXPECT_EQ(vldel_dico_kf(&dict.d), 0);
    EXPECT_EQ(dict.d.nentries, withstatic - 5);
    EXPECT_EQ(dict.find("if", VLLEV_LOOKUP), user_if);
    EXPECT_EQ(dict.find("abs", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.find("then", VLLEV_LOOKUP), user_then);

    /* Without descriptors the built-in table is not attached. */
    Dict other;
    vlapp_dico_kf(&other.d, nullptr, nullptr, functions);
    EXPECT_EQ(other.d.nentries, 0);
}

// The same name is a keyword and a function, so both records share a bucket at any table size and
// their order decides which is found.
TEST(Dico, StaticRecordsKeepTheirOrderThroughGrowthAndReset)
{
    static htentry keywords[] = {{"max", VLLEV_KEYWORD, 1, 0, nullptr, nullptr},
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
    static htentry functions[] = {{"max", VLLEV_BUILTIN, 0, 0, nullptr, nullptr},
                                  {nullptr, 0, 0, 0, nullptr, nullptr}};
    static char descriptors[12];
    Dict dict;
    vlapp_dico_kf(&dict.d, keywords, descriptors, functions);
    ASSERT_EQ(dict.find("max"), &functions[0]);
    // The moment is remembered after the tables are attached. The static records lie outside the
    // dictionary's memory, and the reset must still keep them.
    vldicosetpres(&dict.d);
    for (int i = 0; i < 5000; i++)
        dict.find(("g" + std::to_string(i)).c_str(), 1);
    ASSERT_GT(dict.d.nbuckets, 1024u);
    EXPECT_EQ(dict.find("max"), &functions[0]);
    // The new names are at level 1 and sort in front of both records, so the two must stay direct
    // neighbours through growth and reset.
    EXPECT_EQ(functions[0].next, &keywords[0]);
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.d.nbuckets, 1024u);
    EXPECT_EQ(dict.find("max"), &functions[0]);
    EXPECT_EQ(functions[0].next, &keywords[0]);
}

// Three runs follow one remembered moment, which shows that a reset leaves that moment usable for
// the next one. The argument 1 asks for the partial reset; 0 empties the dictionary.
TEST(Dico, PartialResetReturnsToRememberedMoment)
{
    Dict dict;
    std::vector<htentry *> loaded;
    for (int i = 0; i < 800; i++)
        loaded.push_back(dict.find(("m" + std::to_string(i)).c_str(), 0));
    EXPECT_EQ(vldicosetpres(&dict.d), 0);
    // The address is kept because the reset must bring back this same array and not a new one of
    // equal size.
    htentry **array = dict.d.buckets;
    void *mark = dict.d.pres_mark;
    EXPECT_EQ(mark, vlnextmemblk(&dict.d.mem, nullptr));
    for (int run = 0; run < 3; run++) {
        for (int i = 0; i < 5000; i++)
            dict.find(("r" + std::to_string(i)).c_str(), 1);
        vlduphtentry(&dict.d, loaded[5], 1);
        // The run brings the count to 5801. The table doubled at entries 1026, 2050 and 4098, and
        // the next step would be at 8194.
        ASSERT_EQ(dict.d.nbuckets, 8192u);
        EXPECT_EQ(vldicoreset(&dict.d, 1), 0);
        EXPECT_EQ(dict.d.nbuckets, 1024u);
        EXPECT_EQ(dict.d.buckets, array);
        EXPECT_EQ(dict.d.threshold, 1025);
        EXPECT_EQ(dict.d.nentries, 800);
        // The same call gave the mark when the moment was remembered. Getting it again means that
        // the blocks added during the run are gone.
        EXPECT_EQ(vlnextmemblk(&dict.d.mem, nullptr), mark);
        for (int i = 0; i < 800; i++)
            ASSERT_EQ(dict.find(("m" + std::to_string(i)).c_str(), VLLEV_LOOKUP), loaded[i]);
        EXPECT_EQ(dict.find("r1", VLLEV_LOOKUP), nullptr);
    }
    /* Without growth: the same array, entries of level above 0 dropped. */
    dict.find("short-lived", 2);
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.find("short-lived", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.d.nentries, 800);
}

// Both extra entries are at level 0 when the reset comes, so the level alone cannot tell them from
// "kept". Their records lie in memory taken after the mark, and a chain that kept them would point
// into released blocks.
TEST(Dico, ResetDropsEntriesWhoseMemoryIsReleased)
{
    Dict dict;
    dict.find("kept", 0);
    vldicosetpres(&dict.d);
    /* Entered at level 0 after the remembered moment, and lowered to 0. */
    dict.find("late", 0);
    dict.find("lowered", 4);
    vlclearlevel(&dict.d, 0);
    ASSERT_EQ(dict.find("lowered", VLLEV_LOOKUP)->level, 0);
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.find("late", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.find("lowered", VLLEV_LOOKUP), nullptr);
    EXPECT_NE(dict.find("kept", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.d.nentries, 1);
    // Walking the whole table also catches a leftover that a lookup by name would not meet.
    int n = 0, cursor = 0;
    for (htentry *e = vlgetnexthte(&dict.d, &cursor, nullptr); e; e = vlgetnexthte(&dict.d, &cursor, e))
    {
        n++;
        EXPECT_STREQ(e->name, "kept");
    }
    EXPECT_EQ(n, 1);
}

TEST(Dico, ResetWhenRememberedArrayIsGone)
{
    Dict dict;
    for (int i = 0; i < 100; i++)
        dict.find(("m" + std::to_string(i)).c_str(), 0);
    vldicosetpres(&dict.d);
    for (int i = 0; i < 3000; i++)
        dict.find(("r" + std::to_string(i)).c_str(), 1);
    // The table has grown to 4096 buckets by now. With the remembered array missing, the reset has
    // to build another one of the remembered size and record it as the new pres_buckets.
    dict.d.pres_buckets = nullptr; /* as if it had been given back */
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.d.nbuckets, 1024u);
    EXPECT_EQ(dict.d.nentries, 100);
    EXPECT_EQ(dict.d.pres_buckets, dict.d.buckets);
    for (int i = 0; i < 100; i++)
        ASSERT_NE(dict.find(("m" + std::to_string(i)).c_str(), VLLEV_LOOKUP), nullptr);
    /* The new array is kept by the next reset. */
    for (int i = 0; i < 3000; i++)
        dict.find(("q" + std::to_string(i)).c_str(), 1);
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.d.nentries, 100);
    EXPECT_NE(dict.find("m7", VLLEV_LOOKUP), nullptr);
}

// The 1100 entries grow the table to 2048 buckets while pres_buckets still points at the first
// array of 1024. Remembering again moves both the array and the size forward, and the later reset
// returns to 2048 and not to 1024.
TEST(Dico, SecondRememberGivesBackEarlierArray)
{
    Dict dict;
    vldicosetpres(&dict.d);
    for (int i = 0; i < 1100; i++)
        dict.find(("r" + std::to_string(i)).c_str(), 1);
    htentry **first_array = dict.d.pres_buckets;
    ASSERT_NE(first_array, dict.d.buckets);
    vldicosetpres(&dict.d);
    EXPECT_EQ(dict.d.pres_buckets, dict.d.buckets);
    EXPECT_EQ(dict.d.pres_nbuckets, 2048u);
    dict.find("later", 2);
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.find("later", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.d.nbuckets, 2048u);
}

// With nothing remembered, a partial reset acts as a full one, and the table returns to its
// starting size of 1024. A full reset also forgets a remembered moment, and the dictionary can be
// used again at once.
TEST(Dico, FullResetEmpties)
{
    Dict dict;
    for (int i = 0; i < 2000; i++)
        dict.find(("m" + std::to_string(i)).c_str(), 0);
    vldicoreset(&dict.d, 1); /* nothing remembered: a full reset */
    EXPECT_EQ(dict.d.nentries, 0);
    EXPECT_EQ(dict.d.nbuckets, 1024u);
    EXPECT_EQ(dict.d.threshold, 1025);
    EXPECT_EQ(dict.find("m1", VLLEV_LOOKUP), nullptr);
    vldicosetpres(&dict.d);
    dict.find("a", 0);
    vldicoreset(&dict.d, 0);
    EXPECT_EQ(dict.d.pres_mark, nullptr);
    EXPECT_EQ(dict.d.pres_buckets, nullptr);
    EXPECT_EQ(dict.d.nentries, 0);
    EXPECT_NE(dict.find("b"), nullptr);

    // A size of 300 gives 512 buckets, and a fixed table must still be fixed after the reset.
    Dict fixed(300);
    fixed.find("a");
    vldicoreset(&fixed.d, 0);
    EXPECT_EQ(fixed.d.nbuckets, 512u);
    EXPECT_EQ(fixed.d.threshold, VLDICO_FIXED);
}

TEST(Dico, JoiningAndCuttingStrings)
{
    Dict dict;
    const char *abcd = dict.find("abcd")->name;
    // The result is the name stored in the dictionary, so equal texts give equal pointers, and the
    // tests compare addresses.
    EXPECT_EQ(vlstrcat(&dict.d, "ab", "cd", 0), abcd);
    const char *ab = vlstrdif(&dict.d, "abcd", "cd", 0);
    EXPECT_EQ(ab, dict.find("ab", VLLEV_LOOKUP)->name);
    const char *cd = "cd";
    // When the second text is not a shorter ending of the first, the first pointer comes back
    // unchanged, without being entered.
    EXPECT_EQ(vlstrdif(&dict.d, cd, "abcd", 0), cd);
    // The same pointer twice leaves nothing and gives null. An equal text at another address
    // counts as not shorter and gives the first text back, as the later check with a literal
    // shows.
    EXPECT_EQ(vlstrdif(&dict.d, abcd, abcd, 0), nullptr);
    EXPECT_EQ(vlstrdif(&dict.d, nullptr, "x", 0), nullptr);
    EXPECT_EQ(vlstrdif(&dict.d, abcd, nullptr, 0), abcd);
    EXPECT_EQ(vlstrdif(&dict.d, abcd, "xd", 0), abcd);
    EXPECT_EQ(vlstrdif(&dict.d, abcd, "abcd", 0), abcd); /* not shorter */
    EXPECT_EQ(vlstrcat(&dict.d, nullptr, cd, 0), cd);
    EXPECT_EQ(vlstrcat(&dict.d, cd, nullptr, 0), cd);
    EXPECT_EQ(vlstrcat(&dict.d, "", "", 0), nullptr); /* the empty text's name */

    /* Level -1 would keep a temporary buffer: the text is copied. */
    const char *t = vlstrcat(&dict.d, "tem", "porary", VLLEV_INPLACE);
    EXPECT_STREQ(t, "temporary");
    EXPECT_EQ(dict.find("temporary", VLLEV_LOOKUP)->level, 0);
    EXPECT_EQ(vlstrcat(&dict.d, "no", "where", VLLEV_LOOKUP), nullptr);

    /* Long texts are joined in the dictionary's memory and given back. */
    std::string a(3000, 'a'), b(2000, 'b');
    const char *long1 = vlstrcat(&dict.d, a.c_str(), b.c_str(), 1);
    EXPECT_EQ(std::string(long1), a + b);
    // Joining the same 5000 characters again finds the existing entry, so the buffer used for
    // joining must go back. The memory may grow by no more than 8 bytes.
    uint32_t size = vlsizememan(&dict.d.mem);
    EXPECT_EQ(vlstrcat(&dict.d, a.c_str(), b.c_str(), 1), long1);
    EXPECT_LE(vlsizememan(&dict.d.mem), size + 8);
    const char *cut = vlstrdif(&dict.d, long1, b.c_str(), 1);
    EXPECT_EQ(cut, dict.find(a.c_str(), VLLEV_LOOKUP)->name);
}

TEST(Dico, IterationVisitsEveryEntryOnce)
{
    Dict dict;
    std::set<htentry *> expect;
    // There are 700 names, asked for at levels 0, 1 and 2. The later rounds find the entries of
    // the first, so the set holds 700 pointers.
    for (int i = 0; i < 1500; i++)
        expect.insert(dict.find(("i" + std::to_string(i % 700)).c_str(), i / 700));
    std::set<htentry *> seen;
    // A null entry starts the walk afresh, so the old value of the cursor must not matter.
    int cursor = 12345;
    for (htentry *e = vlgetnexthte(&dict.d, &cursor, nullptr); e; e = vlgetnexthte(&dict.d, &cursor, e)) {
        // A repeated entry ends the test here, which also stops a walk that would go round for
        // ever.
        ASSERT_TRUE(seen.insert(e).second);
        // During the walk the cursor is the bucket index of the entry returned. After the last one
        // it equals the bucket count.
        ASSERT_EQ(dict.d.buckets[cursor] != nullptr, true);
    }
    EXPECT_EQ(seen.size(), (size_t)dict.d.nentries);
    EXPECT_EQ(cursor, (int)dict.d.nbuckets);
    for (htentry *e : expect)
        EXPECT_TRUE(seen.count(e));
    EXPECT_EQ(vlgetnexthte(nullptr, &cursor, nullptr), nullptr);
    // A zeroed dictionary has no bucket array, and the walk must end at once without reading one.
    dico none;
    memset(&none, 0, sizeof none);
    EXPECT_EQ(vlgetnexthte(&none, &cursor, nullptr), nullptr);
}

/* Temporary strings: found again as themselves while they exist, made
 * ordinary by every exported lookup, given back one by one (memory reused,
 * other entries of the bucket untouched), and dropped like any run entry by
 * the partial reset. */
TEST(Dico, TemporaryStrings)
{
    Dict dict;
    for (int i = 0; i < 50; i++)
        dict.find(("m" + std::to_string(i)).c_str(), 0);
    vldicosetpres(&dict.d);
    // Starts at neither 0 nor 1, so the check shows that the call really wrote it: 1 for a new
    // record, 0 for one that was found.
    int fresh = -1;
    uint32_t hash = 0;
    htentry *t = vldico_findtemp(&dict.d, "tmp1", 4, &fresh, &hash);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(hash, vldico_hash("tmp1", 4));
    EXPECT_EQ(t->level, VLLEV_TEMP);
    EXPECT_EQ(vldico_findtemp(&dict.d, "tmp1", 4, &fresh, &hash), t);
    EXPECT_EQ(fresh, 0);
    /* an ordinary string is found as it is */
    htentry *m3 = dict.find("m3", VLLEV_LOOKUP);
    EXPECT_EQ(vldico_findtemp(&dict.d, "m3", 2, &fresh, &hash), m3);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(m3->level, 0);
    /* a text with a zero byte inside is never a temporary */
    htentry *z = vldico_findtemp(&dict.d, "a\0b", 3, &fresh, &hash);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(z->level, 1);

    /* every exported way to an entry makes it ordinary */
    struct {
        const char *what;
        htentry *(*reach)(dico *, htentry *);
    } ways[] = {
        {"vlfindword", [](dico *d, htentry *e) { return vlfindword(d, e->name, 1); }},
        {"lookup only", [](dico *d, htentry *e) { return vlfindword(d, e->name, VLLEV_LOOKUP); }},
        {"vlfindstring", [](dico *d, htentry *e) {
             return vlfindstring(d, e->name, (int)strlen(e->name), 0);
         }},
        {"vlfastfindword", [](dico *d, htentry *e) { return vlfastfindword(d, e->name); }},
        {"vlstrcat", [](dico *d, htentry *e) {
             // Joining with an empty text should give back the name of the entry itself, which the
             // search by address confirms. Otherwise the empty text is tried in front.
             return vlfastfindword(d, vlstrcat(d, e->name, "", 1)) == e
                        ? e : vlfindword(d, vlstrcat(d, "", e->name, 1), VLLEV_LOOKUP);
         }},
        {"iteration", [](dico *d, htentry *e) {
             int cursor = 0;
             for (htentry *p = vlgetnexthte(d, &cursor, nullptr); p; p = vlgetnexthte(d, &cursor, p))
                 if (p == e)
                     return p;
             return (htentry *)nullptr;
         }},
    };
    int k = 0;
    for (const auto &w : ways) {
        std::string text = "way" + std::to_string(k++);
        // Each way needs a new text, because the entry of the way before has become ordinary.
        htentry *e = vldico_findtemp(&dict.d, text.c_str(), (uint32_t)text.size(), &fresh, &hash);
        ASSERT_EQ(e->level, VLLEV_TEMP) << w.what;
        EXPECT_EQ(w.reach(&dict.d, e), e) << w.what;
        EXPECT_EQ(e->level, 1) << w.what;
    }

    /* given back: gone from its bucket, the others still found, and the
     * memory of the next temporary of the same size is the same */
    std::vector<std::string> texts = colliding(dict.d.nbuckets, 3);
    // The three texts share a bucket, and the second one dropped lies between the others in the
    // chain, so both neighbours must be joined again.
    std::vector<htentry *> es;
    std::vector<uint32_t> hashes;
    for (const std::string &x : texts) {
        es.push_back(vldico_findtemp(&dict.d, x.c_str(), (uint32_t)x.size(), &fresh, &hash));
        hashes.push_back(hash);
    }
    int before = dict.d.nentries;
    // The pointer is taken before the drop, since the entry may not be read afterwards. Below it
    // is only compared as an address.
    const char *name = es[1]->name;
    vldico_droptemp(&dict.d, es[1], hashes[1]);
    EXPECT_EQ(dict.d.nentries, before - 1);
    EXPECT_EQ(dict.find(texts[1].c_str(), VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.find(texts[0].c_str(), VLLEV_LOOKUP), es[0]);
    EXPECT_EQ(dict.find(texts[2].c_str(), VLLEV_LOOKUP), es[2]);
    htentry *again = vldico_findtemp(&dict.d, texts[1].c_str(), (uint32_t)texts[1].size(), &fresh, &hash);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(again->name, name);

    /* the partial reset drops temporaries and ordinary run strings alike */
    vldicoreset(&dict.d, 1);
    EXPECT_EQ(dict.d.nentries, 50);
    EXPECT_EQ(dict.find("tmp1", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(dict.find("m3", VLLEV_LOOKUP), m3);
}

} // namespace
