/* Writing what the IDE's matrix tools write and read: each IIS of an
 * infeasible problem as MPS, MPS with exact bits, LP (also read by the
 * glpsol command line) and CSV, read back and still infeasible with the
 * same members; gzip compressed problem files; the enumerator in a sense
 * chosen by the call. */
#include "trns_internal.h"
#include "trns_pool.h"
#include "trns_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace {

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/* rows r1..r3 over x, y >= 0: x + y >= 4 (r1), x <= 1 (r2), y - 2 <= 0
 * written as y <= 2 (r3), plus a harmless row r4: x - y <= 10 */
const char *kInfeasibleLp =
    "\\ infeasible: x + y >= 4 with x <= 1 and y <= 2\n"
    "Minimize\n obj: x + 2 y\n"
    "Subject To\n r1: x + y >= 4\n r2: x <= 1\n r3: y <= 2\n r4: x - y <= 10\n"
    "End\n";

std::string write_file(const std::string &dir, const std::string &name, const std::string &text) {
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

int status_after_solve(TRNSprob q) {
  EXPECT_EQ(TRNSminim(q, ""), 0);
  int s = -1;
  EXPECT_EQ(TRNSgetintattrib(q, 1010, &s), 0);
  return s;
}

std::vector<std::string> names(TRNSprob q, int type, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    char buf[256];
    int len = 0;
    EXPECT_EQ(TRNSgetnames(q, type, buf, sizeof buf, &len, i, i), 0);
    out.push_back(buf);
  }
  return out;
}

} // namespace

TEST_F(TrnsTest, IisWrittenInFourFormatsReadsBackInfeasible) {
  std::string dir = trns_tempdir();
  std::string lp = write_file(dir, "bad.lp", kInfeasibleLp);
  ASSERT_EQ(TRNSreadprob(p, lp.c_str(), ""), 0);
  ASSERT_EQ(status_after_solve(p), 2);
  ASSERT_EQ(TRNSiisall(p), 0);
  ASSERT_EQ(intattr(TRNS_NUMIIS), 1);
  int nr = 0, nc = 0;
  ASSERT_EQ(TRNSgetiisdata(p, 1, &nr, &nc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr), 0);
  EXPECT_EQ(nr, 3);  // r1, r2, r3 (r4 takes no part)

  struct Case {
    const char *file, *flags;
    int type;
    const char *written;
  } cases[] = {{"iis_1", "p", 0, "iis_1.mps"},
               {"hex/iis_1", "xp", 0, "hex/iis_1.mps"},
               {"iis_1.lp", "lp", 0, "iis_1.lp"},
               {"iis_1.csv", "p", 1, "iis_1.csv"}};
  mkdir((dir + "/hex").c_str(), 0700);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    std::string path = dir + "/" + c.file, out = dir + "/" + c.written;
    ASSERT_EQ(TRNSiiswrite(p, 1, path.c_str(), c.type, c.flags), 0);
    std::string text = slurp(out);
    ASSERT_FALSE(text.empty());
    if (c.type == 1) {
      EXPECT_EQ(text,
                "Name,Type,Sense,Bound,Dual\n"
                "r1,row,GE,4,1\n"
                "r2,row,LE,1,-1\n"
                "r3,row,LE,2,-1\n")
          << text;
      continue;
    }
    EXPECT_EQ(text.find("0x") != std::string::npos, strchr(c.flags, 'x') != nullptr);
    TRNSprob q;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    ASSERT_EQ(TRNSreadprob(q, out.c_str(), ""), 0);
    int rows = 0, cols = 0;
    TRNSgetintattrib(q, 1001, &rows);
    TRNSgetintattrib(q, 1018, &cols);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(names(q, 1, rows), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(status_after_solve(q), 2);  // the subsystem alone is infeasible
    double rhs[3];
    TRNSgetrhs(q, rhs, 0, 2);
    EXPECT_EQ(rhs[0], 4);
    EXPECT_EQ(rhs[1], 1);
    EXPECT_EQ(rhs[2], 2);
    TRNSdestroyprob(q);
  }
  if (system("command -v glpsol >/dev/null 2>&1") == 0) {
    std::string cmd = "glpsol --lp " + dir + "/iis_1.lp 2>&1";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
    EXPECT_NE(out.find("PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION"), std::string::npos) << out;
  }
  EXPECT_NE(TRNSiiswrite(p, 2, (dir + "/none").c_str(), 0, "p"), 0);
  EXPECT_NE(TRNSiiswrite(p, 1, (dir + "/x").c_str(), 7, "p"), 0);
  system(("rm -rf " + dir).c_str());
}

TEST_F(TrnsTest, CsvFieldsWithCommasAreQuoted) {
  std::string dir = trns_tempdir();
  ASSERT_EQ(TRNSreadprob(p, write_file(dir, "bad.lp", kInfeasibleLp).c_str(), ""), 0);
  const char names2[] = "a,b\0y";
  ASSERT_EQ(TRNSaddnames(p, 2, names2, 0, 1), 0);
  const char rnames[] = "r\"1\0r2\0r3\0r4";
  ASSERT_EQ(TRNSaddnames(p, 1, rnames, 0, 3), 0);
  ASSERT_EQ(status_after_solve(p), 2);
  ASSERT_EQ(TRNSiisall(p), 0);
  ASSERT_EQ(TRNSiiswrite(p, 1, (dir + "/i.csv").c_str(), 1, ""), 0);
  std::string t = slurp(dir + "/i.csv");
  EXPECT_NE(t.find("\"r\"\"1\",row,GE,4,1\n"), std::string::npos) << t;
  system(("rm -rf " + dir).c_str());
}

TEST_F(TrnsTest, GzipProblemFilesReadAsThePlainOnes) {
  std::string dir = trns_tempdir();
  std::string plain = slurp(TRNS_SAMPLES "afiro.mps");
  ASSERT_FALSE(plain.empty());
  struct Case {
    const char *name, *flags;
    std::string text;
  } cases[] = {{"afiro.mps.gz", "z", plain}, {"afiro.mps.gz", "", plain}, {"bad.lp.gz", "z", kInfeasibleLp}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    gzFile g = gzopen(path.c_str(), "wb");
    ASSERT_NE(g, nullptr);
    gzwrite(g, c.text.data(), (unsigned)c.text.size());
    gzclose(g);
    ASSERT_EQ(TRNSreadprob(p, path.c_str(), c.flags), 0);
    char name[300];
    int len = 0;
    TRNSgetprobname(p, name, sizeof name, &len);
    std::string want = path.substr(0, path.size() - 3);
    EXPECT_EQ(name, want.substr(0, want.rfind('.')));
    TRNSprob q;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    std::string unpacked = write_file(dir, std::string("plain_") + (strstr(c.name, ".lp") ? "x.lp" : "x.mps"), c.text);
    ASSERT_EQ(TRNSreadprob(q, unpacked.c_str(), ""), 0);
    int a = 0, b = 0;
    TRNSgetintattrib(p, 1001, &a);
    TRNSgetintattrib(q, 1001, &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(status_after_solve(p), status_after_solve(q));
    double oa = 0, ob = 0;
    TRNSgetdblattrib(p, 2003, &oa);
    TRNSgetdblattrib(q, 2003, &ob);
    EXPECT_EQ(oa, ob);
    TRNSdestroyprob(q);
  }
  // a stream cut short is an error, not a partial problem
  std::string whole = slurp(dir + "/afiro.mps.gz");
  std::string cut = write_file(dir, "cut.mps.gz", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(TRNSreadprob(p, cut.c_str(), "z"), TRNS_ERR_FORMAT);
  system(("rm -rf " + dir).c_str());
}

/* A problem text larger than the first room the reader inflates into,
 * compressed whole or as two members one after the other (the closing
 * length field then gives only the last member's size), reads as the
 * plain text; a closing length field that does not match the data is a
 * damaged file, whatever size it claims. */
TEST_F(TrnsTest, GzipStreamsReadWholeWhateverTheirLengthFieldSays) {
  std::string dir = trns_tempdir();
  std::string text = "NAME big\nROWS\n N obj\n L cap\n G least\nCOLUMNS\n";
  for (int j = 0; j < 6000; ++j) {
    std::string name = "    column" + std::to_string(j);
    text += name + "  obj  " + std::to_string(j % 7 + 1) + "  cap  1\n" + name + "  least  1\n";
  }
  text += "RHS\n    rhs  cap  100  least  10\nBOUNDS\n UP bnd column0 3\nENDATA\n";
  ASSERT_GT(text.size(), (size_t)200000);
  std::string plain = write_file(dir, "big.mps", text);
  ASSERT_EQ(TRNSreadprob(p, plain.c_str(), ""), 0) << lasterror();
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double want = 0;
  TRNSgetdblattrib(p, TRNS_LPOBJVAL, &want);
  auto compress = [&](const std::string &name, std::initializer_list<size_t> cuts) {
    std::string path = dir + "/" + name;
    size_t from = 0;
    for (size_t cut : cuts) {
      gzFile g = gzopen(path.c_str(), from == 0 ? "wb" : "ab");  /* "ab": a member more */
      gzwrite(g, text.data() + from, (unsigned)(cut - from));
      gzclose(g);
      from = cut;
    }
    return path;
  };
  size_t tail = text.rfind("RHS");
  struct Case {
    const char *name;
    std::string path;
  } cases[] = {{"one member", compress("one.mps.gz", {text.size()})},
               {"two members", compress("two.mps.gz", {tail, text.size()})}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRNSprob q;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    ASSERT_EQ(TRNSreadprob(q, c.path.c_str(), ""), 0);
    int cols = 0;
    TRNSgetintattrib(q, TRNS_COLS, &cols);
    EXPECT_EQ(cols, 6000);
    ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
    double got = 1;
    TRNSgetdblattrib(q, TRNS_LPOBJVAL, &got);
    EXPECT_EQ(got, want);
    TRNSdestroyprob(q);
  }
  std::string whole = slurp(cases[0].path);
  for (uint32_t claimed : {0u, 100u, 0xffffffffu}) {
    SCOPED_TRACE(claimed);
    std::string lying = whole;
    for (int k = 0; k < 4; ++k) lying[lying.size() - 4 + k] = (char)(claimed >> (8 * k) & 0xff);
    std::string path = write_file(dir, "lying.mps.gz", lying);
    EXPECT_EQ(TRNSreadprob(p, path.c_str(), ""), TRNS_ERR_FORMAT);
  }
}

TEST_F(TrnsTest, HexMpsKeepsEveryBit) {
  std::string dir = trns_tempdir();
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  const int col = 0;
  double v = 1.0 / 3.0;
  ASSERT_EQ(TRNSchgobj(p, 1, &col, &v), 0);
  std::string path = dir + "/afiro_hex.mps";
  ASSERT_EQ(TRNSwriteprob(p, path.c_str(), "x"), 0);
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSreadprob(q, path.c_str(), ""), 0);
  double back = 0;
  TRNSgetobj(q, &back, 0, 0);
  EXPECT_EQ(memcmp(&back, &v, sizeof v), 0);
  TRNSdestroyprob(q);
  system(("rm -rf " + dir).c_str());
}

TEST_F(TrnsTest, EnumeratorSenseFollowsTheCall) {
  /* max 3a + 2b + 2c with a + b + c <= 2, binaries: best 5 (a with b or c),
     min: 0 (nothing) */
  std::string dir = trns_tempdir();
  std::string lp = write_file(dir, "k.lp",
                              "Minimize\n obj: 3 a + 2 b + 2 c\nSubject To\n r: a + b + c <= 2\n"
                              "Binaries\n a b c\nEnd\n");
  ASSERT_EQ(TRNSreadprob(p, lp.c_str(), ""), 0);
  TRNSmse e;
  TRNSmsp s;
  ASSERT_EQ(TRNS_mse_create(&e), 0);
  ASSERT_EQ(TRNS_msp_create(&s), 0);
  ASSERT_EQ(TRNS_msp_probattach(s, p), 0);
  struct Case {
    bool max;
    double best;
  } cases[] = {{true, 5}, {false, 0}};
  for (const Case &c : cases) {
    int n = 3;
    ASSERT_EQ((c.max ? TRNS_mse_maxim : TRNS_mse_minim)(e, p, s, nullptr, nullptr, &n), 0);
    int ids[3], got = 0, total = 0;
    ASSERT_EQ(TRNS_mse_getsollist(e, TRNS_MSE_METRIC_MIPOBJECT, 1, 1, ids, &got, &total), 0);
    ASSERT_EQ(got, 1);
    double obj = -1;
    int st = 0;
    ASSERT_EQ(TRNS_mse_getsolmetric(e, ids[0], &st, TRNS_MSE_METRIC_MIPOBJECT, &obj), 0);
    EXPECT_EQ(obj, c.best);
  }
  TRNS_msp_probdetach(s, p);
  TRNS_msp_destroy(s);
  TRNS_mse_destroy(e);
  system(("rm -rf " + dir).c_str());
}
