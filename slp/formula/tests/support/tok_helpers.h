/* tok_helpers.h: small helpers of the formula tests: parse a text, render
 * a token run as a compact string ("4:1 1:2 31:3"), build user arrays. */
#ifndef SLPF_TOK_HELPERS_H
#define SLPF_TOK_HELPERS_H

#include "formula.h"
#include "test_host.h"

#include <string>
#include <vector>

/* postfix tokens of a text (text parser); rc out */
std::vector<slpf::slp_token> parse_text(test_host &t, const std::string &text, int *rc = nullptr);
/* infix user arrays of a text with names resolved as the tests like:
 * a name before "(" is an internal function when known, else user
 * function 1; other names are columns (type 4, 1-based) */
void infix_arrays(test_host &t, const std::string &text, std::vector<int> &types,
                  std::vector<double> &values);
/* "type:value" words; constants with %g, others by index word */
std::string show(const slpf::slp_token *f);
std::string show(const std::vector<slpf::slp_token> &f);

#endif
