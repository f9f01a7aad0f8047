/*
 * Checks what is typed on the wizard's pages, files it in the sorted lists of a ModuleDescription
 * and moves that description to and from the settings store. A subroutine is built in steps:
 * addIndexSet gathers codes for one array parameter, addParameter folds them into the signature,
 * and addSubroutine files the finished entry. Add operations answer with an empty string on
 * success and the refusal text otherwise. The page lists repeat the names in desc.types, so
 * adding, removing, resetting and loading types must change both together.
 */
#include "module_description.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "module_records.h"
#include "settings.h"

namespace qen {
namespace wiz {

const char *const kIdentifierMessage =
    "Identifiers must start with a letter and contain only letters, digits or the character _.";
const char *const kModuleNameMessage =
    "The module name must start with a letter and contain only letters, digits or the character _.";
// These two names are the keys under which work is stored; with a changed name, load no longer
// finds what was saved before.
const char *const ModuleWizard::kValueName = "DSOInProgress";
const char *const ModuleWizard::kCreatedTypesName = "DSOTypesCreated";

namespace {

// Plain ASCII ranges, so the answer does not depend on the locale and accented letters are
// refused.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsWith(const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; }

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

/* Inserts before the first entry whose name is greater without regard to
   case: equal names keep the order in which they were added. */
template <class T> void insertSorted(std::vector<T> &list, const T &e) {
  // Finds the first strictly greater name; with none, the entry goes to the end. Adding "beta" to
  // "Alpha", "Beta", "gamma" puts it just before "gamma".
  auto at = std::find_if(list.begin(), list.end(), [&](const T &x) {
    return strcasecmp(x.name.c_str(), e.name.c_str()) > 0;
  });
  list.insert(at, e);
}

// The two tables are parallel: entry i of kBasicCode is the code of entry i of kBasic. elementCode
// and parameterCode both loop to 6, so a new basic type means changing both tables and both loops.
const char *const kBasic[] = {"boolean", "integer", "real", "string", "mpvar", "linctr"};
const char kBasicCode[] = {'b', 'i', 'r', 's', 'v', 'c'};

/* The element code of a set or array type: a basic type's letter, else the
   module type between vertical bars. */
std::string elementCode(const std::string &t) {
  for (int i = 0; i < 6; i++)
    if (t == kBasic[i]) return std::string(1, kBasicCode[i]);
  return "|" + t + "|";
}

/* optional sign, digits, optional "." and digits, optional exponent letter
   followed by digits or by a sign and any digits */
bool isRealText(const std::string &s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) i++;
  // At least one digit must come before the point: "5." passes, ".5" does not.
  size_t d = i;
  while (i < n && isDigit(s[i])) i++;
  if (i == d) return false;
  if (i < n && s[i] == '.') {
    i++;
    while (i < n && isDigit(s[i])) i++;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    i++;
    // With a sign, the exponent's digits may be missing; without one they are required, so "2e" is
    // refused.
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      i++;
      while (i < n && isDigit(s[i])) i++;
    } else {
      size_t e = i;
      while (i < n && isDigit(s[i])) i++;
      if (i == e) return false;
    }
  }
  // The whole text must be used up: "1.5x" stops at the "x" and fails here.
  return i == n;
}

} // namespace

// Strips blanks only, not tabs or line ends; a text of nothing but blanks becomes empty, which
// isIdentifier then refuses.
std::string trimBlanks(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool isIdentifier(const std::string &s) {
  if (s.empty() || !isLetter(s[0])) return false;
  for (char c : s)
    if (!isLetter(c) && !isDigit(c) && c != '_') return false;
  return true;
}

bool checkConstantValue(const std::string &type, const std::string &value, std::string *stored,
                        std::string *message) {
  // Handled before the trimming, because blanks at either end belong to a string's value. Any text
  // is accepted, the empty one included.
  if (type == "string") {
    *stored = value;
    return true;
  }
  const std::string v = trimBlanks(value);
  if (type == "boolean") {
    const std::string l = lower(v);
    if (l != "true" && l != "false") {
      *message = "Invalid boolean. Values allowed for boolean constant:\n\ntrue\nfalse";
      return false;
    }
    *stored = l;
    return true;
  }
  if (type == "integer") {
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    // Printing the number again and comparing it with the text refuses whatever strtoll skips or
    // ignores: "5x" gives 5, "007" gives 7, and an empty text gives 0, none of which prints as
    // typed. "+5" is refused for the same reason.
    long long n = std::strtoll(v.c_str(), nullptr, 10);
    /* a value beyond the 32-bit range would print as another number */
    if (errno == 0 && n >= -2147483648LL && n <= 2147483647LL && std::to_string(n) == v) {
      *stored = v;
      return true;
    }
    *message = "Invalid integer. Sample integers:\n\n0, -5, 256, 100000000";
    return false;
  }
  if (type == "real") {
    if (!isRealText(v)) {
      *message = "Invalid real number. Sample real numbers:\n\n0, -2.33, 2.5e-2";
      return false;
    }
    const double x = std::strtod(v.c_str(), nullptr);
    /* a value beyond the doubles would print as "inf", which is no C number */
    if (!std::isfinite(x)) {
      *message = "Invalid real number. Sample real numbers:\n\n0, -2.33, 2.5e-2";
      return false;
    }
    // "%g" keeps six significant digits, and that shortened text is the stored value: "2.5e-2"
    // becomes "0.025" and "3.14159265" becomes "3.14159".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", x);
    *stored = buf;
    return true;
  }
  *message = "Choose the constant type";
  // Reached for any type text other than the four above, the empty one included.
  return false;
}

// Turns the text of a list item into its signature code. "integer" gives "i", "set of real" gives
// "Er", a module type "point" gives "|point|", and "array ... of real" with index codes "Is" gives
// "AIs.r". The offsets 7 and 13 are the lengths of the prefixes "set of " and "array ... of ". An
// unrecognised text counts as a module type, so only an empty one yields no code.
std::string parameterCode(const std::string &t, const std::string &indexCodes) {
  if (t.empty()) return std::string();
  for (int i = 0; i < 6; i++)
    if (t == kBasic[i]) return std::string(1, kBasicCode[i]);
  if (t == "range set") return "I";
  if (t == "any array") return "a";
  if (t == "any set") return "e";
  if (startsWith(t, "set of ")) return "E" + elementCode(t.substr(7));
  if (!startsWith(t, "array ... of ")) return "|" + t + "|";
  return "A" + indexCodes + "." + elementCode(t.substr(13));
}

// Unlike in parameterCode, "set of string" gives just "s" here, without the "E". A named set such
// as "!S!" is its own code, marks included.
std::string indexSetCode(const std::string &t) {
  if (t == "any set") return "e";
  if (t == "range set") return "I";
  if (startsWith(t, "!")) return t;
  if (startsWith(t, "set of ")) return elementCode(t.substr(7));
  return std::string();
}

// These texts are also what parameterCode and parameterPreview parse, so a changed wording must be
// changed there too.
std::vector<std::string> builtinParameterTypes() {
  return {"boolean", "integer", "real", "string", "mpvar", "linctr", "range set", "any array",
          "array ... of boolean", "array ... of integer", "array ... of real",
          "array ... of string", "array ... of mpvar", "array ... of linctr", "any set",
          "set of boolean", "set of integer", "set of real", "set of string", "set of mpvar",
          "set of linctr"};
}

// "set name ..." is a placeholder that addIndexSet replaces with the name supplied by the user;
// indexSetCode does not know it.
std::vector<std::string> builtinIndexSets() {
  return {"range set", "any set", "set name ...", "set of boolean", "set of integer",
          "set of real", "set of string", "set of mpvar", "set of linctr"};
}

std::vector<std::string> builtinResultTypes() {
  return {"Nothing", "boolean", "integer", "real", "string"};
}

/* ---- the subroutine being built */

bool SubroutineBuilder::addIndexSet(const std::string &text, const std::string &setName,
                                    std::string *message) {
  if (text.empty()) {
    *message = "Please select at least one index set.";
    return false;
  }
  std::string shown = text;
  if (text == "set name ...") {
    if (!isIdentifier(setName)) {
      *message = "Please provide a name for the named set.";
      return false;
    }
    // The marked form serves both as the code and as the displayed text: "S" becomes "!S!" in
    // each.
    shown = "!" + setName + "!";
  }
  // Codes are joined without a separator, displayed texts with a comma: "range set" then "set of
  // string" gives "Is" and "range set,set of string".
  indexCodes += indexSetCode(shown);
  if (!indexDisplay.empty()) indexDisplay += ",";
  indexDisplay += shown;
  return true;
}

std::string SubroutineBuilder::parameterPreview(const std::string &name, const std::string &t) const {
  std::string type = t;
  // Offset 6 and length 3 are the "..." of "array ... of". Only the local copy of the type text is
  // changed.
  if (startsWith(type, "array ... of")) type.replace(6, 3, "(" + indexDisplay + ") ");
  return name + ": " + type;
}

bool SubroutineBuilder::addParameter(const std::string &name, const std::string &t,
                                     std::string *message) {
  // Type and name are both checked before any field changes, so after a refusal the index sets
  // gathered so far are still there for another try.
  const std::string code = parameterCode(t, indexCodes);
  if (code.empty()) {
    *message = "Choose the parameter type";
    return false;
  }
  if (!isIdentifier(name)) {
    *message = kIdentifierMessage;
    return false;
  }
  // Codes follow each other without a separator: "a: integer" and then "s: set of string" give
  // "iEs".
  signature += code;
  if (nbParams) params += ", ";
  // Must come before indexDisplay is cleared, since the preview takes the array's index list from
  // it.
  params += parameterPreview(name, t);
  nbParams++;
  // The gathered index sets belong to one parameter; left in place, they would also be put into
  // the next array. They are dropped even when the type just added was no array.
  indexCodes.clear();
  indexDisplay.clear();
  return true;
}

std::string SubroutineBuilder::subroutinePreview(const std::string &name, const std::string &params,
                                                 const std::string &ret) {
  if (ret == "Nothing" || ret.empty()) return "procedure " + name + "(" + params + ")";
  return "function " + name + "(" + params + "): " + ret;
}

/* ---- the add operations */

std::string ModuleWizard::addConstant(const std::string &type, const std::string &rawName,
                                      const std::string &value) {
  const std::string name = trimBlanks(rawName);
  if (!isIdentifier(name)) return kIdentifierMessage;
  std::string stored, message;
  if (!checkConstantValue(type, value, &stored, &message)) return message;
  // Duplicates are found with regard to case although the sorting ignores it, so "Max" and "max"
  // can both be present.
  for (const DsoConstant &c : desc.constants)
    if (c.name == name) return "A constant with the same name already exists";
  insertSorted(desc.constants, DsoConstant{name, stored, type});
  return std::string();
}

std::string ModuleWizard::addControl(const std::string &type, const std::string &rawName,
                                     const std::string &description, bool readOnly) {
  const std::string name = trimBlanks(rawName);
  if (!isIdentifier(name)) return kIdentifierMessage;
  for (const DsoControl &c : desc.controls)
    if (c.name == name) return "A control parameter with the same name already exists";
  // An untouched choice can arrive as an empty text or as "NULL"; both are refused.
  if (type.empty() || type == "NULL") return "Choose the control parameter type";
  DsoControl c;
  c.readOnly = readOnly;
  c.name = name;
  c.description = description;
  c.type = type;
  insertSorted(desc.controls, c);
  return std::string();
}

// Appends five items over three lists, after the built-in ones and in order of adding. removeType
// drops the same five texts, so a new form added here must be dropped there as well.
void ModuleWizard::offerType(const std::string &name) {
  resultTypes.push_back(name);
  parameterTypes.push_back(name);
  parameterTypes.push_back("set of " + name);
  parameterTypes.push_back("array ... of " + name);
  indexSets.push_back("set of " + name);
}

// Appends without looking for items already present, so the page lists must hold only their
// built-in items when this is called, as load arranges; otherwise each type would show twice.
void ModuleWizard::offerTypes() {
  for (const DsoType &t : desc.types) offerType(t.name);
}

std::string ModuleWizard::addType(const std::string &rawName, bool create) {
  const std::string name = trimBlanks(rawName);
  if (!isIdentifier(name)) return kIdentifierMessage;
  for (const DsoType &t : desc.types)
    if (t.name == name) return "A type with the same name already exists";
  DsoType t;
  t.create = create;
  t.name = name;
  insertSorted(desc.types, t);
  offerType(name);
  return std::string();
}

std::string ModuleWizard::addSubroutine(const DsoSubroutine &s) {
  if (!isIdentifier(s.name)) return kIdentifierMessage;
  for (const DsoSubroutine &o : desc.subroutines) {
    if (o.name != s.name) continue;
    // Overloads are told apart by signature alone. "f" with "i" and "f" with "r" can stand
    // together, while parameter names or another return type do not make a new overload.
    if (o.signature == s.signature)
      return "A subroutine with the same name and same parameter list already exists.";
    // An empty result marks a procedure, so this is true when one entry is a procedure and the
    // other a function.
    if (o.result.empty() != s.result.empty())
      return "A procedure and a function cannot have the same name. Overloading is only "
             "allowed among procedures or among functions.";
  }
  insertSorted(desc.subroutines, s);
  return std::string();
}

std::string ModuleWizard::addSubroutine(const std::string &name, const std::string &ret,
                                        SubroutineBuilder &b) {
  if (!isIdentifier(name)) return kIdentifierMessage;
  DsoSubroutine s;
  s.name = name;
  s.params = b.params;
  s.nbParams = b.nbParams;
  s.signature = b.signature;
  // The page's "Nothing" becomes the empty result by which the duplicate check, the tree texts and
  // the pictures recognise a procedure.
  s.result = ret == "Nothing" ? std::string() : ret;
  std::string r = addSubroutine(s);
  b.clear();
  return r;
}

// A position past the end is ignored, so a call with nothing selected may pass any index beyond
// the list.
void ModuleWizard::removeConstant(size_t i) {
  if (i < desc.constants.size()) desc.constants.erase(desc.constants.begin() + long(i));
}

void ModuleWizard::removeSubroutine(size_t i) {
  if (i < desc.subroutines.size()) desc.subroutines.erase(desc.subroutines.begin() + long(i));
}

void ModuleWizard::removeControl(size_t i) {
  if (i < desc.controls.size()) desc.controls.erase(desc.controls.begin() + long(i));
}

void ModuleWizard::removeType(size_t i) {
  if (i >= desc.types.size()) return;
  // A copy, because the entry it comes from is erased below.
  const std::string n = desc.types[i].name;
  auto drop = [](std::vector<std::string> &list, const std::string &text) {
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
  };
  drop(resultTypes, n);
  drop(parameterTypes, n);
  drop(parameterTypes, "set of " + n);
  drop(parameterTypes, "array ... of " + n);
  drop(indexSets, "set of " + n);
  desc.types.erase(desc.types.begin() + long(i));
}

// Only the lists go; the module's name and version numbers stay as they are.
void ModuleWizard::reset() {
  desc.clearLists();
  parameterTypes = builtinParameterTypes();
  indexSets = builtinIndexSets();
  resultTypes = builtinResultTypes();
}

// Two values are written because the archive stores 0 in place of each type's "Create" flag; the
// flags survive only through the list of names.
void ModuleWizard::save(SettingsStore &store) const {
  store.setString(kCreatedTypesName, desc.createdTypes());
  saveSerialized(store, kValueName, desc.archive());
}

bool ModuleWizard::load(const SettingsStore &store) {
  std::vector<unsigned char> bytes;
  if (!loadSerialized(store, kValueName, &bytes)) return false;
  // Decoded into a local description first, so bytes that cannot be read leave desc and the page
  // lists untouched.
  ModuleDescription d;
  if (!d.fromArchive(bytes)) return false;
  std::string created;
  // Without this value the flags stay false, as fromArchive sets them.
  if (store.string(kCreatedTypesName, &created)) d.applyCreatedTypes(created);
  desc = d;
  // Back to the built-in items before offerTypes, so that types offered before the load do not
  // linger or appear twice.
  parameterTypes = builtinParameterTypes();
  indexSets = builtinIndexSets();
  resultTypes = builtinResultTypes();
  offerTypes();
  return true;
}

bool ModuleWizard::migrateEarlierCreateFlags(SettingsStore &store) {
  std::vector<unsigned char> bytes;
  // Works on the raw records, since fromArchive drops the reserved integers that are needed here.
  qen::DsoDescription r;
  // The presence of the names value shows that the flags are already kept separately, so a second
  // call changes nothing.
  if (store.has(kCreatedTypesName) || !loadSerialized(store, kValueName, &bytes) || !r.deserialize(bytes))
    return false;
  std::string created;
  for (qen::DsoType &t : r.types) {
    if (t.reserved != 0) created += t.name + "\n";
    t.reserved = 0;
  }
  // With no flag set there is nothing to carry over: load gives false flags for such a store
  // anyway.
  if (created.empty()) return false;
  // The names are stored before the archive with the zeroed integers replaces the old one, so the
  // flags are never without a stored copy.
  store.setString(kCreatedTypesName, created);
  return saveSerialized(store, kValueName, r.serialize());
}

/* ---- the description's settings form */

void ModuleDescription::clearLists() {
  constants.clear();
  subroutines.clear();
  types.clear();
  controls.clear();
}

std::vector<unsigned char> ModuleDescription::archive() const {
  // Inside wiz the plain names DsoConstant, DsoType and so on mean this module's own structs; the
  // qen:: ones are the archive records.
  qen::DsoDescription r;
  r.major = major;
  r.minor = minor;
  r.patch = patch;
  r.name = name;
  for (const DsoConstant &c : constants) r.constants.push_back({c.name, c.value, c.type});
  // The records are filled by position and their order differs from the local struct's: here the
  // count comes last, while in fromArchive it is third. A field added or moved in either struct
  // needs both places checked.
  for (const DsoSubroutine &x : subroutines) r.subroutines.push_back({x.params, x.name, x.result, x.signature, x.nbParams});
  for (const DsoType &t : types) r.types.push_back({t.name, 0});
  for (const DsoControl &c : controls) r.controls.push_back({c.readOnly ? 1 : 0, c.name, c.description, c.type});
  return r.serialize();
}

bool ModuleDescription::fromArchive(const std::vector<unsigned char> &bytes) {
  qen::DsoDescription r;
  // A description with operators is refused, because ModuleDescription has no list for them and
  // the next save would lose them.
  if (!r.deserialize(bytes) || !r.operators.empty()) return false;
  ModuleDescription d;
  d.major = r.major;
  d.minor = r.minor;
  d.patch = r.patch;
  d.name = r.name;
  for (const qen::DsoConstant &c : r.constants) d.constants.push_back({c.name, c.value, c.typeName});
  for (const qen::DsoSubroutine &x : r.subroutines)
    d.subroutines.push_back({x.parameters, x.name, x.parameterCount, x.signature, x.resultType});
  // The flag starts as false, not as the struct's default true; applyCreatedTypes sets it
  // afterwards.
  for (const qen::DsoType &t : r.types) d.types.push_back({false, t.name});
  for (const qen::DsoControl &c : r.controls) d.controls.push_back({c.readOnly != 0, c.name, c.description, c.typeName});
  *this = d;
  return true;
}

std::string ModuleDescription::createdTypes() const {
  std::string names;
  for (const DsoType &t : types)
    if (t.create) names += t.name + "\n";
  return names;
}

void ModuleDescription::applyCreatedTypes(const std::string &names) {
  // The line breaks on both sides make only whole names match: "int" is not found in "point\n",
  // because "\nint\n" does not occur in "\npoint\n". The one put in front lets the first name
  // match too.
  for (DsoType &t : types) t.create = ("\n" + names).find("\n" + t.name + "\n") != std::string::npos;
}

/* ---- tree and properties texts */

std::string treeText(const DsoConstant &c) { return c.name + " = " + c.value; }

std::string treeText(const DsoSubroutine &s) {
  if (s.result.empty()) return s.name + "(" + s.params + ")";
  return s.name + "(" + s.params + "): " + s.result;
}

// 34 doubles as the answer for "no base type", which subroutineImage relies on; a base type must
// not be given that number.
int typeImage(const std::string &t) {
  if (t == "boolean") return 12;
  if (t == "integer") return 0;
  if (t == "real") return 4;
  if (t == "string") return 8;
  return 34;
}

int subroutineImage(const DsoSubroutine &s) {
  // Tested first, since typeImage would give 34 for an empty result and the procedure would get
  // the module type's picture.
  if (s.result.empty()) return 24;
  int i = typeImage(s.result);
  return i == 34 ? kModuleTypeImage : i;
}

// Shows the stored form of the value, so a real entered as "2.5e-2" appears as "0.025".
std::string propertiesText(const DsoConstant &c) {
  return "Constant.\n\n\nName:   " + c.name + "\n\nType:   " + c.type + "\n\nValue:   " + c.value;
}

std::string propertiesText(const DsoSubroutine &s) {
  if (s.result.empty())
    return "Procedure.\n\n\nName:   " + s.name + "\n\nParameters:   " + s.params +
           "\n\nEncoded parameters:   " + s.signature;
  return "Function.\n\n\nName:   " + s.name + "\n\nParameters:   " + s.params + "\n\nReturns:   " +
         s.result + "\n\nEncoded parameters:   " + s.signature;
}

std::string propertiesText(const DsoType &t) {
  return "Type.\n\n\nName:   " + t.name + "\n\nCreate:   " + (t.create ? "Yes" : "No");
}

std::string propertiesText(const DsoControl &c) {
  return "Control parameter.\n\n\nName:   " + c.name + "\n\nDescription:   " + c.description +
         "\n\nType:   " + c.type + "\n\nRead only:   " + (c.readOnly ? "Yes" : "No");
}

} // namespace wiz
} // namespace qen
