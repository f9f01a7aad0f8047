/*
 * The model's type table: every type a model names beyond the basic ones
 * (records, module types, problem types) takes a slot, and its type code
 * is 10 + the slot. At the end of the compile the table becomes "!libtyp"
 * (a module's type, or a slot the model defines) and one type-definition
 * entry per model-defined slot.
 */
#include "vcint.h"

int vc_typetab_problem(vcgen *g, const std::vector<uint32_t> &components)
{
    (void)g;
    (void)components;
    return -1;
}

void vc_typetab_finish(vcgen *g)
{
    (void)g;
}
