/*
 * Entry point of the code generator (placeholder until the generator
 * lands): refuses every unit.
 */
#include "vcgen.h"

int vc_generate(const vf_unit *u, const vc_genopts *o, vf_diag *d, bimwriter **out,
                std::string *info)
{
    (void)u, (void)o, (void)d, (void)info;
    *out = nullptr;
    return 2;
}
