/*
** The records of a native language module's description (name, version,
** constants, control parameters, subroutines, types, operators) and their
** archive form, the module wizard's settings value "DSOInProgress": arrays
** of tagged objects in the archive encoding of settings.h, the class of
** each object named by the first object of that class in the value. The
** wizard (ide/wizards/core/module_description.h) keeps the entries sorted
** and checked; these records are only its stored form.
*/
#ifndef QEN_CORE_MODULE_RECORDS_H
#define QEN_CORE_MODULE_RECORDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace qen {

class ArchiveWriter;
class ArchiveReader;

struct DsoConstant {
  std::string name, value, typeName;  /* "boolean", "integer", "real", "string" */
  bool operator==(const DsoConstant &o) const {
    return name == o.name && value == o.value && typeName == o.typeName;
  }
};

struct DsoControl {
  int32_t readOnly = 0;
  std::string name, description, typeName;  /* ... or "NULL" */
  bool operator==(const DsoControl &o) const {
    return readOnly == o.readOnly && name == o.name && description == o.description &&
           typeName == o.typeName;
  }
};

struct DsoSubroutine {
  std::string parameters, name, resultType, signature;
  int32_t parameterCount = 0;
  /* the same routine: name and signature equal (another signature is an overload) */
  bool sameAs(const DsoSubroutine &o) const { return name == o.name && signature == o.signature; }
  bool operator==(const DsoSubroutine &o) const {
    return sameAs(o) && parameters == o.parameters && resultType == o.resultType &&
           parameterCount == o.parameterCount;
  }
};

struct DsoType {
  std::string name;
  int32_t reserved = 0; /* written as 0; earlier module wizards kept their "Create" flag here */
  bool operator==(const DsoType &o) const { return name == o.name && reserved == o.reserved; }
};

struct DsoOperator {
  bool operator==(const DsoOperator &) const { return true; }
};

struct DsoDescription {
  int32_t major = 0, minor = 0, patch = 0;
  std::string name;
  std::vector<DsoConstant> constants;      /* kept sorted by name, without case */
  std::vector<DsoType> types;
  std::vector<DsoSubroutine> subroutines;  /* kept sorted by name, without case */
  std::vector<DsoOperator> operators;
  std::vector<DsoControl> controls;        /* kept sorted by name, without case */

  std::vector<unsigned char> serialize() const;
  /* false for bytes that are not a whole description (the record is then empty) */
  bool deserialize(const std::vector<unsigned char> &bytes);
};

} // namespace qen

#endif
