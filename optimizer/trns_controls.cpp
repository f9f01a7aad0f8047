/* trns_controls.cpp: the registry of controls and attributes, one table
 * in identifier order, and the functions that read and write controls by
 * identifier. Attributes are computed from the problem's state
 * (trns_attrib.cpp); controls are stored per problem and read by the
 * solve code through trns_ictl and trns_dctl. Identifiers 1xxx-3xxx are
 * attributes, 4xxx-5xxx barrier attributes, 6xxx text controls, 7xxx real
 * controls and 8xxx integer controls. */
#include "trns_ext.h"
#include "trns_search.h"
#include "trns_tree.h"

/* Writes a control; while p's own search runs, under the search's lock
 * (handlers on its threads may stop it through MAXNODE). */
template <class F> static void trns_control_write(TRNSprob p, F write) {
  std::mutex *mu = trns_tree_control_mutex(p);
  if (!mu) return write();
  std::lock_guard<std::mutex> g(*mu);
  write();
}

#include <algorithm>
#include <cstring>
#include <strings.h>

#define R TRNS_PF_READ
#define W TRNS_PF_WRITE
#define CT TRNS_PF_CONTROL

static const TrnsParam g_params[] = {
    {1001, "ROWS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1004, "SETS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1005, "SETMEMBERS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1006, "ELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1007, "PRIMALINFEAS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1008, "DUALINFEAS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1009, "SIMPLEXITER", TRNS_PF_INT|R, 0, 0.0, ""},
    {1010, "LPSTATUS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1011, "MIPSTATUS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1012, "CUTS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1013, "NODES", TRNS_PF_INT|R, 0, 0.0, ""},
    {1014, "NODEDEPTH", TRNS_PF_INT|R, 0, 0.0, ""},
    {1015, "ACTIVENODES", TRNS_PF_INT|R, 0, 0.0, ""},
    {1016, "MIPSOLNODE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1017, "MIPSOLS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1018, "COLS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1019, "SPAREROWS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1020, "SPARECOLS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1021, "SPAREELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1022, "SPAREMIPENTS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1023, "ERRORCODE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1024, "MIPINFEAS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1026, "PRESOLVESTATE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1027, "PARENTNODE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1028, "NAMELENGTH", TRNS_PF_INT|R, 0, 0.0, ""},
    {1030, "QELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1031, "NUMIIS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1032, "MIPENTS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1036, "BRANCHVAR", TRNS_PF_INT|R, 0, 0.0, ""},
    {1037, "MIPTHREADID", TRNS_PF_INT|R, 0, 0.0, ""},
    {1047, "LPALGORITHM", TRNS_PF_INT|R, 0, 0.0, ""},
    {1064, "MODELCUTS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1066, "DELAYEDROWS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1124, "ORIGINALROWS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1136, "CALLBACKCOUNT_OPTNODE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1137, "CALLBACKCOUNT_CUTMGR", TRNS_PF_INT|R, 0, 0.0, ""},
    {1158, "MAXPROBNAMELENGTH", TRNS_PF_INT|R, 0, 0.0, ""},
    {1179, "STOPSTATUS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1194, "ORIGINALSETS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1203, "SPARESETS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1204, "SPARESETELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1214, "ORIGINALCOLS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1232, "ORIGINALQCELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1238, "IISSOLSTATUS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1248, "CURRENTNODE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1249, "SOLORIGIN", TRNS_PF_INT|R, 0, 0.0, ""},
    {1251, "TREEMEMORYUSAGE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1252, "GLOBALFILESIZE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1253, "GLOBALFILEUSAGE", TRNS_PF_INT|R, 0, 0.0, ""},
    {1254, "INDICATORS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1260, "CORESDETECTED", TRNS_PF_INT|R, 0, 0.0, ""},
    {1264, "SLPCHANGED", TRNS_PF_INT|R, 0, 0.0, ""},
    {1265, "SLPFORMULAS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1266, "SLPCOEFS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1267, "SLPVARS", TRNS_PF_INT|R, 0, 0.0, ""},
    {1284, "PRESOLVEINDEX", TRNS_PF_INT|R, 0, 0.0, ""},
    {1307, "CONES", TRNS_PF_INT|R, 0, 0.0, ""},
    {1308, "CONEELEMS", TRNS_PF_INT|R, 0, 0.0, ""},
    {2001, "LPOBJVAL", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2002, "SUMPRIMALINF", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2003, "MIPOBJVAL", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2004, "BESTBOUND", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2005, "OBJRHS", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2006, "BESTOBJSOFAR", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2008, "OBJSENSE", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2009, "BRANCHESTIMATE", TRNS_PF_DBL|R, 0, 0.0, ""},
    {2079, "PRIMALDUALINTEGRAL", TRNS_PF_DBL|R, 0, 0.0, ""},
    {3001, "MATRIXNAME", TRNS_PF_STR|R, 0, 0.0, ""},
    {3002, "BOUNDNAME", TRNS_PF_STR|R, 0, 0.0, ""},
    {3003, "OBJNAME", TRNS_PF_STR|R, 0, 0.0, ""},
    {3004, "RHSNAME", TRNS_PF_STR|R, 0, 0.0, ""},
    {3005, "RANGENAME", TRNS_PF_STR|R, 0, 0.0, ""},
    {4001, "BARPRIMALOBJ", TRNS_PF_DBL|R, 0, 0.0, ""},
    {4002, "BARDUALOBJ", TRNS_PF_DBL|R, 0, 0.0, ""},
    {4003, "BARPRIMALINF", TRNS_PF_DBL|R, 0, 0.0, ""},
    {4004, "BARDUALINF", TRNS_PF_DBL|R, 0, 0.0, ""},
    {4005, "BARCGAP", TRNS_PF_DBL|R, 0, 0.0, ""},
    {5001, "BARITER", TRNS_PF_INT|R, 0, 0.0, ""},
    {5002, "BARAASIZE", TRNS_PF_INT|R, 0, 0.0, ""},
    {5003, "BARLSIZE", TRNS_PF_INT|R, 0, 0.0, ""},
    {5004, "BARDENSECOL", TRNS_PF_INT|R, 0, 0.0, ""},
    {5005, "BARCROSSOVER", TRNS_PF_INT|R, 0, 0.0, ""},
    {6001, "MPSRHSNAME", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6002, "MPSOBJNAME", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6003, "MPSRANGENAME", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6004, "MPSBOUNDNAME", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6005, "OUTPUTMASK", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6017, "TUNERMETHODFILE", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {6018, "TUNEROUTPUTPATH", TRNS_PF_STR|R|CT|W, 0, 0.0, ""},
    {7001, "MATRIXTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-09, ""},
    {7002, "PIVOTTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-09, ""},
    {7003, "FEASTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-06, ""},
    {7004, "OUTPUTTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-05, ""},
    {7005, "SOSREFTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-06, ""},
    {7006, "OPTIMALITYTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-06, ""},
    {7007, "ETATOL", TRNS_PF_DBL|R|CT|W, 0, 1e-12, ""},
    {7008, "RELPIVOTTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-06, ""},
    {7009, "MIPTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-07, ""},
    {7010, "MIPTOLTARGET", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7012, "MIPADDCUTOFF", TRNS_PF_DBL|R|CT|W, 0, -1e-05, ""},
    {7013, "MIPABSCUTOFF", TRNS_PF_DBL|R|CT|W, 0, 1e+40, ""},
    {7014, "MIPRELCUTOFF", TRNS_PF_DBL|R|CT|W, 0, 0.0001, ""},
    {7015, "PSEUDOCOST", TRNS_PF_DBL|R|CT|W, 0, 0.01, ""},
    {7016, "PENALTY", TRNS_PF_DBL|R|CT|W, 0, 570, ""},
    {7018, "BIGM", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7019, "MIPABSSTOP", TRNS_PF_DBL|R|CT|W, 0, 0, ""},
    {7020, "MIPRELSTOP", TRNS_PF_DBL|R|CT|W, 0, 0.0001, ""},
    {7032, "CHOLESKYTOL", TRNS_PF_DBL|R|CT|W, 0, 1e-15, ""},
    {7033, "BARGAPSTOP", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7034, "BARDUALSTOP", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7035, "BARPRIMALSTOP", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7036, "BARSTEPSTOP", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7042, "ELIMTOL", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7044, "PERTURB", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7047, "MARKOWITZTOL", TRNS_PF_DBL|R|CT|W, 0, 0.01, ""},
    {7064, "MIPABSGAPNOTIFY", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7065, "MIPRELGAPNOTIFY", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7069, "PPFACTOR", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7071, "REPAIRINDEFINITEQMAX", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7073, "BARGAPTARGET", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7086, "SBEFFORT", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7090, "HEURSEARCHEFFORT", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7097, "EIGENVALUETOL", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7099, "INDLINBIGM", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7100, "TREEMEMORYSAVINGTARGET", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7101, "GLOBALFILEBIAS", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7102, "INDPRELINBIGM", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7108, "MIPABSGAPNOTIFYOBJ", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7109, "MIPABSGAPNOTIFYBOUND", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7110, "PRESOLVEMAXGROW", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7120, "MAXIMPLIEDBOUND", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7121, "FEASTOLTARGET", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {7122, "OPTIMALITYTOLTARGET", TRNS_PF_DBL|R|CT|W, 0, 0.0, ""},
    {8004, "EXTRAROWS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8005, "EXTRACOLS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8006, "EXTRAELEMS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8007, "LPITERLIMIT", TRNS_PF_INT|R|CT|W, 2147483647, 0.0, ""},
    {8009, "LPLOG", TRNS_PF_INT|R|CT|W, 100, 0.0, ""},
    {8010, "SCALING", TRNS_PF_INT|R|CT|W, 1, 0.0, ""},
    {8011, "PRESOLVE", TRNS_PF_INT|R|CT|W, 1, 0.0, ""},
    {8012, "CRASH", TRNS_PF_INT|R|CT|W, 1, 0.0, ""},
    {8013, "PRICINGALG", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8014, "INVERTFREQ", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8015, "INVERTMIN", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8018, "MAXNODE", TRNS_PF_INT|R|CT|W, 2147483647, 0.0, ""},
    {8020, "MAXTIME", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8021, "MAXMIPSOL", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8023, "DEFAULTALG", TRNS_PF_INT|R|CT|W, 1, 0.0, ""},
    {8024, "NODEITERLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8025, "VARSELECTION", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8026, "NODESELECTION", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8027, "BACKTRACK", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8028, "MIPLOG", TRNS_PF_INT|R|CT|W, -100, 0.0, ""},
    {8030, "KEEPNROWS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8032, "MPSECHO", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8034, "MAXPAGELINES", TRNS_PF_INT|R|CT|W, 23, 0.0, ""},
    {8035, "OUTPUTLOG", TRNS_PF_INT|R|CT|W, 1, 0.0, ""},
    {8037, "EXTRAPRESOLVE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8043, "CACHESIZE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8044, "CROSSOVER", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8045, "BARITERLIMIT", TRNS_PF_INT|R|CT|W, 500, 0.0, ""},
    {8046, "CHOLESKYALG", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8047, "BAROUTPUT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8052, "REFACTOR", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8053, "BARTHREADS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8054, "KEEPBASIS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8061, "VERSION", TRNS_PF_INT|R|CT, 3101, 0.0, ""},
    {8068, "BIGMMETHOD", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8071, "MPSNAMELENGTH", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8077, "PRESOLVEOPS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8078, "MIPPRESOLVE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8079, "MIPTHREADS", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8080, "BARORDER", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8082, "BREADTHFIRST", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8084, "AUTOPERTURB", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8086, "DENSECOLLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8090, "CALLBACKFROMMASTERTHREAD", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8093, "CONTROL8093", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8094, "LPREFINEITERLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8095, "MIPREFINEITERLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8116, "CUTFREQ", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8117, "SYMSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8118, "SYMMETRY", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8124, "LPTHREADS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8125, "MIQCPALG", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8126, "QCCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8127, "QCROOTALG", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8130, "TRACE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8131, "MAXIIS", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8133, "CPUTIME", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8134, "COVERCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8135, "GOMCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8137, "MPSFORMAT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8138, "CUTSTRATEGY", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8139, "CUTDEPTH", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8140, "TREECOVERCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8141, "TREEGOMCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8142, "CUTSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8143, "TREECUTSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8144, "DUALIZE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8145, "DUALGRADIENT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8146, "SBITERLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8147, "SBBEST", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8149, "MAXCUTTIME", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8153, "BARINDEFLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8154, "HEURSTRATEGY", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8155, "HEURFREQ", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8156, "HEURDEPTH", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8157, "HEURMAXSOL", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8158, "HEURNODES", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8159, "CONBRANCH", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8160, "LNPBEST", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8161, "LNPITERLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8162, "BRANCHCHOICE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8164, "SBSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8171, "LOCALBACKTRACK", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8177, "HEURDIVESTRATEGY", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8178, "HEURSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8190, "EXTRASETS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8191, "EXTRASETELEMS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8193, "FEASIBILITYPUMP", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8195, "PREDOMCOL", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8196, "HEURSEARCHFREQ", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8197, "HEURDIVESPEEDUP", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8198, "SBESTIMATE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8208, "ALGAFTERCROSSOVER", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8210, "KEEPSOLUTION", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8211, "BARCRASH", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8216, "HEURSEARCHROOTSELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8217, "HEURSEARCHTREESELECT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8224, "ROOTPRESOLVE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8228, "NAMESLOADED", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8229, "WRITEEXACT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8238, "PREPROBING", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8242, "TREEMEMORYLIMIT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8243, "TREECOMPRESSION", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8244, "TREEDIAGNOSTICS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8245, "MAXGLOBALFILESIZE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8250, "TEMPBOUNDS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8251, "IFCHECKCONVEXITY", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8252, "PRIMALUNSHIFT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8254, "REPAIRINDEFINITEQ", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8257, "MAXLOCALBACKTRACK", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8266, "BACKTRACKTIE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8267, "BRANCHDISJ", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8270, "MIPFRACREDUCE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8275, "MAXSCALEFACTOR", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8276, "HEURTHREADS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8278, "THREADS", TRNS_PF_INT|R|CT|W, -1, 0.0, ""},
    {8281, "PREDOMROW", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8282, "BRANCHSTRUCTURAL", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8284, "QUADRATICUNSHIFT", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8285, "SLPLOOPCONTROL1", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8286, "BARPRESOLVEOPS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8291, "SLPLOOPCONTROL2", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8292, "CONFLICTCUTS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8296, "CORESPERCPU", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8307, "PREDUPROW", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8312, "CPUPLATFORM", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8315, "BARALG", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8320, "TREEPRESOLVE", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8321, "TREEPRESOLVE_KEEPBASIS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8322, "TREEPRESOLVEOPS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8334, "DUALTHREADS", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8339, "CONTROL8339", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
    {8359, "TUNER", TRNS_PF_INT|R|CT|W, 0, 0.0, ""},
};

#undef R
#undef W
#undef CT

static const int g_nparams = (int)(sizeof g_params / sizeof g_params[0]);

int trns_param_count() { return g_nparams; }

const TrnsParam *trns_param_at(int pos) {
  return pos >= 0 && pos < g_nparams ? &g_params[pos] : nullptr;
}

int trns_param_find(int id) {
  int lo = 0, hi = g_nparams - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (g_params[mid].id == id) return mid;
    if (g_params[mid].id < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

void trns_controls_reset(TRNSprob p) {
  p->controls.assign(g_nparams, TrnsValue());
  for (int k = 0; k < g_nparams; ++k) {
    p->controls[k].i = g_params[k].idef;
    p->controls[k].d = g_params[k].ddef;
    p->controls[k].s = g_params[k].sdef;
  }
}

int trns_ictl(TRNSprob p, int id) {
  int k = trns_param_find(id);
  return k < 0 ? 0 : p->controls[k].i;
}

double trns_dctl(TRNSprob p, int id) {
  int k = trns_param_find(id);
  return k < 0 ? 0 : p->controls[k].d;
}

/* The MIP thread count, else the thread count; -1 (their default) and 0
 * ask nothing of their own, and one thread runs: a search on several
 * threads is raced, and its nodes and which of several optimal solutions
 * it ends at differ from run to run, which a model asks for only by name;
 * no more than 32, as many as the library's own tree takes. */
int trns_search_threads(TRNSprob p) {
  int n = trns_ictl(p, 8079);
  if (n <= 0) n = trns_ictl(p, 8278);
  return std::max(1, std::min(n, 32));
}

/* The lists handed out by TRNSgetcalist_n: built once, never freed. */
struct TrnsCaList {
  std::vector<int> ids, flags;
  std::vector<const char *> names;
  TrnsCaList() {
    for (int k = 0; k < g_nparams; ++k) {
      ids.push_back(g_params[k].id);
      names.push_back(g_params[k].name);
      flags.push_back(g_params[k].flags);
    }
    ids.push_back(0);
    names.push_back(nullptr);
    flags.push_back(0);
  }
};

static const TrnsCaList &trns_calist() {
  static const TrnsCaList list;
  return list;
}

extern "C" TRNS_API int TRNSgetcalist_n(const int **ids,
                                        const char *const **names,
                                        const int **flags) {
  return trns_guard(nullptr, [&] {
    const TrnsCaList &l = trns_calist();
    if (ids) *ids = l.ids.data();
    if (names) *names = l.names.data();
    if (flags) *flags = l.flags.data();
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetcalist(int *count, const int **ids,
                                      const char *const **names,
                                      const int **flags) {
  if (count) *count = g_nparams;
  return TRNSgetcalist_n(ids, names, flags);
}

static int trns_find_name(const char *name) {
  for (int k = 0; k < g_nparams; ++k)
    if (strcasecmp(g_params[k].name, name) == 0) return k;
  return -1;
}

extern "C" TRNS_API int TRNSgetcontrolid(const char *name, int *id) {
  if (!name || !id) return trns_fail(nullptr, TRNS_ERR_ARG, "null argument");
  int k = trns_find_name(name);
  if (k < 0)
    return trns_fail(nullptr, TRNS_ERR_CONTROL, "unknown control or attribute '%s'", name);
  *id = g_params[k].id;
  return 0;
}

extern "C" TRNS_API int TRNSgetparamflags(TRNSprob p, const char *name,
                                          int id, int *flags) {
  if (p && !trns_live(p))
    return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid problem handle");
  if (!flags) return trns_fail(p, TRNS_ERR_ARG, "null flags pointer");
  int k = name ? trns_find_name(name) : trns_param_find(id);
  if (k < 0) {
    if (name) return trns_fail(p, TRNS_ERR_CONTROL, "unknown control or attribute '%s'", name);
    return trns_fail(p, TRNS_ERR_CONTROL, "unknown control or attribute %d", id);
  }
  *flags = g_params[k].flags;
  return 0;
}

/* Position of control id of the given type, or an error code (negated). */
static int trns_control_slot(TRNSprob p, int id, int type, bool write) {
  int k = trns_param_find(id);
  if (k < 0 || !(g_params[k].flags & TRNS_PF_CONTROL))
    return -trns_fail(p, TRNS_ERR_CONTROL, "unknown control %d", id);
  if (!(g_params[k].flags & type))
    return -trns_fail(p, TRNS_ERR_TYPE, "control %d (%s) has another type", id,
                      g_params[k].name);
  if (write && !(g_params[k].flags & TRNS_PF_WRITE))
    return -trns_fail(p, TRNS_ERR_TYPE, "control %d (%s) is read-only", id,
                      g_params[k].name);
  return k;
}

extern "C" TRNS_API int TRNSgetintcontrol(TRNSprob p, int id, int *v) {
  TRNS_CHECK(p);
  if (!v) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  int k = trns_control_slot(p, id, TRNS_PF_INT, false);
  if (k < 0) return -k;
  *v = p->controls[k].i;
  return 0;
}

extern "C" TRNS_API int TRNSsetintcontrol(TRNSprob p, int id, int v) {
  TRNS_CHECK(p);
  int k = trns_control_slot(p, id, TRNS_PF_INT, true);
  if (k < 0) return -k;
  trns_control_write(p, [&] { p->controls[k].i = v; });
  return 0;
}

extern "C" TRNS_API int TRNSgetdblcontrol(TRNSprob p, int id, double *v) {
  TRNS_CHECK(p);
  if (!v) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  int k = trns_control_slot(p, id, TRNS_PF_DBL, false);
  if (k < 0) return -k;
  *v = p->controls[k].d;
  return 0;
}

extern "C" TRNS_API int TRNSsetdblcontrol(TRNSprob p, int id, double v) {
  TRNS_CHECK(p);
  int k = trns_control_slot(p, id, TRNS_PF_DBL, true);
  if (k < 0) return -k;
  trns_control_write(p, [&] { p->controls[k].d = v; });
  return 0;
}

/* Copies text into buf in the two-step manner: len gets the size with the
 * terminating zero; a null buf only measures. */
static int trns_put_text(TRNSprob p, const std::string &s, char *buf,
                         int size, int *len) {
  if (len) *len = (int)s.size() + 1;
  if (!buf) return 0;
  if (size <= (int)s.size())
    return trns_fail(p, TRNS_ERR_ARG, "buffer of %d bytes too small for %d", size,
                     (int)s.size() + 1);
  memcpy(buf, s.c_str(), s.size() + 1);
  return 0;
}

extern "C" TRNS_API int TRNSgetstrcontrol(TRNSprob p, int id, char *buf,
                                          int size, int *len) {
  TRNS_CHECK(p);
  int k = trns_control_slot(p, id, TRNS_PF_STR, false);
  if (k < 0) return -k;
  return trns_guard(p, [&] { return trns_put_text(p, p->controls[k].s, buf, size, len); });
}

extern "C" TRNS_API int TRNSsetstrcontrol(TRNSprob p, int id, const char *v) {
  TRNS_CHECK(p);
  int k = trns_control_slot(p, id, TRNS_PF_STR, true);
  if (k < 0) return -k;
  return trns_guard(p, [&] {
    p->controls[k].s = v ? v : "";
    return 0;
  });
}

extern "C" TRNS_API int TRNSsetdefaultcontrol(TRNSprob p, int id) {
  TRNS_CHECK(p);
  int k = trns_param_find(id);
  if (k < 0 || !(g_params[k].flags & TRNS_PF_CONTROL))
    return trns_fail(p, TRNS_ERR_CONTROL, "unknown control %d", id);
  return trns_guard(p, [&] {
    p->controls[k].i = g_params[k].idef;
    p->controls[k].d = g_params[k].ddef;
    p->controls[k].s = g_params[k].sdef;
    return 0;
  });
}

extern "C" TRNS_API int TRNSsetdefaults(TRNSprob p) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    trns_controls_reset(p);
    return 0;
  });
}

static int trns_attr_slot(TRNSprob p, int id, int type) {
  int k = trns_param_find(id);
  if (k < 0 || (g_params[k].flags & TRNS_PF_CONTROL))
    return -trns_fail(p, TRNS_ERR_CONTROL, "unknown attribute %d", id);
  if (!(g_params[k].flags & type))
    return -trns_fail(p, TRNS_ERR_TYPE, "attribute %d (%s) has another type", id,
                      g_params[k].name);
  return k;
}

extern "C" TRNS_API int TRNSgetintattrib(TRNSprob p, int id, int *v) {
  TRNS_CHECK(p);
  if (!v) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  int k = trns_attr_slot(p, id, TRNS_PF_INT);
  if (k < 0) return -k;
  if (trns_tree_attr(p, id, v)) return 0;  /* the node inside tree callbacks */
  if (trns_attr_override(p, id, v)) return 0;
  return trns_guard(p, [&] { return trns_attr_int(p, id, v); });
}

extern "C" TRNS_API int TRNSgetdblattrib(TRNSprob p, int id, double *v) {
  TRNS_CHECK(p);
  if (!v) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  int k = trns_attr_slot(p, id, TRNS_PF_DBL);
  if (k < 0) return -k;
  /* the running search: the own branch and bound, or CBC's */
  if (trns_tree_dblattr(p, id, v) || trns_search_dblattr(p, id, v)) return 0;
  return trns_guard(p, [&] { return trns_attr_dbl(p, id, v); });
}

extern "C" TRNS_API int TRNSgetstrattrib(TRNSprob p, int id, char *buf,
                                         int size, int *len) {
  TRNS_CHECK(p);
  int k = trns_attr_slot(p, id, TRNS_PF_STR);
  if (k < 0) return -k;
  return trns_guard(p, [&] {
    std::string s;
    int rc = trns_attr_str(p, id, &s);
    return rc ? rc : trns_put_text(p, s, buf, size, len);
  });
}

/* Whether a control holds its default: status 0 when it does, 1 when it
 * was changed. */
extern "C" TRNS_API int TRNSgetparamstatus(TRNSprob p, int id, int *status) {
  TRNS_CHECK(p);
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status pointer");
  int k = trns_param_find(id);
  if (k < 0 || !(g_params[k].flags & TRNS_PF_CONTROL))
    return trns_fail(p, TRNS_ERR_CONTROL, "unknown control %d", id);
  const TrnsValue &v = p->controls[k];
  const TrnsParam &d = g_params[k];
  bool same = (d.flags & TRNS_PF_INT) ? v.i == d.idef
              : (d.flags & TRNS_PF_DBL) ? v.d == d.ddef
                                        : v.s == d.sdef;
  *status = same ? 0 : 1;
  return 0;
}

/* A control set by its name (without prefix) and its value as text:
 * integers in any base strtol reads, reals as strtod reads them. */
extern "C" TRNS_API int TRNSsetparam(TRNSprob p, const char *name, const char *value) {
  TRNS_CHECK(p);
  if (!name || !value) return trns_fail(p, TRNS_ERR_ARG, "null argument");
  int k = trns_find_name(name);
  if (k < 0 || !(g_params[k].flags & TRNS_PF_CONTROL))
    return trns_fail(p, TRNS_ERR_CONTROL, "unknown control '%s'", name);
  int id = g_params[k].id;
  if (g_params[k].flags & TRNS_PF_INT)
    return TRNSsetintcontrol(p, id, (int)strtol(value, nullptr, 0));
  if (g_params[k].flags & TRNS_PF_DBL) return TRNSsetdblcontrol(p, id, strtod(value, nullptr));
  return TRNSsetstrcontrol(p, id, value);
}
