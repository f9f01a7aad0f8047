/*
 * Builds the C text of a native module from a ModuleDescription by string concatenation.
 * generateModuleSource calls one function per section; most return the text of a C table and
 * append matching prototypes, structures and function bodies to a shared Collectors, which the
 * sections fill in call order. The pieces are then joined so that each C name is declared before
 * the text that uses it. A section with nothing to emit returns an empty string, and the caller
 * turns that into a "0,NULL" entry in the interface structure. moduleCodeView wraps the result for
 * display.
 */
#include "module_source.h"

#include <cstdio>
#include <vector>

namespace qen {
namespace wiz {

// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what gives this one external linkage.
const char *const kModuleSourceCaption = "Produce a Vorla module (.dso)";

// The module name is used both for the C file and for the library in the build line, so the text
// fits a source saved as name.c. ${TARNELDIR} stays as literal text for the shell to expand.
DeployCode moduleCodeView(const ModuleDescription &d) {
  DeployCode v;
  v.title = kModuleSourceCaption;
  v.code = generateModuleSource(d);
  v.language = "C/C++";
  v.buildLine = "Linux gcc:\tgcc -shared -fPIC -D_REENTRANT -I${TARNELDIR}/include " + d.name + ".c -o " + d.name +
                ".dso\r\nPut the .dso on the module path (VORLA_DSO) to use it in a model.";
  v.filter = "C Files (*.c)";
  v.extension = ".c";
  return v;
}

namespace {

// Being a plain pointer, NL cannot be added to a string literal. That is why many expressions
// below wrap their first literal in std::string; dropping the wrapper stops the code compiling.
const char *const NL = "\r\n";

// Frames a title with slash lines of its own length. The title itself must start with // because
// it is copied unchanged; otherwise the middle line would be read as C code.
std::string banner(const std::string &t) {
  const std::string slashes(t.size(), '/');
  return slashes + NL + t + NL + slashes + NL;
}

std::string num(int v) { return std::to_string(v); }

// rfind with position 0 can match only at the start of s, so a mismatch does not scan the rest of
// the string.
bool startsWith(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

/* A description inside a // comment: one line, no backslash that would
   continue the comment onto the next line. */
std::string commentText(std::string s) {
  // The if/else chain is a single statement and so the whole loop body. Replacing character for
  // character keeps the length: "a\b" becomes "a/b".
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
    else if (c == '\\') c = '/';
  return s;
}

// Text that belongs elsewhere in the output than the table being built. Sections only append, so
// the order in which they are called is the order within each string.
struct Collectors {
  std::string declarations, structures, implementations;
};

// Returns the constants table, or an empty string when there are none. Number values are copied as
// they are written in the description; string values pass through cStringText.
std::string constantsSection(const ModuleDescription &d) {
  std::string s;
  // The table row of a real constant takes the address of a variable, so these definitions have to
  // come before the table. A constant g of value 9.81 gives "static const double g_value=9.81;".
  for (const DsoConstant &c : d.constants)
    if (c.type == "real") s += "static const double " + c.name + "_value=" + c.value + ";" + NL;
  if (d.constants.empty()) return s;
  s += std::string("static TRNMdsoconst tabconst[]=") + NL + "{" + NL;
  for (size_t i = 0; i < d.constants.size(); i++) {
    const DsoConstant &c = d.constants[i];
    std::string e;
    // A type other than real, integer or string is written as a boolean, and a value other than
    // exactly "true" becomes TRNM_FALSE. The parentheses round the conditional are needed because
    // + binds tighter than ?:.
    if (c.type == "real")
      e = "\tTRNM_CST_REAL(\"" + c.name + "\",&" + c.name + "_value)";
    else if (c.type == "integer")
      e = "\tTRNM_CST_INT(\"" + c.name + "\"," + c.value + ")";
    else if (c.type == "string")
      e = "\tTRNM_CST_STRING(\"" + c.name + "\",\"" + cStringText(c.value) + "\")";
    else
      e = "\tTRNM_CST_BOOL(\"" + c.name + "\"," + (c.value == "true" ? "TRNM_TRUE" : "TRNM_FALSE") + ")";
    s += e + (i + 1 < d.constants.size() ? "," : "") + NL;
  }
  s += std::string("};") + NL + NL;
  return banner("// Structure holding the module constants //") + s;
}

// Decides whether tabtyp exists. typesSection and generateModuleSource both ask here, so the
// interface structure names tabtyp exactly when the table has been written.
bool anyCreated(const ModuleDescription &d) {
  for (const DsoType &t : d.types)
    if (t.create) return true;
  return false;
}

// Builds the type table plus, for each type to create, five prototypes, five skeleton bodies and
// one structure. The bodies use the context structure, which paramsSection adds to col even if
// there are no control parameters.
std::string typesSection(const ModuleDescription &d, Collectors &col) {
  const std::string &M = d.name;
  // Leaves before col is touched, so no banner appears over an empty section.
  if (!anyCreated(d)) return std::string();
  std::string s = std::string("static TRNMdsotyp tabtyp[]=") + NL + "{" + NL;
  std::string decl, bodies, structs;
  int n = 0;
  for (const DsoType &ty : d.types) {
    // Skipped before n is incremented, so type numbers have no gaps: with A created, B not and C
    // created, A gets 1 and C gets 2.
    if (!ty.create) continue;
    const std::string &T = ty.name;
    s += "\t{\"" + T + "\"," + num(++n) + ",TRNM_DTYP_PNCTX," + T + "_create," + T + "_delete," + T +
         "_tostr," + T + "_fromstr," + T + "_copy,NULL}," + NL;
    decl += "static void *" + T + "_create (TRNMcontext *ctx, void *libctx, void *ref, int typnum);" + NL;
    decl += "static void  " + T + "_delete (TRNMcontext *ctx, void *libctx, void *todel, int typnum);" + NL;
    decl += "static int   " + T +
            "_tostr  (TRNMcontext *ctx, void *libctx, void *toprt, char *str, int len, int typnum);" + NL;
    decl += "static int   " + T +
            "_fromstr(TRNMcontext *ctx, void *libctx, void *toinit, const char *str, int typnum, void *extra);" +
            NL;
    decl += "static int " + T + "_copy (TRNMcontext *ctx, void *libctx, void *dest,void *src,int typnum);" + NL;

    bodies += "static void *" + T + "_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)" + NL + "{" + NL;
    // The (void) casts in the generated bodies mark names the skeleton does not use yet. Without
    // them the -Wall -Wextra -Werror build promised in the header would stop on unused names.
    bodies += "\ts_" + M + "ctx *" + M + "ctx;" + NL + "\ts_" + T + " *" + T + "=NULL;" + NL + NL + "\t" + M +
              "ctx=libctx;" + NL + "\t(void)" + M + "ctx; (void)" + T +
              "; (void)ref; (void)typnum;\t//remove when used" + NL + "\tvl->dispmsg(ctx,\"" + T +
              "_create not implemented yet.\\n\");//remove when implemented" + NL + "\t//e.g. " + T + "=(s_" + T +
              " *)malloc(sizeof(s_" + T + "));" + NL + "\t//..." + NL + "\t//e.g. return task;" + NL +
              "\treturn NULL;" + NL + "}" + NL;
    bodies += "static void " + T + "_delete(TRNMcontext *ctx, void *libctx, void *todel, int typnum)" + NL + "{" + NL;
    bodies += "\t//remove object of type " + T + " from memory and from the module context" + NL +
              "\t(void)libctx; (void)todel; (void)typnum;\t//remove when used" + NL + "\tvl->dispmsg(ctx,\"" + T +
              "_delete not implemented yet.\\n\");//remove when implemented" + NL + "}" + NL;
    bodies += "static int " + T + "_tostr(TRNMcontext *ctx, void *libctx, void *toprt, char *str, int len, int typnum)" +
              NL + "{" + NL;
    // The generated code writes the terminator only if len is positive, so a zero-length buffer is
    // not touched and any other one holds an empty text.
    bodies += "\t//produce a string representation of the object of type " + T + NL +
              "\t(void)libctx; (void)toprt; (void)typnum;\t//remove when used" + NL +
              "\tif(len>0) str[0]='\\0';" + NL + "\tvl->dispmsg(ctx,\"" + T +
              "_tostr not implemented yet.\\n\");//remove when implemented" + NL + "\treturn 0;" + NL + "}" + NL;
    bodies += "static int " + T +
              "_fromstr(TRNMcontext *ctx, void *libctx, void *toinit, const char *str, int typnum, void *extra)" + NL +
              "{" + NL;
    bodies += "\t//construct an object of type " + T + " from a string" + NL +
              "\t(void)libctx; (void)toinit; (void)str; (void)typnum; (void)extra;\t//remove when used" + NL +
              "\tvl->dispmsg(ctx,\"" + T + "_fromstr not implemented yet.\\n\");//remove when implemented" + NL +
              "\treturn 0;" + NL + "}" + NL;
    bodies += "static int " + T + "_copy(TRNMcontext *ctx, void *libctx, void *dest,void *src,int typnum)" + NL + "{" +
              NL;
    bodies += "\ts_" + M + "ctx *" + M + "ctx;" + NL + "\ts_" + T + " *" + T + "=NULL;" + NL + NL + "\t" + M +
              "ctx=libctx;" + NL + "\t(void)" + M + "ctx; (void)" + T +
              "; (void)dest; (void)src; (void)typnum;\t//remove when used" + NL + "\tvl->dispmsg(ctx,\"" + T +
              "_copy not implemented yet.\\n\");//remove when implemented" + NL + "\t//e.g. return task;" + NL +
              "\treturn 0;" + NL + "}" + NL;
    // The structure needs a tag as well as the typedef name: next points to the same structure,
    // and s_ plus the type name is not known until the typedef ends.
    structs += "typedef struct " + T + "_t" + NL + "{\t//add variables that make up " + T + NL + "\tstruct " + T +
               "_t *next;" + NL + "} s_" + T + ";" + NL + NL;
  }
  s += std::string("};") + NL;
  col.declarations += banner("// Functions for defining types //") + decl + NL;
  col.structures += banner("// Structures holding objects of new types //") + structs + NL;
  col.implementations += banner("// Implementation of functions that define types //") + bodies + NL;
  return banner("// Structure holding the new types //") + s + NL;
}

// Adds the prototype and body of one function with two roles: with a null libctx it allocates and
// returns the context, otherwise it frees the given one and returns NULL. The caller must generate
// it whenever the services table names it.
void resetService(const ModuleDescription &d, Collectors &col) {
  const std::string &M = d.name;
  col.declarations += banner("// Context reset service //") + "static void *" + M +
                      "_reset(TRNMcontext *ctx, void *libctx, int version);" + NL + NL;
  col.implementations += banner("// Implementation of the context reset service //");
  col.implementations += "static void *" + M + "_reset(TRNMcontext *ctx, void *libctx, int version)" + NL + "{" + NL;
  /* calloc: the context starts zeroed, so every string parameter is an
     empty, terminated text until it is set */
  col.implementations += "\ts_" + M + "ctx *" + M + "ctx;" + NL + "\t(void)ctx; (void)version;" + NL +
                         "\t//when run the first time, allocate the context" + NL + "\tif(libctx==NULL)" + NL + "\t{" +
                         NL + "\t\t" + M + "ctx=calloc(1,sizeof(s_" + M + "ctx));" + NL +
                         "\t\t//...set control parameter values, open connections, allocate memory, etc." + NL +
                         "\t\treturn " + M + "ctx;" + NL + "\t}" + NL + "\telse" + NL + "\t{" + NL + "\t\t" + M +
                         "ctx=libctx;" + NL + "\t\t//...close connections, free memory, etc." + NL + "\t\tfree(" + M +
                         "ctx);" + NL + "\t\treturn NULL;" + NL + "\t}" + NL + "}" + NL + NL;
}

// Emits the context structure in every case, since type and parameter functions refer to it. With
// control parameters it also emits their table, the get, set, find and next functions, and one
// context field per parameter.
std::string paramsSection(const ModuleDescription &d, Collectors &col) {
  const std::string &M = d.name;
  const std::string ctxHead = std::string("typedef struct") + NL +
                              "{\t//add module context information here (e.g. control parameter values)" + NL +
                              "\t//for example, add the heads of the lists of objects of new types" + NL;
  // Standard C does not allow a structure without members, so "void *data" fills the context when
  // there are no parameter fields.
  if (d.controls.empty()) {
    col.structures += banner("// Structure holding module context information //") + ctxHead + "\tvoid *data;" + NL +
                      "} s_" + M + "ctx;" + NL + NL;
    return std::string();
  }
  std::string s = std::string("static struct") + NL + "{" + NL + " char *name;" + NL + " int type;" + NL +
                  " char *description;" + NL + "} " + M + "params[]=" + NL + "  {" + NL;
  std::string fields;
  for (const DsoControl &c : d.controls) {
    // The flags are joined as C source text, not computed here. A writable real gives
    // "TRNM_CPAR_READ|TRNM_CPAR_WRITE|TRNM_TYP_REAL".
    std::string flags = "TRNM_CPAR_READ";
    if (!c.readOnly) flags += "|TRNM_CPAR_WRITE";
    if (c.type == "integer") flags += "|TRNM_TYP_INT";
    else if (c.type == "real") flags += "|TRNM_TYP_REAL";
    else if (c.type == "boolean") flags += "|TRNM_TYP_BOOL";
    else if (c.type == "string") flags += "|TRNM_TYP_STRING";
    s += "\t{\"" + c.name + "\"," + flags + ",\"" + cStringText(c.description) + "\"}," + NL;
    // The description is used twice and treated differently: as a string literal in the table,
    // where a line break is escaped, and as a // comment here, where a line break would end the
    // comment and has to become a space.
    const std::string note = "\t//" + commentText(c.description) + NL;
    // The 64 bytes of a string field go with the 63 in the strncpy and the [63] of the generated
    // setter; change them together. Types other than real and string, booleans included, are held
    // as int.
    if (c.type == "real") fields += "\tdouble " + c.name + "_val;" + note;
    else if (c.type == "string") fields += "\tchar " + c.name + "_val[64];" + note;
    else fields += "\tint " + c.name + "_val;" + note;
  }
  s += std::string("  };") + NL;
  col.structures += banner("// Structure holding module context information //") + ctxHead + fields + "} s_" + M +
                    "ctx;" + NL + NL;
  col.declarations += banner("// Control parameter-related functions //");
  col.declarations += "static int " + M + "_getpar(TRNMcontext *ctx, void *libctx);" + NL;
  col.declarations += "static int " + M + "_setpar(TRNMcontext *ctx, void *libctx);" + NL;
  col.declarations += "static int " + M + "_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx);" + NL;
  col.declarations += "static void *" + M + "_nextparam(void *ref, const char **name, const char **desc, int *type);" + NL;
  col.declarations += NL;

  // Common start of the getter and setter: the parameter number is popped first, so for a set it
  // lies above the new value on the stack. The (void) on the context is needed because a setter
  // whose parameters are all read-only has no case that uses it.
  const std::string open = "\ts_" + M + "ctx *" + M + "ctx;" + NL + "\tint n;" + NL + NL + "\t" + M + "ctx=libctx;" +
                           NL + "\t(void)" + M + "ctx;" + NL + "\tn=TRNM_POP_INT(ctx);" + NL + "\tswitch(n)" + NL + "\t{" + NL;
  std::string im = banner("// Implementation of control parameter functions //");
  im += "static int " + M + "_getpar(TRNMcontext *ctx, void *libctx)" + NL + "{" + NL + open;
  for (size_t i = 0; i < d.controls.size(); i++) {
    const DsoControl &c = d.controls[i];
    // The case number is the position in d.controls, which is also the row in the params table and
    // the number findparam returns. The three must keep the same order, or a name would reach
    // another parameter's field.
    const std::string k = "\t\tcase " + num(int(i)) + ": ";
    const std::string field = M + "ctx->" + c.name + "_val";
    if (c.type == "real") im += k + "TRNM_PUSH_REAL(ctx," + field + "); break;" + NL;
    else if (c.type == "string") im += k + "TRNM_PUSH_STRING(ctx," + field + "); break;" + NL;
    else im += k + "TRNM_PUSH_INT(ctx," + field + "); break;" + NL;
  }
  im += std::string("\t\tdefault:") + NL + "\t\t\tvl->dispmsg(ctx,\"Wrong control parameter number.\\n\");" + NL +
        "\t\t\treturn TRNM_RT_ERROR;" + NL + "\t}" + NL + "\treturn TRNM_RT_OK;" + NL + "}" + NL;
  im += "static int " + M + "_setpar(TRNMcontext *ctx, void *libctx)" + NL + "{" + NL + open;
  for (size_t i = 0; i < d.controls.size(); i++) {
    const DsoControl &c = d.controls[i];
    // The index still advances over a read-only parameter, so numbers match the getter. With
    // parameter 1 of 0, 1 and 2 read-only, the setter has cases 0 and 2, and a set of 1 falls into
    // the error branch.
    if (c.readOnly) continue;
    const std::string k = "\t\tcase " + num(int(i)) + ": ";
    const std::string field = M + "ctx->" + c.name + "_val";
    // The string case copies the text into the context instead of keeping the popped pointer,
    // takes a null pointer as empty and cuts longer text to 63 characters. strncpy adds no
    // terminator when it fills its limit, hence the explicit one.
    if (c.type == "real") im += k + field + "=TRNM_POP_REAL(ctx); break;" + NL;
    else if (c.type == "string")
      im += k + "{ const char *s=TRNM_POP_STRING(ctx); strncpy(" + field + ",s?s:\"\",63); " + field +
            "[63]='\\0'; } break;" + NL;
    else im += k + field + "=TRNM_POP_INT(ctx); break;" + NL;
  }
  im += std::string("\t\tdefault:") + NL +
        "\t\t\tvl->dispmsg(ctx,\"Wrong or read-only control parameter number.\\n\");" + NL +
        "\t\t\treturn TRNM_RT_ERROR;" + NL + "\t}" + NL + "\treturn TRNM_RT_OK;" + NL + "}" + NL;
  im += "static int " + M + "_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)" + NL +
        "{" + NL;
  // The generated loop compares row 0 before it tests n, so it needs at least one parameter; that
  // holds because this code is reached only when d.controls is not empty. The result is the row
  // number, or -1 for an unknown name.
  im += std::string("\tint n;") + NL + "\tint notfound;" + NL + NL + "\t(void)why; (void)ctx; (void)libctx;" + NL +
        "\tn=0;" + NL + "\tdo" + NL + "\t{" + NL + "\t\tif ((notfound=strcmp(name," + M +
        "params[n].name))==0) break;" + NL + "\t\tn++;" + NL + "\t} while(n<" + M + "_MAXPARAMS);" + NL + NL +
        "\tif(!notfound)" + NL + "\t{" + NL + "\t\t*type=" + M + "params[n].type;" + NL + "\t\treturn n;" + NL +
        "\t}" + NL + "\telse return -1;" + NL + "}" + NL;
  im += "static void *" + M + "_nextparam(void *ref, const char **name, const char **desc, int *type)" + NL + "{" + NL;
  // ref is a row number carried in a pointer. With two parameters, NULL yields row 0 and returns
  // 1, 1 yields row 1 and returns 2, and 2 fails the range test and returns NULL, which ends the
  // walk.
  im += std::string("\tint cst;") + NL + NL + "\tcst=(int)(intptr_t)ref;" + NL + "\tif ( cst<0 || cst>=" + M +
        "_MAXPARAMS) return NULL;" + NL + "\telse" + NL + "\t{" + NL + "\t\t*name=" + M + "params[cst].name;" + NL +
        "\t\t*type=" + M + "params[cst].type;" + NL + "\t\t*desc=" + M + "params[cst].description;" + NL +
        "\t\treturn (void *)(intptr_t)(cst+1);" + NL + "\t}" + NL + "}" + NL;
  col.implementations += im;
  return banner("// Structure holding control parameter information //") + s + NL;
}

/* Suffixes of overloads: a run of adjacent equal names gets 1, 2, ... */
std::vector<std::string> overloadSuffixes(const std::vector<DsoSubroutine> &subs) {
  std::vector<std::string> out(subs.size());
  for (size_t i = 0; i < subs.size();) {
    // j ends one past the run that starts at i, so i = j always moves forward. Names f, f, g give
    // the suffixes "1", "2" and an empty one: a run of length one keeps its plain name.
    size_t j = i + 1;
    while (j < subs.size() && subs[j].name == subs[i].name) j++;
    if (j - i > 1)
      for (size_t k = i; k < j; k++) out[k] = num(int(k - i + 1));
    i = j;
  }
  return out;
}

// An empty result means a procedure. A name that is not a basic type falls through to
// TRNM_TYP_EXTN, which functionsSection looks for in order to put the type name into the
// signature.
const char *resultTypeFlag(const std::string &r) {
  if (r == "boolean") return "TRNM_TYP_BOOL";
  if (r == "integer") return "TRNM_TYP_INT";
  if (r.empty()) return "TRNM_TYP_NOT";
  if (r == "real") return "TRNM_TYP_REAL";
  if (r == "string") return "TRNM_TYP_STRING";
  return "TRNM_TYP_EXTN";
}

// Writes one C function that pops its arguments into locals and pushes a result. The parameters
// are parsed from display text such as "a: integer, b: real", and the pops follow the order of
// that text.
std::string subroutineBody(const std::string &M, const DsoSubroutine &s, const std::string &suffix) {
  std::string decls, pops, unused;
  std::string rest = s.params;
  // Bounded by the declared count as well as by the text, so whichever runs out first ends the
  // loop.
  for (int k = 1; k <= s.nbParams && !rest.empty(); k++) {
    size_t colon = rest.find(':');
    if (colon == std::string::npos) break;
    std::string name = rest.substr(0, colon);
    size_t comma = name.rfind(',');
    // The text before the colon still holds the previous parameter's type, so the name starts
    // after the last comma. For "array (S,T) of real, n" that skips the comma in the index list
    // and gives "n"; the added term steps over one space.
    if (comma != std::string::npos) name = name.substr(comma + 1 + (comma + 1 < name.size() && name[comma + 1] == ' '));
    // Skips the colon and the space after it. substr throws if its start lies beyond the end,
    // hence the length test.
    rest = colon + 2 <= rest.size() ? rest.substr(colon + 2) : std::string();
    std::string type;
    // rest holds this type and the parameters after it, for example "integer, b: real", so types
    // are recognised by their prefix and not by equality.
    if (startsWith(rest, "any array") || startsWith(rest, "array ")) type = "TRNMarray";
    else if (startsWith(rest, "any set") || startsWith(rest, "set of ") || startsWith(rest, "range set"))
      type = "TRNMset";
    else if (startsWith(rest, "boolean") || startsWith(rest, "integer")) type = "int";
    else if (startsWith(rest, "real")) type = "double";
    else if (startsWith(rest, "string")) type = "const char *";
    else if (startsWith(rest, "mpvar")) type = "TRNMmpvar";
    else if (startsWith(rest, "linctr")) type = "TRNMlinctr";
    else type = "TRNMref"; /* a module type: its reference is on the stack too */
    // Booleans share the integer pop because both were mapped to int above. Arrays, sets, decision
    // variables, constraints and module types are all taken as references.
    const char *pop = type == "int" ? "TRNM_POP_INT" : type == "double" ? "TRNM_POP_REAL"
                      : type == "const char *"                          ? "TRNM_POP_STRING"
                                                                         : "TRNM_POP_REF";
    decls += "\t" + type + (type == "const char *" ? "" : " ") + name + ";" + NL;
    pops += "\t" + name + "=" + pop + "(ctx);" + NL;
    unused += " (void)" + name + ";";
  }
  std::string b = "static int " + M + "_" + s.name + suffix + "(TRNMcontext *ctx, void *libctx)" + NL + "{" + NL;
  b += decls;
  const std::string &r = s.result;
  // Stays empty for a procedure, whose branch below does nothing; the final test on r.empty() then
  // leaves out the push.
  std::string push;
  if (r == "boolean" || r == "integer") {
    b += std::string("\tint retval=0;") + NL;
    push = "TRNM_PUSH_INT";
  } else if (r.empty()) {
  } else if (r == "real") {
    b += std::string("\tdouble retval=0;") + NL;
    push = "TRNM_PUSH_REAL";
  } else if (r == "string") {
    b += std::string("\tconst char *retval=\"\"; //this pointer must remain valid until the end of the run.") + NL;
    push = "TRNM_PUSH_STRING";
  } else {
    b += "\tTRNMref retval=NULL; //this should be cast to a pointer to an object of type " + r + "." + NL;
    push = "TRNM_PUSH_REF";
  }
  // The pops follow the retval declaration, so in the C function declarations come before
  // statements.
  b += NL + pops;
  b += "\t(void)ctx; (void)libctx;" + unused + "\t//remove when used" + NL;
  if (r.empty())
    b += std::string("\t//...perform operations") + NL + NL + "\treturn TRNM_RT_OK;" + NL + "}";
  else
    b += std::string("\t//...perform operations, prepare retval") + NL + NL + "\t" + push + "(ctx,retval);" + NL + NL +
         "\treturn TRNM_RT_OK;" + NL + "}";
  return b;
}

// Parameter access goes through this table too, so control parameters alone are enough to produce
// it. The rows refer to functions whose prototypes are collected in col.
std::string functionsSection(const ModuleDescription &d, Collectors &col) {
  const std::string &M = d.name;
  if (d.subroutines.empty() && d.controls.empty()) return std::string();
  col.implementations += banner("// Implementation of subroutines //");
  col.declarations += banner("// Subroutines //");
  std::string s = std::string("static TRNMdsofct tabfct[]=") + NL + "{" + NL;
  if (!d.controls.empty()) {
    s += "\t{\"\",TRNM_FCT_GETPAR,TRNM_TYP_NOT,0,NULL," + M + "_getpar}," + NL;
    s += "\t{\"\",TRNM_FCT_SETPAR,TRNM_TYP_NOT,0,NULL," + M + "_setpar}," + NL;
  }
  const std::vector<std::string> suffix = overloadSuffixes(d.subroutines);
  for (size_t i = 0; i < d.subroutines.size(); i++) {
    const DsoSubroutine &sub = d.subroutines[i];
    // Numbers start at 1000 and follow the list position, so the third subroutine gets 1002.
    const std::string code = num(1000 + int(i));
    // Has to be built in the same way as the function name in subroutineBody, or the table and the
    // prototype would name a function that has no body.
    const std::string cname = M + "_" + sub.name + suffix[i];
    const char *flag = resultTypeFlag(sub.result);
    std::string sig = sub.signature;
    // Puts the result type in front of the signature: result Point with signature "i" becomes
    // "|Point|:i".
    if (std::string(flag) == "TRNM_TYP_EXTN") sig = "|" + sub.result + "|:" + sig;
    // The row carries the name without its suffix, so overloads share one name and differ in
    // number, signature and C function.
    s += "\t{\"" + sub.name + "\"," + code + "," + flag + "," + num(sub.nbParams) + ",\"" + cStringText(sig) + "\"," +
         cname + "}," + NL;
    col.declarations += "static int " + cname + "(TRNMcontext *ctx, void *libctx);" + NL;
    col.implementations += subroutineBody(M, sub, suffix[i]) + NL;
  }
  s += std::string("};") + NL;
  col.declarations += NL;
  return banner("// Structure holding the subroutine declarations //") + s + NL;
}

} // namespace

// Works byte by byte and does not add the surrounding quotes; callers supply them.
std::string cStringText(const std::string &s) {
  std::string o;
  // unsigned char matters here: where char is signed, bytes from 0x80 up would be negative, pass
  // the c < 0x20 test and be escaped. As it is, UTF-8 text goes through unchanged.
  for (unsigned char c : s) {
    switch (c) {
    case '"': o += "\\\""; break;
    case '\\': o += "\\\\"; break;
    case '\n': o += "\\n"; break;
    case '\r': o += "\\r"; break;
    case '\t': o += "\\t"; break;
    case '?': o += "\\?"; break; /* no trigraph */
    default:
      if (c < 0x20 || c == 0x7F) {
        char b[8];
        // An octal escape ends after three digits, so a following digit stays separate: byte 1
        // followed by '2' gives "\0012", read as byte 1 and then '2'. The result takes five bytes
        // with its terminator and fits b.
        std::snprintf(b, sizeof b, "\\%03o", c);
        o += b;
      } else {
        o += char(c);
      }
    }
  }
  return o;
}

std::string generateModuleSource(const ModuleDescription &d) {
  const std::string &M = d.name;
  Collectors col;
  std::string header = std::string("//Generated by the Tarnel-QEN module wizard") + NL +
                       "//Note: This code is only a template." + NL +
                       "//Note: It should be modified to perform the desired operations." + NL + "//\"" + M +
                       "\" module, version " + num(d.major) + "." + num(d.minor) + "." + num(d.patch) + NL + NL +
                       "#include <stdlib.h>" + NL + "#include <stdio.h>" + NL + "#include <string.h>" + NL +
                       "#include <stdint.h>" + NL + "#include \"trnm_ni.h\"" + NL + NL;
  // The find and next functions use this macro as the row count of the params table. They are
  // generated under the same condition, so it is defined wherever it is used.
  if (!d.controls.empty()) header += "#define " + M + "_MAXPARAMS " + num(int(d.controls.size())) + NL;
  header += NL;

  // These calls are separate statements because several of them append to col; their sequence
  // fixes the order of the banners and bodies in the output.
  const std::string constants = constantsSection(d);
  const std::string types = typesSection(d, col);
  const bool created = anyCreated(d);
  if (created || !d.controls.empty()) resetService(d, col);
  const std::string params = paramsSection(d, col);
  const std::string functions = functionsSection(d, col);

  std::string services;
  // The same condition as for the resetService call above, so tabserv never names a reset function
  // that was not generated.
  if (created || !d.controls.empty()) {
    services = std::string("static TRNMdsoserv tabserv[]=") + NL + "{" + NL;
    if (!d.controls.empty()) {
      services += "\t{TRNM_SRV_PARAM, (void *)" + M + "_findparam}," + NL;
      services += "\t{TRNM_SRV_PARLST, (void *)" + M + "_nextparam}," + NL;
    }
    services += "\t{TRNM_SRV_RESET, (void *)" + M + "_reset}," + NL;
    services += std::string("};") + NL;
    services = banner("// Services //") + services + NL;
  }

  // The initialiser is positional: a count and a table for constants, subroutines, types and
  // services, in that order. An absent table must still fill its pair with "0,NULL", or the later
  // ones would move into the wrong fields.
  std::string inter = std::string("static TRNMdsointer dsointer=") + NL + "{" + NL;
  inter += d.constants.empty() ? std::string("\t0,NULL,\t//no constants") + NL + " "
                               : std::string("\tsizeof(tabconst)/sizeof(TRNMdsoconst),tabconst,") + NL;
  inter += functions.empty() ? std::string("\t0,NULL,\t//no subroutines") + NL + " "
                             : std::string("\tsizeof(tabfct)/sizeof(TRNMdsofct),tabfct,") + NL;
  inter += !created ? std::string("\t0,NULL,\t//no new types") + NL + " "
                    : std::string("\tsizeof(tabtyp)/sizeof(TRNMdsotyp),tabtyp,") + NL;
  inter += services.empty() ? std::string("\t0,NULL,\t//no services") + NL + " "
                            : std::string("\tsizeof(tabserv)/sizeof(TRNMdsoserv),tabserv,") + NL;
  // The skeleton bodies call through vl, so its definition goes out here, ahead of the
  // implementations.
  inter += std::string("};") + NL + NL + banner("// For access to the Native Interface function table //") +
           "static TRNMnifct vl;" + NL + NL;
  inter = banner("// The interface structure //") + inter + NL;

  // The generated entry point stores the function table in vl before it returns; the messages in
  // the other generated functions depend on that.
  std::string init = banner("// Initialize the module library //") + "DSO_INIT " + M +
                     "_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf)" + NL + "{" + NL +
                     "\tvl=nifct;\t//Native Interface function table" + NL +
                     "\t*interver=TRNM_NIVERS;\t//Vorla Native Interface Version" + NL + "\t*libver=TRNM_MKVER(" +
                     num(d.major) + "," + num(d.minor) + "," + num(d.patch) + ");\t//Module version" + NL +
                     "\t*interf=&dsointer;\t//What the module contains" + NL + NL + "\treturn 0;" + NL + "}" + NL;

  // With constants alone, col still holds the context structure from paramsSection, but nothing
  // would use it, so the collected text is left out.
  const bool code = !types.empty() || !params.empty() || !functions.empty();
  std::string out = header;
  if (code) out += col.declarations;
  // Prototypes come before the tables that store function addresses, the tables before the
  // interface structure that takes their size, and the context structure before the bodies that
  // use it. init takes the address of dsointer, so it follows inter.
  out += constants + types + params + functions + services + inter;
  if (code) out += col.structures;
  out += init;
  if (code) out += col.implementations;
  return out;
}

} // namespace wiz
} // namespace qen
