// Module-description records and their archive bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "module_records.h"
#include "settings.h"

using namespace qen;

namespace qen {
/* the whole description, field by field */
bool operator==(const DsoDescription &a, const DsoDescription &o) {
  // A field added to the description must be compared here too, or the round-trip test would not
  // notice its loss.
  return a.major == o.major && a.minor == o.minor && a.patch == o.patch && a.name == o.name &&
         a.constants == o.constants && a.types == o.types && a.subroutines == o.subroutines &&
         a.operators == o.operators && a.controls == o.controls;
}
} // namespace qen

namespace {
// Taking ints lets the expected bytes be written as 0xFF without a cast at each place.
std::vector<unsigned char> bytes(std::initializer_list<int> l) {
  std::vector<unsigned char> v;
  for (int b : l) v.push_back(static_cast<unsigned char>(b));
  return v;
}
// Adds the characters alone. Class names need this form, because their length stands before them
// in two bytes.
void append(std::vector<unsigned char> &v, const std::string &s) { v.insert(v.end(), s.begin(), s.end()); }
// One length byte and then the characters, which holds only for short strings: 0xFF as the first
// byte announces a longer length, as the next test shows.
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
  // 03 00 is the count, low byte first; 01 61 is "a"; 00 is the empty string; FF announces a
  // two-byte length, and 2C 01 is 0x012C = 300.
  EXPECT_EQ(head, bytes({0x03, 0x00, 0x01, 0x61, 0x00, 0xFF, 0x2C, 0x01}));
  EXPECT_EQ(w.bytes().size(), 8u + 300u);
}

TEST(ModuleRecords, EmptyDescriptionIs23Bytes) {
  DsoDescription d;
  // Five empty lists of 2 bytes each, 1 byte for the empty name and three version numbers of 4
  // bytes: 10 + 1 + 12 = 23.
  std::vector<unsigned char> expect(23, 0);
  EXPECT_EQ(d.serialize(), expect);
  DsoDescription back;
  // The old name must be gone after reading, which shows that reading replaces the content.
  back.name = "junk";
  ASSERT_TRUE(back.deserialize(expect));
  EXPECT_EQ(back, DsoDescription());
}

TEST(ModuleRecords, TwoConstantsAndOneType) {
  DsoDescription d;
  /* in the wizard's order: sorted by name without case */
  d.constants.push_back({"eps", "1e-6", "real"});
  d.constants.push_back({"MAXN", "10", "integer"});
  d.types.push_back({"mytype"});
  // Two objects (02 00), a new class (FF FF), schema 1 and the length 12 of the class name that
  // follows.
  std::vector<unsigned char> e = bytes({0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00});
  append(e, "CDSOConstant");
  // The archive holds name, type, value, while the record is filled as name, value, type.
  appendStr(e, "eps"); appendStr(e, "real"); appendStr(e, "1e-6");
  // The high bit marks a reference to a class already written: 0x8001 is index 1, so the class
  // name is not repeated.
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
  // Classes and objects share one numbering: the constant class is 1, eps 2, MAXN 3, and the type
  // class 4, written as 0x8004.
  std::vector<unsigned char> tag = bytes({0x04, 0x80});
  EXPECT_NE(std::search(s.begin(), s.end(), tag.begin(), tag.end()), s.end());
}

TEST(ModuleRecords, FullDescriptionRoundTrips) {
  DsoDescription d;
  d.major = 3; d.minor = 2; d.patch = 1;
  d.name = "mymod";
  d.constants.push_back({"A", "\"txt\"", "string"});
  d.constants.push_back({"b", "true", "boolean"});
  // The name is the second field, after the parameter text. Empty texts have to survive the round
  // trip as well.
  d.subroutines.push_back({"", "Proc", "", "", 0});
  d.subroutines.push_back({"i: integer, s: string", "zed", "real", "is", 2});
  d.subroutines.push_back({"r: real", "zed", "mytype", "r", 1});  /* an overload */
  d.types.push_back({"mytype", 1});
  d.operators.push_back({});
  DsoControl c;
  c.readOnly = 1; c.name = "ctl"; c.description = "a control"; c.typeName = "NULL";
  d.controls.push_back(c);
  DsoDescription back;
  ASSERT_TRUE(back.deserialize(d.serialize()));
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.subroutines[0].name, "Proc");
  // Only the name and the signature codes agree here; the parameter text, result and count differ
  // and must not matter. The overload in the next line has the same name but the codes "r" instead
  // of "is".
  EXPECT_TRUE(back.subroutines[1].sameAs({"x", "zed", "q", "is", 9}));
  EXPECT_FALSE(back.subroutines[1].sameAs(back.subroutines[2]));
  /* cut short, a wrong class or a wrong schema: refused, the record empty */
  std::vector<unsigned char> b = d.serialize();
  // The cuts fall inside the count, inside the class header, in the middle and just before the
  // last byte. back still holds the full description at the first cut, so the check also shows
  // that it is cleared.
  for (size_t cut : {size_t(1), size_t(5), b.size() / 2, b.size() - 1}) {
    std::vector<unsigned char> part(b.begin(), b.begin() + cut);
    EXPECT_FALSE(back.deserialize(part)) << cut;
    EXPECT_EQ(back, DsoDescription());
  }
  std::vector<unsigned char> wrong = b;
  // Eight bytes come before the name: count, new-class mark, schema and name length, two each. The
  // schema therefore begins at byte 4.
  wrong[8] = 'X';  /* the first class name */
  EXPECT_FALSE(back.deserialize(wrong));
  wrong = b;
  wrong[4] = 2;    /* schema 2 */
  EXPECT_FALSE(back.deserialize(wrong));
}
