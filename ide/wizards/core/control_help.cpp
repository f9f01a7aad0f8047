#include "control_help.h"

#include <algorithm>
#include <cstdio>

#include "trns.h"

namespace qen {
namespace wiz {

const std::vector<std::pair<std::string, std::vector<std::string>>> &controlCategories() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> c = {
      {"Performance and stopping criteria",
       {"BARITERLIMIT", "CPUTIME", "LPITERLIMIT", "MAXMIPSOL", "MAXNODE", "MAXTIME", "MIPABSSTOP", "MIPRELSTOP"}},
      {"Precision and tolerances",
       {"CHOLESKYTOL", "ELIMTOL", "ETATOL", "FEASTOL", "MARKOWITZTOL", "MATRIXTOL", "MIPTOL", "OPTIMALITYTOL",
        "OUTPUTTOL", "PIVOTTOL", "RELPIVOTTOL", "SCALING", "SOSREFTOL"}},
      {"Simplex - primal & dual",
       {"AUTOPERTURB", "BIGM", "BIGMMETHOD", "CRASH", "DEFAULTALG", "DUALGRADIENT", "INVERTFREQ", "INVERTMIN",
        "KEEPBASIS", "MAXIIS", "PENALTY", "PERTURB", "PPFACTOR", "PRESOLVE", "PRESOLVEOPS", "PRICINGALG"}},
      {"Newton Barrier controls",
       {"AUTOPERTURB", "BARDUALSTOP", "BARGAPSTOP", "BARINDEFLIMIT", "BARMEMORY", "BARORDER", "BARPRIMALSTOP",
        "BARSTEPSTOP", "BARTHREADS", "CACHESIZE", "CHOLESKYALG", "CHOLESKYTOL", "CROSSOVER", "DEFAULTALG",
        "DENSECOLLIMIT", "PERTURB", "PRESOLVE", "PRESOLVEOPS"}},
      {"MILP - cuts & cut strategies",
       {"COVERCUTS", "CUTDEPTH", "CUTFREQ", "CUTSTRATEGY", "EXTRACOLS", "EXTRAELEMS", "EXTRAMIPENTS", "EXTRAROWS",
        "EXTRASETS", "EXTRASETELEMS", "GOMCUTS", "LNPBEST", "LNPITERLIMIT", "MAXCUTTIME", "MIPPRESOLVE",
        "TREECOVERCUTS", "TREEGOMCUTS"}},
      {"MILP - branching and variable selection",
       {"BACKTRACK", "BREADTHFIRST", "DEGRADEFACTOR", "MIPABSCUTOFF", "MIPADDCUTOFF", "MIPPRESOLVE", "MIPRELCUTOFF",
        "NODESELECTION", "PSEUDOCOST", "SBBEST", "SBEFFORT", "SBITERLIMIT", "VARSELECTION", "SBTHREADS"}},
      {"MILP - heuristics",
       {"HEURDEPTH", "HEURFREQ", "HEURMAXNODES", "HEURMAXSOL", "HEURSTRATEGY", "HEURSELECT", "HEURDIVESTRATEGY"}},
      {"Output logs",
       {"BARLOG", "BAROUTPUT", "LPLOG", "MAXPAGELINES", "MIPLOG", "MPSECHO", "MPSERRIGNORE", "MPSFORMAT",
        "MPSNAMELENGTH", "OUTPUTLOG", "TRACE"}},
  };
  return c;
}

std::vector<std::string> categoryControls(int category) {
  const auto &c = controlCategories();
  if (category < 0 || size_t(category) >= c.size()) return {};
  std::vector<std::string> v = c[size_t(category)].second;
  std::sort(v.begin(), v.end());
  return v;
}

namespace {

/* What each control does, in the words of its help record. */
const std::pair<const char *, const char *> kSentences[] = {
    {"AUTOPERTURB", "Simplex: whether the optimizer perturbs the problem by itself when it detects cycling."},
    {"BACKTRACK", "Branch and Bound: how the next node is chosen when the search backtracks."},
    {"BARDUALSTOP", "Newton barrier: the stopping tolerance on dual infeasibility."},
    {"BARGAPSTOP", "Newton barrier: the stopping tolerance on the relative duality gap."},
    {"BARINDEFLIMIT", "Newton barrier: how many indefinite factorizations are allowed before it stops."},
    {"BARITERLIMIT", "Newton barrier: the most iterations the barrier algorithm may take."},
    {"BARMEMORY", "Newton barrier: the memory, in megabytes, set aside for the factorization."},
    {"BARORDER", "Newton barrier: the ordering algorithm of the Cholesky factorization."},
    {"BAROUTPUT", "Newton barrier: how much the barrier algorithm writes to the log."},
    {"BARPRIMALSTOP", "Newton barrier: the stopping tolerance on primal infeasibility."},
    {"BARSTEPSTOP", "Newton barrier: the smallest step size before the algorithm stops."},
    {"BARTHREADS", "Newton barrier: the number of threads of the barrier algorithm."},
    {"BIGM", "Simplex: the infeasibility penalty of the big-M method."},
    {"BIGMMETHOD", "Simplex: whether phase one uses the big-M method instead of the two-phase method."},
    {"BRANCHCHOICE", "Branch and Bound: which branch of a chosen variable is explored first."},
    {"BREADTHFIRST", "Branch and Bound: the number of nodes searched breadth first before depth-first search."},
    {"CACHESIZE", "Newton barrier: the size of the processor cache, in kilobytes."},
    {"CHOLESKYALG", "Newton barrier: the kind of Cholesky factorization."},
    {"CHOLESKYTOL", "Newton barrier: the zero tolerance of pivots in the Cholesky factorization."},
    {"COVERCUTS", "Branch and Bound: the rounds of lifted cover cuts at the top node."},
    {"CPUTIME", "General: whether the time limits count processor time instead of elapsed time."},
    {"CRASH", "Simplex: how the starting basis is built."},
    {"CROSSOVER", "Newton barrier: whether a simplex crossover finds a basic solution after the barrier."},
    {"CSTYLE", "General: whether arrays handed to the optimizer are indexed from 0."},
    {"CUTDEPTH", "Branch and Bound: the deepest level of the tree at which cuts are generated."},
    {"CUTFREQ", "Branch and Bound: how often, in tree levels, cuts are generated."},
    {"CUTSTRATEGY", "Branch and Bound: how many cuts are generated."},
    {"DEFAULTALG", "General: the algorithm used to solve linear problems."},
    {"DEGRADEFACTOR", "Branch and Bound: the factor of the estimated degradation of a node."},
    {"DENSECOLLIMIT", "Newton barrier: the count of nonzeros above which a column is treated as dense."},
    {"DUALGRADIENT", "Simplex: the pricing method of the dual simplex."},
    {"ELIMTOL", "Simplex: the zero tolerance of the elimination in the factorization."},
    {"ETATOL", "Simplex: the zero tolerance of the eta elements of the factorization."},
    {"EXTRACOLS", "General: the room for extra columns reserved when a problem is loaded."},
    {"EXTRAELEMS", "General: the room for extra matrix elements reserved when a problem is loaded."},
    {"EXTRAMIPENTS", "General: the room for extra global entities reserved when a problem is loaded."},
    {"EXTRAPRESOLVE", "General: the room for extra elements that presolve may use."},
    {"EXTRAROWS", "General: the room for extra rows reserved when a problem is loaded."},
    {"EXTRASETS", "General: the room for extra special ordered sets reserved when a problem is loaded."},
    {"EXTRASETELEMS", "General: the room for extra set members reserved when a problem is loaded."},
    {"FEASTOL", "Simplex: the tolerance within which a bound or a constraint counts as satisfied."},
    {"GOMCUTS", "Branch and Bound: the rounds of Gomory cuts at the top node."},
    {"HEURDEPTH", "Branch and Bound: the deepest level of the tree at which heuristics run."},
    {"HEURDIVESTRATEGY", "Branch and Bound: the strategy of the diving heuristic."},
    {"HEURFREQ", "Branch and Bound: how often, in nodes, the heuristics run in the tree."},
    {"HEURMAXNODES", "Branch and Bound: the most nodes a heuristic may explore."},
    {"HEURMAXSOL", "Branch and Bound: the most solutions a heuristic may find."},
    {"HEURSELECT", "Branch and Bound: which heuristics are run."},
    {"HEURSTRATEGY", "Branch and Bound: how much effort goes into the heuristics."},
    {"INVERTFREQ", "Simplex: the most iterations between two factorizations of the basis."},
    {"INVERTMIN", "Simplex: the fewest iterations between two factorizations of the basis."},
    {"KEEPBASIS", "Simplex: whether the next solve starts from the last basis."},
    {"KEEPMIPSOL", "Branch and Bound: how many integer solutions are kept."},
    {"KEEPNROWS", "General: whether the objective row stays in the matrix."},
    {"LNPBEST", "Branch and Bound: the number of infeasible global entities that get cuts at the top node."},
    {"LNPITERLIMIT", "Branch and Bound: the rounds of lift-and-project cuts at the top node."},
    {"LPITERLIMIT", "Simplex: the most iterations the simplex algorithm may take."},
    {"LPLOG", "Simplex: how often, in iterations, a line of the simplex log is written."},
    {"MARKOWITZTOL", "Simplex: the Markowitz tolerance of the factorization."},
    {"MATRIXTOL", "General: the zero tolerance of matrix elements."},
    {"MAXCUTTIME", "Branch and Bound: the most time spent generating cuts."},
    {"MAXIIS", "Simplex: the most irreducible infeasible sets searched for."},
    {"MAXMIPSOL", "Branch and Bound: the most integer solutions before the search stops."},
    {"MAXNODE", "Branch and Bound: the most nodes explored before the search stops."},
    {"MAXPAGELINES", "General: the number of lines of a page of output."},
    {"MAXSLAVE", "Branch and Bound: the most parallel searches."},
    {"MAXTIME", "General: the most time, in seconds, the optimizer may run."},
    {"MIPABSCUTOFF", "Branch and Bound: nodes whose objective is worse than this value are cut off."},
    {"MIPABSSTOP", "Branch and Bound: the search stops when the gap falls below this absolute value."},
    {"MIPADDCUTOFF", "Branch and Bound: the amount added to the objective of a new integer solution for the cutoff."},
    {"MIPLOG", "Branch and Bound: how much the global search writes to the log."},
    {"MIPPRESOLVE", "Branch and Bound: the kinds of presolve done on nodes of the tree."},
    {"MIPRELCUTOFF", "Branch and Bound: the relative amount added to the objective of a new solution for the cutoff."},
    {"MIPRELSTOP", "Branch and Bound: the search stops when the gap falls below this fraction of the objective."},
    {"MIPTARGET", "Branch and Bound: the target objective value of the global search."},
    {"MIPTOL", "Branch and Bound: the tolerance within which a value counts as integral."},
    {"MPSBOUNDNAME", "General: the name of the bound set read from an MPS file."},
    {"MPSECHO", "General: whether MPS input is echoed to the log."},
    {"MPSERRIGNORE", "General: the number of MPS errors ignored before reading stops."},
    {"MPSFORMAT", "General: whether MPS files are read in fixed or free format."},
    {"MPSNAMELENGTH", "General: the longest name of rows and columns in MPS files."},
    {"MPSRANGENAME", "General: the name of the range set read from an MPS file."},
    {"MPSRHSNAME", "General: the name of the right hand side set read from an MPS file."},
    {"NODESELECTION", "Branch and Bound: how the next node of the tree is selected."},
    {"OMNIDATANAME", "General: the name of the data set of a matrix generator file."},
    {"OMNIFORMAT", "General: the format of matrix generator files."},
    {"OPTIMALITYTOL", "Simplex: the tolerance on reduced costs within which a basis counts as optimal."},
    {"OUTPUTLOG", "General: whether the optimizer writes its log."},
    {"OUTPUTMASK", "General: the mask of the names written in output."},
    {"OUTPUTTOL", "General: values smaller than this tolerance are written as zero."},
    {"PENALTY", "Simplex: the largest infeasibility penalty of phase one."},
    {"PERTURB", "Simplex: the size of the perturbation against cycling."},
    {"PIVOTTOL", "Simplex: the zero tolerance of pivot elements."},
    {"PPFACTOR", "Simplex: the partial pricing candidate list sizing parameter."},
    {"PRESOLVE", "General: whether the problem is presolved before it is solved."},
    {"PRESOLVEOPS", "General: the operations presolve may do."},
    {"PRICINGALG", "Simplex: the pricing algorithm of the primal simplex."},
    {"PSEUDOCOST", "Branch and Bound: how the pseudo costs of global entities are initialized."},
    {"REFACTOR", "Simplex: whether the basis is factorized anew before a warm start."},
    {"RELPIVOTTOL", "Simplex: the relative zero tolerance of pivot elements."},
    {"SBBEST", "Branch and Bound: the number of candidates evaluated by strong branching."},
    {"SBITERLIMIT", "Branch and Bound: the most dual iterations of a strong branching evaluation."},
    {"SBSELECT", "Branch and Bound: how the candidates of strong branching are chosen."},
    {"SCALING", "General: how the matrix is scaled before it is solved."},
    {"SOSREFTOL", "Branch and Bound: the smallest difference between reference values of set members."},
    {"TRACE", "Simplex: whether the causes of infeasibility are written to the log."},
    {"TREECOVERCUTS", "Branch and Bound: the rounds of lifted cover cuts at nodes of the tree."},
    {"TREEGOMCUTS", "Branch and Bound: the rounds of Gomory cuts at nodes of the tree."},
    {"VARSELECTION", "Branch and Bound: how the variable to branch on is chosen."},
    {"VERSION", "General: the version of the optimizer library."},
};

/* The "Values:" lines of the controls whose values the optimizer gives a
   meaning of their own (what optimizer/README.md says of them). */
const std::pair<const char *, const char *> kValues[] = {
    {"DEFAULTALG", "  1 = automatic (the dual simplex)\n  2 = dual simplex\n  3 = primal simplex\n"
                   "  4 = Newton barrier\n"},
    {"LPLOG", "  0 = no simplex log\n  n = a log line every |n| iterations\n"},
    {"MAXTIME", "  0 = no time limit\n  n > 0 = at most n seconds\n"},
    {"MIPLOG", "  0 = no global log\n  n = a log line every |n| nodes and at each new integer solution\n"},
    {"OUTPUTLOG", "  0 = no output but the errors\n  1 = all output\n"},
    {"PRESOLVE", "  0 = no presolve\n  1 = presolve\n"},
};

std::string valueLines(const std::string &name) {
  for (const auto &v : kValues)
    if (name == v.first) return std::string("Values: \n") + v.second;
  return std::string();
}

/* "Type:", "Values:" and "Default Value:" lines; type and default from the
   optimizer's control table */
std::string tableLines(TRNSprob p, const std::string &name) {
  int id = 0, flags = 0;
  if (TRNSgetcontrolid(name.c_str(), &id) != 0 || TRNSgetparamflags(nullptr, nullptr, id, &flags) != 0)
    return "Type:  not available in this optimizer \n";
  char value[256] = "";
  std::string type;
  if (flags & TRNS_PF_INT) {
    type = "Integer";
    int v = 0;
    if (p && TRNSgetintcontrol(p, id, &v) == 0) std::snprintf(value, sizeof value, "%d", v);
  } else if (flags & TRNS_PF_DBL) {
    type = "Double";
    double v = 0;
    if (p && TRNSgetdblcontrol(p, id, &v) == 0) std::snprintf(value, sizeof value, "%g", v);
  } else {
    type = "String";
    int len = 0;
    if (p) TRNSgetstrcontrol(p, id, value, int(sizeof value), &len);
  }
  std::string t = "Type:  " + type + " \n";
  if (!(flags & TRNS_PF_CONTROL)) t += "(read only)\n";
  t += valueLines(name);
  t += std::string("Default Value:  ") + value + " \n";
  return t;
}

} // namespace

const std::string &controlHelpText() {
  static const std::string text = [] {
    std::string t;
    TRNSprob p = nullptr;
    const bool live = TRNSinit(nullptr) == 0;
    if (live && TRNScreateprob(&p) != 0) p = nullptr;
    for (const auto &s : kSentences)
      t += std::string("**") + s.first + "\n " + s.second + " \n" + tableLines(p, s.first) + "@@@\n\n";
    if (p) TRNSdestroyprob(p);
    if (live) TRNSfree();
    return t;
  }();
  return text;
}

std::map<std::string, std::string> loadControlHelp(const std::string &text) {
  std::map<std::string, std::string> m;
  size_t from = 0;
  for (;;) {
    size_t star = text.find("**", from);
    if (star == std::string::npos) break;
    size_t eol = text.find('\n', star);
    if (eol == std::string::npos) break;
    std::string name = text.substr(star + 2, eol - star - 2);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    size_t end = text.find("@@@", eol);
    if (end == std::string::npos) break;
    const size_t begin = std::min(eol + 2, end);
    m[name] = text.substr(begin, end - begin);
    from = end;
  }
  return m;
}

const std::map<std::string, std::string> &controlHelp() {
  static const std::map<std::string, std::string> m = loadControlHelp(controlHelpText());
  return m;
}

std::vector<std::string> helpLines(const std::string &help) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < help.size()) {
    size_t e = help.find('\n', p);
    std::string l = help.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

} // namespace wiz
} // namespace qen
