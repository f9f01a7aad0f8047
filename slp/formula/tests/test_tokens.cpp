/* Token arrays: conversion of parsed user arrays, read-back, word counts and
 * the first unresolved name. */
#include "formula.h"
#include "support/test_host.h"
#include "support/tok_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace slpf;

// Checks the conversion of parallel type and value arrays to tokens and back, then the word count
// and the search for an unresolved name. The user arrays end at type 0, and that end entry is
// converted too but not counted.
TEST(SlpTokens, UserArraysConvertIndexTypes) {
  std::vector<slp_token> out;
  int types[] = {10, 1, 31, 0}, count = -1;
  double values[] = {0, 2, 3, 0};
  ASSERT_EQ(0, slp_user_to_tokens(&count, types, values, nullptr, out));
  EXPECT_EQ(3, count);
  EXPECT_EQ("4:1 1:2 31:3", show(out));
  EXPECT_EQ(0, out[3].type);

  // Type 2 values are truncated toward zero, 3.9 to 3 and -0.5 to 0. Type 9 counts from 0 and
  // becomes type 8 counting from 1, so 4 turns into 5.
  int t2[] = {2, 2, 9, 0};
  double v2[] = {3.9, -0.5, 4, 0};
  out.clear();
  slp_user_to_tokens(nullptr, t2, v2, nullptr, out);
  EXPECT_EQ("2:3 2:0 8:5", show(out));
}

TEST(SlpTokens, ReadBackNeedsRoomForTheEndEntry) {
  test_host t;
  std::vector<slp_token> f = parse_text(t, "x + y * z");  /* 5 tokens */
  int count = 0, types[6];
  double values[6];
  EXPECT_EQ(32, slp_tokens_to_user_raw(&t.h, f.data(), 5, &count, types, values));
  EXPECT_TRUE(t.has_message(12192));
  // Without output arrays the call just counts, and the room of 5 no longer matters.
  EXPECT_EQ(0, slp_tokens_to_user_raw(&t.h, f.data(), 5, &count, nullptr, nullptr));
  EXPECT_EQ(5, count);
  EXPECT_EQ(0, slp_tokens_to_user_raw(&t.h, f.data(), 6, &count, types, values));
  EXPECT_EQ(4, types[0]);
  EXPECT_EQ(1.0, values[0]);
  EXPECT_EQ(0, types[5]);
}

/* Raw 8-byte values of types 26 and 99 come back as given. */
TEST(SlpTokens, RawValuesReadBackUnchanged) {
  int types[] = {99, 26, 31, 0};
  double values[] = {12345.678, -2.5e300, 5, 0};
  std::vector<slp_token> f;
  slp_user_to_tokens(nullptr, types, values, nullptr, f);
  int ot[4];
  double ov[4];
  ASSERT_EQ(0, slp_tokens_to_user_raw(nullptr, f.data(), 4, nullptr, ot, ov));
  EXPECT_EQ(12345.678, ov[0]);
  EXPECT_EQ(-2.5e300, ov[1]);
  EXPECT_EQ(5.0, ov[2]);
}

TEST(SlpTokens, UserFunctionTakesItsAuxiliaryWord) {
  int types[] = {22, 4, 11, 0}, aux[] = {7, 7, 9, 7};
  double values[] = {0, 1, 2, 0};
  std::vector<slp_token> f;
  slp_user_to_tokens(nullptr, types, values, aux, f);
  // The auxiliary word is kept for type 11; the 7 given with the column is dropped.
  EXPECT_EQ(0, f[1].v.w.aux);
  EXPECT_EQ(9, f[2].v.w.aux);
}

TEST(SlpTokens, WordCount) {
  EXPECT_EQ(3, TSLPtokencount("  x  *\t2 "));
  EXPECT_EQ(0, TSLPtokencount(""));
  EXPECT_EQ(0, TSLPtokencount("   \t "));
  // Words are split at blanks and tabs, not at operators.
  EXPECT_EQ(1, TSLPtokencount("x*2"));
}

TEST(SlpTokens, FirstUnresolvedName) {
  // A type 99 value is an offset into names: 3 skips "ab" and its NUL and reaches "cd". The
  // position counts from 1, so 0 can mean that none was found.
  int types[] = {4, 99, 31, 99, 0};
  double values[] = {1, 3, 3, 0, 0};
  const char names[] = "ab\0cd\0";
  int pos = -1;
  char name[16];
  EXPECT_EQ(0, TSLPvalidformula(types, values, &pos, name, names));
  EXPECT_EQ(2, pos);
  EXPECT_STREQ("cd", name);
  int none[] = {4, 0};
  EXPECT_EQ(0, TSLPvalidformula(none, values, &pos, name, names));
  EXPECT_EQ(0, pos);
  EXPECT_STREQ("", name);
}
