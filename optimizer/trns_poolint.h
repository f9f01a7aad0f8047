/* trns_poolint.h: the records of the solution pool and of the enumerator,
 * shared by trns_msp.cpp and trns_mse.cpp. */
#ifndef TRNS_POOLINT_H
#define TRNS_POOLINT_H

#include "trns_pool.h"

#include <string>
#include <vector>

#define TRNS_MSP_MAGIC 0x4d535053u
#define TRNS_MSE_MAGIC 0x4d534545u

struct TrnsPoolSol {
  int id = 0;
  std::string name;
  std::vector<double> x, slack;
  double obj = 0;     /* objective of the attached problem when stored */
};

struct trns_msp_s {
  unsigned magic = TRNS_MSP_MAGIC;
  std::vector<TrnsPoolSol> sols;   /* in the order stored */
  int nextid = 1;
  int duplpol = 3, keepslack = 0;
  int stored = 0;   /* control 6214, stored only */
  TRNSprob attached = nullptr;
  TRNSpoolmsg msg = nullptr;
  void *msgdata = nullptr;
};

bool trns_msp_live(TRNSmsp s);
/* The solution with identifier id, or null. */
TrnsPoolSol *trns_msp_find(TRNSmsp s, int id);
void trns_msp_message(TRNSmsp s, int type, const std::string &text);
/* Stores x; *id and *status as TRNS_msp_loadsol gives them. */
int trns_msp_store(TRNSmsp s, const std::vector<double> &x, const char *name, int *id, int *status);

#endif
