/*
 * Compiled packages as the compiler reads them for `uses': the file
 * NAME.bim on the module path, checked to be a package (file type 1 in
 * its header), loaded through the runtime's loader (so that coded, masked
 * or signed files read as the runtime reads them) and asked for its table
 * "!pkgsrc": the sources the package was compiled from, which the model
 * that uses it compiles together with its own.
 */
#include <stdio.h>
#include <string.h>

#include "modsig.h"
#include "trnm_rt.h"
#include "vlbimfmt.h"
#include "vlloader.h"
#include "vlmem.h"
#include "vlmodel.h"

/* Header word 1 of a BIM file in either byte order; 0 when unreadable. */
static int header_type(const std::string &path, uint32_t *word1)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    uint32_t w[2] = {0, 0};
    size_t n = fread(w, 4, 2, f);
    fclose(f);
    if (n != 2)
        return 0;
    if (w[0] == __builtin_bswap32(BIM_MAGIC))
        w[1] = __builtin_bswap32(w[1]);
    else if (w[0] != BIM_MAGIC)
        return 0;
    *word1 = w[1];
    return 1;
}

static int pkg_fail(int code, std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return code;
}

/* The name/text pairs of "!pkgsrc". */
static int read_sources(TRNMmodel *m, vms_package *out)
{
    const vltablepair *t = vlload_table(m, "!pkgsrc");
    if (!t || !t->addr || t->size < 8 || (t->size & 7))
        return 0;
    for (uint32_t k = 0; k + 8 <= t->size; k += 8) {
        const char *name = (const char *)vlrefget((const char *)t->addr + k);
        const char *text = (const char *)vlrefget((const char *)t->addr + k + 4);
        out->files.push_back({name ? name : "", text ? text : ""});
    }
    return 1;
}

int vms_load_package(const char *name, vms_package *out, std::string *error)
{
    *out = vms_package();
    out->name = name ? name : "";
    std::string q = "`" + out->name + "'";
    if (TRNMinit() != 0)
        return pkg_fail(VMS_ERUNTIME, error, "The runtime cannot be started");
    out->path = vms_path_file(name, ".bim");
    uint32_t word1 = 0;
    int rc = VMS_OK;
    if (out->path.empty())
        rc = pkg_fail(VMS_ENOTFOUND, error, "Package " + q + " not found");
    else if (!header_type(out->path, &word1) || (word1 & 0xC0000000u) != BIM_FILETYPE_PACKAGE)
        rc = pkg_fail(VMS_ELOAD, error, "`" + out->path + "' is not a package");
    if (rc != VMS_OK) {
        TRNMfinish();
        return rc;
    }
    out->version = word1;
    TRNMmodel *m = TRNMloadmod(out->path.c_str(), "*");
    if (!m)
        rc = pkg_fail(VMS_ELOAD, error, "Package " + q + " cannot be loaded");
    else if (!read_sources(m, out))
        rc = pkg_fail(VMS_EDESC, error, "Package " + q + " carries no sources");
    if (m)
        TRNMunloadmod(m);
    TRNMfinish();
    return rc;
}
