/*
 * `vorla -ra`, the remote instance mode (vxremote.cpp): the exit status.
 */
#ifndef VORLA_VXREMOTE_H
#define VORLA_VXREMOTE_H

int vx_remote(void);

#endif
