/* The studio in the main frame: the list of open forms, the pane rule of
 * the active document with the studio-switching flag, and reading a form
 * file for its document. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "open_forms.h"

using namespace studio;

namespace {

struct Panes : StudioPaneSink {
    StudioSwitch *sw = nullptr;
    std::vector<std::string> calls;
    void showStudioPanes(bool studio) override
    {
        calls.push_back(std::string(studio ? "studio" : "normal") +
                        (sw && sw->switching() ? "+switching" : ""));
    }
    void showForm(OpenForm &f) override
    {
        calls.push_back("form " + f.path + (sw && sw->switching() ? "+switching" : ""));
    }
    void statusMessage(const std::string &t) override { calls.push_back("status " + t); }
};

std::string tempPath(const char *name)
{
    const char *t = getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/qen_open_forms_" + std::to_string(getpid()) +
           "_" + name;
}

} // namespace

TEST(OpenForms, NumbersActiveFormAndClosing)
{
    OpenForms forms;
    OpenForm *a = forms.open("/p/a.rsc");
    OpenForm *b = forms.open("/p/b.rsc");
    OpenForm *c = forms.open("/p/c.rsc");
    ASSERT_TRUE(a && b && c);
    /* each editor is named with the counter before its entry takes the next number */
    EXPECT_EQ(a->editor->name, "TAD_WINDOW_1");
    EXPECT_EQ(b->editor->name, "TAD_WINDOW_2");
    EXPECT_EQ(a->number, 2u);
    EXPECT_EQ(c->number, 4u);
    EXPECT_EQ(forms.active(), c);
    EXPECT_EQ(forms.find("/P/B.RSC"), b);
    EXPECT_FALSE(forms.activate("/p/none.rsc"));
    EXPECT_EQ(forms.active(), c);
    EXPECT_TRUE(forms.activate("/p/B.rsc"));
    EXPECT_EQ(forms.active(), b);
    /* the active one closed: the one before it */
    forms.close("/p/b.rsc");
    EXPECT_EQ(forms.active(), a);
    EXPECT_EQ(forms.count(), 2);
    /* the first closed while active: the one after it */
    forms.close("/p/a.rsc");
    EXPECT_EQ(forms.active(), c);
    forms.close("/p/c.rsc");
    EXPECT_EQ(forms.active(), nullptr);
    EXPECT_EQ(forms.count(), 0);
    /* the counter only grows */
    OpenForm *again = forms.open("/p/a.rsc");
    EXPECT_EQ(again->number, 5u);
    EXPECT_EQ(again->editor->name, "TAD_WINDOW_4");
}

TEST(OpenForms, AtMostOneHundred)
{
    OpenForms forms;
    for (int i = 0; i < OpenForms::kMax; i++)
        ASSERT_NE(forms.open("/p/f" + std::to_string(i) + ".rsc"), nullptr);
    OpenForm *last = forms.active();
    EXPECT_EQ(forms.open("/p/one-more.rsc"), nullptr);
    EXPECT_EQ(forms.count(), 100);
    EXPECT_EQ(forms.active(), last);
}

TEST(StudioSwitch, PanesFollowTheActiveDocument)
{
    Panes panes;
    StudioSwitch sw(&panes);
    panes.sw = &sw;
    OpenForms forms;
    /* a form file while no form is open, a model: the normal panes, no switch */
    sw.documentActivated("/p/a.rsc", forms);
    sw.documentActivated("/p/m.vrl", forms);
    EXPECT_TRUE(panes.calls.empty());
    EXPECT_FALSE(sw.formEditorShown());
    EXPECT_FALSE(sw.editsAllowed(forms));

    forms.open("/p/a.rsc");
    forms.open("/p/b.rsc");
    struct Step {
        const char *path;
        std::vector<std::string> calls;
        bool shown;
        const char *active;
    };
    const Step steps[] = {
        {"/p/a.rsc", {"studio+switching", "form /p/a.rsc+switching"}, true, "/p/a.rsc"},
        /* another form: no pane change, its form made active */
        {"/p/B.RSC", {"form /p/b.rsc+switching"}, true, "/p/b.rsc"},
        {"/p/m.vrl", {"normal+switching"}, false, "/p/b.rsc"},
        {"/p/data.dat", {}, false, "/p/b.rsc"},
        /* a form that is not in the list: reported, the active form stays */
        {"/p/lost.rsc",
         {"studio+switching", "status Resource not found in resource list.",
          "form /p/b.rsc+switching"},
         true,
         "/p/b.rsc"},
        {"", {"normal+switching"}, false, "/p/b.rsc"},
    };
    for (const Step &s : steps) {
        panes.calls.clear();
        sw.documentActivated(s.path, forms);
        EXPECT_EQ(panes.calls, s.calls) << s.path;
        EXPECT_EQ(sw.formEditorShown(), s.shown) << s.path;
        EXPECT_EQ(forms.active()->path, s.active) << s.path;
        /* the flag is clear again afterwards: edits are taken */
        EXPECT_FALSE(sw.switching());
        EXPECT_TRUE(sw.editsAllowed(forms));
    }
    {
        StudioSwitch::Scope loading(sw);
        EXPECT_FALSE(sw.editsAllowed(forms));
    }
    EXPECT_TRUE(sw.editsAllowed(forms));
}

TEST(FormDocument, ReadingTheFileOfADocument)
{
    std::string good = tempPath("good.rsc"), empty = tempPath("empty.rsc"),
                bad = tempPath("bad.rsc"), none = tempPath("none.rsc");
    {
        FormEditor f(3);
        f.createObject(Button, 20, 30, 0);
        f.name = "MAIN";
        std::ofstream(good, std::ios::binary) << f.writeFormXML();
    }
    std::ofstream(empty, std::ios::binary).close();
    std::ofstream(bad, std::ios::binary) << "model m\nend-model\n";

    FormEditor loaded(1);
    EXPECT_EQ(readFormForDocument(loaded, good), FormOpen::Loaded);
    EXPECT_EQ(loaded.name, "MAIN");
    ASSERT_EQ(loaded.objects().size(), 1u);
    EXPECT_EQ(loaded.objects()[0]->x, 20);
    EXPECT_FALSE(loaded.modified());

    /* a new form file is empty: an empty form, not modified */
    FormEditor fresh(5);
    EXPECT_EQ(readFormForDocument(fresh, empty), FormOpen::Empty);
    EXPECT_EQ(fresh.name, "TAD_WINDOW_5");
    EXPECT_TRUE(fresh.objects().empty());
    EXPECT_FALSE(fresh.modified());

    /* what is not a form is refused, so that saving cannot overwrite it */
    FormEditor other(1), missing(1);
    EXPECT_EQ(readFormForDocument(other, bad), FormOpen::NotAForm);
    EXPECT_EQ(readFormForDocument(missing, none), FormOpen::Unreadable);
    EXPECT_EQ(formOpenError(FormOpen::NotAForm, bad),
              "The file \"" + bad + "\" is not a form file that the studio can read.");
    EXPECT_EQ(formOpenError(FormOpen::Unreadable, none),
              "The form file \"" + none + "\" could not be opened.");
    EXPECT_EQ(formOpenError(FormOpen::Loaded, good), "");
    for (const std::string &p : {good, empty, bad})
        unlink(p.c_str());
}

/* A new form file: made empty, opened as the next form of the counter and
   saved at once; what is then drawn on it and saved reads back as made. */
TEST(FormDocument, NewFormFileSavedAndReadBack)
{
    std::string first = tempPath("first.rsc"), made = tempPath("made.rsc");
    std::ofstream(first, std::ios::binary).close();
    std::ofstream(made, std::ios::binary).close();
    OpenForms forms;
    OpenForm *a = forms.open(first);
    ASSERT_EQ(readFormForDocument(*a->editor, first), FormOpen::Empty);
    OpenForm *b = forms.open(made);
    ASSERT_EQ(readFormForDocument(*b->editor, made), FormOpen::Empty);
    FormEditor &e = *b->editor;
    EXPECT_EQ(e.name, "TAD_WINDOW_2");
    EXPECT_FALSE(e.modified());

    /* saved at once: the file holds the empty form of that name */
    std::string empty = e.writeFormXML();
    std::ofstream(made, std::ios::binary) << empty;
    e.lastSavedText = empty;
    FormEditor reread(9);
    ASSERT_EQ(readFormForDocument(reread, made), FormOpen::Loaded);
    EXPECT_EQ(reread.name, "TAD_WINDOW_2");
    EXPECT_TRUE(reread.objects().empty());
    EXPECT_EQ(reread.writeFormXML(), empty);

    /* a control drawn and saved again: read back, it is the form made */
    e.createObject(Button, 40, 60, 0);
    EXPECT_TRUE(e.modified());
    std::string full = e.writeFormXML();
    EXPECT_NE(full, empty);
    std::ofstream(made, std::ios::binary | std::ios::trunc) << full;
    FormEditor back(9);
    ASSERT_EQ(readFormForDocument(back, made), FormOpen::Loaded);
    ASSERT_EQ(back.objects().size(), 1u);
    EXPECT_EQ(back.objects()[0]->name, "TAD_BUTTON_1");
    EXPECT_EQ(back.objects()[0]->x, 40);
    EXPECT_EQ(back.objects()[0]->y, 60);
    EXPECT_EQ(back.writeFormXML(), full);
    EXPECT_FALSE(back.modified());
    for (const std::string &p : {first, made})
        unlink(p.c_str());
}
