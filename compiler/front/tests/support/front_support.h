/*
 * Helpers of the front-end tests: parse a source held in a string and give
 * back its tree dump and its messages in a compact form
 * ("E-120 (3,5) text"), one per line.
 */
#ifndef VORLA_FRONT_TEST_SUPPORT_H
#define VORLA_FRONT_TEST_SUPPORT_H

#include <string>

#include "front.h"

struct parsed {
    int rc;
    std::string tree;       /* dump of the model's items, without "(model NAME" */
    std::string messages;   /* "E-120 (3,5) text\n" per message */
};

/* Parses text as source "t.vrl"; with wrap, inside "model M" ... "end-model". */
parsed parse_source(const std::string &text, int wrap, const vf_reader *rd = nullptr);

/* The compact form of the messages of d. */
std::string compact_messages(const vf_diag &d);

#endif
