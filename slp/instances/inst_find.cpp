/* inst_find.cpp: finding the function instances of a problem.
 *
 * Every call token (user function 11, internal function 12) of the token
 * store is classified by a walk back over its argument list; a call whose
 * function needs an instance gets one: calls with equal argument lists
 * share it (also when they name different return arguments), found by a
 * signature (the wrapping sum of the first words of the argument tokens)
 * in a 1024-slot hash table and a token-by-token comparison. The call's
 * instance number goes into the second word of its function token. */
#include "instances.h"
#include "../userfunc/userfunc.h"

#include <cmath>
#include <cstring>
#include <vector>

int slp_inst_argument_flags(TSLPprob p, int start, int call);   /* inst_args.cpp */

namespace {

using slpf::slp_token;

enum { HASH_SLOTS = 1024, HASH_MOD = 1023 };
enum { T_CONST = 1, T_XV = 3, T_COL = 4, T_STRING = 5, T_UF = 11, T_IF = 12, T_COLVAR = 20,
       T_BRACKET = 22, T_DELIM = 24, T_EMBED = 100 };
const int ARG_MULTI = 1 << 24, ARG_COLVARIANTS = 1 << 27;

// The argument word packs 3-bit fields, field s starting at bit 3*s. For 110592, field 4 is
// (110592 >> 12) & 7 = 27 & 7 = 3 and field 5 is 110592 >> 15 = 3, the pair for which add sets
// SLP_XF_DELTAS35.
int slot_of(int argtype, int s) { return (argtype >> (3 * s)) & 7; }
bool real_slot(int argtype, int s) { return slot_of(argtype, s) > 1; }

// State of one search. t refers to the store itself, because classify and call change tokens in
// place. The hash heads and token counts go away with this object, so the signature and link that
// add keeps in a record serve only while it lives.
struct scan {
  TSLPprob p;
  std::vector<slp_token> &t;
  bool dbg;
  std::vector<uint32_t> hash;
  std::vector<int> tokcount;   /* per instance, while the search runs */
  // Entry 0 of tokcount is a filler: instance numbers start at 1, and 0 in a hash slot or link
  // means no instance.
  scan(TSLPprob q) : p(q), t(slp_formula_store_of(q).tokens), dbg(slp_ic(q, C_DEBUG) == 1),
                     hash(HASH_SLOTS, 0u), tokcount(1, 0) {}

  // Gives null for a number outside the function's table; call then leaves the token without an
  // instance and the search goes on.
  int32_t *record(int type, int n) {
    if (type == T_UF) return n >= 1 && n <= slp_uf_count(p) ? slp_uf(p, n) : nullptr;
    return n >= 1 && (unsigned)n <= p->dims[D_IF].used && p->arr[A_IF] ? slp_if(p, n) : nullptr;
  }

  /* step 1: classification; returns the position where the walk ended */
  int classify(int j, int32_t *rec, int *kind, int *retnum, int *retlen, int *retstring) {
    // Read backwards, a function token opens a nested call and its bracket closes it, so level is
    // 0 among the call's own arguments and only its own bracket gives -1. For bracket, column,
    // bracket, constant, function, with the call's function token next, level goes 1, 0, -1.
    int level = 0, i = j - 1;
    bool colon = false;
    *kind = *retnum = *retlen = 0;
    *retstring = 0;
    for (; i >= 0; --i) {
      slp_token &k = t[(size_t)i];
      if (dbg) slp_ts_dprintf(p, "\njstack=%d type=%d", i, k.type);
      switch (k.type) {
        case T_BRACKET:
          if (dbg) slp_ts_dprintf(p, " Bracket");
          if (--level < 0) return i;
          break;
        case T_UF: case T_IF: ++level; break;
        case T_XV: *kind |= 4; if (dbg) slp_ts_dprintf(p, " XV"); break;
        case T_EMBED: if (dbg) slp_ts_dprintf(p, " Embedded function"); break;
        case T_COL:
          // Rewrites the stored token, only for direct arguments of this function. It must precede
          // add, since slp_inst_argument_flags counts repeats of T_COL tokens but not of this
          // type.
          if ((rec[UF_ARGTYPE] & ARG_COLVARIANTS) && level == 0) k.type = T_COLVAR;
          break;
        case T_DELIM:
          if (dbg) slp_ts_dprintf(p, " delimiter #%d", k.v.w.index);
          if (level == 0 && k.v.w.index == 2) {
            if (dbg) slp_ts_dprintf(p, " = colon");
            *kind |= 2;
            // The walk meets the colon before the tokens that precede it in the store, so a
            // constant or string read later at level 0 is the return argument.
            colon = true;
          } else {
            *kind |= 1;
          }
          break;
        case T_CONST: case T_STRING:
          if (level == 0 && colon) {
            if (k.type == T_CONST) {
              *retnum = (int)k.v.d;
              if (dbg) slp_ts_dprintf(p, "\nReturn argument number %d", *retnum);
            } else {
              const char *s = slp_string(p, k.v.w.index);
              *retlen = s ? (int)strlen(s) : 0;
              *retstring = i;
              k.v.w.aux = 0;
              if (dbg) slp_ts_dprintf(p, "\nReturn argument = %s", s ? s : "");
            }
            break;
          }
          *kind |= 1;
          break;
        default: *kind |= 1; break;
      }
      if (dbg && level > 0) slp_ts_dprintf(p, " [bracket level %d type %d]", level, k.type);
    }
    return 0;
  }

  /* step 2: the requirement word */
  int requirements(int32_t *rec, int kind) {
    // Each test adds a bit, but call asks only whether the word is zero, in which case the call
    // gets no instance. Field 2 counts only if classify met a T_XV token, at whatever level.
    int at = rec[UF_ARGTYPE], fl = rec[UF_TYPE], req = 0;
    if (at & ARG_MULTI) { req |= 4; if (dbg) slp_ts_dprintf(p, "\nSpecified argument"); }
    if (real_slot(at, 2) && (kind & 4)) { req |= 1; if (dbg) slp_ts_dprintf(p, "\nRequires input names"); }
    if (real_slot(at, 3)) { req |= 2; if (dbg) slp_ts_dprintf(p, "\nRequires return names"); }
    if (real_slot(at, 4)) { req |= 8; if (dbg) slp_ts_dprintf(p, "\nRequires deltas"); }
    if (fl & 0x200) { req |= 0x10; if (dbg) slp_ts_dprintf(p, "\nRequires instances"); }
    if (fl & 0x1800) { req |= 0x20; if (dbg) slp_ts_dprintf(p, "\nHas constant derivatives"); }
    if ((fl & 0x2000) && (at & ARG_MULTI)) { req |= 0x40; if (dbg) slp_ts_dprintf(p, "\nMulti purpose function"); }
    if (dbg) slp_ts_dprintf(p, "\nRequired=%d", req);
    return req;
  }

  /* step 3: signature and token count */
  uint32_t signature(int j, int *count) {
    // The unsigned sum wraps harmlessly and ignores the order of tokens, so equal signatures are a
    // first filter and never proof of equal arguments.
    uint32_t sum = 0;
    int level = 0, i = j - 1;
    for (; i >= 0; --i) {
      const slp_token &k = t[(size_t)i];
      sum += (uint32_t)k.v.w.index;
      if (k.type == T_BRACKET) {
        if (--level < 0) break;
      } else if (k.type == T_UF || k.type == T_IF) {
        ++level;
      } else if (k.type == T_DELIM && level == 0) {
        // A delimiter at the call's own level ends the sum, its index included. With several
        // arguments the signature covers only the one nearest the function token; same_arguments
        // tells the others apart.
        break;
      }
    }
    *count = j - i;
    return sum;
  }

  /* step 5: the argument lists before positions a and b are equal */
  bool same_arguments(int a, int b) {
    // Walks both lists back in step. As types must agree at each step, one level serves for both.
    int level = 0;
    for (int i = a - 1, k = b - 1; i >= 0 && k >= 0; --i, --k) {
      const slp_token &x = t[(size_t)i], &y = t[(size_t)k];
      if (dbg) slp_ts_dprintf(p, "\nType %d", x.type);
      if (x.type != y.type) {
        if (dbg) slp_ts_dprintf(p, "\nDifferent types %d %d", x.type, y.type);
        return false;
      }
      switch (x.type) {
        case T_CONST:
          if (!(x.v.d == y.v.d)) {
            if (dbg) slp_ts_dprintf(p, "\nDifferent constants %le %le", x.v.d, y.v.d);
            return false;
          }
          break;
        case T_BRACKET:
          if (--level < 0) return true;
          break;
        case T_UF: case T_IF:
          // Only the function number is compared. The second word may already hold a nested call's
          // instance number, which plays no part here.
          if (x.v.w.index != y.v.w.index) {
            if (dbg) slp_ts_dprintf(p, "\nDifferent functions %d %d", x.v.w.index, y.v.w.index);
            return false;
          }
          ++level;
          break;
        case T_EMBED:
          if (x.v.w.index != y.v.w.index) {
            if (dbg) slp_ts_dprintf(p, "\nDifferent embedded formula %d %d", x.v.w.index, y.v.w.index);
            return false;
          }
          ++level;
          break;
        case T_DELIM:
          if (dbg) slp_ts_dprintf(p, "\nDelimiter %d bracket %d", x.v.w.index, level);
          if (x.v.w.index != y.v.w.index) return false;
          // What precedes the colon is the return argument and is not compared. A call without a
          // colon has its bracket here instead, fails the type test and so does not share the
          // instance.
          if (x.v.w.index == 2 && level == 0) return true;
          break;
        default:
          if (x.v.w.index != y.v.w.index) {
            if (dbg) slp_ts_dprintf(p, "\nDifferent other %d %d", x.v.w.index, y.v.w.index);
            return false;
          }
      }
    }
    return false;
  }

  /* step 4: the instance of the call at j in the chain of slot; 0 when none
   * matches (*last: the chain's last record) */
  int lookup(int j, int type, int fn, uint32_t sig, int count, unsigned slot, int *last) {
    *last = 0;
    for (int n = (int)hash[slot]; n;) {
      slp_func_instance *x = slp_instance(p, n);
      if (!x) break;
      if (dbg) slp_ts_dprintf(p, "\nCheck = %u", (uint32_t)x->innames);
      // The cheap tests come first, so the token walk runs only for likely matches. x->last is the
      // call that created the record, and its tokens stand for the instance.
      if ((uint32_t)x->innames == sig && x->spare[0] == type && x->func == fn &&
          tokcount[(size_t)n] == count && same_arguments(j, x->last)) {
        if (dbg) slp_ts_dprintf(p, "\nAll match");
        return n;
      }
      if (dbg) slp_ts_dprintf(p, "\nNext hash");
      *last = n;
      // During the search retnames links to the slot's next record; last trails behind so that add
      // can append to the chain.
      n = x->retnames;
    }
    return 0;
  }

  /* step 7: a new record for the call at j */
  int add(int j, int start, int type, int fn, int32_t *rec, uint32_t sig, int count,
          unsigned slot, int last, int *inst) {
    int n = slp_instance_count(p) + 1;
    if (dbg) slp_ts_dprintf(p, "\nNo find = add # %u", (unsigned)n);
    if (int rc = slp_grow_to(p, D_XF, (unsigned)n + 3)) return rc;
    // Taken after slp_grow_to, since growing may move the array.
    slp_func_instance *x = &slp_items<slp_func_instance>(p, A_XF)[n];
    // Zeroing also sets retnames to 0, which ends the chain at this record.
    memset(x, 0, sizeof *x);
    p->dims[D_XF].used = (unsigned)n;
    int at = rec[UF_ARGTYPE], fl = rec[UF_TYPE];
    x->nret = 1;
    x->spare[0] = type;
    x->func = fn;
    x->last = j;
    x->first = start;
    x->cdstart = (fl & 0x1800) ? 1 : 0;
    if ((fl & 0x2000) && (at & ARG_MULTI)) x->spare[3] |= SLP_XF_MULTI;
    x->innames = (int32_t)sig;
    tokcount.resize((size_t)n + 1, 0);
    tokcount[(size_t)n] = count;
    if (dbg) slp_ts_dprintf(p, "\n Adding new");
    if (last) {
      slp_instance(p, last)->retnames = n;
      if (dbg) slp_ts_dprintf(p, "\nStore into names %lu", (unsigned long)last);
    } else {
      hash[slot] = (uint32_t)n;
      if (dbg) slp_ts_dprintf(p, "\nStore into hash %lu", (unsigned long)slot);
    }
    if (slot_of(at, 4) == 3 && slot_of(at, 5) == 3) x->spare[3] |= SLP_XF_DELTAS35;
    // Runs once per instance, on its first call; later calls that match take over these flags.
    int af = slp_inst_argument_flags(p, start, j);
    slp_instance(p, n)->spare[3] |= af;
    *inst = n;
    return 0;
  }

  int call(int j) {
    slp_token &f = t[(size_t)j];
    f.v.w.aux = 0;
    int type = f.type, fn = f.v.w.index;
    int32_t *rec = record(type, fn);
    if (dbg) {
      slp_ts_dprintf(p, "\nFound function type %d number %d at %d", type, fn, j);
      if (rec) slp_ts_dprintf(p, " %s", slp_uf_name(p, rec));
    }
    if (!rec) return 0;
    int kind, retnum, retlen, retstring;
    int start = classify(j, rec, &kind, &retnum, &retlen, &retstring);
    if (dbg) slp_ts_dprintf(p, "\nEnd of function - type = %d", kind);
    // Must come before requirements, which reads this bit. It stays on the function's record, so
    // later calls of the function get an instance even without a colon.
    if (kind & 2) rec[UF_ARGTYPE] |= ARG_MULTI;
    if (!requirements(rec, kind)) return 0;
    int count = 0;
    uint32_t sig = signature(j, &count);
    // Signature 2050 gives slot 2050 - 2 * 1023 = 4; slot 1023 is never used.
    unsigned slot = sig % HASH_MOD;
    if (dbg) {
      slp_ts_dprintf(p, "\nNext instance: Signature=%u", sig);
      slp_ts_dprintf(p, "\nType=%u Function=%u Count=%u", (unsigned)type, (unsigned)fn,
                       (unsigned)count);
    }
    int last = 0, n = lookup(j, type, fn, sig, count, slot, &last);
    if (!n)
      if (int rc = add(j, start, type, fn, rec, sig, count, slot, last, &n)) return rc;
    // Fetched by number because add may have moved the records.
    slp_func_instance *x = slp_instance(p, n);
    t[(size_t)j].v.w.aux = n;
    // Room for the name and its terminator, so a three-letter name adds 4. Each call that names a
    // return argument adds its share, repeated names included.
    if (retlen) x->spare[1] += retlen + 1;
    // Keeps the largest number asked for by the calls sharing the instance: 2, 5, 3 leaves 5. It
    // starts at 1 in add.
    if (retnum > x->nret) {
      x->nret = retnum;
      if (dbg) slp_ts_dprintf(p, "\nResetting return count to %d", retnum);
    }
    if (dbg) slp_ts_dprintf(p, "\n XF # %d, ReturnCount=%d", n, x->nret);
    return 0;
  }
};

}  // namespace

/* Empties "XFNames" so that offset 0 holds the empty name. */
static int slp_inst_reset_names(TSLPprob p) {
  if (int rc = slp_grow_to(p, D_XFNAMES, 2)) return rc;
  char *s = (char *)p->arr[A_XFNAMES];
  s[0] = 0;
  p->dims[D_XFNAMES].used = 1;
  return 0;
}

int slp_construct_find_instances(TSLPprob p) {
  if (int rc = slp_inst_reset_names(p)) return rc;
  // Restarts the numbering at 1, so instance numbers from an earlier search no longer hold.
  if (p->arr[A_XF]) p->dims[D_XF].used = 0;
  scan s(p);
  // Position 0 cannot be a call with a bracket before it. Going upwards, nested calls are handled
  // before the call that contains them.
  for (size_t j = 1; j < s.t.size(); ++j) {
    int ty = s.t[j].type;
    if (ty != T_UF && ty != T_IF) continue;
    if (int rc = s.call((int)j)) return rc;
  }
  if (s.dbg) slp_ts_dprintf(p, "\nCreated %d XFs", slp_instance_count(p));
  return 0;
}
