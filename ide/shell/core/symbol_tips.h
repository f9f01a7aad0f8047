/*
** The texts of the symbol tooltips (the editor's hover popup and the
** matrix dialog's parameter names) and the picture index of an
** identifier's kind in the IDE's image list.
**
** What needs the loaded model (an identifier's type word and type text,
** the value text of a word) comes through ModelLookup, so that the rules
** stay here and the run control supplies the model.
*/
#ifndef QEN_CORE_SYMBOL_TIPS_H
#define QEN_CORE_SYMBOL_TIPS_H

#include <functional>
#include <map>
#include <string>

namespace qen {

extern const char *const kControlTag; /* "[vltrns.ctrl]": an optimizer control */
constexpr int kNoPicture = 1000;

/* The control help wrapped: a line break after the first blank at or
   after position 50, then 101, 152, ... (counted in the growing text). */
std::string wrapControlHelp(const std::string &help);

/* What the tips read of the loaded model. */
struct ModelLookup {
  /* a model is loaded and may be inspected (not running, or stopped in the debugger) */
  bool inspectable = false;
  /* the type word of an identifier of the model, 0 when none */
  std::function<int(const std::string &)> typeWord;
  /* the name of a type word's type (for element types past the basic ones) */
  std::function<std::string(int)> typeName;
  /* the text of a type word */
  std::function<std::string(int)> typeText;
  /* the value text of a word (an identifier or an expression) */
  std::function<std::string(const std::string &)> valueText;
};

struct SymbolTipSources {
  const std::map<std::string, std::string> *symbols = nullptr; /* the catalogue */
  std::map<std::string, std::string> *modelSymbols = nullptr;  /* the analysis */
  const std::string *analysisText = nullptr;                   /* the analysed text */
  /* control name (upper case, without its prefix) -> help text */
  const std::map<std::string, std::string> *controlHelp = nullptr;
};

/* GetSymbolTooltip. When the word is a model identifier with a declaration
   line, the text "word\ndeclaration" is put into *popup (to be shown near
   the mouse after 500 ms) and the result is empty. */
std::string symbolTooltip(const std::string &word, const SymbolTipSources &src,
                          std::string *popup);
/* GetSymbolPopupText: the editor's hover text. */
std::string symbolPopupText(const std::string &word, const SymbolTipSources &src,
                            const ModelLookup &model);

/* GetTypePicture (type word, from-model flag): the base picture of the
   element type and its structure. */
int typePicture(int typeWord, bool fromModule, const ModelLookup &model);
/* GetIdentifierKind: kNoPicture when the model cannot be inspected. */
int identifierKind(const std::string &name, const ModelLookup &model);
/* The editor menu's "Show value of": the word is an identifier of the loaded
   model (inspectable) whose structure is an array, a set or a list. */
bool hasValueToShow(const std::string &word, const ModelLookup &model);

/* What one picture of the IDE's image list shows, for the window layer to
   draw it (16 x 16 pixels). Value pictures (the kinds of identifiers) show
   a short mark of their element type in its colour, and their structure by
   their shape: a disc for a scalar, a stack of two squares for an array, a
   ring for a set, a framed square for a list. The other kinds have shapes
   of their own. None: no picture (1000, and indices no rule gives). */
enum class PictureKind { None, Value, Procedure, Function, Section, ShapeLabel, Module, Record, NamedType };
enum PictureStructure { StructScalar = 0, StructArray = 1, StructSet = 2, StructList = 3 };
struct PictureLook {
  PictureKind kind = PictureKind::None;
  std::string mark;       /* one or two letters */
  int r = 0, g = 0, b = 0; /* the mark's (or the shape's) colour */
  int structure = StructScalar;
};
constexpr int kPictureCount = 132; /* the pictures are indices 0 .. 131 */
PictureLook pictureLook(int index);

/* The popup text window's picture: the kind of the text's first line (the
   text before its first line feed), or kNoPicture when the text has no
   line feed or that kind is above 198 (no picture is drawn then). */
int popupPicture(const std::string &text, const ModelLookup &model);
/* The popup's size for a measured text: the margins (3 pixels each side)
   and, with a picture, 18 pixels of width and 8 of height more. */
void popupSize(int textWidth, int textHeight, bool withPicture, int *width, int *height);

} // namespace qen

#endif
