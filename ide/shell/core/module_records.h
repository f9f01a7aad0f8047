/*
** The module wizard's description of a native language module (name,
** version, constants, control parameters, subroutines, types, operators)
** and its archive form, the settings value "DSOInProgress": arrays of
** tagged objects in the archive encoding of settings.h, the class of each
** object named by the first object of that class in the value.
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
  int typeIndex() const;              /* 9, 0, 3, 6; 100 for anything else */
  bool operator==(const DsoConstant &o) const {
    return name == o.name && value == o.value && typeName == o.typeName;
  }
};

struct DsoControl {
  int32_t readOnly = 0;
  std::string name, description, typeName;  /* ... or "NULL" */
  int typeIndex() const;
  bool operator==(const DsoControl &o) const {
    return readOnly == o.readOnly && name == o.name && description == o.description &&
           typeName == o.typeName;
  }
};

struct DsoSubroutine {
  std::string parameters, name, resultType, signature;
  int32_t parameterCount = 0;
  /* 9, 0, 3, 6 for the base types, 18 for a procedure (empty), 27 else */
  int returnTypeIndex() const;
  /* the same routine: name and signature equal (another signature is an overload) */
  bool sameAs(const DsoSubroutine &o) const { return name == o.name && signature == o.signature; }
  bool operator==(const DsoSubroutine &o) const {
    return sameAs(o) && parameters == o.parameters && resultType == o.resultType &&
           parameterCount == o.parameterCount;
  }
};

struct DsoType {
  std::string name;
  bool operator==(const DsoType &o) const { return name == o.name; }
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

  void removeAll();
  /* inserts keeping the order by name (case-insensitive; equal names keep
     their order of insertion) */
  void addConstant(const DsoConstant &c);
  void addSubroutine(const DsoSubroutine &s);
  void addControl(const DsoControl &c);

  std::vector<unsigned char> serialize() const;
  /* false for bytes that are not a whole description (the record is then empty) */
  bool deserialize(const std::vector<unsigned char> &bytes);
  bool operator==(const DsoDescription &o) const;
};

/* the settings value that keeps the wizard's work in progress */
extern const char *const kDsoInProgressValue;

} // namespace qen

#endif
