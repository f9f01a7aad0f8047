/*
** The languages chosen by a file's extension and their records.
*/
#include "extension_languages.h"

#include "paths.h"

namespace qen {

namespace {

// Each list is one string in which a newline ends every entry, so an added word needs its own
// "\n".
LanguageDef language(const char *name, bool caseSensitive, const char *keywords, const char *lineComment,
                     const char *commentStart, const char *commentEnd, const char *strings, char escape) {
  LanguageDef d;
  d.name = name;
  d.caseSensitive = caseSensitive;
  d.keywords = keywords;
  // All languages share this operator list, so it holds "{" and "}" even for Pascal, where they
  // are the comment marks.
  d.operators = "+\n-\n*\n/\n=\n<\n>\n!\n&\n|\n%\n^\n~\n?\n:\n;\n,\n.\n(\n)\n[\n]\n{\n}\n";
  d.lineComment = lineComment;
  d.commentStart = commentStart;
  d.commentEnd = commentEnd;
  d.stringDelims = strings;
  d.escape = escape;
  return d;
}

// The preprocessor words are listed with their "#", as parts of the keyword.
const char *const kCppKeywords =
    "auto\nbool\nbreak\ncase\ncatch\nchar\nclass\nconst\nconstexpr\ncontinue\ndefault\ndelete\ndo\n"
    "double\nelse\nenum\nextern\nfalse\nfloat\nfor\nfriend\ngoto\nif\ninline\nint\nlong\nnamespace\n"
    "new\nnullptr\noperator\nprivate\nprotected\npublic\nregister\nreturn\nshort\nsigned\nsizeof\n"
    "static\nstruct\nswitch\ntemplate\nthis\nthrow\ntrue\ntry\ntypedef\ntypename\nunion\nunsigned\n"
    "using\nvirtual\nvoid\nvolatile\nwhile\n#include\n#define\n#if\n#ifdef\n#ifndef\n#else\n#endif\n";
// Written in mixed case, which works because the Basic record is marked as not case-sensitive.
const char *const kBasicKeywords =
    "And\nAs\nBoolean\nByVal\nByRef\nCall\nCase\nConst\nDim\nDo\nDouble\nEach\nElse\nElseIf\nEnd\n"
    "Exit\nFalse\nFor\nFunction\nGoTo\nIf\nIn\nInteger\nIs\nLong\nLoop\nNext\nNot\nNothing\nOn\n"
    "Option\nOr\nPrivate\nPublic\nReDim\nResume\nReturn\nSelect\nSet\nSingle\nStep\nString\nSub\n"
    "Then\nTo\nTrue\nType\nUntil\nVariant\nWend\nWhile\nWith\n";
const char *const kJavaKeywords =
    "abstract\nboolean\nbreak\nbyte\ncase\ncatch\nchar\nclass\ncontinue\ndefault\ndo\ndouble\nelse\n"
    "enum\nextends\nfalse\nfinal\nfinally\nfloat\nfor\nif\nimplements\nimport\ninstanceof\nint\n"
    "interface\nlong\nnative\nnew\nnull\npackage\nprivate\nprotected\npublic\nreturn\nshort\nstatic\n"
    "super\nswitch\nsynchronized\nthis\nthrow\nthrows\ntrue\ntry\nvoid\nvolatile\nwhile\n";
const char *const kPascalKeywords =
    "and\narray\nbegin\nboolean\ncase\nchar\nconst\ndiv\ndo\ndownto\nelse\nend\nfalse\nfile\nfor\n"
    "function\ngoto\nif\nin\ninteger\nlabel\nmod\nnil\nnot\nof\nor\npacked\nprocedure\nprogram\n"
    "real\nrecord\nrepeat\nset\nstring\nthen\nto\ntrue\ntype\nuntil\nunit\nuses\nvar\nwhile\nwith\n";
const char *const kHtmlKeywords =
    "a\nbody\nbr\ndiv\nh1\nh2\nh3\nhead\nhr\nhtml\nimg\nli\nlink\nmeta\nol\np\npre\nscript\nspan\n"
    "style\ntable\ntd\ntitle\ntr\nul\n";

} // namespace

// The position in this list is the language's number, which extensionLanguageOf() returns, so
// inserting or reordering records means changing the numbers there as well. The list is built on
// the first call and lives until the program ends, so the reference stays valid.
const std::vector<LanguageDef> &extensionLanguages() {
  static const std::vector<LanguageDef> languages = {
      language("C/C++", true, kCppKeywords, "//\n", "/*\n", "*/\n", "\"\n'\n", '\\'),
      language("Basic", false, kBasicKeywords, "'\n", "", "", "\"\n", 0),
      language("Java", true, kJavaKeywords, "//\n", "/*\n", "*/\n", "\"\n'\n", '\\'),
      language("Pascal", false, kPascalKeywords, "//\n", "{\n", "}\n", "'\n", 0),
      language("HTML", false, kHtmlKeywords, "", "<!--\n", "-->\n", "\"\n'\n", 0),
      language("XML", true, "", "", "<!--\n", "-->\n", "\"\n'\n", 0),
  };
  return languages;
}

// Extensions are written here in lower case and without the dot, to be compared with what
// fileExtensionLower() returns: "Main.CPP" is looked up as "cpp" and gives 0, C/C++. An extension
// not listed gives -1, which callers must test before using the result as an index into
// extensionLanguages().
int extensionLanguageOf(const std::string &path) {
  static const struct { const char *ext; int language; } byExtension[] = {
      {"c", 0}, {"cpp", 0}, {"h", 0}, {"cxx", 0}, {"bas", 1}, {"frm", 1}, {"java", 2},
      {"pas", 3}, {"html", 4}, {"xml", 5}, {"dtd", 5}};
  const std::string ext = fileExtensionLower(path);
  for (const auto &e : byExtension)
    if (ext == e.ext) return e.language;
  return -1;
}

} // namespace qen
