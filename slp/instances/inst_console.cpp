/* inst_console.cpp: the console command functioninstances: each function
 * instance with the text of its call (from the call's bracket to its
 * function token) up to its argument list's closing bracket, after which
 * the listing's own " : ??? )" follows. */
#include "instances.h"
#include "../coef/coef.h"

#include <cstring>
#include <vector>

int slp_list_function_instances(TSLPprob p) {
  int n = slp_inst_count(p);
  if (n <= 0) return 0;
  ts_printf(p, "1Function instances:");
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  const std::vector<ftok> &t = slp_formula_store_of(p).tokens;
  int used = (int)t.size();
  for (int i = 1; i <= n; ++i) {
    std::vector<ftok> args;
    int first = slp_inst_call_start(p, i), last = slp_inst_call_position(p, i);
    for (int k = first; k <= last && k < used && t[k].type != 0; ++k) args.push_back(t[k]);
    args.push_back(ftok());
    char text[1025] = "";
    if (slpf::slp_formula_to_text(&h, args.data(), text, sizeof text)) text[0] = 0;
    size_t len = strlen(text);
    if (len && text[len - 1] == ')') text[--len] = 0;
    while (len && text[len - 1] == ' ') text[--len] = 0;
    ts_printf(p, "1 Instance_%i: %s : ??? )", i, text);
  }
  return 0;
}
