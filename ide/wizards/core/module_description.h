/*
** The module wizard's description of a native language module and the
** rules of its pages: the identifier rule, the checks of constant values,
** the codes of parameter types and index sets that make up a subroutine's
** signature, the duplicate checks of the add operations, the sorted
** insertion, and the work in progress kept in the settings store.
**
** Everything here is plain data and text; the wizard's windows
** (ide/wizards/wx) only show it.
*/
#ifndef QEN_WIZARDS_MODULE_DESCRIPTION_H
#define QEN_WIZARDS_MODULE_DESCRIPTION_H

#include <string>
#include <vector>

namespace qen {

class SettingsStore;

namespace wiz {

struct DsoConstant {
  std::string name, value, type; /* type: "boolean", "integer", "real" or "string" */
};

struct DsoSubroutine {
  std::string params;    /* "a: integer, s: set of string" */
  std::string name;
  int nbParams = 0;
  std::string signature; /* the runtime's signature string of the parameters */
  std::string result;    /* empty for a procedure */
};

struct DsoType {
  bool create = true;
  std::string name;
};

struct DsoControl {
  bool readOnly = false;
  std::string name, description;
  std::string type; /* one of the four basic type names, "NULL" when none was chosen */
};

struct ModuleDescription {
  std::string name = "mymodule";
  int major = 0, minor = 0, patch = 1;
  std::vector<DsoConstant> constants;
  std::vector<DsoSubroutine> subroutines;
  std::vector<DsoType> types;
  std::vector<DsoControl> controls;

  void clearLists();
  /* The settings form: the archive form of the description records
     (shell/core/module_records.h: tagged objects), any size; a type's
     reserved integer is written as 0 and ignored when read. The "Create"
     flags have a value of their own (createdTypes). */
  std::vector<unsigned char> archive() const;
  /* False (the description unchanged) when the bytes are no description. */
  bool fromArchive(const std::vector<unsigned char> &bytes);
  /* The names of the types whose "Create" box is ticked, one a line. */
  std::string createdTypes() const;
  /* Sets every type's flag from such a text. */
  void applyCreatedTypes(const std::string &names);
};

/* A letter, then letters, digits or "_". */
bool isIdentifier(const std::string &s);
std::string trimBlanks(const std::string &s);

extern const char *const kIdentifierMessage;  /* the pages' refusal text */
extern const char *const kModuleNameMessage;  /* the "View code..." refusal */

/* Checks a constant's value for its type and gives the stored form (boolean
   lower-cased, real as "%g"); false with *message set when refused. */
bool checkConstantValue(const std::string &type, const std::string &value, std::string *stored,
                        std::string *message);

/* The code of a parameter type text ("" when none is chosen); indexCodes are
   the codes of an array parameter's index sets. */
std::string parameterCode(const std::string &typeText, const std::string &indexCodes);
/* The code of an index-set text; a named set passes its "!name!" text. */
std::string indexSetCode(const std::string &indexSetText);

/* The lists of the functions page: built in items, then those the module's
   types add. */
std::vector<std::string> builtinParameterTypes();
std::vector<std::string> builtinIndexSets();
std::vector<std::string> builtinResultTypes();

/* The subroutine being built on the functions page. */
struct SubroutineBuilder {
  std::string params, signature;
  int nbParams = 0;
  std::string indexCodes, indexDisplay;
  void clear() { *this = SubroutineBuilder(); }
  /* "Add index set": false with *message when refused */
  bool addIndexSet(const std::string &indexSetText, const std::string &setName,
                   std::string *message);
  /* the parameter preview "name: type" (an array type's "..." replaced by
     the index-set list) */
  std::string parameterPreview(const std::string &paramName, const std::string &typeText) const;
  /* "Add parameter": false with *message when refused */
  bool addParameter(const std::string &paramName, const std::string &typeText, std::string *message);
  static std::string subroutinePreview(const std::string &name, const std::string &params,
                                       const std::string &returnType);
};

/* The wizard's add operations over a description, with the duplicate
   checks and the sorted insertion of the pages. Each gives "" when the entry
   was accepted (and inserted), else the refusal text. */
class ModuleWizard {
public:
  ModuleDescription desc;
  /* the functions page's lists (built in items and the module's types) */
  std::vector<std::string> parameterTypes = builtinParameterTypes();
  std::vector<std::string> indexSets = builtinIndexSets();
  std::vector<std::string> resultTypes = builtinResultTypes();

  std::string addConstant(const std::string &type, const std::string &name, const std::string &value);
  std::string addControl(const std::string &type, const std::string &name,
                         const std::string &description, bool readOnly);
  std::string addType(const std::string &name, bool create);
  std::string addSubroutine(const DsoSubroutine &s);
  /* the functions page's "Add subroutine": builds the entry from the
     builder (emptied whether or not it was accepted) */
  std::string addSubroutine(const std::string &name, const std::string &returnType,
                            SubroutineBuilder &b);
  /* remove by position in its list; a type also leaves the functions page's lists */
  void removeConstant(size_t i);
  void removeSubroutine(size_t i);
  void removeType(size_t i);
  void removeControl(size_t i);
  /* "Reset": the lists emptied, the page lists back to their built-in items */
  void reset();
  /* puts every type of the description into the page lists (after a load) */
  void offerTypes();

  /* Work in progress: the value "DSOInProgress" of the store, and the
     types' "Create" flags in the value "DSOTypesCreated" beside it. */
  static const char *const kValueName;
  static const char *const kCreatedTypesName;
  void save(SettingsStore &store) const;
  /* false (the defaults kept) when the value is missing or cannot be read */
  bool load(const SettingsStore &store);
  /* Once, before the first load: a work in progress written by earlier
     versions, without "DSOTypesCreated", kept its "Create" flags in the
     types' reserved integers, which a load ignores. Such a value is
     rewritten in today's form (the flags in "DSOTypesCreated", the
     integers 0) and the store saved; true when it was. Any other store is
     left as it is. */
  static bool migrateEarlierCreateFlags(SettingsStore &store);

private:
  void offerType(const std::string &name);
};

/* Texts of the contents tree and the "Properties" box. */
std::string treeText(const DsoConstant &c);
std::string treeText(const DsoSubroutine &s);
/* The pictures of the tree's entries, as indices of the IDE's picture list
   (pictureLook in shell/core/symbol_tips.h): a base type's scalar picture
   (integer 0, real 4, string 8, boolean 12; anything else 34); a procedure
   24, a function its result's, a result of the module's own types and a
   type entry the named type's; the four roots a section's. */
const int kRootImage = 26, kModuleTypeImage = 131;
int typeImage(const std::string &type);
int subroutineImage(const DsoSubroutine &s);
std::string propertiesText(const DsoConstant &c);
std::string propertiesText(const DsoSubroutine &s);
std::string propertiesText(const DsoType &t);
std::string propertiesText(const DsoControl &c);

} // namespace wiz
} // namespace qen

#endif
