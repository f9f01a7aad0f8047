/*
 * Sources that parse without error, against their expected tree dumps:
 * model structure, declarations and types, every statement form,
 * expression precedence, line-break rules and the lexical forms of
 * numbers and strings. Each source is wrapped in "model M" ... "end-model".
 */
#include <gtest/gtest.h>

#include "front_support.h"

// Pairs a source with the tree it must produce. The tables below group such pairs by topic, and
// run_cases parses each source inside a wrapped model and compares the dump of its statements,
// without the model node. The later tests call the parser on whole sources, because they check the
// header, packages, positions or annotations, which the wrapping would hide or shift.
struct tree_case {
    const char *src;
    const char *tree;
};

// In declarations, `name = value' gives a const node, but a record or a type after the equals sign
// gives a type node: `S = {"a", "b"}' is const and `T = set of integer' is type. Names that share
// one type share one var node. Sets dump as #{...} and lists as [...], so the two stay distinct.
// The procedure show appears twice with different parameters, and both must remain in the tree. A
// named index set in a parameter becomes (: R range).
static const tree_case structure_cases[] = {
    {"uses \"vltrns\", \"vlnl\"\noptions noimplicit, explterm;",
     "(uses \"vltrns\" \"vlnl\") (options noimplicit explterm)"},
    {"parameters\n  F = \"d.dat\"\n  N = 10; EPS = 1e-6\n  V = false\n  M = -3\nend-parameters",
     "(parameters (= F \"d.dat\") (= N 10) (= EPS 1e-06) (= V false) (= M (- 3)))"},
    {"declarations\n N = 5\n S = {\"a\", \"b\"}\n R = 1..N\n I: set of string\n"
     " L: list of integer\n a, b: integer\n c: array(I, R) of real\n"
     " f: dynamic array(I, I) of mpvar\n x: array(R) of mpvar\n"
     " st: array({1, 2}) of string\n r: range\n p: mpproblem\nend-declarations",
     "(declarations (const N 5) (const S #{\"a\" \"b\"}) (const R (.. 1 N)) "
     "(var (I) (set string)) (var (L) (list integer)) (var (a b) integer) "
     "(var (c) (array (I R) real)) (var (f) (dynamic-array (I I) mpvar)) "
     "(var (x) (array (R) mpvar)) (var (st) (array (#{1 2}) string)) (var (r) range) "
     "(var (p) mpproblem))"},
    {"declarations\n P = record\n  x, y: real\n  tags: array(1..3) of string\n"
     "  inner: record v: integer end-record\n end-record\n"
     " T = set of integer\n pts: array(1..2) of P\nend-declarations",
     "(declarations (type P (record (var (x y) real) (var (tags) (array ((.. 1 3)) string)) "
     "(var (inner) (record (var (v) integer))))) (type T (set integer)) "
     "(var (pts) (array ((.. 1 2)) P)))"},
    {"forward function fact(n: integer): integer\nforward procedure p\n"
     "procedure show(s: set of string, msg: string)\n writeln(msg)\nend-procedure\n"
     "function fact(n: integer): integer\n returned := 1\nend-function\n"
     "function norm(a: array(R: range) of real, b, c: real): real\n"
     " declarations t: real end-declarations\n returned := t\nend-function\n"
     "procedure show(i: integer)\nend-procedure",
     "(forward-function fact (params (var (n) integer)) integer) (forward-procedure p (params)) "
     "(procedure show (params (var (s) (set string)) (var (msg) string)) {(writeln msg)}) "
     "(function fact (params (var (n) integer)) integer {(:= returned 1)}) "
     "(function norm (params (var (a) (array ((: R range)) real)) (var (b c) real)) real "
     "{(declarations (var (t) real)) (:= returned t)}) "
     "(procedure show (params (var (i) integer)) {})"},
};

// Statement bodies dump in braces even when they hold one statement, so `forall(i in R)
// writeln(i)' gives the same shape as the form with do and end-do, and an empty branch shows as
// {}. A condition after `|' belongs to its own index group: in `i, j in S | i < j, k in T' it sits
// in the node of i and j. Array access and function call look alike in the source, and both dump
// as call. A bare expression such as `x(1) + x(2) >= 3' is a statement too.
static const tree_case statement_cases[] = {
    {"a := 3;  a += 1;  a -= 1", "(:= a 3) (+= a 1) (-= a 1)"},
    {"if a > 2 then b := 1 elif a = 1 then b := 2 elif c then else b := 3 end-if",
     "(if (> a 2) {(:= b 1)} (elif (= a 1) {(:= b 2)}) (elif c {}) (else {(:= b 3)}))"},
    {"if a then\n  next\nend-if", "(if a {(next)})"},
    {"case k of\n 1: writeln(\"one\")\n 2..5: writeln(\"few\")\n 6, 8, 10: do a := 1; b := 2 end-do\n"
     " else writeln(\"other\")\nend-case",
     "(case k (of (1) {(writeln \"one\")}) (of ((.. 2 5)) {(writeln \"few\")}) "
     "(of (6 8 10) {(:= a 1) (:= b 2)}) (else {(writeln \"other\")}))"},
    {"forall(i in 1..10, j in S | i <> 3) do\n writeln(i)\nend-do\nforall(i in R) writeln(i)\n"
     "forall(i, j in S | i < j, k in T) x(i) is_integer",
     "(forall ((in i (.. 1 10)) (in j S (<> i 3))) {(writeln i)}) (forall ((in i R)) {(writeln i)}) "
     "(forall ((in (i j) S (< i j)) (in k T)) {(is_integer (call x i))})"},
    {"forall(i in R)\n  writeln(i)", "(forall ((in i R)) {(writeln i)})"},
    {"while (a < 10) do a += 1 end-do\nwhile (a < 10) a += 1\nrepeat\n a += 1\n b := 2\nuntil a >= 10",
     "(while (< a 10) {(+= a 1)}) (while (< a 10) {(+= a 1)}) (repeat {(+= a 1) (:= b 2)} (>= a 10))"},
    {"forall(i in R) do if i = 3 then break end-if; next end-do\nexit(3)\nexit",
     "(forall ((in i R)) {(if (= i 3) {(break)}) (next)}) (exit 3) (exit)"},
    {"write(\"a\", x:8:2, \"s\":-10, y:w)\nwriteln\nwriteln()",
     "(write \"a\" (: x 8 2) (: \"s\" (- 10)) (: y w)) (writeln) (writeln)"},
    {"x(i) is_integer\ny is_semcont 5\nz is_binary\nw is_partint n + 1",
     "(is_integer (call x i)) (is_semcont y 5) (is_binary z) (is_partint w (+ n 1))"},
    {"a :: [1, 2, 3]\nb :: ([\"x\", \"y\"], 1..2)[1, 2, 3, 4]",
     "(:: a [1 2 3]) (:: b ([\"x\" \"y\"] (.. 1 2)) [1 2 3 4])"},
    {"c := sum(i in R) A(s, i)*x(i) <= B(s)\nminimize(Cost)\nx(1) + x(2) >= 3",
     "(:= c (<= (sum ((in i R)) (* (call A s i) (call x i))) (call B s))) (call minimize Cost) "
     "(>= (+ (call x 1) (call x 2)) 3)"},
    {"with P do\n minimize(c)\nend-do", "(with P {(call minimize c)})"},
    {"pts(1).x := 2.5\nr.a.b += 1", "(:= (. (call pts 1) x) 2.5) (+= (. (. r a) b) 1)"},
    {"declarations t: real end-declarations\nt := 1", "(declarations (var (t) real)) (:= t 1)"},
    {"initializations from DATAFILE\n  N  I  cost  pts\n  dem as \"DEMAND\"  r.f\n"
     "  [inv, price] as \"TABLE\"\nend-initializations\n"
     "initialisations to \"results.dat\"\n  evaluation of getsol(x) as \"X\"\nend-initializations",
     "(initializations from DATAFILE N I cost pts (as dem \"DEMAND\") (. r f) "
     "(as (inv price) \"TABLE\")) "
     "(initializations to \"results.dat\" (as (evaluation (call getsol x)) \"X\"))"},
};

// The rows fix the binding order, from loose to tight: or, and, not, comparisons and `in', the
// range, sums with union, products with inter, unary minus, power. Operators of one level group to
// the left, but power groups to the right: `-a ^ 2 ^ b' is -(a ^ (2 ^ b)). The body of sum or prod
// ends before a `+', while that of or takes in a comparison and ends before `and'. `max(i in I)
// ...' is an aggregate because of the `in'; `max(a, b)' is a plain call.
static const tree_case expression_cases[] = {
    {"x := a or b and not c = d", "(:= x (or a (and b (not (= c d)))))"},
    {"x := not a and b", "(:= x (and (not a) b))"},
    {"x := a + b * c - d / e", "(:= x (- (+ a (* b c)) (/ d e)))"},
    {"x := -a ^ 2 ^ b", "(:= x (- (^ a (^ 2 b))))"},
    {"x := 2 ^ -1", "(:= x (^ 2 (- 1)))"},
    {"x := a div b mod c", "(:= x (mod (div a b) c))"},
    {"x := A union B inter C - D", "(:= x (- (union A (inter B C)) D))"},
    {"x := i in 1..N + 1 and j not in S", "(:= x (and (in i (.. 1 (+ N 1))) (not in j S)))"},
    {"x := a <= b", "(:= x (<= a b))"},
    {"x := sum(i in I) c(i) * y(i) + 5", "(:= x (+ (sum ((in i I)) (* (call c i) (call y i))) 5))"},
    {"x := prod(i in I) i + max(i in I | i > 2) -i + max(a, b) + min(c)",
     "(:= x (+ (+ (+ (prod ((in i I)) i) (max ((in i I (> i 2))) (- i))) (call max a b)) (call min c)))"},
    {"x := or(i in I) b(i) = 1 and union(i in I) {i} <> {}",
     "(:= x (and (or ((in i I)) (= (call b i) 1)) (<> (union ((in i I)) #{i}) #{})))"},
    {"x := if(a > 1, \"y\", \"n\") + string(3) + integer(r) + real(1)",
     "(:= x (+ (+ (+ (if-expr (> a 1) \"y\" \"n\") (call string 3)) (call integer r)) (call real 1)))"},
    {"x := [1, 2] + [] + {}", "(:= x (+ (+ [1 2] []) #{}))"},
    {"x := (a + b) * c", "(:= x (* (+ a b) c))"},
    {"x := f() + g(1)", "(:= x (+ (call f) (call g 1)))"},
};

// Inside brackets a line break has no effect, and an aggregate may have its body on the next line.
// Elsewhere the next line starts afresh, even where it could continue the expression: `-c' is not
// subtracted from b, and `(c)' is not taken as the argument of a call to b. Surplus semicolons add
// no nodes, with or without the explterm option.
static const tree_case line_cases[] = {
    /* a line break ends a statement unless the line ends with an operator or comma */
    {"a := b\n-c", "(:= a b) (- c)"},
    {"a := b +\n c", "(:= a (+ b c))"},
    {"a := f(1,\n 2)", "(:= a (call f 1 2))"},
    {"a := (b\n + c)", "(:= a (+ b c))"},
    {"a := b\n(c) := 1", "(:= a b) (:= c 1)"},
    {"a := b; c := d; ; e := f", "(:= a b) (:= c d) (:= e f)"},
    {"a := sum(i in I)\n  x(i)", "(:= a (sum ((in i I)) (call x i)))"},
    {"options explterm\na := 1;\nif a then b := 2; end-if;\nc := 3\n",
     "(options explterm) (:= a 1) (if a {(:= b 2)}) (:= c 3)"},
    {"options explterm\ndeclarations\n a: integer\nend-declarations\n"
     "procedure p\n a := 1\n ;b := 2;\nend-procedure\nforall(i in 1..2) do\n c := i;\nend-do;",
     "(options explterm) (declarations (var (a) integer)) (procedure p (params) {(:= a 1) (:= b 2)}) "
     "(forall ((in i (.. 1 2))) {(:= c i)})"},
};

// Reals dump with a fraction or exponent, so `3.' shows as 3.0 and cannot be mistaken for an
// integer. Double-quoted strings decode escapes: octal 351 is character 233 and becomes the two
// UTF-8 bytes c3 a9, and an unknown escape such as \q just loses its backslash. Single-quoted
// strings keep backslashes as they are, so the one before the closing quote does not escape it.
// The dump escapes them again, which doubles them. Keywords are lower case, so Real, REAL and If
// are names.
static const tree_case lexical_cases[] = {
    {"x := 12 + 1.5 + .5 + 1e-6 + 2.5E+3 + 3.", "(:= x (+ (+ (+ (+ (+ 12 1.5) 0.5) 1e-06) 2500.0) 3.0))"},
    {"x := 2147483647 + 2147483648", "(:= x (+ 2147483647 2147483648.0))"},
    {"r := 1..5", "(:= r (.. 1 5))"},
    {"x := \"a\\n\\t\\r\\\\\\\"\\'\\101\\351\\u20ac\\q\"",
     "(:= x \"a\\n\\t\\r\\\\\\\"'A\xc3\xa9\xe2\x82\xac" "q\")"},
    {"f := 'c:\\test\\' + \"it's\"", "(:= f (+ \"c:\\\\test\\\\\" \"it's\"))"},
    {"x := 1 ! comment\n(! block\n comment !) y := 2 (! inline !) + 3",
     "(:= x 1) (:= y (+ 2 3))"},
    {"!@doc a note\nx_1 := _y2", "(:= x_1 _y2)"},
    {"Real := REAL + If", "(:= Real (+ REAL If))"},
    {"s := \"multi\nline\"", "(:= s \"multi\\nline\")"},
    {"x := 1\r\ny := 2\r\n", "(:= x 1) (:= y 2)"},
};

static void run_cases(const tree_case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // A row with an empty expected tree is skipped, so a source that yields no statements
        // cannot be checked through these tables.
        if (!cases[i].tree[0])
            continue;
        parsed p = parse_source(cases[i].src, 1);
        // EXPECT lets the loop go on after a failure, and the source is printed because the row
        // number is not.
        EXPECT_EQ(p.messages, "") << cases[i].src;
        EXPECT_EQ(p.rc, 0) << cases[i].src;
        EXPECT_EQ(p.tree, cases[i].tree) << cases[i].src;
    }
}

// std::size takes the row count from the table, so a new row is run without further change.
TEST(FrontTree, Structure) { run_cases(structure_cases, std::size(structure_cases)); }
TEST(FrontTree, Statements) { run_cases(statement_cases, std::size(statement_cases)); }
TEST(FrontTree, Expressions) { run_cases(expression_cases, std::size(expression_cases)); }
TEST(FrontTree, LineBreaks) { run_cases(line_cases, std::size(line_cases)); }
TEST(FrontTree, Lexical) { run_cases(lexical_cases, std::size(lexical_cases)); }

TEST(FrontTree, ModelNameForms)
{
    parsed a = parse_source("model \"My model\"\nend-model\n", 0);
    EXPECT_EQ(a.tree, "(model \"My model\")");
    // An annotation and a comment may come before the header, and neither leaves a node in the
    // tree.
    parsed b = parse_source("!@encoding UTF-8\n(! header !)\nmodel Plain end-model", 0);
    EXPECT_EQ(b.messages, "");
    EXPECT_EQ(b.tree, "(model Plain)");
}

TEST(FrontTree, Packages)
{
    // The `public' before record leaves no trace in the dump, while the one before declarations or
    // procedure changes the node's name. A procedure in requirements has no body and dumps as
    // forward-procedure, though the source does not say forward.
    parsed p = parse_source("package pk\nversion 1.2.3\nuses \"vltrns\"\n"
                            "public declarations\n  T = public record\n    a: integer\n  end-record\n"
                            "  K = 7\nend-declarations\n"
                            "requirements\n  N: integer\n  procedure rep(s: string)\nend-requirements\n"
                            "public procedure p\nend-procedure\nend-package\n", 0);
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.tree, "(package pk (version 1.2.3) (uses \"vltrns\") "
                      "(public-declarations (type T (record (var (a) integer))) (const K 7)) "
                      "(requirements (var (N) integer) "
                      "(forward-procedure rep (params (var (s) string)))) "
                      "(public-procedure p (params) {}))");
    // `version' has its special meaning right after the package name; here it must work as a
    // variable and as a statement of its own.
    parsed v = parse_source("model m\nversion := 2\nversion\nend-model\n", 0);
    EXPECT_EQ(v.messages, "") << "`version' is a name elsewhere";
    // The closer has to match the opening word, so a package ended by `end-model' must give a
    // message.
    parsed bad = parse_source("package pk\nend-model\n", 0);
    EXPECT_NE(bad.messages, "");
}

TEST(FrontTree, PositionsAndAnnotations)
{
    std::string src = "!@encoding utf-8\nmodel M\n  a := b + 1\n!@mark here\nend-model\n";
    vf_diag d;
    vf_unit u;
    ASSERT_EQ(vf_parse_text("p.vrl", src.data(), src.size(), nullptr, &d, &u), 0);
    // The second argument 1 adds line and column to the nodes. A binary node stands at its
    // operator, not at its left operand: the assignment is at 3:5, while a is at 3:3.
    EXPECT_EQ(vf_dump(u.ast->root, 1),
              "(model@2:1 M (:=@3:5 a@3:3 (+@3:10 b@3:8 1@3:12)))");
    // Annotations are kept beside the tree in source order, without their leading `!@'. The second
    // one stands between statements and does not disturb them.
    ASSERT_EQ(u.annots.size(), 2u);
    EXPECT_EQ(u.annots[0].text, "encoding utf-8");
    EXPECT_EQ(u.annots[1].line, 4);
    EXPECT_EQ(u.annots[1].text, "mark here");
    EXPECT_EQ(u.ast->root->file, 0);
    EXPECT_STREQ(vf_diag_filename(&d, 0), "p.vrl");
    vf_unit_free(&u);
}

TEST(FrontTree, ColumnsCountCharacters)
{
    // The bytes c3 a9 are one accented letter in UTF-8. Two of them precede the `+', which is
    // therefore at column 12 although it is the 14th byte.
    std::string src = "model M\ns := \"\xc3\xa9t\xc3\xa9\" + x\nend-model\n";
    vf_diag d;
    vf_unit u;
    ASSERT_EQ(vf_parse_text("u.vrl", src.data(), src.size(), nullptr, &d, &u), 0);
    /* x is the 14th character of its line, though the 16th byte */
    EXPECT_EQ(vf_dump(u.ast->root->kids[0]->kids[1], 1), "(+@2:12 \"\xc3\xa9t\xc3\xa9\"@2:6 x@2:14)");
    vf_unit_free(&u);
}
