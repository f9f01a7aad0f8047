/*
 * JSON answers of model values (a set of strings with quotes, backslashes
 * and control characters, an array of reals, a dynamic array over such
 * strings, a list, a record, reals that are not finite, null) read back
 * by Python's json module, which must find the values the model holds
 * (null for the reals JSON cannot hold).
 */
#include "httpfixture.h"

using namespace httptest;

namespace {

class Json : public HttpTest {};

TEST_F(Json, PythonReadsTheModelsValues)
{
    start("");
    struct Case {
        const char *path, *expected; /* a Python expression */
    } cases[] = {
        {"/json/set", "sorted(['a\"q', 'b\\\\s', 'c\\nd\\te', '\\x01x'])"},
        {"/json/array", "[0.1, -2.5e-3, 1e300]"},
        {"/json/dyn", "{'a\"q': 1, 'c\\nd\\te': 3}"},
        {"/json/list", "[4, 5, 6]"},
        {"/json/record", "{'name': 'say \"hi\"\\\\', 'qty': 7, 'ok': True, 'w': 1.0 / 3}"},
        {"/json/inf", "[None, None]"},
        {"/json/null", "None"},
    };
    for (const Case &c : cases) {
        std::string r = get(c.path);
        EXPECT_NE(r.find("\nContent-Type: application/json\n"), std::string::npos) << r;
        EXPECT_NE(r.find("\nCache-Control: no-cache\n"), std::string::npos) << r;
        std::string f = file("answer.json");
        write_file(f, body(r));
        std::string py = std::string("import json\nv = json.load(open('") + f +
                         "'))\nif isinstance(v, list) and v and isinstance(v[0], str): v = "
                         "sorted(v)\nprint(v == (" + c.expected + "))\n";
        Cmd check = run_cmd("python3 -c " + q(py) + " 2>&1");
        EXPECT_EQ(check.out, "True\n") << c.path << ": " << body(r);
    }
}

} // namespace
