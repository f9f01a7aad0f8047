/*
 * The record of one connection of a connection driver, and what the
 * drivers' files share: the command splitter, the start of a child, the
 * wait for the ready mark, the close.
 */
#ifndef VORLA_VLJOBS_CONN_H
#define VORLA_VLJOBS_CONN_H

#include <string>
#include <vector>

#include "remote_conn.h"

void *vljobs_connclose_fn(void);
void *vljobs_connread_fn(void);
void vljobs_setlastconn(connrec *c);
/* The stream name to open for a connection string: a "tsrv:" or "tssh:"
 * string with its password masked, the real string lent to this thread's
 * next open of that driver; any other name as it is. */
std::string vljobs_lendconn(const std::string &name);
extern int vljobs_restrbits;

#endif
