/*
** The module wizard's rules: the identifier rule, constant values by type,
** parameter and index-set codes and signatures, the duplicate checks, the
** sorted insertion, removing a type, and the work in progress read back
** from the settings store whatever its size.
*/
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "module_description.h"
#include "module_records.h"
#include "settings.h"
#include "wizard_support.h"

using namespace qen;
using namespace qen::wiz;

// Accepted text is stored in a normal form: booleans trimmed and lower-cased, reals rewritten, so
// "-2.5E-3" is kept as "-0.0025", and strings unchanged with their outer blanks. Integers are
// strict: a leading zero or plus sign is refused, and so is 2147483648, one above the largest
// signed 32-bit value. A real too large for a double, such as 1e999, is refused too.
TEST(ModuleDescriptionTest, ConstantValuesByType) {
  struct Case {
    const char *type, *value;
    bool ok;
    // Compared only when ok is true; a refused row is checked for its message instead.
    const char *stored;
  } cases[] = {
      {"boolean", "TRUE", true, "true"},   {"boolean", " False ", true, "false"},
      {"boolean", "yes", false, ""},       {"integer", "007", false, ""},
      {"integer", "+5", false, ""},        {"integer", "x", false, ""},
      {"integer", "12a", false, ""},       {"integer", "-5", true, "-5"},
      {"integer", "0", true, "0"},         {"integer", "2147483648", false, ""},
      {"real", "1.", true, "1"},           {"real", "1e5", true, "100000"},
      {"real", "-2.5E-3", true, "-0.0025"}, {"real", ".5", false, ""},
      {"real", "1e", false, ""},           {"real", "2.50", true, "2.5"},
      {"real", "1e999", false, ""},        {"string", " a b ", true, " a b "},
  };
  for (const Case &c : cases) {
    std::string stored, message;
    EXPECT_EQ(checkConstantValue(c.type, c.value, &stored, &message), c.ok) << c.type << " " << c.value;
    if (c.ok) EXPECT_EQ(stored, c.stored) << c.value;
    else EXPECT_FALSE(message.empty());
  }
}

// The first character must be a letter; digits and underscores may only follow it. The last
// refused text is the two UTF-8 bytes of an accented letter, so letters outside ASCII do not
// count.
TEST(ModuleDescriptionTest, IdentifierRule) {
  for (const char *ok : {"a", "Z9", "a_b_1"}) EXPECT_TRUE(isIdentifier(ok)) << ok;
  for (const char *bad : {"", "2abc", "_a", "a b", "a-b", "\xc3\xa9"}) EXPECT_FALSE(isIdentifier(bad)) << bad;
}

TEST(ModuleDescriptionTest, ParameterCodesAndSignatures) {
  // Index sets gather in the builder until a parameter uses them, so the calls on b depend on
  // their order.
  SubroutineBuilder b;
  std::string msg;
  ASSERT_TRUE(b.addIndexSet("range set", "", &msg));
  EXPECT_FALSE(b.addIndexSet("set name ...", "", &msg));
  EXPECT_EQ(msg, "Please provide a name for the named set.");
  ASSERT_TRUE(b.addIndexSet("set name ...", "S", &msg));
  // The preview leaves the gathered index sets in place, as the addParameter call below still
  // finds them. The two blanks before "of" belong to the expected text.
  EXPECT_EQ(b.parameterPreview("a", "array ... of real"), "a: array (range set,!S!)  of real");
  ASSERT_TRUE(b.addParameter("a", "array ... of real", &msg));
  EXPECT_EQ(b.signature, "AI!S!.r");
  EXPECT_FALSE(b.addParameter("t", "", &msg));
  EXPECT_EQ(msg, "Choose the parameter type");
  EXPECT_FALSE(b.addParameter("9t", "integer", &msg));
  EXPECT_EQ(msg, kIdentifierMessage);

  struct Case {
    const char *type, *code;
  } cases[] = {{"boolean", "b"}, {"mpvar", "v"}, {"range set", "I"}, {"any array", "a"}, {"any set", "e"},
               {"set of string", "Es"}, {"set of T", "E|T|"}, {"T", "|T|"}, {"array ... of T", "A.|T|"}};
  // The second argument carries the index-set codes. It is empty here, so the array row has
  // nothing between its A and the dot.
  for (const Case &c : cases) EXPECT_EQ(parameterCode(c.type, ""), c.code) << c.type;

  // A fresh builder is needed because b already holds parameter a, which would show up in the
  // signature and the count.
  SubroutineBuilder three;
  ASSERT_TRUE(three.addParameter("i", "integer", &msg));
  ASSERT_TRUE(three.addParameter("r", "real", &msg));
  ASSERT_TRUE(three.addParameter("s", "set of string", &msg));
  // Codes are joined with no separator: "i", "r" and "Es" give "irEs".
  EXPECT_EQ(three.signature, "irEs");
  EXPECT_EQ(three.nbParams, 3);
  EXPECT_EQ(three.params, "i: integer, r: real, s: set of string");
  EXPECT_EQ(SubroutineBuilder::subroutinePreview("f", three.params, "real"),
            "function f(i: integer, r: real, s: set of string): real");
  // The result type "Nothing" makes the text a procedure with no type after it; another result, as
  // above, makes it a function.
  EXPECT_EQ(SubroutineBuilder::subroutinePreview("p", "", "Nothing"), "procedure p()");
}

TEST(ModuleDescriptionTest, DuplicatesOverloadsAndSortedInsertion) {
  ModuleWizard w;
  SubroutineBuilder b;
  std::string msg;
  ASSERT_TRUE(b.addParameter("i", "integer", &msg));
  EXPECT_EQ(w.addSubroutine("f", "integer", b), "");
  // The same parameter can be added again only because the accepted subroutine above emptied the
  // builder.
  ASSERT_TRUE(b.addParameter("i", "integer", &msg));
  // Only the result differs from the first f, which is not enough: name and parameter signature
  // decide what a duplicate is.
  EXPECT_EQ(w.addSubroutine("f", "real", b),
            "A subroutine with the same name and same parameter list already exists.");
  EXPECT_EQ(b.nbParams, 0) << "a refused subroutine still empties the builder";
  EXPECT_EQ(b.signature, "");
  ASSERT_TRUE(b.addParameter("r", "real", &msg));
  EXPECT_EQ(w.addSubroutine("f", "integer", b), "");
  // The builder is empty here, so the signature matches neither f. The refusal comes from mixing a
  // procedure with functions of one name.
  EXPECT_EQ(w.addSubroutine("f", "Nothing", b),
            "A procedure and a function cannot have the same name. Overloading is only allowed among "
            "procedures or among functions.");
  EXPECT_EQ(w.addSubroutine("B", "Nothing", b), "");
  EXPECT_EQ(w.addSubroutine("a", "Nothing", b), "");
  // The two refused calls left nothing behind: f(i), f(r), B and a remain.
  ASSERT_EQ(w.desc.subroutines.size(), 4u);
  EXPECT_EQ(w.desc.subroutines[0].name, "a");
  // Names are ordered without regard to case; by byte value "B" would come before "a".
  EXPECT_EQ(w.desc.subroutines[1].name, "B");
  EXPECT_EQ(w.desc.subroutines[2].signature, "i");
  EXPECT_EQ(w.desc.subroutines[3].signature, "r");

  EXPECT_EQ(w.addConstant("integer", "K", "1"), "");
  EXPECT_EQ(w.addConstant("integer", "K", "2"), "A constant with the same name already exists");
  // "NULL" as a type counts as no choice made.
  EXPECT_EQ(w.addControl("NULL", "p", "", false), "Choose the control parameter type");
  EXPECT_EQ(w.addControl("integer", "  p  ", "", false), "");
  // The name is stored without its outer blanks, which is what lets the next call find "p" as a
  // duplicate.
  EXPECT_EQ(w.desc.controls[0].name, "p");
  EXPECT_EQ(w.addControl("real", "p", "", false), "A control parameter with the same name already exists");
  EXPECT_EQ(w.addType("T", true), "");
  // The create flag plays no part in the duplicate check.
  EXPECT_EQ(w.addType("T", false), "A type with the same name already exists");
}

TEST(ModuleDescriptionTest, RemovingATypeWithdrawsOnlyItsEntries) {
  ModuleWizard w;
  // The name "int" is also the start of the builtin "integer", so a removal that matched by prefix
  // would take builtin entries along and fail the comparisons below.
  ASSERT_EQ(w.addType("int", true), "");
  // One type adds three entries to the parameter types; removal has to withdraw all three.
  EXPECT_EQ(w.parameterTypes.size(), builtinParameterTypes().size() + 3);
  w.removeType(0);
  EXPECT_EQ(w.parameterTypes, builtinParameterTypes());
  EXPECT_EQ(w.indexSets, builtinIndexSets());
  EXPECT_EQ(w.resultTypes, builtinResultTypes());
}

TEST(ModuleDescriptionTest, WorkInProgressReadsBackWhateverItsSize) {
  wiztest::ScratchDir s;
  ModuleWizard w;
  w.desc.name = "big";
  w.desc.major = 3;
  /* well over 16384 bytes of description */
  for (int i = 0; i < 400; i++) {
    char n[32];
    // Padding to three digits gives C000 to C399, all distinct, so the duplicate check refuses
    // none.
    std::snprintf(n, sizeof n, "C%03d", i);
    // The values alone come to 400 times 60, or 24000 bytes, before any name or record data.
    ASSERT_EQ(w.addConstant("string", n, std::string(60, 'x')), "");
  }
  ASSERT_EQ(w.addType("obj", false), "");
  ASSERT_EQ(w.addControl("boolean", "flag", "a flag", true), "");
  ASSERT_GT(w.desc.archive().size(), 16384u);
  {
    SettingsStore store(s.path("key"));
    w.save(store);
  }
  // This store shares only the path with the one above, so whatever it loads has been through the
  // file.
  SettingsStore again(s.path("key"));
  ASSERT_EQ(again.load(), LoadStatus::Ok);
  ModuleWizard back;
  ASSERT_TRUE(back.load(again));
  // Comparing the archives covers the records, but not the types' create flags, which the archive
  // does not carry.
  EXPECT_EQ(back.desc.archive(), w.desc.archive());
  EXPECT_EQ(back.desc.name, "big");
  // Loading must also rebuild the lists offered for choice; they are not part of the description
  // itself.
  EXPECT_EQ(back.resultTypes.back(), "obj");

  /* damaged bytes: the defaults stay */
  std::vector<unsigned char> bytes = w.desc.archive();
  // Half the bytes end before the records do, so reading must fail.
  bytes.resize(bytes.size() / 2);
  again.setBinary(ModuleWizard::kValueName, bytes);
  ModuleWizard fresh;
  EXPECT_FALSE(fresh.load(again));
  // A failed load may leave no partly read field behind: name and patch still have the values of a
  // new wizard.
  EXPECT_EQ(fresh.desc.name, "mymodule");
  EXPECT_EQ(fresh.desc.patch, 1);
}

/* The stored work in progress is the description records' archive form:
   the golden file, written out by hand from the record layout (counts,
   class tags with schema 1 and the class name, later objects by class
   index), the type's reserved integer written as 0. */
TEST(ModuleDescriptionTest, WorkInProgressIsTheRecordsArchive) {
  ModuleWizard w;
  w.desc.name = "mymod";
  w.desc.major = 1;
  w.desc.minor = 2;
  w.desc.patch = 3;
  ASSERT_EQ(w.addConstant("integer", "N", "10"), "");
  ASSERT_EQ(w.addConstant("string", "A", "txt"), "");
  // The type is added with its create flag set although the golden file holds 0 for it, so a flag
  // leaking into the archive would break the comparison.
  ASSERT_EQ(w.addType("obj", true), "");
  ASSERT_EQ(w.addControl("real", "tol", "a tolerance", false), "");
  // This overload takes a finished record. No builder works out the count and signature here, so
  // they have to agree with params by hand.
  wiz::DsoSubroutine f;
  f.name = "f";
  f.params = "i: integer";
  f.nbParams = 1;
  f.signature = "i";
  f.result = "real";
  ASSERT_EQ(w.addSubroutine(f), "");
  std::string want;
  {
    std::ifstream in(std::string(VORLA_SOURCE_DIR) + "/ide/wizards/core/tests/data/dso_in_progress.hex");
    ASSERT_TRUE(in) << "the golden file";
    std::string line;
    // A line that starts with # is skipped, and elsewhere the text from # on is cut off. Without a
    // # the find gives npos and substr keeps the whole line.
    while (std::getline(in, line))
      if (line.empty() || line[0] != '#') want += line.substr(0, line.find('#'));
  }
  std::vector<unsigned char> bytes = w.desc.archive();
  std::string got;
  for (unsigned char b : bytes) {
    char hex[4];
    // Two lower-case digits for each byte, so the golden file has to use lower case too. The
    // buffer needs room for the two digits and the closing null.
    std::snprintf(hex, sizeof hex, "%02x", b);
    got += hex;
  }
  // The cast matters because isspace is undefined for a negative char. Removing white space lets
  // the golden file be laid out freely.
  want.erase(std::remove_if(want.begin(), want.end(), [](char c) { return std::isspace((unsigned char)c); }),
             want.end());
  EXPECT_EQ(got, want);
  ModuleDescription back;
  ASSERT_TRUE(back.fromArchive(bytes));
  // Reading and writing again must give the same bytes, so nothing the archive holds is lost in
  // the description.
  EXPECT_EQ(back.archive(), bytes);
}

/* The types' "Create" boxes come back after a restart from their own
   value; the reserved integer of a stored type is ignored when read. */
TEST(ModuleDescriptionTest, CreateFlagsSurviveARestart) {
  wiztest::ScratchDir s;
  ModuleWizard w;
  ASSERT_EQ(w.addType("made", true), "");
  ASSERT_EQ(w.addType("elsewhere", false), "");
  {
    SettingsStore store(s.path("key"));
    w.save(store);
  }
  SettingsStore again(s.path("key"));
  ASSERT_EQ(again.load(), LoadStatus::Ok);
  ModuleWizard back;
  ASSERT_TRUE(back.load(again));
  ASSERT_EQ(back.desc.types.size(), 2u);
  // "elsewhere" was added last but comes first, as types are kept sorted.
  EXPECT_EQ(back.desc.types[0].name, "elsewhere");
  EXPECT_FALSE(back.desc.types[0].create);
  EXPECT_EQ(back.desc.types[1].name, "made");
  EXPECT_TRUE(back.desc.types[1].create);

  /* a reserved integer that is not 0 gives no flag, with or without the
     value beside it */
  qen::DsoDescription odd;
  // The reserved integers say the opposite of the value stored below, so a reader that used them
  // would be caught on either type.
  odd.types = {{"elsewhere", 1}, {"made", 0}};
  // Each pass has a path of its own and reads straight from the store in memory, with no save
  // between.
  for (bool withValue : {false, true}) {
    SettingsStore store(s.path(withValue ? "odd-value" : "odd"));
    store.setBinary(ModuleWizard::kValueName, odd.serialize());
    // The value lists the names of the types to create, each ended by a newline.
    if (withValue) store.setString(ModuleWizard::kCreatedTypesName, "made\n");
    ModuleWizard read;
    ASSERT_TRUE(read.load(store)) << withValue;
    ASSERT_EQ(read.desc.types.size(), 2u);
    EXPECT_FALSE(read.desc.types[0].create) << withValue;
    EXPECT_EQ(read.desc.types[1].create, withValue);
  }
}

/* The work in progress of earlier versions (the flags in the reserved
   integers, no "DSOTypesCreated") is rewritten once in today's form, so
   its ticks are kept; the other stored forms are left as they are. */
TEST(ModuleDescriptionTest, EarlierCreateFlagsAreMigratedOnce) {
  wiztest::ScratchDir s;
  qen::DsoDescription old;
  old.name = "kept";
  old.constants = {{"K", "3", "integer"}};
  // A negative number is included because every reserved integer other than 0 counts as a set
  // flag.
  old.types = {{"elsewhere", 0}, {"made", 1}, {"also", -7}};
  {
    SettingsStore earlier(s.path("old"));
    earlier.setBinary(ModuleWizard::kValueName, old.serialize());
    // An unrelated value, to show that the migration rewrites the file without losing its
    // neighbours.
    earlier.setString("Other", "untouched");
    ASSERT_EQ(earlier.save(), 0);
  }
  SettingsStore store(s.path("old"));
  ASSERT_EQ(store.load(), LoadStatus::Ok);
  // The test does not save the store afterwards, so the migration has to write the file itself for
  // the next load to see the change.
  EXPECT_TRUE(ModuleWizard::migrateEarlierCreateFlags(store));

  SettingsStore after(s.path("old"));   /* what the next start reads */
  ASSERT_EQ(after.load(), LoadStatus::Ok);
  std::string created, other;
  ASSERT_TRUE(after.string(ModuleWizard::kCreatedTypesName, &created));
  // The names follow the order of the stored types, not the alphabet.
  EXPECT_EQ(created, "made\nalso\n");
  ASSERT_TRUE(after.string("Other", &other));
  EXPECT_EQ(other, "untouched");
  qen::DsoDescription today = old;
  for (qen::DsoType &t : today.types) t.reserved = 0;
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(after.binary(ModuleWizard::kValueName, &bytes));
  // Byte equality shows that only the reserved integers changed; name, constants and types stay as
  // they were.
  EXPECT_EQ(bytes, today.serialize());
  ModuleWizard w;
  ASSERT_TRUE(w.load(after));
  ASSERT_EQ(w.desc.types.size(), 3u);
  EXPECT_FALSE(w.desc.types[0].create);
  EXPECT_TRUE(w.desc.types[1].create);
  EXPECT_TRUE(w.desc.types[2].create);
  EXPECT_EQ(w.desc.name, "kept");
  /* once: today's form is not migrated again */
  EXPECT_FALSE(ModuleWizard::migrateEarlierCreateFlags(after));

  /* left as they are: today's form with a stray reserved integer, a value
     without flags, one that is no description, and no value at all */
  struct Case { const char *name; std::vector<unsigned char> value; bool created; };
  qen::DsoDescription plain;
  plain.types = {{"t", 0}};
  // These bytes still have reserved integers other than 0. What marks them as today's form is the
  // created-types value stored beside them.
  Case cases[] = {{"today", old.serialize(), true},
                  {"plain", plain.serialize(), false},
                  {"garbage", {1, 2, 3}, false},
                  {"none", {}, false}};
  for (const Case &c : cases) {
    SettingsStore st(s.path(c.name));
    if (!c.value.empty()) st.setBinary(ModuleWizard::kValueName, c.value);
    if (c.created) st.setString(ModuleWizard::kCreatedTypesName, "");
    ASSERT_EQ(st.save(), 0) << c.name;
    // Taken after the save and compared with a fresh load below, so a change written to the file
    // would show.
    std::vector<unsigned char> before = st.encode();
    EXPECT_FALSE(ModuleWizard::migrateEarlierCreateFlags(st)) << c.name;
    SettingsStore reread(s.path(c.name));
    ASSERT_EQ(reread.load(), LoadStatus::Ok) << c.name;
    EXPECT_EQ(reread.encode(), before) << c.name;
  }
}

// Type names are matched with regard to case: "Integer" gets the picture of a user type such as
// "obj". An empty result gives a routine picture of its own, 24, while constants use 34 for both
// cases.
TEST(ModuleDescriptionTest, TreePicturesByType) {
  struct Case { const char *type; int constant, routine; } cases[] = {
      {"boolean", 12, 12}, {"integer", 0, 0}, {"real", 4, 4}, {"string", 8, 8},
      {"", 34, 24}, {"Integer", 34, 131}, {"obj", 34, 131}};
  for (const Case &c : cases) {
    EXPECT_EQ(typeImage(c.type), c.constant) << c.type;
    wiz::DsoSubroutine s;
    s.result = c.type;
    EXPECT_EQ(subroutineImage(s), c.routine) << c.type;
  }
}
