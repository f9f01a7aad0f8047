/*
 * Composes the tooltip and hover texts for a word and chooses the picture that goes with them. The
 * texts draw on the symbol catalogue, the analysed model text and, through ModelLookup's
 * callbacks, the loaded model; each source is optional and is tested before use. Both text
 * functions put the word on the first line, and popupPicture relies on this when it reads that
 * line back as the identifier. From there identifierKind fetches the type word, typePicture turns
 * it into an image index, and pictureLook turns an index into a mark, a colour and a shape.
 * Nothing is kept between calls.
 */
#include "symbol_tips.h"

#include <cctype>

#include "analysis.h"

namespace qen {

const char *const kControlTag = "[vltrns.ctrl]";

std::string wrapControlHelp(const std::string &help) {
  std::string t = help;
  // The search positions advance by a fixed 51, whatever place the previous break took: with a
  // blank at 53 the line feed goes in at 54 and the next search starts at 101. Text of up to 50
  // characters stays as it is.
  for (size_t at = 50; at < t.size(); at += 51) {
    size_t b = t.find(' ', at);
    if (b == std::string::npos) break;
    t.insert(b + 1, "\n");
  }
  return t;
}

static std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
static std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Drops the first five characters of the word and looks up the rest in upper case. A word with
// nothing after them, or one without an entry, still yields the leading line feed.
static std::string controlHelpText(const std::string &word, const SymbolTipSources &src) {
  std::string help;
  if (src.controlHelp && word.size() > 5) {
    auto it = src.controlHelp->find(upper(word.substr(5)));
    if (it != src.controlHelp->end()) help = it->second;
  }
  return "\n" + wrapControlHelp(help);
}

// The pointer refers into the caller's map and is valid only as long as that entry stays there.
static const std::string *findSymbol(const SymbolTipSources &src, const std::string &w) {
  if (!src.symbols) return nullptr;
  auto it = src.symbols->find(w);
  return it == src.symbols->end() ? nullptr : &it->second;
}

std::string symbolTooltip(const std::string &word, const SymbolTipSources &src,
                          std::string *popup) {
  if (popup) popup->clear();
  if (const std::string *d = findSymbol(src, word)) {
    std::string t = word + "\n" + *d;
    if (*d == kControlTag) t += controlHelpText(word, src);
    return t;
  }
  // A match in lower case is accepted only for optimizer controls. Any other one is passed over,
  // so that the word can still be found as a model identifier below.
  if (const std::string *d = findSymbol(src, lower(word))) {
    if (*d == kControlTag) return word + "\n" + *d + controlHelpText(word, src);
  }
  // Only letters, digits and '_' qualify, so an expression or an operator never reaches the
  // declaration search.
  bool ident = !word.empty();
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') ident = false;
  if (ident && src.analysisText) {
    std::string decl = findDeclarationText(*src.analysisText, word);
    if (!decl.empty() && popup) *popup = word + "\n" + decl;
  }
  return std::string();
}

std::string symbolPopupText(const std::string &word, const SymbolTipSources &src,
                            const ModelLookup &model) {
  std::string v = model.valueText ? model.valueText(word) : std::string();
  // These answers carry no value: the word itself echoed back, a parse error, or a text that
  // starts with "Symbol `" (8 characters). Clearing them lets the later sources decide.
  if (v == word || v == "Parse error." || v.compare(0, 8, "Symbol `") == 0) v.clear();
  std::string result;
  if (src.modelSymbols && src.modelSymbols->count(word)) {
    std::string d =
        resolveDescription(*src.modelSymbols, word, src.analysisText ? *src.analysisText : "");
    // Without a value this text is only held back: a catalogue entry for the word, found below,
    // takes precedence over it.
    result = word + "\n" + d + (v.empty() ? "" : "\n\n" + v);
    if (!v.empty()) return result;
  } else if (model.inspectable && model.typeWord) {
    // A type word of 0 means that the model does not know the word; the value alone or the
    // catalogue may still answer.
    int t = model.typeWord(word);
    if (t != 0) return word + "\n" + (model.typeText ? model.typeText(t) : "") + "\n\n" + v;
  }
  if (!v.empty()) return word + "\n\n" + v;
  const std::string *own = findSymbol(src, word);
  const std::string *low = findSymbol(src, lower(word));
  if (own || low) {
    // An entry in the exact case wins unless its description is empty; then the lower-case entry
    // fills in.
    std::string d = own && !own->empty() ? *own : (low ? *low : std::string());
    std::string t = word + "\n" + d;
    if (d == kControlTag) t += controlHelpText(word, src);
    return t;
  }
  return result;
}

static int pictureByTypeName(const std::string &n) {
  static const std::map<std::string, int> table = {
      {"sprand", 42},       {"sprandexp", 86},    {"spvar", 46},       {"splinctr", 50},
      {"qexp", 38},         {"gexp", 58},         {"xvitem", 62},      {"genctr", 54},
      {"cptask", 66},       {"cptasklist", 119},  {"cpresource", 70},  {"cpbranching", 90},
      {"cpvar", 74},        {"cpvarlist", 123},   {"cpfloatvar", 78},  {"cpsearch", 82},
      {"cpcumulative", 94}, {"cpdependence", 98}, {"cpctr", 102},      {"cplinexp", 106},
      {"cpnlinexp", 115},   {"cpprecedence", 110}};
  auto it = table.find(n);
  // An unlisted type name gets 34, the general picture. Every number in the table starts a group
  // of four pictures, so typePicture can add the structure to it.
  return it == table.end() ? 34 : it->second;
}

namespace {
// One entry covers four consecutive indices, from index to index + 3, which share the mark and the
// colour.
struct BaseLook {
  int index;
  const char *mark;
  int r, g, b;
};
/* The first picture of each element type; its array, set and list follow. */
const BaseLook kBases[] = {
    {0, "i", 0, 90, 200},      {4, "r", 0, 130, 130},     {8, "s", 160, 90, 0},
    {12, "b", 120, 60, 170},   {16, "c", 200, 30, 30},    {20, "x", 20, 140, 40},
    {34, "m", 90, 90, 90},     {38, "qe", 0, 110, 160},   {42, "rn", 140, 0, 140},
    {46, "sv", 140, 0, 140},   {50, "sc", 140, 0, 140},   {54, "gc", 0, 110, 160},
    {58, "ge", 0, 110, 160},   {62, "xv", 0, 110, 160},   {66, "tk", 210, 100, 0},
    {70, "rs", 210, 100, 0},   {74, "cv", 210, 100, 0},   {78, "cf", 210, 100, 0},
    {82, "cs", 210, 100, 0},   {86, "re", 140, 0, 140},   {90, "cb", 210, 100, 0},
    {94, "cu", 210, 100, 0},   {98, "cd", 210, 100, 0},   {102, "cc", 210, 100, 0},
    {106, "cl", 210, 100, 0},  {110, "cp", 210, 100, 0},  {115, "cn", 210, 100, 0},
    {119, "tl", 210, 100, 0},  {123, "vl", 210, 100, 0},  {127, "t", 60, 60, 150},
};

PictureLook look(PictureKind k, const char *mark, int r, int g, int b, int structure = 0) {
  PictureLook l;
  l.kind = k;
  l.mark = mark;
  l.r = r;
  l.g = g;
  l.b = b;
  l.structure = structure;
  return l;
}
} // namespace

PictureLook pictureLook(int index) {
  // Pictures that stand alone are settled here, before the ranges are searched. The four shape
  // labels differ only in their structure number, 0 to 3.
  switch (index) {
  case 24: return look(PictureKind::Procedure, "P", 70, 70, 160);
  case 25: return look(PictureKind::Function, "F", 0, 120, 90);
  case 26: return look(PictureKind::Section, "", 220, 170, 40);
  case 27: case 28: case 29: case 30:
    return look(PictureKind::ShapeLabel, "", 110, 110, 110, index - 27);
  case 31: return look(PictureKind::Module, "M", 40, 90, 180);   /* a module */
  case 32: return look(PictureKind::Module, "M", 190, 40, 40);   /* one that cannot be loaded */
  case 33: return look(PictureKind::Module, "M", 30, 140, 60);   /* a standard module */
  case 114: return look(PictureKind::Module, "D", 120, 80, 20);  /* the built-in drawing module */
  case 128: return look(PictureKind::Record, "R", 140, 90, 40);
  case 131: return look(PictureKind::NamedType, "T", 60, 60, 150);
  default: break;
  }
  // The distance from the group's start is the structure: index 44 lies in the group that starts
  // at 42, so it shows "rn" with structure 2, a set.
  for (const BaseLook &b : kBases)
    if (index >= b.index && index < b.index + 4)
      return look(PictureKind::Value, b.mark, b.r, b.g, b.b, index - b.index);
  return PictureLook();
}

bool hasValueToShow(const std::string &word, const ModelLookup &model) {
  if (word.empty() || !model.inspectable || !model.typeWord) return false;
  // 0x1F000 masks out the structure part of the type word; the three values accepted are the
  // array, the set and the list.
  const int structure = model.typeWord(word) & 0x1F000;
  return structure == 0x2000 || structure == 0x3000 || structure == 0x4000;
}

// Splits the type word into its element type (low 12 bits) and its structure (0x1F000). For 0x3002
// the element 2 gives base 4 and the structure 0x3000 adds 2; pictureLook draws the resulting 6 as
// the set form of "r".
int typePicture(int t, bool fromModule, const ModelLookup &model) {
  if (t == 0) return kNoPicture;
  const int e = t & 0xFFF, s = t & 0x1F000;
  int base;
  switch (e) {
  case 0: base = 24; break;
  case 1: base = 0; break;
  case 2: base = 4; break;
  case 3: base = 8; break;
  // Codes 5 and 6 do not follow the order of the pictures: 5 gives 20 and 6 gives 16.
  case 4: base = 12; break;
  case 5: base = 20; break;
  case 6: base = 16; break;
  default:
    base = 34;
    if (model.inspectable && !fromModule && model.typeName) {
      std::string n = model.typeName(t);
      // A type name that is itself an identifier of the model was declared there and gets the
      // named-type group; other names go through the fixed table. With fromModule set neither is
      // tried and 34 stays.
      if (!n.empty() && model.typeWord && model.typeWord(n) != 0) base = 127;
      else base = pictureByTypeName(n);
    }
  }
  switch (s) {
  case 0x2000: return base + 1;
  case 0x3000: return base + 2;
  case 0x4000: return base + 3;
  // A subroutine with a result type is a function (25); with element type 0 it keeps base 24, the
  // procedure.
  case 0x5000: return e != 0 ? 25 : base;
  // This structure and the next replace the base altogether, so the element type has no influence.
  case 0x8000: return 131;
  case 0xA000: return 128;
  default: return base;
  }
}

int identifierKind(const std::string &name, const ModelLookup &model) {
  if (!model.inspectable) return kNoPicture;
  return typePicture(model.typeWord ? model.typeWord(name) : 0, false, model);
}

int popupPicture(const std::string &text, const ModelLookup &model) {
  size_t nl = text.find('\n');
  if (nl == std::string::npos) return kNoPicture;
  int k = identifierKind(text.substr(0, nl), model);
  // The limit also catches kNoPicture (1000), which identifierKind returns for an unknown word or
  // a model that cannot be inspected.
  return k <= 198 ? k : kNoPicture;
}

// A text of 100 x 20 needs 106 x 26 without a picture and 124 x 34 with one.
void popupSize(int textWidth, int textHeight, bool withPicture, int *width, int *height) {
  *width = textWidth + 2 * 3 + (withPicture ? 18 : 0);
  *height = textHeight + 2 * 3 + (withPicture ? 8 : 0);
}

} // namespace qen
