/*
 * Differential test of sets and lists: random sequences of set and list
 * operations are written as a model, compiled and run, and the contents,
 * sizes and comparisons the model prints after every step are compared
 * with the same steps done on std::set and std::vector here; sets built by
 * additions are compared element by element, in their order, with the
 * order of first arrival.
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

/* The elements of a set built by additions, in the order a model prints
 * them (position order): each value where it was first added. */
struct Ordered {
    std::vector<std::string> items;
    void add(const std::string &v)
    {
        if (std::find(items.begin(), items.end(), v) == items.end())
            items.push_back(v);
    }
    std::string text() const
    {
        std::string t = "{";
        for (size_t k = 0; k < items.size(); k++)
            t += (k ? "," : "") + items[k];
        return t + "}";
    }
};

/* Additions of one to three values (constants or computed) to sets of
 * integers, reals and texts, in globals and in a subroutine's local, with
 * `+=' and with the union assigned back (`U := U + {...}'), which makes
 * the set between: both must keep each element where it first came, as
 * the reference does. */
TEST_F(GenCollDiff, AdditionsKeepTheOrderOfFirstArrival)
{
    for (unsigned seed = 1; seed <= 5; seed++) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
        Ordered s, r, w, l;
        std::string body = "declarations\n S, U: set of integer\n R: set of real\n"
                           " W: set of string\n z: integer\n e: string\nend-declarations\n"
                           "procedure local(k: integer)\n declarations L: set of integer end-declarations\n";
        std::string main, local, want;
        /* 30 values on 20 steps: the set's hash table (from 17 elements) is made and used */
        for (int k = 0; k < 20; k++) {
            int n = 1 + pick(3);
            std::string ints, reals, texts;
            for (int j = 0; j < n; j++) {
                int v = pick(30) - 10;
                std::string iv = std::to_string(v), rv = iv + ".5", tv = "`t" + iv + "'";
                /* constants (a packed table) or values computed on the stack */
                std::string z = pick(2) ? "z + " : "";
                ints += (j ? "," : "") + z + iv;
                reals += (j ? "," : "") + z + rv;
                texts += std::string(j ? "," : "") + (z.empty() ? "" : "e + ") + "\"t" + iv + "\"";
                s.add(iv);
                r.add(rv);
                w.add(tv);
                l.add(iv);
            }
            main += "S += {" + ints + "}\nU := U + {" + ints + "}\nR += {" + reals + "}\n"
                    "W += {" + texts + "}\nwriteln(S, \" \", getsize(S), \" \", S = U)\n";
            local += " L += {" + ints + "}\n";
            want += s.text() + " " + std::to_string(s.items.size()) + " true\n";
        }
        body += local + " writeln(L, \" \", k in L)\nend-procedure\n" + main +
                "writeln(U)\nwriteln(R)\nwriteln(W)\nlocal(" + l.items[0] + ")\n";
        want += s.text() + "\n" + r.text() + "\n" + w.text() + "\n" + l.text() + " true\n";
        std::string got = output(model(body));
        EXPECT_EQ(got, want) << "seed " << seed << "\n" << body;
    }
}

} // namespace
