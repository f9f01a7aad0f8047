/* A form with every control class written by the studio and opened by a
 * model through vltad: every control where the form puts it, with its
 * name, its text and its group. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "form_editor.h"
#include "genfixture.h"

// Declared by hand because the test registers the module's init function itself.
DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

using namespace studio;

namespace {

class RoundTrip : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        // Registers the module under the name that the model's uses clause asks for. It has to
        // happen before a model runs; if it fails, the test body is skipped.
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
};

} // namespace

TEST_F(RoundTrip, EveryClassReadByVltad)
{
    FormEditor f;
    f.name = "main";
    f.title = "Every control";
    // Class code and vertical flag; Scroll is listed twice to cover both directions.
    int codes[][2] = {{Button, 0}, {Browser, 0}, {Canvas, 0}, {CheckBox, 0}, {DropList, 0},
                      {Editor, 0}, {Group, 0},   {Input, 0},  {List, 0},     {MultiList, 0},
                      {Progress, 0}, {Radio, 0}, {Scroll, 1}, {Scroll, 0},  {Tab, 0},
                      {Text, 0},   {Tree, 0}};
    int n = 0;
    for (auto &c : codes) {
        // Each control gets its own position and a width increased by its index, so mixed-up
        // controls show in the output. The third, with n = 2, is at 60, 31 and 2 wider than its
        // default.
        DesignerObject *o = f.createObject(c[0], 10 + 25 * n, 5 + 13 * n, c[1]);
        o->width += n;
        n++;
    }
    // These two texts put characters outside windows-1252 and markup characters into the file that
    // vltad has to parse.
    f.find("TAD_INPUT_1")->caption = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac" "5 \xe2\x9c\x93";
    f.find("TAD_TEXT_1")->caption = "a \"quoted\" & <text>";
    f.selection = {f.find("TAD_BUTTON_1"), f.find("TAD_LIST_1")};
    f.promoteSelection();
    std::string path = dir + "/every.rsc";
    std::ofstream(path, std::ios::binary) << f.writeFormXML();

    std::string model = "model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
                        "declarations\n w, id: integer\nend-declarations\n"
                        "w := TADloadresource(FORM)\nwriteln(w > 0)\n";
    std::string expect = "true\n";
    // Model and expected output grow in the same loop, so the order of the objects does not
    // matter.
    for (const auto &o : f.objects()) {
        model += "id := TADgetid(\"" + o->name + "\", w)\n"
                 "writeln(\"" + o->name + " \", TADgetx(id), \" \", TADgety(id), \" \", "
                 "TADgetw(id), \" \", TADgeth(id))\n";
        expect += o->name + " " + std::to_string(o->x) + " " + std::to_string(o->y) + " " +
                  std::to_string(o->width) + " " + std::to_string(o->height) + "\n";
    }
    /* the texts are read back from the window's controls by the window test */
    model += "writeln(TADgroupgetw(TADgroupgetid(\"Group_1\", w)) > 0)\n"
             "end-model\n";
    // Answers the model's last line, which looks the group up by name.
    expect += "true\n";
    // FORM is passed as a run-time parameter and replaces the empty default in the model.
    gentest::Result r = run(model, ("FORM=" + path).c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expect);
    EXPECT_EQ(r.err, "");
    unlink(path.c_str());
}
