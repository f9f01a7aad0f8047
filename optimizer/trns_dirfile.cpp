/* trns_dirfile.cpp: directive files. One directive per line, a keyword
 * and a name, some with a value:
 *   " PR name prio", " UP name", " DN name", " BR name",
 *   " PU name cost", " PD name cost", " MC row", " DR row".
 * PR to BR name a column, or a set by its set name (a column of the same
 * name wins); MC and DR name rows. Blank lines are skipped. Lines on one
 * entity merge into one directive (priority 500, no direction and the
 * pseudo-cost control as long as no line says otherwise), later lines
 * overriding earlier ones. Reading replaces every directive, branch
 * entity, model cut and delayed row of the problem; a file with an
 * unknown keyword or name, or a missing or malformed value, changes
 * nothing. Branch directions of TRNSloadbranchdirs have no line of their
 * own: a BR line carries only the entity. */
#include "trns_dirs.h"
#include "trns_textio.h"

#include <cstdio>
#include <map>

static std::map<std::string, int> trns_name_index(const TRNSprob p, int type, int count) {
  std::map<std::string, int> idx;
  for (int k = count - 1; k >= 0; --k) idx[trns_name(p, type, k)] = k;  /* first wins */
  return idx;
}

struct TrnsDirNames {
  std::map<std::string, int> cols, sets, rows;
  explicit TrnsDirNames(const TRNSprob p)
      : cols(trns_name_index(p, 2, p->m.ncols)), sets(trns_name_index(p, 3, p->m.nsets())),
        rows(trns_name_index(p, 1, p->m.nrows)) {}
  bool entity(const std::string &name, int *ent) const {
    auto c = cols.find(name);
    if (c != cols.end()) return *ent = c->second, true;
    auto s = sets.find(name);
    if (s != sets.end()) return *ent = -(s->second + 1), true;
    return false;
  }
  bool row(const std::string &name, int *r) const {
    auto it = rows.find(name);
    if (it == rows.end()) return false;
    *r = it->second;
    return true;
  }
};

/* Builds the directives of a text, line by line. */
class TrnsDirReader {
 public:
  TrnsDirReader(const TRNSprob p, TrnsDirs *d, std::string *err)
      : names_(p), d_(d), err_(err), pc_(trns_dctl(p, TRNS_PSEUDOCOST)) {}
  bool line(int no, const std::string &text) {
    std::vector<std::string> w = trns_split_words(text);
    if (w.empty()) return true;
    no_ = no;
    const std::string &kw = w[0];
    bool valued = kw == "PR" || kw == "PU" || kw == "PD";
    if (w.size() < (valued ? 3u : 2u)) return fail("missing name or value");
    std::string name = trns_middle_words(text, valued);
    if (kw == "MC" || kw == "DR") return rowLine(kw, name);
    int ent;
    if (kw != "PR" && kw != "UP" && kw != "DN" && kw != "BR" && kw != "PU" && kw != "PD")
      return fail("unknown directive '" + kw + "'");
    if (!names_.entity(name, &ent)) return fail("unknown column or set '" + name + "'");
    if (kw == "BR") return addBranch(ent);
    TrnsDirEntry &e = entry(ent);
    if (kw == "UP" || kw == "DN") {
      e.dir = kw[0];
      return true;
    }
    if (kw == "PR") return trns_parse_int(w.back(), &e.prio) || fail("invalid priority");
    double v;
    if (!trns_parse_double(w.back(), &v)) return fail("invalid pseudo-cost");
    (kw == "PU" ? e.uppc : e.dnpc) = v;
    return true;
  }

 private:
  bool fail(const std::string &why) {
    char buf[32];
    snprintf(buf, sizeof buf, "line %d: ", no_);
    *err_ = buf + why;
    return false;
  }
  bool rowLine(const std::string &kw, const std::string &name) {
    int r;
    if (!names_.row(name, &r)) return fail("unknown row '" + name + "'");
    std::vector<int> &list = kw == "MC" ? d_->modelcuts : d_->delayed;
    for (int x : list)
      if (x == r) return true;
    list.push_back(r);
    return true;
  }
  bool addBranch(int ent) {
    for (int x : d_->branchEnts)
      if (x == ent) return true;
    d_->branchEnts.push_back(ent);
    d_->branchWays.push_back(0);
    return true;
  }
  TrnsDirEntry &entry(int ent) {
    auto it = pos_.find(ent);
    if (it != pos_.end()) return d_->entries[it->second];
    pos_[ent] = d_->entries.size();
    d_->entries.push_back({ent, TRNS_DIR_DEFAULT_PRIO, 'N', pc_, pc_});
    return d_->entries.back();
  }
  TrnsDirNames names_;
  TrnsDirs *d_;
  std::string *err_;
  double pc_;
  int no_ = 0;
  std::map<int, size_t> pos_;
};

int trns_parse_dirs(const TRNSprob p, const char *text, size_t len, TrnsDirs *d,
                    std::string *err) {
  std::vector<std::string> lines;
  *d = TrnsDirs();
  if (!trns_split_lines(text, len, &lines)) {
    *err = "directive file holds a zero byte";
    return TRNS_ERR_FORMAT;
  }
  TrnsDirReader reader(p, d, err);
  for (size_t k = 0; k < lines.size(); ++k)
    if (!reader.line((int)k + 1, lines[k])) return TRNS_ERR_FORMAT;
  return 0;
}

static std::string trns_entity_name(const TRNSprob p, int ent) {
  return ent >= 0 ? trns_name(p, 2, ent) : trns_name(p, 3, -ent - 1);
}

std::string trns_format_dirs(const TRNSprob p, const TrnsDirs &d) {
  std::string out;
  char buf[64];
  for (const TrnsDirEntry &e : d.entries) {
    std::string name = trns_entity_name(p, e.ent);
    snprintf(buf, sizeof buf, " %d\n", e.prio);
    char pad[32];
    snprintf(pad, sizeof pad, "%-19s", name.c_str());
    out += " PR " + (name.size() < 19 ? std::string(pad) : name) + buf;
    if (e.dir != 'N') out += std::string(e.dir == 'U' ? " UP " : " DN ") + name + "\n";
    out += " PU " + name + " " + trns_dec_double(e.uppc) + "\n";
    out += " PD " + name + " " + trns_dec_double(e.dnpc) + "\n";
  }
  for (int ent : d.branchEnts) out += " BR " + trns_entity_name(p, ent) + "\n";
  for (int r : d.modelcuts) out += " MC " + trns_name(p, 1, r) + "\n";
  for (int r : d.delayed) out += " DR " + trns_name(p, 1, r) + "\n";
  return out;
}

extern "C" TRNS_API int TRNSwritedirs(TRNSprob p, const char *file) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".dir"), err;
    std::string text = p->dirs ? trns_format_dirs(p, *p->dirs) : std::string();
    if (int rc = trns_text_write(p, path, text, &err)) return trns_fail(p, rc, "%s", err.c_str());
    return 0;
  });
}

extern "C" TRNS_API int TRNSreaddirs(TRNSprob p, const char *file) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".dir"), text, err;
    if (int rc = trns_text_read(p, path, &text, &err)) return trns_fail(p, rc, "%s", err.c_str());
    TrnsDirs d;
    if (int rc = trns_parse_dirs(p, text.data(), text.size(), &d, &err))
      return trns_fail(p, rc, "%s: %s", path.c_str(), err.c_str());
    for (int r : d.delayed)
      if (p->m.rowtype[r] == 'N')
        return trns_fail(p, TRNS_ERR_FORMAT, "%s: delayed row '%s' is free", path.c_str(),
                         trns_name(p, 1, r).c_str());
    trns_dirs_replace(p, d);
    return 0;
  });
}
