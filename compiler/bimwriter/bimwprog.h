/*
 * The in-memory program of the BIM writer, shared by its files: what the
 * building calls collect (bimwriter.cpp), what the check validates
 * (bimwcheck.cpp) and what the output turns into bytes (bimwout.cpp).
 * Everything is kept in host byte order; references to code labels stay
 * label tokens until the file is written.
 */
#ifndef VORLA_BIMWPROG_H
#define VORLA_BIMWPROG_H

#include <map>
#include <string>
#include <vector>

#include "bimwriter.h"

/* Label token: a tag-2 word with bit 30 set (no real code offset has it). */
#define BIMW_LABELBIT 0x40000000u

enum { ITEM_WORD = 0, ITEM_REF = 1, ITEM_REAL = 2 };

struct bimwitem {
    int kind;
    uint32_t word; /* word or reference */
    double real;
};

struct bimwsym {
    std::string name;
    uint32_t nameref;
    uint32_t type;
    int system; /* written in the leading group */
    std::vector<bimwitem> items;
};

struct bimwsect {
    int kind;                    /* BIMSECT_* */
    uint32_t offset;             /* in the data area */
    std::vector<uint32_t> words; /* words or references */
    std::vector<double> reals;
};

struct bimwriter {
    int package;
    uint32_t version;
    std::string lead;  /* the first three texts with their zero bytes */
    std::string texts; /* every further text */
    std::map<std::string, uint32_t> textat; /* offset in the block */
    uint32_t day, ms;
    int ntypes, nprobtypes;
    std::vector<bimwsect> sects;
    uint32_t datafill;  /* data bytes so far */
    uint32_t globbytes, globwords;
    std::vector<uint32_t> code;
    std::vector<uint32_t> starts; /* word index of every instruction */
    std::vector<int64_t> labels;  /* byte offset, -1 while not placed */
    std::vector<bimwsym> syms;
    std::string error;
};

/* bimwcheck.cpp: the label token resolved to a code reference (other
 * references unchanged); 0, or -1 for a label never placed. */
int bimw_resolve(const bimwriter *w, uint32_t ref, uint32_t *out);
/* Check the whole program; 0, or -1 with w->error set. */
int bimw_check(bimwriter *w);
uint32_t bimw_textsize(const bimwriter *w);
uint32_t bimw_round(uint32_t v, uint32_t to);

#endif
