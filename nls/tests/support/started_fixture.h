// A test fixture with the text library started in a UTF-8 locale that does
// not depend on the machine, and fully finished afterwards.
#ifndef VORLA_NLS_STARTED_FIXTURE_H
#define VORLA_NLS_STARTED_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include "nls_internal.h"

class NlsStarted : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LC_ALL", "C.UTF-8", 1);
        ASSERT_EQ(0, TNLSinit());
    }
    void TearDown() override
    {
        while (nls_state.usecount > 0)
            TNLSfinish();
        unsetenv("LC_ALL");
    }
};

#endif
