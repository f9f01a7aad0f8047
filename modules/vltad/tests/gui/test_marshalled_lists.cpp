/*
 * The multi-column list with a host loop (the toolkit on the main thread,
 * the model on its own): the cells the list paints come from the model's
 * data function, which runs on the model's thread while the toolkit's
 * thread waits for it, both for paints the model asks for and for a sort
 * the user starts with a header click.
 */
#include <gtest/gtest.h>

#include "scenario.h"
#include "host_loop.h"

namespace {

class Lists : public scenario::VltadTest {
  protected:
    gentest::Result runmodel(const std::string &src)
    {
        return hostloop::beside_loop([&] { return run(src); });
    }
};

const char *const MODEL = R"(model t
uses "vltad"
declarations
 w, rdy, quit, ml, calls: integer
 done: boolean
 sel: set of integer
end-declarations
function cells(id: integer, r: integer, c: integer): string
 calls += 1
 returned := string(10 * (7 - r) + c)
end-function
procedure onevent(id: integer, ev: integer)
 if id = quit and ev = TAD_EVENT_PRESSED then
  done := true
 end-if
end-procedure
TADseteventcallback("onevent")
w := TADid; rdy := TADid; quit := TADid; ml := TADid
TADcreatewindow(w, 40, 40, 600, 450, "Vorla controls")
TADcreatebutton(w, quit, 480, 20, 80, 30, "Quit")
TADcreatemultilist(w, ml, 20, 60, 420, 300)
TADcreatewindow(rdy, 700, 40, 120, 60, "Vorla ready")
TADwindowshow(w)
TADmultilistsetsize(ml, 6, 2, "cells")
TADmultilistrefresh(ml)
writeln("painted ", calls > 0)
TADwindowshow(rdy)
while (not done) do
 if TADwaitforevents then
  TADhandleevents
 end-if
end-do
TADmultilistgetsel(ml, sel)
writeln("selected ", sel)
writeln("end")
end-model
)";

TEST_F(Lists, DataFunctionFeedsThePaintsAndTheSortFromTheModelsThread)
{
    std::string failure;
    std::atomic<bool> done{false};
    std::thread user([&] {
        auto step = [&](const std::string &cmd) {
            if (failure.empty() && scenario::sh(cmd) != 0)
                failure = "failed: " + cmd;
        };
        if (!scenario::await_shown("^Vorla ready$", 300))
            failure = "no window 'Vorla ready' shown";
        /* the header of the first column sorts: the rows' keys are 61 ... 11 */
        step(scenario::click_at(30, 70));
        /* then the top row is the content's last: 11 */
        step(scenario::click_at(30, 95));
        scenario::end_model(done, [] {
            scenario::sh(scenario::click_at(520, 35));
        }, failure, "");
    });
    gentest::Result r = runmodel(MODEL);
    done = true;
    user.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "painted true\nselected {6}\nend\n");
    EXPECT_EQ(r.err, "");
}

} // namespace

int main(int argc, char **argv)
{
    return hostloop::main(argc, argv);
}
