/* Saving a form file (File > Save of a form document, the studio's Save
 * button): written whole through the safe replace, so that a FIFO, a
 * character device or a link to either is written in place and stays
 * what it was, and the form counts as saved only once it is written. */
#include <gtest/gtest.h>

#include "form_editor.h"
#include "special_targets.h"

using namespace studio;
using special_targets::Writer;

namespace {

std::vector<Writer> formWriters()
{
    return {{"the form file",
             [](const std::string &path) {
                 FormEditor f(3);
                 f.title = "Saved form";
                 return f.saveFormFile(path) == 0 && !f.modified();
             },
             "title=\"Saved form\""}};
}

} // namespace

TEST(ReplacingWriters, FifosAndLinksToThemAreWrittenThrough)
{
    special_targets::aimAtFifos(formWriters());
}

TEST(ReplacingWriters, CharacterDevicesAndLinksToThemStayDevices)
{
    std::string why = special_targets::aimAtCharDevices(formWriters());
    if (!why.empty())
        GTEST_SKIP() << why;
}

TEST(FormSave, AFailedSaveLeavesTheFormModified)
{
    FormEditor f(3);
    f.title = "Unsaved";
    EXPECT_EQ(f.saveFormFile("/nonexistent-folder-of-qen/f.rsc"), ENOENT);
    EXPECT_TRUE(f.modified());
}
