/*
 * The host loop of the marshalled programs: the program starts the toolkit
 * and runs its loop on the main thread, as the IDE does, and each model
 * runs on a thread of its own, so that every toolkit call of the module is
 * marshalled to the main thread and every event comes back to the model's
 * thread.
 */
#ifndef VORLA_VLTAD_TESTS_HOST_LOOP_H
#define VORLA_VLTAD_TESTS_HOST_LOOP_H

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <stdio.h>

#include <functional>
#include <thread>

#include "scenario.h"

namespace hostloop {

/* Runs model on a thread of its own while the toolkit's loop runs on this
 * thread; the loop ends when the model is done. */
inline gentest::Result beside_loop(const std::function<gentest::Result()> &model)
{
    gentest::Result r;
    std::thread t([&] {
        r = model();
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    });
    wxTheApp->OnRun();
    t.join();
    return r;
}

/* The main of a host-loop program: the toolkit on the main thread around
 * all the tests. */
inline int main(int argc, char **argv)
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

} // namespace hostloop

#endif
