/*
 * The messages the nonlinear module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLNL_MSGS_H
#define VLNL_MSGS_H

#define NLMSG_NOMEM "NL: Out of memory error.\n"
#define NLMSG_TOOMANY "NL: Too many NL problems.\n"
#define NLMSG_DIVZERO "NL: Division by zero\n"
#define NLMSG_DIV0 "NL: Division by 0.\n"
#define NLMSG_MATH "NL: Math error (%s).\n"
#define NLMSG_INTERNAL "NL: Internal error (%s).\n"
#define NLMSG_CTRTYPE "NL: Constraint type not supported.\n"
#define NLMSG_TOOLONG "NL: Expression too long.\n"
#define NLMSG_TOKENS "NL: External tokens not supported by this API.\n"
#define NLMSG_TOKREJECT "NL: Token registration rejected.\n"
#define NLMSG_TOKINDEX "NL: Invalid token index.\n"
#define NLMSG_LEFT_OUT_OF_EXPORT "NL: The nonlinear constraint `%s' is left out of the exported file: LP and MPS files hold linear and quadratic constraints only.\n"
#define NLMSG_INCONSISTENT_BOUNDS_FOR "NL: Inconsistent bounds for variable `%s'.\n"

#endif
