/*
 * The browser control on the virtual display with the model on the
 * toolkit's thread (browser_case.h).
 */
#include <gtest/gtest.h>

#include "browser_case.h"

namespace {

class Browser : public scenario::VltadTest {};

TEST_F(Browser, FormPostReachesTheModelAndTadNavigationsAreCancelled)
{
    auto runner = [this](const std::string &src, const std::string &params) {
        return run(src, params.c_str());
    };
    browsercase::run_case(dir, runs, "direct", runner);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
