/* Extended variable arrays: items from the token form, counts, reading and
 * changing items, deleting with the in-use check and renumbering, and
 * their values in formulas. */
#include "slp_test_util.h"

#include <cstring>

// Adds nothing to the base fixture; the subclass just gives these tests a suite name of their own.
class SlpXvs : public SlpTest {};

// Number of items in XV n, counted from 1. A failing call is recorded without ending the test, and
// the -1 set beforehand cannot be mistaken for a real count.
static int items(TSLPprob p, int n) {
  int c = -1;
  EXPECT_EQ(TSLPgetxv(p, n, &c), 0);
  return c;
}

TEST_F(SlpXvs, ItemsFromTheTokenForm) {
  TSLPprob p = make_slp(make_lp(3, 1));
  /* XV 1: column 3; XV 2: two empty items; XV 3: no items;
   * XV 4: parameter 0 with the formula 2.5 (its end token ends the item) */
  int t[] = {71, 72, 0, 0, 0, 73, 1, 0};
  // Runs parallel to t. In XV 1, token 71 carries the item type 4 and token 72 the column 3; a
  // token of type 0 ends the item, so two of them in a row make the two empty items of XV 2.
  double v[] = {4, 3, 0, 0, 0, 0, 2.5, 0};
  // One entry more than there are XVs: XV k owns the tokens from starts[k-1] up to, but not
  // including, starts[k]. The equal pair 5, 5 is what makes XV 3 empty.
  int starts[] = {0, 3, 5, 5, 8};
  ASSERT_EQ(TSLPloadxvs(p, 4, starts, 1, t, v), 0);
  int n = 0;
  TSLPgetintattrib(p, TSLP_XVS, &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(items(p, 1), 1);
  EXPECT_EQ(items(p, 2), 2);
  EXPECT_EQ(items(p, 3), 0);
  EXPECT_EQ(items(p, 4), 1);
  int type = 0, index = 0, param = -1, flags = -1, ft[8], len = 0;
  double fv[8];
  // Outputs that are not wanted may be null. An item without a formula still writes an end token,
  // which is why ft[0] reads 0.
  ASSERT_EQ(TSLPgetxvitem(p, 1, 1, 1, &type, &index, nullptr, nullptr, nullptr, &flags, ft, fv), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(ft[0], 0);  /* no formula */
  ASSERT_EQ(TSLPgetxvitemformula(p, 4, 1, 1, nullptr, nullptr, &param, nullptr, nullptr, nullptr,
                                 8, &len, ft, fv), 0);
  EXPECT_EQ(param, 0);
  // The length includes the end token: the constant 2.5 and its end make 2.
  EXPECT_EQ(len, 2);
  EXPECT_EQ(ft[0], 1);
  EXPECT_EQ(fv[0], 2.5);
  // The same two tokens with room for 1 are refused with 32.
  EXPECT_EQ(TSLPgetxvitemformula(p, 4, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 1, &len, ft, fv), 32);  /* buffer too short */
  record(p);
  // Items are numbered from 1 to the count, so on an XV with two items both 3 and, further down, 0
  // are out of range.
  EXPECT_EQ(TSLPgetxvitem(p, 2, 3, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: TSLPgetxvitem: XVitem 3 out of range");
  EXPECT_EQ(TSLPgetxvitem(p, 2, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr), 32);
  EXPECT_EQ(TSLPgetxv(p, 5, &n), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: TSLPgetxv: XV 5 out of range");
  /* add appends, load with 0 empties */
  ASSERT_EQ(TSLPaddxvs(p, 0, starts, 1, t, v), 0);
  TSLPgetintattrib(p, TSLP_XVS, &n);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(TSLPloadxvs(p, 0, starts, 1, t, v), 0);
  TSLPgetintattrib(p, TSLP_XVS, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(SlpXvs, ChangeCountsAndItems) {
  TSLPprob p = make_slp(make_lp(3, 1));
  record(p);
  // Number 0 asks for a new XV, and a null count leaves it without items.
  ASSERT_EQ(TSLPchgxv(p, 0, nullptr), 0);  /* a new empty XV */
  EXPECT_EQ(items(p, 1), 0);
  int col = 2, type = 4;
  double val = 7;
  // Item number 0 appends to the XV, here an item of type 4 for column 2 with the value 7.
  ASSERT_EQ(TSLPchgxvitem(p, 1, 0, 1, &type, &col, nullptr, &val, nullptr, nullptr, nullptr,
                          nullptr), 0);
  EXPECT_EQ(items(p, 1), 1);
  int gt = 0, gi = 0, gf = -1;
  double gv = 0;
  ASSERT_EQ(TSLPgetxvitem(p, 1, 1, 1, &gt, &gi, nullptr, &gv, nullptr, &gf, nullptr, nullptr), 0);
  EXPECT_EQ(gt, 4);
  EXPECT_EQ(gi, 2);
  EXPECT_EQ(gv, 7.0);
  EXPECT_EQ(gf, 0);  /* setting a value does not set its flag */
  // Even a call with nothing but null pointers appends an item, so three of them take the count
  // from 1 to 4.
  for (int k = 0; k < 3; ++k)
    ASSERT_EQ(TSLPchgxvitem(p, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr), 0);
  EXPECT_EQ(items(p, 1), 4);
  int c = 4;
  ASSERT_EQ(TSLPchgxv(p, 1, &c), 0);
  EXPECT_EQ(items(p, 1), 4);
  // Asking for more items than there are returns 0 like a success; just the warning and the
  // unchanged count of 4 tell that nothing was done.
  c = 6;
  ASSERT_EQ(TSLPchgxv(p, 1, &c), 0);  /* cannot grow: a warning */
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP warning: the number of items in XV #1 cannot be increased");
  EXPECT_EQ(items(p, 1), 4);
  c = 2;
  ASSERT_EQ(TSLPchgxv(p, 1, &c), 0);
  EXPECT_EQ(items(p, 1), 2);
  // The items form a linked list with its ends kept in the XV. After cutting 4 items to 2, last
  // must be the item right after first; a stale last would make later appends hang on a removed
  // item.
  EXPECT_EQ(slp_items<slp_xv>(p, A_XV)[1].last,
            slp_items<slp_xvitem>(p, A_XVITEM)[slp_items<slp_xv>(p, A_XV)[1].first].next);
  /* a formula for item 2, replaced, then removed; null arrays keep it */
  int ft[] = {4, 1, 31, 0};
  // Postfix order: column 1, constant 2, then operator 3, the multiplication. With the end token
  // that is the length 4 read back below.
  double fv[] = {1, 2, 3, 0};  /* C1 * 2 */
  ASSERT_EQ(TSLPchgxvitem(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ft,
                          fv), 0);
  int rt[8], len = 0;
  double rv[8];
  ASSERT_EQ(TSLPgetxvitemformula(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 8, &len, rt, rv), 0);
  EXPECT_EQ(len, 4);
  ASSERT_EQ(TSLPchgxvitem(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr), 0);
  ASSERT_EQ(TSLPgetxvitemformula(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 8, &len, rt, rv), 0);
  EXPECT_EQ(len, 4);
  // An end token alone removes the formula, while null arrays leave it as it is. Reading it back
  // then gives length 1, the end token itself.
  int none[] = {0};
  double nonev[] = {0};
  ASSERT_EQ(TSLPchgxvitem(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none,
                          nonev), 0);
  ASSERT_EQ(TSLPgetxvitemformula(p, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 8, &len, rt, rv), 0);
  EXPECT_EQ(len, 1);
  // Shrinking to 0 has to reset both ends of the list, as the next two checks on first and last
  // show.
  c = 0;
  ASSERT_EQ(TSLPchgxv(p, 1, &c), 0);
  EXPECT_EQ(items(p, 1), 0);
  EXPECT_EQ(slp_items<slp_xv>(p, A_XV)[1].first, 0);
  EXPECT_EQ(slp_items<slp_xv>(p, A_XV)[1].last, 0);
  // Item 1 is gone, and a number other than 0 must name an existing item; the same holds for XV 2
  // on the next call, which was never created.
  EXPECT_EQ(TSLPchgxvitem(p, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr), 32);
  EXPECT_EQ(TSLPchgxv(p, 2, nullptr), 32);
}

/* An XV in a formula stands for its items; a nested XV expands in place. */
TEST_F(SlpXvs, ValuesInFormulasAndDeletion) {
  TSLPprob p = make_slp(make_lp(3, 1));
  record(p);
  /* XV 1: columns 1 and 2; XV 2: XV 1 then the formula C3 * 10; XV 3: column 3 */
  int t[] = {71, 72, 0, 71, 72, 0, 71, 72, 0, 4, 1, 31, 0, 71, 72, 0};
  // An item of type 3 refers to another XV, so the first item of XV 2 pulls in XV 1. Its second
  // item is given by a formula in postfix order: column 3, constant 10, multiply.
  double v[] = {4, 1, 0, 4, 2, 0, 3, 1, 0, 3, 10, 3, 0, 4, 3, 0};
  int starts[] = {0, 6, 13, 16};
  ASSERT_EQ(TSLPloadxvs(p, 3, starts, 1, t, v), 0);
  double x[3] = {1, 2, 3};
  for (int j = 0; j < 3; ++j)
    ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &x[j],
                         nullptr, nullptr, nullptr, nullptr), 0);
  std::vector<double> vals(8);
  // The count is taken after expansion: the nested XV 1 gives 1 and 2, the formula gives 3 * 10 =
  // 30, three values from two items.
  ASSERT_EQ(slp_xv_values(p, 2, vals.data(), 8), 3);
  EXPECT_EQ(vals[0], 1);
  EXPECT_EQ(vals[1], 2);
  EXPECT_EQ(vals[2], 30);
  /* "XV2 + +": the three items summed by the evaluator */
  int ft[] = {3, 31, 31, 0};
  // Token 3 with value 2 puts all values of XV 2 on the stack; three values need two additions: 1
  // + 2 + 30 = 33.
  double fv[] = {2, 5, 5, 0};
  double r = 0;
  ASSERT_EQ(TSLPevaluateformula(p, 1, ft, fv, &r), 0);
  EXPECT_EQ(r, 33);
  /* XV 2 named by an initial-value formula is in use, and so is XV 1 through it */
  int col = 0, s0[] = {0};
  int iv[] = {3, 0};
  double ivv[] = {2, 0};
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, s0, 1, iv, ivv), 0);
  // Deletion takes indices from 0, so 1 means XV 2, while formulas and the reading calls count
  // from 1.
  int del = 1;
  EXPECT_EQ(TSLPdelxvs(p, 1, &del), -3);
  EXPECT_EQ(msgs.back().text, "Extended variable index 1 is still in use");
  del = 0;
  EXPECT_EQ(TSLPdelxvs(p, 1, &del), -3);
  int bad[] = {-1};
  EXPECT_EQ(TSLPdelxvs(p, 1, bad), -3);
  EXPECT_EQ(msgs.back().text, "Invalid extended variable index -1");
  // With three XVs the valid indices are 0 to 2, so 3 is the first one beyond the end.
  bad[0] = 3;
  EXPECT_EQ(TSLPdelxvs(p, 1, bad), -3);
  /* free the formula, then delete XV 1 (index 0) twice over: XV 2 and 3
   * become 1 and 2 in every formula token */
  int empty[] = {0};
  // XV 2 still has its item naming XV 1, yet the deletion below goes through: with the formula
  // gone, nothing outside leads to either of them any more.
  ASSERT_EQ(TSLPchgivf(p, 0, 1, empty, nullptr), 0);
  // A repeated index counts once: 3 XVs become 2, not 1.
  int twice[] = {0, 0};
  ASSERT_EQ(TSLPdelxvs(p, 2, twice), 0);
  int n = 0;
  TSLPgetintattrib(p, TSLP_XVS, &n);
  EXPECT_EQ(n, 2);
  int ivt[] = {3, 0};
  double ivv3[] = {2, 0};
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, s0, 1, ivt, ivv3), 0);  /* XV 2, formerly 3 */
  // Looks into the token store directly, to see that the initial-value formula of column 0 really
  // names XV 2 under the new numbering.
  const auto &tok = slp_formula_store_of(p).tokens;
  int f = slp_var_of(p, 0)->ivf;
  EXPECT_EQ(tok[slp_formula_start(p, f)].v.w.index, 2);
  ASSERT_EQ(slp_xv_values(p, 2, vals.data(), 8), 1);
  EXPECT_EQ(vals[0], 3);
}

TEST_F(SlpXvs, SaveAndRestoreKeepTheItems) {
  TSLPprob p = make_slp(make_lp(2, 1));
  // Item 1 is column 2 with the value 1.5 given by token 74; item 2 is the formula C1 * 5.
  int t[] = {71, 72, 74, 0, 4, 1, 31, 0};
  double v[] = {4, 2, 1.5, 0, 1, 5, 3, 0};
  int starts[] = {0, 8};
  ASSERT_EQ(TSLPloadxvs(p, 1, starts, 1, t, v), 0);
  std::string base = slp_temp_path("xvsave");
  // Saving takes its file names from the optimizer problem's name, so the name must be set before
  // TSLPsave.
  TRNSsetprobname((TRNSprob)p->trns, base.c_str());
  ASSERT_EQ(TSLPsave(p), 0);
  // Restored into a second problem of the same size, so that what is read back can only come from
  // the files.
  TSLPprob q = make_slp(make_lp(2, 1));
  ASSERT_EQ(TSLPrestore(q, base.c_str()), 0);
  EXPECT_EQ(items(q, 1), 2);
  int ft[8], len = 0;
  double fv[8], val = 0;
  int flags = 0;
  ASSERT_EQ(TSLPgetxvitemformula(q, 1, 1, 1, nullptr, nullptr, nullptr, &val, nullptr, &flags, 8,
                                 &len, ft, fv), 0);
  EXPECT_EQ(val, 1.5);
  // A value loaded through token 74 sets its flag, whereas one set by TSLPchgxvitem does not.
  EXPECT_EQ(flags, 1);
  ASSERT_EQ(TSLPgetxvitemformula(q, 1, 2, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 8, &len, ft, fv), 0);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(ft[2], 31);
  unlink((base + ".svx").c_str());
  unlink((base + ".svf").c_str());
}
