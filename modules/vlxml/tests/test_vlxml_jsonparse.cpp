/*
 * Event-style JSON parsing: how scalars reach the model's functions
 * (with only the text function, or with functions of their own), names
 * of members and of array items, stops by a function's result, the
 * refusals of unusable functions and extra arguments, and input that is
 * refused (syntax, 10^6 brackets) without a crash.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

class JsonParse : public XmlTest {};

const char *const FUNCTIONS = R"(
function oo(x: integer, n: text): integer
  writeln("O[", n, "]")
  returned := 0
end-function
function co(x: integer): integer
  writeln("}")
  returned := 0
end-function
function oa(x: integer, n: text): integer
  writeln("A[", n, "]")
  returned := 0
end-function
function ca(x: integer): integer
  writeln("]")
  returned := 0
end-function
function tx(x: integer, n: text, k: integer, v: text): integer
  writeln("T[", n, "]", k, "[", v, "]")
  returned := 0
end-function
function nm(x: integer, n: text, v: real): integer
  writeln("N[", n, "]", v * 2)
  returned := 0
end-function
function bo(x: integer, n: text, v: boolean): integer
  writeln("B[", n, "]", v)
  returned := 0
end-function
function nu(x: integer, n: text): integer
  writeln("Z[", n, "]")
  returned := 0
end-function
function stop3(x: integer, n: text, k: integer, v: text): integer
  count += 1
  writeln(v)
  returned := if(count = 3, x, 0)
end-function
function wrongresult(x: integer, n: text): real
  returned := 0
end-function
function toomany(x: integer, n: text, y: integer): integer
  returned := 0
end-function
function onxml(x: xmldoc, n: text): integer
  writeln("doc ", getsize(x) > 0, " [", n, "]")
  returned := 0
end-function
)";

std::string jp_model(const std::string &body)
{
    return std::string("model t\nuses \"vlxml\"\nparameters\n IN = \"\"\nend-parameters\n"
                       "declarations\n F: array(0..7) of string\n E: array(range) of string\n"
                       " count: integer\n d: xmldoc\nend-declarations\n") +
           FUNCTIONS + "fopen(IN, F_INPUT)\n" + body + "\nfclose(F_INPUT)\nend-model\n";
}

TEST_F(JsonParse, RoutesNamesStopsAndRefusals)
{
    std::string f = file("in.json"), deep = file("deep.json");
    write_file(f, "{\"s\": \"x\", \"n\": 1.50, \"b\": false, \"z\": null, \"w\": \"inf\","
                  " \"a\": [true, 7, {}]}\n");
    write_file(deep, std::string(1000000, '['));
    static const struct {
        const char *body, *out, *err;
        int deep;
    } cases[] = {
        /* only the text function: every scalar, with its kind and text */
        {"F(4) := \"tx\"\nwriteln(jsonparse(F, 0))",
         "T[s]1[x]\nT[n]2[1.50]\nT[b]3[false]\nT[z]0[null]\nT[w]1[inf]\nT[]3[true]\nT[]2[7]\n0\n",
         "", 0},
        /* functions of their own for numbers, booleans, null; inf is a string */
        {"F(0) := \"oo\"\nF(1) := \"co\"\nF(2) := \"oa\"\nF(3) := \"ca\"\nF(4) := \"tx\"\n"
         "F(5) := \"nm\"\nF(6) := \"bo\"\nF(7) := \"nu\"\nwriteln(jsonparse(F, 0))",
         "O[]\nT[s]1[x]\nN[n]3\nB[b]false\nZ[z]\nT[w]1[inf]\nA[a]\nB[]true\nN[]14\nO[]\n}\n]\n}\n0\n",
         "", 0},
        /* a function returning 7 at the third event stops quietly; -1 is reported */
        {"F(4) := \"stop3\"\nwriteln(jsonparse(F, 7))", "x\n1.50\nfalse\n7\n", "", 0},
        {"F(4) := \"stop3\"\nwriteln(jsonparse(F, -1))", "x\n1.50\nfalse\n-1\n",
         "XML: JSON parser error (1,32): parsing aborted.", 0},
        /* functions with the wrong result or parameters, or none of that name */
        {"F(0) := \"wrongresult\"\nwriteln(jsonparse(F, 0))", "",
         "XML: Function `function wrongresult(i|text|):integer' not found.", 0},
        {"F(0) := \"toomany\"\nwriteln(jsonparse(F, 0))", "",
         "XML: Function `function toomany(i|text|):integer' not found.", 0},
        {"F(1) := \"nothere\"\nwriteln(jsonparse(F, 0))", "", "XML: Function `nothere' not found.",
         0},
        /* exactly one extra argument; a module type is named in the signature */
        {"writeln(jsonparse(F))", "", "XML: Invalid parameter for 'jsonparse'.", 0},
        {"writeln(jsonparse(F, 1, 2))", "", "XML: Invalid parameter for 'jsonparse'.", 0},
        {"F(2) := \"onxml\"\nwriteln(jsonparse(F, d))", "doc false [a]\n0\n", "", 0},
        /* no functions: the input is only checked */
        {"writeln(jsonparse(E, 0))", "0\n", "", 0},
        {"F(2) := \"oa\"\nwriteln(jsonparse(F, 0))", "A[]\n1\n",
         "XML: JSON parser error (1,10001): nesting deeper than 10000 levels.", 1},
    };
    for (auto &c : cases) {
        gentest::Result r = run(jp_model(c.body), ("IN=\"" + (c.deep ? deep : f) + "\"").c_str());
        /* with deep input the function ran for each bracket before the refusal */
        std::string out = c.deep && r.out.size() > 8 ? r.out.substr(r.out.size() - 6) : r.out;
        EXPECT_EQ(out, c.out) << c.body << "\n" << r.msgs << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.body << ": " << r.err;
        if (!*c.err) {
            EXPECT_EQ(r.err, "") << c.body;
        }
    }
}

} // namespace
