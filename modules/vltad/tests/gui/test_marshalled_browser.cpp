/*
 * The browser control on the virtual display with a host loop: the
 * toolkit's loop runs on the main thread and the model on a thread of its
 * own, so the engine's reports of navigations come back to the model's
 * thread and the model's calls go to the main thread (browser_case.h).
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "browser_case.h"

namespace {

class Browser : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
};

TEST_F(Browser, FormPostReachesTheModelAndTadNavigationsAreCancelled)
{
    auto runner = [this](const std::string &src, const std::string &params) {
        gentest::Result r;
        std::thread model([&] {
            r = run(src, params.c_str());
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
        });
        wxTheApp->OnRun();
        model.join();
        return r;
    };
    browsercase::run_case(dir, runs, "marshalled", runner);
}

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
    wxTheApp->SetExitOnFrameDelete(false);
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
