/*
** Module-description records and their archive form.
*/
#include "module_records.h"

#include <map>

#include "settings.h"

namespace qen {

namespace {

const uint16_t kNewClassTag = 0xFFFF, kClassTag = 0x8000, kNullTag = 0;

/* Object tags of one value: each class written takes the next index, and so
   does each object after its tag. */
class TagWriter {
public:
  explicit TagWriter(ArchiveWriter &w) : w_(w) {}
  void tag(const std::string &cls) {
    auto it = classes_.find(cls);
    if (it == classes_.end()) {
      w_.word(kNewClassTag);
      w_.word(1);  /* schema */
      w_.word(static_cast<uint16_t>(cls.size()));
      w_.chars(cls);
      classes_[cls] = ++next_;
    } else {
      w_.word(static_cast<uint16_t>(kClassTag | it->second));
    }
    ++next_;
  }

private:
  ArchiveWriter &w_;
  std::map<std::string, uint32_t> classes_;
  uint32_t next_ = 0;
};

} // namespace

namespace {

/* Reads object tags: the class each tag names, in the value's numbering. */
class TagReader {
public:
  explicit TagReader(ArchiveReader &r) : r_(r) {}
  /* false for a null element (*isNull), a malformed tag or another class */
  bool tag(const std::string &expected, bool *isNull) {
    *isNull = false;
    uint16_t t;
    if (!r_.word(&t)) return false;
    if (t == kNullTag) {
      *isNull = true;
      return true;
    }
    std::string cls;
    if (t == kNewClassTag) {
      uint16_t schema, len;
      if (!r_.word(&schema) || schema != 1 || !r_.word(&len) || !r_.chars(len, &cls)) return false;
      classes_[++next_] = cls;
    } else if (t & kClassTag && t != 0xFFFF) {
      auto it = classes_.find(t & 0x7FFFu);
      if (it == classes_.end()) return false;
      cls = it->second;
    } else {
      return false;  /* references to objects already read: never written here */
    }
    ++next_;
    return cls == expected;
  }

private:
  ArchiveReader &r_;
  std::map<uint32_t, std::string> classes_;
  uint32_t next_ = 0;
};

template <class T, class Fn>
void writeArray(ArchiveWriter &w, TagWriter &tags, const std::vector<T> &v, const char *cls,
                Fn fields) {
  w.count(static_cast<uint32_t>(v.size()));
  for (const T &x : v) {
    tags.tag(cls);
    fields(x);
  }
}

template <class T, class Fn>
bool readArray(ArchiveReader &r, TagReader &tags, std::vector<T> &v, const char *cls, Fn fields) {
  uint32_t n;
  if (!r.count(&n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    bool isNull;
    if (!tags.tag(cls, &isNull)) return false;
    if (isNull) continue;
    T x;
    if (!fields(x)) return false;
    v.push_back(std::move(x));
  }
  return true;
}

} // namespace

std::vector<unsigned char> DsoDescription::serialize() const {
  ArchiveWriter w;
  TagWriter tags(w);
  writeArray(w, tags, constants, "CDSOConstant", [&](const DsoConstant &c) {
    w.string(c.name);
    w.string(c.typeName);
    w.string(c.value);
  });
  writeArray(w, tags, subroutines, "CDSOSubroutine", [&](const DsoSubroutine &s) {
    w.string(s.parameters);
    w.string(s.name);
    w.int32(s.parameterCount);
    w.string(s.signature);
    w.string(s.resultType);
  });
  writeArray(w, tags, types, "CDSOType", [&](const DsoType &t) {
    w.int32(t.reserved);
    w.string(t.name);
  });
  writeArray(w, tags, operators, "CDSOOperator", [&](const DsoOperator &) {});
  writeArray(w, tags, controls, "CDSOControl", [&](const DsoControl &c) {
    w.string(c.description);
    w.string(c.name);
    w.int32(c.readOnly);
    w.string(c.typeName);
  });
  w.string(name);
  w.int32(major);
  w.int32(minor);
  w.int32(patch);
  return w.bytes();
}

bool DsoDescription::deserialize(const std::vector<unsigned char> &bytes) {
  DsoDescription d;
  ArchiveReader r(bytes);
  TagReader tags(r);
  bool ok =
      readArray(r, tags, d.constants, "CDSOConstant",
                [&](DsoConstant &c) { return r.string(&c.name) && r.string(&c.typeName) && r.string(&c.value); }) &&
      readArray(r, tags, d.subroutines, "CDSOSubroutine",
                [&](DsoSubroutine &s) {
                  return r.string(&s.parameters) && r.string(&s.name) && r.int32(&s.parameterCount) &&
                         r.string(&s.signature) && r.string(&s.resultType);
                }) &&
      readArray(r, tags, d.types, "CDSOType",
                [&](DsoType &t) {
                  return r.int32(&t.reserved) && r.string(&t.name);
                }) &&
      readArray(r, tags, d.operators, "CDSOOperator", [&](DsoOperator &) { return true; }) &&
      readArray(r, tags, d.controls, "CDSOControl",
                [&](DsoControl &c) {
                  return r.string(&c.description) && r.string(&c.name) && r.int32(&c.readOnly) &&
                         r.string(&c.typeName);
                }) &&
      r.string(&d.name) && r.int32(&d.major) && r.int32(&d.minor) && r.int32(&d.patch);
  if (!ok) {
    *this = DsoDescription();
    return false;
  }
  *this = std::move(d);
  return true;
}

} // namespace qen
