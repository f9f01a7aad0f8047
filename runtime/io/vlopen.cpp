/*
 * Opening streams: the syntax of stream names ("enc:" prefixes, the driver
 * prefix, the driver's argument), the call of the driver's open operation,
 * the conversion stream that wraps a text stream, and the creation of the
 * stream record with its number and its place in the selection chains.
 * Also the two small transfer functions an open installs (the CR LF writer
 * and the one for a missing operation) and the entry through which drivers
 * explain their failures.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"

// Turns a stream name into an open, selected stream record. vlopenfile fills in a default name,
// counts nested opens and calls open_stream, which splits the name, finds the driver and calls its
// open operation. A text stream's handle is then hidden behind a conversion stream by make_text,
// and new_stream records and selects the result. A driver's open may itself change the current
// streams, so open_stream saves both selections before the call and restores them afterwards.
// Failure texts travel through the explain buffer of the stream state, which is cleared once used.
static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

static const char *skip_blanks(const char *p)
{
    while (is_blank(*p))
        p++;
    return p;
}

/* ---- Encoding prefixes ----------------------------------------------------- */

struct encoption {
    const char *word;
    // Bits in clear are removed before those in set are added, so the later of two opposite
    // options wins: "+unix+dos" leaves only VLENC_DOS.
    int set;
    int clear;
};

static const encoption k_options[] = {
    {"unix", VLENC_UNIX, VLENC_DOS},
    {"dos", VLENC_DOS, VLENC_UNIX},
    {"sys", VLENC_DOS | VLENC_BOM, VLENC_UNIX | VLENC_NOBOM},
    {"strict", VLENC_STRICT, 0},
    {"bom", VLENC_BOM, VLENC_NOBOM},
    {"nobom", VLENC_NOBOM, VLENC_BOM},
};

// A caller that wants no message may pass a null msg or a size of 0. Longer texts are cut to size.
static void parse_msg(char *msg, int size, const char *fmt, const char *arg)
{
    if (msg && size > 0)
        snprintf(msg, (size_t)size, vlrttext(fmt), arg);
}

/* The option at p (just after a '+'); null when p starts none of them. */
static const encoption *match_option(const char *p)
{
    for (const encoption &o : k_options) {
        size_t n = strlen(o.word);
        // The word must end at '+' or ',', so "+dosx," matches nothing, and the order of the table
        // does not matter.
        if (strncmp(p, o.word, n) == 0 && (p[n] == '+' || p[n] == ','))
            return &o;
    }
    return nullptr;
}

/* One "enc:" prefix from p (which starts with it). Returns the text after
 * its closing ',' and blanks, or null with the message on an error. */
static const char *parse_one_prefix(const char *p, int *enc, char *msg, int size)
{
    p = skip_blanks(p + 4);
    const char *q = p;
    while (*q && *q != ',' && *q != '+')
        q++;
    if (!*q) {
        parse_msg(msg, size, "missing file name for `enc:' prefix", "");
        return nullptr;
    }
    // An empty name, as in "enc:,f", is valid and gives VLENC_NONE, which make_text later replaces
    // by the default for the direction.
    if (q > p) {
        char name[128];
        size_t n = (size_t)(q - p);
        if (n >= sizeof name)
            n = sizeof name - 1;
        memcpy(name, p, n);
        name[n] = 0;
        int id = TNLSgetencid(name);
        if (id < 0) {
            parse_msg(msg, size, "encoding `%s' not supported", name);
            return nullptr;
        }
        *enc = id & VLENC_IDMASK;
    } else {
        *enc = VLENC_NONE;
    }
    // match_option accepts a word only before '+' or ',', so after each step q is on one of these
    // and the loop ends on the closing ','.
    while (*q == '+') {
        const encoption *o = match_option(q + 1);
        if (!o) {
            parse_msg(msg, size, "unsupported encoding option '%s'", q);
            return nullptr;
        }
        *enc = (*enc & ~o->clear) | o->set;
        q += 1 + strlen(o->word);
    }
    return skip_blanks(q + 1);
}

// Returns 0, or 1 with the message set. The results are written only on success, and either
// pointer may be null. A null name counts as having no prefix and gives a null rest.
int vlparsenc(const char *name, int *enc, const char **rest, char *msg, int size)
{
    int e = VLENC_NONE;
    const char *p = name;
    // Each prefix sets the whole encoding word afresh, so of several prefixes the last one
    // decides, options included.
    while (p && strncmp(p, "enc:", 4) == 0) {
        p = parse_one_prefix(p, &e, msg, size);
        if (!p)
            return 1;
    }
    if (enc)
        *enc = e;
    if (rest)
        *rest = p;
    return 0;
}

// The driver and arg fields point into name, which must outlive them. The driver part is not
// terminated; its length is in driverlen.
int vlsplitname(const char *name, vlstreamname *out, char *msg, int size)
{
    const char *rest;
    if (vlparsenc(name, &out->enc, &rest, msg, size))
        return 1;
    if (!rest)
        rest = "";
    out->driver = rest;
    out->driverlen = 0;
    out->arg = rest;
    // A leading ':' selects the empty driver name and protects later colons: ":a:b" gives the
    // argument "a:b".
    if (rest[0] == ':') {
        out->arg = rest + 1;
        return 0;
    }
    // The search starts at the third character, so "c:/x" is all argument while "tmp:f" gives
    // driverlen 3 and the argument "f". The two tests keep rest + 2 from pointing past the
    // terminator.
    const char *colon = (rest[0] && rest[1]) ? strchr(rest + 2, ':') : nullptr;
    if (colon) {
        out->driverlen = (int)(colon - rest);
        out->arg = colon + 1;
    }
    return 0;
}

/* ---- Explanations ---------------------------------------------------------- */

void vlsetioerrmsg(TRNMcontext *ctx, const char *text)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (!text) {
        st->explain[0] = 0;
        return;
    }
    size_t n = strlen(text);
    if (n < VLEXPLAIN_SIZE) {
        memcpy(st->explain, text, n + 1);
        return;
    }
    // A text that is too long keeps its first VLEXPLAIN_SIZE - 3 bytes; the two dots and the
    // terminator fill the buffer exactly.
    memcpy(st->explain, text, VLEXPLAIN_SIZE - 3);
    memcpy(st->explain + VLEXPLAIN_SIZE - 3, "..", 3);
}

/* ---- Transfer functions ---------------------------------------------------- */

int nullrw(TRNMcontext *, void *, char *, int)
{
    // Installed by open_stream when the driver has no transfer function for the direction, so that
    // a transfer fails instead of calling a null pointer.
    return -1;
}

/* The channel of a conversion stream: the driver's transfer function and
 * handle, called with the exact function type the driver was made with. */
typedef struct vlchanbind {
    vliofct rw;
    void *handle;
} vlchanbind;

static int chan_call(void *ctx, void *bind, void *bytes, int count)
{
    vlchanbind *b = (vlchanbind *)bind;
    return b->rw((TRNMcontext *)ctx, b->handle, (char *)bytes, count);
}

void *vlconvhandle(nlsconv *conv)
{
    vlchanbind *b = (vlchanbind *)TNLSgetfd(conv);
    return b ? b->handle : nullptr;
}

// Does not close the driver's handle but returns it to the caller. The binding is fetched while
// conv still exists and freed only after the close, because chan_call reads it whenever conv
// transfers bytes.
void *vlcloseconv(TRNMcontext *ctx, nlsconv *conv, int *result)
{
    vlchanbind *b = (vlchanbind *)TNLSgetfd(conv);
    void *handle = b ? b->handle : nullptr;
    int r = TNLScloseconv(ctx, conv);
    free(b);
    if (result)
        *result = r;
    return handle;
}

static int conv_read_fct(TRNMcontext *ctx, void *conv, char *buf, int size)
{
    return TNLSconvread(ctx, (nlsconv *)conv, buf, size);
}

static int conv_plain_write(TRNMcontext *ctx, void *conv, char *bytes, int count)
{
    return TNLSconvwrite(ctx, (nlsconv *)conv, bytes, count);
}

/* Copy with CR before every LF not already preceded by CR; prev is the
 * byte before the first one. Returns the length written to out. */
static int add_cr(const char *in, int count, char prev, char *out)
{
    // The output may be twice as long as the input, when every byte is an LF. After 'a', the four
    // bytes "x\n\r\n" become the five bytes "x\r\n\r\n".
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (in[i] == '\n' && prev != '\r')
            out[n++] = '\r';
        out[n++] = in[i];
        prev = in[i];
    }
    return n;
}

// The byte before the data must be readable and writable: it carries the last byte of one call to
// the next call on the same buffer. If one call ends in CR and the next begins with LF, no second
// CR is added.
int conv_write(TRNMcontext *ctx, void *conv, char *bytes, int count)
{
    if (count <= 0)
        return 1;
    char local[2 * VLSTREAM_BUFSIZE + 16];
    // Room for the worst case of add_cr. Up to VLSTREAM_BUFSIZE bytes are handled without the
    // heap.
    size_t need = 2 * (size_t)count + 16;
    char *work = need <= sizeof local ? local : (char *)malloc(need);
    if (!work)
        return -1;
    int n = add_cr(bytes, count, bytes[-1], work);
    bytes[-1] = bytes[count - 1];
    int r = TNLSconvwrite(ctx, (nlsconv *)conv, work, n);
    if (work != local)
        free(work);
    if (r == -1) {
        char text[VLEXPLAIN_SIZE];
        snprintf(text, sizeof text, vlrttext("invalid character at offset %u"),
                 TNLSgetoffset((nlsconv *)conv));
        vlsetioerrmsg(ctx, text);
    }
    return r;
}

/* ---- The open ------------------------------------------------------------------ */

/* What one open is about: direction, messages and operation codes. */
struct openkind {
    int output;
    int msgcode;  /* 27 writing, 28 reading */
    int transfer; /* 3 or 4 */
    // Looked up only to accept a driver that lacks the transfer function when the open asks for
    // VLF_INIT.
    int initop;   /* 5 or 6 */
};

static openkind kind_of(int mode)
{
    openkind k;
    k.output = (mode & VLF_OUTPUT) != 0;
    k.msgcode = k.output ? VLE_OPEN_WRITE : VLE_OPEN_READ;
    k.transfer = k.output ? VLDRV_WRITE : VLDRV_READ;
    k.initop = k.output ? VLDRV_INITTO : VLDRV_INITFROM;
    return k;
}

static int quiet(int mode)
{
    return (mode & (VLF_SILENT | VLF_QUIET)) != 0;
}

// The argument why may point into the explain buffer, so the buffer is cleared only after vlerror
// has used it.
static void report_open(TRNMcontext *ctx, const openkind &k, const char *name,
                        const char *why)
{
    vlerror(ctx, k.msgcode, name, why);
    vlclearexplain(vlgetstreamstate(ctx));
}

// On success open_stream holds the driver and must either release it or store it in the new
// stream.
static vldrvent *find_driver(TRNMcontext *ctx, const vlstreamname &sn, int mode)
{
    char local[256];
    int n = sn.driverlen;
    char *name = n < (int)sizeof local ? local : (char *)malloc((size_t)n + 1);
    if (!name)
        return nullptr;
    memcpy(name, sn.driver, (size_t)n);
    name[n] = 0;
    vldrvent *drv = vlfinddrv(ctx, name);
    if (!drv && !quiet(mode))
        vlerror(ctx, VLE_NO_DRIVER, name);
    if (name != local)
        free(name);
    return drv;
}

/* The text of the stream's name: a static default name as it is, a word of
 * the model's dictionary, or an own copy (mode bit 0x4000). Default names
 * of a state that are copies are copied again, so that no stream shares a
 * text that may be given back while the stream lives. */
static const char *keep_name(TRNMcontext *ctx, const char *name, int *mode)
{
    // These are compared as pointers, so a caller's own text with the same characters is still
    // looked up or copied.
    if (name == vlsysfd0 || name == vlsysfd1 || name == vlsysfd2)
        return name;
    const vlstreamhost *h = vlgetstreamhost();
    if (ctx && h && h->ctxmodel && h->word) {
        TRNMmodel *m = h->ctxmodel(ctx);
        const char *w = m ? h->word(m, name, 0) : nullptr;
        if (w)
            return w;
    }
    // The length plus its terminator, rounded up to a multiple of 4 and at least 8: 5 characters
    // take 8 bytes, 8 characters take 12.
    int size = ((int)strlen(name) + 4) & ~3;
    if (size < 8)
        size = 8;
    char *copy = (char *)vlstreamalloc(ctx, size);
    strcpy(copy, name);
    *mode |= VLF_OWNNAME;
    return copy;
}

// One above the highest open number, and at least 3. With 3 and 7 open the next is 8; once 7 is
// closed it is 4 again.
static int next_number(const vlstreamstate *st)
{
    int n = 3;
    for (const vlstream *x = st->openlist; x; x = x->nextopen)
        if (x->number >= n)
            n = x->number + 1;
    return n;
}

// Inserts s directly behind prev, before any stream that already follows it. Without prev, s
// starts a chain of its own.
static void link_after(vlstream *s, vlstream *prev)
{
    s->prevsel = prev;
    if (!prev)
        return;
    s->nextsel = prev->nextsel;
    if (prev->nextsel)
        prev->nextsel->prevsel = s;
    prev->nextsel = s;
}

/* Wrap a text stream's driver handle in a conversion stream. Returns 0, or
 * -1 when the text encoder cannot be opened. */
static int make_text(const openkind &k, vliofct rw, int *mode, int *enc,
                     void **handle, vliofct *xfer)
{
    int e = *enc;
    // The mask keeps the option bits out of the comparison, and the cast gives a negative 16-bit
    // id its sign back.
    int id = (int16_t)(e & VLENC_IDMASK);
    if (id == VLENC_NONE)
        id = k.output ? TNLS_ENC_RAW : TNLS_ENC_UTF8;
    // Appended data does not start the file, so a byte order mark there would land in the middle
    // of the text.
    if (*mode & VLF_APPEND)
        e = (e | VLENC_NOBOM) & ~VLENC_BOM;
    // The driver's open receives the encoding word and can change it, so both bits may be set
    // here; VLENC_UNIX then wins.
    if ((e & VLENC_UNIX) && (e & VLENC_DOS))
        e &= ~VLENC_DOS;
    *enc = e;
    // With nothing to transfer there is nothing to convert: the stream becomes binary and keeps
    // the driver's own handle.
    if (!rw) {
        *mode |= VLF_BINARY;
        return 0;
    }
    int flags = (k.output ? TNLS_CONV_WRITE : 0) +
                ((e & VLENC_STRICT) ? TNLS_CONV_STRICT : 0) +
                ((e & VLENC_BOM) ? TNLS_CONV_UTF8BOM
                                 : (e & VLENC_NOBOM) ? TNLS_CONV_NOBOM : 0);
    vlchanbind *bind = (vlchanbind *)malloc(sizeof *bind);
    if (!bind)
        return -1;
    bind->rw = rw;
    bind->handle = *handle;
    nlsconv *conv = TNLSopenconv(id, flags, chan_call, bind);
    if (!conv) {
        // The handle is still the driver's own at this point, so open_stream can pass it to the
        // driver's close operation.
        free(bind);
        return -1;
    }
    *handle = conv;
    if (!k.output)
        *xfer = conv_read_fct;
    else
        *xfer = (e & VLENC_DOS) ? conv_write : conv_plain_write;
    return 0;
}

static vlstream *new_stream(TRNMcontext *ctx, vlstreamstate *st, const openkind &k,
                            const char *name, int mode, void *handle,
                            vldrvent *drv, vliofct xfer, vlstream *nin,
                            vlstream *nout, vlstream *drvin, vlstream *drvout)
{
    // Must come before the mode is stored, since keep_name may add VLF_OWNNAME to it.
    const char *kept = keep_name(ctx, name, &mode);
    vlstream *s = (vlstream *)vlstreamalloc(ctx, (int)sizeof(vlstream));
    memset(s, 0, sizeof *s);
    s->number = next_number(st);
    s->mode = mode & ~VLF_FAILED;
    s->name = kept;
    s->handle = handle;
    s->driver = drv;
    s->rw = xfer;
    // A text stream's handle is normally the conversion stream, which the driver's skip function
    // could not use.
    if (!k.output && (mode & VLF_BINARY))
        s->skip = (vldrv_skipfct)vlgetdrvfct(drv, VLDRV_SKIP);
    s->line = 1;
    s->column = k.output ? 1 : 0;
    s->buffer[0] = 1;
    s->drvin = drvin;
    s->drvout = drvout;
    s->nextopen = st->openlist;
    st->openlist = s;
    link_after(s, k.output ? nout : nin);
    if (k.output)
        st->curout = s;
    else
        st->curin = s;
    // A nesting of 1 means the open was not made from inside another open; is_default relies on
    // this mark.
    if (st->nesting == 1)
        s->mode |= VLF_USER;
    return s;
}

vlstream *open_stream(TRNMcontext *ctx, int mode, const char *name)
{
    openkind k = kind_of(mode);
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (!name)
        name = "";
    vlstreamname sn;
    if (vlsplitname(name, &sn, st->explain, VLEXPLAIN_SIZE)) {
        if (!quiet(mode))
            report_open(ctx, k, name, st->explain);
        vlclearexplain(st);
        return nullptr;
    }
    vldrvent *drv = find_driver(ctx, sn, mode);
    if (!drv)
        return nullptr;
    vldrv_openfct open = (vldrv_openfct)vlgetdrvfct(drv, VLDRV_OPEN);
    vliofct rw = (vliofct)vlgetdrvfct(drv, k.transfer);
    // A driver needs an open operation and the transfer function for the direction; the latter may
    // be missing only for a VLF_INIT open whose init operation exists.
    if (!open || (!rw && !((mode & VLF_INIT) && vlgetdrvfct(drv, k.initop)))) {
        if (!quiet(mode))
            report_open(ctx, k, name, vlrttext("open mode not supported by driver"));
        vlreleasedrv(drv);
        return nullptr;
    }
    vlstream *nin = st->curin, *nout = st->curout;
    vlclearexplain(st);
    // The driver works on copies of the mode and encoding and may change them; the report of a
    // failed open already follows its changed mode.
    int m2 = mode, enc = sn.enc;
    void *handle = open(ctx, &m2, sn.arg, &enc);
    if (!handle) {
        if (!quiet(m2))
            report_open(ctx, k, name, vlexplanation(st));
        vlclearexplain(st);
        st->curin = nin;
        st->curout = nout;
        vlreleasedrv(drv);
        return nullptr;
    }
    // The direction is taken from the caller again, whatever the driver did to that bit.
    int m3 = (m2 & ~VLF_OUTPUT) | (mode & VLF_OUTPUT);
    vliofct xfer = rw ? rw : nullrw;
    int ok = 1;
    if (!(m3 & VLF_BINARY) && make_text(k, rw, &m3, &enc, &handle, &xfer) != 0) {
        // No stream record exists yet, so the driver's handle has to be closed here.
        vldrv_closefct close = (vldrv_closefct)vlgetdrvfct(drv, VLDRV_CLOSE);
        if (close)
            close(ctx, handle, m3);
        if (!quiet(m3))
            report_open(ctx, k, name, vlrttext("text encoder cannot be open"));
        ok = 0;
    }
    // Streams that the driver's open left selected are kept in the new record; null means it left
    // the selection unchanged.
    vlstream *drvin = st->curin != nin ? st->curin : nullptr;
    vlstream *drvout = st->curout != nout ? st->curout : nullptr;
    st->curin = nin;
    st->curout = nout;
    if (!ok) {
        vlreleasedrv(drv);
        return nullptr;
    }
    return new_stream(ctx, st, k, name, m3, handle, drv, xfer, nin, nout, drvin,
                      drvout);
}

/* ---- vlopenfile ---------------------------------------------------------------- */

static const char *or_default(const char *name, const char *def, const char *stat)
{
    if (name && *name)
        return name;
    // Returns the chosen pointer itself, since is_default recognises a default name by its
    // address.
    return def ? def : stat;
}

static vlstream *open_error(TRNMcontext *ctx, vlstreamstate *st, int mode,
                            const char *name)
{
    vlstream *saveout = st->curout;
    // open_stream links a new output stream behind curout, so the error stream stands in for it
    // during the open and the new one joins the error chain.
    st->curout = st->curerr;
    name = or_default(name, st->deferrname, vlsysfd2);
    vlstream *s = open_stream(ctx, mode | VLF_LINEFLUSH, name);
    if (s) {
        s->mode |= VLF_SILENT | VLF_ERROR;
        st->curerr = s;
    }
    st->curout = saveout;
    return s;
}

static int is_default(const vlstream *s, const char *name, const char *def)
{
    // True only for the first stream of its chain, opened from outside any other open under the
    // default name itself.
    return s && name == def && !s->prevsel && (s->mode & VLF_USER);
}

int vlopenfile(TRNMcontext *ctx, int mode, const char *name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    // Only the process-wide state is shared, so only it needs the lock. Every path from here must
    // reach the unlock at the end.
    int locked = st == &vlprocstreams;
    if (locked)
        vl_dblock();
    if (mode & VLF_OUTPUT)
        mode |= VLF_WRITE;
    vlstream *s = nullptr;
    // Bounds the recursion of drivers whose open operation opens further streams.
    if (st->nesting >= VLMAX_NESTING) {
        vlerror(ctx, VLE_TOO_MANY_FILES);
    } else {
        st->nesting++;
        if (!(mode & VLF_OUTPUT)) {
            name = or_default(name, st->definname, vlsysfd0);
            s = open_stream(ctx, mode, name);
            // Replaces the number from next_number. A second default input has a predecessor in
            // the chain and keeps its number of 3 or more.
            if (is_default(s, name, st->definname ? st->definname : vlsysfd0))
                s->number = 0;
        } else if ((mode & VLF_ERROR) && st->nesting == 1) {
            // Only an outermost open can replace the error stream; a nested one with VLF_ERROR is
            // handled as ordinary output.
            s = open_error(ctx, st, mode, name);
        } else {
            // The state's default output mode applies only when the caller gave no name.
            if (!name || !*name)
                mode |= st->defoutmode;
            name = or_default(name, st->defoutname, vlsysfd1);
            s = open_stream(ctx, mode, name);
            if (is_default(s, name, st->defoutname ? st->defoutname : vlsysfd1))
                s->number = 1;
        }
        st->nesting--;
    }
    int r = s ? s->number : -1;
    if (locked)
        vl_dbunlock();
    return r;
}
