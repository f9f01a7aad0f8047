// Symbol tooltip texts and the pictures of identifier kinds.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "symbol_tips.h"

using namespace qen;

namespace {

/* A stand-in for the loaded model: a few identifiers with their type words. */
ModelLookup fakeModel(bool inspectable) {
  // Static, so that the lookup functions, which capture nothing, can still use the table after
  // this function has returned. In a type word the low 12 bits are the element type and the bits
  // above them the structure: 0x2005 is an array (0x2000) of element type 5.
  static const std::map<std::string, int> idents = {
      {"x", 0x2005}, {"Cost", 0x3002}, {"R", 0x3001}, {"node", 0x0040}, {"Node", 0x0001},
      {"tsk", 0x0041}};
  ModelLookup m;
  m.inspectable = inspectable;
  m.typeWord = [](const std::string &n) {
    auto it = idents.find(n);
    // 0 is the answer for a name the model does not know.
    return it == idents.end() ? 0 : it->second;
  };
  m.typeName = [](int t) -> std::string {
    // The structure bits are masked off, so 0x0041 and 0x2041 both give "cptask".
    switch (t & 0xFFF) {
    case 0x40: return "Node"; // a type the model declares
    case 0x41: return "cptask";
    case 0x42: return "unknowntype";
    default: return "";
    }
  };
  m.typeText = [](int t) { return t == 0x2005 ? std::string("array of mpvar") : std::string("type"); };
  // Besides real values this returns the ways of having none: an error text for a missing symbol,
  // a parse error, and the word itself echoed back.
  m.valueText = [](const std::string &w) -> std::string {
    if (w == "x") return "x = [1, 2]";
    if (w == "Cost") return "Symbol `Cost' not found.";
    if (w == "1+") return "Parse error.";
    return w;
  };
  return m;
}

TEST(TypePicture, ElementTypesAndStructures) {
  const ModelLookup none = fakeModel(false), model = fakeModel(true);
  // Each element type owns a run of four pictures: scalar, array, set, list. For example 0x4003 is
  // a list of type 3, whose run starts at 8, so 8 + 3 = 11. Type 6 starts at 16 and type 5 at 20,
  // out of numeric order. With fromModule set, the type's name is not used and the run at 34
  // applies: 0x4041 gives 34 + 3 = 37.
  const struct {
    int type;
    bool fromModule;
    int picture;
  } cases[] = {
      {0x3001, false, 2},  {0x2002, false, 5},  {0x4003, false, 11}, {0x5000, false, 24},
      {0x5001, false, 25}, {0, false, kNoPicture}, {0x0000 | 4, false, 12}, {0x2006, false, 17},
      {0x0005, false, 20}, {0x8001, false, 131}, {0xA002, false, 128}, {0x6003, false, 8},
      {0x0041, false, 66}, {0x2041, false, 67},  {0x0040, false, 127}, {0x0042, false, 34},
      {0x0041, true, 34},  {0x4041, true, 37},
  };
  for (const auto &c : cases)
    EXPECT_EQ(typePicture(c.type, c.fromModule, model), c.picture) << std::hex << c.type;
  // without a model, other element types keep the base picture
  EXPECT_EQ(typePicture(0x0041, false, none), 34);
}

TEST(TypePicture, IdentifierKind) {
  EXPECT_EQ(identifierKind("x", fakeModel(false)), kNoPicture); // nothing loaded / running
  const ModelLookup m = fakeModel(true);
  // The word 0x2005 is an array of type 5: the run starts at 20 and an array adds 1.
  EXPECT_EQ(identifierKind("x", m), 21);
  EXPECT_EQ(identifierKind("Cost", m), 6);
  EXPECT_EQ(identifierKind("nothing", m), kNoPicture);
}

TEST(ShowValueOf, ArraysSetsAndListsOfTheLoadedModel) {
  ModelLookup m = fakeModel(true);
  const std::map<std::string, int> extra = {{"L", 0x4002}, {"n", 0x0002}, {"p", 0x8001}};
  // The old function is copied before the member is replaced. Calling m.typeWord from inside the
  // new one would make it call itself without end.
  auto base = m.typeWord;
  m.typeWord = [base, extra](const std::string &w) {
    auto it = extra.find(w);
    return it != extra.end() ? it->second : base(w);
  };
  // The structure bits decide: 0x2000, 0x3000 and 0x4000 have a value to show, while a plain
  // scalar, the 0x8001 word and an unknown or empty word have none.
  const struct { const char *word; bool shown; } cases[] = {
      {"x", true}, {"Cost", true}, {"L", true},        // array, set, list
      {"n", false}, {"p", false}, {"node", false},    // scalar, procedure, record
      {"nothing", false}, {"", false}};
  for (const auto &c : cases) EXPECT_EQ(hasValueToShow(c.word, m), c.shown) << c.word;
  EXPECT_FALSE(hasValueToShow("x", fakeModel(false)));  // no model to look at
}

TEST(TypePicture, EachPictureShowsItsKindAndStructure) {
  // The mark names the element type and the structure tells the members of a run apart: 23 is the
  // list in the run from 20, and 118 the list in a run from 115. The indices at the end, among
  // them -1 and kPictureCount, must give the empty look instead of reading past the table.
  const struct {
    int index;
    PictureKind kind;
    const char *mark;
    int structure;
  } cases[] = {
      {0, PictureKind::Value, "i", StructScalar},   {1, PictureKind::Value, "i", StructArray},
      {6, PictureKind::Value, "r", StructSet},      {10, PictureKind::Value, "s", StructSet},
      {23, PictureKind::Value, "x", StructList},
      {16, PictureKind::Value, "c", StructScalar},  {24, PictureKind::Procedure, "P", 0},
      {25, PictureKind::Function, "F", 0},          {26, PictureKind::Section, "", 0},
      {28, PictureKind::ShapeLabel, "", StructArray}, {30, PictureKind::ShapeLabel, "", StructList},
      {31, PictureKind::Module, "M", 0},            {114, PictureKind::Module, "D", 0},
      {34, PictureKind::Value, "m", StructScalar},  {67, PictureKind::Value, "tk", StructArray},
      {118, PictureKind::Value, "cn", StructList},  {127, PictureKind::Value, "t", StructScalar},
      {128, PictureKind::Record, "R", 0},           {131, PictureKind::NamedType, "T", 0},
      {kNoPicture, PictureKind::None, "", 0},       {200, PictureKind::None, "", 0},
      {-1, PictureKind::None, "", 0},               {kPictureCount, PictureKind::None, "", 0},
  };
  for (const auto &c : cases) {
    PictureLook l = pictureLook(c.index);
    EXPECT_EQ(l.kind, c.kind) << c.index;
    EXPECT_EQ(l.mark, c.mark) << c.index;
    EXPECT_EQ(l.structure, c.structure) << c.index;
  }
}

TEST(TypePicture, EveryKindTheRuleGivesHasAPictureOfItsOwn) {
  // every element type (the basic ones, each module type by name, one the
  // model declares, an unknown one) in every structure, and the subroutines,
  // records and named types: each index has a picture, and two indices
  // never look the same
  const char *names[] = {"sprand", "sprandexp", "spvar", "splinctr", "qexp", "gexp",
                         "xvitem", "genctr", "cptask", "cptasklist", "cpresource",
                         "cpbranching", "cpvar", "cpvarlist", "cpfloatvar", "cpsearch",
                         "cpcumulative", "cpdependence", "cpctr", "cplinexp", "cpnlinexp",
                         "cpprecedence", "Node", "unknowntype"};
  std::vector<int> types;
  for (int e = 1; e <= 6; ++e) types.push_back(e);
  // The 24 names get the types 0x100 to 0x117, clear of the basic types 1 to 6, so the low 12 bits
  // lead straight back to the name.
  for (int k = 0; k < static_cast<int>(sizeof names / sizeof *names); ++k) types.push_back(0x100 + k);
  std::map<int, std::string> typeNames;
  for (int k = 0; k < static_cast<int>(sizeof names / sizeof *names); ++k) typeNames[0x100 + k] = names[k];
  ModelLookup m;
  m.inspectable = true;
  // Basic types have no entry in the map, so the lookup gives an empty name for them. The map is
  // captured by reference and is declared before m, so it outlives the function.
  m.typeName = [&](int t) { return typeNames[t & 0xFFF]; };
  // Only Node has a type word here, which makes it the one name in the list that the model
  // declares itself.
  m.typeWord = [](const std::string &n) { return n == "Node" ? 0x100 : 0; };
  std::map<std::tuple<int, std::string, int, int, int, int>, int> seen;
  std::set<int> indices;
  for (int t : types)
    for (int s : {0x0000, 0x1000, 0x2000, 0x3000, 0x4000})
      indices.insert(typePicture(t | s, false, m));
  for (int t : {0x5000, 0x5001, 0x8001, 0xA002}) indices.insert(typePicture(t, false, m));
  // The set merges equal indices, so types that wrongly fell together on one picture would escape
  // the comparison below. This lower bound catches them: 30 types in five structures plus four
  // single words are 154 lookups.
  EXPECT_GE(indices.size(), 100u);
  for (int i : indices) {
    if (i == 128) continue; // a declared type's array shares the record's picture in the rule itself
    PictureLook l = pictureLook(i);
    ASSERT_NE(l.kind, PictureKind::None) << i;
    // Colour is part of the key, so two pictures may share a letter as long as their colours, kind
    // or structure differ.
    auto key = std::make_tuple(static_cast<int>(l.kind), l.mark, l.r, l.g, l.b, l.structure);
    auto it = seen.find(key);
    EXPECT_TRUE(it == seen.end()) << i << " looks like " << (it == seen.end() ? 0 : it->second);
    seen[key] = i;
  }
}

TEST(ControlHelp, LineBreaksAfterBlanksFromPosition50InSteps) {
  std::string help;
  while (help.size() < 120) help += "abcd ";
  // The loop already stops at exactly 120, 24 groups of five with a blank at 4, 9, 14 and so on;
  // this keeps the length fixed if the filler text is changed.
  help.resize(120);
  std::string w = wrapControlHelp(help);
  // the first blank at or after 50 is at 54, then (in the grown text) at or after 101: 105
  ASSERT_EQ(w.size(), 122u);
  // The line end is added after the blank and does not replace it, so the text grows by one at
  // each break, from 120 to 122. That also moves the later blanks up by one, from 104 to 105 for
  // the second break.
  EXPECT_EQ(w[55], '\n');
  EXPECT_EQ(w[54], ' ');
  EXPECT_EQ(w[106], '\n');
  EXPECT_EQ(w.find('\n', 107), std::string::npos);
  EXPECT_EQ(wrapControlHelp("short"), "short");
}

TEST(SymbolTooltip, CatalogueControlsAndDeclarations) {
  std::map<std::string, std::string> symbols = {
      {"writeln", "\n[vlbase.proc] procedure writeln"}, {"xtrs_verbose", "[vltrns.ctrl]"}};
  std::map<std::string, std::string> help = {{"VERBOSE", "Prints what the optimizer does."}};
  const std::string text = "declarations\n  Cost: array(R) of real\nend-declarations\n";
  SymbolTipSources src;
  // The sources hold plain pointers, so the maps and the text must live as long as src is used.
  src.symbols = &symbols;
  src.controlHelp = &help;
  src.analysisText = &text;
  std::string popup;
  // The blank line comes from the entry itself, which begins with a line end; the entry below has
  // none and follows the word directly.
  EXPECT_EQ(symbolTooltip("writeln", src, &popup), "writeln\n\n[vlbase.proc] procedure writeln");
  // The control help is stored under VERBOSE, so the xtrs_ prefix is dropped and the rest put in
  // upper case for the lookup. The tooltip keeps the word as it was typed.
  EXPECT_EQ(symbolTooltip("xtrs_verbose", src, &popup),
            "xtrs_verbose\n[vltrns.ctrl]\nPrints what the optimizer does.");
  EXPECT_EQ(symbolTooltip("XTRS_VERBOSE", src, &popup),
            "XTRS_VERBOSE\n[vltrns.ctrl]\nPrints what the optimizer does.");
  // For an identifier declared in the model the result is empty and the text comes back through
  // popup, so a caller has to look at both.
  EXPECT_EQ(symbolTooltip("Cost", src, &popup), "");
  EXPECT_EQ(popup, "Cost\narray(R) of real");
  EXPECT_EQ(symbolTooltip("a+b", src, &popup), "");
  // popup still held the text for Cost, so it must be cleared when a word gives nothing.
  EXPECT_EQ(popup, "");
}

TEST(SymbolPopup, ValuesDescriptionsAndTypes) {
  std::map<std::string, std::string> symbols = {{"writeln", "\n[vlbase.proc] procedure writeln"},
                                                {"sum", ""}, {"SUM", "[vlbase.func]"}};
  // The "!@#" entries have no description yet. The first lookup finds the declaration in the
  // analysed text and writes it back into this map, which is why the map is passed as changeable
  // and checked again after the call for x.
  std::map<std::string, std::string> modelSymbols = {{"x", "!@#"}, {"Cost", "!@#"}};
  const std::string text = "declarations\n x: array(1..2) of mpvar\n Cost: real\nend-declarations\n";
  SymbolTipSources src;
  src.symbols = &symbols;
  src.modelSymbols = &modelSymbols;
  src.analysisText = &text;
  const ModelLookup m = fakeModel(true);
  EXPECT_EQ(symbolPopupText("x", src, m), "x\narray(1..2) of mpvar\n\nx = [1, 2]");
  EXPECT_EQ(modelSymbols["x"], "array(1..2) of mpvar");
  // a value that names no symbol counts as none: the description alone
  EXPECT_EQ(symbolPopupText("Cost", src, m), "Cost\nreal");
  // not analysed but in the loaded model: word, type text and value
  EXPECT_EQ(symbolPopupText("R", src, m), "R\ntype\n\n"); // its value text is only its name
  EXPECT_EQ(symbolPopupText("R", src, fakeModel(false)), "");
  EXPECT_EQ(symbolPopupText("writeln", src, m), "writeln\n\n[vlbase.proc] procedure writeln");
  // The word has no entry and no type, and its value is only a parse error, so nothing is left to
  // show.
  EXPECT_EQ(symbolPopupText("1+", src, m), "");
}

} // namespace

namespace {

TEST(PopupText, PictureOfTheFirstLineAndSize) {
  const ModelLookup m = fakeModel(true);
  // Only the word before the first line end is looked up, x with the word 0x2005, and the rest of
  // the text does not matter.
  EXPECT_EQ(popupPicture("x\narray of mpvar\n\nx = [1, 2]", m), 21);
  EXPECT_EQ(popupPicture("x", m), kNoPicture);            // no first line
  EXPECT_EQ(popupPicture("nothing\ntext", m), kNoPicture);
  EXPECT_EQ(popupPicture("x\ntext", fakeModel(false)), kNoPicture);
  int w = 0, h = 0;
  // The text size grows by 6 each way: 100 to 106 and 30 to 36. With the flag set, as below, the
  // width gains another 18 and the height, for this text, another 8.
  popupSize(100, 30, false, &w, &h);
  EXPECT_EQ(w, 106);
  EXPECT_EQ(h, 36);
  popupSize(100, 30, true, &w, &h);
  EXPECT_EQ(w, 124);
  EXPECT_EQ(h, 44);
}

} // namespace
