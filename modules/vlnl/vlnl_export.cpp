/*
 * vlnl's part in the runtime's exportprob. The LP and MPS files that the
 * runtime writes hold the linear constraints of a problem; the rows of
 * stated nlctr constraints are not among them. Rather than leaving them
 * out without a word, the export names each one that is left out, so a
 * file that holds another problem than the model's says so.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "vlnl.h"

namespace {

struct namescan {
    const nlctr *rec;
    std::string name;
};

int name_of_record(TRNMcontext *, void *user, int, void *obj, const char *name)
{
    namescan *ns = (namescan *)user;
    if (obj == ns->rec && name && ns->name.empty())
        ns->name = name;
    return 0;
}

/* The model's name of the constraint, else its row name by position. */
std::string record_name(TRNMcontext *ctx, vlnl_ctx *c, const nlctr *r, int number)
{
    namescan ns{r, std::string()};
    int type = vlnl_ni->vlfindtypecode(ctx, "nlctr");
    if (type >= 0) {
        TRNMscanhandler handler = name_of_record;
        void *user = &ns;
        vlnl_ni->vlscanentities(ctx, 1, &type, nullptr, &handler, &user);
    }
    if (!ns.name.empty())
        return ns.name;
    char buf[192];
    nl_rowname(ctx, c, "_NL", number, r, buf, sizeof buf);
    return buf;
}

void export_ready(TRNMcontext *ctx, void *libctx)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *pb = c ? nl_curprob(ctx, c) : nullptr;
    int number = 0;
    for (nlcell *k = pb ? pb->ctrs : nullptr; k; k = k->next) {
        const nlctr *r = (const nlctr *)k->e;
        if (!r || (r->flags & NF_HIDDEN) || !(r->flags & NF_TYPE) || !r->tree)
            continue;
        number++;
        vlnl_msg(ctx, NLMSG_LEFT_OUT_OF_EXPORT, record_name(ctx, c, r, number).c_str());
    }
}

} // namespace

const TRNMexportext vlnl_exportext = {nullptr, export_ready, nullptr};
