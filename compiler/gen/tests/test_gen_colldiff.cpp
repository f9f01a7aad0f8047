/*
 * Differential test of sets and lists: random sequences of set and list
 * operations are written as a model, compiled and run, and the contents,
 * sizes and comparisons the model prints after every step are compared
 * with the same steps done on std::set and std::vector here.
 */
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenCollDiff : public GenTest {};

struct Ref {
    std::set<int> a, b;
    std::vector<int> l;
};

static std::string set_lit(const std::set<int> &s)
{
    std::string t = "{";
    for (int v : s)
        t += (t.size() > 1 ? "," : "") + std::to_string(v);
    return t + "}";
}

/* What the model prints after each step: membership of 0..9 in A and B,
 * their sizes, and the list. */
static std::string state(const Ref &r)
{
    std::string t;
    for (int i = 0; i < 10; i++)
        t += r.a.count(i) ? '1' : '0';
    t += ' ';
    for (int i = 0; i < 10; i++)
        t += r.b.count(i) ? '1' : '0';
    t += " " + std::to_string(r.a.size()) + " " + std::to_string(r.b.size()) + " [";
    for (size_t k = 0; k < r.l.size(); k++)
        t += (k ? "," : "") + std::to_string(r.l[k]);
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    t += "] " + b(std::includes(r.b.begin(), r.b.end(), r.a.begin(), r.a.end())) +
         b(std::includes(r.a.begin(), r.a.end(), r.b.begin(), r.b.end())) + b(r.a == r.b);
    return t + "\n";
}

static const char *k_print =
    "forall(i in 0..9) write(if(i in A, 1, 0))\nwrite(\" \")\n"
    "forall(i in 0..9) write(if(i in B, 1, 0))\n"
    "writeln(\" \", getsize(A), \" \", getsize(B), \" \", L, \" \", A <= B, A >= B, A = B)\n";

/* One random step: its source text, applied to the reference. */
static std::string step(std::mt19937 &rng, Ref &r)
{
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    int x = pick(10), y = pick(10);
    std::set<int> lit = {x, y};
    std::set<int> tmp;
    switch (pick(12)) {
    case 0: r.a.insert(lit.begin(), lit.end()); return "A += " + set_lit(lit);
    case 1: for (int v : lit) r.b.insert(v); return "B := B + " + set_lit(lit);
    case 2: r.a.erase(x); return "A -= {" + std::to_string(x) + "}";
    case 3:
        for (int v : r.b) r.a.insert(v);
        return "A := A union B";
    case 4:
        std::set_intersection(r.a.begin(), r.a.end(), r.b.begin(), r.b.end(),
                              std::inserter(tmp, tmp.begin()));
        r.a = tmp;
        return "A := A inter B";
    case 5:
        std::set_difference(r.b.begin(), r.b.end(), r.a.begin(), r.a.end(),
                            std::inserter(tmp, tmp.begin()));
        r.b = tmp;
        return "B := B - A";
    case 6:
        for (int v = std::min(x, y); v <= std::max(x, y); v++) r.b.insert(v);
        return "B += " + std::to_string(std::min(x, y)) + ".." + std::to_string(std::max(x, y));
    case 7: r.l.push_back(x); r.l.push_back(y);
        return "L += [" + std::to_string(x) + "," + std::to_string(y) + "]";
    case 8: {
        int n = pick(3);
        r.l.erase(r.l.begin(), r.l.begin() + std::min<size_t>(n, r.l.size()));
        return "cuthead(L, " + std::to_string(n) + ")";
    }
    case 9: {
        int n = pick(3);
        r.l.resize(r.l.size() - std::min<size_t>(n, r.l.size()));
        return "cuttail(L, " + std::to_string(n) + ")";
    }
    case 10: std::reverse(r.l.begin(), r.l.end()); return "reverse(L)";
    default:
        r.l.insert(r.l.begin(), x);
        return "L := [" + std::to_string(x) + "] + L";
    }
}

TEST_F(GenCollDiff, RandomSequencesMatchTheReference)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed);
        Ref r;
        std::string body =
            "declarations\n A, B: set of integer\n L: list of integer\nend-declarations\n";
        std::string want;
        for (int k = 0; k < 40; k++) {
            body += step(rng, r) + "\n" + k_print;
            want += state(r);
        }
        std::string got = output(model(body));
        EXPECT_EQ(got, want) << "seed " << seed << "\n" << body;
    }
}

} // namespace
