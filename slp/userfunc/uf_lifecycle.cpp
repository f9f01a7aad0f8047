/* uf_lifecycle.cpp: what a problem's creation, reset, restore and
 * destruction ask of the user functions: the internal functions are loaded
 * into every fresh list, libraries and bridge objects are handed back
 * before the records go, and records read from a save file lose the
 * process-bound words (library handles, entries, identifiers) that the
 * saving process had filled. The addresses themselves live in the
 * problem's side table (uf_addresses.cpp): a copy takes the original's,
 * a restore starts with none, the destruction frees it. */
#include "userfunc.h"

void slp_ole_forget(TSLPprob p);

void slp_userfunc_release(TSLPprob p) {
  if (!p || p->tag != SLP_TAG) return;
  slp_release_net_objects(p);
  slp_release_userfunc_links(p);
  slp_release_excel(p);
  slp_ole_uninit(p);
}

void slp_userfunc_destroyed(TSLPprob p) {
  slp_userfunc_release(p);
  slp_ole_forget(p);
  slp_uf_free_addresses(p);
}

/* A copy shares nothing it would free: its library functions load their
 * libraries again, and bridge objects stay with the original. */
void slp_userfunc_copied(TSLPprob p, TSLPprob from) {
  slp_uf_copy_addresses(p, from);
  for (int i = 1; i <= slp_uf_count(p); ++i) {
    int32_t *r = slp_uf(p, i);
    int kind = r[UF_TYPE] & 7;
    if ((kind == UFL_DLL || kind == UFL_VB) && r[UF_HANDLE]) r[UF_HANDLE] = r[UF_ENTRY] = 0;
    if (kind == UFL_NET || kind == UFL_COM) r[UF_HANDLE] = 0;
  }
}

void slp_userfunc_restored(TSLPprob p) {
  slp_uf_clear_addresses(p);
  for (int i = 1; i <= slp_uf_count(p); ++i) {
    int32_t *r = slp_uf(p, i);
    for (int w : {UF_HANDLE, UF_ARGARRAY, UF_RETARRAY, UF_ENTRY, UF_OBJECT}) r[w] = 0;
  }
  for (int k = 1; k <= slp_instance_count(p); ++k) slp_instance(p, k)->object = 0;
  slp_refresh_internal_functions(p);
}
