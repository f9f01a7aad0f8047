/*
 * Backs the callbacks of a slpf_host with plain vectors and one string, so that formulas can be
 * parsed and evaluated without a real problem. The constructor stores the object's own address as
 * the context, and the callbacks turn that pointer back into the test_host whose containers they
 * read or extend. Columns and user functions are numbered from 1 by their position, which leaves 0
 * free for "not found". Strings are known by their offset in the store.
 */
#include "test_host.h"

#include <cstring>
#include <strings.h>

using namespace slpf;

static test_host *self(void *c) { return static_cast<test_host *>(c); }

static const struct { const char *name; int n; } kIntl[] = {
    {"LOG", 13}, {"LOG10", 14}, {"LN", 15}, {"EXP", 16}, {"ABS", 17},
    {"SQRT", 18}, {"SIN", 27}, {"COS", 28}, {"TAN", 29}, {"ARCSIN", 30},
    {"ARCCOS", 31}, {"ARCTAN", 32}, {"SIGN", 46}, {"MAX", 40}};

// Kinds 11 and 111 search the same user function list, the first with exact case and the second
// without. Kind 12 ignores case, so "sin" gives 27, and kind 4 wants the exact column name. Other
// kinds give 0.
static int find(void *c, int kind, const char *name) {
  test_host *t = self(c);
  if (kind == 12) {
    for (auto &f : kIntl)
      if (!strcasecmp(f.name, name)) return f.n;
    return 0;
  }
  if (kind == 11 || kind == 111) {
    for (size_t i = 0; i < t->ufuncs.size(); ++i)
      if (kind == 11 ? t->ufuncs[i] == name : !strcasecmp(t->ufuncs[i].c_str(), name))
        return (int)i + 1;
    return 0;
  }
  if (kind == 4) {
    for (size_t i = 0; i < t->columns.size(); ++i)
      if (t->columns[i] == name) return (int)i + 1;
  }
  return 0;
}

static int column_name(void *c, int n, char *buf, size_t size) {
  test_host *t = self(c);
  if (n < 1 || n > (int)t->columns.size()) return 1;
  snprintf(buf, size, "%s", t->columns[n - 1].c_str());
  return 0;
}

static const char *object_name(void *c, int type, int n) {
  test_host *t = self(c);
  if (type == TSLP_TOKEN_USERFUNC && n >= 1 && n <= (int)t->ufuncs.size())
    return t->ufuncs[n - 1].c_str();
  if (type == TSLP_TOKEN_INTLFUNC)
    for (auto &f : kIntl)
      if (f.n == n) return f.name;
  return nullptr;
}

// The pointer leads into the store itself, so it holds only until the next string_add, which may
// move the buffer.
static const char *string_at(void *c, int off) {
  test_host *t = self(c);
  return off >= 0 && off < (int)t->strings.size() ? t->strings.c_str() + off : nullptr;
}

// The old size is the offset of the new text. The store starts with a single NUL, so the first
// text added lands at 1 and offset 0 reads as an empty string.
static int string_add(void *c, const char *text) {
  test_host *t = self(c);
  int off = (int)t->strings.size();
  t->strings += text;
  t->strings.push_back('\0');
  return off;
}

static double column_value(void *c, int n) {
  test_host *t = self(c);
  return n >= 1 && n <= (int)t->values.size() ? t->values[n - 1] : 0;
}

static int column_fixed(void *c, int n) {
  test_host *t = self(c);
  return n >= 1 && n <= (int)t->fixed.size() ? t->fixed[n - 1] : 0;
}

static void message(void *c, int code, const char *text) {
  self(c)->messages.push_back({code, text});
}

// No call_function is set here; a test that evaluates calls through the host installs its own.
test_host::test_host() {
  h.ctx = this;
  h.find = find;
  h.column_name = column_name;
  h.object_name = object_name;
  h.string_at = string_at;
  h.string_add = string_add;
  h.column_value = column_value;
  h.column_fixed = column_fixed;
  h.message = message;
}

// The three vectors grow together, since the callbacks use n - 1 as the index into each. In a
// fresh host a new name becomes column 4, with value 0 and not fixed.
int test_host::column(const std::string &name) {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return (int)i + 1;
  columns.push_back(name);
  values.push_back(0);
  fixed.push_back(0);
  return (int)columns.size();
}

bool test_host::has_message(int code) const {
  for (auto &m : messages)
    if (m.first == code) return true;
  return false;
}
