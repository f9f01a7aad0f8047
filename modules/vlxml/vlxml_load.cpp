/*
 * `load`: replaces a document's contents with a file parsed by Expat. The
 * stream is read as bytes and the parser finds the encoding itself (byte-
 * order mark, UTF-16 without one, the declaration); a declared encoding
 * it does not know is decoded through the text library's code pages. A
 * stream name with the "enc:"
 * prefix keeps the encoding it names, and the parser is told UTF-8.
 * Elements nest at most VLXML_MAX_DEPTH deep, as JSON containers do.
 * Entity references stay references (data nodes); when the document
 * declares internal entities, a second parser that expands them checks
 * their replacement texts, so that a malformed one fails the load.
 */
#include <string.h>
#include <strings.h>

#include "vlxml_build.h"

/* An element nested deeper than VLXML_MAX_DEPTH stops the load (the
 * document keeps what was built above it), as in JSON. */
static void XMLCALL on_start(void *u, const XML_Char *name, const XML_Char **atts)
{
    xmlbuilder *b = (xmlbuilder *)u;
    if (b->top >= VLXML_MAX_DEPTH) { /* top 0 is the document node */
        xml_msg(b->ctx, XMLMSG_XML_PARSER_ERROR,
                (int)XML_GetCurrentLineNumber(b->parser),
                (int)XML_GetCurrentColumnNumber(b->parser), VLXML_MAX_DEPTH);
        xb_stop(b);
        return;
    }
    xb_open(b, name, atts);
}

static void XMLCALL on_end(void *u, const XML_Char *)
{
    xb_close((xmlbuilder *)u);
}

static void XMLCALL on_text(void *u, const XML_Char *s, int len)
{
    xb_chars((xmlbuilder *)u, XML_TXT, s, len);
}

/* Markup that no other handler takes: document type declarations among
 * it, whose entity declarations start the check of their texts. */
static void XMLCALL on_default(void *u, const XML_Char *s, int len)
{
    xmlbuilder *b = (xmlbuilder *)u;
    xml_check_markup(b->check, s, len);
    xb_chars(b, XML_DATA, s, len);
}

static void XMLCALL on_comment(void *u, const XML_Char *s)
{
    xb_comment((xmlbuilder *)u, s);
}

static void XMLCALL on_pi(void *u, const XML_Char *target, const XML_Char *data)
{
    xb_pinst((xmlbuilder *)u, target, data);
}

static void XMLCALL on_decl(void *u, const XML_Char *version, const XML_Char *encoding,
                            int standalone)
{
    xb_decl((xmlbuilder *)u, version, encoding, standalone);
}

static void XMLCALL on_cdata_start(void *u)
{
    xb_cdata_start((xmlbuilder *)u);
}

static void XMLCALL on_cdata_end(void *u)
{
    xb_cdata_end((xmlbuilder *)u);
}

static int XMLCALL on_unknown(void *u, const XML_Char *name, XML_Encoding *info)
{
    xmlbuilder *b = (xmlbuilder *)u;
    int rc = xml_unknown_encoding(b->ctx, name, info);
    if (rc != XML_STATUS_OK)
        b->error = 1;
    return rc;
}

void xml_sethandlers(XML_Parser p)
{
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    XML_SetDefaultHandler(p, on_default);
    XML_SetCommentHandler(p, on_comment);
    XML_SetProcessingInstructionHandler(p, on_pi);
    XML_SetXmlDeclHandler(p, on_decl);
    XML_SetCdataSectionHandler(p, on_cdata_start, on_cdata_end);
}

int xml_has_enc_prefix(const char *name)
{
    return strncasecmp(name, "enc:", 4) == 0;
}

int fx_load(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    void *x = TRNM_POP_REF(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!x || txt_len(ctx, xc, x) == 0) {
        xml_msg(ctx, XMLMSG_EMPTY_FILE_NAME);
        return RC_ERR;
    }
    const char *fname = txt_bytes(ctx, xc, x);
    doc_empty_keep(ctx, xc, d);
    int named_enc = xml_has_enc_prefix(fname);
    XML_Parser p = XML_ParserCreate(named_enc ? "UTF-8" : nullptr);
    if (!p) {
        xml_msg(ctx, XMLMSG_FAILED_TO_INITIALISE);
        return RC_ERR;
    }
    xmlbuilder b;
    xb_init(&b, ctx, xc, d, p);
    XML_SetUserData(p, &b);
    xml_sethandlers(p);
    XML_SetUnknownEncodingHandler(p, on_unknown, &b);
    xmlcheck check;
    memset(&check, 0, sizeof check);
    b.check = &check;
    if (vlxml_ni->vlopenfile(ctx, 0, fname) < 0) {
        XML_ParserFree(p);
        xml_check_done(&check);
        return RC_IO;
    }
    if (!named_enc)
        vlxml_ni->vlsetenc(ctx, 0, "RAW");
    int rc = xb_open(&b, nullptr, nullptr) ? 1 : xml_feed(ctx, p, &check, XML_LOAD_PIECE);
    vlxml_ni->vlclosefile(ctx, 0);
    /* an error inside an entity's replacement text, found by the check,
     * which reads the document as a plain parser does */
    XML_Parser failed = xml_check_refusal(&check) && !b.error ? check.parser : p;
    enum XML_Error err = XML_GetErrorCode(failed);
    if (rc == 2 || (rc != 0 && !b.error && err != XML_ERROR_ABORTED))
        xml_msg(ctx, XMLMSG_EXPAT_ERROR, (int)XML_GetCurrentLineNumber(failed),
                (int)XML_GetCurrentColumnNumber(failed), XML_ErrorString(err));
    else
        d->indent_mode = XML_MANUAL;
    xml_check_done(&check);
    XML_ParserFree(p);
    b.parser = nullptr;
    xb_flush(&b);
    xb_done(&b);
    return rc == 0 && !b.error ? RC_OK : RC_IO;
}
