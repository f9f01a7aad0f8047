/*
 * File inclusion at the lexer level, with real files in a fresh temporary
 * folder: included tokens take the directive's place and carry their own
 * file id; names are found beside the including file; a missing file, a
 * cycle and nesting past the depth limit are reported at the directive,
 * and the compile goes on.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "front_support.h"

// Every test runs against real files in a folder of its own: SetUp makes it, write fills it, parse
// reads one file from it by full path, and TearDown removes it with all its contents. The caller
// owns the vf_diag and vf_unit handed to parse, so a test can still look at file ids and positions
// afterwards, and must then release the unit with vf_unit_free. Expected messages are built from
// dir, because its name differs from run to run.
class FrontInclude : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/vfincXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    void write(const std::string &name, const std::string &text)
    {
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    parsed parse(const std::string &name, vf_diag *d, vf_unit *u)
    {
        parsed p;
        p.rc = vf_parse_file((dir + "/" + name).c_str(), vf_file_reader(), d, u);
        // The root is null when the source file could not be opened, and the dump is then left
        // empty.
        p.tree = u->ast->root ? vf_dump(u->ast->root, 0) : "";
        p.messages = compact_messages(*d);
        return p;
    }
};

TEST_F(FrontInclude, InsertsTokensWithTheirFile)
{
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    write("main.vrl", "model M\n  include \"sub/decl.vrl\"\n  x := N\nend-model\n");
    // The name `more.vrl' is resolved from sub, the folder of decl.vrl, not from the folder of
    // main.vrl. The single quotes check the second way to write a file name.
    write("sub/decl.vrl", "declarations\n  N = 3\nend-declarations\ninclude 'more.vrl'\n");
    write("sub/more.vrl", "y := 1\n");
    vf_diag d;
    vf_unit u;
    parsed p = parse("main.vrl", &d, &u);
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.tree, "(model M (declarations (const N 3)) (:= y 1) (:= x N))");
    ASSERT_EQ(d.files.size(), 3u);
    EXPECT_EQ(d.files[1], dir + "/sub/decl.vrl");
    const vf_node *decl = u.ast->root->kids[0];
    EXPECT_EQ(decl->file, 1);
    EXPECT_EQ(decl->line, 1);
    EXPECT_EQ(u.ast->root->kids[1]->file, 2);
    EXPECT_EQ(u.ast->root->kids[2]->file, 0);
    EXPECT_EQ(u.ast->root->kids[2]->line, 3);
    vf_unit_free(&u);
}

TEST_F(FrontInclude, MissingFileAndErrorsInIncludedFile)
{
    write("main.vrl", "model M\n  include \"none.vrl\"\n  include \"bad.vrl\"\n  z := 2\nend-model\n");
    write("bad.vrl", "a := (1\n");
    vf_diag d;
    vf_unit u;
    parsed p = parse("main.vrl", &d, &u);
    EXPECT_EQ(p.rc, 1);
    EXPECT_EQ(p.messages, "E-110 (2,11) Cannot open included file `none.vrl'\n"
                          "E-120 (1,8) `)' expected before end of line\n");
    ASSERT_EQ(d.msgs.size(), 2u);
    // The compact form has no file name, so the full line is needed to prove that (1,8) refers to
    // bad.vrl and not to main.vrl.
    EXPECT_EQ(vf_msg_line(&d, &d.msgs[1]),
              "Vorla: E-120 at (1,8) of `" + dir + "/bad.vrl': `)' expected before end of line.\n");
    EXPECT_EQ(p.tree, "(model M (:= z 2))");
    vf_unit_free(&u);
}

TEST_F(FrontInclude, CycleIsReportedOnce)
{
    write("main.vrl", "model M\ninclude \"a.vrl\"\nend-model\n");
    write("a.vrl", "x := 1\ninclude \"b.vrl\"\n");
    // The spelling `./a.vrl' must still be recognised as the open a.vrl, although the joined paths
    // differ as text.
    write("b.vrl", "y := 2\ninclude \"./a.vrl\"\ninclude \"main.vrl\"\n");
    vf_diag d;
    vf_unit u;
    parsed p = parse("main.vrl", &d, &u);
    EXPECT_EQ(p.messages, "E-111 (2,9) File `" + dir + "/./a.vrl' includes itself\n"
                          "E-111 (3,9) File `" + dir + "/main.vrl' includes itself\n");
    EXPECT_EQ(p.tree, "(model M (:= x 1) (:= y 2))");
    vf_unit_free(&u);
}

TEST_F(FrontInclude, DepthLimit)
{
    /* f0 includes f1 ... each file one level deeper; the limit stops it */
    for (int i = 0; i < VF_MAX_INCLUDE_DEPTH + 3; i++)
        write("f" + std::to_string(i) + ".vrl",
              "x" + std::to_string(i) + " := 1\ninclude \"f" + std::to_string(i + 1) + ".vrl\"\n");
    write("main.vrl", "model M\ninclude \"f0.vrl\"\nend-model\n");
    vf_diag d;
    vf_unit u;
    parsed p = parse("main.vrl", &d, &u);
    EXPECT_EQ(p.messages, "E-112 (2,9) Includes nested too deeply (more than 16 levels)\n");
    // With the limit of 16, main.vrl and f0 to f15 are opened, 17 files; the include in f15 is
    // refused.
    EXPECT_EQ((int)d.files.size(), VF_MAX_INCLUDE_DEPTH + 1);
    vf_unit_free(&u);
}

TEST_F(FrontInclude, MissingSourceFile)
{
    vf_diag d;
    vf_unit u;
    parsed p = parse("nothing.vrl", &d, &u);
    EXPECT_EQ(p.rc, 1);
    ASSERT_EQ(d.msgs.size(), 1u);
    EXPECT_EQ(vf_msg_line(&d, &d.msgs[0]),
              "Vorla: E-115 at line 0 of `" + dir + "/nothing.vrl': Cannot open source file `" +
                  dir + "/nothing.vrl'.\n");
    EXPECT_EQ(u.ast->root, nullptr);
    vf_unit_free(&u);
}

TEST(FrontIncludeMem, NoReaderMeansNoIncludes)
{
    parsed p = parse_source("include \"x.vrl\"\ny := 1", 1);
    EXPECT_EQ(p.messages, "E-110 (2,9) Cannot open included file `x.vrl'\n");
    EXPECT_EQ(p.tree, "(:= y 1)");
}
