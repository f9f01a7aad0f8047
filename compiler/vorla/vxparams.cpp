/*
 * Checking a run's NAME=value settings against the loaded model before it
 * runs: the `vorla` command's settings and the IDE's run parameters. The
 * runtime reads a parameter's value leniently (the leading number, 0
 * without one) and ignores names the model does not declare; on the
 * command line and in the IDE both are typing errors the user must hear
 * of. A name must be one of the model's parameters (or the run's working
 * directory setting "workdir"); a value must read as the parameter's type
 * as a whole: a decimal integer in 32 bits, a decimal real, or true/false.
 * Module settings (names holding a dot) are left to the runtime, which
 * reports the unknown ones itself.
 */
#include "vxparams.h"

#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "vlbimfmt.h"
#include "vlintrospect.h"

static int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* The value without the blanks around it. */
static std::string trimmed(const char *v)
{
    const char *b = v, *e = v + strlen(v);
    while (b < e && is_blank(*b))
        b++;
    while (e > b && is_blank(e[-1]))
        e--;
    return std::string(b, (size_t)(e - b));
}

static int reads_as_integer(const std::string &t)
{
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i >= t.size())
        return 0;
    for (size_t k = i; k < t.size(); k++)
        if (t[k] < '0' || t[k] > '9')
            return 0;
    errno = 0;
    long long v = strtoll(t.c_str(), nullptr, 10);
    return errno == 0 && v >= -2147483648LL && v <= 2147483647LL;
}

static locale_t c_numeric(void)
{
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    return loc;
}

/* A decimal real, or inf/nan as the runtime reads them; hexadecimal forms
 * are not decimal numbers. */
static int reads_as_real(const std::string &t)
{
    if (t.empty() || t.find_first_of("xX") != std::string::npos)
        return 0;
    char *end = nullptr;
    strtod_l(t.c_str(), &end, c_numeric());
    return end && end != t.c_str() && *end == '\0';
}

static int reads_as_boolean(const std::string &t)
{
    return t == "true" || t == "false" || t == "TRUE" || t == "FALSE";
}

static const char *type_word(int code)
{
    switch (code) {
    case BIMT_INTEGER: return "an integer";
    case BIMT_REAL: return "a real";
    case BIMT_BOOLEAN: return "a boolean (true or false)";
    default: return "a value of its type";
    }
}

static int is_parameter(TRNMmodel *m, const std::string &name)
{
    int index = 0;
    while (const char *p = TRNMgetnextparam(m, &index))
        if (name == p)
            return 1;
    return 0;
}

/* 1 when the value reads as the parameter's type (or the type is not
 * known: a model without public names). */
static int value_fits(TRNMmodel *m, const std::string &name, const char *value, int *code)
{
    *code = TRNMfindident(m, name.c_str(), nullptr) & BIMT_CODEMASK;
    std::string t = trimmed(value);
    switch (*code) {
    case BIMT_INTEGER: return reads_as_integer(t);
    case BIMT_REAL: return reads_as_real(t);
    case BIMT_BOOLEAN: return reads_as_boolean(t);
    default: return 1;
    }
}

std::string vx_value_problem(TRNMmodel *m, const std::string &name, const std::string &value)
{
    int code = 0;
    if (name.find('.') != std::string::npos || !is_parameter(m, name) ||
        value_fits(m, name, value.c_str(), &code))
        return "";
    return "the value `" + value + "' of parameter `" + name + "' is not " + type_word(code);
}

std::string vx_setting_problem(TRNMmodel *m, const std::string &name, const std::string &value)
{
    if (name.find('.') != std::string::npos || name == "workdir")
        return "";
    if (!is_parameter(m, name))
        return "`" + name + "' is not a parameter of the model";
    return vx_value_problem(m, name, value);
}

int vx_check_params(TRNMmodel *m, const std::vector<const char *> &params)
{
    int bad = 0;
    for (const char *p : params) {
        const char *eq = strchr(p, '=');
        std::string problem = vx_setting_problem(m, std::string(p, (size_t)(eq - p)), eq + 1);
        if (!problem.empty()) {
            fprintf(stderr, "vorla: %s\n", problem.c_str());
            bad = 1;
        }
    }
    return bad;
}
