/*
 * The browser control on the virtual display with a host loop: the
 * toolkit's loop runs on the main thread and the model on a thread of its
 * own, so the engine's reports of navigations come back to the model's
 * thread and the model's calls go to the main thread (browser_case.h).
 */
#include <gtest/gtest.h>

#include "browser_case.h"
#include "host_loop.h"

namespace {

class Browser : public scenario::VltadTest {};

TEST_F(Browser, FormPostReachesTheModelAndTadNavigationsAreCancelled)
{
    auto runner = [this](const std::string &src, const std::string &params) {
        return hostloop::beside_loop([&] { return run(src, params.c_str()); });
    };
    browsercase::run_case(dir, runs, "marshalled", runner);
}

} // namespace

int main(int argc, char **argv)
{
    return hostloop::main(argc, argv);
}
