#include "trns.h"
#include <gtest/gtest.h>
TEST(TrnsCore, Init) { ASSERT_EQ(TRNSinit(nullptr), 0); EXPECT_EQ(TRNSfree(), 0); }
