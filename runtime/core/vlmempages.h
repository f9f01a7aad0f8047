/*
 * Whole pages for the blocks of the memory managers (vlmempages.cpp):
 * page-aligned runs of pages carved from large mapped regions, so that a
 * block wastes nothing around it and the process keeps few mappings. A
 * run of many pages gets a mapping of its own.
 */
#ifndef VORLA_VLMEMPAGES_H
#define VORLA_VLMEMPAGES_H

#include <stdint.h>
#include "rt_export.h"

#include "rt_export.h"

/* npages whole pages, page-aligned, not zeroed; null when the system has
 * no memory left (or the arena has no room for the run). */
void *vlmem_takepages(uint32_t npages);
/* Gives back a run that vlmem_takepages returned for the same count. */
void vlmem_givepages(void *run, uint32_t npages);

/* For tests: the number of regions mapped now and whether the run at p
 * was carved from one of them (0: a mapping of its own, or not taken). */
uint32_t vlmem_regioncount(void);
int vlmem_inregion(const void *p);
/* 1 when p lies in a committed slot of the arena (a region, or a run of
 * its own): what a 4-byte reference slot may point to. */
VL_API int vlmem_inarena(const void *p);
/* 1 when p lies in a run of the spill zone above 4 GiB: bulk data that no
 * 4-byte slot can refer to. */
int vlmem_inspill(const void *p);

#endif
