/*
 * Window scenarios with a host loop: this program starts the toolkit and
 * runs its loop on the main thread, as the IDE does, and each model runs
 * on a thread of its own, so that every toolkit call of the module is
 * marshalled to the main thread and every event comes back to the
 * model's thread. The records must be those of the direct mode.
 */
#include <gtest/gtest.h>

#include "scenario.h"
#include "host_loop.h"

namespace {

const char *const MODE = "marshalled";

class Gui : public scenario::VltadTest {
  protected:
    gentest::Result runmodel(const std::string &src, const std::string &params)
    {
        return hostloop::beside_loop([&] { return run(src, params.c_str()); });
    }
};

#include "cases.h"

} // namespace

int main(int argc, char **argv)
{
    return hostloop::main(argc, argv);
}
