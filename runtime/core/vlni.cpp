/*
 * The native-interface table: the constant table of 133 function addresses
 * that every module receives in its init entry and through which it reaches
 * the runtime. The slot order is part of the module interface and never
 * changes (new entries are appended). Slots 40, 41, 96 and 130 are empty and
 * hold the filler that stops the process.
 */
#include <mutex>
#include <stdlib.h>
#include <limits.h>
#include <string.h>

#include "vlhash.h"
#include "trnm_ni.h"
#include "vlbind.h"
#include "vlbiserv.h"
#include "vldrivers.h"
#include "vldso.h"
#include "vlextobj.h"
#include "vlintrospect.h"
#include "vlmem.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vlstream.h"
#include "vlrecord.h"
#include "vltypes.h"
#include "vlarray.h"
#include "vllinexp.h"
#include "vlmatrix.h"
#include "vlentity.h"
#include "vlopcodes.h"
#include "vltemps.h"

/* The stream bits that modules name through trnm_ni.h. */
static_assert(TRNM_F_OUTPUT == VLF_WRITE && TRNM_F_APPEND == VLF_APPEND &&
                  TRNM_F_WHOLE == VLF_REPLACE && TRNM_F_DISCARD == VLF_DISCARD,
              "stream bits of the native interface");

/* ---- Filler ------------------------------------------------------------- */

static void vlnonifct(void)
{
    vlerror(nullptr, VLE_INTERNAL, "module", "trying to call a non-existent NI routine");
}

/* ---- Service functions of the table ------------------------------------- */

static int ni_callproc(TRNMcontext *ctx, TRNMproc proc, void *cells)
{
    return vlcallproc(ctx, (htentry *)proc, (vlcell *)cells);
}

/* The number of the current stream of a direction; the mode is dropped. */
static int vlgetstreaminfo_va(TRNMcontext *ctx, int flags)
{
    int mode = flags;
    return vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
}

static int vltime(TRNMcontext *, int *days, int *millis, int local)
{
    return TRNMtime(days, millis, local);
}

/* Interning for modules: a function that keeps no text (VLCTX_KEEPSNOTEXT
 * set for its call) gets temporaries, every other caller ordinary strings
 * that last until the end of the run. */
static const char *ni_dictword(TRNMcontext *ctx, const char *text)
{
    size_t n = text ? strlen(text) : 0;
    if (ctx && (ctx->flags & VLCTX_KEEPSNOTEXT) && n <= INT_MAX)
        return vltempstring(ctx, text, (int)n);
    return vldictword(ctx, text);
}

static const char *ni_dictstring(TRNMcontext *ctx, const char *text, int length)
{
    if (ctx && (ctx->flags & VLCTX_KEEPSNOTEXT))
        return vltempstring(ctx, text, length);
    return vldictstring(ctx, text, length);
}

static TRNMcontext *vlgetrunctx(TRNMmodel *model)
{
    return model ? model->running : nullptr;
}

/* ---- Objects of module types ------------------------------------------ */

/* The objects that modules make for their types: one recycling manager for
 * the process, so that they lie in the arena (the runtime keeps them in
 * 4-byte slots), under a mutex since modules make and drop objects on
 * threads of their own (jobs running models side by side). */
static std::mutex ni_objlock;
static meman ni_objmem;
static bool ni_objready;

#define NI_OBJBLKSIZE (64 * 1024)

/* Sizes are rounded up to whole 8-byte words: every object is 8-byte
 * aligned, and the free call finds the size class of the allocation. */
static uint32_t ni_objsize(size_t size)
{
    if (size > UINT32_MAX - 64) {
        vlerror(nullptr, VLE_NOMEM);
        abort(); /* not reached: the message is fatal */
    }
    size_t s = size < 8 ? 8 : (size + 7) & ~(size_t)7;
    return (uint32_t)s;
}

static void *vlallocobj(TRNMcontext *, size_t size)
{
    uint32_t s = ni_objsize(size);
    std::lock_guard<std::mutex> hold(ni_objlock);
    if (!ni_objready) {
        vlinitmeman(&ni_objmem, NI_OBJBLKSIZE, VLMEM_RECYCLING_ALIGNED);
        ni_objready = true;
    }
    return vlallocmem(&ni_objmem, s, 1);
}

static void vlfreeobj(TRNMcontext *, void *obj, size_t size)
{
    if (!obj)
        return;
    uint32_t s = ni_objsize(size);
    std::lock_guard<std::mutex> hold(ni_objlock);
    if (ni_objready)
        vlrecyclemem(&ni_objmem, obj, s);
}

/* ---- The table ---------------------------------------------------------- */

static const TRNMnitable vlnitable = {
    .vlgetctrlpar = vlgetctrlpar,
    .vlcallproc = ni_callproc,
    .vlcallfct = vlcallfct,
    .vlstoprun = vlstoprun,
    .TRNMgetsetsize = TRNMgetsetsize,
    .TRNMgetsettype = TRNMgetsettype,
    .TRNMgetfirstsetndx = TRNMgetfirstsetndx,
    .TRNMgetlastsetndx = TRNMgetlastsetndx,
    .vlclearset = vlclearset,
    .vlgetsetpos = vlgetsetpos,
    .vlsetcontains = vlsetcontains,
    .vlsetaddelt = vlsetaddelt,
    .TRNMgetarrval = TRNMgetarrval,
    .TRNMgetarrsets = TRNMgetarrsets,
    .TRNMgetarrdim = TRNMgetarrdim,
    .TRNMgetarrtype = TRNMgetarrtype,
    .TRNMgetarrsize = TRNMgetarrsize,
    .TRNMgetfirstarrentry = TRNMgetfirstarrentry,
    .TRNMgetfirstarrtruentry = TRNMgetfirstarrtruentry,
    .TRNMgetlastarrentry = TRNMgetlastarrentry,
    .TRNMgetnextarrentry = TRNMgetnextarrentry,
    .TRNMgetnextarrtruentry = TRNMgetnextarrtruentry,
    .TRNMchkarrind = TRNMchkarrind,
    .TRNMcmpindices = TRNMcmpindices,
    .vlsetarrval = vlsetarrval,
    .vlsetarrint = vlsetarrint,
    .vlsetarrreal = vlsetarrreal,
    .vlsetarrstr = vlsetarrstr,
    .vlsetarrbool = vlsetarrbool,
    .vlgetprobflags = vlgetprobflags,
    .vlgetobjval = vlgetobjval,
    .vlgetvsol = vlgetvsol,
    .vlgetcsol = vlgetcsol,
    .vlgetrcost = vlgetrcost,
    .vlgetdual = vlgetdual,
    .vlgetslack = vlgetslack,
    .vlgetact = vlgetact,
    .vlgetctrtype = vlgetctrtype,
    .vlnextctrterm = vlnextctrterm,
    .vlsethidden = vlsethidden,
    .vlnonifct40 = vlnonifct,
    .vlnonifct41 = vlnonifct,
    .vlexportprob = vlexportprob,
    .vlgettypeprop = vlgettypeprop,
    .vlopenfile = vlopenfile,
    .vlclosefile = vlclosefile,
    .vlselect_file = vlselect_file,
    .vlgetstreaminfo_va = vlgetstreaminfo_va,
    .vlfeof = vlfeof,
    .vlprintf = vlprintf,
    .vlfgets = vlfgets,
    .vlwrite_flush = vlwrite_flush,
    .vlfindident = vlfindident,
    .vlgetnextident = vlgetnextident,
    .vlopendso_locked = vlopendso_locked,
    .TRNMgetprocinfo = TRNMgetprocinfo,
    .TRNMgetnextproc = TRNMgetnextproc,
    .vldictword = ni_dictword,
    .TRNMgetlocaledir = TRNMgetlocaledir,
    .vlnormfname = vlnormfname,
    .vlsetident = vlsetident,
    .TRNMfinddso = TRNMfinddso,
    .vlclosedso_locked = vlclosedso_locked,
    .vlgetdsoctx = vlgetdsoctx,
    .vlgetdsoparam = vlgetdsoparam,
    .vlrandom = vlrandom,
    .TRNMgetversions = TRNMgetversions,
    .dispmsg = vldispmsg_locked,
    .vlgetelsetval = vlgetelsetval,
    .vlgetstreaminfo = vlgetstreaminfo,
    .vlread_bytes = vlread_bytes,
    .vlwrite_bytes = vlwrite_bytes,
    .vlfremove = vlfremove,
    .vlfcopy = vlfcopy,
    .vlfmove = vlfmove,
    .vlchkinterrupt = vlchkinterrupt,
    .vlgetrunctx = vlgetrunctx,
    .vlsetposindex_on = vlsetposindex_on,
    .vlsetposindex_off = vlsetposindex_off,
    .vlnewobj = vlnewobj,
    .vldelobj = vldelobj,
    .TRNMgetdsoprop = TRNMgetdsoprop,
    .TRNMgetlistsize = TRNMgetlistsize,
    .TRNMgetlisttype = TRNMgetlisttype,
    .TRNMgetnextlistelt = TRNMgetnextlistelt,
    .TRNMgetprevlistelt = TRNMgetprevlistelt,
    .vllistappend = vllistappend,
    .vllistprepend = vllistprepend,
    .vllistclear = vllistclear,
    .vlgetnextfield = vlgetnextfield,
    .vlgetfieldval = vlgetfieldval,
    .vlsetfieldval = vlsetfieldval,
    .TRNMdate2jdn = TRNMdate2jdn,
    .TRNMjdn2date = TRNMjdn2date,
    .vltime = vltime,
    .vltypetostr = vltypetostr,
    .vlnonifct96 = vlnonifct,
    .vltypecopy = vltypecopy,
    .vlfindtypecode = vlfindtypecode,
    .vltypefromstr = vltypefromstr,
    .vlgetvarcol = vlgetvarcol,
    .vlgetctrrow = vlgetctrrow,
    .vlgetnextpbcomp = vlgetnextpbcomp,
    .vlfinalizeset = vlfinalizeset,
    .vlarrsetaccess = vlarrsetaccess_ni,
    .vlarrfinalize = vlarrfinalize_ni,
    .vlpathcheck = vlpathcheck,
    .vlgetnextparam = vlgetnextparam,
    .vlskip_bytes = vlskip_bytes,
    .vlnewarray = vlnewarray,
    .vlsetioerrmsg = vlsetioerrmsg,
    .vlgetlocation = vlgetlocation,
    .vlscanentities = vlscanentities,
    .vlhmnewctx = vlhmnewctx,
    .vlhmdelctx = vlhmdelctx,
    .vlhmsetctx = vlhmsetctx,
    .vlhmgetctx = vlhmgetctx,
    .vlhmdumpctx = vlhmdumpctx,
    .vlparsenc = vlparsenc,
    .vlsetenc = vlsetenc,
    .vlfgetsl = vlfgetsl,
    .vldictstring = ni_dictstring,
    .vlgetmodprop = vlgetmodprop,
    .vlgetenc = vlgetenc,
    .vlfindfctcode = vlfindfctcode,
    .vlfmtprint = vlfmtprint,
    .vlfmtreal = vlfmtreal,
    .vlhmfindctx = vlhmfindctx,
    .vlfindattrdesc = vlfindattrdesc,
    .vlgetattr = vlgetattr,
    .vlnonifct130 = vlnonifct,
    .vlallocobj = vlallocobj,
    .vlfreeobj = vlfreeobj,
};

const TRNMnitable *vlgetnifct(void)
{
    return &vlnitable;
}
