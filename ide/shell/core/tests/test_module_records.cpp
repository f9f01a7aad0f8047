// Module-description records and their archive bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "module_records.h"
#include "settings.h"

using namespace qen;

namespace {
std::vector<unsigned char> bytes(std::initializer_list<int> l) {
  std::vector<unsigned char> v;
  for (int b : l) v.push_back(static_cast<unsigned char>(b));
  return v;
}
void append(std::vector<unsigned char> &v, const std::string &s) { v.insert(v.end(), s.begin(), s.end()); }
void appendStr(std::vector<unsigned char> &v, const std::string &s) {
  v.push_back(static_cast<unsigned char>(s.size()));
  append(v, s);
}
} // namespace

TEST(ModuleRecords, ArchiveEncodingOfStrings) {
  /* the archive's own example: a string array of "a", "" and a 300-character text */
  ArchiveWriter w;
  w.stringArray({"a", "", std::string(300, 'x')});
  std::vector<unsigned char> head(w.bytes().begin(), w.bytes().begin() + 8);
  EXPECT_EQ(head, bytes({0x03, 0x00, 0x01, 0x61, 0x00, 0xFF, 0x2C, 0x01}));
  EXPECT_EQ(w.bytes().size(), 8u + 300u);
}

TEST(ModuleRecords, EmptyDescriptionIs23Bytes) {
  DsoDescription d;
  std::vector<unsigned char> expect(23, 0);
  EXPECT_EQ(d.serialize(), expect);
  DsoDescription back;
  back.name = "junk";
  ASSERT_TRUE(back.deserialize(expect));
  EXPECT_EQ(back, DsoDescription());
}

TEST(ModuleRecords, TwoConstantsAndOneType) {
  DsoDescription d;
  d.addConstant({"MAXN", "10", "integer"});
  d.addConstant({"eps", "1e-6", "real"});
  d.types.push_back({"mytype"});
  std::vector<unsigned char> e = bytes({0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00});
  append(e, "CDSOConstant");
  appendStr(e, "eps"); appendStr(e, "real"); appendStr(e, "1e-6");     /* sorted without case */
  e.insert(e.end(), {0x01, 0x80});
  appendStr(e, "MAXN"); appendStr(e, "integer"); appendStr(e, "10");
  e.insert(e.end(), {0x00, 0x00});                                     /* no subroutines */
  e.insert(e.end(), {0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00});
  append(e, "CDSOType");
  e.insert(e.end(), {0, 0, 0, 0});
  appendStr(e, "mytype");
  e.insert(e.end(), {0x00, 0x00, 0x00, 0x00, 0x00});                  /* operators, controls, name */
  e.insert(e.end(), 12, 0);
  EXPECT_EQ(d.serialize(), e);
  /* a later object of the type class refers to index 4 */
  d.types.push_back({"second"});
  std::vector<unsigned char> s = d.serialize();
  std::vector<unsigned char> tag = bytes({0x04, 0x80});
  EXPECT_NE(std::search(s.begin(), s.end(), tag.begin(), tag.end()), s.end());
}

TEST(ModuleRecords, FullDescriptionRoundTrips) {
  DsoDescription d;
  d.major = 3; d.minor = 2; d.patch = 1;
  d.name = "mymod";
  d.addConstant({"b", "true", "boolean"});
  d.addConstant({"A", "\"txt\"", "string"});
  d.addSubroutine({"i: integer, s: string", "zed", "real", "is", 2});
  d.addSubroutine({"", "Proc", "", "", 0});
  d.addSubroutine({"r: real", "zed", "mytype", "r", 1});  /* an overload */
  d.types.push_back({"mytype"});
  d.operators.push_back({});
  DsoControl c;
  c.readOnly = 1; c.name = "ctl"; c.description = "a control"; c.typeName = "NULL";
  d.addControl(c);
  DsoDescription back;
  ASSERT_TRUE(back.deserialize(d.serialize()));
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.subroutines[0].name, "Proc");
  EXPECT_TRUE(back.subroutines[1].sameAs({"x", "zed", "q", "is", 9}));
  EXPECT_FALSE(back.subroutines[1].sameAs(back.subroutines[2]));
  /* cut short, a wrong class or a wrong schema: refused, the record empty */
  std::vector<unsigned char> b = d.serialize();
  for (size_t cut : {size_t(1), size_t(5), b.size() / 2, b.size() - 1}) {
    std::vector<unsigned char> part(b.begin(), b.begin() + cut);
    EXPECT_FALSE(back.deserialize(part)) << cut;
    EXPECT_EQ(back, DsoDescription());
  }
  std::vector<unsigned char> wrong = b;
  wrong[8] = 'X';  /* the first class name */
  EXPECT_FALSE(back.deserialize(wrong));
  wrong = b;
  wrong[4] = 2;    /* schema 2 */
  EXPECT_FALSE(back.deserialize(wrong));
}

TEST(ModuleRecords, TypeIndices) {
  struct Case { const char *t; int c, r; } cases[] = {
      {"boolean", 9, 9}, {"integer", 0, 0}, {"real", 3, 3}, {"string", 6, 6},
      {"", 100, 18}, {"Integer", 100, 27}, {"mytype", 100, 27}, {"NULL", 100, 27}};
  for (const Case &c : cases) {
    EXPECT_EQ((DsoConstant{"n", "v", c.t}.typeIndex()), c.c) << c.t;
    DsoControl k;
    k.typeName = c.t;
    EXPECT_EQ(k.typeIndex(), c.c) << c.t;
    DsoSubroutine s;
    s.resultType = c.t;
    EXPECT_EQ(s.returnTypeIndex(), c.r) << c.t;
  }
}

TEST(ModuleRecords, KeptInTheSettingsStore) {
  char t[] = "/tmp/qen_records_XXXXXX";
  std::string dir = mkdtemp(t);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  DsoDescription d;
  d.name = "big";
  for (int i = 0; i < 2000; ++i) d.addConstant({"c" + std::to_string(i), std::to_string(i), "integer"});
  std::string key = SettingsStore::keyFile(SettingsStore::kAppKey);
  {
    SettingsStore s(key);
    s.load();
    ASSERT_TRUE(saveSerialized(s, kDsoInProgressValue, d.serialize()));
    ASSERT_EQ(s.save(), 0);
  }
  SettingsStore s2(key);
  ASSERT_EQ(s2.load(), LoadStatus::Ok);
  std::vector<unsigned char> a;
  ASSERT_TRUE(loadSerialized(s2, kDsoInProgressValue, &a));
  DsoDescription back;
  ASSERT_TRUE(back.deserialize(a));  /* above 16 KB and read back */
  EXPECT_EQ(back, d);
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}
