/*
 * Window scenarios with a host loop: this program starts the toolkit and
 * runs its loop on the main thread, as the IDE does, and each model runs
 * on a thread of its own, so that every toolkit call of the module is
 * marshalled to the main thread and every event comes back to the
 * model's thread. The records must be those of the direct mode.
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "scenario.h"

namespace {

const char *const MODE = "marshalled";

class Gui : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
    gentest::Result runmodel(const std::string &src, const std::string &params)
    {
        gentest::Result r;
        std::thread model([&] {
            r = run(src, params.c_str());
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
        });
        wxTheApp->OnRun();
        model.join();
        return r;
    }
};

#include "cases.h"

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    /* the host's loop outlives the model's windows */
    wxTheApp->SetExitOnFrameDelete(false);
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
