/*
 * `trnmsrv -f FILE -passwd CONTEXT` aimed at special files: the settings
 * file it reads and writes anew may be a FIFO, a character device or a
 * link to either; it is written in place and stays what it was (as root a
 * rename would have put a regular file where the device was).
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "rprocs.h"
#include "special_targets.h"

using special_targets::Writer;

namespace {

std::vector<Writer> passwdWriters()
{
    Writer w;
    w.name = "trnmsrv -passwd";
    w.write = [](const std::string &path) {
        std::string cmd = "echo 'through a fifo' | " + rtest::k_bin + "/trnmsrv -f '" + path + "' -passwd jobs";
        return system(cmd.c_str()) == 0;
    };
    w.expect = "jobs.key=";
    w.readsFirst = true;
    return {w};
}

} // namespace

TEST(ReplacingWriters, FifosAndLinksToThemAreWrittenThrough)
{
    special_targets::aimAtFifos(passwdWriters());
}

TEST(ReplacingWriters, CharacterDevicesAndLinksToThemStayDevices)
{
    std::string why = special_targets::aimAtCharDevices(passwdWriters());
    if (!why.empty())
        GTEST_SKIP() << why;
}
