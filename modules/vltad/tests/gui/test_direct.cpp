/*
 * Window scenarios with the model on the toolkit's thread: the module
 * starts the toolkit itself, as under `vorla`.
 */
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

const char *const MODE = "direct";

class Gui : public scenario::VltadTest {
  protected:
    gentest::Result runmodel(const std::string &src, const std::string &params)
    {
        return run(src, params.c_str());
    }
};

#include "cases.h"

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
